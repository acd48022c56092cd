// The agent of a cell: the first process of a sandbox that lives for many
// runs of one program. It gives each run namespaces of its own, inside the
// cell's: a pid namespace whose first process (the run's reaper) starts the
// program on the descriptors the checker sent, an IPC namespace, a mount
// namespace with a fresh /tmp and /dev/shm bounded in bytes and in files,
// and a session keyring of its own; the end of the program ends all of it,
// and nothing of one run is left for the next. The next run's reaper is
// made, namespaces and mounts, once the checker is done with a run, while it
// goes on to the next: the start of a run only hands the reaper its
// program. Where no memory cgroup bounds a run, it adds up the resident
// memory of the run's processes and ends the run past its bound; where none
// counts a run's CPU, each reaper traces the run's processes and counts each
// one's CPU time as it ends, so that those the kernel reaps count too
// (ended_cpu.h). It alone keeps a capability (CAP_SYS_ADMIN in the
// sandbox's namespaces, to make the runs' namespaces); each program is
// started without any, under the system call filter: the agent sets the
// filter's agent part on itself once, which every reaper and program
// inherits, and each program adds the small run part, which refuses what
// only the agent and the reapers may do (seccomp_filter.h).
//
// It is a small executable of its own, hashtable-check-agent, installed
// beside the checker: it holds nothing of the grader (no reference, no
// sessions, no model), since the programs of the cell can read and run it.
// "hashtable-check-agent --hashtable-check-cell-agent FD FILTER AGENTPART
// BYTES FILES TRACE" serves socket FD, and traces each run where TRACE is
// "trace" (ended_cpu.h); FILTER (-1 for none) holds the filter's agent
// part, AGENTPART instructions long, then its run part. Anything else ends
// it with status 2.
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/keyctl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/cell_processes.h"
#include "run/cell_protocol.h"
#include "run/ended_cpu.h"

extern char** environ;

namespace checker::sandbox::cell {

namespace {

// The places a run may write to, a new mount for each run.
const char* const writablePlaces[] = {"/tmp", "/dev/shm"};
// How often the memory of a run is added up, where the agent watches it,
// and the CPU time of a traced one.
const int memoryCheckMs = 20;
// The most mounts under /tmp that a run is given again (the program's
// files, bound there by the sandbox).
const int mostBinds = 64;

// A run's reaper made ahead, in its namespaces with its fresh places, that
// waits on `go` for its program (the run message, with its descriptors).
struct Prepared {
    pid_t pid = -1;
    int go = -1;      // the socket the run goes on
    int result = -1;  // read end: it ends at the program's exec, or carries why it failed
    int status = -1;  // read end: the program's wait status
    int error = 0;    // why it could not be made, where pid < 0
};

struct Agent {
    int control;
    int children;  // a signalfd of SIGCHLD
    sigset_t none;
    mode_t modes[2] = {01777, 01777};  // of each writable place, as the cell began
    unsigned long long tmpBytes = 0, tmpFiles = 0;
    char working[4096] = "/tmp";  // the runs' working folder
    // The run part of the system call filter, which each program adds to
    // the agent part; none where null.
    sock_filter* filter = nullptr;
    unsigned short filterLength = 0;
    // Where no control group counts the runs' CPU, the own time of each
    // process of a run as it ended, which each reaper adds up (ended_cpu.h).
    EndedCpu* endedCpu = nullptr;
    int endedCpuFd = -1;
    bool traces = false;
    char payload[payloadMost];
    Prepared next;  // the next run's reaper
    struct Bound {
        char path[4096];
        bool folder;
    } binds[mostBinds];  // the program's files under /tmp, bound again in each run
    int bindCount = 0;
    bool propagates = false;  // some mount of the cell is shared

