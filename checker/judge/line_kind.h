// The kinds of line of the reference's transcript: where a difference is,
// for reports, class summaries and the mistakes' table. One table gives each
// kind its name (as reports, JSON and records write it), its noun in a
// statement and its words on a page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace checker {

enum class LineKind {
    none,  // no difference: a session that passed
    banner,
    sizePrompt,     // the size prompt, up to its ": "
    sizeLine,       // "Your hash function will create values ..."
    keyPrompt,      // the empty line and the key prompt, up to its ": "
    hashLine,
    collisionLine,
    probeTrace,
    abortLine,
    listing,
    loadFactor,
    endOfOutput,  // past the end of the reference's transcript
};

// The name reports, JSON and records write: banner, size_prompt, size_line,
// key_prompt, hash_line, collision_line, probe_trace, abort_line, listing,
// load_factor, end_of_output; empty for none.
const char* lineKindName(LineKind kind);
// The kind of that name ("" names none); nothing for a name no kind has.
std::optional<LineKind> lineKindNamed(std::string_view name);
// The kind's noun in a statement: "hash line", "listing", ...
const char* lineKindNoun(LineKind kind);
// The kind in words on a page: "the hash line", "past the end of the
// reference's output", ...
const char* lineKindWords(LineKind kind);
// Every kind but none, in the order of a transcript.
const std::vector<LineKind>& lineKinds();

// Where byte `at` of a reference transcript is; end_of_output past its end.
// A prompt's answer is not echoed, so what the program writes after a prompt
// stands on its line and is of the kind of what follows.
LineKind lineKindAt(const std::string& transcript, std::size_t at);

// The same for byte `column` of one line, `line` from its start; `first`
// for the transcript's first line.
LineKind lineKindIn(std::string_view line, std::size_t column, bool first);

}  // namespace checker
