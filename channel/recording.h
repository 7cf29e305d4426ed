// The read channel of a disk drive, beside the ideal PR4 channel: each
// transition of the write current answers with a Lorentzian pulse, and an
// equaliser (channel/equaliser.h) shapes the readback toward the PR4 target.
// Shared by the error-rate engine and the scope, so that both show the same
// channel.
//
// Time runs in bit periods T. The precoded bit c[k] (0 or 1) is the write
// current -1 or +1 over bit cell k, which runs from k - 1/2 to k + 1/2; where
// c[k] differs from c[k - 1] a transition lies at k - 1/2, of sign
// c[k] - c[k - 1]. The readback is the sum of the transitions' responses
//     h(t) = A / (1 + (2t / D)^2),  A = 100 display units,
// whose width at half its height is PW50 = D bit periods: D is the density.
//
// The front end (channel/front_end.h) filters the readback before the
// sampler, which takes it at the bit instants t = k, the cell centres,
// halfway between transitions; a transition's response is the filtered
// pulse, and a jittered transition simply moves it. New channels have the
// ideal low-pass at half the bit rate. Without a filter (FrontEndKind::None,
// the channel of files saved before the front end) what lies above half the
// bit rate folds back onto the samples, with the opposite sign as the
// transitions lie half a bit from the instants, and cancels part of the
// signal there: the sampled dipulse keeps a distance of 74.3 at D = 2
// against 79.3 for the continuous-time matched filter.
//
// SNR: 20 log10(A / sigma), the isolated transition's peak over the standard
// deviation of the noise in the Nyquist band (white noise whose samples at
// the bit rate, through the ideal low-pass or without a filter, are
// independent with standard deviation sigma; a Butterworth front end colours
// them, and lets through less or more of it as its cut-off lies below or
// above half the bit rate), the peak SNR
// of the PRML literature (Cideciyan, Dolivo, Hermann, Hirt and Schott,
// IEEE JSAC 10(1), 1992, among many). With A = 100 it is the ideal channel's
// 20 log10(100 / sigma), the same sigma at the same SNR.
#pragma once

#include "channel/front_end.h"

#include <span>
#include <vector>

enum class ChannelModel { Ideal, Lorentzian };

struct ReadChannel {
    ChannelModel Model = ChannelModel::Ideal;
    FrontEnd Filter = {};       // before the sampler; the ideal low-pass unless told
    double Density = 2;      // PW50 / T, for the Lorentzian channel
    int EqualiserTaps = 11;  // the equaliser's length
    double Jitter = 0;       // each transition's Gaussian displacement: its standard deviation, bit periods

    bool Lorentzian() const { return Model == ChannelModel::Lorentzian; }
};

inline constexpr double MinDensity = 0.5, MaxDensity = 4;
inline constexpr int MaxEqualiserTaps = 63;
inline constexpr double MaxJitter = 0.5;

// The readback of a sample sums the precoded bits within ReadbackReach(D)
// bits of it, as far as the bits beyond would add ReadbackTolerance units
// rms or more (the pulse peaks at 100): 17 bits at D = 2, 30 at D = 4.
// Design, theory and simulation all use the same reach.
inline constexpr double ReadbackTolerance = 0.05;
inline constexpr int MaxReadbackReach = 32;
// The reach of the unfiltered readback; with the ideal low-pass, whose
// response falls only as 1/t at the bit instants, it is always
// MaxReadbackReach, and the samples are those of the low-pass's response cut
// beyond it (what is cut adds 1.1 units rms at D = 2, 0.34 at D = 3).
int ReadbackReach(double density);
int ReadbackReach(const ReadChannel& channel);

// A transition's jitter moves its pulse at the samples within JitterReach
// bits of it, d = -K - 1 ... K samples after it with K = JitterReach: beyond,
// moving the pulse would change the samples by less than ReadbackTolerance
// units rms. At most ReadbackReach; 0 without jitter.
int JitterReach(double density, double jitter);
int JitterReach(const ReadChannel& channel);

// The isolated transition's response at time t bit periods from it, as it
// leaves the head; TransitionPulse gives it after the front end.
double TransitionResponse(double density, double t);

// The weights by which the precoded bits c[k - m], m = -K ... K with K =
// ReadbackReach(density), make the readback sampled `phase` bit periods
// after the bit instant k: taps[m + K] = g(m + 1/2 + phase) - g(m - 1/2 + phase),
// the pair of transitions that bit cell k - m begins and ends. g is h, or
// with jitter its mean over the displacement, E h(t - delta), within the
// jitter's reach.
// Without a front end; the channel's own, with its front end, below.
std::vector<double> ReadbackTaps(double density, double phase = 0, double jitter = 0);
std::vector<double> ReadbackTaps(const ReadChannel& channel, double phase = 0, bool withJitter = true);

// The jitter's distribution as a rule of quadrature: displacements and their
// weights, which sum to 1, so that E f(delta) is the weighted sum of f over
// them (the trapezoid rule out to 8 standard deviations, exact to double
// precision for every pulse of a density of 0.5 or more). One displacement,
// 0, without jitter.
struct JitterNode {
    double Displacement;
    double Weight;
};
std::vector<JitterNode> JitterNodes(double jitter);

// The mean transition response E h(t - delta) over the jitter: h itself
// without jitter.
double MeanTransitionResponse(double density, std::span<const JitterNode> jitter, double t);
double MeanTransitionResponse(const TransitionPulse& pulse, std::span<const JitterNode> jitter, double t);

TransitionPulse PulseOf(const ReadChannel& channel);

// The distance between a precoded 0 and 1 seen through the whole readback
// before any filter, the dipulse's energy over all frequencies: with noise
// white in the Nyquist band of standard deviation sigma no detector decides
// such a bit better than Q(distance / (2 sigma)), the continuous-time
// matched-filter bound. In closed form, A^2 pi a / (4 a^2 + 1), a = D / 2:
// 79.3 at D = 2, the same for every front end.
double ContinuousTimeDistance(double density);
