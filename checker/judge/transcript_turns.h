// A transcript read as the exercise's turns: the hash line, the collision
// line, the probe lines, the abort line, the listing and the load factor line,
// each taken only where a line is that line whole, in the order the exercise
// writes them. One reading for every part of the checker that says or draws
// what a program did in a turn, the reference's transcript and a program's
// alike: what a line is not read as, nothing is said of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace checker {

// A transcript in two pieces, since a run keeps the bytes before `head`'s
// end as the reference has them and only the rest as the program wrote
// them. A piece may be empty.
class SplitText {
public:
    SplitText(std::string_view head, std::string_view tail) : head_(head), tail_(tail) {}
    std::size_t size() const { return head_.size() + tail_.size(); }
    // Bytes [from, to) in one view; `scratch` holds them when they span both.
    std::string_view view(std::size_t from, std::size_t to, std::string& scratch) const;
    // Just past the line that starts at `from`: past its line end, or the end.
    std::size_t lineEnd(std::size_t from) const;

private:
    std::string_view head_, tail_;
};

// What one line of a turn is. A line is of a kind only when it is that line
// whole: the hash line is the hash text and a number, a probe line starts
// with the probe text and a number, a listing is keys each followed by ", "
// (keys hold no whitespace), and so on.
enum class TurnLineKind { hash, collision, probe, abort, listing, loadFactor, other };

// The kind of `line` (its line end left out), read where a turn's lines are.
// A hash line may follow the key prompt on the same line, as the prompt ends
// without a line end. `number` receives the hash line's bucket or the probe
// line's collision number (-1 where the probe line has none).
TurnLineKind turnLineKind(std::string_view line, std::int64_t& number);

// The keys of a listing line (its line end left out), in the order listed.
// Example: "a, , b, " gives "a", "", "b".
std::vector<std::string_view> listingKeys(std::string_view listing);

// One turn as its lines say it.
struct TranscriptTurn {
    std::size_t from = 0;      // byte where its hash line starts
    std::size_t to = 0;        // just past its last line
    std::size_t hashLine = 0;  // 1-based line of the transcript of its hash line
    // The hash line holds a bucket number; the number, inside the table or not.
    bool homeKnown = false;
    std::int64_t home = 0;
    bool collision = false;  // a collision line
    std::string word;        // the word its collision line names, whole
    bool wordKnown = false;
    // Its probe lines, in the order written: the collision number each one
    // writes (-1 for none), the first `probesKept` of them; `probes` counts
    // them all; `firstProbeLine` and `lastProbeLine` are 1-based lines.
    std::vector<std::int64_t> probeNumbers;
    std::uint64_t probes = 0;
    std::size_t firstProbeLine = 0, lastProbeLine = 0;
    std::int64_t lastProbeNumber = -1;
    bool bound = false;  // the abort line
    bool hasListing = false;
    std::size_t listingFrom = 0, listingTo = 0;  // its bytes, line end included
    std::size_t listingLine = 0;
    bool hasLoadFactor = false;
    // The output goes on past the turn: to its load factor or abort line, the
    // next prompt or a line of its own; false where it ends inside the turn.
    bool complete = false;
    // Why the turn cannot be read as the exercise's: empty where it can. Its
    // first line that is none of the exercise's at that point, or a hash line
    // without a number.
    std::string unreadable;
    std::size_t unreadableLine = 0;  // 1-based; 0 for the hash line itself
};

// Probe numbers kept of one turn; the rest are only counted.
inline constexpr std::size_t probesKept = 20000;

// Reads the turn whose hash line (perhaps after the key prompt) starts at
// byte `from`, which is line `lineNumber` of `text`. Reads up to its load
// factor or abort line, or to the line before the next prompt or blank line,
// or to the end.
TranscriptTurn readTurn(const SplitText& text, std::size_t from, std::size_t lineNumber);

}  // namespace checker
