// The rate-8/9 (0,G/I) run-length-limited code of PRML drives, G = 4 and
// I = 4: each user byte becomes a 9-bit codeword, sent first bit first, so
// that in any string of codewords no run of zeros is longer than G and
// neither interleave (the bits at even and at odd positions, which the PR4
// channel's 1 - D^2 keeps apart) holds a run of zeros longer than I. A long
// run of zeros leaves the Viterbi detector's survivors unmerged and the
// timing loop without transitions; the code bounds both.
//
// The codewords are the 9-bit words with at most 2 zeros at either end and
// at most 4 in a row inside, and the same for each of their two interleaves
// (5 and 4 bits): two words then join to runs of at most 2 + 2. Since 9 is
// odd, the even interleave of one word goes on in the odd interleave of the
// next, and the same bound of 2 at both ends of both interleaves covers
// that. 279 words qualify; the code keeps the 256 with the most ones (the
// smaller word first among equals), given to the bytes in increasing order.
#pragma once

#include <array>
#include <cstdint>
#include <span>

inline constexpr int Rll89UserBits = 8;
inline constexpr int Rll89CodeBits = 9;
inline constexpr int Rll89MaxZeros = 4;            // G
inline constexpr int Rll89MaxInterleaveZeros = 4;  // I

// 10 log10(9/8): what the code costs in SNR per user bit at the same SNR
// per channel bit.
double Rll89RateLossDb();

// The 9-bit codeword of each byte, bit 8 sent first.
const std::array<std::uint16_t, 256>& Rll89Codewords();

// How many 9-bit words meet the constraint at their ends and inside (more
// than the code needs).
int Rll89Candidates();

std::uint16_t Rll89Encode(std::uint8_t byte);

// The share of ones among the channel bits of uniformly random bytes
// (0.617: the code favours ones).
double Rll89OnesShare();

// A word outside the code decodes to the byte of the codeword nearest to it
// in Hamming distance (the one of the smaller word among equals) and is
// marked.
struct Rll89Decoded {
    std::uint8_t Byte = 0;
    bool InCode = true;
};
Rll89Decoded Rll89Decode(std::uint16_t word);

// Encodes bytes into 9 channel bits each, a bit a byte (0 or 1), the
// codewords' first bits first: bits.size() == 9 bytes.size().
void Rll89EncodeBits(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> bits);

// Decodes 9 bits (a bit a byte) into each byte; returns how many of the
// words were outside the code.
int Rll89DecodeBits(std::span<const std::uint8_t> bits, std::span<std::uint8_t> bytes);
