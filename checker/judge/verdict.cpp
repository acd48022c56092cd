#include "judge/verdict.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "base/signal_name.h"
#include "base/text.h"
#include "dialogue_text.h"
#include "judge/hints.h"
#include "judge/statement.h"

namespace checker {

namespace {

// Lines longer than this are cut around the difference.
const std::size_t shownBefore = 60, shownAfter = 40;

// The window of a line that is shown: all of it when short, else the bytes
// around `at`.
struct Window {
    std::size_t from, to;
};
Window windowAround(std::size_t length, std::size_t at) {
    if (length <= shownBefore + shownAfter) return {0, length};
    const std::size_t from = at > shownBefore ? at - shownBefore : 0;
    return {from, std::min(length, at + shownAfter)};
}

// Renders `line` in the window; `caret` receives the column of byte `at`.
std::string shown(const std::string& line, Window window, std::size_t at, std::size_t& caret) {
    const std::size_t to = std::min(window.to, line.size());
    std::string text = window.from > 0 ? "...\"" : "\"";
    caret = std::string::npos;
    for (std::size_t i = window.from; i < to; ++i) {
        if (i == at) caret = text.size();
        text += visibleByte(static_cast<unsigned char>(line[i]));
    }
    if (caret == std::string::npos) caret = text.size();
    text += to < line.size() ? "\"..." : "\"";
    return text;
}

std::string typedLine(const std::string& line) {
    std::string text = line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
    if (text.size() > 40)
        text = text.substr(0, 30) + "... (" + std::to_string(text.size()) + " bytes)";
    return visible(text);
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.1f" : "%.0f", value);
    return text;
}

// "N of M MB", in the unit of `whole`: MB, KB or bytes.
std::string portion(std::uint64_t part, std::uint64_t whole) {
    char text[64];
    if (whole >= 1000000)
        std::snprintf(text, sizeof text, "%.1f of %.1f MB", part / 1e6, whole / 1e6);
    else if (whole >= 1000)
        std::snprintf(text, sizeof text, "%.1f of %.1f KB", part / 1e3, whole / 1e3);
    else
        std::snprintf(text, sizeof text, "%llu of %llu bytes", static_cast<unsigned long long>(part),
                      static_cast<unsigned long long>(whole));
    return text;
}

// A candidate that wrote within the last quarter of its run, or the last
// second of a longer one, was still writing when its time ran out.
double stillWritingSeconds(const Run& run) {
    return std::min(1.0, run.times.wallSeconds / 4);
}

// Why a run met its time limit, as far as the checker saw it. The figures
// are ones the load of the machine does not change, so that a report is
// the same at any -j; the JSON has the measured times.
std::string timeLimitNote(const Run& run, const Expected& expected, const Limits& limits) {
    if (run.waitingForInput)
        return "asleep, not reading its input: stopped at the wall time limit, " +
               seconds(limits.wallSeconds(run.times.cpuBudget)) + " s";
    if (run.times.quietSeconds < stillWritingSeconds(run))
        return "still writing when stopped: " + portion(run.output.written, expected.out.size()) +
               " written, too slow";
    // How long it was quiet moves with the load (a busy checker sees the
    // last output late), so a quiet of half the limit or more is told by
    // that half, which does not move.
    const double limit =
        run.cpuLimit ? run.times.cpuBudget : limits.wallSeconds(run.times.cpuBudget);
    const double quiet = run.cpuLimit ? run.times.quietCpuSeconds : run.times.quietSeconds;
    if (quiet >= limit / 2)
        return "no output for the last " + seconds(limit / 2) +
               " s or more: a loop that does not end";
    return "no output for the last " + seconds(quiet) + " s: a loop that does not end";
}

// How a run went on after its first difference, given the rest of its input.
std::string endingAfterDifference(const Run& run, const Expected& expected,
                                  const Limits& limits) {
    if (run.end.ended && run.end.signal != 0)
        return "then killed by " + signalNameAndMeaning(run.end.signal);
    if (run.end.ended) return "then exit status " + std::to_string(run.end.exitStatus);
    std::ostringstream text;
    switch (run.stop) {
        case Stop::timeLimit:
            return "then stopped at the time limit: " + timeLimitNote(run, expected, limits);
        case Stop::outputCap:
            return "then stopped at the output cap of " +
                   std::to_string(limits.outputCap(expected.out.size())) + " bytes";
        case Stop::quiet:
            return "then stopped: it neither wrote nor read for " +
                   seconds(limits.quietAfterDifferenceSeconds) + " s";
        case Stop::afterInput:
            text << "then still running " << limits.graceSeconds
                 << " s after its input ended; stopped";
            return text.str();
        case Stop::none:
            break;
    }
    return "";
}

}  // namespace

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::passed:
            return "passed";
        case Outcome::wrongOutput:
            return "wrong_output";
        case Outcome::timeLimit:
            return "time_limit";
        case Outcome::crashed:
            return "crashed";
        case Outcome::outputLimit:
            return "output_limit";
    }
    return "";
}

