// What a transcript shows where no mistake of the table reproduces it, read
// from a line alignment of the program's transcript with the reference's
// (alignment.h): lines missing, lines extra, lines in another order, lines
// that come only at the end, a line of the same kind changed (and where: a
// number, an entry of the listing, the separator, an end cut short), output
// that stops. Only what the two transcripts show: nothing about what the
// program does inside, which only a mistake's model can tell.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "judge/first_difference.h"
#include "judge/transcript.h"
#include "run/expected.h"

namespace checker {

// The fact a statement rests on, in terms of the two transcripts' lines
// (numbered from 0, line ends kept), for whoever wants to check it.
struct Claim {
    enum class Kind {
        missing,  // the reference's `distance` lines from refLine are not in the output
                  // at gotLine (goesOn: it goes on with the reference's next)
        extra,    // the output's `distance` lines from gotLine are not the reference's
                  // at refLine (goesOn: then the output has the reference's line)
        later,    // the reference's refLine is the output's gotLine + distance
        earlier,  // the output's gotLine is the reference's refLine + distance
        atEnd,    // the reference's refLine is the output's gotLine + distance, and
                  // from there on the output has only lines of that kind
        changed,  // the output's gotLine stands where the reference's refLine does,
                  // neither is in the other from there on; `field` says where
        stops,    // the output ends `distance` lines after gotLine, those lines being
                  // gotText, where the reference's goes on with refLine
        differs,  // the output's gotLine is not the reference's refLine
    };
    Kind kind = Kind::differs;
    std::size_t refLine = 0, gotLine = 0, distance = 0;
    std::string refText, gotText;
    // For changed: cut (the output's line is the start of the reference's),
    // longer (the other way round), number, entry, separator or text.
    std::string field;
    // The next line of both after the difference is the same.
    bool goesOn = false;
    // How many lines of both after the difference are the same (from the
    // reference's next and the output's next, as goesOn), and whether they
    // are all that either has left.
    std::size_t sameLines = 0;
    bool restSame = false;
};

struct Statement {
    // The same for the same finding whatever the session, the table size,
    // the turn or the words: no number in it. extra_line, missing_hash_line,
    // later_collision_line, changed_listing_cut, stops_load_factor, ...
    std::string key;
    std::string text;
    Claim claim;
};

// Every key a statement may carry, with what it means: the one table of
// what the alignment can say, as mistakes() is of the mistakes a model makes.
struct StatementKind {
    std::string key, meaning;
};
const std::vector<StatementKind>& statementKinds();
// The meaning of `key`, or empty for a key no statement carries.
std::string statementMeaning(const std::string& key);

// The statement for the first difference, at byte `at` of the reference's
// transcript, in `difference`'s lines.
Statement statementFor(const Session& session, const Expected& expected, const Transcript& got,
                       std::size_t at, const FirstDifference& difference);

}  // namespace checker
