// A cell serves many runs of one program: each run must find it as new
// (no file, process or System V object of the run before, its CPU time
// counted from zero), whatever the run before did to it, and the agent that
// starts the runs must stay out of their reach.
#include "run/candidate.h"
#include "run/cell.h"
#include "run/process_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace checker;

namespace {

using Clock = std::chrono::steady_clock;

struct Ran {
    bool started = false;
    int error = 0;   // errno of a failed start
    int status = -1; // its wait status, where it ended by itself
    std::string out, err;
    double cpu = 0;
};

// Runs `script` with sh in the cell, its input closed, until it ends (at
// most 20 s: then it is stopped and that is a failure). Its CPU time is
// looked at every 20 ms meanwhile, as a runner does.
Ran runIn(sandbox::Cell& cell, const std::string& script) {
    Ran ran;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipes";
        return ran;
    }
    ran.started = cell.start({"/bin/sh", "-c", script}, 0, in[0], out[1], err[1], ran.error);
    for (int fd : {in[0], in[1], out[1], err[1]}) close(fd);
    const auto until = Clock::now() + std::chrono::seconds(20);
    bool ended = !ran.started;
    int streams[2] = {out[0], err[0]};
    while ((streams[0] >= 0 || streams[1] >= 0 || !ended) && Clock::now() < until) {
        pollfd fds[3] = {{streams[0], POLLIN, 0}, {streams[1], POLLIN, 0},
                         {ended ? -1 : cell.endDescriptor(), POLLIN, 0}};
        poll(fds, 3, 20);
        if (!ended) cell.cpuSeconds();
        for (int k = 0; k < 2; ++k) {
            if (streams[k] < 0 || fds[k].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(streams[k], buffer, sizeof buffer);
            if (n > 0) (k == 0 ? ran.out : ran.err).append(buffer, static_cast<std::size_t>(n));
            if (n <= 0) close(streams[k]), streams[k] = -1;
        }
        if (!ended && cell.ended(ran.status)) ended = true;
    }
    for (int fd : streams) {
        if (fd >= 0) close(fd);
    }
    if (!ended) {
        ADD_FAILURE() << "the run did not end: " << script;
        cell.stop();
    }
    ran.cpu = cell.cpuSeconds();
    EXPECT_TRUE(cell.clean()) << "after: " << script;
    return ran;
}

class SandboxCell : public ::testing::Test {
   protected:
    void SetUp() override {
        std::string why;
        if (!sandbox::available(why)) GTEST_SKIP() << why;
        cell = std::make_unique<sandbox::Cell>(settings, std::vector<std::string>{}, "");
        ASSERT_TRUE(cell->ready(why)) << why;
    }
    // A cell without the system call filter, which refuses the message
    // queues and System V memory that a run could leave behind: the
    // namespaces must hold without it, as with --no-seccomp.
    std::unique_ptr<sandbox::Cell> unfiltered() {
        sandbox::Settings open = settings;
        open.seccomp = false;
        auto made = std::make_unique<sandbox::Cell>(open, std::vector<std::string>{}, "");
        std::string why;
        EXPECT_TRUE(made->ready(why)) << why;
        return made;
    }
    sandbox::Settings settings;
    std::unique_ptr<sandbox::Cell> cell;
};

TEST_F(SandboxCell, eachRunFindsNothingOfTheRunBefore) {
    const auto cell = unfiltered();
    // Files, hidden ones too, a folder it locked itself out of, /tmp's own
    // rights taken away, shared memory, and processes that would run on.
    const Ran first = runIn(*cell,
                            "echo left > /tmp/file && mkdir -p /tmp/a/b && echo x > /tmp/a/b/c && "
                            "echo h > /tmp/.hidden && mkdir /tmp/.d && echo h > /tmp/.d/.e && "
                            "echo h > /dev/shm/.z && "
                            "chmod 0 /tmp/a/b /tmp/a && echo y > /dev/shm/z && ipcmk -M 4096 && "
                            "(setsid sleep 30 &) && (sleep 31 &) && chmod 0 /tmp && echo done");
    ASSERT_TRUE(first.started) << first.error;
    EXPECT_NE(first.out.find("done"), std::string::npos) << first.out << first.err;
    const Ran second = runIn(*cell, "ls -A /tmp /dev/shm; ipcs -m | grep -c 0x; ps -e -o comm=");
    ASSERT_TRUE(second.started) << second.error;
    EXPECT_EQ(second.out, "/dev/shm:\n\n/tmp:\n0\nhashtable-check\nsh\nps\n") << second.err;
    EXPECT_EQ(WEXITSTATUS(second.status), 0);
}

// What a run could count on to carry a number to the next: the pid
// counter, /tmp's inode counter, a POSIX message queue and, where no filter
// refuses keyctl, a key in the user's keyrings (Python's ctypes, where there
// is Python; the keys where the machine is x86-64). Each run has namespaces
// and mounts of its own and finds its user's keyrings empty, so the second
// sees what the first saw.
TEST_F(SandboxCell, eachRunHasNamespacesOfItsOwn) {
    const auto cell = unfiltered();
    const std::string probe =
        "sleep 0 & echo pid $!; wait; : >/tmp/x; stat -c 'inode %i' /tmp/x; "
        "[ -x /usr/bin/python3 ] && /usr/bin/python3 -c '"
        "import ctypes, os; rt = ctypes.CDLL(\"librt.so.1\", use_errno=True); "
        "q = rt.mq_open(b\"/hashtable-sandbox\", os.O_CREAT | os.O_EXCL | os.O_RDWR, 0o600, None); "
        "print(\"queue\", q >= 0)\n"
        "if os.uname().machine == \"x86_64\":\n"
        " call = ctypes.CDLL(None, use_errno=True).syscall; call.restype = ctypes.c_long; n = ctypes.c_long\n"
        " rings = [(\"user\", -4), (\"user session\", -5), "
        "(\"persistent\", call(n(250), n(22), n(-1), n(-2)))]\n"
        " found = [call(n(250), n(10), n(ring), b\"user\", b\"hashtable-sandbox\", n(0)) >= 0 "
        "for name, ring in rings]\n"
        " for name, ring in rings: call(n(248), b\"user\", b\"hashtable-sandbox\", b\"7\", n(1), n(ring))\n"
        " for (name, ring), held in zip(rings, found): print(name, \"keyring\", held)'";
    for (bool filtered : {true, false}) {
        settings.seccomp = filtered;
        sandbox::Cell each(settings, {}, "");
        std::string why;
        ASSERT_TRUE(each.ready(why)) << why;
        const Ran first = runIn(each, probe);
        const Ran second = runIn(each, probe);
        EXPECT_NE(first.out.find("pid "), std::string::npos) << first.out << first.err;
        EXPECT_EQ(second.out, first.out) << (filtered ? "filtered: " : "unfiltered: ") << second.err;
    }
}

// Each of /tmp and /dev/shm holds a bounded number of files, not only of
// bytes: a run cannot fill the kernel's memory with empty files.
TEST_F(SandboxCell, aRunsFilesAreBoundedInNumber) {
    const std::string most = std::to_string(settings.limits.tmpFiles);
    for (const char* place : {"/tmp", "/dev/shm"}) {
        const Ran ran = runIn(*cell, std::string("cd ") + place +
                                         " && i=0; while [ $i -lt " + most +
                                         " ] && true 2>/dev/null >f$i; do i=$((i+1)); done; echo $i");
        EXPECT_LT(std::atoi(ran.out.c_str()), settings.limits.tmpFiles) << place << ": " << ran.out;
        EXPECT_GT(std::atoi(ran.out.c_str()), 100) << place << ": " << ran.out << ran.err;
    }
}

// Four processes of half the bound each hold twice the bound together:
// the run is ended, with a memory cgroup or without one (the agent adds
// their memory up).
TEST_F(SandboxCell, memoryIsBoundForTheWholeRunWithOrWithoutACgroup) {
    settings.limits.memoryBytes = 256ULL << 20;
    sandbox::Cell bounded(settings, {HOSTILE_PROGRAM}, "");
    std::string why;
    ASSERT_TRUE(bounded.ready(why)) << why;
    const Ran ran = runIn(bounded, std::string(HOSTILE_PROGRAM) + " eats-memory 256 </dev/null");
    EXPECT_EQ(ran.out.find("LEAK"), std::string::npos) << ran.out;
}

// A run may have as many processes as the bound says, and not one more:
// the agent's own (the reaper of the run, and what it makes for the next)
// take none of them.
TEST_F(SandboxCell, aRunHasItsBoundOfProcessesAndNoMore) {
    settings.limits.processes = 6;
    sandbox::Cell bounded(settings, {}, "");
    std::string why;
    ASSERT_TRUE(bounded.ready(why)) << why;
    // The shell and its sleeps, counted as each starts; the shell ends
    // where it cannot fork.
    const Ran ran = runIn(bounded, "i=1; while [ $i -lt 20 ]; do sleep 30 & i=$((i+1)); echo $i; done");
    const std::size_t last = ran.out.rfind('\n', ran.out.size() - 2);
    EXPECT_EQ(ran.out.substr(last == std::string::npos ? 0 : last + 1), "6\n") << ran.out << ran.err;
}

// A parent that leaves its children to the kernel (SIGCHLD ignored, or
// SA_NOCLDWAIT), which reaps them as they end and adds their time to no one:
// without a control group only the agent counts it. What they burnt is
// counted, once (as it is for a parent that waits, or for threads), and a
// run that would burn 10 s ends at its limit of 1 s. Counted as where no
// cgroup counts, whoever runs the test.
TEST_F(SandboxCell, countsTheChildrenTheKernelReaps) {
    settings.traceCpu = true;
    sandbox::Cell burning(settings, {HOSTILE_PROGRAM}, "");
    std::string why;
    ASSERT_TRUE(burning.ready(why)) << why;
    for (const char* how : {"ignore", "nocldwait", "wait", "threads"}) {
        const std::string act = std::string(HOSTILE_PROGRAM) + " leaves-children-to-the-kernel " + how;
        const Ran ran = runIn(burning, act + " 40 </dev/null");
        const std::size_t at = ran.out.find("burnt ");
        ASSERT_NE(at, std::string::npos) << how << ": " << ran.out << ran.err;
        const double burnt = std::atof(ran.out.c_str() + at + 6);
        EXPECT_GE(ran.cpu, 0.9 * burnt) << how << ": " << burnt << " s burnt";
        EXPECT_LE(ran.cpu, 1.25 * burnt) << how << ": " << burnt << " s burnt";

        const Program program{"/bin/sh", {"/bin/sh", "-c", act + " 400"}, {HOSTILE_PROGRAM}, {}};
        Expected expected;
        expected.out = "never\n";
        expected.judged = expected.out.size();
        Limits limits;
        limits.cpuSeconds = 1;
#ifdef CANDIDATES_SANITIZED
        // A sanitized program reserves more address space than any bound.
        limits.memoryBytes = 0;
#endif
        RunSettings run;
        run.sandbox = &settings;
        const checker::Run limited = runCandidate(program, expected, limits, run);
        EXPECT_TRUE(limited.cpuLimit) << how << ": " << limited.output.got << limited.output.errors;
        EXPECT_GE(limited.times.cpuSeconds, 1.0) << how;
    }
}

TEST_F(SandboxCell, aRunThatKillsEverythingItCanLeavesTheCellWorking) {
    const Ran first = runIn(*cell, "kill -9 -1; echo still here");
    ASSERT_TRUE(first.started);
    EXPECT_EQ(first.out, "still here\n");
    EXPECT_FALSE(cell->broken());
    const Ran second = runIn(*cell, "echo next");
    EXPECT_EQ(second.out, "next\n");
}

// Its memory, its descriptors, and the memory killer, which is to take the
// run's processes first.
TEST_F(SandboxCell, theAgentIsOutOfTheRunsReach) {
    const Ran ran = runIn(*cell,
                          "cat /proc/1/environ; ls /proc/1/fd; head -c 1 /proc/1/mem; "
                          "echo status $?; cat /proc/self/oom_score_adj");
    EXPECT_EQ(ran.out, "status 1\n1000\n") << ran.err;
}

TEST_F(SandboxCell, tellsTheProgramsOwnStatusAndCpuFromEachRunsStart) {
    const Ran busy =
        runIn(*cell, "i=0; while [ $i -lt 400000 ]; do i=$((i+1)); done; exit 130");
    EXPECT_TRUE(WIFEXITED(busy.status));
    EXPECT_EQ(WEXITSTATUS(busy.status), 130);
    EXPECT_GT(busy.cpu, 0.05);
    const Ran quick = runIn(*cell, "kill -SEGV $$");
    EXPECT_TRUE(WIFSIGNALED(quick.status));
    EXPECT_EQ(WTERMSIG(quick.status), SIGSEGV);
    EXPECT_LT(quick.cpu, busy.cpu / 2);
}

// Its users are root and its own, by name.
TEST_F(SandboxCell, aRunKnowsItsOwnUserAndNoOther) {
    const Ran ran = runIn(*cell, "id -un; id -gn; wc -l </etc/passwd; wc -l </etc/group");
    EXPECT_TRUE(ran.out == "sandbox\nsandbox\n2\n2\n" || ran.out == "root\nroot\n1\n1\n")
        << ran.out << ran.err;
}

// Its program keeps no capability of the agent's, now or after its exec.
TEST_F(SandboxCell, aRunHasNoCapability) {
    const Ran ran = runIn(*cell, "grep -E '^Cap(Inh|Prm|Eff|Amb)' /proc/self/status");
    EXPECT_EQ(ran.out, "CapInh:\t0000000000000000\nCapPrm:\t0000000000000000\n"
                       "CapEff:\t0000000000000000\nCapAmb:\t0000000000000000\n")
        << ran.err;
}

TEST_F(SandboxCell, aProgramThatCannotStartLeavesTheCellWorking) {
    int in[2], out[2], err[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC) | pipe2(out, O_CLOEXEC) | pipe2(err, O_CLOEXEC), 0);
    int error = 0;
    EXPECT_FALSE(cell->start({"/no/such/program"}, 0, in[0], out[1], err[1], error));
    EXPECT_EQ(error, ENOENT);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    EXPECT_FALSE(cell->broken());
    EXPECT_EQ(runIn(*cell, "echo fine").out, "fine\n");
}

