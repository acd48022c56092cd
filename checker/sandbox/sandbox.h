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

namespace sandbox {

struct Settings {
    std::uint64_t tmpBytes = 64ULL << 20;   // the private /tmp
    std::uint64_t fileBytes = 16ULL << 20;  // largest file a run may write
    int processes = 64;                     // processes and threads of one run
};

// Whether a sandbox can be made on this machine (bwrap found, namespaces
// allowed); when not, `why` says what to install, or to pass --no-sandbox.
bool available(std::string& why);

// The limits in force and the process bound that holds on this machine, in
// one line for the report: "no network, ..., at most 64 processes (pids
// cgroup)".
std::string describe(const Settings& settings);

// One sandboxed run: a candidate's session or a compile. Made before the fork,
// ended by its destructor, which kills every process of the run and removes
// what the run was given.
class Run {
   public:
    // `readOnly`: host paths the program sees at the same path, read-only (the
    // built program, a script). `writable`: a host folder seen read-write at
    // the same path (a compile's build folder); empty for none.
    Run(const Settings& settings, std::vector<std::string> readOnly, std::string writable = "");
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // False, with `error` set, when the run could not be prepared.
    bool ready(std::string& error) const;
    // The command line that runs `argv` (argv[0] an absolute path) inside the
    // sandbox: bwrap, its options, then argv.
    std::vector<std::string> command(const std::vector<std::string>& argv) const;
    // In the forked child, just before exec: joins the run's process bound
    // and sets the limits that the kernel keeps. Async-signal-safe.
    void enterFromChild() const noexcept;
    // The processes of the run now, as this checker sees their pids.
    std::vector<pid_t> processes() const;
    // CPU seconds (user and system) used so far by every process of the run,
    // those that ended included.
    double cpuSeconds() const;
    // Kills every process of the run, wherever it went (setsid, double fork).
    void killAll();

   private:
    struct State;
    State* state_;
};

}  // namespace sandbox
