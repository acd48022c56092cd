/*
 * Writes three kinds of self-contained HTML page: a run, a student and a class. Each starts with
 * pageStart and ends with pageEnd, and the parts between stream straight to the output, so their
 * order in the code is their order on the page. writeRunBody takes the failures in blocks, and a
 * block's number, counted from 1, ties its card, its full section, its smallest input and the
 * table of failed sessions together by ids. The class page sorts pointers to the students by name,
 * and its grid rows carry data attributes that the embedded script sorts and filters by.
 */
#include "html/html_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>

#include "base/sha256.h"
#include "grading/class_mistakes.h"
#include "html/class_findings.h"
#include "html/html_text.h"
#include "html/page_detail.h"
#include "judge/shrink.h"

namespace checker {

namespace {

// How many of the lines typed before a difference are shown at once, and
// how many of the earlier ones fold away behind them.
const std::size_t typedShown = 8, typedFolded = 200;
// A typed line longer than this many bytes is cut.
const std::size_t typedCut = 60;

// Colour is never the only mark: every mark has a sign or a word too, and
// borders carry it on paper, where backgrounds are left out.
const char* const styleSheet = R"css(
:root { color-scheme: light dark; --fg: #111; --bg: #fff; --link: #0b3d91; --fail: #9b1111;
  --pass: #11631a; --meta: #333; --line: #666; --faint: #ddd; --diffbg: #fff6db; --failbg: #fdeaea;
  --prebg: #f4f4f4; --cardbg: #fbfbfb; }
@media screen and (prefers-color-scheme: dark) {
  :root { --fg: #ececec; --bg: #121212; --link: #9cc2ff; --fail: #ff9a90; --pass: #8fe08f;
    --meta: #c9c9c9; --line: #8a8a8a; --faint: #333; --diffbg: #3a3100; --failbg: #3d1515;
    --prebg: #1d1d1d; --cardbg: #1a1a1a; }
}
* { box-sizing: border-box; }
body { margin: 0 auto; padding: 1rem; max-width: 76rem; color: var(--fg); background: var(--bg);
  font: 16px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; }
code, pre, .text, .key { font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace;
  font-size: 0.9em; }
h1 { font-size: 1.5rem; margin: 0.2rem 0 0.5rem; overflow-wrap: anywhere; }
h2.lead { margin-top: 0.8rem; border-top: none; padding-top: 0; }
h2 { font-size: 1.25rem; margin: 2rem 0 0.5rem; padding-top: 0.5rem; border-top: 2px solid var(--line);
  overflow-wrap: anywhere; }
h3 { font-size: 1.05rem; margin: 1.2rem 0 0.4rem; }
p, li { overflow-wrap: break-word; }
/* Inputs, keys and names are never broken across lines: their boxes scroll. */
code, .name { white-space: pre; overflow-wrap: normal; }
pre code { white-space: inherit; }
h1 code, .meta code { white-space: pre-wrap; overflow-wrap: anywhere; }
.sp { color: var(--meta); }
.cardstitle { margin-top: 0.6rem; border-top: none; padding-top: 0; }
.card { border: 2px solid var(--line); border-left: 6px solid var(--fail); background: var(--cardbg);
  padding: 0.3rem 0.7rem 0.4rem; margin: 0 0 0.8rem; }
.card h3 { margin: 0.2rem 0 0.3rem; }
.card .say { font-size: 1.1em; font-weight: 600; margin: 0.3rem 0; }
.card .firstline { margin: 0.3rem 0; }
.first th { font-weight: normal; color: var(--meta); padding: 0.1rem 0.6rem 0.1rem 0; white-space: nowrap; }
.first td { padding: 0.1rem 0; }
.first code.line { white-space: pre; }
.card p { margin: 0.3rem 0; }
ol.inline { list-style: none; padding: 0; margin: 0.2rem 0; display: flex; flex-wrap: wrap; gap: 0.2rem 0.5rem; }
ol.inline li { counter-increment: none; }
ol.inline li code { border: 1px solid var(--line); padding: 0 0.25rem; }
.card pre.rerun { margin: 0.3rem 0; white-space: pre; overflow-wrap: normal; }
.card .shown a.name { white-space: nowrap; }
a { color: var(--link); }
.fail { color: var(--fail); }
.pass { color: var(--pass); }
.sign { font-weight: bold; }
.meta, .legend, .cut, .gaptext { color: var(--meta); font-size: 0.9em; }
.scroll { overflow-x: auto; max-width: 100%; }
.scroll:focus-visible { outline: 3px solid var(--link); outline-offset: 2px; }
table { border-collapse: collapse; }
th, td { text-align: left; vertical-align: top; }
.sessions td, .sessions th, .grades td, .grades th { border: 1px solid var(--line); padding: 0.25rem 0.5rem; }
.sessions { width: 100%; }
.transcript { width: 100%; min-width: 34rem; }
.transcript th, .transcript td { border: 1px solid var(--line); padding: 0.2rem 0.4rem; }
.transcript .n { width: 1%; text-align: right; white-space: nowrap; }
.transcript td.text, .transcript th.text { width: 50%; }
.transcript.one { min-width: 0; margin-bottom: 0.6rem; }
.transcript.one td.text { width: auto; }
.transcript th.text { font-family: inherit; font-size: 1em; }
.sessions td:first-child { white-space: nowrap; }
.transcript caption { text-align: left; font-weight: bold; padding: 0.2rem 0; }
.stacked { display: none; }
.transcript .text { white-space: pre-wrap; overflow-wrap: anywhere; }
.transcript .text code { white-space: inherit; }
.transcript tr.differs td { background: var(--diffbg); border-top: 2px solid var(--fg); border-bottom: 2px solid var(--fg); }
.transcript .ends { font-family: inherit; font-style: italic; color: var(--meta); }
mark { background: #ffd54a; color: #000; font-weight: bold; text-decoration: underline 2px;
  text-underline-offset: 3px; }
mark.missing { background: none; color: var(--fail); text-decoration: none; }
.tables { margin: 0.5rem 0; }
.buckets { table-layout: fixed; margin: 0 0 0.6rem; }
.buckets th.side { position: sticky; left: 0; z-index: 1; width: 7.5rem; min-width: 7.5rem;
  max-width: 7.5rem;
  background: var(--bg); border: 1px solid var(--line); border-right: 3px solid var(--line); padding: 0.3rem; }
.buckets td { width: 5.5rem; min-width: 5.5rem; max-width: 5.5rem; border: 1px solid var(--line);
  padding: 0.25rem; text-align: center; }
.buckets .index { display: block; font-size: 0.8em; color: var(--meta); }
.buckets .key { display: block; min-height: 1.4em; font-weight: bold; overflow-wrap: anywhere; }
.buckets .free, .buckets .unlisted { font-family: inherit; font-weight: normal; font-style: italic; color: var(--meta); }
.buckets .mark { display: block; font-size: 0.78em; }
.buckets td.differs { border: 3px dashed var(--fail); background: var(--failbg); }
.buckets td.differs .index { color: var(--fail); font-weight: bold; }
.buckets td.took { outline: 3px solid var(--link); outline-offset: -6px; }
.buckets .mark.took { color: var(--link); font-weight: bold; }
.buckets td.gap { background: repeating-linear-gradient(135deg, var(--bg), var(--bg) 6px, var(--faint) 6px, var(--faint) 12px); }
.buckets td.entry .index { font-style: italic; }
.where { margin: 0.4rem 0; }
.strip { display: flex; height: 0.9rem; border: 1px solid var(--line); max-width: 40rem; }
.strip span { flex: 1; border-right: 1px solid var(--faint); }
.strip span:last-child { border-right: none; }
.strip span.hit { background: var(--fail); }
.strip span.here { background: var(--link); }
/* The strip draws by its colours: keep them on paper. */
.strip span { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.stripends { display: flex; justify-content: space-between; max-width: 40rem; font-size: 0.8em; color: var(--meta); }
details.window { margin: 0.5rem 0; }
details.window summary { cursor: pointer; }
.trace li, .sides li { margin: 0.2rem 0; }
ol.typed { padding-left: 4.5em; }
pre { background: var(--prebg); border: 1px solid var(--line); padding: 0.5rem; overflow-x: auto;
  white-space: pre-wrap; overflow-wrap: break-word; }
pre.rerun { white-space: pre; overflow-wrap: normal; }
.scroll > pre { overflow: visible; }
.hint { border-left: 4px solid var(--link); padding-left: 0.6rem; }
.grid { max-height: 85vh; overflow: auto; }
/* Separate borders: a sticky cell of a collapsed table leaves its borders
   behind and lets what scrolls under it show through. */
.grades { border-collapse: separate; border-spacing: 0; }
.grades td, .grades th { border-width: 0 1px 1px 0; }
.grades tr > :first-child { border-left-width: 1px; }
.grades thead th { border-top-width: 1px; }
.grades thead th { position: sticky; top: 0; z-index: 2; background: var(--bg); box-shadow: inset 0 -2px var(--line); }
.grades th.student { position: sticky; left: 0; z-index: 1; background: var(--bg); box-shadow: inset -2px 0 var(--line); }
.grades thead th.student { z-index: 3; }
.grades tbody th.student { font-weight: normal; }
.printonly { display: none; }
.counts { columns: 20rem; padding-left: 1.2rem; }
.counts li { break-inside: avoid; }
.grades th.session { vertical-align: bottom; padding: 0.4rem 0.2rem; }
.grades th.session span { writing-mode: vertical-rl; transform: rotate(180deg); white-space: nowrap;
  font-weight: normal; font-size: 0.85em; display: inline-block; max-height: 9rem; overflow: hidden;
  text-overflow: ellipsis; }
.grades td.outcome { font-size: 0.8em; text-align: center; min-width: 3.5rem; }
.grades td.outcome.fail { background: var(--failbg); }
.grades td.notrun { text-align: left; }
.grades td.mistakes { min-width: 12rem; }
.grades .score { white-space: nowrap; text-align: right; }
.grades tbody tr:target th, .grades tbody tr:target td { outline: 3px solid var(--link); outline-offset: -3px; }
.grades tbody tr:nth-child(even) td, .grades tbody tr:nth-child(even) th.student { background-color: var(--prebg); }
.grades tbody tr:nth-child(even) td.outcome.fail { background: var(--failbg); }
.skip { margin: 0 0 0.3rem; }
.controls { display: flex; flex-wrap: wrap; gap: 0.4rem 1rem; align-items: center; margin: 0.4rem 0; }
.controls[hidden] { display: none; }
select { font: inherit; }
@media (max-width: 40rem) {
  body { padding: 0.5rem; font-size: 15px; }
  .wide { display: none; }
  .stacked { display: block; }
  /* A phone wraps a side's buckets into rows, so that every cell drawn,
     the one taken too, is in view without scrolling sideways. */
  .buckets, .buckets tbody { display: block; }
  .buckets tr { display: flex; flex-wrap: wrap; }
  .buckets th.side { position: static; width: 100%; min-width: 0; max-width: none; font-size: 0.9em;
    border-right: 1px solid var(--line); }
  .grades th.student { min-width: 7rem; max-width: 10rem; overflow-wrap: break-word; }
  .buckets td { width: 4.4rem; min-width: 4.4rem; max-width: 4.4rem; font-size: 0.9em; }
}
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; }
  a { color: inherit; text-decoration: none; }
  .scroll { overflow: visible; }
  .transcript { min-width: 0; }
  .buckets, .buckets tbody { display: block; }
  .buckets tr { display: flex; flex-wrap: wrap; }
  .buckets th.side { position: static; width: 100%; border-right: 1px solid var(--line); }
  .grades th.student, .grades thead th { position: static; box-shadow: none; }
  .grid { max-height: none; overflow: visible; }
  .screenonly, .controls { display: none; }
  .printonly { display: block; }
  .grades.print { table-layout: fixed; width: 100%; font-size: 9pt; border-collapse: collapse; }
  .grades.print th, .grades.print td { white-space: nowrap; overflow: hidden; text-overflow: ellipsis;
    padding: 0.05rem 0.3rem; border: 1px solid #888; }
  .grades.print th:nth-child(1) { width: 30%; }
  .grades.print th:nth-child(2) { width: 10%; }
  .grades.print th:nth-child(3) { width: 13%; }
  .findings li { margin: 0; }
  .stacked { display: none; }
  .wide { display: block; }
  h2, h3 { break-after: avoid; }
  tr, td.bucket { break-inside: avoid; }
}
)css";

// The page's head. Its policy lets the browser fetch nothing and run no
// script but the one whose SHA-256 is `scriptHash`, should anything a program
// wrote ever get past the escaping. A digest, unlike a nonce, keeps the page
// the same bytes each time it is written.
void pageStart(std::ostream& out, const std::string& title, const std::string& scriptHash = "") {
    // The hash covers the exact text of the script element, so the script must be written byte for
    // byte as it was hashed; with one newline added inside the element the browser refuses to run
    // it. With no hash the policy allows no script at all. Styles are inline, which is why the
    // policy has to permit them.
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'; script-src "
        << (scriptHash.empty() ? std::string("'none'") : "'sha256-" + scriptHash + "'")
        << "; base-uri 'none'; form-action 'none'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>"
        << htmlEscaped(title) << "</title>\n<style>" << styleSheet << "</style>\n</head>\n<body>\n";
}

// scripted has to match the page: it is true for the class page, which passed a hash to pageStart,
// and only changes what the footer says.
void pageEnd(std::ostream& out, bool scripted = false) {
    out << "<footer><p class=\"meta\">Made by hashtable-check " HASHTABLE_VERSION ". The page "
        << (scripted ? "fetches nothing; its one short script only sorts and filters the rows, "
                       "and the page reads whole without it."
                     : "needs no script and fetches nothing.")
        << "</p></footer>\n</body>\n</html>\n";
}

// Now, in UTC, to the minute: the date of the run whose page is written.

// The bounds every run had, from the limits the runs were given, and the
// sandbox they ran in: never "none" where a bound was set.
std::string limitsHtml(const Limits& l, const std::string& sandbox, bool sandboxed) {
    // Builds HTML, not plain text: the multiplication signs are entities, so the result must not
    // be escaped again, while the sandbox text is escaped here. A memory bound of 0 stands for no
    // bound and is said in words.
    std::string html = "CPU time " + secondsText(l.cpuSeconds) +
                       " s a run (more for a transcript past " +
                       withCommas(static_cast<std::uint64_t>(l.mibPerCpuLimit)) +
                       " MiB), wall time " + secondsText(l.wallFactor) + " &times; the CPU time + " +
                       secondsText(l.wallExtraSeconds) + " s; memory " +
                       (l.memoryBytes == 0 ? std::string("not bounded") : sizeText(l.memoryBytes)) +
                       "; output before a difference at most " + withCommas(l.outputCapFactor) +
                       " &times; the reference's transcript + " + sizeText(l.outputCapExtraBytes) +
                       "; standard error kept: its first " + sizeText(l.errorsKept) + "; ";
    // Three cases: a sandbox, described with its process, file and /tmp bounds; no sandbox but a
    // text to show, which is printed alone; and neither, where the page says that the program ran
    // with the user's own rights.
    if (sandboxed)
        html += "in a sandbox: " + htmlEscaped(sandbox) + ", at most " +
                withCommas(static_cast<std::uint64_t>(l.processes)) +
                " processes, files of at most " + sizeText(l.fileBytes) + ", a private /tmp of " +
                sizeText(l.tmpBytes);
    else if (!sandbox.empty())
        html += htmlEscaped(sandbox);
    else
        html += "no sandbox: the program ran with the rights of the user who checked it";
    return html;
}

// The line every page has under its title: when, by which version, within
// which limits.
void writeRunLine(std::ostream& out, const RunContext& context) {
    // context.limitsLine is what limitsHtml prints as the sandbox's description, or as the whole
    // remark when the run was not sandboxed. An empty checkedOn leaves the date out and the
    // sentence still reads.
    out << "<p class=\"meta\">Checked"
        << (context.checkedOn.empty() ? "" : " on " + htmlEscaped(context.checkedOn))
        << " by hashtable-check " HASHTABLE_VERSION
        << ". Limits: " << limitsHtml(context.limits, context.limitsLine, context.sandboxed)
        << ".</p>\n";
}

// A box that scrolls sideways: keyboard users reach it by Tab, and its label
// says what it holds; a label names one box of the page only.
std::string scrollOpen(const std::string& label, const char* more = "") {
    // Opens a section that the caller must close. more is appended to the class attribute as it
    // stands, so it has to begin with a space, as " wide" and " tables" do.
    return std::string("<section class=\"scroll") + more + "\" tabindex=\"0\" aria-label=\"" +
           htmlEscaped(label) + "\">";
}

// The outcome with its sign; `narrow` lets it break after its underscore.
std::string outcomeHtml(Outcome outcome, bool narrow = false) {
    const bool passed = outcome == Outcome::passed;
    std::string name = outcomeName(outcome);
    // A break opportunity goes in after the first underscore, so wrong_output can wrap after
    // "wrong_" in a narrow column. From here on the name is HTML and must not be escaped.
    if (narrow && name.find('_') != std::string::npos) name.insert(name.find('_') + 1, "<wbr>");
    return std::string("<span class=\"") + (passed ? "pass" : "fail") + "\"><span class=\"sign\">" +
           (passed ? "&#10003;" : "&#10007;") + "</span> " + name + "</span>";
}

// Spaces at the ends of marked bytes as a sign, since a marked space there
// would show only by its colour; spaces between other bytes stay.
std::string markedSpaces(const std::string& html) {
    // For "  a " the size is 4, first is 2 and so lead is 2, the last other character is at 2 and
    // so trail is 4 - 1 - 2 = 1: two signs, the a, one sign. With nothing but spaces lead takes
    // the whole text and trail stays 0, or each space would be shown twice.
    const std::size_t first = html.find_first_not_of(' ');
    const std::size_t lead = first == std::string::npos ? html.size() : first;
    const std::size_t trail =
        first == std::string::npos ? 0 : html.size() - 1 - html.find_last_not_of(' ');
    std::string out;
    for (std::size_t i = 0; i < lead; ++i) out += "&#9251;";
    out += html.substr(lead, html.size() - lead - trail);
    for (std::size_t i = 0; i < trail; ++i) out += "&#9251;";
    return out;
}

// line.text may be a window into a longer line: from is where it starts and size the length of the
// whole line. markFrom and markTo count from the start of the window and must lie within it, since
// substr throws past the end.
std::string lineHtml(const TranscriptLine& line) {
    std::string html;
    if (line.from > 0) html += "<span class=\"cut\">&hellip;</span>";
    const std::string_view text = line.text;
    if (line.differs) {
        html += visibleHtml(text.substr(0, line.markFrom));
        // An empty range means that this side lacks bytes the other has; there is nothing to
        // highlight, so a sign marks the place.
        if (line.markFrom == line.markTo)
            html += "<mark class=\"missing\">&#8248;</mark>";
        else
            html +=
                "<mark>" +
                markedSpaces(visibleHtml(text.substr(line.markFrom, line.markTo - line.markFrom))) +
                "</mark>";
        html += visibleHtml(text.substr(line.markTo));
    } else {
        html += visibleHtml(text);
    }
    // Says which bytes are shown when the window leaves some out at either end: from 100 with 50
    // bytes of text in a line of 400 reads bytes 101 to 150 of 400. The range counts from 1 and
    // includes both ends.
    if (line.from > 0 || line.from + line.text.size() < line.size) {
        html += "<span class=\"cut\">&hellip; (bytes " + withCommas(line.from + 1) + " to " +
                withCommas(line.from + line.text.size()) + " of " + withCommas(line.size) +
                ")</span>";
    }
    return html;
}

std::string numberCell(const TranscriptLine& line) {
    return std::string("<td class=\"n\">") +
           (line.differs ? "<span class=\"sign\" title=\"differs\">&ne;</span> " : "") +
           withCommas(line.number) + "</td>";
}

// One side's lines as a table of their own, for narrow screens.
void writeOneSide(std::ostream& out, const std::string& session, const char* caption,
                  const std::vector<TranscriptLine>& lines, const char* ends, bool endsShown) {
    // The caption also goes into the label of the scrolling box; with the session in front it sets
    // the two sides of one session apart.
    out << scrollOpen(session + ": " + caption) << "<table class=\"transcript one\"><caption>"
        << caption
        << "</caption>\n<thead><tr><th class=\"n\" scope=\"col\">line</th><th class=\"text\" "
           "scope=\"col\">text</th></tr></thead>\n<tbody>\n";
    for (const TranscriptLine& line : lines)
        out << "<tr" << (line.differs ? " class=\"differs\"" : "") << ">" << numberCell(line)
            << "<td class=\"text\">" << lineHtml(line) << "</td></tr>\n";
    // The caller sets endsShown for the side with fewer lines than the other, where the missing
    // rows need an explanation.
    if (endsShown)
        out << "<tr><td class=\"n\"></td><td class=\"text\"><span class=\"ends\">" << ends
            << "</span></td></tr>\n";
    out << "</tbody></table></section>\n";
}

// Shared by the wide table and the narrow ones, so that both layouts say the same where a side
// runs out.
const char* const referenceEnds = "(the reference's output ends here)";
const char* const programEnds = "(its output ends here)";

// Both sides line by line in one table, for wide screens and paper.
void writeSideBySide(std::ostream& out, const std::string& session, const PageDetail& d) {
    out << scrollOpen(session + ": the two transcripts side by side", " wide")
        << "<table class=\"transcript\">\n<thead><tr><th class=\"n\" scope=\"col\">line</th>"
           "<th class=\"text\" scope=\"col\">expected (the reference)</th><th class=\"text\" "
           "scope=\"col\">got (the program)</th></tr></thead>\n<tbody>\n";
    // The longer side sets the number of rows. In each of them at least one side has a line, so g
    // can be read where e is null.
    const std::size_t rows = std::max(d.expectedLines.size(), d.gotLines.size());
    bool gotEndShown = false, expectedEndShown = false;
    for (std::size_t i = 0; i < rows; ++i) {
        const TranscriptLine* e = i < d.expectedLines.size() ? &d.expectedLines[i] : nullptr;
        const TranscriptLine* g = i < d.gotLines.size() ? &d.gotLines[i] : nullptr;
        // A copy, because its differs flag is widened to the whole row: the row is marked when
        // either side differs. The number shown is the reference's where it has a line there, else
        // the program's.
        TranscriptLine number = e ? *e : *g;
        number.differs = (e && e->differs) || (g && g->differs);
        out << "<tr" << (number.differs ? " class=\"differs\"" : "") << ">" << numberCell(number);
        // A side that has run out explains itself once and then leaves blank cells: with 5
        // expected lines and 3 from the program, row 4 says that its output ends here and row 5 is
        // empty. endShown is a flag per side, so the calls for the two columns do not affect each
        // other.
        auto cell = [&](const TranscriptLine* line, bool& endShown, const char* ends) {
            if (line) {
                out << "<td class=\"text\">" << lineHtml(*line) << "</td>";
            } else if (!endShown) {
                out << "<td class=\"text\"><span class=\"ends\">" << ends << "</span></td>";
                endShown = true;
            } else {
                out << "<td class=\"text\"></td>";
            }
        };
        cell(e, expectedEndShown, referenceEnds);
        cell(g, gotEndShown, programEnds);
        out << "</tr>\n";
    }
    out << "</tbody></table></section>\n";
}

// `session` names the session in the labels of the scrolling boxes.
void writeTranscripts(std::ostream& out, const Verdict& v, const PageDetail& d,
                      const std::string& session) {
    out << "<h3>Line " << withCommas(v.shown.line) << " of the transcript";
    if (v.decided.lineKind != LineKind::none) out << ", in " << lineKindWords(v.decided.lineKind);
    // d.column counts bytes from 0, the page from 1.
    out << "</h3>\n<p>The first difference is at byte " << withCommas(d.column + 1)
        << " of the line.</p>\n";
    // Both layouts are written into the page and the style sheet shows one of them: the wide one
    // on large screens and on paper, the stacked one on screens up to 40rem.
    writeSideBySide(out, session, d);
    const std::size_t rows = std::max(d.expectedLines.size(), d.gotLines.size());
    out << "<div class=\"stacked\">\n";
    // A side gets the closing row only if it is shorter than the other, the same rule by which the
    // wide table shows its note.
    writeOneSide(out, session, "expected (the reference)", d.expectedLines, referenceEnds,
                 d.expectedLines.size() < rows);
    writeOneSide(out, session, "got (the program)", d.gotLines, programEnds,
                 d.gotLines.size() < rows);
    out << "</div>\n";
    // The cases are tried in order, so a program that waits for input is reported as waiting even
    // if programEnded is set too.
    if (d.gotEnds)
        out << "<p class=\"meta\">The program's output ends within these lines: "
            << (d.gotWaits       ? "there it waits for input."
                : d.programEnded ? "the program ended there."
                                 : "nothing more was read of it.")
            << "</p>\n";
    out << "<p class=\"legend\"><mark>Marked</mark>: the bytes that differ, a space at their ends "
           "as &#9251;; <mark class=\"missing\">&#8248;</mark> where the other side has bytes "
           "that this one lacks. "
        << htmlEscaped(pageLegend) << "</p>\n";
}

// The verdict's own two lines, for a failure without the page's detail.
void writeVerdictLines(std::ostream& out, const Verdict& v) {
    // Lines count from 1, so 0 stands for no differing line, and nothing is written then.
    if (v.shown.line == 0) return;
    out << "<h3>Line " << withCommas(v.shown.line) << " of the transcript";
    if (v.decided.lineKind != LineKind::none) out << ", in " << lineKindWords(v.decided.lineKind);
    // The two labels and the blank start of the third line are each 10 characters wide, so adding
    // caret spaces puts the sign below the differing character. Changing one width means changing
    // the other two. Escaping does not disturb this, as an entity takes one character on the page.
    out << "</h3>\n<pre class=\"text\">expected: " << htmlEscaped(v.shown.expected)
        << "\ngot:      " << htmlEscaped(v.shown.got) << "\n          "
        << std::string(v.shown.caret, ' ') << "^</pre>\n<p class=\"legend\">"
        << htmlEscaped(visibleLegend) << "</p>\n";
}

// A run that stopped with no line that differs: what it wrote up to there.
void writeStopped(std::ostream& out, const Verdict& v, const PageDetail& d,
                  const std::string& session) {
    out << "<h3>What the program wrote, up to where it stopped</h3>\n";
    if (d.stoppedLines.empty()) {
        out << "<p>Nothing: its output is empty.</p>\n";
        return;
    }
    // The counts are of the whole output, while stoppedLines may be just its tail. With 900 lines
    // written and 20 kept the sentence ends in "its last 20 lines:"; when all are kept it ends in
    // the colon alone.
    out << "<p>" << counted(d.gotBytes, "byte", "bytes") << " in "
        << counted(d.gotLineCount, "line", "lines") << (v.outcome == Outcome::timeLimit
                                                            ? ", then the time limit stopped it"
                                                            : "")
        << (d.stoppedLines.size() < d.gotLineCount ? "; its last " +
                                                          counted(d.stoppedLines.size(), "line", "lines") +
                                                          ":"
                                                    : ":")
        << "</p>\n"
        << scrollOpen(session + ": the program's last lines")
        << "<table class=\"transcript one\"><thead><tr><th class=\"n\" scope=\"col\">line</th>"
           "<th class=\"text\" scope=\"col\">got (the program)</th></tr></thead>\n<tbody>\n";
    for (const TranscriptLine& line : d.stoppedLines)
        out << "<tr>" << numberCell(line) << "<td class=\"text\">" << lineHtml(line)
            << "</td></tr>\n";
    // The last row tells an end of the program's own from a stop by the checker.
    out << "<tr><td class=\"n\"></td><td class=\"text\"><span class=\"ends\">"
        << (d.programEnded ? "(it ended here)" : "(it was stopped here)")
        << "</span></td></tr>\n</tbody></table></section>\n<p class=\"legend\">"
        << htmlEscaped(pageLegend) << "</p>\n";
}

std::string keyHtml(const BucketView& view) {
    // The order matters: a bucket the listing does not mention is unknown, not empty, so listed is
    // tested before the size. A listed bucket with a key of 0 bytes is free.
    if (!view.listed) return "<span class=\"key unlisted\">not listed</span>";
    if (view.keySize == 0) return "<span class=\"key free\">free</span>";
    std::string html = "<code class=\"key\">" + visibleWordHtml(view.key);
    // view.key may hold only the start of the key; keySize is the full length, so a difference
    // between the two tells that it was cut.
    if (view.keySize > view.key.size())
        html += "&hellip;<span class=\"cut\"> (" + withCommas(view.keySize) + " bytes)</span>";
    return html + "</code>";
}

void writeBucket(std::ostream& out, const BucketColumn& column, const BucketView& view) {
    // A gap stands for a run of buckets, both ends included: 10 to 14 gives 14 - 10 + 1 = 5 not
    // drawn. It has no single bucket to show, so view is not used and the function returns.
    if (column.gap) {
        out << "<td class=\"gap\" data-first=\"" << column.first << "\" data-last=\"" << column.last
            << "\"><span class=\"index\">" << withCommas(column.first) << "&ndash;"
            << withCommas(column.last) << "</span><span class=\"gaptext\">&hellip; "
            << withCommas(static_cast<std::uint64_t>(column.last - column.first + 1))
            << " not drawn</span></td>";
        return;
    }
    // The state goes into classes for the style sheet and again into words and signs below.
    // data-bucket holds the plain number, without the formatting of the visible one.
    out << "<td class=\"bucket" << (column.differs ? " differs" : "") << (view.home ? " home" : "")
        << (view.taken ? " took" : "") << (view.timesProbed ? " probed" : "") << "\" data-bucket=\""
        << column.first << "\"><span class=\"index\">" << (column.differs ? "&ne; " : "")
        << withCommas(column.first) << "</span>" << keyHtml(view);
    if (view.home) out << "<span class=\"mark home\">&#8962; home</span>";
    // probes holds collision numbers that fell on this bucket, perhaps not all of them;
    // timesProbed is the full count. The numbers 1 and 8 with a count of 40 read "probes 1, 8", an
    // ellipsis and the 40 in parentheses.
    if (view.timesProbed > 0) {
        out << "<span class=\"mark probe\">probe";
        if (view.probes.size() > 1) out << "s";
        for (std::size_t i = 0; i < view.probes.size(); ++i)
            out << (i ? ", " : " ") << withCommas(view.probes[i]);
        if (view.timesProbed > view.probes.size())
            out << " &hellip; (" << withCommas(view.timesProbed) << "&times;)";
        out << "</span>";
    }
    if (view.taken) out << "<span class=\"mark took\">&#10003; took</span>";
    out << "</td>";
}

std::string bucketWords(std::int64_t bucket) {
    // A negative bucket stands for none; the test comes before the cast, which would turn -1 into
    // a huge number.
    return bucket < 0 ? std::string("none") : withCommas(static_cast<std::uint64_t>(bucket));
}

// `placed`: the side's listing can be read as the table's buckets.
void writeSide(std::ostream& out, const char* who, const TurnSide& side, bool placed) {
    out << "<li><strong>" << who << "</strong>: ";
    // Without the turn in its output a side has no home, probes or bucket to report, so the rest
    // is skipped.
    if (!side.seen) {
        out << "its output does not reach this turn.</li>\n";
        return;
    }
    // placed is tested before taken: where the listing cannot be matched to buckets, taken says
    // nothing about where the word went, and a negative value must not be read as "took no
    // bucket".
    out << "home bucket " << (side.homeKnown ? numberText(side.home) : std::string("unknown"))
        << "; " << counted(side.trace.count, "probe", "probes")
        << (!placed          ? "; where it stored the word its listing does not say."
            : side.taken < 0 ? "; took no bucket."
                             : "; took bucket " + bucketWords(side.taken) + ".");
    if (!side.note.empty()) out << " " << htmlEscaped(side.note);
    out << "</li>\n";
}

// One side's row of buckets; `label` names the side.
void writeBucketRow(std::ostream& out, const char* side, const char* label,
                    const std::vector<BucketColumn>& columns, BucketView BucketColumn::*view) {
    // view is a pointer to a member of BucketColumn, which lets one function draw either side.
    // Both rows walk the same columns, so a bucket stands at the same place in each and the two
    // can be compared downwards.
    out << "<table class=\"buckets\" data-side=\"" << side << "\"><tbody><tr>"
        << "<th class=\"side\" scope=\"row\">" << label << "</th>";
    for (const BucketColumn& column : columns) writeBucket(out, column, column.*view);
    out << "</tr></tbody></table>\n";
}

// A listing that cannot be read as the table's buckets: its first entries
// in the order listed, numbered as entries, never as buckets.
void writeEntryRow(std::ostream& out, const PageDetail& d) {
    out << "<table class=\"buckets\" data-side=\"got-entries\"><tbody><tr>"
        << "<th class=\"side\" scope=\"row\">the program, as listed</th>";
    // Entries are numbered from 1 by their place in the list. gotEntries may hold fewer than the
    // listing had, and listedKeys gives the total for the cell that says how many are left.
    for (std::size_t i = 0; i < d.gotEntries.size(); ++i)
        out << "<td class=\"entry\"><span class=\"index\">entry " << withCommas(i + 1) << "</span>"
            << keyHtml(d.gotEntries[i]) << "</td>";
    if (d.got.listedKeys > d.gotEntries.size())
        out << "<td class=\"gap\"><span class=\"gaptext\">&hellip; "
            << counted(d.got.listedKeys - d.gotEntries.size(), "more entry", "more entries")
            << "</span></td>";
    if (d.gotEntries.empty()) out << "<td class=\"entry\">no entries</td>";
    out << "</tr></tbody></table>\n";
}

void writeBucketRows(std::ostream& out, const PageDetail& d,
                     const std::vector<BucketColumn>& columns, const std::string& label) {
    out << scrollOpen(label, " tables") << "\n";
    writeBucketRow(out, "expected", "the reference", columns, &BucketColumn::expected);
    // The program's row depends on its listing: by bucket where it could be placed, in listed
    // order where it could be read but not placed, and not at all where it was unreadable, leaving
    // the reference's row alone.
    if (d.gotPlaced)
        writeBucketRow(out, "got", "the program", columns, &BucketColumn::got);
    else if (d.gotUnreadable.empty())
        writeEntryRow(out, d);
    out << "</section>\n";
}

// Where the first view of a large table lies in 0 to M - 1: a sentence and
// a strip of twenty parts, those with a differing bucket drawn in red.
void writeWhere(std::ostream& out, const PageDetail& d) {
    // Needs a focus with at least one column and an M above 0: the ends are read from the focus
    // and the strip divides by M. writeTables calls this only with a non-empty focus.
    const std::int64_t first = d.focus.front().first, last = d.focus.back().last;
    out << "<p class=\"where\">Drawn first: buckets " << numberText(first) << " to "
        << numberText(last) << " of 0 to " << numberText(d.M - 1) << ", around the first "
        << (d.differingBuckets == 1 ? "bucket that differs" : "buckets that differ")
        << ". On the strip, the whole table in twenty parts: blue where these lie, red where "
           "other buckets differ.</p>\n";
    // A bucket b belongs to part b * 20 / M, rounded down, which stays below 20 for b up to M - 1.
    // With M = 1000, bucket 730 falls in part 14. In a table of fewer than 20 buckets some parts
    // have no bucket of their own.
    const std::int64_t parts = 20;
    std::vector<const char*> marks(parts, "");
    for (const BucketColumn& column : d.columns)
        if (column.differs) marks[column.first * parts / d.M] = " class=\"hit\"";
    // This runs after the red marks and overwrites them where the two meet, so a part in view is
    // blue even when it holds differing buckets. Buckets 480 to 495 of 1000 give 9 to 9, one part.
    for (std::int64_t p = first * parts / d.M; p <= last * parts / d.M; ++p)
        marks[p] = " class=\"here\"";
    out << "<div class=\"strip\" aria-hidden=\"true\">";
    for (const char* mark : marks) out << "<span" << mark << "></span>";
    out << "</div><div class=\"stripends\" aria-hidden=\"true\"><span>0</span><span>"
        << numberText(d.M - 1) << "</span></div>\n";
}

// `id` is the heading's, for links to the drawing.
void writeTables(std::ostream& out, const PageDetail& d, const std::string& session,
                 const std::string& id) {
    // The id must be unique on the page: a block passes table-N and its smallest input
    // smallest-table-N.
    out << "<h3 id=\"" << id << "\">The table after turn " << withCommas(d.turn)
        << ": the word <code>" << visibleWordHtml(d.expected.word) << "</code></h3>\n";
    const bool gaps = std::any_of(d.columns.begin(), d.columns.end(),
                                  [](const BucketColumn& c) { return c.gap; });
    out << "<p>M = " << counted(static_cast<std::uint64_t>(d.M), "bucket", "buckets");
    if (gaps)
        out << "; the buckets around those that matter are drawn, and the gaps say how many are "
               "left out";
    out << ". ";
    // The first case that holds is said. A turn that could not be read or placed comes before the
    // count of differing buckets, because without the program's table that count has nothing to
    // compare, and a 0 there must not read as "the same keys".
    if (!d.gotUnreadable.empty())
        out << "<span class=\"fail\"><span class=\"sign\">&ne;</span> Only the reference's "
               "table is drawn: the program's turn is shown as text above.</span>";
    else if (!d.gotPlaced)
        out << "<span class=\"fail\"><span class=\"sign\">&ne;</span> The program's listing has "
            << counted(d.got.listedKeys, "entry", "entries") << " for "
            << counted(static_cast<std::uint64_t>(d.M), "bucket", "buckets")
            << ": its entries are drawn in the order listed.</span>";
    else if (d.differingBuckets == 0)
        out << "The two tables hold the same keys.";
    else
        out << "<span class=\"fail\"><span class=\"sign\">&ne;</span> "
            << counted(d.differingBuckets, "bucket differs", "buckets differ") << ".</span>";
    out << "</p>\n<ul class=\"sides\">\n";
    writeSide(out, "The reference", d.expected, true);
    writeSide(out, "The program", d.got, d.gotPlaced);
    out << "</ul>\n";
    const std::string whole = session + ": the table after turn " + withCommas(d.turn);
    // With no focus the table is drawn once, whole. Otherwise the part around the difference comes
    // first and the whole is folded away, and the two boxes get labels of their own because a
    // label names one box of the page.
    if (d.focus.empty()) {
        writeBucketRows(out, d, d.columns, whole);
    } else {
        writeWhere(out, d);
        writeBucketRows(out, d, d.focus, session + ": the buckets around the difference");
        // Counts the columns that are single buckets; a gap's buckets are counted in the gap's own
        // cell.
        out << "<details class=\"window\"><summary>All the buckets drawn ("
            << counted(static_cast<std::uint64_t>(
                           std::count_if(d.columns.begin(), d.columns.end(),
                                         [](const BucketColumn& c) { return !c.gap; })),
                       "bucket", "buckets")
            << ", the gaps between them counted)</summary>\n";
        writeBucketRows(out, d, d.columns, whole);
        out << "</details>\n";
    }
    out << "<p class=\"legend\">&#8962; home: the bucket the hash line names; probe n: the "
           "bucket of the probe line that writes collision n, (home + 5n mod M) mod M, measured "
           "from the home bucket, in the order the lines are written; &#10003; took: where the "
           "word was stored "
           "(the program's from its listing); &ne; and a dashed border: the two tables hold "
           "different keys there.</p>\n";
}

std::string numberList(const std::vector<std::int64_t>& values, std::uint64_t count,
                       std::int64_t last) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + numberText(values[i]);
    // values is the start of a list of count numbers, and last is its end: 5, 10, 15 out of 40
    // with last 200 gives 5, 10, 15, an ellipsis and 200. When the list is complete, last is not
    // used.
    if (count > values.size()) text += ", &hellip;, " + numberText(last);
    return text;
}

void writeTrace(std::ostream& out, const char* who, const ProbeTrace& trace, bool measured) {
    out << "<li><strong>" << who << "</strong>: ";
    // No probes means no line numbers or offsets to give, so the sentence ends here.
    if (trace.count == 0) {
        out << "no probes.</li>\n";
        return;
    }
    out << withCommas(trace.count) << (trace.count == 1 ? " probe" : " probes");
    out << " (line" << (trace.count == 1 ? " " : "s ") << withCommas(trace.firstLine);
    if (trace.count > 1) out << " to " << withCommas(trace.lastLine);
    // A negative number means that the line gave none, so a range needs both ends.
    const bool numbered = trace.firstNumber >= 0 && trace.lastNumber >= 0;
    // Checks that the collision numbers account for the probes: 1 to 3 with 3 probes gives 3 - 1 +
    // 1 = 3 and is written as a range, while 1 to 1 with 3 probes gives 1 and is reported as what
    // the lines say. A last number below the first wraps round in the unsigned sum and lands in
    // this branch too.
    if (numbered && trace.count > 1 &&
        static_cast<std::uint64_t>(trace.lastNumber - trace.firstNumber) + 1 != trace.count)
        // Its lines do not count its probes: say what they say, not a range.
        out << ", its first line says collision " << numberText(trace.firstNumber)
            << " and its last collision " << numberText(trace.lastNumber);
    else if (numbered && trace.count > 1)
        out << ", collision " << numberText(trace.firstNumber) << " to "
            << numberText(trace.lastNumber);
    else if (trace.firstNumber >= 0)
        out << ", collision " << numberText(trace.firstNumber);
    out << ")";
    // buckets is taken to be filled along with offsets, so one test covers both lists.
    if (!trace.offsets.empty()) {
        out << ": offsets " << numberList(trace.offsets, trace.count, trace.lastOffset)
            << "; buckets " << numberList(trace.buckets, trace.count, trace.lastBucket);
        if (measured) out << " (measured from its home bucket)";
    }
    if (trace.boundReached) out << "; then <code>Abort infinite loop in hash table</code>";
    out << ".</li>\n";
}

// A typed line without its line end, cut where it is long.
std::string typedHtml(const std::string& raw) {
    // The bool subtracts 1 when the line ends in a newline and 0 otherwise; an empty line has no
    // last character to read, so that is tested first. The view points into raw, which outlives it
    // here.
    const std::string_view line =
        std::string_view(raw).substr(0, raw.size() - (!raw.empty() && raw.back() == '\n'));
    // The cut falls where utf8Cut puts it for a limit of 60 bytes; when that is short of the
    // line's end, the full length is given in place of the rest.
    const std::size_t cut = utf8Cut(line, typedCut);
    std::string html = "<code>" + visibleWordHtml(line.substr(0, cut)) + "</code>";
    if (cut < line.size())
        html +=
            "&hellip;<span class=\"cut\"> (" + counted(line.size(), "byte", "bytes") + ")</span>";
    return html;
}

void writeTyped(std::ostream& out, const Verdict& v, const std::string& label) {
    out << "<h3>Input typed so far</h3>\n";
    if (v.shown.typedRaw.empty()) {
        out << "<p>Nothing.</p>\n";
        return;
    }
    // Splits the list in three. With 250 lines typed the last 8 are open, so first is 242; of
    // those before, the last 200 fold away, so from is 42. The fold says that the first 42 are not
    // shown and lists 43 to 242, and the open list starts at 243. With 8 lines or fewer there is
    // no fold.
    const std::size_t first =
        v.shown.typedRaw.size() > typedShown ? v.shown.typedRaw.size() - typedShown : 0;
    if (first > 0) {
        // A long session's earlier lines would outweigh the rest of the page.
        const std::size_t from = first > typedFolded ? first - typedFolded : 0;
        out << "<details><summary>" << withCommas(first) << " line" << (first == 1 ? "" : "s")
            << " before</summary>";
        if (from > 0)
            out << "<p class=\"meta\">The first " << withCommas(from) << " not shown.</p>";
        // The ordered list starts at from + 1, so that a line keeps its number in the session
        // although earlier ones are missing.
        out << scrollOpen(label + ": the earlier lines typed") << "<ol class=\"typed\" start=\""
            << from + 1 << "\">";
        for (std::size_t i = from; i < first; ++i)
            out << "<li>" << typedHtml(v.shown.typedRaw[i]) << "</li>";
        out << "</ol></section></details>\n";
    }
    out << scrollOpen(label + ": the input typed") << "<ol class=\"typed\" start=\"" << first + 1
        << "\">";
    for (std::size_t i = first; i < v.shown.typedRaw.size(); ++i)
        out << "<li>" << typedHtml(v.shown.typedRaw[i]) << "</li>";
    out << "</ol></section>\n";
}

// What a block draws of one difference: the transcripts around it, the
// turn's tables with `tableId` on their heading, and the probe trace; the
// verdict's two lines where there is no `detail`. `label` names the run in
// the scrolling boxes' labels, which must differ from every other on the page.
void writeDrawing(std::ostream& out, const Verdict& v, const PageDetail* detail,
                  const std::string& label, const std::string& tableId) {
    // stopped is tested before the line number, and a null detail falls through to the verdict's
    // own lines, which write nothing when no line differs.
    if (detail && detail->stopped)
        writeStopped(out, v, *detail, label);
    else if (detail && v.shown.line > 0)
        writeTranscripts(out, v, *detail, label);
    else
        writeVerdictLines(out, v);
    // Past this point detail is not null, which the code below relies on.
    if (!detail || !detail->hasTable) return;
    writeTables(out, *detail, label, tableId);
    // A trace gets its heading if either side probed; the side that did not then says "no probes".
    if (detail->expected.trace.count > 0 || detail->got.trace.count > 0) {
        out << "<h3>Probe trace</h3>\n<ul class=\"trace\">\n";
        writeTrace(out, "The reference", detail->expected.trace, false);
        // measured is true for the program alone: its buckets are marked as counted from its home
        // bucket.
        writeTrace(out, "The program", detail->got.trace, true);
        out << "</ul>\n";
    }
}

// Under a rerun through a pipe where the failure shows only when typed.
void writeTypedOnly(std::ostream& out) {
    std::string why = typedOnlyWhy;
    // Replaces the first byte rather than converting it, so the constant has to begin with a t.
    // The copy above is what makes the change possible.
    why[0] = 'T';
    out << "<p class=\"typedonly\">" << htmlEscaped(why) << ".</p>\n";
}

// The smallest input found that shows the block's mistake: its lines, its
// two transcripts and its table drawn as the block's own, its rerun.
void writeSmallest(std::ostream& out, const Shrunk& shrunk, std::size_t number,
                   const std::string& session, const RunContext& context) {
    std::string heading = shrunkHeading(shrunk);
    // As in writeTypedOnly, this relies on the text from shrunkHeading beginning with a t.
    heading[0] = 'T';
    out << "<section class=\"smallest\" id=\"smallest-" << number << "\">\n<h3>"
        << htmlEscaped(heading) << "</h3>\n<p class=\"meta\">" << htmlEscaped(shrunkSummary(shrunk))
        << "; CPU " << secondsText(shrunk.cpuSeconds) << " s, wall " << secondsText(shrunk.wallSeconds)
        << " s.</p>\n"
        << scrollOpen(session + ": the smallest input's lines") << "<ol class=\"typed\">";
    for (const std::string& line : shrunk.lines) out << "<li>" << typedHtml(line) << "</li>";
    out << "</ol></section>\n";
    // The smallest input goes through the same drawing as a full session, with its own recording
    // and verdict. Its label and table id are extended so that they do not repeat those of the
    // block with the same number.
    writeDrawing(out, shrunk.verdict, pageDetailOf(shrunk.recording), session + ", its smallest input",
                 "smallest-table-" + std::to_string(number));
    out << "<pre class=\"rerun\" tabindex=\"0\"><code>"
        << htmlEscaped(rerunCommand(shrunk.session.input, context)) << "</code></pre>\n";
    if (shrunk.verdict.decided.onlyWhenTyped) writeTypedOnly(out);
    out << "</section>\n";
}

// `anchor`: the heading's id, for links to the mistake from elsewhere; none
// where empty.
void writeFailure(std::ostream& out, const std::vector<SessionResult>& results, const Block& block,
                  std::size_t number, const RunContext& context, const std::string& anchor) {
    // The first session speaks for the whole block: its verdict, input and rerun are the ones
    // shown, and the others are only named. A block must therefore hold at least one session.
    const SessionResult& result = results[block.sessions.front()];
    const Verdict& v = result.verdict;
    // The section's id comes from its number and is present each time; the heading's id is the
    // mistake's, which writeRunBody gives to the first block of that mistake.
    out << "<section class=\"block\" id=\"block-" << number << "\">\n<h2"
        << (anchor.empty() ? "" : " id=\"" + anchor + "\"") << ">"
        << htmlEscaped(result.session.name) << ": " << outcomeHtml(v.outcome) << "</h2>\n";
    if (!v.decided.note.empty())
        out << "<p class=\"note\">" << htmlEscaped(v.decided.note) << "</p>\n";
    if (block.sessions.size() > 1) {
        out << "<p>The same difference in "
            << counted(block.sessions.size() - 1, "more session", "more sessions") << ":";
        // Starts at 1 because session 0 is the one in the heading.
        for (std::size_t i = 1; i < block.sessions.size(); ++i)
            out << (i > 1 ? ", " : " ") << "<code>"
                << htmlEscaped(results[block.sessions[i]].session.name) << "</code>";
        out << ".</p>\n";
    }
    if (!result.session.file.empty())
        out << "<p class=\"meta\">Session file: <code>" << htmlEscaped(result.session.file)
            << "</code></p>\n";
    out << "<p class=\"meta\">CPU " << secondsText(v.measured.cpuSeconds) << " s, wall "
        << secondsText(v.measured.wallSeconds) << " s";
    // The limits are given only where a budget above 0 is known. The wall limit is not stored but
    // worked out from the CPU budget by the run's limits, so context must be that of the run.
    if (v.measured.cpuBudget > 0)
        out << ", of a CPU limit of " << secondsText(v.measured.cpuBudget)
            << " s and a wall limit of "
            << secondsText(context.limits.wallSeconds(v.measured.cpuBudget))
            << " s for this session";
    out << ".</p>\n";
    writeTyped(out, v, result.session.name);
    writeDrawing(out, v, pageDetailOf(result.recording), result.session.name, "table-" + std::to_string(number));
    if (!v.decided.hint.empty()) {
        out << "<p class=\"hint\"><strong>Hint</strong>";
        if (!v.decided.hintId.empty())
            out << " (<code>" << htmlEscaped(v.decided.hintId) << "</code>)";
        out << ": " << htmlEscaped(v.decided.hint) << "</p>\n";
    }
    out << "<h3>Standard error of the program</h3>\n";
    // An empty stream is said to be empty; a cut one is introduced with the bound that cut it, so
    // that the missing rest is not taken for silence.
    if (v.measured.errors.empty())
        out << "<p>Nothing.</p>\n";
    else
        out << (v.measured.errorsCut ? "<p class=\"meta\">Its first " +
                                           sizeText(context.limits.errorsKept) + ":</p>\n"
                                     : "")
            << "<pre class=\"stderr\">" << htmlEscaped(v.measured.errors) << "</pre>\n";
    out << "<h3>Rerun</h3>\n<pre class=\"rerun\" tabindex=\"0\"><code>"
        << htmlEscaped(rerunCommand(result.session, context)) << "</code></pre>\n";
    if (v.decided.onlyWhenTyped) writeTypedOnly(out);
    out << "</section>\n";
    // Beside the block rather than in it, so that the block's own tables
    // stay the only ones in its section.
    if (result.smallest && result.smallest->found)
        writeSmallest(out, *result.smallest, number, result.session.name, context);
}

// A card's differing line: this many bytes before the first difference and
// at most this many in all, so that on a phone the difference is in view
// without a word broken.
const std::size_t cardBefore = 12, cardBytes = 48;

// One side of the first differing line, cut to the card's window from
// `from`; the bytes [markFrom, markTo) of the whole line marked.
std::string cardLineHtml(std::string_view line, std::size_t from, std::size_t markFrom,
                         std::size_t markTo) {
    // Turns positions in the whole line into positions in the window. With ASCII text, from 38, a
    // line of 100 bytes and a mark from 50 to 95, the window holds bytes 38 to 85, to is 86, and
    // the mark becomes 12 to 48. A line that ends before from gives an empty window, both marks
    // clamp to 0 and the missing sign is drawn.
    const std::string_view shown = line.substr(std::min(from, line.size()));
    const std::size_t size = utf8Cut(shown, cardBytes);
    TranscriptLine cut;
    cut.text = std::string(shown.substr(0, size));
    cut.from = from;
    cut.size = line.size();
    cut.differs = true;
    const std::size_t to = from + size;
    // clamp needs its lower bound not above its upper one; to is from plus a size, so that holds
    // even for an empty window.
    cut.markFrom = std::clamp(markFrom, from, to) - from;
    cut.markTo = std::clamp(markTo, from, to) - from;
    std::string html;
    // Much like lineHtml, but the byte range is left out to fit a card; the ellipses alone tell
    // that the line goes on.
    if (from > 0) html += "<span class=\"cut\">&hellip;</span>";
    html += visibleHtml(std::string_view(cut.text).substr(0, cut.markFrom));
    if (cut.markFrom == cut.markTo)
        html += "<mark class=\"missing\">&#8248;</mark>";
    else
        html += "<mark>" +
                markedSpaces(visibleHtml(
                    std::string_view(cut.text).substr(cut.markFrom, cut.markTo - cut.markFrom))) +
                "</mark>";
    html += visibleHtml(std::string_view(cut.text).substr(cut.markTo));
    if (to < line.size()) html += "<span class=\"cut\">&hellip;</span>";
    return html;
}

// The sentence a card leads with: the hint, else what the alignment says
// differs, else the verdict's note, else where the difference is.
std::string cardSentence(const Verdict& v) {
    std::string sentence = !v.decided.hint.empty()        ? v.decided.hint
                           : !v.decided.statement.empty() ? v.decided.statement
                           : !v.decided.note.empty()      ? v.decided.note
                                                          : std::string();
    // Without any of the three the kind of line is used, and failing that the outcome's name, so a
    // card is never left without a sentence.
    if (sentence.empty())
        return v.decided.lineKind != LineKind::none
                   ? "The transcript first differs in " +
                         std::string(lineKindWords(v.decided.lineKind)) + "."
                   : "The session failed: " + std::string(outcomeName(v.outcome)) + ".";
    // Only ASCII letters are raised; a first byte that is a digit, a sign or part of a longer
    // character stays as it is. sentence is not empty here, so it has a first byte to read.
    if (sentence[0] >= 'a' && sentence[0] <= 'z')
        sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    return htmlEscaped(sentence);
}

// Session names a card lists; the rest are counted, and all are in the
// table of failed sessions.
const std::size_t cardSessions = 6;

// The first differing line of the card, both sides from the same byte.
void writeCardLines(std::ostream& out, const Verdict& v, std::size_t number) {
    if (v.shown.line == 0) return;
    const std::string_view e = v.shown.expectedLine, g = v.shown.gotLine;
    // The column is held to the length of the longer line, so that neither it nor the window
    // derived from it points past both.
    const std::size_t column = std::min(v.shown.column, std::max(e.size(), g.size()));
    // Begins 12 bytes before the difference, or at the start of the line: column 50 gives 38,
    // column 5 gives 0. The loop below then moves back while either side would start on a UTF-8
    // continuation byte (10xxxxxx), because both sides share this start.
    std::size_t from = column > cardBefore ? column - cardBefore : 0;
    // Back to the start of a character on both sides.
    while (from > 0 && ((from < e.size() && (static_cast<unsigned char>(e[from]) & 0xC0) == 0x80) ||
                        (from < g.size() && (static_cast<unsigned char>(g[from]) & 0xC0) == 0x80)))
        --from;
    // Counts the bytes equal at the ends, so that the marks stop before a shared tail. "Table: 12
    // ok" and "Table: 7 ok" differ at byte 7 and share 3 bytes, which marks 12 against 7.
    std::size_t same = 0;
    const std::size_t shorter = std::min(e.size(), g.size());
    // The count may not reach back past the difference: "aab" and "ab" differ at 1 and have 1 tail
    // byte to compare, so the first marks its second a and the other an empty place. Unbounded,
    // the tail would grow to 2 and the second mark would end before it starts.
    while (same < shorter - std::min(column, shorter) &&
           e[e.size() - 1 - same] == g[g.size() - 1 - same])
        ++same;
    out << scrollOpen("card " + std::to_string(number) + ": the first line that differs",
                      " firstline")
        << "<table class=\"first\"><tbody>\n<tr><th scope=\"row\">line " << withCommas(v.shown.line)
        << ", expected</th><td><code class=\"line\">"
        << cardLineHtml(e, from, column, e.size() - same)
        << "</code></td></tr>\n<tr><th scope=\"row\">got</th><td>";
    if (g.empty())
        out << "<span class=\"ends\">(nothing: its output ends before this line)</span>";
    else
        out << "<code class=\"line\">" << cardLineHtml(g, from, column, g.size() - same)
            << "</code>";
    out << "</td></tr>\n</tbody></table></section>\n";
}

// The mistakes first: one card per block, in the report's order, each with
// its sentence, the first line that differs, the smallest input and its
// rerun, and the sessions that show it, linked to their block below.
void writeCards(std::ostream& out, const std::vector<SessionResult>& results,
                const std::vector<Block>& blocks, const RunContext& context) {
    out << "<section class=\"cards\" aria-labelledby=\"cards-title\">\n<h2 id=\"cards-title\" "
           "class=\"cardstitle\">"
        << (blocks.size() == 1 ? "The mistake" : "The mistakes, " + withCommas(blocks.size()))
        << "</h2>\n";
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        // The number matches the one writeRunBody passes to writeFailure for the same block, on
        // which the links to block-N and smallest-N depend. Both walk blocks in the same order and
        // count from 1.
        const std::size_t number = b + 1;
        const SessionResult& result = results[blocks[b].sessions.front()];
        const Verdict& v = result.verdict;
        out << "<article class=\"card\" id=\"card-" << number << "\" aria-labelledby=\"card-"
            << number << "-title\">\n<h3 id=\"card-" << number << "-title\">"
            << (blocks.size() > 1 ? withCommas(number) + ". " : std::string())
            << outcomeHtml(v.outcome);
        if (!v.decided.hintId.empty())
            out << " <code class=\"id\">" << htmlEscaped(v.decided.hintId) << "</code>";
        out << "</h3>\n<p class=\"say\">" << cardSentence(v) << "</p>\n";
        // The sentence above was the hint in this case, so the statement of what differs is added;
        // without a hint it was already the sentence itself.
        if (!v.decided.hint.empty() && !v.decided.statement.empty())
            out << "<p class=\"meta\">" << htmlEscaped(v.decided.statement) << "</p>\n";
        writeCardLines(out, v, number);
        const PageDetail* detail = pageDetailOf(result.recording);
        // A stopped run is represented by the last line it wrote, where the stop happened.
        if (detail && detail->stopped) {
            if (detail->stoppedLines.empty())
                out << "<p>It wrote nothing.</p>\n";
            else
                out << scrollOpen("card " + std::to_string(number) + ": its last line", " firstline")
                    << "<table class=\"first\"><tbody><tr><th scope=\"row\">its last line, "
                    << withCommas(detail->stoppedLines.back().number) << "</th><td><code class=\"line\">"
                    << lineHtml(detail->stoppedLines.back()) << "</code></td></tr></tbody></table></section>\n";
        }
        // smallest can be null or can hold a search without a result; both tests are needed before
        // it is read, and the link further down repeats them so that it does not point to a
        // section that writeFailure did not write.
        if (result.smallest && result.smallest->found) {
            const Shrunk& shrunk = *result.smallest;
            out << "<p class=\"small\">Smallest input found (" << counted(shrunk.lines.size(), "line", "lines")
                << "):</p>\n"
                << scrollOpen("card " + std::to_string(number) + ": the smallest input")
                << "<ol class=\"inline\">";
            for (const std::string& line : shrunk.lines) out << "<li>" << typedHtml(line) << "</li>";
            out << "</ol></section>\n"
                << scrollOpen("card " + std::to_string(number) + ": the rerun of the smallest input")
                << "<pre class=\"rerun\"><code>"
                << htmlEscaped(rerunCommand(shrunk.session.input, context))
                << "</code></pre></section>\n";
            if (shrunk.verdict.decided.onlyWhenTyped) writeTypedOnly(out);
        }
        // At most 6 names are listed: 9 sessions give 6 names and "and 3 more". The names all lead
        // to the same block, since the block describes them together.
        const std::size_t sessions = blocks[b].sessions.size();
        out << "<p class=\"shown\">" << (sessions == 1 ? "Session" : "Sessions") << ":";
        for (std::size_t i = 0; i < std::min(sessions, cardSessions); ++i)
            out << (i ? ", " : " ") << "<a class=\"name\" href=\"#block-" << number << "\">"
                << htmlEscaped(results[blocks[b].sessions[i]].session.name) << "</a>";
        if (sessions > cardSessions)
            out << " and " << withCommas(sessions - cardSessions) << " more";
        out << ". <a href=\"#block-" << number << "\">The whole difference</a>";
        if (result.smallest && result.smallest->found)
            out << ", <a href=\"#smallest-" << number << "\">its smallest input drawn</a>";
        out << ".</p>\n</article>\n";
    }
    out << "</section>\n";
}

void writeBackLink(std::ostream& out, const std::string& classPage) {
    // classPage is a full link target here, with the fragment of the student's row already
    // attached by writeStudentPage.
    out << "<nav aria-label=\"the class\"><a href=\"" << htmlEscaped(classPage)
        << "\">&larr; The class page, at this student's row</a></nav>\n";
}

// The run page's header: the title, the count of sessions, the run's line
// and the command.
void writeRunHeader(std::ostream& out, const RunContext& context, std::size_t sessions,
                    std::size_t failed, const StudentResult* student,
                    const std::string& classPage) {
    out << "<header>\n";
    if (!classPage.empty()) writeBackLink(out, classPage);
    out << "<h1>";
    // A null student means a plain run: the title is then the program and no score is given.
    if (student)
        out << htmlEscaped(student->name);
    else
        out << "hashtable-check: <code>" << htmlEscaped(context.program) << "</code>";
    out << "</h1>\n<p class=\"summary\">";
    if (student)
        out << "Score " << pointsText(student->score) << " of " << pointsText(student->maxScore)
            << ". ";
    // The three tests are independent: with no sessions there are no counts, failures come first
    // and in bold, and the passed count is sessions minus failed, so failed must not exceed
    // sessions.
    if (sessions == 0) out << "No sessions were run.";
    if (failed > 0)
        out << "<strong class=\"fail\"><span class=\"sign\">&#10007;</span> " << withCommas(failed)
            << " failed</strong>, ";
    if (sessions > 0)
        out << "<span class=\"pass\"><span class=\"sign\">&#10003;</span> "
            << withCommas(sessions - failed) << " passed</span>, of "
            << counted(sessions, "session", "sessions") << ".";
    out << "</p>\n</header>\n";
}

// What the run was: when, by which version, within which limits, the
// command and the sandbox.
void writeRunFacts(std::ostream& out, const RunContext& context) {
    out << "<section class=\"run\" aria-label=\"the run\">\n";
    writeRunLine(out, context);
    if (!context.command.empty())
        out << "<p class=\"meta\">Command: <code>" << htmlEscaped(context.command)
            << "</code>.</p>\n";
    out << "</section>\n";
}

// The failed sessions, each linked to its block (`blockOf`, 1-based).
void writeFailedNav(std::ostream& out, const std::vector<SessionResult>& results,
                    const std::vector<std::size_t>& blockOf, bool anyPassed) {
    out << "<nav aria-label=\"failed sessions\">\n<h2>Failed sessions</h2>\n"
        << scrollOpen("the failed sessions")
        << "<table class=\"sessions\">\n<thead><tr><th scope=\"col\">session</th><th "
           "scope=\"col\">outcome</th><th scope=\"col\">first difference</th></tr></thead>\n"
           "<tbody>\n";
    // Walks the sessions in their own order, not block by block, so several rows may link to one
    // block. Passed sessions are skipped before blockOf is read, where an entry of 0 names no
    // block.
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Verdict& v = results[i].verdict;
        if (v.outcome == Outcome::passed) continue;
        out << "<tr><td><a href=\"#block-" << blockOf[i] << "\">"
            << htmlEscaped(results[i].session.name) << "</a></td><td>"
            << outcomeHtml(v.outcome, true) << "</td><td>";
        if (v.shown.line > 0) {
            out << "line " << withCommas(v.shown.line);
            if (v.decided.lineKind != LineKind::none)
                out << ", " << lineKindWords(v.decided.lineKind);
        }
        if (!v.decided.hintId.empty())
            out << " (<code>" << htmlEscaped(v.decided.hintId) << "</code>)";
        out << "</td></tr>\n";
    }
    out << "</tbody></table></section>\n";
    if (anyPassed)
        out << "<p><a href=\"#passed\">The sessions that passed</a> are listed at the end.</p>\n";
    out << "</nav>\n";
}

