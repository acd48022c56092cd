// What a layer above the judge keeps of a failed run while its transcripts
// are still at hand, for instance what a page draws of it. The judge calls
// the observer it is given and keeps what that returns with the session's
// result, without knowing what it holds.
#pragma once

#include <memory>

#include "judge/verdict.h"
#include "run/candidate.h"
#include "run/expected.h"

namespace checker {

// What an observer kept of one run; only the observer's own layer reads it.
struct Recording {
    virtual ~Recording() = default;
};

class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    // Called once for each failed run, the smallest inputs' included.
    virtual std::shared_ptr<const Recording> failedRun(const Session& session,
                                                       const Expected& expected, const Run& run,
                                                       const Verdict& verdict) const = 0;
};

}  // namespace checker
