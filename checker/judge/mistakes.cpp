/*
 * Ties each classic mistake to the switches that make the dialogue model commit it, so that a hint
 * can be checked by running the model. A row of the table holds an id, the sentence shown for it,
 * a function that sets the switches, its number of forms and the kinds of line where it can first
 * show. The code in hints.cpp walks mistakes(), filters the rows with canFirstShowIn, applies each
 * form to a copy of the switches set so far and compares the model's output with the transcript;
 * mistakeNamed later finds the sentence for an id.
 */
#include "judge/mistakes.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "dialogue_text.h"

namespace checker {

namespace {

using model::Line;
using Switches = model::Mistakes;
using LoadFactor = model::Mistakes::LoadFactor;
using Counted = model::Mistakes::Counted;
using Difference = FirstDifference;

// The model's kind of line for a kind of the reference's transcript.
Line modelLine(LineKind kind) {
    // There is no default case, so that a compiler that warns about unhandled enumerators can
    // point here when LineKind gains a kind.
    switch (kind) {
        case LineKind::banner:
            return Line::banner;
        case LineKind::sizeLine:
            return Line::sizeLine;
        case LineKind::hashLine:
            return Line::hashLine;
        case LineKind::collisionLine:
            return Line::collisionLine;
        case LineKind::probeTrace:
            return Line::probeTrace;
        case LineKind::abortLine:
            return Line::abortLine;
        case LineKind::listing:
            return Line::listing;
        case LineKind::loadFactor:
            return Line::loadFactor;
        case LineKind::none:
        case LineKind::sizePrompt:
        case LineKind::keyPrompt:
        case LineKind::endOfOutput:
            break;
    }
    // Prompts, and a place past the end of the output, have no counterpart here. The line end rows
    // are tried for these kinds too, as their list of kinds is empty, and then pass Line::none to
    // the model.
    return Line::none;
}

// Where the line's own text begins: after a prompt it stands behind.
std::size_t textStart(const std::string& line) {
    for (std::string_view prompt : {text::sizePrompt, text::keyPrompt.substr(1)}) {
        // On a line shorter than the prompt, substr gives what there is, which then compares
        // unequal; no length test is needed.
        if (std::string_view(line).substr(0, prompt.size()) == prompt) return prompt.size();
    }
    return 0;
}

// The word the program's trace line has where the exercise writes "slobe".
void traceWord(Switches& m, int, const Difference& d) {
    // The line comes from the program and may be anything, even where the reference has a trace
    // line, so both marks around the word are looked for. The second search starts at the first
    // mark, so that an earlier \" = \" is not taken for the end of the word.
    const std::size_t with = d.gotLine.find(" with ");
    const std::size_t equals = d.gotLine.find(" = ", with == std::string::npos ? 0 : with);
    // The 6 is the length of \" with \". In \"probing after collision 1 with slope = 5\" the marks
    // are at 25 and 36, so the word starts at 31 and has 36 - 25 - 6 = 5 bytes: \"slope\". That
    // word is also the guess where either mark is absent.
    m.traceWord = with != std::string::npos && equals != std::string::npos
                      ? d.gotLine.substr(with + 6, equals - with - 6)
                      : "slope";
}

// Where a line end is missing, the first byte that differs is that line end itself, which still
// belongs to the line it closes; so the difference's kind is the kind of line to change in the
// model.
void lineEndMissing(Switches& m, int, const Difference& d) { m.lineEndMissing = modelLine(d.kind); }

void lineEndExtra(Switches& m, int, const Difference& d) {
    // The difference's column counts from the start of the whole line, a prompt included, while
    // extraAt counts from the text behind the prompt. For a second difference, hints.cpp sets
    // expectedLine to a copy of the program's line, so the same measure applies there.
    const std::size_t start = textStart(d.expectedLine);
    m.lineEndExtra = modelLine(d.kind);
    // Behind a 20-byte prompt, column 25 gives extraAt 5. A column inside the prompt gives 0,
    // because the unsigned subtraction would wrap round to a huge number.
    m.extraAt = d.column >= start ? d.column - start : 0;
}

// Said after every load factor mistake.
#define LOAD_FACTOR_RULE                                                                         \
    " The exercise divides in single precision (float) and writes the quotient in the stream's " \
    "default notation, at most 6 significant digits without trailing zeros (0.1, 0.333333, 1, "  \
    "1e-05)."

// Makes a lambda with the same parameters as the named functions above, so that either can stand
// in a row. The body sees only m and form; a row that needs the difference has to be a named
// function. What such a function takes from the difference must also go into switchKey in
// hints.cpp, since id and form alone no longer tell its switches apart. The body is a single macro
// argument: statements may be joined by semicolons, but a comma outside parentheses would split
// it.
#define SWITCH(body) [](Switches & m, int form, const Difference&) { (void)form, (void)m; body; }

// The number after the function is its count of forms: it is called with 0 up to one less, each
// costing a model run, so the count must match what the body handles. In load_factor_digits, forms
// 0 to 4 give 1 to 5 digits and forms 5 to 15 give 7 to 17, leaving out 6, which is the right
// output. An empty list of kinds means any line. Rows with a null function and 0 forms are never
// modelled; they are there for their sentence. Ids are joined with \"+\" and \"|\" in hints, so
// they must contain neither.
const std::vector<Mistake> rows = {
    {"signed_remainder",
     "myHash divides the fold value as a signed number: divide it as an unsigned 32-bit number "
     "(fold % (unsigned) M), so that a fold with its top bit set still gives a bucket from 0 to "
     "M - 1.",
     SWITCH(m.signedRemainder = true), 1, {LineKind::hashLine}},
    {"unsigned_bytes",
     "the bytes of a key are folded as unsigned: take each byte as a signed char widened with "
     "its sign (0xFF adds 0xFFFFFFFF), which changes the fold of bytes 0x80 and above.",
     SWITCH(m.unsignedBytes = true), 1, {LineKind::hashLine}},
    {"fold_no_shift",
     "the fold adds the bytes without shifting them: shift byte i left by 8 * (i mod 4) bits "
     "(0, 8, 16, 24, then 0 again) before adding it.",
     SWITCH(m.foldNoShift = true), 1, {LineKind::hashLine}},
    {"fold_big_endian",
     "the fold packs the bytes big-endian: shift byte i left by 8 * (i mod 4) bits, so that "
     "the first byte of each group of four is the lowest (little-endian).",
     SWITCH(m.foldBigEndian = true), 1, {LineKind::hashLine}},
    {"words_lowercased",
     "the words are lower-cased: a key is stored, hashed and listed exactly as it was typed.",
     SWITCH(m.wordsLowercased = true), 1, {LineKind::hashLine, LineKind::collisionLine, LineKind::listing}},
    {"probe_from_previous",
     "each probe is measured from the previous probe: every probe is measured from the home "
     "bucket, the k-th one examines (home + (5 * k mod M)) mod M.",
     SWITCH(m.probeFromPrevious = true), 1, {LineKind::probeTrace, LineKind::abortLine, LineKind::listing}},
    {"probe_step_one",
     "the probes step by 1 from the home bucket: the k-th probe's offset is 5 * k mod M.",
     SWITCH(m.probeStep = 1; if (form == 1) m.traceSlope = 1), 2,
     {LineKind::probeTrace, LineKind::abortLine, LineKind::listing}},
    {"probe_wrapped_below_m",
     "the probed bucket is reduced mod M - 1: reduce (home + offset) mod M, so that every bucket "
     "from 0 to M - 1 can be probed.",
     SWITCH(m.probeWrapBelowM = true), 1, {LineKind::probeTrace, LineKind::abortLine, LineKind::listing}},
    {"probe_bound_early",
     "the probing stops one probe early: a word gets 9,999 probe lines, for collisions 1 to "
     "9,999; the bound is reached when the counter, raised after each probe, becomes 10000.",
     SWITCH(m.probeBound = 9999), 1, {LineKind::probeTrace, LineKind::abortLine}},
    {"probe_bound_late",
     "the probing stops one probe late: a word gets 9,999 probe lines, not 10,000; the bucket "
     "of the 9,999th probe is never examined.",
     SWITCH(m.probeBound = 10001), 1, {LineKind::abortLine}},
    {"no_probe_bound",
     "the probing has no bound: after the trace line of collision 9,999 the insertion stops "
     "with \"Abort infinite loop in hash table\".",
     SWITCH(m.probeBound = 0), 1, {LineKind::abortLine}},
    {"examines_last_probe",
     "the bucket of the 9,999th probe is examined: the probing stops right after that probe's "
     "trace line, before its bucket is looked at.",
     SWITCH(m.examinesLastProbe = true), 1, {LineKind::abortLine}},
    {"collisions_from_zero",
     "the collision counter starts at 0: the first probe is collision 1, with offset 5 mod M.",
     SWITCH(m.collisionsFromZero = true), 1, {LineKind::probeTrace}},
    {"collision_line_each_probe",
     "a COLLISION line is written for every taken bucket probed: there is one, for the home "
     "bucket, and then only the probe trace.",
     SWITCH(m.collisionLineEachProbe = true), 1, {LineKind::probeTrace}},
    {"abort_on_stderr",
     "\"Abort infinite loop in hash table\" is written to standard error: it belongs on standard "
     "output, as a line of the transcript.",
     SWITCH(m.abortElsewhere = true), 1, {LineKind::abortLine}},
    {"counts_refused_word",
     "a word refused at the probe bound is counted as stored: only a stored word adds to the "
     "load factor.",
     SWITCH(m.countsRefused = true), 1, {LineKind::loadFactor}},
    {"duplicate_skipped",
     "a word that is already in the table is skipped: the exercise never compares keys, a word "
     "entered again is stored again, in another bucket.",
     SWITCH(m.duplicateSkipped = form + 1), 2, {LineKind::hashLine, LineKind::collisionLine, LineKind::keyPrompt, LineKind::listing}},
    {"size_whole_line",
     "the size is read as a whole line, so the words typed after it on its line are lost: read "
     "it as a number (cin >> M) and leave the rest of the line for the key words.",
     SWITCH(m.sizeWholeLine = true), 1, {}},
    {"key_whole_line",
     "a key is read as a whole line, so several words typed on one line become one key: read "
     "one word at a time (cin >> myWord); several words on a line are taken one per turn.",
     SWITCH(m.keyWholeLine = form + 1), 2, {}},
    {"split_at_space_only",
     "the words are split at spaces alone: a tab, a CR, a vertical tab or a form feed ends a "
     "word as a space or a line end does, and several of them in a row are one break (read "
     "with cin >> myWord, or split at every kind of whitespace).",
     SWITCH(m.splitAtSpace = form + 1), 2, {}},
    {"stops_at_empty_line",
     "the input ends at an empty line: empty and blank lines are whitespace like any other, and "
     "the words after them are read on; the input ends only where it ends.",
     SWITCH(m.stopsAtEmptyLine = form + 1), 2, {}},
    {"key_cut_at_zero_byte",
     "a key ends at a zero byte, as a C string does: a key is every byte up to the next "
     "whitespace, a zero byte too, and is hashed and written whole (a std::string, written with "
     "its length).",
     SWITCH(m.keyCutAtZero = form + 1), 2, {LineKind::hashLine, LineKind::collisionLine, LineKind::listing}},
    {"key_as_format",
     "a key is written as a printf format, so that \"%%\" in it shows as \"%\": write it as "
     "data, printf(\"%s\", key) or cout << key.",
     SWITCH(m.keyAsFormat = form + 1), 2, {LineKind::collisionLine, LineKind::listing}},
    {"keys_by_pointer",
     "every key shows the latest word: the table keeps a pointer to the one word being read, "
     "not a copy; store a copy of the word (a std::string) in its bucket.",
     SWITCH(m.keysByPointer = true), 1, {LineKind::collisionLine, LineKind::listing}},
    {"listing_skips_free",
     "the listing leaves out the free buckets: it shows every bucket from 0 to M - 1, an empty "
     "one as an empty key, each followed by \", \".",
     SWITCH(m.listingSkipsFree = true), 1, {LineKind::listing}},
    {"listing_one_short",
     "the listing lacks its last bucket: it shows M buckets, 0 to M - 1.",
     SWITCH(m.listingExtra = -1), 1, {LineKind::listing}},
    {"listing_one_long",
     "the listing has one bucket too many: it shows M buckets, 0 to M - 1 (the loop runs while "
     "i < M).",
     SWITCH(m.listingExtra = 1), 1, {LineKind::listing}},
    {"no_last_separator",
     "the listing lacks its last \", \": every key is followed by \", \", the last one too (and "
     "so is every empty bucket).",
     SWITCH(m.noLastSeparator = true), 1, {LineKind::listing}},
    {"separator_tab", "the separator after each key is a tab: it is \", \" (a comma and a space).",
     SWITCH(m.separator = "\t"), 1, {LineKind::listing}},
    {"separator_comma",
     "the separator after each key is \",\" alone: it is \", \" (a comma and a space).",
     SWITCH(m.separator = ","), 1, {LineKind::listing}},
    {"separator_space",
     "the separator after each key is a space alone: it is \", \" (a comma and a space).",
     SWITCH(m.separator = " "), 1, {LineKind::listing}},
    {"table_only_at_end",
     "the table is listed only at the end: after every insertion the listing and the load "
     "factor follow.",
     SWITCH(m.tableOnlyAtEnd = true), 1, {LineKind::listing}},
    {"load_factor_double",
     "the load factor is divided in double precision." LOAD_FACTOR_RULE, SWITCH(m.loadFactor = LoadFactor::doubleQuotient),
     1, {LineKind::loadFactor}},
    {"load_factor_integer", "the load factor is an integer division (used / M with two integers)." LOAD_FACTOR_RULE,
     SWITCH(m.loadFactor = LoadFactor::integer), 1, {LineKind::loadFactor}},
    {"load_factor_fixed", "the load factor is written in fixed notation." LOAD_FACTOR_RULE,
     SWITCH(m.loadFactor = LoadFactor::fixed), 1, {LineKind::loadFactor}},
    {"load_factor_scientific", "the load factor is written in scientific notation." LOAD_FACTOR_RULE,
     SWITCH(m.loadFactor = LoadFactor::scientific), 1, {LineKind::loadFactor}},
    {"load_factor_digits",
     "the load factor has more or fewer significant digits than 6 (setprecision)." LOAD_FACTOR_RULE,
     SWITCH(m.loadFactorDigits = form < 5 ? form + 1 : form + 2), 16, {LineKind::loadFactor}},
    {"load_factor_before_insert",
     "the load factor is one word behind: it is counted before the word is stored; count the "
     "word first, then print used / M.",
     SWITCH(m.counted = Counted::beforeInsert), 1, {LineKind::loadFactor}},
    {"load_factor_distinct_keys",
     "the load factor counts distinct keys: it counts every stored word, a word entered twice "
     "twice.",
     SWITCH(m.counted = Counted::distinct), 1, {LineKind::loadFactor}},
    {"slope_spelling",
     "the probe trace spells the slope otherwise: the exercise writes \"probing after collision "
     "N with slobe = 5...\", spelt \"slobe\".",
     traceWord, 1, {LineKind::probeTrace}},
    {"crlf_line_ends",
     "every line ends with CR LF (\\r\\n): the exercise ends lines with LF (\\n) alone; write "
     "\"\\n\", and a file made on Windows may need its line ends converted.",
     SWITCH(m.crlf = true), 1, {LineKind::banner}},
    {"newline_after_prompt",
     "a line end follows each prompt: a prompt ends with \": \" and no line end, so that the "
     "answer is typed on the same line.",
     SWITCH(m.newlineAfterPrompt = true), 1, {}},
    {"prompt_on_stderr",
     "the prompts are written to standard error: they belong on standard output, as part of "
     "the transcript.",
     SWITCH(m.promptsElsewhere = true), 1, {LineKind::sizePrompt}},
    {"line_end_missing",
     "a line end is missing: the reference ends this kind of line and goes on on the next one.",
     lineEndMissing, 1, {}},
    {"line_end_extra",
     "an extra line end: the reference goes on on the same line here.", lineEndExtra, 1, {}},
    {"prompt_not_flushed",
     "with all its input at once the transcript is right: its prompts are not on its output "
     "when it reads (not flushed, or it reads the next word before it writes the prompt for "
     "it, or all its input before it writes). Flush standard output before every read "
     "(std::flush or std::endl; fflush(stdout) after printf; print(..., flush=True)), since "
     "output to a pipe is not written before the buffer fills, and read one line at a time.",
     nullptr, 0, {}},
    {"reads_ahead",
     "with all its input at once the transcript is right, and when it waits its prompt is on "
     "its output and nothing after it, where the reference goes on without reading: it reads "
     "more than the reference before it answers. A format that waits for the next non-blank does this (scanf(\"%d \") or "
     "\"%s\\n\", cin >> ws), as does reading the next word before writing the answer and the "
     "next prompt: read one word per prompt, and write what it leads to before reading again.",
     nullptr, 0, {}},
};

#undef SWITCH
#undef LOAD_FACTOR_RULE

}  // namespace

// Hands out the table itself, not a copy, because hints.cpp relies on the addresses of its rows:
// it skips the first mistake's row by pointer when it looks for a second, and orders the two ids
// of a pair by comparing pointers. Moving a row therefore changes the order of ids in a pair.
const std::vector<Mistake>& mistakes() { return rows; }

// Takes one id, not a joined one such as \"a+b\"; hintOf looks up each part by itself. An unknown
// id gives null, which hintOf turns into an empty sentence. notFlushedHint and readsAheadHint use
// the result without a test, so the rows prompt_not_flushed and reads_ahead must keep their ids.
const Mistake* mistakeNamed(const std::string& id) {
    for (const Mistake& row : rows) {
        if (id == row.id) return &row;
    }
    return nullptr;
}

// Saves model runs by ruling out rows before they are tried: a difference in a hash line tries
// signed_remainder but not listing_one_short. A kind left out of a row's list means the mistake is
// not tried there, and nothing reports it. For a first difference the kind is that of the
// reference's line, for a second one that of the program's line, so a list may need both. No row
// lists endOfOutput, so only rows with an empty list pass for it. Rows without a function pass
// too; tryRows drops those itself.
bool canFirstShowIn(const Mistake& row, LineKind kind) {
    return row.kinds.empty() || std::find(row.kinds.begin(), row.kinds.end(), kind) != row.kinds.end();
}

}  // namespace checker
