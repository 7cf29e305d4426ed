// A Reed-Solomon codec over GF(2^10), Phil Karn's from libfec: codewords of
// up to 1023 10-bit symbols, the data first and 2t parity symbols after
// them, correcting up to t symbols in error. Shorter codewords are the full
// code with leading zeros left unsent.
#pragma once

#include <span>

inline constexpr int RsSymbolBits = 10;
inline constexpr int RsMaxSymbols = (1 << RsSymbolBits) - 1;

class ReedSolomon {
public:
    // Throws std::invalid_argument unless t >= 1, dataSymbols >= 1 and the
    // codeword fits in RsMaxSymbols.
    ReedSolomon(int dataSymbols, int t);
    ~ReedSolomon();
    ReedSolomon(const ReedSolomon&) = delete;
    ReedSolomon& operator=(const ReedSolomon&) = delete;

    int DataSymbols() const { return data_; }
    int ParitySymbols() const { return 2 * t_; }
    int Symbols() const { return data_ + 2 * t_; }
    int T() const { return t_; }

    // Fills parity (ParitySymbols()) for data (DataSymbols()), symbols below
    // 2^10.
    void Encode(std::span<const unsigned> data, std::span<unsigned> parity) const;

    // Corrects a received codeword (data then parity, Symbols()) in place:
    // the number of symbols it corrected, or -1 where it cannot, the
    // codeword then left as it came. Safe from several threads at once.
    int Decode(std::span<unsigned> codeword) const;

private:
    int data_;
    int t_;
    void* rs_;
};
