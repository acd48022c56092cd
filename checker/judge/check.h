// One session of one program: run it, judge it, and keep what the report
// and the pages need. The one place where a run becomes a result.
#pragma once

#include <string>

#include "judge/reference.h"
#include "judge/session_observer.h"
#include "judge/session_result.h"
#include "run/candidate.h"

namespace checker {

struct CheckOptions {
    Limits limits;
    RunSettings run;  // the environment, the sandbox, the user
    // Told of every failed run, for what a page draws of it; none when null.
    const SessionObserver* observer = nullptr;
};

// Where `verdict` says the prompts are not on the output when the program
// reads, but it waited just where the reference reads a line it was given
// (its prompt out, nothing after it), runs it once more with each line typed
// one line ahead of the reference: where its output then goes on past the
// place where it waited, it reads ahead, and the verdict says so instead.
void tellReadingAhead(const Program& program, const Expected& expected, const Run& run,
                      const Limits& limits, const RunSettings& settings, Verdict& verdict);

// Runs `program` on `session`, whose reference is `expected`. False, with
// `startError` set to an errno, when the program could not be started at all.
bool checkSession(const Program& program, const Session& session, const Expected& expected,
                  const CheckOptions& options, SessionResult& result, int& startError);

}  // namespace checker
