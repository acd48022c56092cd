/*
 * Turns the verdicts of one student's sessions into a score, counts and a list of distinct
 * mistakes, then prints them as a summary line or a text report. scoreStudent goes first:
 * studentSummary and writeStudentReport read the counts and totals it fills in, and it in turn
 * needs status, results and budget to be set. The note from budgetNote doubles as the mark by
 * which left-out sessions are recognised, so its wording and the budget behind it must agree on
 * both sides.
 */
#include "grading/student.h"

#include <algorithm>
#include <cstdio>

namespace checker {

const char* statusName(StudentStatus status) {
    switch (status) {
        case StudentStatus::graded:
            return "graded";
        case StudentStatus::compileError:
            return "compile_error";
        case StudentStatus::cannotRun:
            return "cannot_run";
    }
    return "graded";
}

std::string mistakeOf(const Verdict& verdict) {
    if (verdict.outcome == Outcome::passed) return "";
    if (!verdict.decided.hintId.empty()) return verdict.decided.hintId;
    // The key of the alignment counts for wrong output alone; a crash or a time limit keeps its
    // outcome name even where a statement is present.
    if (verdict.outcome == Outcome::wrongOutput && !verdict.decided.statementKey.empty())
        return verdict.decided.statementKey;
    return outcomeName(verdict.outcome);
}

std::string budgetNote(double budget) {
    return "not run: the student's time budget of " + pointsText(budget) + " s was spent";
}

void scoreStudent(StudentResult& student, const std::vector<Session>& sessions,
                  const Points& points) {
    // Starting from zero lets a student be scored again without counting twice.
    student.score = student.maxScore = 0;
    student.passed = student.failed = 0;
    student.mistakes.clear();
    student.notRun = 0;
    for (const Session& session : sessions) student.maxScore += points.of(session.name);
    // A program that was never run failed every session.
    if (student.status != StudentStatus::graded) student.failed = sessions.size();
    for (const SessionResult& result : student.results) {
        if (result.verdict.outcome == Outcome::passed) {
            ++student.passed;
            student.score += points.of(result.session.name);
            continue;
        }
        ++student.failed;
        // Adds 1 where the note is the one budgetNote gives for this budget; a note made with
        // another budget would not be counted.
        student.notRun += result.verdict.decided.note == budgetNote(student.budget);
        const std::string mistake = mistakeOf(result.verdict);
        if (std::find(student.mistakes.begin(), student.mistakes.end(), mistake) ==
            student.mistakes.end())
            student.mistakes.push_back(mistake);
    }
}

std::string pointsText(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", points);
    std::string shown = text;
    // Trailing zeros say nothing: 12.50 is 12.5, 12.00 is 12.
    while (shown.back() == '0') shown.pop_back();
    // For a finite number "%.2f" leaves a point, where the loop above stops: 100.00 becomes "100."
    // and then "100", not "1".
    if (shown.back() == '.') shown.pop_back();
    return shown;
}

std::string studentSummary(const StudentResult& student) {
    std::string text = pointsText(student.score) + "/" + pointsText(student.maxScore) + " points";
    if (student.status == StudentStatus::compileError) return text + ": does not compile";
    if (student.status == StudentStatus::cannotRun) return text + ": cannot run: " + student.why;
    text += ", " + std::to_string(student.passed) + " of " +
            std::to_string(student.passed + student.failed) + " sessions passed";
    for (std::size_t i = 0; i < student.mistakes.size(); ++i)
        text += (i == 0 ? "; mistakes: " : ", ") + student.mistakes[i];
    if (student.notRun > 0)
        text += "; " + std::to_string(student.notRun) + " session" +
                (student.notRun == 1 ? "" : "s") + " not run: the time budget of " +
                pointsText(student.budget) + " s was spent";
    return text;
}

void writeStudentReport(std::ostream& out, const StudentResult& student) {
    if (student.status == StudentStatus::graded) {
        writeReport(out, student.context, student.results);
        return;
    }
    if (student.status == StudentStatus::compileError) {
        out << "FAIL  compiles: compile_error\n";
        std::string line;
        for (char c : student.buildOutput) {
            if (c != '\n') {
                line += c;
                continue;
            }
            out << "      | " << line << "\n";
            line.clear();
        }
        // A last line without a newline has not been printed by the loop.
        if (!line.empty()) out << "      | " << line << "\n";
    } else {
        out << "FAIL  runs: cannot_run (" << student.why << ")\n";
    }
    // failed is the number of sessions here, set by scoreStudent for a student that was not
    // graded.
    out << "0 passed, " << student.failed << " failed\n";
}

}  // namespace checker
