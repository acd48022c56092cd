// Every fixed text of the dialogue, in one place: the program writes them and
// the practice checker explains differences against them.
#pragma once

#include <string_view>

namespace text {

inline constexpr std::string_view banner = "Hash Table - Linear Probing (Practice - solved)\n";
inline constexpr std::string_view sizePrompt = "Enter an INTEGER SIZE for your hash table (M): ";
inline constexpr std::string_view sizeAccepted =
    "Your hash function will create values from zero to ";
// Begins with a line end of its own, which leaves an empty line before it.
inline constexpr std::string_view keyPrompt = "\nEnter a key word to insert: ";
inline constexpr std::string_view hashedTo = "Your key word hashed to ";
inline constexpr std::string_view collision = "COLLISION - ";
inline constexpr std::string_view collidesWith = " collides with ";
// The probe trace: probeBefore, the collision number, probeSlope, the slope,
// probeAfter. "slobe" is the program's own spelling.
inline constexpr std::string_view probeBefore = "probing after collision ";
inline constexpr std::string_view probeSlope = " with slobe = ";
inline constexpr std::string_view probeAfter = "...";
inline constexpr std::string_view probeBoundReached = "Abort infinite loop in hash table";
// Follows every key of the listing, the last and the empty ones too.
inline constexpr std::string_view keySeparator = ", ";
inline constexpr std::string_view loadFactor = "Table load factor = ";

}  // namespace text
