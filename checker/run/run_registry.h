// The sandboxed runs under way in this process, so that they can all be
// killed at once when the checker is asked to stop (the grading's
// stop_on_signal.h asks), and no new one starts after that.
#pragma once

#include <functional>

namespace checker::sandbox {

// Adds a run, known by `run` and ended by `kill`; false, and it is not
// added, once runs are refused: no run starts then.
bool registerRun(const void* run, std::function<void()> kill);
void unregisterRun(const void* run);

// Refuses every run from now on, as `signal` asked the checker to stop; the
// first signal given is kept. Safe in a signal handler.
void refuseRuns(int signal);
// The signal that refuseRuns was first given; 0 while it was not called.
int runsRefusedBy();

// Kills every run under way (refuseRuns keeps new ones from starting).
void killEveryRun();

}  // namespace checker::sandbox
