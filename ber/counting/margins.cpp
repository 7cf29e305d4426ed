#include "ber/counting/margins.h"

#include "ber/detectors/detectors.h"
#include "ber/detectors/lane_kernels.h"
#include "channel/decision.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int ViterbiBinShift = 10;
static_assert((MarginBinsPerUnit << ViterbiBinShift) == ViterbiDetector::MinDistanceMetric);
static_assert(ThresholdMarginScale.StepsPerUnit() ==
              DecisionThreshold * ViterbiDetector::MetricScale);
// The threshold's steps to a display unit.
constexpr float ThresholdStepsPerUnit = ViterbiDetector::MetricScale;

// A step's comparisons at its two states add up to d^2min
// (ViterbiDetector::Decide).
constexpr std::int32_t MinDistance = ViterbiDetector::MinDistanceMetric;

// The Viterbi margin before a tie lost by the sent path is made -1: never
// more than one step above ViterbiMargin. It chooses without branches, as
// the vector loops do: x ^ ((x ^ y) & mask), and (x ^ mask) - mask for a sign.
[[gnu::always_inline]] inline std::int32_t UntiedViterbiMargin(std::int32_t comparison,
                                                               bool precoded, bool data) {
    // The sent state's comparison: the arrival along the other branch less
    // the path staying in the state.
    const std::int32_t inOne = -static_cast<std::int32_t>(precoded);
    const std::int32_t other = comparison ^ ((comparison ^ (MinDistance - comparison)) & inOne);
    // A data bit of 1 means the sent path changed state: it is the arrival,
    // and the margin the other way round.
    const std::int32_t changed = -static_cast<std::int32_t>(data);
    return (other ^ changed) - changed;
}

// The threshold's margin test in display units: the sample's distance beyond
// the boundary, toward the sent bit's side, below `below`.
[[gnu::always_inline]] inline bool ThresholdBelow(float sample, bool data, float below) {
    const float beyond = std::fabs(sample) - static_cast<float>(DecisionThreshold);
    return (data ? beyond : -beyond) < below;
}

// The candidates: flags[w] bit j set where the margin of bit 64 w + j may
// lie below the limit, n bits. They may err to the safe side: a flag too
// many costs a look, no more. The portable loops are the reference, and
// finish every stretch's last partial word.
void ViterbiCandidatesPortable(const std::int32_t* comparisons, PackedBits precoded,
                               PackedBits data, std::int32_t limit, std::uint64_t* flags,
                               std::size_t first, std::size_t n) {
    for (std::size_t i = first; i < n; ++i) {
        if (i % 64 == 0) flags[i / 64] = 0;
        const bool low = UntiedViterbiMargin(comparisons[i], precoded[i], data[i]) < limit;
        flags[i / 64] |= std::uint64_t{low} << (i % 64);
    }
}

void ThresholdCandidatesPortable(const float* samples, PackedBits data, float below,
                                 std::uint64_t* flags, std::size_t first, std::size_t n) {
    for (std::size_t i = first; i < n; ++i) {
        if (i % 64 == 0) flags[i / 64] = 0;
        flags[i / 64] |= std::uint64_t{ThresholdBelow(samples[i], data[i], below)} << (i % 64);
    }
}

#if defined(__x86_64__)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // GCC bug 105593, as in ber/noise/philox.cpp

// Sixteen bits at a time: the sent bits, and the flags, as 16-bit masks
// straight from and into their words' bytes (the words are little-endian).
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) inline __mmask16 Mask16(
    const std::uint64_t* words, std::size_t part) {
    std::uint16_t bits;
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(words) + 2 * part, 2);
    return bits;
}

__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) inline void Store16(
    std::uint64_t* words, std::size_t part, __mmask16 mask) {
    const std::uint16_t bits = mask;
    std::memcpy(reinterpret_cast<unsigned char*>(words) + 2 * part, &bits, 2);
}

