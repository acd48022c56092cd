#include "run/ended_cpu.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace checker::sandbox::cell {

namespace {

// What the reaper learns of a process as it ends, before it is reaped.
struct Seen {
    bool known = false;
    bool counted = true;  // whether its time reaches someone else without us
    unsigned long long start = 0;
};

// The fields of /proc/PID/stat after the command name (which may hold
// spaces and parentheses); false where the process is gone.
bool statOf(pid_t pid, char* text, std::size_t size, const char*& fields) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = read(fd, text, size - 1);
    close(fd);
    if (n <= 0) return false;
    text[n] = '\0';
    const char* close = std::strrchr(text, ')');
    if (close == nullptr || close[1] == '\0') return false;
    fields = close + 2;
    return true;
}

// The parent (the fourth field) and the start time (the 22nd) of `pid`.
bool parentAndStart(pid_t pid, long& parent, unsigned long long& start) {
    char text[1024];
    const char* fields = nullptr;
    if (!statOf(pid, text, sizeof text, fields)) return false;
    char state = 0;
    // state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt
    // cmajflt utime stime cutime cstime priority nice num_threads
    // itrealvalue starttime
    return std::sscanf(fields,
                       "%c %ld %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                       &state, &parent, &start) == 3;
}

// Whether `pid` is the first thread of its process: the one whose end
// stands for the whole process, its threads' time included.
bool leadsItsProcess(pid_t pid) {
    char path[64], text[4096];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return false;
    text[n] = '\0';
    const char* line = std::strstr(text, "\nTgid:");
    return line != nullptr && std::strtol(line + 6, nullptr, 10) == pid;
}

Seen look(pid_t pid) {
    Seen seen;
    long parent = 0;
    if (!parentAndStart(pid, parent, seen.start)) return seen;
    seen.known = true;
    // The reaper's own children are reaped by its wait, which adds their
    // time to its own; a thread's time is its process's.
    seen.counted = parent == getpid() || !leadsItsProcess(pid);
    return seen;
}

// Whether the process that was `pid`, started at `start`, is gone: reaped
// (a zombie waiting for its parent is still there).
bool gone(pid_t pid, unsigned long long start) {
    long parent = 0;
    unsigned long long now = 0;
    return !parentAndStart(pid, parent, now) || now != start;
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
    const long options = PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE |
                         PTRACE_O_EXITKILL;
    return ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(options)) == 0;
}

pid_t awaitEnd(int& status, EndedCpu* page) {
    for (;;) {
        siginfo_t info{};
        // A look first, which leaves the process as it is: an ended one is
        // still there to be read.
        if (waitid(P_ALL, 0, &info, WEXITED | WSTOPPED | WNOWAIT | __WALL) != 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        const pid_t pid = info.si_pid;
        const bool ended =
            info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
        const Seen seen = ended && page != nullptr ? look(pid) : Seen{};
        rusage usage{};
        pid_t got;
        while ((got = wait4(pid, &status, __WALL | WUNTRACED, &usage)) < 0 && errno == EINTR) {
        }
        if (got < 0) continue;
        if (WIFSTOPPED(status)) {
            resume(pid, status);
            continue;
        }
        // Its end went on to its parent: reaped by the kernel at once where
        // the parent will not wait, and then counted nowhere but here.
        if (seen.known && !seen.counted && gone(pid, seen.start)) {
            const std::uint64_t micros =
                static_cast<std::uint64_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
                static_cast<std::uint64_t>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
            page->microseconds.fetch_add(micros, std::memory_order_relaxed);
        }
        return pid;
    }
}

}  // namespace checker::sandbox::cell
