#include "submission/submission_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace checker {

int openRegularFile(const std::string& path) {
    // lstat first: opening a device can itself do something (a tape
    // rewinds), so only a regular file is opened at all; fstat then holds
    // against a swap between the two calls.
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return -1;
    if (!S_ISREG(info.st_mode)) {
        errno = S_ISLNK(info.st_mode) ? ELOOP : EINVAL;
        return -1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool readRegularFile(const std::string& path, std::string& bytes, std::uint64_t most) {
    bytes.clear();
    const int fd = openRegularFile(path);
    if (fd < 0) return false;
    char buffer[1 << 16];
    bool ok = true;
    for (ssize_t n; ok && (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        ok = bytes.size() + static_cast<std::uint64_t>(n) <= most;
        if (ok) bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return ok;
}

}  // namespace checker
