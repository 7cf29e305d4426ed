/*
 * Draws a block's random bits by running Philox counters in batches, and expands packed words to a
 * byte per bit through a lookup table. Both number bits from the low end of each word, so bit p
 * means the same in either form.
 */
#include "ber/noise/data_bits.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace {

// The eight bytes, 0 or 1, of the eight bits of a byte, bit i into byte i.
constexpr std::array<std::uint64_t, 256> SpreadTable = [] {
    std::array<std::uint64_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        for (int i = 0; i < 8; ++i) {
            // For example, v = 5 gives 0x10001: ones in bytes 0 and 2.
            if (v & (1 << i)) table[v] |= std::uint64_t{1} << (8 * i);
        }
    }
    return table;
}();

}  // namespace

void DataBits(RandomKey key, std::uint64_t block, std::span<std::uint64_t> words, Simd simd, Stream stream) {
    assert(words.size() % 2 == 0);
    constexpr std::size_t Run = 64;  // counters per Philox run, a multiple of PhiloxLanes
    static_assert(Run % PhiloxLanes == 0);
    alignas(64) std::array<std::array<std::uint32_t, Run>, 4> philox;
    for (std::size_t counter = 0; 2 * counter < words.size(); counter += Run) {
        PhiloxRun(key, stream, block, static_cast<std::uint32_t>(counter), Run,
                  {philox[0].data(), philox[1].data(), philox[2].data(), philox[3].data()}, simd);
        // The batch above is always a full Run; a short last one drops the surplus. With 130 words
        // the second batch keeps 65 - 64 = 1 counter.
        const std::size_t end = std::min(Run, words.size() / 2 - counter);
        for (std::size_t i = 0; i < end; ++i) {
            words[2 * (counter + i)] = (std::uint64_t{philox[1][i]} << 32) | philox[0][i];
            words[2 * (counter + i) + 1] = (std::uint64_t{philox[3][i]} << 32) | philox[2][i];
        }
    }
}

void UnpackBits(std::span<const std::uint64_t> words, std::span<std::uint8_t> bytes) {
    assert(bytes.size() <= 64 * words.size());
    std::size_t p = 0;
    for (std::size_t w = 0; p + 64 <= bytes.size(); ++w, p += 64) {
        std::uint64_t spread[8];
        for (int b = 0; b < 8; ++b) spread[b] = SpreadTable[(words[w] >> (8 * b)) & 0xFF];
        // Bit i lands at byte i only on a little-endian machine.
        std::memcpy(bytes.data() + p, spread, sizeof spread);
    }
    // The remainder short of a whole word: of 100 bytes, the last 36 come from words[1].
    for (; p < bytes.size(); ++p) bytes[p] = (words[p / 64] >> (p % 64)) & 1u;
}
