// What is kept of a long output beyond the bytes held: its length and a
// 64-bit FNV-1a hash of it, at every line end and every ": " (where a prompt
// ends and input is read), so that another transcript can be compared with it
// up to any of those places without holding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/fnv1a.h"

namespace checker {

struct OutputTail {
    static constexpr std::uint64_t start = fnv1aStart;
    static std::uint64_t step(std::uint64_t hash, char c) {
        return fnv1aStep(hash, static_cast<unsigned char>(c));
    }
    static bool marks(char before, char c) { return c == '\n' || (before == ':' && c == ' '); }

    std::size_t size = 0;
    std::uint64_t hash = start;
    char last = 0;
    // (bytes so far, hash of them) at each mark.
    std::vector<std::pair<std::size_t, std::uint64_t>> marked;

    void add(const char* data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            hash = step(hash, data[i]);
            ++size;
            if (marks(last, data[i])) marked.emplace_back(size, hash);
            last = data[i];
        }
    }
};

}  // namespace checker
