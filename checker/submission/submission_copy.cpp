/*
 * Copies one submission, a single file or a whole folder tree, to a new path and stops at the
 * first thing it refuses. copySubmission resolves the path, checks it against the class folder if
 * one is given, and starts a Copier. From there copyFolder and copyEntry call each other down the
 * tree, and copyFile moves the bytes. One Copier serves the whole run, so its file and byte totals
 * span all folders, and its message is handed back at the end.
 */
#include "submission/submission_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/files.h"
#include "base/shown_name.h"
#include "submission/reserved_names.h"
#include "submission/submission_file.h"

namespace checker {

namespace {

// Compares text only, so both paths must already be resolved. The character after the prefix must
// be a slash: with root /a/sub, /a/sub/x.c is inside but /a/subway is not. Root "/" already ends
// in that slash, hence its own case.
bool isInside(const std::string& path, const std::string& root) {
    return path == root || (path.compare(0, root.size(), root) == 0 && path.size() > root.size() &&
                            (root == "/" || path[root.size()] == '/'));
}

struct Copier {
    const CopyLimits& limits;
    std::string root;  // the real path of the submission: links may lead into it
    std::size_t files = 0;
    std::uint64_t bytes = 0;
    std::string why;

    // Returns false every time, so a caller can record the reason and fail in one statement.
    bool refuse(const std::string& shown, const std::string& reason) {
        why = shownName(shown) + " " + reason;
        return false;
    }
    bool copyFile(const std::string& from, const std::string& to, const std::string& shown);
    bool copyFolder(const std::string& from, const std::string& to, const std::string& shown,
                    int depth);
    bool copyEntry(const std::string& from, const std::string& to, const std::string& shown,
                   int depth);
};

// Copies the bytes of a regular file, counted against the bounds; opened
// without following a link, and without waiting where it is not a file.
bool Copier::copyFile(const std::string& from, const std::string& to, const std::string& shown) {
    // With a limit of 2, the third file makes 3 > 2 and is refused before it is opened. A link
    // counts as a file of its own, even when its target is copied too.
    if (++files > limits.files)
        return refuse(shown, "is one file too many: a submission holds at most " +
                                 std::to_string(limits.files) + " files");
    const int in = openRegularFile(from);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0) {
        const int error = errno;
        if (in >= 0) close(in);
        return refuse(shown, std::string("cannot be read: ") + std::strerror(error));
    }
    // Only whether anyone may execute the file is kept: 0700 becomes 0755 and 0640 becomes 0644,
    // before the umask applies.
    const mode_t mode = (info.st_mode & 0111) != 0 ? 0755 : 0644;
    // O_EXCL makes a name already present at the destination, even a link, an error instead of
    // something to write through.
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        close(in);
        return refuse(shown, std::string("cannot be copied: ") + std::strerror(errno));
    }
    bool ok = true;
    char buffer[1 << 16];
    // A read interrupted by a signal (EINTR) leaves ok true and is tried again; another error
    // clears ok, which ends the loop.
    for (ssize_t n; ok && (n = read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            ok = errno == EINTR ||
                 refuse(shown, std::string("cannot be read: ") + std::strerror(errno));
            continue;
        }
        // Added before the write, so the chunk that passes the bound is never written. Counting
        // what was read, not st_size, also bounds a file that grows meanwhile.
        bytes += static_cast<std::uint64_t>(n);
        if (bytes > limits.bytes)
            ok = refuse(shown,
                        "is past the bound: a submission holds at most " +
                            (limits.bytes >= (1 << 20) ? std::to_string(limits.bytes >> 20) + " MiB"
                                                       : std::to_string(limits.bytes) + " bytes"));
        else if (write(out, buffer, static_cast<std::size_t>(n)) != n)
            ok = refuse(shown, std::string("cannot be copied: ") + std::strerror(errno));
    }
    close(in);
    return close(out) == 0 && ok;
}

