// A sector's error-correcting code: 4096 bytes of user data in
// SectorInterleave Reed-Solomon codewords of 10-bit symbols, interleaved
// symbol by symbol, so that a burst of errors on the medium falls on all of
// them in turn. The written sector is the user data as it came, cut into
// 10-bit symbols (symbol i its bits 10 i ... 10 i + 9, each byte's highest
// bit first; the last symbol filled up with zeros that are not written),
// then the parity: symbol i of either goes to codeword i mod
// SectorInterleave. Every codeword carries SectorCodewordData data symbols,
// the ones past the data zero and unwritten.
#pragma once

#include "ber/coding/reed_solomon.h"

#include <cstdint>
#include <span>
#include <vector>

inline constexpr int SectorBytes = 4096;
inline constexpr int SectorDataBits = 8 * SectorBytes;
inline constexpr int SectorInterleave = 4;
inline constexpr int SectorDataSymbols = (SectorDataBits + RsSymbolBits - 1) / RsSymbolBits;
inline constexpr int SectorCodewordData = (SectorDataSymbols + SectorInterleave - 1) / SectorInterleave;
// The largest t: the codewords must fit in 1023 symbols.
inline constexpr int SectorMaxT = (RsMaxSymbols - SectorCodewordData) / 2;

// Where a written bit lies: which codeword, and which of its symbols.
struct SectorSymbol {
    int Codeword = 0;
    int Symbol = 0;  // its place in the written order of all the sector's symbols
};

struct SectorDecoding {
    bool Failed = false;  // some codeword could not be corrected
    int Corrected = 0;    // symbols corrected, over every codeword
};

class SectorCode {
public:
    // Throws std::invalid_argument unless 1 <= t <= SectorMaxT.
    explicit SectorCode(int t);

    int T() const { return rs_.T(); }
    // The user bytes and the parity's 10 t SectorInterleave / 8 bytes.
    int WrittenBytes() const;
    int WrittenBits() const { return 8 * WrittenBytes(); }

    static SectorSymbol SymbolOfBit(int bit);

    // Writes the sector for SectorBytes user bytes (written: WrittenBytes()).
    void Encode(std::span<const std::uint8_t> user, std::span<std::uint8_t> written) const;

    // Decodes a sector as read back (WrittenBytes()) into its user bytes.
    // A codeword that cannot be corrected keeps its data as read; one whose
    // unwritten zeros come out otherwise is counted as failed too, as its
    // correction cannot be right.
    SectorDecoding Decode(std::span<const std::uint8_t> read, std::span<std::uint8_t> user) const;

private:
    ReedSolomon rs_;
};
