// The part of the host's /etc that a sandbox shows, copied once into a folder
// of the checker's own, so that each run binds that one folder at /etc where
// it bound each entry on its own: every bind is a mount, and the kernel makes
// the mounts of all the runs under way one after another.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace checker::sandbox {

class StagedEtc {
   public:
    StagedEtc() = default;
    StagedEtc(const StagedEtc&) = delete;
    StagedEtc& operator=(const StagedEtc&) = delete;
    ~StagedEtc();

    // Copies each of `names` that /etc holds (files, folders and links as
    // they are, with their modes and, as root, their owners) into a new
    // private folder, and writes each of `files` (a name and its bytes)
    // there, readable by all. False, with nothing left behind, where a copy
    // fails or the copies pass a few MiB.
    bool make(const std::vector<std::string>& names,
              const std::vector<std::pair<std::string, std::string>>& files);
    // The folder; empty until make() succeeded.
    const std::string& folder() const { return folder_; }

   private:
    std::string folder_;
};

}  // namespace checker::sandbox
