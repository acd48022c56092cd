// A stand-in for a student's solution that differs from the others in how it
// reads its input, for the battery's tests: a plain program of the dialogue of
// its own (it shares no code with the checker or its model). Its only
// argument names its way of reading. The right ways, each reading as the
// exercise does but at its own pace: "word" (formatted input, a word at a
// time), "line" (a line at a time, split at whitespace), "char" (getchar, a
// byte at a time). Every other way gets one class of input wrong:
//   split-at-space       a line split at spaces alone (tabs, CRs stay in words)
//   split-at-each-space  each space ends a key: two in a row make an empty key
//   stops-at-empty-line  the input ends at the first empty line
//   keeps-cr             CR is not a separator: a CR LF line keeps its CR
//   no-vt-ff             vertical tab and form feed are not separators
//   unicode-spaces       0x1C..0x1F, 0x85, 0xA0 and the UTF-8 spaces separate
//   cut-at-zero          keys are C strings: a zero byte ends them
//   key-as-format        the listing writes each key with printf(key)
//   drops-unended-line   a last line without a line end is lost
//   last-word-at-eof     a word that ends at the end of input is lost
//   short-buffer         words are read into a buffer of 1,024 bytes
//   size-digits-only     the size takes digits alone, no sign
//   size-first-line      the size is the number on the first line, blank or not
//   size-whole-token     the size is the first word, whatever follows its digits
//   reads-ahead          formatted input, but all of it read before the banner
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string mode;

// The whitespace of formatted input.
bool space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool separator(unsigned char c) {
    if (mode == "split-at-space" || mode == "split-at-each-space") return c == ' ' || c == '\n';
    if (mode == "keeps-cr" && c == '\r') return false;
    if (mode == "no-vt-ff" && (c == '\v' || c == '\f')) return false;
    if (mode == "unicode-spaces" && ((c >= 0x1c && c <= 0x1f) || c == 0x85 || c == 0xa0))
        return true;
    return space(c);
}

// A UTF-8 space at `at` in `line`: its length, else 0.
std::size_t utf8Space(const std::string& line, std::size_t at) {
    if (mode != "unicode-spaces") return 0;
    for (const char* space : {"\xc2\xa0", "\xc2\x85", "\xe2\x80\x83", "\xe2\x80\xa8", "\xe3\x80\x80"}) {
        if (line.compare(at, std::strlen(space), space) == 0) return std::strlen(space);
    }
    return 0;
}

// The words of standard input, read in the way of the mode.
class Input {
   public:
    // The next line, its line end dropped; false at the end of input.
    bool line(std::string& text) {
        text.clear();
        if (ended_) return false;
        int c;
        while ((c = std::getchar()) != EOF && c != '\n') text += static_cast<char>(c);
        if (c == EOF) {
            ended_ = true;
            if (mode == "drops-unended-line") text.clear();
            return !text.empty();
        }
        return true;
    }

    // The next key word; false at the end of input.
    bool word(std::string& key) {
        if (mode == "word") return static_cast<bool>(std::cin >> key);
        if (mode == "char" || mode == "last-word-at-eof" || mode == "short-buffer")
            return wordByByte(key);
        while (next_ == words_.size()) {
            std::string text;
            if (!line(text)) return false;
            if (mode == "stops-at-empty-line" && text.empty() && !first_) return false;
            first_ = false;
            split(text);
        }
        key = words_[next_++];
        return true;
    }

    // The size as formatted input reads it: blanks, a sign, digits; the rest
    // stays. False at the end of input.
    bool size(long long& M) {
        if (mode == "word") return static_cast<bool>(std::cin >> M);
        if (mode == "size-first-line") {
            std::string text;
            if (!line(text)) return false;
            M = std::atoll(text.c_str());
            first_ = true;  // the line is used up
            return true;
        }
        std::string token;
        int c;
        while ((c = std::getchar()) != EOF && space(static_cast<unsigned char>(c))) {
        }
        if (c == EOF) return false;
        if (mode == "size-whole-token") {
            while (c != EOF && !space(static_cast<unsigned char>(c))) {
                token += static_cast<char>(c);
                c = std::getchar();
            }
            if (c != EOF) std::ungetc(c, stdin);
            M = std::atoll(token.c_str());
            return true;
        }
        if ((c == '+' || c == '-') && mode != "size-digits-only") {
            token += static_cast<char>(c);
            c = std::getchar();
        }
        while (c != EOF && std::isdigit(c)) {
            token += static_cast<char>(c);
            c = std::getchar();
        }
        if (c != EOF) std::ungetc(c, stdin);
        M = token.empty() || token == "+" || token == "-" ? 0 : std::atoll(token.c_str());
        return true;
    }