std::optional<Outcome> outcomeNamed(std::string_view name) {
    for (const Outcome outcome : {Outcome::passed, Outcome::wrongOutput, Outcome::timeLimit,
                                  Outcome::crashed, Outcome::outputLimit})
        if (name == outcomeName(outcome)) return outcome;
    return std::nullopt;
}

namespace {

// One run being judged: the verdict as it fills, and the steps that fill it.
struct Judging {
    const Session& session;
    const Expected& expected;
    const Run& run;
    const Limits& limits;
    Verdict verdict;

    std::size_t lineStartOf(std::size_t at) const { return checker::lineStartOf(expected.out, at); }
    // The number of the reference's line that holds byte `at`, from 1.
    std::size_t lineNumberOf(std::size_t at) const {
        const std::size_t lineStart = lineStartOf(at);
        std::size_t lines = 1;
        for (std::size_t i = 0; i < lineStart; ++i) lines += expected.out[i] == '\n';
        return lines;
    }

    void keepRunFacts();
    void showLineAt(std::size_t at, std::size_t known);
    void useHint(const Hint& hint) {
        verdict.decided.hintId = hint.id;
        verdict.decided.hint = hint.text;
    }
    void explain(std::size_t at);
    std::string ending(const std::string& when) const;
    void waitedForInput();
    void differs();
    void judgedDone();
    void endedEarly();
};

// What the verdict keeps of the run whatever it says, and the lines typed.
void Judging::keepRunFacts() {
    verdict.measured.errors = run.output.errors;
    verdict.measured.errorsCut = run.output.errorsCut;
    verdict.measured.cpuSeconds = run.times.cpuSeconds;
    verdict.measured.wallSeconds = run.times.wallSeconds;
    verdict.measured.cpuBudget = run.times.cpuBudget;
    // Where the program waited, only the lines typed before count as typed.
    std::size_t typed =
        run.compared.differs ? run.input.linesBeforeDifference : run.input.linesSent;
    if (run.compared.waitedForInput) {
        typed = 0;
        while (typed < expected.gates.size() && expected.gates[typed] <= run.compared.waitedAt)
            ++typed;
        typed = std::min(typed, run.input.linesSent);
    }
    for (std::size_t i = 0; i < typed; ++i) {
        verdict.shown.typed.push_back(typedLine(expected.lines[i]));
        verdict.shown.typedRaw.push_back(expected.lines[i]);
    }
}

// Shows the line of byte `at`, the candidate's as far as `known`.
void Judging::showLineAt(std::size_t at, std::size_t known) {
    const std::size_t lineStart = lineStartOf(at);
    verdict.shown.line = lineNumberOf(at);
    verdict.decided.lineKind = lineKindAt(expected.out, at);
    verdict.shown.expectedLine = lineFrom(expected.out, lineStart);
    verdict.shown.gotLine = lineFrom(gotText(expected, run, lineStart, known), 0);
    verdict.shown.column = at - lineStart;
    // The same window for both lines, so that the caret stands in both.
    const Window window =
        windowAround(std::max(verdict.shown.expectedLine.size(), verdict.shown.gotLine.size()),
                     verdict.shown.column);
    verdict.shown.expected =
        shown(verdict.shown.expectedLine, window, verdict.shown.column, verdict.shown.caret);
    std::size_t caret;
    verdict.shown.got = shown(verdict.shown.gotLine, window, verdict.shown.column, caret);
}

// The mistakes whose model prints the whole transcript, whose first
// difference is at byte `at`; else what the transcript shows there.
void Judging::explain(std::size_t at) {
    verdict.decided.departure = at;
    const std::size_t lineStart = lineStartOf(at);
    FirstDifference difference;
    difference.kind = lineKindAt(expected.out, at);
    difference.expectedLine = lineFrom(expected.out, lineStart);
    difference.gotLine = lineFrom(gotText(expected, run, lineStart, gotSize(run)), 0);
    difference.column = at - lineStart;
    const Transcript transcript = transcriptOf(expected, run);
    verdict.decided.explanations = explanationsFor(session, expected, transcript, at, difference);
    useHint(hintOf(verdict.decided.explanations));
    const Statement statement = statementFor(session, expected, transcript, at, difference);
    verdict.decided.statement = statement.text;
    verdict.decided.statementKey = statement.key;
}

// How the run ended, `when`, where that was not a plain exit status 0.
std::string Judging::ending(const std::string& when) const {
    if (run.end.signal != 0)
        return "killed by " + signalNameAndMeaning(run.end.signal) + " " + when;
    if (run.end.exitStatus != 0)
        return "exit status " + std::to_string(run.end.exitStatus) + " " + when;
    return std::string();
}

// It waits where the reference first writes more: that is the difference,
// whatever it does with its input given at once.
// Whether the reference's output right up to `at` ends with a whole prompt.
bool endsWithPrompt(const std::string& out, std::size_t at) {
    const std::string_view before = std::string_view(out).substr(0, at);
    for (std::string_view prompt : {text::keyPrompt, text::sizePrompt}) {
        if (before.size() >= prompt.size() &&
            before.substr(before.size() - prompt.size()) == prompt)
            return true;
    }
    return false;
}

void Judging::waitedForInput() {
    verdict.outcome = Outcome::wrongOutput;
    const std::size_t at = run.compared.waitedAt;
    showLineAt(at, at);
    std::size_t gate = expected.out.size();
    for (std::size_t g : expected.gates) {
        if (g > at) {
            gate = g;
            break;
        }
    }
    if (gate == expected.out.size() && expected.endOfInput > at) gate = expected.endOfInput;
    std::string missing = expected.out.substr(at, gate - at);
    std::string shownMissing = visible(missing.substr(0, 60));
    if (missing.size() > 60) shownMissing += "...";
    verdict.decided.note = "waits for input here, while the reference first writes " + shownMissing;
    const bool right =
        run.compared.judgedDone || (expected.strict && !run.compared.differs && run.end.ended &&
                                    gotSize(run) == expected.out.size() && run.end.signal == 0 &&
                                    run.end.exitStatus == expected.status);
    if (right) {
        // Its prompt all out and nothing after it, where the reference goes
        // on without reading: it reads more than the reference before it
        // answers. Else its prompt is held, or not written yet.
        useHint(endsWithPrompt(expected.out, at) ? readsAheadHint() : notFlushedHint());
        verdict.decided.explanations = {
            {{verdict.decided.hintId}, {}, false, verdict.decided.hintId}};
        verdict.decided.onlyWhenTyped = true;
    } else if (run.compared.differs) {
        explain(run.compared.differsAt);
        verdict.decided.note +=
            "; with the rest of its input at once, its transcript first differs "
            "in line " +
            std::to_string(lineNumberOf(run.compared.differsAt));
    }
}

void Judging::differs() {
    verdict.outcome = Outcome::wrongOutput;
    showLineAt(run.compared.differsAt, gotSize(run));
    explain(run.compared.differsAt);
    if (run.compared.differsAt >= expected.out.size())
        verdict.decided.note = "output goes on after the reference's end";
    verdict.shown.ending = endingAfterDifference(run, expected, limits);
}

// Every judged byte matched: a pass, with a note on what came after.
void Judging::judgedDone() {
    const std::string open =
        expected.judged + 1 == expected.out.size() || expected.judged == expected.out.size()
            ? "after its input ended"
            : "after a size the exercise leaves open";
    if (run.stop == Stop::outputCap) {
        verdict.decided.note =
            "went on writing " + open + "; stopped at the output cap (not judged)";
    } else if (run.end.ended) {
        verdict.decided.note = ending(open);
        if (!verdict.decided.note.empty()) verdict.decided.note += " (not judged)";
    }
}

// The candidate ended by itself before the judged part was complete.
void Judging::endedEarly() {
    const std::size_t at = gotSize(run);
    if (expected.strict && at == expected.out.size()) {
        if (run.end.signal == 0 && run.end.exitStatus == expected.status) return;
        verdict.outcome = run.end.signal != 0 ? Outcome::crashed : Outcome::wrongOutput;
        verdict.decided.note =
            ending("at the end") + ", expected exit status " + std::to_string(expected.status);
        return;
    }
    verdict.decided.departure = at;
    for (std::size_t end : expected.probeBoundEnds) {
        if (at == end || at + 1 == end) {
            verdict.decided.note = "ended the run at the probe bound";
            const std::string how = ending("there");
            if (!how.empty()) verdict.decided.note += " (" + how + ")";
            return;
        }
    }
    showLineAt(at, at);
    if (run.end.signal != 0) {
        verdict.outcome = Outcome::crashed;
        verdict.decided.note = "killed by " + signalNameAndMeaning(run.end.signal);
        return;
    }
    verdict.outcome = Outcome::wrongOutput;
    verdict.decided.note =
        "the output ends early (exit status " + std::to_string(run.end.exitStatus) + ")";
    explain(at);
}

}  // namespace