    bool say(Kind kind, int value = 0, std::uint64_t number = 0) {
        return send(control, {kind, value, number});
    }
    void serve();
    void runOne(const Header& header, std::size_t size, const int (&fds)[3]);
    void prepare();
    bool startRun(const Header& header, std::size_t size, const int (&fds)[3], Prepared& run);
    [[noreturn]] void reaper(int go, int result, int statusPipe);
    [[noreturn]] void program(const Header& header, char** argv, const int (&fds)[3], int result,
                              int traced);
    bool readBinds();
    bool freshPlaces();
};

// Kills every other process of the cell's namespace and reaps them all.
void killTheRest() {
    kill(-1, SIGKILL);
    for (;;) {
        const pid_t pid = waitpid(-1, nullptr, __WALL);
        if (pid < 0 && errno == EINTR) continue;
        if (pid < 0) return;
        kill(-1, SIGKILL);  // whatever was born meanwhile
    }
}

// Reports `why` (an errno) on `result` and ends this child.
[[noreturn]] void failWith(int result, int why) {
    (void)!write(result, &why, sizeof why);
    _exit(127);
}

// A new tmpfs at `place`, of the cell's bounds and the place's own mode.
bool mountPlace(const Agent& agent, std::size_t k) {
    char options[128];
    std::snprintf(options, sizeof options, "size=%llu,nr_inodes=%llu,mode=%o", agent.tmpBytes,
                  agent.tmpFiles, static_cast<unsigned>(agent.modes[k]));
    return mount("tmpfs", writablePlaces[k], "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
}

// A path of mountinfo as it is: a space, a tab, a newline and a backslash
// are written there as \ and three octal digits.
void unescape(char* path) {
    char* to = path;
    for (const char* from = path; *from != '\0'; ++to) {
        if (from[0] == '\\' && from[1] >= '0' && from[1] <= '3' && from[2] >= '0' && from[2] <= '7' &&
            from[3] >= '0' && from[3] <= '7') {
            *to = static_cast<char>((from[1] - '0') * 64 + (from[2] - '0') * 8 + (from[3] - '0'));
            from += 4;
        } else {
            *to = *from++;
        }
    }
    *to = '\0';
}

// Makes the folders on the way to `path` and the point itself, a folder
// where `folder`, else an empty file.
bool makeMountPoint(const char* path, bool folder) {
    char partial[4096];
    const std::size_t length = std::strlen(path);
    if (length >= sizeof partial) return false;
    for (std::size_t at = 1; at < length; ++at) {
        if (path[at] != '/') continue;
        std::memcpy(partial, path, at);
        partial[at] = '\0';
        if (mkdir(partial, 0755) != 0 && errno != EEXIST) return false;
    }
    if (folder) return mkdir(path, 0755) == 0 || errno == EEXIST;
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    return fd >= 0 && close(fd) == 0;
}

// A /proc of the run's own pid namespace, over the cell's: its processes
// alone (subset=pid), without /proc/sys and /proc/sysrq-trigger, which
// change the host whatever the user namespace maps the program to. Where
// the kernel has no subset, a whole /proc with those two read-only.
bool freshProc() {
    const unsigned long flags = MS_NOSUID | MS_NODEV | MS_NOEXEC;
    if (mount("proc", "/proc", "proc", flags, "subset=pid") == 0) return true;
    if (errno != EINVAL || mount("proc", "/proc", "proc", flags, nullptr) != 0) return false;
    for (const char* path : {"/proc/sys", "/proc/sysrq-trigger"}) {
        if (access(path, F_OK) != 0) continue;
        if (mount(path, path, nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
            mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | flags, nullptr) != 0)
            return false;
    }
    return true;
}

// What the sandbox bound below /tmp (the program's files), read from the
// cell's mountinfo once: each run binds them again into its new /tmp, at
// the same paths. Whether any mount of the cell propagates (is shared).
bool Agent::readBinds() {
    FILE* mounts = std::fopen("/proc/self/mountinfo", "re");
    if (mounts == nullptr) return false;
    // "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - ...":
    // the mount point fifth, "shared:N" among the optional fields.
    char line[8192];
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, mounts) != nullptr) {
        char point[4096];
        int end = 0;
        if (std::sscanf(line, "%*s %*s %*s %*s %4095s %*s%n", point, &end) != 1) continue;
        const char* dash = std::strstr(line + end, " - ");
        const char* shared = std::strstr(line + end, " shared:");
        if (shared != nullptr && (dash == nullptr || shared < dash)) propagates = true;
        if (std::strncmp(point, "/tmp/", 5) != 0) continue;
        unescape(point);
        // A mount below a bound folder is bound with it; one bound over
        // another at the same place is the same file.
        bool inside = false;
        for (int k = 0; k < bindCount && !inside; ++k) {
            const std::size_t n = std::strlen(binds[k].path);
            inside = std::strncmp(point, binds[k].path, n) == 0 &&
                     (point[n] == '/' || point[n] == '\0');
        }
        if (inside) continue;
        if (bindCount == mostBinds) {
            ok = false;
            break;
        }
        Bound& bound = binds[bindCount++];
        std::memcpy(bound.path, point, sizeof point);
        struct stat info;
        ok = stat(point, &info) == 0;
        bound.folder = ok && S_ISDIR(info.st_mode);
    }
    std::fclose(mounts);
    return ok;
}

// In the run's own mount namespace: a new /tmp and /dev/shm over the
// cell's, the program's files bound again into the new /tmp, a new /proc.
bool Agent::freshPlaces() {
    if (propagates && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    int fds[mostBinds];
    bool ok = true;
    for (int k = 0; k < bindCount; ++k) {
        fds[k] = open(binds[k].path, O_PATH | O_CLOEXEC);
        ok = ok && fds[k] >= 0;
    }
    for (std::size_t k = 0; ok && k < sizeof writablePlaces / sizeof *writablePlaces; ++k)
        ok = mountPlace(*this, k);
    for (int k = 0; ok && k < bindCount; ++k) {
        char from[64];
        std::snprintf(from, sizeof from, "/proc/self/fd/%d", fds[k]);
        ok = makeMountPoint(binds[k].path, binds[k].folder) &&
             mount(from, binds[k].path, nullptr, MS_BIND | MS_REC, nullptr) == 0;
    }
    for (int k = 0; k < bindCount; ++k) {
        if (fds[k] >= 0) close(fds[k]);
    }
    return ok && freshProc() && chdir(working) == 0;
}

// The argv of a run message: NUL-ended strings, the first an absolute
// path; how many (0 where none).
int argvOf(char* payload, std::size_t size, char* (&argv)[256]) {
    int count = 0;
    for (std::size_t at = 0; at < size && count < 255;) {
        const void* end = std::memchr(payload + at, '\0', size - at);
        if (end == nullptr) break;
        argv[count++] = payload + at;
        at = static_cast<std::size_t>(static_cast<const char*>(end) - payload) + 1;
    }
    argv[count] = nullptr;
    return count;
}

// Closes every descriptor from 3 up but those of `keep` (0 to 2 are
// /dev/null, and stay: a descriptor received there would close at exec).
void closeAllBut(int (&keep)[3]) {
    std::sort(std::begin(keep), std::end(keep));
    unsigned from = 3;
    for (int fd : keep) {
        if (static_cast<unsigned>(fd) > from) syscall(SYS_close_range, from, static_cast<unsigned>(fd) - 1, 0);
        from = static_cast<unsigned>(fd) + 1;
    }
    syscall(SYS_close_range, from, ~0U, 0);
}

// The keyrings a run finds of its user's: its user keyring, its user
// session keyring and its persistent keyring belong to the cell's user
// namespace, not to the run, and are emptied before each run (the run's
// processes of the run before are all gone). The persistent keyring is
// reached through this thread's own keyring, which no child inherits.
void emptyUsersKeyrings() {
    syscall(SYS_keyctl, KEYCTL_CLEAR, KEY_SPEC_USER_KEYRING);
    syscall(SYS_keyctl, KEYCTL_CLEAR, KEY_SPEC_USER_SESSION_KEYRING);
    const long persistent = syscall(SYS_keyctl, KEYCTL_GET_PERSISTENT, -1L, KEY_SPEC_THREAD_KEYRING);
    if (persistent >= 0) syscall(SYS_keyctl, KEYCTL_CLEAR, persistent);
}

// The first process of the run's pid namespace: it makes the run's places
// (failing there, it sends the errno less than 0), then waits for its
// program on `go`, starts it, reaps every process of the
// run, the orphans too, and ends as soon as the program has, with it every
// other process of the namespace; the program's wait status goes to
// `statusPipe`.
void Agent::reaper(int go, int result, int statusPipe) {
    if (!freshPlaces()) failWith(result, -(errno != 0 ? errno : EIO));
    // A session keyring of the run's own.
    if (syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0) failWith(result, -errno);
    emptyUsersKeyrings();
    // The reaper needs no capability from here on, and the program is to
    // have none, now or after exec. The bounding set stays as bwrap left it
    // (dropping from it takes CAP_SETPCAP, which the agent is not given):
    // with no capability held and no_new_privs set, no exec gives one back.
    if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
        failWith(result, -errno);
    __user_cap_header_struct who = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct rights[2] = {};
    if (syscall(SYS_capset, &who, rights) != 0) failWith(result, -errno);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) failWith(result, -errno);
    Header header;
    std::size_t size = 0;
    int fds[3];
    // The agent gone, or done with the cell: no run.
    if (receive(go, header, payload, size, fds) != 1) _exit(0);
    char* argv[256];
    if (argvOf(payload, size, argv) == 0 || fds[2] < 0) failWith(result, EINVAL);
    // SIGCHLD is blocked, as in the agent: it comes through a signalfd, and
    // the run's processes cannot send it (nor any other signal) to this one.
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    const int children = signalfd(-1, &child, SFD_CLOEXEC | SFD_NONBLOCK);
    if (children < 0) failWith(result, errno);
    // Where the run is traced, the program waits until it is: it says
    // when it may be (once dumpable), and goes on once it is.
    int traced[2] = {-1, -1};
    if (traces && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, traced) != 0)
        failWith(result, errno);
    const pid_t pid = fork();
    if (pid < 0) failWith(result, errno);
    if (pid == 0) program(header, argv, fds, result, traced[1]);
    close(result);
    for (int fd : fds) close(fd);
    EndedCpu* page = nullptr;
    if (traces) {
        close(traced[1]);
        char byte = 0;
        if (read(traced[0], &byte, 1) == 1 && traceRun(pid)) page = endedCpu;
        // Without a trace the program runs anyway, counted as where no
        // process is traced (the checker reads which).
        endedCpu->traced.store(page != nullptr ? 1 : 0);
        (void)!write(traced[0], &byte, 1);
        close(traced[0]);
    }
    int status = SIGKILL;  // where the agent stopped the run
    for (bool ended = false; !ended;) {
        // A message on `go` (the agent's stop), or its end, ends the run.
        pollfd ready[2] = {{children, POLLIN, 0}, {go, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) continue;
        if (ready[1].revents != 0) break;
        signalfd_siginfo info;
        while (read(children, &info, sizeof info) > 0) {
        }
        int reaped = 0;
        for (pid_t gone; !ended && (gone = awaitEnd(reaped, page, false)) != 0;) {
            ended = gone == pid || gone < 0;
            if (gone == pid) status = reaped;
        }
    }
    // Every other process of the run is killed and reaped before the status
    // goes: once the agent has it, the run is gone (but for this process,
    // whose namespaces the kernel takes down after). The time of each
    // traced one counts.
    kill(-1, SIGKILL);
    for (int other = 0; awaitEnd(other, page) > 0;) kill(-1, SIGKILL);
    (void)!write(statusPipe, &status, sizeof status);
    _exit(0);
}

// The program, in the run's namespaces, with no capability (the reaper
// dropped them): its memory the first the kernel takes where memory runs
// out, its own address-space bound, the filter's run part, then its exec.
void Agent::program(const Header& header, char** argv, const int (&fds)[3], int result,
                    int traced) {
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    // Where the run's memory runs out, the kernel is to kill one of its
    // processes, not the agent. (Its /proc files are root's while it is as
    // undumpable as the agent; the exec sets it anyway.) Dumpable, it can
    // be traced.
    prctl(PR_SET_DUMPABLE, 1);
    if (traced >= 0) {
        char byte = 0;
        if (write(traced, &byte, 1) != 1 || read(traced, &byte, 1) != 1) failWith(result, EIO);
        close(traced);
    }
    const int adjust = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (adjust >= 0) {
        (void)!write(adjust, "1000", 4);
        close(adjust);
    }
    if (header.number > 0) {
        const rlimit memory = {header.number, header.number};
        setrlimit(RLIMIT_AS, &memory);
    }
    if (dup2(fds[0], 0) < 0 || dup2(fds[1], 1) < 0 || dup2(fds[2], 2) < 0) failWith(result, errno);
    if (filter != nullptr) {
        const sock_fprog program = {filterLength, filter};
        if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) failWith(result, errno);
    }
    execve(argv[0], argv, environ);
    failWith(result, errno);
}

