/*
 * Turns the judged sessions of a run into a text report or a JSON object, with commands that rerun
 * a failure from a shell. For the text, failures are first grouped: each gets a key built from its
 * verdict, equal keys form a block, and blocks whose smallest inputs have equal keys are then
 * joined. The writer walks the results in order and prints a block at its leading session, so the
 * order of indices inside a block matters. The JSON does no grouping and gives each session its
 * own object. Nothing is kept between calls, and a block's indices hold only for the results
 * vector it was made from.
 */
#include "report/report.h"

#include <ctime>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string_view>
#include <utility>

#include "base/utf8.h"
#include "dialogue_text.h"
#include "judge/shrink.h"

namespace checker {

namespace {

// How many of the lines typed before a difference the report shows.
const std::size_t typedShown = 8;
// How many lines of a shrunk input the report shows, and from how many bytes
// on a line of it is cut.
const std::size_t shrunkShown = 8, shrunkLineCut = 60;

// A printf format that writes `bytes` exactly, quoted for a shell.
std::string printfFormat(const std::string& bytes) {
    // Escapes for printf alone: a backslash and a percent sign are doubled, since printf would
    // otherwise read them as the start of an escape or a conversion. A single quote passes through
    // here and is left to shellQuoted.
    std::string format;
    for (unsigned char c : bytes) {
        if (c == '\n')
            format += "\\n";
        else if (c == '\\')
            format += "\\\\";
        else if (c == '%')
            format += "%%";
        else if (c < 0x20 || c >= 0x7f) {
            // Three octal digits, even for small values, so that a digit following in the input is
            // not taken into the escape. Byte 0xC3 is 195: 195 >> 6 is 3, (195 >> 3) & 7 is 0, 195
            // & 7 is 3, which gives \303. The closing 0 ends the array as a C string for the
            // append.
            const char digits[] = {'\\', static_cast<char>('0' + (c >> 6)),
                                   static_cast<char>('0' + ((c >> 3) & 7)),
                                   static_cast<char>('0' + (c & 7)), 0};
            format += digits;
        } else
            format += static_cast<char>(c);
    }
    // Quoting for the shell comes last, over the finished format, so that the backslashes written
    // above reach printf unchanged.
    return shellQuoted(format);
}

// A command that writes the session's input: printf for a short one.
std::string rerunInput(const Session& session, const std::string& checker) {
    // A session with a file is read from it whatever its size. The limit of 200 counts the input's
    // bytes before escaping, so the printf text can be up to four times as long and more. The
    // checker's name goes in as it is because RunContext holds it already quoted.
    if (!session.file.empty()) return "cat " + shellQuoted(session.file);
    if (session.input.size() <= 200) return "printf " + printfFormat(session.input);
    return checker + " --input-of " + session.name;
}

// A line of the program's own text: printable bytes as they are, the others
// in the visible form.
std::string plain(const std::string& line) {
    // Works byte by byte, so a character of several bytes comes out as several visible forms, one
    // after another.
    std::string text;
    for (unsigned char c : line) {
        if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
        } else {
            // The first and last characters of what visible returns are dropped, so that the marks
            // around a whole text do not appear around each byte.
            const std::string shown = visible(std::string(1, static_cast<char>(c)));
            text += shown.substr(1, shown.size() - 2);
        }
    }
    return text;
}

// Gives a bare null for an empty text, so a reader cannot tell empty from absent. Fields where an
// empty text means something, such as expected_line, call jsonString under a condition of their
// own instead.
std::string jsonOrNull(const std::string& text) {
    return text.empty() ? "null" : jsonString(text);
}

}  // namespace

// The decoded code point is not needed here; only the length is passed on.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    std::uint32_t code = 0;
    return utf8Sequence(text, at, code);
}

