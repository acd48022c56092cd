/*
 * Derives a run's CPU, wall-clock and output bounds from its transcript's size, and a student's
 * total budget from the session count.
 */
#include "run/limits.h"

#include <algorithm>

namespace checker {

double Limits::cpuBudget(std::uint64_t transcriptBytes) const {
    const double transcriptMiB = static_cast<double>(transcriptBytes) / (1 << 20);
    // The budget never drops below cpuSeconds; a transcript of twice mibPerCpuLimit MiB doubles
    // it.
    return cpuSeconds * std::max(1.0, transcriptMiB / mibPerCpuLimit);
}

double Limits::wallSeconds(double cpuBudget) const {
    return wallFactor * cpuBudget + wallExtraSeconds;
}

// Inverts wallSeconds, so the two formulas must change together.
double Limits::cpuWithin(double wall) const {
    return (wall - wallExtraSeconds) / wallFactor;
}

std::uint64_t Limits::outputCap(std::uint64_t transcriptBytes) const {
    return outputCapFactor * transcriptBytes + outputCapExtraBytes;
}

double Limits::studentBudget(std::size_t sessions) const {
    return studentSeconds > 0 ? studentSeconds
                              : studentFactor * cpuSeconds * static_cast<double>(sessions);
}

std::string sizeText(std::uint64_t bytes) {
    // Only exact multiples take the larger unit, so nothing is rounded: 1.5 MiB gives "1536 KiB".
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1 << 10) && bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace checker
