#include "judge/hints.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>
#include <streambuf>

#include "base/memo.h"
#include "base/text.h"
#include "dialogue_model.h"
#include "dialogue_text.h"
#include "judge/line_kind.h"
#include "judge/mistakes.h"
#include "judge/reference.h"

namespace checker {

namespace {

const std::size_t none = std::string::npos;
// The longest transcript for which pairs are kept in reserve.
const std::size_t reserveUpTo = 1 << 20;

// The model's bytes, matched against a transcript as they are written:
// writing fails at the first difference, or where the transcript ends, which
// ends the model's run. Bytes held are compared one by one; in the tail, the
// hashes at its marks.
class Matcher : public std::streambuf {
   public:
    explicit Matcher(const Transcript& transcript)
        : p_(transcript), held_(transcript.head.size() + transcript.rest.size()) {}
    std::size_t agreed() const { return agreed_; }  // known equal up to here
    std::size_t at() const { return at_; }
    bool failed() const { return failed_; }
    bool longer() const { return longer_; }  // it went on past the transcript's end

   protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        const std::size_t wanted = static_cast<std::size_t>(size);
        std::size_t done = 0;
        while (done < wanted && !failed_) {
            if (at_ >= p_.size()) {
                failed_ = longer_ = true;
            } else if (at_ < held_) {
                done += compareHeld(data + done, wanted - done);
            } else {
                done += compareTail(data + done, wanted - done);
            }
        }
        return static_cast<std::streamsize>(done);
    }

   private:
    std::size_t compareHeld(const char* data, std::size_t n) {
        const bool inHead = at_ < p_.head.size();
        const std::string_view part = inHead ? p_.head : p_.rest;
        const std::size_t from = inHead ? at_ : at_ - p_.head.size();
        const std::size_t count = std::min(n, part.size() - from);
        if (std::memcmp(part.data() + from, data, count) != 0) {
            std::size_t same = 0;
            while (part[from + same] == data[same]) ++same;
            at_ += same;
            agreed_ = at_;
            failed_ = true;
            return same;
        }
        at_ += count;
        agreed_ = at_;
        return count;
    }
    std::size_t compareTail(const char* data, std::size_t n) {
        const OutputTail& tail = *p_.tail;
        std::size_t done = 0;
        for (; done < n && at_ < p_.size(); ++done) {
            hash_ = OutputTail::step(hash_, data[done]);
            ++at_;
            const std::size_t inTail = at_ - held_;
            while (mark_ < tail.marked.size() && tail.marked[mark_].first < inTail) ++mark_;
            const bool marked = mark_ < tail.marked.size() && tail.marked[mark_].first == inTail;
            const bool atEnd = inTail == tail.size;
            if (marked || atEnd) {
                if (hash_ != (marked ? tail.marked[mark_].second : tail.hash)) {
                    failed_ = true;
                    return done + 1;
                }
                agreed_ = at_;
            }
        }
        return done;
    }

    const Transcript& p_;
    std::size_t held_, at_ = 0, agreed_ = 0, mark_ = 0;
    std::uint64_t hash_ = OutputTail::start;
    bool failed_ = false, longer_ = false;
};

// What a model's run came to against a transcript.
struct ModelRun {
    std::size_t agreed = 0, written = 0, endOfInput = none;
    bool ended = false, longer = false;
    int status = 0;
};

ModelRun runModel(const Session& session, const Transcript& transcript,
                  const model::Mistakes& mistakes) {
    Matcher matcher(transcript);
    std::ostream out(&matcher);
    std::istringstream in(session.input);
    ModelRun run;
    run.status = model::modelDialogue(in, out, std::numeric_limits<std::int32_t>::max(), mistakes,
                                      &run.endOfInput);
    if (run.endOfInput == static_cast<std::size_t>(-1)) run.endOfInput = none;
    run.agreed = matcher.agreed();
    run.written = matcher.at();
    run.ended = !matcher.failed();
    run.longer = matcher.longer();
    return run;
}

bool endsWithAbortLine(const Transcript& p) {
    const std::string line = std::string(text::probeBoundReached) + "\n";
    const std::size_t size = p.heldSize();
    if ((p.tail != nullptr && p.tail->size > 0) || size < line.size()) return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (p.heldAt(size - line.size() + i) != line[i]) return false;
    }
    return true;
}

// Whether the model's run prints the transcript's whole judged part: all of
// it in strict mode; otherwise up to where its input ended, or to the probe
// bound where the program ended, or as far as the transcript was read where
// both go on past that; past the first difference, at byte `at`.
bool reproduces(const Expected& expected, const Transcript& p, const ModelRun& r,
                std::size_t at) {
    if (expected.strict)
        return p.complete && r.ended && r.agreed == p.size() && r.written == p.size() &&
               (!p.ended || p.exitStatus == r.status);
    std::size_t judged = r.endOfInput != none ? r.endOfInput : r.ended ? r.written : none;
    if (judged != none && expected.refused) judged = std::min(judged, expected.refusedAt);
    // Its judged part must hold the first difference: a model that ends its
    // input before it explains nothing there. One whose input ends right at
    // it, and whose line end there is the program's, ends where the program
    // does (as a program that stops at an empty line).
    if (judged != none && judged <= r.agreed) return judged > at || (judged == at && r.agreed > at);
    if (r.agreed != p.size()) return false;
    if (p.cut) return r.longer;
    return p.complete && p.ended && !r.ended && endsWithAbortLine(p);
}

