#include "run/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <dirent.h>
#include <grp.h>
#include <linux/filter.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/files.h"
#include "base/signal_name.h"
#include "run/cell_protocol.h"
#include "run/cgroup.h"
#include "run/process_watch.h"
#include "run/run_registry.h"
#include "run/seccomp_filter.h"
#include "run/staged_etc.h"
#include "run/staged_files.h"

namespace checker::sandbox {

namespace {

using Clock = std::chrono::steady_clock;

// What a program needs of the system to start, read-only, as the machine has
// it: a folder, or a link to one (as /bin is to /usr/bin where /usr is merged).
const char* const systemFolders[] = {"/usr",   "/bin",   "/sbin", "/lib",
                                     "/lib32", "/lib64", "/libx32"};
// Of /etc only what the loader, the compilers and Python read; the users and
// groups the sandbox knows are written for it (root and its own user).
const char* const etcEntries[] = {"/etc/ld.so.cache", "/etc/ld.so.conf", "/etc/ld.so.conf.d",
                                  "/etc/alternatives", "/etc/localtime"};
const char* const etcPrefixes[] = {"python3"};
const char* const searchPath = "/usr/local/bin:/usr/bin:/bin";
// The private folder: /tmp, HOME and the working folder of a run.
const char* const privateFolder = "/tmp";
// bwrap's own processes in a run, which a pids group counts too: bwrap itself
// outside, and inside the first process of the namespaces, which reaps.
const int bwrapProcesses = 2;
// RLIMIT_NPROC, set inside the sandbox, counts that first process as well.
const int nprocOverhead = 1;
// How long a probe of the sandbox may take before it counts as a failure.
const auto probeTime = std::chrono::seconds(10);

enum class Bound { cgroup, nproc, none };

std::string findBwrap() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(std::string(path ? path : "") + ":/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && dir[0] == '/' && isExecutable(dir + "/bwrap"))
            return realPath(dir + "/bwrap");
    }
    return "";
}

// RLIMIT_NPROC holds for everyone but root of the machine's first user
// namespace: the kernel lets that user start processes past it.
bool isMachineRoot() {
    if (getuid() != 0) return false;
    std::string text;
    readKernelFile("/proc/self/uid_map", text);
    std::istringstream map(text);
    long inside = -1, outside = -1;
    return !(map >> inside >> outside) || (inside == 0 && outside == 0);
}

// Who a sandboxed program is on the host: where the checker runs as root,
// the sandbox's user (with its own group, no supplementary groups); else
// the checker's own user, which the user namespace maps to itself.
struct Identity {
    bool drop = false;  // set these in the child before bwrap starts
    uid_t uid = 0;
    gid_t gid = 0;
};

Identity identityFor(uid_t user, bool drop) {
    Identity id;
    id.drop = drop && geteuid() == 0;
    if (!id.drop) {
        id.uid = getuid();
        id.gid = getgid();
        return id;
    }
    id.uid = user;
    id.gid = groupOf(user);
    return id;
}

// In the child before exec: becomes the sandbox's user. The system calls
// themselves, not glibc's wrappers, which would change the user of every
// thread of a checker whose memory a spawned child shares. Async-signal-safe;
// false when the kernel refused.
bool becomeFromChild(const Identity& id) noexcept {
    if (!id.drop) return true;
    return syscall(SYS_setgroups, 0, nullptr) == 0 && syscall(SYS_setgid, id.gid) == 0 &&
           syscall(SYS_setuid, id.uid) == 0 && syscall(SYS_setuid, 0) != 0;
}

// A file that bwrap reads from a descriptor: in memory, read from its start.
int memoryFile(const char* name, const std::string& bytes) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done < bytes.size() || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The sandbox's users and groups: root, and the user the programs run as.
std::string usersFile(const Identity& id) {
    std::string users = "root:x:0:0:root:/root:/usr/sbin/nologin\n";
    if (id.uid != 0)
        users += "sandbox:x:" + std::to_string(id.uid) + ":" + std::to_string(id.gid) +
                 ":sandbox:/tmp:/usr/sbin/nologin\n";
    return users;
}

std::string groupsFile(const Identity& id) {
    std::string groups = "root:x:0:\n";
    if (id.gid != 0) groups += "sandbox:x:" + std::to_string(id.gid) + ":\n";
    return groups;
}

const std::string& stagedEtcFor(const Identity& id);

// What bwrap is given of a run: the folder it binds at /etc, and through
// descriptors, which it reads once, the seccomp filter and, where no folder
// was staged, the sandbox's /etc/passwd and /etc/group.
struct RunFiles {
    std::string etc;  // the staged /etc; empty: each entry bound on its own
    int seccomp = -1, passwd = -1, group = -1;
    // For a cell's agent, seccomp holds the filter's two parts instead: the
    // agent's, this many instructions, then the run's.
    unsigned long agentPart = 0;
    RunFiles() = default;
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;
    ~RunFiles() {
        for (int fd : {seccomp, passwd, group}) {
            if (fd >= 0) close(fd);
        }
    }
    bool make(const Identity& id, bool filtered, std::string& error) {
        etc = stagedEtcFor(id);
        if (etc.empty()) {
            passwd = memoryFile("hashtable-check-passwd", usersFile(id));
            group = memoryFile("hashtable-check-group", groupsFile(id));
        }
        std::string filter, why;
        if (filtered && seccompFilter(filter, why))
            seccomp = memoryFile("hashtable-check-seccomp", filter);
        const bool users = !etc.empty() || (passwd >= 0 && group >= 0);
        if (users && (seccomp >= 0 || filter.empty())) return true;
        error = std::string("cannot make the sandbox's files: ") + std::strerror(errno);
        return false;
    }
    // The filter of a cell's agent in place of the whole one.
    bool makeCellFilter(std::string& error) {
        if (seccomp < 0) return true;
        std::string agent, run, why;
        if (!seccompFilter(agent, why, SeccompPart::agent) || !seccompFilter(run, why, SeccompPart::run)) {
            error = "cannot make the sandbox's filter: " + why;
            return false;
        }
        const int both = memoryFile("hashtable-check-seccomp", agent + run);
        if (both < 0) {
            error = std::string("cannot make the sandbox's files: ") + std::strerror(errno);
            return false;
        }
        close(seccomp);
        seccomp = both;
        agentPart = agent.size() / sizeof(sock_filter);
        return true;
    }
    void keep(int (&fds)[5], int info) const {
        fds[0] = info;
        fds[1] = seccomp;
        fds[2] = passwd;
        fds[3] = group;
        fds[4] = -1;
    }
};

// What this machine allows, found once: where bwrap is, which namespace
// options it takes here, and which process bound holds.
struct Machine {
    bool ok = false;
    std::string why;  // when not ok
    std::string bwrap, prlimit;
    std::vector<std::string> namespaces;
    bool dropsUser = false;  // as root: programs run as the sandbox's user
    Bound bound = Bound::none;
    GroupKind group = GroupKind::none;
};

struct Command {
    const Machine& machine;
    const std::vector<std::string>& namespaces;
    const Settings& settings;
    const std::vector<std::string>& readOnly;
    const std::vector<std::string>& sources;  // what is bound at each of `readOnly`
    const std::string& writable;
    const std::string& workingFolder;
    int infoFd;  // -1 for none
    bool nproc;
    const struct RunFiles& files;
    // A cell's agent, bound read-only at `agentPath` and started as the
    // namespaces' first process; none where empty.
    const std::string& agent;
    const std::string& agentPath;
};

// Binds a host path at the same place, read-only: a link as a link, so
// that where it leads is bound on its own or not at all.
void bindSystemPath(std::vector<std::string>& line, const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISLNK(info.st_mode)) {
        char target[PATH_MAX];
        const ssize_t size = readlink(path.c_str(), target, sizeof target);
        if (size <= 0 || size >= static_cast<ssize_t>(sizeof target)) return;
        line.insert(line.end(), {"--symlink", std::string(target, size), path});
    } else if (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) {
        line.insert(line.end(), {"--ro-bind", path, path});
    }
}