void writePassed(std::ostream& out, const std::vector<SessionResult>& results) {
    out << "<section id=\"passed\">\n<h2><span class=\"pass\"><span class=\"sign\">&#10003;"
           "</span> Passed</span></h2>\n<ul>\n";
    for (const SessionResult& r : results) {
        if (r.verdict.outcome != Outcome::passed) continue;
        out << "<li><code>" << htmlEscaped(r.session.name) << "</code>";
        // A passed session can still carry a note, which is shown beside its name.
        if (!r.verdict.decided.note.empty()) out << ": " << htmlEscaped(r.verdict.decided.note);
        out << "</li>\n";
    }
    out << "</ul>\n</section>\n";
}

// The run page's body; `student` adds its name and score, `classPage` a
// link back to the class page.
void writeRunBody(std::ostream& out, const RunContext& context,
                  const std::vector<SessionResult>& results, const StudentResult* student,
                  const std::string& classPage) {
    // The grouping is computed once and shared by the cards, the navigation and the full sections,
    // so that all three number the blocks alike.
    const std::vector<Block> blocks = failureBlocks(results);
    // The reverse of blocks: from a session's index to its block's number. With sessions 0 and 3
    // in the first block, entries 0 and 3 become 1. An entry left at 0 has no block.
    std::vector<std::size_t> blockOf(results.size(), 0);
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (std::size_t i : blocks[b].sessions) blockOf[i] = b + 1;
    std::size_t passed = 0;
    // The comparison counts as 1 or 0.
    for (const SessionResult& r : results) passed += r.verdict.outcome == Outcome::passed;
    const std::size_t failed = results.size() - passed;

    writeRunHeader(out, context, results.size(), failed, student, classPage);
    out << "<main>\n";
    if (!blocks.empty()) writeCards(out, results, blocks, context);
    writeRunFacts(out, context);
    if (failed > 0) writeFailedNav(out, results, blockOf, passed > 0);
    std::set<std::string> anchored;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        // The first block of each mistake is where a link to that mistake leads.
        const std::string mistake = mistakeOf(results[blocks[b].sessions.front()].verdict);
        // insert reports in second whether the mistake was new. Only the first block of a mistake
        // gets the anchor, since an id may occur once in a page; later blocks of that mistake get
        // none.
        const bool anchor = !mistake.empty() && anchored.insert(mistake).second;
        writeFailure(out, results, blocks[b], b + 1, context,
                     anchor ? mistakeAnchor(mistake) : std::string());
    }
    if (passed > 0) writePassed(out, results);
    out << "</main>\n";
}

}  // namespace

