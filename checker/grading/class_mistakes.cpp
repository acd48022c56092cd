/*
 * Condenses the graded students into two lists for the whole class: each mistake with those who
 * make it, and groups with equal sourcesHash. Both functions walk the students once with a map
 * from a key to an index in a vector, so the vector keeps first-seen order while the map finds the
 * entry.
 */
#include "grading/class_mistakes.h"

#include <algorithm>
#include <map>

namespace checker {

std::vector<std::string> mistakesIn(const std::string& mistake) {
    // "a|b" says one of them, not which: it stays whole.
    if (mistake.find('|') != std::string::npos) return {mistake};
    std::vector<std::string> ids;
    for (std::size_t at = 0;;) {
        const std::size_t plus = mistake.find('+', at);
        // At the last part plus is npos, and a length of npos - at still reaches past the end, so
        // substr takes the rest: "a+b" gives "a" from 0, then "b" from 2.
        ids.push_back(mistake.substr(at, plus - at));
        if (plus == std::string::npos) return ids;
        at = plus + 1;
    }
}

std::vector<ClassMistake> classMistakes(const std::vector<StudentResult>& students) {
    std::vector<ClassMistake> mistakes;
    std::map<std::string, std::size_t> at;
    for (const StudentResult& student : students) {
        // Gathered for one student first, so that "a" and "a+b" together count that student once
        // under a.
        std::vector<std::string> ids;
        for (const std::string& mistake : student.mistakes) {
            for (const std::string& id : mistakesIn(mistake))
                if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
        for (const std::string& id : ids) {
            // emplace leaves an id already there alone, so found.first->second is the right index
            // either way; a new id gets the index its push_back is about to fill.
            const auto found = at.emplace(id, mistakes.size());
            if (found.second) mistakes.push_back({id, {}});
            mistakes[found.first->second].students.push_back(student.name);
        }
    }
    std::stable_sort(mistakes.begin(), mistakes.end(),
                     [](const ClassMistake& a, const ClassMistake& b) {
                         if (a.students.size() != b.students.size())
                             return a.students.size() > b.students.size();
                         return a.id < b.id;
                     });
    return mistakes;
}

std::vector<std::vector<std::string>> identicalGroups(const std::vector<StudentResult>& students) {
    std::vector<std::vector<std::string>> groups;
    std::map<std::string, std::size_t> at;
    for (const StudentResult& student : students) {
        if (student.sourcesHash.empty()) continue;
        const auto found = at.emplace(student.sourcesHash, groups.size());
        if (found.second) groups.emplace_back();
        groups[found.first->second].push_back(student.name);
    }
    // Groups of one go only now, since the map's indices point into the vector while it is being
    // filled.
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [](const std::vector<std::string>& g) { return g.size() < 2; }),
                 groups.end());
    return groups;
}

}  // namespace checker
