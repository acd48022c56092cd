// The kinds of line of the reference's transcript, by name: where a
// difference is, for reports, class summaries and the mistakes' table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace checker {

// Where byte `at` of a reference transcript is: banner, size_prompt (the
// size prompt, up to its ": "), size_line ("Your hash function will create
// values ..."), key_prompt (the empty line and the key prompt, up to its
// ": "), hash_line, collision_line, probe_trace, abort_line, listing,
// load_factor, or end_of_output past its end. A prompt's answer is not
// echoed, so what the program writes after a prompt stands on its line and
// is of the kind of what follows.
const char* lineKindAt(const std::string& transcript, std::size_t at);

// The same for byte `column` of one line, `line` from its start; `first`
// for the transcript's first line.
const char* lineKindIn(std::string_view line, std::size_t column, bool first);

}  // namespace checker