void writeRunPage(std::ostream& out, const RunContext& context,
                  const std::vector<SessionResult>& results) {
    pageStart(out, "hashtable-check: " + context.program);
    // The null student and the empty class page leave out the name, the score and the way back.
    writeRunBody(out, context, results, nullptr, "");
    pageEnd(out);
}

void writeStudentPage(std::ostream& out, const StudentResult& student,
                      const std::string& classPage) {
    pageStart(out, student.name + ": hashtable-check");
    // The fragment leads to the student's row, whose id writeGridRow makes with the same
    // studentRowId. It is added only to a link that exists, or an empty classPage would become a
    // link within this page.
    const std::string back =
        classPage.empty() ? std::string() : classPage + "#" + studentRowId(student.name);
    // A graded student shares the run page's body. The other states have no results to lay out, so
    // the page says why instead.
    if (student.status == StudentStatus::graded) {
        writeRunBody(out, student.context, student.results, &student, back);
    } else {
        out << "<header>\n";
        if (!back.empty()) writeBackLink(out, back);
        out << "<h1>" << htmlEscaped(student.name) << "</h1>\n<p class=\"summary\">"
            << "Score " << pointsText(student.score) << " of " << pointsText(student.maxScore)
            << ". <strong class=\"fail\"><span class=\"sign\">&#10007;</span> "
            << statusName(student.status) << "</strong>: "
            << (student.status == StudentStatus::compileError ? "the submission does not compile"
                                                              : "the submission cannot be run")
            << ", so no session was run.</p>\n";
        writeRunLine(out, student.context);
        out << "</header>\n<main>\n";
        if (!student.why.empty()) out << "<p>" << htmlEscaped(student.why) << "</p>\n";
        if (!student.buildOutput.empty())
            out << "<h2>The compiler's first lines</h2>\n<pre class=\"stderr\">"
                << htmlEscaped(student.buildOutput) << "</pre>\n";
        out << "</main>\n";
    }
    pageEnd(out);
}