// Makes the next run's reaper, in namespaces of its own: it makes its
// places while the agent goes on. Nothing where one is made already.
void Agent::prepare() {
    if (next.pid >= 0) return;
    next = {};
    int go[2] = {-1, -1}, result[2] = {-1, -1}, status[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, go) != 0 || pipe2(result, O_CLOEXEC) != 0 ||
        pipe2(status, O_CLOEXEC) != 0) {
        next.error = errno;
        for (int fd : {go[0], go[1], result[0], result[1], status[0], status[1]}) {
            if (fd >= 0) close(fd);
        }
        return;
    }
    const long pid = syscall(SYS_clone, CLONE_NEWPID | CLONE_NEWIPC | CLONE_NEWNS | SIGCHLD, nullptr,
                             nullptr, nullptr, nullptr);
    if (pid == 0) {
        // Nothing of the agent's but what the run needs.
        int keep[3] = {go[1], result[1], status[1]};
        closeAllBut(keep);
        reaper(go[1], result[1], status[1]);
    }
    next.error = errno;
    close(go[1]);
    close(result[1]);
    close(status[1]);
    if (pid < 0) {
        for (int fd : {go[0], result[0], status[0]}) close(fd);
        return;
    }
    next = {static_cast<pid_t>(pid), go[0], result[0], status[0], 0};
}

