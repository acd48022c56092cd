/*
 * Turns graded results into CSV text: csvField makes one cell fit to write, and writeGradesCsv
 * builds the header and a row per student, in the order given, around it.
 */
#include "grading/platforms/grades_csv.h"

#include "base/shown_name.h"

namespace checker {

std::string csvField(const std::string& cell) {
    // What a spreadsheet reads as a formula, it is told is text.
    const bool formula = !cell.empty() && std::string("=+-@\t\r").find(cell[0]) != std::string::npos;
    // The apostrophe goes in before the quoting test, so the cell =A1,B1 gets both and comes out
    // as "'=A1,B1".
    const std::string field = formula ? "'" + cell : cell;
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void writeGradesCsv(std::ostream& out, const std::vector<StudentResult>& students,
                    const Roster* roster) {
    // Column 0 is replaced by the student column, so both loops start at 1. Without a roster
    // carried is 1, neither loop runs, and the null pointer is not followed.
    const std::size_t carried = roster != nullptr ? roster->columns.size() : 1;
    out << "student";
    for (std::size_t k = 1; k < carried; ++k) out << ',' << csvField(roster->columns[k]);
    out << ",score,max_score,passed,failed,status,mistakes\r\n";
    for (const StudentResult& student : students) {
        std::string mistakes;
        for (const std::string& mistake : student.mistakes)
            mistakes += (mistakes.empty() ? "" : ";") + mistake;
        out << csvField(shownName(student.name));
        const std::vector<std::string>* row = roster != nullptr ? roster->rowOf(student.name) : nullptr;
        for (std::size_t k = 1; k < carried; ++k) out << ',' << (row ? csvField((*row)[k]) : "");
        out << ',' << pointsText(student.score) << ','
            << pointsText(student.maxScore) << ',' << student.passed << ',' << student.failed << ','
            << statusName(student.status) << ',' << csvField(mistakes) << "\r\n";
    }
}

}  // namespace checker
