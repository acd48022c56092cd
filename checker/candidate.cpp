#include "candidate.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <thread>

#include "process_watch.h"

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
// How often the CPU time is read, and how often a quiet candidate is looked
// at to see whether it waits for input.
const auto cpuCheckTime = std::chrono::milliseconds(20);
const auto waitCheckTime = std::chrono::milliseconds(10);
// What is kept of the output after the first difference: enough to show the
// line that differs and a few after it.
const std::size_t keptAfterDifference = 1 << 20;
// What is kept of the standard error.
const std::size_t errorsKept = 4096;

// Where programs are looked for when PATH is not set.
const char* const defaultPath = "/usr/local/bin:/usr/bin:/bin";

bool isExecutable(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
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

std::vector<std::string> runEnvironment(const std::vector<std::string>& extra) {
    const char* path = std::getenv("PATH");
    const char* home = std::getenv("HOME");
    std::vector<std::string> environment = {
        std::string("PATH=") + (path != nullptr ? path : defaultPath),
        std::string("HOME=") + (home != nullptr ? home : "/"), "LANG=C"};
    for (const std::string& added : extra) {
        const std::string name = added.substr(0, added.find('=') + 1);
        environment.erase(std::remove_if(environment.begin(), environment.end(),
                                         [&](const std::string& each) {
                                             return each.compare(0, name.size(), name) == 0;
                                         }),
                          environment.end());
        environment.push_back(added);
    }
    return environment;
}

std::string resolveProgram(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return isExecutable(name) ? name : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : defaultPath;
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

std::size_t gotSize(const Run& run) {
    return run.gotStart + run.got.size();
}

std::string gotText(const Expected& expected, const Run& run, std::size_t from, std::size_t to) {
    to = std::min(to, gotSize(run));
    if (from >= to) return "";
    std::string text;
    if (from < run.gotStart) text = expected.out.substr(from, std::min(to, run.gotStart) - from);
    if (to > run.gotStart) {
        const std::size_t start = std::max(from, run.gotStart) - run.gotStart;
        text.append(run.got, start, to - run.gotStart - start);
    }
    return text;
}

namespace {

// The pipes of one run; whatever is still open is closed at the end.
struct Pipes {
    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1}, errChild[2] = {-1, -1},
        startErrors[2] = {-1, -1};
    bool open() {
        for (int* pipe : {toChild, fromChild, errChild, startErrors}) {
            // Close-on-exec, so that runs started by other threads meanwhile
            // do not hold these pipes open.
            if (pipe2(pipe, O_CLOEXEC) != 0) return false;
        }
        return true;
    }
    static void shut(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    ~Pipes() {
        for (int* pipe : {toChild, fromChild, errChild, startErrors}) shut(pipe[0]), shut(pipe[1]);
    }
};

Clock::duration seconds(double value) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(value));
}

}  // namespace

