/*
 * Turns the counts of a point in work into an estimate of its progress and into one line of text.
 * EstimatePoint works out how many bits the point still needs and from that the time left;
 * ProgressLine writes the counts and ends with that estimate. Both take the same two paths: one
 * detector alone while Biased is 0 or more, otherwise the chosen detectors that are not importance
 * sampled at this SNR. They keep no state between calls.
 */
#include "results/progress_line.h"

#include "ber/blocks/block.h"
#include "ber/importance/importance.h"
#include "results/format.h"

#include <algorithm>
#include <cstdio>

namespace {

// 123456 as "123k", 12345678 as "12.3M".
std::string Si(double value) {
    const char* prefixes[] = {"", "k", "M", "G", "T", "P", "E"};
    int p = 0;
    // The bound is 999.5, not 1000, because "%.0f" would round such a value up to four digits:
    // 999.7 goes on to 0.9997 and prints as "1k".
    while (value >= 999.5 && p < 6) {
        value /= 1000;
        ++p;
    }
    char text[32];
    std::snprintf(text, sizeof text, p == 0 || value >= 99.95 ? "%.0f%s" : "%.3g%s", value, prefixes[p]);
    return text;
}

// "+-12%", or "+-?" before there is an interval.
std::string PlusMinus(double relative) {
    // A half-width of 0 stands for no interval yet, not for a perfect one; EstimatePoint reads it
    // the same way.
    if (relative <= 0) return "+-?";
    char text[32];
    std::snprintf(text, sizeof text, relative >= 0.1 ? "+-%.0f%%" : "+-%.2g%%", 100 * relative);
    return text;
}

// The bits a run needs to bring an interval of `relative` half-width down to
// the precision, the width shrinking as one over the root of the bits.
double BitsForPrecision(double bits, double relative, double precision) {
    // 1e6 bits at a half-width of 0.2 need 4e6 for a precision of 0.1. A half-width of 0 gives 0
    // bits, so callers must treat that case apart.
    return bits * (relative / precision) * (relative / precision);
}

}  // namespace

PointEstimate EstimatePoint(const ProgressSnapshot& s, const EngineSettings& settings) {
    // The point ends when the slowest detector reaches the target (or its
    // interval the precision), or at the bit limit; until every detector has
    // erred, only the limit bounds it.
    double needed = 0;
    bool bounded = false;
    const double bits = static_cast<double>(s.Bits);
    if (s.Biased >= 0) {
        const double relative = s.RelativeHalfWidth[s.Biased];
        bounded = relative == 0;
        // However narrow the interval already is, the estimate does not fall below MinimumBlocks
        // blocks.
        needed = std::max(BitsForPrecision(bits, relative, settings.Precision),
                          static_cast<double>(MinimumBlocks * BlockBits));
    } else {
        for (DetectorKind kind : AllDetectors) {
            const int d = static_cast<int>(kind);
            if (!settings.Detectors[d] || (settings.Method != SamplingMethod::MonteCarlo &&
                                           ImportanceSampled(settings, s.SnrDb)[d])) {
                continue;
            }
            // A precision above 0 takes the place of the error target. Either way the largest need
            // wins, as the point waits for its slowest detector: 25 errors of 100 in 1e6 bits make
            // 4e6.
            if (settings.Precision > 0) {
                bounded = bounded || s.RelativeHalfWidth[d] == 0;
                needed = std::max(needed, BitsForPrecision(bits, s.RelativeHalfWidth[d], settings.Precision));
            } else if (s.Errors[d] == 0) {
                bounded = true;
            } else {
                needed = std::max(needed, bits * static_cast<double>(settings.TargetErrors) /
                                              static_cast<double>(s.Errors[d]));
            }
        }
    }
    const double maxBits = static_cast<double>(settings.MaxBits);
    // One detector without an error or interval is enough to put the whole estimate at the bit
    // limit, whatever the others need.
    if (bounded || needed > maxBits) needed = maxBits;
    PointEstimate e;
    // Returns with Known still false before the divisions below, which need both bits and time.
    if (s.Bits == 0 || s.Seconds <= 0) return e;
    e.Known = true;
    e.BitsPerSecond = bits / s.Seconds;
    e.SecondsLeft = std::max(0.0, needed - bits) / e.BitsPerSecond;
    // Nothing needed, as when no detector was counted above, reads as done and avoids a division
    // by zero.
    e.Done = needed > 0 ? std::min(1.0, bits / needed) : 1.0;
    e.UpperBound = bounded;
    // MaxSeconds of 0 means no time limit. With a limit of 60 s, 45 s gone and 40 s left by the
    // bits, this gives 15 s left and 0.75 done.
    if (settings.MaxSeconds > 0 && settings.MaxSeconds - s.Seconds < e.SecondsLeft) {
        e.SecondsLeft = std::max(0.0, settings.MaxSeconds - s.Seconds);
        e.Done = std::min(1.0, s.Seconds / settings.MaxSeconds);
        e.UpperBound = true;
    }
    return e;
}

std::string ProgressLine(const ProgressSnapshot& s, const EngineSettings& settings) {
    // Built with append: GCC 12 warns falsely (-Wrestrict) on "[" + string.
    std::string line(1, '[');
    line.append(std::to_string(s.Point)).append("/").append(std::to_string(s.Points)).append("] ");
    line.append(Shortest(s.SnrDb)).append(" dB: ");
    const double bits = static_cast<double>(s.Bits);
    if (s.Biased >= 0) {
        const auto kind = static_cast<DetectorKind>(s.Biased);
        line.append(DetectorName(kind)).append(" by importance sampling, ").append(Si(bits)).append(" bits, ");
        line.append(Si(static_cast<double>(s.Errors[s.Biased]))).append(" errors under the bias, ");
        line.append(PlusMinus(s.RelativeHalfWidth[s.Biased])).append(" of ").append(PlusMinus(settings.Precision));
    } else {
        line.append(Si(bits)).append(" bits;");
        const char* separator = " ";
        for (DetectorKind kind : AllDetectors) {
            const int d = static_cast<int>(kind);
            // Skips the same detectors as EstimatePoint, so that the line lists just those its
            // time left is based on; the two conditions must change together.
            if (!settings.Detectors[d] || (settings.Method != SamplingMethod::MonteCarlo &&
                                           ImportanceSampled(settings, s.SnrDb)[d])) {
                continue;
            }
            line.append(separator).append(DetectorName(kind)).append(" ").append(std::to_string(s.Errors[d]));
            separator = ", ";
            if (settings.Precision > 0) {
                line.append(" errors ").append(PlusMinus(s.RelativeHalfWidth[d]));
            } else {
                line.append("/").append(std::to_string(settings.TargetErrors));
            }
        }
    }
    const PointEstimate e = EstimatePoint(s, settings);
    if (!e.Known) return line + "; left ?";
    char speed[32];
    std::snprintf(speed, sizeof speed, "%.1f", e.BitsPerSecond / 1e6);
    return line + "; " + speed + " Mb/s; left " + (e.UpperBound ? "at most " : "about ") +
           Duration(e.SecondsLeft);
}