// The names in /etc that a sandbox shows.
std::vector<std::string> etcNames() {
    std::vector<std::string> names;
    for (const char* entry : etcEntries) names.push_back(std::string(entry).substr(5));
    std::vector<std::string> prefixed;
    entriesOf("/etc", prefixed, [](const std::string& name) {
        return std::any_of(std::begin(etcPrefixes), std::end(etcPrefixes), [&](const char* prefix) {
            return name.compare(0, std::strlen(prefix), prefix) == 0;
        });
    });
    names.insert(names.end(), prefixed.begin(), prefixed.end());
    return names;
}

// Whether `path` (a real path) is seen in the sandbox at the same place,
// below one of the system folders bound there.
bool underSystemFolder(const std::string& path) {
    return std::any_of(std::begin(systemFolders), std::end(systemFolders), [&](const char* folder) {
        const std::string real = realPath(folder);
        return !real.empty() && path.compare(0, real.size() + 1, real + "/") == 0;
    });
}

// Puts an empty, unreadable stand-in over each file and folder of the
// grader that the system folders would show.
void hideGraderFiles(std::vector<std::string>& line, const Settings& settings) {
    std::vector<std::string> paths = graderFiles();
    for (const std::string& path : settings.hidden) {
        const std::string real = realPath(path);
        if (!real.empty()) paths.push_back(real);
    }
    for (const std::string& path : paths) {
        struct stat info;
        if (!underSystemFolder(path) || stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode))
            line.insert(line.end(), {"--perms", "0000", "--tmpfs", path, "--remount-ro", path});
        else
            // A device where no device may be opened: neither read nor run.
            line.insert(line.end(), {"--ro-bind", "/dev/null", path});
    }
}

