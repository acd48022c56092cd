// The agent of a cell: the first process of a sandbox that lives for many
// runs of one program. It starts each run on the descriptors it is sent,
// ends the run as the end of a pid namespace would (at the program's end
// every other process of it is killed) and empties the writable places
// before the next. It is a small executable of its own,
// hashtable-check-agent, installed beside the checker: it holds nothing of
// the grader (no reference, no sessions, no model), since the programs of
// the cell can read and run it. "hashtable-check-agent
// --hashtable-check-cell-agent FD" serves socket FD; anything else ends it
// with status 2.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "run/cell_protocol.h"

extern char** environ;

namespace checker::sandbox::cell {

namespace {

// The places a run may write to, emptied after each.
const char* const writablePlaces[] = {"/tmp", "/dev/shm"};
// How deep a folder left behind is followed: deeper, the cell is given up.
const int deepest = 200;

struct Agent {
    int control;
    int children;  // a signalfd of SIGCHLD
    sigset_t none;
    mode_t modes[2] = {01777, 01777};  // of each writable place, as the cell began
    char payload[payloadMost];

    bool say(Kind kind, int value = 0, std::uint64_t number = 0) {
        return send(control, {kind, value, number});
    }
    void serve();
    void runOne(const Header& header, std::size_t size, const int (&fds)[3]);
    pid_t startProgram(const Header& header, std::size_t size, const int (&fds)[3], int& error);
    void endRun(pid_t program, int status, bool byItself);
    bool cleanUp();
};

// Kills every other process of the namespace and reaps them all; the
// program's own status, where it was still to be reaped, goes to `status`.
void killTheRest(pid_t program, int& status) {
    kill(-1, SIGKILL);
    for (;;) {
        int each = 0;
        const pid_t pid = waitpid(-1, &each, __WALL);
        if (pid < 0 && errno == EINTR) continue;
        if (pid < 0) return;
        if (pid == program) status = each;
        kill(-1, SIGKILL);  // whatever was born meanwhile
    }
}

void Agent::endRun(pid_t program, int status, bool byItself) {
    killTheRest(program, status);
    say(Kind::ended, status, byItself ? 1 : 0);
}

pid_t Agent::startProgram(const Header& header, std::size_t size, const int (&fds)[3], int& error) {
    // The argv: NUL-ended strings, the first an absolute path.
    char* argv[256];
    int count = 0;
    for (std::size_t at = 0; at < size && count < 255;) {
        const void* end = std::memchr(payload + at, '\0', size - at);
        if (end == nullptr) break;
        argv[count++] = payload + at;
        at = static_cast<std::size_t>(static_cast<const char*>(end) - payload) + 1;
    }
    argv[count] = nullptr;
    int result[2];
    if (count == 0 || fds[2] < 0 || pipe2(result, O_CLOEXEC) != 0) {
        error = count == 0 || fds[2] < 0 ? EINVAL : errno;
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Where the run's memory runs out, the kernel is to kill one of its
        // processes, not the agent, which would end the run with it. (Its
        // /proc files are root's while it is as undumpable as the agent;
        // nothing else of the run is there yet, and the exec sets it anyway.)
        prctl(PR_SET_DUMPABLE, 1);
        const int adjust = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
        if (adjust >= 0) {
            (void)!write(adjust, "1000", 4);
            close(adjust);
        }
        if (header.number > 0) {
            const rlimit memory = {header.number, header.number};
            setrlimit(RLIMIT_AS, &memory);
        }
        if (dup2(fds[0], 0) >= 0 && dup2(fds[1], 1) >= 0 && dup2(fds[2], 2) >= 0)
            execve(argv[0], argv, environ);
        const int why = errno;
        (void)!write(result[1], &why, sizeof why);
        _exit(127);
    }
    error = errno;
    close(result[1]);
    if (pid < 0) {
        close(result[0]);
        return -1;
    }
    int why = 0;
    ssize_t got;
    while ((got = read(result[0], &why, sizeof why)) < 0 && errno == EINTR) {
    }
    close(result[0]);
    if (got == static_cast<ssize_t>(sizeof why)) {
        int status;
        killTheRest(pid, status);
        error = why;
        return -1;
    }
    return pid;
}

// One run: started, watched until the program ends or the checker stops it.
void Agent::runOne(const Header& header, std::size_t size, const int (&fds)[3]) {
    int error = 0;
    const pid_t program = startProgram(header, size, fds, error);
    for (int fd : fds) {
        if (fd >= 0) close(fd);
    }
    if (program < 0) {
        say(Kind::failed, error);
        return;
    }
    if (!say(Kind::started)) _exit(0);
    for (;;) {
        pollfd ready[2] = {{control, POLLIN, 0}, {children, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) continue;
        if (ready[1].revents != 0) {
            signalfd_siginfo info;
            while (read(children, &info, sizeof info) > 0) {
            }
            int status = 0;
            for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG | __WALL)) > 0;) {
                if (pid == program) return endRun(program, status, true);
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
                int status;
                killTheRest(program, status);
                _exit(0);
            }
            if (asked.kind == Kind::stop) return endRun(program, 0, false);
        }
    }
}

