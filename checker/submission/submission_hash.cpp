#include "submission/submission_hash.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/files.h"
#include "base/fnv1a.h"
#include "run/limits.h"
#include "submission/left_out.h"
#include "submission/submission_file.h"

namespace checker {

namespace {

// FNV-1a, 64 bits: a change of any byte changes it; it is no defence
// against a submission made to collide, which would only keep its own
// earlier grade or be shown beside another.
struct Hash {
    std::uint64_t value = fnv1aStart;
    void add(const std::string& bytes) {
        value = fnv1a(bytes, value);
        // The length ends each part, so that "ab" + "c" is not "a" + "bc".
        value = fnv1a(std::to_string(bytes.size()) + ";", value);
    }
    std::string text() const {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value));
        return hex;
    }
};

// A submission's file, as its copy would hold it: a regular file within the
// copy's bound, never a link, a FIFO or a device.
bool readFile(const std::string& path, std::string& bytes) {
    return readRegularFile(path, bytes, CopyLimits().bytes);
}

// The submission itself may be a link (a class's entry to a file of the
// class): its target's bytes, where the target is a regular file.
std::string entryPath(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    const std::string target = real;
    std::free(real);
    return target;
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    entriesOf(dir, names);
    return names;
}

void addTree(Hash& hash, const std::string& dir, const std::string& relative) {
    for (const std::string& name : namesIn(dir)) {
        const std::string path = dir + "/" + name, below = relative + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        std::string bytes;
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t n = readlink(path.c_str(), target, sizeof target);
            hash.add("link " + below);
            hash.add(std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0));
        } else if (S_ISDIR(info.st_mode)) {
            hash.add("folder " + below);
            addTree(hash, path, below);
        } else if (S_ISREG(info.st_mode) && readFile(path, bytes)) {
            hash.add("file " + below);
            hash.add(bytes);
        }
    }
}

enum class Kind { none, c, python };

Kind kindOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return Kind::none;
    const std::string tail = name.substr(dot);
    if (tail == ".py") return Kind::python;
    for (const char* c : {".c", ".cc", ".cpp", ".cxx", ".C", ".h", ".hh", ".hpp"}) {
        if (tail == c) return Kind::c;
    }
    return Kind::none;
}

void addSources(Hash& hash, bool& any, const std::string& dir, const std::string& relative,
                const LeftOut& leftOut) {
    for (const std::string& name : namesIn(dir)) {
        if (name[0] == '.') continue;
        const std::string path = dir + "/" + name;
        const std::string below = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        std::string bytes;
        if (S_ISDIR(info.st_mode)) {
            if (!leftOut.folder(below)) addSources(hash, any, path, below, leftOut);
        } else if (kindOf(name) != Kind::none && readFile(path, bytes)) {
            const std::vector<std::string> tokens = sourceTokens(bytes, kindOf(name) == Kind::python);
            if (tokens.empty()) continue;
            // The file's name is not part of it: a copy renamed is the same program.
            hash.add("file");
            for (const std::string& token : tokens) hash.add(token);
            any = true;
        }
    }
}

}  // namespace

std::string textHash(const std::string& text) {
    Hash hash;
    hash.add(text);
    return hash.text();
}

std::string bytesHash(const std::string& entry) {
    const std::string path = entryPath(entry);
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return "";
    Hash hash;
    std::string bytes;
    if (S_ISDIR(info.st_mode)) {
        addTree(hash, path, "");
    } else if (readFile(path, bytes)) {
        hash.add(bytes);
    } else {
        return "";
    }
    return hash.text();
}

std::string sourcesHash(const std::string& entry) {
    const std::string path = entryPath(entry);
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return "";
    Hash hash;
    bool any = false;
    std::string bytes;
    if (S_ISDIR(info.st_mode)) {
        addSources(hash, any, path, "", leftOutOf(path));
    } else if (readFile(path, bytes)) {
        const std::string name = path.substr(path.rfind('/') + 1);
        if (kindOf(name) == Kind::none) {
            any = !bytes.empty();
            hash.add(bytes);
        } else {
            hash.add("file");
            for (const std::string& token : sourceTokens(bytes, kindOf(name) == Kind::python)) {
                hash.add(token);
                any = true;
            }
        }
    }
    return any ? hash.text() : "";
}

