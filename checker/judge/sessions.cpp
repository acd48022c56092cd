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

namespace {

// Which runs a built-in session belongs to.
enum class In { always, strict, longRun };

struct Battery {
    const char* name;
    const char* about;  // what it tries, in a line
    In in;
    std::string (*input)();
};

#define INPUT(text) [] { return std::string(text); }

// The battery, in the order it runs. Its input classes come from the
// reference's reading and hashing: every byte its formatted input tells apart
// (the six separators of the C locale; bytes that other libraries take for
// spaces but it does not, alone and in UTF-8; a zero byte; bytes of 0x80 and
// above), runs of separators, empty and blank lines before more words, CR LF
// files, a last line with and without a line end, keys a careless program
// misuses (percent signs, long words), and the forms of the size line.
const Battery batteries[] = {
    {"worked_example_cat_act", "cat and act share bucket 7 of 10: a collision and one probe",
     In::always, INPUT("10\ncat\nact\n")},
    {"single_word_in_five_buckets", "one word in a table of 5 buckets", In::always,
     INPUT("5\ncat\n")},
    {"slope_cycles_into_the_probe_bound",
     "probes that cycle over two taken buckets of 10 until the probe bound", In::always,
     INPUT("10\ncat\nact\ndog\nhello\n")},
    {"one_bucket", "a table of 1 bucket: the second word runs into the probe bound", In::always,
     INPUT("1\nfirst\nsecond\n")},
    {"word_entered_twice", "the same word twice: stored twice, in two buckets", In::always,
     INPUT("7\nhash\nhash\n")},
    {"load_factor_one_third", "load factor 1 of 3: 0.333333", In::always, INPUT("3\nx\n")},
    {"load_factor_two_of_four", "load factor 2 of 4: 0.5", In::always, INPUT("4\nab\ncd\n")},
    {"load_factor_full_table", "ten words in ten buckets: load factor 1", In::always,
     INPUT("10\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n")},
    {"load_factor_one_in_ten_thousand", "load factor 1 of 10,000: 0.0001", In::always,
     INPUT("10000\nword\n")},
    {"load_factor_in_exponent_form", "load factor 1 of 100,000: 1e-05, in exponent form",
     In::always, INPUT("100000\nword\n")},
    {"several_words_on_one_line", "three words on one line, taken one per turn", In::always,
     INPUT("7\nred green blue\nyellow\n")},
    {"words_on_the_size_line", "words after the size on its line: the first key words",
     In::always, INPUT("10 cat act\ndog\n")},
    {"bytes_above_0x7f", "bytes of 0x80 and above, in UTF-8 and alone: folded as signed",
     In::always, INPUT("11\n\xc3\xa9t\xc3\xa9\n\xff\na\xff\xfe\n")},
    {"fold_with_top_bit_set", "folds with the top bit set: divided as unsigned", In::always,
     INPUT("10\nabcdefghij\nzzzz\n\x7f\x7f\x7f\xff\n")},
    {"bytes_four_apart_swapped", "bytes four apart swapped: the same fold, the same bucket",
     In::always, INPUT("13\nabcde\nebcda\n")},
    {"chains_of_probes_in_seven_buckets", "chains of probes that wrap round a table of 7",
     In::always, INPUT("7\na\nh\no\nv\nc\nj\nq\n")},
    {"long_word", "words of 3,000 bytes, longer than many a fixed buffer", In::always,
     [] { return "13\n" + std::string(3000, 'w') + "\nshort\n" + std::string(3000, 'w') + "\n"; }},
    {"random_session_2003_buckets", "300 random words, five to a line, in 2,003 buckets",
     In::always, [] { return "2003\n" + randomWords(300); }},
    // A word refused at the bound is not counted: the load factor after dog
    // is 0.3. Ending the run at the bound is also right.
    {"word_after_the_probe_bound", "a word refused at the probe bound is not counted",
     In::always, INPUT("10\ncat\nact\nhello\ndog\n")},
    // What a person types: the same word in three cases, words that look
    // like commands or numbers, digits and punctuation. None of them means
    // anything to the program.
    {"words_in_mixed_case", "Cat, cat and CAT: three keys", In::always,
     INPUT("10\nCat\ncat\nCAT\n")},
    {"words_like_commands", "quit, exit, help, 0, -1: key words like any other", In::always,
     INPUT("11\nquit\nexit\nq\nhelp\n0\n-1\nstop\n")},
    {"digits_and_punctuation",
     "digits, punctuation and percent signs (100%%, %%s): key words like any other",
     In::always, INPUT("13\n42\nhello,\nworld!\nit's\n3.14\n#1\n(a)\n100%%\n%%s\n")},
    {"separators_and_blank_lines",
     "tab, vertical tab, form feed, CR in lines, runs of them, empty and blank lines, a tab "
     "and no line end last",
     In::always,
     INPUT("17\ntab\tsplits\ntwo  spaces   three\nvertical\vtab form\ffeed\ncarriage\rreturn\n"
           " \t\v\f\r mixed \t\r\v\f run\t \n\nafter_empty_line\n   \n\t\r\nafter_blank_lines\t")},
    {"bytes_that_are_not_separators",
     "bytes some libraries split at but formatted input does not: a zero byte, 0x1C-0x1F, "
     "0x7F, 0x85, 0xA0, UTF-8 spaces",
     In::always,
     [] {
         static const char text[] = "13\nzero\0byte\n\x1c\x1d\x1e\x1f\ndel\x7f"
                            "byte\nnbsp\xa0latin1 nel\x85latin1\nutf8\xc2\xa0nbsp "
                            "next\xc2\x85line\nem\xe2\x80\x83space ideographic\xe3\x80\x80space\n"
                            "line\xe2\x80\xa8separator\n";
         return std::string(text, sizeof text - 1);
     }},
    {"crlf_file_and_size_line_forms",
     "CR LF line ends; the size after an empty line and blanks, signed, zeros first, a word "
     "right after it; a last line of two words and no line end",
     In::always, INPUT("\r\n \t+007cat\tdog\r\n\r\nowl\r\nbee ant")},
    {"refused_sizes", "sizes refused (a word, 0, -4, numbers out of range), then 3", In::strict,
     INPUT("ten\n0\n-4\n99999999999\n-99999999999\n3 cat\n")},
    {"size_out_of_range_then_end_of_input",
     "a size above 2147483647 with no line end, then no more input", In::strict,
     INPUT("99999999999")},
    {"end_of_input_without_final_newline",
     "the last word has no line end and runs into the probe bound", In::strict,
     INPUT("5\ncat\nact")},
    {"probe_bound_then_more_words", "words after one refused at the probe bound, 5 buckets",
     In::strict, INPUT("5\ncat\nact\ndog\nbird\n")},
    {"nearly_full_probe_chain",
     "10,001 buckets whose probe chain from bucket 0 is full but for the 9,999th probe's",
     In::longRun, nearlyFullChain},
};

#undef INPUT

bool runs(const Battery& session, bool strict, bool longSessions) {
    return session.in == In::always || (session.in == In::strict && strict) ||
           (session.in == In::longRun && longSessions);
}

}  // namespace

std::vector<Session> builtInSessions(bool strict, bool longSessions) {
    std::vector<Session> sessions;
    for (const Battery& session : batteries) {
        if (runs(session, strict, longSessions))
            sessions.push_back({session.name, session.input(), ""});
    }
    return sessions;
}

std::vector<SessionAbout> builtInSessionList() {
    std::vector<SessionAbout> list;
    for (const Battery& session : batteries) {
        list.push_back({session.name, session.about,
                        session.in == In::strict    ? "--strict"
                        : session.in == In::longRun ? "--long"
                                                    : ""});
    }
    return list;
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
