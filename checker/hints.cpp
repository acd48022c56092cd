/*
 * Explains the first difference between a candidate's output and the reference by naming one
 * mistake. hintFor first tries two checks on the text of the differing line, then reruns the
 * dialogue model with one mistake at a time, and last looks for a line end too few or too many.
 * Each rerun writes into a Matcher, which compares the model's text with the candidate's output
 * through the end of the differing line. The first explanation that fits is returned, so the order
 * of the checks and of the variants decides between mistakes that print the same text.
 */
#include "hints.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string_view>

#include "dialogue_model.h"
#include "dialogue_text.h"
#include "verdict.h"

namespace {

using LoadFactor = model::Mistakes::LoadFactor;

// The ids in the hints returned below are spelled out again where they are made, and nothing ties
// the two together at compile time. A new hint needs a row here as well.
const HintId ids[] = {
    {"slope_spelling", "the probe trace spells \"slobe\" otherwise"},
    {"no_last_separator", "no \", \" after the last key of the listing"},
    {"signed_remainder", "myHash divides the fold value as a signed number"},
    {"unsigned_bytes", "the bytes of a key are folded as unsigned"},
    {"probe_from_previous", "each probe is measured from the previous probe, not the home bucket"},
    {"probe_step_one", "the probes step by 1 from the home bucket, not by 5"},
    {"probe_bound_early", "the probing stops one probe early: 9,998 probe lines"},
    {"probe_bound_late", "the probing stops one probe late: 10,000 probe lines"},
    {"abort_on_stderr", "the abort line is written to standard error"},
    {"duplicate_skipped", "a word that is already in the table is skipped"},
    {"size_whole_line", "the size is read as a whole line: the words on the size line are lost"},
    {"key_whole_line", "a key is read as a whole line: several words on a line are one key"},
    {"listing_skips_free", "the listing leaves out the free buckets"},
    {"load_factor_double", "the load factor is divided in double precision, not single"},
    {"load_factor_integer", "the load factor is an integer division"},
    {"load_factor_fixed", "the load factor is written in fixed notation"},
    {"load_factor_scientific", "the load factor is written in scientific notation"},
    {"load_factor_digits", "the load factor has more or fewer significant digits than 6"},
    {"crlf_line_ends", "lines end with CR LF, not LF alone"},
    {"newline_after_prompt", "a line end after a prompt, which ends with \": \" and no line end"},
    {"line_end_extra", "a line end where the reference goes on on the same line"},
    {"line_end_missing", "no line end where the reference ends the line"},
    {"prompt_not_flushed",
     "the transcript is right with all input at once: the prompts are not on the output when "
     "the program reads (not flushed, or it reads ahead)"},
};

// The candidate's bytes, matched against what a mistaken program writes:
// written text is compared byte by byte, and writing fails at the first
// difference or once `end` bytes matched, which ends the model's run.
class Matcher : public std::streambuf {
   public:
    // Both objects are held by reference and must outlive the matcher. `end` counts from the start
    // of the candidate's whole output, not from the start of run.got.
    Matcher(const Expected& expected, const Run& run, std::size_t end, bool crlf)
        : expected_(expected), run_(run), end_(end), crlf_(crlf) {}
    // Both conditions are needed: a model that stops writing before `end` has shown no difference,
    // yet has not explained all of the output.
    bool matched() const { return !failed_ && at_ >= end_; }

   protected:
    // No put area is ever set, so single characters arrive here one by one. Returning eof puts the
    // stream in a failed state; an eof passed in writes nothing and counts as success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return put(traits_type::to_char_type(c)) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        // Each '\n' stands for two bytes here, so the model's text and the candidate's differ in
        // length and cannot be compared as blocks. The count returned is that of the model's
        // characters, without the added '\r'.
        if (crlf_) {
            for (std::streamsize i = 0; i < size; ++i) {
                if (!put(data[i])) return i;
            }
            return size;
        }
        // Whole runs at a time, against the reference's bytes where the
        // candidate's matched them, else against the candidate's own.
        std::size_t done = 0;
        const std::size_t wanted = static_cast<std::size_t>(size);
        while (done < wanted) {
            if (failed_ || at_ >= end_) return static_cast<std::streamsize>(done);
            // run.got holds the output only from gotStart on; the bytes before it equal the
            // reference's and are read from there. With gotStart at 100, offset 104 is got[4].
            const bool inReference = at_ < run_.gotStart;
            const char* theirs =
                inReference ? expected_.out.data() + at_ : run_.got.data() + (at_ - run_.gotStart);
            // A block must not cross from one buffer into the other. With gotStart at 100, at_ at
            // 95 and 20 bytes to write, the first pass compares 5 bytes with the reference and the
            // second 15 with run.got. The limit is always above at_ here, so each pass moves
            // forward.
            const std::size_t limit = std::min(end_, inReference ? run_.gotStart : end_);
            const std::size_t n = std::min(wanted - done, limit - at_);
            // The block is not searched for the differing byte: at_ stays at its start, which does
            // no harm since failed_ alone settles matched().
            if (std::memcmp(theirs, data + done, n) != 0) {
                failed_ = true;
                return static_cast<std::streamsize>(done);
            }
            at_ += n;
            done += n;
        }
        return size;
    }

