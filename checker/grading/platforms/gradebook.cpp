#include "grading/platforms/gradebook.h"

#include <map>

#include "grading/platforms/grades_csv.h"

namespace checker {

namespace {

struct Column {
    const char* header;                // as the platform names it
    std::vector<std::string> sources;  // the roster columns it is filled from
};

// Canvas looks a row up by ID (its own user id) first, then by SIS User ID
// or SIS Login ID; it wants the Student and Section columns there, even
// empty. SIS User ID and SIS Login ID come from the columns the teacher
// names, or the columns of those very names.
const std::size_t canvasId = 1, canvasSisUser = 2, canvasSisLogin = 3;
const std::vector<Column> canvasColumns = {
    {"Student", {"name", "student", "full name", "student name"}},
    {"ID", {"canvas id", "canvas user id"}},
    {"SIS User ID", {"sis user id"}},
    {"SIS Login ID", {"sis login id"}},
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

// The roster column of each of the platform's columns, roster.columns.size()
// for none.
std::vector<std::size_t> sourcesOf(const std::string& platform, const Roster& roster,
                                   const GradebookSettings& settings) {
    std::vector<std::size_t> from;
    for (const Column& column : columnsOf(platform)) from.push_back(roster.column(column.sources));
    if (platform == "canvas") {
        if (!settings.sisUserId.empty()) from[canvasSisUser] = roster.column({settings.sisUserId});
        if (!settings.sisLoginId.empty())
            from[canvasSisLogin] = roster.column({settings.sisLoginId});
        // Without a name column, the roster's first one names the student.
        if (from[0] == roster.columns.size()) from[0] = 0;
    }
    return from;
}

// The teacher's own mark, as RFC 4180 quotes a field: a mark such as "-"
// is meant as it is, where csvField would guard it as a formula.
std::string markField(const std::string& mark) {
    if (mark.find_first_of(",\"\r\n") == std::string::npos) return mark;
    std::string quoted = "\"";
    for (char c : mark) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

const char* const gradebookItem = "hashtable-check";

bool gradebookReady(const std::string& platform, const Roster& roster,
                    const GradebookSettings& settings, std::string& error) {
    for (const std::string* named : {&settings.sisUserId, &settings.sisLoginId}) {
        if (!named->empty() && roster.column({*named}) == roster.columns.size()) {
            error = "--sis-" + std::string(named == &settings.sisUserId ? "user" : "login") +
                    "-id " + *named + ": the roster has no column of that name";
            return false;
        }
    }
    const std::vector<std::size_t> from = sourcesOf(platform, roster, settings);
    const std::vector<std::size_t> keys =
        platform == "canvas" ? std::vector<std::size_t>{canvasId, canvasSisUser, canvasSisLogin}
                             : std::vector<std::size_t>{0, 1};
    for (std::size_t key : keys)
        if (from[key] < roster.columns.size()) return true;
    if (platform == "canvas") {
        error =
            "--gradebook canvas matches students by Canvas's own ID (a roster column named canvas "
            "id), by SIS User ID or by SIS Login ID: name the roster's columns that hold them "
            "with --sis-user-id COLUMN or --sis-login-id COLUMN";
    } else {
        error =
            "--gradebook moodle matches students by ID number or email address: the roster needs "
            "a column named id number, idnumber, id, student id, email address, email or mail";
    }
    return false;
}

void writeGradebook(std::ostream& out, const std::string& platform, const Roster& roster,
                    const GradebookSettings& settings, const std::vector<StudentResult>& students,
                    double maxScore) {
    const std::vector<Column>& columns = columnsOf(platform);
    const std::vector<std::size_t> from = sourcesOf(platform, roster, settings);
    for (const Column& column : columns) out << column.header << ',';
    if (platform == "canvas") {
        out << gradebookItem << "\r\n";
        out << "Points Possible" << std::string(columns.size(), ',') << pointsText(maxScore)
            << "\r\n";
    } else {
        out << csvField(std::string(gradebookItem) + " (out of " + pointsText(maxScore) + ")")
            << "\r\n";
    }
    std::map<const std::vector<std::string>*, const StudentResult*> resultOf;
    for (const StudentResult& student : students) {
        const std::vector<std::string>* row = roster.rowOf(student.name);
        if (row != nullptr && resultOf.count(row) == 0) resultOf[row] = &student;
    }
    for (const std::vector<std::string>& row : roster.rows) {
        for (std::size_t k : from) out << (k < row.size() ? csvField(row[k]) : "") << ',';
        const auto found = resultOf.find(&row);
        out << (found != resultOf.end() ? pointsText(found->second->score)
                                        : markField(settings.noSubmission))
            << "\r\n";
    }
}

}  // namespace checker
