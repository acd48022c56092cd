// hashtable-check: runs a student's own program of the hash-table exercise on
// a battery of sessions and explains where its transcript first departs from
// the reference dialogue.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "grading/class_run.h"
#include "grading/submission_run.h"
#include "hints.h"
#include "sessions.h"

namespace {

const char* const usage =
    "usage: hashtable-check [options] [--] SUBMISSION [ARG...]\n"
    "       hashtable-check --class DIR [--out OUTDIR] [options]\n"
    "\n"
    "Runs SUBMISSION, a solution of the hash-table practice exercise, once per\n"
    "session, typing each input line only once its output shows the prompt the\n"
    "reference shows, and compares its standard output byte for byte with the\n"
    "reference dialogue's. Reports the first difference of every failed session,\n"
    "the input that led to it, and a hint where it is exactly what a classic\n"
    "mistake prints.\n"
    "Sessions with the same difference form one block.\n"
    "\n"
    "What the exercise leaves open is not judged unless --strict is given: what a\n"
    "program does after its input ends (exit status included), with sizes that are\n"
    "not whole numbers from 1 up, and whether it ends the run at the probe bound\n"
    "(after \"Abort infinite loop in hash table\") or goes on with the next word.\n"
    "\n"
    "options:\n"
    "  --sessions DIR      also run every DIR/*.in, after the built-in sessions\n"
    "  --strict            judge the whole transcript and the exit status, as this\n"
    "                      project's own program behaves where the exercise is open\n"
    "  --long              also run the session of a nearly full probe chain in a\n"
    "                      table of 10,001 buckets (a 351 MB transcript: seconds,\n"
    "                      and about 350 MB of memory)\n"
    "  --time-limit SECS   CPU time of one run (default 5); wall time is limited to\n"
    "                      three times that plus one second\n"
    "  --memory-limit MIB  address space of one run (default 2048; 0 for none)\n"
    "  --sandbox           run the program in a sandbox (bubblewrap): no network,\n"
    "                      no files of the host but its own, no processes left over\n"
    "  --no-sandbox        run it with your own rights (the default for one program)\n"
    "  --json FILE         also write the results as JSON to FILE\n"
    "  --html FILE         also write the results as an HTML page to FILE\n"
    "  -j N                run N sessions at a time (default 1); the report's order\n"
    "                      does not depend on N\n"
    "  --input-of NAME     write the input of the built-in session NAME and exit\n"
    "  --class DIR         grade every entry of DIR (not starting with a dot) as a\n"
    "                      student: a line each, then a summary; sandboxed unless\n"
    "                      --no-sandbox; -j defaults to the number of processors\n"
    "  --out OUTDIR        where --class writes grades.csv, junit.xml, class.json,\n"
    "                      index.html and NAME/ (default hashtable-check-results)\n"
    "  --points FILE       lines NAME POINTS (a session name or a shell pattern; a\n"
    "                      later line wins); every other session is worth 1 point\n"
    "  --gradescope FILE   also write Gradescope's results.json (sandboxed unless\n"
    "                      --no-sandbox)\n"
    "  --junit FILE        also write the results as JUnit XML\n"
    "  --hints             list the hint ids and what each means, and exit\n"
    "  --help, --version\n"
    "\n"
    "outcomes: passed, wrong_output, time_limit, crashed, output_limit, and\n"
    "compile_error for a submission that does not compile\n"
    "SUBMISSION is an executable, a C or C++ source, a .py file or a folder of\n"
    "sources, built with $CXX $CXXFLAGS or $CC $CFLAGS in a temporary folder.\n"
    "\n"
    "exit status: 0 every session passed, 1 a session failed or the submission does\n"
    "not compile, 2 a usage error or a SUBMISSION that cannot be run; with --class,\n"
    "0 once every student was graded, whatever the scores\n"
    "\n"
    "Without the sandbox, SUBMISSION runs with your rights: check only programs you\n"
    "trust.\n";

int usageError(const std::string& message) {
    std::cerr << "hashtable-check: " << message << "\n(see hashtable-check --help)\n";
    return 2;
}

bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && errno == 0 && value > 0 && value < 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    // A candidate that leaves early must not end the checker with it.
    signal(SIGPIPE, SIG_IGN);

