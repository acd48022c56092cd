#include "submission/left_out.h"

#include <algorithm>
#include <sstream>

#include "run/limits.h"
#include "submission/submission_file.h"

namespace checker {

namespace {

// A folder of this name holds a submission's own tests (often with a main
// of their own), never the program to grade.
const char* const testsFolder = "tests";

std::string trimmed(std::string line) {
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && space(line.back())) line.pop_back();
    std::size_t first = 0;
    while (first < line.size() && space(line[first])) ++first;
    line.erase(0, first);
    while (line.size() > 1 && line.back() == '/') line.pop_back();
    if (line.rfind("./", 0) == 0) line.erase(0, 2);
    if (!line.empty() && line[0] == '/') line.erase(0, 1);
    return line;
}

}  // namespace

const char* const ignoreFileName = ".hashtable-check-ignore";

bool LeftOut::folder(const std::string& relative) const {
    const std::size_t slash = relative.rfind('/');
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (name == testsFolder) return true;
    return std::find(names.begin(), names.end(), name) != names.end() ||
           std::find(paths.begin(), paths.end(), relative) != paths.end();
}

LeftOut leftOutOf(const std::string& root) {
    LeftOut rule;
    // The student's own file: read as the copy reads one, and only a few
    // lines' worth.
    std::string text;
    if (!readRegularFile(root + "/" + ignoreFileName, text, CopyLimits().ignoreFileBytes))
        return rule;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        if (line.empty() || line == "." || line == "/") continue;
        (line.find('/') == std::string::npos ? rule.names : rule.paths).push_back(line);
    }
    return rule;
}

}  // namespace checker
