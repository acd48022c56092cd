// A second, plain reading of the dialogue, written apart from the program:
// an array of M strings, an array of counts, the probe loop step by step and
// formatted stream output. It exists to disagree with the program when either
// is wrong, and it can make the classic mistakes on purpose (model_mistakes.h),
// so that a transcript can be checked against what such a mistake would print.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <istream>
#include <limits>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "line_writer.h"
#include "model_mistakes.h"

namespace model {

// The probe trace is one line per probe that differs only in its number, so
// the trace of n probes is the first n lines of one text, made once.
inline std::string_view probeTrace(int probes) {
    static const std::string trace = [] {
        std::ostringstream lines;
        for (int n = 1; n <= 10000; ++n)
            lines << "probing after collision " << n << " with slobe = 5...\n";
        return lines.str();
    }();
    static const std::vector<std::size_t> ends = [] {
        std::vector<std::size_t> at(1, 0);
        for (std::size_t i = 0; i < trace.size(); ++i) {
            if (trace[i] == '\n') at.push_back(i + 1);
        }
        return at;
    }();
    return std::string_view(trace).substr(0, ends[static_cast<std::size_t>(probes)]);
}

inline std::uint32_t foldOf(const std::string& key, const Mistakes& mistakes) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        std::uint32_t val = mistakes.unsignedBytes
                                ? static_cast<unsigned char>(key[i])
                                : static_cast<std::uint32_t>(static_cast<signed char>(key[i]));
        const std::size_t place = mistakes.foldBigEndian ? 3 - i % 4 : i % 4;
        sum += mistakes.foldNoShift ? val : val << (8 * place);
    }
    return sum;
}

inline std::int32_t bucketOf(const std::string& key, std::int32_t M, const Mistakes& mistakes) {
    const std::uint32_t sum = foldOf(key, mistakes);
    if (mistakes.signedRemainder) return static_cast<std::int32_t>(sum) % M;
    return static_cast<std::int32_t>(sum % static_cast<std::uint32_t>(M));
}

inline std::string loadFactorText(long long used, std::int32_t M, const Mistakes& mistakes) {
    using LoadFactor = Mistakes::LoadFactor;
    const float loadFactor = static_cast<float>(used) / static_cast<float>(M);
    std::ostringstream text;
    text << std::setprecision(mistakes.loadFactorDigits);
    switch (mistakes.loadFactor) {
        case LoadFactor::single:
            text << static_cast<double>(loadFactor);
            break;
        case LoadFactor::doubleQuotient:
            text << static_cast<double>(used) / static_cast<double>(M);
            break;
        case LoadFactor::integer:
            text << used / M;
            break;
        case LoadFactor::fixed:
            text << std::fixed << static_cast<double>(loadFactor);
            break;
        case LoadFactor::scientific:
            text << std::scientific << static_cast<double>(loadFactor);
            break;
    }
    return "Table load factor = " + text.str();
}

// Reads the table size as the program does; false when no size will come.
inline bool readSize(std::istream& in, std::int32_t& M, bool wholeLine) {
    M = 0;
    if (!wholeLine) {
        in >> M;
        return true;
    }
    std::string line;
    if (!std::getline(in, line)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    std::istringstream number(line);
    if (!(number >> M)) in.setstate(std::ios::failbit);
    return true;
}

// What the reading of keys keeps from one turn to the next.
struct KeyReading {
    bool first = true;                // no key was read yet
    std::vector<std::string> pending;  // the keys left of the line last read
    std::size_t next = 0;
    bool ended = false;  // an empty line ended the input
};

// The whitespace of the C locale, where formatted input ends a word.
inline bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The keys of one line read with getline, as a program that splits it
// splits it.
inline std::vector<std::string> keysOfLine(const std::string& line, const Mistakes& mistakes) {
    std::vector<std::string> keys;
    std::string key;
    bool inKey = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const bool breaks = mistakes.splitAtSpace != 0 ? c == ' ' : isSeparator(c);
        if (!breaks) {
            key += c;
            inKey = true;
        } else if (inKey || mistakes.splitAtSpace == 2) {
            keys.push_back(key);
            key.clear();
            inKey = false;
        }
    }
    if (inKey) keys.push_back(key);
    return keys;
}