struct Tried {
    const Mistake* row;
    int form;
    model::Mistakes mistakes;
    ModelRun run;
};

// Each form of each mistake that can first show in `difference`'s kind of
// line, on top of `base`.
std::vector<Tried> tryRows(const Session& session, const Transcript& p,
                           const FirstDifference& difference, const model::Mistakes& base,
                           const Mistake* skip) {
    std::vector<Tried> tried;
    for (const Mistake& row : mistakes()) {
        if (row.apply == nullptr || &row == skip || !canFirstShowIn(row, difference.kind))
            continue;
        for (int form = 0; form < row.forms; ++form) {
            model::Mistakes m = base;
            row.apply(m, form, difference);
            tried.push_back({&row, form, m, runModel(session, p, m)});
        }
    }
    return tried;
}

// Where the transcript departs from a model that explains its first
// difference: the second difference, for the second mistake.
FirstDifference differenceAt(const Transcript& p, std::size_t at) {
    const std::size_t size = p.heldSize();
    at = std::min(at, size);
    std::size_t lineStart = at;
    while (lineStart > 0 && p.heldAt(lineStart - 1) != '\n') --lineStart;
    FirstDifference d;
    for (std::size_t i = lineStart; i < size; ++i) {
        d.gotLine += p.heldAt(i);
        if (d.gotLine.back() == '\n') break;
    }
    d.expectedLine = d.gotLine;
    d.column = at - lineStart;
    d.kind = lineKindIn(d.gotLine, d.column, lineStart == 0);
    return d;
}

// What sets the switches apart beyond the ids: forms and what the first
// difference gave.
std::string switchKey(const std::vector<const Tried*>& tried) {
    std::string key;
    for (const Tried* t : tried) key += std::string(t->row->id) + "#" + std::to_string(t->form) + " ";
    const model::Mistakes& m = tried.back()->mistakes;
    return key + m.traceWord + " " + std::to_string(m.extraAt) + " " +
           std::to_string(static_cast<int>(m.lineEndMissing)) + " " +
           std::to_string(static_cast<int>(m.lineEndExtra));
}

void add(std::vector<Explanation>& found, Explanation explanation) {
    for (const Explanation& e : found) {
        if (e.ids == explanation.ids) return;
    }
    found.push_back(std::move(explanation));
}

Explanation pairOf(const Tried& first, const Tried& both, bool reserve) {
    const bool inOrder = first.row < both.row;
    return {{inOrder ? first.row->id : both.row->id, inOrder ? both.row->id : first.row->id},
            both.mistakes,
            true,
            switchKey({&first, &both}),
            reserve};
}

// Pairs on top of each of `firsts`: a second mistake where its model departs
// from the transcript, or (`sameKind`) in the first difference's kind of line.
void addPairs(std::vector<Explanation>& found, const std::vector<Tried>& firsts,
              const Session& session, const Expected& expected, const Transcript& p,
              std::size_t at, const FirstDifference& difference, bool sameKind, bool reserve) {
    for (const Tried& first : firsts) {
        const FirstDifference second =
            sameKind ? difference : differenceAt(p, first.run.agreed);
        for (const Tried& both : tryRows(session, p, second, first.mistakes, first.row)) {
            if (reproduces(expected, p, both.run, at) && found.size() < 40)
                add(found, pairOf(first, both, reserve));
        }
    }
}

std::vector<Explanation> findExplanations(const Session& session, const Expected& expected,
                                          const Transcript& p, std::size_t at,
                                          const FirstDifference& difference) {
    std::vector<Explanation> found;
    const std::vector<Tried> singles = tryRows(session, p, difference, {}, nullptr);
    std::vector<Tried> reproducing, partial;
    for (const Tried& t : singles) {
        if (reproduces(expected, p, t.run, at)) {
            add(found, {{t.row->id}, t.mistakes, true, switchKey({&t})});
            reproducing.push_back(t);
        } else if (t.run.agreed > at && t.run.agreed < p.size()) {
            partial.push_back(t);
        }
    }
    if (!found.empty()) {
        // In reserve: each with a mistake of the same kind of line that
        // leaves this transcript as it is; not for a long one, where each
        // would print all of it again.
        if (p.size() <= reserveUpTo)
            addPairs(found, reproducing, session, expected, p, at, difference, true, true);
        return found;
    }
    // Two mistakes: one that explains the first difference, then one that
    // explains where that one's model departs from the transcript; else two
    // of the first difference's kind of line that only together explain it.
    addPairs(found, partial, session, expected, p, at, difference, false, false);
    if (found.empty()) addPairs(found, singles, session, expected, p, at, difference, true, false);
    return found;
}

