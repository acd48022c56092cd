// Writes the model's lines, each of its kind, in the form the mistakes give
// them, and counts what it wrote.
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "model_mistakes.h"

namespace model {

class LineWriter {
   public:
    LineWriter(std::ostream& out, const Mistakes& mistakes) : out_(out), mistakes_(mistakes) {}

    // A whole line of `kind`, `text` without its line end.
    void line(Line kind, std::string_view text) {
        if (kind == mistakes_.lineEndExtra && mistakes_.extraAt < text.size()) {
            write(text.substr(0, mistakes_.extraAt));
            end();
            text.remove_prefix(mistakes_.extraAt);
        }
        write(text);
        if (kind != mistakes_.lineEndMissing) end();
        out_.flush();
    }
    // Whole lines as they are: for a form that no mistake changes.
    void lines(std::string_view block) {
        write(block);
        out_.flush();
    }
    // A prompt, which the answer follows on the same line.
    void prompt(std::string_view text) {
        std::ostream& to = mistakes_.promptsElsewhere ? errors() : out_;
        if (mistakes_.promptsElsewhere) {
            to << text;
        } else {
            // The key prompt's own line end ends the line before it.
            if (!text.empty() && text[0] == '\n') {
                end();
                text.remove_prefix(1);
            }
            write(text);
            if (mistakes_.newlineAfterPrompt) end();
        }
        to.flush();
    }
    // The line end at the end of input, which is never judged.
    void endOfInput() {
        endOfInput_ = written_;
        end();
        out_.flush();
    }
    std::ostream& errors() { return mistakes_.abortTo != nullptr ? *mistakes_.abortTo : sink_; }
    bool good() const { return static_cast<bool>(out_); }
    std::size_t written() const { return written_; }
    std::size_t endOfInputAt() const { return endOfInput_; }

   private:
    void write(std::string_view text) {
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        written_ += text.size();
    }
    void end() { write(mistakes_.crlf ? "\r\n" : "\n"); }

    // Where text for nowhere goes.
    class Nowhere : public std::streambuf {
       protected:
        int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    };
    std::ostream& out_;
    const Mistakes& mistakes_;
    Nowhere nowhere_;
    std::ostream sink_{&nowhere_};
    std::size_t written_ = 0, endOfInput_ = static_cast<std::size_t>(-1);
};

}  // namespace model
