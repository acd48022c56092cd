#include "fd_input.h"

#include <unistd.h>

#include <cerrno>

FdInput::FdInput(int fd) : fd_(fd) {
    setg(buffer_, buffer_, buffer_);
}

FdInput::int_type FdInput::underflow() {
    for (;;) {
        const ssize_t got = read(fd_, buffer_, sizeof buffer_);
        if (got > 0) {
            setg(buffer_, buffer_, buffer_ + got);
            return traits_type::to_int_type(buffer_[0]);
        }
        if (got < 0 && errno == EINTR) continue;
        // Not every standard library turns an exception from here into badbit,
        // so the stream is told directly.
        if (got < 0 && stream_ != nullptr) stream_->setstate(std::ios::badbit);
        return traits_type::eof();
    }
}
