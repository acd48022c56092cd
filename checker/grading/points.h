// What each session is worth, 1 point unless a points file says otherwise,
// and who sees its result on Gradescope.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "judge/reference.h"

namespace checker {

struct PointsRule {
    std::string pattern;  // a session name or a shell pattern (fnmatch)
    double points = 1;
    std::string visibility;  // visible, hidden, after_due_date, after_published; empty: not said
    std::size_t line = 0;    // where it was read, for messages
};

// Points of one session above this are a typing slip, and a sum of them
// must stay a finite number in every file that holds it.
const double mostPoints = 1e9;

struct Points {
    std::vector<PointsRule> rules;  // in file order: a later rule wins
    // The points of the session named `name`: the last rule that matches it,
    // 1 where none does. points.of("one_bucket") with no rules is 1.
    double of(const std::string& name) const;
    // Gradescope's visibility of the session named `name`: that of the last
    // rule that matches it and names one, "visible" where none does.
    std::string visibilityOf(const std::string& name) const;
};

// Reads lines `NAME POINTS [VISIBILITY]` (POINTS a number from 0 up to below
// mostPoints; VISIBILITY visible, hidden, after_due_date or after_published),
// `#` comments and blank lines; a UTF-8 byte order mark at the start is
// skipped. False, with `error` naming the line ("points.txt:3: ..."), on a
// line of another shape; `file` only names the source in messages.
bool readPoints(std::istream& in, const std::string& file, Points& points, std::string& error);

// The first rule that matches none of `sessions` (a name mistyped would
// otherwise give its points to nobody), as an error; empty when every rule
// matches a session.
std::string unmatchedRule(const Points& points, const std::string& file,
                          const std::vector<Session>& sessions);

}  // namespace checker
