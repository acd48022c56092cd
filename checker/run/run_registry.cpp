/*
 * Keeps a kill callback for each run under one mutex; the refusing signal is an atomic, so setting
 * it takes no lock.
 */
#include "run/run_registry.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace checker::sandbox {

namespace {

std::mutex lock;
std::map<const void*, std::function<void()>> runs;
std::atomic<int> refusedBy{0};

}  // namespace

bool registerRun(const void* run, std::function<void()> kill) {
    std::lock_guard<std::mutex> hold(lock);
    if (refusedBy.load() != 0) return false;
    runs.emplace(run, std::move(kill));
    return true;
}

void unregisterRun(const void* run) {
    std::lock_guard<std::mutex> hold(lock);
    runs.erase(run);
}

void refuseRuns(int signal) {
    int none = 0;
    refusedBy.compare_exchange_strong(none, signal);
}

int runsRefusedBy() {
    return refusedBy.load();
}

void killEveryRun() {
    std::lock_guard<std::mutex> hold(lock);
    // Callbacks run with the lock held: one that registers or unregisters would deadlock, and
    // unregisterRun waits until they are done.
    for (auto& run : runs) run.second();
}

}  // namespace checker::sandbox
