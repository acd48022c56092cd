// Hints that name a classic mistake, each given only where the model of the
// dialogue with that mistake (or with it and one other) prints the program's
// whole judged transcript of the session, byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "judge/first_difference.h"
#include "judge/transcript.h"
#include "model_mistakes.h"
#include "run/expected.h"

namespace checker {

struct Hint {
    std::string id;  // stable: signed_remainder; "a+b" for two together; "a|b" for either
    std::string text;
};

// One way to explain a session: one mistake, or two made together.
struct Explanation {
    std::vector<std::string> ids;  // in the table's order
    model::Mistakes together;      // the model's switches for all of them
    bool modelled = true;          // false for a mistake the model cannot make
    std::string key;               // the same for the same switches
    // A pair whose second mistake does not change this session's transcript:
    // named only where the first one alone is contradicted elsewhere.
    bool reserve = false;
};

// Every mistake of the table, and pair of them, whose model prints the
// transcript's whole judged part; `difference` is where it first departs from
// the reference, at byte `at`. Empty when none does. Reserves come last.
std::vector<Explanation> explanationsFor(const Session& session, const Expected& expected,
                                         const Transcript& transcript, std::size_t at,
                                         const FirstDifference& difference);

// The ids of those explanations ("a+b" for two together) for one session and
// one program's whole output: what a shrunk input must keep.
std::vector<std::string> hintIdsFor(const Session& session, const std::string& output,
                                    bool strict = false);

// Where the model with `mistakes` first departs from the reference's judged
// transcript of the session; npos where it prints all of it.
std::size_t departureFrom(const Session& session, const Expected& expected,
                          const model::Mistakes& mistakes);

// The hint that names the explanations together, reserves left out; empty
// for none.
Hint hintOf(const std::vector<Explanation>& explanations);

// The hint for a program whose transcript is right once its input is given
// at once: its prompts are not on its output when it reads.
Hint notFlushedHint();
// The hint for one that is right at once and whose prompt is on its output,
// but that goes on only once the next line is typed: it reads ahead.
Hint readsAheadHint();

// Every hint id with what it means, in the table's order.
struct HintId {
    const char* id;
    const char* meaning;
};
const std::vector<HintId>& hintIds();

}  // namespace checker
