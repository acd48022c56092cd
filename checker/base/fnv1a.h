// FNV-1a, 64 bits: a hash that any change of a byte changes, for telling
// texts apart (a submission's fingerprints, the tail of a run's output). It
// is no defence against bytes made to collide.
#pragma once

#include <cstdint>
#include <string_view>

namespace checker {

inline constexpr std::uint64_t fnv1aStart = 14695981039346656037ULL;

// The hash of what came before, `hash`, followed by `byte`.
inline std::uint64_t fnv1aStep(std::uint64_t hash, unsigned char byte) {
    return (hash ^ byte) * 1099511628211ULL;
}

// The hash of `bytes` after what `hash` is the hash of.
inline std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = fnv1aStart) {
    for (char c : bytes) hash = fnv1aStep(hash, static_cast<unsigned char>(c));
    return hash;
}

}  // namespace checker
