// Feeds arbitrary bytes to the dialogue as its input and checks what must hold
// for every transcript: the banner and the size prompt come first, every
// listing has exactly M entries and holds one more key than the one before,
// the load factor matches the stored keys and never passes 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "dialogue.h"

namespace {

// A small memory limit keeps every table tiny; larger sizes are refused.
const std::uint64_t memoryLimit = 1 << 20;

// Long inputs are mostly words that run into the probe bound, 9,999 lines
// each; they add time, not paths.
const std::size_t maxInput = 512;

[[noreturn]] void fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "invariant broken: %s\nline: %.*s\n", what,
                 static_cast<int>(line.size() < 200 ? line.size() : 200), line.data());
    std::abort();
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The checks are left out of the coverage map: they would steer the search
// and cost most of the time spent on long transcripts.
__attribute__((no_sanitize("coverage"))) void checkTranscript(std::string_view out, int status) {
    const std::string_view start =
        "Hash Table - Linear Probing (Practice - solved)\n"
        "Enter an INTEGER SIZE for your hash table (M): ";
    if (!startsWith(out, start)) fail("no banner and size prompt", out);
    if (status != 0 && status != 1) fail("exit status other than 0 or 1", out);

    const std::string_view sizeLine = "Your hash function will create values from zero to ";
    std::int64_t M = 0;
    std::uint64_t stored = 0;
    bool expectLoadFactor = false;
    while (!out.empty()) {
        const std::size_t newline = out.find('\n');
        const std::string_view line = out.substr(0, newline);
        out.remove_prefix(newline == std::string_view::npos ? out.size() : newline + 1);

        const std::size_t sizeAt = line.find(sizeLine);
        if (M == 0 && sizeAt != std::string_view::npos) {
            M = std::atoll(std::string(line.substr(sizeAt + sizeLine.size())).c_str()) + 1;
            if (M < 1) fail("table size below 1", line);
            continue;
        }
        if (M == 0) continue;
        if (expectLoadFactor) {
            if (line !=
                "Table load factor = " + loadFactorText(stored, static_cast<std::int32_t>(M))) {
                fail("load factor does not match the stored keys", line);
            }
            if (stored > static_cast<std::uint64_t>(M)) fail("load factor above 1", line);
            expectLoadFactor = false;
            continue;
        }
        // Keys hold no whitespace, so every ", " in a listing ends an entry.
        if (line.size() >= 2 && line.substr(line.size() - 2) == ", " &&
            !startsWith(line, "COLLISION - ")) {
            std::int64_t entries = 0;
            std::uint64_t keys = 0;
            std::size_t entryStart = 0;
            for (std::size_t at = line.find(", "); at != std::string_view::npos;
                 at = line.find(", ", at + 2)) {
                ++entries;
                if (at > entryStart) ++keys;
                entryStart = at + 2;
            }
            if (entries != M) fail("listing without exactly M entries", line);
            if (keys != ++stored) fail("listing does not hold one more key", line);
            expectLoadFactor = true;
        }
    }
    if (expectLoadFactor && status == 0) fail("listing without a load factor", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > maxInput) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out, err;
    const int status = runDialogue(in, out, err, memoryLimit);
    checkTranscript(out.str(), status);
    return 0;
}
