#include "judge/transcript.h"

namespace checker {

std::string transcriptLine(const Transcript& p, std::size_t lineStart) {
    std::string line;
    for (std::size_t i = lineStart; i < p.heldSize(); ++i) {
        line += p.heldAt(i);
        if (line.back() == '\n') break;
    }
    return line;
}

Transcript transcriptOf(const Expected& expected, const Run& run) {
    Transcript p;
    p.head = std::string_view(expected.out).substr(0, run.gotStart);
    p.rest = run.got;
    p.tail = &run.tail;
    p.cut = run.outputCut || run.stop == Stop::outputCap;
    p.complete = run.outputEnded || (run.ended && !run.outputCut);
    p.ended = run.ended;
    p.exitStatus = run.signal != 0 ? 128 + run.signal : run.exitStatus;
    return p;
}

}  // namespace checker
