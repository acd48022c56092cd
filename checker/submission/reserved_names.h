// The names hashtable-check keeps for itself: a submission that holds one
// is refused with the reason, never left out without a word.
#pragma once

namespace checker {

// The file that marks a folder as a class's results (--out).
inline constexpr const char* markerName = ".hashtable-check-results";
// The lock a class run holds on its --out while it writes there.
inline constexpr const char* lockName = ".hashtable-check-lock";

}  // namespace checker
