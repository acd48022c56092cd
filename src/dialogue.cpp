#include "dialogue.h"

#include <hashtable/hashing.h>

#include <charconv>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "bucket_table.h"
#include "dialogue_text.h"

namespace {

// One insertion calls probeLinear at most this many times. With a slope of 5
// and a size divisible by 5 the probes can cycle forever over taken buckets;
// below 10,000 buckets any free bucket is found within this bound.
const std::int32_t probeBound = 10000;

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

void writeLine(std::ostream& out, const std::vector<char>& line) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
}

int outputFailed(std::ostream& err) {
    err << "hashtable: cannot write to standard output\n";
    return 1;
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

// Probes from the home bucket of a word whose home is taken, writing one trace
// line per probe; returns the free bucket found, or -1 at the probe bound.
// Every probe is measured from the home bucket, not from the last probe.
std::int32_t probeForFreeBucket(const BucketTable& table, std::int32_t bucketId,
                                std::ostream& out) {
    const std::int32_t M = table.M;
    std::int32_t collisions = 1;
    for (;;) {
        const std::int32_t newBucketId =
            hashtable::probeBucket(bucketId, hashtable::probeLinear(collisions, M, out), M);
        ++collisions;
        // The bucket of the last probe is never examined.
        if (collisions == probeBound || !out) return -1;
        if (table.counts[newBucketId] == 0) return newBucketId;
    }
}

}  // namespace

void printKeys(const std::string* keys, std::int32_t M, std::ostream& out) {
    std::vector<char> line;
    for (std::int32_t i = 0; i < M; ++i) {
        line.insert(line.end(), keys[i].begin(), keys[i].end());
        line.insert(line.end(), text::keySeparator.begin(), text::keySeparator.end());
    }
    line.push_back('\n');
    writeLine(out, line);
}

std::string loadFactorText(std::uint64_t used, std::int32_t M) {
    const float quotient = static_cast<float>(used) / static_cast<float>(M);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%g", static_cast<double>(quotient));
    return std::string(text, static_cast<std::size_t>(length));
}

namespace {

// Asks for the table size until one is taken and its table is made. Returns
// true then; false when the run must end, with its exit status in `status`.
bool askTableSize(std::istream& in, std::ostream& out, std::ostream& err, std::uint64_t memoryLimit,
                  BucketTable& table, int& status) {
    status = 1;
    for (;;) {
        writeText(out, text::sizePrompt);
        out.flush();
        if (!out) return outputFailed(err), false;

        // A read that finds no number at all leaves M untouched.
        std::int32_t M = 0;
        in >> M;
        if (in.bad() || (in.fail() && in.eof() && M == 0)) {
            // The message then starts on a line of its own, not after the prompt.
            endLine(out);
            if (!out) return outputFailed(err), false;
            err << (in.bad() ? "hashtable: cannot read the table size\n"
                             : "hashtable: end of input before a table size was given\n");
            return false;
        }
        if (in.fail() || M < 1) {
            err << sizeRefusal(in, M);
        } else if (static_cast<std::uint64_t>(M) * bytesPerBucket <= memoryLimit &&
                   createTable(table, M)) {
            return true;
        } else {
            err << "hashtable: table size refused: not enough memory for " << M
                << " buckets; enter a smaller whole number\n";
        }
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
}

// Inserts one key word per turn until the words run out; returns the exit
// status.
int insertWords(std::istream& in, std::ostream& out, std::ostream& err, BucketTable& table) {
    const std::int32_t M = table.M;
    std::string myWord;
    std::uint64_t bucketsUsed = 0;
    for (;;) {
        writeText(out, text::keyPrompt);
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

        const std::int32_t bucketId = hashtable::myHash(myWord, M);
        writeNumberLine(out, text::hashedTo, bucketId);

        std::int32_t target = bucketId;
        if (table.counts[bucketId] != 0) {
            writeText(out, text::collision);
            writeText(out, myWord);
            writeText(out, text::collidesWith);
            writeText(out, keyAt(table, bucketId));
            endLine(out);
            target = probeForFreeBucket(table, bucketId, out);
            if (!out) return outputFailed(err);
            if (target < 0) {
                // The word is left out; the table stays as it was.
                writeText(out, text::probeBoundReached);
                endLine(out);
                continue;
            }
        }

        try {
            storeKey(table, target, myWord);
        } catch (const std::bad_alloc&) {
            err << "hashtable: not enough memory to store the word\n";
            return 1;
        }
        ++bucketsUsed;
        writeLine(out, table.listing);
        writeText(out, text::loadFactor);
        writeText(out, loadFactorText(bucketsUsed, M));
        endLine(out);
    }
}

}  // namespace

int runDialogue(std::istream& in, std::ostream& out, std::ostream& err, std::uint64_t memoryLimit) {
    writeText(out, text::banner);
    BucketTable table;
    int status = 0;
    if (!askTableSize(in, out, err, memoryLimit, table, status)) return status;
    writeNumberLine(out, text::sizeAccepted, table.M - 1);
    return insertWords(in, out, err, table);
}
