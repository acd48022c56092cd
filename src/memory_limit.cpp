/*
 * Takes the smallest of three limits, each UINT64_MAX when its source gives nothing, so an unknown
 * source never lowers the result. For the control group, cgroupLimit() finds the path in each
 * matching line, limitUpFrom() walks from there to the root, and parseLimit() turns each file's
 * text into a number.
 */
#include "memory_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const std::uint64_t none = UINT64_MAX;

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return file ? text.str() : "";
}

// The limit of `dir` below `root` and of every group above it, up to the root.
std::uint64_t limitUpFrom(const std::string& root, std::string dir, const std::string& file) {
    std::uint64_t limit = none;
    for (;;) {
        limit = std::min(limit, parseLimit(fileText(root + dir + "/" + file)));
        if (dir.empty() || dir == "/") return limit;
        // From "/a/b" the next rounds read "/a" and then "", the root itself, where the loop ends.
        dir.erase(dir.rfind('/'));
    }
}

std::uint64_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return none;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::uint64_t addressSpaceLimit() {
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return none;
    return limit.rlim_cur;
}

}  // namespace

std::uint64_t parseLimit(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
    // UINT64_MAX has 20 digits; a 20-digit number above it passes this test and is caught through
    // errno below.
    if (end == 0 || end > 20) return none;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return none;
    }
    // strtoull() sets errno on overflow but does not clear it on success, so an older error would
    // turn a good number into none.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0 ? value : none;
}

std::uint64_t cgroupLimit(const std::string& selfCgroup, const std::string& v2Root,
                          const std::string& v1Root) {
    std::uint64_t limit = none;
    std::istringstream lines(selfCgroup);
    for (std::string line; std::getline(lines, line);) {
        // hierarchy-id:controllers:path
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first == std::string::npos ? 0 : first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        // The added commas let the search below match memory only as a whole name: "cpu,memory"
        // becomes ",cpu,memory,", while the empty list of a v2 line becomes ",,".
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        const std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers == ",,") {
            limit = std::min(limit, limitUpFrom(v2Root, path, "memory.max"));
        } else if (controllers.find(",memory,") != std::string::npos) {
            limit = std::min(limit, limitUpFrom(v1Root, path, "memory.limit_in_bytes"));
        }
    }
    return limit;
}

std::uint64_t memoryLimit() {
    const std::uint64_t cgroup =
        cgroupLimit(fileText("/proc/self/cgroup"), "/sys/fs/cgroup", "/sys/fs/cgroup/memory");
    return std::min({physicalMemory(), cgroup, addressSpaceLimit()});
}
