#include "judge/statement.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "base/visible.h"
#include "dialogue_text.h"
#include "judge/alignment.h"
#include "judge/line_kind.h"

namespace checker {

namespace {

const std::size_t none = std::string::npos;
// Lines are shown up to this many bytes.
const std::size_t shownBytes = 60;

std::string withoutEnd(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// A line without its line end and without the prompts it stands behind.
std::string bare(const std::string& line) {
    std::string text = withoutEnd(line);
    for (bool more = true; more;) {
        more = false;
        for (std::string_view prompt : {text::sizePrompt, text::keyPrompt.substr(1)}) {
            if (startsWith(text, prompt)) text.erase(0, prompt.size()), more = true;
        }
    }
    return text;
}

std::string shown(const std::string& text) {
    if (text.empty()) return "an empty line";
    if (text.size() <= shownBytes) return visible(text);
    return visible(text.substr(0, shownBytes)) + "...";
}

std::vector<std::string> split(const std::string& text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != none; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    // What follows the last separator is kept even when empty, so the result has at least one
    // part, and "a, b, " gives "a", "b" and "".
    parts.push_back(text.substr(from));
    return parts;
}

// One reading of the alignment: the lines of both with where they are.
struct Reading {
    const Session& session;
    const Expected& expected;
    Alignment a;
    std::vector<std::size_t> wantAt;  // byte of each of a.want in the reference's transcript
    // What the edit script makes of each line of both.
    std::vector<Step> wantStep, gotStep;

    // The kind of a reference's line, by what follows its prompts.
    LineKind kindOf(std::size_t i) const {
        const std::string& line = a.want[i];
        return lineKindIn(line, line.size(), a.first + i == 0);
    }
    // The turn of the reference's line i (or of the place after the last).
    std::size_t turnOf(std::size_t i) const {
        const std::size_t at = i < a.want.size() ? wantAt[i] + a.want[i].size() - 1
                                                 : (wantAt.empty() ? 0 : wantAt.back() + 1);
        std::size_t turns = 0;
        for (std::size_t k = expected.out.find(text::keyPrompt); k < at;
             k = expected.out.find(text::keyPrompt, k + 1))
            ++turns;
        return turns;
    }
    // "in turn 2 ("act")", "before the first key word".
    std::string when(std::size_t i) const {
        const std::size_t turn = turnOf(i);
        if (turn == 0) return "before the first key word";
        std::string text = "in turn " + std::to_string(turn);
        if (!expected.refused) {
            std::istringstream words(session.input);
            std::string word;
            std::size_t k = 0;
            while (k <= turn && words >> word) ++k;
            if (k == turn + 1) text += " (" + visible(word) + ")";
        }
        return text;
    }
    // The reference's line i named: "the hash line in turn 2 ("act")".
    std::string named(std::size_t i) const {
        return std::string("the ") + lineKindNoun(kindOf(i)) + " " + when(i);
    }
};

// Lines after the first difference that a second, shorter alignment
// follows where the whole one finds too many differences: enough to close
// the first hunk of one changed line and its turn.
const std::size_t nearLines = 64;

Reading readingOf(const Session& session, const Expected& expected, const Transcript& got,
                  std::size_t lineStart) {
    Reading r{session, expected, alignFrom(expected.out, expected.judged, got, lineStart), {}, {}, {}};
    if (r.a.steps.empty() && !r.a.want.empty() && !r.a.got.empty()) {
        r.a.wantWhole = r.a.wantWhole && r.a.want.size() <= nearLines;
        r.a.gotWhole = r.a.gotWhole && r.a.got.size() <= nearLines;
        r.a.want.resize(std::min(r.a.want.size(), nearLines));
        r.a.got.resize(std::min(r.a.got.size(), nearLines));
        r.a.steps = shortestEdit(r.a.want, r.a.got, 2 * nearLines);
    }
    std::size_t at = lineStart;
    for (const std::string& line : r.a.want) r.wantAt.push_back(at), at += line.size();
    std::size_t w = 0, g = 0;
    r.wantStep.assign(r.a.want.size(), Step::missing);
    r.gotStep.assign(r.a.got.size(), Step::extra);
    for (Step step : r.a.steps) {
        if (step != Step::extra) r.wantStep[w++] = step;
        if (step != Step::missing) r.gotStep[g++] = step;
    }
    return r;
}

// The first hunk of the edit script: from `step`, `missing` lines of want
// from `w` and `extra` lines of got from `g`; `after` is the step that
// follows it.
struct Hunk {
    std::size_t w = 0, g = 0, missing = 0, extra = 0, after = 0;
};

Hunk firstHunk(const std::vector<Step>& steps) {
    Hunk h;
    std::size_t s = 0;
    for (; s < steps.size() && steps[s] == Step::same; ++s) ++h.w, ++h.g;
    for (; s < steps.size() && steps[s] != Step::same; ++s)
        (steps[s] == Step::missing ? h.missing : h.extra)++;
    h.after = s;
    return h;
}

// The first of `lines` from `from` on that is `line` and that the edit
// script leaves unmatched.
std::size_t findFrom(const std::vector<std::string>& lines, const std::vector<Step>& steps,
                     const std::string& line, std::size_t from) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line && steps[i] != Step::same) return i;
    return none;
}

// Where a changed line differs: the field, and the two pieces that differ.
struct Field {
    std::string name, want, got;
};

bool numeric(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789.-") == none;
}

Field fieldOf(const std::string& wantLine, const std::string& gotLine) {
    const std::string want = withoutEnd(wantLine), got = withoutEnd(gotLine);
    if (want.size() > got.size() && startsWith(want, got))
        return {"cut", want.substr(got.size()), ""};
    if (got.size() > want.size() && startsWith(got, want))
        return {"longer", "", got.substr(want.size())};
    std::size_t p = 0;
    while (p < want.size() && p < got.size() && want[p] == got[p]) ++p;
    std::size_t s = 0;
    while (s < want.size() - p && s < got.size() - p &&
           want[want.size() - 1 - s] == got[got.size() - 1 - s])
        ++s;
    auto digit = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
    std::size_t from = p, wantEnd = want.size() - s, gotEnd = got.size() - s;
    while (from > 0 && digit(want[from - 1])) --from;
    while (wantEnd < want.size() && digit(want[wantEnd])) ++wantEnd, ++gotEnd;
    const std::string w = want.substr(from, wantEnd - from), g = got.substr(from, gotEnd - from);
    if (numeric(w) && numeric(g)) return {"number", w, g};
    return {"text", want.substr(p, want.size() - s - p), got.substr(p, got.size() - s - p)};
}

// A listing line against the reference's: another entry, or the reference's
// keys with another separator.
bool listingField(const std::string& wantLine, const std::string& gotLine, Field& field,
                  std::size_t& entry) {
    const std::string want = bare(wantLine), got = bare(gotLine);
    const std::vector<std::string> keys = split(want, text::keySeparator);
    const std::vector<std::string> gotKeys = split(got, text::keySeparator);
    if (keys.size() == gotKeys.size()) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == gotKeys[i]) continue;
            if (differing++ == 0) entry = i;
        }
        if (differing == 1) {
            field = {"entry", keys[entry], gotKeys[entry]};
            return true;
        }
    }
    if (keys.size() < 2 || got.find(text::keySeparator) != none) return false;
    const std::size_t M = keys.size() - 1;  // the last ", " ends the line
    std::size_t letters = 0;
    for (std::size_t i = 0; i < M; ++i) letters += keys[i].size();
    if (got.size() <= letters || (got.size() - letters) % M != 0) return false;
    const std::string separator = got.substr(keys[0].size(), (got.size() - letters) / M);
    std::string rebuilt;
    for (std::size_t i = 0; i < M; ++i) rebuilt += keys[i] + separator;
    if (rebuilt != got) return false;
    field = {"separator", std::string(text::keySeparator), separator};
    return true;
}

