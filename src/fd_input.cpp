#include "fd_input.h"

#include <unistd.h>

#include <cerrno>
#include <ios>
#include <system_error>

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
        if (got == 0) return traits_type::eof();
        if (errno != EINTR) {
            throw std::ios_base::failure("read", std::error_code(errno, std::generic_category()));
        }
    }
}
