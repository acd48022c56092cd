// The control group of one sandboxed run: a bound on its processes and
// threads that holds for root too, a bound on the memory of them all (their
// tmpfs writes included) where a memory controller can be had, the CPU time
// of them all, and every one of them found and killed at the end, wherever
// it went.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace checker::sandbox {

enum class GroupKind { none, pidsV2, pidsV1 };

// The kind of group this checker can make here and move a process into,
// cgroup v2 tried first, then the v1 pids hierarchy: probed once, by making a
// group and moving a forked child into it. none where neither works (no pids
// controller, or no right to write it).
GroupKind groupKind();

// Whether the groups of groupKind() also bound memory here (cgroup v2
// memory.max, or a group of the v1 memory hierarchy): probed once.
bool memoryBound();

class Cgroup {
   public:
    Cgroup() = default;
    // Kills whatever is left in the group and removes it.
    ~Cgroup();
    Cgroup(const Cgroup&) = delete;
    Cgroup& operator=(const Cgroup&) = delete;

    // Makes a group of `kind` (groupKind() by default) that holds at most
    // `tasks` processes and threads and, where memoryBound(), at most
    // `memoryBytes` of memory (0: no memory bound); false, with `error` set,
    // when it cannot.
    bool make(int tasks, std::uint64_t memoryBytes, std::string& error,
              GroupKind kind = groupKind());
    // In a forked child, before exec: moves the calling process into the
    // group, where its children are born too. Async-signal-safe. False when
    // the kernel refused.
    bool joinFromChild() const noexcept;
    // The processes in the group now, as this checker sees their pids.
    std::vector<pid_t> processes() const;
    // CPU seconds, user and system, of every process that was in the group,
    // those that ended included; negative where the group keeps no count.
    double cpuSeconds() const;
    // Kills every process in the group and waits, for at most a second, until
    // none is left; false when some still were.
    bool killAll() const;
    // Whether the kernel killed a process of the group for want of memory.
    bool outOfMemory() const;

   private:
    friend GroupKind groupKind();
    friend bool memoryBound();
    std::vector<std::string> dirs_;  // made here, removed at the end
    std::vector<int> joinFds_;       // the cgroup.procs of each, open for the join
    std::string procsFile_, cpuFile_, killFile_;
    std::string oomFile_;  // v2 memory.events, v1 memory.oom_control: "oom_kill N"
    bool makeMemory(const std::string& name, const std::string& dir, std::uint64_t bytes,
                    GroupKind kind);
    bool cpuInNanoseconds_ = false;  // v1 cpuacct.usage; v2 cpu.stat counts microseconds
};

}  // namespace checker::sandbox
