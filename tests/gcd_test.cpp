/*
 * Checks gcd and findRelativePrime by their results and by the exact trace they write, one line
 * for each call of gcd. The expected trace is kept as a list of argument pairs, which traceOf
 * turns into text, so a changed order of arguments or an extra step fails even when the result is
 * right. Most checks pass a string stream; the last one leaves the stream out and captures
 * standard output.
 */
#include <gtest/gtest.h>
#include <hashtable/hashing.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace hashtable;

using Steps = std::vector<std::pair<std::int32_t, std::int32_t>>;

// An empty list gives an empty string, so a case with no steps demands that nothing is traced.
std::string traceOf(const Steps& steps) {
    std::string trace;
    for (const auto& [a, b] : steps) {
        trace += "gcd() here with a=" + std::to_string(a) + " and b=" + std::to_string(b) + "\n";
    }
    return trace;
}

// Consecutive Fibonacci numbers give Euclid's longest chain for their size:
// (F46, F45), (F45, F44), ..., (2, 1), (1, 0).
Steps fibonacciSteps() {
    // Starting from 0 and 1 makes fib[k] equal to Fk. The 47 entries end at F46 = 1836311903, the
    // last Fibonacci number that fits in 32 signed bits.
    std::vector<std::int32_t> fib = {0, 1};
    while (fib.size() < 47) fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
    Steps steps;
    // Stops at (F3, F2) = (2, 1). The next pair is not (1, 1), because 2 % 1 is 0, so (1, 0) is
    // added by hand.
    for (std::size_t k = 45; k >= 2; --k) steps.emplace_back(fib[k + 1], fib[k]);
    steps.emplace_back(1, 0);
    return steps;
}

// Written as a subtraction because 2147483648 doesn't fit an int, even with a minus sign before
// it.
const std::int32_t minInt = -2147483647 - 1;
const std::int32_t maxInt = 2147483647;

TEST(RelativePrime, gcd) {
    struct Case {
        std::int32_t a, b;
        Steps steps;
        std::int32_t result;
    };
    // The remainder takes the sign of the dividend, and so the result can be negative: 4 % -6 is
    // 4, -6 % 4 is -2, 4 % -2 is 0, which leaves -2. When a is the smaller in magnitude, the first
    // step just swaps the two.
    const Case cases[] = {
        {7, 0, {{7, 0}}, 7},
        {0, 0, {{0, 0}}, 0},
        {0, 5, {{0, 5}, {5, 0}}, 5},
        {10, 3, {{10, 3}, {3, 1}, {1, 0}}, 1},
        {12, 18, {{12, 18}, {18, 12}, {12, 6}, {6, 0}}, 6},
        {-4, 6, {{-4, 6}, {6, -4}, {-4, 2}, {2, 0}}, 2},
        {4, -6, {{4, -6}, {-6, 4}, {4, -2}, {-2, 0}}, -2},
        // Consecutive Fibonacci numbers give the longest chain for their size.
        {1836311903, 1134903170, fibonacciSteps(), 1},
        // The remainder of the most negative value by -1 must not trap.
        {minInt, -1, {{minInt, -1}, {-1, 0}}, -1},
        {-1, minInt, {{-1, minInt}, {minInt, -1}, {-1, 0}}, -1},
        {minInt, minInt, {{minInt, minInt}, {minInt, 0}}, minInt},
        {minInt, maxInt, {{minInt, maxInt}, {maxInt, -1}, {-1, 0}}, -1},
        {5, -1, {{5, -1}, {-1, 0}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("gcd(" + std::to_string(c.a) + ", " + std::to_string(c.b) + ")");
        std::ostringstream trace;
        EXPECT_EQ(gcd(c.a, c.b, trace), c.result);
        EXPECT_EQ(trace.str(), traceOf(c.steps));
    }
}

TEST(RelativePrime, findRelativePrime) {
    struct Case {
        std::int32_t M;
        Steps steps;
        std::int32_t result;
    };
    // Candidates go up from 2 until gcd(candidate, M) is 1. For 10, 2 ends at (2, 0) and is
    // rejected, then 3 ends at (1, 0) and is returned. Sizes of 2 and below come back unchanged,
    // with no call of gcd.
    const Case cases[] = {
        {10, {{2, 10}, {10, 2}, {2, 0}, {3, 10}, {10, 3}, {3, 1}, {1, 0}}, 3},
        {9, {{2, 9}, {9, 2}, {2, 1}, {1, 0}}, 2},
        {3, {{2, 3}, {3, 2}, {2, 1}, {1, 0}}, 2},
        {4, {{2, 4}, {4, 2}, {2, 0}, {3, 4}, {4, 3}, {3, 1}, {1, 0}}, 3},
        {2, {}, 2},
        {1, {}, 1},
        {0, {}, 0},
        {-5, {}, -5},
        {minInt, {}, minInt},
        // 2 * 3 * 5 * 7 * 11 * 13: every candidate up to 16 shares a factor.
        {30030,
         {{2, 30030},  {30030, 2},  {2, 0},      {3, 30030},  {30030, 3},  {3, 0},      {4, 30030},
          {30030, 4},  {4, 2},      {2, 0},      {5, 30030},  {30030, 5},  {5, 0},      {6, 30030},
          {30030, 6},  {6, 0},      {7, 30030},  {30030, 7},  {7, 0},      {8, 30030},  {30030, 8},
          {8, 6},      {6, 2},      {2, 0},      {9, 30030},  {30030, 9},  {9, 6},      {6, 3},
          {3, 0},      {10, 30030}, {30030, 10}, {10, 0},     {11, 30030}, {30030, 11}, {11, 0},
          {12, 30030}, {30030, 12}, {12, 6},     {6, 0},      {13, 30030}, {30030, 13}, {13, 0},
          {14, 30030}, {30030, 14}, {14, 0},     {15, 30030}, {30030, 15}, {15, 0},     {16, 30030},
          {30030, 16}, {16, 14},    {14, 2},     {2, 0},      {17, 30030}, {30030, 17}, {17, 8},
          {8, 1},      {1, 0}},
         17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("findRelativePrime(" + std::to_string(c.M) + ")");
        std::ostringstream trace;
        EXPECT_EQ(findRelativePrime(c.M, trace), c.result);
        EXPECT_EQ(trace.str(), traceOf(c.steps));
    }
}

TEST(RelativePrime, traceGoesToStandardOutputByDefault) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(findRelativePrime(9), 2);
    EXPECT_EQ(gcd(7, 0), 7);
    // One capture spans both calls, so the last pair, (7, 0), is the trace of the direct gcd call.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              traceOf({{2, 9}, {9, 2}, {2, 1}, {1, 0}, {7, 0}}));
}

}  // namespace
