#include "judge/alignment.h"

#include <algorithm>

namespace checker {

namespace {

// How much of each transcript the alignment reads from the first
// difference, and how many lines it lets differ.
const std::size_t mostLines = 40000, mostBytes = 4 << 20, mostEdits = 1000;

// The lines of `text` from `from` to `to`, at most mostLines or mostBytes;
// `whole`: they reach `to`.
std::vector<std::string> linesOf(const std::string& text, std::size_t from, std::size_t to,
                                 bool& whole) {
    std::vector<std::string> lines;
    std::size_t at = from;
    while (at < to && lines.size() < mostLines && at - from < mostBytes) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos || end >= to ? to : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    whole = at >= to;
    return lines;
}

}  // namespace

std::vector<Step> shortestEdit(const std::vector<std::string>& a,
                               const std::vector<std::string>& b, std::size_t most) {
    const long n = static_cast<long>(a.size()), m = static_cast<long>(b.size());
    const long max = std::min<long>(n + m, static_cast<long>(most));
    const long offset = max + 1;
    std::vector<long> v(2 * static_cast<std::size_t>(max) + 3, 0);
    // trace[d]: the furthest x on each diagonal -d..d after d edits.
    std::vector<std::vector<int>> trace;
    long found = -1;
    for (long d = 0; d <= max && found < 0; ++d) {
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && v[k - 1 + offset] < v[k + 1 + offset]))
                         ? v[k + 1 + offset]
                         : v[k - 1 + offset] + 1;
            long y = x - k;
            while (x < n && y < m && a[x] == b[y]) ++x, ++y;
            v[k + offset] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    }
    if (found < 0) return {};
    // Back from the end: each d's snake and the step that led to it.
    std::vector<Step> steps;
    long x = n, y = m;
    for (long d = found; d > 0; --d) {
        const std::vector<int>& before = trace[static_cast<std::size_t>(d - 1)];
        // Diagonal k of d - 1 edits is before[k + d - 1].
        auto furthest = [&](long k) { return static_cast<long>(before[k + d - 1]); };
        const long k = x - y;
        const bool down = k == -d || (k != d && furthest(k - 1) < furthest(k + 1));
        const long prevK = down ? k + 1 : k - 1;
        const long prevX = furthest(prevK), prevY = prevX - prevK;
        while (x > prevX + (down ? 0 : 1) && y > prevY + (down ? 1 : 0)) {
            steps.push_back(Step::same);
            --x, --y;
        }
        steps.push_back(down ? Step::extra : Step::missing);
        x = prevX, y = prevY;
    }
    while (x > 0 && y > 0) steps.push_back(Step::same), --x, --y;
    std::reverse(steps.begin(), steps.end());
    return steps;
}

Alignment alignFrom(const std::string& reference, std::size_t judged, const Transcript& got,
                    std::size_t lineStart) {
    Alignment alignment;
    alignment.first = static_cast<std::size_t>(
        std::count(reference.begin(), reference.begin() + static_cast<long>(lineStart), '\n'));
    judged = std::min(judged, reference.size());
    alignment.want = linesOf(reference, lineStart, std::max(judged, lineStart), alignment.wantWhole);
    // The bytes held from the line on: the head before it is the reference's.
    const std::size_t from = std::min(lineStart, got.head.size());
    std::string held(got.head.substr(from));
    held += got.rest;
    const std::size_t start = std::min(lineStart - from, held.size());
    bool heldWhole = false;
    alignment.got = linesOf(held, start, held.size(), heldWhole);
    alignment.gotWhole = heldWhole && got.complete && !got.cut && (!got.tail || got.tail->size == 0);
    alignment.steps = shortestEdit(alignment.want, alignment.got, mostEdits);
    // The output's last line, cut where it stopped, is no line of the
    // reference's found again after lines that differ: it only looks like one.
    std::vector<Step>& steps = alignment.steps;
    const bool cutLast = !alignment.got.empty() && alignment.got.back().back() != '\n';
    if (cutLast && steps.size() >= 2 && steps.back() == Step::same &&
        steps[steps.size() - 2] != Step::same) {
        steps.back() = Step::missing;
        steps.push_back(Step::extra);
    }
    return alignment;
}

}  // namespace checker