std::string linesWord(std::size_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

// What follows the hunk, as far as the alignment shows it: "; the rest of
// the output is the reference's", or "; the next 3 lines are the
// reference's" where it differs again or the alignment ends before both do.
std::string sameAfter(const Reading& r, const Hunk& h, Claim& c) {
    std::size_t same = 0;
    while (h.after + same < r.a.steps.size() && r.a.steps[h.after + same] == Step::same) ++same;
    c.sameLines = same;
    c.restSame = same > 0 && h.after + same == r.a.steps.size() && r.a.wantWhole && r.a.gotWhole;
    if (same == 0) return "";
    if (c.restSame) return "; the rest of the output is the reference's";
    return same == 1 ? "; the next line is the reference's"
                     : "; the next " + std::to_string(same) + " lines are the reference's";
}

Statement missingLines(const Reading& r, const Hunk& h) {
    const std::size_t i = h.w;
    const std::string kind = lineKindName(r.kindOf(i));
    Claim c{Claim::Kind::missing, r.a.first + i, r.a.first + h.g, h.missing, r.a.want[i], "", "",
            false};
    c.goesOn = h.after < r.a.steps.size();
    std::string text = "the output lacks " + r.named(i) + ", " + shown(bare(r.a.want[i]));
    if (h.missing > 1) text += ", and " + linesWord(h.missing - 1) + " after it";
    if (c.goesOn) text += sameAfter(r, h, c);
    return {"missing_" + kind, text, c};
}

Statement extraLines(const Reading& r, const Hunk& h) {
    const std::string& line = r.a.got[h.g];
    Claim c{Claim::Kind::extra, r.a.first + h.w, r.a.first + h.g, h.extra, "", line, "", false};
    c.goesOn = h.after < r.a.steps.size();
    if (h.w >= r.a.want.size()) {
        return {"goes_on", "the output goes on after the reference's last line with " +
                               shown(bare(line)),
                c};
    }
    const bool nowhere = r.expected.out.find(line) == none;
    c.field = nowhere ? "nowhere" : "here";
    std::string text = "the output has a line the reference does not write" +
                       std::string(nowhere ? ", " : " at this place, ") + r.when(h.w) + ": " +
                       shown(bare(line));
    if (h.extra > 1) text += ", and " + linesWord(h.extra - 1) + " more";
    if (c.goesOn) text += sameAfter(r, h, c);
    return {"extra_line", text, c};
}

Statement changedLine(const Reading& r, const Hunk& h) {
    const std::size_t i = h.w;
    const std::string &want = r.a.want[i], &got = r.a.got[h.g];
    const LineKind kind = r.kindOf(i);
    Claim c{Claim::Kind::changed, r.a.first + i, r.a.first + h.g, 0, want, got, "", false};
    c.goesOn = h.missing == 1 && h.extra == 1 && h.after < r.a.steps.size();
    const bool last = h.g + 1 == r.a.got.size() && r.a.gotWhole;
    Field f = fieldOf(want, got);
    std::size_t entry = 0;
    if (kind == LineKind::listing && f.name != "cut" && f.name != "longer") listingField(want, got, f, entry);
    c.field = f.name;
    std::string text;
    if (f.name == "cut") {
        text = last ? "the output stops in the middle of " + r.named(i) + ", before " + shown(f.want)
                    : r.named(i) + " ends short: it lacks " + shown(f.want) + " at its end";
    } else if (f.name == "longer") {
        text = r.named(i) + " goes on past the reference's with " + shown(f.got);
    } else if (f.name == "number") {
        text = "the number in " + r.named(i) + " is " + f.got + ", the reference's " + f.want;
    } else if (f.name == "entry") {
        text = "entry " + std::to_string(entry) + " of " + r.named(i) + " is " +
               (f.got.empty() ? "empty" : visible(f.got)) + ", the reference's " +
               (f.want.empty() ? "empty" : visible(f.want));
    } else if (f.name == "separator") {
        text = "the keys in " + r.named(i) + " are those of the reference, separated by " +
               visible(f.got) + ", not " + visible(f.want);
    } else {
        text = r.named(i) + " reads " + shown(bare(got)) + ", the reference's " + shown(bare(want));
    }
    if (c.goesOn) text += sameAfter(r, h, c);
    return {std::string("changed_") + lineKindName(kind) + "_" + f.name + (f.name == "cut" && last ? "_stops" : ""), text, c};
}

// How far a line may move to be told as one in another order: further, it
// is more likely a line of another turn that happens to read the same.
const std::size_t nearMove = 8;

bool onlyKindFrom(const Reading& r, std::size_t at, LineKind kind) {
    for (std::size_t j = at; j < r.a.got.size(); ++j)
        if (lineKindIn(r.a.got[j], r.a.got[j].size(), false) != kind) return false;
    return true;
}

// Whether a line of `lines` after `from`, up to `to`, starts a new turn (the
// key prompt begins it).
bool turnBetween(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    for (std::size_t j = from + 1; j <= to && j < lines.size(); ++j)
        if (startsWith(lines[j], text::keyPrompt.substr(1))) return true;
    return false;
}

// A line of the hunk that the other transcript has further on: lines in
// another order, or the reference's lines only at the end. Where the hunk
// starts with a line of the same kind in both and the match lies in
// another turn, the line changed: another turn's line that happens to read
// the same (a hash off by one meets the next word's hash) moved nowhere.
bool otherOrder(const Reading& r, const Hunk& h, Statement& s) {
    const bool sameKind =
        h.missing > 0 && h.extra > 0 &&
        r.kindOf(h.w) == lineKindIn(r.a.got[h.g], r.a.got[h.g].size(), r.a.first + h.g == 0);
    if (h.missing > 0) {
        const std::size_t i = h.w;
        const std::size_t at = findFrom(r.a.got, r.gotStep, r.a.want[i], h.g + 1);
        if (at != none) {
            const LineKind kind = r.kindOf(i);
            if (at - h.g > nearMove && !(r.a.gotWhole && onlyKindFrom(r, at, kind))) return false;
            if (sameKind && turnBetween(r.a.got, h.g, at) && !onlyKindFrom(r, at, kind))
                return false;
            const bool onlyKind = onlyKindFrom(r, at, kind);
            Claim c{onlyKind && r.a.gotWhole ? Claim::Kind::atEnd : Claim::Kind::later,
                    r.a.first + i, r.a.first + h.g, at - h.g, r.a.want[i], "", "", false};
            if (c.kind == Claim::Kind::atEnd) {
                s = {std::string("at_end_") + lineKindName(kind),
                     r.named(i) + ", " + shown(bare(r.a.want[i])) +
                         ", comes only at the end of the output, which from there on has "
                         "only lines of that kind",
                     c};
            } else {
                s = {std::string("later_") + lineKindName(kind),
                     r.named(i) + ", " + shown(bare(r.a.want[i])) + ", comes " +
                         linesWord(at - h.g) + " later in the output than in the reference's",
                     c};
            }
            return true;
        }
    }
    if (h.extra > 0) {
        const std::size_t at = findFrom(r.a.want, r.wantStep, r.a.got[h.g], h.w + 1);
        if (at != none && at - h.w <= nearMove && !(sameKind && turnBetween(r.a.want, h.w, at))) {
            Claim c{Claim::Kind::earlier, r.a.first + h.w, r.a.first + h.g, at - h.w, "",
                    r.a.got[h.g], "", false};
            s = {std::string("earlier_") + lineKindName(r.kindOf(at)),
                 r.named(at) + ", " + shown(bare(r.a.want[at])) + ", comes " +
                     linesWord(at - h.w) + " earlier in the output than in the reference's",
                 c};
            return true;
        }
    }
    return false;
}

// The most lines the output may write where the reference's differ, before
// it stops, for the statement to be that it stops.
const std::size_t mostBeforeStop = 3;

// The output ends within the hunk, after `h.extra` lines of its own.
Statement stops(const Reading& r, const Hunk& h) {
    std::string written;
    for (std::size_t j = h.g; j < r.a.got.size(); ++j) written += r.a.got[j];
    Claim c{Claim::Kind::stops, r.a.first + h.w, r.a.first + h.g, h.extra, r.a.want[h.w], written,
            "", false};
    std::string text = "the output stops where the reference goes on with " + r.named(h.w) + ", " +
                       shown(bare(r.a.want[h.w]));
    if (!written.empty()) text += ", after only " + visible(written);
    return {std::string("stops_") + lineKindName(r.kindOf(h.w)), text, c};
}

}  // namespace

