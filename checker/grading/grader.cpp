#include "grading/grader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "base/shown_name.h"
#include "base/signal_name.h"
#include "base/timings.h"
#include "grading/result_record.h"
#include "grading/stop_on_signal.h"
#include "judge/run_hints.h"
#include "submission/submission.h"
#include "submission/submission_hash.h"

namespace checker {

namespace {

using Clock = std::chrono::steady_clock;

// How often the progress line shows the time gone by.
const auto progressTime = std::chrono::milliseconds(250);
// The progress line stays within one line of a narrow terminal, so that
// rewriting it in place works.
const std::size_t progressWidth = 79;

struct Slot {
    Submission submission;
    // Sessions not yet run, then blocks not yet shrunk (guarded by the
    // queue's lock).
    std::size_t remaining = 0;
    double spent = 0;           // wall time of its sessions so far (guarded by the queue's lock)
    std::atomic<bool> stopped{false};
    std::atomic<int> startError{0};
    double buildSeconds = 0;
    bool started = false, finished = false;  // guarded by the print lock
    // What went wrong in the checker itself while it graded this student
    // (or the signal that stopped it): that student cannot be graded, the
    // others still are.
    std::mutex faultLock;
    std::string fault;
};

// The reason a student gets who was not graded, or not to the end, because
// a signal stopped the checker; empty while none did.
std::string stoppedReason() {
    const int signal = stopSignal();
    return signal == 0 ? ""
                       : std::string("not graded: the checker was stopped by ") +
                             signalName(signal);
}

// The reason a student gets when the checker itself failed on it.
std::string checkerFault(const std::string& doing, const std::exception& fault) {
    return "the checker failed while " + doing + ": " + fault.what();
}

// A session the student's time budget left no time for: a time limit, said
// as such, with nothing typed.
void notRun(SessionResult& result, const Session& session, double budget) {
    result.session = session;
    result.verdict = Verdict();
    result.verdict.outcome = Outcome::timeLimit;
    result.verdict.decided.note = budgetNote(budget);
}

// How many sessions of one student a worker runs one after another: so
// many that a sandbox made for the first serves the rest, so few that about
// `tasksPerWorker` tasks a worker keep every worker busy to the end.
const std::size_t tasksPerWorker = 4;
std::size_t sessionsPerTask(std::size_t students, std::size_t sessions, std::size_t jobs) {
    if (students == 0 || sessions == 0) return 1;
    const std::size_t tasks = std::max<std::size_t>(jobs, 1) * tasksPerWorker;
    const std::size_t perStudent = std::min(sessions, std::max<std::size_t>((tasks + students - 1) / students, 1));
    return (sessions + perStudent - 1) / perStudent;
}

std::string elapsed(Clock::duration time) {
    const long long total = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

// The pool of one gradeAll: the queue of tasks, the students' slots and
// the output, each part under its own lock.
class Pool {
   public:
    Pool(const Grading& grading, const std::vector<Entry>& entries,
         const std::function<void(const StudentResult&)>& done, std::ostream* progress)
        : grading_(grading),
          entries_(entries),
          done_(done),
          progress_(progress),
          count_(entries.size()),
          sessions_(grading.sessions.size()),
          chunk_(sessionsPerTask(entries.size(), grading.sessions.size(), grading.jobs)),
          students_(count_),
          slots_(new Slot[count_]),
          begin_(Clock::now()) {}

    std::vector<StudentResult> run();

   private:
    void work();
    void build(std::size_t s);
    void prepare(std::size_t s, Submission& submission);
    void runSessions(std::size_t s, std::size_t first, std::size_t count);
    void runSession(std::size_t s, std::size_t k);
    void shrinkOrFinish(std::size_t s);
    void shrinkBlock(std::size_t s, std::size_t k);
    void finish(std::size_t s);
    void clearProgress();
    void drawProgress();

    const Grading& grading_;
    const std::vector<Entry>& entries_;
    const std::function<void(const StudentResult&)>& done_;
    std::ostream* progress_;
    const std::size_t count_, sessions_;
    const std::size_t chunk_;  // sessions in one task
    std::vector<StudentResult> students_;
    std::unique_ptr<Slot[]> slots_;
    const Clock::time_point begin_;

    // The queue: builds in name order, then the sessions of built programs;
    // a task (s, k, n) runs sessions k to k + n - 1, or with k past the
    // sessions shrinks the block that result k - sessions leads.
    struct Task {
        std::size_t student, first, count;
    };
    std::mutex queueLock_;
    std::condition_variable wake_;
    std::deque<Task> runs_;
    std::size_t nextBuild_ = 0, finished_ = 0;

    // Output: the students' lines in order, and the progress line.
    std::mutex printLock_;
    std::size_t printed_ = 0, builds_ = 0, built_ = 0;
    bool progressShown_ = false;
};

// Under the print lock.
void Pool::clearProgress() {
    if (progress_ != nullptr && progressShown_) *progress_ << "\r\033[K" << std::flush;
    progressShown_ = false;
}

// Under the print lock: the phase, the students done of all, the time and
// the students in work.
void Pool::drawProgress() {
    if (progress_ == nullptr || printed_ == count_) return;
    std::string line = built_ < count_ ? "building " + std::to_string(builds_) + " of " +
                                             std::to_string(count_) + ", "
                                       : std::string("sessions, ");
    line += std::to_string(printed_) + " of " + std::to_string(count_) + " students graded, " +
            elapsed(Clock::now() - begin_);
    std::string names;
    for (std::size_t s = 0; s < count_; ++s) {
        if (slots_[s].started && !slots_[s].finished)
            names += (names.empty() ? ": " : ", ") + shownName(students_[s].name);
    }
    line += names;
    if (widthOf(line) > progressWidth) line = cutToWidth(line, progressWidth);
    *progress_ << "\r\033[K" << line << std::flush;
    progressShown_ = true;
}

void Pool::finish(std::size_t s) {
    Slot& slot = slots_[s];
    StudentResult& student = students_[s];
    if (slot.stopped) {
        student.status = StudentStatus::cannotRun;
        student.why = std::string("cannot start: ") + std::strerror(slot.startError);
        student.results.clear();
    }
    if (!slot.fault.empty()) {
        student.status = StudentStatus::cannotRun;
        student.why = slot.fault;
        student.results.clear();
    }
    scoreStudent(student, grading_.sessions, grading_.points);
    slot.submission = Submission();  // its build folder goes now
    // The student's own time: the build and each run, not the waits in the
    // queue between them.
    student.seconds = slot.buildSeconds;
    for (const SessionResult& result : student.results)
        student.seconds += result.verdict.measured.wallSeconds;
    {
        std::lock_guard<std::mutex> hold(printLock_);
        slot.finished = true;
        while (printed_ < count_ && slots_[printed_].finished) {
            clearProgress();
            done_(students_[printed_]);
            ++printed_;
        }
        drawProgress();
    }
    std::lock_guard<std::mutex> hold(queueLock_);
    ++finished_;
    wake_.notify_all();
}

// Builds the submission of student `s` and fills in what the build tells.
void Pool::prepare(std::size_t s, Submission& submission) {
    StudentResult& student = students_[s];
    const Entry& entry = entries_[s];
    BuildOptions options;
    options.sandbox = grading_.check.run.sandbox;
    options.limits = grading_.check.limits;
    options.entry = grading_.options.entry;
    options.within = entry.within;
    options.runAsUser = grading_.check.run.runAsUser;
    options.runAsGroup = grading_.check.run.runAsGroup;
    if (!grading_.options.classDir.empty()) {
        student.bytesHash = bytesHash(entry.path);
        student.sourcesHash = sourcesHash(entry.path);
    }
    const auto start = Clock::now();
    try {
        const timings::Timer timer(timings::Phase::builds);
        if (stoppedReason().empty()) submission = prepareSubmission(entry.path, entry.args, options);
    } catch (const std::exception& fault) {
        submission = Submission();
        submission.why = checkerFault("building it", fault);
    }
    // A build cut short by a signal says so, whatever it gave.
    if (!stoppedReason().empty()) {
        submission = Submission();
        submission.why = stoppedReason();
    }
    slots_[s].buildSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    student.context = grading_.context;
    student.context.program = entry.path;
    student.context.command = submission.command;
    student.context.build = submission.build;
    if (submission.status == BuildStatus::compileError) {
        student.status = StudentStatus::compileError;
        student.buildOutput = submission.compilerOutput;
    } else if (submission.status == BuildStatus::cannotRun) {
        student.status = StudentStatus::cannotRun;
        student.why = submission.why;
    }
}

void Pool::build(std::size_t s) {
    Slot& slot = slots_[s];
    StudentResult& student = students_[s];
    student.name = entries_[s].name;
    student.budget = grading_.studentBudget;
    student.settings = settingsLine(grading_);
    {
        std::lock_guard<std::mutex> hold(printLock_);
        slot.started = true;
        ++builds_;
        drawProgress();
    }
    Submission submission;
    prepare(s, submission);
    {
        std::lock_guard<std::mutex> hold(printLock_);
        ++built_;
    }
    if (submission.status != BuildStatus::ready || sessions_ == 0) {
        finish(s);
        return;
    }
    student.results.assign(sessions_, {});
    slot.submission = std::move(submission);
    std::lock_guard<std::mutex> hold(queueLock_);
    slot.remaining = sessions_;
    for (std::size_t k = 0; k < sessions_; k += chunk_)
        runs_.push_back({s, k, std::min(chunk_, sessions_ - k)});
    wake_.notify_all();
}

// A task's sessions run one after another, so that one sandbox serves them;
// but once one of them ran into its time limit, the program may hang on
// every one: the rest of the task goes to the front of the queue, a session
// a task, for whichever workers are free, and one student does not hold the
// class for its sessions times the wall limit.
void Pool::runSessions(std::size_t s, std::size_t first, std::size_t count) {
    for (std::size_t k = first; k < first + count; ++k) {
        runSession(s, k);
        if (k + 1 == first + count) return;
        if (students_[s].results[k].verdict.outcome != Outcome::timeLimit) continue;
        std::lock_guard<std::mutex> hold(queueLock_);
        for (std::size_t rest = first + count; rest-- > k + 1;) runs_.push_front({s, rest, 1});
        wake_.notify_all();
        return;
    }
}

void Pool::runSession(std::size_t s, std::size_t k) {
    Slot& slot = slots_[s];
    SessionResult& result = students_[s].results[k];
    bool spent = false;
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        spent = slot.spent >= grading_.studentBudget;
    }
    // A program that could not be started once is not tried again.
    if (spent) {
        notRun(result, grading_.sessions[k], grading_.studentBudget);
    } else if (!slot.stopped && stoppedReason().empty()) {
        int error = 0;
        try {
            if (!checkSession(slot.submission.program, grading_.sessions[k],
                              grading_.expected[k], grading_.check, result, error)) {
                slot.startError = error;
                slot.stopped = true;
            }
        } catch (const std::exception& fault) {
            std::lock_guard<std::mutex> hold(slot.faultLock);
            if (slot.fault.empty())
                slot.fault = checkerFault("running " + grading_.sessions[k].name, fault);
        }
    }
    if (!stoppedReason().empty()) {
        std::lock_guard<std::mutex> hold(slot.faultLock);
        slot.fault = stoppedReason();
    }
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        slot.spent += result.verdict.measured.wallSeconds;
        last = --slot.remaining == 0;
    }
    if (last) shrinkOrFinish(s);
}

// Once its sessions are run, its hints are settled and a student's failed
// blocks are shrunk while its program is still at hand; then it is finished.
void Pool::shrinkOrFinish(std::size_t s) {
    Slot& slot = slots_[s];
    // The hints of the whole run first: they make the blocks, and what each
    // block's smallest input must show.
    StudentResult& student = students_[s];
    if (student.results.size() == grading_.expected.size()) {
        const timings::Timer timer(timings::Phase::settling);
        settleHints(student.results, grading_.expected);
    }
    std::vector<std::size_t> leaders;
    if (grading_.shrink && !slot.stopped) {
        for (const Block& block : failureBlocks(students_[s].results))
            leaders.push_back(block.sessions.front());
    }
    if (leaders.empty()) return finish(s);
    std::lock_guard<std::mutex> hold(queueLock_);
    slot.remaining = leaders.size();
    for (std::size_t k : leaders) runs_.push_front({s, sessions_ + k, 1});
    wake_.notify_all();
}

void Pool::shrinkBlock(std::size_t s, std::size_t k) {
    Slot& slot = slots_[s];
    SessionResult& result = students_[s].results[k];
    const timings::Timer timer(timings::Phase::shrinking);
    result.smallest = shrinkFailure(slot.submission.program, result, grading_.check,
                                    grading_.options.strict, grading_.check.limits.shrink);
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        last = --slot.remaining == 0;
    }
    if (last) finish(s);
}

