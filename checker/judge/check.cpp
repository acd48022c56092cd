/*
 * Runs the program once, judges the outcome against the reference, and lets the observer record a
 * failure while the run is still alive.
 */
#include "judge/check.h"

#include <cerrno>

#include "base/timings.h"
#include "judge/verdict.h"

namespace checker {

bool checkSession(const Program& program, const Session& session, const Expected& expected,
                  const CheckOptions& options, SessionResult& result, int& startError) {
    const timings::Timer timer(timings::Phase::sessions);
    const Run run = runCandidate(program, expected, options.limits, options.run);
    if (run.outcome == RunOutcome::notStarted) {
        // EINVAL covers a run that reports no errno, so a false return never comes with a zero
        // error.
        startError = run.startError != 0 ? run.startError : EINVAL;
        return false;
    }
    result.session = session;
    {
        const timings::Timer judging(timings::Phase::judging);
        result.verdict = judge(session, expected, run, options.limits);
    }
    // Clears a reused result, so that a passed session carries no recording.
    result.recording.reset();
    if (options.observer && result.verdict.outcome != Outcome::passed) {
        const timings::Timer recording(timings::Phase::recording);
        result.recording = options.observer->failedRun(session, expected, run, result.verdict);
    }
    return true;
}

}  // namespace checker
