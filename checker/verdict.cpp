/*
 * Turns the record of one run into a verdict: an outcome, the lines of both transcripts at the
 * point of interest, and a note or hint. judge() takes the cases in a fixed order: a difference, a
 * finished judged part, the output cap, the time limit, and last a program that ended by itself.
 * Where output is wrong or short it passes the position to hintFor(), which looks for a known
 * mistake that explains the line. One byte offset serves both transcripts, since they agree up to
 * the difference.
 */
#include "verdict.h"

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "dialogue_model.h"
#include "dialogue_text.h"

namespace {

// Lines longer than this are cut around the difference.
const std::size_t shownBefore = 60, shownAfter = 40;

std::string token(unsigned char c) {
    switch (c) {
        case '\n':
            return "$";
        case '\t':
            return "\\t";
        case '\r':
            return "\\r";
        case '\0':
            return "\\0";
        case '\\':
            return "\\\\";
        case '"':
            return "\\\"";
        case '$':
            return "\\$";
        default:
            break;
    }
    if (c < 0x20 || c >= 0x7f) {
        const char* hex = "0123456789ABCDEF";
        return std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
    return std::string(1, static_cast<char>(c));
}

// Renders `line` around byte `at`; `caret` receives the column of that byte.
std::string shown(const std::string& line, std::size_t at, std::size_t& caret) {
    std::size_t from = 0, to = line.size();
    // A line of up to 100 bytes is shown whole. In one of 200 bytes with the difference at 100,
    // bytes 40 to 139 are shown; with it at 30, bytes 0 to 69.
    if (line.size() > shownBefore + shownAfter) {
        from = at > shownBefore ? at - shownBefore : 0;
        to = std::min(line.size(), at + shownAfter);
    }
    std::string text = from > 0 ? "...\"" : "\"";
    for (std::size_t i = from; i < to; ++i) {
        // Taken before the byte is added and counted in rendered characters, so that escapes and
        // leading dots earlier in the text move the caret along.
        if (i == at) caret = text.size();
        text += token(static_cast<unsigned char>(line[i]));
    }
    // A position at the line's end has no byte of its own, so the caret goes to the closing quote.
    if (at >= to) caret = text.size();
    text += to < line.size() ? "\"..." : "\"";
    return text;
}

std::string signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGKILL:
            return "SIGKILL";
        case SIGTERM:
            return "SIGTERM";
        case SIGPIPE:
            return "SIGPIPE";
        case SIGXCPU:
            return "SIGXCPU";
        case SIGXFSZ:
            return "SIGXFSZ";
        case SIGSYS:
            return "SIGSYS";
        case SIGTRAP:
            return "SIGTRAP";
        default:
            return "signal " + std::to_string(signal);
    }
}

// The line of `text` that starts at `lineStart`, line end included, or as much
// of it as there is.
std::string lineAround(const std::string& text, std::size_t lineStart) {
    const std::size_t end = text.find('\n', lineStart);
    return text.substr(lineStart,
                       end == std::string::npos ? std::string::npos : end + 1 - lineStart);
}

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix.data(), prefix.size()) == 0;
}

