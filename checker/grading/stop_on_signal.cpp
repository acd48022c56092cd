#include "grading/stop_on_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "run/run_registry.h"

namespace checker {

namespace {

int wakeRead = -1, wakeWrite = -1;

// Only async-signal-safe work here: the rest is the watcher's.
void onSignal(int signal) {
    sandbox::refuseRuns(signal);
    const char byte = 1;
    (void)!write(wakeWrite, &byte, 1);
}

// Waits for the first signal, then kills every run under way.
void watch() {
    char byte = 0;
    while (read(wakeRead, &byte, 1) < 0) {
    }
    sandbox::killEveryRun();
}

}  // namespace

void stopOnSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        int wake[2];
        if (pipe2(wake, O_CLOEXEC) != 0) return;
        wakeRead = wake[0];
        wakeWrite = wake[1];
        std::thread(watch).detach();
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // A second signal finds the default action again, and ends the checker.
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
    });
}

int stopSignal() {
    return sandbox::runsRefusedBy();
}

}  // namespace checker
