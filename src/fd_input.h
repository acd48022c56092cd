// Input from a file descriptor for the dialogue, read through a buffer of its
// own, so that a failed read (a terminal that hangs up, a directory) is told
// apart from the end of input on every standard library: it sets badbit on
// the stream that reads from this buffer, where one is given, and ends the
// input.
#pragma once

#include <ios>
#include <streambuf>

class FdInput : public std::streambuf {
   public:
    explicit FdInput(int fd);
    FdInput(const FdInput&) = delete;
    FdInput& operator=(const FdInput&) = delete;

    // The stream whose badbit a failed read sets.
    void reportTo(std::ios& stream) { stream_ = &stream; }

   protected:
    int_type underflow() override;

   private:
    int fd_;
    std::ios* stream_ = nullptr;
    char buffer_[1 << 16];
};
