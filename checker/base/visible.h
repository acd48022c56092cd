// The visible form of bytes in reports: in double quotes, "$" is a line
// end; \t, \r, \0 and \xNN (bytes 0x80 and above, other control bytes) as
// in C; \\, \" and \$ stand for themselves.
#pragma once

#include <string>

namespace checker {

// `bytes` in the visible form, in double quotes.
std::string visible(const std::string& bytes);
// The visible form of one byte, without quotes.
std::string visibleByte(unsigned char c);

// One line that explains the visible form, for reports.
extern const char* const visibleLegend;

}  // namespace checker
