/*
 * Spreads a sector's symbols over the Reed-Solomon codewords and gathers them back. Encode and
 * Decode take one codeword at a time and address data symbol k of codeword c as symbol k *
 * SectorInterleave + c of the sector; parity follows the same rule, counted afresh from the first
 * byte after the user data. ReadSymbol and WriteSymbol translate between these symbols and packed
 * bytes, and Decode writes back only codewords that were corrected and pass the check of their
 * unwritten zeros.
 */
#include "ber/coding/sector_code.h"

#include <cassert>
#include <stdexcept>
#include <string>

namespace {

// Places at or past `bits` read as zero without touching the bytes. The last data symbol starts at
// bit 32760, so it takes the 8 bits of the last byte and two zeros.
unsigned ReadSymbol(std::span<const std::uint8_t> bytes, int firstBit, int bits) {
    unsigned symbol = 0;
    for (int i = 0; i < RsSymbolBits; ++i) {
        const int b = firstBit + i;
        const unsigned bit = b < bits ? (bytes[b / 8] >> (7 - b % 8)) & 1u : 0u;
        symbol = (symbol << 1) | bit;
    }
    return symbol;
}

// Clears bits as well as setting them, so the target's earlier contents do not matter, and leaves
// the neighbouring symbols' bits in a shared byte alone. Bits past the end are dropped.
void WriteSymbol(std::span<std::uint8_t> bytes, int firstBit, int bits, unsigned symbol) {
    for (int i = 0; i < RsSymbolBits; ++i) {
        const int b = firstBit + i;
        if (b >= bits) break;
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (b % 8));
        if ((symbol >> (RsSymbolBits - 1 - i)) & 1u) {
            bytes[b / 8] |= mask;
        } else {
            bytes[b / 8] &= static_cast<std::uint8_t>(~mask);
        }
    }
}

int CheckedT(int t) {
    if (t < 1 || t > SectorMaxT) {
        throw std::invalid_argument("the sector's code corrects 1 to " + std::to_string(SectorMaxT) +
                                    " symbols a codeword, not " + std::to_string(t));
    }
    return t;
}

}  // namespace

// Each step of t adds 2 * 4 symbols of 10 bits, which is 80 bits or 10 bytes, so the division in
// WrittenBytes leaves no remainder.
static_assert(2 * SectorInterleave * RsSymbolBits % 8 == 0, "the parity fills whole bytes for every t");

// The check runs while the argument is evaluated, so a bad t throws before rs_ is constructed.
SectorCode::SectorCode(int t) : rs_(SectorCodewordData, CheckedT(t)) {}

int SectorCode::WrittenBytes() const {
    return SectorBytes + rs_.ParitySymbols() * SectorInterleave * RsSymbolBits / 8;
}

// Parity starts a new symbol and a new round of codewords. Bit 32767 lies in symbol 3276, but bit
// 32768, the first of the parity, is in symbol 3277 and codeword 0, although 3277 modulo 4 is 1.
SectorSymbol SectorCode::SymbolOfBit(int bit) {
    if (bit < SectorDataBits) return {(bit / RsSymbolBits) % SectorInterleave, bit / RsSymbolBits};
    const int parity = (bit - SectorDataBits) / RsSymbolBits;
    return {parity % SectorInterleave, SectorDataSymbols + parity};
}

void SectorCode::Encode(std::span<const std::uint8_t> user, std::span<std::uint8_t> written) const {
    assert(user.size() == SectorBytes && static_cast<int>(written.size()) == WrittenBytes());
    std::vector<unsigned> data(SectorCodewordData), parity(rs_.ParitySymbols());
    std::copy(user.begin(), user.end(), written.begin());
    const std::span<std::uint8_t> parityBytes = written.subspan(SectorBytes);
    const int parityBits = 8 * static_cast<int>(parityBytes.size());
    for (int c = 0; c < SectorInterleave; ++c) {
        for (int k = 0; k < SectorCodewordData; ++k) {
            const int s = k * SectorInterleave + c;
            // The 3277 data symbols fill all 820 places of codeword 0 only; each of the other
            // three ends in one place with s past the data, which has to be zero here and in
            // Decode alike.
            data[k] = s < SectorDataSymbols ? ReadSymbol(user, s * RsSymbolBits, SectorDataBits) : 0u;
        }
        rs_.Encode(data, parity);
        for (int j = 0; j < rs_.ParitySymbols(); ++j) {
            WriteSymbol(parityBytes, (j * SectorInterleave + c) * RsSymbolBits, parityBits, parity[j]);
        }
    }
}

SectorDecoding SectorCode::Decode(std::span<const std::uint8_t> read, std::span<std::uint8_t> user) const {
    assert(user.size() == SectorBytes && static_cast<int>(read.size()) == WrittenBytes());
    SectorDecoding result;
    // The user bytes start out as read, so a failed codeword needs no further work below: its
    // symbols are simply not overwritten.
    std::copy(read.begin(), read.begin() + SectorBytes, user.begin());
    const std::span<const std::uint8_t> parityBytes = read.subspan(SectorBytes);
    const int parityBits = 8 * static_cast<int>(parityBytes.size());
    std::vector<unsigned> codeword(rs_.Symbols());
    // The bits of the last data symbol past the data are unwritten zeros.
    constexpr int UnwrittenLastBits = SectorDataSymbols * RsSymbolBits - SectorDataBits;
    for (int c = 0; c < SectorInterleave; ++c) {
        for (int k = 0; k < SectorCodewordData; ++k) {
            const int s = k * SectorInterleave + c;
            codeword[k] = s < SectorDataSymbols ? ReadSymbol(read, s * RsSymbolBits, SectorDataBits) : 0u;
        }
        for (int j = 0; j < rs_.ParitySymbols(); ++j) {
            codeword[SectorCodewordData + j] =
                ReadSymbol(parityBytes, (j * SectorInterleave + c) * RsSymbolBits, parityBits);
        }
        const int corrected = rs_.Decode(codeword);
        bool zerosKept = true;
        for (int k = 0; k < SectorCodewordData; ++k) {
            const int s = k * SectorInterleave + c;
            if (s >= SectorDataSymbols) {
                zerosKept = zerosKept && codeword[k] == 0;
            } else if (s == SectorDataSymbols - 1) {
                // The last data symbol has 32770 - 32768 = 2 unwritten bits, its lowest two, hence
                // a mask of 3.
                zerosKept = zerosKept && (codeword[k] & ((1u << UnwrittenLastBits) - 1)) == 0;
            }
        }
        if (corrected < 0 || !zerosKept) {
            result.Failed = true;
            continue;
        }
        // Only accepted codewords add to the count, so after a failure it covers the remaining
        // ones alone.
        result.Corrected += corrected;
        for (int k = 0; k < SectorCodewordData; ++k) {
            const int s = k * SectorInterleave + c;
            if (s < SectorDataSymbols) WriteSymbol(user, s * RsSymbolBits, SectorDataBits, codeword[k]);
        }
    }
    return result;
}
