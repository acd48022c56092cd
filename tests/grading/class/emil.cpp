// Right but for the listing: no ", " after the last key.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

// Adds the bytes as base-256 digits, lowest first: cat is 99 + 97 * 256 + 116 * 65536 = 7627107,
// which goes to bucket 7 when M is 10.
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
    // A size below 1 must end the program here, since M is the divisor of the hash and the length
    // of both vectors.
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
            for (int collisions = 1;; ++collisions) {
                std::cout << "probing after collision " << collisions << " with slobe = 5..."
                          << std::endl;
                // A step of 5 need not reach every bucket: with M = 10, bucket 3 leads to 8, 3, 8
                // and so on, so a word can be given up while other buckets are free.
                target = (bucketId + collisions * 5 % M) % M;
                if (collisions + 1 == 10000) target = -1;
                // The sign is tested first so that -1 is never used as an index into counts.
                if (target < 0 || counts[target] == 0) break;
            }
        }
        if (target < 0) {
            std::cout << "Abort infinite loop in hash table" << std::endl;
            continue;
        }
        keys[target] = myWord;
        counts[target] = 1;
        bucketsUsed += 1;
        for (int i = 0; i < M; ++i) std::cout << keys[i] << (i + 1 < M ? ", " : "");
        std::cout << std::endl;
        std::cout << "Table load factor = " << bucketsUsed / static_cast<float>(M) << std::endl;
    }
}
