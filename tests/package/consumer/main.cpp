#include <hashtable/hashing.h>

#include <iostream>

int main() {
    const int prime = hashtable::findRelativePrime(10);  // writes the gcd trace
    std::cout << prime << ' ' << hashtable::myHash("cat", 10) << '\n';
}