// Starts the run on the reaper made for it, `run`; false, with the errno
// in its `error`, where the program did not start.
bool Agent::startRun(const Header& header, std::size_t size, const int (&fds)[3], Prepared& run) {
    char* argv[256];
    if (argvOf(payload, size, argv) == 0 || fds[2] < 0) {
        run.error = EINVAL;
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        if (next.pid < 0) prepare();
        run = next;
        next = {};
        if (run.pid < 0) return false;
        const bool sent = send(run.go, header, payload, size, fds, 3);
        // The pipe ends at the program's exec, or carries why it failed
        // (less than 0 where the reaper could not make the run's places).
        int why = 0;
        ssize_t got;
        while ((got = read(run.result, &why, sizeof why)) < 0 && errno == EINTR) {
        }
        close(run.result);
        run.result = -1;
        const bool said = got == static_cast<ssize_t>(sizeof why);
        if (sent && !said) return true;
        close(run.go);
        close(run.status);
        killTheRest();
        // A reaper that could not make the run's places (the last run's
        // reaper still held one of its processes, say), or was gone before
        // its run came: once more, on a new one.
        if (attempt == 0 && (!sent || why < 0)) continue;
        run.error = !said ? EIO : why < 0 ? -why : why;
        return false;
    }
}

// Asks the run's reaper to end the run, and waits until it has: whether it
// said so (else it died without a word).
bool stopRun(const Prepared& run) {
    // Where the reaper has ended already, its word is in the pipe.
    send(run.go, {Kind::stop, 0, 0});
    int status = 0;
    ssize_t got;
    while ((got = read(run.status, &status, sizeof status)) < 0 && errno == EINTR) {
    }
    return got == static_cast<ssize_t>(sizeof status);
}

