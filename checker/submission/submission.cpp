#include "submission/submission.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "base/files.h"
#include "base/text.h"
#include "run/host_folder.h"
#include "run/spawn.h"
#include "submission/left_out.h"
#include "submission/python_entry.h"
#include "submission/submission_copy.h"

namespace checker {

namespace {

using Clock = std::chrono::steady_clock;

// The built program, in the build folder beside the copy of the
// submission, whose name never starts with a dot.
const char* const builtName = ".program";

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

void removeTree(const std::string& path) {
    if (!path.empty()) nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

enum class Language { none, cxx, c, python };

Language languageOf(const std::string& name) {
    for (const char* tail : {".cpp", ".cc", ".cxx", ".C"}) {
        if (endsWith(name, tail)) return Language::cxx;
    }
    if (endsWith(name, ".c")) return Language::c;
    if (endsWith(name, ".py")) return Language::python;
    return Language::none;
}

std::string absolute(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// Every source below `dir` (`relative` below the submission's top), in name
// order, sorted into their languages. A build folder of CMake holds sources
// of its own (its compiler checks) that are not the student's, and so do the
// folders the submission leaves out.
void findSources(const std::string& dir, const std::string& relative, const LeftOut& leftOut,
                 std::vector<std::string> (&sources)[4]) {
    std::vector<std::string> names;
    if (!entriesOf(dir, names, notHidden)) return;
    if (std::find(names.begin(), names.end(), "CMakeCache.txt") != names.end()) return;
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        const std::string below = relative.empty() ? name : relative + "/" + name;
        if (isFolder(path)) {
            if (name != "__MACOSX" && !leftOut.folder(below))
                findSources(path, below, leftOut, sources);
            continue;
        }
        sources[static_cast<int>(languageOf(name))].push_back(path);
    }
}

std::vector<std::string> words(const char* variable, const char* otherwise) {
    const char* value = std::getenv(variable);
    std::istringstream text(value != nullptr ? value : otherwise);
    std::vector<std::string> split;
    for (std::string word; text >> word;) split.push_back(word);
    return split;
}

// Keeps the first lines of what the compiler writes, as many as the limits
// keep, and says so where it cut them.
struct CompilerOutput {
    explicit CompilerOutput(const Limits& bounds) : limits(bounds) {}
    const Limits& limits;
    std::string text;
    std::size_t lines = 0;
    bool cut = false;
    void add(const char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            if (lines >= limits.compilerLinesKept || text.size() >= limits.compilerBytesKept) {
                cut = true;
                return;
            }
            text += bytes[i];
            if (bytes[i] == '\n') ++lines;
        }
    }
};

enum class StepResult { done, failed, timedOut, outOfMemory, notStarted };

// In the spawned compiler, before exec: without a sandbox, the user it runs
// as; the build's CPU time for each of its processes, and its memory as
// address space. Async-signal-safe.
void boundCompileFromChild(const BuildOptions& options, bool unsandboxed) noexcept {
    if (unsandboxed && options.runAsUser != 0 &&
        !sandbox::becomeUserFromChild(options.runAsUser, options.runAsGroup))
        _exit(126);
    const rlim_t cpu = static_cast<rlim_t>(options.limits.buildSeconds) + 1;
    const rlimit time = {cpu, cpu + 1};
    setrlimit(RLIMIT_CPU, &time);
    const std::uint64_t bytes = options.limits.memoryBytes;
    if (bytes == 0) return;
    const rlimit memory = {bytes, bytes};
    setrlimit(RLIMIT_AS, &memory);
}

// Reads the compiler's output until it ends; false when `deadline` came first.
bool readToEnd(int fd, Clock::time_point deadline, CompilerOutput& output) {
    char buffer[8192];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd watch = {fd, POLLIN, 0};
        const int ready =
            poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) return true;
        if (ready <= 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        output.add(buffer, static_cast<std::size_t>(n));
    }
}

// Runs one compiler command (argv[0] an absolute path) in `dir`, in a
// process group of its own, in the sandbox where one is asked for.
// What the spawned compiler needs before its exec; it only reads it.
struct CompilePlan {
    const BuildOptions& options;
    const sandbox::Jail* jail;
    const char* dir;
    char* const* argv;
    int input, output, failure;
};

// In the spawned compiler, which shares the checker's memory: only
// async-signal-safe calls from here on, and no writes but to locals.
void compileChild(void* data) {
    const CompilePlan& plan = *static_cast<const CompilePlan*>(data);
    setpgid(0, 0);
    if (plan.input >= 0) dup2(plan.input, 0);
    dup2(plan.output, 1);
    dup2(plan.output, 2);
    if (chdir(plan.dir) == 0) {
        if (plan.jail) plan.jail->enterFromChild();
        boundCompileFromChild(plan.options, !plan.jail);
        execve(plan.argv[0], plan.argv, plan.jail ? plan.jail->environment() : environ);
    }
    const int error = errno;
    if (write(plan.failure, &error, sizeof error) < 0) _exit(127);
    _exit(127);
}

StepResult runStep(const std::vector<std::string>& command, const std::string& dir,
                   const std::vector<std::string>& readOnly, const BuildOptions& options,
                   Clock::time_point deadline, CompilerOutput& output, std::string& why) {
    std::unique_ptr<sandbox::Jail> jail;
    std::vector<std::string> argv = command;
    if (options.sandbox != nullptr) {
        // Its memory bound is the runs' (options.limits.memoryBytes).
        jail = std::make_unique<sandbox::Jail>(*options.sandbox, readOnly, dir);
        if (!jail->ready(why)) return StepResult::notStarted;
        argv = jail->command(command);
    }
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(&arg[0]);
    args.push_back(nullptr);

    int out[2], failure[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        why = std::string("cannot make a pipe: ") + std::strerror(errno);
        return StepResult::notStarted;
    }
    if (pipe2(failure, O_CLOEXEC) != 0) {
        why = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return StepResult::notStarted;
    }
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    CompilePlan plan = {options, jail.get(), dir.c_str(), args.data(), input, out[1], failure[1]};
    const pid_t pid = spawnChild(compileChild, &plan);
    const int forkError = errno;
    close(out[1]);
    close(failure[1]);
    if (input >= 0) close(input);
    if (pid < 0) {
        close(out[0]);
        close(failure[0]);
        why = std::string("cannot start the compiler: ") + std::strerror(forkError);
        return StepResult::notStarted;
    }
    setpgid(pid, pid);  // also here, so that it holds before the first kill

    const bool timedOut = !readToEnd(out[0], deadline, output);
    // The compiler's helpers (cc1plus, as, ld) are in its group: none outlives it.
    kill(-pid, SIGKILL);
    if (jail) jail->killAll();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(out[0]);
    int error = 0;
    const bool execFailed = read(failure[0], &error, sizeof error) == sizeof error;
    close(failure[0]);
    if (execFailed) {
        why = "cannot start " + command[0] + ": " + std::strerror(error);
        return StepResult::notStarted;
    }
    if (timedOut) return StepResult::timedOut;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return StepResult::done;
    return jail && jail->outOfMemory() ? StepResult::outOfMemory : StepResult::failed;
}

std::string commandOf(const std::vector<std::string>& argv) {
    std::string command;
    for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + shellQuoted(arg);
    return command;
}

// A name as a shell finds it in the current folder: with a '/' in it.
// An executable, run as it is: `found` is where it is, `path` as it was named.
void readyToRun(Submission& submission, const std::string& found, const std::string& path,
                const std::vector<std::string>& args, bool sandboxed) {
    submission.status = BuildStatus::ready;
    submission.program.path = found;
    submission.program.argv = {path};
    submission.program.argv.insert(submission.program.argv.end(), args.begin(), args.end());
    submission.program.files = {absolute(found)};
    submission.command = commandOf(submission.program.argv);
    if (!sandboxed) return;
    // A script named after the program (python3 main.py) is part of it: the
    // sandbox shows it at its own path, which the program is given. A
    // folder named so is not taken whole, for it may be anyone's.
    for (std::size_t k = 1; k < submission.program.argv.size(); ++k) {
        std::string& arg = submission.program.argv[k];
        struct stat info;
        if (stat(arg.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        arg = absolute(arg);
        submission.program.files.push_back(arg);
    }
}

std::string runnable(const std::string& path) {
    return path.find('/') == std::string::npos ? "./" + path : path;
}

// A compiler and its flags as the environment names them: $CXX $CXXFLAGS
// or $CC $CFLAGS, split at whitespace.
std::vector<std::string> compilerWords(const char* variable, const char* fallback,
                                       const char* flagsVariable, const char* flagsFallback) {
    std::vector<std::string> argv = words(variable, fallback);
    if (argv.empty()) argv.push_back(fallback);
    for (const std::string& flag : words(flagsVariable, flagsFallback)) argv.push_back(flag);
    return argv;
}

// The commands that build `program` of the sources by hand, for the rerun
// line: c++ -std=c++17 -O2 -o prog prog.cpp; with C and C++ sources, each C
// source to an object first.
// The rerun line builds into a folder of its own, made for it: never beside
// the submission, where the next grading of a class would find what it
// built as one more student.
const char* const rerunFolder = "b=$(mktemp -d) && ";
std::string inRerunFolder(const std::string& name) { return "\"$b\"/" + shellQuoted(name); }

std::string buildCommandOf(const std::vector<std::string>& cxx, const std::vector<std::string>& c,
                           const std::string& program) {
    const std::vector<std::string> link = cxx.empty()
                                              ? compilerWords("CC", "cc", "CFLAGS", "-O2")
                                              : compilerWords("CXX", "c++", "CXXFLAGS",
                                                              "-std=c++17 -O2");
    std::string steps = rerunFolder, objects;
    for (const std::string& source : c) {
        if (cxx.empty()) continue;
        std::string object = source.substr(source.find_last_of('/') + 1);
        object = object.substr(0, object.rfind('.')) + ".o";
        steps += commandOf(compilerWords("CC", "cc", "CFLAGS", "-O2")) + " -c -o " +
                 inRerunFolder(object) + " " + shellQuoted(source) + " && ";
        objects += " " + inRerunFolder(object);
    }
    std::vector<std::string> sources = cxx;
    if (cxx.empty()) sources.insert(sources.end(), c.begin(), c.end());
    return steps + commandOf(link) + " -o " + inRerunFolder(program) + " " + commandOf(sources) +
           objects;
}

// Makes the submission's private build folder; false, with `why` set, when
// there is none.
bool makeBuildFolder(Submission& submission) {
    // The folder the submission was copied into serves the build too.
    if (!submission.folder.path().empty()) return true;
    const std::string pattern = sandbox::makeHostFolder("build.");
    if (pattern.empty()) {
        submission.why = "cannot make a build folder: " + std::string(std::strerror(errno));
        return false;
    }
    submission.folder = BuildFolder(pattern);
    return true;
}

Clock::time_point deadlineOf(Clock::time_point start, const BuildOptions& options) {
    return start + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(options.limits.buildSeconds));
}

// Makes a failed build step a compile_error with what the compiler said.
void compileError(Submission& submission, const CompilerOutput& output, StepResult result,
                  const BuildOptions& options) {
    submission.status = BuildStatus::compileError;
    submission.compilerOutput = output.text;
    if (output.cut) submission.compilerOutput += "[more lines cut]\n";
    if (result == StepResult::outOfMemory)
        submission.compilerOutput += "[the compiler ran out of memory (limit " +
                                     std::to_string(options.limits.memoryBytes >> 20) + " MiB)]\n";
    if (result == StepResult::timedOut) {
        std::ostringstream stopped;
        stopped << "[the compile was stopped after " << options.limits.buildSeconds << " s]\n";
        submission.compilerOutput += stopped.str();
    }
}

// Compiles a Python script without running it, so that a syntax error is a
// compile_error as for C++; the compiled file goes to the build folder, not
// beside the script. False when the script is not ready to run.
bool compilePython(Submission& submission, const std::string& interpreter,
                   const std::string& script, const BuildOptions& options) {
    if (!makeBuildFolder(submission)) return false;
    const std::string dir = submission.folder.path();
    CompilerOutput output(options.limits);
    const StepResult result =
        runStep({interpreter, "-X", "pycache_prefix=" + dir, "-m", "py_compile", script}, dir,
                {script}, options, deadlineOf(Clock::now(), options), output, submission.why);
    if (result == StepResult::done) return true;
    if (result != StepResult::notStarted) compileError(submission, output, result, options);
    return false;
}

// A source as the compiler is given it: relative to the build folder, its
// working folder, so that its messages name the student's own files.
std::string inBuildFolder(const std::string& dir, const std::string& path) {
    return path.compare(0, dir.size() + 1, dir + "/") == 0 ? path.substr(dir.size() + 1) : path;
}

void compile(Submission& submission, std::vector<std::string> cxx, std::vector<std::string> c,
             const BuildOptions& options) {
    const auto start = Clock::now();
    const auto deadline = deadlineOf(start, options);
    if (!makeBuildFolder(submission)) return;
    const std::string dir = submission.folder.path();
    const std::string built = dir + "/" + builtName;
    const std::vector<std::string> readOnly;

    auto compiler = [&](const char* variable, const char* fallback, const char* flagsVariable,
                        const char* flagsFallback, std::vector<std::string>& argv) {
        argv = compilerWords(variable, fallback, flagsVariable, flagsFallback);
        const std::string found = resolveProgram(argv[0]);
        if (found.empty()) {
            submission.why = std::string("the compiler ") + argv[0] + " ($" + variable +
                             ") is not an executable file";
            return false;
        }
        argv[0] = absolute(found);
        return true;
    };
    CompilerOutput output(options.limits);
    auto step = [&](const std::vector<std::string>& argv) {
        const StepResult result =
            runStep(argv, dir, readOnly, options, deadline, output, submission.why);
        if (result == StepResult::done) return true;
        if (result != StepResult::notStarted) compileError(submission, output, result, options);
        return false;
    };

    std::vector<std::string> link;
    if (!cxx.empty() && !compiler("CXX", "c++", "CXXFLAGS", "-std=c++17 -O2", link)) return;
    if (!c.empty()) {
        std::vector<std::string> cc;
        if (!compiler("CC", "cc", "CFLAGS", "-O2", cc)) return;
        if (cxx.empty()) {
            link = cc;
        } else {
            // Both languages: each C source becomes an object of its own,
            // linked with the C++ ones.
            for (std::size_t k = 0; k < c.size(); ++k) {
                const std::string object = dir + "/.c" + std::to_string(k) + ".o";
                std::vector<std::string> argv = cc;
                argv.insert(argv.end(), {"-c", "-o", object, inBuildFolder(dir, c[k])});
                if (!step(argv)) return;
                cxx.push_back(object);
            }
            c.clear();
        }
    }
    link.insert(link.end(), {"-o", built});
    for (const std::string& source : cxx) link.push_back(inBuildFolder(dir, source));
    for (const std::string& source : c) link.push_back(inBuildFolder(dir, source));
    if (!step(link)) return;
    submission.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (access(built.c_str(), X_OK) != 0) {
        submission.status = BuildStatus::compileError;
        submission.compilerOutput = output.text + "[the compiler made no program]\n";
        return;
    }
    submission.status = BuildStatus::ready;
    submission.program.path = built;
    submission.program.files = {built};
}

// Of a folder's several Python files, the one that runs (pythonEntry());
// false, with submission.why, where none is found.
bool pickEntry(Submission& submission, std::vector<std::string>& python, const std::string& path,
               const std::string& copy, const BuildOptions& options) {
    std::string found, why;
    if (!pythonEntry(path, copy, python, options.entry, found, why)) {
        submission.why = path + " holds " + std::to_string(python.size()) + " Python files" + why;
        return false;
    }
    python = {found};
    return true;
}

// The rerun line of a built program: the student's own sources built into
// a folder of its own ("-o "$b"/prog"), and then "$b"/prog to run it.
void nameBuilt(Submission& submission, const std::vector<std::string>& cxx,
               const std::vector<std::string>& c, const std::string& shownName,
               const std::vector<std::string>& args) {
    const std::string name = shownName.substr(shownName.find_last_of('/') + 1);
    submission.build = buildCommandOf(cxx, c, name);
    submission.program.argv = {shownName};
    submission.program.argv.insert(submission.program.argv.end(), args.begin(), args.end());
    submission.command = inRerunFolder(name);
    for (const std::string& arg : args) submission.command += " " + shellQuoted(arg);
}

// Makes the submission's private build folder and copies the submission
// into it, as `copy`; the folder is made the sandbox's user's where the
// programs run as another user. False, with submission.why, when it cannot
// be made or the submission is refused.
bool copyToBuildFolder(Submission& submission, const std::string& path,
                       const BuildOptions& options, std::string& copy) {
    if (!makeBuildFolder(submission)) return false;
    const std::string pattern = submission.folder.path();
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    name = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    if (name.empty() || name[0] == '.') name = "submission";
    if (!copySubmission(path, options.within, pattern, name, options.limits.copy, copy,
                        submission.why))
        return false;
    uid_t uid = options.runAsUser;
    gid_t gid = options.runAsGroup;
    const bool other = options.sandbox != nullptr
                           ? sandbox::runsAsOtherUser(*options.sandbox, uid, gid)
                           : options.runAsUser != 0;
    if (other && chown(pattern.c_str(), uid, gid) != 0) {
        submission.why = "cannot give the build folder to the sandbox's user: " +
                         std::string(std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

BuildFolder::~BuildFolder() {
    removeTree(path_);
}

BuildFolder& BuildFolder::operator=(BuildFolder&& other) noexcept {
    if (this != &other) {
        removeTree(path_);
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

bool isSourceSubmission(const std::string& path) {
    return isFolder(path) || languageOf(path) != Language::none;
}

namespace {

const char* const sourceEndings = ".c, .cpp, .cc, .cxx, .C or .py";

// Why the file `path` (no folder, no source by its name) cannot run as it
// is, in words that say what to do; empty when it can.
std::string whyNotRunnable(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string lower = path.substr(dot);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (languageOf(lower) != Language::none)
            return path + ": a source is known by its ending, " + sourceEndings +
                   ", in just that case: rename it " + path.substr(0, dot) + lower;
    }
    if (access(path.c_str(), X_OK) != 0) {
        return path + " is not executable, and not a source by its name (" + sourceEndings +
               "): chmod +x " + path + " to run it as it is";
    }
    // The kernel runs a binary or a script that names its interpreter; text
    // without a "#!" line would fail with no word on which file it was.
    char head[64] = {};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t size = fd >= 0 ? read(fd, head, sizeof head) : -1;
    if (fd >= 0) close(fd);
    const std::string start(head, size > 0 ? static_cast<std::size_t>(size) : 0);
    const bool text = start.find('\0') == std::string::npos;
    if (size > 0 && text && start.compare(0, 2, "#!") != 0 && start.compare(0, 4, "\x7f" "ELF") != 0) {
        return path + " is a text file without a \"#!\" line, so it cannot run as it is: give it "
                      "a first line such as #!/bin/sh, or give its source (" +
                      sourceEndings + ")";
    }
    return "";
}

// A Python script, run by python3 found on PATH once it compiles; a run
// sees `folder` (absolute), and runs in it, where it is given, else the script alone.
// `source` is the copy that runs, `shown` the student's own file that the
// rerun command names, `shownFolder` the student's own folder, where the
// rerun runs it (without writing Python's caches there: -B).
void preparePython(Submission& submission, const std::string& source, const std::string& shown,
                   const std::string& folder, const std::string& shownFolder,
                   const std::vector<std::string>& args, const BuildOptions& options) {
    std::string interpreter = resolveProgram("python3");
    interpreter = interpreter.empty() ? "" : absolute(interpreter);
    // A sandbox shows the system folders only: an interpreter installed
    // elsewhere (a version manager's) is not there.
    const bool system = interpreter.rfind("/usr/", 0) == 0 || interpreter.rfind("/bin/", 0) == 0;
    if (options.sandbox != nullptr && !system && access("/usr/bin/python3", X_OK) == 0)
        interpreter = "/usr/bin/python3";
    if (interpreter.empty()) {
        submission.why = "python3 is not on PATH";
        return;
    }
    const std::string script = absolute(source);
    if (folder.empty()) {
        submission.command = commandOf({"python3", shown});
    } else {
        const std::string inFolder = shown.substr(std::min(shown.size(), shownFolder.size() + 1));
        submission.command = "(cd " + shellQuoted(shownFolder) + " && exec " +
                             commandOf({"python3", "-B", inFolder});
    }
    for (const std::string& arg : args) submission.command += " " + shellQuoted(arg);
    if (!folder.empty()) submission.command += ")";
    if (!compilePython(submission, interpreter, script, options)) return;
    submission.status = BuildStatus::ready;
    submission.program.path = interpreter;
    submission.program.argv = {"python3", script};
    submission.program.argv.insert(submission.program.argv.end(), args.begin(), args.end());
    submission.program.files = {folder.empty() ? script : folder};
    submission.program.workDir = folder;
}

// The sources of the submission at `path`, found in its `copy` by language;
// returns what the built program is called in the rerun command.
std::string sourcesOf(const std::string& path, const std::string& copy, bool folder,
                      std::vector<std::string> (&sources)[4]) {
    if (folder) {
        findSources(copy, "", leftOutOf(path), sources);
        return path + "/a.out";
    }
    if (languageOf(path) == Language::none) return "";
    sources[static_cast<int>(languageOf(path))].push_back(copy);
    return runnable(path.substr(0, path.rfind('.')));
}

// A program named without a folder, found on PATH; or why it cannot run,
// where a file of that name `inHere` is what was meant.
void fromPath(Submission& submission, const std::string& path,
              const std::vector<std::string>& args, const BuildOptions& options, bool inHere) {
    const std::string found = resolveProgram(path);
    if (!found.empty()) return readyToRun(submission, found, path, args, options.sandbox != nullptr);
    submission.why = "cannot start " + path + ": not an executable file on PATH";
    if (access(path.c_str(), X_OK) == 0) submission.why += "; did you mean ./" + path + "?";
    if (inHere && !whyNotRunnable(path).empty()) submission.why = whyNotRunnable(path);
}

}  // namespace

Submission prepareSubmission(const std::string& path, const std::vector<std::string>& args,
                             const BuildOptions& options) {
    const auto start = Clock::now();
    Submission submission;
    struct stat info;
    const bool here = stat(path.c_str(), &info) == 0;
    // A program named without a folder is looked up on PATH, as a shell does.
    if (path.find('/') == std::string::npos && !isSourceSubmission(path)) {
        fromPath(submission, path, args, options, here && S_ISREG(info.st_mode));
        return submission;
    }
    if (!here) {
        submission.why = "cannot read " + path + ": " + std::strerror(errno);
        return submission;
    }
    // Sources are built from a copy, and an executable run sandboxed or as
    // another user runs from one: nothing a link of the submission leads to
    // is seen, and that user can read it.
    const bool source = S_ISDIR(info.st_mode) || languageOf(path) != Language::none;
    std::string copy = path;
    if (source || options.sandbox != nullptr || options.runAsUser != 0) {
        if (!copyToBuildFolder(submission, path, options, copy)) return submission;
    }
    // A file of the copy as the student named it.
    auto original = [&](const std::string& file) {
        return file.compare(0, copy.size(), copy) == 0 ? path + file.substr(copy.size()) : file;
    };
    std::vector<std::string> sources[4];
    const std::string shownName = sourcesOf(path, copy, S_ISDIR(info.st_mode), sources);
    std::vector<std::string>& cxx = sources[static_cast<int>(Language::cxx)];
    std::vector<std::string>& c = sources[static_cast<int>(Language::c)];
    std::vector<std::string>& python = sources[static_cast<int>(Language::python)];

    if (!cxx.empty() || !c.empty()) {
        compile(submission, cxx, c, options);
        for (std::vector<std::string>* each : {&cxx, &c}) {
            for (std::string& source : *each) source = original(source);
        }
        nameBuilt(submission, cxx, c, shownName, args);
        return submission;
    }
    if (python.size() > 1 && !pickEntry(submission, python, path, copy, options))
        return submission;
    if (python.size() == 1) {
        // A folder's scripts import each other: it is there whole.
        preparePython(submission, python[0], original(python[0]),
                      S_ISDIR(info.st_mode) ? absolute(copy) : "", path, args, options);
        submission.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return submission;
    }
    if (S_ISDIR(info.st_mode)) {
        submission.why = path + " holds no C, C++ or Python source";
        return submission;
    }
    submission.why = whyNotRunnable(path);
    if (!submission.why.empty()) return submission;
    readyToRun(submission, copy == path ? resolveProgram(runnable(path)) : copy, path, args,
               options.sandbox != nullptr);
    return submission;
}

}  // namespace checker
