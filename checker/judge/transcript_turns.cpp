/*
 * Reads one turn out of a transcript held in two pieces. readTurn finds each line's bounds,
 * turnLineKind sorts the line by its fixed texts or its form, and takeLine records it in the turn
 * and says whether reading goes on. Whether a line is in place is judged from what the turn
 * already holds, so the order of the calls matters. The first line out of place is noted, and
 * reading continues past it.
 */
#include "judge/transcript_turns.h"

#include <algorithm>

#include "base/text.h"
#include "dialogue_text.h"

namespace checker {

// The result points into `scratch` only where the range spans both pieces, and then holds until
// `scratch` next changes. With a head of 5 bytes, [3, 8) joins 2 bytes of the head and 3 of the
// tail.
std::string_view SplitText::view(std::size_t from, std::size_t to, std::string& scratch) const {
    to = std::min(to, size());
    if (from >= to) return {};
    if (to <= head_.size()) return head_.substr(from, to - from);
    if (from >= head_.size()) return tail_.substr(from - head_.size(), to - from);
    scratch.assign(head_.substr(from));
    scratch.append(tail_.substr(0, to - head_.size()));
    return scratch;
}

std::size_t SplitText::lineEnd(std::size_t from) const {
    if (from < head_.size()) {
        const std::size_t at = head_.find('\n', from);
        if (at != std::string_view::npos) return at + 1;
        // A line begun in the head may end in the tail, so the search goes on from the tail's
        // first byte.
        from = head_.size();
    }
    const std::size_t at = tail_.find('\n', from - head_.size());
    return at == std::string_view::npos ? size() : head_.size() + at + 1;
}

namespace {

// `text` is a number whole: an optional minus and digits, nothing else.
// Large numbers stop growing rather than overflow.
bool wholeNumber(std::string_view text, std::int64_t& value) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // Capping after every digit keeps the product far inside 64 bits; anything from 2^40 up
        // reads as 2^40.
        value = std::min<std::int64_t>(value * 10 + (c - '0'), INT64_C(1) << 40);
    }
    if (negative) value = -value;
    return true;
}

// The digits at the start of `text`, as a number; false without any.
bool leadingNumber(std::string_view text, std::int64_t& value) {
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    // Only digits are passed on, so a minus sign gives false and a probe line's number stays -1.
    return n > 0 && wholeNumber(text.substr(0, n), value);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

bool isListing(std::string_view line) {
    if (line.size() < text::keySeparator.size() ||
        line.substr(line.size() - text::keySeparator.size()) != text::keySeparator)
        return false;
    // The keys are checked after splitting, since the separator itself holds a space: "a, b, "
    // passes, "a b, " does not.
    for (std::string_view key : listingKeys(line))
        if (std::any_of(key.begin(), key.end(), isSpace)) return false;
    return true;
}

std::string_view withoutLineEnd(std::string_view line) {
    return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}

// The line where the turn ends before it: a blank line, or the next prompt.
bool endsTurnBefore(std::string_view start) {
    // readTurn passes no more than one line, so a blank line arrives as exactly "\n".
    return start == "\n" || start.empty() || startsWith(start, text::keyPrompt.substr(1));
}

}  // namespace

std::vector<std::string_view> listingKeys(std::string_view listing) {
    std::vector<std::string_view> keys;
    std::size_t at = 0;
    while (at < listing.size()) {
        const std::size_t end = listing.find(text::keySeparator, at);
        if (end == std::string_view::npos) {
            // Text after the last separator still counts as a key. After a closing separator the
            // loop has already ended, so no empty key is added.
            keys.push_back(listing.substr(at));
            break;
        }
        keys.push_back(listing.substr(at, end - at));
        at = end + text::keySeparator.size();
    }
    return keys;
}

TurnLineKind turnLineKind(std::string_view line, std::int64_t& number) {
    number = -1;
    // Only the hash test looks past a prompt; the later tests use `line` as it came.
    std::string_view hash = line;
    if (startsWith(hash, text::keyPrompt.substr(1))) hash.remove_prefix(text::keyPrompt.size() - 1);
    if (startsWith(hash, text::hashedTo) &&
        wholeNumber(hash.substr(text::hashedTo.size()), number))
        return TurnLineKind::hash;
    // A failed wholeNumber can leave the digits it had read, 12 from "12x", which must not pass
    // for a number of another kind of line.
    number = -1;
    // The second text is sought past the first, exactly as takeLine does to cut out the word, so
    // its search there finds it too.
    if (startsWith(line, text::collision) &&
        line.find(text::collidesWith, text::collision.size()) != std::string_view::npos)
        return TurnLineKind::collision;
    if (startsWith(line, text::probeBefore)) {
        if (!leadingNumber(line.substr(text::probeBefore.size()), number)) number = -1;
        return TurnLineKind::probe;
    }
    if (line == text::probeBoundReached) return TurnLineKind::abort;
    if (startsWith(line, text::loadFactor)) return TurnLineKind::loadFactor;
    // Tested after the fixed texts because a listing is known by its form alone.
    if (isListing(line)) return TurnLineKind::listing;
    return TurnLineKind::other;
}

