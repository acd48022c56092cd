// What a transcript shows where no mistake of the table reproduces it, in
// the exercise's terms, from reading the program's lines against the
// reference's turn by turn: a hash, a listing's buckets or separator, a line
// the reference does not write, lines that are missing.
#pragma once

#include <cstddef>
#include <string>

#include "judge/hints.h"
#include "judge/reference.h"

namespace checker {

struct Statement {
    // The same for the same finding whatever the session: hash_value,
    // listing_buckets_-1, separator_\t, extra_line, missing_listing_load_factor,
    // or the kind of line.
    std::string key;
    std::string text;
};

// The statement for the first difference, at byte `at` of the reference's
// transcript, in `difference`'s lines.
Statement statementFor(const Session& session, const Expected& expected, const Transcript& got,
                       std::size_t at, const FirstDifference& difference);

}  // namespace checker
