#include <unistd.h>

#include <cstdint>
#include <iostream>

#include "dialogue.h"

int main() {
    // The dialogue flushes every line itself; unsynchronised streams let a
    // line go out as one write.
    std::ios::sync_with_stdio(false);

    // A table larger than the machine's memory could never be filled in.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    std::uint64_t memoryLimit = UINT64_MAX;
    if (pages > 0 && pageSize > 0) {
        memoryLimit = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    return runDialogue(std::cin, std::cout, std::cerr, memoryLimit);
}