namespace {

const char* notRunWords(const StudentResult& s) {
    // Meant for a student that was not graded; any status but compileError reads as a program that
    // cannot run.
    return s.status == StudentStatus::compileError ? "it does not compile" : "it cannot be run";
}

// The student's verdicts by session name.
std::map<std::string, const Verdict*> verdictsOf(const StudentResult& s) {
    std::map<std::string, const Verdict*> verdicts;
    // The map points into s.results, so it must not outlive the student or survive a change to
    // that list. If a name came twice, emplace would keep the first verdict.
    for (const SessionResult& r : s.results) verdicts.emplace(r.session.name, &r.verdict);
    return verdicts;
}

void writeClassHeader(std::ostream& out, const std::vector<const StudentResult*>& byName) {
    std::size_t full = 0, notCompiled = 0, notRun = 0;
    for (const StudentResult* s : byName) {
        // Comparing the doubles exactly works because scoreStudent adds the same points in both
        // sums: with every session passed and the results in session order, the two are built by
        // the same additions.
        full += s->status == StudentStatus::graded && s->score == s->maxScore;
        notCompiled += s->status == StudentStatus::compileError;
        notRun += s->status == StudentStatus::cannotRun;
    }
    out << "<header>\n<h1>hashtable-check: a class</h1>\n<p class=\"summary\">"
        << counted(byName.size(), "student", "students") << " graded: " << withCommas(full)
        << " with full marks";
    if (notCompiled)
        out << ", " << withCommas(notCompiled) << " that do" << (notCompiled == 1 ? "es" : "")
            << " not compile";
    if (notRun) out << ", " << withCommas(notRun) << " that cannot run";
    out << ".</p>\n";
    // Results kept from a run under other settings, each with its own.
    bool first = true;
    for (const StudentResult* s : byName) {
        if (!s->otherSettings) continue;
        // first doubles as the record of whether the list was opened: the heading goes out before
        // the first such student, and the closing tag below only if there was one.
        if (first) out << "<p class=\"other\">Kept as graded under other settings (grade them again "
                          "with <code>--only</code>):</p>\n<ul class=\"other\">\n";
        first = false;
        out << "<li><a href=\"#" << htmlEscaped(studentRowId(s->name)) << "\">"
            << htmlEscaped(s->name) << "</a>: " << htmlEscaped(s->settings) << "</li>\n";
    }
    if (!first) out << "</ul>\n";
    out << "</header>\n";
}

// Per session, how many of the class passed it.
void writeSessionCounts(std::ostream& out, const std::vector<const StudentResult*>& byName,
                        const std::vector<Session>& sessions) {
    out << "<section id=\"sessions\">\n<h2>Sessions: how many passed</h2>\n<ul class=\"counts\">\n";
    // One map per student is built up front, so that the loop over sessions looks a name up
    // instead of scanning the results again for each pair of student and session.
    std::vector<std::map<std::string, const Verdict*>> verdicts;
    for (const StudentResult* s : byName) verdicts.push_back(verdictsOf(*s));
    for (const Session& session : sessions) {
        std::size_t passed = 0;
        for (const auto& v : verdicts) {
            const auto found = v.find(session.name);
            // A session that the student has no verdict for counts as not passed, as with a
            // student whose map is empty. The total stays the whole class.
            passed += found != v.end() && found->second->outcome == Outcome::passed;
        }
        out << "<li><code>" << htmlEscaped(session.name) << "</code>: " << withCommas(passed)
            << " of " << withCommas(byName.size()) << "</li>\n";
    }
    out << "</ul>\n</section>\n";
}

// The student's mistakes, each linked to its first block on the student's
// page.
std::string mistakesHtml(const StudentResult& s) {
    std::string html;
    // mistakeMeaning returns text already escaped for HTML, so it goes into the title as it is,
    // while the id is escaped here.
    for (std::size_t i = 0; i < s.mistakes.size(); ++i)
        html += (i ? ", " : "") + std::string("<a href=\"") + mistakeLink(s.name, s.mistakes[i]) +
                "\" title=\"" + mistakeMeaning(s.mistakes[i]) + "\"><code>" +
                htmlEscaped(s.mistakes[i]) + "</code></a>";
    return html;
}

// What a row is, for the filter: full marks, some session failed, or not run.
const char* rowOutcome(const StudentResult& s) {
    // These words are also the option values of the outcome filter in writeGridControls, and the
    // script compares them as plain strings, so the two places must change together.
    if (s.status == StudentStatus::compileError) return "compile_error";
    if (s.status != StudentStatus::graded) return "cannot_run";
    return s.score == s.maxScore ? "full" : "failed";
}

// A student's row: the name, the score and the mistakes first, in view
// however the grid scrolls sideways, then an outcome per session. A
// submission that was not run says why in its mistakes cell.
void writeGridRow(std::ostream& out, const StudentResult& s, const std::vector<Session>& sessions,
                  std::size_t order) {
    // The ids are joined by spaces, and the script looks for one with a space on either side, so
    // that an id does not match inside a longer one. This works as long as idSegment gives no
    // space; the filter's options use the same function.
    std::string ids;
    for (const std::string& m : s.mistakes) ids += (ids.empty() ? "" : " ") + idSegment(m);
    // data-order is the row's place by name, the tie-breaker of the sorts and the whole order when
    // sorting by name. data-score carries the plain printed number, which the script's Number can
    // read.
    out << "<tr id=\"" << htmlEscaped(studentRowId(s.name)) << "\" data-order=\"" << order
        << "\" data-score=\"" << pointsText(s.score) << "\" data-outcome=\"" << rowOutcome(s)
        << "\" data-mistakes=\"" << ids << "\" data-count=\"" << s.mistakes.size()
        << "\"><th class=\"student\" scope=\"row\"><a href=\"" << studentPageLink(s.name) << "\">"
        << htmlEscaped(s.name) << "</a></th><td class=\"score\">" << pointsText(s.score) << " / "
        << pointsText(s.maxScore) << "</td>";
    if (s.status != StudentStatus::graded) {
        // A cell per session, so that the row reads the same wherever the
        // grid is scrolled.
        out << "<td class=\"mistakes fail\"><span class=\"sign\">&#10007;</span> "
            << statusName(s.status) << ": not run, " << notRunWords(s) << "</td>";
        for (std::size_t i = 0; i < sessions.size(); ++i)
            out << "<td class=\"outcome fail notrun\">&ndash; not run</td>";
        out << "</tr>\n";
        return;
    }
    out << "<td class=\"mistakes\">" << mistakesHtml(s) << "</td>";
    const auto verdicts = verdictsOf(s);
    // The columns follow sessions, not the student's own results, so the lookup by name puts a
    // verdict under its heading whatever the order of the results; a session without one gets a
    // dash.
    for (const Session& session : sessions) {
        const auto found = verdicts.find(session.name);
        if (found == verdicts.end()) {
            out << "<td class=\"outcome\">&ndash; not run</td>";
            continue;
        }
        const Outcome outcome = found->second->outcome;
        out << "<td class=\"outcome " << (outcome == Outcome::passed ? "pass" : "fail") << "\">"
            << outcomeHtml(outcome, true) << "</td>";
    }
    out << "</tr>\n";
}

// Sorts and filters the grid's rows by their data attributes, which hold
// only numbers and the checker's own ids; it reads no name or text of the
// page and writes only a count. Without it the grid is in name order, whole.
const char* const gridScript = R"js(
(function () {
  var table = document.getElementById("grid-table");
  var controls = document.getElementById("grid-controls");
  if (!table || !controls) return;
  var body = table.tBodies[0];
  var rows = Array.prototype.slice.call(body.rows);
  var sortBy = document.getElementById("sort-by");
  var outcome = document.getElementById("filter-outcome");
  var mistake = document.getElementById("filter-mistake");
  var count = document.getElementById("grid-count");
  function number(row, name) { return Number(row.getAttribute("data-" + name)); }
  function apply() {
    var key = sortBy.value;
    var sorted = rows.slice().sort(function (a, b) {
      var d = 0;
      if (key === "score-up") d = number(a, "score") - number(b, "score");
      if (key === "score-down") d = number(b, "score") - number(a, "score");
      if (key === "mistakes") d = number(b, "count") - number(a, "count");
      return d !== 0 ? d : number(a, "order") - number(b, "order");
    });
    var shown = 0;
    sorted.forEach(function (row) {
      var ids = " " + row.getAttribute("data-mistakes") + " ";
      var show = (outcome.value === "" || row.getAttribute("data-outcome") === outcome.value) &&
                 (mistake.value === "" || ids.indexOf(" " + mistake.value + " ") >= 0);
      row.hidden = !show;
      if (show) shown += 1;
      body.appendChild(row);
    });
    count.textContent = shown + " of " + rows.length + " students shown.";
  }
  [sortBy, outcome, mistake].forEach(function (c) { c.addEventListener("change", apply); });
  controls.hidden = false;
  apply();
})();
)js";

