// hashtable-check: runs a student's own program of the hash-table exercise on
// a battery of sessions and explains where its transcript first departs from
// the reference dialogue.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "base/timings.h"
#include "grading/class_run.h"
#include "grading/submission_run.h"
#include "html/html_pages.h"
#include "judge/hints.h"
#include "judge/sessions.h"
#include "run/limit_table.h"
#include "run/sandbox.h"

namespace checker {

namespace {

// The text of --help; each {--OPTION} is the help of the limit that option
// sets (limitTable()), {limits} that of every other limit's option in the
// table's order, and {user} the sandbox's default user, filled in by usage().
const char* const usageTemplate =
    "usage: hashtable-check [options] SUBMISSION [ARG...] [options]\n"
    "       hashtable-check [options] -- SUBMISSION [ARG...]\n"
    "       hashtable-check --class DIR [--out OUTDIR] [options]\n"
    "\n"
    "Runs SUBMISSION, a solution of the hash-table practice exercise, once per\n"
    "session, typing each input line only once its output shows the prompt the\n"
    "reference shows, and compares its standard output byte for byte with the\n"
    "reference dialogue's. Reports the first difference of every failed session,\n"
    "the input that led to it, and a hint where it is exactly what a classic\n"
    "mistake prints.\n"
    "Sessions with the same difference form one block.\n"
    "The options are read wherever they stand before a \"--\"; every word after it\n"
    "is SUBMISSION and its ARGs, options or not.\n"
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
    "                      about 350 MB of memory, and 14 times the time limit)\n"
    "{limits}"
    "  --env NAME=VALUE    add NAME to the environment of every run, which otherwise\n"
    "                      holds only PATH, HOME and LANG=C (sandboxed or not)\n"
    "  --sandbox           run the program in a sandbox (bubblewrap): no network,\n"
    "                      no files of the host but its own, no processes left over\n"
    "  --sandbox-user UID  run as root, the sandboxed programs and compiles run as\n"
    "                      this uid (default {user}, nobody); with --no-sandbox too\n"
    "  --no-sandbox        run it with your own rights (the default for one program)\n"
    "  --no-seccomp        sandbox the programs without the system call filter, which\n"
    "                      a sandboxed run otherwise refuses to go without\n"
    "  --json FILE         also write the results as JSON to FILE\n"
    "  --html FILE         also write the results as an HTML page to FILE\n"
    "  -j N                run N sessions at a time (default: one per processor);\n"
    "                      the report's order does not depend on N\n"
    "{--shrink-time}"
    "  --no-shrink         do not look for the smallest input that shows each mistake\n"
    "  --shrink            look for it in class mode too (it is off there by default)\n"
    "  --input-of NAME     write the input of the built-in session NAME and exit;\n"
    "                      --input-of list names each with what it tries\n"
    "  --class DIR         grade every entry of DIR (not starting with a dot) as a\n"
    "                      student: a line each, then a summary; sandboxed unless\n"
    "                      --no-sandbox; -j defaults to the number of processors\n"
    "  --out OUTDIR        where --class writes grades.csv, junit.xml, class.json,\n"
    "                      index.html and students/NAME/ (default hashtable-check-results)\n"
    "  --only NAME...      grade only these students again, into the --out of an\n"
    "                      earlier run, and write the class's files from all results\n"
    "  --roster FILE       CSV: the entry's name, then columns (id, email, ...) that\n"
    "                      grades.csv carries\n"
    "  --gradebook canvas|moodle FILE\n"
    "                      also write the grades for that platform's import (once\n"
    "                      for each platform); a row for every roster student\n"
    "  --sis-user-id COLUMN, --sis-login-id COLUMN\n"
    "                      the roster columns that hold Canvas's SIS User ID and\n"
    "                      SIS Login ID\n"
    "  --no-submission MARK  the grade books' mark for a roster student with no\n"
    "                      submission (default 0)\n"
    "{--student-budget}"
    "  --entry NAME        the Python file a folder of several runs (default main.py)\n"
    "  --points FILE       lines NAME POINTS [VISIBILITY] (a session name or a shell\n"
    "                      pattern; a later line wins; VISIBILITY for Gradescope:\n"
    "                      visible, hidden, after_due_date, after_published); every\n"
    "                      other session is worth 1 point\n"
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

// The text of --help with the defaults of the limits.
std::string usage() {
    // unplaced gathers the help of limit options that have no slot of their own in the template,
    // and goes into {limits} as one block after the loop.
    std::string text = usageTemplate, unplaced;
    for (const LimitRow& row : limitTable()) {
        // A row takes part only with both texts: one without an option has no slot name, and one
        // without help has nothing to print, so a limit can have an option that --help does not
        // mention.
        if (row.option == nullptr || row.help == nullptr) continue;
        // The row whose option is --shrink-time looks for the slot {--shrink-time}. Only the first
        // place is replaced, so a slot should stand once in the template; a slot that no row
        // matches is left in the text by this loop.
        const std::string slot = std::string("{") + row.option + "}";
        const std::size_t at = text.find(slot);
        if (at == std::string::npos)
            unplaced += row.help;
        else
            text.replace(at, slot.size(), row.help);
    }
    // Both slots must stay in usageTemplate: find() would otherwise give npos, and replace() at
    // npos throws std::out_of_range. The {limits} step has to follow the loop above, which is what
    // fills unplaced.
    for (const auto& [slot, value] : {std::pair<std::string, std::string>{"{limits}", unplaced},
                                      {"{user}", std::to_string(sandbox::defaultUser)}})
        text.replace(text.find(slot), slot.size(), value);
    // Comes last because the help of the rows is part of the text only now, so the defaults are
    // filled in there as well as in the template's own words.
    return fillLimits(text, Limits());
}

// Returns the exit status 2 that --help promises for a usage error, so that a caller can write
// "return usageError(...)" and end the run with it. The message goes to standard error, apart from
// any results.
int usageError(const std::string& message) {
    std::cerr << "hashtable-check: " << message << "\n(see hashtable-check --help)\n";
    return 2;
}

// What the command line asks for.
struct CommandLine {
    GradingOptions grading;
    // sandboxed has a meaning only once sandboxChosen is true. The pair keeps "not said" apart
    // from "said no", which checkerMain() needs to leave the default to the mode.
    bool sandboxed = false, sandboxChosen = false;
    std::vector<std::string> operands;  // SUBMISSION and its ARGs
    // -1 stands for none. Any value from 0 up stops the loop of parseCommandLine() and becomes the
    // exit status of the process.
    int exitNow = -1;                   // set by an option that answers and ends the run
};

// One option: its name, what its value must be (null for an option without
// one), and what it does; `apply` is false when the value is not what it must be.
struct Option {
    const char* name;
    // Also the wording of the errors, as in "-j needs a whole number from 1 to 256, not 900", so
    // it must read well after "needs". With null here, `apply` gets an empty value and must return
    // true: the error for a refused value adds this text to a string, which null does not allow.
    const char* needs;
    std::function<bool(CommandLine&, const std::string&)> apply;
    // The value is two words (--gradebook canvas FILE), given to `apply`
    // joined by a zero byte, which no word of a command line holds.
    bool twoWords = false;
};

// The built-in sessions, a line each: its name, what it tries and the
// option it needs, if any.
void listSessions() {
    // The list is walked twice, first for the longest name, so that the second column lines up.
    std::size_t width = 0;
    for (const SessionAbout& session : builtInSessionList())
        width = std::max(width, session.name.size());
    for (const SessionAbout& session : builtInSessionList()) {
        // The longest name is followed by two blanks, the others by more: with a width of 12, a
        // name of 5 gets 9. The count cannot wrap below zero, since width is at least the size of
        // each name.
        std::cout << session.name << std::string(width + 2 - session.name.size(), ' ')
                  << session.about;
        if (!session.only.empty()) std::cout << " (" << session.only << ")";
        std::cout << "\n";
    }
}

// Returns false only for a name that no session has, which parseCommandLine() turns into an error
// of its own. The word "list" is tested first, so a session of that name could not be printed.
bool printInputOf(CommandLine& line, const std::string& name) {
    if (name == "list") {
        listSessions();
        // The flush is what shows a failed write, such as to a full disk, while the exit status
        // can still tell of it: 2 then, 0 otherwise.
        line.exitNow = std::cout.flush() ? 0 : 2;
        return true;
    }
    // The search does not look at the options read so far, so a name is found the same way
    // wherever --strict or --long stands on the command line.
    for (const Session& session : builtInSessions(true, true)) {
        if (session.name == name) {
            std::cout << session.input;
            line.exitNow = std::cout.flush() ? 0 : 2;
            return true;
        }
    }
    return false;
}

// A uid other than root's.
bool setSandboxUser(CommandLine& line, const std::string& text) {
    double number = 0;
    // Comparing with the number cast to uid_t refuses fractions: 1000.5 becomes 1000, which
    // differs. The test for less than 1 keeps out 0, root's uid.
    if (!readNumber(text, number) || number < 1 || number != static_cast<uid_t>(number))
        return false;
    line.grading.sandboxUser = static_cast<uid_t>(number);
    return true;
}

bool setJobs(CommandLine& line, const std::string& text) {
    double number = 0;
    // The cast drops a fraction, so 2.5 becomes 2, differs and is refused. 256 itself is still
    // accepted.
    if (!readNumber(text, number) || number != static_cast<unsigned>(number) || number > 256)
        return false;
    line.grading.jobs = static_cast<unsigned>(number);
    return true;
}

// NAME=VALUE, NAME a shell variable's name.
bool addEnvironment(CommandLine& line, const std::string& text) {
    // The first "=" ends the name, so the value may hold more of them or be empty: "A=b=c" sets A
    // to "b=c", and "A=" is accepted. A text with no "=" or with nothing before it is refused.
    const std::size_t equals = text.find('=');
    if (equals == 0 || equals == std::string::npos) return false;
    for (std::size_t i = 0; i < equals; ++i) {
        // std::isalnum and std::isdigit are undefined for negative values, which a plain char of
        // 0x80 or above can have; hence the cast. A digit is refused only in first place: "A1=x"
        // passes, "1A=x" does not.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(std::isalnum(c) || c == '_') || (i == 0 && std::isdigit(c))) return false;
    }
    line.grading.check.run.environment.push_back(text);
    return true;
}

// Makes the action for --shrink (1) and --no-shrink (0). Both write the same field, so the later
// one on the command line wins.
std::function<bool(CommandLine&, const std::string&)> shrinking(int on) {
    return [on](CommandLine& line, const std::string&) {
        line.grading.shrink = on;
        return true;
    };
}

// canvas or moodle, a zero byte, the file.
bool setGradebook(CommandLine& line, const std::string& value) {
    // The zero byte is there because the option is marked twoWords, which makes parseCommandLine()
    // put it between the words. For "canvas", zero, "g.csv" the platform is 6 bytes long and the
    // file starts at byte 7. Without that byte the substr() for the file would start past the end
    // and throw.
    const std::string platform = value.substr(0, value.find('\0'));
    const std::string file = value.substr(platform.size() + 1);
    if ((platform != "canvas" && platform != "moodle") || file.empty()) return false;
    // Appends rather than replaces, so the option can be given once for each platform.
    line.grading.gradebooks.emplace_back(platform, file);
    return true;
}

bool addOnly(CommandLine& line, const std::string& name) {
    // The name is stored before it is checked. That does no harm, as an empty one makes
    // parseCommandLine() return an error and the stored options are then not used.
    line.grading.only.push_back(name);
    return !name.empty();
}

// Makes the action that stores an option's value in one string field of GradingOptions, named by a
// pointer to member. It accepts whatever it is given, and a repeated option overwrites the earlier
// value.
std::function<bool(CommandLine&, const std::string&)> into(std::string GradingOptions::*field) {
    return [field](CommandLine& line, const std::string& value) {
        line.grading.*field = value;
        return true;
    };
}

// Makes the action that sets one bool field. It can only switch on; no option made with it
// switches the field off again.
std::function<bool(CommandLine&, const std::string&)> flag(bool GradingOptions::*field) {
    return [field](CommandLine& line, const std::string&) {
        line.grading.*field = true;
        return true;
    };
}

// Makes the action of an option that prints something and ends the run. print is a plain function
// pointer, so the lambdas passed in must capture nothing.
std::function<bool(CommandLine&, const std::string&)> answer(void (*print)()) {
    return [print](CommandLine& line, const std::string&) {
        print();
        line.exitNow = 0;
        return true;
    };
}

const std::vector<Option>& options() {
    // Built once, on the first call, and kept until the program ends. findOption() hands out
    // pointers into it, so it must not be copied on return or changed later.
    static const std::vector<Option> table = {
        {"--help", nullptr, answer([] { std::cout << usage(); })},
        {"--version", nullptr,
         answer([] { std::cout << "hashtable-check " HASHTABLE_VERSION "\n"; })},
        {"--hints", nullptr, answer([] {
             for (const HintId& hint : hintIds())
                 std::cout << hint.id << "  " << hint.meaning << "\n";
         })},
        {"--input-of", "a built-in session's name", printInputOf},
        {"--strict", nullptr, flag(&GradingOptions::strict)},
        {"--long", nullptr, flag(&GradingOptions::longSessions)},
        {"--sandbox", nullptr,
         [](CommandLine& line, const std::string&) {
             // The assignment is also the result: it yields true, which tells the parser that the
             // option was accepted.
             return line.sandboxed = line.sandboxChosen = true;
         }},
        {"--no-sandbox", nullptr,
         [](CommandLine& line, const std::string&) {
             // Here the two fields get different values, so only the second assignment can serve
             // as the result. After both --sandbox and --no-sandbox, the later one holds.
             line.sandboxed = false;
             return line.sandboxChosen = true;
         }},
        {"--no-seccomp", nullptr,
         [](CommandLine& line, const std::string&) { return line.grading.noSeccomp = true; }},
        {"--class", "a folder", into(&GradingOptions::classDir)},
        {"--out", "a folder", into(&GradingOptions::outDir)},
        {"--only", "a student's name", addOnly},
        {"--roster", "a CSV file", into(&GradingOptions::rosterFile)},
        {"--gradebook", "canvas or moodle, then a file name", setGradebook, true},
        {"--sis-user-id", "a roster column", [](CommandLine& line, const std::string& column) {
             line.grading.gradebook.sisUserId = column;
             return !column.empty();
         }},
        {"--sis-login-id", "a roster column", [](CommandLine& line, const std::string& column) {
             line.grading.gradebook.sisLoginId = column;
             return !column.empty();
         }},
        {"--no-submission", "a mark", [](CommandLine& line, const std::string& mark) {
             line.grading.gradebook.noSubmission = mark;
             return true;
         }},
        {"--entry", "the name of a Python file", into(&GradingOptions::entry)},
        {"--points", "a file name", into(&GradingOptions::pointsFile)},
        {"--gradescope", "a file name", into(&GradingOptions::gradescopeFile)},
        {"--junit", "a file name", into(&GradingOptions::junitFile)},
        {"--sessions", "a folder", into(&GradingOptions::sessionsDir)},
        {"--json", "a file name", into(&GradingOptions::jsonFile)},
        {"--html", "a file name", into(&GradingOptions::htmlFile)},
        {"--env", "NAME=VALUE", addEnvironment},
        {"--shrink", nullptr, shrinking(1)},
        {"--no-shrink", nullptr, shrinking(0)},
        {"--sandbox-user", "a uid other than root's (0)", setSandboxUser},
        {"-j", "a whole number from 1 to 256", setJobs},
        // Not in --help: for whoever measures the checker itself.
        {"--timings", nullptr,
         [](CommandLine&, const std::string&) {
             timings::enable();
             return true;
         }},
    };
    return table;
}

// The options of the limits, from their table.
std::vector<Option> limitOptions() {
    std::vector<Option> options;
    for (const LimitRow& row : limitTable()) {
        if (row.option == nullptr) continue;
        // The lambda keeps a reference to the row, and findOption() keeps the lambda for the rest
        // of the run. The rows of limitTable() must therefore live as long; a table returned by
        // value would leave the reference dangling.
        const auto read = [&row](CommandLine& line, const std::string& text) {
            return readLimitOption(row, text, line.grading.check.limits);
        };
        options.push_back({row.option, row.needs, read});
    }
    return options;
}

// Looks in options() first, so a limit row with the same option name would be hidden by it. Names
// must match whole: an abbreviation such as --sess is not found. Null means an unknown option.
const Option* findOption(const std::string& name) {
    static const std::vector<Option> limits = limitOptions();
    for (const std::vector<Option>* table : {&options(), &limits}) {
        for (const Option& option : *table)
            if (name == option.name) return &option;
    }
    return nullptr;
}

// Reads the options wherever they stand before a "--", as GNU tools do; the
// other words, and every word after the "--", are SUBMISSION and its ARGs. An
// option's value follows it as the next word, after "=" (--json=FILE) or, for
// -j, joined to it (-j4). Returns -1 to go on, else the exit status.
int parseCommandLine(int argc, char** argv, CommandLine& line) {
    // Stops as soon as an option has answered, so "--help --bogus" prints the help and exits with
    // 0, while "--bogus --help" is a usage error.
    for (int at = 1; at < argc && line.exitNow < 0; ++at) {
        std::string arg = argv[at], value;
        // Must come before the tests for options, as "--" is itself two bytes long and starts with
        // a dash. Later words are copied unread, so a second "--" reaches the operands.
        if (arg == "--") {
            line.operands.insert(line.operands.end(), argv + at + 1, argv + argc);
            break;
        }
        // An empty word and a lone "-" count as operands, not as options.
        if (arg.size() < 2 || arg[0] != '-') {
            line.operands.push_back(arg);
            continue;
        }
        bool joined = false;
        // Only the first "=" splits, so --env=A=b gives the option --env and the value "A=b". The
        // value has to be taken before erase() cuts it off the word.
        if (arg.compare(0, 2, "--") == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg.erase(arg.find('='));
            joined = true;
        } else if (arg.compare(0, 2, "-j") == 0 && arg.size() > 2) {
            // "-j4" becomes the option -j with the value "4", and from here on is handled like
            // "--name=value". A bare "-j" does not come here and takes the next word instead.
            value = arg.substr(2);
            arg = "-j";
            joined = true;
        }
        const Option* option = findOption(arg);
        if (option == nullptr) {
            return usageError("unknown option " + arg +
                              "; an argument for SUBMISSION goes after \"--\": "
                              "hashtable-check [options] -- SUBMISSION ARG...");
        }
        if (option->needs == nullptr && joined) return usageError(arg + " takes no value");
        if (option->needs != nullptr && !joined) {
            // The next word is the value whatever it looks like: "--json --strict" names a file
            // "--strict" and does not turn strict judging on.
            if (at + 1 >= argc) return usageError(arg + " needs " + option->needs);
            value = argv[++at];
        }
        if (option->twoWords) {
            // The second word is always a word of its own, even where the first was joined: both
            // "--gradebook canvas FILE" and "--gradebook=canvas FILE" give the same value.
            if (at + 1 >= argc) return usageError(arg + " needs " + option->needs);
            value += '\0';
            value += argv[++at];
        }
        if (!option->apply(line, value)) {
            // Turns the separator of a two-word value into a blank, so that the message shows the
            // words as they were typed.
            std::replace(value.begin(), value.end(), '\0', ' ');
            if (arg == "--input-of")
                return usageError("no built-in session is named " + value +
                                  "; --input-of list names them");
            return usageError(arg + " needs " + option->needs + ", not " + value);
        }
    }
    // Still -1 where no option asked to end the run, which tells checkerMain() to go on.
    return line.exitNow;
}

}  // namespace

int checkerMain(int argc, char** argv) {
    // A candidate that leaves early must not end the checker with it.
    signal(SIGPIPE, SIG_IGN);

    CommandLine line;
    const int status = parseCommandLine(argc, argv, line);
    // Covers both early ends: 0 or 2 from an option that answered, and 2 from a usage error.
    // Nothing has been run by then.
    if (status >= 0) return status;
    GradingOptions& grading = line.grading;
    // --only NAME... : the names after the first are words of their own.
    if (!grading.classDir.empty() && !grading.only.empty()) {
        // With "--class DIR --only ann bob" the parser leaves ann in only and bob among the
        // operands; here only becomes ann, bob. This must come before the check below, which would
        // otherwise take bob for a SUBMISSION and refuse it. Without --class the operands stay as
        // they are.
        grading.only.insert(grading.only.end(), line.operands.begin(), line.operands.end());
        line.operands.clear();
    }
    if (!grading.classDir.empty() && !line.operands.empty())
        return usageError("--class grades the folder's entries: give no SUBMISSION");
    if (grading.classDir.empty() && line.operands.empty())
        return usageError("no SUBMISSION given: name a program, a source or a folder of sources");
    // Three values: 1 and 0 for a choice made on the command line, -1 for none. The last leaves it
    // to the run, since class mode is sandboxed by default and a single program is not.
    grading.sandbox = line.sandboxChosen ? line.sandboxed : -1;
    grading.checker = argv[0];
    // Descriptor 2 is standard error; progress is asked for only when that is a terminal, not a
    // file or a pipe.
    grading.progress = isatty(2) != 0;
    const HtmlPages pages;
    // grading holds only the address, so pages must outlive both kinds of run below; as a local of
    // this function it does.
    grading.pages = &pages;
    int result = 0;
    if (!grading.classDir.empty()) {
        result = runClass(grading);
    } else {
        // The checks above leave at least one operand here, so front() and begin() + 1 are valid.
        // The first operand is the submission, the rest are its arguments.
        const std::vector<std::string> args(line.operands.begin() + 1, line.operands.end());
        result = runSubmission(grading, line.operands.front(), args);
    }
    // Comes after the run so that the timings cover it, and goes to standard error to stay out of
    // what is printed on standard output. Runs that ended early above do not reach it.
    timings::report(std::cerr);
    return result;
}

}  // namespace checker

int main(int argc, char** argv) { return checker::checkerMain(argc, argv); }
