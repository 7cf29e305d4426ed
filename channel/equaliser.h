// The equaliser of the Lorentzian channel: a filter of N taps one bit period
// apart that shapes the readback toward the PR4 target 100 (c[k] - c[k - 2]),
// the ideal channel's levels -100, 0 and +100, so that the detectors decide
// its output as they decide the ideal channel.
//
// Its taps minimise the mean-squared error E (y[k] - 100 (c[k] - c[k - 2]))^2
// for the channel's density, jitter and white noise: the Wiener-Hopf
// equations R w = q, with R the readback's autocorrelation (the precoded
// bits' response, the noise and the jitter's noise) and q its correlation
// with the target, solved once per SNR point.
#pragma once

#include "channel/recording.h"
#include "channel/target.h"

#include <vector>

struct Equaliser {
    // y[k] = sum over i of Taps[i] r[k + Lead - i], r the readback sampled at
    // the bit instants: the middle tap on r[k - 1], where the precoded bits
    // c[k] and c[k - 2] meet (their cells begin and end the transitions
    // beside it).
    std::vector<double> Taps;
    int Lead = 0;

    // The equalised response to the precoded bits, through the mean
    // transition response: without noise y[k] = sum over u of
    // Response[u - FirstDelay] c[k - u], from u = FirstDelay on.
    std::vector<double> Response;
    int FirstDelay = 0;

    // How far the noiseless output lies from the target, y[k] - 100 (c[k] -
    // c[k - 2]), in display units: its root mean square over random bits,
    // and the largest any pattern of bits gives.
    double ResidualIsiRms = 0;
    double ResidualIsiPeak = 0;
    // The equalised noise's variance over sigma^2, sum of Taps[i]^2 for
    // white noise (w' rho w for the Butterworth front end's coloured noise):
    // what the equaliser costs against the ideal channel at the same SNR.
    double NoiseEnhancement = 0;
    // The standard deviation of the jitter's noise at the equaliser's output.
    double JitterNoiseRms = 0;

    // The target it shapes toward, Taps[0] = 1: PR4's unless another was
    // asked for, and for a designed target the taps found with the filter's.
    std::vector<double> TargetTaps{1, 0, -1};
    // The mean-squared error of the output against the target's levels,
    // noise and interference together.
    double MeanSquaredError = 0;
    // The response to c[k - u], 0 outside the filter's reach.
    double ResponseAt(int u) const;
};

// The equaliser for a Lorentzian channel with noise of standard deviation
// sigma (display units) in the Nyquist band, through the channel's front end
// and sampled at the bit instants, toward the
// target's levels 50 sum over j of Taps[j] (2 c[k - j] - 1), that is
// 100 sum over j of Taps[j] c[k - j] as the taps sum to zero.
//
// A designed target (target.Designed()) is found with the filter, by the
// same minimum mean-squared error under the monic constraint Taps[0] = 1
// (Moon and Zeng, IEEE Trans. Magn. 31(2), 1995): for taps t the best filter
// is R^-1 P t and leaves the error t' M t, M = C - P' R^-1 P, C the bits'
// covariance and P the readback's correlation with them, so the monic taps
// are M^-1 e0 over its first element. The monic constraint, not unit
// energy, is the one whose error is the noise at a sequence detector's
// input (Venkataramani and Erden); the filter's lead is the one of least
// error.
Equaliser DesignEqualiser(const ReadChannel& channel, double sigma, const Target& target = Pr4Target());
