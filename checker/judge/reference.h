// The reference: the dialogue itself, run in-process on a session's input.
#pragma once

#include "run/expected.h"

namespace checker {

// Runs the reference dialogue in-process on the session's input.
Expected expectedFor(const Session& session, bool strict);

}  // namespace checker
