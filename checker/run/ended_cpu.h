// The CPU time of a run's processes that no parent reaps: where no control
// group counts a run's CPU, a process whose parent ignores SIGCHLD (SIG_IGN,
// or SA_NOCLDWAIT) is reaped by the kernel as it ends, and its time is added
// to no one's. So the run's reaper traces every process of the run (ptrace,
// for the fork, vfork and clone events alone: no system call stops), learns
// each end first, with the CPU time of the process and of the children it
// reaped, and adds that time to a page it shares with the checker where the
// kernel then reaps the process. Every other end is counted as before: by
// the parent that waits, or as a zombie while none does.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>

namespace checker::sandbox::cell {

// The page: written by the runs' reapers, read by the checker. The total of
// the cell's runs; it never goes back.
struct EndedCpu {
    std::atomic<std::uint64_t> microseconds{0};
};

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
// status in `status`, or -1 (errno ECHILD: none is left). Where a traced
// process that is not the reaper's child was reaped by the kernel as it
// ended, its CPU time goes to `page` (null: nowhere).
pid_t awaitEnd(int& status, EndedCpu* page);

}  // namespace checker::sandbox::cell
