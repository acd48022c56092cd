#include <hashtable/hashing.h>

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>

#include "dialogue_text.h"

namespace {

// Appends the decimal form of `value` at `at` and returns the end.
char* appendNumber(char* at, std::int64_t value) {
    // 20 characters hold any 64-bit value with its sign.
    return std::to_chars(at, at + 20, value).ptr;
}

char* appendText(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// Writes one trace line and flushes it: callers watch the probe and the gcd
// steps as they happen, and the trace interleaves with the dialogue's lines.
void writeLine(std::ostream& out, const char* begin, const char* end) {
    out.write(begin, end - begin);
    out.flush();
}

}  // namespace

namespace hashtable {

std::uint32_t fold(std::string_view s) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The byte counts as signed: 0x80..0xFF also add their sign bits.
        auto val =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(s[i])));
        sum += val << (8 * (i % 4));
    }
    return sum;
}

std::int32_t myHash(std::string_view s, std::int32_t n) {
    if (n == 0) return 0;
    return static_cast<std::int32_t>(fold(s) % static_cast<std::uint32_t>(n));
}

std::int32_t probeLinear(std::int32_t collisions, std::int32_t M, std::ostream& out) {
    // The slope of the linear probe: each probe lands five buckets further on
    // from the home bucket than the one before.
    const std::int32_t a = 5;

    // Everything after the collision number is the same on every call.
    static const std::string after =
        std::string(text::probeSlope) + std::to_string(a) + std::string(text::probeAfter) + "\n";

    // The line is made in a buffer of this thread's whose constant start is
    // written once: one probe can write thousands of lines.
    struct Line {
        char text[80];
        Line() { appendText(text, text::probeBefore); }
    };
    thread_local Line line;
    char* end = appendNumber(line.text + text::probeBefore.size(), collisions);
    end = appendText(end, after);
    writeLine(out, line.text, end);

    // Remainders by 0 and by -1 are never divided: the first is undefined and
    // the second traps for the most negative product.
    if (M == 0 || M == -1) return 0;
    auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(collisions) *
                                             static_cast<std::uint32_t>(a));
    return product % M;
}

std::int32_t probeBucket(std::int32_t home, std::int32_t offset, std::int32_t M) {
    if (M == 0) return 0;
    return static_cast<std::int32_t>((std::int64_t{home} + offset) % M);
}

std::int32_t gcd(std::int32_t a, std::int32_t b, std::ostream& out) {
    for (;;) {
        char line[64];
        char* end = appendText(line, "gcd() here with a=");
        end = appendNumber(end, a);
        end = appendText(end, " and b=");
        end = appendNumber(end, b);
        *end++ = '\n';
        writeLine(out, line, end);

        if (b == 0) return a;
        // Anything mod -1 is 0; dividing the most negative value by -1 traps.
        std::int32_t remainder = b == -1 ? 0 : a % b;
        a = b;
        b = remainder;
    }
}

std::int32_t findRelativePrime(std::int32_t M, std::ostream& out) {
    for (std::int32_t i = 2; i < M; ++i) {
        if (gcd(i, M, out) == 1) return i;
    }
    return M;
}

}  // namespace hashtable
