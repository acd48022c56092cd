// A stand-in for a student's solution whose mistake shows only on a long
// input, for the tests of the smallest input: its own plain C++ of the
// exercise, sharing no code with the checker or its model. The first
// argument names the mistake (none, or "right": no mistake); a second one
// names a file that gets a line for every run, so that a test can count the
// runs without taking the checker's word for it.
//
//   word-buffer  words are read into a buffer of 16 bytes: a longer word is
//                cut, and its rest read as the next word
//   many-words   only the first 200 words stored are counted in the load
//                factor
//   many-words-spinning  the same, and a table of fewer than 250 buckets
//                makes it spin without end before its first prompt for a word
//   probe-bound  the probing stops one probe late, after 10,000 probes
//   listing      a listing without its last ", ", on every input
//   slow         the same, after 0.15 s of CPU
//   sleepy       the same, after 0.4 s asleep
//   two-faced    a listing without its last ", " in a table of 8 buckets or
//                more, and a tab after each key in a smaller one: a smaller
//                input shows another mistake
//   two-signals  killed at its first word, by SIGSEGV in a table of 8 buckets
//                or more, by SIGABRT in a smaller one
//   two-places   killed by SIGSEGV: after its first hash line in a table of 8
//                buckets or more, before it in a smaller one
#include <csignal>
#include <ctime>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string mode;

void put(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// One word, as `cin >> word` reads it; false at the end of input.
bool readWord(std::string& word) {
    int c;
    while ((c = std::getchar()) != EOF && std::strchr(" \t\n\v\f\r", c) && c != 0) {
    }
    if (c == EOF) return false;
    word.assign(1, static_cast<char>(c));
    const std::size_t buffer = mode == "word-buffer" ? 15 : SIZE_MAX;
    while (word.size() < buffer && (c = std::getchar()) != EOF) {
        if (c != 0 && std::strchr(" \t\n\v\f\r", c)) break;
        word += static_cast<char>(c);
    }
    return true;
}

std::int32_t bucketOf(const std::string& word, std::int32_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const std::uint32_t byte = static_cast<std::uint32_t>(static_cast<signed char>(word[i]));
        sum += byte << (8 * (i % 4));
    }
    return static_cast<std::int32_t>(sum % static_cast<std::uint32_t>(size));
}

void listing(const std::vector<std::string>& keys) {
    std::string line;
    const bool tabs = mode == "two-faced" && keys.size() < 8;
    for (const std::string& key : keys) line += key + (tabs ? "\t" : ", ");
    if (mode == "listing" || mode == "slow" || mode == "sleepy" ||
        (mode == "two-faced" && keys.size() >= 8))
        line.resize(line.size() - 2);
    put(line + "\n");
}

void spinFor(double seconds) {
    const std::clock_t until = std::clock() + static_cast<std::clock_t>(seconds * CLOCKS_PER_SEC);
    for (volatile int spin = 0; std::clock() < until; spin = spin + 1) {
    }
}

// Dies of `signal`, not of a sanitizer's handler for it, after what it wrote.
[[noreturn]] void dieOf(int signal) {
    std::fflush(stdout);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
    mode = argc > 1 ? argv[1] : "right";
    if (argc > 2) {
        if (FILE* runs = std::fopen(argv[2], "a")) std::fputs("run\n", runs), std::fclose(runs);
    }
    if (mode == "slow") spinFor(0.15);
    if (mode == "sleepy") usleep(400000);
    put("Hash Table - Linear Probing (Practice - solved)\n");
    put("Enter an INTEGER SIZE for your hash table (M): ");
    std::fflush(stdout);
    int size = 0;
    if (std::scanf("%d", &size) != 1 || size < 1) return 1;
    put("Your hash function will create values from zero to " + std::to_string(size - 1) + "\n");
    std::vector<std::string> keys(static_cast<std::size_t>(size));
    std::vector<bool> used(keys.size(), false);
    std::size_t stored = 0;
    if (mode == "many-words-spinning" && size < 250) spinFor(1e9);
    for (std::string word;;) {
        put("\nEnter a key word to insert: ");
        std::fflush(stdout);
        if (!readWord(word)) break;
        if (mode == "two-signals") dieOf(size >= 8 ? SIGSEGV : SIGABRT);
        if (mode == "two-places" && size < 8) dieOf(SIGSEGV);
        const std::int32_t home = bucketOf(word, size);
        put("Your key word hashed to " + std::to_string(home) + "\n");
        if (mode == "two-places") dieOf(SIGSEGV);
        std::int32_t bucket = home;
        if (used[static_cast<std::size_t>(bucket)]) {
            put("COLLISION - " + word + " collides with " + keys[static_cast<std::size_t>(home)] +
                "\n");
            const int bound = mode == "probe-bound" ? 10001 : 10000;
            int collisions = 1;
            do {
                put("probing after collision " + std::to_string(collisions) +
                    " with slobe = 5...\n");
                bucket = (home + collisions * 5 % size) % size;
                ++collisions;
            } while (collisions < bound && used[static_cast<std::size_t>(bucket)]);
            if (collisions == bound) {
                put("Abort infinite loop in hash table\n");
                continue;
            }
        }
        keys[static_cast<std::size_t>(bucket)] = word;
        used[static_cast<std::size_t>(bucket)] = true;
        if (mode.compare(0, 10, "many-words") != 0 || stored < 200) ++stored;
        listing(keys);
        char number[32];
        std::snprintf(number, sizeof number, "%g",
                      static_cast<double>(static_cast<float>(stored) / static_cast<float>(size)));
        put(std::string("Table load factor = ") + number + "\n");
    }
    put("\n");
    return 0;
}