const std::vector<StatementKind>& statementKinds() {
    static const std::vector<StatementKind> all = [] {
        struct Field {
            const char* name;
            const char* meaning;
        };
        const Field fields[] = {
            {"cut", "ends short of the reference's"},
            {"cut_stops", "is where the output stops, cut short"},
            {"longer", "goes on past the reference's"},
            {"number", "has another number than the reference's"},
            {"entry", "has one entry other than the reference's"},
            {"separator", "has the reference's keys with another separator"},
            {"text", "reads otherwise than the reference's"},
        };
        std::vector<StatementKind> table = {
            {"extra_line", "the output has a line the reference does not write there"},
            {"goes_on", "the output goes on after the reference's last line"},
        };
        for (const LineKind line : lineKinds()) {
            const char* kind = lineKindName(line);
            const std::string name = lineKindNoun(line);
            table.push_back({std::string("missing_") + kind, "the output lacks a " + name});
            table.push_back({std::string("later_") + kind,
                             "a " + name + " comes later in the output than in the reference's"});
            table.push_back({std::string("earlier_") + kind,
                             "a " + name + " comes earlier in the output than in the reference's"});
            table.push_back({std::string("at_end_") + kind,
                             "the " + name + " lines come only at the end of the output"});
            table.push_back({std::string("stops_") + kind,
                             "the output stops where the reference writes a " + name});
            table.push_back({std::string("differs_") + kind,
                             "a " + name + " differs, past what the alignment follows"});
            for (const Field& field : fields)
                table.push_back({std::string("changed_") + kind + "_" + field.name,
                                 "a " + name + " " + field.meaning});
        }
        table.push_back({"differs_line", "a line differs, past what the alignment follows"});
        return table;
    }();
    return all;
}

