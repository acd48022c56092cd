/*
 * Adds up wall time per phase in counters that the threads share. Once enable() has set the start
 * time and the switch, a new Timer reads the clock, and its destructor adds the elapsed
 * nanoseconds and one entry at its phase's index. report() prints the totals, so a Timer still
 * alive is not in them.
 */
#include "base/timings.h"

#include <atomic>
#include <cstdio>

namespace checker::timings {

namespace {

using Clock = std::chrono::steady_clock;

// In the order of Phase, whose value is the index here; the assert below checks the count, not the
// order.
const char* const names[] = {"builds",  "sessions", "sandbox",  "start",    "waits",
                             "typing",  "sampling", "stopping", "judging",  "recording",
                             "settling", "shrinking", "writing"};
constexpr std::size_t phases = sizeof names / sizeof names[0];
static_assert(phases == static_cast<std::size_t>(Phase::writing) + 1, "a name for every phase");

std::atomic<bool> on{false};
std::atomic<long long> nanoseconds[phases];
std::atomic<long long> entries[phases];
Clock::time_point enabledAt;

}  // namespace

void enable() {
    enabledAt = Clock::now();
    on.store(true);
}

bool enabled() { return on.load(std::memory_order_relaxed); }

// Keeps the switch as it was at the start: a Timer made before enable() has no start time, so it
// adds nothing even when it ends later.
Timer::Timer(Phase phase) : phase_(phase), on_(enabled()) {
    if (on_) start_ = Clock::now();
}

Timer::~Timer() {
    if (!on_) return;
    const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_);
    const auto k = static_cast<std::size_t>(phase_);
    nanoseconds[k].fetch_add(spent.count(), std::memory_order_relaxed);
    entries[k].fetch_add(1, std::memory_order_relaxed);
}

void report(std::ostream& out) {
    if (!enabled()) return;
    char line[128];
    std::snprintf(line, sizeof line, "%-10s %9s %11s %10s\n", "phase", "entries", "seconds",
                  "ms each");
    out << "timings (wall time summed over threads):\n" << line;
    for (std::size_t k = 0; k < phases; ++k) {
        const long long n = entries[k].load();
        if (n == 0) continue;
        const double seconds = static_cast<double>(nanoseconds[k].load()) / 1e9;
        // Two threads that each spend 3 s over four entries show 8 entries, 6.000 seconds and
        // 750.000 ms each.
        std::snprintf(line, sizeof line, "%-10s %9lld %11.3f %10.3f\n", names[k], n, seconds,
                      1000 * seconds / static_cast<double>(n));
        out << line;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - enabledAt).count();
    std::snprintf(line, sizeof line, "%-10s %9s %11.3f\n", "wall", "", wall);
    out << line;
}

}  // namespace checker::timings
