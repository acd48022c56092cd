#include "dialogue.h"

#include <gtest/gtest.h>
#include <hashtable/hashing.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue_model.h"
#include "dialogue_text.h"

namespace {

using namespace hashtable;

struct Transcript {
    int status;
    std::string out;
    std::string err;
};

Transcript runOn(const std::string& input, std::uint64_t memoryLimit = UINT64_MAX) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = runDialogue(in, out, err, memoryLimit);
    return {status, out.str(), err.str()};
}

// Words of letters only, so that ", " in a listing always separates entries.
std::string randomWords(std::mt19937& random, int count) {
    std::string words;
    std::uniform_int_distribution<int> length(1, 12), letter('a', 'z');
    for (int w = 0; w < count; ++w) {
        for (int n = length(random); n > 0; --n) words += static_cast<char>(letter(random));
        words += w % 7 == 0 ? '\n' : ' ';
    }
    return words;
}

// The whole transcript must be the plain model's, byte for byte, on tables
// around the listing's block size and one whose probes cycle, filled far
// enough that most words collide and probe.
TEST(Dialogue, transcriptIsTheModels) {
    // The fixed seed repeats the same words on each run with one standard library; another
    // library's distributions may draw different ones.
    std::mt19937 random(20261220);
    for (std::int32_t M : {1, 7, 1023, 1024, 1025, 2003, 3000}) {
        SCOPED_TRACE("M = " + std::to_string(M));
        // Sizes 1 and 7 get 20 words, more than they have buckets. 1023 gets 920 words, about 90%
        // full, while 2003 and 3000 stop at the cap of 1200.
        const std::string input = std::to_string(M) + "\n" +
                                  randomWords(random, M < 50 ? 20 : std::min(M * 9 / 10, 1200));
        const Transcript run = runOn(input);
        std::istringstream in(input);
        std::ostringstream modelOut;
        const int modelStatus = model::modelDialogue(in, modelOut);
        EXPECT_EQ(run.status, modelStatus);
        const std::string& expected = modelOut.str();
        // A plain if, not EXPECT_EQ, so that a mismatch shows 160 bytes from each side and not two
        // whole transcripts.
        if (run.out != expected) {
            std::size_t at = 0;
            while (at < run.out.size() && at < expected.size() && run.out[at] == expected[at]) ++at;
            // Steps back to the start of the line that differs: for "ab\ncd" against "ab\ncx", at
            // is 4, the newline is at 2 and the line starts at 3. With no newline before it, npos
            // + 1 wraps to 0.
            const std::size_t lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1) + 1;
            ADD_FAILURE() << "transcripts differ at byte " << at
                          << "\nmodel:   " << expected.substr(lineStart, 160)
                          << "\nprogram: " << run.out.substr(lineStart, 160);
        }
    }
}

// An output that keeps only its size, a hash of its bytes and its last ones:
// for transcripts of hundreds of MiB.
class Summary : public std::streambuf {
   public:
    std::uint64_t size = 0, hash = 14695981039346656037ULL;
    std::string tail;

   protected:
    std::streamsize xsputn(const char* data, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i)
            hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ULL;
        size += static_cast<std::uint64_t>(n);
        tail.append(data, static_cast<std::size_t>(n));
        if (tail.size() > 8192) tail.erase(0, tail.size() - 4096);
        return n;
    }
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        xsputn(&byte, 1);
        return c;
    }
};

// The bucket of the last probe is never examined: in a table of 10,001
// buckets whose probe chain from bucket 0 is taken but for the bucket of the
// 9,999th probe, a word of home bucket 0 ends at the bound and is not stored
// there. No smaller table shows it, since a shorter cycle of the probe
// comes back to a bucket examined before.
TEST(Dialogue, theLastProbesBucketIsNeverExamined) {
    const std::int32_t M = 10001;
    std::vector<std::string> wordFor(M);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (char a : letters)
        for (char b : letters)
            for (char c : letters) {
                const std::string word = {a, b, c};
                std::string& slot = wordFor[static_cast<std::size_t>(myHash(word, M))];
                if (slot.empty()) slot = word;
            }
    std::string input = std::to_string(M) + "\n" + wordFor[0] + "\n";
    for (std::int64_t k = 1; k <= 9998; ++k) {
        ASSERT_FALSE(wordFor[static_cast<std::size_t>(5 * k % M)].empty());
        input += wordFor[static_cast<std::size_t>(5 * k % M)] + "\n";
    }
    std::string last;  // another word of home bucket 0
    for (char a : letters)
        for (char b : letters)
            for (char c : letters)
                if (last.empty() && myHash(wordFor[0] + a + b + c, M) == 0)
                    last = wordFor[0] + a + b + c;
    ASSERT_FALSE(last.empty());
    input += last + "\n";

    std::istringstream in(input), modelIn(input);
    Summary summary, modelSummary;
    std::ostream out(&summary), modelOut(&modelSummary);
    std::ostringstream err;
    EXPECT_EQ(runDialogue(in, out, err, UINT64_MAX), 0) << err.str();
    model::modelDialogue(modelIn, modelOut);
    const std::string end = "probing after collision 9999";
    ASSERT_NE(summary.tail.find(end), std::string::npos) << summary.tail.substr(3000);
    EXPECT_EQ(summary.tail.substr(summary.tail.find('\n', summary.tail.rfind(end)) + 1),
              std::string(text::probeBoundReached) + "\n\nEnter a key word to insert: \n");
    EXPECT_EQ(summary.size, modelSummary.size);
    EXPECT_EQ(summary.hash, modelSummary.hash);
}