   private:
    bool put(char c) {
        // The '\r' is checked first and counts as a byte of its own, so a bare LF in the
        // candidate's output fails at this point.
        if (crlf_ && c == '\n' && !putOne('\r')) return false;
        return putOne(c);
    }
    bool putOne(char c) {
        if (failed_ || at_ >= end_) return false;
        const char got = at_ < run_.gotStart ? expected_.out[at_] : run_.got[at_ - run_.gotStart];
        // The comma expression sets the flag and returns false. The flag is permanent, so later
        // writes are refused even if they would match.
        if (got != c) return failed_ = true, false;
        ++at_;
        return true;
    }
    const Expected& expected_;
    const Run& run_;
    std::size_t end_, at_ = 0;
    bool crlf_, failed_ = false;
};

// One id may have several variants, each another form of the same mistake. `crlf` is kept apart
// from `mistakes` because the Matcher applies it, not the model.
struct Variant {
    const char* id;
    model::Mistakes mistakes;
    bool crlf;
    std::string text;
};

// Where a mistake's transcript can first depart from the reference: the kinds
// of line (see lineKindAt); a variant is only run where the difference is in
// one of them. Empty: anywhere.
std::string_view firstDifferences(std::string_view id) {
    // The kinds in a result are separated by spaces, and hintFor looks for the kind of the
    // differing line as a substring. A kind left out here means that the variant is never tried on
    // such a line.
    if (id == "signed_remainder" || id == "unsigned_bytes") return "hash_line";
    if (id == "probe_from_previous" || id == "probe_step_one") return "probe_trace listing";
    if (id == "probe_bound_early" || id == "probe_bound_late" || id == "abort_on_stderr")
        return "probe_trace";
    if (id == "duplicate_skipped") return "hash_line collision_line";
    if (id == "listing_skips_free") return "listing";
    if (id == "crlf_line_ends") return "banner";
    // The prefix is 12 characters long and covers the whole load factor family, load_factor_digits
    // included.
    if (id.substr(0, 12) == "load_factor_") return "load_factor";
    // Mistakes in how input is read, size_whole_line and key_whole_line, end up here and are tried
    // on every kind of line.
    return "";
}

// Starts from the default Mistakes, so a table row states only what it changes. The parameter is a
// plain function pointer, which accepts lambdas without captures only.
model::Mistakes with(void (*change)(model::Mistakes&)) {
    model::Mistakes mistakes;
    change(mistakes);
    return mistakes;
}

const char* const loadFactorRule =
    "the exercise divides in single precision (float) and writes the quotient in the stream's "
    "default notation, at most 6 significant digits without trailing zeros (0.1, 0.333333, 1, "
    "1e-05)";

