// How much memory this process may take for its table: the smallest of the
// machine's physical memory, its control group's memory limit and its
// address-space limit.
#pragma once

#include <cstdint>
#include <string>

// UINT64_MAX where nothing is known. Reads /proc and /sys/fs/cgroup.
std::uint64_t memoryLimit();

// The limit written in a cgroup limit file: a number of bytes. UINT64_MAX for
// "max", an empty or unreadable text, or anything else that is not a number.
// Example: "157286400\n" gives 157286400.
std::uint64_t parseLimit(const std::string& text);

// The smallest memory limit of the process's control group and of every group
// above it, from the text of /proc/self/cgroup: cgroup v2 ("0::/path") reads
// v2Root/path/memory.max, cgroup v1 (a line whose controllers name memory)
// reads v1Root/path/memory.limit_in_bytes. UINT64_MAX when no file gives one.
std::uint64_t cgroupLimit(const std::string& selfCgroup, const std::string& v2Root,
                          const std::string& v1Root);
