// A look at every process of a cell, from the cell's own /proc, where the
// agent and its runs' reapers watch their memory and CPU time.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace checker::sandbox::cell {

// Calls `use(text)` with the start of /proc/PID/FILE (NUL-ended, up to 1 KiB)
// of every process of the namespace but its first (the agent) and `skip`;
// a process gone meanwhile is left out.
template <typename Use>
void forEachProcessFile(const char* file, pid_t skip, Use use) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return;
    for (dirent* entry; (entry = readdir(proc)) != nullptr;) {
        const long pid = std::strtol(entry->d_name, nullptr, 10);
        if (pid <= 1 || pid == skip) continue;
        char path[64], text[1024];
        std::snprintf(path, sizeof path, "/proc/%ld/%s", pid, file);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        if (n <= 0) continue;
        text[n] = '\0';
        use(static_cast<const char*>(text));
    }
    closedir(proc);
}

}  // namespace checker::sandbox::cell