std::string statementMeaning(const std::string& key) {
    for (const StatementKind& kind : statementKinds())
        if (kind.key == key) return kind.meaning;
    return "";
}

Statement statementFor(const Session& session, const Expected& expected, const Transcript& got,
                       std::size_t at, const FirstDifference& d) {
    const std::size_t lineStart = at - d.column;
    const Reading r = readingOf(session, expected, got, lineStart);
    const Hunk h = firstHunk(r.a.steps);
    // The hunk must be within what both hold, or end where both truly end,
    // or where the output does.
    const bool gotEnds =
        r.a.gotWhole && h.missing > 0 && h.g + h.extra == r.a.got.size() && !r.a.steps.empty();
    const bool known = !r.a.steps.empty() &&
                       (h.after < r.a.steps.size() || (r.a.wantWhole && r.a.gotWhole) || gotEnds) &&
                       h.missing + h.extra > 0;
    if (known) {
        Statement s;
        if (gotEnds && h.extra <= mostBeforeStop) {
            if (h.extra == 1 && r.a.want[h.w].compare(0, r.a.got[h.g].size(), r.a.got[h.g]) == 0)
                return changedLine(r, h);
            return stops(r, h);
        }
        if (otherOrder(r, h, s)) return s;
        if (h.missing > 0 && h.extra > 0) return changedLine(r, h);
        if (h.extra == 0) return missingLines(r, h);
        return extraLines(r, h);
    }
    // Past what the alignment follows, an output that ended within a few
    // lines of where it departs stops there, whatever the reference goes on
    // with: so it reads in a long session as in a short one.
    if (r.a.gotWhole && r.a.steps.empty() && !r.a.want.empty() && r.a.got.size() <= mostBeforeStop) {
        Hunk h;
        h.missing = r.a.want.size();
        h.extra = r.a.got.size();
        if (h.extra == 1 && r.a.want[0].compare(0, r.a.got[0].size(), r.a.got[0]) == 0)
            return changedLine(r, h);
        return stops(r, h);
    }
    // Past what the alignment follows: only that the line differs.
    Claim c{Claim::Kind::differs, r.a.first, r.a.first, 0, d.expectedLine, d.gotLine, "", false};
    const std::string kind = d.kind == LineKind::none ? "line" : lineKindName(d.kind);
    return {"differs_" + kind,
            (r.wantAt.empty() ? std::string("the ") + lineKindNoun(d.kind) : r.named(0)) +
                " differs from the reference's",
            c};
}

}  // namespace checker
