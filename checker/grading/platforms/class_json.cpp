/*
 * Builds the JSON of a class by joining strings. writeClassJson writes each student through
 * studentJson, then groups the same students with classMistakes and identicalGroups, whose name
 * lists jsonNames turns into arrays. Names and free text go through jsonString, which supplies
 * their quotes; scores and status names are written directly.
 */
#include "grading/platforms/class_json.h"

#include "grading/class_mistakes.h"

namespace checker {

namespace {

std::string jsonNames(const std::vector<std::string>& names) {
    std::string json = "[";
    for (std::size_t k = 0; k < names.size(); ++k) json += (k ? ", " : "") + jsonString(names[k]);
    return json + "]";
}

}  // namespace

std::string studentJson(const StudentResult& student) {
    std::string mistakes = "[";
    for (std::size_t k = 0; k < student.mistakes.size(); ++k)
        mistakes += (k ? ", " : "") + jsonString(student.mistakes[k]);
    mistakes += "]";
    std::string json =
        "{\"student\": " + jsonString(student.name) + ", \"status\": \"" +
        statusName(student.status) + "\", \"score\": " + pointsText(student.score) +
        ", \"max_score\": " + pointsText(student.maxScore) + ", \"mistakes\": " + mistakes +
        ", \"compiler_output\": " +
        (student.status == StudentStatus::compileError ? jsonString(student.buildOutput) : "null") +
        ", \"why\": " +
        (student.status == StudentStatus::cannotRun ? jsonString(student.why) : "null") +
        ", \"settings\": " + jsonString(student.settings) +
        ", \"other_settings\": " + (student.otherSettings ? "true" : "false");
    // The one-program fields follow, their own braces dropped.
    const std::string run = jsonResults(student.context, student.results);
    // The braces must be the first and last characters of `run`: {"a": 1} has 8, and the 6 from
    // index 1 give "a": 1. An empty {} has size 2 and is skipped, as its comma would have no field
    // after it.
    if (run.size() > 2) json += ", " + run.substr(1, run.size() - 2);
    return json + "}";
}

void writeClassJson(std::ostream& out, const std::vector<StudentResult>& students) {
    out << "{\"students\": [";
    for (std::size_t i = 0; i < students.size(); ++i)
        out << (i ? ",\n  " : "\n  ") << studentJson(students[i]);
    out << "\n],\n\"mistakes\": {";
    const std::vector<ClassMistake> mistakes = classMistakes(students);
    for (std::size_t i = 0; i < mistakes.size(); ++i)
        out << (i ? ",\n  " : "\n  ") << jsonString(mistakes[i].id) << ": "
            << jsonNames(mistakes[i].students);
    // The line break comes only after entries, so a class without mistakes gets {} on one line.
    out << (mistakes.empty() ? "" : "\n") << "},\n\"identical\": [";
    const std::vector<std::vector<std::string>> groups = identicalGroups(students);
    for (std::size_t i = 0; i < groups.size(); ++i)
        out << (i ? ",\n  " : "\n  ") << jsonNames(groups[i]);
    out << (groups.empty() ? "" : "\n") << "]}\n";
}

}  // namespace checker
