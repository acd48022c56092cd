#include "class_run.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>

#include "class_json.h"
#include "grader.h"
#include "grades_csv.h"
#include "gradescope.h"
#include "html/html_report.h"
#include "junit.h"
#include "shown_name.h"

namespace {

// Marks a folder as this checker's result, so that a later run may replace
// it; a folder without it that holds anything is never written into.
const char* const markerName = ".hashtable-check-results";
const char* const classFiles[] = {"grades.csv", "junit.xml", "class.json", "index.html"};
const char* const studentFiles[] = {"report.txt", "results.json", "report.html"};

bool isOneOf(const std::string& name, const char* const* first, const char* const* last) {
    return std::find_if(first, last, [&](const char* known) { return name == known; }) != last;
}

bool isClassFile(const std::string& name) {
    return isOneOf(name, std::begin(classFiles), std::end(classFiles));
}

bool isStudentFile(const std::string& name) {
    return isOneOf(name, std::begin(studentFiles), std::end(studentFiles));
}

bool isFolder(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every entry of `dir` but . and .., in name order; false when it cannot be read.
bool entriesOf(const std::string& dir, std::vector<std::string>& names) {
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr) return false;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    return true;
}

// A folder of an earlier result holds only what this file writes.
bool isStudentFolder(const std::string& path) {
    std::vector<std::string> names;
    if (!isFolder(path) || !entriesOf(path, names)) return false;
    return std::all_of(names.begin(), names.end(), isStudentFile);
}

bool writeFile(const std::string& path, const std::function<void(std::ostream&)>& write,
               std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    write(file);
    file.close();
    if (!file && error.empty()) error = "cannot write " + path;
    return static_cast<bool>(file);
}

std::string studentLine(const StudentResult& student, std::size_t width) {
    std::string name = shownName(student.name);
    name += std::string(width > widthOf(name) ? width - widthOf(name) : 0, ' ');
    std::string line = name + "  " + pointsText(student.score) + "/" + pointsText(student.maxScore);
    if (student.status == StudentStatus::compileError) return line + "  does not compile";
    if (student.status == StudentStatus::cannotRun) return line + "  cannot run: " + student.why;
    for (std::size_t i = 0; i < student.mistakes.size(); ++i)
        line += (i == 0 ? "  " : ", ") + student.mistakes[i];
    if (student.notRun > 0)
        line += "  (" + std::to_string(student.notRun) + " not run: the time budget of " +
                pointsText(student.budget) + " s was spent)";
    return line;
}

std::string summaryLine(const std::vector<StudentResult>& students) {
    std::size_t full = 0, compileErrors = 0, cannotRun = 0;
    for (const StudentResult& student : students) {
        full += student.status == StudentStatus::graded && student.score == student.maxScore;
        compileErrors += student.status == StudentStatus::compileError;
        cannotRun += student.status == StudentStatus::cannotRun;
    }
    std::string line = std::to_string(students.size()) +
                       (students.size() == 1 ? " student" : " students") +
                       " graded: " + std::to_string(full) + " with full marks";
    if (compileErrors > 0)
        line += ", " + std::to_string(compileErrors) + " that do" +
                (compileErrors == 1 ? "es" : "") + " not compile";
    if (cannotRun > 0) line += ", " + std::to_string(cannotRun) + " that cannot run";
    return line;
}

int failure(const std::string& message) {
    std::cerr << "hashtable-check: " << message << "\n";
    return 2;
}

}  // namespace

bool listStudents(const std::string& dir, std::vector<std::string>& names, std::string& error) {
    std::vector<std::string> all;
    if (!entriesOf(dir, all)) {
        error = "cannot read the class folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    for (const std::string& name : all) {
        if (name[0] == '.') continue;
        // An earlier result kept inside the class folder is not a student.
        if (access((dir + "/" + name + "/" + markerName).c_str(), F_OK) == 0) continue;
        names.push_back(name);
    }
    return true;
}

