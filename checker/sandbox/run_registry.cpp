/*
 * Keeps the runs that are to be killed together. One mutex covers the set and the closed flag, so
 * that no run slips in after killEveryRun() has gone through them.
 */
#include "run_registry.h"

#include <mutex>
#include <set>

#include "interrupt.h"
#include "sandbox.h"

namespace sandbox {

namespace {

std::mutex lock;
std::set<Run*> runs;
bool closed = false;

}  // namespace

bool registerRun(Run* run) {
    std::lock_guard<std::mutex> hold(lock);
    if (closed || stopSignal() != 0) return false;
    runs.insert(run);
    return true;
}

void unregisterRun(Run* run) {
    std::lock_guard<std::mutex> hold(lock);
    runs.erase(run);
}

void killEveryRun() {
    std::lock_guard<std::mutex> hold(lock);
    closed = true;
    for (Run* run : runs) run->killAll();
}

}  // namespace sandbox
