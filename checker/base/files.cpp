/*
 * Answers questions about paths with stat, lstat and access, lists folders and writes files
 * through a stream callback. Failed system calls come back as false or an empty string. writeWhole
 * ties the private helpers together: besideName picks a temporary name in the target's folder,
 * writeInPlace fills that file, and a rename puts it in place of the target.
 */
#include "base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace checker {

bool isExecutable(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFolderItself(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string realPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string text = real;
    std::free(real);
    return text;
}

bool entriesOf(const std::string& dir, std::vector<std::string>& names,
               const std::function<bool(const std::string&)>& keep, std::size_t most) {
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr) return false;
    const std::size_t before = names.size();
    // Counts only the names added here, as `names` may come in filled. The cut precedes the sort:
    // past `most`, the names kept are the first that readdir gave, not the first in name order.
    while (names.size() - before < most) {
        const dirent* entry = readdir(folder);
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && (!keep || keep(name))) names.push_back(name);
    }
    closedir(folder);
    std::sort(names.begin() + static_cast<std::ptrdiff_t>(before), names.end());
    return true;
}

namespace {

bool writeInPlace(const std::string& path, const std::function<void(std::ostream&)>& write) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    write(file);
    // Closing flushes the buffer, so a disk that fills up only now still turns the result false.
    file.close();
    return static_cast<bool>(file);
}

// A name beside `path` that no other writer of this process or another uses.
std::string besideName(const std::string& path) {
    static std::atomic<unsigned> count{0};
    return path + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(count++);
}

}  // namespace

bool writeWhole(const std::string& path, const std::function<void(std::ostream&)>& write) {
    struct stat info;
    // A rename would put a regular file in place of a terminal or pipe instead of writing to it.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return writeInPlace(path, write);
    const std::string partial = besideName(path);
    // O_EXCL: never through a link or over a file someone else put there.
    const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    close(fd);
    const bool written = writeInPlace(partial, write) && rename(partial.c_str(), path.c_str()) == 0;
    if (!written) unlink(partial.c_str());
    return written;
}

}  // namespace checker
