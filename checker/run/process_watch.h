// What the kernel says of running processes, read from /proc. Nothing here
// throws: a process may end between two reads, and one that is gone reads as
// gone (ESRCH or ENOENT from the kernel).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace checker {

// The bytes of a file that the kernel makes (in /proc, a control group's),
// read with read(2) up to `most` bytes: false, with `text` empty, when it
// cannot be opened or read, as when its process has ended.
bool readKernelFile(const std::string& path, std::string& text, std::size_t most = 1 << 20);

// Whether the processes are waiting for input: none of them is running and one
// sleeps in a read of its standard input, as /proc/PID/syscall shows. Where
// that file cannot be read, any process asleep counts as that read. False
// for no processes.
bool waitsForInput(const std::vector<pid_t>& processes);

// Whether every one of the processes is asleep in the kernel; false for none.
bool allAsleep(const std::vector<pid_t>& processes);

// CPU seconds, user and system, of `pids`, each with the children it has
// reaped (utime + stime + cutime + cstime); 0 for one that is gone.
double cpuSecondsOf(const std::vector<pid_t>& pids);
// CPU seconds of the children `pid` has reaped (cutime + cstime) alone, its
// own left out: a cell's agent, whose own work is no run's.
double reapedCpuSecondsOf(pid_t pid);

// The processes below `root` in the process tree: its children, theirs and so
// on, zombies included, `root` itself not. Empty when `root` is gone. Inside a
// pid namespace nothing leaves the tree of the namespace's first process:
// orphans are given to it.
std::vector<pid_t> descendantsOf(pid_t root);

// The parent of `pid`; 0 when it is gone.
pid_t parentOf(pid_t pid);

// Whether `pid` is still running: there, and not a zombie.
bool isRunning(pid_t pid);

}  // namespace checker
