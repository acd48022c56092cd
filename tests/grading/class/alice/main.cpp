/*
 * Reads a table size and then words until input ends, putting each word in a bucket and listing
 * the table after it. myHash gives the home bucket; if that is taken, probeLinear supplies offsets
 * until a free one turns up or the probes run out. A word that finds no place changes nothing in
 * the table.
 */
#include <iostream>
#include <string>
#include <vector>

#include "table.h"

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
            int collisions = 1;
            for (;;) {
                target = (bucketId + probeLinear(collisions, M)) % M;
                // Counted before the bucket is looked at, so the 9,999th probe gives up even if it
                // reached a free one.
                if (++collisions == 10000) {
                    target = -1;
                    break;
                }
                if (counts[target] == 0) break;
            }
        }
        if (target < 0) {
            std::cout << "Abort infinite loop in hash table" << std::endl;
            continue;
        }
        keys[target] = myWord;
        counts[target] = 1;
        bucketsUsed += 1;
        printKeys(keys.data(), M);
        std::cout << "Table load factor = " << bucketsUsed / static_cast<float>(M) << std::endl;
    }
}
