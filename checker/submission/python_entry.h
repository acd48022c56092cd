// Which of a submission's several Python files is the program: the one the
// student names, the one the class names, or the one its sources show.
#pragma once

#include <string>
#include <vector>

namespace checker {

// The file at the top of a submission that names its entry, as a path
// below that top ("app.py", "src/run.py"), on its first line.
extern const char* const entryFileName;

// Of `python`, the files of the folder `root` (each as root + "/" +
// relative path; the copy of the submission `top`), the one that runs, in
// this order: the one `top`'s `entryFileName` names; the one `classEntry` (--entry) names, where it is one of them;
// main.py; the only one with a main guard (if __name__ == "__main__":); the
// only one no other imports (a package's __init__.py is none): `found`.
// False, with `why` (after "NAME holds N Python files"),
// where none does, or the submission's file names none of them.
bool pythonEntry(const std::string& top, const std::string& root,
                 const std::vector<std::string>& python,
                 const std::string& classEntry, std::string& found, std::string& why);

}  // namespace checker
