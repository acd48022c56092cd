// JUnit XML, as CI systems and the report tools of code hosts read it: a
// testsuite per student, a testcase per session.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "grading/student.h"

namespace checker {

// `text` as XML 1.0 character data, fit for an attribute too: & < > " and
// CR, LF and tab as references, and what XML 1.0 cannot hold at all (control
// bytes, bytes that are not UTF-8, U+FFFE and U+FFFF) in the report's
// visible form: \0 for a zero byte, \xNN for the others. xmlText("a<b") is
// "a&lt;b", xmlText("\x01") is "\\x01".
std::string xmlText(const std::string& text);

// The testcase `classname` is the student and `name` the session; wrong
// output is a <failure>, a limit, a crash or a compile error an <error>, its
// text the session's report block (a student who could not be run has one
// testcase, `compiles` or `runs`). `time` in seconds.
void writeJunit(std::ostream& out, const std::vector<StudentResult>& students);

}  // namespace checker
