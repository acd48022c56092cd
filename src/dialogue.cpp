#include "dialogue.h"

#include <charconv>
#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

#include "hashing.h"

namespace {

// One insertion calls probeLinear at most this many times. With a slope of 5
// and a size divisible by 5 the probes can cycle forever over taken buckets;
// below 10,000 buckets any free bucket is found within this bound.
const std::int32_t probeBound = 10000;

// What one bucket costs: its key, its count and its ", " in the listing line.
const std::uint64_t bytesPerBucket = sizeof(std::string) + sizeof(std::int32_t) + 2;

// Buckets per block of the running key-length sums that locate a bucket in
// the listing line: a lookup adds M / 1024 block sums and at most 1024 lengths.
const std::int32_t blockSize = 1024;

void writeText(std::ostream& out, std::string_view text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void endLine(std::ostream& out) {
    out.put('\n');
    out.flush();
}

void writeNumberLine(std::ostream& out, std::string_view text, std::int64_t number) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    writeText(out, text);
    writeText(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
    endLine(out);
}

int outputFailed(std::ostream& err) {
    err << "hashtable: cannot write to standard output\n";
    return 1;
}

void appendKeys(std::vector<char>& line, const std::string* keys, std::int32_t M) {
    for (std::int32_t i = 0; i < M; ++i) {
        line.insert(line.end(), keys[i].begin(), keys[i].end());
        line.push_back(',');
        line.push_back(' ');
    }
    line.push_back('\n');
}

void writeLine(std::ostream& out, const std::vector<char>& line) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
}

// The table only fills, so the listing line is kept between turns and each
// stored key is spliced into it, instead of rebuilding M entries every turn.
void spliceIntoListing(std::vector<char>& line, std::vector<std::uint64_t>& blockBytes,
                       const std::vector<std::string>& keys, std::int32_t bucket) {
    const std::int32_t block = bucket / blockSize;
    std::uint64_t offset = 2 * static_cast<std::uint64_t>(bucket);
    for (std::int32_t b = 0; b < block; ++b) offset += blockBytes[b];
    for (std::int32_t j = block * blockSize; j < bucket; ++j) offset += keys[j].size();

    const std::string& key = keys[bucket];
    // Grow by an eighth rather than doubling: a wide table's line is megabytes.
    if (line.size() + key.size() > line.capacity()) {
        line.reserve(line.size() + key.size() + line.size() / 8);
    }
    line.insert(line.begin() + static_cast<std::ptrdiff_t>(offset), key.begin(), key.end());
    blockBytes[block] += key.size();
}

// Says why a size was not taken, after a formatted read into `value`.
std::string sizeRefusal(const std::istream& in, std::int32_t value) {
    std::string what;
    if (!in.fail()) {
        what = std::to_string(value);
    } else if (value == std::numeric_limits<std::int32_t>::max()) {
        what = "a number above 2147483647";
    } else if (value == std::numeric_limits<std::int32_t>::min()) {
        what = "a number below -2147483648";
    } else {
        what = "input that is not a whole number";
    }
    return "hashtable: table size refused: " + what +
           "; enter a whole number from 1 to 2147483647\n";
}

}  // namespace

void printKeys(const std::string* keys, std::int32_t M, std::ostream& out) {
    std::vector<char> line;
    appendKeys(line, keys, M);
    writeLine(out, line);
}

std::string loadFactorText(std::uint64_t used, std::int32_t M) {
    const float quotient = static_cast<float>(used) / static_cast<float>(M);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%g", static_cast<double>(quotient));
    return std::string(text, static_cast<std::size_t>(length));
}

int runDialogue(std::istream& in, std::ostream& out, std::ostream& err, std::uint64_t memoryLimit) {
    writeText(out, "Hash Table - Linear Probing (Practice - solved)\n");

    std::int32_t M = 0;
    std::vector<std::string> keys;
    std::vector<std::int32_t> counts;
    std::vector<char> listing;
    std::vector<std::uint64_t> blockBytes;
    for (;;) {
        writeText(out, "Enter an INTEGER SIZE for your hash table (M): ");
        out.flush();
        if (!out) return outputFailed(err);

        // A read that finds no number at all leaves M untouched.
        M = 0;
        in >> M;
        if (in.bad()) {
            err << "hashtable: cannot read the table size\n";
            return 1;
        }
        if (in.fail() && in.eof() && M == 0) {
            err << "hashtable: end of input before a table size was given\n";
            return 1;
        }
        if (!in.fail() && M >= 1) {
            if (static_cast<std::uint64_t>(M) * bytesPerBucket <= memoryLimit) {
                try {
                    keys.resize(static_cast<std::size_t>(M));
                    counts.resize(static_cast<std::size_t>(M));
                    blockBytes.resize(static_cast<std::size_t>(M / blockSize + 1));
                    listing.reserve(2 * static_cast<std::size_t>(M) + 1 + 4096);
                    appendKeys(listing, keys.data(), M);
                    break;
                } catch (const std::bad_alloc&) {
                    // Hand back whatever was allocated before asking again.
                    std::vector<std::string>().swap(keys);
                    std::vector<std::int32_t>().swap(counts);
                    std::vector<std::uint64_t>().swap(blockBytes);
                    std::vector<char>().swap(listing);
                }
            }
            err << "hashtable: table size refused: not enough memory for " << M
                << " buckets; enter a smaller whole number\n";
        } else {
            err << sizeRefusal(in, M);
        }
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    writeNumberLine(out, "Your hash function will create values from zero to ", M - 1);

    std::string myWord;
    std::uint64_t bucketsUsed = 0;
    for (;;) {
        writeText(out, "\nEnter a key word to insert: ");
        out.flush();
        if (!out) return outputFailed(err);

        if (!(in >> myWord)) {
            endLine(out);
            if (!out) return outputFailed(err);
            if (in.bad()) {
                err << "hashtable: cannot read the next key word\n";
                return 1;
            }
            return 0;
        }

        const std::int32_t bucketId = myHash(myWord, M);
        writeNumberLine(out, "Your key word hashed to ", bucketId);

        std::int32_t target = bucketId;
        if (counts[bucketId] != 0) {
            writeText(out, "COLLISION - ");
            writeText(out, myWord);
            writeText(out, " collides with ");
            writeText(out, keys[bucketId]);
            endLine(out);

            // Every probe is measured from the home bucket, not from the last probe.
            std::int32_t collisions = 1;
            for (;;) {
                const std::int32_t offset = probeLinear(collisions, M, out);
                if (!out) return outputFailed(err);
                target = probeBucket(bucketId, offset, M);
                ++collisions;
                if (collisions == probeBound || counts[target] == 0) break;
            }
            if (collisions == probeBound) {
                // The word is left out; the table stays as it was.
                writeText(out, "Abort infinite loop in hash table");
                endLine(out);
                continue;
            }
        }

        keys[target] = myWord;
        counts[target] = 1;
        ++bucketsUsed;
        spliceIntoListing(listing, blockBytes, keys, target);
        writeLine(out, listing);
        writeText(out, "Table load factor = ");
        writeText(out, loadFactorText(bucketsUsed, M));
        endLine(out);
    }
}
