// The checker's report: one line per session, the explanation of every
// failure, and the same as JSON for graders.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "reference.h"
#include "verdict.h"

struct SessionResult {
    Session session;
    Verdict verdict;
};

// `command` is the candidate's command line and `checker` the checker's own
// name, both quoted for a shell, for the commands that rerun a session.
void writeReport(std::ostream& out, const std::string& command, const std::string& checker,
                 const std::vector<SessionResult>& results);
void writeJson(std::ostream& out, const std::string& program,
               const std::vector<SessionResult>& results);

// `word` quoted for a POSIX shell.
std::string shellQuoted(const std::string& word);
