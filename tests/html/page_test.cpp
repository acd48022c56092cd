// The HTML pages: what PageDetail takes from two transcripts, and what the
// pages made of it hold. Runs of the stand-in student where a mistake needs a
// real program; elsewhere the dialogue model makes the program's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <sstream>

#include "base/sha256.h"
#include "dialogue_model.h"
#include "html/class_findings.h"
#include "html/html_report.h"
#include "judge/statement.h"
#include "html/html_text.h"
#include "html/page_detail.h"
#include "judge/check.h"
#include "judge/sessions.h"
#include "judge/shrink.h"
#include "judge/verdict.h"

using namespace checker;

namespace {
// Lives for the whole program because checked() stores its address in the options of each run. It
// is const, so the tests can share it.
const PageRecorder pageRecorder;
}  // namespace

namespace {

// Finds a session by its exact name and returns a copy. An unknown name gives an empty Session and
// a recorded failure, so the calling test still runs on to its own checks.
Session builtIn(const std::string& name) {
    for (const Session& session : builtInSessions(false))
        if (session.name == name) return session;
    // ADD_FAILURE records without returning. The fatal ASSERT macros cannot be used here, since
    // they need a function that returns void.
    ADD_FAILURE() << "no built-in session " << name;
    return {};
}

SessionResult checked(const std::string& mode, const Session& session) {
    Program program;
    program.path = STUDENT_PROGRAM;
    program.argv = {STUDENT_PROGRAM, mode};
    CheckOptions options;
    options.observer = &pageRecorder;
    options.limits.memoryBytes = 0;  // a sanitized student needs more than the default
    SessionResult result;
    int startError = 0;
    // Not fatal, for the function must return a value. If the program cannot start, the result
    // goes back as checkSession left it, so callers assert that a recording is there before they
    // use it.
    EXPECT_TRUE(
        checkSession(program, session, expectedFor(session, false), options, result, startError));
    return result;
}

// A run whose output the dialogue model makes with `mistakes`, whole.
SessionResult modelled(const Session& session, const model::Mistakes& mistakes) {
    const Expected expected = expectedFor(session, false);
    std::istringstream in(session.input);
    std::ostringstream out;
    model::modelDialogue(in, out, INT32_MAX, mistakes);
    Run run;
    run.end.ended = true;
    run.end.exitStatus = 0;
    run.output.got = out.str();
    run.output.written = run.output.got.size();
    run.input.linesSent = expected.lines.size();
    const std::size_t judged = std::min(expected.judged, run.output.got.size());
    for (std::size_t i = 0; i < judged && !run.compared.differs; ++i) {
        if (run.output.got[i] != expected.out[i]) {
            run.compared.differs = true;
            run.compared.differsAt = i;
        }
    }
    if (!run.compared.differs && run.output.got.size() < expected.judged) {
        run.compared.differs = true;
        run.compared.differsAt = run.output.got.size();
    }
    run.outcome = outcomeOf(run);
    SessionResult result;
    result.session = session;
    result.verdict = judge(session, expected, run, Limits{});
    result.recording = pageDetailFor(session, expected, run, result.verdict);
    return result;
}

// Gives the first line marked as differing, by reference into `lines`, so the vector must outlive
// the use of the result.
const TranscriptLine& differingLine(const std::vector<TranscriptLine>& lines) {
    for (const TranscriptLine& line : lines)
        if (line.differs) return line;
    // Static, so that the reference returned after a failure still points to a living object.
    static const TranscriptLine none;
    ADD_FAILURE() << "no line differs";
    return none;
}

// The marked bytes of a line, from markFrom up to but not including markTo. Where "slope" stands
// for "slobe" the range is one byte long and gives "p".
std::string marked(const TranscriptLine& line) {
    return line.text.substr(line.markFrom, line.markTo - line.markFrom);
}

// The numbers of the buckets drawn one by one, in column order. A gap column stands for a range of
// buckets left out, so its first bucket is not counted as drawn.
std::vector<std::int64_t> drawnBuckets(const PageDetail& detail) {
    std::vector<std::int64_t> buckets;
    for (const BucketColumn& column : detail.columns)
        if (!column.gap) buckets.push_back(column.first);
    return buckets;
}

// Skips gaps because a gap has a `first` too: asking for the bucket that starts a gap must fail as
// not drawn instead of returning the gap.
const BucketColumn& column(const PageDetail& detail, std::int64_t bucket) {
    for (const BucketColumn& c : detail.columns)
        if (!c.gap && c.first == bucket) return c;
    static const BucketColumn none;
    ADD_FAILURE() << "bucket " << bucket << " is not drawn";
    return none;
}

// The class attribute of bucket `bucket`'s cell in the table of `side`.
std::string cellClass(const std::string& html, const std::string& side, std::int64_t bucket) {
    // The tag is matched without its closing bracket, so further attributes may follow data-side.
    const std::size_t table = html.find("<table class=\"buckets\" data-side=\"" + side + "\"");
    if (table == std::string::npos) return "(no table)";
    const std::size_t end = html.find("</table>", table);
    // The closing quote is part of the search, so that bucket 2 does not match bucket 20. A match
    // past the end of this table belongs to a later one and is refused below.
    const std::size_t cell = html.find("data-bucket=\"" + std::to_string(bucket) + "\"", table);
    if (cell == std::string::npos || cell > end) return "(no cell)";
    // Searches backwards from data-bucket, so the page must write the class attribute before it in
    // the same tag. 7 is the length of the text searched for, which leaves classAt on the first
    // character of the value.
    const std::size_t classAt = html.rfind("class=\"", cell) + 7;
    return html.substr(classAt, html.find('"', classAt) - classAt);
}

// Renders a page with fixed names; the command "./mine" turns up again in the command line that a
// test looks for in the page.
std::string runPage(const std::vector<SessionResult>& results) {
    RunContext context;
    context.command = "./mine";
    context.checker = "hashtable-check";
    context.program = "./mine";
    std::ostringstream page;
    writeRunPage(page, context, results);
    return page.str();
}

// Moves on by one character after each match, so overlapping matches count: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(PageDetail, ProbesFromThePreviousProbe) {
    const SessionResult result =
        checked("probe-from-previous", builtIn("chains_of_probes_in_seven_buckets"));
    ASSERT_EQ(result.verdict.outcome, Outcome::wrongOutput);
    ASSERT_TRUE(pageDetailOf(result.recording));
    const PageDetail& d = *pageDetailOf(result.recording);
    // "o" hashes to 6 like "a" and "h": from 6, probe 1 finds h in 4, probe 2
    // is measured from home (6 + 3) but the program measures it from 4.
    ASSERT_TRUE(d.hasTable);
    EXPECT_EQ(d.M, 7);
    EXPECT_EQ(d.turn, 3u);
    EXPECT_EQ(d.expected.word, "o");
    EXPECT_EQ(d.expected.home, 6);
    EXPECT_EQ(d.got.home, 6);
    EXPECT_EQ(d.expected.taken, 2);
    EXPECT_EQ(d.got.taken, 0);
    EXPECT_EQ(d.expected.trace.buckets, (std::vector<std::int64_t>{4, 2}));
    EXPECT_EQ(d.got.trace.count, 2u);
    EXPECT_NE(d.got.note.find("is bucket 2"), std::string::npos) << d.got.note;
    EXPECT_EQ(drawnBuckets(d), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(d.differingBuckets, 2u);
    EXPECT_TRUE(column(d, 0).differs && column(d, 2).differs && !column(d, 4).differs);
    EXPECT_TRUE(column(d, 2).expected.taken && column(d, 0).got.taken);
    EXPECT_EQ(column(d, 0).got.key, "o");
    EXPECT_EQ(column(d, 4).expected.probes, (std::vector<std::uint64_t>{1}));
    EXPECT_TRUE(column(d, 6).expected.home);

    const TranscriptLine& e = differingLine(d.expectedLines);
    const TranscriptLine& g = differingLine(d.gotLines);
    EXPECT_EQ(e.number, result.verdict.shown.line);
    EXPECT_EQ(e.text, ", , o, , h, , a, \n");
    EXPECT_EQ(g.text, "o, , , , h, , a, \n");
    EXPECT_EQ(d.column, 0u);
    EXPECT_EQ(d.expectedLines.size(), 7u);  // three before, three after

    const std::string html = runPage({result});
    EXPECT_EQ(cellClass(html, "expected", 2), "bucket differs took probed");
    EXPECT_EQ(cellClass(html, "got", 0), "bucket differs took");
    EXPECT_EQ(cellClass(html, "expected", 6), "bucket home");
    EXPECT_NE(html.find("(<code>probe_from_previous</code>)"), std::string::npos);
    // Where a link to the mistake leads.
    EXPECT_NE(html.find("<h2 id=\"mistake-probe_from_previous\">"), std::string::npos);
    EXPECT_NE(html.find("printf &#39;7\\na\\nh\\no\\nv\\nc\\nj\\nq\\n&#39; | ./mine"),
              std::string::npos);
}

TEST(PageDetail, AMisspeltTraceIsMarkedByTheBytesThatDiffer) {
    const SessionResult result = checked("slope", builtIn("worked_example_cat_act"));
    ASSERT_TRUE(pageDetailOf(result.recording));
    const PageDetail& d = *pageDetailOf(result.recording);
    EXPECT_EQ(marked(differingLine(d.expectedLines)), "b");
    EXPECT_EQ(marked(differingLine(d.gotLines)), "p");
    // The length of the common beginning is the offset of the first differing byte, here 34.
    EXPECT_EQ(d.column, std::string("probing after collision 1 with slo").size());
    ASSERT_TRUE(d.hasTable);
    // "act" has home 7 and its first probe is (7 + 5) % 10 = 2. The misspelling is in the trace,
    // so no bucket is counted as differing.
    EXPECT_EQ(d.expected.taken, 2);
    EXPECT_EQ(d.differingBuckets, 0u);
}

// Programs whose output the model makes, one mistake each, and what the
// page must draw of it.
TEST(PageDetail, TurnsOfModelledMistakes) {
    model::Mistakes boundEarly, stepOne, skipsFree, fromPrevious;
    boundEarly.probeBound = 9999;
    stepOne.probeStep = 1;
    skipsFree.listingSkipsFree = true;
    fromPrevious.probeFromPrevious = true;
    struct Case {
        const char* name;
        std::string input;
        model::Mistakes mistakes;
        std::uint64_t expectedProbes, gotProbes;
        std::int64_t expectedTaken, gotTaken;
        std::size_t gotListed;
        const char* note;  // in the program's note
    } cases[] = {
        {"bound one early", "10\ncat\nact\ndog\nhello\n", boundEarly, 9999, 9998, -1, -1, 0,
         "abort line"},
        {"probes step 1", "10\ncat\nact\n", stepOne, 1, 1, 2, 8, 10, "is bucket 2"},
        {"free buckets left out", "10\ncat\n", skipsFree, 0, 0, 7, -1, 1,
         "has 1 entry for 10 buckets"},
        {"a large table", "100000\nx\nx\nx\n", fromPrevious, 2, 2, 130, 135, 100000,
         "is bucket 130"},
        {"numbers past 999", "100000\nab\nab\nab\n", fromPrevious, 2, 2, 25195, 25200, 100000,
         "It took bucket 25,200, but its last probe line (collision 2, offset 10 from home bucket "
         "25,185) is bucket 25,195."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionResult result = modelled({c.name, c.input, ""}, c.mistakes);
        ASSERT_TRUE(pageDetailOf(result.recording));
        const PageDetail& d = *pageDetailOf(result.recording);
        ASSERT_TRUE(d.hasTable);
        EXPECT_EQ(d.expected.trace.count, c.expectedProbes);
        EXPECT_EQ(d.got.trace.count, c.gotProbes);
        EXPECT_EQ(d.expected.taken, c.expectedTaken);
        EXPECT_EQ(d.got.taken, c.gotTaken);
        if (c.gotListed > 0) {
            EXPECT_EQ(d.got.listedKeys, c.gotListed);
        }
        EXPECT_NE(d.got.note.find(c.note), std::string::npos) << d.got.note;
    }
}

TEST(PageDetail, ALongTraceIsFoldedWithItsBounds) {
    // A bound of 9999 gives up after 9998 probes, where the reference makes 9999. The two traces
    // agree until the program stops one line early.
    model::Mistakes boundEarly;
    boundEarly.probeBound = 9999;
    const SessionResult result = modelled(builtIn("slope_cycles_into_the_probe_bound"), boundEarly);
    ASSERT_TRUE(pageDetailOf(result.recording));
    const PageDetail& d = *pageDetailOf(result.recording);
    // "hello" hashes to 7 and finds only 2 and 7, both taken.
    const ProbeTrace& e = d.expected.trace;
    EXPECT_EQ(e.count, 9999u);
    EXPECT_EQ(e.firstNumber, 1);
    EXPECT_EQ(e.lastNumber, 9999);
    EXPECT_EQ(e.lastLine - e.firstLine, 9998u);
    // Only the first eight offsets and buckets are kept, however long the trace. With M = 10 the
    // offsets alternate between 5 and 0.
    EXPECT_EQ(e.offsets, (std::vector<std::int64_t>{5, 0, 5, 0, 5, 0, 5, 0}));
    EXPECT_EQ(e.buckets, (std::vector<std::int64_t>{2, 7, 2, 7, 2, 7, 2, 7}));
    // Probe 9999 has an odd number, so its offset is 5 and its bucket (7 + 5) % 10 = 2.
    EXPECT_EQ(e.lastBucket, 2);
    EXPECT_TRUE(e.boundReached);
    EXPECT_EQ(d.got.trace.lastNumber, 9998);
    // Bucket 2 is hit by the odd probes, of which there are 5000 from 1 to 9999. The count covers
    // the whole trace, not just the eight buckets kept.
    EXPECT_EQ(column(d, 2).expected.timesProbed, 5000u);

    const std::string html = runPage({result});
    EXPECT_NE(
        html.find("9,999 probes (lines 20 to 10,018, collision 1 to 9,999): offsets 5, 0, "
                  "5, 0, 5, 0, 5, 0, &hellip;, 5; buckets 2, 7, 2, 7, 2, 7, 2, 7, &hellip;, 2"),
        std::string::npos);
    EXPECT_NE(html.find("9,998 probes"), std::string::npos);
    // Folded: the page holds a few trace lines (in each of its two layouts of
    // the transcripts), not thousands.
    EXPECT_LT(count(html, "probing after collision"), 20u);
    // A bound on the whole page, which would break if either trace of nearly 10,000 lines were
    // written out.
    EXPECT_LT(html.size(), 40000u);
}

TEST(PageDetail, ALargeTableIsDrawnAroundTheBucketsThatMatter) {
    model::Mistakes fromPrevious;
    fromPrevious.probeFromPrevious = true;
    const SessionResult result = modelled({"wide", "100000\nx\nx\nx\n", ""}, fromPrevious);
    ASSERT_TRUE(pageDetailOf(result.recording));
    const PageDetail& d = *pageDetailOf(result.recording);
    // Home 120; the reference takes 130, the program 135.
    const std::vector<std::int64_t> drawn = drawnBuckets(d);
    EXPECT_LE(drawn.size(), 200u);
    // Three buckets on either side of those that matter are drawn too: 120 - 3 = 117 and 135 + 3 =
    // 138. The gaps therefore end at 116 and begin again at 139.
    for (std::int64_t b : {117, 120, 125, 130, 135, 138})
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), b), drawn.end()) << b;
    ASSERT_TRUE(d.columns.front().gap && d.columns.back().gap);
    EXPECT_EQ(d.columns.front().last, 116);
    EXPECT_EQ(d.columns.back().last, 99999);
    EXPECT_EQ(d.differingBuckets, 2u);
    // The first view: the two differing buckets and two on either side.
    ASSERT_FALSE(d.focus.empty());
    // 130 - 2 = 128 and 135 + 2 = 137. The buckets between are drawn without a gap, which puts 130
    // at index 2 and 135 at index 7.
    EXPECT_EQ(d.focus.front().first, 128);
    EXPECT_EQ(d.focus.back().first, 137);
    EXPECT_TRUE(d.focus[2].expected.taken && d.focus[2].differs);  // 130
    EXPECT_TRUE(d.focus[7].got.taken && d.focus[7].differs);       // 135
    const std::string html = runPage({result});
    EXPECT_NE(html.find("<span class=\"index\">139&ndash;99,999</span>"), std::string::npos);
    // The gap from 139 to 99,999 counts both ends: 99,999 - 139 + 1 = 99,861.
    EXPECT_NE(html.find("99,861 not drawn"), std::string::npos);
    EXPECT_NE(html.find("2 buckets differ."), std::string::npos);
    EXPECT_NE(html.find("Drawn first: buckets 128 to 137 of 0 to 99,999"), std::string::npos);
    // The page opens at them: the first bucket drawn is the first view's.
    const std::size_t first = html.find("data-bucket=\"");
    // 18 characters reach just past the three digits, the quote and the bracket, so a longer
    // bucket number beginning with 128 would not match.
    EXPECT_EQ(html.substr(first, 18), "data-bucket=\"128\">");
    // The first view comes before the folded window, so it can be seen without opening anything.
    EXPECT_LT(first, html.find("<details class=\"window\">"));
}

