// A stand-in for a student's solution of the exercise, for the checker's
// tests: its own plain program of the dialogue, written apart from the
// checker's model (it shares no code with it), made to go wrong in one way,
// named by its only argument (none: right). Every way is a mistake students
// make or a misbehaviour the checker must survive.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::string mode;
// A mode is one mistake, or two joined by "-and-" ("slope-and-integer-load-factor").
bool matches(const char* name) {
    const std::string wanted = name;
    if (mode == wanted) return true;
    const std::size_t join = mode.find("-and-");
    return join != std::string::npos &&
           (mode.substr(0, join) == wanted || mode.substr(join + 5) == wanted);
}
// Asked in the probe loop millions of times: each name's answer is kept.
bool is(const char* name) {
    static std::unordered_map<const char*, bool> known;
    const auto found = known.find(name);
    if (found != known.end()) return found->second;
    return known[name] = matches(name);
}

void writeFd(int fd, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) std::exit(1);
        at += static_cast<std::size_t>(n);
    }
}

// Standard output, written at each flush; a program that never flushes
// holds it until its buffer fills.
std::string held;
void flush() {
    if (is("unflushed") && held.size() < (1 << 16)) return;
    writeFd(1, held);
    held.clear();
}
void put(const std::string& text) { held += text; }
void endLine() {
    put(is("crlf") ? "\r\n" : "\n");
    flush();
    if (is("slow-writer")) {
        // 5 ms of CPU for every line: a run of thousands of lines is too slow.
        const std::clock_t until = std::clock() + CLOCKS_PER_SEC / 200;
        while (std::clock() < until) {
        }
    }
}
void line(const std::string& text) {
    put(text);
    endLine();
}
void prompt(std::string text) {
    const bool keyPrompt = text[0] == '\n';
    if (is("prompt-typo") && text[0] == '\n') text.pop_back();
    if (is("prompt-on-stderr")) return writeFd(2, text);
    if (text[0] == '\n') endLine(), text.erase(0, 1);
    put(text);
    if (is("newline-after-prompt")) endLine();
    // Line buffered after the size: a key prompt waits in the buffer for
    // the next line end.
    if (!(is("line-buffered") && keyPrompt)) flush();
}

std::uint32_t fold(const std::string& key) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(key[i]);
        std::uint32_t value = byte;
        if (byte >= 0x80 && !is("unsigned-bytes")) value |= 0xFFFFFF00u;
        unsigned shift = 8 * static_cast<unsigned>(i % 4);
        if (is("fold-big-endian")) shift = 24 - shift;
        if (is("fold-no-shift")) shift = 0;
        sum += value << shift;
    }
    return sum;
}

int hashOf(const std::string& key, int M) {
    if (is("hash-polynomial")) {
        std::uint32_t h = 0;
        for (char c : key) h = h * 31 + static_cast<unsigned char>(c);
        return static_cast<int>(h % static_cast<std::uint32_t>(M));
    }
    if (is("signed-remainder")) return static_cast<int>(static_cast<std::int32_t>(fold(key)) % M);
    return static_cast<int>(fold(key) % static_cast<std::uint32_t>(M));
}

struct Table {
    int M = 0;
    std::vector<std::string> keys;
    std::vector<bool> taken;
    long used = 0;
    std::set<std::string> distinct;
    std::string latest;
};

std::string separator() {
    if (is("separator-tab")) return "\t";
    if (is("separator-comma")) return ",";
    if (is("separator-space")) return " ";
    if (is("separator-semicolon")) return "; ";
    return ", ";
}

void listing(const Table& t) {
    int buckets = t.M;
    if (is("listing-one-short")) --buckets;
    if (is("listing-one-long")) ++buckets;
    if (is("listing-two-short")) buckets -= 2;
    const bool skipsFree = is("listing-skips-free"), byPointer = is("keys-by-pointer"),
               noLast = is("no-last-separator");
    const std::string after = separator();
    // The keys of the first two taken buckets each in the other's place.
    std::vector<std::string> keys = t.keys;
    if (is("listing-keys-swapped")) {
        std::vector<std::size_t> taken;
        for (std::size_t i = 0; i < keys.size() && taken.size() < 2; ++i)
            if (t.taken[i]) taken.push_back(i);
        if (taken.size() == 2) std::swap(keys[taken[0]], keys[taken[1]]);
    }
    std::string text;
    for (int i = 0; i < buckets; ++i) {
        const bool full = i < t.M && t.taken[static_cast<std::size_t>(i)];
        if (!full && skipsFree) continue;
        if (full) text += byPointer ? t.latest : keys[static_cast<std::size_t>(i)];
        if (!(noLast && i + 1 == buckets)) text += after;
    }
    line(text);
}

