#include <gtest/gtest.h>
#include <hashtable/hashing.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace hashtable;

using namespace std::string_literals;

TEST(Hashing, foldAndMyHash) {
    struct Case {
        std::string key;
        std::uint32_t folded;
        std::int32_t bucketFor5, bucketFor7, bucketFor10, bucketFor11;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0, 0},
        {"a", 97, 2, 6, 7, 9},
        {"abc", 0x636261, 4, 1, 9, 6},
        {"cat", 0x746163, 2, 5, 7, 4},
        {"act", 0x746361, 2, 4, 7, 8},
        {"dog", 0x676F64, 4, 1, 4, 7},
        // The fifth byte lands in the lowest byte again.
        {"aaaaa", 0x616161C2, 0, 5, 0, 6},
        // High bytes add their sign bits to the bytes above them.
        {"\xFF", 0xFFFFFFFF, 0, 3, 5, 3},
        {"\xC3\xA9", 0xFFFFA8C3, 3, 1, 3, 1},
        // Top bit set: the remainder must be unsigned to stay non-negative.
        {"abcdefghij", 0xCCCB332F, 0, 0, 5, 0},
        // Bytes four positions apart can swap without changing the sum.
        {"abcde", 0x646362C6, 1684234950u % 5, 1684234950u % 7, 1684234950u % 10, 1684234950u % 11},
        {"ebcda", 0x646362C6, 1684234950u % 5, 1684234950u % 7, 1684234950u % 10, 1684234950u % 11},
        // A zero byte is part of the key; 0x80 counts as -128.
        {"a\0b"s, 6422625, 6422625 % 5, 6422625 % 7, 6422625 % 10, 6422625 % 11},
        {"\x80", 0xFFFFFF80, 4294967168u % 5, 4294967168u % 7, 4294967168u % 10, 4294967168u % 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.key));
        EXPECT_EQ(fold(c.key), c.folded);
        EXPECT_EQ(myHash(c.key, 1), 0);
        EXPECT_EQ(myHash(c.key, 5), c.bucketFor5);
        EXPECT_EQ(myHash(c.key, 7), c.bucketFor7);
        EXPECT_EQ(myHash(c.key, 10), c.bucketFor10);
        EXPECT_EQ(myHash(c.key, 11), c.bucketFor11);
    }
}

TEST(Hashing, foldLongKeysKeepTheShiftPattern) {
    // 4096 bytes of 'a' are 1024 little-endian words 0x61616161.
    const std::string key(4096, 'a');
    EXPECT_EQ(fold(key), static_cast<std::uint32_t>(1024u * 0x61616161u));
    EXPECT_EQ(fold(key + "b"), static_cast<std::uint32_t>(1024u * 0x61616161u + 98u));
}

TEST(Hashing, myHashOutsideTheTableSizes) {
    // Zero never divides; a negative size is the unsigned divisor 2^32 + n.
    EXPECT_EQ(myHash("cat", 0), 0);
    EXPECT_EQ(myHash("cat", -1), 7627107);
    EXPECT_EQ(myHash("\xFF", -1), 0);
    EXPECT_EQ(myHash("\xFF", std::numeric_limits<std::int32_t>::min()),
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(myHash("\xFF", -2), 1);
    EXPECT_EQ(myHash("\x80", -3), static_cast<std::int32_t>(0xFFFFFF80u));
}

TEST(Hashing, probeLinear) {
    struct Case {
        std::int32_t M;
        std::vector<std::int32_t> offsets;  // for collisions 1, 2, 3, ...
    };
    const Case cases[] = {
        {10, {5, 0, 5, 0}},      {7, {5, 3, 1, 6}}, {5, {0, 0, 0, 0}}, {1, {0, 0, 0, 0}},
        {2003, {5, 10, 15, 20}}, {0, {0, 0}},       {-1, {0, 0}},      {-7, {5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("M = " + std::to_string(c.M));
        std::ostringstream trace;
        std::string expected;
        for (std::size_t k = 0; k < c.offsets.size(); ++k) {
            const auto collisions = static_cast<std::int32_t>(k + 1);
            EXPECT_EQ(probeLinear(collisions, c.M, trace), c.offsets[k]);
            expected +=
                "probing after collision " + std::to_string(collisions) + " with slobe = 5...\n";
        }
        EXPECT_EQ(trace.str(), expected);
    }
}

TEST(Hashing, probeLinearEdges) {
    std::ostringstream trace;
    EXPECT_EQ(probeLinear(12, 100, trace), 60);
    EXPECT_EQ(probeLinear(9999, 2147483647, trace), 49995);
    // The product wraps as in 32 bits instead of overflowing.
    EXPECT_EQ(probeLinear(std::numeric_limits<std::int32_t>::max(), 1000, trace), 643);
    EXPECT_EQ(probeLinear(-1, 10, trace), -5);
    EXPECT_EQ(trace.str(),
              "probing after collision 12 with slobe = 5...\n"
              "probing after collision 9999 with slobe = 5...\n"
              "probing after collision 2147483647 with slobe = 5...\n"
              "probing after collision -1 with slobe = 5...\n");
}

TEST(Hashing, probeBucket) {
    struct Case {
        std::int32_t home, offset, M, bucket;
    };
    const Case cases[] = {
        {7, 5, 10, 2},
        {7, 0, 10, 7},
        {0, 0, 1, 0},
        // Near the largest size the sum passes 2^31 - 1 and must not wrap.
        {2147483646, 49995, 2147483647, 49994},
        {2147483646, 2147483646, 2147483647, 2147483645},
        {3, 4, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(probeBucket(c.home, c.offset, c.M), c.bucket)
            << c.home << " + " << c.offset << " mod " << c.M;
    }
}

TEST(Hashing, probeLinearWritesToStandardOutputByDefault) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(probeLinear(3, 7), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "probing after collision 3 with slobe = 5...\n");
}

}  // namespace
