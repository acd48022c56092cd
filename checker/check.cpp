/*
 * Runs the program once, turns the raw run into a verdict, and builds page data when that verdict
 * is not a pass.
 */
#include "check.h"

#include <cerrno>

#include "html/page_detail.h"
#include "verdict.h"

bool checkSession(const Program& program, const Session& session, const Expected& expected,
                  const CheckOptions& options, SessionResult& result, int& startError) {
    const Run run = runCandidate(program, expected, options.limits);
    if (!run.started) {
        // A failed start without an errno becomes EINVAL, so false never comes with an error of 0.
        startError = run.startError != 0 ? run.startError : EINVAL;
        return false;
    }
    result.session = session;
    result.verdict = judge(session, expected, run, options.limits);
    result.page.reset();
    if (options.pages && result.verdict.outcome != Outcome::passed)
        result.page = pageDetailFor(session, expected, run, result.verdict);
    return true;
}
