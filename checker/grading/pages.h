// The pages of a grading run, drawn by a layer above grading: grading says
// when each is written and where, the pages say what it shows.
#pragma once

#include <ostream>
#include <vector>

#include "grading/student.h"
#include "judge/session_observer.h"
#include "judge/session_result.h"
#include "report/report.h"

namespace checker {

class Pages {
public:
    virtual ~Pages() = default;
    // Keeps what a page draws of each failed run.
    virtual const SessionObserver& recorder() const = 0;
    // The page of one program's run.
    virtual void runPage(std::ostream& out, const RunContext& context,
                         const std::vector<SessionResult>& results) const = 0;
    // A student's page in class mode, or of a submission that did not run;
    // `classPage` is the link back to the class page, relative to it, and
    // empty for a submission graded alone, which has none.
    virtual void studentPage(std::ostream& out, const StudentResult& student,
                             const std::string& classPage) const = 0;
    // The class page.
    virtual void classPage(std::ostream& out, const std::vector<StudentResult>& students,
                           const std::vector<Session>& sessions) const = 0;
};

}  // namespace checker