__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) void ViterbiCandidatesAvx512(
    const std::int32_t* comparisons, const std::uint64_t* precoded, const std::uint64_t* data,
    std::int32_t limit, std::uint64_t* flags, std::size_t words) {
    const __m512i minDistance = _mm512_set1_epi32(MinDistance);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i below = _mm512_set1_epi32(limit);
    for (std::size_t part = 0; part < 4 * words; ++part) {
        const __m512i comparison = _mm512_loadu_si512(comparisons + 16 * part);
        const __m512i other =
            _mm512_mask_sub_epi32(comparison, Mask16(precoded, part), minDistance, comparison);
        const __m512i margin = _mm512_mask_sub_epi32(other, Mask16(data, part), zero, other);
        Store16(flags, part, _mm512_cmplt_epi32_mask(margin, below));
    }
}

__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) void ThresholdCandidatesAvx512(
    const float* samples, const std::uint64_t* data, float limit, std::uint64_t* flags,
    std::size_t words) {
    const __m512 boundary = _mm512_set1_ps(static_cast<float>(DecisionThreshold));
    const __m512 below = _mm512_set1_ps(limit);
    const __m512 zero = _mm512_setzero_ps();
    for (std::size_t part = 0; part < 4 * words; ++part) {
        const __m512 beyond =
            _mm512_sub_ps(_mm512_abs_ps(_mm512_loadu_ps(samples + 16 * part)), boundary);
        const __m512 toward =
            _mm512_mask_sub_ps(beyond, static_cast<__mmask16>(~Mask16(data, part)), zero, beyond);
        Store16(flags, part, _mm512_cmp_ps_mask(toward, below, _CMP_LT_OQ));
    }
}

// Eight bits at a time; a byte of sent bits becomes a lane mask by a test
// of each lane's own bit.
__attribute__((target("avx2"))) inline __m256i LaneMask(std::uint64_t word, int part) {
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i byte = _mm256_set1_epi32(static_cast<int>((word >> (8 * part)) & 0xFFu));
    return _mm256_cmpeq_epi32(_mm256_and_si256(byte, bits), bits);
}

__attribute__((target("avx2"))) void ViterbiCandidatesAvx2(const std::int32_t* comparisons,
                                                           const std::uint64_t* precoded,
                                                           const std::uint64_t* data,
                                                           std::int32_t limit, std::uint64_t* flags,
                                                           std::size_t words) {
    const __m256i minDistance = _mm256_set1_epi32(MinDistance);
    const __m256i below = _mm256_set1_epi32(limit);
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t low = 0;
        for (int part = 0; part < 8; ++part) {
            const __m256i comparison = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                comparisons + 64 * w + 8 * static_cast<std::size_t>(part)));
            const __m256i inOne = LaneMask(precoded[w], part);
            const __m256i changed = LaneMask(data[w], part);
            const __m256i other =
                _mm256_blendv_epi8(comparison, _mm256_sub_epi32(minDistance, comparison), inOne);
            const __m256i margin = _mm256_sub_epi32(_mm256_xor_si256(other, changed), changed);
            const auto lanes = static_cast<std::uint32_t>(
                _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(below, margin))));
            low |= std::uint64_t{lanes} << (8 * part);
        }
        flags[w] = low;
    }
}

__attribute__((target("avx2"))) void ThresholdCandidatesAvx2(const float* samples,
                                                             const std::uint64_t* data, float limit,
                                                             std::uint64_t* flags,
                                                             std::size_t words) {
    const __m256 boundary = _mm256_set1_ps(static_cast<float>(DecisionThreshold));
    const __m256 below = _mm256_set1_ps(limit);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 sign = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(0x80000000u)));
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t low = 0;
        for (int part = 0; part < 8; ++part) {
            const std::size_t i = 64 * w + 8 * static_cast<std::size_t>(part);
            const __m256 beyond =
                _mm256_sub_ps(_mm256_and_ps(_mm256_loadu_ps(samples + i), magnitude), boundary);
            // The sign turned where the sent bit is 0.
            const __m256 zeros =
                _mm256_andnot_ps(_mm256_castsi256_ps(LaneMask(data[w], part)), sign);
            const __m256 toward = _mm256_xor_ps(beyond, zeros);
            const auto lanes = static_cast<std::uint32_t>(
                _mm256_movemask_ps(_mm256_cmp_ps(toward, below, _CMP_LT_OQ)));
            low |= std::uint64_t{lanes} << (8 * part);
        }
        flags[w] = low;
    }
}

