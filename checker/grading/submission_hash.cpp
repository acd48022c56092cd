#include "grading/submission_hash.h"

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
#include "grading/left_out.h"
#include "grading/submission_file.h"
#include "run/limits.h"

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
            const std::string stripped = strippedSource(bytes, kindOf(name) == Kind::python);
            if (stripped.empty()) continue;
            // The file's name is not part of it: a copy renamed is the same program.
            hash.add(stripped);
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
        if (kindOf(name) != Kind::none) bytes = strippedSource(bytes, kindOf(name) == Kind::python);
        any = !bytes.empty();
        hash.add(bytes);
    }
    return any ? hash.text() : "";
}

std::string strippedSource(const std::string& source, bool python) {
    std::string kept;
    char quote = 0;  // the quote of the literal we are in, or 0
    for (std::size_t at = 0; at < source.size(); ++at) {
        const char c = source[at];
        const char next = at + 1 < source.size() ? source[at + 1] : '\0';
        if (quote != 0) {
            if (c == '\\' && at + 1 < source.size()) {
                kept += c;
                kept += source[++at];
                continue;
            }
            if (c == quote) quote = 0;
            if (!std::isspace(static_cast<unsigned char>(c))) kept += c;
            continue;
        }
        if ((python && c == '#') || (!python && c == '/' && next == '/')) {
            while (at + 1 < source.size() && source[at + 1] != '\n') ++at;
            continue;
        }
        if (!python && c == '/' && next == '*') {
            const std::size_t end = source.find("*/", at + 2);
            at = end == std::string::npos ? source.size() : end + 1;
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        if (!std::isspace(static_cast<unsigned char>(c))) kept += c;
    }
    return kept;
}

}  // namespace checker
