#include "run/ended_cpu.h"

#include "run/cell_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace checker::sandbox::cell {

namespace {

// The own CPU time of the process `pid` (all its threads), an ended one not
// yet reaped too; 0 where it cannot be read, and for a thread but the
// first, which has no process clock: its time is its process's.
std::uint64_t ownNanoseconds(pid_t pid) {
    clockid_t clock;
    timespec spent{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &spent) != 0) return 0;
    return static_cast<std::uint64_t>(spent.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(spent.tv_nsec);
}

// Lets a traced process that stopped go on.
void resume(pid_t pid, int status) {
    const int signal = WSTOPSIG(status);
    const int event = status >> 16;
    if (event == PTRACE_EVENT_STOP) {
        // A stop by a signal stays a stop, until SIGCONT; else this is a
        // new process's first stop.
        const bool stopped =
            signal == SIGSTOP || signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
        ptrace(stopped ? PTRACE_LISTEN : PTRACE_CONT, pid, nullptr, nullptr);
    } else if (event != 0) {
        ptrace(PTRACE_CONT, pid, nullptr, nullptr);  // it forked or cloned
    } else {
        // A signal on its way: given on as it came.
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
}

}  // namespace

int makeEndedCpuPage(EndedCpu*& page) {
    const int fd = static_cast<int>(syscall(SYS_memfd_create, "ended-cpu", MFD_CLOEXEC));
    if (fd < 0) return -1;
    void* at = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(sizeof(EndedCpu))) == 0)
        at = mmap(nullptr, sizeof(EndedCpu), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) {
        close(fd);
        return -1;
    }
    page = new (at) EndedCpu;
    return fd;
}

const EndedCpu* readEndedCpuPage(int fd) {
    void* at = mmap(nullptr, sizeof(EndedCpu), PROT_READ, MAP_SHARED, fd, 0);
    return at == MAP_FAILED ? nullptr : static_cast<const EndedCpu*>(at);
}

bool traceRun(pid_t pid) {
    // Without PTRACE_O_TRACESECCOMP a filter's SECCOMP_RET_TRACE stays a
    // refusal (ENOSYS), as with no tracer; the events stop the process only
    // until the reaper lets it go on.
    const long options = PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE |
                         PTRACE_O_EXITKILL;
    return ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(options)) == 0;
}

void sampleRunning(EndedCpu& page, pid_t reaper) {
    static const long tick = sysconf(_SC_CLK_TCK);
    // The count of the ended first: one that ends meanwhile is a zombie
    // or gone below, so never counted twice.
    const std::uint64_t ended = page.nanoseconds.load(std::memory_order_acquire);
    unsigned long long ticks = 0;
    forEachProcessFile("stat", reaper, [&ticks](const char* text) {
        const char* fields = std::strrchr(text, ')');
        char state = 0;
        unsigned long long utime = 0, stime = 0;
        // state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt
        // cmajflt utime stime
        if (fields != nullptr &&
            std::sscanf(fields + 1, " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &state,
                        &utime, &stime) == 3 &&
            state != 'Z' && state != 'X')
            ticks += utime + stime;
    });
    page.withRunning.store(ended + ticks * (1000000000ULL / static_cast<unsigned long long>(tick)),
                           std::memory_order_release);
}

pid_t awaitEnd(int& status, EndedCpu* page, bool block) {
    for (;;) {
        siginfo_t info{};
        // A look first, which leaves the process as it is: an ended one is
        // still there to be read.
        const int how = WEXITED | WSTOPPED | WNOWAIT | __WALL | (block ? 0 : WNOHANG);
        if (waitid(P_ALL, 0, &info, how) != 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        const pid_t pid = info.si_pid;
        if (pid == 0) return 0;  // none ready, and not to wait
        const bool ended =
            info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
        const std::uint64_t spent = ended && page != nullptr ? ownNanoseconds(pid) : 0;
        pid_t got;
        while ((got = waitpid(pid, &status, __WALL | WUNTRACED)) < 0 && errno == EINTR) {
        }
        if (got < 0) continue;
        if (WIFSTOPPED(status)) {
            resume(pid, status);
            continue;
        }
        if (spent > 0) page->nanoseconds.fetch_add(spent, std::memory_order_relaxed);
        return pid;
    }
}

}  // namespace checker::sandbox::cell
