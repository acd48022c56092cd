// What a page draws of a program's turn is what the program's own lines of
// that turn say: every key drawn in a bucket is in that bucket of its
// listing line, every home mark is the number of its hash line, every probe
// mark is the bucket of a collision number one of its probe lines writes.
// Checked over the mistakes the dialogue model knows, on small sessions and
// a large table, each also with the lines a hostile or a debugging program
// adds: a number after the prompt, a debug line, a collision line after
// every probe, an entry too many. The oracle below reads the transcript
// apart from the checker's own reading, line by line.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <sstream>

#include "dialogue_model.h"
#include "dialogue_text.h"
#include "html/page_detail.h"
#include "judge/check.h"
#include "judge/verdict.h"

using namespace checker;

namespace {

// A run that wrote `got` whole and ended.
SessionResult runOf(const Session& session, const std::string& got) {
    const Expected expected = expectedFor(session, false);
    Run run;
    run.end.ended = true;
    run.end.exitStatus = 0;
    run.output.got = got;
    run.output.written = got.size();
    run.input.linesSent = expected.lines.size();
    const std::size_t judged = std::min(expected.judged, got.size());
    for (std::size_t i = 0; i < judged && !run.compared.differs; ++i)
        if (got[i] != expected.out[i]) {
            run.compared.differs = true;
            run.compared.differsAt = i;
        }
    if (!run.compared.differs && got.size() < expected.judged) {
        run.compared.differs = true;
        run.compared.differsAt = got.size();
    }
    run.outcome = outcomeOf(run);
    SessionResult result;
    result.session = session;
    result.verdict = judge(session, expected, run, Limits{});
    result.recording = pageDetailFor(session, expected, run, result.verdict);
    return result;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

bool begins(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

// The program's lines of its `turn`-th turn (1-based): from the line of its
// turn-th key prompt to the line before the next prompt's blank line.
std::vector<std::string> turnLines(const std::string& got, std::size_t turn) {
    const std::string prompt(text::keyPrompt.substr(1));
    std::vector<std::string> lines = linesOf(got), mine;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (begins(lines[i], prompt) && ++seen == turn) {
            mine.push_back(lines[i].substr(prompt.size()));
            for (std::size_t j = i + 1; j < lines.size() && lines[j] != "\n" &&
                                        !begins(lines[j], prompt);
                 ++j)
                mine.push_back(lines[j]);
            break;
        }
    }
    return mine;
}

// What the program's own lines of the turn say, read plainly.
struct Oracle {
    bool hasHome = false;
    std::int64_t home = 0;
    std::set<std::int64_t> probeNumbers;
    bool hasListing = false;
    std::vector<std::string> listing;  // its keys, in the order listed
};

Oracle oracleOf(const std::vector<std::string>& lines) {
    Oracle o;
    const std::string hashed(text::hashedTo), probe(text::probeBefore);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (i == 0 && begins(line, hashed)) {
            const std::string number = line.substr(hashed.size());
            if (!number.empty() &&
                number.find_first_not_of("0123456789", number[0] == '-') == std::string::npos) {
                o.hasHome = true;
                o.home = std::stoll(number);
            }
        }
        if (begins(line, probe)) {
            const std::string rest = line.substr(probe.size());
            const std::size_t digits = rest.find_first_not_of("0123456789");
            if (digits != 0 && !rest.empty()) o.probeNumbers.insert(std::stoll(rest.substr(0, digits)));
        }
        // The listing: the line just before the load factor line.
        if (i + 1 < lines.size() && begins(lines[i + 1], text::loadFactor)) {
            o.hasListing = true;
            for (std::size_t at = 0; at < line.size();) {
                const std::size_t end = line.find(", ", at);
                if (end == std::string::npos) {
                    o.listing.push_back(line.substr(at));
                    break;
                }
                o.listing.push_back(line.substr(at, end - at));
                at = end + 2;
            }
        }
    }
    return o;
}

// The drawn key is the listed one, cut as drawn.
void expectKey(const BucketView& view, const std::string& listed, const std::string& where) {
    EXPECT_EQ(view.keySize, listed.size()) << where;
    EXPECT_EQ(listed.compare(0, view.key.size(), view.key), 0)
        << where << ": drawn " << view.key << ", listed " << listed;
}

void checkDrawing(const PageDetail& d, const std::string& got) {
    const Oracle o = oracleOf(turnLines(got, d.turn));
    // A home bucket, drawn or named, is its hash line's number.
    if (d.got.homeKnown) {
        EXPECT_TRUE(o.hasHome) << "a home bucket without a hash line: " << d.got.note;
        EXPECT_EQ(d.got.home, o.home) << d.got.note;
    }
    for (const std::vector<BucketColumn>* columns : {&d.columns, &d.focus}) {
        for (const BucketColumn& c : *columns) {
            if (c.gap) continue;
            const BucketView& g = c.got;
            const std::string where = "bucket " + std::to_string(c.first);
            if (d.gotPlaced && g.listed && g.keySize > 0 && o.hasListing) {
                ASSERT_LT(static_cast<std::size_t>(c.first), o.listing.size()) << where;
                expectKey(g, o.listing[c.first], where);
            }
            if (g.home) {
                EXPECT_TRUE(o.hasHome) << where << " is marked home without a hash line";
                EXPECT_EQ(c.first, o.home) << where << " is marked home";
            }
            for (std::uint64_t n : g.probes) {
                EXPECT_TRUE(o.probeNumbers.count(static_cast<std::int64_t>(n)))
                    << where << ": probe " << n << " is written on no probe line";
                if (o.hasHome && o.home >= 0 && o.home < d.M) {
                    const std::int64_t at =
                        (o.home + static_cast<std::int64_t>(n % static_cast<std::uint64_t>(d.M)) * 5 % d.M) % d.M;
                    EXPECT_EQ(c.first, at) << "probe " << n;
                }
            }
        }
    }
    if (!d.gotEntries.empty()) {
        ASSERT_TRUE(o.hasListing) << "entries drawn without a listing line";
        for (std::size_t i = 0; i < d.gotEntries.size(); ++i) {
            ASSERT_LT(i, o.listing.size());
            expectKey(d.gotEntries[i], o.listing[i], "entry " + std::to_string(i + 1));
        }
    }
    // A sentence about its probes names a bucket only from numbers written.
    if (d.got.note.find("its last probe line (collision ") != std::string::npos) {
        EXPECT_FALSE(o.probeNumbers.empty()) << d.got.note;
    }
}

// The lines a debugging or hostile program adds to the model's output.
using Edit = std::function<std::string(const std::string&)>;

std::string eachLine(const std::string& out,
                     const std::function<void(const std::string&, std::string&)>& f) {
    std::string edited;
    for (const std::string& line : linesOf(out)) f(line, edited);
    return edited;
}

const std::vector<std::pair<const char*, Edit>>& edits() {
    static const std::vector<std::pair<const char*, Edit>> all = {
        {"as modelled", [](const std::string& out) { return out; }},
        // A debug line of the fold right after the prompt, before the hash line.
        {"a number after the prompt",
         [](const std::string& out) {
             return eachLine(out, [](const std::string& line, std::string& e) {
                 const std::string prompt(text::keyPrompt.substr(1));
                 if (begins(line, prompt) && line.size() > prompt.size())
                     e += prompt + "7627107\n" + line.substr(prompt.size());
                 else
                     e += line;
             });
         }},
        {"a debug line after the hash line",
         [](const std::string& out) {
             return eachLine(out, [](const std::string& line, std::string& e) {
                 e += line;
                 if (line.find(text::hashedTo) != std::string::npos) e += "keys[3] = x, y, \n";
             });
         }},
        {"a collision line after every probe",
         [](const std::string& out) {
             return eachLine(out, [](const std::string& line, std::string& e) {
                 e += line;
                 if (begins(line, text::probeBefore)) e += "COLLISION - w collides with v\n";
             });
         }},
        {"an entry too many",
         [](const std::string& out) {
             std::vector<std::string> lines = linesOf(out);
             for (std::size_t i = 0; i + 1 < lines.size(); ++i)
                 if (begins(lines[i + 1], text::loadFactor) && lines[i].size() > 1)
                     lines[i].insert(lines[i].size() - 1, "extra, ");
             return joinLines(lines);
         }},
    };
    return all;
}

TEST(Drawing, EveryKeyProbeAndHomeDrawnIsWhatTheProgramsLinesSay) {
    std::vector<std::pair<const char*, model::Mistakes>> mistakes(1, {"none", {}});
    auto add = [&](const char* name, auto set) {
        model::Mistakes m;
        set(m);
        mistakes.push_back({name, m});
    };
    add("from previous", [](model::Mistakes& m) { m.probeFromPrevious = true; });
    add("from zero", [](model::Mistakes& m) { m.collisionsFromZero = true; });
    add("collision line each probe", [](model::Mistakes& m) { m.collisionLineEachProbe = true; });
    add("examines last probe", [](model::Mistakes& m) { m.examinesLastProbe = true; });
    add("skips free", [](model::Mistakes& m) { m.listingSkipsFree = true; });
    add("no last separator", [](model::Mistakes& m) { m.noLastSeparator = true; });
    add("keys by pointer", [](model::Mistakes& m) { m.keysByPointer = true; });
    add("wrap below M", [](model::Mistakes& m) { m.probeWrapBelowM = true; });
    add("signed remainder", [](model::Mistakes& m) { m.signedRemainder = true; });
    add("counts refused", [](model::Mistakes& m) { m.countsRefused = true; });
    add("step one", [](model::Mistakes& m) { m.probeStep = 1; });
    add("bound early", [](model::Mistakes& m) { m.probeBound = 9999; });
    add("crlf", [](model::Mistakes& m) { m.crlf = true; });
    add("newline after prompt", [](model::Mistakes& m) { m.newlineAfterPrompt = true; });
    const char* inputs[] = {
        "10\ncat\nact\ndog\n",        "5\na\na\na\nb\n",
        "7\na\nh\no\nv\nc\nj\nq\n",    "10\ncat\nact\ndog\nhello\n",
        "20000\nx\nx\nx\n",          "3\n\xC3\xA9t\xC3\xA9\nab\nab\nba\n",
        "1\na\nb\n",
    };
    std::size_t drawn = 0;
    for (const auto& [mistakeName, m] : mistakes)
        for (const char* input : inputs) {
            const Session session{"drawn", input, ""};
            std::istringstream in(session.input);
            std::ostringstream out;
            model::modelDialogue(in, out, INT32_MAX, m);
            for (const auto& [editName, edit] : edits()) {
                SCOPED_TRACE(std::string(mistakeName) + ", " + editName + ", input " +
                             visible(input));
                const std::string got = edit(out.str());
                const SessionResult result = runOf(session, got);
                const PageDetail* d = pageDetailOf(result.recording);
                if (!d || !d->hasTable) continue;
                ++drawn;
                checkDrawing(*d, got);
            }
        }
    // The cases draw tables at all: a reading that never draws passes the
    // checks above trivially.
    EXPECT_GT(drawn, 100u);
}

// A turn that cannot be read as the exercise's draws nothing of the
// program's table, and its page says why, naming the line.
TEST(Drawing, ATurnThatCannotBeReadIsShownAsTextWithTheReason) {
    const Session session{"drawn", "10\ncat\nact\n", ""};
    std::istringstream in(session.input);
    std::ostringstream out;
    model::modelDialogue(in, out, INT32_MAX, {});
    struct Case {
        const char* name;
        Edit edit;
        const char* why;
    } cases[] = {
        {"a number after the prompt", edits()[1].second,
         "is not a hash line with a bucket number"},
        {"a debug line", edits()[2].second, "none of the exercise's"},
        {"a second collision line", edits()[3].second,
         "a collision line where the exercise has none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = c.edit(out.str());
        const SessionResult result = runOf(session, got);
        const PageDetail* d = pageDetailOf(result.recording);
        ASSERT_TRUE(d && d->hasTable);
        EXPECT_NE(d->gotUnreadable.find(c.why), std::string::npos) << d->gotUnreadable;
        EXPECT_NE(d->got.note.find("cannot be read as the exercise's"), std::string::npos);
        EXPECT_FALSE(d->gotPlaced);
        EXPECT_TRUE(d->gotEntries.empty());
        // Nothing is said of a home bucket the hash line does not give.
        EXPECT_EQ(d->got.note.find("outside the table"), std::string::npos) << d->got.note;
    }
}

// A counter that starts at 0 is drawn by the numbers it writes: its last
// probe line is the bucket it took, and the page says nothing against it.
TEST(Drawing, ProbesAreDrawnByTheNumbersWritten) {
    model::Mistakes fromZero;
    fromZero.collisionsFromZero = true;
    const Session session{"drawn", "10\ncat\nact\n", ""};
    std::istringstream in(session.input);
    std::ostringstream out;
    model::modelDialogue(in, out, INT32_MAX, fromZero);
    const SessionResult result = runOf(session, out.str());
    const PageDetail* d = pageDetailOf(result.recording);
    ASSERT_TRUE(d && d->hasTable);
    // Collision 0 examines home bucket 7 (taken), collision 1 bucket 2.
    ASSERT_EQ(d->got.trace.buckets, (std::vector<std::int64_t>{7, 2}));
    EXPECT_EQ(d->got.taken, 2);
    EXPECT_EQ(d->got.note.find("but its last probe"), std::string::npos) << d->got.note;
}

}  // namespace
