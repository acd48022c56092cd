// Reading a file of a submission, which is someone else's: never through a
// link, never waiting on a FIFO or a device, never more than a bound.
#pragma once

#include <cstdint>
#include <string>

namespace checker {

// Opens `path` for reading where it is a regular file itself (a link, a
// FIFO, a socket or a device is not opened); -1 with errno set otherwise
// (ELOOP for a link, EINVAL for what is not a file).
int openRegularFile(const std::string& path);

// Reads the regular file `path` whole into `bytes`; false where it is no
// regular file, cannot be read, or holds more than `most` bytes.
bool readRegularFile(const std::string& path, std::string& bytes, std::uint64_t most);

}  // namespace checker