// Whether a line ends the input of a program that stops at an empty line.
inline bool endsInput(const std::string& line, const Mistakes& mistakes) {
    if (mistakes.stopsAtEmptyLine == 0) return false;
    if (mistakes.stopsAtEmptyLine == 1) return line.empty();
    return std::all_of(line.begin(), line.end(), isSeparator);
}

// The next key of a program that reads a line at a time and splits it.
inline bool readKeyOfLine(std::istream& in, std::string& myWord, const Mistakes& mistakes,
                          KeyReading& reading) {
    while (reading.next == reading.pending.size()) {
        std::string line;
        if (reading.ended || !std::getline(in, line)) return false;
        // What is left of the size line is read first, and never ends the input.
        if (!reading.first && endsInput(line, mistakes)) {
            reading.ended = true;
            return false;
        }
        reading.first = false;
        reading.pending = keysOfLine(line, mistakes);
        reading.next = 0;
    }
    myWord = reading.pending[reading.next++];
    return true;
}

// Reads the next key word, or the next line for a program that takes a line
// as one key.
inline bool readKey(std::istream& in, std::string& myWord, const Mistakes& mistakes,
                    KeyReading& reading) {
    bool read = false;
    if (mistakes.splitAtSpace != 0 || mistakes.stopsAtEmptyLine != 0) {
        read = readKeyOfLine(in, myWord, mistakes, reading);
    } else if (mistakes.keyWholeLine == 0) {
        read = static_cast<bool>(in >> myWord);
    } else {
        if (reading.first && mistakes.keyWholeLine == 1)
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        reading.first = false;
        read = static_cast<bool>(std::getline(in, myWord));
    }
    if (read && mistakes.wordsLowercased) {
        for (char& c : myWord)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (read && mistakes.keyCutAtZero == 1) myWord = myWord.substr(0, myWord.find('\0'));
    return read;
}

// A key as the program writes it: cut at a zero byte, or read as a printf
// format, whose "%%" is one "%" (`inListing`: in the listing, else in the
// COLLISION line).
inline std::string shownKey(const std::string& key, const Mistakes& mistakes, bool inListing) {
    std::string shown = key;
    if (mistakes.keyCutAtZero == 2) shown = shown.substr(0, shown.find('\0'));
    if (mistakes.keyAsFormat == 2 || (mistakes.keyAsFormat == 1 && inListing)) {
        for (std::size_t at = shown.find("%%"); at != std::string::npos; at = shown.find("%%", at + 1))
            shown.erase(at, 1);
    }
    return shown;
}

// The table of one run and what the turns need of it.
struct Table {
    std::int32_t M = 0;
    std::vector<std::string> keys;
    std::vector<int> counts;
    long long bucketsUsed = 0;
    std::set<std::string> distinct;  // the words stored, each once
    // Every key with its separator, kept as keys are stored: a listing of a
    // large table is then not made again on every turn.
    std::string listed;
};

// Stores `word` in the free bucket `at`, and in the listing kept.
inline void store(Table& table, std::size_t at, const std::string& word,
                  const Mistakes& mistakes) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < at; ++i) offset += table.keys[i].size() + mistakes.separator.size();
    table.listed.insert(offset, word);
    table.keys[at] = word;
    table.counts[at] = 1;
    ++table.bucketsUsed;
    table.distinct.insert(word);
}

inline std::string listingOf(const Table& table, const std::string& latest,
                             const Mistakes& mistakes) {
    const long long shown = static_cast<long long>(table.keys.size()) + mistakes.listingExtra;
    if (!mistakes.keysByPointer && !mistakes.listingSkipsFree && mistakes.listingExtra == 0 &&
        mistakes.keyCutAtZero != 2 && mistakes.keyAsFormat == 0)
        return mistakes.noLastSeparator
                   ? table.listed.substr(0, table.listed.size() - mistakes.separator.size())
                   : table.listed;
    std::string listing;
    for (long long i = 0; i < shown; ++i) {
        const bool inside = i < static_cast<long long>(table.keys.size());
        const std::size_t at = static_cast<std::size_t>(i);
        const bool taken = inside && table.counts[at] != 0;
        if (!taken && mistakes.listingSkipsFree) continue;
        if (taken) listing += shownKey(mistakes.keysByPointer ? latest : table.keys[at], mistakes, true);
        if (!mistakes.noLastSeparator || i + 1 < shown) listing += mistakes.separator;
    }
    return listing;
}

