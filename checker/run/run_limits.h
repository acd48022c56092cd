// Every bound this checker sets on other people's programs and on the
// submissions it copies, in one place: filled once from the options, read by
// the sandbox and by the copying of submissions.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace checker::sandbox {

// The uid (and gid) that programs and compiles run as when the checker runs
// as root: nobody's, which owns nothing on the host.
const uid_t defaultUser = 65534;

struct Settings {
    std::uint64_t tmpBytes = 64ULL << 20;   // the private /tmp, and /dev/shm
    std::uint64_t fileBytes = 16ULL << 20;  // largest file a run may write
    int processes = 64;                     // processes and threads of one run
    // Memory of the whole run, every process and its tmpfs writes together,
    // where a memory control group can be made; 0 for none.
    std::uint64_t memoryBytes = 2ULL << 30;
    // Who the program runs as when the checker runs as root; never root.
    uid_t user = defaultUser;
    // NAME=VALUE added to PATH, HOME and LANG=C, the rest of a run's environment.
    std::vector<std::string> environment;
};

// What a submission may hold: more files or bytes than this are refused
// before anything is copied past them.
struct CopyLimits {
    std::size_t files = 1000;
    std::uint64_t bytes = 50ULL << 20;
};

}  // namespace checker::sandbox
