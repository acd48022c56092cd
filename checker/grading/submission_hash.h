// Fingerprints of a submission: of its bytes, to know whether it changed
// since it was graded, and of its sources with comments and whitespace
// taken out, to find submissions that are the same program.
#pragma once

#include <string>

namespace checker {

// A hash of every file and folder name below `path` and every file's bytes
// (a symbolic link by its target's name, never followed), or of the file's
// bytes, as 16 hex digits; empty when `path` cannot be read.
std::string bytesHash(const std::string& path);

// A hash of the submission's sources (.c .cc .cpp .cxx .C .h .hh .hpp .py,
// in name order, the left-out folders of left_out.h skipped) with their
// comments (// and /* */, # in Python) and all whitespace taken out, as 16 hex
// digits; an executable's bytes as they are. Empty where there is no
// source, or nothing but comments and whitespace.
std::string sourcesHash(const std::string& path);

// A hash of `text`, as 16 hex digits.
std::string textHash(const std::string& text);

// `source` without its comments and whitespace; strings and character
// literals are kept whole but for their whitespace. `python` selects #
// comments instead of C's. strippedSource("int a; // x\n", false) is "inta;".
std::string strippedSource(const std::string& source, bool python);

}  // namespace checker
