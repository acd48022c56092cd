/*
 * Answers questions about processes from text read afresh out of /proc at each call, with nothing
 * kept between calls. State, parent and CPU time all come through statFields, whose empty string
 * for a process that is gone becomes each caller's neutral answer: no ticks, parent 0, not
 * running. A list of pids is therefore a snapshot, and its members may end before the next
 * question about them.
 */
#include "run/process_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace checker {

namespace {

// The fields of /proc/PID/stat after the command name, which may hold spaces
// and parentheses itself: the state first. Empty when the process is gone.
std::string statFields(pid_t pid) {
    std::string text;
    if (!readKernelFile("/proc/" + std::to_string(pid) + "/stat", text)) return "";
    // The last parenthesis ends the name, since only a letter and numbers follow it: "7 (a) b) S
    // 1" gives "S 1". Searching from the front would stop inside the name.
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? "" : text.substr(close + 2);
}

char stateOf(pid_t pid) {
    const std::string fields = statFields(pid);
    return fields.empty() ? '\0' : fields[0];
}

// 1 when it sleeps in read(0, ...), 0 when it does something else, -1 when
// the file cannot be read.
int readsInput(pid_t pid) {
    std::string line;
    if (!readKernelFile("/proc/" + std::to_string(pid) + "/syscall", line) || line.empty())
        return -1;
    // The line starts with the call's number, then its arguments in hex. On x86-64, where read is
    // 0, the prefix is "0 0x0 "; a read of descriptor 3 starts "0 0x3 " and does not match.
    static const std::string reading = std::to_string(SYS_read) + " 0x0 ";
    return line.compare(0, reading.size(), reading) == 0 ? 1 : 0;
}

std::vector<pid_t> allProcesses() {
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return pids;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Keeps only names that are numbers to their end; "self" parses as 0 and is dropped.
        if (pid > 0 && *end == '\0') pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return pids;
}

}  // namespace

bool readKernelFile(const std::string& path, std::string& text, std::size_t most) {
    text.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    bool ok = true;
    while (text.size() < most) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // ESRCH: the process ended while its file was open.
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    // Drops what was read before the failure, so that no caller takes a part for the whole.
    if (!ok) text.clear();
    return ok;
}

bool waitsForInput(const std::vector<pid_t>& processes) {
    bool reading = false;
    for (pid_t pid : processes) {
        const char state = stateOf(pid);
        // One busy process decides for all: it may still write or start others without any input.
        if (state == 'R' || state == 'D') return false;
        if (state != 'S') continue;  // gone, stopped or a zombie
        // The -1 of an unreadable file counts as reading here. The loop goes on after a reader is
        // found, because a later process may be running.
        reading = reading || readsInput(pid) != 0;
    }
    return reading;
}

bool allAsleep(const std::vector<pid_t>& processes) {
    for (pid_t pid : processes) {
        if (stateOf(pid) != 'S') return false;
    }
    return !processes.empty();
}

double cpuSecondsOf(const std::vector<pid_t>& pids) {
    long long ticks = 0;
    for (pid_t pid : pids) {
        std::istringstream fields(statFields(pid));
        // After the state: ppid pgrp session tty_nr tpgid flags minflt cminflt
        // majflt cmajflt, then utime stime cutime cstime.
        std::string skip;
        // Eleven fields: the state and the ten after it. For a process that is gone the stream is
        // empty, every extraction fails and nothing is added.
        for (int i = 0; i < 11 && fields >> skip; ++i) {
        }
        long long utime = 0, stime = 0, cutime = 0, cstime = 0;
        if (fields >> utime >> stime >> cutime >> cstime) ticks += utime + stime + cutime + cstime;
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double reapedCpuSecondsOf(pid_t pid) {
    std::istringstream fields(statFields(pid));
    std::string skip;
    // Two more than in cpuSecondsOf, to pass utime and stime as well.
    for (int i = 0; i < 13 && fields >> skip; ++i) {
    }
    long long cutime = 0, cstime = 0;
    if (!(fields >> cutime >> cstime)) return 0;
    return static_cast<double>(cutime + cstime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

pid_t parentOf(pid_t pid) {
    std::istringstream fields(statFields(pid));
    std::string state;
    long parent = 0;
    return fields >> state >> parent ? static_cast<pid_t>(parent) : 0;
}

bool isRunning(pid_t pid) {
    const std::string fields = statFields(pid);
    return !fields.empty() && fields[0] != 'Z' && fields[0] != 'X';
}

std::vector<pid_t> descendantsOf(pid_t root) {
    // One pass over /proc groups pids by parent, then the walk needs no more reads. With 11 and 12
    // below 10, and 13 below 11, root 10 gives 11, 12, 13.
    std::multimap<pid_t, pid_t> children;
    for (pid_t pid : allProcesses()) {
        const pid_t parent = parentOf(pid);
        if (parent > 0) children.emplace(parent, pid);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> next{root};
    while (!next.empty()) {
        const pid_t parent = next.back();
        next.pop_back();
        const auto range = children.equal_range(parent);
        for (auto child = range.first; child != range.second; ++child) {
            found.push_back(child->second);
            next.push_back(child->second);
        }
    }
    return found;
}

}  // namespace checker
