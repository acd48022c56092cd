#include "html/page_detail.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/text.h"
#include "dialogue_text.h"
#include "html/html_text.h"
#include "judge/transcript_turns.h"

namespace checker {

namespace {

// Lines shown before and after the line of the first difference.
const std::size_t linesBefore = 3, linesAfter = 3;
// A shown line longer than this is cut: around the difference on the line
// that differs, at its start on the others.
const std::size_t lineCut = 160, cutBeforeColumn = 96;
// The last lines shown of a run that stopped with no line that differs.
const std::size_t stoppedLinesShown = 12;
// Keys in the table's cells are cut to this many bytes.
const std::size_t keyCut = 24;
// A table of more buckets than this is drawn as windows around the buckets
// that matter, of this many buckets in all at most; each window reaches a
// few buckets past them, so that their neighbours show.
const std::size_t windowBuckets = 200;
const std::int64_t windowRadius = 3;
// A window of more columns than this does not fit on one screen: the page
// opens at the buckets that differ, a few on either side of them.
const std::size_t focusAbove = 11;
const std::int64_t focusRadius = 2;
// Buckets that differ this close after the first one join it in that view.
const std::int64_t focusSpan = 6;
// The entries of a listing that cannot be read as M buckets drawn in order.
const std::size_t entriesDrawn = 40;
// Probes of a trace named one by one; the rest are folded.
const std::size_t probesNamed = 8;
// Probe numbers named in one cell; the rest are only counted.
const std::size_t probesPerCell = 3;
// The probe slope of the exercise: the k-th probe is 5k buckets on from home.
const std::int64_t slope = 5;

// A program's output, or the reference's, in the two pieces a run keeps.
using Output = SplitText;

std::string_view withoutLineEnd(std::string_view line) {
    return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}

// The number at `at` in `text` (an optional minus, then digits); false
// without one. Large numbers stop growing rather than overflow.
bool numberAt(std::string_view text, std::size_t at, std::int64_t& value) {
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
    value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<std::int64_t>(value * 10 + (text[at] - '0'), INT64_C(1) << 40);
    if (negative) value = -value;
    return true;
}

std::string cutKey(std::string_view key) {
    return std::string(key.substr(0, utf8Cut(key, keyCut)));
}

// The keys of a listing line, in bucket order: each followed by ", ". Keys
// hold no spaces, so every ", " ends one; a last key without its separator
// still counts. A table with no listing yet yields `emptyKeys` empty keys.
class KeyCursor {
   public:
    explicit KeyCursor(std::string_view listing) : line_(withoutLineEnd(listing)) {}
    static KeyCursor empty(std::int64_t keys) {
        KeyCursor cursor{std::string_view()};
        cursor.emptyKeys_ = keys;
        return cursor;
    }
    bool next(std::string_view& key) {
        if (emptyKeys_ >= 0) {
            if (emptyKeys_ == 0) return false;
            --emptyKeys_;
            key = {};
            return true;
        }
        if (pos_ >= line_.size()) return false;
        const std::size_t end = line_.find(", ", pos_);
        if (end == std::string_view::npos) {
            key = line_.substr(pos_);
            pos_ = line_.size();
        } else {
            key = line_.substr(pos_, end - pos_);
            pos_ = end + 2;
        }
        return true;
    }