// The sort and filter controls, hidden until the script shows them.
void writeGridControls(std::ostream& out, const std::vector<StudentResult>& students) {
    // The outcome options' values are the words that rowOutcome returns. The hidden attribute
    // stays unless the script runs, because without it the controls do nothing; on paper the style
    // sheet leaves them out.
    out << "<div id=\"grid-controls\" class=\"controls screenonly\" hidden>\n"
           "<label>Sort by <select id=\"sort-by\"><option value=\"name\">name</option>"
           "<option value=\"score-up\">score, lowest first</option><option value=\"score-down\">"
           "score, highest first</option><option value=\"mistakes\">most mistakes first</option>"
           "</select></label>\n<label>Show <select id=\"filter-outcome\"><option value=\"\">every "
           "student</option><option value=\"failed\">a session failed</option><option "
           "value=\"full\">full marks</option><option value=\"compile_error\">does not compile"
           "</option><option value=\"cannot_run\">cannot run</option></select></label>\n"
           "<label>with the mistake <select id=\"filter-mistake\"><option value=\"\">any</option>";
    // The mistakes come from classMistakes, the list that the findings further down the page use
    // too, so the filter and the legend name the same ids.
    for (const ClassMistake& m : classMistakes(students))
        out << "<option value=\"" << idSegment(m.id) << "\">" << htmlEscaped(m.id) << "</option>";
    out << "</select></label>\n<output id=\"grid-count\" aria-live=\"polite\"></output>\n</div>\n";
}

