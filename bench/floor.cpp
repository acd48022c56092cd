// The floor for a program that flushes every line: writes the bytes of a file
// to standard output with one write(2) per line, and nothing else.
// Usage: floor FILE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    if (info.st_size == 0) return 0;
    const auto size = static_cast<size_t>(info.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    const char* at = static_cast<const char*>(mapped);
    const char* end = at + size;
    while (at < end) {
        const void* newline = std::memchr(at, '\n', static_cast<size_t>(end - at));
        const char* lineEnd = newline ? static_cast<const char*>(newline) + 1 : end;
        for (const char* p = at; p < lineEnd;) {
            const ssize_t written = write(STDOUT_FILENO, p, static_cast<size_t>(lineEnd - p));
            if (written < 0) return 1;
            p += written;
        }
        at = lineEnd;
    }
    return 0;
}