std::string jsonString(const std::string& text) {
    std::string json = "\"";
    // Each branch must move `at` itself: by one byte for an escaped one, by the whole sequence for
    // UTF-8.
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // A length of 0 has to be caught before the last branch, which would append nothing and
        // never advance.
        const std::size_t length = utf8Length(text, at);
        if (c == '"' || c == '\\') {
            json += '\\', json += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f || length == 0) {
            // Control bytes, and each byte of what is not UTF-8, as the
            // character of the same number.
            const char* hex = "0123456789abcdef";
            json += "\\u00";
            json += hex[c >> 4];
            json += hex[c & 15];
            ++at;
            continue;
        } else {
            json.append(text, at, length);
            at += length;
            continue;
        }
        // Only the quote and the backslash come here; the other branches have already advanced.
        ++at;
    }
    return json + "\"";
}

// Rounds to thousandths, so 0.0004 becomes 0.000. The JSON writes this text without quotes, as a
// number.
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

std::string rerunCommand(const Session& session, const RunContext& context) {
    // In a shell a pipe binds tighter than &&, so "build && input | program" runs the whole
    // pipeline only after the build succeeds, and the build's own output does not go into the
    // program.
    const std::string build = context.build.empty() ? "" : context.build + " && ";
    return build + rerunInput(session, context.checker) + " | " + context.command;
}

std::string rerunCommand(const std::string& input, const RunContext& context) {
    // The form for shrunk inputs: it looks at no file or session name, so the command carries the
    // whole input itself.
    const std::string build = context.build.empty() ? "" : context.build + " && ";
    return build + "printf " + printfFormat(input) + " | " + context.command;
}

// `text` with every run of digits as "#": the numbers the input sets (M, a
// bucket, a turn, a hash) do not make another block.
std::string withoutNumbers(const std::string& text) {
    // "bucket 12 of 7" becomes "bucket # of #". Signs and points stay, so "-1.5" becomes "-#.#"
    // and differs from "1.5".
    std::string plainText;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast matters: isdigit is undefined for a negative char, which a byte from 0x80 up
        // can be.
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (!digit)
            plainText += text[i];
        else if (i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1])))
            plainText += '#';
    }
    return plainText;
}

// What puts failed sessions in one block: the same hint; a crash by its
// signal and the kind of line where it dies, whatever its standard error
// says; else the same statement of what the transcript shows; else the same
// lines, their numbers aside.
std::string blockKey(const Verdict& v) {
    // The first rule that applies decides, from the most specific explanation to the plain text.
    // The leading word of each key keeps the kinds apart, so a hint's id cannot equal a
    // statement's key.
    if (!v.decided.hintId.empty()) return "hint " + v.decided.hintId;
    if (v.outcome == Outcome::crashed)
        return "crash " + v.decided.note + " in " + lineKindName(v.decided.lineKind);
    if (!v.decided.statementKey.empty()) return "shows " + v.decided.statementKey;
    // A prompt stands on the line of what follows it: a difference in the
    // prompt is the same whatever follows.
    std::string expected = v.shown.expected;
    // If the expected line starts with a prompt and the first difference lies inside that prompt,
    // the prompt alone stands for the expected text. The key prompt is compared without its first
    // character.
    for (std::string_view prompt : {text::sizePrompt, text::keyPrompt.substr(1)}) {
        if (v.shown.expectedLine.compare(0, prompt.size(), prompt) == 0 &&
            v.shown.column < prompt.size())
            expected = std::string(prompt);
    }
    // Numbers are taken out of the note and both texts together, so "expected 3, got 4" and
    // "expected 12, got 9" share a key when the words around them agree.
    return "lines " + std::string(lineKindName(v.decided.lineKind)) + " " +
           withoutNumbers(v.decided.note + "\n" + expected + "\n" + v.shown.got);
}