// Whole runs of the mistaken programs, in the order they are tried.
const std::vector<Variant>& variants() {
    // Built once, on the first call, and then shared: hintFor goes through the list for every
    // difference, and again to collect precisions.
    static const std::vector<Variant> all = [] {
        std::vector<Variant> list = {
            {"signed_remainder", with([](model::Mistakes& m) { m.signedRemainder = true; }), false,
             "this is the bucket of a signed remainder: myHash must divide the fold value as an "
             "unsigned 32-bit number (fold % (unsigned) M), so that a fold with its top bit set "
             "still gives a bucket from 0 to M - 1"},
            {"unsigned_bytes", with([](model::Mistakes& m) { m.unsignedBytes = true; }), false,
             "this is the bucket of bytes taken as unsigned: each byte is read as a signed char "
             "and widened with its sign (0xFF adds 0xFFFFFFFF), which changes the fold of bytes "
             "0x80 and above"},
            {"probe_from_previous", with([](model::Mistakes& m) { m.probeFromPrevious = true; }),
             false,
             "this is where probes measured from the previous probe would put the word: every "
             "probe is measured from the home bucket, the k-th one examines (home + (5 * k mod M)) "
             "mod M"},
            {"probe_step_one", with([](model::Mistakes& m) { m.probeStep = 1; }), false, ""},
            {"probe_step_one", with([](model::Mistakes& m) { m.probeStep = m.traceSlope = 1; }),
             false, ""},
            {"probe_bound_early", with([](model::Mistakes& m) { m.probeBound = 9999; }), false,
             "the probing stops one probe early: a word gets 9,999 probe lines, for collisions 1 "
             "to 9,999; the bound is reached when the counter, raised after each probe, becomes "
             "10000"},
            {"probe_bound_late", with([](model::Mistakes& m) { m.probeBound = 10001; }), false,
             "the probing stops one probe late: a word gets 9,999 probe lines, not 10,000; the "
             "bucket of the 9,999th probe is never examined"},
            {"duplicate_skipped", with([](model::Mistakes& m) { m.duplicateSkipped = 1; }), false,
             ""},
            {"duplicate_skipped", with([](model::Mistakes& m) { m.duplicateSkipped = 2; }), false,
             ""},
            {"size_whole_line", with([](model::Mistakes& m) { m.sizeWholeLine = true; }), false,
             "the size is read as a whole line, so the words typed after it on its line are lost: "
             "read it as a number (cin >> M) and leave the rest of the line for the key words"},
            {"key_whole_line", with([](model::Mistakes& m) { m.keyWholeLine = 1; }), false, ""},
            {"key_whole_line", with([](model::Mistakes& m) { m.keyWholeLine = 2; }), false, ""},
            {"listing_skips_free", with([](model::Mistakes& m) { m.listingSkipsFree = true; }),
             false,
             "the listing leaves out the free buckets: it shows every bucket from 0 to M - 1, an "
             "empty one as an empty key, each followed by \", \""},
            {"load_factor_double",
             with([](model::Mistakes& m) { m.loadFactor = LoadFactor::doubleQuotient; }), false,
             std::string("this is the quotient divided in double precision; ") + loadFactorRule},
            {"load_factor_integer",
             with([](model::Mistakes& m) { m.loadFactor = LoadFactor::integer; }), false,
             std::string("this is an integer division (used / M with two integers); ") +
                 loadFactorRule},
            {"load_factor_fixed",
             with([](model::Mistakes& m) { m.loadFactor = LoadFactor::fixed; }), false,
             std::string("the load factor is written in fixed notation; ") + loadFactorRule},
            {"load_factor_scientific",
             with([](model::Mistakes& m) { m.loadFactor = LoadFactor::scientific; }), false,
             std::string("the load factor is written in scientific notation; ") + loadFactorRule},
        };
        // Gives 16 rows. 6 is left out because it is the reference's own precision, and 17 digits
        // are enough to tell any two doubles apart.
        for (int digits = 1; digits <= 17; ++digits) {
            if (digits == 6) continue;
            model::Mistakes mistakes;
            mistakes.loadFactorDigits = digits;
            list.push_back({"load_factor_digits", mistakes, false,
                            "the load factor is written with " + std::to_string(digits) +
                                " significant digits (setprecision); " + loadFactorRule});
        }
        // The mistakes are the defaults, so the model writes the reference's text and only the
        // Matcher's handling of '\n' makes this variant differ.
        list.push_back({"crlf_line_ends",
                        {},
                        true,
                        "every line ends with CR LF (\\r\\n): the exercise ends lines with LF "
                        "(\\n) alone; write \"\\n\", and a file made on Windows may need its line "
                        "ends converted"});
        list.push_back({"abort_on_stderr",
                        with([](model::Mistakes& m) { m.abortElsewhere = true; }), false, ""});
        const std::string stepOne =
            "the probes step by 1 from the home bucket; the exercise's probe offset is 5 * k mod "
            "M for the k-th probe";
        const std::string duplicate =
            "a word that is already in the table is skipped; the exercise never compares keys: "
            "a word entered again is stored again, in another bucket";
        const std::string wholeLine =
            "a key is read as a whole line, so several words typed on one line become one key; "
            "the exercise reads one word at a time (cin >> myWord), several words on a line are "
            "taken one per turn";
        // These ids have several rows or a long text, so their rows leave the text empty and it is
        // filled in here by id. A further row with such an id gets the same text.
        for (Variant& variant : list) {
            const std::string id = variant.id;
            if (id == "probe_step_one") variant.text = stepOne;
            if (id == "duplicate_skipped") variant.text = duplicate;
            if (id == "key_whole_line") variant.text = wholeLine;
            if (id == "abort_on_stderr")
                variant.text =
                    "\"Abort infinite loop in hash table\" is written to standard error; it "
                    "belongs on standard output, as a line of the transcript";
        }
        return list;
    }();
    return all;
}