bool prepareResultFolder(const std::string& dir, const std::vector<std::string>& students,
                         std::string& error) {
    for (const std::string& name : students) {
        if (isClassFile(name)) {
            error = "a student named " + name + " would take the place of the class's own " + name +
                    ": rename that entry of the class folder";
            return false;
        }
    }
    struct stat info;
    if (stat(dir.c_str(), &info) != 0) {
        if (mkdir(dir.c_str(), 0777) != 0) {
            error = "cannot make the result folder " + dir + ": " + std::strerror(errno);
            return false;
        }
    } else if (!S_ISDIR(info.st_mode)) {
        error = "the result folder " + dir + " is not a folder";
        return false;
    } else {
        std::vector<std::string> names;
        if (!entriesOf(dir, names)) {
            error = "cannot read the result folder " + dir + ": " + std::strerror(errno);
            return false;
        }
        const bool earlier = std::find(names.begin(), names.end(), markerName) != names.end();
        for (const std::string& name : names) {
            const bool ours = name == markerName || isClassFile(name) ||
                              (name[0] != '.' && isStudentFolder(dir + "/" + name));
            if (!earlier || !ours) {
                error = "the result folder " + dir + " holds " + name +
                        ", which is not part of an earlier result of hashtable-check: give "
                        "--out a new or empty folder";
                return false;
            }
        }
        for (const std::string& name : names) {
            const std::string path = dir + "/" + name;
            if (isFolder(path)) {
                for (const char* file : studentFiles) unlink((path + "/" + file).c_str());
                rmdir(path.c_str());
            } else {
                unlink(path.c_str());
            }
        }
    }
    std::string writeError;
    if (!writeFile(
            dir + "/" + markerName,
            [](std::ostream& out) { out << "results of hashtable-check --class\n"; }, writeError)) {
        error = writeError;
        return false;
    }
    return true;
}

int runClass(const GradingOptions& options) {
    if (!options.jsonFile.empty() || !options.htmlFile.empty() || !options.gradescopeFile.empty() ||
        !options.junitFile.empty())
        return failure(
            "--json, --html, --gradescope and --junit are for one submission; --class writes "
            "class.json, index.html, junit.xml and NAME/results.json into --out");
    std::vector<std::string> names;
    std::string error;
    if (!listStudents(options.classDir, names, error)) return failure(error);
    if (names.empty())
        return failure("the class folder " + options.classDir + " holds no submission");
    struct stat classInfo, outInfo;
    if (stat(options.classDir.c_str(), &classInfo) == 0 &&
        stat(options.outDir.c_str(), &outInfo) == 0 && classInfo.st_dev == outInfo.st_dev &&
        classInfo.st_ino == outInfo.st_ino)
        return failure("--out must not be the class folder itself");
    Grading grading;
    if (!prepareGrading(options, grading, error)) return failure(error);
    if (!prepareResultFolder(options.outDir, names, error)) return failure(error);

    std::vector<Entry> entries;
    std::size_t width = 0;
    for (const std::string& name : names) {
        entries.push_back({name, options.classDir + "/" + name, {}});
        width = std::max(width, widthOf(shownName(name)));
    }
    width = std::min<std::size_t>(width, 24);

    std::string writeError;
    auto done = [&](const StudentResult& student) {
        std::cout << studentLine(student, width) << "\n" << std::flush;
        const std::string folder = options.outDir + "/" + student.name;
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            if (writeError.empty())
                writeError = "cannot make " + folder + ": " + std::strerror(errno);
            return;
        }
        writeFile(
            folder + "/report.txt", [&](std::ostream& out) { writeStudentReport(out, student); },
            writeError);
        writeFile(
            folder + "/results.json",
            [&](std::ostream& out) { writeGradescope(out, student, grading.points); }, writeError);
        writeFile(
            folder + "/report.html", [&](std::ostream& out) { writeStudentPage(out, student); },
            writeError);
    };
    const std::vector<StudentResult> students =
        gradeAll(grading, entries, done, options.progress ? &std::cerr : nullptr);

    const std::string& dir = options.outDir;
    writeFile(
        dir + "/grades.csv", [&](std::ostream& out) { writeGradesCsv(out, students); }, writeError);
    writeFile(
        dir + "/junit.xml", [&](std::ostream& out) { writeJunit(out, students); }, writeError);
    writeFile(
        dir + "/class.json", [&](std::ostream& out) { writeClassJson(out, students); }, writeError);
    writeFile(
        dir + "/index.html",
        [&](std::ostream& out) { writeClassPage(out, students, grading.sessions); }, writeError);
    std::cout << summaryLine(students) << "\n" << std::flush;
    if (!writeError.empty()) return failure(writeError);
    return std::cout ? 0 : 2;
}
