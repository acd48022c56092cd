#include "run/host_folder.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/files.h"
#include "run/process_watch.h"

namespace checker::sandbox {

namespace {

const char* const folderPrefix = "hashtable-check.";
// Inside each folder: the pid and start time of the checker that owns it.
const char* const ownerFile = "owner";

std::string temporaryRoot() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

// The start time of `pid` (clock ticks since boot), "" where it is gone.
std::string startTimeOf(pid_t pid) {
    std::string text;
    if (!readKernelFile("/proc/" + std::to_string(pid) + "/stat", text)) return "";
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return "";
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // state is the first field after the name; starttime the 20th.
    for (int k = 0; k < 20 && fields >> field; ++k) {
    }
    return fields ? field : "";
}

std::string ownerLine(pid_t pid) {
    return std::to_string(pid) + " " + startTimeOf(pid) + "\n";
}

int openUp(const char* path, const struct stat* info, int type, FTW*) {
    if (type == FTW_D || type == FTW_DNR) chmod(path, (info->st_mode & 07777) | 0700);
    return 0;
}

int removeEntry(const char* path, const struct stat*, int type, FTW*) {
    if (type == FTW_DP || type == FTW_D || type == FTW_DNR)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

// Removes the folders of checkers that are gone, of this user's alone.
void removeOrphans(const std::string& root) {
    std::vector<std::string> names;
    entriesOf(root, names, [](const std::string& name) {
        return name.compare(0, std::strlen(folderPrefix), folderPrefix) == 0;
    });
    for (const std::string& name : names) {
        const std::string path = root + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            (info.st_uid != geteuid() && geteuid() != 0))
            continue;
        std::ifstream file(path + "/" + ownerFile);
        std::string owner;
        std::getline(file, owner);
        const long pid = std::strtol(owner.c_str(), nullptr, 10);
        // A folder being made has no owner yet: a minute's grace.
        if (owner.empty() && info.st_mtime + 60 > time(nullptr)) continue;
        if (pid > 0 && ownerLine(static_cast<pid_t>(pid)) == owner + "\n") continue;
        removeHostTree(path);
    }
}

struct Folder {
    std::string path;
    pid_t owner = 0;
    Folder() {
        const std::string root = temporaryRoot();
        removeOrphans(root);
        std::string pattern = root + "/" + folderPrefix + std::to_string(getpid()) + ".XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr || chmod(pattern.c_str(), 0711) != 0) return;
        std::ofstream(pattern + "/" + ownerFile) << ownerLine(getpid());
        path = pattern;
        owner = getpid();
    }
    ~Folder() {
        // Not in a child that ends through exit().
        if (!path.empty() && owner == getpid()) removeHostTree(path);
    }
};

}  // namespace

const std::string& hostFolder() {
    static const Folder folder;
    return folder.path;
}

std::string makeHostFolder(const std::string& prefix) {
    if (hostFolder().empty()) return "";
    std::string pattern = hostFolder() + "/" + prefix + "XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) return "";
    return pattern;
}

void removeHostTree(const std::string& path) {
    if (path.empty()) return;
    nftw(path.c_str(), openUp, 16, FTW_PHYS);
    nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace checker::sandbox
