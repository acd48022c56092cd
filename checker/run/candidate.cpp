#include "run/candidate.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <thread>

#include "base/files.h"
#include "base/timings.h"
#include "run/cell.h"
#include "run/process_watch.h"
#include "run/spawn.h"

namespace checker {

namespace {

using Clock = std::chrono::steady_clock;

// How often the CPU time is read, and how often a quiet candidate is looked
// at to see whether it waits for input.
const auto cpuCheckTime = std::chrono::milliseconds(20);
const auto waitCheckTime = std::chrono::milliseconds(10);

// Where programs are looked for when PATH is not set.
const char* const defaultPath = "/usr/local/bin:/usr/bin:/bin";

Clock::duration seconds(double value) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(value));
}

int msUntil(Clock::time_point when) {
    const auto ms =
        std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, std::min<long long>(ms, 1000)));
}

// A descriptor of process `pid` that becomes readable when it ends, so that
// its end wakes a poll at once; -1 where the kernel has none (before 5.3).
int endDescriptor(pid_t pid) {
#if defined(SYS_pidfd_open)
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// SIGTERM to the process group, SIGKILL once `pid` ended or `termSeconds`
// later. `endFd` (-1 for none) is watched for its end; without it, it is
// looked at every few milliseconds.
void stopGroup(pid_t pid, double termSeconds, int endFd, bool& reaped, int& waitStatus) {
    kill(-pid, SIGTERM);
    const auto until = Clock::now() + seconds(termSeconds);
    while (!reaped && Clock::now() < until) {
        if (waitpid(pid, &waitStatus, WNOHANG) == pid) {
            reaped = true;
        } else if (endFd >= 0) {
            pollfd ended = {endFd, POLLIN, 0};
            poll(&ended, 1, msUntil(until));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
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

std::size_t gotSize(const Run& run) {
    return run.output.gotStart + run.output.got.size();
}

RunOutcome outcomeOf(const Run& run) {
    if (run.compared.waitedForInput) return RunOutcome::waitedForInput;
    if (run.compared.differs) return RunOutcome::differs;
    if (run.compared.judgedDone) return RunOutcome::judgedDone;
    if (run.stop == Stop::outputCap) return RunOutcome::outputCapped;
    if (run.stop == Stop::timeLimit) return RunOutcome::timedOut;
    return RunOutcome::endedEarly;
}

std::string gotText(const Expected& expected, const Run& run, std::size_t from, std::size_t to) {
    to = std::min(to, gotSize(run));
    if (from >= to) return "";
    std::string text;
    if (from < run.output.gotStart)
        text = expected.out.substr(from, std::min(to, run.output.gotStart) - from);
    if (to > run.output.gotStart) {
        const std::size_t start = std::max(from, run.output.gotStart) - run.output.gotStart;
        text.append(run.output.got, start, to - run.output.gotStart - start);
    }
    return text;
}

namespace {

// The pipes of one run; whatever is still open is closed at the end.
struct Pipes {
    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1}, errChild[2] = {-1, -1},
        startErrors[2] = {-1, -1};
    int ended = -1;  // the candidate's own process: readable once it ended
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
        shut(ended);
    }
};

// One run of a candidate, from its start to its last byte of standard error.
class Runner {
   public:
    Runner(const Program& program, const Expected& expected, const Limits& limits,
           const RunSettings& settings)
        : program_(program),
          expected_(expected),
          limits_(limits),
          settings_(settings),
          buffer_(1 << 16) {}
    Run go();

   private:
    bool start();
    bool startInCell();
    static void child(void* plan);
    [[noreturn]] void execInChild(const char* path, char* const* argv, char* const* envp) const;
    bool execSucceeded();
    void loop();
    void typeInput(Clock::time_point now);
    bool limitReached(Clock::time_point now);
    void pollOnce();
    int pollTimeout() const;
    bool shortOfGate() const;
    void reapIfEnded();
    void writeInput();
    bool readOutput();
    void readErrors();
    void take(const char* data, std::size_t size);
    void judgedPartDone();
    void watchForWaiting();
    bool quietAfterDifference(Clock::time_point now);
    void finish();
    std::size_t unreadInput() const;
    std::size_t nextGate() const;
    bool waitsShort();
    std::vector<pid_t> processes() const {
        return cell_ ? (*cell_)->processes() : std::vector<pid_t>{pid_};
    }
    double cpuNow() const {
        const timings::Timer timer(timings::Phase::sampling);
        return cell_ ? (*cell_)->cpuSeconds() : cpuSecondsOf({pid_});
    }
    // Readable once the candidate ended; -1 where nothing tells.
    int endFd() const { return cell_ ? (*cell_)->endDescriptor() : pipes_.ended; }

    const Program& program_;
    const Expected& expected_;
    const Limits& limits_;
    const RunSettings& settings_;
    Run run_;
    // The sandbox of a sandboxed run: the candidate is started in it, and
    // all of it is killed at the end.
    std::unique_ptr<sandbox::CellLease> cell_;
    Pipes pipes_;
    int& input_ = pipes_.toChild[1];
    int& output_ = pipes_.fromChild[0];
    int& errors_ = pipes_.errChild[0];
    pid_t pid_ = -1;
    Clock::time_point started_, deadline_, lastOutput_, lastProgress_;
    // Set by a difference, the end of the judged part or the candidate's end.
    Clock::time_point stopAt_ = Clock::time_point::max();
    Clock::time_point nextCpuCheck_, nextWaitCheck_;
    std::uint64_t cap_ = 0;
    std::string pending_;  // what is typed, from `pendingAt_` on not yet written
    std::size_t pendingAt_ = 0, unread_ = 0;
    bool reaped_ = false;
    int waitStatus_ = 0;
    rusage usage_{};
    // Once the candidate was seen waiting for input, the rest is typed at once.
    bool atOnce_ = false, seenWaiting_ = false;
    // The CPU time at its latest output, or at the first look after it.
    double cpuAtLastOutput_ = 0;
    bool wroteSinceCheck_ = false;
    Clock::time_point nextOutputCpuCheck_;
    std::vector<char> buffer_;
};

Run Runner::go() {
    if (!start()) return run_;
    loop();
    finish();
    run_.outcome = outcomeOf(run_);
    return run_;
}

// What the spawned child needs to start the candidate, made before the spawn:
// the child only reads it.
struct ChildPlan {
    const Runner* runner;
    const char* path;
    char* const* argv;
    char* const* envp;
};

// Starts the candidate with its input, output and standard error on pipes;
// false, with the reason in `run_`, when it could not be started.
bool Runner::start() {
    if (settings_.sandbox != nullptr) return startInCell();
    if (!pipes_.open()) return run_.startError = errno, false;
    std::vector<char*> argv;
    for (const std::string& arg : program_.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> environment = runEnvironment(settings_.environment);
    std::vector<char*> envp;
    for (const std::string& each : environment) envp.push_back(const_cast<char*>(each.c_str()));
    envp.push_back(nullptr);

    const ChildPlan plan = {this, program_.path.c_str(), argv.data(), envp.data()};
    const timings::Timer timer(timings::Phase::start);
    pid_ = spawnChild(child, const_cast<ChildPlan*>(&plan));
    if (pid_ < 0) return run_.startError = errno, false;
    setpgid(pid_, pid_);
    pipes_.ended = endDescriptor(pid_);
    started_ = lastOutput_ = lastProgress_ = Clock::now();
    for (int* end : {&pipes_.toChild[0], &pipes_.fromChild[1], &pipes_.errChild[1],
                     &pipes_.startErrors[1]})
        Pipes::shut(*end);
    return execSucceeded();
}

// Starts the candidate in a sandbox: a cell kept from an earlier run of the
// same program, or a new one. A cell that failed (a kept one since its last
// run, a new one as it was made) is given up for a new one, once.
bool Runner::startInCell() {
    const std::string real = realPath(program_.path);
    if (real.empty()) return run_.startError = errno, false;
    std::vector<std::string> command = program_.argv;
    command[0] = real;
    // Its files and the program itself, each bound once: every bind is a
    // mount that each run's namespace copies.
    std::vector<std::string> files = program_.files;
    if (std::find(files.begin(), files.end(), real) == files.end()) files.push_back(real);
    if (!pipes_.open()) return run_.startError = errno, false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            const timings::Timer timer(timings::Phase::sandbox);
            if (!cell_)
                cell_ = std::make_unique<sandbox::CellLease>(*settings_.sandbox, files, program_.workDir);
            else
                cell_->renew();
        }
        if (!(*cell_)->ready(run_.startMessage)) {
            run_.startError = EPERM;
            continue;
        }
        const timings::Timer timer(timings::Phase::start);
        if ((*cell_)->start(command, limits_.memoryBytes, pipes_.toChild[0], pipes_.fromChild[1],
                            pipes_.errChild[1], run_.startError)) {
            started_ = lastOutput_ = lastProgress_ = Clock::now();
            for (int* end : {&pipes_.toChild[0], &pipes_.fromChild[1], &pipes_.errChild[1]})
                Pipes::shut(*end);
            run_.startMessage.clear();
            return true;
        }
        // The program could not be started, in a cell that is fine.
        if (!(*cell_)->broken()) return false;
        run_.startMessage = "the sandbox failed";
    }
    return false;
}

void Runner::child(void* data) {
    const ChildPlan& plan = *static_cast<const ChildPlan*>(data);
    plan.runner->execInChild(plan.path, plan.argv, plan.envp);
}

// In the spawned child, to exec: it shares the checker's memory, so only
// async-signal-safe calls and no writes but to its own locals. What keeps it
// from the exec goes to the parent as an errno.
void Runner::execInChild(const char* path, char* const* argv, char* const* envp) const {
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    if (settings_.runAsUser != 0 &&
        !sandbox::becomeUserFromChild(settings_.runAsUser, settings_.runAsGroup)) {
        const int error = EPERM;
        (void)!write(pipes_.startErrors[1], &error, sizeof error);
        _exit(127);
    }
    if (limits_.memoryBytes > 0) {
        const rlimit memory = {limits_.memoryBytes, limits_.memoryBytes};
        setrlimit(RLIMIT_AS, &memory);
    }
    if (dup2(pipes_.toChild[0], 0) >= 0 && dup2(pipes_.fromChild[1], 1) >= 0 &&
        dup2(pipes_.errChild[1], 2) >= 0 &&
        (program_.workDir.empty() || chdir(program_.workDir.c_str()) == 0))
        execve(path, argv, envp);
    const int error = errno;
    (void)!write(pipes_.startErrors[1], &error, sizeof error);
    _exit(127);
}

// Whether the exec went through: the start-error pipe, close-on-exec, ends
// empty; else it brings the errno and the child is reaped.
bool Runner::execSucceeded() {
    int error = 0;
    ssize_t got;
    while ((got = read(pipes_.startErrors[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof error)) return true;
    int status;
    waitpid(pid_, &status, 0);
    run_.startError = error;
    return false;
}

void Runner::loop() {
    for (int fd : {input_, output_, errors_}) fcntl(fd, F_SETFL, O_NONBLOCK);
    cap_ = limits_.outputCap(expected_.out.size());
    run_.times.cpuBudget = cpuBudget(limits_, expected_);
    deadline_ = started_ + seconds(limits_.wallSeconds(run_.times.cpuBudget));
    nextCpuCheck_ = started_ + cpuCheckTime, nextWaitCheck_ = started_ + waitCheckTime;
    if (!expected_.strict && expected_.judged == 0) judgedPartDone();
    for (;;) {
        const auto now = Clock::now();
        typeInput(now);
        if (now >= stopAt_ || limitReached(now) || (output_ < 0 && reaped_)) break;
        pollOnce();
        reapIfEnded();
        writeInput();
        readErrors();
        if (readOutput())
            seenWaiting_ = false;
        else
            watchForWaiting();
        if (quietAfterDifference(Clock::now())) break;
        if (run_.output.written > cap_) {
            run_.stop = Stop::outputCap;
            break;
        }
    }
}

// Types the lines the candidate is ready for, and ends its input as soon as
// all of it is typed, as a person presses Ctrl-D after the last line: with or
// without a line end there, nothing more will come, and a program that reads a
// line at a time must not wait for one. Past the judged part, after a
// difference, or once it was seen waiting, everything left is typed at once.
void Runner::typeInput(Clock::time_point now) {
    if (input_ < 0) return;
    const bool all = atOnce_ || run_.compared.judgedDone || run_.compared.differs;
    const std::vector<std::string>& lines = expected_.lines;
    while (run_.input.linesSent < lines.size() &&
           (all || (run_.input.linesSent < expected_.gates.size() &&
                    gotSize(run_) >= expected_.gates[run_.input.linesSent]))) {
        pending_ += lines[run_.input.linesSent++];
    }
    if (run_.input.linesSent < lines.size() || pendingAt_ < pending_.size()) return;
    // After a difference the input stays open until the candidate has read
    // all of it: what it does at its end is what the report tells.
    if (run_.compared.differs && unreadInput() > 0) return;
    Pipes::shut(input_);
    // Nothing after the judged part is judged: the run ends here.
    if (run_.compared.judgedDone) stopAt_ = now;
    if (run_.compared.differs) stopAt_ = std::min(stopAt_, now + seconds(limits_.graceSeconds));
}

// Whether the CPU budget or the wall time ran out; they hold until the
// candidate ended or its judged part is complete.
bool Runner::limitReached(Clock::time_point now) {
    if (reaped_ || run_.compared.judgedDone) return false;
    if (now >= deadline_) {
        run_.stop = Stop::timeLimit;
        const timings::Timer timer(timings::Phase::sampling);
        run_.waitingForInput = allAsleep(processes());
    } else if (now >= nextCpuCheck_) {
        nextCpuCheck_ = now + cpuCheckTime;
        const double cpu = cpuNow();
        if (wroteSinceCheck_) cpuAtLastOutput_ = cpu;
        wroteSinceCheck_ = false;
        if (cpu >= run_.times.cpuBudget) {
            run_.stop = Stop::timeLimit;
            run_.cpuLimit = true;
            run_.times.quietCpuSeconds = cpu - cpuAtLastOutput_;
        }
    }
    if (run_.stop != Stop::timeLimit) return false;
    run_.times.quietSeconds = std::chrono::duration<double>(now - lastOutput_).count();
    return true;
}

void Runner::pollOnce() {
    pollfd fds[4];
    nfds_t count = 0;
    if (output_ >= 0) fds[count++] = {output_, POLLIN, 0};
    if (errors_ >= 0) fds[count++] = {errors_, POLLIN, 0};
    if (input_ >= 0 && pendingAt_ < pending_.size()) fds[count++] = {input_, POLLOUT, 0};
    if (endFd() >= 0 && !reaped_) fds[count++] = {endFd(), POLLIN, 0};
    const timings::Timer timer(timings::Phase::waits);
    poll(fds, count, pollTimeout());
}

// Until the next thing falls due: a limit, the end of the run, a look at the
// CPU time, or a look at whether it waits for input where it may.
int Runner::pollTimeout() const {
    Clock::time_point due = std::min(deadline_, stopAt_);
    if (!reaped_ && !run_.compared.judgedDone) due = std::min(due, nextCpuCheck_);
    if (!atOnce_ && !reaped_ && !run_.compared.differs && !run_.compared.judgedDone &&
        shortOfGate())
        due = std::min(due, nextWaitCheck_);
    const int ms = msUntil(due);
    // Without a descriptor of its end, often enough to notice it; after a
    // difference, to see it take its input, which wakes no poll.
    return endFd() < 0 || run_.compared.differs ? std::min(ms, 10) : ms;
}

void Runner::reapIfEnded() {
    if (reaped_) return;
    if (cell_ ? !(*cell_)->ended(waitStatus_) : wait4(pid_, &waitStatus_, WNOHANG, &usage_) != pid_)
        return;
    reaped_ = run_.end.ended = true;
    stopAt_ = std::min(stopAt_, Clock::now() + seconds(limits_.drainSeconds));
}

void Runner::writeInput() {
    const timings::Timer timer(timings::Phase::typing);
    if (input_ >= 0 && pendingAt_ < pending_.size()) {
        const ssize_t sent =
            writeQuietly(input_, pending_.data() + pendingAt_, pending_.size() - pendingAt_);
        if (sent > 0) pendingAt_ += static_cast<std::size_t>(sent);
        // A candidate that closed its input gets nothing more.
        if (sent < 0 && errno != EAGAIN && errno != EINTR) Pipes::shut(input_);
    }
    // Input taken from the pipe is the candidate getting on.
    const std::size_t unread = unreadInput();
    if (unread < unread_) lastProgress_ = Clock::now();
    unread_ = unread;
}

std::size_t Runner::unreadInput() const {
    int unread = 0;
    if (input_ < 0 || ioctl(input_, FIONREAD, &unread) != 0) return 0;
    return static_cast<std::size_t>(std::max(unread, 0));
}

// Reads what the candidate has written; false when nothing was there.
bool Runner::readOutput() {
    const timings::Timer timer(timings::Phase::typing);
    if (output_ < 0) return false;
    const ssize_t n = read(output_, buffer_.data(), buffer_.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (n <= 0) {
        run_.output.readToEnd = n == 0;
        Pipes::shut(output_);
        return false;
    }
    lastOutput_ = lastProgress_ = Clock::now();
    // The CPU time at its output, read no more often than the CPU checks.
    wroteSinceCheck_ = true;
    if (lastOutput_ >= nextOutputCpuCheck_) {
        nextOutputCpuCheck_ = lastOutput_ + cpuCheckTime;
        cpuAtLastOutput_ = cpuNow();
        wroteSinceCheck_ = false;
    }
    take(buffer_.data(), static_cast<std::size_t>(n));
    return true;
}

void Runner::readErrors() {
    if (errors_ < 0) return;
    const ssize_t n = read(errors_, buffer_.data(), buffer_.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) return Pipes::shut(errors_);
    const std::size_t size = static_cast<std::size_t>(n);
    const std::size_t room = limits_.errorsKept - run_.output.errors.size();
    run_.output.errors.append(buffer_.data(), std::min(size, room));
    run_.output.errorsCut = run_.output.errorsCut || size > room;
}

// Compares what arrives with the reference byte by byte. What matched is not
// kept: the reference holds it.
void Runner::take(const char* data, std::size_t size) {
    run_.output.written += size;
    std::size_t i = 0;
    while (i < size && !run_.compared.differs && !run_.compared.judgedDone) {
        const std::size_t at = gotSize(run_);
        if (!expected_.strict && at >= expected_.judged) {
            judgedPartDone();
        } else if (at >= expected_.out.size() || data[i] != expected_.out[at]) {
            run_.compared.differs = true;
            run_.compared.differsAt = at;
            run_.input.linesBeforeDifference = run_.input.linesSent;
        } else {
            ++run_.output.gotStart;
            ++i;
        }
    }
    if (!expected_.strict && !run_.compared.differs && !run_.compared.judgedDone &&
        gotSize(run_) >= expected_.judged)
        judgedPartDone();
    if (run_.compared.differs) {
        const std::size_t keptAfterDifference = limits_.keptAfterDifference;
        const std::size_t room =
            keptAfterDifference -
            std::min(keptAfterDifference, gotSize(run_) - run_.compared.differsAt);
        const std::size_t kept = std::min(size - i, room);
        run_.output.got.append(data + i, kept);
        run_.output.tail.add(data + i + kept, size - i - kept);
        // Once its input ended, a program that still writes gets the grace
        // again: its transcript is read to its end.
        if (input_ < 0 && !reaped_) stopAt_ = Clock::now() + seconds(limits_.graceSeconds);
        if (gotSize(run_) + run_.output.tail.size >= expected_.out.size() + keptAfterDifference) {
            run_.output.cut = true;
            stopAt_ = Clock::now();
        }
    }
}

// The judged part is complete: the rest of the input is typed at once, and
// the run ends as soon as it is closed (at once where it already was), or
// after the grace where the candidate does not take it.
void Runner::judgedPartDone() {
    run_.compared.judgedDone = true;
    // An input already closed has nothing left to take.
    stopAt_ = std::min(stopAt_, Clock::now() + (input_ < 0 ? Clock::duration::zero()
                                                           : seconds(limits_.graceSeconds)));
}

// Where the reference would read next: the candidate should have written
// this much before it waits for input.
std::size_t Runner::nextGate() const {
    if (run_.input.linesSent < expected_.gates.size()) return expected_.gates[run_.input.linesSent];
    if (run_.input.linesSent == expected_.lines.size()) return expected_.endOfInput;
    return expected_.out.size();
}

// Whether a wait for input would be short of the next gate: everything typed
// is written and its output has not come as far as the gate.
bool Runner::shortOfGate() const {
    return input_ >= 0 && pendingAt_ == pending_.size() && gotSize(run_) < nextGate();
}

// Whether the candidate waits in a read of its input, with everything typed
// taken from the pipe, while the reference would first write more.
bool Runner::waitsShort() {
    if (!shortOfGate()) return false;
    int unread = 0;
    if (ioctl(input_, FIONREAD, &unread) != 0 || unread > 0) return false;
    const timings::Timer timer(timings::Phase::sampling);
    return waitsForInput(processes());
}

void Runner::watchForWaiting() {
    if (atOnce_ || reaped_ || run_.compared.differs || run_.compared.judgedDone ||
        Clock::now() < nextWaitCheck_)
        return;
    nextWaitCheck_ = Clock::now() + waitCheckTime;
    // Seen twice in a row, with its output read to the end between the two
    // looks: then it really waits.
    const bool waits = waitsShort();
    if (waits && seenWaiting_) {
        while (readOutput()) {
        }
        if (!run_.compared.differs && waitsShort()) {
            run_.compared.waitedForInput = true;
            run_.compared.waitedAt = gotSize(run_);
            atOnce_ = true;
        }
    }
    seenWaiting_ = waits;
}

// After a difference the candidate runs on while it writes or reads; one that
// does neither for a while is stopped there.
bool Runner::quietAfterDifference(Clock::time_point now) {
    if (!run_.compared.differs || reaped_ ||
        now - lastProgress_ < seconds(limits_.quietAfterDifferenceSeconds))
        return false;
    run_.stop = Stop::quiet;
    run_.times.quietSeconds = std::chrono::duration<double>(now - lastProgress_).count();
    return true;
}

// Ends what is left of the run and collects its standard error and status.
void Runner::finish() {
    const timings::Timer timer(timings::Phase::stopping);
    // It may have ended since the last look: then it is not said to run on.
    reapIfEnded();
    if (run_.compared.differs && !reaped_ && run_.stop == Stop::none && input_ < 0)
        run_.stop = Stop::afterInput;
    Pipes::shut(input_);
    Pipes::shut(output_);
    if (!reaped_) {
        run_.times.cpuSeconds = cpuNow();
        if (cell_)
            (*cell_)->stop();
        else
            stopGroup(pid_, limits_.termSeconds, pipes_.ended, reaped_, waitStatus_);
    } else {
        run_.times.cpuSeconds =
            cell_ ? (*cell_)->cpuSeconds()
                  : static_cast<double>(usage_.ru_utime.tv_sec + usage_.ru_stime.tv_sec) +
                        (usage_.ru_utime.tv_usec + usage_.ru_stime.tv_usec) / 1e6;
    }
    // Children it left behind; in a sandbox they went with it.
    if (!cell_) kill(-pid_, SIGKILL);
    // Its standard error to the end, whenever it came, but not from children
    // that escaped the kill and hold it open.
    const auto until = Clock::now() + seconds(limits_.drainSeconds);
    while (errors_ >= 0 && Clock::now() < until) {
        pollfd ready = {errors_, POLLIN, 0};
        poll(&ready, 1, msUntil(until));
        readErrors();
    }
    run_.times.wallSeconds = std::chrono::duration<double>(Clock::now() - started_).count();
    if (run_.end.ended) {
        if (WIFEXITED(waitStatus_)) run_.end.exitStatus = WEXITSTATUS(waitStatus_);
        if (WIFSIGNALED(waitStatus_)) run_.end.signal = WTERMSIG(waitStatus_);
    }
}

}  // namespace

double cpuBudget(const Limits& limits, const Expected& expected) {
    return limits.cpuBudget(expected.out.size());
}

Run runCandidate(const Program& program, const Expected& expected, const Limits& limits,
                 const RunSettings& settings) {
    return Runner(program, expected, limits, settings).go();
}

}  // namespace checker