// The copy of those staged for the run's user, its users and groups in it,
// made once for each user: one bind, where each file bound is a mount that
// every run's namespace copies (and the kernel makes the mounts of all the
// runs under way one after another). Empty where it cannot be made.
const std::string& stagedEtcFor(const Identity& id) {
    static std::mutex lock;
    // Removed when the checker ends.
    static std::map<std::pair<uid_t, gid_t>, std::unique_ptr<StagedEtc>> staged;
    const std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<StagedEtc>& one = staged[{id.uid, id.gid}];
    if (!one) {
        one = std::make_unique<StagedEtc>();
        one->make(etcNames(), {{"passwd", usersFile(id)}, {"group", groupsFile(id)}});
    }
    return one->folder();
}

// The staged /etc where there is one, else each entry and the users and
// groups on their own.
void bindEtc(std::vector<std::string>& line, const RunFiles& files) {
    if (!files.etc.empty()) {
        line.insert(line.end(), {"--ro-bind", files.etc, "/etc"});
        return;
    }
    for (const std::string& name : etcNames()) bindSystemPath(line, "/etc/" + name);
    line.insert(line.end(), {"--ro-bind-data", std::to_string(files.passwd), "/etc/passwd",
                             "--ro-bind-data", std::to_string(files.group), "/etc/group"});
}

