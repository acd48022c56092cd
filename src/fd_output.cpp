/*
 * Gathers output in buffer_ and passes it to write(2) when a flush, a full buffer or the
 * destructor calls sync(). xsputn() sends a block of 65536 bytes or more directly, but only after
 * sync() has put out the earlier bytes, so order is kept.
 */
#include "fd_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

FdOutput::FdOutput(int fd) : fd_(fd) {
    setp(buffer_, buffer_ + sizeof buffer_);
}

FdOutput::~FdOutput() {
    sync();
}

bool FdOutput::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write(2) may take fewer bytes than asked: if it takes 4 of 10, the loop goes on with the
        // last 6.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

int FdOutput::sync() {
    const bool written = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    // Failed bytes are dropped too: the caller learns of the failure and stops.
    setp(buffer_, buffer_ + sizeof buffer_);
    return written ? 0 : -1;
}

FdOutput::int_type FdOutput::overflow(int_type c) {
    if (sync() != 0) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize FdOutput::xsputn(const char* data, std::streamsize size) {
    const auto length = static_cast<std::size_t>(size);
    if (length > static_cast<std::size_t>(epptr() - pptr())) {
        if (sync() != 0) return 0;
        if (length >= sizeof buffer_) return writeAll(data, length) ? size : 0;
    }
    std::memcpy(pptr(), data, length);
    // length is below 65536 here, so the int cast loses nothing.
    pbump(static_cast<int>(length));
    return size;
}
