// What the checker and a cell's agent send each other: one message at a
// time, with the descriptors it carries. Built into the checker and into the
// agent's own executable alike.
#include "run/cell_protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace checker::sandbox::cell {

const char agentArgument[] = "--hashtable-check-cell-agent";
const char agentName[] = "hashtable-check-agent";

// Gathers header and payload into a single sendmsg, so the two travel as one message and `receive`
// can tell the payload's size from the total length.
bool send(int socket, const Header& header, const char* payload, std::size_t size, const int* fds,
          int count) noexcept {
    iovec parts[2] = {{const_cast<Header*>(&header), sizeof header},
                      {const_cast<char*>(payload), size}};
    msghdr message{};
    message.msg_iov = parts;
    // Without a payload the second part is left out, so its null pointer never reaches the kernel.
    message.msg_iovlen = size > 0 ? 2 : 1;
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
    if (count > 0) {
        message.msg_control = control;
        // The space counts the padding after the descriptors, `cmsg_len` below does not: for one
        // descriptor on 64-bit Linux, 24 bytes against 20.
        message.msg_controllen = CMSG_SPACE(count * sizeof(int));
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(count * sizeof(int));
        std::memcpy(CMSG_DATA(rights), fds, count * sizeof(int));
    }
    ssize_t sent;
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error, where SIGPIPE could end the process.
    while ((sent = sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return sent == static_cast<ssize_t>(sizeof header + size);
}

int receive(int socket, Header& header, char* payload, std::size_t& size, int (&fds)[3]) noexcept {
    fds[0] = fds[1] = fds[2] = -1;
    iovec parts[2] = {{&header, sizeof header}, {payload, payloadMost}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))];
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    while ((got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    // `send` always puts a header in, so no message of its own has length 0 and can pass for the
    // end.
    if (got == 0) return 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        // Three descriptors on 64-bit Linux: (28 - 16) / 4 = 3.
        const std::size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t k = 0; k < n; ++k) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + k * sizeof(int), sizeof fd);
            // The buffer's padding can let a fourth descriptor through; it is already open in this
            // process and would leak if not closed.
            if (k < 3) fds[k] = fd;
            else close(fd);
        }
    }
    // A message cut short in its payload or its descriptors is refused whole, and what descriptors
    // did arrive are closed, so the caller has none to release after -1.
    if (got < static_cast<ssize_t>(sizeof header) || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) {
        for (int& fd : fds) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
        return -1;
    }
    size = static_cast<std::size_t>(got) - sizeof header;
    return 1;
}

}  // namespace checker::sandbox::cell