TEST(Dialogue, printKeys) {
    using namespace std::string_literals;
    // The s suffix keeps the byte after the embedded zero; a plain literal would end the key at
    // "a".
    const std::string keys[] = {"", "cat", "a\0b"s, ""};
    std::ostringstream out;
    printKeys(keys, 4, out);
    // A count of zero or below lists no key but still ends the line, hence the three newlines
    // expected.
    printKeys(keys, 0, out);
    printKeys(keys, -3, out);
    EXPECT_EQ(out.str(), ", cat, a\0b, , \n\n\n"s);
}

TEST(Dialogue, loadFactorText) {
    struct Case {
        std::uint64_t used;
        std::int32_t M;
        const char* text;
    };
    // Six significant digits, turning to exponent form below 0.0001. A float counter raised by 1
    // sticks at 16777216, so the full table of 33554432 would then read 0.5 and not 1.
    const Case cases[] = {
        {1, 10, "0.1"},
        {1, 7, "0.142857"},
        {1, 3, "0.333333"},
        {2, 4, "0.5"},
        {10, 10, "1"},
        {2, 3, "0.666667"},
        {1, 10000, "0.0001"},
        {1, 100000, "1e-05"},
        {1, 2147483647, "4.65661e-10"},
        // Counts beyond 2^24 still move the quotient.
        {33554432, 33554432, "1"},
        {33554432, 67108864, "0.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadFactorText(c.used, c.M), c.text) << c.used << " of " << c.M;
    }
}

TEST(Dialogue, sizeBeyondTheMemoryLimitIsRefused) {
    // The refused size must cost one message and one repeated prompt, so the dog left on the first
    // line may not be taken for another size. The second dog lands in bucket 2 of 3.
    const Transcript run = runOn("100 dog\n3\ndog\n", 1000);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "hashtable: table size refused: not enough memory for 100 buckets; enter a "
              "smaller whole number\n");
    EXPECT_NE(run.out.find("(M): Enter an INTEGER SIZE for your hash table (M): Your hash "
                           "function will create values from zero to 2\n"),
              std::string::npos);
    EXPECT_NE(run.out.find(", , dog, \n"), std::string::npos);
}

// Serves its text, then fails every further read the way standard input's
// buffer does: badbit on the stream, and no more input.
class FailingInput : public std::streambuf {
   public:
    FailingInput(std::string text, std::ios& stream) : text_(std::move(text)), stream_(stream) {
        // The read pointers point into text_ itself, not the moved-from parameter, so the object
        // must stay where it was built.
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

   protected:
    int_type underflow() override {
        // Without badbit the reader would see an ordinary end of input, which is no error.
        stream_.setstate(std::ios::badbit);
        return traits_type::eof();
    }

   private:
    std::string text_;
    std::ios& stream_;
};

TEST(Dialogue, readErrorsAreReported) {
    struct Case {
        const char* input;  // served before the read error
        const char* message;
        const char* outputEnding;
    };
    const Case cases[] = {
        {"  ", "hashtable: cannot read the table size\n", "(M): \n"},
        {"4\ncat\n", "hashtable: cannot read the next key word\n",
         "Table load factor = 0.25\n\nEnter a key word to insert: \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Stream and buffer need each other, so the stream starts without one. That leaves it in a
        // bad state, which rdbuf(&input) clears.
        std::istream in(nullptr);
        FailingInput input(c.input, in);
        in.rdbuf(&input);
        std::ostringstream out, err;
        EXPECT_EQ(runDialogue(in, out, err), 1);
        EXPECT_EQ(err.str(), c.message);
        const std::string ending = c.outputEnding;
        // Must stop the test here: on a shorter output the subtraction below would wrap and substr
        // would throw.
        ASSERT_GE(out.str().size(), ending.size());
        EXPECT_EQ(out.str().substr(out.str().size() - ending.size()), ending);
    }
}

// Accepts `room` bytes, then refuses every write, counting the attempts.
class FullOutput : public std::streambuf {
   public:
    explicit FullOutput(std::size_t room) : room_(room) {}
    int attempts = 0;

   protected:
    int_type overflow(int_type c) override {
        ++attempts;
        if (room_ == 0) return traits_type::eof();
        --room_;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        ++attempts;
        // A write that doesn't fit is refused whole and uses up the room, so shorter ones after it
        // fail too.
        if (static_cast<std::size_t>(n) > room_) return room_ = 0;
        room_ -= static_cast<std::size_t>(n);
        return n;
    }

   private:
    std::size_t room_;
};

TEST(Dialogue, stopsAtTheFirstFailedWrite) {
    // Two words into one bucket: the second would write 9,999 trace lines.
    for (std::size_t room : {0, 60, 200, 400}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        std::istringstream in("1\na b c d\n");
        FullOutput output(room);
        std::ostream out(&output);
        std::ostringstream err;
        EXPECT_EQ(runDialogue(in, out, err), 1);
        EXPECT_EQ(err.str(), "hashtable: cannot write to standard output\n");
        // Attempts count calls, not bytes. Carrying on through the second word's trace would make
        // thousands of them.
        EXPECT_LT(output.attempts, 40);
    }
}

}  // namespace
