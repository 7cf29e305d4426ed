/*
 * Trains the noise predictors by running a BlockSource over a few blocks and subtracting the
 * target's ideal levels for the written bits from its samples. The differences from all blocks
 * accumulate in one training object, which then yields whichever predictors the plan asks for.
 */
#include "ber/blocks/training.h"

#include "ber/sources/target_channel.h"

#include <vector>

void TrainPredictors(PointPlan& plan, int order) {
    const bool npml = plan.Detectors[static_cast<int>(DetectorKind::Npml)];
    const bool dd = plan.Detectors[static_cast<int>(DetectorKind::DdNpml)];
    // Cleared before the early return and before the source is built from the plan, so no
    // predictor from an earlier call survives.
    plan.Npml = {};
    plan.DdNpml = {};
    if (!npml && !dd) return;
    BlockSource source(plan, BestSimd());
    PredictorTraining training(order);
    std::vector<float> samples(BlockSamples), levels(BlockSamples), noise(BlockBits);
    std::vector<std::uint8_t> written(BlockSamples);
    for (int b = 0; b < TrainingBlocks; ++b) {
        source.Start(TrainingBlockBase + static_cast<std::uint64_t>(b));
        for (int start = 0; start < BlockSamples; start += PassSamples) {
            const int n = std::min(PassSamples, BlockSamples - start);
            source.Pass(start, std::span(samples).subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(n)));
        }
        const std::span<const std::uint64_t> words = source.PrecodedWords();
        for (int k = 0; k < BlockSamples; ++k) {
            written[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((words[static_cast<std::size_t>(k / 64)] >> (k % 64)) & 1u);
        }
        // Levels are computed from position 0 although only those after the warm-up are used,
        // which gives the first counted levels their real preceding bits.
        TargetLevels(plan.PrTarget, written, 0, levels);
        for (int k = 0; k < BlockBits; ++k) {
            noise[static_cast<std::size_t>(k)] = samples[static_cast<std::size_t>(WarmupBits + k)] -
                                                 levels[static_cast<std::size_t>(WarmupBits + k)];
        }
        // The bits start at the same position as the noise, so element k of both belongs to one
        // sample.
        training.Add(noise, std::span<const std::uint8_t>(written).subspan(WarmupBits, BlockBits));
    }
    if (npml) plan.Npml = training.Plain();
    if (dd) plan.DdNpml = training.DataDependent();
}