// substr cuts the length to what is there, so a text shorter than the prefix compares unequal
// instead of throwing.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The size is tested first because the subtraction is unsigned and would wrap for a text shorter
// than the tail.
bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The line of `text` that starts at `lineStart`, line end included, or as much
// of it as there is.
std::string lineAt(const std::string& text, std::size_t lineStart) {
    // `lineStart` may equal the size of the text, which gives an empty line, but a larger value
    // makes substr throw.
    const std::size_t end = text.find('\n', lineStart);
    return text.substr(lineStart,
                       end == std::string::npos ? std::string::npos : end + 1 - lineStart);
}

}  // namespace

const std::vector<HintId>& hintIds() {
    static const std::vector<HintId> all(std::begin(ids), std::end(ids));
    return all;
}

// hintFor never returns this hint: it rests on a second run with all the input at once, not on
// where one output differs.
Hint notFlushedHint() {
    return {"prompt_not_flushed",
            "with all its input at once the transcript is right: its prompts are not on its "
            "output when it reads (not flushed, or it reads ahead). Flush standard output before "
            "every read (std::flush or std::endl; fflush(stdout) after printf; print(..., "
            "flush=True)), since output to a pipe is not written before the buffer fills, and "
            "read one line at a time"};
}

// Needs `lineStart` <= `at`, both as offsets in the whole output. Up to `at` the two outputs are
// equal, so the same offsets serve for both.
Hint hintFor(const Session& session, const Expected& expected, const Run& run, std::size_t at,
             std::size_t lineStart) {
    const std::string& out = expected.out;
    const std::size_t known = gotSize(run);
    const std::string want = lineAt(out, lineStart);
    // The candidate's line, as far as it is known.
    std::string have = gotText(expected, run, lineStart, known);
    // Later lines are cut off, since only the line with the difference has to be explained.
    // Without a line end the line is still incomplete, and the two text checks below are skipped.
    if (have.find('\n') != std::string::npos) have.erase(have.find('\n') + 1);
    const bool haveWhole = !have.empty() && have.back() == '\n';
    // A variant must reproduce the output up to here, so the rest of the differing line has to fit
    // too, not just the byte at `at`.
    const std::size_t shownEnd = lineStart + have.size();

    // "probing after collision N with WORD = 5..." with another word.
    if (startsWith(want, text::probeBefore) && haveWhole) {
        const std::size_t with = have.find(" with ");
        const std::size_t equals = have.find(" = ", with == std::string::npos ? 0 : with);
        // The candidate's line is rebuilt with the right words in the middle: what stands before "
        // with ", then the expected slope text, then what follows " = ". Only if this equals the
        // reference's line is the word the sole difference; a wrong number elsewhere leaves the
        // line to the variants.
        if (with != std::string::npos && equals != std::string::npos &&
            have.substr(0, with) + std::string(text::probeSlope) + have.substr(equals + 3) ==
                want) {
            return {"slope_spelling", "the trace line says \"" +
                                          have.substr(with + 6, equals - with - 6) +
                                          "\" where the exercise spells it \"slobe\": \"probing "
                                          "after collision N with slobe = 5...\""};
        }
    }
    // The listing without the separator after its last key.
    const std::string lastSeparator = std::string(text::keySeparator) + "\n";
    // Two forms are accepted for a line that should end in "b, ": the separator gone altogether
    // ("b") or only its space gone ("b,"). The second test drops the last two bytes, the space and
    // the line end, and puts the line end back.
    if (haveWhole && endsWith(want, lastSeparator) &&
        (have == want.substr(0, want.size() - lastSeparator.size()) + "\n" ||
         have == want.substr(0, want.size() - 2) + "\n")) {
        return {"no_last_separator",
                "every key of the listing is followed by \", \", the last one too (and so is "
                "every empty bucket)"};
    }
    // The same run by a program with one of the classic mistakes, as far as
    // this output goes.
    const std::string kind = lineKindAt(out, at);
    const std::string abortLine = std::string(text::probeBoundReached) + "\n";
    // Both halves are needed: the reference must expect the abort line here, and the candidate
    // must have written its text on standard error.
    const bool abortOnErrors = startsWith(want, abortLine) &&
                               run.errors.find(text::probeBoundReached) != std::string::npos;
    // Each call replays the session from its start, with a new input stream because a run uses its
    // input up. This costs a whole model run at worst, which is why the kind of line is checked
    // before it.
    auto matches = [&](const Variant& variant) {
        Matcher matcher(expected, run, shownEnd, variant.crlf);
        std::ostream sink(&matcher);
        std::istringstream in(session.input);
        model::modelDialogue(in, sink, std::numeric_limits<std::int32_t>::max(), variant.mistakes);
        return matcher.matched();
    };
    for (const Variant& variant : variants()) {
        const std::string id = variant.id;
        const std::string_view kinds = firstDifferences(id);
        if (!kinds.empty() && kinds.find(kind) == std::string_view::npos) continue;
        if (id == "abort_on_stderr") {
            if (!abortOnErrors) continue;
            // A program that ends the run there writes nothing more.
            if (at == known && run.ended) return {variant.id, variant.text};
        }
        // The candidate's output stops where the difference is. A match up to here would prove
        // nothing, since a mistake that shows only later would match as well.
        if (at >= known) continue;
        if (!matches(variant)) continue;
        if (id != "load_factor_digits") return {variant.id, variant.text};
        // Several precisions may print the same text: name them all.
        std::vector<int> digits;
        // For a reference of 0.5004, the precisions 1, 2 and 3 all print 0.5, so the first match
        // alone would name the wrong one for some programs. The variant already matched is found
        // again, so the list is never empty.
        for (const Variant& other : variants()) {
            if (other.id == id && matches(other)) digits.push_back(other.mistakes.loadFactorDigits);
        }
        std::string count;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // Digits 1, 2 and 3 are joined as "1, 2 or 3", and a single one stands alone.
            count += i == 0 ? "" : i + 1 == digits.size() ? " or " : ", ";
            count += std::to_string(digits[i]);
        }
        return {variant.id, "the load factor is written with " + count +
                                " significant digits (setprecision); " + loadFactorRule};
    }
    // A line end too few or too many.
    auto gotAt = [&](std::size_t i) { return gotText(expected, run, i, i + 1); };
    // Skipping the reference's line end must make the two texts agree again. For "ab\ncd\n"
    // against "abcd\n", `at` is 2 and `shownEnd` 5, and "cd\n" is compared with the reference from
    // offset 3.
    if (at < out.size() && out[at] == '\n' && gotAt(at) != "\n" &&
        gotText(expected, run, at, shownEnd) == out.substr(at + 1, shownEnd - at)) {
        // Either the reference has no next line or the candidate has written nothing further, so
        // the hint must not speak of a line that goes on.
        if (at + 1 == out.size() || at >= known)
            return {"line_end_missing",
                    "the line ends here in the reference, but this output has no line end here"};
        return {"line_end_missing",
                "a line end is missing here: the reference ends the line and goes on on the next "
                "one"};
    }
    // An extra one: what follows it goes on as the reference does, or the
    // program waits for input right after it.
    if (at < known && gotAt(at) == "\n" && (at >= out.size() || out[at] != '\n')) {
        const std::size_t after = at + 1;
        // As far as the end of the reference's line: the run goes on after
        // a difference, and the same mistake may come again further on.
        const std::size_t lineEnd = out.find('\n', at);
        // The length to compare is the least of what the candidate wrote after its line end, what
        // the reference has left, and the rest of the reference's line. For "abc\n" against
        // "a\nbc\n", each is 3 and "bc\n" is compared. The inner std::min calls keep the unsigned
        // subtractions from wrapping.
        const std::size_t rest =
            std::min({known - std::min(known, after), out.size() - std::min(out.size(), at),
                      lineEnd == std::string::npos ? out.size() : lineEnd + 1 - at});
        // With nothing after the line end there is no text to compare. A program still running
        // counts as waiting for input; one that has ended stopped short, and gets no hint.
        const bool goesOn =
            known > after ? gotText(expected, run, after, after + rest) == out.substr(at, rest)
                          : !run.ended;
        if (goesOn) {
            const std::string before = out.substr(lineStart, at - lineStart);
            // A prompt is recognised by the reference's text before the difference, so it must be
            // complete: a line end inside a prompt gets the general hint below.
            if (endsWith(before, ": ")) {
                return {"newline_after_prompt",
                        "an extra line end after the prompt: a prompt ends with \": \" and no "
                        "line end, so that the answer is typed on the same line"};
            }
            return {"line_end_extra",
                    "an extra line end: the reference goes on on the same line here"};
        }
    }
    // An empty id and text mean that nothing fits exactly; no nearest guess is given.
    return {};
}
