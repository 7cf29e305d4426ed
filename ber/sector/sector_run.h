// Sectors as a drive writes and reads them: 4096 user bytes under the
// sector's Reed-Solomon code (ber/coding/sector_code.h), under the engine's
// data code where it has one, written through the channel in place of a
// block's data from its first counted bit on, decided by the Viterbi
// detector, and decoded back. Each sector is its own block, from a range of
// block numbers of its own, so it shares no noise with the point's Monte
// Carlo blocks. Sectors run in batches as the engine's blocks do, the stop
// rules looked at after each, so the counts depend on the seed and the
// settings alone.
#pragma once

#include "ber/coding/sector_code.h"
#include "ber/counting/error_counter.h"
#include "ber/engine/engine.h"

#include <cstdint>

struct SectorSettings {
    int T = 0;  // symbols each codeword corrects; 0: no sectors are run
    // A point's sectors stop after this many failed sectors, after
    // MaxSectors, once their channel bits reach the engine's MaxBits, or at
    // its MaxSeconds.
    std::uint64_t TargetFailures = 100;
    std::uint64_t MaxSectors = 10000;

    bool On() const { return T > 0; }
};

struct SectorCounts {
    std::uint64_t Sectors = 0;
    std::uint64_t Failed = 0;        // the decoder said it could not correct
    std::uint64_t Miscorrected = 0;  // it said it had corrected, but the data differ
    std::uint64_t ChannelBits = 0;   // of the sectors as written
    ErrorTally ChannelErrors;        // the Viterbi detector's, in those bits
    EventSpectrum Events;            // the same errors' events
    std::uint64_t UserBits = 0;      // the sectors' written bytes' bits, after the data code's decoder
    std::uint64_t UserErrors = 0;    // wrong among them, before the Reed-Solomon decoder
    std::uint64_t OutsideCode = 0;   // read words outside the run-length code

    SectorCounts& operator+=(const SectorCounts& other);
};

struct SectorResult {
    int T = 0;
    int WrittenBytes = 0;   // user bytes and parity
    int ChannelBits = 0;    // a sector's on the medium
    SectorCounts Counts;
    StopReason Reason = StopReason::Errors;
    double Seconds = 0;

    bool Complete() const { return Reason != StopReason::Interrupted; }
};

// The sectors of one point, run on the engine's workers with its settings
// (its channel, faults, data code and Viterbi delay). Only the Viterbi
// detector reads them.
SectorResult RunSectors(Engine& engine, double snrDb, const SectorSettings& sector, const RunControl& control = {});

// How many channel bits a sector takes on the medium.
int SectorChannelBits(const SectorCode& code, DataCode dataCode);