void loadFactor(const Table& t) {
    long used = t.used;
    if (is("load-factor-before-insert")) used -= 1;
    if (is("load-factor-distinct")) used = static_cast<long>(t.distinct.size());
    const float quotient = static_cast<float>(used) / static_cast<float>(t.M);
    std::ostringstream text;
    char number[64];
    if (is("double-load-factor"))
        text << static_cast<double>(used) / t.M;
    else if (is("load-factor-one-decimal")) {
        std::snprintf(number, sizeof number, "%.1f", static_cast<double>(quotient));
        text << number;
    } else if (is("integer-load-factor"))
        text << used / t.M;
    else if (is("fixed-load-factor") || is("scientific-load-factor") || is("near-miss-load-factor")) {
        const double value = is("near-miss-load-factor") ? quotient * (1 + 1e-5) : quotient;
        std::snprintf(number, sizeof number, is("fixed-load-factor")    ? "%f"
                                             : is("near-miss-load-factor") ? "%g"
                                                                           : "%e",
                      value);
        text << number;
    } else
        text << std::setprecision(is("ten-digit-load-factor") ? 10 : 6)
             << static_cast<double>(quotient);
    line("Table load factor = " + text.str());
}

void collisionLine(const std::string& word, const std::string& with) {
    line("COLLISION - " + word + " collides with " + (is("keys-by-pointer") ? word : with));
}

// Probes from the taken home bucket; the bucket found, or -1 at the bound.
int probe(Table& t, int home, const std::string& word) {
    const int bound = is("probe-bound-early") ? 9999 : is("probe-bound-late") ? 10001 : 10000;
    const int step = is("probe-step-one") ? 1 : 5;
    const std::string word5 = is("slope") ? " with slope = 5..." : " with slobe = 5...";
    const int wrap = is("probe-wrap-below-m") && t.M > 1 ? t.M - 1 : t.M;
    const bool fromPrevious = is("probe-from-previous"), unbounded = is("no-probe-bound"),
               examinesLast = is("examines-last-probe"), lineEach = is("collision-line-each-probe");
    int from = home;
    for (int collision = is("collisions-from-zero") ? 0 : 1;; ++collision) {
        line("probing after collision " + std::to_string(collision) + word5);
        const int bucket =
            static_cast<int>((from + (static_cast<long long>(collision) * step) % t.M) % wrap);
        if (fromPrevious) from = bucket;
        const bool free = !t.taken[static_cast<std::size_t>(bucket)];
        if (collision + 1 == bound && !unbounded) {
            if (examinesLast && free) return bucket;
            return -1;
        }
        if (free) return bucket;
        if (lineEach)
            collisionLine(word, t.keys[static_cast<std::size_t>(bucket)]);
    }
}

void boundReached(Table& t) {
    const std::string abort = "Abort infinite loop in hash table";
    if (is("abort-on-stderr"))
        writeFd(2, abort + "\n");
    else
        line(abort);
    if (is("counts-refused-word")) ++t.used;
    if (is("exit-at-bound")) std::exit(2);
}

void insert(Table& t, std::string word) {
    static int turns = 0;
    ++turns;
    if ((is("crash") || is("crash-abort") || is("crash-fpe")) && turns == 2) {
        const int dies = is("crash") ? SIGSEGV : is("crash-abort") ? SIGABRT : SIGFPE;
        signal(dies, SIG_DFL);  // not a sanitizer's handler: die of it
        raise(dies);
    }
    if (is("loop"))
        for (volatile int spin = 0;; spin = spin + 1) {
        }
    if (is("sleeps") && turns == 2) sleep(30);
    if (is("pauses") && turns == 2) sleep(1);  // then goes on, right
    // A wrong first hash, and then, a while later, what an overrun buffer
    // ends in.
    const bool differsThen =
        is("differs-then-crashes") || is("differs-then-loops") || is("differs-then-sleeps");
    if (differsThen && turns == 2) {
        usleep(300000);
        if (is("differs-then-loops"))
            for (volatile int spin = 0;; spin = spin + 1) {
            }
        std::cerr << "*** stack smashing detected ***: terminated" << std::endl;
        signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
    }
    bool known = false;
    for (int i = 0; i < t.M && is("duplicate-skipped"); ++i)
        known = known || (t.taken[static_cast<std::size_t>(i)] && t.keys[static_cast<std::size_t>(i)] == word);
    const int home = hashOf(word, t.M);
    // hash-shown-plus-one writes the home bucket one up, and uses the right one.
    const int shownHome = is("hash-shown-plus-one") ? home + 1 : home;
    put("Your key word hashed to " + (differsThen && turns == 1 ? "99" : std::to_string(shownHome)));
    if (!is("missing-line-end")) endLine();
    if (is("differs-then-sleeps") && turns == 1) sleep(30);  // and reads no more
    if (is("debug-line")) line("[debug] " + word + " -> " + std::to_string(home));
    if (home < 0) std::exit(1);  // out of the table
    if (known && is("duplicate-skipped")) return;
    int bucket = home;
    if (t.taken[static_cast<std::size_t>(home)]) {
        collisionLine(word, t.keys[static_cast<std::size_t>(home)]);
        bucket = probe(t, home, word);
        if (bucket < 0) return boundReached(t);
    }
    if (is("drops-angle-brackets")) {
        std::string kept;
        for (char c : word) if (c != '<' && c != '>') kept += c;
        word = kept;
    }
    t.keys[static_cast<std::size_t>(bucket)] = word;
    t.taken[static_cast<std::size_t>(bucket)] = true;
    ++t.used;
    t.distinct.insert(word);
    t.latest = word;
    if (is("table-only-at-end")) return;
    listing(t);
    if (!is("no-load-factor")) loadFactor(t);
}

