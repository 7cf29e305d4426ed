// Importance sampling for error rates far below what Monte Carlo can count.
//
// The noise (and, for one family of biases, some data bits) is drawn from a
// biased distribution q under which errors are common, and every error is
// weighted by the likelihood ratio p / q of the true and the biased
// distributions at what was drawn, so that the weighted count stays an
// unbiased estimate of the rate while its variance falls by many orders of
// magnitude. The biases are mean translations of the Gaussian noise to the
// dominating points of the error regions, which makes them efficient in the
// sense of Sadowsky and Bucklew (IEEE Trans. Inf. Theory 36, 1990): the
// relative error at a fixed number of samples grows only slowly as the rate
// falls. Where several error regions compete, q is a mixture of their
// translations and the weight is that of the whole mixture (Owen and Zhou,
// J. Amer. Statist. Assoc. 95, 2000), which is never larger than the
// smallest of the single translations' weights would be.
//
// - Fixed threshold (ThresholdBias): memoryless, so each sample takes its
//   own shift and its own weight. The shift moves the sample's mean, its
//   ideal level plus any DC offset, onto the nearest boundary of its error
//   region: a 0 onto +50 or -50, chosen at random with the odds of the two
//   tails, a 1 onto the boundary on its side of zero.
// - Viterbi (ViterbiBias): short trials, each one stream of its own with a
//   warm-up, a window of counted bits and a tail, and in each a single
//   biased event drawn from a mixture over the window, with the data bits
//   random: the closed minimum-distance events of the precoded 1 - D^2
//   channel (a run of L equal precoded bits of one interleave flipped: the
//   output moves by -+100 at bit k and +-100 at bit k + 2L, two data-bit
//   errors; possible where the L - 1 data bits between are 0), and the
//   survivors that have not merged within the decision delay (the precoded
//   bits flipped from bit k on through the R = floor(delay / 2) steps the
//   decision looks ahead: one output differs by 100, one data-bit error;
//   for these the R data bits after k are set to 0 and bit k so that the
//   flip goes the chosen way, and the data's own likelihood ratio, 2^(R+1),
//   joins the weight). This is the error-event view of Sadowsky's
//   simulation of Viterbi decoders (IEEE Trans. Commun. 38, 1990), on a
//   sliding window instead of a decoder restarted at each event. A sixteenth
//   of the trials stay unbiased (Hesterberg's defensive mixture,
//   Technometrics 37, 1995), which bounds every weight by 16 and so keeps
//   the estimate honest for whatever error the mixture did not foresee.
// - Viterbi on any other target, or on the Lorentzian channel (TargetBias):
//   the same short trials, each with one error event of the target's search
//   (ber/theory/error_events.h) at a place where the written bits allow it,
//   drawn with the odds of the events' union-bound terms; the white noise at
//   the sampler shifted to the likeliest point at which the detector, behind
//   the equaliser and the front end's colouring, ties the sent path with the
//   wrong one (see target_bias.cpp).
// - The sliding window keeps plain Monte Carlo: its decisions depend on the
//   window's path through the whole past, so there is no small set of
//   dominating noise patterns to translate toward, and a translation fit
//   for one bit would throw the window off for the next.
//
// Every block runs from the point's key with streams of its own (BiasChoice,
// BiasedData, BiasedNoise), so its weighted count depends only on the seed,
// the settings and its number. The counts are summed in block order on every
// process (each block's double is handed round as its bit pattern, in a
// place of its own), so the estimate and its interval are the same bit for
// bit on any number of threads and processes.
#pragma once

#include "ber/coding/data_code.h"
#include "ber/engine/engine.h"
#include "ber/noise/philox.h"
#include "ber/noise/simd.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// What every biased block of a point shares.
struct BiasPlan {
    RandomKey Key;
    float Sigma = 0;
    double DcOffset = 0;
    int ViterbiDelay = ViterbiDetector::DefaultDelay;
    // Under the run-length code the trials' data are coded user bytes, and
    // the Viterbi detector's mixture leaves out the open paths, which the
    // code does not allow at the delays it runs with (CodedMergedDelay).
    DataCode Code = DataCode::None;
    // The Viterbi detector's target (a designed one with its point's taps),
    // and on the Lorentzian channel the channel and the point's equaliser:
    // for the bias of any target (TakesTargetBias).
    Target PrTarget;
    ReadChannel Channel;
    Equaliser EqualiserDesign;
    // The weighted counts are divided by 2^ScaleExponent, a power of two
    // near a block's expected weighted count, so that they and their squares
    // stay well within a double's range at any rate the files can carry.
    int ScaleExponent = 0;
};