inline long long keysCounted(const Table& table, const Mistakes& mistakes) {
    if (mistakes.counted == Mistakes::Counted::beforeInsert) return table.bucketsUsed - 1;
    if (mistakes.counted == Mistakes::Counted::stored) return table.bucketsUsed;
    return static_cast<long long>(table.distinct.size());
}

inline void writeTable(LineWriter& out, const Table& table, const std::string& latest,
                       const Mistakes& mistakes) {
    out.line(Line::listing, listingOf(table, latest, mistakes));
    out.line(Line::loadFactor, loadFactorText(keysCounted(table, mistakes), table.M, mistakes));
}

inline void writeProbeLine(LineWriter& out, int collisions, const Mistakes& mistakes) {
    out.line(Line::probeTrace, "probing after collision " + std::to_string(collisions) + " with " +
                                   mistakes.traceWord + " = " +
                                   std::to_string(mistakes.traceSlope) + "...");
}

// Whether the trace lines can be written as one block of the right text.
inline bool plainTrace(const Mistakes& m) {
    return m.traceWord == "slobe" && m.traceSlope == 5 && !m.crlf && !m.collisionsFromZero &&
           !m.collisionLineEachProbe && m.lineEndMissing != Line::probeTrace &&
           m.lineEndExtra != Line::probeTrace;
}

// Probes from the taken home bucket, writing the trace; the bucket that takes
// the word, or -1 at the probe bound. With no bound it probes until the
// output fails (or, into a stream that never fails, for 2,000,000,000 probes).
inline std::int64_t probeFor(LineWriter& out, const Table& table, std::int32_t bucketId,
                             const std::string& myWord, const Mistakes& mistakes) {
    const std::int32_t M = table.M;
    const int first = mistakes.collisionsFromZero ? 0 : 1;
    const bool batch = plainTrace(mistakes) && mistakes.probeBound != 0;
    std::int64_t from = bucketId;
    for (int collisions = first;; ++collisions) {
        if (!batch) writeProbeLine(out, collisions, mistakes);
        if (!out.good()) return -1;
        const std::int64_t wrap = mistakes.probeWrapBelowM && M > 1 ? M - 1 : M;
        const std::int64_t newBucketId =
            (from + (static_cast<std::int64_t>(collisions) * mistakes.probeStep) % M) % wrap;
        if (mistakes.probeFromPrevious) from = newBucketId;
        const bool free = table.counts[static_cast<std::size_t>(newBucketId)] == 0;
        const int bound = mistakes.probeBound != 0 ? mistakes.probeBound : 2000000000;
        const bool last = collisions + 1 == bound;
        if (!(last && !mistakes.examinesLastProbe) && free) {
            if (batch) out.lines(probeTrace(collisions));
            return newBucketId;
        }
        if (last) {
            if (batch) out.lines(probeTrace(collisions));
            return -1;
        }
        if (mistakes.collisionLineEachProbe) {
            const std::string& with = mistakes.keysByPointer
                                          ? myWord
                                          : table.keys[static_cast<std::size_t>(newBucketId)];
            out.line(Line::collisionLine, "COLLISION - " + shownKey(myWord, mistakes, false) +
                                              " collides with " + shownKey(with, mistakes, false));
        }
    }
}

