// Input from a file descriptor for the dialogue, read through a buffer of its
// own, so that a failed read (a terminal that hangs up, a directory) is told
// apart from the end of input on every standard library: it throws from
// underflow, and the stream turns that into badbit.
#pragma once

#include <streambuf>

class FdInput : public std::streambuf {
   public:
    explicit FdInput(int fd);
    FdInput(const FdInput&) = delete;
    FdInput& operator=(const FdInput&) = delete;

   protected:
    int_type underflow() override;

   private:
    int fd_;
    char buffer_[1 << 16];
};
