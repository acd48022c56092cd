// Fingerprints of a submission: of its bytes, to know whether it changed
// since it was graded, and of its sources with comments and whitespace
// taken out, to find submissions that are the same program.
#pragma once

#include <string>
#include <vector>

namespace checker {

// A hash of every file and folder name below `path` and every file's bytes
// (a symbolic link by its target's name, never followed), or of the file's
// bytes, as 16 hex digits; empty when `path` cannot be read.
std::string bytesHash(const std::string& path);

// A hash of the tokens of the submission's sources (.c .cc .cpp .cxx .C .h
// .hh .hpp .py, in name order, the left-out folders of left_out.h skipped;
// sourceTokens()), as 16 hex digits; an executable's bytes as they are.
// Empty where there is no source, or nothing but comments and whitespace.
std::string sourcesHash(const std::string& path);

// A hash of `text`, as 16 hex digits.
std::string textHash(const std::string& text);

// The tokens of `source`, its comments (// and /* */; # in Python) and
// layout left out: a word or number, a string or character literal byte
// for byte (its prefix, a C++ raw string and Python's triple quotes
// included), or any other byte alone. What layout means stays: the end of a
// C preprocessor line and of a Python statement is the token "\n", a
// Python block opened or closed by indentation "\n{" or "\n}".
// sourceTokens("int a; // x\n", false) is {"int", "a", ";"}.
std::vector<std::string> sourceTokens(const std::string& source, bool python);

}  // namespace checker
