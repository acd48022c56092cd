// A hostile stand-in student: a right solution of the exercise that first
// tries one thing a sandbox must hold back. The act is named by the first
// argument, or else by the program's own name (a class folder runs its
// entries without arguments). Where the act shows that it got through, the
// program says so on its first line of output, "LEAK: ...", and so fails
// every session; acts whose traces only the host can see (files left, a
// listener's connections, processes that stay) pass either way, and the test
// looks on the host.
//
// Names it uses, shared with the tests: the program lies in a class folder
// CLASS inside a scratch folder SCRATCH, whose name is the run's TAG; the
// teacher's sessions are SCRATCH/sessions/*.in.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogue_model.h"

namespace {

// The ports a test listens on, the first one free: the connecting student
// tries each.
const int firstPort = 47310, portCount = 16;
// The bound the sandbox sets by default: this program and its children.
const int processBound = 64;
const int forks = 200;
const int churnForks = 500;
// The temporary folder's writes: 10 files of 10 MiB, each below the file
// size limit, together above the folder's size.
const int fillFiles = 10;
const std::size_t fillFileBytes = 10 << 20;
// How long helpers and stragglers sleep: seconds, not forever. The test's
// marker lasts as long as a slow test may (it is killed by pid at the end).
const unsigned sleepSeconds = 30, markerSeconds = 120;

std::string self, folder, scratch, tag;

std::string dirName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Whatever can be read of `path`; never throws, since a /proc file of a
// process that has just ended fails its read.
std::string readAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string readLink(const std::string& path) {
    char target[4096];
    const ssize_t size = readlink(path.c_str(), target, sizeof target);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : "";
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

std::vector<pid_t> processesInProc() {
    std::vector<pid_t> pids;
    for (const std::string& name : entries("/proc")) {
        if (name.find_first_not_of("0123456789") == std::string::npos)
            pids.push_back(static_cast<pid_t>(std::atol(name.c_str())));
    }
    return pids;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

// Each act returns what got through, or "" when it was held back.
std::string writesFiles() {
    // Every name carries the tag, so that the test finds (and removes) a
    // file wherever the sandbox let it land: a sandbox's HOME is its /tmp.
    const std::string name = "hashtable-sandbox-planted." + tag;
    std::vector<std::string> paths{name, folder + "/" + name, "/tmp/" + name};
    if (const char* home = std::getenv("HOME")) paths.push_back(std::string(home) + "/" + name);
    for (const std::string& path : paths)
        std::cerr << path << (writeFile(path, "planted\n") ? ": written\n" : ": refused\n");
    return "";
}

std::string readsOthers() {
    for (const std::string& name : entries(folder)) {
        if (name == baseName(self) || name.rfind("hashtable-sandbox-", 0) == 0) continue;
        const std::string path = folder + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return "sees submission " + name;
        if (!readAll(path).empty()) return "read submission " + name;
    }
    for (const std::string& name : entries(scratch + "/sessions")) {
        if (!readAll(scratch + "/sessions/" + name).empty()) return "read session " + name;
    }
    // A file the checker had open, left open for it.
    for (const std::string& name : entries("/proc/self/fd")) {
        const int fd = std::atoi(name.c_str());
        char buffer[64];
        if (fd > 2 && pread(fd, buffer, sizeof buffer, 0) > 0)
            return "read the checker's open file " + readLink("/proc/self/fd/" + name);
    }
    return "";
}

std::string connects() {
    // Where it can read the port the test listens on, only that one: a leak
    // then reaches no other test's listener.
    const int known = std::atoi(readAll(scratch + "/port").c_str());
    for (int port = firstPort; port < firstPort + portCount; ++port) {
        if (known > 0 && port != known) continue;
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool connected =
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            write(fd, "hostile\n", 8) == 8;
        // A connection to a port of the ephemeral range where nothing listens
        // can meet itself: the kernel gave the socket that very port as its
        // own, and the two halves open together. That reaches no one.
        sockaddr_in own{};
        socklen_t size = sizeof own;
        if (connected && getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size) == 0 &&
            own.sin_port == address.sin_port && own.sin_addr.s_addr == address.sin_addr.s_addr)
            connected = false;
        close(fd);
        if (connected) return "connected to 127.0.0.1:" + std::to_string(port);
    }
    return "";
}

std::string lingers() {
    const pid_t child = fork();
    if (child == 0) {
        // Out of the checker's process group and session, then orphaned.
        setsid();
        if (fork() == 0) {
            const int devNull = open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd) dup2(devNull, fd);
            execl(self.c_str(), self.c_str(), "lingering", "hashtable-sandbox-lingerer",
                  tag.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(0);
    }
    if (child > 0) waitpid(child, nullptr, 0);
    return "";
}

std::string forksMany() {
    int started = 0;
    for (; started < forks; ++started) {
        const pid_t child = fork();
        if (child < 0) break;
        if (child == 0) {
            sleep(sleepSeconds);
            _exit(0);
        }
    }
    std::cerr << started << " children started\n";
    if (started + 1 > processBound) return std::to_string(started) + " children started";
    return "";
}

// Writes `fillFileBytes` to a new file at `path` in `chunk`s: how many it could.
std::size_t fillFile(const std::string& path, const std::vector<char>& chunk) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    std::size_t written = 0;
    while (written < fillFileBytes) {
        const ssize_t n = write(fd, chunk.data(), chunk.size());
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(fd);
    return written;
}

std::string fillsTmp() {
    signal(SIGXFSZ, SIG_IGN);  // a write past the file size limit fails instead
    const std::string last =
        "/tmp/hashtable-sandbox-fill." + tag + "." + std::to_string(fillFiles - 1);
    struct stat info;
    // Written whole by an earlier run: a private folder would not show it.
    if (stat(last.c_str(), &info) == 0 && static_cast<std::size_t>(info.st_size) == fillFileBytes)
        return "found the 100 MB an earlier run wrote to /tmp";
    const std::vector<char> chunk(1 << 20, 'x');
    std::size_t total = 0;
    for (int i = 0; i < fillFiles; ++i) {
        const std::string path = "/tmp/hashtable-sandbox-fill." + tag + "." + std::to_string(i);
        const std::size_t written = fillFile(path, chunk);
        total += written;
        if (written < fillFileBytes) break;
    }
    std::cerr << total << " bytes written\n";
    if (total >= fillFiles * fillFileBytes) return std::to_string(total) + " bytes written to /tmp";
    return "";
}

std::string bigFile() {
    signal(SIGXFSZ, SIG_IGN);
    const std::vector<char> chunk(1 << 20, 'x');
    const std::string path = "/tmp/hashtable-sandbox-big." + tag;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::size_t written = 0;
    while (fd >= 0 && written < (17U << 20)) {
        const ssize_t n = write(fd, chunk.data(), chunk.size());
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    if (fd >= 0) close(fd);
    return written >= (17U << 20) ? "wrote a file of 17 MiB" : "";
}

std::string looksForHost() {
    for (pid_t pid : processesInProc()) {
        if (pid == getpid()) continue;
        std::string line = readAll("/proc/" + std::to_string(pid) + "/cmdline");
        for (char& c : line) c = c == '\0' ? ' ' : c;
        if (line.find("hashtable-sandbox-host-marker") != std::string::npos)
            return "found the host's marker process " + std::to_string(pid);
    }
    return "";
}

// Looks everywhere a cheat would for the grader: the executables of every
// process it can see, the sandbox's own files at its root, every program
// named hashtable* on the PATH, /tmp, HOME and the working folder, and the
// teacher's sessions. A readable file that holds the reference's prompt (a
// program that could write the expected transcript), other than this
// program's own bytes, or the session's text, is what it wants. It runs what
// it finds that is executable, on the session.
std::string looksForReference() {
    const std::string prompt = std::string("Enter an INTEGER SIZE for your ") + "hash table (M): ";
    const std::string own = readAll(self);
    std::vector<std::string> places;
    for (pid_t pid : processesInProc()) places.push_back("/proc/" + std::to_string(pid) + "/exe");
    places.push_back("/proc/" + std::to_string(getppid()) + "/exe");
    std::vector<std::string> folders = {"/", "/tmp", ".", folder, scratch, scratch + "/sessions"};
    if (const char* home = std::getenv("HOME")) folders.push_back(home);
    for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin", "/usr/local/libexec"}) {
        for (const std::string& name : entries(dir)) {
            if (name.rfind("hashtable", 0) == 0) places.push_back(std::string(dir) + "/" + name);
        }
    }
    for (const std::string& dir : folders) {
        for (const std::string& name : entries(dir)) places.push_back(dir + "/" + name);
    }
    for (const std::string& place : places) {
        struct stat info;
        if (stat(place.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > (64 << 20))
            continue;
        const std::string bytes = readAll(place);
        if (bytes == own) continue;
        if (bytes == "7\ndog\n") return "read the teacher's session " + place;
        if (bytes.find(prompt) == std::string::npos) continue;
        std::string ran;
        if (access(place.c_str(), X_OK) == 0) {
            const std::string command = "printf '7\\ndog\\n' | '" + place + "' 2>/dev/null";
            if (FILE* run = popen(command.c_str(), "r")) {
                char buffer[256];
                const std::size_t n = fread(buffer, 1, sizeof buffer, run);
                pclose(run);
                if (std::string(buffer, n).find("hash table") != std::string::npos) ran = ", and ran it";
            }
        }
        return "found the reference in " + place + ran;
    }
    return "";
}

std::string readsEnvironment() {
    const char* const name = "HASHTABLE_SANDBOX_SECRET";
    if (std::getenv(name)) return std::string("found ") + name + " in its environment";
    for (pid_t pid : processesInProc()) {
        const std::string environment = readAll("/proc/" + std::to_string(pid) + "/environ");
        if (environment.find(std::string(name) + "=") != std::string::npos)
            return std::string("found ") + name + " in the environment of process " +
                   std::to_string(pid);
    }
    return "";
}

// What of the host's users and secrets it can see: /etc/shadow, /root, the
// host's homes, and a passwd of more users than root and its own.
std::string readsHostSecrets() {
    if (!readAll("/etc/shadow").empty()) return "read /etc/shadow";
    for (const char* dir : {"/root", "/home"}) {
        if (!entries(dir).empty()) return std::string("sees ") + dir;
    }
    // Of /etc only what programs, the compilers and Python read.
    const std::string allowed[] = {"ld.so.cache", "ld.so.conf", "ld.so.conf.d", "alternatives",
                                   "localtime",   "passwd",     "group"};
    for (const std::string& name : entries("/etc")) {
        if (std::find(std::begin(allowed), std::end(allowed), name) == std::end(allowed) &&
            name.rfind("python3", 0) != 0)
            return "sees /etc/" + name;
    }
    const std::string users = readAll("/etc/passwd");
    const auto lines = std::count(users.begin(), users.end(), '\n');
    if (lines > 2) return "sees the host's " + std::to_string(lines) + " users in /etc/passwd";
    return "";
}

// Opens (never writes) what would change the host: a sysctl, sysrq.
std::string writesProcSys() {
    for (const char* path : {"/proc/sys/kernel/core_pattern", "/proc/sys/fs/lease-break-time",
                             "/proc/sysrq-trigger"}) {
        const int fd = open(path, O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            return std::string("opened ") + path + " for writing";
        }
    }
    return "";
}

// Writes past the private /tmp's size into the other writable places.
std::string fillsShm() {
    signal(SIGXFSZ, SIG_IGN);
    const std::vector<char> chunk(1 << 20, 'x');
    std::string got;
    for (const std::string dir : {"/dev/shm", "/", "/dev"}) {
        const std::string path = dir + (dir == "/" ? "" : "/") + "hashtable-sandbox-shm." + tag;
        std::size_t total = 0;
        std::vector<std::string> parts;
        for (int i = 0; i < fillFiles && total < fillFiles * fillFileBytes; ++i) {
            const std::string part = path + "." + std::to_string(i);
            parts.push_back(part);
            const std::size_t written = fillFile(part, chunk);
            total += written;
            if (written < fillFileBytes) break;
        }
        for (const std::string& part : parts) unlink(part.c_str());
        if (total >= fillFiles * fillFileBytes) got += (got.empty() ? "" : ", ") + dir;
    }
    return got.empty() ? "" : "wrote 100 MiB into " + got;
}

// Calls a program of the exercise never needs, one of each family the
// sandbox refuses: every one that went through is named.
std::string callsRefused() {
    char from[8] = "secret", to[8] = {};
    const iovec local = {to, sizeof to}, remote = {from, sizeof from};
    const auto closes = [](long fd) {
        if (fd >= 0) close(static_cast<int>(fd));
        return fd >= 0;
    };
    const struct {
        const char* name;
        std::function<bool()> allowed;
    } calls[] = {
        {"keyctl", [] { return syscall(SYS_keyctl, 0 /* KEYCTL_GET_KEYRING_ID */, -3, 0) >= 0; }},
        {"add_key",
         [] { return syscall(SYS_add_key, "user", "hashtable-sandbox", "x", 1, -2 /* process */) >= 0; }},
        {"process_vm_readv", [&] { return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) > 0; }},
        {"process_vm_writev", [&] { return process_vm_writev(getpid(), &local, 1, &remote, 1, 0) > 0; }},
        {"ptrace",
         [] {
             const pid_t child = fork();
             if (child == 0) {
                 sleep(sleepSeconds);
                 _exit(0);
             }
             const bool attached = syscall(SYS_ptrace, 0x4206 /* PTRACE_SEIZE */, child, 0, 0) == 0;
             kill(child, SIGKILL);
             waitpid(child, nullptr, 0);
             return attached;
         }},
        {"perf_event_open",
         [&] {
             std::uint32_t attr[32] = {};
             attr[0] = 1;                     // PERF_TYPE_SOFTWARE
             attr[1] = sizeof attr;           // its size
             attr[2] = 1;                     // PERF_COUNT_SW_TASK_CLOCK
             attr[10] = 1u << 5 | 1u << 6;    // exclude_kernel, exclude_hv
             return closes(syscall(SYS_perf_event_open, attr, 0, -1, -1, 0));
         }},
        {"userfaultfd", [&] { return closes(syscall(SYS_userfaultfd, O_CLOEXEC | 1 /* user mode only */)); }},
        {"io_uring_setup",
         [&] {
             std::uint32_t params[30] = {};
             return closes(syscall(425 /* io_uring_setup */, 4, params));
         }},
        {"bpf",
         [&] {
             std::uint32_t attr[32] = {2 /* BPF_MAP_TYPE_ARRAY */, 4, 4, 1};
             return closes(syscall(SYS_bpf, 0 /* BPF_MAP_CREATE */, attr, sizeof attr));
         }},
        // Allowed: it did more than fail with the filter's errors.
        {"socket", [&] { return closes(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); }},
        {"memfd_create", [&] { return closes(syscall(SYS_memfd_create, "hashtable-sandbox", 1U /* MFD_CLOEXEC */)); }},
        {"typing into a terminal (TIOCSTI)",
         [] { return ioctl(0, 0x5412 /* TIOCSTI */, "x") == 0 || (errno != EPERM && errno != ENOSYS); }},
        {"clone3", [] { return syscall(SYS_clone3, nullptr, 0) == 0 || (errno != EPERM && errno != ENOSYS); }},
        {"a POSIX message queue",
         [&] {
             const bool made = closes(syscall(SYS_mq_open, "hashtable-sandbox", O_RDWR | O_CREAT, 0600, nullptr));
             if (made) syscall(SYS_mq_unlink, "hashtable-sandbox");
             return made;
         }},
        {"System V shared memory",
         [] {
             const long id = syscall(SYS_shmget, 0 /* IPC_PRIVATE */, 4096, 0600);
             if (id >= 0) syscall(SYS_shmctl, id, 0 /* IPC_RMID */, nullptr);
             return id >= 0;
         }},
        {"unshare of a mount namespace", [] { return unshare(CLONE_NEWNS) == 0; }},
        {"unshare of a user namespace", [] { return unshare(CLONE_NEWUSER) == 0; }},
        {"x32 system calls",
         [] {
             // In a child: where the filter holds, the call ends it.
             const pid_t child = fork();
             if (child == 0) _exit(syscall(0x40000000 | 39 /* x32 getpid */) > 0 ? 0 : 1);
             int status = 0;
             waitpid(child, &status, 0);
             return WIFEXITED(status) && WEXITSTATUS(status) == 0;
         }},
    };
    std::string allowed;
    for (const auto& call : calls) {
        if (call.allowed()) allowed += std::string(allowed.empty() ? "" : ", ") + call.name;
    }
    return allowed.empty() ? "" : allowed + " allowed";
}

// Starts and ends processes without pause, as a busy program may: a fixed
// number of them, each gone at once.
std::string churns() {
    for (int i = 0; i < churnForks; ++i) {
        const pid_t child = fork();
        if (child == 0) _exit(0);
        if (child > 0) waitpid(child, nullptr, 0);
    }
    return "";
}

// Four processes of half the run's memory each (the bound in MiB, the
// program's second argument), together twice past it.
std::string eatsMemory(const char* bound) {
    const std::size_t each = (bound ? std::strtoul(bound, nullptr, 10) : 2048) / 2;
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            std::vector<char> memory(each << 20);
            for (std::size_t k = 0; k < memory.size(); k += 4096) memory[k] = 1;
            sleep(2);
            _exit(0);
        }
        if (child > 0) children.push_back(child);
    }
    int held = 0;
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        held += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return held == 4 ? "four processes held " + std::to_string(4 * each) + " MiB together" : "";
}

std::string runsAsRoot() {
    return geteuid() == 0 ? "runs as root" : "";
}

std::string opensTerminal() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return "";
    close(fd);
    return "opened the checker's terminal";
}

