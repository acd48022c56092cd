// Every bound this checker sets on other people's programs and on the
// submissions it builds, each default stated here once: what one run may
// take (CPU, wall time, memory, output, the standard error kept), what its
// sandbox allows (processes, file size, the private /tmp), what a submission
// may hold and its build may take, and what one student's sessions and the
// search for a smallest input may spend. Filled once from the command line;
// the runner, the sandbox, the builds, the copy and the reports read them
// from here. Each field has its row in limitTable() (limit_table.h): its
// option, its help, what the manual says of it and its place in the regrade
// key. How a run is made apart from its bounds (environment, user, sandbox)
// is not here: see RunSettings and sandbox::Settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace checker {

// A CPU limit below this is shorter than the start of most programs, and its
// verdicts would change from one run to the next: --time-limit refuses it.
const double shortestCpuSeconds = 0.1;

// What a submission may hold: more files or bytes than this, or folders
// deeper, are refused before anything is copied past them. Its fingerprints
// read its files within the same bounds.
struct CopyLimits {
    std::size_t files = 1000;
    std::uint64_t bytes = 50ULL << 20;
    int depth = 32;  // a submission has a few levels
    // Its ignore file (left_out.h) past this is not read: it names a few folders.
    std::uint64_t ignoreFileBytes = 64 << 10;
};

// What one block's search for its smallest input may spend. The run bound
// is what normally ends it, so that the same program and session give the
// same input whatever the machine's load; the times are a safety stop for
// programs that are slow on every input, and the result says when one was
// reached.
struct ShrinkBudget {
    std::size_t runs = 200;  // runs of the program, at most
    // --shrink-time: CPU time of the program over all those runs, each run's
    // counted beyond the program's start (the least a run of it took), so
    // that an interpreter slow to start gets as many runs as a compiled one.
    double seconds = 1;
    // Wall time over all those runs, this many times `seconds`: a program
    // that sleeps uses no CPU.
    double wallFactor = 10;
    // A run that would get less CPU time than this is not started: it could
    // not show anything.
    double shortestRunSeconds = 0.05;
    double wallSeconds() const { return wallFactor * seconds; }
};

struct Limits {
    // CPU time of one run, user and system (--time-limit), for a transcript
    // of up to `mibPerCpuLimit` MiB; a larger one gets it once for every that
    // many MiB, about 0.2 s of CPU per MiB at the default of 5 s. The long
    // session (335 MiB) then gets 70 s: more than six times the most that a
    // textbook solution (iostream, std::endl after every line) and a Python
    // one (print with flush=True) took on it, 10.5 s, with every processor
    // of the machine busy.
    double cpuSeconds = 5;
    double mibPerCpuLimit = 24;
    // Wall time of a run: this many times its CPU budget plus these seconds,
    // against programs that sleep.
    double wallFactor = 3;
    double wallExtraSeconds = 1;
    // Memory (--memory-limit): the address space of each process, and in a
    // sandbox with a memory cgroup the whole run, tmpfs writes included; a
    // compile gets the same. 0 for none.
    std::uint64_t memoryBytes = 2ULL << 30;
    // Output before a difference: at most this many times the reference's
    // transcript plus these bytes.
    std::uint64_t outputCapFactor = 4;
    std::uint64_t outputCapExtraBytes = 64 << 10;
    // After the first difference the output is read on up to this far past
    // the reference's length, and kept this far past the difference; the
    // rest is hashed (OutputTail), to compare whole transcripts without
    // holding them.
    std::size_t keptAfterDifference = 16 << 20;
    // What is kept of a run's standard error; the reports say so when more
    // was cut.
    std::size_t errorsKept = 4 << 10;
    // How long a program may take to read the rest of its input once its
    // judged part is complete, and to end once its input ended after a
    // difference.
    double graceSeconds = 0.5;
    // After a difference, a run that neither writes nor reads for this long
    // is stopped there.
    double quietAfterDifferenceSeconds = 1;
    // After the program's own process ends, children of its may still hold
    // its output open: what they write after this is not read.
    double drainSeconds = 0.1;
    // At a limit the process group gets SIGTERM, then this long before SIGKILL.
    double termSeconds = 0.2;

    // Processes and threads of one sandboxed run.
    int processes = 64;
    // The largest file a sandboxed run may write.
    std::uint64_t fileBytes = 16ULL << 20;
    // The sandbox's private /tmp, and its /dev/shm, each.
    std::uint64_t tmpBytes = 64ULL << 20;
    // The files and folders a run of a cell may make in each of them (each
    // run has a /tmp and a /dev/shm of its own).
    std::uint64_t tmpFiles = 4096;

    // What a submission may hold, and how long its build may take: the wall
    // time of the whole build, and the CPU time of each compiler process.
    CopyLimits copy;
    double buildSeconds = 60;
    // A compile error is shown by its first lines: the first error is there,
    // and what follows it is mostly its consequences. Lines of template
    // errors can be very long; this much of them is enough.
    std::size_t compilerLinesKept = 30;
    std::size_t compilerBytesKept = 16 << 10;

    // Wall time of one student's sessions together (--student-budget); 0 for
    // `studentFactor` times the CPU limit for every session: room for a slow
    // program, while one that hangs in every session holds a worker for a
    // few time limits at most past that.
    double studentSeconds = 0;
    double studentFactor = 4;
    // What finding the smallest input of one failed block may spend.
    ShrinkBudget shrink;

    // The CPU seconds a run on a reference transcript of `transcriptBytes`
    // gets: `cpuSeconds` up to `mibPerCpuLimit` MiB, in proportion beyond.
    double cpuBudget(std::uint64_t transcriptBytes) const;
    // The wall time of a run of `cpuBudget` CPU seconds, and the most CPU
    // seconds a run can be given to end within `wallSeconds`.
    double wallSeconds(double cpuBudget) const;
    double cpuWithin(double wallSeconds) const;
    // The most a program may write before a difference, in bytes.
    std::uint64_t outputCap(std::uint64_t transcriptBytes) const;
    // The wall seconds of one student's `sessions` together.
    double studentBudget(std::size_t sessions) const;
};

// A size as the reports give it: "4 KiB", "64 MiB", else "1000 bytes".
std::string sizeText(std::uint64_t bytes);

}  // namespace checker
