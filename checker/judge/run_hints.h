// The hints of a whole run: a mistake that explains one session but would
// print something else in another is not given as the explanation of either.
#pragma once

#include <vector>

#include "judge/reference.h"
#include "judge/session_result.h"

namespace checker {

// Drops from each session's explanations those that another session
// contradicts: where the mistake's model departs from the reference, that
// session is not explained with it, and the program departs elsewhere or is
// explained otherwise. Of the explanations left to a session, those that
// explain the most other sessions stay. Sessions left without one are shown
// with their statement.
// `expected[k]` is the reference of `results[k]`.
void settleHints(std::vector<SessionResult>& results, const std::vector<Expected>& expected);

}  // namespace checker