// Removes everything below the folder open at `fd` that is of the place's
// own file system, device `place`: what the sandbox bound there (the
// program, under a /tmp of the host) stays, with the folders that lead to
// it. False where something else stayed. A folder made unwritable or
// unreadable is made the owner's again first: everything here is the run's
// user's, as the agent is. `holdsMount` is set where something bound stayed.
bool emptyFolder(int fd, dev_t place, int depth, bool& holdsMount) {
    DIR* folder = fdopendir(fd);
    if (folder == nullptr) return close(fd), false;
    bool ok = true;
    for (dirent* entry; (entry = readdir(folder)) != nullptr;) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat info;
        if (fstatat(dirfd(folder), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (info.st_dev != place) {
            holdsMount = true;
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            ok = unlinkat(dirfd(folder), name, 0) == 0 && ok;
            continue;
        }
        fchmodat(dirfd(folder), name, 0700, 0);
        const int inner = openat(dirfd(folder), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        bool innerMount = false;
        if (inner < 0 || depth >= deepest) {
            ok = false;
            if (inner >= 0) close(inner);
            continue;
        }
        ok = emptyFolder(inner, place, depth + 1, innerMount) && ok;
        if (innerMount) {
            holdsMount = true;
            fchmodat(dirfd(folder), name, info.st_mode & 07777, 0);
        } else {
            ok = unlinkat(dirfd(folder), name, AT_REMOVEDIR) == 0 && ok;
        }
    }
    closedir(folder);
    return ok;
}

// System V objects outlive their processes: those of the namespace go.
// False where there were more than one read of their list shows.
bool removeIpc(const char* list, void (*remove)(int)) {
    const int fd = open(list, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    static char text[1 << 16];
    const ssize_t size = read(fd, text, sizeof text - 1);
    close(fd);
    if (size <= 0) return true;
    text[size] = '\0';
    // A header line, then one line an object: its key, then its id.
    for (char* line = std::strchr(text, '\n'); line != nullptr; line = std::strchr(line, '\n')) {
        char* end = nullptr;
        std::strtol(++line, &end, 10);
        const long id = std::strtol(end, &end, 10);
        if (end != line) remove(static_cast<int>(id));
    }
    return size < static_cast<ssize_t>(sizeof text - 1);
}

bool Agent::cleanUp() {
    bool ok = true;
    for (std::size_t k = 0; k < sizeof writablePlaces / sizeof *writablePlaces; ++k) {
        // A run may have taken its own rights on the place away.
        chmod(writablePlaces[k], modes[k]);
        const int fd = open(writablePlaces[k], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            ok = false;
            continue;
        }
        struct stat info;
        bool holdsMount = false;
        ok = fstat(fd, &info) == 0 && emptyFolder(fd, info.st_dev, 0, holdsMount) && ok;
    }
    ok = removeIpc("/proc/sysvipc/shm", [](int id) { shmctl(id, IPC_RMID, nullptr); }) && ok;
    ok = removeIpc("/proc/sysvipc/sem", [](int id) { semctl(id, 0, IPC_RMID); }) && ok;
    ok = removeIpc("/proc/sysvipc/msg", [](int id) { msgctl(id, IPC_RMID, nullptr); }) && ok;
    return ok;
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
                say(Kind::cleaned, cleanUp() ? 1 : 0);
                break;
            default:
                break;
        }
        for (int fd : fds) {
            if (fd >= 0) close(fd);
        }
    }
}

[[noreturn]] void runAgent(int control) {
    // Nothing of the runs may read or write this process (ptrace, its
    // /proc/1/mem): not dumpable. As the namespace's first process, it
    // gets no signal from them it does not catch.
    prctl(PR_SET_DUMPABLE, 0);
    static Agent agent;
    agent.control = control;
    fcntl(control, F_SETFD, FD_CLOEXEC);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &agent.none);
    sigdelset(&agent.none, SIGCHLD);
    agent.children = signalfd(-1, &child, SFD_CLOEXEC | SFD_NONBLOCK);
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (agent.children < 0 || nothing < 0) _exit(1);
    for (int fd = 0; fd < 3; ++fd) dup2(nothing, fd);
    for (std::size_t k = 0; k < sizeof writablePlaces / sizeof *writablePlaces; ++k) {
        struct stat info;
        if (stat(writablePlaces[k], &info) == 0) agent.modes[k] = info.st_mode & 07777;
    }
    if (!agent.say(Kind::hello)) _exit(0);
    agent.serve();
    _exit(0);
}

}  // namespace

}  // namespace checker::sandbox::cell

int main(int argc, char** argv) {
    using namespace checker::sandbox::cell;
    if (argc == 3 && std::strcmp(argv[1], agentArgument) == 0) runAgent(std::atoi(argv[2]));
    static const char usage[] =
        "hashtable-check-agent: the sandbox's agent of hashtable-check, started by it alone\n";
    (void)!write(2, usage, sizeof usage - 1);
    return 2;
}
