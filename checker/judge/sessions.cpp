#include "judge/sessions.h"

#include <hashtable/hashing.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>

#include "base/files.h"

namespace checker {

namespace {

// A few hundred lower-case words of 3 to 10 letters, the same on every
// machine: the generator's raw output is fixed by the standard.
std::string randomWords(int count) {
    std::mt19937 random(2003);
    std::string words;
    for (int w = 0; w < count; ++w) {
        for (unsigned n = 3 + random() % 8; n > 0; --n)
            words += static_cast<char>('a' + random() % 26);
        words += w % 5 == 4 ? '\n' : ' ';
    }
    return words + "\n";
}

// A table of 10,001 buckets, 5 not dividing it, whose probe chain from bucket
// 0 is taken but for the bucket of the 9,999th probe; then a word of home
// bucket 0. Its probing ends at the bound, since the bucket of the last probe
// is never examined: a program that examines it stores the word there.
std::string nearlyFullChain() {
    const std::int32_t M = 10001;
    // One word of three letters or digits for every bucket.
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<std::string> wordFor(M);
    for (char a : letters)
        for (char b : letters)
            for (char c : letters) {
                const std::string word = {a, b, c};
                std::string& slot = wordFor[static_cast<std::size_t>(hashtable::myHash(word, M))];
                if (slot.empty()) slot = word;
            }
    std::string input = std::to_string(M) + "\n" + wordFor[0] + "\n";
    for (std::int64_t k = 1; k <= 9998; ++k)
        input += wordFor[static_cast<std::size_t>(5 * k % M)] + "\n";
    // Another word of home bucket 0.
    for (char a : letters) {
        const std::string word = {a, a, a, a};
        if (hashtable::myHash(word, M) == 0) return input + word + "\n";
    }
    return input + wordFor[0] + "\n";
}

}  // namespace

std::vector<Session> builtInSessions(bool strict, bool longSessions) {
    struct Battery {
        const char* name;
        std::string input;
    };
    std::vector<Battery> battery = {
        {"worked_example_cat_act", "10\ncat\nact\n"},
        {"single_word_in_five_buckets", "5\ncat\n"},
        {"slope_cycles_into_the_probe_bound", "10\ncat\nact\ndog\nhello\n"},
        {"one_bucket", "1\nfirst\nsecond\n"},
        {"word_entered_twice", "7\nhash\nhash\n"},
        {"load_factor_one_third", "3\nx\n"},
        {"load_factor_two_of_four", "4\nab\ncd\n"},
        {"load_factor_full_table", "10\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n"},
        {"load_factor_one_in_ten_thousand", "10000\nword\n"},
        {"load_factor_in_exponent_form", "100000\nword\n"},
        {"several_words_on_one_line", "7\nred green blue\nyellow\n"},
        {"words_on_the_size_line", "10 cat act\ndog\n"},
        {"bytes_above_0x7f", "11\n\xc3\xa9t\xc3\xa9\n\xff\na\xff\xfe\n"},
        {"fold_with_top_bit_set", "10\nabcdefghij\nzzzz\n\x7f\x7f\x7f\xff\n"},
        {"bytes_four_apart_swapped", "13\nabcde\nebcda\n"},
        {"chains_of_probes_in_seven_buckets", "7\na\nh\no\nv\nc\nj\nq\n"},
        {"long_word",
         "13\n" + std::string(3000, 'w') + "\nshort\n" + std::string(3000, 'w') + "\n"},
        {"random_session_2003_buckets", "2003\n" + randomWords(300)},
        // A word refused at the bound is not counted: the load factor after
        // dog is 0.3. Ending the run at the bound is also right.
        {"word_after_the_probe_bound", "10\ncat\nact\nhello\ndog\n"},
        // What a person types: the same word in three cases, words that
        // look like commands or numbers, digits and punctuation. None of
        // them means anything to the program.
        {"words_in_mixed_case", "10\nCat\ncat\nCAT\n"},
        {"words_like_commands", "11\nquit\nexit\nq\nhelp\n0\n-1\nstop\n"},
        {"digits_and_punctuation", "13\n42\nhello,\nworld!\nit's\n3.14\n#1\n(a)\n"},
    };
    if (strict) {
        battery.push_back({"refused_sizes", "ten\n0\n-4\n99999999999\n3 cat\n"});
        battery.push_back({"end_of_input_without_final_newline", "5\ncat\nact"});
        battery.push_back({"probe_bound_then_more_words", "5\ncat\nact\ndog\nbird\n"});
    }
    if (longSessions) battery.push_back({"nearly_full_probe_chain", nearlyFullChain()});
    std::vector<Session> sessions;
    for (Battery& session : battery)
        sessions.push_back({session.name, std::move(session.input), ""});
    return sessions;
}

bool sessionsFrom(const std::string& dir, std::vector<Session>& sessions, std::string& error) {
    std::vector<std::string> names;
    const auto isInput = [](const std::string& name) {
        return name.size() > 3 && name.compare(name.size() - 3, 3, ".in") == 0;
    };
    if (!entriesOf(dir, names, isInput)) {
        error = "cannot read the folder " + dir;
        return false;
    }
    for (const std::string& name : names) {
        std::ifstream file(dir + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        if (!file) {
            error = "cannot read " + dir + "/" + name;
            return false;
        }
        sessions.push_back({name.substr(0, name.size() - 3), text.str(), dir + "/" + name});
    }
    return true;
}

}  // namespace checker
