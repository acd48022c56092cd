// A session's input as the shrinking sees it: lines of words, the first word
// the table size. Every change made here keeps the input one a person could
// type: the size stays a whole number from 1 up (where it was one), a word
// stays at least one byte without whitespace, and the bytes between words
// stay whitespace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace checker {

struct InputLine {
    std::vector<std::string> words;
    // gaps[0] before the first word, gaps[i] after word i - 1; always one
    // more than the words, whitespace only.
    std::vector<std::string> gaps{""};
};

struct ShrinkInput {
    std::vector<InputLine> lines;
    bool lastLineEnds = true;  // the last line has its line end
    // The first word is a size the table takes, and is only ever made
    // smaller, never removed.
    bool sizeFirst = false;
};

// Splits `input` into lines and words. Example: "10 cat\nact\n" gives the
// lines {"10", "cat"} and {"act"}, the size 10 first. "" gives no lines.
ShrinkInput parseInput(const std::string& input);

// The input's bytes: parseInput(text) gives the input back.
std::string inputText(const ShrinkInput& input);

// Its lines, line ends kept, as the report and the JSON list them.
std::vector<std::string> inputLines(const ShrinkInput& input);

// The size as a number; 0 where the first word is not a size.
std::int64_t sizeOf(const ShrinkInput& input);
ShrinkInput withSize(const ShrinkInput& input, std::int64_t size);

// Words that may be removed or changed, counted from 0 over all lines: every
// word but the size.
std::size_t wordCount(const ShrinkInput& input);
std::string& wordAt(ShrinkInput& input, std::size_t word);
const std::string& wordAt(const ShrinkInput& input, std::size_t word);

// Without the words whose flags are set (`drop` has one per word); lines left
// without a word go, but for the size's line.
ShrinkInput withoutWords(const ShrinkInput& input, const std::vector<bool>& drop);

// With the line ends whose flags are set joined into a space (`join[i]`
// joins line i and line i + 1; one fewer than the lines).
ShrinkInput withLinesJoined(const ShrinkInput& input, const std::vector<bool>& join);

// One space between words, none before the first or after the last, and a
// line end after every line.
ShrinkInput withPlainGaps(const ShrinkInput& input);

// Whether a byte may stand in a word: not whitespace as a word reader sees it.
bool isWordByte(char c);

}  // namespace checker
