// The system call filter, loaded in a child of this test as a program gets
// it: whole, as bwrap sets it, and in a cell's two parts, the agent's and
// then the run's. And the two parts read by an interpreter of the kernel's
// BPF on every call number: together they decide as the whole filter does.
#include "run/seccomp_filter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using checker::sandbox::SeccompPart;
using checker::sandbox::seccompFilter;

namespace {

// The filter `part`, or the test skipped where this checker was built
// without libseccomp (built with it, a filter it refuses to make is a fault).
std::string filterOr(SeccompPart part, bool& skip) {
    std::string filter, why;
    skip = false;
    if (!seccompFilter(filter, why, part)) {
        if (why.find("without libseccomp") != std::string::npos) skip = true;
        else ADD_FAILURE() << "no seccomp filter: " << why;
    }
    return filter;
}

sock_fprog programOf(std::string& filter) {
    return {static_cast<unsigned short>(filter.size() / sizeof(sock_filter)),
            reinterpret_cast<sock_filter*>(&filter[0])};
}

// Each family the filter refuses fails with EPERM, a call it does not list
// with ENOSYS (as on a kernel without it, so that the C library falls back:
// clone3 to clone), and the calls that programs make with arguments it does
// not refuse pass: what each of `cases` got wrong, in a child of this test
// that loaded `filters` in turn.
std::string wrongUnder(std::vector<std::string> filters) {
    // What a clone with these flags did: 0 when it made a child (which
    // ends at once), else its errno.
    const auto cloned = [](unsigned long flags) -> long {
        const long child = syscall(SYS_clone, flags | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
        if (child == 0) _exit(0);
        if (child < 0) return errno;
        waitpid(static_cast<pid_t>(child), nullptr, 0);
        return 0;
    };
    const auto error = [](long result) -> long { return result < 0 ? errno : 0; };
    int pipeFds[2], pair[2];
    if (pipe(pipeFds) != 0 || socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) return "no pipe";
    const struct {
        const char* call;
        std::function<long()> made;  // 0 where it passed, else its errno
        long expected;
    } cases[] = {
        {"unshare of a user namespace", [&] { return error(unshare(CLONE_NEWUSER)); }, EPERM},
        {"unshare of a mount namespace", [&] { return error(unshare(CLONE_NEWNS)); }, EPERM},
        {"unshare of nothing new", [&] { return error(unshare(CLONE_FILES)); }, EPERM},
        {"clone of a user namespace", [&] { return cloned(CLONE_NEWUSER); }, EPERM},
        {"clone of a pid namespace", [&] { return cloned(CLONE_NEWPID); }, EPERM},
        {"clone of a network namespace", [&] { return cloned(CLONE_NEWNET); }, EPERM},
        {"clone of a cgroup namespace", [&] { return cloned(CLONE_NEWCGROUP); }, EPERM},
        {"clone as fork", [&] { return cloned(0); }, 0},
        {"clone3", [&] { return error(syscall(SYS_clone3, nullptr, 0)); }, ENOSYS},
        {"keyctl", [&] { return error(syscall(SYS_keyctl, 0, -3, 0)); }, EPERM},
        {"ptrace", [&] { return error(syscall(SYS_ptrace, 0 /* PTRACE_TRACEME */, 0, 0, 0)); }, EPERM},
        {"mount", [&] { return error(syscall(SYS_mount, "none", "/mnt", "tmpfs", 0, nullptr)); }, EPERM},
        {"io_uring_setup", [&] { return error(syscall(425, 4, nullptr)); }, EPERM},
        {"socket", [&] { return error(socket(AF_UNIX, SOCK_STREAM, 0)); }, EPERM},
        {"socketpair", [&] { int two[2]; return error(socketpair(AF_UNIX, SOCK_STREAM, 0, two)); }, EPERM},
        {"memfd_create", [&] { return error(syscall(SYS_memfd_create, "x", 0)); }, EPERM},
        {"settimeofday", [&] { return error(syscall(SYS_settimeofday, nullptr, nullptr)); }, EPERM},
        // Unlisted: a POSIX message queue, System V memory, a call newer
        // than this filter, and what only a cell's agent may call.
        {"mq_open", [&] { return error(syscall(SYS_mq_open, "/x", O_RDONLY, 0, nullptr)); }, ENOSYS},
        {"shmget", [&] { return error(syscall(SYS_shmget, 0 /* IPC_PRIVATE */, 4096, 0600)); }, ENOSYS},
        {"a call numbered past every kernel's", [&] { return error(syscall(1000)); }, ENOSYS},
        {"sendmsg", [&] { msghdr m{}; return error(sendmsg(pair[0], &m, 0)); }, ENOSYS},
        {"capset", [&] { return error(syscall(SYS_capset, nullptr, nullptr)); }, ENOSYS},
        {"signalfd4", [&] { return error(syscall(SYS_signalfd4, -1, nullptr, 8, 0)); }, ENOSYS},
        {"seccomp", [&] { return error(syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, nullptr)); }, ENOSYS},
        // ioctl refuses typing into a terminal only, whatever the request's
        // upper 32 bits hold (the kernel reads the lower).
        {"ioctl TIOCSTI", [&] { return error(ioctl(pipeFds[0], 0x5412UL, "x")); }, EPERM},
        {"ioctl TIOCSTI, upper bits set",
         [&] { return error(syscall(SYS_ioctl, pipeFds[0], 0x5412UL | 1UL << 32, "x")); }, EPERM},
        {"ioctl TIOCLINUX", [&] { return error(ioctl(pipeFds[0], 0x541CUL, "x")); }, EPERM},
        {"ioctl TCGETS", [&] { return error(ioctl(pipeFds[0], 0x5401UL, "x")); }, ENOTTY},
        {"ioctl TIOCGWINSZ", [&] { return error(ioctl(pipeFds[0], 0x5413UL, "x")); }, ENOTTY},
        {"ioctl FIONREAD", [&] { int n = 0; return error(ioctl(pipeFds[0], 0x541BUL, &n)); }, 0},
        {"getppid", [&] { return error(syscall(SYS_getppid)); }, 0},
    };
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(100);
        for (std::string& filter : filters) {
            const sock_fprog program = programOf(filter);
            if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) _exit(100);
        }
        std::string wrong;
        for (const auto& c : cases) {
            const long made = c.made();
            if (made != c.expected)
                wrong += std::string(c.call) + ": " + (made ? std::strerror(static_cast<int>(made)) : "passed") +
                         ", not " + (c.expected ? std::strerror(static_cast<int>(c.expected)) : "passed") + "\n";
        }
        (void)!write(report[1], wrong.data(), wrong.size());
        _exit(0);
    }
    close(report[1]);
    std::string wrong;
    char buffer[4096];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) wrong.append(buffer, static_cast<std::size_t>(n));
    for (int fd : {report[0], pipeFds[0], pipeFds[1], pair[0], pair[1]}) close(fd);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "the filter killed the test's child";
    if (WEXITSTATUS(status) == 100) return "the filter could not be loaded";
    return wrong;
}

