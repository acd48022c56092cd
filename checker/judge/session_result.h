// What the judging of one session leaves for the reports and the pages.
#pragma once

#include <memory>

#include "judge/session_observer.h"
#include "judge/verdict.h"
#include "run/expected.h"

namespace checker {

struct Shrunk;  // the smallest input found that shows a failure (judge/shrink.h)

struct SessionResult {
    Session session;
    Verdict verdict;
    // What the run's observer kept of a failure; none without an observer.
    std::shared_ptr<const Recording> recording;
    // Where the session leads a block that was shrunk.
    std::shared_ptr<const Shrunk> smallest = nullptr;
};

}  // namespace checker
