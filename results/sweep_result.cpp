/*
 * Derives the figures to report from a sweep's raw counts: error rates with their intervals,
 * theory, predictions and sector failures. Figures chooses between a detector's weighted estimate
 * and its plain tally, then sets theory beside it. TheoryAt gives the theory for an SNR without a
 * measured point, and TheoryLabelFor describes it in words. These three branch on the same
 * settings (faults, channel, code, target), so a change to one case has to be made in all of them.
 */
#include "results/sweep_result.h"

#include "ber/blocks/coded_data.h"
#include "ber/coding/rll_code.h"
#include "ber/importance/importance.h"
#include "ber/run/point.h"
#include "ber/theory/error_events.h"
#include "ber/theory/recording_theory.h"
#include "ber/theory/theory.h"
#include "results/format.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The ideal channel's theory: PR4's formulas (under the run-length code, its
// own), or another target's union bound, which only its Viterbi detector
// has.
std::optional<double> IdealTheory(DetectorKind kind, const EngineSettings& settings, double sigma) {
    // The code is tested before the target, so PrTarget plays no part under it. With a share p of
    // ones the threshold's factor is 2(1 - p) + p = 2 - p; a p of 0.6 would give 1.4.
    if (settings.Code == DataCode::Rll89) {
        // A 0 errs at twice the rate of a +-1, and the code sends more ones;
        // no path stays unmerged.
        if (kind == DetectorKind::Threshold) return (2 - Rll89OnesShare()) * GaussianQ(50 / sigma);
        // The argument comes to 70.7/sigma, the figure TheoryLabelFor prints. A shorter delay gets
        // no theory here, and an empty label there.
        if (kind == DetectorKind::Viterbi && settings.ViterbiDelay >= CodedMergedDelay) {
            return 4 * GaussianQ(100 * std::numbers::sqrt2 / 2 / sigma);
        }
        return std::nullopt;
    }
    if (settings.PrTarget.IsPr4()) return TheoreticalBer(kind, sigma, settings.ViterbiDelay);
    if (kind != DetectorKind::Viterbi) return std::nullopt;
    return TargetUnionBound(settings.PrTarget, sigma);
}

}  // namespace

DetectorFigures Figures(const PointResult& point, DetectorKind kind, const EngineSettings& settings) {
    const int d = static_cast<int>(kind);
    DetectorFigures f;
    // A weighted estimate takes precedence over the tally. Without one, ImportanceSampled tells a
    // detector that was due for weighting from one that was counted plainly; otherwise the first
    // would be reported with the plain run's bits and errors.
    if (const std::optional<WeightedEstimate>& w = point.Weighted[d]) {
        f.Weighted = true;
        f.Bits = w->Bits;
        f.Errors = w->Hits.Errors;
        f.Events = w->Hits.Events;
        // With no block run there is no rate to report, so Ber keeps its initial value.
        if (w->Blocks > 0) f.Ber = w->Ber;
        f.Interval = w->Interval;
        f.Reason = w->Reason;
    } else if (ImportanceSampled(settings, point.SnrDb)[d]) {
        // Its turn never came: the point was interrupted before.
        f.Weighted = true;
        f.Reason = StopReason::Interrupted;
    } else {
        const ErrorTally& tally = point.Tallies[d];
        f.Bits = point.Bits;
        f.Errors = tally.Errors;
        f.Events = tally.Events;
        // Guards the division: without bits, both the rate and its interval stay as they were
        // initialised. 25 errors in 1,000,000 bits give 2.5e-5.
        if (point.Bits > 0) {
            f.Ber = static_cast<double>(tally.Errors) / static_cast<double>(point.Bits);
            f.Interval = ErrorRateInterval(point.Bits, tally.Errors, tally.Events);
        }
        f.Reason = point.Reason;
    }
    // The formulas hold for Gaussian noise alone; with a fault there is no theory.
    if (!settings.Faults.Any()) {
        f.Theory = point.Lorentzian ? LorentzianTheory(kind, *point.Lorentzian, point.Sigma)
                                    : IdealTheory(kind, settings, point.Sigma);
        // Written as a negated <= so that a NaN is withheld too, which a plain > would let
        // through. The message reads the value, so it must be built before the reset.
        if (f.Theory && !(*f.Theory <= ChanceLevel)) {
            f.TheoryVoid = "the formula gives " + Shortest(*f.Theory) +
                           ", above the chance level of 0.5: it holds only where errors are rare";
            f.Theory.reset();
        }
    }
    // The margins come from the Monte Carlo run alone.
    if (kind == DetectorKind::Viterbi && !f.Weighted) {
        f.Predicted = PredictViterbiBer(point);
        // The upper end decides: a prediction from 0.2 to 0.6 is dropped whole, although its lower
        // end is below 0.5.
        if (f.Predicted && !(f.Predicted->High <= ChanceLevel)) {
            f.PredictedVoid = "the margins' Gaussian tail gives up to " + Shortest(f.Predicted->High) +
                              ", above the chance level of 0.5: it holds only where errors are rare";
            f.Predicted.reset();
        }
    }
    return f;
}

