// The classic mistakes of the exercise, one row each: the id reports and
// class summaries count by, the sentence a student reads, the switch of the
// dialogue model that makes the mistake, and the kinds of line where it can
// first show. The hint search, --hints, the manual page and the tests read
// this table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "judge/first_difference.h"
#include "judge/line_kind.h"
#include "model_mistakes.h"

namespace checker {

// One row of the table: a classic mistake of the exercise.
struct Mistake {
    const char* id;
    const char* sentence;
    // Sets the model's switch for form `form` (0 to forms - 1) of the
    // mistake; null for a mistake the model cannot make (the prompts not
    // flushed, which only timing shows).
    void (*apply)(model::Mistakes& mistakes, int form, const FirstDifference& difference);
    int forms;
    // The kinds of line where it can first show; empty: any.
    std::vector<LineKind> kinds;
};

const std::vector<Mistake>& mistakes();
// The row of `id`, or null.
const Mistake* mistakeNamed(const std::string& id);
// Whether `row` can first show in a line of `kind`.
bool canFirstShowIn(const Mistake& row, LineKind kind);

}  // namespace checker
