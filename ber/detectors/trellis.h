// A target's trellis as data: its states, the two branches into each and
// their expected levels and data bits, made once from the taps. The Viterbi
// detector of any target (target_viterbi.h), its vector lanes and the
// error-event search read the same tables.
//
// A state holds the last Memory() written bits, c[k - 1] in bit 0 up to
// c[k - m] in bit m - 1. The branch into state s at step k writes c[k] = s & 1
// and comes from state (s >> 1) | (b << (m - 1)), b = 0 or 1 being the bit
// c[k - m] that leaves the state.
#pragma once

#include "channel/target.h"

#include <cstdint>
#include <vector>

struct Trellis {
    int Memory = 0;
    int States = 0;
    // Branch b into state s is entry 2 s + b.
    std::vector<float> Level;          // its noiseless sample, display units
    std::vector<std::uint8_t> DataBit;  // the data bit it decides, the precoder undone

    int Predecessor(int state, int b) const { return (state >> 1) | (b << (Memory - 1)); }
};

Trellis MakeTrellis(const Target& target);
