#include "grading/gradebook.h"

#include "grading/grades_csv.h"

namespace checker {

namespace {

struct Column {
    const char* header;                // as the platform names it
    std::vector<std::string> sources;  // the roster columns it is filled from
};

// Canvas matches a row by ID, SIS User ID or SIS Login ID; it wants the
// Student and Section columns there, even empty.
const std::vector<Column> canvasColumns = {
    {"Student", {"student", "name", "full name"}},
    {"ID", {"id", "canvas id", "canvas user id"}},
    {"SIS User ID", {"sis user id", "student id", "sis id"}},
    {"SIS Login ID", {"sis login id", "login", "login id", "email", "email address"}},
    {"Section", {"section"}},
};
// Moodle's import is told which column identifies a user: email or ID number.
const std::vector<Column> moodleColumns = {
    {"ID number", {"id number", "idnumber", "id", "student id"}},
    {"Email address", {"email address", "email", "mail"}},
};

const std::vector<Column>& columnsOf(const std::string& platform) {
    return platform == "canvas" ? canvasColumns : moodleColumns;
}

// The columns of a platform that identify a student.
std::vector<std::size_t> keysOf(const std::string& platform) {
    return platform == "canvas" ? std::vector<std::size_t>{1, 2, 3} : std::vector<std::size_t>{0, 1};
}

}  // namespace

const char* const gradebookItem = "hashtable-check";

bool gradebookReady(const std::string& platform, const Roster& roster, std::string& error) {
    const std::vector<Column>& columns = columnsOf(platform);
    std::string wanted;
    for (std::size_t key : keysOf(platform)) {
        if (roster.column(columns[key].sources) < roster.columns.size()) return true;
        for (const std::string& name : columns[key].sources)
            wanted += (wanted.empty() ? "" : ", ") + name;
    }
    error = "--gradebook " + platform + " matches students by a roster column named one of: " +
            wanted;
    return false;
}

void writeGradebook(std::ostream& out, const std::string& platform, const Roster& roster,
                    const std::vector<StudentResult>& students) {
    const std::vector<Column>& columns = columnsOf(platform);
    std::vector<std::size_t> from;
    for (const Column& column : columns) {
        from.push_back(roster.column(column.sources));
        out << column.header << ',';
    }
    out << gradebookItem << "\r\n";
    if (platform == "canvas") {
        out << "Points Possible" << std::string(columns.size(), ',');
        out << (students.empty() ? "0" : pointsText(students.front().maxScore)) << "\r\n";
    }
    for (const StudentResult& student : students) {
        const std::vector<std::string>* row = roster.rowOf(student.name);
        if (row == nullptr) continue;
        for (std::size_t k : from) out << (k < row->size() ? csvField((*row)[k]) : "") << ',';
        out << pointsText(student.score) << "\r\n";
    }
}

}  // namespace checker
