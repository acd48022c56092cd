/*
 * Builds results.json as JSON text by hand. writeGradescopePending puts down a placeholder for the
 * whole run, and writeGradescope writes the result that replaces it: first it collects the test
 * objects, then it makes a summary cut down to the sessions shown now, and last it writes the
 * object that holds both. shownNow decides what the summary may tell and whether the legend on
 * visible characters joins it.
 */
#include "grading/platforms/gradescope.h"

#include <sstream>

namespace checker {

namespace {

const char* const pendingNote =
    "Grading has started and this result is rewritten when it ends: where it stays, the "
    "grading was stopped before its end (by the platform's time limit, perhaps).";

std::string test(const std::string& name, double score, double maxScore, bool passed,
                 const std::string& output, const std::string& visibility = "visible") {
    // jsonString brings its own outer quotes, so none are written around its results. The numbers
    // and the word passed or failed go in directly.
    return "{\"name\": " + jsonString(name) + ", \"score\": " + pointsText(score) +
           ", \"max_score\": " + pointsText(maxScore) + ", \"status\": \"" +
           (passed ? "passed" : "failed") + "\", \"output\": " + jsonString(output) +
           ", \"visibility\": " + jsonString(visibility) + "}";
}

}  // namespace

void writeGradescopePending(std::ostream& out, const std::vector<Session>& sessions,
                            const Points& points) {
    out << "{\"score\": 0, \"execution_time\": 0, \"output\": "
        << jsonString(std::string(pendingNote) + "\n") << ", \"tests\": [";
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const std::string& name = sessions[i].name;
        // The separator stands before an entry and not after it, so the list is valid JSON with no
        // sessions too. The doubled backslash in the output text leaves a JSON \n in the file, as
        // that literal does not pass through jsonString.
        out << (i ? ",\n  " : "\n  ") << "{\"name\": " << jsonString(name)
            << ", \"score\": 0, \"max_score\": " << pointsText(points.of(name))
            << ", \"output\": \"pending: not graded yet\\n\", \"visibility\": "
            << jsonString(points.visibilityOf(name)) << "}";
    }
    out << "\n]}\n";
}

namespace {

// Gradescope shows a test of another visibility than visible later or
// never.
bool shownNow(const Points& points, const std::string& session) {
    const std::string visibility = points.visibilityOf(session);
    // An empty visibility counts as visible.
    return visibility.empty() || visibility == "visible";
}

}  // namespace

void writeGradescope(std::ostream& out, const StudentResult& student,
                     const std::vector<Session>& sessions, const Points& points) {
    std::vector<std::string> tests;
    // Set once a session that is shown now reports a differing line; the legend would otherwise
    // hint at a line in a hidden session.
    bool linesShown = false;
    if (student.status == StudentStatus::compileError) {
        tests.push_back(test("compiles", 0, student.maxScore, false,
                             "does not compile:\n" + student.buildOutput));
    } else if (student.status == StudentStatus::cannotRun) {
        tests.push_back(test("runs", 0, student.maxScore, false, student.why + "\n"));
    }
    for (const SessionResult& result : student.results) {
        const double worth = points.of(result.session.name);
        const bool passed = result.verdict.outcome == Outcome::passed;
        std::ostringstream block;
        if (!passed) writeBlock(block, result, student.context);
        linesShown =
            linesShown || (result.verdict.shown.line > 0 && shownNow(points, result.session.name));
        // A session earns all of its points or none. A passed one has an empty block as its
        // output.
        tests.push_back(test(result.session.name, passed ? worth : 0, worth, passed, block.str(),
                             points.visibilityOf(result.session.name)));
    }
    // The summary, shown with the tests, tells of the sessions shown now
    // only: the total, the maximum and the mistakes of the others are theirs
    // to tell when they are shown.
    std::vector<Session> shown;
    for (const Session& session : sessions)
        if (shownNow(points, session.name)) shown.push_back(session);
    std::string summary;
    // shown is filtered from sessions, so equal sizes mean that nothing was left out.
    if (shown.size() == sessions.size()) {
        summary = studentSummary(student) + "\n";
    } else {
        // Works on a copy, so that rescoring leaves the student's full score alone. With 22
        // sessions of which 2 are hidden, the copy is scored on 20.
        StudentResult visible = student;
        visible.results.clear();
        for (const SessionResult& result : student.results)
            if (shownNow(points, result.session.name)) visible.results.push_back(result);
        scoreStudent(visible, shown, points);
        summary = "of the " + std::to_string(shown.size()) + " sessions shown now: " +
                  studentSummary(visible) + "\n";
    }
    if (student.context.sandboxed) summary += "sandboxed: " + student.context.limitsLine + "\n";
    if (linesShown) summary += std::string(visibleLegend) + "\n";
    // This is the score over all sessions, hidden ones included, so it can differ from the one the
    // summary names.
    out << "{\"score\": " << pointsText(student.score)
        << ", \"execution_time\": " << secondsText(student.seconds)
        << ", \"output\": " << jsonString(summary) << ", \"tests\": [";
    for (std::size_t i = 0; i < tests.size(); ++i) out << (i ? ",\n  " : "\n  ") << tests[i];
    out << "\n]}\n";
}

}  // namespace checker