// Two passes: sessions are grouped by their own verdicts, then the blocks by the verdicts of their
// smallest inputs.
std::vector<Block> failureBlocks(const std::vector<SessionResult>& results) {
    std::vector<Block> blocks;
    // The outcome is part of the key, so sessions with the same hint but different outcomes stay
    // in separate blocks at this stage.
    std::map<std::pair<Outcome, std::string>, std::size_t> seen;
    auto join = [&](std::size_t i, const std::pair<Outcome, std::string>& key) {
        const auto found = seen.find(key);
        if (found != seen.end()) {
            blocks[found->second].sessions.push_back(i);
            return;
        }
        // The size is taken before the push, when it equals the index the new block is about to
        // get. Swapping the two lines would make each entry point one too far.
        seen.emplace(key, blocks.size());
        blocks.push_back({{i}});
    };
    // Going through the results in order makes the indices in each block ascend, with the lowest
    // in front.
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Verdict& v = results[i].verdict;
        if (v.outcome != Outcome::passed) join(i, {v.outcome, blockKey(v)});
    }
    // Blocks whose smallest inputs show the same difference are one: the
    // later joins the first.
    std::map<std::pair<Outcome, std::string>, std::size_t> smallest;
    std::vector<Block> merged;
    for (const Block& block : blocks) {
        // Only the leading session's shrunk input is looked at. A block whose leader was not
        // shrunk, or for which nothing smaller was found, is kept as it is.
        const std::shared_ptr<const Shrunk>& shrunk = results[block.sessions.front()].smallest;
        if (!shrunk || !shrunk->found) {
            merged.push_back(block);
            continue;
        }
        // The key comes from the shrunk run's own verdict and outcome, which can differ from those
        // of the session it was shrunk from.
        const auto key = std::make_pair(shrunk->verdict.outcome, blockKey(shrunk->verdict));
        const auto found = smallest.find(key);
        if (found == smallest.end()) {
            smallest.emplace(key, merged.size());
            merged.push_back(block);
            continue;
        }
        std::vector<std::size_t>& into = merged[found->second].sessions;
        into.insert(into.end(), block.sessions.begin(), block.sessions.end());
        // The leader keeps its place, since its smallest input is the one compared and shown; the
        // rest are put back in order. Block 0, 5 joined by block 2, 3 becomes 0, 5, 2, 3 and then
        // 0, 2, 3, 5.
        std::sort(into.begin() + 1, into.end());
    }
    return merged;
}

namespace {

const std::string typedOnlyNote = "(" + typedOnlyWhy + ")";

// Why a block has no smallest input.
std::string noneSmaller(const Shrunk& shrunk) {
    // The bounds are tested before the count of runs: a search cut short may have made many runs,
    // and the last sentence would then read as if all candidates had been tried.
    std::string text = "no smaller input found that shows it: ";
    if (shrunk.stop == ShrinkStop::runBound) return text + "the bound on runs came first";
    if (shrunk.stop == ShrinkStop::timeBound) return text + "the bound on time came first";
    if (shrunk.runs == 0) return text + "there is nothing smaller to try";
    return text + "none of the " + std::to_string(shrunk.runs) + " smaller ones tried shows it";
}

// A line of a shrunk input in the visible form, without its line end; a long
// one cut.
std::string shrunkLine(std::string line) {
    // One line end is removed before measuring, so it does not count. A line of 60 bytes is shown
    // whole; one of 61 shows its first 60 and "... (61 bytes)". The cut is by bytes and can fall
    // inside a UTF-8 sequence.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.size() <= shrunkLineCut) return visible(line);
    return visible(line.substr(0, shrunkLineCut)) + "... (" + std::to_string(line.size()) +
           " bytes)";
}

void writeSmallest(std::ostream& out, const Shrunk& shrunk, const RunContext& context) {
    const Verdict& v = shrunk.verdict;
    out << "      " << shrunkHeading(shrunk) << ":";
    for (std::size_t i = 0; i < shrunk.lines.size() && i < shrunkShown; ++i)
        out << " " << shrunkLine(shrunk.lines[i]);
    // With 10 lines, the first 8 are shown, followed by "(2 more lines)".
    if (shrunk.lines.size() > shrunkShown)
        out << " ... (" << shrunk.lines.size() - shrunkShown << " more lines)";
    out << "\n";
    if (v.shown.line > 0) {
        out << "        line " << v.shown.line << " of its transcript:\n";
        out << "          expected: " << v.shown.expected << "\n";
        out << "          got:      " << v.shown.got << "\n";
        // The fixed spaces are as wide as the "expected:" and "got:" labels with their indent, 20
        // columns, so the caret lands under the shown text. Changing a label means changing this
        // too.
        out << "                    " << std::string(v.shown.caret, ' ') << "^\n";
    } else if (!v.decided.note.empty()) {
        out << "        " << outcomeName(v.outcome) << ": " << v.decided.note << "\n";
    }
    out << "        rerun: " << rerunCommand(shrunk.session.input, context) << "\n";
    if (v.decided.onlyWhenTyped) out << "        " << typedOnlyNote << "\n";
    out << "        (" << shrunkSummary(shrunk) << ")\n";
}

}  // namespace