// The resident memory of every process of the cell but the agent, in MiB.
unsigned long long residentMib() {
    static const long page = sysconf(_SC_PAGESIZE);
    unsigned long long pages = 0;
    forEachProcessFile("statm", 0, [&pages](const char* text) {
        unsigned long long size = 0, resident = 0;
        if (std::sscanf(text, "%llu %llu", &size, &resident) == 2) pages += resident;
    });
    return pages * static_cast<unsigned long long>(page) >> 20;
}

// Reaps the agent's children that have ended (a run's reaper, one that
// ended earlier too); whether `run` was among them.
bool reaped(int children, pid_t run) {
    signalfd_siginfo info;
    while (read(children, &info, sizeof info) > 0) {
    }
    bool ended = false;
    for (pid_t pid; (pid = waitpid(-1, nullptr, WNOHANG | __WALL)) > 0;) ended = ended || pid == run;
    return ended;
}

// One run: started, watched until the program ends or the checker stops it.
void Agent::runOne(const Header& header, std::size_t size, const int (&fds)[3]) {
    int status = 0;
    Prepared run;
    const bool started = startRun(header, size, fds, run);
    for (int fd : fds) {
        if (fd >= 0) close(fd);
    }
    if (!started) {
        say(Kind::failed, run.error);
        return;
    }
    const int statusPipe = run.status;
    if (!say(Kind::started)) _exit(0);
    const int watched = header.value;
    // A traced run's CPU time is looked at as its memory is.
    const bool traced = endedCpu != nullptr && endedCpu->traced.load() == 1;
    bool byItself = true;
    bool told = false;  // the reaper sent the program's status
    for (;;) {
        pollfd ready[3] = {{control, POLLIN, 0}, {children, POLLIN, 0}, {statusPipe, POLLIN, 0}};
        if (poll(ready, 3, watched > 0 || traced ? memoryCheckMs : -1) < 0) continue;
        if (traced) sampleRunning(*endedCpu, run.pid);
        if (ready[2].revents != 0) {
            status = SIGKILL;  // where the reaper died without a word
            told = read(statusPipe, &status, sizeof status) == static_cast<ssize_t>(sizeof status);
            if (!told) status = SIGKILL;
            break;
        }
        if (watched > 0 && residentMib() > static_cast<unsigned long long>(watched)) {
            // As a memory cgroup would: the run is killed.
            byItself = false;
            told = stopRun(run);
            status = SIGKILL;
            break;
        }
        if (ready[1].revents != 0) {
            if (reaped(children, run.pid)) {
                status = SIGKILL;  // where the reaper died without a word
                (void)!read(statusPipe, &status, sizeof status);
                run.pid = -1;
                break;
            }
        }
        if (ready[0].revents != 0) {
            Header asked;
            std::size_t got = 0;
            int more[3];
            const int said = receive(control, asked, payload, got, more);
            for (int fd : more) {
                if (fd >= 0) close(fd);
            }
            if (said <= 0) {
                killTheRest();
                _exit(0);
            }
            if (asked.kind == Kind::stop) {
                byItself = false;
                told = stopRun(run);
                status = 0;
                break;
            }
        }
    }
    close(statusPipe);
    close(run.go);
    // The reaper, once it has told, is reaped later (its namespaces take a
    // while to go, and nothing of the run is left in them); else every
    // process of the run is killed and reaped now.
    if (!told) {
        if (run.pid > 0) kill(run.pid, SIGKILL);
        killTheRest();
    }
    say(Kind::ended, status, byItself ? 1 : 0);
}

