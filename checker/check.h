// One session of one program: run it, judge it, and keep what the report
// and the pages need. The one place where a run becomes a result.
#pragma once

#include <string>

#include "candidate.h"
#include "reference.h"
#include "report.h"

struct CheckOptions {
    Limits limits;
    bool pages = false;  // keep what an HTML page draws of a failure
};

// Runs `program` on `session`, whose reference is `expected`. False, with
// `startError` set to an errno, when the program could not be started at all.
bool checkSession(const Program& program, const Session& session, const Expected& expected,
                  const CheckOptions& options, SessionResult& result, int& startError);
