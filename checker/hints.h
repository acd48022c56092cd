// Hints that name a classic mistake, each given only where the program's
// output is exactly what that mistake prints.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "candidate.h"
#include "reference.h"

struct Hint {
    std::string id;  // stable, for reports and class summaries: signed_remainder, ...
    std::string text;
};

// Every hint id with what it means, in the order they are tried.
struct HintId {
    const char* id;
    const char* meaning;
};
const std::vector<HintId>& hintIds();

// The hint for a run whose output first differs from the reference at byte
// `at`, in the line that starts at `lineStart`; empty when no mistake
// explains it exactly.
Hint hintFor(const Session& session, const Expected& expected, const Run& run, std::size_t at,
             std::size_t lineStart);

// The hint for a program whose transcript is right once its input is given
// at once: its prompts are not on its output when it reads.
Hint notFlushedHint();