// What each classic mistake would have printed, checked against the line
// that differs; empty when none of them explains it.
std::string hintFor(const Session& session, const Expected& expected, const Run& run,
                    std::size_t at, std::size_t lineStart) {
    const std::string& out = expected.out;
    const std::string& got = run.got;
    const std::string want = lineAround(out, lineStart);
    const std::string have = lineAround(got, lineStart);
    // A line still without its end may be cut off in the middle, so the checks of wording and
    // notation below leave it alone.
    const bool haveWhole = !have.empty() && have.back() == '\n';

    // "probing after collision N with WORD = 5..." with another word.
    if (startsWith(want, text::probeBefore) && haveWhole) {
        // Puts the expected wording in place of what runs from " with " to " = " and then asks for
        // the whole expected line, so that a line that is wrong elsewhere too gets no such hint.
        const std::size_t with = have.find(" with ");
        const std::size_t equals = have.find(" = ", with == std::string::npos ? 0 : with);
        if (with != std::string::npos && equals != std::string::npos &&
            have.substr(0, with) + std::string(text::probeSlope) + have.substr(equals + 3) ==
                want) {
            return "the trace line says \"" + have.substr(with + 6, equals - with - 6) +
                   "\" where the exercise spells it \"slobe\": \"probing after collision N with "
                   "slobe = 5...\"";
        }
    }
    // The listing without the separator after its last key.
    const std::string lastSeparator = std::string(text::keySeparator) + "\n";
    // Two forms count, with ", " as the separator: for an expected line "a, " the output may have
    // "a" or, with only the last space missing, "a,".
    if (want.size() >= lastSeparator.size() && haveWhole &&
        want.compare(want.size() - lastSeparator.size(), lastSeparator.size(), lastSeparator) ==
            0 &&
        (have == want.substr(0, want.size() - lastSeparator.size()) + "\n" ||
         have == want.substr(0, want.size() - 2) + "\n")) {
        return "every key of the listing is followed by \", \", the last one too (and so is "
               "every empty bucket)";
    }
    // The load factor in another notation.
    if (startsWith(want, text::loadFactor) && startsWith(have, text::loadFactor) && haveWhole) {
        const std::string number =
            have.substr(text::loadFactor.size(), have.size() - 1 - text::loadFactor.size());
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        const double reference = std::strtod(want.c_str() + text::loadFactor.size(), nullptr);
        // The whole text must parse as a number. The absolute part of the tolerance covers
        // rounding to six decimals, the relative part rounding to six significant digits: 0.000002
        // passes for 1.5e-06, and 0.100000 for 0.1.
        if (!number.empty() && *end == '\0' &&
            std::fabs(value - reference) <= 5e-7 + 1e-5 * reference) {
            const bool scientific = number.find_first_of("eE") != std::string::npos;
            return std::string("the load factor is written in ") +
                   (scientific ? "scientific" : "fixed") +
                   " notation; the exercise uses the stream's default notation, at most 6 "
                   "significant digits without trailing zeros (0.1, 0.333333, 1, 1e-05)";
        }
    }
    // The same run by a program with one of the classic arithmetic mistakes,
    // as far as this output goes.
    struct Mistake {
        model::Mistakes mistakes;
        const char* hint;
    };
    const Mistake mistakes[] = {
        {{true, false, false},
         "this is the bucket of a signed remainder: myHash must divide the fold value as an "
         "unsigned 32-bit number (fold % (unsigned) M), so that a fold with its top bit set "
         "still gives a bucket from 0 to M - 1"},
        {{false, true, false},
         "this is the bucket of bytes taken as unsigned: each byte is read as a signed char and "
         "widened with its sign (0xFF adds 0xFFFFFFFF), which changes the fold of bytes 0x80 and "
         "above"},
        {{false, false, true},
         "this is where probes measured from the previous probe would put the word: every probe "
         "is measured from the home bucket, the k-th one examines (home + (5 * k mod M)) mod M"},
    };
    const std::size_t shownEnd = lineStart + have.size();
    for (const Mistake& mistake : mistakes) {
        std::istringstream in(session.input);
        std::ostringstream variant;
        model::modelDialogue(in, variant, std::numeric_limits<std::int32_t>::max(),
                             mistake.mistakes);
        const std::string text = variant.str();
        // The variant must match from the first byte through the end of the differing line. An
        // output that just stops is kept out by at < got.size(): it would also fit a variant that
        // has not yet left the reference.
        if (at < got.size() && text.size() >= shownEnd &&
            text.compare(0, shownEnd, got, 0, shownEnd) == 0) {
            return mistake.hint;
        }
    }
    // A line end too few or too many.
    if (at < out.size() && out[at] == '\n' && (at >= got.size() || got[at] != '\n') &&
        got.compare(at, shownEnd - at, out, at + 1, shownEnd - at) == 0) {
        // Reached when the output fits the reference again one byte further on: with "ab", a line
        // end and "cd" expected and "abcd" written, the position is 2 and "cd" meets "cd".
        return at + 1 == out.size() || at >= got.size()
                   ? "the line ends here in the reference, but this output has no line end here"
                   : "a line end is missing here: the reference ends the line and goes on on "
                     "the next one";
    }
    // An extra one: what follows it goes on as the reference does, or the
    // program waits for input right after it.
    const std::size_t after = at + 1, rest = std::min(got.size() - std::min(got.size(), after),
                                                      out.size() - std::min(out.size(), at));
    // Skipping the extra byte must bring the texts together: with "ab" expected and "a", a line
    // end and "b" written, the position is 1 and "b" meets "b". With nothing after it, the program
    // must not have ended.
    const bool goesOn =
        got.size() > after ? got.compare(after, rest, out, at, rest) == 0 : !run.ended;
    if (at < got.size() && got[at] == '\n' && (at >= out.size() || out[at] != '\n') && goesOn) {
        const std::string before = out.substr(lineStart, at - lineStart);
        if (before.size() >= 2 && before.compare(before.size() - 2, 2, ": ") == 0) {
            return "an extra line end after the prompt: a prompt ends with \": \" and no line end, "
                   "so that the answer is typed on the same line";
        }
        return "an extra line end: the reference goes on on the same line here";
    }
    return "";
}

