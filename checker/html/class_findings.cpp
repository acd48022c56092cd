/*
 * Writes two sections of a class page: the mistakes with the students who made them, and the
 * groups of submissions with the same sources. Both are worked out from the results by
 * classMistakes and identicalGroups and only laid out here. The names in both link to ids made by
 * studentRowId, so the students' rows must take their ids from it too. A section with nothing to
 * show is left out, heading included.
 */
#include "html/class_findings.h"

#include "grading/class_mistakes.h"
#include "html/html_text.h"

namespace checker {

namespace {

// Each name linked to its row; with `mistake`, also to the student's first
// block of that mistake.
void writeNames(std::ostream& out, const std::vector<std::string>& names,
                const std::string& mistake = "") {
    for (std::size_t i = 0; i < names.size(); ++i) {
        out << (i ? ", " : "") << "<a href=\"#" << htmlEscaped(studentRowId(names[i])) << "\">"
            << htmlEscaped(names[i]) << "</a>";
        // Groups of identical sources pass no mistake, so their names get the row link alone.
        if (!mistake.empty())
            out << " (<a href=\"" << mistakeLink(names[i], mistake) << "\">its block</a>)";
    }
}

}  // namespace

std::string studentRowId(const std::string& name) {
    // Every name gives one id of its own, of the characters an id may hold.
    return "student-" + idSegment(name);
}

void writeClassFindings(std::ostream& out, const std::vector<StudentResult>& students) {
    const std::vector<ClassMistake> mistakes = classMistakes(students);
    if (!mistakes.empty()) {
        out << "<section class=\"findings\" aria-labelledby=\"mistakes\">\n"
               "<h2 id=\"mistakes\">The class's mistakes</h2>\n<ul>\n";
        for (const ClassMistake& mistake : mistakes) {
            // The count is followed by "student" for 1 and "students" otherwise.
            out << "<li><code>" << htmlEscaped(mistake.id) << "</code>: " << mistake.students.size()
                << " student" << (mistake.students.size() == 1 ? "" : "s") << ": ";
            writeNames(out, mistake.students, mistake.id);
            out << "</li>\n";
        }
        out << "</ul>\n</section>\n";
    }
    const std::vector<std::vector<std::string>> groups = identicalGroups(students);
    // This return ends the whole function, so a section added after this one would be lost for a
    // class without identical sources.
    if (groups.empty()) return;
    out << "<section class=\"findings\" aria-labelledby=\"identical\">\n"
           "<h2 id=\"identical\">Identical sources</h2>\n<p>These submissions have the same "
           "sources once comments and whitespace are taken out. That is worth a look, and no "
           "verdict: a starting file handed out, or a short exercise, gives the same program "
           "honestly.</p>\n<ul>\n";
    for (const std::vector<std::string>& group : groups) {
        out << "<li>";
        writeNames(out, group);
        out << "</li>\n";
    }
    out << "</ul>\n</section>\n";
}

}  // namespace checker
