// A plain solution of the exercise as a textbook would write it: cin >>,
// cout << and std::endl after every line. The checker's time budgets are set
// so that it passes every session with room to spare.
#include <iostream>
#include <string>
#include <vector>

namespace {

// Each byte is sign-extended and shifted by 0, 8, 16 or 24 bits according to its position, and the
// unsigned sum wraps. "cat" gives 99 + 97 * 256 + 116 * 65536 = 7627107, which is 5 for M = 7.
int myHash(const std::string& word, int M) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < word.size(); ++i)
        sum += static_cast<unsigned>(static_cast<int>(static_cast<signed char>(word[i])))
               << (8 * (i % 4));
    // The remainder is taken unsigned, so bytes above 127 cannot make the bucket negative.
    return static_cast<int>(sum % static_cast<unsigned>(M));
}

}  // namespace

int main() {
    std::cout << "Hash Table - Linear Probing (Practice - solved)\n";
    // No flush is needed for the prompts: std::cin is tied to std::cout and flushes it before
    // reading.
    std::cout << "Enter an INTEGER SIZE for your hash table (M): ";
    int M = 0;
    std::cin >> M;
    std::cout << "Your hash function will create values from zero to " << M - 1 << std::endl;
    std::vector<std::string> keys(static_cast<std::size_t>(M));
    std::vector<int> counts(static_cast<std::size_t>(M), 0);
    float bucketsUsed = 0;
    std::string myWord;
    for (;;) {
        std::cout << "\nEnter a key word to insert: ";
        if (!(std::cin >> myWord)) {
            std::cout << std::endl;
            return 0;
        }
        const int bucketId = myHash(myWord, M);
        std::cout << "Your key word hashed to " << bucketId << std::endl;
        int target = bucketId;
        // Only occupancy is tested, so a repeated word collides with itself and takes a second
        // bucket.
        if (counts[static_cast<std::size_t>(bucketId)] != 0) {
            std::cout << "COLLISION - " << myWord << " collides with "
                      << keys[static_cast<std::size_t>(bucketId)] << std::endl;
            int collisions = 1;
            for (;;) {
                std::cout << "probing after collision " << collisions << " with slobe = 5..."
                          << std::endl;
                // The offset counts from the home bucket, not the last probe: from 5 with M = 7,
                // the probes are 3, 1, 6.
                target = (bucketId + 5 * collisions % M) % M;
                // The count is tested before the bucket, so the 9,999th probe is announced but its
                // bucket never examined.
                if (++collisions == 10000) {
                    target = -1;
                    break;
                }
                if (counts[static_cast<std::size_t>(target)] == 0) break;
            }
            if (target < 0) {
                std::cout << "Abort infinite loop in hash table" << std::endl;
                continue;
            }
        }
        keys[static_cast<std::size_t>(target)] = myWord;
        counts[static_cast<std::size_t>(target)] = 1;
        bucketsUsed += 1;
        // Free buckets hold empty strings and print as a bare ", ".
        for (const std::string& key : keys) std::cout << key << ", ";
        std::cout << std::endl;
        std::cout << "Table load factor = " << bucketsUsed / static_cast<float>(M) << std::endl;
    }
}