// A listing that cannot be read as M buckets: its entries are drawn in
// order, no key is placed in a bucket and no bucket is said to differ, as
// the hint says of the listing.
TEST(PageDetail, AListingOfAnotherLengthPlacesNoKey) {
    model::Mistakes skipsFree;
    skipsFree.listingSkipsFree = true;
    // Each case holds its finished result, so the runs take place while the array is built, before
    // the loop and its SCOPED_TRACE.
    struct Case {
        const char* name;
        SessionResult result;
        std::size_t entries;
        const char* sentence;
    } cases[] = {
        {"free buckets left out", modelled({"skips", "10\ncat\nact\n", ""}, skipsFree), 1,
         "listing has 1 entry for 10 buckets"},
        {"no last separator", checked("no-last-separator", builtIn("worked_example_cat_act")), 9,
         "listing has 9 entries for 10 buckets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer is tested first in the same condition, so hasTable is read only if there is
        // page data.
        ASSERT_TRUE(pageDetailOf(c.result.recording) && pageDetailOf(c.result.recording)->hasTable);
        const PageDetail& d = *pageDetailOf(c.result.recording);
        // With 1 or 9 entries for 10 buckets, an entry's position does not tell its bucket.
        // Nothing is placed, so the taken bucket is -1 and the count of differing buckets 0,
        // although the output is wrong.
        EXPECT_FALSE(d.gotPlaced);
        EXPECT_EQ(d.got.listedKeys, c.entries);
        EXPECT_EQ(d.gotEntries.size(), c.entries);
        EXPECT_EQ(d.got.taken, -1);
        EXPECT_EQ(d.differingBuckets, 0u);
        for (const BucketColumn& column : d.columns)
            EXPECT_FALSE(column.differs || column.got.taken) << column.first;
        const std::string html = runPage({c.result});
        EXPECT_NE(html.find(c.sentence), std::string::npos);
        EXPECT_EQ(html.find("without a probe"), std::string::npos);
        EXPECT_EQ(html.find("differ."), std::string::npos);
        EXPECT_EQ(html.find("not listed"), std::string::npos);
        // The program's side gets no bucket table at all; its entries appear under their position
        // in the listing, the last one checked below.
        EXPECT_EQ(html.find("data-side=\"got\""), std::string::npos);
        EXPECT_NE(html.find("<span class=\"index\">entry " + std::to_string(c.entries) + "</span>"),
                  std::string::npos);
    }
}

// The line the page shows as the program's is the one the verdict judged,
// also of a program seen waiting for input, which wrote more only once the
// rest of its input came at once.
TEST(PageDetail, TheProgramsLineIsTheVerdicts) {
    for (const char* mode : {"unflushed", "prompt-typo", "slope", "no-last-separator"}) {
        SCOPED_TRACE(mode);
        const SessionResult result = checked(mode, builtIn("worked_example_cat_act"));
        ASSERT_TRUE(pageDetailOf(result.recording));
        std::string shown;
        for (const TranscriptLine& line : pageDetailOf(result.recording)->gotLines)
            if (line.differs) shown = line.text;
        EXPECT_EQ(shown, result.verdict.shown.gotLine);
        EXPECT_EQ(pageDetailOf(result.recording)->gotWaits,
                  std::string(mode) == "unflushed" || std::string(mode) == "prompt-typo");
    }
}

// A trace whose lines do not count its probes is described by what they
// say, never as a range they do not span.
TEST(HtmlReport, ATraceThatDoesNotCountItsProbes) {
    SessionResult result;
    result.session.name = "stuck";
    result.verdict.outcome = Outcome::timeLimit;
    result.verdict.shown.line = 5;
    auto page = std::make_shared<PageDetail>();
    page->hasTable = true;
    page->M = 10;
    page->got.seen = true;
    page->got.trace.count = 31845;
    page->got.trace.firstLine = 6;
    page->got.trace.lastLine = 31850;
    page->got.trace.firstNumber = page->got.trace.lastNumber = 1;
    result.recording = page;
    const std::string html = runPage({result});
    EXPECT_NE(html.find("31,845 probes (lines 6 to 31,850, its first line says collision 1 and its "
                        "last collision 1)"),
              std::string::npos);
}

// The output goes wrong right after the prompt, before a word has been handled. There is page data
// but no table, and neither side may be drawn.
TEST(PageDetail, NoTableOutsideATurn) {
    const SessionResult result = checked("newline-after-prompt", builtIn("worked_example_cat_act"));
    ASSERT_TRUE(pageDetailOf(result.recording));
    EXPECT_FALSE(pageDetailOf(result.recording)->hasTable);
    EXPECT_EQ(runPage({result}).find("data-side"), std::string::npos);
}

// A program that writes markup in its keys: the page shows the characters.
TEST(HtmlReport, EscapesWhatTheProgramAndTheSessionsHold) {
    // Neither string holds a space, so each stays one word when the program reads it.
    const std::string script = "<script>document.title='x'</script>";
    const std::string image = "<img/src='x'/onerror=document.title='y'>";
    // One bucket: the second word collides, and the misspelt trace follows.
    const SessionResult result =
        checked("slope", {"x<i>&amp;", "1\n" + script + "\n" + image + "\n</td>&amp;\n", ""});
    ASSERT_EQ(result.verdict.outcome, Outcome::wrongOutput);
    ASSERT_TRUE(pageDetailOf(result.recording) && pageDetailOf(result.recording)->hasTable);
    const std::string html = runPage({result});
    // These searches cover the whole page, so they also require that the page's own markup uses no
    // script, image or i tag.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<i>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;document.title=&#39;x&#39;&lt;/script&gt;"),
              std::string::npos);
    EXPECT_NE(html.find("&lt;img/src=&#39;x&#39;/onerror=document.title=&#39;y&#39;&gt;"),
              std::string::npos);
    // The session name already holds an entity. Its ampersand is escaped once more, so the reader
    // sees the name as it was written and not the character it stands for.
    EXPECT_NE(html.find("x&lt;i&gt;&amp;amp;"), std::string::npos);
    EXPECT_NE(html.find("M = 1 bucket."), std::string::npos);
}