std::vector<std::string> bwrapCommand(const Command& c, const std::vector<std::string>& argv) {
    std::vector<std::string> line{c.machine.bwrap};
    line.insert(line.end(), c.namespaces.begin(), c.namespaces.end());
    for (const char* option :
         {"--die-with-parent", "--new-session", "--cap-drop", "ALL", "--clearenv", "--setenv",
          "PATH", searchPath, "--setenv", "HOME", privateFolder, "--setenv", "LANG", "C"})
        line.push_back(option);
    // What the user adds on purpose; a later --setenv of a name wins.
    // A cell's agent makes each run's namespaces and mounts, and gives the
    // run no capability: it alone keeps CAP_SYS_ADMIN, in the sandbox's
    // namespaces.
    if (!c.agent.empty()) line.insert(line.end(), {"--cap-add", "CAP_SYS_ADMIN"});
    for (const std::string& added : c.settings.environment) {
        const std::size_t equals = added.find('=');
        if (equals != std::string::npos && equals > 0)
            line.insert(line.end(), {"--setenv", added.substr(0, equals), added.substr(equals + 1)});
    }
    for (const char* folder : systemFolders) bindSystemPath(line, folder);
    hideGraderFiles(line, c.settings);
    bindEtc(line, c.files);
    // /proc/sys and /proc/sysrq-trigger change the host, whatever the user
    // namespace maps the program to: read-only. Every writable tmpfs has a
    // size, and the root and /dev are read-only once built.
    const std::string size = std::to_string(c.settings.limits.tmpBytes);
    // A cell's agent gives each run a /proc of its own, made so (a /proc can
    // be mounted again only where one is wholly seen).
    line.insert(line.end(), {"--proc", "/proc"});
    if (c.agent.empty())
        line.insert(line.end(), {"--ro-bind", "/proc/sys", "/proc/sys", "--ro-bind-try",
                                 "/proc/sysrq-trigger", "/proc/sysrq-trigger"});
    line.insert(line.end(), {"--dev", "/dev", "--size", size, "--tmpfs", "/dev/shm", "--size",
                             size, "--tmpfs", privateFolder});
    for (std::size_t k = 0; k < c.readOnly.size(); ++k)
        line.insert(line.end(), {"--ro-bind", c.sources[k], c.readOnly[k]});
    if (!c.writable.empty()) line.insert(line.end(), {"--bind", c.writable, c.writable});
    if (!c.agent.empty()) line.insert(line.end(), {"--ro-bind", c.agent, c.agentPath, "--as-pid-1"});
    line.insert(line.end(), {"--remount-ro", "/dev", "--remount-ro", "/"});
    const std::string& working = !c.workingFolder.empty() ? c.workingFolder : c.writable;
    line.insert(line.end(), {"--chdir", working.empty() ? privateFolder : working});
    // A cell's agent sets the filter on each run itself, from the descriptor.
    if (c.files.seccomp >= 0 && c.agent.empty())
        line.insert(line.end(), {"--seccomp", std::to_string(c.files.seccomp)});
    if (c.infoFd >= 0) line.insert(line.end(), {"--info-fd", std::to_string(c.infoFd)});
    line.push_back("--");
    // The bound must be set inside the sandbox's user namespace: set before
    // it, it would count every process the user has on the machine.
    if (c.nproc) {
        const std::string bound =
            std::to_string(c.settings.limits.processes + nprocOverhead + (c.agent.empty() ? 0 : 1));
        line.insert(line.end(), {c.machine.prlimit, "--nproc=" + bound + ":" + bound, "--"});
    }
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
}

// Makes every descriptor from 3 up close at exec but those of `keep` (-1
// for none). Async-signal-safe.
void closeOthersAtExec(const int (&keep)[5], int highest) noexcept {
    bool done = false;
#if defined(SYS_close_range)
    const unsigned closeRangeCloexec = 1U << 2;  // CLOSE_RANGE_CLOEXEC
    done = syscall(SYS_close_range, 3U, ~0U, closeRangeCloexec) == 0;
#endif
    for (int fd = 3; !done && fd <= highest; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    for (int fd : keep) {
        if (fd >= 0) fcntl(fd, F_SETFD, 0);
    }
}

// The highest descriptor the loop above tries where the kernel has no
// close_range (before Linux 5.11): a million of them would take a while.
int highestDescriptor() {
    const rlim_t most = 1 << 16;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return static_cast<int>(most) - 1;
    return static_cast<int>(std::min<rlim_t>(files.rlim_cur, most)) - 1;
}

// The environment of bwrap itself: its first process inside keeps it, and
// /proc/1/environ would show it to the program.
struct Environment {
    std::vector<std::string> strings{std::string("PATH=") + searchPath,
                                     std::string("HOME=") + privateFolder, "LANG=C"};
    std::vector<char*> pointers;
    Environment() {
        for (std::string& each : strings) pointers.push_back(&each[0]);
        pointers.push_back(nullptr);
    }
};

// Runs the sandbox once on `bwrap --version`, to see that it can be made
// here; false with bwrap's complaint in `why` when not.
bool tryOnce(const Machine& machine, const std::vector<std::string>& namespaces, bool drop,
             std::string& why) {
    const Settings settings;
    const std::vector<std::string> readOnly{machine.bwrap};
    const std::string none;
    const Identity id = identityFor(settings.user, drop);
    RunFiles files;
    if (!files.make(id, true, why)) return false;
    const std::vector<std::string> line =
        bwrapCommand({machine, namespaces, settings, readOnly, readOnly, none, none, -1, false, files,
                      none, none},
                     {machine.bwrap, "--version"});
    int keep[5];
    files.keep(keep, -1);
    std::vector<char*> argv;
    for (const std::string& arg : line) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    Environment environment;
    const int highest = highestDescriptor();
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) return why = std::strerror(errno), false;
    const pid_t child = fork();
    if (child < 0) {
        why = std::strerror(errno);
        close(errors[0]);
        close(errors[1]);
        return false;
    }
    if (child == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(devNull, 1) < 0 || dup2(errors[1], 2) < 0)
            _exit(127);
        if (!becomeFromChild(id)) _exit(126);
        closeOthersAtExec(keep, highest);
        execve(argv[0], argv.data(), environment.pointers.data());
        _exit(127);
    }
    close(errors[1]);
    std::string said;
    const auto until = Clock::now() + probeTime;
    for (;;) {
        pollfd ready = {errors[0], POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) break;
        char buffer[512];
        const ssize_t n = read(errors[0], buffer, sizeof buffer);
        if (n <= 0) break;
        if (said.size() < 4096) said.append(buffer, static_cast<std::size_t>(n));
    }
    close(errors[0]);
    int status = 0;
    if (waitpid(child, &status, WNOHANG) != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        said += "it did not end";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    while (!said.empty() && said.back() == '\n') said.pop_back();
    why = said.empty() ? "bwrap failed (status " + std::to_string(status) + ")" : said;
    return false;
}

