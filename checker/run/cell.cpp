#include "run/cell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/files.h"
#include "run/cell_protocol.h"
#include "run/ended_cpu.h"
#include "run/spawn.h"
#include "run/staged_files.h"

namespace checker::sandbox {

namespace {

using Clock = std::chrono::steady_clock;

// Where the agent is inside the cell.
const char* const agentPath = "/hashtable-check-agent";
// How long the agent may take to start, or to answer.
const int answerMs = 30000;
// How many cells a thread keeps between runs.
const std::size_t keptCells = 2;

// The agent's executable, beside this program's own, found once: empty
// where it is not there.
const std::string& agentExecutable() {
    static const std::string path = [] {
        const std::string self = realPath("/proc/self/exe");
        const std::size_t slash = self.rfind('/');
        if (slash == std::string::npos) return std::string();
        const std::string beside = self.substr(0, slash + 1) + cell::agentName;
        return isExecutable(beside) ? realPath(beside) : std::string();
    }();
    return path;
}

// Waits up to `ms` for `fd` to be readable; false when it did not become so.
bool readable(int fd, int ms) {
    pollfd ready = {fd, POLLIN, 0};
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        const int n = poll(&ready, 1, std::max(left, 0));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// What the child spawned for bwrap needs, made before the spawn.
struct ChildPlan {
    const Jail* jail;
    int nothing, errors;
    const char* path;
    char* const* argv;
    char* const* envp;
};

void startBwrap(void* data) {
    const ChildPlan& plan = *static_cast<const ChildPlan*>(data);
    signal(SIGPIPE, SIG_DFL);
    if (dup2(plan.nothing, 0) < 0 || dup2(plan.nothing, 1) < 0 || dup2(plan.errors, 2) < 0)
        _exit(127);
    plan.jail->enterFromChild();
    execve(plan.path, plan.argv, plan.envp);
    _exit(127);
}

// The key of a cell: what its bwrap was made from, and each file as it is
// now, so that a program built again gets a cell of its own.
std::string keyOf(const Settings& settings, const std::vector<std::string>& readOnly,
                  const std::string& workingFolder) {
    std::string key = workingFolder + '\0' + std::to_string(settings.user) + '\0' +
                      std::to_string(settings.limits.processes) + '\0' +
                      std::to_string(settings.limits.tmpBytes) + '\0' +
                      std::to_string(settings.limits.tmpFiles) + '\0' +
                      std::to_string(settings.limits.fileBytes) + '\0' +
                      std::to_string(settings.limits.memoryBytes) + '\0' +
                      (settings.seccomp ? "filtered" : "unfiltered") + '\0' +
                      (settings.traceCpu ? "traced" : "") + '\0';
    for (const std::string& added : settings.environment) key += added + '\0';
    for (const std::string& path : readOnly) {
        struct stat info {};
        stat(path.c_str(), &info);
        key += path + '\0' + std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' +
               std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
               std::to_string(info.st_mtim.tv_nsec) + '\0';
    }
    return key;
}

struct Kept {
    std::string key;
    std::unique_ptr<Cell> cell;
};

// The cells this thread keeps, the most recently used last. A cell's bwrap
// dies with the thread that started it, so a cell serves that thread alone.
thread_local std::vector<Kept> kept;

}  // namespace

struct Cell::State {
    State(const Settings& settings, std::vector<std::string> readOnly, std::string workingFolder)
        : settings(settings), jail(settings, std::move(readOnly), "", std::move(workingFolder), 1) {}
    const Settings settings;
    Jail jail;
    std::string error;  // empty when ready
    int control = -1;   // the socket to the agent
    pid_t bwrap = -1;
    bool broken = false, running = false;
    // The run has ended and the agent was asked to clean: its answer is yet
    // to be read.
    bool cleaning = false;
    double cpuAtStart = 0;
    double cpuAtEnd = -1;  // the run's CPU seconds, fixed as it ended; -1 while it runs
    // Where no control group counts the CPU, the agent's count of the own
    // time of the processes of the runs that ended (ended_cpu.h); null
    // where it keeps none. For a traced run: the count at its start, and
    // the most it was seen to use.
    const cell::EndedCpu* endedCpu = nullptr;
    bool traced = false;
    std::uint64_t endedAtStart = 0;
    mutable double tracedSeen = 0;

