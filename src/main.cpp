#include <unistd.h>

#include <cstdint>
#include <iostream>

#include "dialogue.h"
#include "fd_output.h"

int main() {
    // The dialogue flushes standard output itself before every read and after
    // every line; each flush is one write.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    FdOutput output(STDOUT_FILENO);
    std::ostream out(&output);

    // A table larger than the machine's memory could never be filled in.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    std::uint64_t memoryLimit = UINT64_MAX;
    if (pages > 0 && pageSize > 0) {
        memoryLimit = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    return runDialogue(std::cin, out, std::cerr, memoryLimit);
}