namespace {

bool isWordByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// The end of the literal that starts at `at` with `quote` (one quote, or
// three in Python), past its closing quote; a backslash escapes the byte
// after it. A C literal ends at its line's end where it is not closed.
std::size_t literalEnd(const std::string& source, std::size_t at, const std::string& quote,
                       bool python) {
    std::size_t k = at + quote.size();
    while (k < source.size()) {
        if (source[k] == '\\') {
            k += 2;
        } else if (source.compare(k, quote.size(), quote) == 0) {
            return k + quote.size();
        } else if (source[k] == '\n' && quote.size() == 1 && !python) {
            return k;
        } else {
            ++k;
        }
    }
    return source.size();
}

// C++'s R"delimiter( ... )delimiter", from its quote at `at`.
std::size_t rawLiteralEnd(const std::string& source, std::size_t at) {
    const std::size_t open = source.find('(', at + 1);
    if (open == std::string::npos || open - at > 17) return literalEnd(source, at, "\"", false);
    const std::string close = ")" + source.substr(at + 1, open - at - 1) + "\"";
    const std::size_t end = source.find(close, open + 1);
    return end == std::string::npos ? source.size() : end + close.size();
}

// The indentation of the Python statement that starts at `at`: the blocks
// it opens ("\n{") and closes ("\n}"), against those open in `indents`.
void indentation(const std::string& source, std::size_t at, std::vector<std::size_t>& indents,
                 std::vector<std::string>& tokens) {
    const std::size_t line = source.rfind('\n', at);
    std::size_t width = 0;
    for (std::size_t k = line == std::string::npos ? 0 : line + 1; k < at; ++k)
        width = source[k] == '\t' ? (width / 8 + 1) * 8 : width + 1;
    if (width > indents.back()) {
        indents.push_back(width);
        tokens.push_back("\n{");
    }
    while (width < indents.back() && indents.size() > 1) {
        indents.pop_back();
        tokens.push_back("\n}");
    }
}

}  // namespace

std::vector<std::string> sourceTokens(const std::string& source, bool python) {
    std::vector<std::string> tokens;
    std::vector<std::size_t> indents = {0};  // Python: the open blocks' indentation
    int brackets = 0;                         // Python: lines within brackets go on
    bool lineStart = true, directive = false, continued = false;
    for (std::size_t at = 0; at < source.size();) {
        const char c = source[at];
        const char next = at + 1 < source.size() ? source[at + 1] : '\0';
        if (c == '\\' && next == '\n') {  // a line that goes on
            at += 2;
            continued = true;
            continue;
        }
        if (c == '\n') {
            // A line's end ends a Python statement and a C directive.
            if ((python && brackets == 0 && !lineStart) || directive) tokens.push_back("\n");
            directive = false;
            if (!python || brackets == 0) lineStart = true;
            ++at;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
            continue;
        }
        if ((python && c == '#') || (!python && c == '/' && next == '/')) {
            while (at < source.size() && source[at] != '\n') ++at;
            continue;
        }
        if (!python && c == '/' && next == '*') {
            const std::size_t end = source.find("*/", at + 2);
            at = end == std::string::npos ? source.size() : end + 2;
            continue;
        }
        if (lineStart) {
            lineStart = false;
            if (python && !continued) indentation(source, at, indents, tokens);
            directive = !python && c == '#';
        }
        continued = false;
        std::size_t end = at + 1;
        if (c == '"' || c == '\'') {
            // A literal, kept byte for byte.
            const bool triple = python && source.compare(at, 3, std::string(3, c)) == 0;
            end = literalEnd(source, at, triple ? std::string(3, c) : std::string(1, c), python);
        } else if (isWordByte(c)) {
            while (end < source.size() &&
                   (isWordByte(source[end]) ||
                    // 1'000'000, a C++ number
                    (!python && source[end] == '\'' && std::isdigit(static_cast<unsigned char>(c)) &&
                     end + 1 < source.size() && isWordByte(source[end + 1]))))
                ++end;
            // A literal's prefix is part of it: u8"", R"(...)", b'', f"".
            if (end < source.size() && (source[end] == '"' || source[end] == '\'')) {
                const std::string prefix = source.substr(at, end - at);
                const bool raw = !python && source[end] == '"' && prefix.back() == 'R' &&
                                 prefix.size() <= 3;
                const bool literal =
                    raw || (prefix.size() <= 3 &&
                            prefix.find_first_not_of(python ? "rRbBfFuU" : "uUL8") ==
                                std::string::npos);
                if (literal) {
                    const char q = source[end];
                    const bool triple = python && source.compare(end, 3, std::string(3, q)) == 0;
                    end = raw ? rawLiteralEnd(source, end)
                              : literalEnd(source, end, triple ? std::string(3, q) : std::string(1, q),
                                           python);
                }
            }
        } else if (python) {
            brackets += (c == '(' || c == '[' || c == '{') - (c == ')' || c == ']' || c == '}');
            if (brackets < 0) brackets = 0;
        }
        tokens.push_back(source.substr(at, end - at));
        at = end;
    }
    if (python && !lineStart) tokens.push_back("\n");
    return tokens;
}

}  // namespace checker
