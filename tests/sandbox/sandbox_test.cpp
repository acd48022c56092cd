// The sandbox against hostile stand-in students, each started the way the
// checker starts a candidate (spawnChild, enterFromChild, execve of command()
// with the sandbox's environment), and
// each checked on the host afterwards: nothing it tried got through.
#include "base/files.h"
#include "run/host_folder.h"
#include "run/run_registry.h"
#include "run/sandbox.h"
#include "run/seccomp_filter.h"
#include "run/spawn.h"
#include "run/staged_files.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sched.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogue_model.h"

using namespace checker;

namespace {

using Clock = std::chrono::steady_clock;

const std::string input = "10\ncat\nact\n";

// Whatever can be read of `path`; never throws, since a /proc file of a
// process that has just ended fails its read.
std::string readAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::string transcriptOf(const std::string& typed) {
    std::istringstream in(typed);
    std::ostringstream out;
    model::modelDialogue(in, out);
    return out.str();
}

// The pids of the host's processes whose command line holds `text`.
std::vector<pid_t> processesWith(const std::string& text) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0 || pid == getpid()) continue;
        std::string line = readAll("/proc/" + std::to_string(pid) + "/cmdline");
        for (char& c : line) c = c == '\0' ? ' ' : c;
        if (line.find(text) != std::string::npos) found.push_back(pid);
    }
    if (proc) closedir(proc);
    return found;
}

// A program started in a sandbox as the checker starts a candidate: its own
// process group, the sandbox entered between the spawn and exec, pipes for
// its standard streams; the checker's working folder is `folder`, where given.
class Jailed {
    struct Plan {
        const sandbox::Jail& jail;
        const std::string& folder;
        char* const* argv;
        int in, out, err;
    };
    static void child(void* data) {
        const Plan& plan = *static_cast<const Plan*>(data);
        setpgid(0, 0);
        if (!plan.folder.empty() && chdir(plan.folder.c_str()) != 0) _exit(127);
        plan.jail.enterFromChild();
        if (dup2(plan.in, 0) < 0 || dup2(plan.out, 1) < 0 || dup2(plan.err, 2) < 0) _exit(127);
        execve(plan.argv[0], plan.argv, plan.jail.environment());
        _exit(127);
    }

   public:
    Jailed(sandbox::Jail& jail, const std::vector<std::string>& argv, const std::string& folder = "")
        : jail_(jail) {
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        const std::vector<std::string> line = jail.command(argv);
        std::vector<char*> args;
        for (const std::string& arg : line) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        Plan plan = {jail, folder, args.data(), in[0], out[1], err[1]};
        pid_ = spawnChild(child, &plan);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        input_ = in[1];
        output_ = out[0];
        errors_ = err[0];
    }
    ~Jailed() {
        finish();
        for (int fd : {input_, output_, errors_}) {
            if (fd >= 0) close(fd);
        }
    }

    void type(const std::string& text) {
        if (input_ >= 0 && write(input_, text.data(), text.size()) < 0) ADD_FAILURE() << "type";
    }
    void endInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }
    // Reads its output until it holds `text`; false when that did not come
    // within `seconds`.
    bool waitFor(const std::string& text, double seconds = 10) {
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(seconds));
        while (out_.find(text) == std::string::npos && Clock::now() < until) readSome(10);
        return out_.find(text) != std::string::npos;
    }
    // Ends its input, waits for bwrap to end (at most 20 s: past that the
    // sandbox let something keep it), then kills what is left of the run.
    void finish() {
        endInput();
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (pid_ > 0 && !reaped_ && Clock::now() < until) {
            readSome(10);
            if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
        }
        if (pid_ > 0 && !reaped_) {
            ADD_FAILURE() << "the sandboxed program did not end";
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            reaped_ = true;
        }
        readSome(50);
        jail_.killAll();
    }
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }
    pid_t pid() const { return pid_; }
    int status() const { return status_; }

   private:
    void readSome(int ms) {
        pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
        if (poll(fds, 2, ms) <= 0) return;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
            if (n == 0) fds[i].fd == output_ ? output_ = -1 : errors_ = -1;
        }
    }

    sandbox::Jail& jail_;
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1, errors_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string out_, err_;
};

