#include <unistd.h>

#include <cstdint>
#include <iostream>

#include "dialogue.h"
#include "fd_input.h"
#include "fd_output.h"
#include "memory_limit.h"

int main() {
    // The dialogue flushes standard output itself before every read and after
    // every line; each flush is one write.
    FdOutput output(STDOUT_FILENO);
    std::ostream out(&output);
    FdInput input(STDIN_FILENO);
    std::istream in(&input);
    input.reportTo(in);

    // A table larger than the memory this process may have could never be
    // filled in; the kernel would end the program instead of a refusal.
    const std::uint64_t memory = memoryLimit();
    return runDialogue(in, out, std::cerr, memory);
}
