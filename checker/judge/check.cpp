#include "judge/check.h"

#include <cerrno>

#include "base/timings.h"
#include "judge/hints.h"
#include "judge/verdict.h"

namespace checker {

void tellReadingAhead(const Program& program, const Expected& expected, const Run& run,
                      const Limits& limits, const RunSettings& settings, Verdict& verdict) {
    if (verdict.hintId != notFlushedHint().id || !run.waitedForInput) return;
    // It waits where the reference read the last line typed: all the
    // reference wrote before that read, its prompt included, is out, and
    // nothing after it. Elsewhere a prompt may be held in its buffer until
    // a line end, which typing ahead would show the same way.
    std::size_t typed = 0;
    while (typed < expected.gates.size() && expected.gates[typed] <= run.waitedAt) ++typed;
    if (typed == 0 || expected.gates[typed - 1] != run.waitedAt) return;
    Expected ahead = expected;
    for (std::size_t k = ahead.gates.size(); k-- > 1;) ahead.gates[k] = ahead.gates[k - 1];
    const Run probe = runCandidate(program, ahead, limits, settings);
    if (probe.outcome == RunOutcome::notStarted || probe.differs) return;
    if (probe.waitedForInput && probe.waitedAt <= run.waitedAt) return;
    if (probe.stop == Stop::timeLimit && gotSize(probe) <= run.waitedAt) return;
    const Hint hint = readsAheadHint();
    verdict.hintId = hint.id;
    verdict.hint = hint.text;
    verdict.explanations = {{{hint.id}, {}, false, hint.id}};
}

bool checkSession(const Program& program, const Session& session, const Expected& expected,
                  const CheckOptions& options, SessionResult& result, int& startError) {
    const timings::Timer timer(timings::Phase::sessions);
    const Run run = runCandidate(program, expected, options.limits, options.run);
    if (run.outcome == RunOutcome::notStarted) {
        startError = run.startError != 0 ? run.startError : EINVAL;
        return false;
    }
    result.session = session;
    {
        const timings::Timer judging(timings::Phase::judging);
        result.verdict = judge(session, expected, run, options.limits);
    }
    tellReadingAhead(program, expected, run, options.limits, options.run, result.verdict);
    result.recording.reset();
    if (options.observer && result.verdict.outcome != Outcome::passed) {
        const timings::Timer recording(timings::Phase::recording);
        result.recording = options.observer->failedRun(session, expected, run, result.verdict);
    }
    return true;
}

}  // namespace checker