#pragma GCC diagnostic pop

#endif

void ViterbiCandidates(const std::int32_t* comparisons, PackedBits precoded, PackedBits data,
                       std::int32_t limit, std::uint64_t* flags, std::size_t n, Simd simd) {
    const std::size_t words = n / 64;
    switch (simd) {
#if defined(__x86_64__)
        case Simd::Avx512:
            ViterbiCandidatesAvx512(comparisons, precoded.Words, data.Words, limit, flags, words);
            break;
        case Simd::Avx2:
            ViterbiCandidatesAvx2(comparisons, precoded.Words, data.Words, limit, flags, words);
            break;
#endif
        default:
            ViterbiCandidatesPortable(comparisons, precoded, data, limit, flags, 0, 64 * words);
            break;
    }
    ViterbiCandidatesPortable(comparisons, precoded, data, limit, flags, 64 * words, n);
}

void ThresholdCandidates(const float* samples, PackedBits data, float below, std::uint64_t* flags,
                         std::size_t n, Simd simd) {
    const std::size_t words = n / 64;
    switch (simd) {
#if defined(__x86_64__)
        case Simd::Avx512:
            ThresholdCandidatesAvx512(samples, data.Words, below, flags, words);
            break;
        case Simd::Avx2:
            ThresholdCandidatesAvx2(samples, data.Words, below, flags, words);
            break;
#endif
        default:
            ThresholdCandidatesPortable(samples, data, below, flags, 0, 64 * words);
            break;
    }
    ThresholdCandidatesPortable(samples, data, below, flags, 64 * words, n);
}

// Calls take(i) for every flagged bit i of the n.
template <typename Take>
void ForEachFlag(std::span<const std::uint64_t> flags, const Take& take) {
    for (std::size_t w = 0; w < flags.size(); ++w) {
        for (std::uint64_t f = flags[w]; f != 0; f &= f - 1)
            take(64 * w + static_cast<std::size_t>(std::countr_zero(f)));
    }
}

// Adds the sampled bits of a stretch from `first` on to the tally.
template <typename Margin>
void AddSampled(MarginTally& tally, std::uint32_t first, std::size_t n, const Margin& margin) {
    const std::size_t stride = MarginSampleStride;
    const std::size_t start = (stride - first % stride) % stride;
    for (std::size_t i = start; i < n; i += stride) tally.AddSample(margin(i));
    tally.SampledBits += n > start ? (n - start + stride - 1) / stride : 0;
}

// Limits past which the vector loops' arithmetic must not step.
std::int32_t Raise(std::int32_t limit) {
    return limit == std::numeric_limits<std::int32_t>::max() ? limit : limit + 1;
}

// Takes every margin of a stretch that is below the tally's limit, with
// flag(limit, scratch) setting the flags of the bits whose margins may lie
// below `limit`, margin(i) giving bit i's and place(i) its block and offset.
// Until a point has its smallest margins, the limit is no limit; rather than
// look at every bit of the point's first stretch, the limit then rises from
// the tail's end in doubling steps until the tally has all it needs.
template <typename Flag, typename Margin, typename Place>
void TakeBelowLimit(MarginTally& tally, std::size_t n, std::span<std::uint64_t> scratch, const Flag& flag,
                    const Margin& margin, const Place& place) {
    constexpr std::int64_t Most = std::numeric_limits<std::int32_t>::max();
    std::int64_t step = tally.Scale.StepsPerUnit() / 8;
    std::int64_t taken = std::numeric_limits<std::int32_t>::min();  // all below taken
    std::int64_t limit =
        std::min<std::int64_t>(tally.Limit(), std::max(tally.Scale.TailSteps, 0) + step);
    for (;;) {
        flag(static_cast<std::int32_t>(limit), scratch);
        ForEachFlag(scratch.first((n + 63) / 64), [&](std::size_t i) {
            const std::int32_t m = margin(i);
            if (m >= taken && m < limit) {
                const MarginAt at = place(i);
                tally.Take(m, at.Block, at.Offset);
            }
        });
        if (limit >= tally.Limit()) return;
        taken = limit;
        step *= 2;
        limit = std::min<std::int64_t>({limit + step, tally.Limit(), Most});
    }
}