TEST(SeccompFilter, refusesWhatNoProgramNeedsAndPassesTheRest) {
    bool skip = false;
    const std::string whole = filterOr(SeccompPart::whole, skip);
    if (skip) GTEST_SKIP() << "built without libseccomp";
    EXPECT_EQ(wrongUnder({whole}), "") << "under the whole filter";
    const std::string agent = filterOr(SeccompPart::agent, skip);
    const std::string run = filterOr(SeccompPart::run, skip);
    EXPECT_EQ(wrongUnder({agent, run}), "") << "under a cell's agent part, then its run part";
}

// The kernel's classic BPF, as a seccomp filter runs it on one call.
std::uint32_t runFilter(const std::string& filter, const seccomp_data& call) {
    const auto* code = reinterpret_cast<const sock_filter*>(filter.data());
    const std::size_t length = filter.size() / sizeof(sock_filter);
    const auto* data = reinterpret_cast<const unsigned char*>(&call);
    std::uint32_t a = 0, x = 0, memory[BPF_MEMWORDS] = {};
    for (std::size_t pc = 0; pc < length; ++pc) {
        const sock_filter& op = code[pc];
        const std::uint32_t k = op.k;
        const std::uint32_t operand = BPF_SRC(op.code) == BPF_X ? x : k;
        switch (BPF_CLASS(op.code)) {
            case BPF_LD:
            case BPF_LDX: {
                std::uint32_t value = 0;
                switch (BPF_MODE(op.code)) {
                    case BPF_ABS:
                        if (k + 4 > sizeof call) return 0;  // the kernel refuses such a filter
                        std::memcpy(&value, data + k, 4);
                        break;
                    case BPF_IMM: value = k; break;
                    case BPF_MEM: value = memory[k % BPF_MEMWORDS]; break;
                    case BPF_LEN: value = sizeof call; break;
                    default: return 0;
                }
                (BPF_CLASS(op.code) == BPF_LD ? a : x) = value;
                break;
            }
            case BPF_ST: memory[k % BPF_MEMWORDS] = a; break;
            case BPF_STX: memory[k % BPF_MEMWORDS] = x; break;
            case BPF_ALU:
                switch (BPF_OP(op.code)) {
                    case BPF_ADD: a += operand; break;
                    case BPF_SUB: a -= operand; break;
                    case BPF_MUL: a *= operand; break;
                    case BPF_DIV: a = operand ? a / operand : 0; break;
                    case BPF_MOD: a = operand ? a % operand : 0; break;
                    case BPF_OR: a |= operand; break;
                    case BPF_AND: a &= operand; break;
                    case BPF_XOR: a ^= operand; break;
                    case BPF_LSH: a = operand < 32 ? a << operand : 0; break;
                    case BPF_RSH: a = operand < 32 ? a >> operand : 0; break;
                    case BPF_NEG: a = 0 - a; break;
                    default: return 0;
                }
                break;
            case BPF_JMP: {
                if (BPF_OP(op.code) == BPF_JA) {
                    pc += k;
                    break;
                }
                bool taken = false;
                switch (BPF_OP(op.code)) {
                    case BPF_JEQ: taken = a == operand; break;
                    case BPF_JGT: taken = a > operand; break;
                    case BPF_JGE: taken = a >= operand; break;
                    case BPF_JSET: taken = (a & operand) != 0; break;
                    default: return 0;
                }
                pc += taken ? op.jt : op.jf;
                break;
            }
            case BPF_RET: return BPF_RVAL(op.code) == BPF_A ? a : k;
            case BPF_MISC:
                if (BPF_MISCOP(op.code) == BPF_TAX) x = a;
                else a = x;
                break;
        }
    }
    return 0;  // the kernel refuses a filter that can run off its end
}

