// Where a program's transcript first departs from the reference's, in
// lines: what a mistake's switch may read (a spelling or the place of a line
// end, which the program's own output shows) and what a statement starts
// from.
#pragma once

#include <cstddef>
#include <string>

#include "judge/line_kind.h"

namespace checker {

struct FirstDifference {
    LineKind kind = LineKind::none;  // the kind of line (lineKindAt)
    std::string expectedLine;        // the reference's line there, line end kept
    std::string gotLine;             // the program's
    std::size_t column = 0;          // of the first differing byte in them
};

}  // namespace checker