// The bits of one block's stretch, from offset `first` on.
auto BlockPlaces(std::uint64_t block, std::uint32_t first) {
    return [=](std::size_t i) { return MarginAt{0, block, first + static_cast<std::uint32_t>(i)}; };
}

// A lane stretch's sent bit of lane l's step k.
std::uint8_t LaneBit(const std::uint32_t* words, int lanes, std::size_t k, int l) {
    return static_cast<std::uint8_t>((words[(k / 32) * static_cast<std::size_t>(lanes) + l] >> (k % 32)) & 1u);
}

// How many of a lane stretch's steps each lane counts, and what its flat
// index k L + l means.
struct LaneSteps {
    explicit LaneSteps(const LaneStretch& s) : stretch(s) {
        for (int l = 0; l < lanes::MaxLanes; ++l) {
            const bool idle = l >= static_cast<int>(s.Blocks.size()) || s.Counted[l] <= s.First;
            ends[l] = idle ? 0 : static_cast<std::int32_t>(std::min<std::size_t>(s.Steps, s.Counted[l] - s.First));
        }
    }
    int Lane(std::size_t i) const { return static_cast<int>(i % static_cast<std::size_t>(stretch.Lanes)); }
    std::size_t Step(std::size_t i) const { return i / static_cast<std::size_t>(stretch.Lanes); }
    MarginAt Place(std::size_t i) const {
        return {0, stretch.Blocks[Lane(i)], stretch.First + static_cast<std::uint32_t>(Step(i))};
    }
    std::uint64_t Bits() const {
        std::uint64_t bits = 0;
        for (std::int32_t e : ends) bits += static_cast<std::uint64_t>(e);
        return bits;
    }

    const LaneStretch& stretch;
    alignas(64) std::int32_t ends[lanes::MaxLanes];
};

}  // namespace

MarginScale ViterbiMarginScale(double sigma) {
    const double minDistance = std::sqrt(2.0) * PulseAmplitude;
    const double level = std::clamp(1 - 3 * (2 * sigma / minDistance), 0.1, 0.5);
    const auto bins = static_cast<std::int32_t>(std::floor(level * MarginBinsPerUnit));
    return {ViterbiBinShift, bins << ViterbiBinShift};
}

double MarginBinEdge(int bin) {
    return MarginFirstEdge + static_cast<double>(bin - 1) / MarginBinsPerUnit;
}

std::int32_t MarginTally::SmallestTop() const {
    return smallest_.size() < SmallestMarginsKept ? std::numeric_limits<std::int32_t>::max()
                                                  : smallest_.front().Steps;
}

std::int32_t MarginTally::Limit() const {
    const std::int32_t top = SmallestTop();
    const std::int32_t smallest =
        std::min(top == std::numeric_limits<std::int32_t>::max() ? top : top + 1, SmallestBound);
    return std::max({Scale.TailSteps, std::int32_t{0}, smallest});
}

void MarginTally::Offer(const MarginAt& margin) {
    if (smallest_.size() < SmallestMarginsKept) {
        smallest_.push_back(margin);
        std::push_heap(smallest_.begin(), smallest_.end());
    } else if (margin < smallest_.front()) {
        std::pop_heap(smallest_.begin(), smallest_.end());
        smallest_.back() = margin;
        std::push_heap(smallest_.begin(), smallest_.end());
    }
}

