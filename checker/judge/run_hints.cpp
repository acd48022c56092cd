#include "judge/run_hints.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "base/memo.h"

namespace checker {

namespace {

const std::size_t none = std::string::npos;

// Whether one of the session's explanations holds all of `e`'s mistakes, or
// only mistakes of `e`: the same program may have made them.
bool compatible(const Verdict& verdict, const Explanation& e) {
    auto within = [](const std::vector<std::string>& some, const std::vector<std::string>& all) {
        for (const std::string& id : some) {
            if (std::find(all.begin(), all.end(), id) == all.end()) return false;
        }
        return true;
    };
    for (const Explanation& other : verdict.decided.explanations) {
        if (within(other.ids, e.ids) || within(e.ids, other.ids)) return true;
    }
    return false;
}

// Where the model of an explanation departs from a session's reference, once
// for each explanation and session input in the whole process: the students
// of a class with the same mistakes share them. The reference is the one
// made of the session's input (expectedFor), so the key holds the input, the
// figures of the reference that judge a model, and the explanation's key.
Memo<std::size_t> departuresKept(16 << 20);

std::size_t departureOf(const Explanation& e, const Session& session, const Expected& expected) {
    std::string key;
    for (std::size_t number : {std::size_t{expected.strict}, std::size_t{expected.refused},
                               expected.refusedAt, expected.judged, expected.out.size(),
                               static_cast<std::size_t>(expected.status), e.key.size()})
        key += std::to_string(number) + " ";
    key += e.key + session.input;
    return departuresKept.get(key, [&] { return departureFrom(session, expected, e.together); });
}

// The same, once for each explanation and session of one run.
class Departures {
   public:
    Departures(const std::vector<SessionResult>& results, const std::vector<Expected>& expected)
        : results_(results), expected_(expected) {}
    std::size_t of(const Explanation& e, std::size_t t) {
        const auto key = std::make_pair(e.key, t);
        const auto found = known_.find(key);
        if (found != known_.end()) return found->second;
        const std::size_t at = departureOf(e, results_[t].session, expected_[t]);
        known_.emplace(key, at);
        return at;
    }

   private:
    const std::vector<SessionResult>& results_;
    const std::vector<Expected>& expected_;
    std::map<std::pair<std::string, std::size_t>, std::size_t> known_;
};

bool contradicted(const std::vector<SessionResult>& results, std::size_t s,
                  const Explanation& e, Departures& departures) {
    if (!e.modelled) return false;
    for (std::size_t t = 0; t < results.size(); ++t) {
        if (t == s) continue;
        const std::size_t shows = departures.of(e, t);
        if (shows == none) continue;
        // Where the mistakes show, the program must print what they print:
        // both depart from the reference at the same byte, and nothing else
        // explains that session.
        const Verdict& other = results[t].verdict;
        if (compatible(other, e)) continue;
        if (shows != other.decided.departure || !other.decided.explanations.empty()) return true;
    }
    return false;
}

// How many other failed sessions are explained with a mistake of `e`.
std::size_t support(const std::vector<SessionResult>& results, std::size_t s,
                    const std::vector<std::vector<Explanation>>& kept, const Explanation& e) {
    std::size_t count = 0;
    for (std::size_t t = 0; t < results.size(); ++t) {
        if (t == s) continue;
        bool shared = false;
        for (const Explanation& other : kept[t]) {
            for (const std::string& id : e.ids)
                shared = shared || std::find(other.ids.begin(), other.ids.end(), id) != other.ids.end();
        }
        count += shared;
    }
    return count;
}

// Of several explanations of one session, those that explain the most other
// sessions: another session tells them apart.
std::vector<Explanation> bestSupported(const std::vector<SessionResult>& results, std::size_t s,
                                       const std::vector<std::vector<Explanation>>& kept) {
    std::vector<std::size_t> counts;
    for (const Explanation& e : kept[s]) counts.push_back(support(results, s, kept, e));
    if (counts.size() < 2) return kept[s];
    const std::size_t most = *std::max_element(counts.begin(), counts.end());
    std::vector<Explanation> best;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] == most) best.push_back(kept[s][k]);
    }
    return best;
}

// Whether another session names an explanation of these very mistakes.
bool namedElsewhere(const std::vector<std::vector<Explanation>>& kept, std::size_t s,
                    const Explanation& e) {
    for (std::size_t t = 0; t < kept.size(); ++t) {
        for (const Explanation& other : kept[t]) {
            if (t != s && !other.reserve && other.ids == e.ids) return true;
        }
    }
    return false;
}

// The explanations a session names: a reserve that another session names
// takes the place of those it holds; reserves stand in where nothing else is
// left.
std::vector<Explanation> namedOf(const std::vector<std::vector<Explanation>>& kept,
                                 std::size_t s) {
    std::vector<Explanation> named, reserves, promoted;
    for (const Explanation& e : kept[s]) {
        if (!e.reserve)
            named.push_back(e);
        else if (namedElsewhere(kept, s, e))
            promoted.push_back(e);
        else
            reserves.push_back(e);
    }
    if (named.empty() && promoted.empty()) named = reserves;
    for (const Explanation& p : promoted) {
        // The ones it holds go: all their mistakes are among its own.
        auto heldBy = [&](const Explanation& e) {
            return std::all_of(e.ids.begin(), e.ids.end(), [&](const std::string& id) {
                return std::find(p.ids.begin(), p.ids.end(), id) != p.ids.end();
            });
        };
        named.erase(std::remove_if(named.begin(), named.end(), heldBy), named.end());
        named.push_back(p);
    }
    for (Explanation& e : named) e.reserve = false;
    return named;
}

}  // namespace

void settleHints(std::vector<SessionResult>& results, const std::vector<Expected>& expected) {
    Departures departures(results, expected);
    std::vector<std::vector<Explanation>> kept(results.size());
    for (std::size_t s = 0; s < results.size(); ++s) {
        for (const Explanation& e : results[s].verdict.decided.explanations) {
            if (!contradicted(results, s, e, departures)) kept[s].push_back(e);
        }
    }
    for (std::size_t s = 0; s < results.size(); ++s) kept[s] = namedOf(kept, s);
    std::vector<std::vector<Explanation>> best(results.size());
    for (std::size_t s = 0; s < results.size(); ++s) best[s] = bestSupported(results, s, kept);
    for (std::size_t s = 0; s < results.size(); ++s) {
        Verdict& v = results[s].verdict;
        v.decided.explanations = std::move(best[s]);
        const Hint hint = hintOf(v.decided.explanations);
        v.decided.hintId = hint.id;
        v.decided.hint = hint.text;
    }
}

}  // namespace checker
