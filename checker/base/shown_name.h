// Names as a terminal line shows them: control bytes made visible, and
// widths counted in characters, not bytes.
#pragma once

#include <cstddef>
#include <string>

namespace checker {

// A name as a terminal shows it: as it is, or in the visible form (quoted,
// verdict.h) where it holds a control byte. shownName("a\tb") is "\"a\\tb\"".
std::string shownName(const std::string& name);

// Columns `text` takes: the bytes that start a UTF-8 character.
// widthOf("Zo\xC3\xAB") is 3.
std::size_t widthOf(const std::string& text);

// The first `width` columns of `text`, never cutting a character in two.
std::string cutToWidth(const std::string& text, std::size_t width);

}  // namespace checker