void writeBlock(std::ostream& out, const SessionResult& result, const RunContext& context,
                const std::vector<std::string>& others) {
    const Verdict& v = result.verdict;
    out << "FAIL  " << result.session.name << ": " << outcomeName(v.outcome);
    if (!v.decided.note.empty()) out << " (" << v.decided.note << ")";
    out << "\n";
    out << "      input so far:";
    if (v.shown.typed.empty()) out << " nothing";
    // The last lines typed are the ones that led to the difference.
    const std::size_t first =
        v.shown.typed.size() > typedShown ? v.shown.typed.size() - typedShown : 0;
    if (first > 0) out << " (" << first << " lines before)";
    for (std::size_t i = first; i < v.shown.typed.size(); ++i) out << " " << v.shown.typed[i];
    out << "\n";
    if (v.shown.line > 0) {
        out << "      line " << v.shown.line << " of the transcript:\n";
        out << "        expected: " << v.shown.expected << "\n";
        out << "        got:      " << v.shown.got << "\n";
        // The labels with their indent take 18 columns here, two fewer than in the block for a
        // smallest input.
        out << "                  " << std::string(v.shown.caret, ' ') << "^\n";
    }
    if (!v.shown.ending.empty()) out << "      " << v.shown.ending << "\n";
    // A hint takes precedence over a statement; at most one of them is written.
    if (!v.decided.hint.empty())
        out << "      hint (" << v.decided.hintId << "): " << v.decided.hint << "\n";
    else if (!v.decided.statement.empty())
        out << "      what differs: " << plain(v.decided.statement) << "\n";
    if (!v.measured.errors.empty()) {
        out << "      standard error"
            << (v.measured.errorsCut ? " (its first " + sizeText(context.limits.errorsKept) + ")"
                                     : "")
            << ":\n";
        // The program's error output goes through plain line by line, so that control bytes in it
        // do not act on the reader's terminal. A last line without a line end is shown too.
        std::istringstream lines(v.measured.errors);
        for (std::string line; std::getline(lines, line);)
            out << "        | " << plain(line) << "\n";
    }
    out << "      rerun: " << rerunCommand(result.session, context) << "\n";
    if (v.decided.onlyWhenTyped) out << "      " << typedOnlyNote << "\n";
    if (!others.empty()) {
        out << "      the same " << (v.decided.hintId.empty() ? "difference" : "mistake") << " in "
            << others.size() << " more session" << (others.size() == 1 ? "" : "s") << ":";
        // All of them: the report names no failed session anywhere else.
        for (std::size_t i = 0; i < others.size(); ++i) out << (i ? ", " : " ") << others[i];
        out << "\n";
    }
    // There are three cases: a null pointer means the session was not shrunk and nothing is said,
    // a found input is shown, and otherwise the reason for having none is given.
    if (result.smallest && result.smallest->found) writeSmallest(out, *result.smallest, context);
    if (result.smallest && !result.smallest->found)
        out << "      " << noneSmaller(*result.smallest) << "\n";
}

