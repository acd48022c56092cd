/*
 * Takes an exclusive flock on a file in the result folder without waiting, and when refused reads
 * from that file who holds it. On success fd_ stays open and carries the lock, so the ResultLock
 * object has to live as long as the folder is written.
 */
#include "grading/result_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "submission/reserved_names.h"

namespace checker {

ResultLock::~ResultLock() {
    if (fd_ >= 0) close(fd_);
}

bool ResultLock::take(const std::string& dir, std::string& error) {
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot make the result folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    const std::string path = dir + "/" + lockName;
    // O_CLOEXEC keeps programs started later from inheriting the descriptor, which would hold the
    // lock beyond this process. There is no O_TRUNC, since the text may belong to another holder.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) {
        error = "cannot lock the result folder " + dir + ": " + path + ": " + std::strerror(errno);
        return false;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, as pread and close may change errno.
        const int why = errno;
        char holder[256] = {};
        const ssize_t n = pread(fd_, holder, sizeof holder - 1, 0);
        std::string who(holder, n > 0 ? static_cast<std::size_t>(n) : 0);
        while (!who.empty() && (who.back() == '\n' || who.back() == ' ')) who.pop_back();
        // The last line end is already gone, so "pid 41\nsince ..." becomes "pid 41,since ..."
        // with no comma at its end.
        for (char& c : who) {
            if (c == '\n') c = ',';
        }
        close(fd_);
        fd_ = -1;
        if (why != EWOULDBLOCK) {
            error = "cannot lock the result folder " + dir + ": " + std::strerror(why);
            return false;
        }
        error = "another hashtable-check is writing the result folder " + dir +
                (who.empty() ? "" : " (" + who + ")") +
                ": wait for it to end, or give --out another folder";
        return false;
    }
    char started[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr) std::strftime(started, sizeof started, "%Y-%m-%d %H:%M:%S UTC", &utc);
    const std::string text = "pid " + std::to_string(getpid()) + "\nsince " + started + "\n";
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, text.data(), text.size(), 0) < 0) {
        // The lock holds all the same; only the note of who holds it is missing.
    }
    return true;
}

}  // namespace checker