bool Copier::copyFolder(const std::string& from, const std::string& to, const std::string& shown,
                        int depth) {
    // The submission's own folder is depth 0, so with a limit of 2, top/a/b is copied and
    // top/a/b/c is refused.
    if (depth > limits.depth)
        return refuse(shown, "is more than " + std::to_string(limits.depth) + " folders deep");
    if (mkdir(to.c_str(), 0755) != 0)
        return refuse(shown, std::string("cannot be copied: ") + std::strerror(errno));
    std::vector<std::string> names;
    if (!entriesOf(from, names, notHidden, limits.files + 1))
        return refuse(shown, std::string("cannot be read: ") + std::strerror(errno));
    // Hidden names are left out, but for those the checker keeps for
    // itself: a submission that holds one is refused, not left out.
    for (const char* reserved : {markerName, lockName}) {
        // lstat finds the name itself, so even a link that leads nowhere counts as holding it.
        struct stat info;
        if (lstat((from + "/" + reserved).c_str(), &info) == 0)
            return refuse(shown + "/" + reserved,
                          "is a name hashtable-check keeps for its result folders: refused");
    }
    for (const std::string& name : names) {
        if (!copyEntry(from + "/" + name, to + "/" + name, shown + "/" + name, depth + 1))
            return false;
    }
    return true;
}

bool Copier::copyEntry(const std::string& from, const std::string& to, const std::string& shown,
                       int depth) {
    struct stat info;
    if (lstat(from.c_str(), &info) != 0)
        return refuse(shown, std::string("cannot be read: ") + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return copyFolder(from, to, shown, depth);
    if (S_ISREG(info.st_mode)) return copyFile(from, to, shown);
    if (!S_ISLNK(info.st_mode))
        return refuse(shown, S_ISFIFO(info.st_mode)   ? "is a FIFO, not a file: refused"
                             : S_ISSOCK(info.st_mode) ? "is a socket, not a file: refused"
                                                      : "is a device, not a file: refused");
    // Resolves the whole chain of links, so the boundary test below judges the final target, not
    // the first hop.
    const std::string target = realPath(from);
    if (target.empty())
        return refuse(shown, "is a link that leads nowhere or round in a loop: refused");
    if (!isInside(target, root))
        return refuse(shown, "is a link to outside the submission: refused");
    // A link to a folder above it in the submission passes the boundary test; refusing it here
    // keeps the walk from going round.
    if (stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return refuse(shown, "is a link to a folder or to what is not a file: refused");
    // The resolved target is passed because openRegularFile fails on a link; messages still show
    // the link's name.
    return copyFile(target, to, shown);
}

}  // namespace

bool copySubmission(const std::string& path, const std::string& within, const std::string& into,
                    const std::string& name, const CopyLimits& limits, std::string& copied,
                    std::string& why) {
    Copier copier{limits, "", 0, 0, ""};
    // Set before any check, so the caller has this path even after a refusal.
    copied = into + "/" + name;
    std::string shown = path;
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    shown = shown.substr(shown.find_last_of('/') == std::string::npos ? 0 : shown.rfind('/') + 1);
    const std::string real = realPath(path);
    struct stat info;
    if (real.empty() || stat(real.c_str(), &info) != 0) {
        why = shownName(shown) + " leads nowhere or round in a loop: refused";
        return false;
    }
    if (!within.empty()) {
        const std::string boundary = realPath(within);
        if (boundary.empty() || !isInside(real, boundary) || real == boundary) {
            why = shownName(shown) + " is a link to outside the class folder: refused";
            return false;
        }
    }
    // Must be the resolved path, since copyEntry compares it with resolved link targets.
    copier.root = S_ISDIR(info.st_mode) ? real : real.substr(0, real.rfind('/'));
    const bool ok = S_ISDIR(info.st_mode) ? copier.copyFolder(real, copied, shown, 0)
                    : S_ISREG(info.st_mode)
                        ? copier.copyFile(real, copied, shown)
                        : copier.refuse(shown, "is not a file nor a folder: refused");
    why = copier.why;
    return ok;
}

}  // namespace checker
