// The bucket table of the dialogue: M buckets that only ever fill, and the
// listing line that shows them, kept up to date as keys are stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

// Zero-filled arrays from calloc: the pages of a large table are not touched
// until a key lands on them, so a table of millions of buckets starts at once.
template <typename T>
using ZeroedArray = std::unique_ptr<T[], decltype(&std::free)>;

// The keys live in the listing line itself: bucket i's key is the text before
// the (i+1)-th ", " of `listing`, and `keyLengths[i]` is its length.
struct BucketTable {
    std::int32_t M = 0;
    ZeroedArray<std::int32_t> counts{nullptr, &std::free};  // 1 once bucket i holds a key
    ZeroedArray<std::size_t> keyLengths{nullptr, &std::free};
    // Key bytes per block of buckets, so that a bucket's place in the line is
    // found by adding M / blockSize sums and at most blockSize lengths.
    std::vector<std::uint64_t> blockBytes;
    std::vector<char> listing;  // keys[0] ", " keys[1] ", " ... keys[M-1] ", " "\n"
};

// The table's memory per bucket: its count, its key length and its ", ".
inline constexpr std::uint64_t bytesPerBucket = sizeof(std::int32_t) + sizeof(std::size_t) + 2;

// Creates an empty table of M >= 1 buckets; false when memory runs out.
bool createTable(BucketTable& table, std::int32_t M);

// The key stored in `bucket`, empty while the bucket is free. The view holds
// until the next storeKey.
std::string_view keyAt(const BucketTable& table, std::int32_t bucket);

// Stores `key` in the free `bucket` and updates the listing line.
void storeKey(BucketTable& table, std::int32_t bucket, std::string_view key);