TEST_F(SandboxCell, stopEndsARunAndAllItStarted) {
    int in[2], out[2], err[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC) | pipe2(out, O_CLOEXEC) | pipe2(err, O_CLOEXEC), 0);
    int error = 0;
    ASSERT_TRUE(cell->start({"/bin/sh", "-c", "(setsid sleep 40 &); sleep 41"}, 0, in[0], out[1],
                            err[1], error));
    for (int fd : {in[0], out[1], err[1]}) close(fd);
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (cell->processes().size() < 3 && Clock::now() < until) usleep(10000);
    EXPECT_GE(cell->processes().size(), 3u);
    cell->stop();
    EXPECT_TRUE(cell->processes().empty());
    // Nothing holds its output open any more.
    char byte;
    EXPECT_EQ(read(out[0], &byte, 1), 0);
    for (int fd : {in[1], out[0], err[0]}) close(fd);
    EXPECT_TRUE(cell->clean());
}

// A lease gives the same cell back for the same program, and a new one
// once the program changed.
TEST_F(SandboxCell, aLeaseKeepsTheCellOfAProgramUntilItChanges) {
    char pattern[] = "/tmp/cell_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern, program = folder + "/program";
    ASSERT_EQ(chmod(pattern, 0755), 0);
    std::ofstream(program) << "#!/bin/sh\necho one\n";
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    const sandbox::Cell* first = nullptr;
    {
        sandbox::CellLease lease(settings, {program}, "");
        first = &*lease;
    }
    {
        sandbox::CellLease lease(settings, {program}, "");
        EXPECT_EQ(&*lease, first);
    }
    std::ofstream(program) << "#!/bin/sh\necho two, longer\n";
    {
        sandbox::CellLease lease(settings, {program}, "");
        EXPECT_NE(&*lease, first);
    }
    std::system(("rm -rf " + folder).c_str());
}

