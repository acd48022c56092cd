// The switches of the dialogue model: each one makes a classic mistake of the
// exercise on purpose. All off is the right dialogue.
#pragma once

#include <ostream>
#include <string>

namespace model {

// The kinds of line the model writes, for the mistakes that change the form
// of one kind of line.
enum class Line {
    none,
    banner,
    sizePrompt,
    sizeLine,
    keyPrompt,
    hashLine,
    collisionLine,
    probeTrace,
    abortLine,
    listing,
    loadFactor
};

struct Mistakes {
    // The hash.
    bool signedRemainder = false;  // bucket = fold as signed % M
    bool unsignedBytes = false;    // bytes 0x80..0xFF taken as 128..255
    bool foldNoShift = false;      // the bytes added without their shift
    bool foldBigEndian = false;    // the first byte of each four shifted most
    bool wordsLowercased = false;  // each word lower-cased before it is used
    // The probe.
    bool probeFromPrevious = false;  // each probe measured from the one before
    int probeStep = 5;               // buckets a probe steps on from the home bucket
    int traceSlope = 5;              // the slope the trace line shows
    bool probeWrapBelowM = false;    // the probed bucket reduced mod M - 1
    int probeBound = 10000;          // the count of collisions that ends probing; 0: none
    bool collisionsFromZero = false;      // the first probe is collision 0, offset 0
    bool collisionLineEachProbe = false;  // a COLLISION line for every taken bucket probed
    bool examinesLastProbe = false;       // the bucket of the last probe is examined
    bool countsRefused = false;           // a word refused at the bound is counted as stored
    // Where lines go: the abort line and the prompts.
    bool abortElsewhere = false;      // the abort line is not on this output
    bool promptsElsewhere = false;    // the prompts are not on this output
    std::ostream* abortTo = nullptr;  // but here, if set (the prompts too)
    // Reading.
    // A word already in the table: 1 skipped at once, 2 after its hash line.
    int duplicateSkipped = 0;
    // Keys read with getline: 1 after the size line was skipped, 2 with what
    // is left of the size line taken as the first key.
    int keyWholeLine = 0;
    bool sizeWholeLine = false;  // the size read with getline: its line's words lost
    // Keys split from lines read with getline at the space alone (tabs, CRs
    // and the other whitespace stay in the words): 1 several spaces in a row
    // are one break, 2 each space ends a key (getline(line, key, ' ')).
    int splitAtSpace = 0;
    // Keys read word by word from lines read with getline; the input ends at
    // the first empty line after the size line (2: or one of whitespace only).
    int stopsAtEmptyLine = 0;
    // A key ends at a zero byte, as a C string does: 1 everywhere, the hash
    // too; 2 only where it is written (printf("%s", key.c_str())).
    int keyCutAtZero = 0;
    // A key written as a printf format, so that "%%" shows as "%": 1 in the
    // listing, 2 in the COLLISION line too.
    int keyAsFormat = 0;
    bool keysByPointer = false;  // every stored key shows the latest word
    // The listing.
    bool listingSkipsFree = false;  // free buckets left out of the listing
    int listingExtra = 0;           // buckets listed beyond M (-1: one short)
    std::string separator = ", ";   // after each key
    bool noLastSeparator = false;   // none after the last key
    bool tableOnlyAtEnd = false;    // listing and load factor once, at end of input
    // The load factor.
    enum class LoadFactor { single, doubleQuotient, integer, fixed, scientific };
    LoadFactor loadFactor = LoadFactor::single;
    int loadFactorDigits = 6;  // significant digits, in the default notation
    enum class Counted { stored, beforeInsert, distinct };
    Counted counted = Counted::stored;
    // The form of the lines.
    std::string traceWord = "slobe";   // the word before " = " in the trace line
    bool crlf = false;                 // lines end with CR LF
    bool newlineAfterPrompt = false;   // a line end after each prompt
    Line lineEndMissing = Line::none;  // lines of this kind have no line end
    Line lineEndExtra = Line::none;    // lines of this kind break at `extraAt`
    std::size_t extraAt = 0;
};

}  // namespace model
