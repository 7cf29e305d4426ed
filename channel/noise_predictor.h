// The noise predictor of a noise-predictive Viterbi detector (NPML): a
// filter that predicts the noise at the detector's input, the sample less
// the target's noiseless level of the written bits, from the p samples of
// it before, so that the detector decides on the prediction error, nearly
// white, where the equaliser left the noise coloured (Eleftheriou and Hirt
// 1996; Coker, Eleftheriou, Galbraith and Hirt, IEEE Trans. Magn. 1998).
//
// The noise here is all that the detector's levels do not explain: the
// equalised noise, the residual interference and the jitter's noise
// together, as a training run of the channel measures them.
//
// The data-dependent form (Kavcic and Moura 2000; Moon and Park 2001) keeps
// a predictor, a mean and a prediction error's variance for each pattern of
// the three written bits c[k], c[k - 1] and c[k - 2]: the transitions on
// either side of the bit cell whose sample is predicted, whose jitter moves
// that sample most, and exactly the bits that a branch of the trellis of
// any target of 3 taps or more knows, so the detector needs no more states
// than the target's own. Eight patterns leave each a 1/8 of the training
// samples, plenty for 5 unknowns; a fourth bit would halve that again for a
// pattern that the jitter at sample k hardly depends on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

inline constexpr int MinPredictorOrder = 1;
inline constexpr int MaxPredictorOrder = 4;
inline constexpr int DefaultPredictorOrder = 2;
// The patterns of the data-dependent predictor: c[k] + 2 c[k - 1] + 4 c[k - 2].
inline constexpr int PredictorPatternBits = 3;
inline constexpr int PredictorPatterns = 1 << PredictorPatternBits;

// One predictor: n[k] is predicted as Mean + sum over i of Taps[i - 1]
// n[k - i], and the prediction error has the variance ErrorVariance. The
// plain predictor's Mean is 0 (the noise is taken as zero-mean); a
// pattern's is the part of the residual interference that its bits fix.
struct PredictorFilter {
    std::vector<double> Taps;
    double Mean = 0;
    double ErrorVariance = 0;
    std::uint64_t Samples = 0;  // the training samples it was estimated from
};

struct NoisePredictor {
    int Order = 0;  // 0: no prediction, the target's plain Viterbi metric
    bool DataDependent = false;
    // One filter, or PredictorPatterns of them by the pattern of the
    // predicted sample.
    std::vector<PredictorFilter> Filters;
    double NoiseVariance = 0;        // of the noise at the detector's input
    std::uint64_t TrainingBits = 0;  // the training run's samples, not counted

    const PredictorFilter& For(int pattern) const {
        return Filters[DataDependent ? static_cast<std::size_t>(pattern) : 0];
    }
};

// The noise at a detector's input, and the written bits of its samples,
// gathered stretch by stretch (blocks apart from each other), then turned
// into a predictor.
class PredictorTraining {
public:
    explicit PredictorTraining(int order);

    // A stretch of the noise, and the written bits of the same samples (0 or
    // 1); the first max(order, 2) samples only feed the later ones.
    void Add(std::span<const float> noise, std::span<const std::uint8_t> written);

    // The plain predictor: the Yule-Walker equations of the noise's
    // autocorrelation, R a = r, R the p x p Toeplitz matrix of r[0] ... r[p - 1]
    // and r = r[1] ... r[p], solved with Eigen; the error's variance r[0] - a'r.
    NoisePredictor Plain() const;
    // The data-dependent one: for each pattern, the least-squares predictor
    // of its samples from a constant and the p samples before them (the
    // normal equations of those samples, solved with Eigen), and the
    // variance of what it leaves. A pattern the training hardly met takes
    // the plain predictor.
    NoisePredictor DataDependent() const;

private:
    struct Stretch {
        std::vector<float> Noise;
        std::vector<std::uint8_t> Pattern;
    };
    int order_;
    std::vector<Stretch> stretches_;
};