// The agents of this process's cells: each is the child of a bwrap that is
// a child of this process, and its command line starts with its path.
std::vector<pid_t> agents() {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0 || parentOf(parentOf(pid)) != getpid()) continue;
        std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
        std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (line.rfind("/hashtable-check-agent", 0) == 0) found.push_back(pid);
    }
    if (proc) closedir(proc);
    return found;
}

// A program that is one of its own files (a script) is bound once: in the
// cell, and again over the run's new /tmp.
TEST_F(SandboxCell, aProgramsFileIsBoundOnce) {
    char folder[] = "/tmp/cell-test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(chmod(folder, 0755), 0);
    const std::string script = std::string(folder) + "/run.sh";
    {
        std::ofstream file(script);
        file << "#!/bin/sh\ngrep -c \" $0 \" /proc/self/mountinfo\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    const Program program{script, {script}, {script}, {}};
    Expected expected;
    expected.out = "2\n";
    expected.judged = expected.out.size();
    RunSettings run;
    run.sandbox = &settings;
    const checker::Run ran = runCandidate(program, expected, Limits{}, run);
    EXPECT_EQ(ran.outcome, RunOutcome::judgedDone) << ran.output.got << ran.output.errors << ran.startMessage;
    unlink(script.c_str());
    rmdir(folder);
}

// A run finds its program's kept cell gone (its agent killed meanwhile) and
// is run in a new one, not reported as a failure of the program.
TEST_F(SandboxCell, aKeptCellThatDiedIsMadeAgain) {
    cell.reset();
    const Program program{"/bin/sh", {"/bin/sh", "-c", "echo hi"}, {}, {}};
    Expected expected;
    expected.out = "hi\n";
    expected.judged = expected.out.size();
    RunSettings run;
    run.sandbox = &settings;
    EXPECT_EQ(runCandidate(program, expected, Limits{}, run).outcome, RunOutcome::judgedDone);
    const std::vector<pid_t> kept = agents();
    ASSERT_FALSE(kept.empty());
    for (pid_t pid : kept) kill(pid, SIGKILL);
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!agents().empty() && Clock::now() < until) usleep(10000);
    const checker::Run again = runCandidate(program, expected, Limits{}, run);
    EXPECT_EQ(again.outcome, RunOutcome::judgedDone) << again.startMessage;
    EXPECT_EQ(agents().size(), 1u);
}

}  // namespace
