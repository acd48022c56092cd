// Small questions and answers about files that every layer asks.
#pragma once

#include <functional>
#include <ostream>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace checker {

// A regular file, or a link to one, that this process may execute.
bool isExecutable(const std::string& path);

// A folder, or a link to one.
bool isFolder(const std::string& path);
// A folder itself, not a link to one.
bool isFolderItself(const std::string& path);

// A name that does not begin with a dot.
inline bool notHidden(const std::string& name) { return name.empty() || name[0] != '.'; }

// The names in folder `dir` but . and .., in name order: those that `keep`
// takes, where given, and no more than `most` of them. False when the folder
// cannot be read.
bool entriesOf(const std::string& dir, std::vector<std::string>& names,
               const std::function<bool(const std::string&)>& keep = nullptr,
               std::size_t most = SIZE_MAX);

// The absolute path with every link resolved; empty when there is none.
std::string realPath(const std::string& path);

// Writes the file whole or not at all: `write` fills a new file beside it,
// which then takes its name, so that a reader never sees half of it and a
// failed write leaves what was there. A path that is not a regular file (a
// terminal, /dev/stdout, a pipe) is written as it is. False when anything
// failed.
bool writeWhole(const std::string& path, const std::function<void(std::ostream&)>& write);

}  // namespace checker