// A long session's typed lines: the last ones shown, some folded, the rest
// only counted.
// A standard error that was cut is said to be as much as the runs kept.
TEST(HtmlReport, SaysHowMuchOfTheStandardErrorWasKept) {
    SessionResult result = checked("error-then-exit", builtIn("worked_example_cat_act"));
    ASSERT_NE(result.verdict.outcome, Outcome::passed);
    result.verdict.measured.errorsCut = true;
    RunContext context;
    context.limits.errorsKept = 2048;
    std::ostringstream page;
    writeRunPage(page, context, {result});
    EXPECT_NE(page.str().find("<p class=\"meta\">Its first 2 KiB:</p>\n<pre class=\"stderr\">"),
              std::string::npos);
}

TEST(HtmlReport, TypedLinesOfALongSession) {
    SessionResult result;
    result.session.name = "long";
    result.verdict.outcome = Outcome::wrongOutput;
    for (int i = 1; i <= 10000; ++i)
        result.verdict.shown.typedRaw.push_back("w" + std::to_string(i) + "\n");
    // A long line is cut between characters, never inside one.
    result.verdict.shown.typedRaw.back() = std::string(59, 'a') + "\xc3\xa9" + "\n";
    const std::string html = runPage({result});
    EXPECT_NE(html.find("9,992 lines before"), std::string::npos);
    EXPECT_NE(html.find("The first 9,792 not shown."), std::string::npos);
    EXPECT_EQ(count(html, "<li><code>"), 208u);
    EXPECT_NE(html.find("<li><code>w9999</code></li>"), std::string::npos);
    EXPECT_NE(html.find("<li><code>" + std::string(59, 'a') +
                        "</code>&hellip;"
                        "<span class=\"cut\"> (61 bytes)</span></li>"),
              std::string::npos);
    EXPECT_EQ(html.find(">w9792<"), std::string::npos);
}

