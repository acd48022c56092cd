// The arithmetic of the table: the hash of a key, the probe offset, the listing.
#pragma once

#include <string>

int myHash(const std::string& key, int M);
int probeLinear(int collisions, int M);
void printKeys(const std::string* keys, int M);
