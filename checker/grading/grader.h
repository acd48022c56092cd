// Grades several submissions on one pool of workers: building a submission
// is one task, and each session of a built one is another, so that a class
// keeps every worker busy whether its time goes to compiles or to runs.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "grading/setup.h"
#include "grading/student.h"

namespace checker {

struct Entry {
    std::string name;               // the student
    std::string path;               // the submission: a folder, a source or an executable
    std::vector<std::string> args;  // given to the program after its name
    // Where the submission may lead when it is a link (the class folder);
    // empty: it is followed, as the user named it.
    std::string within = "";
};

// Builds and runs every entry on `grading.jobs` workers and returns one
// result per entry, in the order given whatever the number of workers.
// Builds go first: they keep every processor busy, where a session mostly
// waits for its program; the sessions follow in student order. `done` is
// called once per student, in the order given, as soon as it and all before
// it are graded; one call at a time. Where `progress` is given, a line on it
// is rewritten in place: students done of all, elapsed time, the student
// whose build started last; it is cleared before each call of `done` and at
// the end.
std::vector<StudentResult> gradeAll(const Grading& grading, const std::vector<Entry>& entries,
                                    const std::function<void(const StudentResult&)>& done,
                                    std::ostream* progress);

}  // namespace checker
