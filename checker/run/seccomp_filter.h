// The system calls a sandboxed program is refused: those no program of the
// exercise, nor its compiler, needs, and through which a program reaches
// past its namespaces (mounts, tracing, kernel keys and modules, new
// namespaces). Each fails with EPERM rather than killing the program, so
// that its verdict stays readable.
#pragma once

#include <string>

namespace checker::sandbox {

// The filter as a compiled BPF program, made once: bwrap reads it from a
// descriptor (--seccomp FD). False, with `why` set, where it cannot be made
// (the checker was built without libseccomp, or libseccomp refused).
bool seccompFilter(std::string& program, std::string& why);

}  // namespace checker::sandbox