const Machine& machine() {
    static const Machine found = [] {
        Machine m;
        m.bwrap = findBwrap();
        if (m.bwrap.empty()) {
            m.why =
                "bwrap (bubblewrap) is not installed. Install it (Debian, Ubuntu: apt-get install "
                "bubblewrap; Fedora: dnf install bubblewrap), or pass --no-sandbox to run the "
                "programs without one";
            return m;
        }
        // The fullest first: a user namespace of its own, in which no further
        // one can be made (bwrap 0.8); then without that lock; both, for
        // root, as the sandbox's user. Then, for root where user namespaces
        // are off, the other namespaces alone, as root without capabilities.
        const std::vector<std::vector<std::string>> tries = {
            {"--unshare-all", "--unshare-user", "--disable-userns"},
            {"--unshare-all", "--unshare-user"},
            {"--unshare-all"}};
        std::string why;
        for (std::size_t k = 0; k < tries.size() && !m.ok; ++k) {
            const bool drop = k + 1 < tries.size();
            if (tryOnce(m, tries[k], drop, why)) {
                m.namespaces = tries[k];
                m.dropsUser = drop && geteuid() == 0;
                m.ok = true;
            }
        }
        if (!m.ok) {
            m.why = why +
                    ". bwrap needs user namespaces (or root) and bubblewrap 0.5 or later; "
                    "pass --no-sandbox to run the programs without one";
            return m;
        }
        m.group = groupKind();
        for (const char* path : {"/usr/bin/prlimit", "/bin/prlimit"}) {
            if (m.prlimit.empty() && isExecutable(path)) m.prlimit = path;
        }
        if (m.group != GroupKind::none)
            m.bound = Bound::cgroup;
        else if (!isMachineRoot() && !m.prlimit.empty())
            m.bound = Bound::nproc;
        return m;
    }();
    return found;
}

}  // namespace

std::vector<std::string> graderFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> found;
        const std::string self = realPath("/proc/self/exe");
        const std::size_t slash = self.rfind('/');
        if (slash == std::string::npos) return found;
        found.push_back(self);
        const std::string folder = self.substr(0, slash);
        std::vector<std::string> beside;
        entriesOf(folder, beside, [](const std::string& name) {
            return name.compare(0, 9, "hashtable") == 0 && name != cell::agentName;
        });
        for (const std::string& name : beside) {
            const std::string path = realPath(folder + "/" + name);
            if (!path.empty() && path != self && isExecutable(path)) found.push_back(path);
        }
        return found;
    }();
    return files;
}

bool filterAvailable(std::string& why) {
    std::string program;
    return seccompFilter(program, why);
}

bool available(std::string& why) {
    const Machine& m = machine();
    if (!m.ok) why = m.why;
    return m.ok;
}

gid_t groupOf(uid_t user) {
    passwd entry{}, *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_gid;
    return static_cast<gid_t>(user);
}

