// A submission copied into a private folder before it is built or run, so
// that the compiler and the program see the copy alone and nothing a link
// in it points at.
#pragma once

#include <string>

#include "run/limits.h"

namespace checker {

// Copies the submission `path` (a file or a folder) into `into`, an existing
// folder, as `into`/`name`, and sets `copied` to that path. Links are never
// followed out: one inside a folder that leads to a file of the same
// submission is copied as that file's bytes; one that leads outside it, to a
// folder, nowhere, or round in a loop is refused by name, as are devices,
// FIFOs and sockets. Entries whose name starts with a dot are left out.
// `path` itself is followed where `within` is empty (the user named it);
// else, when it is a link, it must lead to a file or folder inside `within`.
// False, with `why` one sentence that names the entry, when the submission
// is refused or holds more than `limits` allows; the copy is then partial.
bool copySubmission(const std::string& path, const std::string& within, const std::string& into,
                    const std::string& name, const CopyLimits& limits, std::string& copied,
                    std::string& why);

}  // namespace checker
