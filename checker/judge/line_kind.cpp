#include "judge/line_kind.h"

#include <string_view>
#include <utility>

#include "base/text.h"
#include "dialogue_text.h"

namespace checker {

const char* lineKindAt(const std::string& transcript, std::size_t at) {
    if (at >= transcript.size()) return "end_of_output";
    const std::size_t lineStart = lineStartOf(transcript, at);
    const std::string_view line(transcript.data() + lineStart, transcript.size() - lineStart);
    return lineKindIn(line, at - lineStart, lineStart == 0);
}

const char* lineKindIn(std::string_view line, std::size_t column, bool first) {
    if (first) return "banner";
    // Prompts stand one after another on a line where a size was refused.
    for (bool more = true; more;) {
        more = false;
        for (const auto& [prompt, kind] : {std::pair{text::sizePrompt, "size_prompt"},
                                           std::pair{text::keyPrompt.substr(1), "key_prompt"}}) {
            if (!startsWith(line, prompt)) continue;
            if (column < prompt.size()) return kind;
            line.remove_prefix(prompt.size());
            column -= prompt.size();
            more = true;
        }
    }
    // The empty line before a key prompt is the prompt's own.
    if (line.empty() || line[0] == '\n') return "key_prompt";
    if (startsWith(line, text::sizeAccepted)) return "size_line";
    if (startsWith(line, text::hashedTo)) return "hash_line";
    if (startsWith(line, text::collision)) return "collision_line";
    if (startsWith(line, text::probeBefore)) return "probe_trace";
    if (startsWith(line, text::probeBoundReached)) return "abort_line";
    if (startsWith(line, text::loadFactor)) return "load_factor";
    return "listing";
}

}  // namespace checker
