#include "judge/reference.h"

#include <istream>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "dialogue.h"
#include "dialogue_text.h"

namespace checker {

namespace {

// Collects what the dialogue writes, or with `counting` only counts it.
class Capture : public std::streambuf {
   public:
    explicit Capture(bool counting) : counting_(counting) {}
    std::string text;
    std::size_t size() const { return counting_ ? counted_ : text.size(); }

   protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            if (counting_)
                ++counted_;
            else
                text += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        if (counting_)
            counted_ += static_cast<std::size_t>(size);
        else
            text.append(data, static_cast<std::size_t>(size));
        return size;
    }

   private:
    bool counting_;
    std::size_t counted_ = 0;
};

// Hands the dialogue one input line at a time and notes how much it had
// written when it asked for each: that is where a person would type it.
class LineByLine : public std::streambuf {
   public:
    LineByLine(const std::vector<std::string>& lines, const Capture& out, Expected& expected)
        : lines_(lines), out_(out), expected_(expected) {}

   protected:
    int_type underflow() override {
        if (next_ == lines_.size()) {
            if (!atEnd_) expected_.endOfInput = out_.size();
            atEnd_ = true;
            return traits_type::eof();
        }
        expected_.gates.push_back(out_.size());
        std::string& line = current_;
        line = lines_[next_++];
        setg(line.data(), line.data(), line.data() + line.size());
        return traits_type::to_int_type(line[0]);
    }

   private:
    const std::vector<std::string>& lines_;
    const Capture& out_;
    Expected& expected_;
    std::string current_;
    std::size_t next_ = 0;
    bool atEnd_ = false;
};

// Notes the first refusal: the line just handed over holds the refused size.
class RefusalWatch : public std::streambuf {
   public:
    explicit RefusalWatch(const Expected& expected) : expected_(expected) {}
    bool refused = false;
    std::size_t refusedAt = 0;

   protected:
    int_type overflow(int_type c) override {
        note();
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize size) override {
        note();
        return size;
    }

   private:
    void note() {
        if (refused || expected_.gates.empty()) return;
        refused = true;
        refusedAt = expected_.gates.back();
    }
    const Expected& expected_;
};

std::vector<std::string> splitLines(const std::string& input) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        end = end == std::string::npos ? input.size() : end + 1;
        lines.push_back(input.substr(start, end - start));
        start = end;
    }
    return lines;
}

}  // namespace

Expected expectedFor(const Session& session, bool strict) {
    // Run once to count the transcript, then again to keep it in a string of
    // just that size: a transcript of hundreds of MB is then held once, not
    // in a string that doubles as it grows.
    std::size_t size = 0;
    Expected expected;
    for (const bool counting : {true, false}) {
        expected = Expected();
        expected.strict = strict;
        expected.lines = splitLines(session.input);
        Capture out(counting);
        out.text.reserve(size);
        LineByLine input(expected.lines, out, expected);
        RefusalWatch err(expected);
        std::istream in(&input);
        std::ostream outStream(&out), errStream(&err);
        expected.status = runDialogue(in, outStream, errStream);
        size = out.size();
        expected.out = std::move(out.text);
        expected.refused = err.refused;
        expected.refusedAt = err.refusedAt;
    }

    expected.judged = expected.out.size();
    if (!strict) {
        // The dialogue only ends at end of input, where it ends its open
        // prompt line; what a program does there is its own choice, and so is
        // what it does with a refused size.
        expected.judged = expected.out.size() - 1;
        if (expected.refused && expected.refusedAt < expected.judged)
            expected.judged = expected.refusedAt;
        const std::string boundLine = std::string(text::probeBoundReached) + "\n";
        for (std::size_t at = expected.out.find("\n" + boundLine); at < expected.judged;
             at = expected.out.find("\n" + boundLine, at + 1)) {
            expected.probeBoundEnds.push_back(at + 1 + boundLine.size());
        }
    }
    return expected;
}

}  // namespace checker