// Needs a non-empty line, as back() does. Of a line above 40 bytes it keeps 30 and the full
// length, so 50 bytes end in "... (50 bytes)"; that is short enough for shown() not to cut it
// again.
std::string typedLine(const std::string& line) {
    std::string text = line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
    if (text.size() > 40)
        text = text.substr(0, 30) + "... (" + std::to_string(text.size()) + " bytes)";
    std::size_t caret;
    return shown(text, text.size(), caret);
}

}  // namespace

const char* const visibleLegend =
    "(\"$\" is a line end; \\t tab, \\r CR, \\0 a zero byte, \\xNN a byte 0x80 or above or "
    "another control byte; \\\\ \\\" \\$ stand for \\ \" $)";

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::passed:
            return "passed";
        case Outcome::wrongOutput:
            return "wrong_output";
        case Outcome::timeLimit:
            return "time_limit";
        case Outcome::crashed:
            return "crashed";
        case Outcome::outputLimit:
            return "output_limit";
    }
    return "";
}

// A verdict starts as passed, so a branch that returns without setting an outcome accepts the run.
// linesSent must not exceed the number of expected.lines, which is read once for each line sent.
Verdict judge(const Session& session, const Expected& expected, const Run& run,
              const Limits& limits) {
    Verdict verdict;
    for (std::size_t i = 0; i < run.linesSent; ++i)
        verdict.typed.push_back(typedLine(expected.lines[i]));

    auto showLineAt = [&](std::size_t at) {
        // Searching from at - 1 keeps a line end with the line it closes: in "ab", a line end and
        // "cd", position 2 belongs to the line at 0 and position 3 to the one at 3. Where no line
        // end is found, npos + 1 wraps to 0.
        const std::size_t lineStart = at == 0 ? 0 : expected.out.rfind('\n', at - 1) + 1;
        std::size_t lines = 1;
        for (std::size_t i = 0; i < lineStart; ++i) lines += expected.out[i] == '\n';
        verdict.line = lines;
        verdict.expected =
            shown(lineAround(expected.out, lineStart), at - lineStart, verdict.caret);
        std::size_t caret;
        verdict.got = shown(lineAround(run.got, lineStart), at - lineStart, caret);
        return lineStart;
    };
    // Empty for a normal end with status 0, which the notes of a passed run take as nothing to
    // add. A signal goes before the status.
    auto ending = [&](const std::string& when) {
        if (run.signal != 0) return "killed by " + signalName(run.signal) + " " + when;
        if (run.exitStatus != 0)
            return "exit status " + std::to_string(run.exitStatus) + " " + when;
        return std::string();
    };

    // Comes first so that a crash, a timeout or the output cap after a difference is still
    // reported as wrong output.
    if (run.differs) {
        verdict.outcome = Outcome::wrongOutput;
        const std::size_t lineStart = showLineAt(run.differsAt);
        verdict.hint = hintFor(session, expected, run, run.differsAt, lineStart);
        if (run.differsAt >= expected.out.size())
            verdict.note = "output goes on after the reference's end";
        return verdict;
    }
    // The judged part is complete, so the outcome stays passed, and a crash or a stop after it
    // only goes into the note.
    if (run.judgedDone) {
        // A judged part that stops one byte short of the reference still counts as reaching its
        // end: of 100 bytes, 99 or 100.
        const std::string open =
            expected.judged + 1 == expected.out.size() || expected.judged == expected.out.size()
                ? "after its input ended"
                : "after a size the exercise leaves open";
        if (run.outputCapped)
            verdict.note = "went on writing " + open + "; stopped at the output cap (not judged)";
        else if (run.stoppedInGrace) {
            std::ostringstream grace;
            grace << "still running " << limits.graceSeconds << " s " << open
                  << "; stopped (not judged)";
            verdict.note = grace.str();
        } else {
            verdict.note = ending(open);
            if (!verdict.note.empty()) verdict.note += " (not judged)";
        }
        return verdict;
    }
    if (run.outputCapped) {
        verdict.outcome = Outcome::outputLimit;
        verdict.note = "more than " + std::to_string(outputCap(expected)) + " bytes of output";
        return verdict;
    }
    // No difference was found, so the output is a prefix of the reference and its size is the
    // position of the first missing byte.
    const std::size_t at = run.got.size();
    if (run.timedOut) {
        verdict.outcome = Outcome::timeLimit;
        showLineAt(at);
        const std::size_t nextGate = run.linesSent < expected.gates.size()
                                         ? expected.gates[run.linesSent]
                                         : expected.endOfInput;
        std::ostringstream note;
        note << "no end within " << limits.seconds << " s";
        verdict.note = note.str();
        // The program reads although its output has not reached the point where the next input is
        // due, so the hint points to a prompt still in its buffer.
        if (run.waitingForInput && at < nextGate) {
            verdict.hint =
                "the program waits for input, but its prompt is not on its output yet: flush "
                "standard output before every read (std::flush or std::endl; fflush(stdout) "
                "after printf), since output to a pipe is not written before the buffer fills";
        }
        return verdict;
    }
    // The candidate ended by itself before the judged part was complete.
    if (expected.strict && at == expected.out.size()) {
        if (run.signal == 0 && run.exitStatus == expected.status) return verdict;
        verdict.outcome = run.signal != 0 ? Outcome::crashed : Outcome::wrongOutput;
        verdict.note =
            ending("at the end") + ", expected exit status " + std::to_string(expected.status);
        return verdict;
    }
    for (std::size_t end : expected.probeBoundEnds) {
        // One byte short is accepted as well, and the outcome stays passed even when a signal
        // ended the program there; the note tells how it ended.
        if (at == end || at + 1 == end) {
            verdict.note = "ended the run at the probe bound";
            const std::string how = ending("there");
            if (!how.empty()) verdict.note += " (" + how + ")";
            return verdict;
        }
    }
    const std::size_t lineStart = showLineAt(at);
    if (run.signal != 0) {
        verdict.outcome = Outcome::crashed;
        verdict.note = "killed by " + signalName(run.signal);
        return verdict;
    }
    // Leaving early is wrong output even with status 0; hintFor() can still find a missing line
    // end here.
    verdict.outcome = Outcome::wrongOutput;
    verdict.note = "the output ends early (exit status " + std::to_string(run.exitStatus) + ")";
    verdict.hint = hintFor(session, expected, run, at, lineStart);
    return verdict;
}
