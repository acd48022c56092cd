#include "judge/shrink.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <sstream>

#include "judge/hints.h"
#include "judge/shrink_input.h"

namespace checker {

namespace {

using Clock = std::chrono::steady_clock;

// Inputs of up to this many lines keep a word or so to a line, as a person
// types them; longer ones have their lines joined.
const std::size_t plainLines = 8;
// Table sizes tried before the size is halved: the small tables in which
// most mistakes already show.
const std::int64_t smallSizes[] = {1, 2, 3, 5, 7, 10};
// Delta debugging splits the words into at most this many chunks: finer
// steps pay only where most words are needed, and cost a run each.
const std::size_t mostChunks = 8;
// A smaller table is tried only where at most this many words find no free
// bucket, since each writes 9,999 probe lines.
const std::int64_t mostStorms = 2;
// How many times the whole round of steps is made at most: a later step can
// open the way for an earlier one. Rounds after the first are made only
// where few words are left, since over many words a round costs dozens of
// runs that rarely find more.
const int rounds = 3;
const std::size_t wordsForAnotherRound = 16;
// Word lengths up to this are tried one by one once halving found a length.
const std::size_t shortWord = 8;
// The byte a word's bytes are replaced by.
const char smallByte = 'a';

// What a failed session shows, and a smaller input must show again to be
// the same failure: its outcome; for wrong output the mistakes whose model
// prints the whole session (their switches), or where none does, the kind of
// line of the first difference; for a crash the signal, which the note names.
// The one place that reads a verdict's explanations for shrinking.
struct Failure {
    Outcome outcome = Outcome::passed;
    std::vector<std::string> explained;  // Explanation::key of each
    LineKind lineKind = LineKind::none;
    std::string note;
    std::string statementKey;  // what the alignment says differs
};

Failure failureIn(const Verdict& v, bool reservesToo) {
    Failure failure;
    failure.outcome = v.outcome;
    for (const Explanation& e : v.decided.explanations)
        if (reservesToo || !e.reserve) failure.explained.push_back(e.key);
    if (failure.explained.empty() && !reservesToo)
        for (const Explanation& e : v.decided.explanations) failure.explained.push_back(e.key);
    // A crash too is kept where it dies, as its block is grouped.
    if (failure.explained.empty() &&
        (v.outcome == Outcome::wrongOutput || v.outcome == Outcome::crashed))
        failure.lineKind = v.decided.lineKind;
    if (v.outcome == Outcome::wrongOutput) failure.statementKey = v.decided.statementKey;
    if (v.outcome == Outcome::crashed) failure.note = v.decided.note;
    return failure;
}

// Whether `candidate` shows `target`: one of the mistakes that explain the
// target explains it too; or, for a target no mistake explains, the
// alignment says the same differs (whether or not a model explains the
// candidate by itself), or where it says nothing, neither is explained and
// they differ first in the same kind of line.
bool shows(const Failure& target, const Verdict& candidate) {
    const Failure found = failureIn(candidate, true);
    if (found.outcome != target.outcome || found.note != target.note) return false;
    if (target.explained.empty() && !target.statementKey.empty())
        return found.statementKey == target.statementKey;
    if (target.explained.empty()) return found.explained.empty() && found.lineKind == target.lineKind;
    for (const std::string& key : found.explained) {
        if (std::find(target.explained.begin(), target.explained.end(), key) !=
            target.explained.end())
            return true;
    }
    return false;
}

class Search {
   public:
    Search(const Program& program, const SessionResult& failed, const CheckOptions& options,
           bool strict, const ShrinkBudget& budget)
        : program_(program),
          options_(options),
          strict_(strict),
          budget_(budget),
          name_(failed.session.name),
          failure_(failureIn(failed.verdict, false)),
          started_(Clock::now()) {
        best = parseInput(failed.session.input);
        seen_.insert(inputText(best));
        shrunk.fromLines = best.lines.size();
    }

    // Runs the program on `candidate`; true, and `candidate` the best so
    // far, when it shows the same mistake. An input run before is not run
    // again.
    bool tries(const ShrinkInput& candidate);
    bool stopped() const { return shrunk.stop != ShrinkStop::done; }

