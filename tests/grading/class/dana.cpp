/*
 * A short program whose only output statement is the title line.
 */
#include <iostream>
#include <string>

int main() {
    std::cout << "Hash Table - Linear Probing (Practice - solved)\n";
    int M = 0
    std::cin >> M;
    return M;
}
