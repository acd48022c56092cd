/*
 * Writes the class's grades as CSV text, where the student's name and the joined mistakes pass
 * through csvField, and scores, counts and the status name go out unquoted.
 */
#include "grades_csv.h"

std::string csvField(const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        // The extra quote goes before the original, so a"b comes out as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void writeGradesCsv(std::ostream& out, const std::vector<StudentResult>& students) {
    out << "student,score,max_score,passed,failed,status,mistakes\r\n";
    for (const StudentResult& student : students) {
        std::string mistakes;
        for (const std::string& mistake : student.mistakes)
            mistakes += (mistakes.empty() ? "" : ";") + mistake;
        out << csvField(student.name) << ',' << pointsText(student.score) << ','
            << pointsText(student.maxScore) << ',' << student.passed << ',' << student.failed << ','
            << statusName(student.status) << ',' << csvField(mistakes) << "\r\n";
    }
}
