/*
 * Holds the hash, the probe offset with its trace line, and the listing.
 */
#include "table.h"

#include <cstdint>
#include <iostream>

int myHash(const std::string& key, int M) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Bytes from 128 up count as negative: 0xE9 becomes 0xFFFFFFE9 before the shift. The
        // unsigned sum may wrap, which is well defined.
        const auto val = static_cast<std::uint32_t>(static_cast<signed char>(key[i]));
        sum += val << (8 * (i % 4));
    }
    return static_cast<int>(sum % static_cast<std::uint32_t>(M));
}

int probeLinear(int collisions, int M) {
    const int a = 5;
    std::cout << "probing after collision " << collisions << " with slobe = " << a << "..."
              << std::endl;
    return collisions * a % M;
}

void printKeys(const std::string* keys, int M) {
    for (int i = 0; i < M; ++i) std::cout << keys[i] << ", ";
    std::cout << std::endl;
}
