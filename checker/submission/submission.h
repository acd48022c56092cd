// A submission made ready to run: an executable as it is, C or C++ sources
// compiled in a private folder, a Python script run by python3.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/candidate.h"
#include "run/limits.h"
#include "run/sandbox.h"

namespace checker {

// A private temporary folder, removed with everything in it when its owner
// goes; empty when there is none.
class BuildFolder {
   public:
    BuildFolder() = default;
    explicit BuildFolder(std::string path) : path_(std::move(path)) {}
    ~BuildFolder();
    BuildFolder(BuildFolder&& other) noexcept : path_(std::move(other.path_)) {
        other.path_.clear();
    }
    BuildFolder& operator=(BuildFolder&& other) noexcept;
    BuildFolder(const BuildFolder&) = delete;
    BuildFolder& operator=(const BuildFolder&) = delete;
    const std::string& path() const { return path_; }

   private:
    std::string path_;
};

enum class BuildStatus { ready, compileError, cannotRun };

struct Submission {
    BuildStatus status = BuildStatus::cannotRun;
    Program program;  // what to run, when ready
    // The command a person would run it with, quoted for a shell, arguments
    // included: the program that `make NAME` builds of NAME.cpp (or NAME.c),
    // FOLDER/a.out for a folder's sources, python3 NAME.py, or the executable.
    std::string command;
    // How to build it by hand, for the rerun line ("c++ -std=c++17 -O2 -o prog
    // prog.cpp"); empty for an executable or a script.
    std::string build;
    std::string compilerOutput;  // compile_error: the compiler's first lines (Limits)
    std::string why;             // cannot_run: what went wrong, one sentence
    double seconds = 0;          // wall time of the build
    BuildFolder folder;          // holds the built program: keep it while it runs
};

struct BuildOptions {
    // Compiles run in a sandbox with these settings; none when null.
    const sandbox::Settings* sandbox = nullptr;
    // The build's: its wall time (buildSeconds, also the CPU time of each
    // compiler process), its memory (memoryBytes: its whole tree in the
    // sandbox's memory group, and each process's address space; 0 for no
    // bound), what a submission may hold (copy) and what is kept of the
    // compiler's output.
    Limits limits;
    std::string entry;  // the script of a folder of several .py files; empty: main.py
    // Without a sandbox, as root: the user and group compiles run as, who
    // is given the build folder; 0 for the checker's own.
    uid_t runAsUser = 0;
    gid_t runAsGroup = 0;
    // Where a submission that is a link may lead: the class folder; empty
    // where the submission was named by the user, whose link is followed.
    std::string within;
};

// Whether `path` is a folder or a C, C++ or Python source: something this
// file turns into a program, rather than an executable to run as it is.
bool isSourceSubmission(const std::string& path);

// Makes `path` ready to run with `args`. A folder's C++ sources (.cpp .cc
// .cxx .C) are compiled together with $CXX (default c++) and $CXXFLAGS
// (default -std=c++17 -O2), each variable split at whitespace; its C sources
// (.c) with $CC (default cc) and $CFLAGS (default -O2), into objects linked
// with the C++ ones where there are both. Subfolders count, but not those
// whose name starts with a dot or that hold a CMakeCache.txt, nor those
// left out (left_out.h). A .py file, or a folder whose only sources are .py
// files, runs with python3 found on PATH: the folder's one .py file, or of
// several `options.entry` (default main.py, a path below the folder), with
// the whole folder as its working folder, readable in the sandbox. An executable's arguments that
// name files are readable in the sandbox too (python3 main.py).
// A compile that fails or takes longer than `options.seconds` is a
// compile_error; anything else that stops it (no such file, no source, no
// compiler) is cannot_run.
Submission prepareSubmission(const std::string& path, const std::vector<std::string>& args,
                             const BuildOptions& options);

}  // namespace checker