Verdict judge(const Session& session, const Expected& expected, const Run& run,
              const Limits& limits) {
    Judging j{session, expected, run, limits, {}};
    j.keepRunFacts();
    switch (run.outcome) {
        case RunOutcome::waitedForInput:
            j.waitedForInput();
            break;
        case RunOutcome::differs:
            j.differs();
            break;
        case RunOutcome::judgedDone:
            j.judgedDone();
            break;
        case RunOutcome::outputCapped:
            j.verdict.decided.departure = gotSize(run);
            j.verdict.outcome = Outcome::outputLimit;
            j.verdict.decided.note = "more than " +
                                     std::to_string(limits.outputCap(expected.out.size())) +
                                     " bytes of output";
            break;
        case RunOutcome::timedOut:
            // No line is shown: the run was cut, wherever it stood, and the
            // place of the cut is no difference.
            j.verdict.decided.departure = gotSize(run);
            j.verdict.outcome = Outcome::timeLimit;
            j.verdict.decided.note = timeLimitNote(run, expected, limits);
            break;
        case RunOutcome::endedEarly:
        case RunOutcome::notStarted:
            j.endedEarly();
            break;
    }
    return j.verdict;
}

std::vector<std::string> Verdict::mistakeIds() const {
    std::vector<std::string> ids;
    for (const Explanation& e : decided.explanations) {
        if (e.reserve) continue;
        for (const std::string& id : e.ids) {
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
    }
    return ids;
}

std::vector<std::string> Verdict::countedIds() const {
    if (!decided.hintId.empty()) {
        std::vector<std::string> ids = mistakeIds();
        if (ids.empty()) ids.push_back(decided.hintId);
        return ids;
    }
    if (outcome == Outcome::wrongOutput && !decided.statementKey.empty())
        return {decided.statementKey};
    return {};
}

}  // namespace checker
