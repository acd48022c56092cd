#include "points.h"

#include <fnmatch.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

bool matches(const std::string& pattern, const std::string& name) {
    return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

}  // namespace

double Points::of(const std::string& name) const {
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
        if (matches(rule->pattern, name)) return rule->points;
    }
    return 1;
}

bool readPoints(std::istream& in, const std::string& file, Points& points, std::string& error) {
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string name, value, extra;
        if (!(fields >> name)) continue;
        const std::string where = file + ":" + std::to_string(number) + ": ";
        if (!(fields >> value) || (fields >> extra)) {
            error = where + "expected a session name (or pattern) and its points, as in \"" + name +
                    " 2\"";
            return false;
        }
        char* end = nullptr;
        errno = 0;
        const double worth = std::strtod(value.c_str(), &end);
        if (*end != '\0' || errno != 0 || !std::isfinite(worth) || worth < 0) {
            error =
                where + "the points of " + name + " must be a number of 0 or more, not " + value;
            return false;
        }
        points.rules.push_back({name, worth, number});
    }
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
