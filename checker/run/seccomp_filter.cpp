#include "run/seccomp_filter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#if defined(HASHTABLE_SECCOMP)
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace checker::sandbox {

namespace {

#if defined(HASHTABLE_SECCOMP)

// The filter is an allow-list: a call it does not name fails with ENOSYS,
// as a call this kernel lacks would, so that the C library falls back to an
// older one where it has one (clone3 to clone, faccessat2 to faccessat).
const std::uint32_t defaultAction = SCMP_ACT_ERRNO(ENOSYS);

// Allowed whatever their arguments: what C and C++ programs (glibc,
// libstdc++, libc++, AddressSanitizer and UBSan), Python 3, sh and the
// commands of a shell script, the compilers that build a submission and
// the dynamic loader call, as measured (bench/filter_calls.sh), and the
// ordinary calls of the same kinds that such a program may make too.
// Names this libseccomp does not know are left out: they fail as ENOSYS.
const char* const allowedCalls[] = {
    // Files and descriptors.
    "read", "write", "readv", "writev", "pread64", "pwrite64", "preadv", "pwritev", "preadv2",
    "pwritev2", "open", "openat", "creat", "close", "close_range", "lseek", "dup", "dup2",
    "dup3", "pipe", "pipe2", "fcntl", "flock", "fsync", "fdatasync", "ftruncate", "truncate",
    "fallocate", "fadvise64", "sendfile", "copy_file_range", "poll", "ppoll", "select",
    "pselect6", "epoll_create", "epoll_create1", "epoll_ctl", "epoll_wait", "epoll_pwait",
    "epoll_pwait2", "eventfd", "eventfd2",
    // Names in the file system.
    "stat", "fstat", "lstat", "newfstatat", "statx", "statfs", "fstatfs", "access",
    "faccessat", "faccessat2", "readlink", "readlinkat", "getdents", "getdents64", "getcwd",
    "chdir", "fchdir", "mkdir", "mkdirat", "rmdir", "unlink", "unlinkat", "rename",
    "renameat", "renameat2", "link", "linkat", "symlink", "symlinkat", "chmod", "fchmod",
    "fchmodat", "umask", "utime", "utimes", "utimensat", "futimesat", "getxattr",
    "lgetxattr", "fgetxattr", "listxattr", "llistxattr", "flistxattr",
    // Memory.
    "brk", "mmap", "munmap", "mprotect", "mremap", "madvise", "mincore", "msync",
    "get_mempolicy", "set_mempolicy",
    // Processes and threads (clone apart, below).
    "fork", "vfork", "execve", "execveat", "exit", "exit_group", "wait4", "waitid", "kill",
    "tkill", "tgkill", "getpid", "getppid", "gettid", "getpgid", "getpgrp", "setpgid",
    "getsid", "setsid", "getuid", "geteuid", "getgid", "getegid", "getresuid", "getresgid",
    "getgroups", "capget", "prctl", "arch_prctl", "set_tid_address", "set_robust_list",
    "rseq", "futex", "sched_yield", "sched_getaffinity", "sched_getparam",
    "sched_getscheduler", "sched_get_priority_max", "sched_get_priority_min", "getcpu",
    "getpriority", "prlimit64", "getrlimit", "setrlimit", "getrusage", "times", "uname",
    "sysinfo", "getrandom", "personality",
    // Signals.
    "rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "rt_sigsuspend", "rt_sigpending",
    "rt_sigtimedwait", "sigaltstack", "restart_syscall", "pause", "alarm", "setitimer",
    "getitimer",
    // Time.
    "clock_gettime", "clock_getres", "clock_nanosleep", "nanosleep", "gettimeofday", "time",
    "timer_create", "timer_settime", "timer_gettime", "timer_getoverrun", "timer_delete",
    "timerfd_create", "timerfd_settime", "timerfd_gettime"};

// Refused with EPERM whatever their arguments, rather than with ENOSYS: the
// families through which a program reaches past its namespaces or the
// sandbox's bounds, so that an attempt reads as a refusal.
const char* const refusedCalls[] = {
    // Tracing, and other processes' memory and files.
    "ptrace", "process_vm_readv", "process_vm_writev", "pidfd_getfd", "process_madvise",
    "kcmp",
    // Mounts and file handles.
    "mount", "umount2", "pivot_root", "fsopen", "fsconfig", "fsmount", "fspick", "move_mount",
    "open_tree", "mount_setattr", "open_by_handle_at", "name_to_handle_at", "chroot",
    // New namespaces, or another process's (clone apart, below).
    "unshare", "setns",
    // The network: the sandbox has none.
    "socket", "socketpair",
    // Kernel programs, events and keys.
    "bpf", "perf_event_open", "fanotify_init", "lookup_dcookie", "keyctl", "add_key",
    "request_key",
    // Faults handled in user space, and asynchronous I/O past the filter:
    // an io_uring's work is done by the kernel, where no filter looks.
    "userfaultfd", "io_uring_setup", "io_uring_enter", "io_uring_register",
    // Memory no bound counts, or that no one else may see.
    "memfd_create", "memfd_secret",
    // Kernel modules, the machine's state and its settings.
    "kexec_load", "kexec_file_load", "init_module", "finit_module", "delete_module", "reboot",
    "swapon", "swapoff", "acct", "quotactl", "quotactl_fd", "syslog", "settimeofday",
    "clock_settime", "clock_adjtime", "adjtimex", "sethostname", "setdomainname", "iopl",
    "ioperm", "uselib", "vhangup", "nfsservctl", "_sysctl", "sysfs", "ustat"};

// The flags that make a new namespace: clone is refused with any of them,
// and allowed without (threads, fork, vfork).
const unsigned long namespaceFlags[] = {CLONE_NEWNS,  CLONE_NEWUTS, CLONE_NEWIPC,   CLONE_NEWUSER,
                                        CLONE_NEWPID, CLONE_NEWNET, CLONE_NEWCGROUP};

// Typing into a terminal (TIOCSTI, TIOCLINUX) reaches past the sandbox
// where one is open: ioctl is allowed with any other request.
const std::uint32_t typingRequests[] = {0x5412 /* TIOCSTI */, 0x541C /* TIOCLINUX */};

// The calls a cell's agent and each run's reaper make that a program may
// not: making the run's namespaces and places, tracing the run, and the
// cell's socket. A cell's agent sets the filter on itself once, with these
// allowed (SeccompPart::agent); each program then adds a small filter of its
// own that refuses them again just as the whole filter does (SeccompPart::run).
// Stacked, the kernel decides each call by the stricter of the two, so that
// a program of a cell is held exactly as by the whole filter, which would
// cost each run far more to set.
const char* const agentCalls[] = {"clone", "mount", "ptrace", "keyctl", "capset", "socketpair",
                                  "sendmsg", "recvmsg", "signalfd4", "seccomp"};

bool isAgentCall(const char* name) {
    for (const char* call : agentCalls) {
        if (std::strcmp(call, name) == 0) return true;
    }
    return false;
}

// The rules of one filter: the whole filter, or one of a cell's two parts.
struct Rules {
    scmp_filter_ctx filter;
    SeccompPart part;
    std::string& why;
    std::vector<std::string> named;  // the agent's calls the whole filter has rules for

    bool add(std::uint32_t action, const char* name, const std::vector<scmp_arg_cmp>& conditions) {
        if (part != SeccompPart::whole && isAgentCall(name)) {
            if (std::find(named.begin(), named.end(), name) == named.end()) named.emplace_back(name);
            // The agent's part allows them whatever their arguments; the
            // run's refuses them as the whole filter does, and its default
            // allows the rest.
            if (part == SeccompPart::agent || action == SCMP_ACT_ALLOW) return true;
        } else if (part == SeccompPart::run) {
            return true;
        }
        const int call = seccomp_syscall_resolve_name(name);
        if (call == __NR_SCMP_ERROR) return true;
        const int error = seccomp_rule_add_array(filter, action, call,
                                                 static_cast<unsigned>(conditions.size()),
                                                 conditions.empty() ? nullptr : conditions.data());
        if (error != 0) why = std::string("seccomp: ") + name + ": " + std::strerror(-error);
        return error == 0;
    }

    // Once every rule of the whole filter is in: the agent's calls allowed
    // in its part, and in the run's those of them the whole filter leaves
    // to its default, refused as it does.
    bool finish() {
        if (part == SeccompPart::whole) return true;
        for (const char* name : agentCalls) {
            const bool listed = std::find(named.begin(), named.end(), name) != named.end();
            if (part == SeccompPart::run && listed) continue;
            const std::uint32_t action = part == SeccompPart::agent ? SCMP_ACT_ALLOW : defaultAction;
            const int call = seccomp_syscall_resolve_name(name);
            if (call == __NR_SCMP_ERROR) continue;
            const int error = seccomp_rule_add(filter, action, call, 0);
            if (error != 0) {
                why = std::string("seccomp: ") + name + ": " + std::strerror(-error);
                return false;
            }
        }
        return true;
    }
};

scmp_arg_cmp masked(unsigned arg, std::uint64_t mask, std::uint64_t value) {
    scmp_arg_cmp comparison{};
    comparison.arg = arg;
    comparison.op = SCMP_CMP_MASKED_EQ;
    comparison.datum_a = mask;
    comparison.datum_b = value;
    return comparison;
}

// The 32-bit values but `refused`, as patterns (mask, value) whose union
// they are: each bit from the highest splits what is left in two.
void allBut(const std::vector<std::uint32_t>& refused, std::uint32_t mask, std::uint32_t value,
            int bit, std::vector<std::pair<std::uint32_t, std::uint32_t>>& patterns) {
    std::vector<std::uint32_t> left;
    for (std::uint32_t r : refused) {
        if ((r & mask) == value) left.push_back(r);
    }
    if (left.empty()) {
        patterns.emplace_back(mask, value);
        return;
    }
    if (bit < 0) return;  // the one value left is refused
    const std::uint32_t b = 1U << bit;
    allBut(left, mask | b, value, bit - 1, patterns);
    allBut(left, mask | b, value | b, bit - 1, patterns);
}

// Allows `name` with any value of argument `arg` (its low 32 bits) but
// `refused`, which fail with EPERM. A refusal of some values of a call's
// argument is only ever written so: added beside an unconditional allow,
// libseccomp would let the allow win.
bool allowAllBut(Rules& rules, const char* name, unsigned arg, const std::vector<std::uint32_t>& refused) {
    for (std::uint32_t value : refused) {
        if (!rules.add(SCMP_ACT_ERRNO(EPERM), name, {masked(arg, 0xFFFFFFFFUL, value)})) return false;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> patterns;
    allBut(refused, 0, 0, 31, patterns);
    for (const auto& [mask, value] : patterns) {
        if (!rules.add(SCMP_ACT_ALLOW, name, {masked(arg, mask, value)})) return false;
    }
    return true;
}

bool addRules(Rules& rules) {
    for (const char* name : allowedCalls) {
        if (!rules.add(SCMP_ACT_ALLOW, name, {})) return false;
    }
    for (const char* name : refusedCalls) {
        if (!rules.add(SCMP_ACT_ERRNO(EPERM), name, {})) return false;
    }
    // clone: allowed where the first argument holds no namespace flag.
    unsigned long anyNamespace = 0;
    for (unsigned long flag : namespaceFlags) {
        anyNamespace |= flag;
        if (!rules.add(SCMP_ACT_ERRNO(EPERM), "clone", {masked(0, flag, flag)})) return false;
    }
    if (!rules.add(SCMP_ACT_ALLOW, "clone", {masked(0, anyNamespace, 0)})) return false;
    // ioctl: the request's low 32 bits, as the kernel reads them.
    std::vector<std::uint32_t> typing(std::begin(typingRequests), std::end(typingRequests));
    if (!allowAllBut(rules, "ioctl", 1, typing)) return false;
    // clone3 passes its flags in memory, where a filter cannot look: it is
    // left out, and as ENOSYS the C library falls back to clone.
    return rules.finish();
}

// The filter's BPF, through a memory file: libseccomp exports to a descriptor.
bool exportFilter(scmp_filter_ctx filter, std::string& program, std::string& why) {
    const int fd = memfd_create("hashtable-check-seccomp", MFD_CLOEXEC);
    if (fd < 0) return why = std::string("memfd_create: ") + std::strerror(errno), false;
    const int error = seccomp_export_bpf(filter, fd);
    // The export leaves the file offset at the end; without the rewind the first read would return
    // 0 and the program would come out empty.
    bool ok = error == 0 && lseek(fd, 0, SEEK_SET) == 0;
    char buffer[4096];
    for (ssize_t n; ok && (n = read(fd, buffer, sizeof buffer)) != 0;) {
        // A read interrupted by a signal is tried again; another error clears `ok` and ends the
        // loop.
        if (n < 0)
            ok = errno == EINTR;
        else
            program.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    if (!ok) why = "seccomp: cannot export the filter";
    return ok && !program.empty();
}

bool makeFilter(SeccompPart part, std::string& program, std::string& why) {
    const scmp_filter_ctx filter = seccomp_init(part == SeccompPart::run ? SCMP_ACT_ALLOW : defaultAction);
    if (filter == nullptr) return why = "seccomp_init failed", false;
    // Calls of another architecture than the checker's own (int 0x80, x32)
    // would pass a filter written for its own numbers: they end the program.
    if (seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0) {
        seccomp_release(filter);
        return why = "seccomp: cannot refuse other architectures", false;
    }
    // A tree of the allowed calls rather than a list: each call is looked
    // up in a few comparisons. Older libseccomp, which lacks it, keeps the list.
    (void)seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    Rules rules{filter, part, why, {}};
    const bool made = addRules(rules) && exportFilter(filter, program, why);
    seccomp_release(filter);
    return made;
}

#else

bool makeFilter(SeccompPart, std::string&, std::string& why) {
    why = "hashtable-check was built without libseccomp";
    return false;
}

#endif

}  // namespace

const char* seccompRefusals() {
    return "system calls outside those C, C++ and Python programs, sh and the compilers need "
           "refused (seccomp: ptrace, other processes' memory, mount, bpf, perf events, "
           "userfaultfd, io_uring, sockets, kernel keys and modules and new namespaces among "
           "them)";
}

bool seccompFilter(std::string& program, std::string& why, SeccompPart part) {
    struct Made {
        bool ok = false;
        std::string program, why;
    };
    const auto make = [](SeccompPart each) {
        Made m;
        m.ok = makeFilter(each, m.program, m.why);
        return m;
    };
    static const Made made[] = {make(SeccompPart::whole), make(SeccompPart::agent),
                                make(SeccompPart::run)};
    const Made& one = made[static_cast<int>(part)];
    program = one.program;
    why = one.why;
    return one.ok;
}

}  // namespace checker::sandbox