// The size, asked for until one is a whole number from 1 up; 0 when the
// input ends first.
int readSize(std::istream& in) {
    for (;;) {
        prompt("Enter an INTEGER SIZE for your hash table (M): ");
        int M = 0;
        if (is("size-whole-line")) {
            std::string text;
            if (!std::getline(in, text)) return 0;
            std::istringstream(text) >> M;
            if (M >= 1) return M;
            continue;
        }
        in >> M;
        if (in.fail() && in.eof() && M != INT_MAX && M != INT_MIN) return 0;
        // A format that waits for the next non-blank, as scanf("%d ") does.
        if (!in.fail() && M >= 1 && is("reads-ahead")) in >> std::ws;
        if (!in.fail() && M >= 1) return M;
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
}

bool readWord(std::istream& in, std::string& word) {
    static bool first = true;
    bool read;
    if (is("key-whole-line")) {
        if (first) in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        read = static_cast<bool>(std::getline(in, word));
    } else {
        read = static_cast<bool>(in >> word);
        // skips-blanks-after-word reads as scanf("%s ") does: past the blanks
        // after its word, which waits for the next word at a line end.
        if (read && is("skips-blanks-after-word")) in >> std::ws;
    }
    first = false;
    // A program that ends its input at a line "quit".
    if (read && is("stops-at-quit") && word == "quit") return false;
    if (read && (is("words-lowercased") || is("lower-cases")))
        for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return read;
}

int dialogue(std::istream& in) {
    put("Hash Table - Linear Probing (Practice - solved)");
    endLine();
    Table t;
    t.M = readSize(in);
    if (t.M == 0) {
        endLine();
        return 1;
    }
    line("Your hash function will create values from zero to " + std::to_string(t.M - 1));
    t.keys.assign(static_cast<std::size_t>(t.M), "");
    t.taken.assign(static_cast<std::size_t>(t.M), false);
    for (std::string word;;) {
        prompt("\nEnter a key word to insert: ");
        if (!readWord(in, word)) break;
        insert(t, word);
    }
    if (!is("no-final-line-end")) endLine();
    if (is("lingers")) {
        // Its whole transcript written, it does not end at the end of input.
        writeFd(1, held);
        held.clear();
        sleep(30);
    }
    if (is("table-only-at-end") && t.used > 0) listing(t), loadFactor(t);
    if (is("flood-after-input"))
        for (;;) writeFd(1, "Your key word hashed to 7\n");
    return 0;
}

// Misbehaviours before the dialogue starts; false when the run ends here.
bool before() {
    if (is("goodbye")) {
        // Stopped at the time limit, it says so on its way out.
        signal(SIGTERM, [](int) {
            static const char goodbye[] = "stopped, goodbye\n";
            (void)!write(2, goodbye, sizeof goodbye - 1);
            _exit(1);
        });
        for (volatile int spin = 0;; spin = spin + 1) {
        }
    }
    if (is("flood")) {
        const std::string junk(4096, '\xfe');
        for (;;) writeFd(1, junk);
    }
    if (is("closes-input")) close(0);
    if (is("leaves-children") && fork() == 0) {
        // Children that outlive it with its output open, one of them in a
        // session of its own, out of reach of its process group.
        if (fork() == 0) setsid();
        sleep(5);
        _exit(0);
    }
    if (is("error-then-exit")) {
        std::cerr << "Traceback (most recent call last):\n  File \"mine.py\", line 3\nValueError: "
                     "invalid literal for int() with base 10: '10 cat act'\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    mode = argc > 1 ? argv[1] : "right";
    // A program that ends at once, writing nothing, as one not found does.
    if (is("says-nothing")) return 127;
    if (is("busy")) {
        // 0.6 s of CPU before it starts, then right.
        const std::clock_t until = std::clock() + CLOCKS_PER_SEC * 6 / 10;
        while (std::clock() < until) {
        }
    }
    if (!before()) return 1;
    // A program that reads all its input before it writes anything.
    std::istringstream all;
    if (is("reads-all-first")) {
        std::ostringstream text;
        text << std::cin.rdbuf();
        all.str(text.str());
    }
    const int status = dialogue(is("reads-all-first") ? all : std::cin);
    writeFd(1, held);
    return status;
}
