// A stand-in for a student's solution of the exercise, for the checker's
// tests: the plain model of the dialogue, made to go wrong in one way, named
// by its only argument (none: right). Every way is a mistake students make or
// a misbehaviour the checker must survive.
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "dialogue_model.h"

namespace {

std::string mode;

void writeOut(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(1, bytes.data() + at, bytes.size() - at);
        if (n <= 0) std::exit(1);
        at += static_cast<std::size_t>(n);
    }
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Rewrites each finished line as the chosen mistake would print it.
std::string rewritten(std::string line) {
    static int hashedLines = 0;
    if (line.rfind("Your key word hashed to ", 0) == 0) {
        ++hashedLines;
        if (mode == "crash" && hashedLines == 2) {
            signal(SIGSEGV, SIG_DFL);  // not a sanitizer's handler: die of it
            raise(SIGSEGV);
        }
        if (mode == "loop")
            for (volatile int spin = 0;; spin = spin + 1) {
            }
        if (mode == "missing-line-end") line.pop_back();
        if (mode == "sleeps" && hashedLines == 2) sleep(30);
        // A wrong first hash, and then, a while later, what an overrun
        // buffer ends in.
        const bool differsThen = mode == "differs-then-crashes" || mode == "differs-then-loops" ||
                                 mode == "differs-then-sleeps";
        if (differsThen && hashedLines == 1) line = "Your key word hashed to 99\n";
        if (mode == "differs-then-sleeps" && hashedLines == 1) {
            writeOut(line);  // and then reads no more
            sleep(30);
        }
        if (differsThen && hashedLines == 2) {
            usleep(300000);
            if (mode == "differs-then-loops")
                for (volatile int spin = 0;; spin = spin + 1) {
                }
            std::cerr << "*** stack smashing detected ***: terminated" << std::endl;
            signal(SIGSEGV, SIG_DFL);
            raise(SIGSEGV);
        }
    }
    if (mode == "slow-writer") {
        // 5 ms of CPU for every line: a run of thousands of lines is too slow.
        const std::clock_t until = std::clock() + CLOCKS_PER_SEC / 200;
        while (std::clock() < until) {
        }
    }
    if (mode == "crlf" && !line.empty() && line.back() == '\n') line.insert(line.size() - 1, "\r");
    if (mode == "slope") {
        const std::size_t at = line.find(" with slobe = ");
        if (at != std::string::npos) line.replace(at, 14, " with slope = ");
    }
    if (mode == "no-last-separator" && endsWith(line, ", \n")) line.erase(line.size() - 3, 2);
    const std::string loadFactor = "Table load factor = ";
    if ((mode == "fixed-load-factor" || mode == "scientific-load-factor" ||
         mode == "near-miss-load-factor") &&
        line.rfind(loadFactor, 0) == 0) {
        const double value = std::atof(line.c_str() + loadFactor.size());
        char number[64];
        if (mode == "near-miss-load-factor")
            std::snprintf(number, sizeof number, "%g", value * (1 + 1e-5));
        else
            std::snprintf(number, sizeof number, mode[0] == 'f' ? "%f" : "%e", value);
        line = loadFactor + number + "\n";
    }
    return line;
}

class Filter : public std::streambuf {
   protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        line_ += traits_type::to_char_type(c);
        if (line_.back() == '\n') {
            held_ += rewritten(line_);
            line_.clear();
            if (mode == "exit-at-bound" && endsWith(held_, "Abort infinite loop in hash table\n")) {
                writeOut(held_);
                std::exit(2);
            }
        }
        return c;
    }
    int sync() override {
        // A program that never flushes holds its prompts until its buffer fills.
        if (mode == "unflushed" && held_.size() < (1 << 16)) return 0;
        if (mode == "newline-after-prompt" && endsWith(line_, ": ")) line_ += '\n';
        if (mode == "prompt-typo" && endsWith(line_, "insert: ")) line_.pop_back();
        // The line end written at the end of input is the only one alone.
        if (mode == "no-final-line-end" && held_ == "\n" && line_.empty()) held_.clear();
        writeOut(held_ + line_);
        held_.clear();
        line_.clear();
        return 0;
    }

   public:
    // As a program's buffers are written at its normal exit.
    void finish() {
        writeOut(held_ + line_);
        held_.clear();
        line_.clear();
    }