    bool strict = false, longSession = false, sandboxed = false, sandboxChosen = false;
    GradingOptions grading;
    std::string sessionsDir, jsonFile, htmlFile;
    CheckOptions options;
    unsigned jobs = 1;
    bool jobsGiven = false;
    int at = 1;
    for (; at < argc; ++at) {
        const std::string arg = argv[at];
        auto value = [&](std::string& into) {
            if (at + 1 >= argc) return false;
            into = argv[++at];
            return true;
        };
        std::string text;
        double number = 0;
        if (arg == "--") {
            ++at;
            break;
        } else if (arg == "--help") {
            std::cout << usage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "hashtable-check " HASHTABLE_VERSION "\n";
            return 0;
        } else if (arg == "--hints") {
            for (const HintId& hint : hintIds())
                std::cout << hint.id << "  " << hint.meaning << "\n";
            return 0;
        } else if (arg == "--input-of") {
            if (!value(text)) return usageError("--input-of needs a session name");
            for (const Session& session : builtInSessions(true, true)) {
                if (session.name == text) {
                    std::cout << session.input;
                    return std::cout.flush() ? 0 : 2;
                }
            }
            return usageError("no built-in session is named " + text);
        } else if (arg == "--strict") {
            strict = true;
        } else if (arg == "--long") {
            longSession = true;
        } else if (arg == "--sandbox") {
            sandboxed = sandboxChosen = true;
        } else if (arg == "--no-sandbox") {
            sandboxed = false;
            sandboxChosen = true;
        } else if (arg == "--class") {
            if (!value(grading.classDir)) return usageError("--class needs a folder");
        } else if (arg == "--out") {
            if (!value(grading.outDir)) return usageError("--out needs a folder");
        } else if (arg == "--points") {
            if (!value(grading.pointsFile)) return usageError("--points needs a file name");
        } else if (arg == "--gradescope") {
            if (!value(grading.gradescopeFile)) return usageError("--gradescope needs a file name");
        } else if (arg == "--junit") {
            if (!value(grading.junitFile)) return usageError("--junit needs a file name");
        } else if (arg == "--sessions") {
            if (!value(sessionsDir)) return usageError("--sessions needs a folder");
        } else if (arg == "--json") {
            if (!value(jsonFile)) return usageError("--json needs a file name");
        } else if (arg == "--html") {
            if (!value(htmlFile)) return usageError("--html needs a file name");
        } else if (arg == "--time-limit") {
            if (!value(text) || !parseNumber(text, number))
                return usageError("--time-limit needs a number of seconds above 0");
            options.limits.seconds = number;
        } else if (arg == "--memory-limit") {
            if (!value(text) || (text != "0" && !parseNumber(text, number))) {
                return usageError("--memory-limit needs a number of MiB, or 0 for none");
            }
            options.limits.memoryBytes =
                text == "0" ? 0 : static_cast<std::uint64_t>(number * 1048576);
        } else if (arg == "-j") {
            if (!value(text) || !parseNumber(text, number) ||
                number != static_cast<unsigned>(number) || number > 256) {
                return usageError("-j needs a whole number from 1 to 256");
            }
            jobs = static_cast<unsigned>(number);
            jobsGiven = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else {
            break;
        }
    }
    if (!grading.classDir.empty() && at < argc)
        return usageError("--class grades the folder's entries: give no PROGRAM");
    if (grading.classDir.empty() && at >= argc) return usageError("no PROGRAM given");
    grading.sessionsDir = sessionsDir, grading.jsonFile = jsonFile, grading.htmlFile = htmlFile;
    grading.strict = strict, grading.longSessions = longSession;
    grading.sandbox = sandboxChosen ? sandboxed : -1;
    grading.check = options;
    grading.jobs = jobsGiven ? jobs : 0;
    grading.checker = argv[0];
    grading.progress = isatty(2) != 0;
    if (!grading.classDir.empty()) return runClass(grading);
    return runSubmission(grading, argv[at], std::vector<std::string>(argv + at + 1, argv + argc));
}
