#include "grading/setup.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "grading/stop_on_signal.h"
#include "judge/sessions.h"
#include "run/staged_files.h"

namespace checker {

namespace {

// Whether `file` can be written, before any session runs; it is left empty.
bool writable(const std::string& file) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    return static_cast<bool>(out);
}

// Two sessions of one name would share their points and their lines in
// every file: the first such pair, as an error naming where each came from.
std::string duplicateSession(const std::vector<Session>& sessions) {
    auto origin = [](const Session& session) {
        return session.file.empty() ? "the built-in session " + session.name : session.file;
    };
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        for (std::size_t k = i + 1; k < sessions.size(); ++k) {
            if (sessions[i].name == sessions[k].name)
                return "two sessions are named " + sessions[i].name + ": " + origin(sessions[i]) +
                       " and " + origin(sessions[k]) + "; rename one";
        }
    }
    return "";
}

// The sessions, built-in and the teacher's, and the points they are worth.
bool readSessionsAndPoints(const GradingOptions& options, Grading& grading, std::string& error) {
    grading.sessions = builtInSessions(options.strict, options.longSessions);
    if (!options.sessionsDir.empty() && !sessionsFrom(options.sessionsDir, grading.sessions, error))
        return false;
    error = duplicateSession(grading.sessions);
    if (!error.empty()) return false;
    if (options.pointsFile.empty()) return true;
    std::ifstream file(options.pointsFile);
    if (!file) {
        error = "cannot read the points file " + options.pointsFile;
        return false;
    }
    if (!readPoints(file, options.pointsFile, grading.points, error)) return false;
    error = unmatchedRule(grading.points, options.pointsFile, grading.sessions);
    return error.empty();
}

// Every file of one submission's results can be written, before any session runs.
bool resultFilesWritable(const GradingOptions& options, std::string& error) {
    for (const std::string& file :
         {options.jsonFile, options.htmlFile, options.gradescopeFile, options.junitFile}) {
        if (!file.empty() && !writable(file)) {
            error = "cannot write " + file;
            return false;
        }
    }
    return true;
}

// What no program the checker runs may read: its own executable and the
// reference beside it, the teacher's sessions (their folder too, which
// names them) and the points file.
std::vector<std::string> privateFiles(const GradingOptions& options, const Grading& grading) {
    std::vector<std::string> files = sandbox::graderFiles();
    if (!options.sessionsDir.empty()) files.push_back(options.sessionsDir);
    for (const Session& session : grading.sessions) {
        if (!session.file.empty()) files.push_back(session.file);
    }
    if (!options.pointsFile.empty()) files.push_back(options.pointsFile);
    return files;
}

// Where the programs run: in a sandbox, or as another user without one, or
// as they are; and what the reports say of it.
bool setUpIsolation(const GradingOptions& options, bool classMode, Grading& grading,
                    std::string& error) {
    const bool sandboxed = options.sandbox == 1 || (options.sandbox == -1 &&
                                                    (classMode || !options.gradescopeFile.empty()));
    grading.sandboxSettings.limits = options.check.limits;
    grading.sandboxSettings.environment = options.check.run.environment;
    const std::vector<std::string> hidden = privateFiles(options, grading);
    grading.sandboxSettings.hidden = hidden;
    if (sandboxed) {
        std::string why;
        if (!sandbox::available(why)) {
            error = "cannot make a sandbox: " + why;
            return false;
        }
        grading.sandboxSettings.seccomp = !options.noSeccomp;
        if (grading.sandboxSettings.seccomp && !sandbox::filterAvailable(why)) {
            error = "cannot make a sandbox with its system call filter: " + why +
                    " (install libseccomp-dev and build it again), or pass --no-seccomp to grade "
                    "without the filter";
            return false;
        }
        if (options.sandboxUser != 0) grading.sandboxSettings.user = options.sandboxUser;
        grading.check.run.sandbox = &grading.sandboxSettings;
        grading.context.sandboxed = true;
        grading.context.limitsLine = sandbox::describe(grading.sandboxSettings);
    }
    if (!sandboxed && options.sandboxUser != 0 && geteuid() == 0) {
        // No namespaces, yet no rights of the checker's: where a container
        // cannot make a sandbox. That user must not read what grades it.
        const gid_t group = sandbox::groupOf(options.sandboxUser);
        for (const std::string& path : hidden) {
            if (sandbox::reachableFor(path, options.sandboxUser, group)) {
                error = "cannot grade as uid " + std::to_string(options.sandboxUser) +
                        " without a sandbox: it can read " + path +
                        "; make that unreadable to it (chmod go-rwx) first";
                return false;
            }
        }
        grading.check.run.runAsUser = options.sandboxUser;
        grading.check.run.runAsGroup = sandbox::groupOf(options.sandboxUser);
        grading.context.limitsLine = "not sandboxed: the programs and compiles run as uid " +
                                     std::to_string(options.sandboxUser) +
                                     " without supplementary groups";
    }
    return true;
}

// The reference of every session, once for all students, on `jobs` threads.
void makeReferences(Grading& grading, bool strict) {
    grading.expected.assign(grading.sessions.size(), {});
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < grading.sessions.size();)
            grading.expected[i] = expectedFor(grading.sessions[i], strict);
    };
    std::vector<std::thread> workers;
    for (unsigned j = 1; j < std::min<std::size_t>(grading.jobs, grading.sessions.size()); ++j)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
}

}  // namespace

bool prepareGrading(const GradingOptions& options, Grading& grading, std::string& error) {
    // A signal to stop ends the runs under way; what was graded is written.
    stopOnSignals();
    grading.options = options;
    const bool classMode = !options.classDir.empty();
    grading.jobs = options.jobs;
    if (grading.jobs == 0) {
        const long processors = sysconf(_SC_NPROCESSORS_ONLN);
        // One program's sessions too run on the idle processors: the report's
        // order and its smallest inputs do not depend on how many.
        grading.jobs = processors > 0 ? static_cast<unsigned>(processors) : 1;
    }
    if (!readSessionsAndPoints(options, grading, error) || !resultFilesWritable(options, error))
        return false;
    grading.context.checkedOn = checkedOnNow();
    grading.studentBudget = options.check.limits.studentBudget(grading.sessions.size());
    grading.check = options.check;
    grading.check.run.sandbox = nullptr;
    grading.context.limits = options.check.limits;
    if (options.pages != nullptr && (classMode || !options.htmlFile.empty()))
        grading.check.observer = &options.pages->recorder();
    if (!setUpIsolation(options, classMode, grading, error)) return false;
    grading.context.checker = shellQuoted(options.checker);
    grading.shrink = options.shrink == 1 || (options.shrink == -1 && !classMode);
    makeReferences(grading, options.strict);
    return true;
}

}  // namespace checker
