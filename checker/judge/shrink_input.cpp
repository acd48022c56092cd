/*
 * Splits the text typed in a session into lines, words and the whitespace between them, so that a
 * smaller input can be built and written out again byte for byte. parseInput gives each line one
 * more gap than it has words, and inputLines interleaves the two lists, so every change to a line
 * has to keep that count. The functions that make a smaller input return a changed copy, while the
 * non-const wordAt hands out a reference into its argument. Where the first word is a table size,
 * word numbers skip it and start at the word after it.
 */
#include "judge/shrink_input.h"

#include <cstring>

namespace checker {

namespace {

// The largest size the table takes: a 32-bit signed integer.
const std::int64_t largestSize = 2147483647;

// The size the reference takes from `word` at the first try, or 0: plain
// digits only, so that a shrunk size is never one the reference refuses.
std::int64_t sizeIn(const std::string& word) {
    // Ten digits at most keep the value below 10^10, well inside 64 bits, so the range needs
    // checking only once at the end: "2147483647" is a size, "2147483648" gives 0. A leading zero
    // gives 0 too, so "07" is an ordinary word.
    if (word.empty() || word.size() > 10 || word[0] == '0') return 0;
    std::int64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return 0;
        value = 10 * value + (c - '0');
    }
    return value <= largestSize ? value : 0;
}

// Where word `word` (counted as wordAt counts) stands: its line and place.
struct Place {
    std::size_t line, index;
};
Place placeOf(const ShrinkInput& input, std::size_t word) {
    std::size_t skip = input.sizeFirst ? 1 : 0;
    for (std::size_t l = 0; l < input.lines.size(); ++l) {
        const std::size_t words = input.lines[l].words.size();
        const std::size_t skipped = l == 0 ? skip : 0;
        if (word < words - skipped) return {l, word + skipped};
        word -= words - skipped;
    }
    // Reached only when `word` is not below wordCount; wordAt indexes with the result unchecked,
    // so its callers must stay below that count.
    return {input.lines.size(), 0};
}

}  // namespace

bool isWordByte(char c) {
    // strchr also finds the zero that ends its list, so a zero byte needs the second test to count
    // as part of a word.
    return std::strchr(" \t\n\v\f\r", c) == nullptr || c == '\0';
}

ShrinkInput parseInput(const std::string& input) {
    ShrinkInput parsed;
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        parsed.lastLineEnds = end != std::string::npos;
        if (end == std::string::npos) end = input.size();
        InputLine line;
        for (std::size_t at = start; at < end;) {
            const bool word = isWordByte(input[at]);
            std::size_t next = at;
            while (next < end && isWordByte(input[next]) == word) ++next;
            const std::string piece = input.substr(at, next - at);
            if (word) {
                // Each word opens an empty gap behind it, which the whitespace that follows fills:
                // " a  b" gives the gaps " ", "  " and "".
                line.words.push_back(piece);
                line.gaps.emplace_back();
            } else {
                line.gaps.back() += piece;
            }
            at = next;
        }
        parsed.lines.push_back(std::move(line));
        // After a final line end `start` equals the input's size, so "a\n" is one line with no
        // empty line behind it.
        start = end + 1;
    }
    parsed.sizeFirst = !parsed.lines.empty() && !parsed.lines[0].words.empty() &&
                       sizeIn(parsed.lines[0].words[0]) > 0;
    return parsed;
}

std::string inputText(const ShrinkInput& input) {
    std::string text;
    for (const std::string& line : inputLines(input)) text += line;
    return text;
}

std::vector<std::string> inputLines(const ShrinkInput& input) {
    std::vector<std::string> lines;
    for (std::size_t l = 0; l < input.lines.size(); ++l) {
        const InputLine& line = input.lines[l];
        std::string text = line.gaps[0];
        for (std::size_t w = 0; w < line.words.size(); ++w) text += line.words[w] + line.gaps[w + 1];
        if (l + 1 < input.lines.size() || input.lastLineEnds) text += '\n';
        lines.push_back(std::move(text));
    }
    return lines;
}

std::int64_t sizeOf(const ShrinkInput& input) {
    return input.sizeFirst ? sizeIn(input.lines[0].words[0]) : 0;
}

ShrinkInput withSize(const ShrinkInput& input, std::int64_t size) {
    ShrinkInput changed = input;
    if (changed.sizeFirst && size >= 1 && size <= largestSize)
        changed.lines[0].words[0] = std::to_string(size);
    return changed;
}

std::size_t wordCount(const ShrinkInput& input) {
    std::size_t count = 0;
    for (const InputLine& line : input.lines) count += line.words.size();
    return count - (input.sizeFirst ? 1 : 0);
}

std::string& wordAt(ShrinkInput& input, std::size_t word) {
    const Place place = placeOf(input, word);
    return input.lines[place.line].words[place.index];
}

const std::string& wordAt(const ShrinkInput& input, std::size_t word) {
    const Place place = placeOf(input, word);
    return input.lines[place.line].words[place.index];
}

ShrinkInput withoutWords(const ShrinkInput& input, const std::vector<bool>& drop) {
    ShrinkInput changed = input;
    changed.lines.clear();
    std::size_t word = 0;
    for (std::size_t l = 0; l < input.lines.size(); ++l) {
        const InputLine& line = input.lines[l];
        InputLine kept;
        kept.gaps = {line.gaps[0]};
        for (std::size_t w = 0; w < line.words.size(); ++w) {
            const bool isSize = input.sizeFirst && l == 0 && w == 0;
            // The size is tested first so that it does not advance `word`: drop[0] belongs to the
            // word after it.
            if (!isSize && drop[word++]) continue;
            kept.words.push_back(line.words[w]);
            // A kept word brings the gap behind it, so two kept words never run together: "a b c"
            // without b is "a c".
            kept.gaps.push_back(line.gaps[w + 1]);
        }
        if (!kept.words.empty() || (l == 0 && input.sizeFirst)) changed.lines.push_back(kept);
    }
    return changed;
}

ShrinkInput withLinesJoined(const ShrinkInput& input, const std::vector<bool>& join) {
    ShrinkInput changed = input;
    changed.lines.clear();
    for (std::size_t l = 0; l < input.lines.size(); ++l) {
        const InputLine& line = input.lines[l];
        if (l == 0 || !join[l - 1]) {
            changed.lines.push_back(line);
            continue;
        }
        InputLine& into = changed.lines.back();
        // The joined line's first gap is merged into the last one here and only its others are
        // appended, which keeps one gap more than words.
        into.gaps.back() += " " + line.gaps[0];
        into.words.insert(into.words.end(), line.words.begin(), line.words.end());
        into.gaps.insert(into.gaps.end(), line.gaps.begin() + 1, line.gaps.end());
    }
    return changed;
}

ShrinkInput withPlainGaps(const ShrinkInput& input) {
    ShrinkInput changed = input;
    changed.lastLineEnds = true;
    for (InputLine& line : changed.lines) {
        line.gaps.assign(line.words.size() + 1, " ");
        // A line without words has a single gap, both front and back, and so becomes empty.
        line.gaps.front().clear();
        line.gaps.back().clear();
    }
    return changed;
}

}  // namespace checker
