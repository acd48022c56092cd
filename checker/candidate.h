// Runs a candidate program on one session the way a person at a terminal
// would: each input line is written only once the candidate's output has come
// as far as the reference's did when it read that line. Output goes to a pipe
// and is compared as it arrives; the run stops at the first difference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reference.h"

struct Program {
    std::string path;               // resolved: holds a '/'
    std::vector<std::string> argv;  // argv[0] is the name the user gave
};

struct Limits {
    double seconds = 5;                      // wall time of one run
    std::uint64_t memoryBytes = 2ULL << 30;  // address space; 0 for none
    double graceSeconds = 0.5;               // after the judged part ends
};

struct Run {
    bool started = false;
    int startError = 0;         // errno of a failed start
    std::string got;            // what the candidate wrote, as far as it is kept
    std::uint64_t written = 0;  // every byte it wrote
    std::size_t linesSent = 0;
    bool differs = false;
    std::size_t differsAt = 0;  // first byte that differs from the reference
    bool timedOut = false;
    bool waitingForInput = false;  // asleep when the time limit came
    bool outputCapped = false;
    bool judgedDone = false;      // every judged byte matched
    bool stoppedInGrace = false;  // still running when the grace after that ran out
    bool ended = false;           // the candidate's own process ended by itself
    int exitStatus = -1;
    int signal = 0;  // the signal that ended it, 0 if none
};

// Finds PROGRAM as a shell would (a name without '/' on PATH); empty when it
// is not an executable file.
std::string resolveProgram(const std::string& name);

// The output cap for a session: a few times the reference's transcript.
std::uint64_t outputCap(const Expected& expected);

Run runCandidate(const Program& program, const Expected& expected, const Limits& limits);
