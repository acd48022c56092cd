// What the kernel says of a running candidate, read from /proc.
#pragma once

#include <sys/types.h>

#include <vector>

// Whether the processes are waiting for input: none of them is running and one
// sleeps in a read of its standard input, as /proc/PID/syscall shows. Where
// that file cannot be read, any process asleep counts as that read. False
// for no processes.
bool waitsForInput(const std::vector<pid_t>& processes);

// Whether every one of the processes is asleep in the kernel.
bool allAsleep(const std::vector<pid_t>& processes);

// CPU seconds, user and system, that `pid` and the children it has reaped
// have used; 0 when it is gone.
double cpuSecondsOf(pid_t pid);
