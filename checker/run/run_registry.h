// The sandboxed runs under way in this process, so that a signal to stop
// can kill them all.
#pragma once

namespace checker::sandbox {

class Jail;

// Adds a run; false, and it is not added, once the checker was asked to
// stop: no run starts then.
bool registerRun(Jail* run);
void unregisterRun(Jail* run);
// Kills every run under way and keeps any new one from starting.
void killEveryRun();

}  // namespace checker::sandbox
