// The sessions a candidate is run on: the built-in battery, then a teacher's own.
#pragma once

#include <string>
#include <vector>

#include "judge/reference.h"

namespace checker {

// The built-in battery, each session named after the behaviour it shows. In
// strict mode it also holds sessions whose outcome the exercise leaves open;
// `longSessions` adds the session of hundreds of MB.
std::vector<Session> builtInSessions(bool strict, bool longSessions = false);

// A built-in session as --input-of list names it.
struct SessionAbout {
    std::string name;
    std::string about;  // what it tries, in a line
    std::string only;   // the option it runs with ("--strict", "--long"); empty: always
};
std::vector<SessionAbout> builtInSessionList();

// Every DIR/*.in, by name, each a session named after its file. False, with
// `error` set, when the folder or a file cannot be read.
bool sessionsFrom(const std::string& dir, std::vector<Session>& sessions, std::string& error);

}  // namespace checker
