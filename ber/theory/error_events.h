// The error events of a target's trellis, found by search, and the union
// bound on the Viterbi detector's rate that they give.
//
// An event is a difference e between the written bits of the sent path and
// a wrong one, e[k] = c[k] - c'[k] in {-1, 0, +1}, from its first nonzero
// place to its last, with fewer than Memory() zeros in a row inside (the
// wrong path would have merged). Its distance is that of the two paths'
// noiseless samples, 2 LevelPerTap ||h * e||, and the detector takes it with
// probability about Q(distance / 2 sigma) where the sent bits allow it: each
// nonzero e[k] fixes c[k], so a given start admits it with chance 2^-w,
// w its nonzero places. The data bits it gets wrong are those where the
// precoder's convolution of |e| is odd.
//
//     BER ~ sum over events of 2^-w * (data errors) * Q(distance / 2 sigma),
//
// both signs of e counted. Events longer than the search's length limit are
// left out: for targets with a zero at DC (all these) the closed events at
// the smallest distance come in every length, each half as likely as the one
// before, so the limit of 24 leaves out below 2^-20 of their weight.
#pragma once

#include "channel/target.h"

#include <string>
#include <vector>

struct ErrorEvent {
    std::vector<int> Pattern;  // e, written bits, Pattern[0] = +1; its negation counts too
    double Distance = 0;       // display units
    // Expected events of this pattern (either sign) per bit, 2 * 2^-w, and
    // the data bits each gets wrong.
    double Multiplicity = 0;
    int BitErrors = 0;
    std::string DataPattern;  // the data bits it gets wrong, "101": 1 wrong, 0 right
    std::string Text() const;  // the pattern as "+-+0+"
};

struct EventSearch {
    double MinDistance = 0;
    // Every event within DistanceRange times the minimum distance, the
    // likeliest first: by distance, then multiplicity times data errors.
    std::vector<ErrorEvent> Events;
};

inline constexpr double DistanceRange = 1.5;
inline constexpr int MaxEventLength = 24;

EventSearch SearchErrorEvents(const Target& target, double range = DistanceRange,
                              int maxLength = MaxEventLength);

// The union bound of the events found, as a bit error rate, noise of
// standard deviation sigma at the detector.
double UnionBoundBer(const EventSearch& search, double sigma);

// The events' data-error patterns merged (patterns of e that get the same
// data bits wrong at the same distance), the likeliest first: what an error
// counter sees.
std::vector<ErrorEvent> DominantDataEvents(const EventSearch& search, int count);

// What the union bound expects an error counter to see at noise sigma:
// each data-error pattern ("101", as the counter writes it) with the events
// of it expected per bit, summed over the error events that give it at every
// distance found, the likeliest first. Its share among them is the share of
// the counted events the search predicts for it.
struct ExpectedPattern {
    std::string Pattern;
    double Distance = 0;      // the least of the events that give it
    double Multiplicity = 0;  // of the events at that distance
    double PerBit = 0;
};
std::vector<ExpectedPattern> ExpectedPatterns(const EventSearch& search, double sigma);

// Paths still unmerged after `delay` steps, which the detector decides on
// before they close: the rate they add, bounded as the events' union bound
// is, over the paths' distance so far.
double UnmergedBer(const Target& target, int delay, double sigma);

// The search of a target's events with the default range and length, made
// once per target's taps and precoder and kept for the program's life (safe
// from any thread; the reference stays valid).
const EventSearch& SharedEventSearch(const Target& target);

// The union bound of a target's events, from its shared search: the theory
// column of its ideal channel.
double TargetUnionBound(const Target& target, double sigma);

// The shortest decision delay, up to maxDelay, at which the unmerged paths
// add less than a tenth of the union bound where the union bound is 1e-12.
int ChooseDecisionDelay(const Target& target, int maxDelay);