void Agent::serve() {
    for (;;) {
        Header asked;
        std::size_t size = 0;
        int fds[3];
        const int said = receive(control, asked, payload, size, fds);
        if (said <= 0) _exit(0);
        switch (asked.kind) {
            case Kind::run:
                runOne(asked, size, fds);
                continue;
            case Kind::clean:
                // Each run's places and namespaces went with it. The next
                // run's reaper makes its places while the checker goes on:
                // made while a run went on, it would take one of the run's
                // processes, and before the checker had the run's CPU time,
                // some of it.
                say(Kind::cleaned, 1);
                prepare();
                break;
            default:
                break;
        }
        for (int fd : fds) {
            if (fd >= 0) close(fd);
        }
    }
}

// Reads the filter's two parts from `fd`, once, and sets the agent part on
// this process.
bool setFilter(Agent& agent, int fd, unsigned long agentPart) {
    if (fd < 0) return true;
    static char bytes[1 << 18];
    std::size_t size = 0;
    for (ssize_t n; (n = pread(fd, bytes + size, sizeof bytes - size, static_cast<off_t>(size))) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || size + static_cast<std::size_t>(n) >= sizeof bytes) return false;
        size += static_cast<std::size_t>(n);
    }
    close(fd);
    const std::size_t length = size / sizeof(sock_filter);
    if (size % sizeof(sock_filter) != 0 || agentPart == 0 || agentPart >= length ||
        agentPart > BPF_MAXINSNS || length - agentPart > BPF_MAXINSNS)
        return false;
    sock_filter* const parts = reinterpret_cast<sock_filter*>(bytes);
    agent.filter = parts + agentPart;
    agent.filterLength = static_cast<unsigned short>(length - agentPart);
    // Without no_new_privs: the agent may, holding CAP_SYS_ADMIN in the
    // sandbox's user namespace, and the reapers set it.
    const sock_fprog own = {static_cast<unsigned short>(agentPart), parts};
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &own) == 0;
}

