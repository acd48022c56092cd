/*
 * Works out which kind of line a byte of a transcript stands on, from the fixed text the line
 * begins with, and turns kinds into words and back. Lookups by kind index one constant table by
 * the enum's value, and a compile-time check keeps the two in step. For a position in a whole
 * transcript, lineKindAt finds the line and hands it to lineKindIn, which can also be called with
 * a single line.
 */
#include "judge/line_kind.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "dialogue_text.h"

namespace checker {

namespace {

struct Row {
    LineKind kind;
    const char* name;
    const char* noun;
    const char* words;
};

// Every kind in the order of the enum, none first.
constexpr Row rows[] = {
    {LineKind::none, "", "line", ""},
    {LineKind::banner, "banner", "banner", "the banner"},
    {LineKind::sizePrompt, "size_prompt", "size prompt", "the size prompt"},
    {LineKind::sizeLine, "size_line", "size line", "the size line"},
    {LineKind::keyPrompt, "key_prompt", "key prompt", "the key prompt"},
    {LineKind::hashLine, "hash_line", "hash line", "the hash line"},
    {LineKind::collisionLine, "collision_line", "collision line", "the collision line"},
    {LineKind::probeTrace, "probe_trace", "probe trace", "the probe trace"},
    {LineKind::abortLine, "abort_line", "abort line", "the abort line"},
    {LineKind::listing, "listing", "listing", "the listing"},
    {LineKind::loadFactor, "load_factor", "load factor", "the load factor line"},
    {LineKind::endOfOutput, "end_of_output", "end_of_output",
     "past the end of the reference's output"},
};

constexpr bool inOrder() {
    for (std::size_t i = 0; i < std::size(rows); ++i)
        if (static_cast<std::size_t>(rows[i].kind) != i) return false;
    return true;
}
// The order check catches a moved row or one left out in the middle, the count a table that is too
// short. The count is measured from endOfOutput, so that must stay the last enumerator.
static_assert(inOrder() && std::size(rows) == static_cast<std::size_t>(LineKind::endOfOutput) + 1,
              "one row for each kind, in the order of the enum");

const Row& rowOf(LineKind kind) { return rows[static_cast<std::size_t>(kind)]; }

}  // namespace

const char* lineKindName(LineKind kind) { return rowOf(kind).name; }
const char* lineKindNoun(LineKind kind) { return rowOf(kind).noun; }
const char* lineKindWords(LineKind kind) { return rowOf(kind).words; }

std::optional<LineKind> lineKindNamed(std::string_view name) {
    for (const Row& row : rows)
        if (name == row.name) return row.kind;
    return std::nullopt;
}

const std::vector<LineKind>& lineKinds() {
    static const std::vector<LineKind> all = [] {
        std::vector<LineKind> kinds;
        for (const Row& row : rows)
            if (row.kind != LineKind::none) kinds.push_back(row.kind);
        return kinds;
    }();
    return all;
}

LineKind lineKindAt(const std::string& transcript, std::size_t at) {
    // A position equal to the size is already past the end, so an empty transcript gives
    // endOfOutput even at 0, not banner.
    if (at >= transcript.size()) return LineKind::endOfOutput;
    const std::size_t lineStart = lineStartOf(transcript, at);
    const std::string_view line(transcript.data() + lineStart, transcript.size() - lineStart);
    return lineKindIn(line, at - lineStart, lineStart == 0);
}

LineKind lineKindIn(std::string_view line, std::size_t column, bool first) {
    if (first) return LineKind::banner;
    // Prompts stand one after another on a line where a size was refused.
    for (bool more = true; more;) {
        more = false;
        // The key prompt's first byte is the line end of the empty line before it, so on its own
        // line the prompt begins one byte later.
        for (const auto& [prompt, kind] : {std::pair{text::sizePrompt, LineKind::sizePrompt},
                                           std::pair{text::keyPrompt.substr(1), LineKind::keyPrompt}}) {
            if (!startsWith(line, prompt)) continue;
            if (column < prompt.size()) return kind;
            line.remove_prefix(prompt.size());
            // The column moves with the shortened line: with a 10-byte prompt standing twice,
            // column 13 becomes 3, inside the second one. It cannot wrap, since a column inside
            // this prompt has returned above.
            column -= prompt.size();
            more = true;
        }
    }
    // The empty line before a key prompt is the prompt's own.
    if (line.empty() || line[0] == '\n') return LineKind::keyPrompt;
    if (startsWith(line, text::sizeAccepted)) return LineKind::sizeLine;
    if (startsWith(line, text::hashedTo)) return LineKind::hashLine;
    if (startsWith(line, text::collision)) return LineKind::collisionLine;
    if (startsWith(line, text::probeBefore)) return LineKind::probeTrace;
    if (startsWith(line, text::probeBoundReached)) return LineKind::abortLine;
    if (startsWith(line, text::loadFactor)) return LineKind::loadFactor;
    // A listing has no fixed beginning to test for, so it is what remains; a program's line that
    // begins like no known one ends up here too.
    return LineKind::listing;
}

}  // namespace checker
