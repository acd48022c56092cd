/*
 * Builds a host folder that holds copies of chosen /etc entries and files given as bytes, and
 * removes it when the object ends. make() copies each name through copyEntry, which calls itself
 * for folders and hands regular files to copyFile, then writes the given files. One Budget passes
 * through all of it, so the bounds hold for the whole folder. folder_ is set only once everything
 * succeeded; a partial folder is removed at once.
 */
#include "run/staged_etc.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/files.h"
#include "run/host_folder.h"

namespace checker::sandbox {

namespace {

// More than the loader's cache, its configuration and Python's folders
// take; past it the entries are bound one by one instead.
const std::size_t stagedBytesMost = 16 << 20;
const std::size_t stagedEntriesMost = 20000;

struct Budget {
    std::size_t bytes = 0, entries = 0;
    // The totals grow even on a refusal, so later calls fail too. The 20000th entry still passes,
    // the 20001st does not.
    bool spend(std::size_t size) {
        bytes += size;
        return ++entries <= stagedEntriesMost && bytes <= stagedBytesMost;
    }
};

bool copyFile(const std::string& from, const std::string& to, const struct stat& info,
              Budget& budget) {
    if (!budget.spend(static_cast<std::size_t>(info.st_size))) return false;
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    char buffer[65536];
    for (ssize_t n; ok && (n = read(in, buffer, sizeof buffer)) != 0;)
        ok = n > 0 && write(out, buffer, static_cast<std::size_t>(n)) == n;
    close(in);
    if (out >= 0) close(out);
    return ok;
}

// Copies `from` to `to` as it is: a link as a link, a folder with what it
// holds; other kinds of file are left out.
bool copyEntry(const std::string& from, const std::string& to, Budget& budget) {
    struct stat info;
    // A name this host lacks counts as copied; any other error fails the whole copy.
    if (lstat(from.c_str(), &info) != 0) return errno == ENOENT;
    if (S_ISLNK(info.st_mode)) {
        char target[PATH_MAX];
        // readlink cuts a long target without an error, so a full buffer is refused. Links return
        // before the chmod below, which would follow them.
        const ssize_t size = readlink(from.c_str(), target, sizeof target);
        return size > 0 && size < static_cast<ssize_t>(sizeof target) && budget.spend(0) &&
               symlink(std::string(target, static_cast<std::size_t>(size)).c_str(), to.c_str()) == 0;
    }
    if (S_ISDIR(info.st_mode)) {
        std::vector<std::string> names;
        // Mode 0700 lets the folder be filled even where the source's is 0555.
        if (!budget.spend(0) || mkdir(to.c_str(), 0700) != 0 || !entriesOf(from, names))
            return false;
        for (const std::string& name : names) {
            if (!copyEntry(from + "/" + name, to + "/" + name, budget)) return false;
        }
    } else if (S_ISREG(info.st_mode)) {
        if (!copyFile(from, to, info, budget)) return false;
    } else {
        return true;  // a device, a socket or a pipe: left out
    }
    // Its owner (as root) and its mode last: a folder is filled first.
    if (geteuid() == 0 && lchown(to.c_str(), info.st_uid, info.st_gid) != 0) return false;
    // After lchown, since a change of owner can clear the set-user-ID and set-group-ID bits.
    return chmod(to.c_str(), info.st_mode & 07777) == 0;
}

int removeOne(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path) == 0 ? 0 : -1;
}

void removeTree(const std::string& path) {
    // Contents come before their folder, and links are removed rather than followed.
    nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

StagedEtc::~StagedEtc() {
    if (!folder_.empty()) removeTree(folder_);
}

bool StagedEtc::make(const std::vector<std::string>& names,
                     const std::vector<std::pair<std::string, std::string>>& files) {
    std::string pattern = makeHostFolder("etc.");
    if (pattern.empty()) return false;
    Budget budget;
    bool ok = chmod(pattern.c_str(), 0755) == 0;
    for (std::size_t k = 0; ok && k < names.size(); ++k)
        ok = copyEntry("/etc/" + names[k], pattern + "/" + names[k], budget);
    for (std::size_t k = 0; ok && k < files.size(); ++k) {
        const std::string path = pattern + "/" + files[k].first;
        const std::string& bytes = files[k].second;
        // O_EXCL makes a name already copied from /etc fail the whole make().
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ok = fd >= 0 && budget.spend(bytes.size()) &&
             write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (fd >= 0) ok = close(fd) == 0 && ok;
        // The umask may have narrowed the mode at open: 077 would leave 0600.
        ok = ok && chmod(path.c_str(), 0644) == 0;
    }
    if (!ok) {
        removeTree(pattern);
        return false;
    }
    folder_ = pattern;
    return true;
}

}  // namespace checker::sandbox
