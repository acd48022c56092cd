// The system calls a sandboxed program may make: an allow-list of what C,
// C++ and Python programs, sh and the compilers need. Any other call fails
// with ENOSYS, as one this kernel lacked would; the families through which a
// program reaches past its namespaces or its bounds (tracing, other
// processes' memory, mounts, kernel keys, programs and modules, io_uring,
// new namespaces, the network, the machine's settings) fail with EPERM, and
// so do ioctl's typing into a terminal. Refusals never kill the program, so
// that its verdict stays readable; system calls of another architecture
// (32-bit, x32) do.
#pragma once

#include <string>

namespace checker::sandbox {

// The whole filter, or one of the two parts a cell stacks: the agent's,
// which it sets on itself once and which allows also what the agent and the
// runs' reapers need, and the run's, which each program adds and which
// refuses those again as the whole filter does. Each call is decided by the
// two together exactly as by the whole filter.
enum class SeccompPart { whole, agent, run };

// A filter as a compiled BPF program, made once: bwrap reads the whole one
// from a descriptor (--seccomp FD), a cell's agent the two parts. False,
// with `why` set, where it cannot be made (the checker was built without
// libseccomp, or libseccomp refused).
bool seccompFilter(std::string& program, std::string& why, SeccompPart part = SeccompPart::whole);

// What the filter refuses, in words, for the sandbox's description.
const char* seccompRefusals();

}  // namespace checker::sandbox
