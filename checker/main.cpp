// hashtable-check: runs a student's own program of the hash-table exercise on
// a battery of sessions and explains where its transcript first departs from
// the reference dialogue.
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "candidate.h"
#include "reference.h"
#include "report.h"
#include "sessions.h"
#include "verdict.h"

namespace {

const char* const usage =
    "usage: hashtable-check [options] [--] PROGRAM [ARG...]\n"
    "\n"
    "Runs PROGRAM, a solution of the hash-table practice exercise, once per session,\n"
    "typing each input line only once its output shows the prompt the reference\n"
    "shows, and compares its standard output byte for byte with the reference\n"
    "dialogue's. Reports the first difference of every failed session, the input\n"
    "that led to it, and a hint where it matches a classic mistake.\n"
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
    "  --time-limit SECS   wall time of one run (default 5)\n"
    "  --memory-limit MIB  address space of one run (default 2048; 0 for none)\n"
    "  --json FILE         also write the results as JSON to FILE\n"
    "  -j N                run N sessions at a time (default 1); the report's order\n"
    "                      does not depend on N\n"
    "  --input-of NAME     write the input of the built-in session NAME and exit\n"
    "  --help, --version\n"
    "\n"
    "outcomes: passed, wrong_output, time_limit, crashed, output_limit\n"
    "exit status: 0 every session passed, 1 a session failed, 2 a usage error or a\n"
    "PROGRAM that cannot be started\n"
    "\n"
    "This is no sandbox: PROGRAM runs with your rights. Check only programs you trust.\n";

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

    bool strict = false;
    std::string sessionsDir, jsonFile;
    Limits limits;
    unsigned jobs = 1;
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
        } else if (arg == "--input-of") {
            if (!value(text)) return usageError("--input-of needs a session name");
            for (const Session& session : builtInSessions(true)) {
                if (session.name == text) {
                    std::cout << session.input;
                    return std::cout.flush() ? 0 : 2;
                }
            }
            return usageError("no built-in session is named " + text);
        } else if (arg == "--strict") {
            strict = true;
        } else if (arg == "--sessions") {
            if (!value(sessionsDir)) return usageError("--sessions needs a folder");
        } else if (arg == "--json") {
            if (!value(jsonFile)) return usageError("--json needs a file name");
        } else if (arg == "--time-limit") {
            if (!value(text) || !parseNumber(text, number))
                return usageError("--time-limit needs a number of seconds above 0");
            limits.seconds = number;
        } else if (arg == "--memory-limit") {
            if (!value(text) || (text != "0" && !parseNumber(text, number))) {
                return usageError("--memory-limit needs a number of MiB, or 0 for none");
            }
            limits.memoryBytes = text == "0" ? 0 : static_cast<std::uint64_t>(number * 1048576);
        } else if (arg == "-j") {
            if (!value(text) || !parseNumber(text, number) ||
                number != static_cast<unsigned>(number) || number > 256) {
                return usageError("-j needs a whole number from 1 to 256");
            }
            jobs = static_cast<unsigned>(number);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else {
            break;
        }
    }
    if (at >= argc) return usageError("no PROGRAM given");

    Program program;
    program.path = resolveProgram(argv[at]);
    for (int i = at; i < argc; ++i) program.argv.push_back(argv[i]);
    if (program.path.empty()) {
        std::cerr << "hashtable-check: cannot start " << argv[at] << ": not an executable file\n";
        return 2;
    }
    std::string command;
    for (const std::string& arg : program.argv)
        command += (command.empty() ? "" : " ") + shellQuoted(arg);

    std::vector<Session> sessions = builtInSessions(strict);
    if (!sessionsDir.empty()) {
        std::string error;
        if (!sessionsFrom(sessionsDir, sessions, error)) return usageError(error);
    }

    std::vector<SessionResult> results(sessions.size());
    std::vector<int> startErrors(sessions.size(), 0);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < sessions.size();) {
            const Expected expected = expectedFor(sessions[i], strict);
            const Run run = runCandidate(program, expected, limits);
            if (!run.started) {
                startErrors[i] = run.startError ? run.startError : EINVAL;
                next = sessions.size();
                continue;
            }
            results[i] = {sessions[i], judge(sessions[i], expected, run, limits)};
        }
    };
    std::vector<std::thread> workers;
    for (unsigned j = 1; j < std::min<std::size_t>(jobs, sessions.size()); ++j)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    for (int error : startErrors) {
        if (error != 0) {
            std::cerr << "hashtable-check: cannot start " << argv[at] << ": "
                      << std::strerror(error) << "\n";
            return 2;
        }
    }

    writeReport(std::cout, command, shellQuoted(argv[0]), results);
    std::cout.flush();
    if (!jsonFile.empty()) {
        std::ofstream json(jsonFile, std::ios::binary);
        writeJson(json, argv[at], results);
        json.close();
        if (!json) {
            std::cerr << "hashtable-check: cannot write " << jsonFile << "\n";
            return 2;
        }
    }
    for (const SessionResult& result : results) {
        if (result.verdict.outcome != Outcome::passed) return 1;
    }
    return 0;
}
