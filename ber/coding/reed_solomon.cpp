/*
 * Wraps libfec's general integer-symbol codec, held through an opaque handle that the constructor
 * creates and the destructor frees. Encode and Decode use that handle without changing the object,
 * and check their span lengths only by assertion.
 */
#include "ber/coding/reed_solomon.h"

extern "C" {
#include <fec.h>
}

#include <cassert>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// x^10 + x^3 + 1, a primitive polynomial of GF(2^10).
constexpr int FieldPolynomial = 0x409;
// The generator's roots are alpha^1 ... alpha^2t.
constexpr int FirstRoot = 1;
// Roots are consecutive powers of alpha.
constexpr int RootStep = 1;

}  // namespace

ReedSolomon::ReedSolomon(int dataSymbols, int t) : data_(dataSymbols), t_(t), rs_(nullptr) {
    if (t < 1 || dataSymbols < 1 || dataSymbols + 2 * t > RsMaxSymbols) {
        throw std::invalid_argument("a Reed-Solomon codeword of " + std::to_string(dataSymbols) +
                                    " data symbols correcting " + std::to_string(t) +
                                    " does not fit in 1023 symbols of 10 bits");
    }
    // The last argument is the count of unsent leading zeros: 400 data symbols with t = 20 make
    // 440, so 583 are padded. The size check above keeps it from going negative.
    rs_ = init_rs_int(RsSymbolBits, FieldPolynomial, FirstRoot, RootStep, 2 * t, RsMaxSymbols - Symbols());
    if (!rs_) throw std::runtime_error("libfec could not set up the Reed-Solomon codec");
}

ReedSolomon::~ReedSolomon() {
    free_rs_int(rs_);
}

void ReedSolomon::Encode(std::span<const unsigned> data, std::span<unsigned> parity) const {
    assert(static_cast<int>(data.size()) == data_ && static_cast<int>(parity.size()) == 2 * t_);
    // libfec takes the data through a pointer to non-const but only reads it.
    encode_rs_int(rs_, const_cast<unsigned*>(data.data()), parity.data());
}

int ReedSolomon::Decode(std::span<unsigned> codeword) const {
    assert(static_cast<int>(codeword.size()) == Symbols());
    // No erasure positions are given, so the decoder must locate every error itself.
    const int corrected = decode_rs_int(rs_, codeword.data(), nullptr, 0);
    return corrected < 0 ? -1 : corrected;
}
