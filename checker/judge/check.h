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

// Runs `program` on `session`, whose reference is `expected`. False, with
// `startError` set to an errno, when the program could not be started at all.
bool checkSession(const Program& program, const Session& session, const Expected& expected,
                  const CheckOptions& options, SessionResult& result, int& startError);

}  // namespace checker
