// Every limit of `Limits` as one row: its default (the field's own, reached
// through `get`), the option that sets it and how that option's value is
// read and checked, its lines of --help, what the manual says of it, and its
// place in the key that tells whether a kept result was graded under the
// same settings. --help, the reading of the command line, the regrade key
// and the test of the manual read their parts of a limit from here, so that
// a new limit is a field of `Limits` and a row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "run/limits.h"

namespace checker {

// Where the regrade key holds a limit.
enum class KeyPlace {
    // Set by no option: the same in every run of one version of the
    // checker, and the version is in the key.
    fixed,
    // Its value, after the sessions and --strict.
    run,
    // The budget it makes of one student's sessions, after the sandbox.
    student,
    // Its value, after the entry.
    build,
    // Its value, last, and only where the smallest inputs are looked for.
    shrinking,
};

// How a row's option reads its value: a number above 0 and below a million,
// at least `least`, or 0 where `zeroForNone`; the limit is set to it times
// `scale`.
struct OptionValue {
    double least = 0;
    bool zeroForNone = false;
    double scale = 1;
};

// A field of `Limits`, read and written as a number.
struct LimitField {
    double (*get)(const Limits&);
    void (*set)(Limits&, double);
};

struct LimitRow {
    // Its name, in the {NAME} of the texts below and in the tests.
    const char* name;
    LimitField field;
    // The option that sets it, or null; what its value must be, as a usage
    // error says it ("--time-limit needs ..."); how it is read.
    const char* option;
    const char* needs;
    OptionValue value;
    // The word for its value in the manual's entry of the option: seconds.
    const char* word;
    // Its lines of --help, where it has an option, each {NAME} filled in.
    const char* help;
    // What the manual page says of it, with its value: a phrase the page
    // holds word for word once fillLimits has filled it in, or several, a
    // line each. For an option, its entry's heading too: `manualEntry`.
    const char* manual;
    KeyPlace key;
};

// The rows, in the order the regrade key writes those of one place.
const std::vector<LimitRow>& limitTable();

// The row named `name`, or null.
const LimitRow* findLimit(const std::string& name);

// A number as a command line gives it: above 0, below a million.
bool readNumber(const std::string& text, double& value);

// Reads `text` as `row`'s option value into `limits`; false, and `limits`
// unchanged, where it is not what the option needs.
bool readLimitOption(const LimitRow& row, const std::string& text, Limits& limits);

// `text` with each {NAME} or {NAME:FORM} of a row filled in with its value
// in `limits`. The forms: none, the number as C++ streams it (5, 0.1);
// `words`, a whole number up to ten in words (three); `second`, "half a
// second" or "a second"; `mib`, bytes as whole MiB (2048); `size`, bytes as
// sizeText gives them (64 MiB); `count`, a count with commas (1,000);
// `least`, the least value its option takes. A form without words for the
// value gives the number.
std::string fillLimits(const std::string& text, const Limits& limits);

// The heading of an option's entry in the manual page, as roff writes it:
// .BI \-\-time\-limit " seconds".
std::string manualEntry(const LimitRow& row);

// The lines that the rows of `place` add to the regrade key: each value
// (%.17g) and a line end, for `student` the budget of `sessions` sessions.
std::string keyLines(const Limits& limits, KeyPlace place, std::size_t sessions);

}  // namespace checker
