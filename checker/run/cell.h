// A sandbox that lives for many runs of one program: bwrap is set up once,
// and an agent inside, the first process of its namespaces, starts each run
// on the descriptors the checker sends it. At the end of a run every process
// of it is killed, as the end of a pid namespace would kill them, and the
// writable places are emptied before the next; its CPU time is counted from
// its start. Making a sandbox costs far more than a run of a small program,
// and the kernel makes the mounts of all sandboxes one after another.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "run/sandbox.h"

namespace checker::sandbox {

class Cell {
   public:
    // `readOnly` and `workingFolder` as for a Jail: the program's files and
    // the folder it runs in (empty: the private /tmp).
    Cell(const Settings& settings, std::vector<std::string> readOnly, std::string workingFolder);
    ~Cell();
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    // False, with `error` set, when the cell could not be made.
    bool ready(std::string& error) const;
    // Starts `argv` (argv[0] an absolute path of the files) on `input`,
    // `output` and `errors`, with at most `addressSpace` bytes of address
    // space per process (0: no bound). False, with the errno in `error`,
    // when it did not start; broken() then tells whether the cell failed.
    bool start(const std::vector<std::string>& argv, std::uint64_t addressSpace, int input,
               int output, int errors, int& error);
    // Readable once the run has ended.
    int endDescriptor() const;
    // Whether the program ended by itself, every process of the run with it:
    // then its wait status is in `status`. Does not wait.
    bool ended(int& status);
    // Kills every process of the run and waits until they are gone.
    void stop();
    // The run's processes now, as this checker sees their pids.
    std::vector<pid_t> processes() const;
    // CPU seconds used by the run's processes since it started; once it has
    // ended (or was stopped), those it used in all.
    double cpuSeconds() const;
    // Empties the cell for the next run; false when it cannot be used again.
    // (The agent begins as soon as the run ends.)
    bool clean();
    // Whether the cell failed and cannot be used again.
    bool broken() const;

   private:
    struct State;
    std::unique_ptr<State> state_;
};

// A cell for runs of one program, for as long as a run takes: one this
// thread kept from an earlier run of the same program where there is one
// (the same files, unchanged, the same folder and settings), else a new one.
// Given back at the end, emptied, for the next run; a thread keeps a few.
class CellLease {
   public:
    CellLease(const Settings& settings, const std::vector<std::string>& readOnly,
              const std::string& workingFolder);
    ~CellLease();
    CellLease(const CellLease&) = delete;
    CellLease& operator=(const CellLease&) = delete;

    Cell& operator*() const { return *cell_; }
    Cell* operator->() const { return cell_.get(); }
    // Gives up the cell, broken, for a new one.
    void renew();

   private:
    const Settings& settings_;
    std::vector<std::string> readOnly_;
    std::string workingFolder_, key_;
    std::unique_ptr<Cell> cell_;
};

}  // namespace checker::sandbox
