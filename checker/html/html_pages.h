// The HTML pages as grading writes them.
#pragma once

#include "grading/pages.h"
#include "html/html_report.h"
#include "html/page_detail.h"

namespace checker {

// Joins the Pages interface to the functions that write HTML: three of its calls are handed on
// unchanged to writeRunPage, writeStudentPage and writeClassPage. recorder() returns a reference
// to a member, so this object must outlive whoever keeps that reference.
class HtmlPages : public Pages {
public:
    const SessionObserver& recorder() const override { return recorder_; }
    void runPage(std::ostream& out, const RunContext& context,
                 const std::vector<SessionResult>& results) const override {
        writeRunPage(out, context, results);
    }
    void studentPage(std::ostream& out, const StudentResult& student,
                     const std::string& classPage) const override {
        writeStudentPage(out, student, classPage);
    }
    void classPage(std::ostream& out, const std::vector<StudentResult>& students,
                   const std::vector<Session>& sessions) const override {
        writeClassPage(out, students, sessions);
    }

private:
    PageRecorder recorder_;
};

}  // namespace checker