Run runCandidate(const Program& program, const Expected& expected, const Limits& limits) {
    Run run;
    std::vector<std::string> command = program.argv;
    std::string path = program.path;
    std::unique_ptr<sandbox::Run> jail;
    if (limits.sandbox != nullptr) {
        char* real = realpath(program.path.c_str(), nullptr);
        if (real == nullptr) return run.startError = errno, run;
        command[0] = real;
        std::free(real);
        std::vector<std::string> files = program.files;
        files.push_back(command[0]);
        jail = std::make_unique<sandbox::Run>(*limits.sandbox, files);
        if (!jail->ready(run.startMessage)) return run.startError = EPERM, run;
        command = jail->command(command);
        path = command[0];
    }
    Pipes pipes;
    if (!pipes.open()) return run.startError = errno, run;
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // A sandbox sets the same environment inside.
    const std::vector<std::string> environment = runEnvironment(limits.environment);
    std::vector<char*> envp;
    for (const std::string& each : environment) envp.push_back(const_cast<char*>(each.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) return run.startError = errno, run;
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec: other threads may
        // have held locks at the fork.
        setpgid(0, 0);
        signal(SIGPIPE, SIG_DFL);
        if (jail) jail->enterFromChild();
        if (limits.memoryBytes > 0) {
            const rlimit memory = {limits.memoryBytes, limits.memoryBytes};
            setrlimit(RLIMIT_AS, &memory);
        }
        if (dup2(pipes.toChild[0], 0) < 0 || dup2(pipes.fromChild[1], 1) < 0 ||
            dup2(pipes.errChild[1], 2) < 0) {
            const int error = errno;
            (void)!write(pipes.startErrors[1], &error, sizeof error);
            _exit(127);
        }
        if (jail)
            execv(path.c_str(), argv.data());
        else
            execve(path.c_str(), argv.data(), envp.data());
        const int error = errno;
        (void)!write(pipes.startErrors[1], &error, sizeof error);
        _exit(127);
    }
    setpgid(pid, pid);
    const auto started = Clock::now();
    Pipes::shut(pipes.toChild[0]);
    Pipes::shut(pipes.fromChild[1]);
    Pipes::shut(pipes.errChild[1]);
    Pipes::shut(pipes.startErrors[1]);
    int error = 0;
    ssize_t got;
    while ((got = read(pipes.startErrors[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof error)) {
        int status;
        waitpid(pid, &status, 0);
        run.startError = error;
        return run;
    }
    run.started = true;

    int& input = pipes.toChild[1];
    int& output = pipes.fromChild[0];
    int& errors = pipes.errChild[0];
    for (int fd : {input, output, errors}) fcntl(fd, F_SETFL, O_NONBLOCK);
    const std::uint64_t cap = outputCap(expected);
    const auto deadline = started + seconds(limits.wallSeconds());
    // Set by a difference, the end of the judged part or the candidate's end.
    auto stopAt = Clock::time_point::max();
    auto nextCpuCheck = started + cpuCheckTime, nextWaitCheck = started + waitCheckTime;
    std::string pending;
    std::size_t pendingAt = 0;
    bool reaped = false;
    int waitStatus = 0;
    rusage usage{};
    // Once the candidate was seen waiting for input, the rest is typed at once.
    bool atOnce = false;
    bool seenWaiting = false;
    std::vector<char> buffer(1 << 16);
    if (!expected.strict && expected.judged == 0) {
        run.judgedDone = true;
        stopAt = started + seconds(limits.graceSeconds);
    }

    auto processes = [&] { return jail ? jail->processes() : std::vector<pid_t>{pid}; };
    auto cpuNow = [&] { return jail ? jail->cpuSeconds() : cpuSecondsOf({pid}); };
    // Where the reference would read next: the candidate should have written
    // this much before it waits for input.
    auto nextGate = [&] {
        if (run.linesSent < expected.gates.size()) return expected.gates[run.linesSent];
        if (run.linesSent == expected.lines.size()) return expected.endOfInput;
        return expected.out.size();
    };
    // Compares what arrives with the reference byte by byte. What matched is
    // not kept: the reference holds it.
    auto take = [&](const char* data, std::size_t size) {
        run.written += size;
        std::size_t i = 0;
        while (i < size && !run.differs && !run.judgedDone) {
            const std::size_t at = gotSize(run);
            if (!expected.strict && at >= expected.judged) {
                run.judgedDone = true;
                stopAt = std::min(stopAt, Clock::now() + seconds(limits.graceSeconds));
            } else if (at >= expected.out.size() || data[i] != expected.out[at]) {
                run.differs = true;
                run.differsAt = at;
                stopAt = std::min(stopAt, Clock::now() + restOfLineTime);
            } else {
                ++run.gotStart;
                ++i;
            }
        }
        if (!expected.strict && !run.differs && !run.judgedDone &&
            gotSize(run) >= expected.judged) {
            run.judgedDone = true;
            stopAt = std::min(stopAt, Clock::now() + seconds(limits.graceSeconds));
        }
        if (run.differs) {
            const std::size_t room =
                keptAfterDifference - std::min(keptAfterDifference, gotSize(run) - run.differsAt);
            run.got.append(data + i, std::min(size - i, room));
            if (run.got.find('\n') != std::string::npos) {
                // The line that differs is whole: a moment more tells whether
                // the program goes on, waits or ends there.
                stopAt = std::min(stopAt, Clock::now() + afterLineTime);
            }
        }
    };
    // Reads what the candidate has written; false when nothing was there.
    auto readOutput = [&] {
        if (output < 0) return false;
        const ssize_t n = read(output, buffer.data(), buffer.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
        if (n <= 0) {
            Pipes::shut(output);
            return false;
        }
        take(buffer.data(), static_cast<std::size_t>(n));
        return true;
    };
    auto readErrors = [&] {
        if (errors < 0) return;
        const ssize_t n = read(errors, buffer.data(), buffer.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0) return Pipes::shut(errors);
        const std::size_t size = static_cast<std::size_t>(n);
        const std::size_t room = errorsKept - run.errors.size();
        run.errors.append(buffer.data(), std::min(size, room));
        run.errorsCut = run.errorsCut || size > room;
    };
    // Whether the candidate waits in a read of its input, with everything
    // typed taken from the pipe, while the reference would first write more.
    auto waitsShort = [&] {
        if (input < 0 || pendingAt < pending.size() || gotSize(run) >= nextGate()) return false;
        int unread = 0;
        if (ioctl(input, FIONREAD, &unread) != 0 || unread > 0) return false;
        return waitsForInput(processes());
    };

    for (;;) {
        // Type the lines the candidate is ready for; end its input once it has
        // come as far as the reference had when that found no more. Past the
        // judged part, or once it was seen waiting, everything left is typed
        // at once.
        if (input >= 0 && !run.differs) {
            const bool all = atOnce || run.judgedDone;
            while (run.linesSent < expected.lines.size() &&
                   (all || (run.linesSent < expected.gates.size() &&
                            gotSize(run) >= expected.gates[run.linesSent]))) {
                pending += expected.lines[run.linesSent++];
            }
            if (run.linesSent == expected.lines.size() && pendingAt == pending.size() &&
                (all || gotSize(run) >= expected.endOfInput)) {
                Pipes::shut(input);
            }
        }

        const auto now = Clock::now();
        if (now >= stopAt) {
            if (run.judgedDone && !reaped) run.stoppedInGrace = true;
            break;
        }
        if (!reaped && !run.judgedDone) {
            if (now >= deadline) {
                run.timedOut = true;
                run.waitingForInput = allAsleep(processes());
                break;
            }
            if (now >= nextCpuCheck) {
                nextCpuCheck = now + cpuCheckTime;
                if (cpuNow() >= limits.seconds) {
                    run.timedOut = run.cpuLimit = true;
                    break;
                }
            }
        }
        if (output < 0 && reaped) break;

        pollfd fds[3];
        nfds_t count = 0;
        const bool typing = input >= 0 && pendingAt < pending.size();
        if (output >= 0) fds[count++] = {output, POLLIN, 0};
        if (errors >= 0) fds[count++] = {errors, POLLIN, 0};
        if (typing) fds[count++] = {input, POLLOUT, 0};
        // Wake often enough to notice the candidate's own end.
        poll(fds, count, std::min({msUntil(deadline), msUntil(stopAt), 10}));

        if (!reaped && wait4(pid, &waitStatus, WNOHANG, &usage) == pid) {
            reaped = true;
            run.ended = true;
            stopAt = std::min(stopAt, Clock::now() + drainTime);
        }
        if (typing) {
            const ssize_t sent =
                writeQuietly(input, pending.data() + pendingAt, pending.size() - pendingAt);
            if (sent > 0) pendingAt += static_cast<std::size_t>(sent);
            // A candidate that closed its input gets nothing more.
            if (sent < 0 && errno != EAGAIN && errno != EINTR) Pipes::shut(input);
        }
        readErrors();
        if (readOutput()) {
            seenWaiting = false;
        } else if (!atOnce && !reaped && !run.differs && !run.judgedDone &&
                   Clock::now() >= nextWaitCheck) {
            nextWaitCheck = Clock::now() + waitCheckTime;
            // Seen twice in a row, with its output read to the end between the
            // two looks: then it really waits.
            const bool waits = waitsShort();
            if (waits && seenWaiting) {
                while (readOutput()) {
                }
                if (!run.differs && waitsShort()) {
                    run.waitedForInput = true;
                    run.waitedAt = gotSize(run);
                    atOnce = true;
                }
            }
            seenWaiting = waits;
        }
        if (run.written > cap) {
            run.outputCapped = true;
            break;
        }
    }

    Pipes::shut(input);
    Pipes::shut(output);
    if (jail && !reaped) run.cpuSeconds = jail->cpuSeconds();
    if (!reaped) {
        if (!jail) run.cpuSeconds = cpuSecondsOf({pid});
        stopGroup(pid, reaped, waitStatus);
    } else {
        run.cpuSeconds = jail ? jail->cpuSeconds()
                              : static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    kill(-pid, SIGKILL);  // children it left behind
    if (jail) jail->killAll();
    readErrors();
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    // bwrap ends with 128 + N where signal N ended the program.
    if (jail) waitStatus = sandbox::programStatus(waitStatus);
    if (run.ended) {
        if (WIFEXITED(waitStatus)) run.exitStatus = WEXITSTATUS(waitStatus);
        if (WIFSIGNALED(waitStatus)) run.signal = WTERMSIG(waitStatus);
    }
    return run;
}
