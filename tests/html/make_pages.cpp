// Makes the pages of a small class of stand-in students for the browser
// test: html_pages STUDENT OUTDIR writes OUTDIR/index.html and
// OUTDIR/students/NAME/report.html, one student per way of going wrong and one whose
// submission does not compile.
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "grading/student.h"
#include "html/html_report.h"
#include "html/page_detail.h"
#include "judge/check.h"
#include "judge/sessions.h"

using namespace checker;

namespace {
const PageRecorder pageRecorder;
}  // namespace

namespace {

bool write(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: html_pages STUDENT OUTDIR\n";
        return 2;
    }
    const std::string studentProgram = argv[1], outDir = argv[2];
    const std::vector<Session> sessions = builtInSessions(false);
    std::vector<Expected> expected;
    for (const Session& session : sessions) expected.push_back(expectedFor(session, false));

    CheckOptions options;
    options.observer = &pageRecorder;
    options.limits.memoryBytes = 0;  // a sanitized student needs more than the default
    std::vector<StudentResult> students;
    // The name of each student is the mistake it makes; "right" makes none.
    for (const char* mode : {"slope", "right", "probe-from-previous", "fixed-load-factor"}) {
        StudentResult student;
        student.name = mode;
        student.context.command = "./" + student.name;
        student.context.checker = "hashtable-check";
        student.context.program = student.name;
        Program program;
        program.path = studentProgram;
        program.argv = {studentProgram, mode};
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            SessionResult result;
            int startError = 0;
            if (!checkSession(program, sessions[i], expected[i], options, result, startError)) {
                std::cerr << "html_pages: cannot start " << studentProgram << "\n";
                return 2;
            }
            student.results.push_back(result);
        }
        students.push_back(student);
    }
    StudentResult broken;
    broken.name = "<b>no&compile";
    broken.status = StudentStatus::compileError;
    broken.buildOutput = "main.cpp:3:1: error: expected ';' before '}' token <script>x</script>\n";
    students.push_back(broken);
    for (StudentResult& student : students) scoreStudent(student, sessions, Points{});

    std::ostringstream index;
    writeClassPage(index, students, sessions);
    if (!write(outDir + "/index.html", index.str())) return 1;
    mkdir((outDir + "/students").c_str(), 0755);
    for (const StudentResult& student : students) {
        const std::string folder = outDir + "/students/" + student.name;
        mkdir(folder.c_str(), 0755);
        std::ostringstream page;
        writeStudentPage(page, student);
        if (!write(folder + "/report.html", page.str())) return 1;
    }
    return 0;
}