const char* MethodName(const DetectorFigures& figures) {
    // Names what was used for this detector at this point, so "auto" is never the answer.
    return SamplingMethodName(figures.Weighted ? SamplingMethod::Importance : SamplingMethod::MonteCarlo);
}

std::string TheoryLabelFor(DetectorKind kind, const EngineSettings& settings) {
    if (settings.Faults.Any()) return "";
    if (settings.Channel.Lorentzian()) return LorentzianTheoryLabel(kind, settings.Channel.Jitter > 0);
    if (settings.Code == DataCode::Rll89) {
        // A 0 errs at twice the rate of a +-1, and the code sends more ones.
        if (kind == DetectorKind::Threshold) {
            // Rounds the share to three decimals for display only: 0.6157 would become 616/1000 =
            // 0.616. IdealTheory uses the unrounded share.
            return "(2 - p) Q(50/sigma), p = " + Shortest(std::round(Rll89OnesShare() * 1000) / 1000) +
                   " the code's ones";
        }
        if (kind == DetectorKind::Viterbi && settings.ViterbiDelay >= CodedMergedDelay) {
            return "4 Q(70.7/sigma), union bound; the code leaves no path unmerged";
        }
        return "";
    }
    if (!settings.PrTarget.IsPr4()) {
        // Empty here because IdealTheory has no value for the other detectors on such a target.
        if (kind != DetectorKind::Viterbi) return "";
        char distance[32];
        std::snprintf(distance, sizeof distance, "%.1f", SearchErrorEvents(settings.PrTarget).MinDistance);
        return "union bound over the error events of " + TargetName(settings.PrTarget) + " (dmin " + distance +
               "), found by search";
    }
    return TheoryLabel(kind, settings.ViterbiDelay);
}

std::optional<double> TheoryAt(DetectorKind kind, const EngineSettings& settings, double snrDb) {
    if (settings.Faults.Any()) return std::nullopt;
    const double sigma = SigmaForSnr(snrDb);
    const ReadChannel& channel = settings.Channel;
    // Applies the same limit as Figures, but without an explanation: a rate above the chance
    // level, or a NaN, simply becomes empty.
    const auto held = [](std::optional<double> rate) { return rate && *rate <= ChanceLevel ? rate : std::nullopt; };
    if (!channel.Lorentzian()) return held(IdealTheory(kind, settings, sigma));
    // Stands in for the Lorentzian data that a measured point carries; the design starts empty and
    // is filled in only for the case below.
    LorentzianPoint point{{}, ContinuousTimeDistance(channel.Density), channel.Jitter};
    // Only the fixed threshold's exact rate needs the equaliser.
    if (kind == DetectorKind::Threshold && channel.Jitter == 0) point.Design = DesignEqualiser(channel, sigma);
    return held(LorentzianTheory(kind, point, sigma));
}

double MegabitsPerSecond(const PointResult& point) {
    // 2e9 bits in 4 seconds give 500; a point with no time recorded gives 0 instead of a division
    // by zero.
    return point.Seconds > 0 ? static_cast<double>(point.Bits) / point.Seconds / 1e6 : 0;
}

std::optional<std::size_t> EventsPoint(const SweepResult& result) {
    if (result.Points.empty()) return std::nullopt;
    const std::optional<double>& chosen = result.Settings.Output.EventsSnrDb;
    // With no SNR chosen the loop never runs. That case, and a chosen SNR that no point matches
    // exactly, both fall through to the last point.
    for (std::size_t p = 0; chosen && p < result.Points.size(); ++p) {
        if (result.Points[p].SnrDb == *chosen) return p;
    }
    return result.Points.size() - 1;
}

SectorFigures FiguresOf(const SectorPoint& sector) {
    SectorFigures f;
    const SectorCounts& c = sector.Counted.Counts;
    f.Sectors = c.Sectors;
    f.Failed = c.Failed;
    f.Miscorrected = c.Miscorrected;
    // Without sectors the rates and the interval keep their initial values. 3 failures in 1000
    // sectors give a rate of 0.003.
    if (c.Sectors > 0) {
        const double n = static_cast<double>(c.Sectors);
        f.Rate = static_cast<double>(c.Failed) / n;
        f.MiscorrectedRate = static_cast<double>(c.Miscorrected) / n;
        // Each failed sector is one event: the sectors fail independently.
        f.Interval = ErrorRateInterval(c.Sectors, c.Failed, c.Failed);
    }
    if (sector.Predicted) f.Predicted = sector.Predicted->SectorFailure;
    return f;
}

const SectorPoint* SectorsAt(const SweepResult& result, double snrDb) {
    // The result points into result.Sectors, so it is good only while that vector lives unchanged.
    // SNRs are compared exactly, and callers must expect null where no sectors were recorded.
    for (const SectorPoint& s : result.Sectors) {
        if (s.SnrDb == snrDb) return &s;
    }
    return nullptr;
}