void writeReport(std::ostream& out, const RunContext& context,
                 const std::vector<SessionResult>& results) {
    const std::vector<Block> blocks = failureBlocks(results);
    // For each failed session: its block, and whether it leads it.
    std::vector<std::size_t> blockOf(results.size(), blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (std::size_t i : blocks[b].sessions) blockOf[i] = b;
    }
    std::size_t passed = 0;
    bool linesShown = false;
    // Sessions that passed without a note, one after another, share a line.
    std::string passing;
    // Must run before anything else is written, or names of passed sessions would appear after
    // later results. It does nothing when no names are waiting.
    auto passedLine = [&] {
        if (!passing.empty()) out << "pass  " << passing << "\n";
        passing.clear();
    };
    for (std::size_t i = 0; i < results.size(); ++i) {
        const SessionResult& result = results[i];
        const Verdict& v = result.verdict;
        if (v.outcome == Outcome::passed) {
            ++passed;
            if (v.decided.note.empty()) {
                passing += (passing.empty() ? "" : ", ") + result.session.name;
                continue;
            }
            passedLine();
            out << "pass  " << result.session.name << "  (" << v.decided.note << ")\n";
            continue;
        }
        // This comes before the check for the leader, so a failure already covered by an earlier
        // block still ends the shared line: the passes before and after it stand on separate
        // lines.
        passedLine();
        const Block& block = blocks[blockOf[i]];
        // A block is written once, where its first session stands, and
        // names its other sessions there.
        if (block.sessions.front() != i) continue;
        std::vector<std::string> others;
        // Starts at 1 because index 0 is the session being written.
        for (std::size_t k = 1; k < block.sessions.size(); ++k)
            others.push_back(results[block.sessions[k]].session.name);
        writeBlock(out, result, context, others);
        linesShown = linesShown || v.shown.line > 0;
    }
    passedLine();
    if (context.sandboxed) out << "sandboxed: " << context.limitsLine << "\n";
    if (linesShown) out << visibleLegend << "\n";
    out << passed << " passed, " << results.size() - passed << " failed\n";
}

namespace {

// The fields of a shrunk input; null where the session was not shrunk, and
// the input and its rerun null where nothing smaller was found.
std::string jsonSmallest(const Shrunk* shrunk, const RunContext& context) {
    // Returns fields without braces, for jsonSession to place inside its object. `found` also
    // guards the pointer: it is false for null, so the loop below does not touch it.
    const bool found = shrunk && shrunk->found;
    std::string lines = "[";
    for (std::size_t i = 0; found && i < shrunk->lines.size(); ++i)
        lines += (i ? ", " : "") + jsonString(shrunk->lines[i]);
    lines += "]";
    std::ostringstream out;
    // Runs, stop and times are given whenever shrinking was tried, even without a result.
    // smallest_missing_why is set only when it was tried and failed: "none_smaller" if the search
    // finished, else the name of the bound that stopped it.
    out << "\"smallest_input\": " << (found ? lines : "null") << ", \"smallest_rerun\": "
        << (found ? jsonString(rerunCommand(shrunk->session.input, context)) : "null")
        << ", \"smallest_runs\": " << (shrunk ? std::to_string(shrunk->runs) : "null")
        << ", \"smallest_stop\": "
        << (shrunk ? jsonString(stopName(shrunk->stop)) : std::string("null"))
        << ", \"smallest_cpu_seconds\": " << (shrunk ? secondsText(shrunk->cpuSeconds) : "null")
        << ", \"smallest_wall_seconds\": " << (shrunk ? secondsText(shrunk->wallSeconds) : "null")
        << ", \"smallest_only_when_typed\": "
        << (found ? (shrunk->verdict.decided.onlyWhenTyped ? "true" : "false") : "null")
        << ", \"smallest_missing_why\": "
        << (shrunk && !found ? jsonString(shrunk->stop == ShrinkStop::done ? "none_smaller"
                                                                           : stopName(shrunk->stop))
                             : std::string("null"));
    return out.str();
}

// [["a"], ["b", "c"]]: each way to explain the session, by mistake ids.
std::string jsonExplanations(const Verdict& v) {
    std::string json;
    for (const Explanation& e : v.decided.explanations) {
        // Explanations marked as reserve are left out. That is why the separator below depends on
        // whether anything was written and not on an index: a skipped first entry would otherwise
        // leave a leading comma. If all are skipped the result is [].
        if (e.reserve) continue;
        json += json.empty() ? "[" : ", [";
        for (std::size_t i = 0; i < e.ids.size(); ++i)
            json += (i ? ", " : "") + jsonString(e.ids[i]);
        json += "]";
    }
    return "[" + json + "]";
}

std::string jsonSession(const SessionResult& result, const RunContext& context) {
    const Verdict& v = result.verdict;
    const bool failed = v.outcome != Outcome::passed;
    std::string input = "[";
    // Takes the raw typed lines, not the display form the text report uses, so a grader can
    // recover the input.
    for (std::size_t i = 0; i < v.shown.typedRaw.size(); ++i)
        input += (i ? ", " : "") + jsonString(v.shown.typedRaw[i]);
    input += "]";
    std::ostringstream out;
    // Every key is written for each session, with null where it does not apply. Line, column and
    // the two full lines depend on line > 0, so that column 0 and an empty line stay distinct from
    // no difference.
    out << "{\"name\": " << jsonString(result.session.name) << ", \"outcome\": \""
        << outcomeName(v.outcome)
        << "\", \"line\": " << (v.shown.line > 0 ? std::to_string(v.shown.line) : "null")
        << ", \"column\": " << (v.shown.line > 0 ? std::to_string(v.shown.column) : "null")
        << ", \"line_kind\": " << jsonOrNull(lineKindName(v.decided.lineKind))
        << ", \"expected\": " << jsonOrNull(v.shown.expected)
        << ", \"got\": " << jsonOrNull(v.shown.got)
        << ", \"expected_line\": " << (v.shown.line > 0 ? jsonString(v.shown.expectedLine) : "null")
        << ", \"got_line\": " << (v.shown.line > 0 ? jsonString(v.shown.gotLine) : "null")
        << ", \"hint_id\": " << jsonOrNull(v.decided.hintId)
        << ", \"hint\": " << jsonOrNull(v.decided.hint)
        << ", \"explanations\": " << (failed ? jsonExplanations(v) : "null")
        << ", \"statement\": " << jsonOrNull(v.decided.statement)
        << ", \"statement_key\": " << jsonOrNull(v.decided.statementKey)
        << ", \"note\": " << jsonOrNull(v.decided.note)
        << ", \"input\": " << (failed ? input : "null")
        << ", \"rerun\": " << (failed ? jsonString(rerunCommand(result.session, context)) : "null")
        << ", \"only_when_typed\": " << (v.decided.onlyWhenTyped ? "true" : "false")
        << ", \"stderr\": " << (failed ? jsonString(v.measured.errors) : "null")
        << ", \"stderr_cut\": " << (v.measured.errorsCut ? "true" : "false")
        << ", \"ending\": " << jsonOrNull(v.shown.ending)
        << ", \"cpu_seconds\": " << secondsText(v.measured.cpuSeconds)
        << ", \"cpu_budget_seconds\": " << secondsText(v.measured.cpuBudget)
        << ", \"wall_seconds\": " << secondsText(v.measured.wallSeconds) << ", "
        << jsonSmallest(result.smallest.get(), context) << "}";
    return out.str();
}

}  // namespace