[[noreturn]] void runAgent(int control, int filter, unsigned long agentPart, unsigned long long bytes,
                           unsigned long long files, bool traces) {
    // Nothing of the runs may read or write this process (ptrace, its
    // /proc/1/mem): not dumpable. As the namespace's first process, it
    // gets no signal from them it does not catch.
    prctl(PR_SET_DUMPABLE, 0);
    static Agent agent;
    agent.control = control;
    agent.tmpBytes = bytes;
    agent.tmpFiles = files;
    agent.traces = traces;
    fcntl(control, F_SETFD, FD_CLOEXEC);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &agent.none);
    sigdelset(&agent.none, SIGCHLD);
    agent.children = signalfd(-1, &child, SFD_CLOEXEC | SFD_NONBLOCK);
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (agent.children < 0 || nothing < 0 || bytes == 0 || files == 0) _exit(1);
    for (int fd = 0; fd < 3; ++fd) dup2(nothing, fd);
    for (std::size_t k = 0; k < sizeof writablePlaces / sizeof *writablePlaces; ++k) {
        struct stat info;
        if (stat(writablePlaces[k], &info) == 0) agent.modes[k] = info.st_mode & 07777;
    }
    if (getcwd(agent.working, sizeof agent.working) == nullptr || !agent.readBinds()) _exit(1);
    // The page of the CPU time of ended processes, where there is one, is
    // made before the first reaper, which shares it, and the hello brings
    // it to the checker.
    agent.endedCpuFd = makeEndedCpuPage(agent.endedCpu);
    if (agent.endedCpuFd < 0) agent.traces = false;
    // From here on, the agent calls only what the filter's agent part allows.
    if (!setFilter(agent, filter, agentPart)) _exit(1);
    agent.prepare();
    const int count = agent.endedCpuFd >= 0 ? 1 : 0;
    if (!send(agent.control, {Kind::hello, 0, 0}, nullptr, 0, &agent.endedCpuFd, count)) _exit(0);
    agent.serve();
    _exit(0);
}

}  // namespace

}  // namespace checker::sandbox::cell

int main(int argc, char** argv) {
    using namespace checker::sandbox::cell;
    if (argc == 8 && std::strcmp(argv[1], agentArgument) == 0)
        runAgent(std::atoi(argv[2]), std::atoi(argv[3]), std::strtoul(argv[4], nullptr, 10),
                 std::strtoull(argv[5], nullptr, 10), std::strtoull(argv[6], nullptr, 10),
                 std::strcmp(argv[7], "trace") == 0);
    static const char usage[] =
        "hashtable-check-agent: the sandbox's agent of hashtable-check, started by it alone\n";
    (void)!write(2, usage, sizeof usage - 1);
    return 2;
}
