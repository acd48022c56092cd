#include "html/class_findings.h"

#include "grading/class_mistakes.h"
#include "html/html_text.h"
#include "judge/hints.h"
#include "judge/statement.h"

namespace checker {

namespace {

// What the student's first session of `mistake` says differs, where no
// known mistake reproduces it; empty where it says nothing.
std::string statementOf(const std::vector<StudentResult>& students, const std::string& name,
                        const std::string& mistake) {
    for (const StudentResult& s : students) {
        if (s.name != name) continue;
        for (const SessionResult& r : s.results)
            if (mistakeOf(r.verdict) == mistake && r.verdict.decided.hintId.empty())
                return r.verdict.decided.statement;
    }
    return "";
}

// Each name linked to its row; with `mistake`, also to the student's first
// block of that mistake, and where `students` are given, what that block
// says differs.
void writeNames(std::ostream& out, const std::vector<std::string>& names,
                const std::string& mistake = "",
                const std::vector<StudentResult>* students = nullptr) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        out << (i ? ", " : "") << "<a href=\"#" << htmlEscaped(studentRowId(names[i])) << "\">"
            << htmlEscaped(names[i]) << "</a>";
        if (mistake.empty()) continue;
        out << " (<a href=\"" << mistakeLink(names[i], mistake) << "\">its block</a>";
        const std::string statement =
            students ? statementOf(*students, names[i], mistake) : std::string();
        if (!statement.empty()) out << ": " << htmlEscaped(statement);
        out << ")";
    }
}

// A mistake id that is a kind of line, or what the alignment states: a
// difference no known mistake reproduces, which may be a different one for
// each student.
std::optional<LineKind> lineKindOf(const std::string& id) {
    const std::optional<LineKind> kind = lineKindNamed(id);
    if (kind == LineKind::none) return std::nullopt;
    return kind;
}
bool saysWhatDiffers(const std::string& id) {
    return lineKindOf(id) || !statementMeaning(id).empty();
}

// What an outcome counted as a class's mistake means; empty for a pass.
std::string outcomeMeaning(Outcome outcome) {
    switch (outcome) {
        case Outcome::timeLimit:
            return "a session stopped at its time limit: a loop, or a wait";
        case Outcome::crashed:
            return "a session ended by a signal, or with a failing exit status";
        case Outcome::outputLimit:
            return "a session wrote more than its output limit";
        case Outcome::wrongOutput:
            return "a session's output differs where no kind of line is known";
        case Outcome::passed:
            break;
    }
    return "";
}

// A hint id's own meaning, or empty.
std::string hintMeaning(const std::string& id) {
    for (const HintId& hint : hintIds())
        if (id == hint.id) return hint.meaning;
    return "";
}

}  // namespace

std::string mistakeMeaning(const std::string& id) {
    if (const std::string own = hintMeaning(id); !own.empty()) return htmlEscaped(own);
    for (const char* join : {"+", "|"}) {
        const std::size_t at = id.find(join);
        if (at == std::string::npos) continue;
        const std::string a = hintMeaning(id.substr(0, at)), b = hintMeaning(id.substr(at + 1));
        if (a.empty() || b.empty()) break;
        return htmlEscaped(std::string(*join == '+' ? "both: " : "either: ") + a +
                           (*join == '+' ? "; and " : "; or ") + b);
    }
    if (const std::string stated = statementMeaning(id); !stated.empty())
        return htmlEscaped(stated) + "; no known mistake reproduces it, and what differs is "
                                     "given for each student";
    if (const std::optional<Outcome> outcome = outcomeNamed(id)) return outcomeMeaning(*outcome);
    if (const std::optional<LineKind> kind = lineKindOf(id))
        return std::string("a session differs first in ") + lineKindWords(*kind) +
               " and no known mistake reproduces it; what differs is given for each student "
               "(these may be different mistakes)";
    return "";
}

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
            const std::string meaning = mistakeMeaning(mistake.id);
            out << "<li id=\"legend-" << idSegment(mistake.id) << "\"><code>"
                << htmlEscaped(mistake.id) << "</code>" << (meaning.empty() ? "" : ": " + meaning)
                << (meaning.empty() || meaning.back() == '.' ? " " : ". ") << "<strong>" << mistake.students.size() << " student"
                << (mistake.students.size() == 1 ? "" : "s") << "</strong>: ";
            writeNames(out, mistake.students, mistake.id,
                       saysWhatDiffers(mistake.id) ? &students : nullptr);
            out << "</li>\n";
        }
        out << "</ul>\n</section>\n";
    }
    const std::vector<std::vector<std::string>> groups = identicalGroups(students);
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
