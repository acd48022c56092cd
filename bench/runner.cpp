// Times the program against the floor on three generated sessions, each with
// its output piped to a reader, in alternating runs; prints the median wall
// times, their ratio and the program's peak memory.
// Usage: runner PROGRAM FLOOR WORKDIR [RUNS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Shape of one input file: a first line with `size`, then `words` lines of eight random letters.
// `name` is the stem of its .in and .out files and its label in the table.
struct Session {
    const char* name;
    int size;
    int words;
};

struct Measure {
    double seconds;
    // The child's ru_maxrss, which Linux counts in KiB.
    long peakKiB;
    long long bytes;
};

// The fixed seed restarts the same sequence in every call, so benchmarks built with one standard
// library get the same words each time. For "long" the file holds "2003\n" and 2000 lines of nine
// bytes, 18005 bytes in all.
std::string writeSession(const std::string& dir, const Session& session) {
    std::mt19937 random(2003);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string text = std::to_string(session.size) + "\n";
    for (int w = 0; w < session.words; ++w) {
        for (int i = 0; i < 8; ++i) text += static_cast<char>(letter(random));
        text += '\n';
    }
    const std::string path = dir + "/" + session.name + ".in";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Runs argv with standard input from `input` and standard output into a pipe
// that this process reads to the end (or copies into `copyTo`).
Measure run(const std::vector<std::string>& args, const std::string& input,
            const std::string& copyTo = "") {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::perror("pipe"), std::exit(1);
    // The clock starts before the fork, so a measure covers the start of the process, its output
    // and its exit.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        dup2(in, STDIN_FILENO);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        std::perror("execv");
        // _exit, because exit would flush the child's copy of the parent's stdio buffer, and table
        // rows still in it would appear twice. The 127 makes the parent stop at its status check.
        _exit(127);
    }
    // While this process holds a write end, read never reports the end of the output and the loop
    // below would hang.
    close(pipeEnds[1]);
    std::FILE* copy = copyTo.empty() ? nullptr : std::fopen(copyTo.c_str(), "wb");
    static std::vector<char> buffer(1 << 18);
    long long bytes = 0;
    for (ssize_t n; (n = read(pipeEnds[0], buffer.data(), buffer.size())) > 0;) {
        bytes += n;
        if (copy) std::fwrite(buffer.data(), 1, static_cast<size_t>(n), copy);
    }
    close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never
    // exit. wait4 gives the usage of this child, where getrusage would give the largest peak of
    // the children so far.
    wait4(child, &status, 0, &usage);
    const auto stop = std::chrono::steady_clock::now();
    if (copy) std::fclose(copy);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s exited with status %d\n", args[0].c_str(), status);
        std::exit(1);
    }
    return {std::chrono::duration<double>(stop - start).count(), usage.ru_maxrss, bytes};
}

// Sorts its own copy. The list must not be empty; {4, 1, 2, 3} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: runner PROGRAM FLOOR WORKDIR [RUNS]\n");
        return 2;
    }
    const std::string program = argv[1], floorTool = argv[2], dir = argv[3];
    // atoi gives 0 for text that is no number, which becomes one run, so median has at least one
    // value.
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 7;
    const Session sessions[] = {{"long", 2003, 2000}, {"storm", 1, 100}, {"wide", 1000000, 50}};

    std::printf("%-6s %12s %12s %12s %7s %14s\n", "", "output", "program", "floor", "ratio",
                "program peak");
    for (const Session& session : sessions) {
        const std::string input = writeSession(dir, session);
        const std::string output = dir + "/" + session.name + ".out";
        run({program}, input, output);  // the bytes the floor will write; also a warm-up

        std::vector<double> programTimes, floorTimes;
        long peakKiB = 0;
        long long bytes = 0;
        for (int i = 0; i < runs; ++i) {
            const Measure p = run({program}, input);
            const Measure f = run({floorTool, output}, input);
            // The times compare only when both wrote equally much. The floor replays the warm-up's
            // output, so this also stops at a program whose output length changes between runs.
            if (f.bytes != p.bytes) {
                std::fprintf(stderr, "%s: the floor wrote %lld bytes, the program %lld\n",
                             session.name, f.bytes, p.bytes);
                return 1;
            }
            programTimes.push_back(p.seconds);
            floorTimes.push_back(f.seconds);
            peakKiB = std::max(peakKiB, p.peakKiB);
            bytes = p.bytes;
        }
        const double programMedian = median(programTimes), floorMedian = median(floorTimes);
        std::printf("%-6s %9.1f MB %9.1f ms %9.1f ms %7.2f %10.1f MiB\n", session.name,
                    static_cast<double>(bytes) / 1e6, programMedian * 1e3, floorMedian * 1e3,
                    programMedian / floorMedian, static_cast<double>(peakKiB) / 1024);
    }
    std::printf("(median of %d alternating runs each; output piped to a reader)\n", runs);
    return 0;
}
