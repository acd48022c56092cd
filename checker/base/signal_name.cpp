/*
 * Looks a signal number up in one fixed table and builds the text from the entry found. Both
 * public functions use the same linear search, and the longer form falls back on the shorter, so a
 * number outside the table reads the same from either.
 */
#include "base/signal_name.h"

#include <csignal>

namespace checker {

namespace {

struct Known {
    int signal;
    const char* name;
    const char* meaning;
};

// A null meaning marks a signal that is reported by its name alone; the name must not be null,
// since a string is made from it.
const Known known[] = {
    {SIGSEGV, "SIGSEGV", "segmentation fault"},
    {SIGFPE, "SIGFPE", "arithmetic error, such as a division by zero"},
    {SIGABRT, "SIGABRT", "aborted"},
    {SIGBUS, "SIGBUS", "bus error"},
    {SIGILL, "SIGILL", "illegal instruction"},
    {SIGKILL, "SIGKILL", "killed"},
    {SIGTERM, "SIGTERM", "terminated"},
    {SIGPIPE, "SIGPIPE", "broken pipe"},
    {SIGXCPU, "SIGXCPU", "CPU time limit exceeded"},
    {SIGXFSZ, "SIGXFSZ", "file size limit exceeded"},
    {SIGSYS, "SIGSYS", "bad system call"},
    {SIGTRAP, "SIGTRAP", "trace trap"},
    {SIGINT, "SIGINT", nullptr},
    {SIGHUP, "SIGHUP", nullptr},
};

const Known* find(int signal) {
    for (const Known& each : known) {
        if (each.signal == signal) return &each;
    }
    return nullptr;
}

}  // namespace

std::string signalName(int signal) {
    const Known* found = find(signal);
    return found ? found->name : "signal " + std::to_string(signal);
}

std::string signalNameAndMeaning(int signal) {
    const Known* found = find(signal);
    if (found == nullptr || found->meaning == nullptr) return signalName(signal);
    return std::string(found->name) + " (" + found->meaning + ")";
}

}  // namespace checker
