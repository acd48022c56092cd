// A second, plain reading of the dialogue, written apart from the program:
// an array of M strings, an array of counts, the probe loop step by step and
// formatted stream output. It exists to disagree with the program when either
// is wrong, and it can make the classic mistakes on purpose, so that a
// transcript can be checked against what such a mistake would print.
#pragma once

#include <cstdint>
#include <iomanip>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace model {

struct Mistakes {
    bool signedRemainder = false;     // bucket = fold as signed % M
    bool unsignedBytes = false;       // bytes 0x80..0xFF taken as 128..255
    bool probeFromPrevious = false;   // each probe measured from the one before
    int probeStep = 5;                // buckets a probe steps on from the home bucket
    int traceSlope = 5;               // the slope the trace line shows
    int probeBound = 10000;           // the count of collisions that ends probing
    bool abortElsewhere = false;      // the abort line is not on this output
    std::ostream* abortTo = nullptr;  // but here, if set
    bool countsRefused = false;       // a word refused at the bound is counted as stored
    bool examinesLastProbe = false;   // the bucket of the last probe is examined
    // A word already in the table: 1 skipped at once, 2 after its hash line.
    int duplicateSkipped = 0;
    // Keys read with getline: 1 after the size line was skipped, 2 with what
    // is left of the size line taken as the first key.
    int keyWholeLine = 0;
    bool sizeWholeLine = false;     // the size read with getline: its line's words lost
    bool listingSkipsFree = false;  // free buckets left out of the listing
    enum class LoadFactor { single, doubleQuotient, integer, fixed, scientific };
    LoadFactor loadFactor = LoadFactor::single;
    int loadFactorDigits = 6;  // significant digits, in the default notation
};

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

inline std::int32_t bucketOf(const std::string& key, std::int32_t M, Mistakes mistakes) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        std::uint32_t val = mistakes.unsignedBytes
                                ? static_cast<unsigned char>(key[i])
                                : static_cast<std::uint32_t>(static_cast<signed char>(key[i]));
        sum += val << (8 * (i % 4));
    }
    if (mistakes.signedRemainder) return static_cast<std::int32_t>(sum) % M;
    return static_cast<std::int32_t>(sum % static_cast<std::uint32_t>(M));
}

inline void writeLoadFactor(std::ostream& out, long long used, std::int32_t M, Mistakes mistakes) {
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
    out << "Table load factor = " << text.str() << std::endl;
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

// Reads the next key word, or the next line for a program that takes a line
// as one key.
inline bool readKey(std::istream& in, std::string& myWord, Mistakes mistakes, bool& first) {
    if (mistakes.keyWholeLine == 0) return static_cast<bool>(in >> myWord);
    if (first && mistakes.keyWholeLine == 1)
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    first = false;
    return static_cast<bool>(std::getline(in, myWord));
}

// Runs the whole dialogue on `in`, writing the transcript to `out` (refusals
// write nothing there), and returns the exit status. Sizes above
// `largestSize` are refused as if their table did not fit in memory. It stops
// as soon as `out` fails.
inline int modelDialogue(std::istream& in, std::ostream& out,
                         std::int32_t largestSize = std::numeric_limits<std::int32_t>::max(),
                         Mistakes mistakes = {}) {
    out << "Hash Table - Linear Probing (Practice - solved)\n";
    std::int32_t M = 0;
    for (;;) {
        out << "Enter an INTEGER SIZE for your hash table (M): " << std::flush;
        if (!out) return 1;
        const bool more = readSize(in, M, mistakes.sizeWholeLine);
        const bool outOfRange = M == std::numeric_limits<std::int32_t>::max() ||
                                M == std::numeric_limits<std::int32_t>::min();
        if (!more || in.bad() || (in.fail() && in.eof() && !outOfRange)) {  // no size will come
            out << std::endl;
            return 1;
        }
        if (!in.fail() && M >= 1 && M <= largestSize) break;
        in.clear();
        if (!mistakes.sizeWholeLine) in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    out << "Your hash function will create values from zero to " << M - 1 << std::endl;

    std::vector<std::string> keys(static_cast<std::size_t>(M));
    std::vector<int> counts(static_cast<std::size_t>(M), 0);
    long long bucketsUsed = 0;
    std::string myWord;
    bool firstKey = true;
    for (;;) {
        out << "\nEnter a key word to insert: " << std::flush;
        if (!out) return 1;
        if (!readKey(in, myWord, mistakes, firstKey)) {
            out << std::endl;
            return in.bad() ? 1 : 0;
        }
        bool known = false;
        for (std::size_t i = 0; mistakes.duplicateSkipped != 0 && i < keys.size(); ++i)
            known = known || (counts[i] != 0 && keys[i] == myWord);
        if (known && mistakes.duplicateSkipped == 1) continue;
        const std::int32_t bucketId = bucketOf(myWord, M, mistakes);
        out << "Your key word hashed to " << bucketId << std::endl;
        if (known) continue;
        if (bucketId < 0 || bucketId >= M) return 1;  // only a mistaken hash gets here

        std::int32_t target = bucketId;
        if (counts[bucketId] != 0) {
            out << "COLLISION - " << myWord << " collides with " << keys[bucketId] << std::endl;
            std::int64_t from = bucketId;
            int collisions = 1;
            for (;;) {
                // Probe number `collisions` writes its trace line here; all of
                // them are written together below.
                const std::int64_t newBucketId =
                    (from + (static_cast<std::int64_t>(collisions) * mistakes.probeStep) % M) % M;
                if (mistakes.probeFromPrevious) from = newBucketId;
                ++collisions;
                if (mistakes.examinesLastProbe && counts[newBucketId] == 0) {
                    target = static_cast<std::int32_t>(newBucketId);
                    break;
                }
                if (collisions == mistakes.probeBound) {
                    target = -1;
                    break;
                }
                if (counts[newBucketId] == 0) {
                    target = static_cast<std::int32_t>(newBucketId);
                    break;
                }
            }
            if (mistakes.traceSlope == 5) {
                const std::string_view trace = probeTrace(collisions - 1);
                out.write(trace.data(), static_cast<std::streamsize>(trace.size())) << std::flush;
            } else {
                for (int n = 1; n < collisions && out; ++n)
                    out << "probing after collision " << n
                        << " with slobe = " << mistakes.traceSlope << "..." << std::endl;
            }
            if (!out) return 1;
            if (target < 0) {
                std::ostream* abort = mistakes.abortElsewhere ? mistakes.abortTo : &out;
                if (abort != nullptr) *abort << "Abort infinite loop in hash table" << std::endl;
                if (mistakes.countsRefused) ++bucketsUsed;
                continue;
            }
        }
        keys[target] = myWord;
        counts[target] = 1;
        ++bucketsUsed;
        std::string listing;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (counts[i] != 0 || !mistakes.listingSkipsFree) listing.append(keys[i]).append(", ");
        }
        out << listing << std::endl;
        writeLoadFactor(out, bucketsUsed, M, mistakes);
    }
}

}  // namespace model