// The explanations of a transcript depend on nothing but what this key
// holds; the students of a class that make the same mistake share them.
// Transcripts longer than this, or with bytes beyond those held, are not
// kept: their model runs are few, and their keys would be large.
const std::size_t keptTranscriptMost = 1 << 20;
Memo<std::vector<Explanation>> explanationsKept(64 << 20);

void addField(std::string& key, std::string_view field) {
    key += std::to_string(field.size());
    key += ':';
    key.append(field.data(), field.size());
}

// Empty where the transcript is not to be kept.
std::string explanationKey(const Session& session, const Expected& expected, const Transcript& p,
                           std::size_t at, const FirstDifference& d) {
    if ((p.tail != nullptr && p.tail->size > 0) || p.size() > keptTranscriptMost) return "";
    std::string key;
    for (std::size_t number : {std::size_t{expected.strict}, std::size_t{expected.refused},
                               expected.refusedAt, std::size_t{p.complete}, std::size_t{p.cut},
                               std::size_t{p.ended}, static_cast<std::size_t>(p.exitStatus), at,
                               d.column})
        addField(key, std::to_string(number));
    for (std::string_view field : {std::string_view(session.input), p.head, p.rest,
                                   std::string_view(lineKindName(d.kind)), std::string_view(d.expectedLine),
                                   std::string_view(d.gotLine)})
        addField(key, field);
    return key;
}

}  // namespace

std::vector<Explanation> explanationsFor(const Session& session, const Expected& expected,
                                         const Transcript& p, std::size_t at,
                                         const FirstDifference& difference) {
    const std::string key = explanationKey(session, expected, p, at, difference);
    auto compute = [&] { return findExplanations(session, expected, p, at, difference); };
    return key.empty() ? compute() : explanationsKept.get(key, compute);
}

std::vector<std::string> hintIdsFor(const Session& session, const std::string& output,
                                    bool strict) {
    const Expected expected = expectedFor(session, strict);
    const std::size_t judged = std::min(expected.judged, expected.out.size());
    std::size_t at = 0;
    while (at < judged && at < output.size() && output[at] == expected.out[at]) ++at;
    if (at == judged) return {};
    Transcript p;
    p.head = output;
    p.complete = p.ended = true;
    p.exitStatus = expected.status;
    FirstDifference difference = differenceAt(p, at);
    difference.kind = lineKindAt(expected.out, at);
    difference.expectedLine = lineFrom(expected.out, at - difference.column);
    std::vector<std::string> ids;
    for (const Explanation& e : explanationsFor(session, expected, p, at, difference)) {
        if (e.reserve) continue;
        std::string id;
        for (const std::string& one : e.ids) id += (id.empty() ? "" : "+") + one;
        ids.push_back(id);
    }
    return ids;
}

std::size_t departureFrom(const Session& session, const Expected& expected,
                          const model::Mistakes& mistakes) {
    Transcript p;
    p.head = std::string_view(expected.out).substr(0, expected.judged);
    p.complete = p.ended = true;
    p.exitStatus = expected.status;
    const ModelRun run = runModel(session, p, mistakes);
    return reproduces(expected, p, run, 0) ? none : run.agreed;
}

Hint hintOf(const std::vector<Explanation>& all) {
    std::vector<const Explanation*> named;
    for (const Explanation& e : all) {
        if (!e.reserve) named.push_back(&e);
    }
    Hint hint;
    for (std::size_t k = 0; k < named.size(); ++k) {
        const Explanation& e = *named[k];
        if (k > 0) hint.id += "|";
        std::string text;
        for (std::size_t i = 0; i < e.ids.size(); ++i) {
            hint.id += (i ? "+" : "") + e.ids[i];
            const Mistake* row = mistakeNamed(e.ids[i]);
            text += (i ? " And " : "") + std::string(row ? row->sentence : "");
        }
        if (e.ids.size() > 1) text = "two mistakes together: " + text;
        if (named.size() > 1) text = "(" + std::to_string(k + 1) + ") " + text;
        hint.text += (k ? " " : "") + text;
    }
    if (named.size() > 1)
        hint.text = "this transcript is what each of these prints, and no session tells them "
                    "apart: " + hint.text;
    return hint;
}

Hint notFlushedHint() {
    const Mistake* row = mistakeNamed("prompt_not_flushed");
    return {row->id, row->sentence};
}

Hint readsAheadHint() {
    const Mistake* row = mistakeNamed("reads_ahead");
    return {row->id, row->sentence};
}

const std::vector<HintId>& hintIds() {
    static const std::vector<HintId> all = [] {
        std::vector<HintId> ids;
        for (const Mistake& row : mistakes()) ids.push_back({row.id, row.sentence});
        return ids;
    }();
    return all;
}

}  // namespace checker
