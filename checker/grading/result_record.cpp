/*
 * Saves a student's graded result and reads it back, so that it can be used again without a new
 * grading. A value is stored as a tag, its length in bytes and the bytes, so it may hold line ends
 * or anything else. Reader takes fields strictly in order and does not search for a tag, so
 * writeRecord and readRecord, and likewise writeVerdict and readVerdict, must change together.
 * sessionsKey and gradingKey hash what a result depends on, and readRecord compares them before it
 * uses the rest. Scores are not stored but worked out anew from the verdicts.
 */
#include "grading/result_record.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "run/limit_table.h"
#include "submission/submission_hash.h"

namespace checker {

namespace {

// The first line: which layout follows.
const char* const recordStart = "hashtable-check result 2";

// field(out, "hint_id", "ab") writes "hint_id 2", then "ab", each on a line of its own. The length
// leaves out the closing line end.
void field(std::ostream& out, const char* tag, const std::string& bytes) {
    out << tag << ' ' << bytes.size() << '\n' << bytes << '\n';
}

// 17 significant digits are enough for strtod to give back exactly the same double.
std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The count comes first under the list's own tag, then one "item" field per entry; Reader::list
// relies on this.
void fields(std::ostream& out, const char* tag, const std::vector<std::string>& list) {
    field(out, tag, std::to_string(list.size()));
    for (const std::string& item : list) field(out, "item", item);
}

// Reads the fields back in the order written; any difference makes it fail
// for good, and the record is then as good as none.
struct Reader {
    std::istream& in;
    bool good = true;
    // After a failure nothing more is read and each call returns an empty string. Callers can
    // therefore read a run of fields and test `good` once, before they trust the values.
    std::string next(const char* tag) {
        std::string head;
        if (!good || !std::getline(in, head) || head.compare(0, head.find(' '), tag) != 0 ||
            head.find(' ') == std::string::npos)
            return good = false, "";
        char* end = nullptr;
        const unsigned long long size = std::strtoull(head.c_str() + head.find(' ') + 1, &end, 10);
        // A length beyond 1 GiB, or one followed by other text, is refused before memory is set
        // aside, so a damaged head line cannot ask for a huge string.
        if (*end != '\0' || size > (1ULL << 30)) return good = false, "";
        std::string bytes(static_cast<std::size_t>(size), '\0');
        if (size > 0 && !in.read(&bytes[0], static_cast<std::streamsize>(size))) good = false;
        // The line end after the bytes has to be exactly where the length puts it, which exposes a
        // wrong length.
        if (in.get() != '\n') good = false;
        return good ? bytes : "";
    }
    // After a failed read this gives 0, as strtod does for empty text; `good` tells that from a
    // stored 0.
    double real(const char* tag) { return std::strtod(next(tag).c_str(), nullptr); }
    std::size_t whole(const char* tag) {
        return static_cast<std::size_t>(std::strtoull(next(tag).c_str(), nullptr, 10));
    }
    std::vector<std::string> list(const char* tag) {
        // The cap bounds the memory that a damaged count can claim. A count of 2000000 reads
        // 1048576 items; if more items follow, the caller's next tag does not match "item" and the
        // record fails.
        std::vector<std::string> items(std::min<std::size_t>(whole(tag), 1 << 20));
        for (std::string& item : items) item = next("item");
        return items;
    }
};

// The outcome is stored as its number, so reordering Outcome changes the meaning of stored
// records. When the fields change, change recordStart too, and older records are turned away at
// their first line.
void writeVerdict(std::ostream& out, const Verdict& v) {
    field(out, "outcome", std::to_string(static_cast<int>(v.outcome)));
    field(out, "line", std::to_string(v.shown.line));
    field(out, "expected", v.shown.expected);
    field(out, "got", v.shown.got);
    field(out, "caret", std::to_string(v.shown.caret));
    field(out, "hint", v.decided.hint);
    field(out, "note", v.decided.note);
    field(out, "hint_id", v.decided.hintId);
    field(out, "explanations", std::to_string(v.decided.explanations.size()));
    for (const Explanation& e : v.decided.explanations) {
        fields(out, "ids", e.ids);
        field(out, "modelled", e.modelled ? "1" : "0");
        field(out, "key", e.key);
        field(out, "reserve", e.reserve ? "1" : "0");
    }
    field(out, "statement", v.decided.statement);
    field(out, "statement_key", v.decided.statementKey);
    field(out, "line_kind", lineKindName(v.decided.lineKind));
    // npos, which stands for no departure, is written as "-" and not as a huge number that depends
    // on the width of size_t.
    field(out, "departure",
          v.decided.departure == std::string::npos ? "-" : std::to_string(v.decided.departure));
    fields(out, "typed", v.shown.typed);
    fields(out, "typed_raw", v.shown.typedRaw);
    field(out, "expected_line", v.shown.expectedLine);
    field(out, "got_line", v.shown.gotLine);
    field(out, "column", std::to_string(v.shown.column));
    field(out, "errors", v.measured.errors);
    field(out, "errors_cut", v.measured.errorsCut ? "1" : "0");
    field(out, "only_when_typed", v.decided.onlyWhenTyped ? "1" : "0");
    field(out, "ending", v.shown.ending);
    field(out, "cpu", number(v.measured.cpuSeconds));
    field(out, "wall", number(v.measured.wallSeconds));
    field(out, "cpu_budget", number(v.measured.cpuBudget));
}

void readVerdict(Reader& in, Verdict& v) {
    const std::size_t outcome = in.whole("outcome");
    // Treats outputLimit as the highest outcome; one added above it would be refused until this
    // bound moves. The cast below still takes place, but readRecord rejects the record because
    // `good` is false.
    if (outcome > static_cast<std::size_t>(Outcome::outputLimit)) in.good = false;
    v.outcome = static_cast<Outcome>(outcome);
    v.shown.line = in.whole("line");
    v.shown.expected = in.next("expected");
    v.shown.got = in.next("got");
    v.shown.caret = in.whole("caret");
    v.decided.hint = in.next("hint");
    v.decided.note = in.next("note");
    v.decided.hintId = in.next("hint_id");
    // Capped at 1024 entries for the same reason as in Reader::list; further ones make the
    // "statement" tag mismatch.
    v.decided.explanations.assign(std::min<std::size_t>(in.whole("explanations"), 1 << 10), {});
    for (Explanation& e : v.decided.explanations) {
        e.ids = in.list("ids");
        e.modelled = in.next("modelled") == "1";
        e.key = in.next("key");
        e.reserve = in.next("reserve") == "1";
    }
    v.decided.statement = in.next("statement");
    v.decided.statementKey = in.next("statement_key");
    // The kind is stored by name, and a name that lineKindNamed does not know spoils the whole
    // record.
    if (const auto kind = lineKindNamed(in.next("line_kind")))
        v.decided.lineKind = *kind;
    else
        in.good = false;
    const std::string departure = in.next("departure");
    v.decided.departure =
        departure == "-" ? std::string::npos
                         : static_cast<std::size_t>(std::strtoull(departure.c_str(), nullptr, 10));
    v.shown.typed = in.list("typed");
    v.shown.typedRaw = in.list("typed_raw");
    v.shown.expectedLine = in.next("expected_line");
    v.shown.gotLine = in.next("got_line");
    v.shown.column = in.whole("column");
    v.measured.errors = in.next("errors");
    v.measured.errorsCut = in.next("errors_cut") == "1";
    v.decided.onlyWhenTyped = in.next("only_when_typed") == "1";
    v.shown.ending = in.next("ending");
    v.measured.cpuSeconds = in.real("cpu");
    v.measured.wallSeconds = in.real("wall");
    v.measured.cpuBudget = in.real("cpu_budget");
}

}  // namespace

const char* const recordName = "result.record";

// The lengths keep names and inputs apart: name "ab" with input "c" gives "2:ab1:c", name "a" with
// input "bc" gives "1:a2:bc". Without them both would be "abc". The order of the sessions counts
// as well, and a new program version changes the key.
std::string sessionsKey(const Grading& grading) {
    std::string text = std::string(HASHTABLE_VERSION) + "\n";
    for (const Session& session : grading.sessions)
        text += std::to_string(session.name.size()) + ":" + session.name +
                std::to_string(session.input.size()) + ":" + session.input;
    return textHash(text);
}

// Points are left out on purpose of the key's text: readRecord scores again with the current ones,
// so a changed points file needs no new grading.
std::string gradingKey(const Grading& grading) {
    // Each limit where its row places it: one that no option sets is the
    // same for every run of this version, which the sessions' key holds.
    const Limits& limits = grading.check.limits;
    const std::size_t sessions = grading.sessions.size();
    std::string text = sessionsKey(grading) + "\n" + (grading.options.strict ? "strict\n" : "\n") +
                       keyLines(limits, KeyPlace::run, sessions) +
                       (grading.context.sandboxed ? grading.context.limitsLine : "") + "\n" +
                       keyLines(limits, KeyPlace::student, sessions) + grading.options.entry +
                       "\n" + keyLines(limits, KeyPlace::build, sessions);
    for (const std::string& variable : grading.check.run.environment) text += variable + "\n";
    // These can change which compiler runs and with what flags. An unset variable and an empty one
    // give the same text, "CC=" for instance.
    for (const char* variable : {"CXX", "CXXFLAGS", "CC", "CFLAGS", "PATH"}) {
        const char* value = std::getenv(variable);
        text += std::string(variable) + "=" + (value != nullptr ? value : "") + "\n";
    }
    // A record holds no smallest inputs: where they are asked for, every
    // student is graded again. Without them the key stays what it was.
    if (grading.shrink) text += "shrink " + keyLines(limits, KeyPlace::shrinking, sessions);
    return textHash(text);
}

// A readable account of the settings, kept in the record beside the key, whose hash cannot be
// turned back into them. With no limits text, no sandbox and a budget of 60 it reads "no sandbox,
// student budget 60 s".
std::string settingsLine(const Grading& grading) {
    std::string line = grading.context.limitsLine;
    if (!grading.context.sandboxed) line += line.empty() ? "no sandbox" : ", no sandbox";
    line += ", student budget " + number(grading.studentBudget) + " s";
    if (!grading.options.entry.empty()) line += ", --entry " + grading.options.entry;
    if (grading.options.strict) line += ", --strict";
    for (const std::string& variable : grading.check.run.environment) line += ", --env " + variable;
    return line;
}

// `key` and `sessions` are to be the values of gradingKey and sessionsKey that the reader will
// compare. They come first, so a record that does not fit is dropped before its results are read.
void writeRecord(std::ostream& out, const StudentResult& student, const std::string& key,
                 const std::string& sessions) {
    out << recordStart << '\n';
    field(out, "key", key);
    field(out, "sessions_key", sessions);
    field(out, "settings", student.settings);
    field(out, "bytes_hash", student.bytesHash);
    field(out, "sources_hash", student.sourcesHash);
    field(out, "status", std::to_string(static_cast<int>(student.status)));
    field(out, "build_output", student.buildOutput);
    field(out, "why", student.why);
    field(out, "command", student.context.command);
    field(out, "build", student.context.build);
    field(out, "program", student.context.program);
    field(out, "sandboxed", student.context.sandboxed ? "1" : "0");
    field(out, "limits", student.context.limitsLine);
    field(out, "checked_on", student.context.checkedOn);
    field(out, "seconds", number(student.seconds));
    field(out, "budget", number(student.budget));
    field(out, "sessions", std::to_string(student.results.size()));
    for (const SessionResult& result : student.results) {
        field(out, "session", result.session.name);
        writeVerdict(out, result.verdict);
    }
    // An empty closing field, by which the reader knows that the record was written to its end.
    field(out, "end", "");
}

// The student is filled in step by step, so after false it may hold part of a record and must not
// be used.
bool readRecord(std::istream& in, const std::string& key, const std::string& sessions,
                bool otherSettings, const Grading& grading, StudentResult& student) {
    std::string first;
    if (!std::getline(in, first) || first != recordStart) return false;
    Reader read{in};
    const std::string written = read.next("key");
    // Other sessions rule a record out whatever `otherSettings` says, since its verdicts would
    // belong to different input. Only a difference in the grading key can be let through, and it
    // is then marked in the student.
    if (read.next("sessions_key") != sessions || !read.good) return false;
    if (written != key && !otherSettings) return false;
    student.otherSettings = written != key;
    student.settings = read.next("settings");
    student.bytesHash = read.next("bytes_hash");
    student.sourcesHash = read.next("sources_hash");
    const std::size_t status = read.whole("status");
    if (status > static_cast<std::size_t>(StudentStatus::cannotRun)) return false;
    student.status = static_cast<StudentStatus>(status);
    student.buildOutput = read.next("build_output");
    student.why = read.next("why");
    // Starts from this run's context, so what the record does not store has a value; the stored
    // fields then replace theirs.
    student.context = grading.context;
    student.context.command = read.next("command");
    student.context.build = read.next("build");
    student.context.program = read.next("program");
    student.context.sandboxed = read.next("sandboxed") == "1";
    student.context.limitsLine = read.next("limits");
    student.context.checkedOn = read.next("checked_on");
    student.seconds = read.real("seconds");
    student.budget = read.real("budget");
    const std::size_t count = read.whole("sessions");
    // Either no session has a result or all of them do. Checking this before the assignment also
    // keeps a damaged count from sizing the vector.
    if (!read.good || (count != 0 && count != grading.sessions.size())) return false;
    student.results.assign(count, {});
    for (std::size_t k = 0; k < count && read.good; ++k) {
        // Sessions are matched by position and name. The record holds no input, so the session
        // itself is taken from this run, and the sessions key vouches that it is the same.
        if (read.next("session") != grading.sessions[k].name) return false;
        student.results[k].session = grading.sessions[k];
        readVerdict(read, student.results[k].verdict);
    }
    read.next("end");
    // Nothing may follow the end field, and a student marked as graded must have results unless
    // there are no sessions at all.
    if (!read.good || in.peek() != std::char_traits<char>::eof() ||
        (count == 0 && student.status == StudentStatus::graded && !grading.sessions.empty()))
        return false;
    // Comes last because it needs the status and all verdicts in place.
    scoreStudent(student, grading.sessions, grading.points);
    return true;
}

}  // namespace checker