std::string jsonResults(const RunContext& context, const std::vector<SessionResult>& results) {
    std::size_t passed = 0;
    // The comparison adds 1 for a passed session and 0 for another.
    for (const SessionResult& result : results) passed += result.verdict.outcome == Outcome::passed;
    // HASHTABLE_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time, and it goes into the JSON without escaping.
    std::string json =
        "{\"checker_version\": \"" HASHTABLE_VERSION "\", \"program\": " +
        jsonString(context.program) + ", \"sandboxed\": " + (context.sandboxed ? "true" : "false") +
        ", \"limits\": " + jsonString(context.limitsLine) +
        ", \"passed\": " + std::to_string(passed) +
        ", \"failed\": " + std::to_string(results.size() - passed) + ", \"sessions\": [";
    for (std::size_t i = 0; i < results.size(); ++i)
        json += (i ? ", " : "") + jsonSession(results[i], context);
    return json + "]}";
}

void writeJson(std::ostream& out, const RunContext& context,
               const std::vector<SessionResult>& results) {
    out << jsonResults(context, results) << "\n";
}

std::string checkedOnNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills the local struct, where gmtime would use a buffer shared by the whole
    // process.
    gmtime_r(&now, &utc);
    char text[32];
    // strftime returns 0 when the text does not fit, and the result is then empty. A date with a
    // four-digit year takes 20 characters and fits in the 32.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc) ? text : "";
}

}  // namespace checker
