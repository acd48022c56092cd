// Which bytes are UTF-8: each form at its edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/utf8.h"

using namespace checker;

namespace {

// A length of 0 means the bytes were refused. The accepted rows pin the lowest and highest code of
// each longer form, and refused rows sit just outside: e0 9f bf would decode to 0x7ff, which two
// bytes already hold.
TEST(Utf8, sequenceAtItsEdges) {
    struct Case {
        std::string bytes;
        std::size_t length;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"a", 1, 'a'},
        {"\x7f", 1, 0x7f},
        {"\xc2\x80", 2, 0x80},
        {"\xdf\xbf", 2, 0x7ff},
        {"\xe0\xa0\x80", 3, 0x800},
        {"\xef\xbf\xbf", 3, 0xffff},
        {"\xf0\x90\x80\x80", 4, 0x10000},
        {"\xf4\x8f\xbf\xbf", 4, 0x10ffff},
        // Not UTF-8: stray, overlong, surrogate, too large, cut, broken.
        {"\x80", 0, 0},
        {"\xc0\xaf", 0, 0},
        {"\xc1\xbf", 0, 0},
        {"\xe0\x9f\xbf", 0, 0},
        {"\xf0\x8f\xbf\xbf", 0, 0},
        {"\xed\xa0\x80", 0, 0},
        {"\xed\xbf\xbf", 0, 0},
        {"\xf4\x90\x80\x80", 0, 0},
        {"\xf8\x88\x80\x80\x80", 0, 0},
        {"\xe2\x82", 0, 0},
        {"\xe2\x28\xa1", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // Printed in escaped form, since many rows hold bytes that are not valid text.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::uint32_t code = 0;
        const std::size_t length = utf8Sequence(c.bytes, 0, code);
        EXPECT_EQ(length, c.length);
        // The code is compared only for an accepted sequence, so the 0 in refused rows demands
        // nothing of it.
        if (length > 0) {
            EXPECT_EQ(code, c.code);
        }
    }
}

}  // namespace