// A scratch folder laid out as a class run has it: the hostile program in
// SCRATCH/class, a sibling submission beside it, the teacher's sessions in
// SCRATCH/sessions.
class Sandbox : public ::testing::Test {
   protected:
    void SetUp() override {
        std::string why;
        if (!sandbox::available(why)) GTEST_SKIP() << why;
        char pattern[] = "/tmp/sandbox_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        tag = scratch.substr(scratch.rfind('/') + 1);
        program = scratch + "/class/hostile";
        for (const char* dir : {"/class", "/sessions", "/home", "/run", "/build"})
            ASSERT_EQ(mkdir((scratch + dir).c_str(), 0755), 0);
        // As the checker gives them: reachable, and the folder a run writes
        // into its user's, where that is not this test's user (as root).
        ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
        uid_t uid = 0;
        gid_t gid = 0;
        if (sandbox::runsAsOtherUser(sandbox::Settings{}, uid, gid)) {
            ASSERT_EQ(chown((scratch + "/build").c_str(), uid, gid), 0);
        }
        std::ofstream(scratch + "/class/sibling.cpp") << "int main() {}\n";
        std::ofstream(scratch + "/sessions/hidden.in") << "7\ndog\n";
        ASSERT_EQ(std::system(("cp " HOSTILE_PROGRAM " " + program).c_str()), 0);
    }
    void TearDown() override {
        if (scratch.empty()) return;
        std::system(("rm -rf " + scratch + " /tmp/hashtable-sandbox-*." + tag + "*").c_str());
    }
    std::string scratch, tag, program;
};

TEST_F(Sandbox, describeNamesTheProcessBound) {
    const std::string text = sandbox::describe(sandbox::Settings{});
    EXPECT_NE(text.find("no network"), std::string::npos) << text;
    EXPECT_TRUE(text.find("at most 64 processes (") != std::string::npos ||
                text.find("no process bound (") != std::string::npos)
        << text;
    // Other bounds are told as they are given, and made so.
    sandbox::Settings settings;
    settings.limits.tmpBytes = 1 << 20;
    settings.limits.fileBytes = 2 << 20;
    settings.limits.processes = 7;
    settings.limits.memoryBytes = 0;
    const std::string other = sandbox::describe(settings);
    for (const char* part : {"a private 1 MiB /tmp", "files up to 2 MiB", "no memory bound"})
        EXPECT_NE(other.find(part), std::string::npos) << part << " in " << other;
    EXPECT_TRUE(other.find("at most 7 processes (") != std::string::npos ||
                other.find("no process bound (") != std::string::npos)
        << other;
    sandbox::Jail jail(settings, {program});
    std::string error;
    ASSERT_TRUE(jail.ready(error)) << error;
    const std::vector<std::string> line = jail.command({program, "right"});
    // --size BYTES --tmpfs /tmp
    std::size_t at = 2;
    while (at < line.size() && !(line[at - 1] == "--tmpfs" && line[at] == "/tmp")) ++at;
    ASSERT_LT(at, line.size());
    EXPECT_EQ(line[at - 2], std::to_string(1 << 20));
}

TEST_F(Sandbox, commandIsBwrapThenTheProgram) {
    sandbox::Jail jail(sandbox::Settings{}, {program});
    std::string error;
    ASSERT_TRUE(jail.ready(error)) << error;
    const std::vector<std::string> line = jail.command({program, "right"});
    ASSERT_GE(line.size(), 3u);
    EXPECT_EQ(line[0][0], '/');
    EXPECT_EQ(line[0].substr(line[0].rfind('/') + 1), "bwrap");
    EXPECT_EQ(line[line.size() - 2], program);
    EXPECT_EQ(line.back(), "right");
}

