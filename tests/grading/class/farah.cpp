// Right but for the probe loop, which has no bound: it spins where the probes cycle.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

int myHash(const std::string& key, int M) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < key.size(); ++i)
        sum += static_cast<std::uint32_t>(static_cast<signed char>(key[i])) << (8 * (i % 4));
    return static_cast<int>(sum % static_cast<std::uint32_t>(M));
}

int main() {
    std::cout << "Hash Table - Linear Probing (Practice - solved)\n";
    int M = 0;
    std::cout << "Enter an INTEGER SIZE for your hash table (M): ";
    if (!(std::cin >> M) || M < 1) return 1;
    std::cout << "Your hash function will create values from zero to " << M - 1 << std::endl;
    std::vector<std::string> keys(M);
    std::vector<int> counts(M, 0);
    float bucketsUsed = 0;
    std::string myWord;
    for (;;) {
        std::cout << "\nEnter a key word to insert: ";
        if (!(std::cin >> myWord)) return 0;
        const int bucketId = myHash(myWord, M);
        std::cout << "Your key word hashed to " << bucketId << std::endl;
        int target = bucketId;
        if (counts[bucketId] != 0) {
            std::cout << "COLLISION - " << myWord << " collides with " << keys[bucketId]
                      << std::endl;
            // The trace is written once the free bucket is found.
            // 64 bits, so that a cycle spins until the time limit on any
            // machine: a 32-bit counter wraps within about a second and then
            // finds buckets the probes never reach.
            unsigned long long collisions = 1;
            for (;; ++collisions) {
                const unsigned long long size = static_cast<unsigned long long>(M);
                target = static_cast<int>((bucketId + collisions * 5 % size) % size);
                if (counts[target] == 0) break;
            }
            for (unsigned long long n = 1; n <= collisions; ++n)
                std::cout << "probing after collision " << n << " with slobe = 5..." << std::endl;
        }
        if (target < 0) {
            std::cout << "Abort infinite loop in hash table" << std::endl;
            continue;
        }
        keys[target] = myWord;
        counts[target] = 1;
        bucketsUsed += 1;
        for (int i = 0; i < M; ++i) std::cout << keys[i] << ", ";
        std::cout << std::endl;
        std::cout << "Table load factor = " << bucketsUsed / static_cast<float>(M) << std::endl;
    }
}