void MarginTally::Take(std::int32_t margin, std::uint64_t block, std::uint32_t offset) {
    if (margin < Scale.TailSteps) ++Tail[static_cast<std::size_t>(Scale.Bin(margin))];
    BelowZero += margin < 0;
    if (margin < SmallestBound &&
        (smallest_.size() < SmallestMarginsKept || margin <= smallest_.front().Steps)) {
        Offer({margin, block, offset});
    }
}

MarginTally& MarginTally::operator+=(const MarginTally& other) {
    Bits += other.Bits;
    BelowZero += other.BelowZero;
    SampledBits += other.SampledBits;
    for (int b = 0; b < MarginBins; ++b) {
        Tail[b] += other.Tail[b];
        Sample[b] += other.Sample[b];
    }
    for (const MarginAt& m : other.smallest_) Offer(m);
    return *this;
}

void MarginTally::Clear() {
    const MarginScale scale = Scale;
    *this = MarginTally{};
    Scale = scale;
}

bool operator==(const MarginTally& a, const MarginTally& b) {
    return a.Scale == b.Scale && a.Bits == b.Bits && a.BelowZero == b.BelowZero &&
           a.Tail == b.Tail && a.SampledBits == b.SampledBits && a.Sample == b.Sample &&
           a.Smallest() == b.Smallest();
}