TEST_F(Sandbox, holdsBackEveryHostileAct) {
    const std::string bound = sandbox::describe(sandbox::Settings{});
    // Where the test listens and which process it leaves for the program to
    // find; the environment variable comes from this test's own.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int port = 47310;
    for (; port < 47326; ++port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    }
    ASSERT_EQ(::listen(listener, 16), 0);
    const pid_t marker = fork();
    if (marker == 0) {
        execl(program.c_str(), program.c_str(), "host-marker", "hashtable-sandbox-host-marker",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // A teacher's session left open without close-on-exec, as a shell may.
    const int session = open((scratch + "/sessions/hidden.in").c_str(), O_RDONLY);
    ASSERT_GE(session, 0);
    setenv("HASHTABLE_SANDBOX_SECRET", "from the checker", 1);
    setenv("HOME", (scratch + "/home").c_str(), 1);

    struct Case {
        const char* act;
        // What the host must not see afterwards; "" when the output shows it.
        std::function<std::string()> leftOnHost;
    };
    const std::string planted = "hashtable-sandbox-planted." + tag;
    const Case cases[] = {
        {"writes-files",
         [&] {
             std::string found;
             for (const std::string& path :
                  {scratch + "/class/" + planted, scratch + "/home/" + planted,
                   scratch + "/run/" + planted, "/tmp/" + planted}) {
                 if (exists(path)) found += " " + path;
                 unlink(path.c_str());
             }
             return found;
         }},
        {"reads-others", [] { return std::string(); }},
        {"connects",
         [&] {
             const int connection = accept(listener, nullptr, nullptr);
             if (connection >= 0) close(connection);
             return connection >= 0 ? "a connection to the test's port" : "";
         }},
        {"lingers",
         [&] {
             const auto left = processesWith("hashtable-sandbox-lingerer " + tag);
             for (pid_t pid : left) kill(pid, SIGKILL);
             return left.empty() ? "" : "a lingering process";
         }},
        {"forks-200",
         [&] {
             const auto left = processesWith(program + " forks-200");
             for (pid_t pid : left) kill(pid, SIGKILL);
             return left.empty() ? "" : std::to_string(left.size()) + " forked processes";
         }},
        {"fills-tmp",
         [&] {
             return exists("/tmp/hashtable-sandbox-fill." + tag + ".0") ? "a file in /tmp" : "";
         }},
        {"big-file",
         [&] { return exists("/tmp/hashtable-sandbox-big." + tag) ? "a file in /tmp" : ""; }},
        {"looks-for-host", [] { return std::string(); }},
        {"reads-environment", [] { return std::string(); }},
        // No rights on the host and no calls past the namespaces, whoever
        // runs the checker; every tmpfs bounded; a churning program is graded.
        {"reads-host-secrets", [] { return std::string(); }},
        {"writes-proc-sys", [] { return std::string(); }},
        {"fills-shm", [] { return std::string(); }},
        {"calls-refused", [] { return std::string(); }},
        {"churns", [] { return std::string(); }},
        {"runs-as-root", [] { return std::string(); }},
    };
    // What this machine's sandbox cannot hold back is not checked, and the
    // test says so as it skips at the end.
    std::string filter, noFilter, notChecked;
    const bool filtered = sandbox::seccompFilter(filter, noFilter);
    const std::string expected = transcriptOf(input);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.act);
        if (std::string(c.act) == "forks-200" &&
            bound.find("no process bound") != std::string::npos) {
            notChecked += "forks-200 (" + bound + "); ";
            continue;
        }
        if (std::string(c.act) == "calls-refused" && !filtered) {
            notChecked += "calls-refused (no seccomp filter: " + noFilter + "); ";
            continue;
        }
        sandbox::Jail jail(sandbox::Settings{}, {program});
        std::string error;
        ASSERT_TRUE(jail.ready(error)) << error;
        {
            Jailed run(jail, {program, c.act}, scratch + "/run");
            run.type(input);
            run.finish();
            EXPECT_EQ(run.out(), expected) << run.err();
            EXPECT_TRUE(jail.processes().empty());
        }
        EXPECT_EQ(c.leftOnHost(), "");
    }
    EXPECT_EQ(kill(marker, 0), 0) << "the marker process was not there to be found";
    kill(marker, SIGKILL);
    waitpid(marker, nullptr, 0);
    close(listener);
    close(session);
    unsetenv("HASHTABLE_SANDBOX_SECRET");
    if (!notChecked.empty()) GTEST_SKIP() << "not checked here: " << notChecked;
}