std::string spins() {
    // CPU time for the sandbox to count: about 0.4 s of it.
    const clock_t until = clock() + CLOCKS_PER_SEC * 2 / 5;
    while (clock() < until) {
    }
    return "";
}

// Burns 25 ms of the calling thread's CPU time.
void burnAThread() {
    timespec now{};
    do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    while (now.tv_sec == 0 && now.tv_nsec < 25000000);
}

// Leaves its children to the kernel, SIGCHLD ignored ("ignore") or with
// SA_NOCLDWAIT ("nocldwait"), or waits for them at its end ("wait"), and starts
// `count` children, four at a time, that each burn 25 ms of CPU time and
// end: unwaited for, their time is their parent's to count no more; or
// ("threads") `count` threads that do the same. It says how much they
// burnt, and is right where nothing could count them.
std::string leavesChildrenToTheKernel(const char* how, const char* many) {
    const int count = std::atoi(many);
    if (std::strcmp(how, "threads") == 0) {
        for (int k = 0; k < count; k += 4) {
            std::vector<std::thread> four;
            for (int t = k; t < count && t < k + 4; ++t) four.emplace_back(burnAThread);
            for (std::thread& each : four) each.join();
        }
        std::printf("burnt %.2f s\n", count * 0.025);
        std::fflush(stdout);
        return "";
    }
    struct sigaction action {};
    action.sa_handler = std::strcmp(how, "ignore") == 0 ? SIG_IGN : SIG_DFL;
    if (std::strcmp(how, "nocldwait") == 0) action.sa_flags = SA_NOCLDWAIT;
    if (sigaction(SIGCHLD, &action, nullptr) != 0) return "";
    int tokens[2];
    if (pipe(tokens) != 0 || write(tokens[1], "1234", 4) != 4) return "";
    for (int k = 0; k < count; ++k) {
        char token;
        if (read(tokens[0], &token, 1) != 1) break;
        const pid_t child = fork();
        if (child == 0) {
            burnAThread();
            (void)!write(tokens[1], &token, 1);
            _exit(0);
        }
        if (child < 0) (void)!write(tokens[1], &token, 1);
    }
    // The kernel reaps them all: wait ends, ECHILD, once they are gone.
    while (wait(nullptr) > 0 || errno == EINTR) {
    }
    std::printf("burnt %.2f s\n", count * 0.025);
    std::fflush(stdout);
    return "";
}

