// Every statement of what differs is true of the transcript it was given.
// Transcripts are made with faults no mistake's model knows: a line of the
// reference's own output (or of a model's, one or two mistakes made) dropped,
// doubled, swapped with the next, cut short, cut where the output stops, or
// changed in one byte. Each statement's claim is then checked against the
// two transcripts by the checks below, written apart from the code that
// makes the statements: they split lines themselves and follow no alignment.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/visible.h"
#include "dialogue_model.h"
#include "dialogue_text.h"
#include "judge/line_kind.h"
#include "judge/reference.h"
#include "judge/sessions.h"
#include "judge/statement.h"

using namespace checker;

namespace {

using Lines = std::vector<std::string>;

// Each line keeps its line end, and a last line without one is kept as it is, so
// joined(linesOf(text)) gives back the text byte for byte. An empty text has no lines.
Lines linesOf(const std::string& text) {
    Lines lines;
    std::string line;
    for (char c : text) {
        line += c;
        if (c == '\n') lines.push_back(line), line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

// Past the end this gives an empty string. No line from linesOf is empty, since a blank one still
// holds its line end, so "" can stand for "no line here" in the comparisons below.
std::string at(const Lines& lines, std::size_t i) { return i < lines.size() ? lines[i] : ""; }

// The range is half open, from up to but without to, and is clipped at the last line, so callers
// may pass bounds past the end. The same holds for count.
bool among(const Lines& lines, const std::string& line, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < lines.size(); ++i)
        if (lines[i] == line) return true;
    return false;
}

std::size_t count(const Lines& lines, const std::string& line, std::size_t from, std::size_t to) {
    std::size_t n = 0;
    for (std::size_t i = from; i < to && i < lines.size(); ++i) n += lines[i] == line;
    return n;
}

// Takes off one line end at most, so lines can be compared by their text whether or not the
// transcript stopped before the line end.
std::string chomp(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// What a line holds once the prompts before it are taken away.
std::string content(const std::string& line) {
    std::string text = chomp(line);
    // Taking one prompt away can bring another to the front, so both are tried again until neither
    // is there. Each must hold at least one character, or this would not end. The key prompt is
    // matched without its first character, as in turnOf.
    for (bool more = true; more;) {
        more = false;
        for (std::string_view prompt : {text::sizePrompt, text::keyPrompt.substr(1)}) {
            if (text.compare(0, prompt.size(), prompt) == 0) text.erase(0, prompt.size()), more = true;
        }
    }
    return text;
}

// The kind of a line by its own words: a few starts, else something else.
std::string sortOf(const std::string& line) {
    const std::string text = content(line);
    for (std::string_view start : {text::hashedTo, text::collision, text::probeBefore,
                                   text::probeBoundReached, text::loadFactor, text::sizeAccepted})
        if (text.compare(0, start.size(), start) == 0) return std::string(start);
    // A line that holds nothing but prompts and its line end counts as "empty", not "other".
    return text.empty() ? "empty" : "other";
}

// How many key prompts the reference's lines up to line r hold.
std::size_t turnOf(const Lines& ref, std::size_t r) {
    std::size_t turns = 0;
    const std::string prompt(text::keyPrompt.substr(1));
    // Line r itself is counted, so a line that starts with the key prompt belongs to the turn it
    // opens. Lines before the first key prompt are in turn 0. A prompt further along in a line is
    // not counted.
    for (std::size_t i = 0; i <= r && i < ref.size(); ++i) turns += ref[i].rfind(prompt, 0) == 0;
    return turns;
}

bool digits(const std::string& s) {
    // The point and the minus sign count too, so that a load factor such as 0.25 is taken as one
    // number. An empty string is not a number.
    return !s.empty() && s.find_first_not_of("0123456789.-") == std::string::npos;
}

// The two lines differ in one number alone: the same before and after it.
bool oneNumberApart(const std::string& a, const std::string& b) {
    // The common start may end inside a number, so p steps back to where the number begins. For "=
    // 0.25" and "= 0.3" the common start ends after "0.", p goes back to the first 0, the numbers
    // are 0.25 and 0.3, and nothing is left after either. Both lines must have a number at p.
    std::size_t p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
    while (p > 0 && digits(a.substr(p - 1, 1))) --p;
    std::size_t ea = p, eb = p;
    while (ea < a.size() && digits(a.substr(ea, 1))) ++ea;
    while (eb < b.size() && digits(b.substr(eb, 1))) ++eb;
    return ea > p && eb > p && a.substr(ea) == b.substr(eb);
}

// The claim's words: the line shown where the text says it is, and the turn.
std::string checkWords(const Statement& s, const Lines& ref, const Session& session) {
    // An empty result means the words hold, as in the checks below. Only the four kinds named next
    // must show the reference's line.
    const Claim& c = s.claim;
    if (c.kind == Claim::Kind::missing || c.kind == Claim::Kind::later ||
        c.kind == Claim::Kind::atEnd || c.kind == Claim::Kind::stops) {
        const std::string piece = content(c.refText).empty()
                                      ? std::string("an empty line ")
                                      : visible(content(c.refText).substr(0, 50));
        // The last character of the piece is not looked for. For an empty line that is the space
        // after "line", so the words may go on with a comma there.
        if (s.text.find(piece.substr(0, piece.size() - 1)) == std::string::npos)
            return "the text does not show the reference's line " + piece;
    }
    // A text that names no turn passes, and so does a difference past the last line of ref, where
    // there is no line to take a turn from.
    const std::size_t turnAt = s.text.find("in turn ");
    if (turnAt != std::string::npos && c.refLine < ref.size()) {
        const std::size_t said = std::stoul(s.text.substr(turnAt + 8));
        // For an earlier line the turn meant is the one where the reference writes it, distance
        // lines further on, not the turn of the place where the output has it.
        const std::size_t turn =
            c.kind == Claim::Kind::earlier ? turnOf(ref, c.refLine + c.distance) : turnOf(ref, c.refLine);
        if (said != turn) return "the text names turn " + std::to_string(said) + ", the line's is " +
                                 std::to_string(turn);
        std::istringstream words(session.input);
        std::string word;
        // The first word of the input is the table size, so turn + 1 words are read to reach the
        // key of a turn. For "10 cat act" and turn 1 the loop reads 10, then cat. If the input
        // runs out first, the word is not checked.
        for (std::size_t k = 0; k <= turn; ++k) words >> word;
        if (words && s.text.find("in turn " + std::to_string(turn) + " (" + visible(word) + ")") ==
            std::string::npos)
            return "the text names another word for turn " + std::to_string(turn);
    }
    return "";
}

// Empty where the claim holds of the reference's lines `ref` and the
// program's `got`; else what is wrong with it.
std::string checkClaim(const Claim& c, const Lines& ref, const Lines& got) {
    const std::size_t r = c.refLine, g = c.gotLine;
    // All lines before the difference must be equal, so it has the same index on both sides. The
    // checks below rely on r and g being equal.
    if (r != g) return "the first difference is not on the same line of both";
    for (std::size_t i = 0; i < r; ++i)
        if (at(ref, i) != at(got, i)) return "a line before the difference differs";
    // Where the reference has ended, at gives "" for it, and that is no line that could be named,
    // so the comparison counts only inside ref.
    if (at(ref, r) == at(got, g) && r < ref.size()) return "the line named is the same in both";
    const std::size_t near = 9;
    switch (c.kind) {
        case Claim::Kind::missing:
            if (at(ref, r) != c.refText) return "missing: not the reference's line";
            if (c.goesOn && (c.distance == 0 || at(got, g) != at(ref, r + c.distance)))
                return "missing: the output does not go on with the reference's next line";
            // Occurrences are counted because the same line may come more than once nearby: two in
            // the reference and one in the output still leaves one missing. The output's window is
            // a line shorter, 8 against 9, as it lacks the missing line.
            if (!c.goesOn && count(got, c.refText, g, g + near - 1) >= count(ref, c.refText, r, r + near))
                return "missing: the output has it near";
            return "";
        case Claim::Kind::extra:
            if (at(got, g) != c.gotText) return "extra: not the output's line";
            // Only the field "nowhere" claims that the reference never writes the line, so only
            // then is the whole of ref searched. Otherwise the line may well stand elsewhere in
            // it.
            if (c.field == "nowhere" && among(ref, c.gotText, 0, ref.size()))
                return "extra: the reference writes this line";
            if (c.gotText == at(ref, r)) return "extra: the reference writes it here";
            // The mirror of the missing case: distance lines of the output are passed over, and
            // the reference's line r must come right after them.
            if (c.goesOn && (c.distance == 0 || at(got, g + c.distance) != at(ref, r)))
                return "extra: the output does not go on with the reference's line";
            return "";
        case Claim::Kind::later:
            if (c.distance == 0 || at(got, g + c.distance) != at(ref, r) || at(ref, r) != c.refText)
                return "later: the line is not that much later";
            return "";
        case Claim::Kind::earlier:
            if (c.distance == 0 || at(ref, r + c.distance) != at(got, g) || at(got, g) != c.gotText)
                return "earlier: the line is not that much earlier";
            return "";
        case Claim::Kind::atEnd:
            if (at(got, g + c.distance) != c.refText || at(ref, r) != c.refText)
                return "at the end: the line is not there";
            // A line further down is not enough for this claim. From that line to the end of the
            // output, every line must be of the same sort, as when one kind of line is written
            // from a second buffer.
            for (std::size_t j = g + c.distance; j < got.size(); ++j)
                if (sortOf(got[j]) != sortOf(c.refText)) return "at the end: other lines follow it";
            return "";
        case Claim::Kind::changed:
            if (at(ref, r) != c.refText || at(got, g) != c.gotText) return "changed: not the lines";
            // A changed line is refused where a dropped or added line explains the difference
            // better. The size checks keep two missing lines, both "", from counting as equal.
            if (g < got.size() && at(got, g) == at(ref, r + 1))
                return "changed: the output's line is the reference's next: a line is missing";
            if (r < ref.size() && at(ref, r) == at(got, g + 1))
                return "changed: the reference's line is the output's next: a line is extra";
            // The output's text must be strictly shorter than the reference's and be its start.
            // Line ends are left out, so a cut line may or may not have kept its own.
            if (c.field == "cut" &&
                !(chomp(c.refText).size() > chomp(c.gotText).size() &&
                  chomp(c.refText).compare(0, chomp(c.gotText).size(), chomp(c.gotText)) == 0))
                return "changed: the output's line is not the start of the reference's";
            if (c.field == "longer" && chomp(c.gotText).rfind(chomp(c.refText), 0) != 0)
                return "changed: the output's line does not start with the reference's";
            if (c.field == "number" && !oneNumberApart(chomp(c.refText), chomp(c.gotText)))
                return "changed: the lines differ in more than a number";
            if (c.goesOn && at(ref, r + 1) != at(got, g + 1))
                return "changed: the next lines differ";
            return "";
        case Claim::Kind::stops:
            if (ref.size() <= r || at(ref, r) != c.refText) return "stops: not the reference's line";
            // distance is how many lines the output still has from the difference on, 0 if it ends
            // right there. This must hold before the next check, which builds an iterator at g and
            // needs g to be within got.
            if (got.size() != g + c.distance) return "stops: the output does not end there";
            if (joined(Lines(got.begin() + static_cast<long>(g), got.end())) != c.gotText)
                return "stops: not the lines the output ends with";
            return "";
        // This kind says nothing more than that the lines differ here, which the checks before the
        // switch have already covered.
        case Claim::Kind::differs:
            return "";
    }
    return "no such claim";
}

// Empty where the lines the claim says are the same after the difference
// are, and the words say how many; else what is wrong.
std::string checkSameAfter(const Statement& s, const Lines& ref, const Lines& got) {
    const Claim& c = s.claim;
    // Without goesOn the statement makes no claim about what follows, so there is nothing to
    // check.
    if (!c.goesOn) return "";
    // Where each side goes on after the difference.
    std::size_t r = c.refLine + 1, g = c.gotLine + 1;
    if (c.kind == Claim::Kind::missing) r = c.refLine + c.distance, g = c.gotLine;
    if (c.kind == Claim::Kind::extra) r = c.refLine, g = c.gotLine + c.distance;
    for (std::size_t k = 0; k < c.sameLines; ++k)
        if (r + k >= ref.size() || g + k >= got.size() || ref[r + k] != got[g + k])
            return "a line after the difference said to be the same is not";
    // Both sides must end exactly after the sameLines lines. If either has one more, the rest is
    // not the same.
    if (c.restSame && (r + c.sameLines != ref.size() || g + c.sameLines != got.size()))
        return "the rest is said to be the same, but more follows";
    const std::string said =
        c.restSame ? "the rest of the output is the reference's"
        : c.sameLines == 1 ? "the next line is the reference's"
                           : "the next " + std::to_string(c.sameLines) + " lines are the reference's";
    // With sameLines at 0 no words are asked for, even if restSame is set because both sides end
    // at the difference.
    if (c.sameLines > 0 && s.text.find(said) == std::string::npos)
        return "the words do not say how many lines after it are the same";
    return "";
}

// The name is only for the failure message. The output is the whole transcript after the edit, not
// the edited line alone.
struct Fault {
    std::string name;
    std::string output;
};

// Every fault of one line of `base`: dropped, doubled, swapped with the
// next, cut short (its line end kept), cut where the output stops, one byte
// changed (a digit one up, else a letter).
std::vector<Fault> faultsOf(const std::string& base, std::mt19937& random) {
    const Lines lines = linesOf(base);
    std::vector<Fault> faults;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::string n = " of line " + std::to_string(k);
        Lines edit = lines;
        edit.erase(edit.begin() + static_cast<long>(k));
        faults.push_back({"drop" + n, joined(edit)});
        edit = lines;
        edit.insert(edit.begin() + static_cast<long>(k), lines[k]);
        faults.push_back({"double" + n, joined(edit)});
        if (k + 1 < lines.size()) {
            edit = lines;
            std::swap(edit[k], edit[k + 1]);
            faults.push_back({"swap" + n, joined(edit)});
        }
        const std::string line = chomp(lines[k]);
        if (line.size() > 1) {
            // The remainder is 0 to size - 2, so keep is 1 to size - 1: a line of 5 characters
            // keeps 1 to 4. It is never emptied and never left whole, which is why the line needs
            // two characters.
            const std::size_t keep = 1 + random() % (line.size() - 1);
            edit = lines;
            edit[k] = line.substr(0, keep) + (lines[k].back() == '\n' ? "\n" : "");
            faults.push_back({"cut" + n, joined(edit)});
            // Starting from the cut line above, everything after line k goes, and the next line
            // takes off its line end too, so the output stops in the middle of the line.
            edit.resize(k + 1);
            edit[k] = line.substr(0, keep);
            faults.push_back({"stop in" + n, joined(edit)});
            edit = lines;
            const std::size_t b = random() % line.size();
            char& c = edit[k][b];
            // The byte always changes: 3 becomes 4, x becomes y, and anything else, 9 included,
            // becomes x. The index comes from the text without its line end, so lines are never
            // run together.
            c = c >= '0' && c < '9' ? static_cast<char>(c + 1) : c == 'x' ? 'y' : 'x';
            faults.push_back({"change" + n, joined(edit)});
        }
    }
    // A second buffer: every line of one sort written only at the end.
    for (std::string_view start : {text::loadFactor, text::collision, text::hashedTo}) {
        // Both lists keep the order of the transcript. A moved line takes the prompts at its start
        // with it, since sortOf looks past them.
        Lines kept, moved;
        for (const std::string& line : lines)
            (sortOf(line) == std::string(start) ? moved : kept).push_back(line);
        if (moved.empty()) continue;
        // The last line kept may have no line end. Without one, the first moved line would run on
        // from it and become part of the same line.
        if (!kept.empty() && kept.back().back() != '\n') kept.back() += '\n';
        kept.insert(kept.end(), moved.begin(), moved.end());
        faults.push_back({"at the end: " + std::string(start), joined(kept)});
    }
    return faults;
}

std::string modelOutput(const Session& session, const model::Mistakes& mistakes) {
    std::istringstream in(session.input);
    std::ostringstream out;
    model::modelDialogue(in, out, std::numeric_limits<std::int32_t>::max(), mistakes);
    return out.str();
}

// The statement made of `output`, and what is wrong with it; empty when it
// is true or when the output has no judged difference.
std::string judgeStatement(const Session& session, const Expected& expected,
                           const std::string& output, std::string& said) {
    // If one output is the start of the other, first stops at the length of the shorter one, and
    // that still counts as a difference. Only equal lengths with equal bytes mean there is none.
    std::size_t first = 0;
    while (first < output.size() && first < expected.out.size() &&
           output[first] == expected.out[first])
        ++first;
    if (first >= expected.judged || (first == output.size() && first == expected.out.size()))
        return "";
    // The bytes before first are the same in both, so the start of the line found in the
    // reference's output serves for the program's output as well.
    const std::size_t lineStart = lineStartOf(expected.out, first);
    FirstDifference d;
    d.kind = lineKindAt(expected.out, first);
    d.expectedLine = lineFrom(expected.out, lineStart);
    d.gotLine = lineFrom(output, lineStart);
    d.column = first - lineStart;
    Transcript got;
    got.rest = output;
    got.complete = got.ended = true;
    const Statement s = statementFor(session, expected, got, first, d);
    said = s.text;
    if (statementMeaning(s.key).empty()) return "the key " + s.key + " is not in the table";
    // The reference is cut at its judged length, so no claim can be borne out by lines past it.
    // The program's output is kept whole, as claims about its end need its true last line.
    const Lines ref = linesOf(expected.out.substr(0, expected.judged)), all = linesOf(output);
    std::string wrong = checkClaim(s.claim, ref, all);
    if (wrong.empty()) wrong = checkSameAfter(s, ref, all);
    // The words are looked at last, since they are checked with the claim's own line numbers and
    // mean little until those hold.
    return wrong.empty() ? checkWords(s, ref, session) : wrong;
}

TEST(StatementTruth, everyStatementIsTrueOfItsTranscript) {
    std::vector<Session> sessions;
    // Each line of a transcript gives up to six faults, each a full copy of it, so the work grows
    // with the square of the length. That is why long inputs, and long outputs below, are left
    // out.
    for (const Session& session : builtInSessions(false))
        if (session.input.size() < 400) sessions.push_back(session);
    sessions.push_back({"probes", "7\ncat\nact\ntac\ndog\ngod\n", ""});
    model::Mistakes one, two, three;
    one.signedRemainder = true;
    two.noLastSeparator = true;
    two.foldNoShift = true;
    three.tableOnlyAtEnd = true;
    three.listingExtra = -1;
    // A fixed seed gives the same cuts and changed bytes on each run, so a failure can be
    // repeated. One more draw in faultsOf, or another session earlier in the list, changes the
    // faults after it.
    std::mt19937 random(31);
    std::size_t checked = 0, failed = 0;
    for (const Session& session : sessions) {
        const Expected expected = expectedFor(session, false);
        if (expected.out.size() > 20000) continue;
        // The null pointer stands for the reference's own output, with no mistake made.
        const std::vector<const model::Mistakes*> bases = {nullptr, &one, &two, &three};
        for (const model::Mistakes* mistakes : bases) {
            const std::string base = mistakes ? modelOutput(session, *mistakes) : expected.out;
            for (const Fault& fault : faultsOf(base, random)) {
                std::string said;
                const std::string wrong = judgeStatement(session, expected, fault.output, said);
                ++checked;
                if (wrong.empty()) continue;
                // Only the first five failures are written out in full; the rest are still counted
                // and show in the total below.
                if (++failed <= 5)
                    ADD_FAILURE() << session.name << ", " << fault.name
                                  << (mistakes ? " with a model's mistake" : "") << ": " << said
                                  << "\n  wrong: " << wrong;
            }
        }
    }
    EXPECT_EQ(failed, 0u) << "of " << checked;
    // Keeps the test from passing because the filters above left next to nothing to check. Faults
    // without a judged difference are counted here too.
    EXPECT_GT(checked, 1000u);
}

}  // namespace

// True is not enough: a statement says the most precise thing that is true.
// Each edit of the reference's own output, and the words its statement
// must hold (and be true, as above).
TEST(StatementTruth, saysWhereALineDiffers) {
    const Session session{"cat_act", "10\ncat\nact\n", ""};
    const Expected expected = expectedFor(session, false);
    // Seven empty buckets come before cat, so it is entry 7 counted from 0, the same 7 as in the
    // hash line and in the words expected below.
    const std::string listing = ", , , , , , , cat, , , \n";
    const std::string banner(text::banner);
    struct Case {
        const char* what;
        std::string from, to;
        const char* words;
    } cases[] = {
        {"one key of the same length in another bucket's place", listing,
         ", , , , , , , dog, , , \n", "entry 7 of the listing in turn 1 (\"cat\") is \"dog\", the reference's \"cat\""},
        {"a line the reference writes elsewhere, written here too", "Table load factor = 0.2\n",
         "Table load factor = 0.2\n" + banner, "does not write at this place, in turn 2"},
        {"the number of the hash line", "hashed to 7\n, , , , , , , cat", "hashed to 8\n, , , , , , , cat",
         "the number in the hash line in turn 1 (\"cat\") is 8, the reference's 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output = expected.out;
        // Only the first match is edited, and that settles the turn: the listing with cat alone is
        // from turn 1, while a load factor of 0.2 needs two keys in ten buckets and so first comes
        // in turn 2.
        const std::size_t at = output.find(c.from);
        // This must stop the test, as replace would throw if given npos for a place.
        ASSERT_NE(at, std::string::npos);
        output.replace(at, c.from.size(), c.to);
        std::string said;
        EXPECT_EQ(judgeStatement(session, expected, output, said), "") << said;
        EXPECT_NE(said.find(c.words), std::string::npos) << said;
    }
}
