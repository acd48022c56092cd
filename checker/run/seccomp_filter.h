// The system calls a sandboxed program is refused: those no program of the
// exercise, nor its compiler, needs, and through which a program reaches
// past its namespaces (mounts, tracing, other processes' memory, kernel keys
// and modules, io_uring, new namespaces, the machine's settings), and a
// handler or SIG_IGN for SIGCHLD, through which its children's CPU time
// would count for nobody. Each fails with EPERM rather than killing the
// program, so that its verdict stays readable. System calls of another
// architecture (32-bit, x32) kill the program.
#pragma once

#include <string>

namespace checker::sandbox {

// The filter as a compiled BPF program, made once: bwrap reads it from a
// descriptor (--seccomp FD). False, with `why` set, where it cannot be made
// (the checker was built without libseccomp, or libseccomp refused).
bool seccompFilter(std::string& program, std::string& why);

}  // namespace checker::sandbox
