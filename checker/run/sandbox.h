// Runs other people's programs with bubblewrap, in namespaces of their own:
// no network, the system folders read-only, a private size-limited /tmp that
// is also HOME and the working folder, the run's own files read-only and
// nothing else of the host, a pid namespace that ends with the run, and a
// bound on processes. It is not a virtual machine: a kernel flaw is out of
// its reach.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run/limits.h"

namespace checker::sandbox {

// The uid (and gid) that programs and compiles run as when the checker runs
// as root: nobody's, which owns nothing on the host.
const uid_t defaultUser = 65534;

struct Settings {
    // The bounds of a sandboxed run: its processes, file size, /tmp and
    // memory (the rest are the runner's).
    Limits limits;
    // Who the program runs as when the checker runs as root; never root.
    uid_t user = defaultUser;
    // NAME=VALUE added to PATH, HOME and LANG=C, the rest of a run's environment.
    std::vector<std::string> environment;
    // Files and folders of the grader no program may read (the teacher's
    // sessions and points), besides graderFiles(): where one lies in a
    // folder the sandbox shows, an empty, unreadable one stands in its place.
    std::vector<std::string> hidden;
    // Whether the system call filter is set (--no-seccomp: not).
    bool seccomp = true;
    // Whether a cell counts its runs' CPU time by its reaper's trace even
    // where a cgroup counts it: the count of a machine without one, so that
    // tests reach it as root too.
    bool traceCpu = false;
};

// Whether the system call filter can be made here; when not, `why` says
// why (built without libseccomp).
bool filterAvailable(std::string& why);

// The grader's own files, which no program it runs may read or run: the
// checker's executable and the programs installed beside it (the
// reference among them), but for the sandbox's agent, which holds nothing
// of the grader. Real paths.
std::vector<std::string> graderFiles();

// Whether a sandbox can be made on this machine (bwrap found, namespaces
// allowed): tried once, on bwrap itself, and remembered. When not, `why`
// says what failed and what to install, or to pass --no-sandbox.
bool available(std::string& why);

// The limits in force and the process bound that holds on this machine, in
// one line for the report: "no network, ..., at most 64 processes (pids
// cgroup v1)"; where no bound can be made, "..., no process bound (...)".
std::string describe(const Settings& settings);

// Where the checker runs as root, the uid and gid its sandboxed programs run
// as instead (settings.user and its group): true, with them set. False where
// they run as the checker's own user. A folder a run writes into must be
// theirs.
bool runsAsOtherUser(const Settings& settings, uid_t& uid, gid_t& gid);

// The uid and gid that `user` runs with: its own group where the host
// knows it, else the gid of the same number.
gid_t groupOf(uid_t user);

// In a forked or spawned child, before exec: drops every supplementary group and
// becomes `uid` and `gid` for good, and dies with its parent. For a program
// run without a sandbox by a checker that is root. Async-signal-safe; false
// when the kernel refused.
bool becomeUserFromChild(uid_t uid, gid_t gid) noexcept;

// One sandboxed run: a candidate's session or a compile. Made before the fork,
// ended by its destructor, which kills every process of the run and removes
// what the run was given.
class Jail {
   public:
    // `readOnly`: absolute host paths the program sees at the same path,
    // read-only (the built program, a script). `writable`: an absolute host
    // folder seen read-write at the same path, and then the working folder (a
    // compile's build folder); empty for none, and the working folder is the
    // private /tmp. `workingFolder`, where given, is the working folder
    // instead: one of those paths, or below one (a script's own folder).
    // `helpers`: processes of the sandbox's own beyond bwrap's, which the
    // process bound leaves room for (a cell's reaper of each run).
    Jail(const Settings& settings, std::vector<std::string> readOnly, std::string writable = "",
        std::string workingFolder = "", int helpers = 0);
    ~Jail();
    Jail(const Jail&) = delete;
    Jail& operator=(const Jail&) = delete;

    // False, with `error` set, when the run could not be prepared.
    bool ready(std::string& error) const;
    // Makes the sandbox the home of a cell's agent rather than of one
    // program: bwrap starts it as the first process of the namespaces, with
    // no reaper of its own, `agent` (a host path, bound read-only at
    // `agentPath`) and `control`, a descriptor kept open across exec. Before
    // command(). False, with `error` set, where the agent's filter cannot be
    // made.
    bool hostAgent(const std::string& agent, const std::string& agentPath, int control,
                   std::string& error);
    // The descriptor of the system call filter (bwrap sets it on the
    // program); -1 for none. For a cell's agent, the filter's two parts: the
    // agent part, agentFilterPart() instructions, which the agent sets on
    // itself, then the run part, which it adds to each program.
    int filterDescriptor() const;
    unsigned long agentFilterPart() const;
    // Whether a memory cgroup bounds the whole run.
    bool boundsMemory() const;
    // The command line that runs `argv` (argv[0] an absolute path) inside the
    // sandbox: bwrap (argv[0], an absolute path), its options, then argv.
    // bwrap ends with the program's exit status, or 128 + N when signal N
    // ended it.
    std::vector<std::string> command(const std::vector<std::string>& argv) const;
    // In the child (forked or spawned), just before exec of command(): joins
    // the run's control group, sets the file size and core limits and makes
    // every descriptor from 3 up close at exec. Descriptors 0, 1 and 2 are
    // left to the caller. Async-signal-safe and writes no memory of the
    // checker's; ends the child (status 126) when the group refused it.
    void enterFromChild() const noexcept;
    // The environment bwrap is to be started with (execve's envp): that of
    // the sandbox.
    char* const* environment() const;
    // The program's processes now, as this checker sees their pids: bwrap's
    // own and a cell's (its agent, the reaper of each run) are left out. Empty until bwrap has started the program.
    std::vector<pid_t> processes() const;
    // CPU seconds (user and system) used so far by every process of the run,
    // those that ended included (with a control group, bwrap's few
    // milliseconds too). It never goes back.
    double cpuSeconds() const;
    // Whether a control group counts the CPU time of the whole run.
    bool countsCpu() const;
    // Kills every process of the run, wherever it went (setsid, double
    // fork), and waits up to a second for them to be gone.
    void killAll();
    // Whether the kernel killed a process of the run for want of memory
    // (the run's memory bound); false where no memory cgroup bounds it.
    bool outOfMemory() const;

   private:
    struct State;
    State* state_;
};

}  // namespace checker::sandbox
