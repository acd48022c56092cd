#include "run/cgroup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "run/process_watch.h"

namespace checker::sandbox {

namespace {

using Clock = std::chrono::steady_clock;

// How long the end of a run may take: the kernel needs a moment to end
// processes that were killed, and a group is removed only once it is empty.
const auto endTime = std::chrono::seconds(1);

std::string readFile(const std::string& path) {
    std::string text;
    readKernelFile(path, text);
    return text;
}

bool writeFile(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
}

bool hasWord(const std::string& list, const std::string& word, char separator) {
    std::istringstream words(list);
    for (std::string each; std::getline(words, each, separator);) {
        while (!each.empty() && std::isspace(static_cast<unsigned char>(each.back())))
            each.pop_back();
        if (each == word) return true;
    }
    return false;
}

// Mount points in /proc/self/mountinfo write a space, a tab, a line end and a
// backslash as octal escapes.
std::string unescaped(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            plain += static_cast<char>(std::strtol(text.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// The folder of this process's own group in the hierarchy that has
// `controller` (v1), or in the v2 hierarchy when `controller` is empty; also
// the hierarchy's mount point. Empty when there is none here.
std::string ownGroup(const std::string& controller, std::string& mountPoint) {
    std::string ownPath;
    {
        std::istringstream lines(readFile("/proc/self/cgroup"));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t first = line.find(':'), second = line.find(':', first + 1);
            if (first == std::string::npos || second == std::string::npos) continue;
            const std::string controllers = line.substr(first + 1, second - first - 1);
            const bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
            if (controller.empty() ? v2 : hasWord(controllers, controller, ',')) {
                ownPath = line.substr(second + 1);
                break;
            }
        }
    }
    if (ownPath.empty()) return "";
    std::istringstream lines(readFile("/proc/self/mountinfo"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream left(line.substr(0, dash)), right(line.substr(dash + 3));
        std::string id, parent, device, root, point, type, source, options;
        if (!(left >> id >> parent >> device >> root >> point) ||
            !(right >> type >> source >> options))
            continue;
        if (controller.empty() ? type != "cgroup2"
                               : type != "cgroup" || !hasWord(options, controller, ','))
            continue;
        root = unescaped(root);
        // A hierarchy mounted from below its root (a container's view) shows
        // only what lies under that root.
        std::string relative;
        if (root == "/") {
            relative = ownPath;
        } else if (ownPath.compare(0, root.size(), root) == 0 &&
                   (ownPath.size() == root.size() || ownPath[root.size()] == '/')) {
            relative = ownPath.substr(root.size());
        } else {
            continue;
        }
        mountPoint = unescaped(point);
        while (!relative.empty() && relative.back() == '/') relative.pop_back();
        return mountPoint + relative;
    }
    return "";
}

std::string parentFolder(const std::string& dir) {
    return dir.substr(0, dir.rfind('/'));
}

// Groups left by a checker that was killed before it could remove them:
// those of checkers no longer running. Whatever still runs in one is killed
// first, so that nothing of a killed checker outlives the next one's start.
void removeLeftGroups(const std::string& under) {
    DIR* dir = opendir(under.c_str());
    if (dir == nullptr) return;
    const std::string prefix = "hashtable-check.";
    std::vector<std::string> left;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            left.push_back(under + "/" + name);
    }
    closedir(dir);
    for (const std::string& group : left) {
        const auto until = Clock::now() + endTime;
        while (rmdir(group.c_str()) != 0 && errno == EBUSY && Clock::now() < until) {
            std::istringstream pids(readFile(group + "/cgroup.procs"));
            for (long pid; pids >> pid;) kill(static_cast<pid_t>(pid), SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

std::string newGroupName() {
    static std::atomic<unsigned> made{0};
    return "hashtable-check." + std::to_string(getpid()) + "." + std::to_string(made++);
}

}  // namespace

// Writes the memory bound of a new group: in the pids group itself where
// that hierarchy has the memory controller too (v2, or v1 mounted
// together), else in a group of the same name in the v1 memory hierarchy.
bool Cgroup::makeMemory(const std::string& name, const std::string& dir, std::uint64_t bytes,
                        GroupKind kind) {
    const std::string limit = std::to_string(bytes);
    if (kind == GroupKind::pidsV2) {
        if (!writeFile(dir + "/memory.max", limit)) return false;
        writeFile(dir + "/memory.swap.max", "0");
        oomFile_ = dir + "/memory.events";
        return true;
    }
    std::string mountPoint;
    const std::string own = ownGroup("memory", mountPoint);
    if (own.empty()) return false;
    std::string memoryDir = dir;
    if (own != ownGroup("pids", mountPoint)) {
        memoryDir = own + "/" + name;
        if (mkdir(memoryDir.c_str(), 0755) != 0) return false;
        dirs_.push_back(memoryDir);
    }
    if (!writeFile(memoryDir + "/memory.limit_in_bytes", limit)) return false;
    // With swap accounting, swap counts too: the bound is on memory and swap.
    writeFile(memoryDir + "/memory.memsw.limit_in_bytes", limit);
    oomFile_ = memoryDir + "/memory.oom_control";
    return true;
}

bool Cgroup::outOfMemory() const {
    if (oomFile_.empty()) return false;
    std::istringstream text(readFile(oomFile_));
    for (std::string key; text >> key;) {
        unsigned long long count = 0;
        if (key == "oom_kill" && text >> count) return count > 0;
    }
    return false;
}

bool Cgroup::make(int tasks, std::uint64_t memoryBytes, std::string& error, GroupKind kind) {
    const std::string name = newGroupName();
    const std::string bound = std::to_string(tasks);
    // A group of its own for the run, under a group that has the pids
    // controller: in v2 that must be a group without processes of its own,
    // the parent of this checker's group (or the root).
    auto makeIn = [&](const std::string& under) {
        const std::string dir = under + "/" + name;
        if (mkdir(dir.c_str(), 0755) != 0) return std::string();
        if (!writeFile(dir + "/pids.max", bound)) {
            rmdir(dir.c_str());
            return std::string();
        }
        dirs_.push_back(dir);
        return dir;
    };
    std::string dir;
    if (kind == GroupKind::pidsV2) {
        std::string mountPoint;
        const std::string own = ownGroup("", mountPoint);
        if (own.empty()) return error = "no cgroup v2 hierarchy", false;
        for (const std::string& under : {own == mountPoint ? own : parentFolder(own), mountPoint}) {
            if (hasWord(readFile(under + "/cgroup.subtree_control"), "pids", ' ')) {
                dir = makeIn(under);
                if (!dir.empty()) break;
            }
        }
        if (dir.empty())
            return error = "cannot make a cgroup v2 group with the pids controller", false;
        cpuFile_ = dir + "/cpu.stat";
        if (access((dir + "/cgroup.kill").c_str(), W_OK) == 0) killFile_ = dir + "/cgroup.kill";
    } else if (kind == GroupKind::pidsV1) {
        std::string mountPoint;
        const std::string own = ownGroup("pids", mountPoint);
        if (own.empty()) return error = "no cgroup v1 pids hierarchy", false;
        dir = makeIn(own);
        if (dir.empty())
            return error = "cannot make a group in " + own + ": " + std::strerror(errno), false;
        // CPU time from the cpuacct hierarchy, where this checker may make a
        // group in it too; without it the run's CPU time is read from /proc.
        const std::string cpuOwn = ownGroup("cpuacct", mountPoint);
        if (cpuOwn == own) {
            cpuFile_ = dir + "/cpuacct.usage";
        } else if (!cpuOwn.empty()) {
            const std::string cpuDir = cpuOwn + "/" + name;
            if (mkdir(cpuDir.c_str(), 0755) == 0) {
                dirs_.push_back(cpuDir);
                cpuFile_ = cpuDir + "/cpuacct.usage";
            }
        }
        cpuInNanoseconds_ = true;
    } else {
        return error = "no control group can be made here", false;
    }
    if (memoryBytes > 0 && memoryBound() && !makeMemory(name, dir, memoryBytes, kind))
        return error = "cannot bound the memory of the run's control group", false;
    procsFile_ = dir + "/cgroup.procs";
    for (const std::string& each : dirs_) {
        const int fd = open((each + "/cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return error = "cannot open " + each + "/cgroup.procs: " + std::strerror(errno), false;
        joinFds_.push_back(fd);
    }
    return true;
}

Cgroup::~Cgroup() {
    if (!dirs_.empty()) killAll();
    for (int fd : joinFds_) close(fd);
    for (const std::string& dir : dirs_) {
        // Killed processes leave the group a moment after the signal.
        const auto until = Clock::now() + endTime;
        while (rmdir(dir.c_str()) != 0 && errno == EBUSY && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool Cgroup::joinFromChild() const noexcept {
    for (int fd : joinFds_) {
        // "0" is the writing process itself.
        if (write(fd, "0", 1) != 1) return false;
    }
    return !joinFds_.empty();
}

std::vector<pid_t> Cgroup::processes() const {
    std::vector<pid_t> pids;
    if (procsFile_.empty()) return pids;
    std::istringstream lines(readFile(procsFile_));
    for (long pid; lines >> pid;) pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

double Cgroup::cpuSeconds() const {
    if (cpuFile_.empty()) return -1;
    std::istringstream text(readFile(cpuFile_));
    if (cpuInNanoseconds_) {
        unsigned long long ns = 0;
        return text >> ns ? static_cast<double>(ns) / 1e9 : -1;
    }
    for (std::string key; text >> key;) {
        unsigned long long value = 0;
        if (!(text >> value)) break;
        if (key == "usage_usec") return static_cast<double>(value) / 1e6;
    }
    return -1;
}

bool Cgroup::killAll() const {
    if (procsFile_.empty()) return true;
    // cgroup.kill ends them all at once; without it (v1) each is killed in
    // turn, and again, until no new one has come: the pids bound keeps a
    // fork bomb to a few rounds.
    if (!killFile_.empty()) writeFile(killFile_, "1");
    const auto until = Clock::now() + endTime;
    for (;;) {
        const std::vector<pid_t> pids = processes();
        if (pids.empty()) return true;
        if (Clock::now() >= until) return false;
        for (pid_t pid : pids) kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

GroupKind groupKind() {
    static const GroupKind kind = [] {
        for (GroupKind each : {GroupKind::pidsV2, GroupKind::pidsV1}) {
            Cgroup group;
            std::string error;
            if (!group.make(8, 0, error, each)) continue;
            for (const std::string& dir : group.dirs_) removeLeftGroups(parentFolder(dir));
            // Making a group is not enough: moving a process into it may be
            // refused (v2 wants the right to write the common ancestor).
            const pid_t child = fork();
            if (child < 0) continue;
            if (child == 0) _exit(group.joinFromChild() ? 0 : 1);
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return each;
        }
        return GroupKind::none;
    }();
    return kind;
}

bool memoryBound() {
    static const bool bound = [] {
        const GroupKind kind = groupKind();
        if (kind == GroupKind::none) return false;
        Cgroup group;
        std::string error;
        if (!group.make(8, 0, error, kind) || group.dirs_.empty()) return false;
        if (kind == GroupKind::pidsV2) {
            const std::string dir = group.dirs_.front();
            return hasWord(readFile(parentFolder(dir) + "/cgroup.subtree_control"), "memory",
                           ' ') &&
                   group.makeMemory("", dir, 1ULL << 30, kind);
        }
        const bool made = group.makeMemory(newGroupName(), group.dirs_.front(), 1ULL << 30, kind);
        if (made) removeLeftGroups(parentFolder(group.dirs_.back()));
        return made;
    }();
    return bound;
}

}  // namespace checker::sandbox
