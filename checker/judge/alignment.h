// A line alignment of a program's transcript with the reference's, from the
// line where they first differ: the shortest edit script (Myers) of lines
// kept, lines only the reference writes, lines only the program writes.
// What differs is read from it, not guessed from one line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "judge/transcript.h"

namespace checker {

enum class Step { same, missing, extra };  // missing: the reference's only; extra: the program's

struct Alignment {
    // The lines of both from the first line where they differ, line ends
    // kept; `first` is that line's number in both, from 0.
    std::vector<std::string> want, got;
    std::size_t first = 0;
    // Whether the lines are all there is: the reference's judged part, the
    // program's whole output (it ended, nothing was cut or only hashed).
    bool wantWhole = false, gotWhole = false;
    // The edit script over want and got, in order; empty where the two
    // differ in more lines than the alignment follows.
    std::vector<Step> steps;
};

// The alignment of `got` with the first `judged` bytes of `reference` from
// the line that starts at `lineStart`, where both are the same before it.
Alignment alignFrom(const std::string& reference, std::size_t judged, const Transcript& got,
                    std::size_t lineStart);

// The shortest edit script between two lists of lines; empty where more
// than `most` lines must be missing or extra.
std::vector<Step> shortestEdit(const std::vector<std::string>& want,
                               const std::vector<std::string>& got, std::size_t most);

}  // namespace checker
