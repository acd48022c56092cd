// Runs a candidate program on one session the way a person at a terminal
// would: each input line is written only once the candidate's output has come
// as far as the reference's did when it read that line. Output goes to a pipe
// and is compared as it arrives; the run stops at the first difference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/expected.h"
#include "run/limits.h"
#include "run/output_tail.h"
#include "run/sandbox.h"

namespace checker {

struct Program {
    std::string path;               // resolved: holds a '/'
    std::vector<std::string> argv;  // argv[0] is the name the user gave
    // What a sandboxed run must see of the host, read-only: the program
    // itself and, for a script, its source.
    std::vector<std::string> files;
    // The folder it runs in, absolute (a Python folder's own); empty for
    // the checker's own, or in a sandbox its private /tmp.
    std::string workDir;
};

// How a run is made, apart from its bounds (Limits).
struct RunSettings {
    // NAME=VALUE added to the environment of every run, which holds PATH,
    // HOME and LANG=C and nothing else.
    std::vector<std::string> environment;
    // Runs in a sandbox with these settings; none when null.
    const sandbox::Settings* sandbox = nullptr;
    // Without a sandbox, where the checker runs as root: the user and group
    // the program runs as instead (no supplementary groups); 0 for its own.
    uid_t runAsUser = 0;
    gid_t runAsGroup = 0;
};

// What came first in a run: what the judge reads it by.
enum class RunOutcome {
    notStarted,      // `startError` or `startMessage` says why
    waitedForInput,  // seen waiting for input at `waitedAt`, short of the reference's next read
    differs,         // its output first differs from the reference's at `differsAt`
    judgedDone,      // every judged byte matched
    outputCapped,    // it wrote more than the output cap, all of it as the reference's
    timedOut,        // its time limit came, with what it wrote as the reference's
    endedEarly,      // it ended by itself short of the judged part, with no difference
};

// Why the checker stopped the run, when it did so before the program ended
// by itself.
enum class Stop {
    none,
    timeLimit,   // the CPU or the wall time limit (`cpuLimit` says which)
    outputCap,   // more output than the cap
    quiet,       // after a difference it neither wrote nor read for a while
    afterInput,  // after a difference it still ran a grace after its input ended
};

// What the program wrote, as far as the run kept it.
struct RunOutput {
    // Its standard output from byte `gotStart` on: the bytes before it
    // matched the reference and are not kept twice.
    std::string got;
    std::size_t gotStart = 0;
    // After a difference the output is read on, to explain it with the whole
    // transcript: what goes beyond what `got` keeps is in `tail`.
    // `readToEnd`: it was read to its end; `cut`: reading stopped
    // Limits::keptAfterDifference past the reference's length.
    OutputTail tail;
    bool readToEnd = false, cut = false;
    std::uint64_t written = 0;  // every byte it wrote
    std::string errors;         // the first Limits::errorsKept bytes of its standard error
    bool errorsCut = false;     // and there was more
};

// What was typed to it.
struct RunInput {
    std::size_t linesSent = 0;
    // How many had been sent at the first difference: after it, the rest is
    // given at once to see how the run ends.
    std::size_t linesBeforeDifference = 0;
};

// How its output compared with the reference's as it came. More than one
// may hold, as when a run that waited then differs with the rest of its
// input at once.
struct RunComparison {
    bool differs = false;
    std::size_t differsAt = 0;  // first byte that differs from the reference
    // Seen waiting in a read of its input while its output was short of the
    // reference's next read: how much it had written then. The rest of the
    // input was then given at once and closed, and `differs`, `judgedDone`
    // and the rest tell how the transcript went on.
    bool waitedForInput = false;
    std::size_t waitedAt = 0;
    bool judgedDone = false;  // every judged byte matched
};

// How the candidate's own process ended by itself, perhaps only after the
// checker had stopped the run: `exitStatus` or `signal` say how.
struct RunEnd {
    bool ended = false;
    int exitStatus = -1;
    int signal = 0;  // the signal that ended it, 0 if none
};

// The time the run took and was given.
struct RunTimes {
    double cpuSeconds = 0, wallSeconds = 0;
    double cpuBudget = 0;  // the CPU seconds the run was given
    // At a time limit: how long since its last output, in wall time and, at
    // the CPU limit, in CPU time (which does not depend on the load).
    double quietSeconds = 0, quietCpuSeconds = 0;
};

// What a run measured: what came first, why the checker stopped it, and the
// facts behind them.
struct Run {
    RunOutcome outcome = RunOutcome::notStarted;
    Stop stop = Stop::none;
    bool cpuLimit = false;         // the limit reached was CPU time, not wall time
    bool waitingForInput = false;  // asleep when the time limit came
    int startError = 0;            // errno of a failed start
    std::string startMessage;      // what went wrong, where errno does not say it
    RunOutput output;
    RunInput input;
    RunComparison compared;
    RunEnd end;
    RunTimes times;
};

// The candidate's bytes from `from` up to `to` (or its end): the part that
// matched the reference is read from there.
std::string gotText(const Expected& expected, const Run& run, std::size_t from,
                    std::size_t to = std::string::npos);
// How many bytes of the candidate's output are known.
std::size_t gotSize(const Run& run);

// What came first in a started run, from its facts and its stop.
RunOutcome outcomeOf(const Run& run);

// The environment of a run without a sandbox: PATH and HOME as the checker
// has them (PATH /usr/local/bin:/usr/bin:/bin and HOME / where unset),
// LANG=C, then each NAME=VALUE of `extra`, which replaces one of the same
// NAME. A sandbox sets the same names, with its own PATH and HOME.
std::vector<std::string> runEnvironment(const std::vector<std::string>& extra);

// Finds PROGRAM as a shell would (a name without '/' on PATH); empty when it
// is not an executable file.
std::string resolveProgram(const std::string& name);

// The CPU seconds a run of the session gets: Limits::cpuBudget of its
// reference transcript.
double cpuBudget(const Limits& limits, const Expected& expected);

Run runCandidate(const Program& program, const Expected& expected, const Limits& limits,
                 const RunSettings& settings = {});

}  // namespace checker
