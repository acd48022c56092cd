// Feeds arbitrary bytes to the dialogue and to the plain model of it, and
// requires the same transcript and exit status from both. A few invariants
// that hold whatever either says are checked as well: the banner and the
// size prompt come first, the status is 0 or 1, every listing has exactly M
// entries and one more key than the one before, and the load factor matches
// the stored keys and never passes 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "bucket_table.h"
#include "dialogue.h"
#include "dialogue_model.h"

namespace {

// A small memory limit keeps every table tiny; larger sizes are refused.
const std::uint64_t memoryLimit = 1 << 20;
const auto largestSize = static_cast<std::int32_t>(memoryLimit / bytesPerBucket);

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

// Collects a transcript in memory kept from one input to the next: a
// transcript of the probe bound is megabytes. Bytes go straight into the put
// area; only a full one calls back. Out of the coverage map, as it runs for
// every line.
class Collect : public std::streambuf {
   public:
    explicit Collect(std::vector<char>& memory) : memory_(memory) {
        if (memory_.empty()) memory_.resize(1 << 20);
        setp(memory_.data(), memory_.data() + memory_.size());
    }
    std::string_view text() const { return {pbase(), static_cast<std::size_t>(pptr() - pbase())}; }

   protected:
    __attribute__((no_sanitize("coverage"))) int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const std::size_t used = memory_.size();
        memory_.resize(2 * used);
        setp(memory_.data(), memory_.data() + memory_.size());
        pbump(static_cast<int>(used));
        return sputc(traits_type::to_char_type(c));
    }

   private:
    std::vector<char>& memory_;
};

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
    for (const char *at = out.data(), *end = out.data() + out.size(); at < end;) {
        const char* newline =
            static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (newline == nullptr) newline = end;
        const std::string_view line(at, static_cast<std::size_t>(newline - at));
        at = newline + 1;
        if (line.size() > 1 && line[0] == 'p' && line[1] == 'r') continue;  // a probe: most lines
        if (M == 0) {
            const std::size_t sizeAt = line.find(sizeLine);
            if (sizeAt == std::string_view::npos) continue;
            M = std::atoll(std::string(line.substr(sizeAt + sizeLine.size())).c_str()) + 1;
            if (M < 1) fail("table size below 1", line);
            continue;
        }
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
        if (line.size() >= 2 && line[line.size() - 2] == ',' && line.back() == ' ' &&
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
    const std::string input(reinterpret_cast<const char*>(data), size);

    static std::vector<char> modelMemory, programMemory;
    Collect modelOut(modelMemory), programOut(programMemory);
    std::istringstream modelIn(input), in(input);
    std::ostream modelStream(&modelOut), out(&programOut);
    std::ostringstream err;
    const int modelStatus = model::modelDialogue(modelIn, modelStream, largestSize);
    const int status = runDialogue(in, out, err, memoryLimit);
    const std::string_view expected = modelOut.text(), actual = programOut.text();
    if (actual != expected) {
        std::size_t at = 0;
        while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
        const std::size_t from = at > 300 ? at - 300 : 0;
        std::fprintf(stderr,
                     "transcripts differ at byte %zu\n--- model:\n%.*s\n--- program:\n%.*s\n", at,
                     static_cast<int>(std::min<std::size_t>(expected.size() - from, 400)),
                     expected.data() + from,
                     static_cast<int>(std::min<std::size_t>(actual.size() - from, 400)),
                     actual.data() + from);
        fail("the transcript differs from the model's", "");
    }
    if (status != modelStatus) fail("the exit status differs from the model's", "");
    checkTranscript(expected, status);
    return 0;
}
