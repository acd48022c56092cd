#include "run/staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "run/host_folder.h"

namespace checker::sandbox {

namespace {

// The permission bit of `info` that `uid` and `gid` fall under, from the
// owner's, the group's or the others' three.
bool allows(const struct stat& info, uid_t uid, gid_t gid, mode_t owner, mode_t group,
            mode_t others) {
    // The first class that matches decides alone, as in the kernel: with mode 0604, a member of
    // the file's group is refused though others may read. Uid 0 gets no exemption here.
    if (info.st_uid == uid) return (info.st_mode & owner) != 0;
    if (info.st_gid == gid) return (info.st_mode & group) != 0;
    return (info.st_mode & others) != 0;
}

bool copyFile(const std::string& from, const std::string& to, std::string& error) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot copy " + from + " for the sandbox: " +
                (in < 0 ? std::strerror(errno) : "not a file");
        if (in >= 0) close(in);
        return false;
    }
    // Widened so that another user can read the copy: 0700 becomes 0755, 0600 becomes 0644.
    const mode_t mode = (info.st_mode & 0111) != 0 ? 0755 : 0644;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    bool ok = out >= 0;
    char buffer[1 << 16];
    for (ssize_t n; ok && (n = read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            // An interrupted read is tried again; any other error ends the loop through `ok`.
            ok = errno == EINTR;
            continue;
        }
        ok = write(out, buffer, static_cast<std::size_t>(n)) == n;
    }
    close(in);
    if (out >= 0 && close(out) != 0) ok = false;
    // The mode was cut by the umask at creation.
    if (ok) ok = chmod(to.c_str(), mode) == 0;
    if (!ok) error = "cannot copy " + from + " for the sandbox: " + std::strerror(errno);
    return ok;
}

}  // namespace

bool reachableFor(const std::string& path, uid_t uid, gid_t gid) {
    struct stat info;
    // For /root/a/prog this checks /root, then /root/a; the search starts at 1, so "/" itself is
    // not checked.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (stat(path.substr(0, slash).c_str(), &info) != 0 ||
            !allows(info, uid, gid, S_IXUSR, S_IXGRP, S_IXOTH))
            return false;
    }
    return stat(path.c_str(), &info) == 0 && allows(info, uid, gid, S_IRUSR, S_IRGRP, S_IROTH);
}

StagedFiles::~StagedFiles() {
    // rmdir removes only an empty folder, so the files go first.
    for (const std::string& file : files_) unlink(file.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
}

bool StagedFiles::stage(const std::vector<std::string>& paths, uid_t uid, gid_t gid,
                        std::vector<std::string>& sources, std::string& error, bool linkFirst) {
    sources = paths;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        struct stat info;
        // A path that is missing or not a regular file also keeps its own path in `sources`,
        // without an error.
        if (reachableFor(paths[k], uid, gid) || stat(paths[k].c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        if (folder_.empty()) {
            const std::string pattern = makeHostFolder("staged.");
            // With 0711 other users can open a file whose name they are given, but cannot list the
            // folder.
            if (pattern.empty() || chmod(pattern.c_str(), 0711) != 0) {
                error = std::string("cannot make a folder for the sandbox: ") + std::strerror(errno);
                return false;
            }
            folder_ = pattern;
        }
        // Named by index, so two paths that end in the same file name do not collide.
        sources[k] = folder_ + "/" + std::to_string(k);
        if (linkFirst && link(paths[k].c_str(), sources[k].c_str()) == 0) {
            files_.push_back(sources[k]);
            continue;
        }
        const bool copied = copyFile(paths[k], sources[k], error);
        // Recorded before the result is checked, so that a half-written copy is removed too.
        files_.push_back(sources[k]);
        if (!copied) return false;
    }
    return true;
}

}  // namespace checker::sandbox