   private:
    std::string line_, held_;
};

// The input as two mistaken programs read it, a line at a time: every
// letter lower-cased, or ended at a line that is the word "quit".
class TypedInput : public std::streambuf {
   public:
    explicit TypedInput(std::streambuf* from) : from_(from) {}

   protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        line_.clear();
        for (int_type c; !traits_type::eq_int_type(c = from_->sbumpc(), traits_type::eof());) {
            line_ += traits_type::to_char_type(c);
            if (line_.back() == '\n') break;
        }
        if (mode == "stops-at-quit" && (line_ == "quit\n" || line_ == "quit")) line_.clear();
        if (mode == "lower-cases")
            for (char& c : line_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (line_.empty()) return traits_type::eof();
        setg(&line_[0], &line_[0], &line_[0] + line_.size());
        return traits_type::to_int_type(line_[0]);
    }

   private:
    std::streambuf* from_;
    std::string line_;
};

}  // namespace

int main(int argc, char** argv) {
    mode = argc > 1 ? argv[1] : "right";
    model::Mistakes mistakes;
    mistakes.signedRemainder = mode == "signed-remainder";
    mistakes.unsignedBytes = mode == "unsigned-bytes";
    mistakes.probeFromPrevious = mode == "probe-from-previous";
    if (mode == "probe-step-one") mistakes.probeStep = 1;
    if (mode == "probe-bound-early") mistakes.probeBound = 9999;
    if (mode == "probe-bound-late") mistakes.probeBound = 10001;
    if (mode == "abort-on-stderr") mistakes.abortElsewhere = true, mistakes.abortTo = &std::cerr;
    mistakes.countsRefused = mode == "counts-refused-word";
    mistakes.examinesLastProbe = mode == "examines-last-probe";
    if (mode == "duplicate-skipped") mistakes.duplicateSkipped = 2;
    if (mode == "key-whole-line") mistakes.keyWholeLine = 1;
    mistakes.sizeWholeLine = mode == "size-whole-line";
    mistakes.listingSkipsFree = mode == "listing-skips-free";
    using LoadFactor = model::Mistakes::LoadFactor;
    if (mode == "double-load-factor") mistakes.loadFactor = LoadFactor::doubleQuotient;
    if (mode == "integer-load-factor") mistakes.loadFactor = LoadFactor::integer;
    if (mode == "ten-digit-load-factor") mistakes.loadFactorDigits = 10;

    if (mode == "goodbye") {
        // Stopped at the time limit, it says so on its way out.
        signal(SIGTERM, [](int) {
            static const char goodbye[] = "stopped, goodbye\n";
            (void)!write(2, goodbye, sizeof goodbye - 1);
            _exit(1);
        });
        for (volatile int spin = 0;; spin = spin + 1) {
        }
    }
    if (mode == "flood") {
        const std::string junk(4096, '\xfe');
        for (;;) writeOut(junk);
    }
    if (mode == "closes-input") close(0);
    if (mode == "leaves-children") {
        // Children that outlive it with its output open, one of them in a
        // session of its own, out of reach of its process group.
        if (fork() == 0) {
            if (fork() == 0) setsid();
            sleep(5);
            _exit(0);
        }
    }

    // A program that reads all its input before it writes anything.
    std::istringstream all;
    if (mode == "reads-all-first") {
        std::ostringstream text;
        text << std::cin.rdbuf();
        all.str(text.str());
    }
    TypedInput typedInput(std::cin.rdbuf());
    std::istream typed(&typedInput);
    std::istream& in = mode == "reads-all-first" ? all : typed;
    if (mode == "error-then-exit") {
        std::cerr << "Traceback (most recent call last):\n  File \"mine.py\", line 3\nValueError: "
                     "invalid literal for int() with base 10: '10 cat act'\n";
        return 1;
    }

    Filter filter;
    std::ostream out(&filter);
    const int status =
        model::modelDialogue(in, out, std::numeric_limits<std::int32_t>::max(), mistakes);
    out.flush();
    if (mode == "lingers") {
        // Its whole transcript written, it does not end at the end of input.
        filter.finish();
        sleep(30);
    }
    if (mode == "flood-after-input") {
        for (;;) writeOut("Your key word hashed to 7\n");
    }
    filter.finish();
    return status;
}