    bool make();
    bool await(cell::Kind kind, cell::Header& header, cell::Kind orElse = cell::Kind{},
               int* kept = nullptr);
    double cpuSeconds() const;
    void endRunning();
    bool cleaned();
};

// Starts bwrap with the agent and waits for its hello; false, with `error`
// set (bwrap's complaint where it had one), when it did not come.
bool Cell::State::make() {
    uid_t uid = getuid();
    gid_t gid = getgid();
    runsAsOtherUser(settings, uid, gid);
    // Where the cell's user cannot reach it, a link to it (a copy across
    // file systems) that lives only until bwrap has bound it.
    StagedFiles staged;
    std::vector<std::string> sources;
    if (agentExecutable().empty()) {
        error = std::string("cannot find the sandbox's agent: ") + cell::agentName +
                " is not installed beside the checker";
        return false;
    }
    if (!staged.stage({agentExecutable()}, uid, gid, sources, error, true)) return false;
    const std::string& source = sources[0];
    int pair[2], errors[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        error = std::string("cannot make the sandbox's socket: ") + std::strerror(errno);
        return false;
    }
    control = pair[0];
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0 || pipe2(errors, O_CLOEXEC) != 0) {
        error = std::string("cannot start the sandbox: ") + std::strerror(errno);
        if (nothing >= 0) close(nothing);
        close(pair[1]);
        return false;
    }
    if (!jail.hostAgent(source, agentPath, pair[1], error)) {
        for (int fd : {pair[1], nothing, errors[0], errors[1]}) close(fd);
        return false;
    }
    const bool traces = settings.traceCpu || !jail.countsCpu();
    const std::vector<std::string> command =
        jail.command({agentPath, cell::agentArgument, std::to_string(pair[1]),
                      std::to_string(jail.filterDescriptor()),
                      std::to_string(jail.agentFilterPart()),
                      std::to_string(settings.limits.tmpBytes),
                      std::to_string(settings.limits.tmpFiles),
                      traces ? "trace" : "untraced"});
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const ChildPlan plan = {&jail, nothing, errors[1], argv[0], argv.data(), jail.environment()};
    bwrap = spawnChild(startBwrap, const_cast<ChildPlan*>(&plan));
    const int spawnError = errno;
    for (int fd : {pair[1], nothing, errors[1]}) close(fd);
    cell::Header hello{};
    int page = -1;
    if (bwrap >= 0 && await(cell::Kind::hello, hello, cell::Kind{}, &page)) {
        close(errors[0]);
        if (page >= 0 && traces) endedCpu = cell::readEndedCpuPage(page);
        if (page >= 0) close(page);
        return true;
    }
    std::string said;
    char buffer[512];
    fcntl(errors[0], F_SETFL, O_NONBLOCK);
    for (ssize_t n; said.size() < 4096 && (n = read(errors[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    close(errors[0]);
    while (!said.empty() && said.back() == '\n') said.pop_back();
    error = bwrap < 0 ? std::string("cannot start the sandbox: ") + std::strerror(spawnError)
            : said.empty() ? "the sandbox's agent did not start"
                           : said;
    return false;
}

// The run ended (the agent said so): its CPU time is what it is now, since
// none of its processes is left, and the agent is asked at once to make the
// next run's places while the checker goes on with this one (that work is
// not this run's: its time is fixed first).
void Cell::State::endRunning() {
    running = false;
    cpuAtEnd = cpuSeconds();
    cleaning = !broken && cell::send(control, {cell::Kind::clean, 0, 0});
    if (!cleaning) broken = true;
}

// Asks the agent to clean where the end of the run did not already, and
// reads its answer: whether the cell may serve another run.
bool Cell::State::cleaned() {
    cell::Header header{};
    if (broken || (!cleaning && !cell::send(control, {cell::Kind::clean, 0, 0})) ||
        !await(cell::Kind::cleaned, header) || header.value != 1)
        broken = true;
    cleaning = false;
    return !broken;
}

// Waits for the agent's next message, which must be of `kind` (or of
// `orElse`); false, and the cell broken, when another came, or none in time.
// The first descriptor it brings goes to `kept`, where given (-1 for none).
bool Cell::State::await(cell::Kind kind, cell::Header& header, cell::Kind orElse, int* kept) {
    static thread_local char payload[cell::payloadMost];
    std::size_t size = 0;
    int fds[3];
    const bool got = readable(control, answerMs) &&
                     cell::receive(control, header, payload, size, fds) == 1;
    if (kept != nullptr) std::swap(*kept, fds[0]);
    for (int fd : fds) {
        if (fd >= 0) close(fd);
    }
    if (got && (header.kind == kind || header.kind == orElse)) return true;
    broken = true;
    return false;
}

Cell::Cell(const Settings& settings, std::vector<std::string> readOnly, std::string workingFolder)
    : state_(new State(settings, std::move(readOnly), std::move(workingFolder))) {
    State& s = *state_;
    if (s.jail.ready(s.error)) s.make();
    if (!s.error.empty()) s.broken = true;
}

Cell::~Cell() {
    State& s = *state_;
    if (s.endedCpu != nullptr)
        munmap(const_cast<cell::EndedCpu*>(s.endedCpu), sizeof(cell::EndedCpu));
    if (s.control >= 0) close(s.control);
    s.jail.killAll();
    if (s.bwrap > 0) {
        kill(s.bwrap, SIGKILL);
        while (waitpid(s.bwrap, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool Cell::ready(std::string& error) const {
    if (!state_->error.empty()) error = state_->error;
    return state_->error.empty();
}

bool Cell::start(const std::vector<std::string>& argv, std::uint64_t addressSpace, int input,
                 int output, int errors, int& error) {
    State& s = *state_;
    std::string line;
    for (const std::string& arg : argv) line += arg + '\0';
    if (s.cleaning) s.cleaned();
    if (s.broken || line.size() > cell::payloadMost) {
        error = s.broken ? EIO : E2BIG;
        return false;
    }
    s.traced = false;
    s.cpuAtEnd = -1;
    s.cpuAtStart = s.jail.cpuSeconds();
    s.endedAtStart = s.endedCpu != nullptr ? s.endedCpu->nanoseconds.load() : 0;
    s.tracedSeen = 0;
    const int fds[3] = {input, output, errors};
    // Where no memory cgroup bounds the run, the agent adds up its processes'
    // memory and ends it past the bound.
    const std::uint64_t watched = s.jail.boundsMemory() ? 0 : s.settings.limits.memoryBytes;
    const int watchedMib = static_cast<int>(std::min<std::uint64_t>((watched + (1 << 20) - 1) >> 20, 1 << 30));
    if (!cell::send(s.control, {cell::Kind::run, watchedMib, addressSpace}, line.data(), line.size(),
                    fds, 3)) {
        s.broken = true;
        error = EIO;
        return false;
    }
    cell::Header answer{};
    if (!s.await(cell::Kind::started, answer, cell::Kind::failed)) {
        error = EIO;
        return false;
    }
    // A program that could not be started leaves the cell as it was.
    if (answer.kind == cell::Kind::failed) {
        error = answer.value;
        return false;
    }
    s.running = true;
    s.traced = s.endedCpu != nullptr && s.endedCpu->traced.load() == 1;
    return true;
}

int Cell::endDescriptor() const {
    return state_->control;
}

bool Cell::ended(int& status) {
    State& s = *state_;
    if (!s.running || !readable(s.control, 0)) return false;
    cell::Header header{};
    // Where the agent itself is gone, so is everything of the run.
    status = s.await(cell::Kind::ended, header) ? header.value : SIGKILL;
    s.endRunning();
    return true;
}

void Cell::stop() {
    State& s = *state_;
    if (!s.running) return;
    cell::Header header{};
    if (!cell::send(s.control, {cell::Kind::stop, 0, 0}) || !s.await(cell::Kind::ended, header))
        s.broken = true;
    s.endRunning();
    if (s.broken) s.jail.killAll();
}

std::vector<pid_t> Cell::processes() const {
    return state_->jail.processes();
}

// A traced run's: its processes that ended, each counted once, whoever
// reaped it, and those still running as the agent last looked (of this
// run: a look of the run before is below the count at this one's start).
double Cell::State::cpuSeconds() const {
    if (!traced) return jail.cpuSeconds() - cpuAtStart;
    const std::uint64_t ended = endedCpu->nanoseconds.load(std::memory_order_acquire);
    const std::uint64_t running = endedCpu->withRunning.load(std::memory_order_acquire);
    const double seconds = static_cast<double>(std::max(ended, running) - endedAtStart) / 1e9;
    // One that ended and is not yet counted is nowhere for a moment.
    tracedSeen = std::max(tracedSeen, seconds);
    return tracedSeen;
}

double Cell::cpuSeconds() const {
    const State& s = *state_;
    return s.cpuAtEnd >= 0 ? s.cpuAtEnd : s.cpuSeconds();
}

bool Cell::clean() {
    State& s = *state_;
    if (s.running) stop();
    return s.cleaned();
}

bool Cell::broken() const {
    return state_->broken;
}

CellLease::CellLease(const Settings& settings, const std::vector<std::string>& readOnly,
                     const std::string& workingFolder)
    : settings_(settings),
      readOnly_(readOnly),
      workingFolder_(workingFolder),
      key_(keyOf(settings, readOnly, workingFolder)) {
    for (auto at = kept.rbegin(); at != kept.rend(); ++at) {
        if (at->key != key_) continue;
        cell_ = std::move(at->cell);
        kept.erase(std::next(at).base());
        return;
    }
    renew();
}

void CellLease::renew() {
    cell_.reset();
    cell_ = std::make_unique<Cell>(settings_, readOnly_, workingFolder_);
}

CellLease::~CellLease() {
    if (!cell_->clean()) return;
    kept.push_back({key_, std::move(cell_)});
    if (kept.size() > keptCells) kept.erase(kept.begin());
}

}  // namespace checker::sandbox
