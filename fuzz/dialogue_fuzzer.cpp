// Feeds arbitrary bytes to the dialogue and to the plain model of it, and
// requires the same transcript and exit status from both, and the few things
// that hold whatever either says.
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

// What holds whatever the model says: the banner and the size prompt come
// first, the status is 0 or 1, and no load factor passes 1. Where each word
// lands, the listing and the load factor's digits are the model's to say.
// Left out of the coverage map, which they would only blur.
__attribute__((no_sanitize("coverage"))) void checkTranscript(std::string_view out, int status) {
    const std::string_view start =
        "Hash Table - Linear Probing (Practice - solved)\n"
        "Enter an INTEGER SIZE for your hash table (M): ";
    if (!startsWith(out, start)) fail("no banner and size prompt", out);
    if (status != 0 && status != 1) fail("exit status other than 0 or 1", out);
    // Searched by a text whose first letter is rare: every candidate place
    // costs a comparison, and the fuzzer's hook on each.
    const std::string_view loadFactor = "Table load factor = ";
    for (std::size_t at = out.find(loadFactor); at != std::string_view::npos;
         at = out.find(loadFactor, at + 1)) {
        if (at > 0 && out[at - 1] != '\n') continue;  // inside a key
        const std::size_t from = at + loadFactor.size();
        const std::string number(out.substr(from, out.find('\n', from) - from));
        if (std::strtod(number.c_str(), nullptr) > 1)
            fail("load factor above 1", out.substr(at, 40));
    }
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
