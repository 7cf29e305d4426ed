// The data bits of a block under the run-length code: user bytes from the
// DataBits stream, each encoded into 9 channel bits. The codewords are laid
// so that one begins where the counted bits begin (after WarmupBits), the
// first one cut by the block's start; the counted bits then hold whole
// codewords, CodedBlockBits of them.
#pragma once

#include "ber/blocks/block.h"
#include "ber/coding/data_code.h"
#include "ber/coding/rll_code.h"

#include <cstdint>
#include <span>

inline constexpr int CodedBlockBits = BlockBits / Rll89CodeBits * Rll89CodeBits;
// Where the first codeword begins, before position 0 of the block.
inline constexpr int CodedLead = (WarmupBits + Rll89CodeBits - 1) / Rll89CodeBits * Rll89CodeBits - WarmupBits;
static_assert((WarmupBits + CodedLead) % Rll89CodeBits == 0);

// The bits a block counts at most under the code.
int CountedBlockBits(DataCode code);

// The block's first codeword, counted bits begin, is that of this user byte.
inline constexpr int FirstCountedByte = (WarmupBits + CodedLead) / Rll89CodeBits;

// The user bytes a block of `words` data words draws under the code:
// codeword j, from channel position 9 j - CodedLead, is that of byte j.
std::size_t UserBytesFor(std::size_t words);

// The user bytes of a block, from its DataBits stream (or another).
void DrawUserBytes(RandomKey key, std::uint64_t block, std::span<std::uint8_t> user, Simd simd = BestSimd(),
                   Stream stream = Stream::DataBits);

// A block's data bits under the code, packed as DataBits packs them: drawn
// as they are, or encoded from drawn user bytes.
void DrawDataWords(RandomKey key, std::uint64_t block, std::span<std::uint64_t> words, DataCode code, Simd simd,
                   Stream stream);

// Under the code a path stays unmerged at most through I zero data bits of
// its interleave: from a delay of 2 (I + 1) bits on, none is left when a
// bit is decided.
inline constexpr int CodedMergedDelay = 2 * (Rll89MaxInterleaveZeros + 1);

// Encodes user bytes (UserBytesFor(words.size())) into the block's channel
// bits, packed as DataBits packs them.
void EncodeUserBytes(std::span<const std::uint8_t> user, std::span<std::uint64_t> words);

// Lays bytes into packed bits from position `first` on, each byte's highest
// bit first: the uncoded data of a sector.
void LayBytes(std::span<const std::uint8_t> bytes, int first, std::span<std::uint64_t> words);