TEST(HtmlReport, ClassPage) {
    auto student = [](const std::string& name, StudentStatus status, double score,
                      std::vector<Outcome> outcomes) {
        StudentResult s;
        s.name = name;
        s.status = status;
        s.score = score;
        s.maxScore = 2;
        const char* sessions[] = {"one_bucket", "long_word"};
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            SessionResult r;
            r.session.name = sessions[i];
            r.verdict.outcome = outcomes[i];
            s.results.push_back(r);
        }
        if (score < 2 && status == StudentStatus::graded) {
            s.mistakes = {"probe_from_previous"};
            s.results.back().verdict.decided.hintId = "probe_from_previous";
        }
        return s;
    };
    const std::vector<StudentResult> students = {
        student("zed", StudentStatus::graded, 2, {Outcome::passed, Outcome::passed}),
        student("<b>eve</b> & co", StudentStatus::graded, 1, {Outcome::passed, Outcome::timeLimit}),
        student("ann", StudentStatus::compileError, 0, {}),
    };
    std::ostringstream page;
    writeClassPage(page, students, {{"one_bucket", "", ""}, {"long_word", "", ""}});
    const std::string html = page.str();
    // Name order, by bytes: "<" before letters.
    const std::size_t eve = html.find("href=\"students/%3Cb%3Eeve%3C%2Fb%3E%20%26%20co/report.html\""),
                      ann = html.find("href=\"students/ann/report.html\""),
                      zed = html.find("href=\"students/zed/report.html\"");
    ASSERT_NE(eve, std::string::npos);
    EXPECT_LT(eve, ann);
    EXPECT_LT(ann, zed);
    EXPECT_NE(html.find("&lt;b&gt;eve&lt;/b&gt; &amp; co</a>"), std::string::npos);
    EXPECT_NE(html.find("3 students graded: 1 with full marks, 1 that does not compile."),
              std::string::npos);
    // Name, score and mistakes come first, before the sessions' columns; a
    // submission not run says why in its mistakes cell.
    const std::size_t mistakesColumn = html.find("class=\"mistakes\">mistakes</th>");
    ASSERT_NE(mistakesColumn, std::string::npos);
    EXPECT_LT(mistakesColumn, html.find("<th class=\"session\""));
    EXPECT_NE(html.find("<td class=\"mistakes fail\"><span class=\"sign\">&#10007;</span> "
                        "compile_error: not run, it does not compile</td><td class=\"outcome fail "
                        "notrun\">&ndash; not run</td><td class=\"outcome fail notrun\">&ndash; "
                        "not run</td></tr>"),
              std::string::npos);
    // Each id of the class's mistakes with its sentence.
    EXPECT_NE(html.find("<code>probe_from_previous</code>: each probe is measured from the "
                        "previous probe"),
              std::string::npos);
    // A skip link to the grid, first in the body.
    EXPECT_LT(html.find("<a href=\"#students\">Skip to the students</a>"), html.find("<h1>"));
    // One script, allowed by the page's policy by its digest alone; it reads
    // no name.
    EXPECT_EQ(count(html, "<script"), 1u);
    const std::size_t scriptAt = html.find("<script>") + 8;
    const std::string scriptText = html.substr(scriptAt, html.find("</script>") - scriptAt);
    EXPECT_NE(html.find("script-src 'sha256-" + sha256Base64(scriptText) + "'"), std::string::npos);
    const std::string script = html.substr(html.find("<script"));
    EXPECT_EQ(script.find("eve"), std::string::npos);
    EXPECT_EQ(script.find("innerHTML"), std::string::npos);
    EXPECT_NE(html.find("<tr id=\"student-ann\" data-order=\"1\" data-score=\"0\" "
                        "data-outcome=\"compile_error\""),
              std::string::npos);
    EXPECT_EQ(count(html, "&#10003;</span> passed"), 3u);
    EXPECT_EQ(count(html, "&#10007;</span> time_<wbr>limit"), 1u);
    EXPECT_NE(html.find("<td class=\"score\">1 / 2</td>"), std::string::npos);
    // A mistake links to its block on the student's page.
    EXPECT_NE(html.find("<a href=\"students/%3Cb%3Eeve%3C%2Fb%3E%20%26%20co/report.html#mistake-"
                        "probe_from_previous\" title=\"each probe is measured from the previous"),
              std::string::npos);
    // Per session, how many passed; on paper, each student's sessions not
    // passed, since no grid of sessions fits the page.
    EXPECT_NE(html.find("<code>one_bucket</code>: 2 of 3</li>"), std::string::npos);
    EXPECT_NE(html.find("<code>long_word</code>: 1 of 3</li>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"score\">1 / 2</td><td>1 of 2</td><td>probe_from_previous</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<td class=\"score\">2 / 2</td><td>none</td><td></td>"), std::string::npos);
    EXPECT_NE(html.find("<td>all</td><td>compile_error: none run, it does not compile</td>"),
              std::string::npos);
    EXPECT_NE(html.find("by hashtable-check " HASHTABLE_VERSION ". Limits: "), std::string::npos);
    // A student's page, run or not, links back to its row of the class page.
    for (const StudentResult& s : students) {
        std::ostringstream studentPage;
        writeStudentPage(studentPage, s, "../../index.html");
        EXPECT_NE(studentPage.str().find("<a href=\"../../index.html#" +
                                         htmlEscaped(studentRowId(s.name)) + "\">"),
                  std::string::npos);
        EXPECT_NE(html.find("<tr id=\"" + htmlEscaped(studentRowId(s.name)) + "\""),
                  std::string::npos);
        EXPECT_NE(studentPage.str().find("script-src 'none'"), std::string::npos);
        EXPECT_NE(studentPage.str().find("by hashtable-check " HASHTABLE_VERSION),
                  std::string::npos);
    }
}

