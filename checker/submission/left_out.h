// What of a submission is not the student's program: folders of its own
// tests, and those it names in .hashtable-check-ignore. They are neither
// built nor counted in its sources.
#pragma once

#include <string>
#include <vector>

namespace checker {

// The file at the top of a submission that names folders to leave out, one
// a line ('#' starts a comment): a name alone ("old") leaves out every
// folder of that name, a path ("src/old") that folder only.
extern const char* const ignoreFileName;

struct LeftOut {
    std::vector<std::string> names, paths;
    // Whether the folder at `relative` (below the submission's top, as
    // "src/tests") is left out: it is named tests, or named in the file.
    bool folder(const std::string& relative) const;
};

// The rule for the submission at `root` (a folder; a file has none).
LeftOut leftOutOf(const std::string& root);

}  // namespace checker
