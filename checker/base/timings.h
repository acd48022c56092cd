// Where a check's time goes, for --timings: the wall time spent in each phase,
// summed over the threads that spent it, and how often each was entered.
// Nothing is measured until enable() is called; then a Timer costs two reads
// of the clock.
#pragma once

#include <chrono>
#include <ostream>

namespace checker::timings {

enum class Phase {
    builds,      // preparing a submission: its copy and its compile
    sessions,    // one session of one program, from its start to its verdict
    sandbox,     // a run's sandbox: one kept from the run before, or a new one
    start,       // the fork and the exec (in a sandbox, by its agent), until it runs
    waits,       // waiting in poll() for output, input room or an end
    typing,      // writing the input lines and reading the output, compared
    sampling,    // reading /proc or the control group: CPU time, sleep states
    stopping,    // stopping what still runs at the end, and reading the rest
    judging,     // the verdict and its diagnosis (the model's runs for hints)
    recording,   // what a page draws of a failed run
    settling,    // the hints of a whole battery, checked against each other
    shrinking,   // looking for the smallest input of a failed block
    writing,     // writing the reports and the class's files
};

void enable();
bool enabled();

// Adds the wall time from its making to its end to `phase`.
class Timer {
   public:
    explicit Timer(Phase phase);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

   private:
    Phase phase_;
    bool on_;
    std::chrono::steady_clock::time_point start_;
};

// One line a phase that was entered: its name, how often, its seconds in
// all and per entry; then the wall time since enable().
void report(std::ostream& out);

}  // namespace checker::timings
