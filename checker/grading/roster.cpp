/*
 * Parses a class roster from CSV and matches the names of submission entries to its rows.
 * readRoster takes one record at a time from readRecord, keeps the first non-blank one as the
 * header and checks each later one against it before storing it. Lookups then go through
 * Roster::rowOf, which tries stricter rules before looser ones, with nfc making composed and
 * decomposed spellings compare equal. rosterGaps runs that lookup over a list of names to find
 * what is unmatched on either side.
 */
#include "grading/roster.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace checker {

namespace {

// One record of RFC 4180 from `in`; false at the end of the input. `lines`
// counts the lines read, a quoted field's own included; `open` is set where
// the input ends inside quotes.
bool readRecord(std::istream& in, std::vector<std::string>& fields, std::size_t& lines,
                bool& open) {
    // There is at least one field from the start, so fields.back() is valid and a blank line comes
    // out as a single empty field.
    fields.assign(1, "");
    bool quoted = false, any = false;
    for (int c; (c = in.get()) != EOF;) {
        any = true;
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "a""b" gives a"b. The peek tells it
            // from the closing quote.
            if (c == '"' && in.peek() == '"') {
                fields.back() += static_cast<char>(in.get());
            } else if (c == '"') {
                quoted = false;
            } else {
                lines += c == '\n';
                fields.back() += static_cast<char>(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            ++lines;
            if (!fields.back().empty() && fields.back().back() == '\r') fields.back().pop_back();
            return true;
        } else {
            fields.back() += static_cast<char>(c);
        }
    }
    // An open quote implies that something was read, so the record is still returned as true and
    // the caller gets to see `open`.
    open = quoted;
    // A last line without a line end counts too: "a,b\nc,d" gives 1 after the first record and 2
    // after the second.
    if (any) ++lines;
    if (!fields.back().empty() && fields.back().back() == '\r') fields.back().pop_back();
    return any;
}

// "Student ID", "student_id" and "student-id" all become "studentid". The unsigned char keeps
// bytes above 127 from reaching tolower as negative values, which it does not accept.
std::string folded(const std::string& name) {
    std::string key;
    for (unsigned char c : name) {
        if (c == ' ' || c == '_' || c == '-') continue;
        key += static_cast<char>(std::tolower(c));
    }
    return key;
}

std::string withoutExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // A leading dot starts a name, not an extension: ".profile" stays whole, while "a.tar.gz"
    // loses only ".gz".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::string matchRule(RosterMatch match) {
    switch (match) {
        case RosterMatch::normalised:
            return "once both are in Unicode's composed form (NFC)";
        case RosterMatch::withoutExtension:
            return "without its extension";
        case RosterMatch::withoutExtensionNormalised:
            return "without its extension, once both are in Unicode's composed form (NFC)";
        case RosterMatch::none:
        case RosterMatch::exact:
            break;
    }
    return "";
}

std::string nfc(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* form = unorm2_getNFCInstance(&status);
    // The size cap of 1048576 bytes also keeps the int32_t casts and the two threefold buffers
    // below in range.
    if (U_FAILURE(status) || text.size() > (1 << 20)) return text;
    // UTF-8 never needs more UTF-16 units than it has bytes, so one unit per byte and a terminator
    // suffice.
    std::vector<UChar> wide(text.size() + 1), composed;
    int32_t length = 0;
    u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &length, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return text;
    if (unorm2_isNormalized(form, wide.data(), length, &status) && U_SUCCESS(status)) return text;
    status = U_ZERO_ERROR;
    // Composing can lengthen text, since some characters are excluded from composition, but at
    // most threefold in UTF-16.
    composed.resize(static_cast<std::size_t>(length) * 3 + 1);
    const int32_t made = unorm2_normalize(form, wide.data(), length, composed.data(),
                                          static_cast<int32_t>(composed.size()), &status);
    if (U_FAILURE(status)) return text;
    // One UTF-16 unit takes at most three bytes of UTF-8.
    std::string bytes(static_cast<std::size_t>(made) * 3 + 1, '\0');
    int32_t written = 0;
    u_strToUTF8(&bytes[0], static_cast<int32_t>(bytes.size()), &written, composed.data(), made,
                &status);
    if (U_FAILURE(status)) return text;
    bytes.resize(static_cast<std::size_t>(written));
    return bytes;
}

const std::vector<std::string>* Roster::rowOf(const std::string& name, RosterMatch* how) const {
    const std::string stem = withoutExtension(name);
    const std::pair<std::string, RosterMatch> keys[] = {
        {name, RosterMatch::exact},
        {nfc(name), RosterMatch::normalised},
        {stem, RosterMatch::withoutExtension},
        {nfc(stem), RosterMatch::withoutExtensionNormalised}};
    // The rules are the outer loop, so an exact match in a late row beats a looser one in an early
    // row: with rows "alice" and "alice.cpp", the entry alice.cpp gets the second.
    for (const auto& key : keys) {
        const bool composed = key.second == RosterMatch::normalised ||
                              key.second == RosterMatch::withoutExtensionNormalised;
        for (const std::vector<std::string>& row : rows) {
            if ((composed ? nfc(row.front()) : row.front()) != key.first) continue;
            if (how != nullptr) *how = key.second;
            // Points into `rows`, so it holds only until that vector changes.
            return &row;
        }
    }
    if (how != nullptr) *how = RosterMatch::none;
    return nullptr;
}

std::size_t Roster::column(const std::vector<std::string>& names) const {
    // The header's order decides, not that of `names`: for the header "email,id", asking for
    // {"id", "email"} gives 0.
    for (std::size_t k = 0; k < columns.size(); ++k) {
        for (const std::string& name : names) {
            if (folded(columns[k]) == folded(name)) return k;
        }
    }
    return columns.size();
}

bool readRoster(std::istream& in, const std::string& file, Roster& roster, std::string& error) {
    if (in.peek() == 0xEF) {
        char mark[3];
        if (!in.read(mark, 3) || std::string(mark, 3) != "\xEF\xBB\xBF") {
            error = file + ":1: not a CSV file of UTF-8 text";
            return false;
        }
    }
    std::size_t lines = 0;
    bool open = false;
    std::set<std::string> seen;
    for (std::vector<std::string> fields; readRecord(in, fields, lines, open);) {
        const std::string where = file + ":" + std::to_string(lines) + ": ";
        if (open) return error = where + "a quote is not closed", false;
        if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
        // The header is recognised by `columns` still being empty, so `roster` has to come in
        // empty.
        if (roster.columns.empty()) {
            roster.columns = fields;
            continue;
        }
        if (fields.size() != roster.columns.size())
            return error = where + std::to_string(fields.size()) + " fields where the header has " +
                           std::to_string(roster.columns.size()),
                   false;
        if (fields[0].empty()) return error = where + "the entry's name is empty", false;
        if (!seen.insert(fields[0]).second)
            return error = where + fields[0] + " is named twice", false;
        roster.rows.push_back(fields);
    }
    // The loop ends alike at the end of input and on a read error; bad() tells them apart, so a
    // partly read roster is not accepted.
    if (in.bad()) return error = "cannot read " + file, false;
    if (roster.columns.empty()) return error = file + ": no header line", false;
    return true;
}

void rosterGaps(const Roster& roster, const std::vector<std::string>& names,
                std::vector<std::string>& notInRoster, std::vector<std::string>& noEntry) {
    // Rows are told apart by address, which works because rowOf and the loop below refer to the
    // same elements of roster.rows. Two names may share a row, as alice.cpp and alice.py do with
    // "alice".
    std::set<const std::vector<std::string>*> used;
    for (const std::string& name : names) {
        const std::vector<std::string>* row = roster.rowOf(name);
        if (row == nullptr)
            notInRoster.push_back(name);
        else
            used.insert(row);
    }
    for (const std::vector<std::string>& row : roster.rows) {
        if (used.count(&row) == 0) noEntry.push_back(row.front());
    }
}

}  // namespace checker