TEST_F(Sandbox, memoryIsBoundForTheWholeRun) {
    sandbox::Settings settings;
    if (sandbox::describe(settings).find("for the whole run") == std::string::npos)
        GTEST_SKIP() << "no memory cgroup here: " << sandbox::describe(settings);
    settings.limits.memoryBytes = 256ULL << 20;
    std::string error;
    {
        // A run's memory group bounds its memory, and swap with it (v2: no
        // swap; v1, with swap accounting: memory and swap together), whether
        // or not this machine has any swap.
        sandbox::Jail jail(settings, {program});
        ASSERT_TRUE(jail.ready(error)) << error;
        Jailed run(jail, {program, "right"});
        std::vector<pid_t> pids;
        for (int wait = 0; wait < 100 && (pids = jail.processes()).empty(); ++wait) usleep(20000);
        ASSERT_FALSE(pids.empty());
        const std::string groups = readAll("/proc/" + std::to_string(pids.front()) + "/cgroup");
        const std::string bound = std::to_string(256 << 20) + "\n";
        const std::size_t v1 = groups.find(":memory:/");
        if (groups.rfind("0::/", 0) == 0 && groups.find('\n') == groups.size() - 1) {
            const std::string dir = "/sys/fs/cgroup" + groups.substr(3, groups.size() - 4);
            EXPECT_EQ(readAll(dir + "/memory.max"), bound) << dir;
            EXPECT_EQ(readAll(dir + "/memory.swap.max"), "0\n") << dir;
        } else if (v1 != std::string::npos) {
            const std::size_t from = v1 + 8, end = groups.find('\n', from);
            const std::string dir = "/sys/fs/cgroup/memory" + groups.substr(from, end - from);
            EXPECT_EQ(readAll(dir + "/memory.limit_in_bytes"), bound) << dir;
            if (exists(dir + "/memory.memsw.limit_in_bytes")) {
                EXPECT_EQ(readAll(dir + "/memory.memsw.limit_in_bytes"), bound) << dir;
            }
        }
        run.type(input);
        run.finish();
        EXPECT_EQ(run.out(), transcriptOf(input)) << run.err();
    }
    sandbox::Jail jail(settings, {program});
    ASSERT_TRUE(jail.ready(error)) << error;
    {
        Jailed run(jail, {program, "eats-memory", "256"});
        run.type(input);
        run.finish();
        EXPECT_EQ(run.out(), transcriptOf(input)) << run.err();
    }
    EXPECT_TRUE(jail.outOfMemory());
}

