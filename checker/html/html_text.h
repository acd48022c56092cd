// Text for HTML pages: whatever a program, a session or a file name holds
// comes out as characters to read, never as markup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// `text` escaped for HTML text and attribute values: & < > " ' as
// references; valid UTF-8 kept; every other byte, and control bytes but
// line end and tab, as \xNN. "" for "". Example: "<b>\x01" gives
// "&lt;b&gt;\x01".
std::string htmlEscaped(std::string_view text);

// `bytes` in the visible form of the text report (visibleLegend), without
// its quotes and escaped for HTML; plain ASCII. Example: "a\tb\n" gives
// "a\tb$", "<\"" gives "&lt;\&quot;".
std::string visibleHtml(std::string_view bytes);

// `text` escaped for a URL path segment: every byte but letters, digits and
// - . _ ~ as %NN. Example: "a b/c" gives "a%20b%2Fc".
std::string urlSegment(std::string_view text);

// `n` with a comma every three digits: 9999 gives "9,999", 0 gives "0".
std::string withCommas(std::uint64_t n);
