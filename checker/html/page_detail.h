// What an HTML page draws of one failed session, taken from the two
// transcripts while the run is still at hand: the lines around the first
// difference and, where that difference is inside a turn, the turn's table as
// the reference has it and as the program has it. Small by design: a window
// of lines, a window of buckets, a folded probe trace, never a whole
// transcript.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "judge/reference.h"
#include "judge/session_observer.h"
#include "judge/verdict.h"
#include "run/candidate.h"

namespace checker {

// One line of a transcript, raw, perhaps only a cut of it.
struct TranscriptLine {
    std::size_t number = 0;  // 1-based line of the transcript
    std::string text;        // raw bytes of the cut, line end kept
    std::size_t from = 0;    // where the cut starts in the whole line
    std::size_t size = 0;    // length of the whole line
    bool differs = false;    // the line of the first difference
    // The differing bytes, as offsets into `text`; equal when the other side
    // has bytes here that this one lacks.
    std::size_t markFrom = 0, markTo = 0;
};

// A probe trace, folded: its count, its bounds and its first few probes.
struct ProbeTrace {
    std::uint64_t count = 0;                  // probe lines
    std::size_t firstLine = 0, lastLine = 0;  // 1-based lines of the transcript
    // The collision numbers written on the first and last probe lines; -1
    // when a line holds none.
    std::int64_t firstNumber = -1, lastNumber = -1;
    // Offset and bucket of the first probes (and of the last one) as the
    // exercise measures them: the k-th probe examines (home + 5k mod M) mod M.
    std::vector<std::int64_t> offsets, buckets;
    std::int64_t lastOffset = 0, lastBucket = 0;
    bool boundReached = false;  // followed by the abort line
};

// What one bucket of the window shows on one side.
struct BucketView {
    std::string key;          // cut to a few dozen bytes
    std::size_t keySize = 0;  // length of the whole key
    bool listed = true;       // the side's listing has this bucket at all
    bool home = false, taken = false;
    std::vector<std::uint64_t> probes;  // the first few probe numbers that examine it
    std::uint64_t timesProbed = 0;
};

// A column of the drawn table: one bucket on both sides, or a gap of buckets
// that are not drawn.
struct BucketColumn {
    bool gap = false;
    std::int64_t first = 0, last = 0;  // the bucket, or the gap's first and last
    bool differs = false;              // the two sides hold different keys
    BucketView expected, got;
};

// One side's view of the turn.
struct TurnSide {
    bool seen = false;           // the side's output reaches this turn's hash line
    std::string word;            // the turn's word, cut
    bool homeKnown = false;      // its hash line holds a number
    std::int64_t home = 0;       // that number, inside the table or not
    std::int64_t taken = -1;     // -1: no bucket taken (probe bound, or no listing)
    bool hasListing = false;     // a listing of this turn was found
    std::size_t listedKeys = 0;  // keys its listing holds (M for the reference)
    std::size_t changed = 0;     // buckets whose key differs from the table before the turn
    bool cut = false;            // the output, as far as it was read, ends inside the turn
    ProbeTrace trace;
    std::string note;  // one sentence on what stands out
};

struct PageDetail : Recording {
    // A few lines before the first difference, the differing one and a few
    // after, as each side has them.
    std::vector<TranscriptLine> expectedLines, gotLines;
    std::size_t column = 0;     // byte column of the first difference in the differing line
    bool gotEnds = false;       // the program's output ends within the lines shown
    bool programEnded = false;  // the program ended by itself
    // The program was seen waiting for input: its lines are what it had
    // written then.
    bool gotWaits = false;

    // Where no line differs (a run stopped at a limit or a signal wherever it
    // stood): the program's last lines up to where it stopped, numbered as in
    // its transcript, and how much it wrote in all. `stoppedLines` is empty
    // where it wrote nothing.
    bool stopped = false;
    std::vector<TranscriptLine> stoppedLines;
    std::uint64_t gotBytes = 0;
    std::size_t gotLineCount = 0;  // lines begun

    // The turn's table, where the first difference is inside a turn.
    bool hasTable = false;
    std::int64_t M = 0;
    std::size_t turn = 0;  // 1-based turn (word) of the session
    TurnSide expected, got;
    std::vector<BucketColumn> columns;  // in bucket order, gaps between
    std::size_t differingBuckets = 0;   // over the whole table, not only the window
    // A large table's first view: the buckets around the first ones that
    // differ, in bucket order; empty where `columns` fit on one screen.
    std::vector<BucketColumn> focus;

    // Whether the program's listing can be read as M buckets: false where it
    // has another number of entries. Then none of its keys is placed in a
    // bucket, no bucket is counted as differing, and its first entries are
    // drawn in the order listed (got.listedKeys in all).
    bool gotPlaced = true;
    std::vector<BucketView> gotEntries;
    // Where the program's turn cannot be read as the exercise's (a line that
    // is none of its lines, one out of their order, a hash line without a
    // number): the sentence that says which line and why nothing of its table
    // is drawn; empty where it can be read. Its lines are shown as text.
    std::string gotUnreadable;
};

// The detail of a failed session; null for one that passed. Where its
// verdict shows no line, only the program's last lines. Call it while
// `run` is alive: the result keeps nothing of it.
std::shared_ptr<const PageDetail> pageDetailFor(const Session& session, const Expected& expected,
                                                const Run& run, const Verdict& verdict);

// The observer that keeps a PageDetail of every failed run.
class PageRecorder : public SessionObserver {
public:
    std::shared_ptr<const Recording> failedRun(const Session& session, const Expected& expected,
                                               const Run& run,
                                               const Verdict& verdict) const override {
        return pageDetailFor(session, expected, run, verdict);
    }
};

// The PageDetail a recording holds; null when it holds none.
inline const PageDetail* pageDetailOf(const std::shared_ptr<const Recording>& recording) {
    return dynamic_cast<const PageDetail*>(recording.get());
}

}  // namespace checker
