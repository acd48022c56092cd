/*
 * Grades one submission from start to exit status: it refuses the class-only options, prepares the
 * grading, runs gradeAll on a list of one student, prints the report and then writes the files
 * asked for. Status 2 covers bad options, a program that cannot run and a file that cannot be
 * written, and it takes precedence over the 0 or 1 of the grade.
 */
#include "grading/submission_run.h"

#include <fstream>
#include <functional>
#include <iostream>

#include "base/files.h"
#include "base/timings.h"
#include "grading/grader.h"
#include "grading/platforms/class_json.h"
#include "grading/platforms/gradescope.h"
#include "grading/platforms/junit.h"

namespace checker {

namespace {

// An empty path means the file was not asked for, which counts as success.
bool writeFile(const std::string& path, const std::function<void(std::ostream&)>& write) {
    if (path.empty()) return true;
    const bool written = writeWhole(path, write);
    if (!written) std::cerr << "hashtable-check: cannot write " << path << "\n";
    return written;
}

}  // namespace

int runSubmission(const GradingOptions& options, const std::string& submission,
                  const std::vector<std::string>& args) {
    Grading grading;
    std::string error;
    if (!options.only.empty() || !options.rosterFile.empty() || !options.gradebooks.empty())
        error = "--only, --roster and --gradebook are for --class";
    if (!error.empty() || !prepareGrading(options, grading, error)) {
        std::cerr << "hashtable-check: " << error << "\n(see hashtable-check --help)\n";
        return 2;
    }
    // The pending results go to the same path that writeGradescope fills at the end; when this
    // function returns early for a program that cannot run, it leaves them there.
    if (!writeFile(options.gradescopeFile, [&](std::ostream& out) {
            writeGradescopePending(out, grading.sessions, grading.points);
        }))
        return 2;
    // The student is named after what was given, without the folders above it.
    std::string name = submission;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    // "work/lab1/" has become "work/lab1" by now and gives "lab1"; a path without a slash is kept
    // whole.
    name =
        name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    const std::vector<StudentResult> students = gradeAll(
        grading, {{name, submission, args, ""}}, [](const StudentResult&) {}, nullptr);
    const StudentResult& student = students.front();
    if (student.status == StudentStatus::cannotRun) {
        std::cerr << "hashtable-check: " << student.why << "\n";
        return 2;
    }

    const timings::Timer timer(timings::Phase::writing);
    writeStudentReport(std::cout, student);
    std::cout.flush();
    bool written = true;
    // &= does not short-circuit, so a file that fails does not keep the later ones from being
    // attempted.
    written &= writeFile(options.jsonFile, [&](std::ostream& out) {
        if (student.status == StudentStatus::graded)
            writeJson(out, student.context, student.results);
        else
            out << studentJson(student) << "\n";
    });
    if (options.pages != nullptr)
        written &= writeFile(options.htmlFile, [&](std::ostream& out) {
            if (student.status == StudentStatus::graded)
                options.pages->runPage(out, student.context, student.results);
            else
                options.pages->studentPage(out, student, "");
        });
    written &= writeFile(options.gradescopeFile,
                         [&](std::ostream& out) { writeGradescope(out, student, grading.sessions, grading.points); });
    written &= writeFile(options.junitFile, [&](std::ostream& out) { writeJunit(out, students); });
    if (!written) return 2;
    return student.status == StudentStatus::graded && student.failed == 0 ? 0 : 1;
}

}  // namespace checker