    ShrinkInput best;
    Shrunk shrunk;

   private:
    double wallSpent() const {
        return std::chrono::duration<double>(Clock::now() - started_).count();
    }

    const Program& program_;
    const CheckOptions& options_;
    bool strict_;
    ShrinkBudget budget_;
    std::string name_;
    Failure failure_;
    Clock::time_point started_;
    std::set<std::string> seen_;
    std::size_t runs_ = 0;
    double start_ = 0;  // the least CPU time of a run so far: the program's start
};

bool Search::tries(const ShrinkInput& candidate) {
    if (stopped()) return false;
    const std::string text = inputText(candidate);
    if (!seen_.insert(text).second) return false;
    if (shrunk.runs >= budget_.runs) {
        shrunk.stop = ShrinkStop::runBound;
        return false;
    }
    const Session session{name_, text, ""};
    const Expected expected = expectedFor(session, strict_);
    // A run gets no more time than is left, its wall limit included: its
    // own CPU budget, which grows with its transcript, scaled down to that.
    Limits limits = options_.limits;
    const double own = cpuBudget(limits, expected);
    const double wallLeft = budget_.wallSeconds() - wallSpent();
    // The CPU bound counts what a run takes beyond the program's start,
    // the least any of its runs took: an interpreter, slow to start, gets
    // as many runs as a compiled program, within the bounds on runs and
    // wall time.
    const double cpuLeft = budget_.seconds - shrunk.chargedSeconds + (runs_ ? start_ : 0);
    const double allowed = std::min({own, cpuLeft, limits.cpuWithin(wallLeft)});
    if (allowed < budget_.shortestRunSeconds) {
        shrunk.stop = ShrinkStop::timeBound;
        return false;
    }
    const bool cut = allowed < own;
    limits.cpuSeconds *= allowed / own;
    const Run run = runCandidate(program_, expected, limits, options_.run);
    ++shrunk.runs;
    shrunk.cpuSeconds += run.times.cpuSeconds;
    shrunk.wallSeconds = wallSpent();
    start_ = runs_++ ? std::min(start_, run.times.cpuSeconds) : run.times.cpuSeconds;
    shrunk.chargedSeconds += std::max(0.0, run.times.cpuSeconds - start_);
    if (shrunk.chargedSeconds >= budget_.seconds || shrunk.wallSeconds >= budget_.wallSeconds())
        shrunk.stop = ShrinkStop::timeBound;
    if (run.outcome == RunOutcome::notStarted) {
        shrunk.stop = ShrinkStop::timeBound;
        return false;
    }
    // Stopped by what was left of the budget rather than by its own limit:
    // what it would have done is not known.
    if (run.stop == Stop::timeLimit && cut) {
        shrunk.stop = ShrinkStop::timeBound;
        return false;
    }
    const Verdict verdict = judge(session, expected, run, options_.limits);
    if (!shows(failure_, verdict)) return false;
    best = candidate;
    shrunk.found = true;
    shrunk.session = session;
    shrunk.recording =
        options_.observer ? options_.observer->failedRun(session, expected, run, verdict) : nullptr;
    shrunk.verdict = std::move(verdict);
    return true;
}

// Delta debugging: drops ever smaller chunks of `count(best)` items, as
// `without(best, drop)` makes them, while what is left shows the mistake.
bool dropChunks(Search& search, const std::function<std::size_t(const ShrinkInput&)>& count,
                const std::function<ShrinkInput(const ShrinkInput&, const std::vector<bool>&)>&
                    without) {
    bool progress = false;
    std::size_t chunks = 1;
    while (!search.stopped()) {
        const std::size_t n = count(search.best);
        if (n == 0) break;
        chunks = std::min({chunks, n, mostChunks});
        bool kept = false;
        for (std::size_t c = 0; c < chunks && !kept && !search.stopped(); ++c) {
            std::vector<bool> drop(n, false);
            std::fill(drop.begin() + static_cast<long>(c * n / chunks),
                      drop.begin() + static_cast<long>((c + 1) * n / chunks), true);
            kept = search.tries(without(search.best, drop));
        }
        progress = progress || kept;
        if (kept) {
            chunks = std::max<std::size_t>(chunks - 1, 2);
        } else {
            if (chunks >= std::min(n, mostChunks)) break;
            chunks = 2 * chunks;
        }
    }
    return progress;
}

// Changes the words (or bytes) `items` with `change`, all at once where
// that keeps the mistake, else half by half down to single ones. The items
// stay valid as the best input changes: a change never adds or removes one.
bool changeInGroups(Search& search, const std::vector<std::size_t>& items,
                    const std::function<void(ShrinkInput&, std::size_t)>& change) {
    if (items.empty() || search.stopped()) return false;
    ShrinkInput candidate = search.best;
    for (std::size_t item : items) change(candidate, item);
    if (search.tries(candidate)) return true;
    if (items.size() == 1) return false;
    const auto half = items.begin() + static_cast<long>(items.size() / 2);
    const bool first = changeInGroups(search, {items.begin(), half}, change);
    const bool second = changeInGroups(search, {half, items.end()}, change);
    return first || second;
}

// The words after the turn that shows the mistake first, by halving the
// number of words kept from the start.
bool wordsAtEnd(Search& search) {
    const std::size_t words = wordCount(search.best);
    std::size_t low = 0, high = words;
    while (high - low > 1 && !search.stopped()) {
        const std::size_t middle = low + (high - low) / 2;
        std::vector<bool> drop(words, false);
        std::fill(drop.begin() + static_cast<long>(middle), drop.end(), true);
        if (search.tries(withoutWords(search.best, drop)))
            high = middle;
        else
            low = middle;
    }
    return high < words;
}

bool fewerWords(Search& search) {
    return dropChunks(search, wordCount, withoutWords);
}

bool fewerLines(Search& search) {
    if (search.best.lines.size() <= plainLines) return false;
    return dropChunks(
        search, [](const ShrinkInput& input) { return input.lines.size() - 1; }, withLinesJoined);
}

bool smallerSize(Search& search) {
    const std::int64_t size = sizeOf(search.best);
    const std::int64_t words = static_cast<std::int64_t>(wordCount(search.best));
    const std::int64_t smallest = std::max<std::int64_t>(1, words - mostStorms);
    if (size <= smallest) return false;
    for (std::int64_t small : smallSizes) {
        if (small >= smallest && small < size && search.tries(withSize(search.best, small)))
            return true;
    }
    // Halving, as in a binary search: the sizes between a table too small
    // to show the mistake and one that shows it.
    std::int64_t low = smallest - 1, high = size;
    while (high - low > 1 && !search.stopped()) {
        const std::int64_t middle = low + (high - low) / 2;
        if (search.tries(withSize(search.best, middle)))
            high = middle;
        else
            low = middle;
    }
    return high < size;
}

bool shorterWords(Search& search) {
    std::vector<std::size_t> words;
    for (std::size_t w = 0; w < wordCount(search.best); ++w)
        if (wordAt(search.best, w).size() > 1) words.push_back(w);
    bool progress = changeInGroups(search, words, [](ShrinkInput& input, std::size_t w) {
        wordAt(input, w).resize(1);
    });
    // The words that need more than a byte: the shortest beginning of each,
    // by halving; then, since a longer beginning does not always keep what a
    // shorter one shows (a fold can lose its top bit again), the few short
    // lengths below it one by one.
    auto cutTo = [&](std::size_t w, std::size_t length) {
        ShrinkInput candidate = search.best;
        wordAt(candidate, w).resize(length);
        return search.tries(candidate);
    };
    for (std::size_t w : words) {
        const std::size_t before = wordAt(search.best, w).size();
        std::size_t low = 1, high = before;
        while (high - low > 1 && !search.stopped()) {
            const std::size_t middle = low + (high - low) / 2;
            if (cutTo(w, middle))
                high = middle;
            else
                low = middle;
        }
        for (std::size_t length = 2; length < std::min(high, shortWord + 1); ++length) {
            if (cutTo(w, length)) break;
        }
        progress = progress || wordAt(search.best, w).size() < before;
    }
    return progress;
}

bool smallerBytes(Search& search) {
    std::vector<std::size_t> words;
    for (std::size_t w = 0; w < wordCount(search.best); ++w) {
        const std::string& word = wordAt(search.best, w);
        if (word.find_first_not_of(smallByte) != std::string::npos) words.push_back(w);
    }
    bool progress = changeInGroups(search, words, [](ShrinkInput& input, std::size_t w) {
        std::string& word = wordAt(input, w);
        word.assign(word.size(), smallByte);
    });
    // A word whose bytes cannot all go: byte by byte, in groups.
    for (std::size_t w : words) {
        std::vector<std::size_t> bytes;
        const std::string& word = wordAt(search.best, w);
        for (std::size_t b = 0; b < word.size(); ++b)
            if (word[b] != smallByte) bytes.push_back(b);
        progress = changeInGroups(search, bytes,
                                  [w](ShrinkInput& input, std::size_t b) {
                                      wordAt(input, w)[b] = smallByte;
                                  }) ||
                   progress;
    }
    return progress;
}

// What is typed after the first difference cannot matter to it.
bool typedOnly(Search& search, const Verdict& failed) {
    std::string typed;
    for (const std::string& line : failed.shown.typedRaw) typed += line;
    if (failed.shown.typedRaw.empty() || failed.shown.typedRaw.size() >= search.best.lines.size())
        return false;
    return search.tries(parseInput(typed));
}

bool plainGaps(Search& search) {
    const ShrinkInput plain = withPlainGaps(search.best);
    return inputText(plain) != inputText(search.best) && search.tries(plain);
}

}  // namespace

const char* stopName(ShrinkStop stop) {
    switch (stop) {
        case ShrinkStop::done:
            return "done";
        case ShrinkStop::runBound:
            return "run_bound";
        case ShrinkStop::timeBound:
            return "time_bound";
    }
    return "done";
}

std::string shrunkHeading(const Shrunk& shrunk) {
    return "the smallest input found that shows it (" + std::to_string(shrunk.lines.size()) +
           (shrunk.lines.size() == 1 ? " line" : " lines") + ", from " +
           std::to_string(shrunk.fromLines) + ")";
}

std::string shrunkSummary(const Shrunk& shrunk) {
    std::ostringstream text;
    text << "the smallest found, not proved the smallest: " << shrunk.runs
         << (shrunk.runs == 1 ? " run" : " runs") << " of the program";
    if (shrunk.stop == ShrinkStop::runBound) text << "; stopped at the bound on runs";
    if (shrunk.stop == ShrinkStop::timeBound) text << "; stopped at the bound on time";
    return text.str();
}

std::shared_ptr<const Shrunk> shrinkFailure(const Program& program, const SessionResult& failed,
                                            const CheckOptions& options, bool strict,
                                            const ShrinkBudget& budget) {
    if (failed.verdict.outcome == Outcome::passed) return nullptr;
    Search search(program, failed, options, strict, budget);
    // A run that ends at the time limit can be kept only where it may take
    // the whole limit.
    if (failed.verdict.outcome == Outcome::timeLimit &&
        budget.seconds < options.limits.cpuSeconds) {
        search.shrunk.stop = ShrinkStop::timeBound;
    }
    typedOnly(search, failed.verdict);
    // The steps that take most away for a run or two come first: a long
    // input is on a few lines before the many runs over its words, and in a
    // smaller table, which makes each of those runs shorter.
    const std::function<bool(Search&)> steps[] = {
        plainGaps,  wordsAtEnd, fewerLines,  smallerSize,  fewerWords,
        fewerLines, smallerSize, shorterWords, smallerBytes};
    for (int round = 0; round < rounds && !search.stopped(); ++round) {
        bool progress = false;
        for (const auto& step : steps) progress = step(search) || progress;
        if (!progress || wordCount(search.best) > wordsForAnotherRound) break;
    }
    auto shrunk = std::make_shared<Shrunk>(std::move(search.shrunk));
    if (shrunk->found) shrunk->lines = inputLines(search.best);
    return shrunk;
}

}  // namespace checker
