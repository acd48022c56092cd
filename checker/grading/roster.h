// The class's roster: a CSV file whose first column names each student's
// entry of the class folder, and whose other columns (an id, an email) are
// carried into grades.csv and the grade book.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace checker {

// How an entry of the class folder matched a roster row: the same bytes;
// the same once both are in Unicode's composed form (NFC: a folder
// unpacked on a Mac names "Zoë" with e and a combining diaeresis, a
// registrar with one precomposed letter); the entry without its last
// extension (alice for alice.cpp); or both of the last two.
enum class RosterMatch { none, exact, normalised, withoutExtension, withoutExtensionNormalised };

// The rule's words, for the class's summary: "once both are in Unicode's
// composed form (NFC)", "without its extension", ...; empty for exact and none.
std::string matchRule(RosterMatch match);

// `text` in Unicode's normalisation form C; as it is where it is not UTF-8.
std::string nfc(const std::string& text);

struct Roster {
    std::vector<std::string> columns;             // the header, the entry's column first
    std::vector<std::vector<std::string>> rows;   // each as long as `columns`
    // The row of the entry `name`: the one whose first field is `name`, or
    // the same in NFC, or else `name` without its last extension (alice for
    // alice.cpp), or that in NFC; `how` says which. Null where there is none.
    const std::vector<std::string>* rowOf(const std::string& name,
                                          RosterMatch* how = nullptr) const;
    // The index of the first column whose name is one of `names` (compared
    // without case, spaces and underscores as one), or columns.size().
    std::size_t column(const std::vector<std::string>& names) const;
};

// Reads a roster: RFC 4180 fields (quoted or not; CR LF or LF), a UTF-8 byte
// order mark skipped, the first line its header. False, with `error` naming
// the line ("roster.csv:4: ..."), where it has no header, a row has another
// number of fields than the header, an entry is empty or is named twice, or a
// quote is left open; `file` only names the source in messages.
bool readRoster(std::istream& in, const std::string& file, Roster& roster, std::string& error);

// The entries of `names` that no roster row names, and the first fields of
// the rows that name none of `names`, each in the order given.
void rosterGaps(const Roster& roster, const std::vector<std::string>& names,
                std::vector<std::string>& notInRoster, std::vector<std::string>& noEntry);

}  // namespace checker