// The screen's grid: a row per student, a column per session; its header
// row and the student column stay in view while it scrolls.
void writeGrid(std::ostream& out, const std::vector<const StudentResult*>& byName,
               const std::vector<Session>& sessions) {
    out << "<p class=\"meta screenonly\">Each name links to the student's page, each mistake to "
           "its block there; the mistakes' ids are explained <a href=\"#mistakes\">below</a>. In "
           "a session's column, &#10003; is a session passed and &#10007; names the outcome of one "
           "failed.</p>\n"
        << scrollOpen("the class's results, a row per student and a column per session",
                      " grid screenonly")
        << "<table class=\"grades\" id=\"grid-table\">\n<thead><tr><th class=\"student\" "
           "scope=\"col\">student</th><th scope=\"col\">score</th><th scope=\"col\" "
           "class=\"mistakes\">mistakes</th>";
    // Columns follow the order of sessions, as the cells of writeGridRow do. The title repeats the
    // name because the style sheet may cut the turned text with an ellipsis.
    for (const Session& session : sessions)
        out << "<th class=\"session\" scope=\"col\" title=\"" << htmlEscaped(session.name)
            << "\"><span>" << htmlEscaped(session.name) << "</span></th>";
    out << "</tr></thead>\n<tbody>\n";
    // i is the place by name, since byName is sorted by the caller, and becomes the row's
    // data-order.
    for (std::size_t i = 0; i < byName.size(); ++i) writeGridRow(out, *byName[i], sessions, i);
    out << "</tbody>\n</table></section>\n";
}

