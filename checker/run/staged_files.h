// The files a sandbox binds that its user could not reach on the host (a
// program under /root, a class in a folder of mode 0700, where the checker
// runs as root and the program as another user): copied into a folder of
// their own that it can reach, and bound from there at their own paths.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace checker::sandbox {

class StagedFiles {
   public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();

    // Fills `sources` with the host path to bind at each of `paths`: the
    // path itself where `uid` and `gid` can reach it, else a copy of its
    // regular file (or, with `linkFirst`, a hard link to it where the two
    // are on one file system). False, with `error` set, where a copy fails.
    bool stage(const std::vector<std::string>& paths, uid_t uid, gid_t gid,
               std::vector<std::string>& sources, std::string& error, bool linkFirst = false);

   private:
    std::string folder_;              // made at the first copy, removed with this
    std::vector<std::string> files_;  // the copies in it
};

// True where `uid` and `gid` can search every folder on the way to `path`
// and read `path` itself.
bool reachableFor(const std::string& path, uid_t uid, gid_t gid);

}  // namespace checker::sandbox
