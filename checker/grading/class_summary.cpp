/*
 * Prints the end of a class run as plain text for the teacher's terminal: results kept, the line
 * of totals, mistakes, identical sources and, with a roster, how the entries and its rows fit
 * together. It only reads the results; the mistakes and the groups are worked out by
 * classMistakes() and identicalGroups(). Sections with nothing to say are left out, but the line
 * of totals is always printed.
 */
#include "grading/class_summary.h"

#include <map>

#include "base/shown_name.h"
#include "grading/class_mistakes.h"

namespace checker {

namespace {

std::string namesText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + shownName(name);
    return text;
}

std::string students(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " student" : " students");
}

}  // namespace

std::string summaryLine(const std::vector<StudentResult>& students) {
    std::size_t full = 0, compileErrors = 0, cannotRun = 0;
    for (const StudentResult& student : students) {
        // Each comparison adds 0 or 1. Full marks also needs the status graded, so a student who
        // does not compile is not counted even where the maximum is 0.
        full += student.status == StudentStatus::graded && student.score == student.maxScore;
        compileErrors += student.status == StudentStatus::compileError;
        cannotRun += student.status == StudentStatus::cannotRun;
    }
    // Qualified because the parameter `students` hides the function of that name.
    std::string line = checker::students(students.size()) + " graded: " + std::to_string(full) + " with full marks";
    if (compileErrors > 0)
        line += ", " + std::to_string(compileErrors) + " that do" +
                (compileErrors == 1 ? "es" : "") + " not compile";
    if (cannotRun > 0) line += ", " + std::to_string(cannotRun) + " that cannot run";
    return line;
}

void printClassSummary(std::ostream& out, const std::vector<StudentResult>& all,
                       std::size_t graded, const Roster* roster) {
    // `graded` is how many of `all` were graded in this run; the rest came from their records.
    if (graded < all.size())
        out << all.size() - graded << " result" << (all.size() - graded == 1 ? "" : "s")
            << " kept from the earlier run: graded before, and not changed since\n";
    std::vector<std::string> other;
    for (const StudentResult& student : all)
        if (student.otherSettings) other.push_back(student.name);
    if (!other.empty())
        out << "kept as graded under other settings (grade them again with --only): "
            << namesText(other) << "\n";
    out << summaryLine(all) << "\n";
    for (const ClassMistake& mistake : classMistakes(all))
        out << "mistake " << mistake.id << ": " << students(mistake.students.size()) << ": "
            << namesText(mistake.students) << "\n";
    for (const std::vector<std::string>& group : identicalGroups(all))
        out << "identical sources once comments and layout are taken out (worth a look, "
               "not a verdict): "
            << namesText(group) << "\n";
    // Everything below compares with the roster, so without one the summary ends here.
    if (roster == nullptr) return;
    std::vector<std::string> names, notInRoster, noEntry;
    for (const StudentResult& student : all) names.push_back(student.name);
    rosterGaps(*roster, names, notInRoster, noEntry);
    // How each entry found its row, where it was not by the same bytes.
    std::map<RosterMatch, std::vector<std::string>> matched;
    // Lists the matches that were not exact, so that a person can check them. An entry without a
    // row is left to the "not in the roster" line.
    for (const std::string& name : names) {
        RosterMatch how = RosterMatch::none;
        if (roster->rowOf(name, &how) != nullptr && how != RosterMatch::exact)
            matched[how].push_back(name);
    }
    // The map is ordered by the enum's value, so the rules come out in the same order on every
    // run.
    for (const auto& rule : matched)
        out << "matched to the roster " << matchRule(rule.first) << ": " << namesText(rule.second)
            << "\n";
    if (!notInRoster.empty()) out << "not in the roster: " << namesText(notInRoster) << "\n";
    if (!noEntry.empty())
        out << "in the roster, with no entry in the class folder: " << namesText(noEntry) << "\n";
}

}  // namespace checker