// On paper, where no grid of sessions fits a page's width: one line per
// student, its name, score, mistakes and how many sessions it did not pass.
void writePrintTable(std::ostream& out, const std::vector<const StudentResult*>& byName,
                     const std::vector<Session>& sessions) {
    out << "<div class=\"printonly\"><table class=\"grades print\">\n<thead><tr><th scope=\"col\">"
           "student</th><th scope=\"col\">score</th><th scope=\"col\">not passed</th>"
           "<th scope=\"col\">mistakes</th></tr></thead>\n<tbody>\n";
    for (const StudentResult* s : byName) {
        out << "<tr><th scope=\"row\">" << htmlEscaped(s->name) << "</th><td class=\"score\">"
            << pointsText(s->score) << " / " << pointsText(s->maxScore) << "</td><td>";
        // Nothing ran, so the count and the list of mistakes are replaced by words.
        if (s->status != StudentStatus::graded) {
            out << "all</td><td>" << statusName(s->status) << ": none run, " << notRunWords(*s)
                << "</td></tr>\n";
            continue;
        }
        const auto verdicts = verdictsOf(*s);
        std::size_t notPassed = 0;
        for (const Session& session : sessions) {
            const auto found = verdicts.find(session.name);
            // A missing verdict counts as not passed here, as it does in the session counts.
            notPassed += found == verdicts.end() || found->second->outcome != Outcome::passed;
        }
        out << (notPassed == 0 ? std::string("none") : withCommas(notPassed) + " of " + withCommas(sessions.size()))
            << "</td><td>";
        for (std::size_t i = 0; i < s->mistakes.size(); ++i)
            out << (i ? ", " : "") << htmlEscaped(s->mistakes[i]);
        out << "</td></tr>\n";
    }
    out << "</tbody>\n</table></div>\n";
}

}  // namespace

