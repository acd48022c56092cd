// SHA-256 against published digests, at the lengths where the padding
// changes: one block, exactly 55 and 56 bytes, two blocks, many blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/sha256.h"

using namespace checker;

namespace {

// Writes two lowercase digits for each digest byte, in order, so the result compares directly with
// a digest in its usual printed form.
std::string hex(std::string_view bytes) {
    std::string text;
    for (std::uint8_t byte : sha256(bytes)) {
        // Room for two digits and the terminating zero; the padding in the format keeps a byte
        // such as 0x0a as "0a".
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        text += two;
    }
    return text;
}

}  // namespace

// Padding adds at least nine bytes, a marker and an eight-byte length: 55 + 9 fills one 64-byte
// block, while 56 + 9 spills into a second.
TEST(Sha256, knownDigests) {
    struct Case {
        std::string bytes;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(hex(c.bytes), c.digest);
    }
}

// The Base64 text encodes the raw digest bytes, not their hex digits: ba 78 16 becomes "ungW".
TEST(Sha256, base64AsAPolicyNamesIt) {
    EXPECT_EQ(sha256Base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    EXPECT_EQ(sha256Base64(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
}
