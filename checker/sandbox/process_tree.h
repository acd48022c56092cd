// The processes of a sandboxed run as /proc shows them to the checker, for
// where the run has no control group of its own.
#pragma once

#include <sys/types.h>

#include <vector>

namespace sandbox {

// The processes below `root` in the process tree: its children, theirs and so
// on, zombies included, `root` itself not. Empty when `root` is gone. Inside a
// pid namespace nothing leaves the tree of the namespace's first process:
// orphans are given to it.
std::vector<pid_t> descendantsOf(pid_t root);

// CPU seconds, user and system, of `pids`, each with the children it has
// reaped (utime + stime + cutime + cstime); 0 for one that is gone.
double cpuSecondsOf(const std::vector<pid_t>& pids);

// The parent of `pid`; 0 when it is gone.
pid_t parentOf(pid_t pid);

// Whether `pid` is still running: there, and not a zombie.
bool isRunning(pid_t pid);

}  // namespace sandbox