   private:
    std::string_view line_;
    std::size_t pos_ = 0;
    std::int64_t emptyKeys_ = -1;
};

using TurnLines = TranscriptTurn;

std::int64_t probeOffset(std::uint64_t k, std::int64_t M) {
    return static_cast<std::int64_t>(k % static_cast<std::uint64_t>(M)) * slope % M;
}
std::int64_t probeBucket(std::int64_t home, std::uint64_t k, std::int64_t M) {
    return (home + probeOffset(k, M)) % M;
}

// The bucket of a probe line that writes collision `number`, measured from
// `home` as the exercise measures the k-th probe; -1 where the line writes no
// number or the home is outside the table.
std::int64_t bucketOfProbe(const TurnLines& turn, std::int64_t number, std::int64_t M) {
    if (number < 0 || !turn.homeKnown || turn.home < 0 || turn.home >= M) return -1;
    return probeBucket(turn.home, static_cast<std::uint64_t>(number), M);
}

ProbeTrace traceOf(const TurnLines& turn, std::int64_t M) {
    ProbeTrace trace;
    trace.count = turn.probes;
    trace.boundReached = turn.bound;
    if (turn.probes == 0) return trace;
    trace.firstLine = turn.firstProbeLine;
    trace.lastLine = turn.lastProbeLine;
    trace.firstNumber = turn.probeNumbers.empty() ? -1 : turn.probeNumbers.front();
    trace.lastNumber = turn.lastProbeNumber;
    if (!turn.homeKnown || turn.home < 0 || turn.home >= M) return trace;
    // A trace is drawn by its numbers only where every line named writes one.
    const std::size_t named = std::min<std::size_t>(turn.probeNumbers.size(), probesNamed);
    if (turn.lastProbeNumber < 0 ||
        std::any_of(turn.probeNumbers.begin(), turn.probeNumbers.begin() + named,
                    [](std::int64_t n) { return n < 0; }))
        return trace;
    for (std::size_t k = 0; k < named; ++k) {
        const std::int64_t n = turn.probeNumbers[k];
        trace.offsets.push_back(probeOffset(static_cast<std::uint64_t>(n), M));
        trace.buckets.push_back(bucketOfProbe(turn, n, M));
    }
    trace.lastOffset = probeOffset(static_cast<std::uint64_t>(turn.lastProbeNumber), M);
    trace.lastBucket = bucketOfProbe(turn, turn.lastProbeNumber, M);
    return trace;
}

// The first difference between two lines: its column and the differing
// bytes of each, after the common start and before the common end.
struct LineDifference {
    std::size_t column = 0, expectedTo = 0, gotTo = 0;
};
LineDifference differenceOf(std::string_view expected, std::string_view got) {
    LineDifference d;
    const std::size_t shorter = std::min(expected.size(), got.size());
    while (d.column < shorter && expected[d.column] == got[d.column]) ++d.column;
    std::size_t same = 0;
    while (same < shorter - d.column &&
           expected[expected.size() - 1 - same] == got[got.size() - 1 - same])
        ++same;
    d.expectedTo = expected.size() - same;
    d.gotTo = got.size() - same;
    return d;
}

TranscriptLine shownLine(std::string_view line, std::size_t number, bool differs,
                         std::size_t column, std::size_t markFrom, std::size_t markTo) {
    TranscriptLine shown;
    shown.number = number;
    shown.size = line.size();
    shown.differs = differs;
    std::size_t from = 0;
    if (line.size() > lineCut && differs && column > cutBeforeColumn)
        from = utf8Cut(line, std::min(column - cutBeforeColumn, line.size() - lineCut));
    shown.from = from;
    shown.text = std::string(line.substr(from, utf8Cut(line.substr(from), lineCut)));
    if (differs) {
        const std::size_t to = from + shown.text.size();
        shown.markFrom = std::clamp(markFrom, from, to) - from;
        shown.markTo = std::clamp(markTo, from, to) - from;
    }
    return shown;
}

// The start of the line `before` lines above the one at `lineStart`, or of
// the output where it has fewer; `count` receives how many there are.
std::size_t startOfLinesBefore(std::string_view out, std::size_t lineStart, std::size_t before,
                               std::size_t& count) {
    count = 0;
    std::size_t at = lineStart;
    while (count < before && at > 0) {
        // out[at - 1] ends the line above.
        const std::size_t previous = at >= 2 ? out.rfind('\n', at - 2) : std::string_view::npos;
        at = previous == std::string_view::npos ? 0 : previous + 1;
        ++count;
    }
    return at;
}

// Fills the lines around the first difference, on both sides.
void fillLines(PageDetail& detail, const Output& expected, const Output& got, std::string_view out,
               std::size_t lineStart, std::size_t lineNumber) {
    std::string scratchE, scratchG;
    const std::string_view e = expected.view(lineStart, expected.lineEnd(lineStart), scratchE);
    const std::string_view g = got.view(lineStart, got.lineEnd(lineStart), scratchG);
    const LineDifference d = differenceOf(e, g);
    detail.column = d.column;

    std::size_t before = 0;
    std::size_t at = startOfLinesBefore(out, lineStart, linesBefore, before);
    for (std::size_t n = lineNumber - before; at < lineStart; ++n) {
        const std::size_t end = expected.lineEnd(at);
        std::string scratch;
        const std::string_view line = expected.view(at, end, scratch);
        detail.expectedLines.push_back(shownLine(line, n, false, 0, 0, 0));
        detail.gotLines.push_back(detail.expectedLines.back());
        at = end;
    }
    detail.expectedLines.push_back(
        shownLine(e, lineNumber, true, d.column, d.column, d.expectedTo));
    if (!g.empty())
        detail.gotLines.push_back(shownLine(g, lineNumber, true, d.column, d.column, d.gotTo));
    auto after = [&](const Output& side, std::vector<TranscriptLine>& lines) {
        std::size_t from = side.lineEnd(lineStart);
        for (std::size_t n = 1; n <= linesAfter && from < side.size(); ++n) {
            const std::size_t end = side.lineEnd(from);
            std::string scratch;
            lines.push_back(
                shownLine(side.view(from, end, scratch), lineNumber + n, false, 0, 0, 0));
            from = end;
        }
        return from;
    };
    after(expected, detail.expectedLines);
    detail.gotEnds = after(got, detail.gotLines) >= got.size();
}

// What the window of a large table must show, in bucket order: the homes
// and the buckets taken first, then the buckets that differ, those the
// program's listing changed and the probes, as many as the window holds.
std::vector<std::int64_t> bucketsThatMatter(const PageDetail& detail,
                                            const std::vector<std::int64_t>& differing,
                                            const std::vector<std::int64_t>& changed) {
    std::vector<std::int64_t> wanted = {detail.expected.taken, detail.got.taken};
    for (const TurnSide* side : {&detail.expected, &detail.got})
        if (side->homeKnown) wanted.insert(wanted.begin(), side->home);
    wanted.insert(wanted.end(), differing.begin(), differing.end());
    wanted.insert(wanted.end(), changed.begin(), changed.end());
    for (const TurnSide* side : {&detail.expected, &detail.got}) {
        wanted.insert(wanted.end(), side->trace.buckets.begin(), side->trace.buckets.end());
        if (!side->trace.buckets.empty()) wanted.push_back(side->trace.lastBucket);
    }
    const std::size_t room = windowBuckets / (2 * windowRadius + 1);
    std::vector<std::int64_t> buckets;
    for (std::int64_t b : wanted) {
        if (buckets.size() == room) break;
        if (b >= 0 && b < detail.M && std::find(buckets.begin(), buckets.end(), b) == buckets.end())
            buckets.push_back(b);
    }
    std::sort(buckets.begin(), buckets.end());
    return buckets;
}

// The columns: every bucket of a small table; for a large one, a few
// buckets on either side of each that matters, near ones joined, with the
// gaps between them.
std::vector<BucketColumn> columnsFor(std::int64_t M, const std::vector<std::int64_t>& matter) {
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    if (M <= static_cast<std::int64_t>(windowBuckets)) {
        ranges.push_back({0, M - 1});
    } else {
        std::int64_t drawn = 0;
        for (std::int64_t b : matter) {
            const std::int64_t first = std::max<std::int64_t>(0, b - windowRadius);
            const std::int64_t last = std::min(M - 1, b + windowRadius);
            const bool joined = !ranges.empty() && first <= ranges.back().second + 1 + windowRadius;
            const std::int64_t added = joined ? last - ranges.back().second : last - first + 1;
            if (drawn + added > static_cast<std::int64_t>(windowBuckets)) break;
            drawn += added;
            if (joined)
                ranges.back().second = last;
            else
                ranges.push_back({first, last});
        }
        if (ranges.empty()) ranges.push_back({0, 2 * windowRadius});
    }
    std::vector<BucketColumn> columns;
    std::int64_t next = 0;
    auto gap = [&](std::int64_t first, std::int64_t last) {
        if (first > last) return;
        BucketColumn column;
        column.gap = true;
        column.first = first;
        column.last = last;
        columns.push_back(column);
    };
    for (const auto& [first, last] : ranges) {
        gap(next, first - 1);
        for (std::int64_t b = first; b <= last; ++b) {
            BucketColumn column;
            column.first = column.last = b;
            columns.push_back(column);
        }
        next = last + 1;
    }
    gap(next, M - 1);
    return columns;
}

BucketColumn* columnOf(std::vector<BucketColumn>& columns, std::int64_t bucket) {
    auto it = std::lower_bound(columns.begin(), columns.end(), bucket,
                               [](const BucketColumn& c, std::int64_t b) { return c.last < b; });
    return it != columns.end() && !it->gap && it->first == bucket ? &*it : nullptr;
}

// Marks each probe line's bucket with the collision number it writes, in
// the order written; a line without a number marks nothing.
void markProbes(std::vector<BucketColumn>& columns, BucketView BucketColumn::*side,
                const TurnLines& turn, std::int64_t M) {
    for (std::int64_t n : turn.probeNumbers) {
        const std::int64_t bucket = bucketOfProbe(turn, n, M);
        BucketColumn* column = bucket < 0 ? nullptr : columnOf(columns, bucket);
        if (!column) continue;
        BucketView& view = column->*side;
        if (view.probes.size() < probesPerCell) view.probes.push_back(static_cast<std::uint64_t>(n));
        ++view.timesProbed;
    }
}

// The keys and marks of `columns`, from the two listings.
void fillColumns(std::vector<BucketColumn>& columns, KeyCursor r, KeyCursor c,
                 const TurnLines& reference, const TurnLines& program, const PageDetail& detail) {
    std::string_view kr, kc;
    std::int64_t i = 0;
    for (BucketColumn& column : columns) {
        if (column.gap) continue;
        bool listed = true;
        for (; i <= column.first; ++i) {
            if (!r.next(kr)) kr = {};
            listed = c.next(kc);
            if (!listed) kc = {};
        }
        column.expected.key = cutKey(kr);
        column.expected.keySize = kr.size();
        column.got.key = cutKey(kc);
        column.got.keySize = kc.size();
        column.got.listed = listed && detail.gotPlaced;
        column.differs = detail.gotPlaced && (!listed || kr != kc);
    }
    markProbes(columns, &BucketColumn::expected, reference, detail.M);
    if (detail.gotPlaced) markProbes(columns, &BucketColumn::got, program, detail.M);
    const TurnSide& e = detail.expected;
    const TurnSide& g = detail.got;
    if (BucketColumn* c = e.homeKnown ? columnOf(columns, e.home) : nullptr)
        c->expected.home = true;
    if (BucketColumn* c = g.homeKnown ? columnOf(columns, g.home) : nullptr) c->got.home = true;
    if (BucketColumn* c = columnOf(columns, e.taken)) c->expected.taken = true;
    if (BucketColumn* c = columnOf(columns, g.taken)) c->got.taken = true;
}

// The columns of the first view of a large table: the first bucket that
// differs, those that follow it closely, and a few on either side.
std::vector<BucketColumn> focusFor(const std::vector<std::int64_t>& differing, std::int64_t M) {
    std::vector<BucketColumn> focus;
    if (differing.empty()) return focus;
    const std::int64_t firstDiffering = differing.front();
    std::int64_t lastDiffering = firstDiffering;
    for (std::int64_t b : differing)
        if (b - firstDiffering <= focusSpan) lastDiffering = b;
    const std::int64_t first = std::max<std::int64_t>(0, firstDiffering - focusRadius);
    const std::int64_t last = std::min(M - 1, lastDiffering + focusRadius);
    for (std::int64_t b = first; b <= last; ++b) {
        BucketColumn column;
        column.first = column.last = b;
        focus.push_back(column);
    }
    return focus;
}

// The first entries of a listing, in the order listed.
std::vector<BucketView> entriesOf(KeyCursor c) {
    std::vector<BucketView> entries;
    std::string_view key;
    while (entries.size() < entriesDrawn && c.next(key)) {
        BucketView view;
        view.key = cutKey(key);
        view.keySize = key.size();
        entries.push_back(view);
    }
    return entries;
}

std::string joined(const std::vector<std::string>& sentences) {
    std::string text;
    for (const std::string& s : sentences) text += (text.empty() ? "" : " ") + s;
    return text;
}

// Where the turn of the first difference is in the reference's transcript.
struct TurnAt {
    std::int64_t M = 0;
    std::size_t sizeAt = 0;     // the start-up line that names the highest bucket
    std::size_t hashAt = 0;     // the turn's hash text
    std::size_t turnStart = 0;  // the start of its line
};

// Finds the turn that the first difference at `differsAt` lies inside, from
// its hash text to its load factor or abort line. False where it lies
// outside every turn.
bool locateTurn(const Output& expected, const std::string& out, std::size_t differsAt,
                std::size_t lineStart, TurnAt& turn) {
    turn.sizeAt = out.find(text::sizeAccepted);
    if (turn.sizeAt == std::string::npos || turn.sizeAt >= differsAt) return false;
    std::int64_t highest = -1;
    if (!numberAt(out, turn.sizeAt + text::sizeAccepted.size(), highest) || highest < 0)
        return false;
    turn.M = highest + 1;
    turn.hashAt = out.rfind(text::hashedTo, std::min(differsAt, out.size()));
    if (turn.hashAt == std::string::npos || turn.hashAt < turn.sizeAt) return false;
    turn.turnStart = out.rfind('\n', turn.hashAt) + 1;  // a line end precedes every prompt
    if (turn.turnStart > lineStart) return false;
    // Where the reference's turn ends: after its load factor or abort line.
    std::size_t turnEnd = turn.turnStart;
    for (std::size_t at = expected.lineEnd(turn.turnStart); at < out.size();) {
        const std::size_t end = expected.lineEnd(at);
        turnEnd = end;
        if (startsWith(std::string_view(out).substr(at), text::loadFactor) ||
            startsWith(std::string_view(out).substr(at), text::probeBoundReached))
            break;
        at = end;
    }
    // The part of the hash line before the hash text is the prompt's.
    return differsAt < turnEnd && differsAt >= turn.hashAt;
}

// The table before the turn: the listing above the last load factor line;
// false where there is none yet.
bool tableBefore(const std::string& out, const TurnAt& turn, std::string_view& before) {
    const std::size_t factorAt =
        out.rfind(std::string("\n") + std::string(text::loadFactor), turn.turnStart);
    if (factorAt == std::string::npos || factorAt <= turn.sizeAt) return false;
    const std::size_t listingStart = out.rfind('\n', factorAt - 1) + 1;
    before = std::string_view(out).substr(listingStart, factorAt + 1 - listingStart);
    return true;
}

// The three tables of a turn, read bucket by bucket: before it, the
// reference's after it and the program's after it.
struct Comparison {
    std::vector<std::int64_t> differing, changed, refChanged;  // the first few of each
    std::string refWord;  // the key the reference's turn added, cut
    std::size_t refWordSize = 0;
    std::vector<std::string> changedKeys;  // the program's keys in `changed`, cut
};

// One pass over the three tables: what differs, and what the turn changed.
Comparison compareTables(PageDetail& detail, KeyCursor b, KeyCursor r, KeyCursor c) {
    Comparison t;
    TurnSide& e = detail.expected;
    TurnSide& g = detail.got;
    std::string_view kb, kr, kc;
    for (std::int64_t i = 0; i < detail.M; ++i) {
        if (!b.next(kb)) kb = {};
        if (!r.next(kr)) kr = {};
        const bool listed = c.next(kc);
        if (listed) ++g.listedKeys;
        if (!listed || kr != kc) {
            ++detail.differingBuckets;
            if (t.differing.size() < 16) t.differing.push_back(i);
        }
        if (kr != kb) {
            ++e.changed;
            if (t.refChanged.size() < 2) t.refChanged.push_back(i);
            t.refWord = cutKey(kr);
            t.refWordSize = kr.size();
        }
        if (listed && kc != kb) {
            ++g.changed;
            if (t.changed.size() < 8) {
                t.changed.push_back(i);
                t.changedKeys.push_back(cutKey(kc));
            }
        }
    }
    e.listedKeys = static_cast<std::size_t>(detail.M);
    while (c.next(kc)) ++g.listedKeys;  // keys beyond the table's end
    return t;
}

// The turn's word and the bucket each side took.
void takenBuckets(PageDetail& detail, const TurnLines& reference, const TurnLines& program,
                  const Comparison& t) {
    TurnSide& e = detail.expected;
    TurnSide& g = detail.got;
    const std::int64_t M = detail.M;
    e.word = reference.wordKnown ? cutKey(reference.word) : t.refWord;
    g.word = program.wordKnown ? cutKey(program.word) : e.word;
    if (reference.bound)
        e.taken = -1;
    else if (e.changed == 1)
        e.taken = t.refChanged.front();
    else if (reference.homeKnown && reference.home >= 0 && reference.home < M)
        e.taken = reference.probes == 0
                      ? reference.home
                      : bucketOfProbe(reference, reference.lastProbeNumber, M);
    // The bucket the program took: the one its listing changed to hold the
    // word, else the first one it changed.
    for (std::size_t k = 0; k < t.changed.size() && g.taken < 0; ++k)
        if (t.changedKeys[k] == g.word) g.taken = t.changed[k];
    if (g.taken < 0 && !t.changed.empty()) g.taken = t.changed.front();
}

std::string referenceNote(const TurnLines& reference, std::size_t wordSize) {
    std::vector<std::string> notes;
    if (reference.bound) notes.push_back("It reaches the probe bound: the word is left out.");
    if (wordSize > keyCut)
        notes.push_back("The word is " + counted(wordSize, "byte", "bytes") + " long.");
    return joined(notes);
}

// What stands out in the program's turn, in the order a reader checks it.
// Each sentence says only what a line of the turn, read as the exercise's
// line it is, says.
std::string programNote(const PageDetail& detail, const TurnLines& program) {
    const TurnSide& g = detail.got;
    const std::int64_t M = detail.M;
    std::vector<std::string> notes;
    if (g.cut)
        notes.push_back(detail.programEnded
                            ? "Its output ends inside this turn, where the program ended."
                            : "Its output, as far as it was read, ends inside this turn.");
    if (!detail.gotUnreadable.empty()) {
        notes.push_back(detail.gotUnreadable);
        return joined(notes);
    }
    if (program.bound) notes.push_back("It wrote the abort line: the word is left out.");
    if (!program.hasListing && !program.bound)
        notes.push_back("It wrote no listing for this turn: the table before the turn is drawn.");
    if (!detail.gotPlaced)
        notes.push_back("Its listing has " + counted(g.listedKeys, "entry", "entries") + " for " +
                        counted(static_cast<std::uint64_t>(M), "bucket", "buckets") +
                        ", so which bucket holds which key cannot be read from it.");
    const bool gotHomeInside = program.homeKnown && program.home >= 0 && program.home < M;
    if (program.homeKnown && !gotHomeInside)
        notes.push_back("Its hash line names bucket " + numberText(program.home) +
                        ", outside the table (0 to " + numberText(M - 1) + ").");
    if (program.probes > 0 && g.trace.offsets.empty() && gotHomeInside)
        notes.push_back("Not every probe line writes a collision number, so its probes are "
                        "not drawn.");
    if (g.changed > 1)
        notes.push_back("Its listing differs from the table before the turn in " +
                        counted(g.changed, "bucket", "buckets") + ".");
    if (g.taken < 0 || !gotHomeInside) return joined(notes);
    const std::int64_t expectedBucket =
        program.probes == 0 ? program.home : bucketOfProbe(program, program.lastProbeNumber, M);
    if (expectedBucket < 0 || g.taken == expectedBucket) return joined(notes);
    notes.push_back(
        program.probes == 0
            ? "It took bucket " + numberText(g.taken) +
                  " without a probe, but its hash line names bucket " + numberText(program.home) +
                  "."
            : "It took bucket " + numberText(g.taken) + ", but its last probe line (collision " +
                  numberText(program.lastProbeNumber) + ", offset " +
                  numberText(probeOffset(static_cast<std::uint64_t>(program.lastProbeNumber), M)) +
                  " from home bucket " + numberText(program.home) + ") is bucket " +
                  numberText(expectedBucket) + ".");
    return joined(notes);
}

// What each side's lines of the turn say.
void fillSides(PageDetail& detail, const TurnLines& reference, const TurnLines& program,
               bool programSeen) {
    TurnSide& e = detail.expected;
    TurnSide& g = detail.got;
    e.seen = true;
    g.seen = programSeen;
    e.homeKnown = reference.homeKnown;
    e.home = reference.home;
    g.homeKnown = program.homeKnown;
    g.home = program.home;
    e.hasListing = reference.hasListing;
    g.hasListing = program.hasListing;
    e.cut = !reference.complete;
    g.cut = !program.complete;
    e.trace = traceOf(reference, detail.M);
    g.trace = traceOf(program, detail.M);
}

// Fills the turn's table, where the first difference at `differsAt` lies
// inside a turn. False when it does not.
bool fillTable(PageDetail& detail, const Output& expected, const Output& got,
               const std::string& out, std::size_t differsAt, std::size_t lineStart,
               std::size_t lineNumber) {
    TurnAt turn;
    if (!locateTurn(expected, out, differsAt, lineStart, turn)) return false;
    const std::int64_t M = turn.M;
    detail.hasTable = true;
    detail.M = M;
    for (std::size_t at = out.find(text::hashedTo); at != std::string::npos && at <= turn.hashAt;
         at = out.find(text::hashedTo, at + 1))
        ++detail.turn;
    std::size_t hashLineNumber = lineNumber;
    for (std::size_t at = turn.turnStart; at < lineStart; at = expected.lineEnd(at))
        --hashLineNumber;

    const TurnLines reference = readTurn(expected, turn.turnStart, hashLineNumber);
    const TurnLines program = readTurn(got, turn.turnStart, hashLineNumber);
    const bool programSeen = got.size() > turn.hashAt;
    if (programSeen && !program.unreadable.empty())
        detail.gotUnreadable =
            "Its turn cannot be read as the exercise's, so its table is not drawn: " +
            (program.unreadableLine == 0 ? std::string("line ") + withCommas(hashLineNumber) +
                                               " is not a hash line with a bucket number"
                                         : "line " + withCommas(program.unreadableLine) + " is " +
                                               program.unreadable) +
            ".";
    std::string_view before;
    const bool hasBefore = tableBefore(out, turn, before);
    std::string scratchE, scratchG;
    const std::string_view refListing =
        reference.hasListing ? expected.view(reference.listingFrom, reference.listingTo, scratchE)
                             : before;
    const std::string_view gotListing =
        program.hasListing ? got.view(program.listingFrom, program.listingTo, scratchG) : before;
    auto cursor = [&](bool own, std::string_view listing) {
        return own || hasBefore ? KeyCursor(listing) : KeyCursor::empty(M);
    };
    fillSides(detail, reference, program, programSeen);

    Comparison t =
        compareTables(detail, cursor(hasBefore, before), cursor(reference.hasListing, refListing),
                      cursor(program.hasListing, gotListing));
    // A listing of another number of entries places no key: comparing it
    // bucket by bucket would draw placements the program did not make.
    detail.gotPlaced = detail.gotUnreadable.empty() &&
                       (!program.hasListing || detail.got.listedKeys == static_cast<std::size_t>(M));
    if (!detail.gotPlaced) {
        detail.differingBuckets = 0;
        t.differing.clear();
        t.changed.clear();
        t.changedKeys.clear();
        detail.got.changed = 0;
        if (detail.gotUnreadable.empty())
            detail.gotEntries = entriesOf(cursor(program.hasListing, gotListing));
    }
    takenBuckets(detail, reference, program, t);
    detail.expected.note =
        referenceNote(reference, reference.wordKnown ? reference.word.size() : t.refWordSize);
    detail.got.note = programNote(detail, program);

    // The window, then its keys and marks.
    detail.columns = columnsFor(M, bucketsThatMatter(detail, t.differing, t.changed));
    if (detail.columns.size() > focusAbove) detail.focus = focusFor(t.differing, M);
    for (std::vector<BucketColumn>* columns : {&detail.columns, &detail.focus})
        fillColumns(*columns, cursor(reference.hasListing, refListing),
                    cursor(program.hasListing, gotListing), reference, program, detail);
    return true;
}

// The program's last lines, where its run stopped with no line to show.
void fillStopped(PageDetail& detail, const Output& got) {
    detail.stopped = true;
    detail.gotBytes = got.size();
    std::size_t lines = 0;
    std::vector<std::size_t> starts;  // of the last lines, kept as a window
    for (std::size_t at = 0; at < got.size(); at = got.lineEnd(at)) {
        ++lines;
        starts.push_back(at);
        if (starts.size() > 2 * stoppedLinesShown) starts.erase(starts.begin(), starts.end() - stoppedLinesShown);
    }
    detail.gotLineCount = lines;
    const std::size_t first = starts.size() > stoppedLinesShown ? starts.size() - stoppedLinesShown : 0;
    for (std::size_t i = first; i < starts.size(); ++i) {
        std::string scratch;
        const std::string_view line = got.view(starts[i], got.lineEnd(starts[i]), scratch);
        detail.stoppedLines.push_back(
            shownLine(line, lines - (starts.size() - i) + 1, false, 0, 0, 0));
    }
}

}  // namespace

std::shared_ptr<const PageDetail> pageDetailFor(const Session&, const Expected& expected,
                                                const Run& run, const Verdict& verdict) {
    if (verdict.outcome == Outcome::passed) return nullptr;
    auto detail = std::make_shared<PageDetail>();
    const std::string& out = expected.out;
    if (verdict.shown.line == 0) {
        fillStopped(*detail, Output(std::string_view(out).substr(
                                        0, std::min(run.output.gotStart, out.size())),
                                    run.output.got));
        detail->programEnded = run.end.ended;
        return detail;
    }
    std::size_t gotStart = std::min(run.output.gotStart, out.size());
    std::string_view gotTail = run.output.got;
    if (run.compared.waitedForInput) {
        // The verdict is about the moment it waited: what it wrote after the
        // rest of its input came at once is not shown as if it had come then.
        gotStart = std::min(gotStart, run.compared.waitedAt);
        gotTail = gotTail.substr(0, run.compared.waitedAt - gotStart);
        detail->gotWaits = true;
    }
    const Output reference(out, {});
    const Output program(std::string_view(out).substr(0, gotStart), gotTail);

    // The start of the verdict's line, found by its number.
    std::size_t lineStart = 0, lineNumber = 1;
    while (lineNumber < verdict.shown.line) {
        const void* end = std::memchr(out.data() + lineStart, '\n', out.size() - lineStart);
        if (!end) break;
        lineStart = static_cast<const char*>(end) - out.data() + 1;
        ++lineNumber;
    }
    if (lineNumber < verdict.shown.line) lineStart = out.size();
    detail->programEnded = run.end.ended;
    fillLines(*detail, reference, program, out, lineStart, verdict.shown.line);
    fillTable(*detail, reference, program, out, lineStart + detail->column, lineStart,
              verdict.shown.line);
    return detail;
}

}  // namespace checker