bool becomeUserFromChild(uid_t uid, gid_t gid) noexcept {
    const pid_t parent = getppid();
    if (!becomeFromChild({true, uid, gid})) return false;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return getppid() == parent;
}

bool runsAsOtherUser(const Settings& settings, uid_t& uid, gid_t& gid) {
    const Machine& m = machine();
    if (!m.ok || !m.dropsUser) return false;
    const Identity id = identityFor(settings.user, true);
    uid = id.uid;
    gid = id.gid;
    return true;
}

// Who the program is, what it is refused and how much memory it has, for
// describe().
std::string describeRights(const Machine& m, const Settings& settings) {
    std::string text;
    if (m.dropsUser)
        text += "as uid " + std::to_string(settings.user) + " without supplementary groups, ";
    else if (geteuid() == 0)
        text += "as root without capabilities (no user namespace as another user here), ";
    std::string program, why;
    if (!settings.seccomp)
        text += "no system call filter (--no-seccomp), ";
    else if (seccompFilter(program, why))
        text += std::string(seccompRefusals()) + ", ";
    else
        text += "no system call filter (" + why + "), ";
    if (settings.limits.memoryBytes == 0) return text + "no memory bound, ";
    const std::string most = "at most " + sizeText(settings.limits.memoryBytes);
    if (m.bound == Bound::cgroup && memoryBound())
        return text + most + " of memory for the whole run, tmpfs included (memory cgroup " +
               (m.group == GroupKind::pidsV2 ? "v2), " : "v1), ");
    return text + most + " of resident memory for a run's processes together, added up by the "
                         "sandbox's agent, and of address space per process (RLIMIT_AS; no memory "
                         "cgroup can be made here), ";
}

std::string describe(const Settings& settings) {
    const Machine& m = machine();
    std::string names = "PATH, HOME and LANG=C";
    for (const std::string& added : settings.environment)
        names = names.replace(names.find(" and "), 5, ", ") + " and " + added.substr(0, added.find('='));
    std::string text = "no network, the system folders read-only, a private " +
                       sizeText(settings.limits.tmpBytes) +
                       " /tmp as HOME and working folder, files up to " +
                       sizeText(settings.limits.fileBytes) + ", no core files, only " + names +
                       " in the environment, " + describeRights(m, settings);
    const std::string most = "at most " + std::to_string(settings.limits.processes) + " processes";
    switch (m.bound) {
        case Bound::cgroup:
            return text + most +
                   (m.group == GroupKind::pidsV2 ? " (pids cgroup v2)" : " (pids cgroup v1)");
        case Bound::nproc:
            return text + most + " (RLIMIT_NPROC in the sandbox's user namespace)";
        case Bound::none:
            break;
    }
    return text + "no process bound (no pids cgroup can be made here, and RLIMIT_NPROC does not " +
           "hold for root)";
}

struct Jail::State {
    Settings settings;
    std::vector<std::string> readOnly;
    std::vector<std::string> sources;  // bound at `readOnly`
    StagedFiles staged;
    std::string writable, workingFolder;
    std::string error;  // empty when ready
    Cgroup group;
    bool grouped = false;
    Identity id;
    RunFiles files;
    int keep[5] = {-1, -1, -1, -1, -1};  // descriptors bwrap reads, and a cell's socket
    std::string agent, agentPath;       // a cell's agent; empty for none
    pid_t checker = 0;                  // this process, the parent of the run
    int infoRead = -1, infoWrite = -1;  // bwrap's --info-fd
    Environment environment;
    int highestFd = 0;
    // Learnt from bwrap once it started: its first process inside (pid 1
    // there), which reaps, and bwrap itself outside, the parent of that one.
    std::string info;
    pid_t first = 0, outer = 0;
    int firstFd = -1;  // a pidfd of `first`, where the kernel has them
    double cpuSeen = 0;
    bool registered = false;
    // Held by whatever reads or kills the run: its owner, or the signal
    // watcher, which kills every run at a signal to stop.
    std::mutex lock;

    void readInfo();
    void waitForFirstEnd() const;
};