// One turn with the word just read: false when the run ends.
inline bool insertWord(LineWriter& out, Table& table, const std::string& myWord,
                       const Mistakes& mistakes) {
    bool known = false;
    for (std::size_t i = 0; mistakes.duplicateSkipped != 0 && i < table.keys.size(); ++i)
        known = known || (table.counts[i] != 0 && table.keys[i] == myWord);
    if (known && mistakes.duplicateSkipped == 1) return true;
    const std::int32_t bucketId = bucketOf(myWord, table.M, mistakes);
    out.line(Line::hashLine, "Your key word hashed to " + std::to_string(bucketId));
    if (known) return true;
    if (bucketId < 0 || bucketId >= table.M) return false;  // only a mistaken hash gets here

    std::int64_t target = bucketId;
    if (table.counts[static_cast<std::size_t>(bucketId)] != 0) {
        const std::string& with =
            mistakes.keysByPointer ? myWord : table.keys[static_cast<std::size_t>(bucketId)];
        out.line(Line::collisionLine, "COLLISION - " + shownKey(myWord, mistakes, false) +
                                          " collides with " + shownKey(with, mistakes, false));
        target = probeFor(out, table, bucketId, myWord, mistakes);
        if (!out.good()) return false;
        if (target < 0) {
            if (!mistakes.abortElsewhere)
                out.line(Line::abortLine, "Abort infinite loop in hash table");
            else
                out.errors() << "Abort infinite loop in hash table" << std::endl;
            if (mistakes.countsRefused) ++table.bucketsUsed;
            return true;
        }
    }
    store(table, static_cast<std::size_t>(target), myWord, mistakes);
    if (!mistakes.tableOnlyAtEnd) writeTable(out, table, myWord, mistakes);
    return true;
}

// The start-up: the banner, the size dialogue; 0 when no size will come.
inline std::int32_t startUp(LineWriter& out, std::istream& in, std::int32_t largestSize,
                            const Mistakes& mistakes) {
    out.lines("Hash Table - Linear Probing (Practice - solved)");
    out.line(Line::banner, "");
    std::int32_t M = 0;
    for (;;) {
        out.prompt("Enter an INTEGER SIZE for your hash table (M): ");
        if (!out.good()) return 0;
        const bool more = readSize(in, M, mistakes.sizeWholeLine);
        const bool outOfRange = M == std::numeric_limits<std::int32_t>::max() ||
                                M == std::numeric_limits<std::int32_t>::min();
        if (!more || in.bad() || (in.fail() && in.eof() && !outOfRange)) {  // no size will come
            out.endOfInput();
            return 0;
        }
        if (!in.fail() && M >= 1 && M <= largestSize) break;
        in.clear();
        if (!mistakes.sizeWholeLine) in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    out.line(Line::sizeLine, "Your hash function will create values from zero to " +
                                 std::to_string(M - 1));
    return M;
}

// Runs the whole dialogue on `in`, writing the transcript to `out` (refusals
// write nothing there), and returns the exit status. Sizes above
// `largestSize` are refused as if their table did not fit in memory. It stops
// as soon as `out` fails. `endOfInputAt`, when given, gets how many bytes
// were written when the input ended (the line end that follows is never
// judged), or SIZE_MAX.
inline int modelDialogue(std::istream& in, std::ostream& stream,
                         std::int32_t largestSize = std::numeric_limits<std::int32_t>::max(),
                         Mistakes mistakes = {}, std::size_t* endOfInputAt = nullptr) {
    LineWriter out(stream, mistakes);
    auto finish = [&](int status) {
        if (endOfInputAt != nullptr) *endOfInputAt = out.endOfInputAt();
        return status;
    };
    Table table;
    table.M = startUp(out, in, largestSize, mistakes);
    if (table.M == 0) return finish(1);
    table.keys.assign(static_cast<std::size_t>(table.M), std::string());
    table.counts.assign(static_cast<std::size_t>(table.M), 0);
    for (std::int32_t i = 0; i < table.M; ++i) table.listed += mistakes.separator;
    std::string myWord;
    KeyReading reading;
    for (;;) {
        out.prompt("\nEnter a key word to insert: ");
        if (!out.good()) return finish(1);
        if (!readKey(in, myWord, mistakes, reading)) {
            out.endOfInput();
            if (mistakes.tableOnlyAtEnd && table.bucketsUsed > 0)
                writeTable(out, table, myWord, mistakes);
            return finish(in.bad() ? 1 : 0);
        }
        if (!insertWord(out, table, myWord, mistakes) || !out.good()) return finish(1);
    }
}

}  // namespace model
