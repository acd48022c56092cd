/*
 * Keeps the runs under way behind one mutex, so that a run registering during killEveryRun is
 * either killed or refused.
 */
#include "run/run_registry.h"

#include <mutex>
#include <set>

#include "run/interrupt.h"
#include "run/sandbox.h"

namespace checker::sandbox {

namespace {

std::mutex lock;
std::set<Jail*> runs;
bool closed = false;

}  // namespace

bool registerRun(Jail* run) {
    std::lock_guard<std::mutex> hold(lock);
    if (closed || stopSignal() != 0) return false;
    runs.insert(run);
    return true;
}

void unregisterRun(Jail* run) {
    // Waits for a killEveryRun in progress, so ~Jail cannot delete a run still being killed.
    std::lock_guard<std::mutex> hold(lock);
    runs.erase(run);
}

void killEveryRun() {
    std::lock_guard<std::mutex> hold(lock);
    closed = true;
    for (Jail* run : runs) run->killAll();
}

}  // namespace checker::sandbox
