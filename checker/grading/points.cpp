/*
 * Reads the points file into an ordered list of rules and answers from it what a session is worth
 * and who may see it. readPoints appends rules in file order, and both lookups walk that list
 * backwards, so a general pattern belongs before its exceptions. unmatchedRule is a separate check
 * for after reading, as it needs the sessions.
 */
#include "grading/points.h"

#include <fnmatch.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace checker {

namespace {

// With no flags, `*` also matches a slash or a leading dot. An error from fnmatch counts as no
// match.
bool matches(const std::string& pattern, const std::string& name) {
    return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

// What Gradescope's results.json accepts as a test's visibility.
const char* const visibilities[] = {"visible", "hidden", "after_due_date", "after_published"};

bool isVisibility(const std::string& word) {
    for (const char* known : visibilities) {
        if (word == known) return true;
    }
    return false;
}

}  // namespace

// With "* 1" and then "big_* 3", big_table is worth 3; with the two lines swapped it is worth 1.
double Points::of(const std::string& name) const {
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
        if (matches(rule->pattern, name)) return rule->points;
    }
    return 1;
}

std::string Points::visibilityOf(const std::string& name) const {
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
        // A rule silent on visibility is passed over, not taken as visible: after "* 1 hidden" and
        // "a 5", session a is worth 5 and stays hidden.
        if (!rule->visibility.empty() && matches(rule->pattern, name)) return rule->visibility;
    }
    return "visible";
}

bool readPoints(std::istream& in, const std::string& file, Points& points, std::string& error) {
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        // An editor's byte order mark is no part of the first name.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string name, value, visibility, extra;
        if (!(fields >> name)) continue;
        const std::string where = file + ":" + std::to_string(number) + ": ";
        // A missing third word is no error and leaves `visibility` empty; a fourth word is
        // refused.
        if (!(fields >> value) || (fields >> visibility && fields >> extra)) {
            error = where + "expected a session name (or pattern), its points and perhaps " +
                    "its visibility, as in \"" + name + " 2\" or \"" + name + " 2 hidden\"";
            return false;
        }
        if (!visibility.empty() && !isVisibility(visibility)) {
            error = where + "the visibility of " + name +
                    " must be visible, hidden, after_due_date or after_published, not " +
                    visibility;
            return false;
        }
        char* end = nullptr;
        // strtod sets errno on a range error but never clears it, so an older value would refuse a
        // good number.
        errno = 0;
        const double worth = std::strtod(value.c_str(), &end);
        // "2x" stops before its end, and "nan" and "inf" parse in full, hence the isfinite test.
        // mostPoints itself is refused.
        if (*end != '\0' || errno != 0 || !std::isfinite(worth) || worth < 0 ||
            worth >= mostPoints) {
            char most[32];
            std::snprintf(most, sizeof most, "%.0f", mostPoints);
            error = where + "the points of " + name + " must be a number from 0 up to below " +
                    most + ", not " + value;
            return false;
        }
        points.rules.push_back({name, worth, visibility, number});
    }
    // getline ends the loop alike at the end of the file and on a failed read; bad() tells them
    // apart.
    if (in.bad()) {
        error = "cannot read " + file;
        return false;
    }
    return true;
}

std::string unmatchedRule(const Points& points, const std::string& file,
                          const std::vector<Session>& sessions) {
    for (const PointsRule& rule : points.rules) {
        bool used = false;
        for (const Session& session : sessions) used = used || matches(rule.pattern, session.name);
        if (!used)
            return file + ":" + std::to_string(rule.line) + ": no session is named " + rule.pattern;
    }
    return "";
}

}  // namespace checker
