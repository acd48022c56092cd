// A program's transcript of one session as far as the run read it, for
// whatever reads it against the reference's: the hints, the statements and
// their alignment.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "run/candidate.h"
#include "run/expected.h"
#include "run/output_tail.h"

namespace checker {

// A program's output of one session, as far as it was read: `head`, then
// `rest`, then what `tail` holds of the bytes beyond.
struct Transcript {
    std::string_view head, rest;
    const OutputTail* tail = nullptr;
    bool complete = false;  // read to its end
    bool cut = false;       // reading stopped at a cap, while it went on
    bool ended = false;     // the program ended by itself
    int exitStatus = 0;
    std::size_t size() const { return head.size() + rest.size() + (tail ? tail->size : 0); }
    // The bytes held whole, `head` and `rest`, and one of them.
    std::size_t heldSize() const { return head.size() + rest.size(); }
    char heldAt(std::size_t at) const { return at < head.size() ? head[at] : rest[at - head.size()]; }
};
// The line of the transcript's held bytes that starts at `lineStart`, line
// end kept; empty past them.
std::string transcriptLine(const Transcript& transcript, std::size_t lineStart);
// The candidate's transcript in a run.
Transcript transcriptOf(const Expected& expected, const Run& run);

}  // namespace checker
