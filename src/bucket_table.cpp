/*
 * Keeps the whole output line ready-made, so storing a key splices it into that text instead of
 * rebuilding the line. createTable lays out a line of bare separators, and storeKey and keyAt both
 * find a bucket's place in it through keyOffset. That place is derived from the key lengths and
 * block sums, so these must change together with the text.
 */
#include "bucket_table.h"

#include <cstring>
#include <new>

#include "dialogue_text.h"

namespace {

// Buckets per block of key-length sums. A lookup adds M / 1024 sums and at most
// 1024 lengths: a few microseconds even for millions of buckets, with one sum
// per thousand buckets of memory.
const std::int32_t blockSize = 1024;

const std::size_t separatorSize = text::keySeparator.size();

template <typename T>
ZeroedArray<T> zeroedArray(std::int32_t n) {
    return {static_cast<T*>(std::calloc(static_cast<std::size_t>(n), sizeof(T))), &std::free};
}

// Bucket 2050 starts after 2050 separators, the sums of blocks 0 and 1, and the lengths of buckets
// 2048 and 2049.
std::size_t keyOffset(const BucketTable& table, std::int32_t bucket) {
    const std::int32_t block = bucket / blockSize;
    std::uint64_t offset = separatorSize * static_cast<std::uint64_t>(bucket);
    for (std::int32_t b = 0; b < block; ++b) offset += table.blockBytes[b];
    for (std::int32_t j = block * blockSize; j < bucket; ++j) offset += table.keyLengths[j];
    return static_cast<std::size_t>(offset);
}

}  // namespace

bool createTable(BucketTable& table, std::int32_t M) {
    try {
        table.counts = zeroedArray<std::int32_t>(M);
        table.keyLengths = zeroedArray<std::size_t>(M);
        if (!table.counts || !table.keyLengths) throw std::bad_alloc();
        table.blockBytes.assign(static_cast<std::size_t>(M / blockSize + 1), 0);
        const std::size_t lineSize = separatorSize * static_cast<std::size_t>(M) + 1;
        table.listing.reserve(lineSize + lineSize / 8);
        table.listing.resize(lineSize);
        // With M = 3 the line has 7 bytes: separators go to 0, 2 and 4, and byte 6 is left for the
        // line end.
        for (std::size_t at = 0; at + 1 < lineSize; at += separatorSize) {
            std::memcpy(&table.listing[at], text::keySeparator.data(), separatorSize);
        }
        table.listing.back() = '\n';
    } catch (const std::bad_alloc&) {
        table = BucketTable();
        return false;
    }
    table.M = M;
    return true;
}

std::string_view keyAt(const BucketTable& table, std::int32_t bucket) {
    return {table.listing.data() + keyOffset(table, bucket), table.keyLengths[bucket]};
}

void storeKey(BucketTable& table, std::int32_t bucket, std::string_view key) {
    const std::size_t offset = keyOffset(table, bucket);
    std::vector<char>& line = table.listing;
    // Grow by an eighth rather than doubling: a wide table's line is megabytes.
    if (line.size() + key.size() > line.capacity()) {
        line.reserve(line.size() + key.size() + line.size() / 8);
    }
    // Growth, which can throw, comes before the length and sum updates, so a failed store leaves
    // the table consistent.
    line.insert(line.begin() + static_cast<std::ptrdiff_t>(offset), key.begin(), key.end());
    table.keyLengths[bucket] = key.size();
    table.blockBytes[static_cast<std::size_t>(bucket / blockSize)] += key.size();
    table.counts[bucket] = 1;
}