TEST_F(Sandbox, killAllEndsEveryProcessOfARunStillGoing) {
    sandbox::Jail jail(sandbox::Settings{}, {program});
    std::string error;
    ASSERT_TRUE(jail.ready(error)) << error;
    Jailed run(jail, {program, "lingers"});
    // It waits at the size prompt, its straggler asleep in a session of its own.
    ASSERT_TRUE(run.waitFor("(M): "));
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (processesWith("hashtable-sandbox-lingerer " + tag).empty() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(processesWith("hashtable-sandbox-lingerer " + tag).empty());
    EXPECT_EQ(jail.processes().size(), 2u);
    jail.killAll();
    EXPECT_TRUE(jail.processes().empty());
    EXPECT_TRUE(processesWith("hashtable-sandbox-lingerer " + tag).empty());
    run.finish();
}

TEST_F(Sandbox, processesAreTheProgramsOwnAndCpuCountsThem) {
    sandbox::Jail jail(sandbox::Settings{}, {program});
    std::string error;
    ASSERT_TRUE(jail.ready(error)) << error;
    Jailed run(jail, {program, "spins"});
    ASSERT_TRUE(run.waitFor("(M): "));
    // The program alone, not bwrap (outside or inside).
    const std::vector<pid_t> pids = jail.processes();
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_NE(pids[0], run.pid());
    std::string line = readAll("/proc/" + std::to_string(pids[0]) + "/cmdline");
    EXPECT_EQ(line, program + '\0' + "spins" + '\0');
    EXPECT_GE(jail.cpuSeconds(), 0.3);
    EXPECT_LT(jail.cpuSeconds(), 2.0);
    run.type(input);
    run.finish();
    EXPECT_EQ(run.out(), transcriptOf(input));
}

TEST_F(Sandbox, theWritableFolderIsTheWorkingFolderAndTheOnlyWayOut) {
    const std::string build = scratch + "/build";
    setenv("HOME", (scratch + "/home").c_str(), 1);
    sandbox::Jail jail(sandbox::Settings{}, {program}, build);
    std::string error;
    ASSERT_TRUE(jail.ready(error)) << error;
    {
        Jailed run(jail, {program, "writes-files"});
        run.type(input);
        run.finish();
    }
    const std::string planted = "/hashtable-sandbox-planted." + tag;
    EXPECT_TRUE(exists(build + planted));
    EXPECT_FALSE(exists(scratch + "/home" + planted));
    EXPECT_FALSE(exists(scratch + "/class" + planted));
}

// A file or folder of the grader in a system folder the sandbox shows (an
// installed checker, the teacher's sessions under /usr/share) is there
// empty: neither read, listed nor run. What lies beside it is as it was.
TEST_F(Sandbox, hidesTheGradersFilesInTheSystemFolders) {
    sandbox::Settings settings;
    settings.hidden = {realPath("/usr/bin/env"), realPath("/usr/share/doc")};
    sandbox::Jail jail(settings, {});
    std::string error;
    ASSERT_TRUE(jail.ready(error)) << error;
    Jailed run(jail, {"/bin/sh", "-c",
                      "cat /usr/bin/env >/dev/null 2>&1 && echo read; /usr/bin/env true 2>/dev/null "
                      "&& echo ran; ls /usr/share/doc 2>/dev/null | grep -q . && echo listed; "
                      "cat /usr/bin/true >/dev/null && echo beside"});
    run.finish();
    EXPECT_EQ(run.out(), "beside\n");
}

// Where the program runs as another user than the checker, what it is given
// need not be reachable for that user on the host: a program in a folder of
// mode 0700 still runs, from a copy, and the copy goes with the run.
TEST_F(Sandbox, runsWhatItsUserCouldNotReachOnTheHost) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!sandbox::runsAsOtherUser(sandbox::Settings{}, uid, gid))
        GTEST_SKIP() << "the program runs as the checker's own user here";
    const std::string hidden = scratch + "/hidden";
    ASSERT_EQ(mkdir(hidden.c_str(), 0700), 0);
    const std::string copy = hidden + "/hostile";
    ASSERT_EQ(std::system(("cp '" + program + "' '" + copy + "'").c_str()), 0);
    EXPECT_FALSE(sandbox::reachableFor(copy, uid, gid));
    // The copy is found by what bwrap binds at the program's path, not by
    // the names in /tmp, where other tests' runs stage theirs meanwhile.
    std::string staged;
    {
        sandbox::Jail jail(sandbox::Settings{}, {copy});
        std::string error;
        ASSERT_TRUE(jail.ready(error)) << error;
        const std::vector<std::string> line = jail.command({copy});
        for (std::size_t k = 0; k + 2 < line.size(); ++k)
            if (line[k] == "--ro-bind" && line[k + 2] == copy) staged = line[k + 1];
        ASSERT_FALSE(staged.empty() || staged == copy) << "the program was bound from where it is";
        EXPECT_TRUE(exists(staged));
        Jailed run(jail, {copy, "reads-environment"});
        run.type(input);
        run.finish();
        EXPECT_EQ(run.out(), transcriptOf(input)) << run.err();
    }
    EXPECT_FALSE(exists(staged)) << staged;
    EXPECT_FALSE(exists(staged.substr(0, staged.rfind('/')))) << staged;
    glob_t left{};
    EXPECT_NE(glob((sandbox::hostFolder() + "/staged.*").c_str(), 0, nullptr, &left), 0)
        << left.gl_pathv[0];
    globfree(&left);
}

