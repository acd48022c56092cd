// A session and what the reference prints for it, and when it reads each
// input line: the candidate gets a line only once its output has come as far.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace checker {

struct Session {
    std::string name;
    std::string input;
    std::string file;  // where a teacher's session came from; empty for built-in ones
};

struct Expected {
    std::string out;                 // the reference transcript
    int status = 0;                  // the reference's exit status
    std::vector<std::string> lines;  // the session's input lines, line ends kept
    // gates[k]: how much of `out` was written when the reference first needed
    // line k; the reference reads fewer lines than there are when it ends early.
    std::vector<std::size_t> gates;
    std::size_t endOfInput = 0;  // how much was written when it found no more input
    // How much of `out` is judged: all of it in strict mode; otherwise it stops
    // before what the exercise leaves open (a refused size, end of input).
    std::size_t judged = 0;
    // Ends of the probe-bound lines: outside strict mode a candidate may end
    // the run there.
    std::vector<std::size_t> probeBoundEnds;
    bool strict = false;
    // The first size the reference refused: how much it had written when it
    // read the line that holds it.
    bool refused = false;
    std::size_t refusedAt = 0;
};

}  // namespace checker
