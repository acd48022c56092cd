#include "candidate.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// After a difference, the candidate gets this long to finish the line that
// differs, so that the report can show it whole.
const auto restOfLineTime = std::chrono::milliseconds(200);
// Once that line is whole, this long to see whether the candidate goes on,
// waits for input or ends.
const auto afterLineTime = std::chrono::milliseconds(50);
// After the candidate's own process ends, children of its may still hold the
// pipe open; what they write after this is not read.
const auto drainTime = std::chrono::milliseconds(100);
// At a limit the process group gets SIGTERM, then this long before SIGKILL.
const auto termTime = std::chrono::milliseconds(200);

bool isExecutable(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Asleep ('S') in the kernel, as a program blocked on a read is.
bool isAsleep(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

void stopGroup(pid_t pid, bool& reaped, int& waitStatus) {
    kill(-pid, SIGTERM);
    const auto until = Clock::now() + termTime;
    while (!reaped && Clock::now() < until) {
        if (waitpid(pid, &waitStatus, WNOHANG) == pid)
            reaped = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(-pid, SIGKILL);
    if (!reaped && waitpid(pid, &waitStatus, 0) == pid) reaped = true;
}

// Writes to the candidate's input without SIGPIPE when it has closed it: the
// signal is blocked in this thread and a pending one taken back.
ssize_t writeQuietly(int fd, const char* data, std::size_t size) {
    sigset_t pipeSignal, old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    const ssize_t sent = write(fd, data, size);
    const int error = errno;
    if (sent < 0 && error == EPIPE) {
        const timespec now = {0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return sent;
}

int msUntil(Clock::time_point when) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, std::min<long long>(ms, 1000)));
}

}  // namespace

std::string resolveProgram(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return isExecutable(name) ? name : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + name;
        if (isExecutable(candidate)) return candidate;
        if (colon == std::string::npos) return "";
        start = colon + 1;
    }
}

std::uint64_t outputCap(const Expected& expected) {
    return 4 * static_cast<std::uint64_t>(expected.out.size()) + (64 << 10);
}

