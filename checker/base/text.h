// Small text helpers that every layer uses.
#pragma once

#include <string>

namespace checker {

// WORD as a shell reads it back: as it is when it holds only letters, digits
// and /._-+=:,@, else in single quotes.
std::string shellQuoted(const std::string& word);

}  // namespace checker
