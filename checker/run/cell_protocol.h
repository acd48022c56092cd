// What the checker and a cell's agent say to each other over their socket
// (SOCK_SEQPACKET: each message arrives whole, with the descriptors it
// carries). The checker asks, the agent answers each request once; the end
// of a program is the only message the agent sends unasked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace checker::sandbox::cell {

enum class Kind : std::uint32_t {
    // agent to checker
    hello = 1,  // it runs, and waits for a program; the descriptor of the page of
                // the CPU time of ended processes comes with it (ended_cpu.h)
    started,    // the program was started (exec went through)
    failed,     // it could not be: `value` is the errno
    ended,      // every process of the run is gone: `value` the wait status of the
                // program, `number` 1 where it ended by itself, 0 where stopped
    cleaned,    // the cell is as new: `value` 1, or 0 where it could not be emptied
    // checker to agent
    run,    // start a program: three descriptors (input, output, standard error),
            // `number` its address-space bound (0 for none), `value` the MiB
            // the resident memory of all its processes together may reach
            // (0 for no watch), then its argv as NUL-ended strings
    stop,   // kill every process of the run now
    clean,  // make the cell ready for the next run (each run has mounts and
            // namespaces of its own, gone with it: there is nothing to empty)
};

struct Header {
    Kind kind;
    std::int32_t value;
    std::uint64_t number;
};

// The most a message holds after its header: a command line, with room.
const std::size_t payloadMost = 1 << 16;

// Sends one message, with up to three descriptors (`count` of `fds`); false
// when it could not be sent whole. Async-signal-safe.
bool send(int socket, const Header& header, const char* payload = nullptr,
          std::size_t size = 0, const int* fds = nullptr, int count = 0) noexcept;

// Receives one message: 1 when one came (its descriptors in `fds`, -1 where
// fewer came, each close-on-exec), 0 at the end of the socket, -1 on an
// error or a message of the wrong shape. `payload` must hold payloadMost
// bytes. Async-signal-safe.
int receive(int socket, Header& header, char* payload, std::size_t& size, int (&fds)[3]) noexcept;

// The argument the agent's executable is started with:
// "hashtable-check-agent --hashtable-check-cell-agent FD FILTER BYTES FILES
// TRACE" serves socket FD, and sets on each run the system call filter that
// descriptor FILTER holds (-1 for none); TRACE "trace" has it count the
// processes the kernel reaps (ended_cpu.h), anything else not.
extern const char agentArgument[];
// The agent's executable, installed beside the checker's.
extern const char agentName[];

}  // namespace checker::sandbox::cell
