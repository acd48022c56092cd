// Hashing arithmetic for a fixed-size table of words: folding a key into a
// number, reducing it to a bucket, the linear probe offset and a traced
// relative-prime search. No state is kept between calls; nothing is written
// but the traces of probeLinear and gcd, to the stream given.
#pragma once

#include <cstdint>
#include <iostream>
#include <string_view>

namespace hashtable {

// Folds the bytes of `s` into 32 bits: byte i, sign-extended, shifted left by
// 8 * (i mod 4) and added modulo 2^32. Every byte counts, zero bytes too.
// The empty key folds to 0; a single byte 0xFF to 0xFFFFFFFF.
// Example: fold("cat") == 7627107 (0x746163).
std::uint32_t fold(std::string_view s);

// Returns fold(s) mod n, both taken as unsigned, so for n >= 1 the bucket lies
// in 0 .. n-1 (every key gets 0 when n == 1). A negative n is read as the
// divisor 2^32 + n and the result may be negative. n == 0 returns 0 instead of
// dividing. Example: myHash("cat", 10) == 7.
std::int32_t myHash(std::string_view s, std::int32_t n);

// Writes "probing after collision <collisions> with slobe = 5..." as a line to
// `out`, then returns the offset (5 * collisions) mod M, signed remainder, in
// 0 .. M-1 for M >= 1 and 1 <= collisions <= 429496729. The product wraps like
// a 32-bit multiplication beyond that. M == 0 returns 0 instead of dividing;
// M == -1 returns 0. Example: probeLinear(1, 10) == 5 (then 0, 5, 0, ...).
std::int32_t probeLinear(std::int32_t collisions, std::int32_t M, std::ostream& out = std::cout);

// Returns the bucket (home + offset) mod M, summed in 64 bits so that it stays
// in 0 .. M-1 for every home and offset in 0 .. M-1, up to M = 2147483647.
// M == 0 returns 0. Example: probeBucket(7, 5, 10) == 2.
std::int32_t probeBucket(std::int32_t home, std::int32_t offset, std::int32_t M);

// Euclid's algorithm with signed remainder; writes the line
// "gcd() here with a=<a> and b=<b>" to `out` for every step, the last one
// (b == 0) too. Returns the value it ends with: the greatest common divisor for
// non-negative arguments, possibly negative otherwise. gcd(a, 0) == a after one
// line; gcd(0, 0) == 0; gcd(4, -6) == -2; gcd(-2147483648, -1) == -1.
// Example: gcd(10, 3) == 1 after (10, 3), (3, 1), (1, 0).
std::int32_t gcd(std::int32_t a, std::int32_t b, std::ostream& out = std::cout);

// Returns the smallest i with 2 <= i < M and gcd(i, M) == 1, writing the gcd
// trace of every candidate it tries; returns M itself, writing nothing, when
// M < 3 (2, 1, 0 and negative sizes). Example: findRelativePrime(10) == 3.
std::int32_t findRelativePrime(std::int32_t M, std::ostream& out = std::cout);

}  // namespace hashtable