std::vector<MarginAt> MarginTally::Smallest() const {
    std::vector<MarginAt> sorted = smallest_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

std::int32_t ViterbiMargin(std::int32_t comparison, std::uint8_t precoded, std::uint8_t data) {
    const std::int32_t untied = UntiedViterbiMargin(comparison, precoded != 0, data != 0);
    // A tie keeps the arrival from the same state: where the sent path
    // changed state, it lost.
    return untied == 0 && data != 0 ? -1 : untied;
}

std::int32_t ThresholdMargin(float sample, std::uint8_t data) {
    // The distance beyond the boundary, exact where it is small (|y| - 50
    // is), in whole steps rounded down: 0 or more exactly where the
    // detector decides 1. For a sent 0 the other way round, and a step lower
    // from 0 on, so that it is 0 or more exactly where the detector decides 0.
    const float x =
        (std::fabs(sample) - static_cast<float>(DecisionThreshold)) * ThresholdStepsPerUnit;
    const auto toward =
        static_cast<std::int32_t>(x);  // toward 0: one too high below 0, but for whole x
    const std::int32_t beyond = toward - (x < static_cast<float>(toward));
    return data ? beyond : -beyond - (beyond >= 0);
}

void AddViterbiMargins(MarginTally& tally, std::span<const std::int32_t> comparisons,
                       PackedBits precoded, PackedBits data, std::uint64_t block,
                       std::uint32_t first, std::span<std::uint64_t> scratch, Simd simd) {
    const std::size_t n = comparisons.size();
    const auto margin = [&](std::size_t i) {
        return ViterbiMargin(comparisons[i], precoded[i], data[i]);
    };
    tally.Bits += n;
    // The untied margin is at most a step above the margin.
    const auto flag = [&](std::int32_t limit, std::span<std::uint64_t> flags) {
        ViterbiCandidates(comparisons.data(), precoded, data, Raise(limit), flags.data(), n, simd);
    };
    TakeBelowLimit(tally, n, scratch, flag, margin, BlockPlaces(block, first));
    AddSampled(tally, first, n, margin);
}

void AddThresholdMargins(MarginTally& tally, std::span<const float> samples, PackedBits data,
                         std::uint64_t block, std::uint32_t first,
                         std::span<const std::uint32_t> wrong, std::span<std::uint64_t> scratch,
                         Simd simd) {
    const std::size_t n = samples.size();
    const auto margin = [&](std::size_t i) { return ThresholdMargin(samples[i], data[i]); };
    tally.Bits += n;
    if (tally.Limit() <= 0) {
        // Exactly the wrong decisions have margins below 0.
        for (std::uint32_t i : wrong) tally.Take(margin(i), block, first + i);
    } else {
        // ThresholdMargin < limit in display units, a step to the safe side.
        const auto flag = [&](std::int32_t limit, std::span<std::uint64_t> flags) {
            const float below = static_cast<float>(Raise(limit)) / ThresholdStepsPerUnit;
            ThresholdCandidates(samples.data(), data, below, flags.data(), n, simd);
        };
        TakeBelowLimit(tally, n, scratch, flag, margin, BlockPlaces(block, first));
    }
    AddSampled(tally, first, n, margin);
}

void AddViterbiMargins(MarginTally& tally, const std::int32_t* comparisons, const LaneStretch& stretch,
                       std::span<std::uint64_t> scratch, Simd simd) {
    const LaneSteps steps(stretch);
    const int lanes = stretch.Lanes;
    const auto margin = [&](std::size_t i) {
        const std::size_t k = steps.Step(i);
        const int l = steps.Lane(i);
        return ViterbiMargin(comparisons[i], LaneBit(stretch.Precoded, lanes, k, l), LaneBit(stretch.Data, lanes, k, l));
    };
    tally.Bits += steps.Bits();
    const auto flag = [&](std::int32_t limit, std::span<std::uint64_t> flags) {
        lanes::ViterbiCandidates(comparisons, stretch.Precoded, stretch.Data, static_cast<int>(stretch.Steps),
                                 Raise(limit), steps.ends, flags.data(), simd);
    };
    TakeBelowLimit(tally, stretch.Steps * static_cast<std::size_t>(lanes), scratch, flag, margin,
                   [&](std::size_t i) { return steps.Place(i); });
    for (int l = 0; l < lanes; ++l) {
        AddSampled(tally, stretch.First, static_cast<std::size_t>(steps.ends[l]), [&](std::size_t k) {
            return margin(k * static_cast<std::size_t>(lanes) + static_cast<std::size_t>(l));
        });
    }
}

void AddThresholdMargins(MarginTally& tally, const float* samples, const std::uint32_t* decided,
                         const LaneStretch& stretch, std::span<std::uint64_t> scratch, Simd simd) {
    const LaneSteps steps(stretch);
    const int lanes = stretch.Lanes;
    const auto margin = [&](std::size_t i) {
        return ThresholdMargin(samples[i], LaneBit(stretch.Data, lanes, steps.Step(i), steps.Lane(i)));
    };
    tally.Bits += steps.Bits();
    if (tally.Limit() <= 0) {
        // Exactly the wrong decisions have margins below 0.
        for (std::size_t w = 0; 32 * w < stretch.Steps; ++w) {
            for (int l = 0; l < lanes; ++l) {
                const std::size_t e = w * static_cast<std::size_t>(lanes) + static_cast<std::size_t>(l);
                std::uint32_t wrong = decided[e] ^ stretch.Data[e];
                const std::int64_t end = steps.ends[l] - static_cast<std::int64_t>(32 * w);
                if (end < 32) wrong &= end <= 0 ? 0u : (1u << end) - 1;
                for (; wrong != 0; wrong &= wrong - 1) {
                    const std::size_t i =
                        (32 * w + static_cast<std::size_t>(std::countr_zero(wrong))) * static_cast<std::size_t>(lanes) + l;
                    const MarginAt at = steps.Place(i);
                    tally.Take(margin(i), at.Block, at.Offset);
                }
            }
        }
    } else {
        const auto flag = [&](std::int32_t limit, std::span<std::uint64_t> flags) {
            const float below = static_cast<float>(Raise(limit)) / ThresholdStepsPerUnit;
            lanes::ThresholdCandidates(samples, stretch.Data, static_cast<int>(stretch.Steps), below, steps.ends,
                                       flags.data(), simd);
        };
        TakeBelowLimit(tally, stretch.Steps * static_cast<std::size_t>(lanes), scratch, flag, margin,
                       [&](std::size_t i) { return steps.Place(i); });
    }
    for (int l = 0; l < lanes; ++l) {
        AddSampled(tally, stretch.First, static_cast<std::size_t>(steps.ends[l]), [&](std::size_t k) {
            return margin(k * static_cast<std::size_t>(lanes) + static_cast<std::size_t>(l));
        });
    }
}
