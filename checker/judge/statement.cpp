#include "judge/statement.h"

#include <sstream>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "dialogue_text.h"
#include "judge/line_kind.h"
#include "judge/verdict.h"

namespace checker {

namespace {

const std::size_t none = std::string::npos;

// A line without its line end and without a prompt it stands behind.
std::string bare(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    for (bool more = true; more;) {
        more = false;
        for (std::string_view prompt : {text::sizePrompt, text::keyPrompt.substr(1)}) {
            if (startsWith(line, prompt)) line.erase(0, prompt.size()), more = true;
        }
    }
    return line;
}

std::vector<std::string> split(const std::string& text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != none; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

std::string separatorName(const std::string& s) {
    if (s == "\t") return "a tab";
    if (s == " ") return "a space";
    if (s.empty()) return "nothing";
    return visible(s);
}

// The turn of byte `at`: how many key prompts the reference wrote before it.
std::size_t turnAt(const Expected& expected, std::size_t at) {
    std::size_t turns = 0;
    for (std::size_t i = expected.out.find(text::keyPrompt); i < at;
         i = expected.out.find(text::keyPrompt, i + 1))
        ++turns;
    return turns;
}

// The key word of turn `turn` (1 for the first), where the session has no
// refused size; empty when it is not known.
std::string wordOfTurn(const Session& session, const Expected& expected, std::size_t turn) {
    if (expected.refused || turn == 0) return "";
    std::istringstream words(session.input);
    std::string word;
    for (std::size_t i = 0; i <= turn; ++i) {
        if (!(words >> word)) return "";
    }
    return word;
}

// The listing of `got` read with the reference's keys: another separator,
// or another count of buckets.
bool listingStatement(const std::string& want, const std::string& got, Statement& s) {
    const std::vector<std::string> keys = split(want, text::keySeparator);
    const std::size_t M = keys.size() - 1;  // the last ", " ends the line
    std::size_t letters = 0;
    for (std::size_t i = 0; i < M; ++i) letters += keys[i].size();
    if (got.size() > letters && (got.size() - letters) % M == 0 && got.find(", ") == none) {
        const std::size_t width = (got.size() - letters) / M;
        const std::string separator = got.substr(keys[0].size(), width);
        std::string rebuilt;
        for (std::size_t i = 0; i < M; ++i) rebuilt += keys[i] + separator;
        if (rebuilt == got) {
            s = {"separator_" + separator, "the separator after each key is " +
                                              separatorName(separator) + ", not \", \""};
            return true;
        }
    }
    const std::vector<std::string> gotKeys = split(got, text::keySeparator);
    const std::size_t buckets = gotKeys.size() - (gotKeys.back().empty() ? 1 : 0);
    if (buckets != M && got.find(", ") != none) {
        const long long off = static_cast<long long>(buckets) - static_cast<long long>(M);
        s = {"listing_buckets_" + std::to_string(off), "the listing has " +
                                                         std::to_string(buckets) +
                                                         " buckets for M = " + std::to_string(M)};
        return true;
    }
    for (std::size_t i = 0; i < M && i < gotKeys.size(); ++i) {
        if (gotKeys[i] == keys[i]) continue;
        s = {"listing_keys", "bucket " + std::to_string(i) + " of the listing holds " +
                                 (gotKeys[i].empty() ? "nothing" : visible(gotKeys[i])) +
                                 ", the reference's " +
                                 (keys[i].empty() ? "nothing" : visible(keys[i]))};
        return true;
    }
    return false;
}

// The reference's lines from the one that starts at `lineStart`.
std::vector<std::string> linesFrom(const std::string& text, std::size_t lineStart,
                                   std::size_t count) {
    std::vector<std::string> lines;
    while (lines.size() < count && lineStart < text.size()) {
        lines.push_back(lineFrom(text, lineStart));
        lineStart += lines.back().size();
    }
    return lines;
}

std::string kindName(const std::string& kind) {
    if (kind == "load_factor") return "load factor";
    if (kind == "hash_line") return "hash line";
    if (kind == "collision_line") return "collision line";
    if (kind == "probe_trace") return "probe trace";
    if (kind == "abort_line") return "abort line";
    if (kind == "key_prompt") return "key prompt";
    if (kind == "size_line") return "size line";
    return kind;
}

}  // namespace

Statement statementFor(const Session& session, const Expected& expected, const Transcript& got,
                       std::size_t at, const FirstDifference& d) {
    const std::string want = bare(d.expectedLine), have = bare(d.gotLine);
    const std::size_t lineStart = at - d.column, turn = turnAt(expected, at);
    const std::string when = turn == 0 ? "before the first key word" : "in turn " + std::to_string(turn);
    if (d.gotLine.empty() || (d.gotLine.back() != '\n' && got.complete &&
                              lineStart + d.gotLine.size() >= got.size())) {
        if (d.gotLine.size() <= d.column)
            return {"ends_early", "the output ends " + when + ", where the reference writes the " +
                                      kindName(d.kind)};
    }
    const char* haveKind = lineKindIn(d.gotLine, d.column, lineStart == 0);
    // An empty line where the listing should be: a listing of no bucket.
    if (d.kind == "listing" && bare(d.gotLine).empty() && !d.gotLine.empty() &&
        transcriptLine(got, lineStart + d.gotLine.size()).rfind(text::loadFactor, 0) == 0) {
        const std::size_t M = split(want, text::keySeparator).size() - 1;
        return {"listing_buckets_-" + std::to_string(M),
                "the listing has 0 buckets for M = " + std::to_string(M)};
    }
    if (!d.gotLine.empty() && d.gotLine.back() == '\n' &&
        transcriptLine(got, lineStart + d.gotLine.size()) == d.expectedLine) {
        const std::string shown = have.size() > 60 ? have.substr(0, 60) : have;
        return {"extra_line", "a line the reference does not write: " + visible(shown) +
                                  (have.size() > 60 ? "..." : "")};
    }
    if (haveKind != d.kind && d.kind != "banner") {
        const std::vector<std::string> ahead = linesFrom(expected.out, lineStart, 8);
        std::string key = "missing", words;
        for (std::size_t j = 0; j < ahead.size(); ++j) {
            const std::string kind = lineKindIn(ahead[j], 0, false);
            if (kind == haveKind && j > 0) {
                return {key, "no " + words + (turn == 0 ? " before the first key word"
                                                        : " after turn " + std::to_string(turn))};
            }
            if (key.find("_" + kind) == none) {
                key += "_" + kind;
                words += (words.empty() ? "" : " and no ") + kindName(kind);
            }
        }
    }
    if (d.kind == "hash_line" && haveKind == d.kind) {
        const std::string word = wordOfTurn(session, expected, turn);
        const std::string of = word.empty() ? "the word of turn " + std::to_string(turn)
                                            : visible(word);
        return {"hash_value", "the hash of " + of + " is " + have.substr(text::hashedTo.size()) +
                                  ", the reference's is " + want.substr(text::hashedTo.size())};
    }
    Statement s;
    if (d.kind == "listing" && haveKind == d.kind && listingStatement(want, have, s)) return s;
    if (d.kind == "load_factor" && haveKind == d.kind) {
        return {"load_factor_value", "the load factor " + when + " is " +
                                         have.substr(text::loadFactor.size()) +
                                         ", the reference's is " +
                                         want.substr(text::loadFactor.size())};
    }
    return {d.kind, "the " + kindName(d.kind) + " " + when + " differs from the reference's"};
}

}  // namespace checker