Run runCandidate(const Program& program, const Expected& expected, const Limits& limits) {
    Run run;
    int toChild[2], fromChild[2], startErrors[2];
    // Close-on-exec, so that runs started by other threads meanwhile do not
    // hold these pipes open.
    if (pipe2(toChild, O_CLOEXEC) != 0) return run.startError = errno, run;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        run.startError = errno;
        close(toChild[0]);
        close(toChild[1]);
        return run;
    }
    if (pipe2(startErrors, O_CLOEXEC) != 0) {
        run.startError = errno;
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
        return run;
    }
    std::vector<char*> argv;
    for (const std::string& arg : program.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        run.startError = errno;
        for (int fd :
             {toChild[0], toChild[1], fromChild[0], fromChild[1], startErrors[0], startErrors[1]})
            close(fd);
        return run;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec: other threads may
        // have held locks at the fork.
        setpgid(0, 0);
        signal(SIGPIPE, SIG_DFL);
        if (limits.memoryBytes > 0) {
            const rlimit memory = {limits.memoryBytes, limits.memoryBytes};
            setrlimit(RLIMIT_AS, &memory);
        }
        const int devNull = open("/dev/null", O_WRONLY);
        if (dup2(toChild[0], 0) < 0 || dup2(fromChild[1], 1) < 0 || devNull < 0 ||
            dup2(devNull, 2) < 0) {
            const int error = errno;
            (void)!write(startErrors[1], &error, sizeof error);
            _exit(127);
        }
        execv(program.path.c_str(), argv.data());
        const int error = errno;
        (void)!write(startErrors[1], &error, sizeof error);
        _exit(127);
    }
    setpgid(pid, pid);
    close(toChild[0]);
    close(fromChild[1]);
    close(startErrors[1]);
    int error = 0;
    ssize_t got;
    while ((got = read(startErrors[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(startErrors[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        int status;
        waitpid(pid, &status, 0);
        close(toChild[1]);
        close(fromChild[0]);
        run.startError = error;
        return run;
    }
    run.started = true;

    int input = toChild[1], output = fromChild[0];
    fcntl(input, F_SETFL, O_NONBLOCK);
    fcntl(output, F_SETFL, O_NONBLOCK);
    const std::uint64_t cap = outputCap(expected);
    // Enough to show the line that differs; the rest is only counted.
    const std::size_t keep = expected.out.size() + (64 << 10);
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(limits.seconds));
    // Set by a difference, the end of the judged part or the candidate's end.
    auto stopAt = Clock::time_point::max();
    std::string pending;
    std::size_t pendingAt = 0;
    bool reaped = false;
    int waitStatus = 0;
    std::vector<char> buffer(1 << 16);

    auto closeInput = [&] {
        if (input >= 0) close(input);
        input = -1;
    };
    // Compares what arrived with the reference, byte by byte.
    auto compare = [&](std::size_t from) {
        for (std::size_t i = from; i < run.got.size(); ++i) {
            if (i >= expected.judged && !expected.strict) {
                run.judgedDone = true;
                return;
            }
            if (i >= expected.out.size() || run.got[i] != expected.out[i]) {
                run.differs = true;
                run.differsAt = i;
                return;
            }
        }
        if (!expected.strict && run.got.size() >= expected.judged) run.judgedDone = true;
    };
    compare(0);  // an empty judged part is done at once
    if (run.judgedDone)
        stopAt = started + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(limits.graceSeconds));

    for (;;) {
        // Type the lines the candidate is ready for; end its input once it has
        // come as far as the reference had when that found no more. Past the
        // judged part everything left is typed at once.
        if (input >= 0 && !run.differs) {
            while (run.linesSent < expected.lines.size() &&
                   (run.judgedDone || (run.linesSent < expected.gates.size() &&
                                       run.got.size() >= expected.gates[run.linesSent]))) {
                pending += expected.lines[run.linesSent++];
            }
            if (run.linesSent == expected.lines.size() && pendingAt == pending.size() &&
                (run.judgedDone || run.got.size() >= expected.endOfInput)) {
                closeInput();
            }
        }

        const auto now = Clock::now();
        if (now >= stopAt) {
            if (run.judgedDone && !reaped) run.stoppedInGrace = true;
            break;
        }
        if (now >= deadline && !reaped && !run.judgedDone) {
            run.timedOut = true;
            run.waitingForInput = isAsleep(pid);
            break;
        }
        if (output < 0 && reaped) break;

        pollfd fds[2];
        nfds_t count = 0;
        const bool typing = input >= 0 && pendingAt < pending.size();
        if (output >= 0) fds[count++] = {output, POLLIN, 0};
        if (typing) fds[count++] = {input, POLLOUT, 0};
        // Wake often enough to notice the candidate's own end.
        poll(fds, count, std::min({msUntil(deadline), msUntil(stopAt), 10}));

        if (!reaped && waitpid(pid, &waitStatus, WNOHANG) == pid) {
            reaped = true;
            run.ended = true;
            stopAt = std::min(stopAt, Clock::now() + drainTime);
        }
        if (typing) {
            const ssize_t sent =
                writeQuietly(input, pending.data() + pendingAt, pending.size() - pendingAt);
            if (sent > 0) pendingAt += static_cast<std::size_t>(sent);
            // A candidate that closed its input gets nothing more.
            if (sent < 0 && errno != EAGAIN && errno != EINTR) closeInput();
        }
        if (output < 0) continue;
        const ssize_t n = read(output, buffer.data(), buffer.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
            close(output);
            output = -1;
            continue;
        }
        const std::size_t from = run.got.size();
        run.written += static_cast<std::uint64_t>(n);
        run.got.append(buffer.data(),
                       std::min(static_cast<std::size_t>(n), keep - std::min(keep, from)));
        if (!run.differs && !run.judgedDone) {
            compare(from);
            if (run.differs) stopAt = std::min(stopAt, Clock::now() + restOfLineTime);
            if (run.judgedDone) {
                stopAt = std::min(
                    stopAt, Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(limits.graceSeconds)));
            }
        }
        if (run.differs && run.got.find('\n', run.differsAt) != std::string::npos) {
            // The line that differs is whole: a moment more tells whether the
            // program goes on, waits or ends there.
            stopAt = std::min(stopAt, Clock::now() + afterLineTime);
        }
        if (run.written > cap) {
            run.outputCapped = true;
            break;
        }
    }

    closeInput();
    if (output >= 0) close(output);
    if (!reaped) stopGroup(pid, reaped, waitStatus);
    kill(-pid, SIGKILL);  // children it left behind
    if (run.ended) {
        if (WIFEXITED(waitStatus)) run.exitStatus = WEXITSTATUS(waitStatus);
        if (WIFSIGNALED(waitStatus)) run.signal = WTERMSIG(waitStatus);
    }
    return run;
}
