// Text for HTML pages: whatever a program, a session or a file name holds
// comes out as characters to read, never as markup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace checker {

// `text` escaped for HTML text and attribute values: & < > " ' as
// references; valid UTF-8 kept; every other byte, and control bytes but
// line end and tab, as \xNN. "" for "". Example: "<b>\x01" gives
// "&lt;b&gt;\x01".
std::string htmlEscaped(std::string_view text);

// `bytes` in the visible form of the text report, without its quotes and
// escaped for HTML, but for two things a page can show as they are: valid
// UTF-8 stays characters and a quote needs no backslash. Example: "a\tb\n"
// gives "a\tb$", "<\"\xC3\xA9" gives "&lt;&quot;é", "\xC3" gives "\xC3".
std::string visibleHtml(std::string_view bytes);

// An input or a key as visibleHtml shows it, with nothing left that a reader
// cannot see: a space as a sign of its own (&#9251;, in a span of class "sp"),
// and each character that shows as nothing or as a space (no-break and
// other spaces, zero-width and direction marks, the byte-order mark, the
// variation selectors, the tags) as \u{XXXX}. Example: "a " gives
// "a<span class=\"sp\">&#9251;</span>", "a\xE2\x80\x8B" gives "a\u{200B}".
std::string visibleWordHtml(std::string_view bytes);

// What the signs of visibleHtml stand for, in one sentence in parentheses.
extern const char* const pageLegend;
// The same for visibleWordHtml's own signs, in one sentence.
extern const char* const wordLegend;

// The longest prefix of `text` of at most `size` bytes that does not split a
// UTF-8 character: `size` itself, or less where a character would be cut.
// Example: "\xC3\xA9" cut to 1 gives 0; "ab" cut to 5 gives 2.
std::size_t utf8Cut(std::string_view text, std::size_t size);

// `text` escaped for a URL path segment: every byte but letters, digits and
// - . _ ~ as %NN. Example: "a b/c" gives "a%20b%2Fc".
std::string urlSegment(std::string_view text);

// `text` as a part of an id that validators and every selector accept:
// letters, digits and _ as they are, every other byte as -NN, so that no two
// texts give the same part. Example: "a_b c-d" gives "a_b-20c-2Dd".
std::string idSegment(std::string_view text);

// The id, on a student's page, of the first block that shows `mistake` (a
// hint's id, else what mistakeOf names), for links to it: "mistake-" and
// idSegment(mistake). Example: "probe_from_previous" gives
// "mistake-probe_from_previous".
std::string mistakeAnchor(std::string_view mistake);

// The link from the class page to `student`'s page. Example: "a b" gives
// "a%20b/report.html".
std::string studentPageLink(std::string_view student);

// The link from the class page to that block of `student`'s page. Example:
// ("a b", "listing") gives "a%20b/report.html#mistake-listing".
std::string mistakeLink(std::string_view student, std::string_view mistake);

// `n` with commas, a minus before it where it is negative: -1692 gives
// "-1,692".
std::string numberText(std::int64_t n);

// `n` with commas and the word that fits: (1, "bucket", "buckets") gives
// "1 bucket", (0, ...) gives "0 buckets".
std::string counted(std::uint64_t n, const char* one, const char* many);

// `n` with a comma every three digits: 9999 gives "9,999", 0 gives "0".
std::string withCommas(std::uint64_t n);

}  // namespace checker
