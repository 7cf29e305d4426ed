// The training run of the noise-predictive detectors: blocks of the point's
// own channel, at its SNR, with its faults and equaliser, from a range of
// block numbers of their own (so they share no bits or noise with the
// counted blocks, and their bits are never counted), whose noise at the
// detectors' input, the samples less the target's noiseless levels of the
// written bits, trains the predictors (channel/noise_predictor.h).
#pragma once

#include "ber/blocks/block.h"

// TrainingBlocks blocks of BlockBits samples after their warm-up:
// 262,144 samples, which put the plain predictor's taps within about 0.002
// (one standard error, white noise) of their value and leave each of the
// data-dependent predictor's patterns about 32,000.
inline constexpr int TrainingBlocks = 4;
inline constexpr std::uint64_t TrainingBlockBase = std::uint64_t{1} << 50;

// Trains the predictors of the plan's chosen noise-predictive detectors, of
// order `order`, into plan.Npml and plan.DdNpml; the others stay of order 0.
void TrainPredictors(PointPlan& plan, int order);
