#include "run/seccomp_filter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(HASHTABLE_SECCOMP)
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace checker::sandbox {

namespace {

#if defined(HASHTABLE_SECCOMP)

// Refused whatever their arguments. Names this libseccomp does not know are
// left out: a kernel without the call refuses it anyway.
const char* const refusedCalls[] = {"ptrace",
                                    "process_vm_readv",
                                    "process_vm_writev",
                                    "mount",
                                    "umount2",
                                    "pivot_root",
                                    "fsopen",
                                    "fsconfig",
                                    "fsmount",
                                    "fspick",
                                    "move_mount",
                                    "open_tree",
                                    "mount_setattr",
                                    "open_by_handle_at",
                                    "bpf",
                                    "perf_event_open",
                                    "keyctl",
                                    "add_key",
                                    "request_key",
                                    "kexec_load",
                                    "kexec_file_load",
                                    "init_module",
                                    "finit_module",
                                    "delete_module",
                                    "reboot",
                                    "swapon",
                                    "swapoff",
                                    "setns",
                                    "userfaultfd",
                                    // Asynchronous I/O past the filter: an
                                    // io_uring's work is done by the kernel,
                                    // where no filter looks.
                                    "io_uring_setup",
                                    "io_uring_enter",
                                    "io_uring_register",
                                    // Other processes and their files.
                                    "pidfd_getfd",
                                    "process_madvise",
                                    "kcmp",
                                    "name_to_handle_at",
                                    "fanotify_init",
                                    "lookup_dcookie",
                                    // The machine's own settings.
                                    "acct",
                                    "quotactl",
                                    "quotactl_fd",
                                    "syslog",
                                    "settimeofday",
                                    "clock_settime",
                                    "clock_adjtime",
                                    "adjtimex",
                                    "sethostname",
                                    "setdomainname",
                                    "chroot",
                                    "iopl",
                                    "ioperm",
                                    "uselib",
                                    "vhangup",
                                    "nfsservctl",
                                    "_sysctl",
                                    "sysfs",
                                    "ustat",
                                    "memfd_secret"};

// The flags that make a new namespace: unshare and clone are refused with
// any of them, and allowed without (threads, fork, vfork).
const unsigned long namespaceFlags[] = {CLONE_NEWNS,  CLONE_NEWUTS, CLONE_NEWIPC,   CLONE_NEWUSER,
                                        CLONE_NEWPID, CLONE_NEWNET, CLONE_NEWCGROUP};

bool addRules(scmp_filter_ctx filter, std::string& why) {
    for (const char* name : refusedCalls) {
        const int call = seccomp_syscall_resolve_name(name);
        if (call == __NR_SCMP_ERROR) continue;
        const int error = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0);
        if (error != 0)
            return why = std::string("seccomp: ") + name + ": " + std::strerror(-error), false;
    }
    for (unsigned long flag : namespaceFlags) {
        for (const char* name : {"unshare", "clone"}) {
            const int call = seccomp_syscall_resolve_name(name);
            // The first argument, masked with the flag, is the flag.
            scmp_arg_cmp masked{};
            masked.arg = 0;
            masked.op = SCMP_CMP_MASKED_EQ;
            masked.datum_a = flag;
            masked.datum_b = flag;
            const int error =
                seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EPERM), call, 1, &masked);
            if (error != 0)
                return why = std::string("seccomp: ") + name + ": " + std::strerror(-error), false;
        }
    }
    // Typing into a terminal (TIOCSTI, TIOCLINUX) reaches past the sandbox
    // where one is open.
    for (unsigned long request : {0x5412UL /* TIOCSTI */, 0x541CUL /* TIOCLINUX */}) {
        // The request's low 32 bits, as the kernel reads them.
        scmp_arg_cmp typing{};
        typing.arg = 1;
        typing.op = SCMP_CMP_MASKED_EQ;
        typing.datum_a = 0xFFFFFFFFUL;
        typing.datum_b = request;
        if (seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1, &typing) != 0)
            return why = "seccomp: ioctl", false;
    }
    // clone3 passes its flags in memory, where a filter cannot look: as
    // ENOSYS, the C library falls back to clone, which is filtered above.
    const int clone3 = seccomp_syscall_resolve_name("clone3");
    if (clone3 != __NR_SCMP_ERROR &&
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), clone3, 0) != 0)
        return why = "seccomp: clone3", false;
    return true;
}

// The filter's BPF, through a memory file: libseccomp exports to a descriptor.
bool exportFilter(scmp_filter_ctx filter, std::string& program, std::string& why) {
    const int fd = memfd_create("hashtable-check-seccomp", MFD_CLOEXEC);
    if (fd < 0) return why = std::string("memfd_create: ") + std::strerror(errno), false;
    const int error = seccomp_export_bpf(filter, fd);
    bool ok = error == 0 && lseek(fd, 0, SEEK_SET) == 0;
    char buffer[4096];
    for (ssize_t n; ok && (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0)
            ok = errno == EINTR;
        else
            program.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    if (!ok) why = "seccomp: cannot export the filter";
    return ok && !program.empty();
}

bool makeFilter(std::string& program, std::string& why) {
    const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) return why = "seccomp_init failed", false;
    // Calls of another architecture than the checker's own (int 0x80, x32)
    // would pass a filter written for its own numbers: they end the program.
    if (seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0) {
        seccomp_release(filter);
        return why = "seccomp: cannot refuse other architectures", false;
    }
    const bool made = addRules(filter, why) && exportFilter(filter, program, why);
    seccomp_release(filter);
    return made;
}

#else

bool makeFilter(std::string&, std::string& why) {
    why = "hashtable-check was built without libseccomp";
    return false;
}

#endif

}  // namespace

bool seccompFilter(std::string& program, std::string& why) {
    struct Made {
        bool ok = false;
        std::string program, why;
    };
    static const Made made = [] {
        Made m;
        m.ok = makeFilter(m.program, m.why);
        return m;
    }();
    program = made.program;
    why = made.why;
    return made.ok;
}

}  // namespace checker::sandbox
