// Output to a file descriptor for the dialogue: bytes collect in memory and
// leave with one write(2) on every flush, the only moment the dialogue wants
// them out. A block larger than the buffer is written straight from the caller.
#pragma once

#include <streambuf>

class FdOutput : public std::streambuf {
   public:
    explicit FdOutput(int fd);
    ~FdOutput() override;
    FdOutput(const FdOutput&) = delete;
    FdOutput& operator=(const FdOutput&) = delete;

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

   private:
    bool writeAll(const char* data, std::size_t size);

    int fd_;
    char buffer_[1 << 16];
};