void Pool::work() {
    for (;;) {
        std::unique_lock<std::mutex> hold(queueLock_);
        wake_.wait(hold,
                   [&] { return !runs_.empty() || nextBuild_ < count_ || finished_ == count_; });
        if (nextBuild_ < count_) {
            const std::size_t s = nextBuild_++;
            hold.unlock();
            build(s);
        } else if (!runs_.empty()) {
            const auto task = runs_.front();
            runs_.pop_front();
            hold.unlock();
            if (task.first < sessions_)
                runSessions(task.student, task.first, task.count);
            else
                shrinkBlock(task.student, task.first - sessions_);
        } else {
            return;
        }
    }
}

std::vector<StudentResult> Pool::run() {
    // The progress line also moves while every worker waits on a slow run.
    std::mutex tickLock;
    std::condition_variable tick;
    bool over = false;
    std::thread ticker;
    if (progress_ != nullptr) {
        ticker = std::thread([&] {
            std::unique_lock<std::mutex> hold(tickLock);
            while (!tick.wait_for(hold, progressTime, [&] { return over; })) {
                std::lock_guard<std::mutex> print(printLock_);
                drawProgress();
            }
        });
    }
    std::vector<std::thread> workers;
    const std::size_t tasks = count_ * (sessions_ + 1);
    for (std::size_t j = 1; j < std::min<std::size_t>(grading_.jobs, tasks); ++j)
        workers.emplace_back([this] { work(); });
    if (count_ > 0) work();
    for (std::thread& worker : workers) worker.join();
    if (ticker.joinable()) {
        {
            std::lock_guard<std::mutex> hold(tickLock);
            over = true;
        }
        tick.notify_all();
        ticker.join();
    }
    std::lock_guard<std::mutex> hold(printLock_);
    clearProgress();
    return std::move(students_);
}

}  // namespace

std::vector<StudentResult> gradeAll(const Grading& grading, const std::vector<Entry>& entries,
                                    const std::function<void(const StudentResult&)>& done,
                                    std::ostream* progress) {
    return Pool(grading, entries, done, progress).run();
}

}  // namespace checker
