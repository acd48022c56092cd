// A grading run made ready from its command line: the sessions and their
// reference transcripts, the points, the limits and the sandbox, every file
// to be written checked before the first run.
#pragma once

#include <string>
#include <vector>

#include "grading/pages.h"
#include "grading/platforms/gradebook.h"
#include "grading/points.h"
#include "judge/check.h"
#include "judge/reference.h"
#include "judge/shrink.h"
#include "report/report.h"
#include "run/sandbox.h"

namespace checker {

// The options as the command line gives them.
struct GradingOptions {
    std::string classDir;  // --class
    std::string outDir = "hashtable-check-results";
    std::string sessionsDir, pointsFile, jsonFile, htmlFile, gradescopeFile, junitFile;
    bool strict = false, longSessions = false;
    // --sandbox 1, --no-sandbox 0, neither -1: then on in class mode and with
    // --gradescope, whose programs are other people's, and off otherwise.
    int sandbox = -1;
    CheckOptions check;  // the limits and the environment; the sandbox and the pages are set here
    unsigned jobs = 0;   // 0: one per processor
    std::string checker = "hashtable-check";  // how the checker was called
    bool progress = false;                    // a progress line on standard error
    std::vector<std::string> only;  // --only: the students to grade again
    std::string rosterFile;         // --roster
    // --gradebook canvas|moodle FILE, as given: one a platform, or a usage
    // error.
    std::vector<std::pair<std::string, std::string>> gradebooks;
    GradebookSettings gradebook;  // --sis-user-id, --sis-login-id, --no-submission
    std::string entry;                     // --entry: the Python file a folder runs
    // --shrink 1, --no-shrink 0, neither -1: then on for one program and off
    // in class mode, where it would run every failing program again.
    int shrink = -1;
    // --sandbox-user, for a checker run as root: who the programs run as, in
    // the sandbox (sandbox::defaultUser when 0) or, given with --no-sandbox,
    // without one; 0 when not given.
    uid_t sandboxUser = 0;
    // --no-seccomp: the sandbox runs without its system call filter, which a
    // sandboxed run otherwise needs.
    bool noSeccomp = false;
    // What draws the HTML pages; none are written when null.
    const Pages* pages = nullptr;
};

struct Grading {
    GradingOptions options;
    std::vector<Session> sessions;
    std::vector<Expected> expected;  // one per session, made once for every student
    Points points;
    sandbox::Settings sandboxSettings;
    CheckOptions check;  // check.run.sandbox points at sandboxSettings when sandboxed
    RunContext context;  // checker, sandboxed and limits; each student adds its own
    unsigned jobs = 1;
    double studentBudget = 0;  // wall seconds of one student's sessions together
    bool shrink = false;       // the failed blocks get their smallest input (check.limits.shrink)

    Grading() = default;
    Grading(const Grading&) = delete;  // `check` points into it
    Grading& operator=(const Grading&) = delete;
};

// Fills `grading` from `options`. False, with `error` set (a usage error:
// a folder of sessions or a points file that cannot be read or is wrong, a
// file that cannot be written, a sandbox that cannot be made), before
// anything ran.
bool prepareGrading(const GradingOptions& options, Grading& grading, std::string& error);

}  // namespace checker
