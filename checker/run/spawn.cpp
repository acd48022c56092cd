#include "run/spawn.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

// AddressSanitizer keeps its own account of each thread's stack, which a
// child on a stack of its own upsets: there the child is forked.
#if defined(__SANITIZE_ADDRESS__)
#define HASHTABLE_SPAWN_BY_FORK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HASHTABLE_SPAWN_BY_FORK 1
#endif
#endif

namespace checker {

namespace {

struct Start {
    void (*child)(void*);
    void* argument;
    sigset_t mask;  // the caller's, for the child once its handlers are reset
};

int childMain(void* data) {
    const Start& start = *static_cast<const Start*>(data);
    // A handler of the checker's must not run in the child, which shares its
    // memory: back to the default action, before any signal is let through.
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) != 0) continue;
        const bool caught = (action.sa_flags & SA_SIGINFO) != 0 ||
                            (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
        if (!caught) continue;
        struct sigaction reset {};
        reset.sa_handler = SIG_DFL;
        sigaction(signal, &reset, nullptr);
    }
    sigprocmask(SIG_SETMASK, &start.mask, nullptr);
    start.child(start.argument);
    _exit(127);
}

}  // namespace

pid_t spawnChild(void (*child)(void*), void* argument) {
    Start start{child, argument, {}};
    // Every signal is held until the child's handlers are reset.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &start.mask);
#if defined(HASHTABLE_SPAWN_BY_FORK)
    pid_t pid = fork();
    if (pid == 0) childMain(&start);
#else
    // The child's stack, one for each thread that starts programs: made once,
    // since unmapping memory in a process of many threads interrupts them
    // all. The child runs until its exec on a few kilobytes of it.
    thread_local std::vector<char> stack(256 << 10);
    // The stack grows down: the child starts at its top, kept 16-byte aligned.
    char* top = stack.data() + stack.size();
    top -= reinterpret_cast<std::uintptr_t>(top) % 16;
    const pid_t pid = clone(childMain, top, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
#endif
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &start.mask, nullptr);
    errno = error;
    return pid;
}

}  // namespace checker
