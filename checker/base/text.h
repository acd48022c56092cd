// Small text helpers that every layer uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace checker {

// WORD as a shell reads it back: as it is when it holds only letters, digits
// and /._-+=:,@, else in single quotes.
std::string shellQuoted(const std::string& word);

// Whether `text` starts with `prefix`.
bool startsWith(std::string_view text, std::string_view prefix);

// Where the line that holds byte `at` of `text` starts: 0 in the first line;
// for `at` past the end, where the last line (or the empty one after a last
// line end) starts.
std::size_t lineStartOf(std::string_view text, std::size_t at);

// The line of `text` that starts at `lineStart`, line end included, or as
// much of it as there is; empty from the end on.
std::string lineFrom(std::string_view text, std::size_t lineStart);

}  // namespace checker
