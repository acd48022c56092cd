// The checker's report: one line per session, one block per distinct
// mistake, and the same as JSON for graders.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/text.h"
#include "judge/reference.h"
#include "judge/session_result.h"
#include "judge/verdict.h"
#include "run/limits.h"

namespace checker {

// Under a rerun through a pipe that shows nothing: why. The text report puts
// it in parentheses, a page as a sentence of its own.
inline const std::string typedOnlyWhy =
    "this pipe gives all the input at once, and then the transcript is right: the failure "
    "shows only when input is typed line by line";

// What every block of a report needs to know of the run as a whole.
struct RunContext {
    std::string command;  // the candidate's command line, quoted for a shell
    std::string build;    // the commands that build it, for a source; else empty
    std::string checker;  // the checker's own name, quoted for a shell
    std::string program;  // the program as the user named it
    bool sandboxed = false;
    std::string limitsLine;  // the limits in force, one line
    Limits limits;           // the bounds the runs had, for what the reports say of them
    std::string checkedOn;   // when it was graded, "2027-01-02 03:23 UTC"; kept with a result
};

// Now, as RunContext::checkedOn gives it.
std::string checkedOnNow();

// Failed sessions explained by the same hint form one block; those without
// one, when their first differences are the same statement (statementKey),
// else the same expected and got text; `sessions` are indices into
// the results, in order, the first one shown.
struct Block {
    std::vector<std::size_t> sessions;
};
std::vector<Block> failureBlocks(const std::vector<SessionResult>& results);

// One failed session's explanation: the FAIL line, the input so far, the
// lines that differ, the hint, the program's standard error and the rerun
// command; `others` names the sessions with the same difference. Then,
// where one was found, the smallest input that shows the same mistake.
void writeBlock(std::ostream& out, const SessionResult& result, const RunContext& context,
                const std::vector<std::string>& others = {});

void writeReport(std::ostream& out, const RunContext& context,
                 const std::vector<SessionResult>& results);
void writeJson(std::ostream& out, const RunContext& context,
               const std::vector<SessionResult>& results);
// The JSON object of one run's results, without a line end, for class.json.
std::string jsonResults(const RunContext& context, const std::vector<SessionResult>& results);

// The command that reruns one session: its input piped into the program,
// after the commands that build it where it is a source.
std::string rerunCommand(const Session& session, const RunContext& context);
// The command that runs the program on `input`, written by printf whatever
// its size. Example: "10\ncat\n" gives "printf '10\ncat\n' | ./mine".
std::string rerunCommand(const std::string& input, const RunContext& context);

// Seconds with three decimals, as the JSON and the grading formats give them.
std::string secondsText(double seconds);

// The length of the UTF-8 sequence that starts at byte `at` of `text`
// (1 for ASCII), or 0 where the bytes there are not UTF-8 (a stray or cut
// sequence, an overlong form, a surrogate). utf8Length("\xC3\xA9", 0) is 2.
std::size_t utf8Length(const std::string& text, std::size_t at);

// `text` as a JSON string: UTF-8 as it is; control bytes, and each byte that
// is not part of a UTF-8 sequence, as \u0000 to \u00ff (the byte form).
// jsonString("Zo\xC3\xAB") is "\"Zo\xC3\xAB\"", jsonString("\xFF") is "\"\\u00ff\"".
std::string jsonString(const std::string& text);

}  // namespace checker
