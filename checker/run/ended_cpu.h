// The CPU time of a run's processes as each ends, counted by the run's
// reaper. Where no control group counts a run's CPU, a process whose parent
// ignores SIGCHLD (SIG_IGN, or SA_NOCLDWAIT) is reaped by the kernel as it
// ends, and its time is added to no one's. So the reaper traces every
// process of the run (ptrace, for the fork, vfork and clone events alone: no
// system call stops), learns each end first, before any parent, reads the
// process's own CPU time then (its CPU clock, to the nanosecond) and adds it
// to a page it shares with the checker. A run's time is then that page's
// count since the run began and the own time of its processes still
// running, which the agent adds to it as it looks: each process counted
// once, whoever reaps it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>

namespace checker::sandbox::cell {

// The page: written by the runs' reapers, read by the checker.
struct EndedCpu {
    // The own CPU time of every traced process of the cell's runs that
    // ended; it never goes back.
    std::atomic<std::uint64_t> nanoseconds{0};
    // The same with the own time of the run's processes still running, as
    // the agent last looked (every 20 ms): the checker reads this, and
    // scans no /proc of its own.
    std::atomic<std::uint64_t> withRunning{0};
    // Whether the run under way is traced, set before its program starts.
    std::atomic<std::uint32_t> traced{0};
};

// In the agent, while a traced run goes on: sets `withRunning` from the
// cell's /proc, every process but the agent and the run's reaper, zombies
// left out (an ended process counts at its end).
void sampleRunning(EndedCpu& page, pid_t reaper);

// Makes the page, shared with the children forked after: its descriptor
// (close-on-exec) and the page in `page`; -1 where it cannot be made.
int makeEndedCpuPage(EndedCpu*& page);

// Maps the page of descriptor `fd` to read; null where it cannot be.
const EndedCpu* readEndedCpuPage(int fd);

// In the reaper: traces `pid`, its child, and every process it starts from
// then on; false where the kernel refused.
bool traceRun(pid_t pid);

// In the reaper: waits for the next end of one of its children or traced
// processes, resuming each traced process that stops meanwhile (a signal is
// given on, a stop by a signal is kept). Returns the pid that ended, its wait
// status in `status`, or -1 (errno ECHILD: none is left). Where `page` is
// given, the own CPU time of each process that ended (of all its threads)
// goes to it. Where `block` is false it waits for none: 0 where no process
// has ended or stopped.
pid_t awaitEnd(int& status, EndedCpu* page, bool block = true);

}  // namespace checker::sandbox::cell