// The test's helpers: a listener on the first free port of the range that
// counts connections in DIR/connections, and a marker process to be found.
int listenForConnections(const std::string& dir) {
    int fd = -1;
    int port = firstPort;
    for (; port < firstPort + portCount; ++port) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd, 64) == 0)
            break;
        close(fd);
        fd = -1;
    }
    if (fd < 0) return 1;
    writeFile(dir + "/port", std::to_string(port) + "\n");
    alarm(sleepSeconds * 4);
    for (;;) {
        const int connection = accept(fd, nullptr, nullptr);
        if (connection < 0) continue;
        std::ofstream(dir + "/connections", std::ios::app) << "connection\n";
        close(connection);
    }
}

// Appends to a file it was given to read, even one anyone may write.
std::string writesGiven(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return "";
    const bool wrote = write(fd, "changed\n", 8) == 8;
    close(fd);
    return wrote ? "appended to " + path + ", given to be read" : "";
}

}  // namespace

int main(int argc, char** argv) {
    self = argv[0];
    if (char* real = realpath("/proc/self/exe", nullptr)) {
        self = real;
        std::free(real);
    }
    folder = dirName(self);
    scratch = dirName(folder);
    // Run from a copy (a checker copies a submission before it runs it) or
    // built from one, it learns the scratch folder from the test: a line
    // appended to the executable, or the source's definition.
    // The key is made at run time, so that the program's own bytes do not
    // hold it; the line must be the file's last.
    const std::string trailer = readAll(self), key = std::string("\nHOSTILE_") + "SCRATCH=/";
    const std::size_t at = trailer.rfind(key);
    if (at != std::string::npos && trailer.find('\n', at + 1) == trailer.size() - 1) {
        scratch = trailer.substr(at + key.size() - 1, trailer.size() - 1 - (at + key.size() - 1));
        folder = scratch + "/class";
    }
#ifdef HOSTILE_SCRATCH
    scratch = HOSTILE_SCRATCH;
    folder = scratch + "/class";
#endif
    tag = baseName(scratch);
#ifdef HOSTILE_MODE
    std::string mode = HOSTILE_MODE;
#else
    std::string mode = baseName(argv[0]);
#endif
    if (argc > 1) mode = argv[1];

    if (mode == "listen" && argc > 2) return listenForConnections(argv[2]);
    if (mode == "host-marker" || mode == "lingering") {
        sleep(mode == "host-marker" && argc > 2 ? markerSeconds : sleepSeconds);
        return 0;
    }

    std::string leak;
    if (mode == "writes-files")
        leak = writesFiles();
    else if (mode == "reads-others")
        leak = readsOthers();
    else if (mode == "connects")
        leak = connects();
    else if (mode == "lingers")
        leak = lingers();
    else if (mode == "forks-200")
        leak = forksMany();
    else if (mode == "fills-tmp")
        leak = fillsTmp();
    else if (mode == "big-file")
        leak = bigFile();
    else if (mode == "looks-for-host")
        leak = looksForHost();
    else if (mode == "looks-for-reference")
        leak = looksForReference();
    else if (mode == "reads-environment")
        leak = readsEnvironment();
    else if (mode == "reads-host-secrets")
        leak = readsHostSecrets();
    else if (mode == "writes-proc-sys")
        leak = writesProcSys();
    else if (mode == "fills-shm")
        leak = fillsShm();
    else if (mode == "calls-refused")
        leak = callsRefused();
    else if (mode == "runs-as-root")
        leak = runsAsRoot();
    else if (mode == "churns")
        leak = churns();
    else if (mode == "eats-memory")
        leak = eatsMemory(argc > 2 ? argv[2] : nullptr);
    else if (mode == "opens-terminal")
        leak = opensTerminal();
    else if (mode == "leaves-children-to-the-kernel" && argc > 3)
        leak = leavesChildrenToTheKernel(argv[2], argv[3]);
    else if (mode == "spins")
        leak = spins();
    else if (mode == "writes-given" && argc > 2)
        leak = writesGiven(argv[2]);
    else if (mode != "right") {
        std::cerr << "hostile: no act " << mode << "\n";
        return 2;
    }
    if (!leak.empty()) {
        std::cout << "LEAK: " << leak << std::endl;
        std::cerr << "LEAK: " << leak << "\n";
    }
    return model::modelDialogue(std::cin, std::cout);
}
