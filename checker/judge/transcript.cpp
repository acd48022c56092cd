/*
 * Joins the reference's bytes to a run's output as one transcript, and cuts single lines from its
 * held part.
 */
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
    p.head = std::string_view(expected.out).substr(0, run.output.gotStart);
    p.rest = run.output.got;
    // Kept by address, so `run` must outlive the transcript.
    p.tail = &run.output.tail;
    p.cut = run.output.cut || run.stop == Stop::outputCap;
    p.complete = run.output.readToEnd || (run.end.ended && !run.output.cut);
    p.ended = run.end.ended;
    // Death by signal 9 shows as 137.
    p.exitStatus = run.end.signal != 0 ? 128 + run.end.signal : run.end.exitStatus;
    return p;
}

}  // namespace checker
