// Everything a checker makes on the host (the staged /etc, files staged for
// a sandbox, the submissions' build folders) lies in one folder of its own,
// TMPDIR/hashtable-check.PID.XXXXXX (TMPDIR, or /tmp), removed when the
// checker ends. A checker killed outright cannot remove it: the next one
// that makes its own removes every such folder whose owner is gone.
#pragma once

#include <string>

namespace checker::sandbox {

// The folder, made at the first call (mode 0711: a sandbox's user may pass
// through it to what is made its own); empty where it could not be made.
const std::string& hostFolder();

// A new folder in it whose name starts with `prefix`, of mode 0700; empty
// where it could not be made.
std::string makeHostFolder(const std::string& prefix);

// Removes the folder at `path` and everything in it, not following links,
// folders a run made unreadable included.
void removeHostTree(const std::string& path);

}  // namespace checker::sandbox