// One block's weighted errors, divided by 2^ScaleExponent.
struct WeightedBlock {
    std::uint64_t Bits = 0;
    ErrorTally Hits;
    double Weighted = 0;
};

// Simulates biased blocks one after another; one per worker thread.
class BiasedBlocks {
public:
    virtual ~BiasedBlocks() = default;
    virtual WeightedBlock Run(std::uint64_t block) = 0;
};

// Importance sampling takes the fixed threshold on the ideal PR4 channel and
// the Viterbi detector of any target on either channel.
bool TakesImportanceSampling(DetectorKind kind, const EngineSettings& settings);

// Throws std::invalid_argument for a detector that TakesImportanceSampling
// refuses.
std::unique_ptr<BiasedBlocks> MakeBiasedBlocks(DetectorKind kind, const BiasPlan& plan,
                                               Simd simd = BestSimd());

// The two biases, in threshold_bias.cpp and viterbi_bias.cpp.
std::unique_ptr<BiasedBlocks> MakeThresholdBias(const BiasPlan& plan, Simd simd);
std::unique_ptr<BiasedBlocks> MakeViterbiBias(const BiasPlan& plan, Simd simd);
// The Viterbi detector's bias for any target but PR4 on its ideal channel
// (target_bias.cpp), which MakeBiasedBlocks takes where TakesTargetBias.
std::unique_ptr<BiasedBlocks> MakeTargetBias(const BiasPlan& plan, Simd simd);
bool TakesTargetBias(const BiasPlan& plan);
// ln of the union bound of the plan's target at its noise, each event at
// its distance through the equaliser and the front end's colouring, the
// residual interference left out (on the ideal channel the target's own
// union bound, TargetUnionBound).
double LogTargetViterbiBer(const BiasPlan& plan);

// The plan of a point for one detector.
BiasPlan MakeBiasPlan(const EngineSettings& settings, DetectorKind kind, double snrDb);

// The natural logarithm of the rate the theory expects for the detector, on
// the clean channel or with the settings' DC offset (see theory.h).
double LogExpectedBer(const EngineSettings& settings, DetectorKind kind, double sigma);

// The chosen detectors that the settings' method measures by importance
// sampling at a point: with Auto, those for which the theory expects plain
// Monte Carlo to need more bits than the limit to reach the precision.
std::array<bool, DetectorKinds> ImportanceSampled(const EngineSettings& settings, double snrDb);

// Rates below this are not measured: the smallest that every output can
// carry as a number.
inline constexpr double SmallestReportedBer = 1e-300;

// Why the settings cannot measure the point, or empty when they can: a
// detector to be importance sampled whose rate lies below
// SmallestReportedBer.
std::string CheckImportancePoint(const EngineSettings& settings, double snrDb);

// One detector at one point by importance sampling, in the engine's batches
// and on its workers: the stop rules are looked at after each batch; the
// point stops at the settings' precision (once MinimumBlocks blocks and
// MinimumHits errors are in), at the bit limit (in whole blocks), after
// `maxSeconds` (0: no limit), or when cancelled.
inline constexpr std::uint64_t MinimumBlocks = 32;
inline constexpr std::uint64_t MinimumHits = 100;
// `spentSeconds` is the time the point took before this run: the time limit
// is the point's, as a user reads --max-time, not each detector's.
WeightedEstimate RunImportanceSampling(Engine& engine, DetectorKind kind, double snrDb,
                                       const RunControl& control = {}, double spentSeconds = 0);

// A point by the settings' method, Importance or Auto: the detectors that
// are not importance sampled together by Monte Carlo, then the others one
// after another. Each of these runs has the settings' time limit.
PointResult RunImportancePoint(Engine& engine, double snrDb, const RunControl& control = {});