void writeClassPage(std::ostream& out, const std::vector<StudentResult>& students,
                    const std::vector<Session>& sessions) {
    // Pointers are sorted instead of the students themselves, which leaves the caller's list in
    // its order and avoids copying the results. They hold as long as students is not changed. The
    // stable sort keeps students of equal name in the order given.
    std::vector<const StudentResult*> byName;
    for (const StudentResult& s : students) byName.push_back(&s);
    std::stable_sort(
        byName.begin(), byName.end(),
        [](const StudentResult* a, const StudentResult* b) { return a->name < b->name; });
    pageStart(out, "hashtable-check: a class of " + withCommas(students.size()),
              sha256Base64(gridScript));
    out << "<nav class=\"skip screenonly\" aria-label=\"skip\"><a href=\"#students\">Skip to the "
           "students</a></nav>\n";
    writeClassHeader(out, byName);
    out << "<main>\n<section id=\"students\" aria-labelledby=\"students-title\">\n<h2 "
           "id=\"students-title\" class=\"lead\">Students</h2>\n";
    writeGridControls(out, students);
    writeGrid(out, byName, sessions);
    // The grid and the print table both go into the page; the style sheet hides the one that is
    // not for the medium.
    writePrintTable(out, byName, sessions);
    out << "</section>\n";
    writeClassFindings(out, students);
    writeSessionCounts(out, byName, sessions);
    // front() needs at least one student; without any, the section is left out.
    if (!byName.empty()) {
        out << "<section class=\"run\" aria-label=\"the runs\">\n";
        // The class was checked when its latest result was.
        RunContext latest = byName.front()->context;
        for (const StudentResult* s : byName)
            latest.checkedOn = std::max(latest.checkedOn, s->context.checkedOn);
        // Dates were compared as strings, which finds the latest if their form sorts by time, with
        // the year first. The limits and the sandbox text stay those of the first student by name.
        writeRunLine(out, latest);
        out << "</section>\n";
    }
    // Nothing may stand between the tags and gridScript: the digest given to pageStart covers the
    // text between them exactly. The script comes after the grid because it runs as soon as it is
    // read and looks up the table and the controls, which must exist by then.
    out << "</main>\n<script>" << gridScript << "</script>\n";
    pageEnd(out, true);
}

}  // namespace checker
