// What each session is worth: 1 point unless a points file says otherwise.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "reference.h"

struct PointsRule {
    std::string pattern;  // a session name or a shell pattern (fnmatch)
    double points = 1;
    std::size_t line = 0;  // where it was read, for messages
};

struct Points {
    std::vector<PointsRule> rules;  // in file order: a later rule wins
    // The points of the session named `name`: the last rule that matches it,
    // 1 where none does. points.of("one_bucket") with no rules is 1.
    double of(const std::string& name) const;
};

// Reads lines `NAME POINTS` (POINTS a number of 0 or more), `#` comments and
// blank lines. False, with `error` naming the line ("points.txt:3: ..."),
// on a line of another shape; `file` only names the source in messages.
bool readPoints(std::istream& in, const std::string& file, Points& points, std::string& error);

// The first rule that matches none of `sessions` (a name mistyped would
// otherwise give its points to nobody), as an error; empty when every rule
// matches a session.
std::string unmatchedRule(const Points& points, const std::string& file,
                          const std::vector<Session>& sessions);
