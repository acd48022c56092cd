// A terminal that hangs up in the middle of a session: the program is given
// a pseudo-terminal as its standard input, answers a size and a word, and then
// the terminal's other side closes, so that its next read fails. That is a
// read error, not the end of input: status 1 and a message.
//
// Linux makes that a read error only for a reader that is already waiting:
// a read begun after the hang-up sees the end of input. So the other side is
// closed once the program is seen blocked in its read of standard input.
// Usage: pty_hangup PROGRAM
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Reads `fd` into `text` until it holds `count` copies of `wanted`.
bool waitFor(int fd, std::string& text, const std::string& wanted, int count) {
    for (;;) {
        int seen = 0;
        for (std::size_t at = text.find(wanted); at != std::string::npos;
             at = text.find(wanted, at + 1))
            ++seen;
        if (seen >= count) return true;
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0) return false;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return false;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Waits until `child` sleeps in a read of file descriptor 0, as
// /proc/PID/syscall shows; where that file cannot be read, until the child
// sleeps at all, which after its prompt can only be in that read.
bool waitUntilReading(pid_t child) {
    const std::string proc = "/proc/" + std::to_string(child);
    const std::string reading = std::to_string(SYS_read) + " 0x0 ";
    for (int tries = 0; tries < 10000; ++tries) {
        std::ifstream calls(proc + "/syscall");
        std::string line;
        if (calls && std::getline(calls, line)) {
            if (line.compare(0, reading.size(), reading) == 0) return true;
        } else {
            std::ifstream stat(proc + "/stat");
            std::getline(stat, line);
            const std::size_t end = line.rfind(')');
            if (end != std::string::npos && line.compare(end, 3, ") S") == 0) return true;
        }
        usleep(1000);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    // No pseudo-terminal here (no /dev/pts): skipped, as ctest reads 77.
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return perror("pty"), 77;
    const std::string side = ptsname(terminal);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return 2;

    const pid_t child = fork();
    if (child == 0) {
        // A session of its own without a controlling terminal: the hang-up
        // sends no SIGHUP, its reads just fail.
        setsid();
        const int input = open(side.c_str(), O_RDWR | O_NOCTTY);
        if (input < 0) _exit(3);
        dup2(input, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(terminal);
        execl(argv[1], argv[1], static_cast<char*>(nullptr));
        _exit(3);
    }
    close(out[1]);
    close(err[1]);
    std::string shown;
    bool ok = waitFor(out[0], shown, "(M): ", 1) && write(terminal, "10\n", 3) == 3 &&
              waitFor(out[0], shown, "insert: ", 1) && write(terminal, "cat\n", 4) == 4 &&
              waitFor(out[0], shown, "insert: ", 2) && waitUntilReading(child);
    close(terminal);  // the hang-up
    int status = 0;
    waitpid(child, &status, 0);
    std::string message;
    char buffer[4096];
    for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));

    if (!ok)
        std::printf("FAIL: the program was not seen waiting for input at its second prompt:\n%s\n",
                    shown.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) {
        std::printf("FAIL: wait status %d, expected exit status 1\n", status);
        ok = false;
    }
    if (message != "hashtable: cannot read the next key word\n") {
        std::printf("FAIL: standard error: %s\n", message.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
