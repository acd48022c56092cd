#include "submission/python_entry.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "base/shown_name.h"
#include "run/limits.h"
#include "submission/submission_file.h"

namespace checker {

namespace {

// The script that a folder of several Python files runs, unless one of
// the submission or the class names another.
const char* const defaultEntry = "main.py";

// What of each script is read to find its imports and its main guard.
const std::uint64_t scriptBytes = 1 << 20;

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\f\v");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\f\v") - first + 1);
}

std::string relativeOf(const std::string& root, const std::string& file) {
    return file.compare(0, root.size() + 1, root + "/") == 0 ? file.substr(root.size() + 1) : file;
}

// The name a module file is imported by: helpers for helpers.py,
// sub/helpers.py; pkg for pkg/__init__.py.
std::string moduleOf(const std::string& relative) {
    std::string name = relative.substr(0, relative.size() - 3);  // without .py
    const std::size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last != "__init__") return last;
    if (slash == std::string::npos) return "";
    name.erase(slash);
    return name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
}

// Every name a line of Python may import a module by: the parts of each
// dotted name of "import a.b as c, d" and of "from a.b import c, d" (where c
// and d may be modules too).
void importedBy(const std::string& line, std::set<std::string>& names) {
    std::string words = line;
    for (char& c : words) {
        if (c == ',' || c == '.' || c == '(' || c == ')' || c == '\t' || c == ';') c = ' ';
    }
    std::istringstream in(words);
    std::string first;
    in >> first;
    if (first != "import" && first != "from") return;
    for (std::string word, before; in >> word; before = word) {
        if (word == "import" || word == "as" || word == "*" || before == "as") continue;
        if (word.find('#') != std::string::npos) return;
        names.insert(word);
    }
}

bool hasMainGuard(const std::string& line) {
    std::string text;
    for (char c : line)
        if (c != ' ' && c != '\t') text += c == '\'' ? '"' : c;
    return text.rfind("if__name__==\"__main__\":", 0) == 0 ||
           text.rfind("if\"__main__\"==__name__:", 0) == 0;
}

}  // namespace

const char* const entryFileName = ".hashtable-check-entry";

bool pythonEntry(const std::string& top, const std::string& root,
                 const std::vector<std::string>& python,
                 const std::string& classEntry, std::string& found, std::string& why) {
    auto named = [&](std::string name) {
        if (name.rfind("./", 0) == 0) name.erase(0, 2);
        const auto at = std::find(python.begin(), python.end(), root + "/" + name);
        if (at != python.end()) found = *at;
        return at != python.end();
    };
    std::string own;
    if (readRegularFile(top + "/" + entryFileName, own, CopyLimits().ignoreFileBytes)) {
        own = trimmed(own.substr(0, own.find('\n')));
        if (!named(own)) {
            // The student's own bytes: shown as a terminal may show them.
            why = ", and its " + std::string(entryFileName) + " names " +
                  (own.empty() ? "none" : shownName(cutToWidth(own, 80))) +
                  ", which is not one of them";
            return false;
        }
        return true;
    }
    if (!classEntry.empty() && named(classEntry)) return true;
    if (named(defaultEntry)) return true;

    std::vector<std::string> guarded;
    std::set<std::string> imported;
    for (const std::string& file : python) {
        std::string text;
        if (!readRegularFile(file, text, scriptBytes)) continue;
        std::istringstream lines(text);
        bool guard = false;
        for (std::string line; std::getline(lines, line);) {
            line = trimmed(line);
            guard = guard || hasMainGuard(line);
            importedBy(line, imported);
        }
        if (guard) guarded.push_back(file);
    }
    if (guarded.size() == 1) {
        found = guarded[0];
        return true;
    }
    std::vector<std::string> free;
    for (const std::string& file : python) {
        const std::string module = moduleOf(relativeOf(root, file));
        const bool package = relativeOf(root, file).size() >= 11 &&
                             relativeOf(root, file).rfind("__init__.py") ==
                                 relativeOf(root, file).size() - 11;
        if (!package && imported.count(module) == 0) free.push_back(file);
    }
    if (free.size() == 1) {
        found = free[0];
        return true;
    }
    why = ", no " + std::string(defaultEntry) +
          (classEntry.empty() || classEntry == defaultEntry ? "" : " and no " + classEntry) +
          ", " + std::to_string(guarded.size()) + " with a main guard and " +
          std::to_string(free.size()) +
          " that no other imports: name the one that runs in the submission's " + entryFileName +
          " or with --entry NAME";
    return false;
}

}  // namespace checker
