/*
 * Runs class mode from the checks on the options to the exit status. runClass() lists the
 * students, refuses what cannot work, takes the lock and loads the grading before it touches an
 * earlier result; gradeClass() then decides for each student whether the record in the result
 * folder still holds or the submission is graded again. Kept and new results are merged, sorted by
 * name and written out as the class's files. Write errors do not stop the grading: the first one
 * is kept in a string passed along and turns into exit status 2 at the end.
 */
#include "grading/class_run.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>

#include "base/files.h"
#include "base/shown_name.h"
#include "base/signal_name.h"
#include "base/timings.h"
#include "grading/class_summary.h"
#include "grading/grader.h"
#include "grading/platforms/class_json.h"
#include "grading/platforms/gradebook.h"
#include "grading/platforms/grades_csv.h"
#include "grading/platforms/gradescope.h"
#include "grading/platforms/junit.h"
#include "grading/result_lock.h"
#include "grading/result_record.h"
#include "grading/roster.h"
#include "grading/stop_on_signal.h"
#include "submission/reserved_names.h"
#include "submission/submission_hash.h"

namespace checker {

namespace {

// A folder that holds markerName is this checker's result, so that a later
// run may replace it; a folder without it that holds anything is never
// written into.
const char* const classFiles[] = {"grades.csv", "junit.xml", "class.json", "index.html"};
// The students' folders live in a folder of their own, so that no name of
// a student can be the name of a class file.
const char* const studentsFolder = "students";
// The class page as a student's page (students/NAME/report.html) links it.
const char* const classPageLink = "../../index.html";
// A file written into a student's folder has to be listed here: isStudentFolder() refuses a folder
// that holds any other name, and clearEarlierResult() unlinks just these before it removes the
// folder.
const char* const studentFiles[] = {"report.txt", "results.json", "report.html", recordName};

bool isOneOf(const std::string& name, const char* const* first, const char* const* last) {
    return std::find_if(first, last, [&](const char* known) { return name == known; }) != last;
}

bool isClassFile(const std::string& name) {
    return isOneOf(name, std::begin(classFiles), std::end(classFiles));
}

bool isStudentFile(const std::string& name) {
    return isOneOf(name, std::begin(studentFiles), std::end(studentFiles));
}

// Where the files of student `name` are, in the result folder `dir`.
std::string studentFolder(const std::string& dir, const std::string& name) {
    return dir + "/" + studentsFolder + "/" + name;
}

// A folder of an earlier result holds only what this file writes.
bool isStudentFolder(const std::string& path) {
    std::vector<std::string> names;
    if (!isFolderItself(path) || !entriesOf(path, names)) return false;
    // An empty folder passes too, as a run stopped right after its mkdir leaves one.
    return std::all_of(names.begin(), names.end(), isStudentFile);
}

// Keeps the first error only: a later failure still returns false but leaves `error` as it is, so
// a caller can write many files with one string and look at it once at the end.
bool writeFile(const std::string& path, const std::function<void(std::ostream&)>& write,
               std::string& error) {
    const bool written = writeWhole(path, write);
    if (!written && error.empty()) error = "cannot write " + path;
    return written;
}

std::string studentLine(const StudentResult& student, std::size_t width) {
    std::string name = shownName(student.name);
    // The comparison comes before the subtraction because the widths are unsigned: a name wider
    // than the column would wrap to a huge padding. Such a name is shown whole and pushes its own
    // line to the right.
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

// Returns the exit status for a usage or write error, so that a caller can report and leave in one
// statement.
int failure(const std::string& message) {
    std::cerr << "hashtable-check: " << message << "\n";
    return 2;
}

// Checks that `dir` holds an earlier result and nothing else, then removes
// its class files and, unless `keepAll`, the folders of entries that are no
// longer in the class; the students' folders stay, for their records.
bool clearEarlierResult(const std::string& dir, const std::vector<std::string>& students,
                        bool keepAll, std::string& error) {
    // Every check on the folder and on each student's folder comes before the first unlink, so a
    // refused folder is left exactly as it was found.
    std::vector<std::string> names, folders;
    if (!entriesOf(dir, names)) {
        error = "cannot read the result folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    const bool earlier = std::find(names.begin(), names.end(), markerName) != names.end();
    // A regrade of some needs the results of the others, so an empty folder, fine for a whole run,
    // is refused here.
    if (keepAll && !earlier) {
        error = "--only grades into the --out of an earlier run, and " + dir + " is none";
        return false;
    }
    const std::string studentsDir = dir + "/" + studentsFolder;
    if (isFolderItself(studentsDir) && !entriesOf(studentsDir, folders)) {
        error = "cannot read the result folder " + studentsDir + ": " + std::strerror(errno);
        return false;
    }
    for (const std::string& name : names) {
        if (name == lockName) continue;  // this run's own
        // The students' folder counts only when it is a folder; a plain file of that name is
        // refused like any foreign entry.
        const bool ours = name == markerName || isClassFile(name) ||
                          (name == studentsFolder && isFolderItself(studentsDir));
        // Without the marker even a file named grades.csv is refused, since it may be someone
        // else's. A folder that is empty but for the lock has nothing to refuse and passes.
        if (!earlier || !ours) {
            error = "the result folder " + dir + " holds " + name +
                    ", which is not part of an earlier result of hashtable-check: give "
                    "--out a new or empty folder";
            return false;
        }
    }
    for (const std::string& name : folders) {
        if (!isStudentFolder(studentsDir + "/" + name)) {
            error = "the result folder " + studentsDir + " holds " + name +
                    ", which is not a student's result: give --out a new or empty folder";
            return false;
        }
    }
    for (const std::string& name : names) {
        // The marker goes as well; prepareResultFolder() writes it again. The students' folder is
        // skipped here and handled below.
        if (name != lockName && !isFolderItself(dir + "/" + name)) unlink((dir + "/" + name).c_str());
    }
    for (const std::string& name : folders) {
        const bool student = std::find(students.begin(), students.end(), name) != students.end();
        // With `keepAll` even the folder of an entry that has left the class stays.
        if (keepAll || student) continue;
        const std::string path = studentsDir + "/" + name;
        for (const char* file : studentFiles) unlink((path + "/" + file).c_str());
        // rmdir removes an empty folder only, so a file that appeared since the check above keeps
        // its folder in place.
        rmdir(path.c_str());
    }
    return true;
}

// Settles all that can fail about the roster and the gradebooks before any student is graded.
// Without a roster file it succeeds and leaves `roster` as it was passed in.
bool readClassRoster(const GradingOptions& options, Roster& roster, std::string& error) {
    if (!options.gradebooks.empty() && options.rosterFile.empty()) {
        error = "--gradebook needs --roster: the platform matches students by the roster's ids";
        return false;
    }
    for (std::size_t k = 0; k < options.gradebooks.size(); ++k) {
        // Compares each gradebook with those before it by platform, the pair's first; two
        // different output paths for one platform are refused as well.
        for (std::size_t j = 0; j < k; ++j) {
            if (options.gradebooks[j].first == options.gradebooks[k].first) {
                error = "--gradebook " + options.gradebooks[k].first +
                        " is given twice: one file for each platform in one run";
                return false;
            }
        }
    }
    if (options.rosterFile.empty()) return true;
    std::ifstream file(options.rosterFile, std::ios::binary);
    if (!file) {
        error = "cannot read the roster " + options.rosterFile;
        return false;
    }
    if (!readRoster(file, options.rosterFile, roster, error)) return false;
    for (const auto& gradebook : options.gradebooks) {
        if (!gradebookReady(gradebook.first, roster, options.gradebook, error)) return false;
        // Opened to append, so that the test for writing does not empty a gradebook that is
        // already there. One that does not exist is created empty.
        std::ofstream probe(gradebook.second, std::ios::binary | std::ios::app);
        if (!probe) {
            error = "cannot write " + gradebook.second;
            return false;
        }
    }
    return true;
}

// The earlier result of `name` in `dir`, where its record was written under
// `key`, or with `otherSettings` under the same sessions.
bool earlierResult(const std::string& dir, const std::string& name, const std::string& key,
                   const std::string& sessions, bool otherSettings, const Grading& grading,
                   StudentResult& student) {
    // No record means no earlier result, which is how a student whose record writePending()
    // removed comes to be graded again.
    std::ifstream file(studentFolder(dir, name) + "/" + recordName, std::ios::binary);
    if (!file || !readRecord(file, key, sessions, otherSettings, grading, student)) return false;
    student.name = name;
    return true;
}

// A student's folder: its reports and its record.
void writeStudentFiles(const Grading& grading, const StudentResult& student,
                       const std::string& key, const std::string& sessions,
                       std::string& writeError) {
    const timings::Timer timer(timings::Phase::writing);
    const std::string folder = studentFolder(grading.options.outDir, student.name);
    // The folder is usually there already, from writePending() or an earlier run, so EEXIST is no
    // error.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        if (writeError.empty()) writeError = "cannot make " + folder + ": " + std::strerror(errno);
        return;
    }
    writeFile(
        folder + "/report.txt", [&](std::ostream& out) { writeStudentReport(out, student); },
        writeError);
    writeFile(
        folder + "/results.json",
        [&](std::ostream& out) { writeGradescope(out, student, grading.sessions, grading.points); }, writeError);
    if (grading.options.pages != nullptr)
        writeFile(
            folder + "/report.html",
            [&](std::ostream& out) { grading.options.pages->studentPage(out, student, classPageLink);
            },
            writeError);
    // The record goes last: it stands for the files above being whole. A
    // student cut short by a signal has none, and is graded again next time.
    if (stopSignal() != 0 && student.status == StudentStatus::cannotRun) return;
    writeFile(
        folder + "/" + recordName, [&](std::ostream& out) { writeRecord(out, student, key, sessions); },
        writeError);
}

// Before grading, each student to be graded has a results.json that says
// it is pending, and no record: a run stopped half-way grades it again.
void writePending(const Grading& grading, const std::vector<Entry>& entries,
                  std::string& writeError) {
    for (const Entry& entry : entries) {
        const std::string folder = studentFolder(grading.options.outDir, entry.name);
        // Passed over without a message: writeStudentFiles() tries the same mkdir once the student
        // is graded and reports the failure there.
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) continue;
        // The record goes before the pending file is written; the other way round, a run stopped
        // in between would leave an old record beside a pending result, and the next run could
        // take it as valid.
        unlink((folder + "/" + recordName).c_str());
        writeFile(
            folder + "/results.json",
            [&](std::ostream& out) {
                writeGradescopePending(out, grading.sessions, grading.points);
            },
            writeError);
    }
}

void writeClassFiles(const Grading& grading, const std::vector<StudentResult>& students,
                     const Roster* roster, std::string& writeError) {
    const timings::Timer timer(timings::Phase::writing);
    const std::string& dir = grading.options.outDir;
    writeFile(
        dir + "/grades.csv", [&](std::ostream& out) { writeGradesCsv(out, students, roster); },
        writeError);
    writeFile(
        dir + "/junit.xml", [&](std::ostream& out) { writeJunit(out, students); }, writeError);
    writeFile(
        dir + "/class.json", [&](std::ostream& out) { writeClassJson(out, students); }, writeError);
    if (grading.options.pages != nullptr)
        writeFile(
            dir + "/index.html",
            [&](std::ostream& out) {
                grading.options.pages->classPage(out, students, grading.sessions);
            },
            writeError);
    // The full score of the class is summed from the sessions, not read from a student, so it does
    // not depend on how any student was graded.
    double maxScore = 0;
    for (const Session& session : grading.sessions) maxScore += grading.points.of(session.name);
    for (const auto& gradebook : grading.options.gradebooks) {
        // gradebookReady() and writeGradebook() work from a roster, and readClassRoster() has
        // refused gradebooks without one, so this only guards the dereference below.
        if (roster == nullptr) break;
        writeFile(
            gradebook.second,
            [&](std::ostream& out) {
                writeGradebook(out, gradebook.first, *roster, grading.options.gradebook, students,
                               maxScore);
            },
            writeError);
    }
}

// Grades the students that need it, keeps the earlier results of the
// others, and writes the class's files from all of them.
int gradeClass(const Grading& grading, const std::vector<std::string>& names,
               const Roster* roster) {
    const GradingOptions& options = grading.options;
    // Both keys are computed once, for the whole class: the same pair decides whether an old
    // record is accepted and is written into each new one.
    const std::string key = gradingKey(grading), sessions = sessionsKey(grading);
    std::vector<StudentResult> kept;
    std::vector<Entry> entries;
    std::size_t width = 0;
    for (const std::string& name : names) {
        const std::string path = options.classDir + "/" + name;
        StudentResult earlier;
        // --only keeps every other student's result, whatever settings it
        // was graded under; one that has no result to keep is graded too,
        // so that the class's files are always the whole class's.
        const bool found = earlierResult(options.outDir, name, key, sessions,
                                         !options.only.empty(), grading, earlier);
        const bool named =
            std::find(options.only.begin(), options.only.end(), name) != options.only.end();
        // `found` is tested first, so the hash of `earlier` is read only when a record filled it.
        // In a whole run, a student with no usable record or with changed bytes is graded. With
        // --only, changed bytes do not count: given "--only ann", bob keeps his result even if his
        // files changed, and is graded only if he has none to keep.
        const bool again = options.only.empty() ? !found || earlier.bytesHash != bytesHash(path)
                                                : named || !found;
        if (again) {
            entries.push_back({name, path, {}, options.classDir});
            // Only students about to be graded get a line, so only their names set the width of
            // the column.
            width = std::max(width, widthOf(shownName(name)));
        } else {
            kept.push_back(std::move(earlier));
        }
    }
    // One very long name would push the scores of all the others far to the right, so the column
    // stops at 24.
    width = std::min<std::size_t>(width, 24);
    std::string writeError;
    // Has to run before gradeAll(): afterwards it would remove the records that `done` has just
    // written.
    writePending(grading, entries, writeError);
    // Prints and saves a student as soon as the result is in, so that a run stopped later still
    // has the reports of those already done. The flush makes the line show at once when the output
    // is a pipe.
    auto done = [&](const StudentResult& student) {
        std::cout << studentLine(student, width) << "\n" << std::flush;
        writeStudentFiles(grading, student, key, sessions, writeError);
    };
    std::vector<StudentResult> students =
        gradeAll(grading, entries, done, options.progress ? &std::cerr : nullptr);
    // Counted before the kept results are added; printClassSummary() takes the difference from the
    // total as the number kept.
    const std::size_t graded = students.size();
    for (StudentResult& student : kept) students.push_back(std::move(student));
    // Kept and newly graded students come as two runs; sorting by name makes the class's files the
    // same whichever of them were graded this time.
    std::sort(students.begin(), students.end(),
              [](const StudentResult& a, const StudentResult& b) { return a.name < b.name; });
    writeClassFiles(grading, students, roster, writeError);
    printClassSummary(std::cout, students, graded, roster);
    // A file that could not be written outranks a signal: the message below says the results are
    // written, which would then be untrue.
    if (!writeError.empty()) return failure(writeError);
    if (const int signal = stopSignal()) {
        failure(std::string("stopped by ") + signalName(signal) +
                "; the students graded until then are written");
        // The shell's convention for a process ended by a signal: SIGINT, 2, gives 130 and
        // SIGTERM, 15, gives 143.
        return 128 + signal;
    }
    // Student lines or a summary that could not be written, to a full disk for one, leave the
    // stream in a failed state, and the run must not report success.
    return std::cout ? 0 : 2;
}

}  // namespace

bool listStudents(const std::string& dir, std::vector<std::string>& names, std::string& error,
                  const std::string& outDir) {
    std::vector<std::string> all;
    if (!entriesOf(dir, all)) {
        error = "cannot read the class folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat out {};
    // On a first run the result folder may not exist yet; then there is nothing to leave out.
    const bool outThere = !outDir.empty() && stat(outDir.c_str(), &out) == 0;
    for (const std::string& name : all) {
        if (name[0] == '.') continue;
        // The result folder this run writes, inside the class folder, is not
        // a student; any other entry is, and one that holds a name the
        // checker keeps for itself is refused with the reason.
        struct stat info {};
        // Device and inode are compared, not paths, so the result folder is recognised however
        // --out spells it, be it "class/out", "./class/out" or a link. An entry that stat cannot
        // read stays a student and is not dropped in silence.
        if (outThere && stat((dir + "/" + name).c_str(), &info) == 0 && info.st_dev == out.st_dev &&
            info.st_ino == out.st_ino)
            continue;
        names.push_back(name);
    }
    return true;
}

bool prepareResultFolder(const std::string& dir, const std::vector<std::string>& students,
                         bool keepAll, std::string& error) {
    struct stat info;
    if (stat(dir.c_str(), &info) != 0) {
        if (keepAll) {
            error = "--only grades into the --out of an earlier run, and " + dir + " is none";
            return false;
        }
        // Makes the last folder of the path only; a missing parent is an error.
        if (mkdir(dir.c_str(), 0777) != 0) {
            error = "cannot make the result folder " + dir + ": " + std::strerror(errno);
            return false;
        }
    } else if (!S_ISDIR(info.st_mode)) {
        error = "the result folder " + dir + " is not a folder";
        return false;
    } else if (!clearEarlierResult(dir, students, keepAll, error)) {
        return false;
    }
    const std::string studentsDir = dir + "/" + studentsFolder;
    // Exists already when an earlier result was cleared, because the students' folders are kept
    // for their records.
    if (mkdir(studentsDir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot make " + studentsDir + ": " + std::strerror(errno);
        return false;
    }
    std::string writeError;
    // Written before any student is graded, so that a run stopped half-way leaves a folder that
    // the next run accepts as an earlier result.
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
            "class.json, index.html, junit.xml and students/NAME/results.json into --out");
    std::vector<std::string> names;
    std::string error;
    if (!listStudents(options.classDir, names, error, options.outDir)) return failure(error);
    if (names.empty())
        return failure("the class folder " + options.classDir + " holds no submission");
    // If either stat fails, as for an --out not made yet, the two cannot be shown to be one folder
    // and the check passes. Otherwise device and inode catch the same folder under two spellings.
    struct stat classInfo, outInfo;
    if (stat(options.classDir.c_str(), &classInfo) == 0 &&
        stat(options.outDir.c_str(), &outInfo) == 0 && classInfo.st_dev == outInfo.st_dev &&
        classInfo.st_ino == outInfo.st_ino)
        return failure("--out must not be the class folder itself");
    // A mistyped name is refused here, before anything is changed; later on it would simply match
    // no student and go unnoticed.
    for (const std::string& name : options.only) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            return failure("--only " + name + ": the class folder " + options.classDir +
                           " has no entry of that name");
    }
    Roster roster;
    if (!readClassRoster(options, roster, error)) return failure(error);
    // One checker at a time writes a result folder.
    ResultLock lock;
    if (!lock.take(options.outDir, error)) return failure(error);
    Grading grading;
    // Comes before prepareResultFolder(), which deletes the earlier class files: a mistake in the
    // settings then costs nothing of the earlier result.
    if (!prepareGrading(options, grading, error)) return failure(error);
    if (!prepareResultFolder(options.outDir, names, !options.only.empty(), error))
        return failure(error);
    // From here on a null roster stands for none given; an empty Roster would instead make every
    // student look missing from it.
    return gradeClass(grading, names, options.rosterFile.empty() ? nullptr : &roster);
}

}  // namespace checker