// How the kernel decides a call by stacked filters: by the strictest
// action, and among equal ones by the filter added last.
std::uint32_t stacked(std::uint32_t first, std::uint32_t last) {
    const auto action = [](std::uint32_t value) {
        return static_cast<std::int32_t>(value & SECCOMP_RET_ACTION_FULL);
    };
    return action(first) < action(last) ? first : last;
}

std::string shown(std::uint32_t value) {
    std::ostringstream text;
    text << std::hex << "0x" << value;
    return text.str();
}

// By construction: on every call number, of this machine's architecture
// and of the others a program can reach, with the arguments any rule looks
// at, a program of a cell is held by the two parts exactly as by the whole
// filter, and the agent's part lets through what the agent needs.
TEST(SeccompFilter, aCellsTwoPartsDecideEachCallAsTheWholeFilter) {
    bool skip = false;
    const std::string whole = filterOr(SeccompPart::whole, skip);
    if (skip) GTEST_SKIP() << "built without libseccomp";
    const std::string agent = filterOr(SeccompPart::agent, skip);
    const std::string run = filterOr(SeccompPart::run, skip);
    ASSERT_LT(run.size(), whole.size() / 4) << "the run's part is to be small, to load fast";
    std::vector<std::uint64_t> arguments = {0, ~0ULL, CLONE_THREAD | CLONE_VM | CLONE_SIGHAND,
                                            0x5412, 0x541C, 0x5412 | 1ULL << 32, 0x5401, 0x541B};
    for (unsigned long flag : {CLONE_NEWNS, CLONE_NEWUTS, CLONE_NEWIPC, CLONE_NEWUSER, CLONE_NEWPID,
                               CLONE_NEWNET, CLONE_NEWCGROUP}) {
        arguments.push_back(flag);
        arguments.push_back(flag | SIGCHLD);
    }
    const std::uint32_t native = AUDIT_ARCH_X86_64;
    // The interpreter reads the whole filter as the kernel does above.
    const auto decides = [&](long number, std::uint64_t argument = 0) {
        seccomp_data call{};
        call.nr = static_cast<int>(number);
        call.arch = native;
        call.args[0] = argument;
        return runFilter(whole, call);
    };
    EXPECT_EQ(decides(SYS_getppid), SECCOMP_RET_ALLOW);
    EXPECT_EQ(decides(SYS_mount), SECCOMP_RET_ERRNO | EPERM);
    EXPECT_EQ(decides(SYS_clone, CLONE_NEWPID | SIGCHLD), SECCOMP_RET_ERRNO | EPERM);
    EXPECT_EQ(decides(SYS_clone, SIGCHLD), SECCOMP_RET_ALLOW);
    EXPECT_EQ(decides(SYS_mq_open), SECCOMP_RET_ERRNO | ENOSYS);
    const std::uint32_t architectures[] = {native, AUDIT_ARCH_I386, AUDIT_ARCH_AARCH64};
    int differing = 0;
    std::string first;
    for (std::uint32_t arch : architectures) {
        for (int number = 0; number < 1100; ++number) {
            // x32's calls are this architecture's numbers with bit 30 set.
            for (int x32 : {0, 0x40000000}) {
                for (std::size_t at = 0; at < 2; ++at) {
                    for (std::uint64_t value : arguments) {
                        seccomp_data call{};
                        call.nr = number | x32;
                        call.arch = arch;
                        call.args[at] = value;
                        const std::uint32_t alone = runFilter(whole, call);
                        const std::uint32_t both = stacked(runFilter(agent, call), runFilter(run, call));
                        if (alone == both) continue;
                        if (differing++ == 0)
                            first = "call " + std::to_string(call.nr) + " of architecture " + shown(arch) +
                                    ", argument " + std::to_string(at) + " " + shown(static_cast<std::uint32_t>(value)) +
                                    ": the whole filter says " + shown(alone) + ", the two parts " + shown(both);
                    }
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << "first: " << first;
    // What the agent and the runs' reapers make, whatever the arguments.
    for (long number : {SYS_clone, SYS_mount, SYS_ptrace, SYS_keyctl, SYS_capset, SYS_socketpair,
                        SYS_sendmsg, SYS_recvmsg, SYS_signalfd4, SYS_seccomp, SYS_read, SYS_wait4}) {
        for (std::uint64_t value : arguments) {
            seccomp_data call{};
            call.nr = static_cast<int>(number);
            call.arch = native;
            call.args[0] = value;
            EXPECT_EQ(runFilter(agent, call), SECCOMP_RET_ALLOW)
                << "call " << number << " with " << shown(static_cast<std::uint32_t>(value));
        }
    }
}

}  // namespace