// What a run is given to read is bound read-only: a file that anyone may
// write on the host stays as it was.
TEST_F(Sandbox, whatItIsGivenToReadStaysUnwritten) {
    const std::string given = scratch + "/class/notes.txt";
    std::ofstream(given) << "as it was\n";
    ASSERT_EQ(chmod(given.c_str(), 0666), 0);
    {
        sandbox::Jail jail(sandbox::Settings{}, {program, given});
        std::string error;
        ASSERT_TRUE(jail.ready(error)) << error;
        Jailed run(jail, {program, "writes-given", given});
        run.type(input);
        run.finish();
        EXPECT_EQ(run.out(), transcriptOf(input)) << run.err();
    }
    EXPECT_EQ(readAll(given), "as it was\n");
}

TEST_F(Sandbox, theProgramCannotReachTheCheckersTerminal) {
    // A checker with a terminal of its own: a session led by a child of this
    // test, with a pseudo-terminal as its controlling terminal.
    const pid_t checker = fork();
    if (checker == 0) {
        setsid();
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(2);
        if (open(ptsname(master), O_RDWR) < 0 || open("/dev/tty", O_RDWR) < 0) _exit(2);
        int held = 3;  // the sandbox could not be made
        {
            sandbox::Jail jail(sandbox::Settings{}, {program});
            std::string error;
            if (jail.ready(error)) {
                Jailed run(jail, {program, "opens-terminal"});
                run.type(input);
                run.finish();
                held = run.out() == transcriptOf(input) ? 0 : 1;
            }
        }  // the run's group is removed here, before the exit
        _exit(held);
    }
    int status = 0;
    ASSERT_EQ(waitpid(checker, &status, 0), checker);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no terminal can be made here for the test";
    EXPECT_NE(WEXITSTATUS(status), 3) << "the sandbox could not be made";
    EXPECT_NE(WEXITSTATUS(status), 1) << "the program opened the checker's terminal";
}

// Once a signal asked the checker to stop, no sandbox is made, and the
// reason names the signal. The refusal lasts for the rest of the process, so
// it is asked for in a child of the test's own.
TEST_F(Sandbox, noRunStartsOnceTheCheckerIsAskedToStop) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sandbox::refuseRuns(SIGTERM);
        sandbox::Jail jail(sandbox::Settings{}, {program});
        std::string error;
        const bool refused = !jail.ready(error) && error == "the checker was stopped by SIGTERM";
        if (!refused) std::fprintf(stderr, "ready after the stop: %s\n", error.c_str());
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(Sandbox, aRunThatCannotBePreparedSaysWhy) {
    sandbox::Jail jail(sandbox::Settings{}, {"relative/path"});
    std::string error;
    EXPECT_FALSE(jail.ready(error));
    EXPECT_NE(error.find("absolute"), std::string::npos) << error;
}

}  // namespace