void Jail::State::readInfo() {
    if (first > 0 || infoRead < 0) return;
    char buffer[512];
    for (ssize_t n; (n = read(infoRead, buffer, sizeof buffer)) > 0;)
        info.append(buffer, static_cast<std::size_t>(n));
    const std::string key = "\"child-pid\":";
    const std::size_t at = info.find(key);
    if (at == std::string::npos) return;
    std::size_t end = at + key.size();
    while (end < info.size() && info[end] == ' ') ++end;
    const std::size_t digits = end;
    while (end < info.size() && info[end] >= '0' && info[end] <= '9') ++end;
    if (end == digits || end == info.size()) return;  // not all of it yet
    first = static_cast<pid_t>(std::strtol(info.c_str() + digits, nullptr, 10));
    outer = parentOf(first);
#if defined(SYS_pidfd_open)
    firstFd = static_cast<int>(syscall(SYS_pidfd_open, first, 0));
#endif
}

void Jail::State::waitForFirstEnd() const {
    const auto until = Clock::now() + std::chrono::seconds(1);
    if (firstFd >= 0) {
        // A pidfd becomes readable when its process has ended.
        pollfd ended = {firstFd, POLLIN, 0};
        poll(&ended, 1, 1000);
        return;
    }
    while (isRunning(first) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Jail::Jail(const Settings& settings, std::vector<std::string> readOnly, std::string writable,
         std::string workingFolder, int helpers)
    : state_(new State) {
    State& s = *state_;
    s.settings = settings;
    s.readOnly = std::move(readOnly);
    s.writable = std::move(writable);
    s.workingFolder = std::move(workingFolder);
    const Machine& m = machine();
    if (!m.ok) {
        s.error = m.why;
        return;
    }
    if (settings.limits.processes < 1 || settings.limits.tmpBytes == 0 ||
        settings.limits.fileBytes == 0) {
        s.error = "sandbox settings out of range";
        return;
    }
    for (const std::string& path : s.readOnly) {
        if (path.empty() || path[0] != '/') {
            s.error = "the sandbox needs absolute paths: " + path;
            return;
        }
    }
    if (!s.writable.empty() && s.writable[0] != '/') {
        s.error = "the sandbox needs absolute paths: " + s.writable;
        return;
    }
    if (m.bound == Bound::cgroup) {
        std::string why;
        if (!s.group.make(settings.limits.processes + bwrapProcesses + helpers, settings.limits.memoryBytes,
                          why, m.group)) {
            s.error = "cannot make the run's control group: " + why;
            return;
        }
        s.grouped = true;
    }
    int info[2];
    if (pipe2(info, O_CLOEXEC) != 0) {
        s.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return;
    }
    s.infoRead = info[0];
    s.infoWrite = info[1];
    fcntl(s.infoRead, F_SETFL, O_NONBLOCK);
    s.highestFd = highestDescriptor();
    s.id = identityFor(settings.user, m.dropsUser);
    if (!s.files.make(s.id, settings.seccomp, s.error)) return;
    if (s.id.drop) {
        if (!s.staged.stage(s.readOnly, s.id.uid, s.id.gid, s.sources, s.error)) return;
    } else {
        s.sources = s.readOnly;
    }
    s.files.keep(s.keep, s.infoWrite);
    s.checker = getpid();
    s.registered = registerRun(this, [this] { killAll(); });
    if (!s.registered)
        s.error = std::string("the checker was stopped by ") + signalName(runsRefusedBy());
}

Jail::~Jail() {
    if (state_->registered) unregisterRun(this);
    killAll();
    for (int fd : {state_->infoRead, state_->infoWrite, state_->firstFd}) {
        if (fd >= 0) close(fd);
    }
    delete state_;  // the group goes with it
}

bool Jail::ready(std::string& error) const {
    if (!state_->error.empty()) error = state_->error;
    return state_->error.empty();
}

bool Jail::hostAgent(const std::string& agent, const std::string& agentPath, int control,
                     std::string& error) {
    State& s = *state_;
    if (!s.files.makeCellFilter(error)) return false;
    s.files.keep(s.keep, s.infoWrite);
    s.agent = agent;
    s.agentPath = agentPath;
    s.keep[4] = control;
    return true;
}

int Jail::filterDescriptor() const {
    return state_->files.seccomp;
}

unsigned long Jail::agentFilterPart() const {
    return state_->files.agentPart;
}

bool Jail::boundsMemory() const {
    return state_->grouped && memoryBound();
}

std::vector<std::string> Jail::command(const std::vector<std::string>& argv) const {
    const State& s = *state_;
    const Machine& m = machine();
    return bwrapCommand({m, m.namespaces, s.settings, s.readOnly, s.sources, s.writable, s.workingFolder,
                         s.infoWrite, m.bound == Bound::nproc, s.files, s.agent, s.agentPath},
                        argv);
}

void Jail::enterFromChild() const noexcept {
    const State& s = *state_;
    if (s.grouped && !s.group.joinFromChild()) {
        static const char message[] = "hashtable-check: cannot move a run into its control group\n";
        (void)!write(2, message, sizeof message - 1);
        _exit(126);
    }
    if (!becomeFromChild(s.id)) {
        static const char message[] = "hashtable-check: cannot become the sandbox's user\n";
        (void)!write(2, message, sizeof message - 1);
        _exit(126);
    }
    // The run ends with the checker, however it ends; set after the change
    // of user, which clears it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != s.checker) _exit(126);
    const rlimit files = {s.settings.limits.fileBytes, s.settings.limits.fileBytes};
    setrlimit(RLIMIT_FSIZE, &files);
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Nothing the checker has open reaches the program: only what bwrap
    // reads (--info-fd, the filter, passwd and group) stays open across
    // exec, and bwrap closes it; a cell's socket goes on to its agent.
    closeOthersAtExec(s.keep, s.highestFd);
}

char* const* Jail::environment() const {
    return state_->environment.pointers.data();
}

std::vector<pid_t> Jail::processes() const {
    State& s = *state_;
    std::lock_guard<std::mutex> hold(s.lock);
    s.readInfo();
    // Until bwrap has said which process is its first inside, the program
    // has not started.
    if (s.first <= 0) return {};
    std::vector<pid_t> pids = s.grouped ? s.group.processes() : descendantsOf(s.first);
    // A cell's agent starts each run's reaper, which is the sandbox's own
    // too (and, undumpable, shows the checker nothing of what it does).
    pids.erase(std::remove_if(pids.begin(), pids.end(),
                              [&](pid_t pid) {
                                  return pid == s.first || pid == s.outer ||
                                         (!s.agent.empty() && parentOf(pid) == s.first);
                              }),
               pids.end());
    return pids;
}

double Jail::cpuSeconds() const {
    State& s = *state_;
    std::lock_guard<std::mutex> hold(s.lock);
    double seconds = s.grouped ? s.group.cpuSeconds() : -1;
    if (seconds < 0) {
        s.readInfo();
        std::vector<pid_t> pids;
        if (s.first > 0) pids = descendantsOf(s.first);
        seconds = cpuSecondsOf(pids);
        // The first process's own work (a cell's agent watching a run's
        // memory) is no run's; what it reaped is.
        if (s.first > 0)
            seconds += s.agent.empty() ? cpuSecondsOf({s.first}) : reapedCpuSecondsOf(s.first);
    }
    // Processes that end before their parent reaps them count nowhere for a
    // moment: the figure never goes back.
    s.cpuSeen = std::max(s.cpuSeen, seconds);
    return s.cpuSeen;
}

bool Jail::countsCpu() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->grouped && state_->group.cpuSeconds() >= 0;
}

bool Jail::outOfMemory() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->grouped && state_->group.outOfMemory();
}

void Jail::killAll() {
    State& s = *state_;
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.error.empty()) return;
    s.readInfo();
    // The end of the first process inside ends every process of the pid
    // namespace: the kernel kills them.
    if (s.first > 0) {
#if defined(SYS_pidfd_send_signal)
        if (s.firstFd >= 0)
            syscall(SYS_pidfd_send_signal, s.firstFd, SIGKILL, nullptr, 0);
        else
            kill(s.first, SIGKILL);
#else
        kill(s.first, SIGKILL);
#endif
    }
    if (s.grouped) {
        s.group.killAll();
    } else if (s.first > 0) {
        for (pid_t pid : descendantsOf(s.first)) kill(pid, SIGKILL);
        s.waitForFirstEnd();
    }
}

}  // namespace checker::sandbox