namespace {

void stray(TranscriptTurn& turn, std::size_t line, const char* why) {
    if (!turn.unreadable.empty()) return;
    turn.unreadable = why;
    turn.unreadableLine = line;
}

// Takes one line of the turn, `line` of the transcript, bytes [at, end);
// false where it ends the turn.
bool takeLine(TranscriptTurn& turn, std::string_view shown, std::size_t line, std::size_t at,
              std::size_t end) {
    std::int64_t number = -1;
    switch (turnLineKind(shown, number)) {
        case TurnLineKind::hash:
            // A hash line led by the prompt does not get here, as readTurn ends the turn before
            // it.
            stray(turn, line, "a second hash line");
            return true;
        case TurnLineKind::collision:
            if (turn.collision || turn.probes > 0 || turn.hasListing) {
                stray(turn, line, "a collision line where the exercise has none");
            } else {
                turn.collision = turn.wordKnown = true;
                const std::size_t wordAt = text::collision.size();
                turn.word = std::string(
                    shown.substr(wordAt, shown.find(text::collidesWith, wordAt) - wordAt));
            }
            return true;
        case TurnLineKind::probe:
            if (turn.hasListing) stray(turn, line, "a probe line after the listing");
            if (turn.probes == 0) turn.firstProbeLine = line;
            turn.lastProbeLine = line;
            turn.lastProbeNumber = number;
            // The list stops growing at the cap while the count goes on: 20001 probe lines leave
            // 20000 numbers, and the last one's is still in lastProbeNumber.
            if (turn.probeNumbers.size() < probesKept) turn.probeNumbers.push_back(number);
            ++turn.probes;
            return true;
        case TurnLineKind::abort:
            if (turn.hasListing) stray(turn, line, "an abort line after the listing");
            turn.bound = turn.complete = true;
            return false;
        case TurnLineKind::listing:
            if (turn.hasListing) {
                stray(turn, line, "a second listing");
            } else {
                turn.hasListing = true;
                // Offsets into the whole text, taken from the first listing only.
                turn.listingFrom = at;
                turn.listingTo = end;
                turn.listingLine = line;
            }
            return true;
        case TurnLineKind::loadFactor:
            turn.hasLoadFactor = turn.complete = true;
            return false;
        case TurnLineKind::other:
            stray(turn, line, "a line that is none of the exercise's");
            return true;
    }
    return true;
}

}  // namespace

TranscriptTurn readTurn(const SplitText& text, std::size_t from, std::size_t lineNumber) {
    TranscriptTurn turn;
    turn.from = from;
    turn.hashLine = lineNumber;
    // Shared by all lines: each view is used up before the next call may overwrite it.
    std::string scratch;
    std::size_t end = text.lineEnd(from);
    turn.to = end;
    std::int64_t number = -1;
    if (turnLineKind(withoutLineEnd(text.view(from, end, scratch)), number) == TurnLineKind::hash) {
        turn.homeKnown = true;
        turn.home = number;
    } else {
        turn.unreadable = "its line holds no hash line with a bucket number";
    }
    for (std::size_t line = lineNumber + 1;; ++line) {
        const std::size_t at = end;
        // The output ran out inside the turn, so `complete` stays false.
        if (at >= text.size()) return turn;
        end = text.lineEnd(at);
        // Only a line's start says whether the turn ends before it.
        if (endsTurnBefore(text.view(at, std::min(end, at + text::keyPrompt.size()), scratch))) {
            turn.complete = true;
            return turn;
        }
        // Moved only once the line is known to belong to the turn, and before takeLine may end it,
        // so a load factor or abort line is included while a blank line or prompt is not.
        turn.to = end;
        if (!takeLine(turn, withoutLineEnd(text.view(at, end, scratch)), line, at, end))
            return turn;
    }
}

}  // namespace checker
