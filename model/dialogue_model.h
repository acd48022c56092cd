// A second, plain reading of the dialogue, written apart from the program:
// an array of M strings, an array of counts, the probe loop step by step and
// formatted stream output. It exists to disagree with the program when either
// is wrong, and it can make the classic mistakes on purpose, so that a
// transcript can be checked against what such a mistake would print.
#pragma once

#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace model {

struct Mistakes {
    bool signedRemainder = false;    // bucket = fold as signed % M
    bool unsignedBytes = false;      // bytes 0x80..0xFF taken as 128..255
    bool probeFromPrevious = false;  // each probe measured from the one before
};

// The probe trace is one line per probe that differs only in its number, so
// the trace of n probes is the first n lines of one text, made once.
inline std::string_view probeTrace(int probes) {
    static const std::string trace = [] {
        std::ostringstream lines;
        for (int n = 1; n < 10000; ++n)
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

// Runs the whole dialogue on `in`, writing the transcript to `out` (refusals
// write nothing there), and returns the exit status. Sizes above
// `largestSize` are refused as if their table did not fit in memory.
inline int modelDialogue(std::istream& in, std::ostream& out,
                         std::int32_t largestSize = std::numeric_limits<std::int32_t>::max(),
                         Mistakes mistakes = {}) {
    out << "Hash Table - Linear Probing (Practice - solved)\n";
    std::int32_t M = 0;
    for (;;) {
        out << "Enter an INTEGER SIZE for your hash table (M): " << std::flush;
        M = 0;
        in >> M;
        const bool outOfRange = M == std::numeric_limits<std::int32_t>::max() ||
                                M == std::numeric_limits<std::int32_t>::min();
        if (in.bad() || (in.fail() && in.eof() && !outOfRange)) {  // no size will come
            out << std::endl;
            return 1;
        }
        if (!in.fail() && M >= 1 && M <= largestSize) break;
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    out << "Your hash function will create values from zero to " << M - 1 << std::endl;

    std::vector<std::string> keys(static_cast<std::size_t>(M));
    std::vector<int> counts(static_cast<std::size_t>(M), 0);
    long long bucketsUsed = 0;
    std::string myWord;
    for (;;) {
        out << "\nEnter a key word to insert: " << std::flush;
        if (!(in >> myWord)) {
            out << std::endl;
            return in.bad() ? 1 : 0;
        }
        const std::int32_t bucketId = bucketOf(myWord, M, mistakes);
        out << "Your key word hashed to " << bucketId << std::endl;
        if (bucketId < 0 || bucketId >= M) return 1;  // only a mistaken hash gets here

        std::int32_t target = bucketId;
        if (counts[bucketId] != 0) {
            out << "COLLISION - " << myWord << " collides with " << keys[bucketId] << std::endl;
            std::int64_t from = bucketId;
            int collisions = 1;
            for (;;) {
                // Probe number `collisions` writes its trace line here; all of
                // them are written together below.
                const std::int64_t newBucketId = (from + (collisions * 5) % M) % M;
                if (mistakes.probeFromPrevious) from = newBucketId;
                ++collisions;
                if (collisions == 10000) {
                    target = -1;
                    break;
                }
                if (counts[newBucketId] == 0) {
                    target = static_cast<std::int32_t>(newBucketId);
                    break;
                }
            }
            const std::string_view trace = probeTrace(collisions - 1);
            out.write(trace.data(), static_cast<std::streamsize>(trace.size())) << std::flush;
            if (target < 0) {
                out << "Abort infinite loop in hash table" << std::endl;
                continue;
            }
        }
        keys[target] = myWord;
        counts[target] = 1;
        ++bucketsUsed;
        std::string listing;
        for (const std::string& key : keys) listing.append(key).append(", ");
        out << listing << std::endl;
        const float loadFactor = static_cast<float>(bucketsUsed) / static_cast<float>(M);
        out << "Table load factor = " << static_cast<double>(loadFactor) << std::endl;
    }
}

}  // namespace model