// A page opens with a card per block, before the table of failed sessions
// and the blocks: its sentence, its first differing line from just before
// the difference, the smallest input with its invisible bytes shown and its
// rerun, and the sessions that show it.
TEST(HtmlReport, APageOpensWithTheMistakesCards) {
    model::Mistakes fromPrevious;
    fromPrevious.probeFromPrevious = true;
    SessionResult result =
        modelled({"seven", "7\na\nh\no\nv\nc\nj\nq\n", ""}, fromPrevious);
    ASSERT_FALSE(result.verdict.decided.hint.empty());
    auto shrunk = std::make_shared<Shrunk>();
    shrunk->found = true;
    shrunk->lines = {"3\n", "a \n", "a\xE2\x80\x8B\n"};
    shrunk->session.input = "3\na \na\xE2\x80\x8B\n";
    shrunk->verdict = result.verdict;
    result.smallest = shrunk;
    RunContext context;
    context.program = context.command = "./mine";
    context.limits.cpuSeconds = 2;
    context.limits.memoryBytes = 0;
    std::ostringstream page;
    writeRunPage(page, context, {result});
    const std::string html = page.str();
    const std::size_t card = html.find("<article class=\"card\" id=\"card-1\"");
    ASSERT_NE(card, std::string::npos);
    EXPECT_LT(card, html.find("<nav aria-label=\"failed sessions\">"));
    EXPECT_LT(card, html.find("Checked on "));
    const std::string c = html.substr(card, html.find("</article>", card) - card);
    std::string sentence = htmlEscaped(result.verdict.decided.hint);
    sentence[0] = static_cast<char>(std::toupper(sentence[0]));
    EXPECT_NE(c.find("<p class=\"say\">" + sentence + "</p>"), std::string::npos) << c;
    EXPECT_NE(c.find("<th scope=\"row\">line " + std::to_string(result.verdict.shown.line) +
                     ", expected</th>"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("<mark>"), std::string::npos);
    EXPECT_NE(c.find("<code>a<span class=\"sp\">&#9251;</span></code>"), std::string::npos) << c;
    EXPECT_NE(c.find("<code>a\\u{200B}</code>"), std::string::npos) << c;
    EXPECT_NE(c.find("| ./mine</code></pre>"), std::string::npos) << c;
    EXPECT_NE(c.find("<a class=\"name\" href=\"#block-1\">seven</a>"), std::string::npos) << c;
    // The limits the runs had, never "none given".
    EXPECT_NE(html.find("Limits: CPU time 2.000 s a run"), std::string::npos);
    EXPECT_NE(html.find("memory not bounded"), std::string::npos);
    EXPECT_NE(html.find("no sandbox"), std::string::npos);
    EXPECT_EQ(html.find("none given"), std::string::npos);
    // A smallest input that shows the mistake only when typed says so under
    // its rerun, in the card and in its own section, and only there.
    EXPECT_EQ(html.find("class=\"typedonly\""), std::string::npos);
    shrunk->verdict.decided.onlyWhenTyped = true;
    std::ostringstream typed;
    writeRunPage(typed, context, {result});
    const std::string t = typed.str();
    const std::size_t typedCard = t.find("<article class=\"card\" id=\"card-1\"");
    EXPECT_NE(t.substr(typedCard, t.find("</article>", typedCard) - typedCard).find("class=\"typedonly\""),
              std::string::npos);
    const std::size_t section = t.find("<section class=\"smallest\"");
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(t.find("class=\"typedonly\"", section), std::string::npos);
}

// A run stopped where it stood, with no line that differs: its page shows
// what it wrote, up to there, with the lines' numbers.
TEST(HtmlReport, ARunStoppedAtTheTimeLimitShowsItsLastLines) {
    const Session session{"stopped", "10\ncat\nact\n", ""};
    const Expected expected = expectedFor(session, false);
    checker::Run run;
    run.outcome = RunOutcome::timedOut;
    run.stop = Stop::timeLimit;
    const std::size_t cut = expected.out.find("COLLISION");
    run.output.gotStart = cut;
    run.output.got = "COLLISION - act collides with cat\nprobing after";
    run.output.written = cut + run.output.got.size();
    SessionResult result;
    result.session = session;
    result.verdict = judge(session, expected, run, Limits{});
    ASSERT_EQ(result.verdict.outcome, Outcome::timeLimit);
    ASSERT_EQ(result.verdict.shown.line, 0u);
    result.recording = pageDetailFor(session, expected, run, result.verdict);
    const PageDetail* d = pageDetailOf(result.recording);
    ASSERT_TRUE(d && d->stopped);
    ASSERT_FALSE(d->stoppedLines.empty());
    EXPECT_EQ(d->stoppedLines.back().text, "probing after");
    EXPECT_EQ(d->gotBytes, run.output.written);
    const std::size_t lines = static_cast<std::size_t>(
        std::count(expected.out.begin(), expected.out.begin() + cut, '\n') + 2);
    EXPECT_EQ(d->stoppedLines.back().number, lines);
    EXPECT_EQ(d->gotLineCount, lines);
    const std::string html = runPage({result});
    EXPECT_NE(html.find("What the program wrote, up to where it stopped"), std::string::npos);
    EXPECT_NE(html.find("COLLISION - act collides with cat$"), std::string::npos);
    EXPECT_NE(html.find("(it was stopped here)"), std::string::npos);
}

TEST(HtmlText, VisibleWords) {
    struct Case {
        std::string in, shown;
    } cases[] = {
        {"a ", "a<span class=\"sp\">&#9251;</span>"},
        {"a\tb", "a\\tb"},
        {"\xC2\xA0", "\\u{00A0}"},          // no-break space
        {"x\xE2\x80\x8By", "x\\u{200B}y"},  // zero width space
        {"\xEF\xBB\xBF", "\\u{FEFF}"},      // byte-order mark
        {"\xF3\xA0\x80\x81", "\\u{E0001}"},  // a tag
        {"caf\xC3\xA9<", "caf\xC3\xA9&lt;"},
        {"\xC3", "\\xC3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(visibleWordHtml(c.in), c.shown);
    }
}

// A mistake that is only the kind of line where a difference is says so,
// and what differs for each student who makes it.
TEST(HtmlReport, AStatementOfTheClassSaysWhatDiffersPerStudent) {
    std::vector<StudentResult> students;
    for (const char* name : {"amy", "bob"}) {
        StudentResult s;
        s.name = name;
        s.maxScore = 1;
        SessionResult r;
        r.session.name = "one_bucket";
        r.verdict.outcome = Outcome::wrongOutput;
        r.verdict.decided.lineKind = LineKind::hashLine;
        r.verdict.decided.statementKey = "changed_hash_line_number";
        r.verdict.decided.statement = std::string("the hash line of turn 1 (\"a\") has ") +
                                      (name[0] == 'a' ? "3" : "4") + ", the reference's 0";
        s.results.push_back(r);
        s.mistakes = {mistakeOf(r.verdict)};
        students.push_back(s);
    }
    // The class counts what the alignment stated, never the kind of line.
    EXPECT_EQ(students[0].mistakes, std::vector<std::string>{"changed_hash_line_number"});
    std::ostringstream page;
    writeClassPage(page, students, {{"one_bucket", "", ""}});
    const std::string html = page.str();
    EXPECT_NE(html.find("<code>changed_hash_line_number</code>: " +
                        htmlEscaped(statementMeaning("changed_hash_line_number")) +
                        "; no known mistake reproduces it"),
              std::string::npos);
    EXPECT_NE(html.find(">amy</a> (<a href=\"students/amy/report.html#mistake-changed_hash_line_"
                        "number\">its block</a>: the hash line of turn 1 (&quot;a&quot;) has 3"),
              std::string::npos);
    EXPECT_NE(html.find("its block</a>: the hash line of turn 1 (&quot;a&quot;) has 4"),
              std::string::npos);
}

// A result kept from a run under other settings is named on the class
// page with the settings it was graded under; the others are not.
TEST(HtmlReport, TheClassPageNamesResultsKeptUnderOtherSettings) {
    std::vector<StudentResult> students(2);
    students[0].name = "amy";
    students[1].name = "bob";
    students[1].otherSettings = true;
    students[1].settings = "cpu 9 s, --entry app.py";
    std::ostringstream page;
    writeClassPage(page, students, {});
    const std::string html = page.str();
    EXPECT_NE(html.find("<li><a href=\"#student-bob\">bob</a>: cpu 9 s, --entry app.py</li>"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find("<a href=\"#student-amy\">amy</a>: "), std::string::npos);
    // The class was checked when its latest result was, not when the page
    // is written again from kept results.
    students[0].context.checkedOn = "2026-12-02 09:00 UTC";
    students[1].context.checkedOn = "2026-12-01 10:00 UTC";
    std::ostringstream dated;
    writeClassPage(dated, students, {});
    EXPECT_NE(dated.str().find("Checked on 2026-12-02 09:00 UTC by"), std::string::npos);
    students[1].otherSettings = false;
    std::ostringstream same;
    writeClassPage(same, students, {});
    EXPECT_EQ(same.str().find("other settings"), std::string::npos);
}

TEST(HtmlText, Escaping) {
    // `escaped` keeps tabs and line ends as they are; `visible` writes them as \t and $. There a
    // backslash and a dollar sign in the text get a backslash of their own, so they cannot be
    // mistaken for such a mark.
    struct Case {
        std::string in, escaped, visible;
    } cases[] = {
        {"<b>\x01", "&lt;b&gt;\\x01", "&lt;b&gt;\\x01"},
        {"a\tb\n", "a\tb\n", "a\\tb$"},
        {"\"&'", "&quot;&amp;&#39;", "&quot;&amp;&#39;"},
        {"\\$", "\\$", "\\\\\\$"},
        {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"caf\xc3", "caf\\xC3", "caf\\xC3"},                     // a character cut short
        {"\xff\xc3", "\\xFF\\xC3", "\\xFF\\xC3"},                // not UTF-8
        {"\xc2\x85", "\\xC2\\x85", "\\xC2\\x85"},                // a C1 control
        {"\xef\xbf\xbe", "\\xEF\\xBF\\xBE", "\\xEF\\xBF\\xBE"},  // a noncharacter
        {"\xe0\x80\xaf", "\\xE0\\x80\\xAF", "\\xE0\\x80\\xAF"},  // overlong
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(htmlEscaped(c.in), c.escaped);
        EXPECT_EQ(visibleHtml(c.in), c.visible);
    }
    // The slash is encoded as well, so a name with a slash in it stays a single part of the path.
    EXPECT_EQ(urlSegment("a b/c"), "a%20b%2Fc");
    // A hyphen starts an escape, so a hyphen in the text must be written as -2D; otherwise two
    // different names could give the same id.
    EXPECT_EQ(idSegment("a_b c-\xc3\xa9"), "a_b-20c-2D-C3-A9");
    EXPECT_EQ(withCommas(9999), "9,999");
    EXPECT_EQ(withCommas(0), "0");
    EXPECT_EQ(withCommas(1234567), "1,234,567");
    EXPECT_EQ(numberText(-1692), "-1,692");
    // The smallest value has no positive counterpart in 64 bits, so the digits cannot be made by
    // negating it as a signed number.
    EXPECT_EQ(numberText(INT64_MIN), "-9,223,372,036,854,775,808");
    EXPECT_EQ(counted(1, "bucket", "buckets"), "1 bucket");
    // The form of the word follows the number, and the number gets its commas.
    EXPECT_EQ(counted(1692, "bucket", "buckets"), "1,692 buckets");
}

TEST(HtmlText, utf8Cut) {
    // `size` is the most bytes wanted, `cut` the largest length up to it that splits no character.
    // In the fourth case 3 bytes would end inside the three-byte character that starts at 1, so
    // the cut goes back to 1.
    struct Case {
        std::string text;
        std::size_t size, cut;
    } cases[] = {
        {"ab", 5, 2},
        {"ab", 1, 1},
        {"\xc3\xa9", 1, 0},           // inside a character of two bytes
        {"a\xe2\x82\xac", 3, 1},      // inside one of three
        {"\xf0\x9f\x98\x80!", 4, 4},  // just after one of four
        {"\xff\xfe\xfd", 2, 2},       // bytes that are no character are cut anywhere
        {"", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utf8Cut(c.text, c.size), c.cut);
    }
}
