/*
 * Ties each limit's name to a getter and a setter on Limits in one table of rows, and derives
 * everything else from those rows. An option's text is parsed, checked and scaled, then stored
 * through the row's setter; the getter later feeds the placeholders of texts and the lines of a
 * key, so all of them show the Limits object handed in. Every value passes through as a double,
 * whatever type its field has. The rows are never altered once built, and their order is the order
 * in which key lines come out.
 */
#include "run/limit_table.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <type_traits>

namespace checker {

namespace {

// The field `member` of Limits, or `member` of its part `part`.
template <auto member>
constexpr LimitField field() {
    // The member is a template argument, so the lambdas capture nothing and each row gets its own
    // pair of functions.
    return {[](const Limits& l) { return static_cast<double>(l.*member); },
            [](Limits& l, double value) {
                // The cast drops a fraction when the field is an integer: 2.9 is stored as 2.
                // `l.*member` is an lvalue, so decltype gives a reference type, which has to be
                // stripped before a double can be cast to it.
                l.*member = static_cast<std::remove_reference_t<decltype(l.*member)>>(value);
            }};
}
template <auto part, auto member>
constexpr LimitField field() {
    // Reads as `(l.*part).*member`: first the nested struct inside Limits, then its field. The
    // number of template arguments picks between the two overloads.
    return {[](const Limits& l) { return static_cast<double>(l.*part.*member); },
            [](Limits& l, double value) {
                l.*part.*member =
                    static_cast<std::remove_reference_t<decltype(l.*part.*member)>>(value);
            }};
}

// Used by rows without an option, and also by options that need no least value of their own:
// "above 0" is already enforced by readNumber().
const OptionValue none{};

// Constant, so that it is there before any code runs.
const LimitRow rows[] = {
    {"cpu",
     field<&Limits::cpuSeconds>(),
     "--time-limit",
     "a number of seconds from 0.1 up",
     {shortestCpuSeconds},
     "seconds",
     "  --time-limit SECS   CPU time of one run (default {cpu}, at least {cpu:least}) for a\n"
     "                      transcript of up to {mib} MiB; a longer one gets it once per\n"
     "                      {mib} MiB (the long session 70 s); wall time is limited to\n"
     "                      {wallFactor:words} times that plus {wallExtra:words} second\n",
     "is up to {mib} MiB, {cpu} by default and at least {cpu:least}",
     KeyPlace::run},
    {"mib", field<&Limits::mibPerCpuLimit>(), nullptr, nullptr, none, nullptr, nullptr,
     "the limit once per {mib} MiB", KeyPlace::fixed},
    {"wallFactor", field<&Limits::wallFactor>(), nullptr, nullptr, none, nullptr, nullptr,
     "limited to {wallFactor:words} times its budget plus {wallExtra:words} second",
     KeyPlace::fixed},
    {"wallExtra", field<&Limits::wallExtraSeconds>(), nullptr, nullptr, none, nullptr, nullptr,
     "limited to {wallFactor:words} times its budget plus {wallExtra:words} second",
     KeyPlace::fixed},
    {"memory",
     field<&Limits::memoryBytes>(),
     "--memory-limit",
     "a number of MiB, or 0 for none",
     {0, true, 1048576},
     "mib",
     "  --memory-limit MIB  memory of one run, its whole tree in a sandbox with a\n"
     "                      memory cgroup (default {memory:mib}; 0 for none)\n",
     "Memory of one run, {memory:mib} by default",
     KeyPlace::run},
    {"outputFactor", field<&Limits::outputCapFactor>(), nullptr, nullptr, none, nullptr, nullptr,
     "More output than {outputFactor:words} times the reference's transcript plus "
     "{outputExtra:size} before any difference",
     KeyPlace::fixed},
    {"outputExtra", field<&Limits::outputCapExtraBytes>(), nullptr, nullptr, none, nullptr, nullptr,
     "More output than {outputFactor:words} times the reference's transcript plus "
     "{outputExtra:size} before any difference",
     KeyPlace::fixed},
    {"keptAfterDifference", field<&Limits::keptAfterDifference>(), nullptr, nullptr, none, nullptr,
     nullptr,
     "up to {keptAfterDifference:size} past the reference's length (beyond "
     "{keptAfterDifference:size} after the difference",
     KeyPlace::fixed},
    {"errorsKept", field<&Limits::errorsKept>(), nullptr, nullptr, none, nullptr, nullptr,
     "the first {errorsKept:size} of the program's standard error", KeyPlace::fixed},
    {"grace", field<&Limits::graceSeconds>(), nullptr, nullptr, none, nullptr, nullptr,
     "still running {grace:second} after its input ended", KeyPlace::fixed},
    {"quiet", field<&Limits::quietAfterDifferenceSeconds>(), nullptr, nullptr, none, nullptr,
     nullptr, "or neither wrote nor read for {quiet:second}", KeyPlace::fixed},
    {"drain", field<&Limits::drainSeconds>(), nullptr, nullptr, none, nullptr, nullptr,
     "more than {drain} s after the program's own process ended is not read", KeyPlace::fixed},
    {"term", field<&Limits::termSeconds>(), nullptr, nullptr, none, nullptr, nullptr,
     "gets SIGTERM, then SIGKILL {term} s later", KeyPlace::fixed},
    {"processes", field<&Limits::processes>(), nullptr, nullptr, none, nullptr, nullptr,
     "no core files, and at most {processes} processes", KeyPlace::fixed},
    {"fileBytes", field<&Limits::fileBytes>(), nullptr, nullptr, none, nullptr, nullptr,
     "files up to {fileBytes:size}, no core files", KeyPlace::fixed},
    {"tmpBytes", field<&Limits::tmpBytes>(), nullptr, nullptr, none, nullptr, nullptr,
     "a private {tmpBytes:size} /tmp\na {tmpBytes:size} /dev/shm", KeyPlace::fixed},
    {"tmpFiles", field<&Limits::tmpFiles>(), nullptr, nullptr, none, nullptr, nullptr,
     "bounded in bytes and to {tmpFiles} files and folders each", KeyPlace::fixed},
    {"copyFiles", field<&Limits::copy, &CopyLimits::files>(), nullptr, nullptr, none, nullptr,
     nullptr, "a submission of more than {copyFiles:count} files", KeyPlace::fixed},
    {"copyBytes", field<&Limits::copy, &CopyLimits::bytes>(), nullptr, nullptr, none, nullptr,
     nullptr, "files or {copyBytes:size}", KeyPlace::fixed},
    {"copyDepth", field<&Limits::copy, &CopyLimits::depth>(), nullptr, nullptr, none, nullptr,
     nullptr, "or more than {copyDepth} folders deep", KeyPlace::fixed},
    {"ignoreFileBytes", field<&Limits::copy, &CopyLimits::ignoreFileBytes>(), nullptr, nullptr,
     none, nullptr, nullptr, "of more than {ignoreFileBytes:size} is not read", KeyPlace::fixed},
    {"build", field<&Limits::buildSeconds>(), nullptr, nullptr, none, nullptr, nullptr,
     "within {build} s of wall time", KeyPlace::build},
    {"compilerLines", field<&Limits::compilerLinesKept>(), nullptr, nullptr, none, nullptr, nullptr,
     "the compiler's first {compilerLines} lines", KeyPlace::fixed},
    {"compilerBytes", field<&Limits::compilerBytesKept>(), nullptr, nullptr, none, nullptr, nullptr,
     "lines (at most {compilerBytes:size})", KeyPlace::fixed},
    {"student", field<&Limits::studentSeconds>(), "--student-budget", "a number of seconds above 0",
     none, "seconds",
     "  --student-budget SECS  wall time of one student's sessions together (default:\n"
     "                      {studentFactor} times the time limit times the sessions); the "
     "sessions\n"
     "                      left then are time_limit, not run\n",
     "The wall time that one student's sessions may take together", KeyPlace::student},
    {"studentFactor", field<&Limits::studentFactor>(), nullptr, nullptr, none, nullptr, nullptr,
     "by default {studentFactor} times the time limit times the number of", KeyPlace::fixed},
    {"shrinkRuns", field<&Limits::shrink, &ShrinkBudget::runs>(), nullptr, nullptr, none, nullptr,
     nullptr, "after {shrinkRuns} runs of the program", KeyPlace::fixed},
    {"shrink", field<&Limits::shrink, &ShrinkBudget::seconds>(), "--shrink-time",
     "a number of seconds above 0", none, "seconds",
     "  --shrink-time SECS  CPU time of the program that finding the smallest input\n"
     "                      of a failed block may take (default {shrink}; "
     "{shrinkWall:words} times that of\n"
     "                      wall time, and at most {shrinkRuns} runs)\n",
     "block may take, {shrink} by default", KeyPlace::shrinking},
    {"shrinkWall", field<&Limits::shrink, &ShrinkBudget::wallFactor>(), nullptr, nullptr, none,
     nullptr, nullptr, "CPU time, or {shrinkWall:words} times that of wall time", KeyPlace::fixed},
    {"shrinkShortestRun", field<&Limits::shrink, &ShrinkBudget::shortestRunSeconds>(), nullptr,
     nullptr, none, nullptr, nullptr, "nor starts with less than {shrinkShortestRun} s of CPU time",
     KeyPlace::fixed},
};

}  // namespace

// The vector is filled from the array at the first call and then stays put until the program ends,
// so references and row pointers taken from it remain valid.
const std::vector<LimitRow>& limitTable() {
    static const std::vector<LimitRow> table(std::begin(rows), std::end(rows));
    return table;
}

// Matches the whole name, case included. Null for an unknown name is an ordinary answer:
// fillLimits() relies on it to tell a limit from other text in braces.
const LimitRow* findLimit(const std::string& name) {
    for (const LimitRow& row : limitTable())
        if (name == row.name) return &row;
    return nullptr;
}

// Accepts what strtod takes, provided it uses up the whole text: "1.5" passes, "1.5s" and "" do
// not. Zero, negatives, NaN, infinity and anything from 1000000 up fail the range test. `value` is
// overwritten even when the result is false.
bool readNumber(const std::string& text, double& value) {
    char* end = nullptr;
    // strtod sets errno on overflow or underflow but never clears it, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && errno == 0 && value > 0 && value < 1e6;
}

bool readLimitOption(const LimitRow& row, const std::string& text, Limits& limits) {
    // Has to come before readNumber(), which refuses zero. Only the exact text "0" counts; "0.0"
    // goes on and is refused.
    if (row.value.zeroForNone && text == "0") {
        row.field.set(limits, 0);
        return true;
    }
    double number = 0;
    // The least value is in the unit the user types, so it is compared before scaling. On failure
    // `limits` is left untouched.
    if (!readNumber(text, number) || number < row.value.least) return false;
    // For --memory-limit, "64" becomes 64 * 1048576 = 67108864 bytes.
    row.field.set(limits, number * row.value.scale);
    return true;
}

namespace {

// The stream's default format gives up to six significant digits and no trailing zeros: 10.0 gives
// "10", 0.5 gives "0.5".
std::string streamed(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Expects a whole, non-negative value that streamed() writes as digits alone.
std::string withCommas(double value) {
    std::string digits = streamed(value);
    // Works from the right, so an insertion never shifts a position still to come: 20000 has five
    // digits, gets a comma at 2 and becomes "20,000". Three digits or fewer stay as they are.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// A form that is unknown, empty or does not suit the value falls through to the plain number at
// the end.
std::string inForm(const LimitRow& row, double value, const std::string& form) {
    static const char* const words[] = {"zero", "one",   "two",   "three", "four", "five",
                                        "six",  "seven", "eight", "nine",  "ten"};
    // The range is tested before the cast to int, which keeps both the cast and the array index in
    // bounds. 2 gives "two"; 2.5 and 11 are printed as numbers.
    if (form == "words" && value >= 0 && value <= 10 && value == static_cast<int>(value))
        return words[static_cast<int>(value)];
    if (form == "second" && (value == 0.5 || value == 1))
        return value == 1 ? "a second" : "half a second";
    // Whole MiB, rounded down: 268435456 >> 20 is 256.
    if (form == "mib") return std::to_string(static_cast<std::uint64_t>(value) >> 20);
    if (form == "size") return sizeText(static_cast<std::uint64_t>(value));
    if (form == "count") return withCommas(value);
    // Ignores the current value: this is the row's own lower bound, in the option's unit.
    if (form == "least") return streamed(row.value.least);
    return streamed(value);
}

}  // namespace

// Replaces each {name} or {name:form} by the limit's current value. With a memory limit of
// 268435456 bytes, "default {memory:mib}" becomes "default 256".
std::string fillLimits(const std::string& text, const Limits& limits) {
    std::string filled;
    std::size_t at = 0;
    for (std::size_t open; (open = text.find('{', at)) != std::string::npos;) {
        const std::size_t close = text.find('}', open);
        // A brace that never closes ends the search; the text from `at` on, that brace included,
        // is appended at the return.
        if (close == std::string::npos) break;
        const std::string inside = text.substr(open + 1, close - open - 1);
        const std::size_t colon = inside.find(':');
        // Without a colon, `colon` is npos and substr takes the whole inside as the name.
        const LimitRow* row = findLimit(inside.substr(0, colon));
        filled += text.substr(at, open - at);
        if (row == nullptr) {
            filled += text.substr(open, close + 1 - open);  // not a limit's: left as it is
        } else {
            const std::string form = colon == std::string::npos ? "" : inside.substr(colon + 1);
            filled += inForm(*row, row->field.get(limits), form);
        }
        // Continues behind the closing brace in the source text, so an inserted value is never
        // itself searched for placeholders.
        at = close + 1;
    }
    return filled + text.substr(at);
}

std::string manualEntry(const LimitRow& row) {
    std::string option;
    for (const char* c = row.option; *c != '\0'; ++c) {
        // In roff a bare hyphen may be set as a typographic one; the backslash makes it a minus
        // sign that can be copied into a shell.
        if (*c == '-') option += '\\';
        option += *c;
    }
    // .BI joins its arguments without a space, so the blank before the word sits inside the
    // quotes.
    return ".BI " + option + " \" " + row.word + "\"";
}

// Gives one line per row of `place`, in table order, and "" when no row has it. The lines carry no
// names, so moving a row among others of its place changes the text.
std::string keyLines(const Limits& limits, KeyPlace place, std::size_t sessions) {
    std::string text;
    for (const LimitRow& row : limitTable()) {
        if (row.key != place) continue;
        // For the student place the line holds the budget worked out for `sessions`, not the raw
        // field; other places ignore `sessions`.
        const double value =
            place == KeyPlace::student ? limits.studentBudget(sessions) : row.field.get(limits);
        char number[40];
        // Seventeen significant digits tell any two different doubles apart, where streamed()
        // could merge them. The longest such text has 24 characters, well within the buffer.
        std::snprintf(number, sizeof number, "%.17g", value);
        text += std::string(number) + "\n";
    }
    return text;
}

}  // namespace checker
