// Starting a child process that prepares itself and then execs. The child
// shares the checker's memory until its exec (clone with CLONE_VM and
// CLONE_VFORK, as posix_spawn does), so that a start costs the same however
// much memory and however many threads the checker has: fork copies the page
// tables of the whole checker and write-protects all of it, and with many
// threads starting programs at once that copy was most of the checker's work.
#pragma once

#include <sys/types.h>

namespace checker {

// Runs `child(argument)` in a new process and returns its pid once that
// process has called exec or ended (at once in a build with AddressSanitizer,
// which cannot follow such a child, and where the child is forked); -1, with
// errno set, when none could be made. In the child every signal caught is back to its default action and
// the signal mask is the caller's. `child` shares the caller's memory and
// its stack is small: it may only make async-signal-safe calls, write
// nothing but its own locals, use none of glibc's setuid family (their
// wrappers signal the caller's threads: use the system calls themselves),
// and must end in exec or _exit.
pid_t spawnChild(void (*child)(void*), void* argument);

}  // namespace checker
