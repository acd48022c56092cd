// The console dialogue: asks for the table size, then inserts one key word per
// turn with linear probing and reports every step.
#pragma once

#include <cstdint>
#include <iostream>
#include <limits>
#include <string>

// Runs the dialogue, reading `in` and writing the transcript to `out`; refused
// input and failures are reported on `err`. A table needs about 14 bytes a
// bucket; a size whose table would pass `memoryLimit` bytes, or cannot be
// allocated, is refused like any other bad size.
// Returns the exit status: 0 when the key words run out; 1 when input ends
// before a table size, a read fails, `out` cannot be written or memory for a
// word runs out.
int runDialogue(std::istream& in, std::ostream& out, std::ostream& err,
                std::uint64_t memoryLimit = std::numeric_limits<std::uint64_t>::max());

// Writes keys[0] .. keys[M-1] in bucket order, each whole and followed by
// ", " (empty keys and the last one too), as one line to `out`.
// With M <= 0 it writes only the newline. Example: {"", "cat"} gives ", cat, \n".
void printKeys(const std::string* keys, std::int32_t M, std::ostream& out = std::cout);

// The text of the load factor used / M: the single-precision quotient in the
// stream's default notation, 6 significant digits (0.333333, 1, 0.0001, 1e-05).
// Precondition: M >= 1.
std::string loadFactorText(std::uint64_t used, std::int32_t M);
