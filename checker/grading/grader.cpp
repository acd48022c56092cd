#include "grader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "shown_name.h"
#include "submission.h"
#include "submission_hash.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the progress line shows the time gone by.
const auto progressTime = std::chrono::milliseconds(250);
// The progress line stays within one line of a narrow terminal, so that
// rewriting it in place works.
const std::size_t progressWidth = 79;

struct Slot {
    Submission submission;
    std::size_t remaining = 0;  // sessions not yet run (guarded by the queue's lock)
    double spent = 0;           // wall time of its sessions so far (guarded by the queue's lock)
    std::atomic<bool> stopped{false};
    std::atomic<int> startError{0};
    double buildSeconds = 0;
    bool started = false, finished = false;  // guarded by the print lock
};

// A session the student's time budget left no time for: a time limit, said
// as such, with nothing typed.
void notRun(SessionResult& result, const Session& session, double budget) {
    result.session = session;
    result.verdict = Verdict();
    result.verdict.outcome = Outcome::timeLimit;
    result.verdict.note = budgetNote(budget);
}

std::string elapsed(Clock::duration time) {
    const long long total = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

}  // namespace

std::vector<StudentResult> gradeAll(const Grading& grading, const std::vector<Entry>& entries,
                                    const std::function<void(const StudentResult&)>& done,
                                    std::ostream* progress) {
    const std::size_t count = entries.size(), sessions = grading.sessions.size();
    std::vector<StudentResult> students(count);
    std::unique_ptr<Slot[]> slots(new Slot[count]);
    const auto begin = Clock::now();

    // The queue: builds in name order, then the sessions of built programs.
    std::mutex queueLock;
    std::condition_variable wake;
    std::deque<std::pair<std::size_t, std::size_t>> runs;
    std::size_t nextBuild = 0, finishedCount = 0;

    // Output: the students' lines in order, and the progress line.
    std::mutex printLock;
    std::size_t printed = 0, builds = 0, built = 0;
    bool progressShown = false;
    auto clearProgress = [&] {
        if (progress != nullptr && progressShown) *progress << "\r\033[K" << std::flush;
        progressShown = false;
    };
    auto drawProgress = [&] {
        if (progress == nullptr || printed == count) return;
        std::string line = built < count ? "building " + std::to_string(builds) + " of " +
                                                std::to_string(count) + ", "
                                          : std::string("sessions, ");
        line += std::to_string(printed) + " of " + std::to_string(count) + " students graded, " +
                elapsed(Clock::now() - begin);
        std::string names;
        for (std::size_t s = 0; s < count; ++s) {
            if (slots[s].started && !slots[s].finished)
                names += (names.empty() ? ": " : ", ") + shownName(students[s].name);
        }
        line += names;
        if (widthOf(line) > progressWidth) line = cutToWidth(line, progressWidth);
        *progress << "\r\033[K" << line << std::flush;
        progressShown = true;
    };

    auto finish = [&](std::size_t s) {
        Slot& slot = slots[s];
        StudentResult& student = students[s];
        if (slot.stopped) {
            student.status = StudentStatus::cannotRun;
            student.why = std::string("cannot start: ") + std::strerror(slot.startError);
            student.results.clear();
        }
        scoreStudent(student, grading.sessions, grading.points);
        slot.submission = Submission();  // its build folder goes now
        // The student's own time: the build and each run, not the waits in
        // the queue between them.
        student.seconds = slot.buildSeconds;
        for (const SessionResult& result : student.results)
            student.seconds += result.verdict.wallSeconds;
        {
            std::lock_guard<std::mutex> hold(printLock);
            slot.finished = true;
            while (printed < count && slots[printed].finished) {
                clearProgress();
                done(students[printed]);
                ++printed;
            }
            drawProgress();
        }
        std::lock_guard<std::mutex> hold(queueLock);
        ++finishedCount;
        wake.notify_all();
    };

    auto build = [&](std::size_t s) {
        Slot& slot = slots[s];
        StudentResult& student = students[s];
        student.name = entries[s].name;
        student.budget = grading.studentBudget;
        {
            std::lock_guard<std::mutex> hold(printLock);
            slot.started = true;
            ++builds;
            drawProgress();
        }
        BuildOptions options;
        options.sandbox = grading.check.limits.sandbox;
        options.seconds = grading.options.buildSeconds;
        options.entry = grading.options.entry;
        if (!grading.options.classDir.empty()) {
            student.bytesHash = bytesHash(entries[s].path);
            student.sourcesHash = sourcesHash(entries[s].path);
        }
        const auto start = Clock::now();
        Submission submission = prepareSubmission(entries[s].path, entries[s].args, options);
        slot.buildSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        {
            std::lock_guard<std::mutex> hold(printLock);
            ++built;
        }
        student.context = grading.context;
        student.context.program = entries[s].path;
        student.context.command = submission.command;
        student.context.build = submission.build;
        if (submission.status == BuildStatus::compileError) {
            student.status = StudentStatus::compileError;
            student.buildOutput = submission.compilerOutput;
        } else if (submission.status == BuildStatus::cannotRun) {
            student.status = StudentStatus::cannotRun;
            student.why = submission.why;
        }
        if (submission.status != BuildStatus::ready || sessions == 0) {
            finish(s);
            return;
        }
        student.results.assign(sessions, {});
        slot.submission = std::move(submission);
        std::lock_guard<std::mutex> hold(queueLock);
        slot.remaining = sessions;
        for (std::size_t k = 0; k < sessions; ++k) runs.emplace_back(s, k);
        wake.notify_all();
    };

    auto runSession = [&](std::size_t s, std::size_t k) {
        Slot& slot = slots[s];
        SessionResult& result = students[s].results[k];
        bool spent = false;
        {
            std::lock_guard<std::mutex> hold(queueLock);
            spent = slot.spent >= grading.studentBudget;
        }
        // A program that could not be started once is not tried again.
        if (spent) {
            notRun(result, grading.sessions[k], grading.studentBudget);
        } else if (!slot.stopped) {
            int error = 0;
            if (!checkSession(slot.submission.program, grading.sessions[k], grading.expected[k],
                              grading.check, result, error)) {
                slot.startError = error;
                slot.stopped = true;
            }
        }
        bool last = false;
        {
            std::lock_guard<std::mutex> hold(queueLock);
            slot.spent += result.verdict.wallSeconds;
            last = --slot.remaining == 0;
        }
        if (last) finish(s);
    };

    auto work = [&] {
        for (;;) {
            std::unique_lock<std::mutex> hold(queueLock);
            wake.wait(hold,
                      [&] { return !runs.empty() || nextBuild < count || finishedCount == count; });
            if (nextBuild < count) {
                const std::size_t s = nextBuild++;
                hold.unlock();
                build(s);
            } else if (!runs.empty()) {
                const auto task = runs.front();
                runs.pop_front();
                hold.unlock();
                runSession(task.first, task.second);
            } else {
                return;
            }
        }
    };

    // The progress line also moves while every worker waits on a slow run.
    std::mutex tickLock;
    std::condition_variable tick;
    bool over = false;
    std::thread ticker;
    if (progress != nullptr) {
        ticker = std::thread([&] {
            std::unique_lock<std::mutex> hold(tickLock);
            while (!tick.wait_for(hold, progressTime, [&] { return over; })) {
                std::lock_guard<std::mutex> print(printLock);
                drawProgress();
            }
        });
    }
    std::vector<std::thread> workers;
    const std::size_t tasks = count * (sessions + 1);
    for (std::size_t j = 1; j < std::min<std::size_t>(grading.jobs, tasks); ++j)
        workers.emplace_back(work);
    if (count > 0) work();
    for (std::thread& worker : workers) worker.join();
    if (ticker.joinable()) {
        {
            std::lock_guard<std::mutex> hold(tickLock);
            over = true;
        }
        tick.notify_all();
        ticker.join();
    }
    std::lock_guard<std::mutex> hold(printLock);
    clearProgress();
    return students;
}