   private:
    void split(const std::string& text) {
        words_.clear();
        next_ = 0;
        std::string key;
        bool inKey = false;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t wide = utf8Space(text, i);
            const bool breaks = wide > 0 || separator(static_cast<unsigned char>(text[i]));
            if (!breaks) {
                key += text[i];
                inKey = true;
            } else if (inKey || mode == "split-at-each-space") {
                words_.push_back(key);
                key.clear();
                inKey = false;
            }
            i += wide > 0 ? wide : 1;
        }
        if (inKey) words_.push_back(key);
    }

    bool wordByByte(std::string& key) {
        key.clear();
        int c;
        while ((c = std::getchar()) != EOF && separator(static_cast<unsigned char>(c))) {
        }
        while (c != EOF && !separator(static_cast<unsigned char>(c))) {
            if (mode == "short-buffer" && key.size() == 1023) {
                std::ungetc(c, stdin);
                return true;
            }
            key += static_cast<char>(c);
            c = std::getchar();
        }
        if (c == EOF && mode == "last-word-at-eof") return false;
        return !key.empty();
    }

    std::vector<std::string> words_;
    std::size_t next_ = 0;
    bool first_ = true, ended_ = false;
};

std::uint32_t fold(const std::string& key) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const std::int32_t byte = static_cast<signed char>(key[i]);
        sum += static_cast<std::uint32_t>(byte) << (8 * (i % 4));
    }
    return sum;
}

void put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void endLine() {
    std::putchar('\n');
    std::fflush(stdout);
}

// The key as this program writes it.
void putKey(const std::string& key, bool listing) {
    if (mode == "cut-at-zero") {
        std::fputs(key.c_str(), stdout);
    } else if (mode == "key-as-format" && listing) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
        std::printf(key.c_str());  // the mistake itself
#pragma GCC diagnostic pop
    } else {
        put(key);
    }
}

}  // namespace

int main(int argc, char** argv) {
    mode = argc > 1 ? argv[1] : "word";
    std::stringstream all;
    if (mode == "reads-ahead") {
        all << std::cin.rdbuf();
        std::cin.rdbuf(all.rdbuf());
        std::cin.clear();
        mode = "word";
    }
    Input input;
    put("Hash Table - Linear Probing (Practice - solved)\n");
    long long M = 0;
    for (;;) {
        put("Enter an INTEGER SIZE for your hash table (M): ");
        std::fflush(stdout);
        if (!input.size(M)) {
            endLine();
            return 1;
        }
        if (M >= 1 && M <= INT_MAX) break;
        std::fputs("size refused\n", stderr);
        std::string rest;
        if (mode != "size-first-line") input.line(rest);
    }
    std::printf("Your hash function will create values from zero to %lld", M - 1);
    endLine();
    std::vector<std::string> keys(static_cast<std::size_t>(M));
    std::vector<bool> taken(static_cast<std::size_t>(M), false);
    long used = 0;
    std::string key;
    for (;;) {
        put("\nEnter a key word to insert: ");
        std::fflush(stdout);
        if (!input.word(key)) {
            endLine();
            return 0;
        }
        if (mode == "cut-at-zero") key = key.c_str();
        const long long home = fold(key) % static_cast<std::uint32_t>(M);
        std::printf("Your key word hashed to %lld", home);
        endLine();
        long long target = home;
        if (taken[static_cast<std::size_t>(home)]) {
            put("COLLISION - ");
            putKey(key, false);
            put(" collides with ");
            putKey(keys[static_cast<std::size_t>(home)], false);
            endLine();
            target = -1;
            for (int collisions = 1; collisions < 10000; ++collisions) {
                std::printf("probing after collision %d with slobe = 5...", collisions);
                endLine();
                const long long probe = (home + 5LL * collisions % M) % M;
                if (collisions + 1 < 10000 && !taken[static_cast<std::size_t>(probe)]) {
                    target = probe;
                    break;
                }
            }
            if (target < 0) {
                put("Abort infinite loop in hash table");
                endLine();
                continue;
            }
        }
        keys[static_cast<std::size_t>(target)] = key;
        taken[static_cast<std::size_t>(target)] = true;
        ++used;
        for (const std::string& each : keys) {
            putKey(each, true);
            put(", ");
        }
        endLine();
        std::printf("Table load factor = %g", static_cast<double>(static_cast<float>(used) /
                                                                  static_cast<float>(M)));
        endLine();
    }
}
