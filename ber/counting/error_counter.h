// The error counter: bit errors and error events of one detector over a
// stretch of bits.
//
// An error event is a run of errors in which each error lies at most
// EventGap bits after the one before. Detectors with memory make errors in
// bursts, and the gap is chosen for the longest of them that matter: the
// Viterbi detector's minimum-distance events. On the precoded 1 - D^2
// channel such an event flips the precoded bits of L samples of one
// interleave, and the data bits, c[k] xor c[k - 2], then differ exactly
// twice, 2L bits apart. Each step longer is half as likely (the data must
// keep the interleave's bits alike for one sample more), so a gap of 16 keeps
// all but one in 2^8 of them whole. A longer gap would keep the rest (a
// decision delay of D bits bounds them to 2L <= D, 32 by default) at the
// price of chaining independent errors where they are dense: with a gap of
// 32, a detector erring on a bit in four (the sliding window sampled a
// quarter bit late at 14 dB) makes one event of a whole block, and the
// intervals (ber/counting/interval.h), which count these same events, would say
// nothing. With 16 the fixed threshold's next, independent error still
// falls within the gap of the last one time in seven at 14 dB.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

inline constexpr int EventGap = 16;

struct ErrorTally {
    std::uint64_t Errors = 0;
    std::uint64_t Events = 0;

    ErrorTally& operator+=(const ErrorTally& other) {
        Errors += other.Errors;
        Events += other.Events;
        return *this;
    }
};

// An error pattern: the errors of an event from its first to its last, as
// the bits of a number, bit i for the bit i after the first error, with one
// more bit set just above the last error, so that "101" (errors two bits
// apart) is 0b1101.
using PatternKey = std::uint64_t;

// "1", "101", "10001": the first error first.
std::string PatternText(PatternKey key);

// How many bits the pattern spans, from its first error to its last, both
// counted: "1" spans 1 bit, "101" 3.
int PatternSpan(PatternKey key);

// How many errors the pattern holds.
int PatternErrors(PatternKey key);

// The patterns of a detector's events, counted. Every event of at most
// ShortPatternSpan bits has its pattern counted, and so has every event of
// two errors (which spans at most EventGap + 1 bits). Longer events of three
// errors or more are too varied for any one pattern to be common (at 14 dB
// the sliding window's take hundreds of thousands of different patterns):
// they are counted only by span and number of errors. So the counts are two
// fixed tables, which cost an event a few nanoseconds and add up over
// threads and processes as plain arrays.
class PatternCounts {
public:
    static constexpr int ShortPatternSpan = 12;
    static constexpr int MaxPairSpan = EventGap + 1;

    // Counts an event's pattern, if it is one that is counted: its errors
    // and span given, as the error counter knows them. Without a branch,
    // which an event's shape would make a coin flip to predict.
    void Add(PatternKey key, int errors, std::size_t span, std::uint64_t count = 1) {
        const std::size_t pair = errors == 2 && span <= MaxPairSpan ? ShortKeys + span : Uncounted;
        counts_[key < ShortKeys ? static_cast<std::size_t>(key) : pair] += count;
    }
    void Add(PatternKey key, std::uint64_t count = 1) {
        Add(key, PatternErrors(key), static_cast<std::size_t>(PatternSpan(key)), count);
    }
    std::uint64_t Count(PatternKey key) const;
    // Every pattern counted, with its count, by key.
    std::vector<std::pair<PatternKey, std::uint64_t>> Entries() const;
    // The `n` most frequent, the most frequent first; equal counts in the
    // order of their keys, so that the list depends on the counts alone.
    std::vector<std::pair<PatternKey, std::uint64_t>> Top(std::size_t n) const;

    PatternCounts& operator+=(const PatternCounts& other);
    void Clear() { counts_.fill(0); }
    // The same counts, the slot of the uncounted events aside, which no sum keeps.
    friend bool operator==(const PatternCounts& a, const PatternCounts& b) {
        return std::ranges::equal(a.counts_.begin(), a.counts_.begin() + Uncounted, b.counts_.begin(),
                                  b.counts_.begin() + Uncounted);
    }

    // The counts as one array, for adding up over processes.
    std::span<std::uint64_t> Counts() { return {counts_.data(), Uncounted}; }

private:
    static constexpr std::size_t ShortKeys = std::size_t{2} << ShortPatternSpan;
    static constexpr std::size_t Uncounted = ShortKeys + MaxPairSpan + 1;

    // The short patterns by key, then the two-error patterns by span, then
    // a slot where the events without a counted pattern go.
    std::array<std::uint64_t, Uncounted + 1> counts_{};
};

// One detector's error events: how many spanned each number of bits, how
// many held each number of errors, and the patterns.
struct EventSpectrum {
    static constexpr int MaxSpan = 256;   // longer events share the last bin
    static constexpr int MaxErrors = 64;  // and so do events of more errors
    std::array<std::uint64_t, MaxSpan> BySpan{};      // [s - 1]: span s
    std::array<std::uint64_t, MaxErrors> ByErrors{};  // [n - 1]: n errors
    PatternCounts Patterns;

    EventSpectrum& operator+=(const EventSpectrum& other);
    void Clear();
    std::uint64_t Events() const;
    friend bool operator==(const EventSpectrum&, const EventSpectrum&) = default;
};

// Groups errors, given one after another in the order of their places,
// into events: the event in progress is first .. last, of `errors` errors,
// its pattern so far (as far as a key holds one) in `pattern`. With a
// spectrum, adds the events to it; with `wrong`, puts the errors' places there.
class ErrorEvents {
public:
    explicit ErrorEvents(EventSpectrum* spectrum = nullptr, std::vector<std::uint32_t>* wrong = nullptr)
        : spectrum_(spectrum), wrong_(wrong) {}

    void Error(std::size_t i) {
        ++tally_.Errors;
        if (wrong_) wrong_->push_back(static_cast<std::uint32_t>(i));
        if (errors_ == 0 || i - last_ > EventGap) {
            if (errors_ != 0) Close();
            ++tally_.Events;
            first_ = i;
            errors_ = 0;
            pattern_ = 0;
        }
        ++errors_;
        last_ = i;
        pattern_ |= i - first_ < KeyBits ? PatternKey{1} << (i - first_) : 0;
    }

    // The counts, once the last error is in.
    ErrorTally Finish() {
        if (errors_ != 0) Close();
        errors_ = 0;
        return tally_;
    }

private:
    static constexpr std::size_t KeyBits = 63;

    void Close();

    EventSpectrum* spectrum_;
    std::vector<std::uint32_t>* wrong_;
    ErrorTally tally_;
    std::size_t first_ = 0, last_ = 0;
    std::uint64_t errors_ = 0;
    PatternKey pattern_ = 0;
};

// Compares the decided bits with the sent ones; with `spectrum`, adds the
// events to it, and with `wrong`, puts the places of the errors there.
ErrorTally CountErrors(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> decided,
                       EventSpectrum* spectrum = nullptr, std::vector<std::uint32_t>* wrong = nullptr);

// A stretch of bits packed 64 to a word: bit i of the stretch is bit
// (First + i) mod 64 of Words[(First + i) / 64].
struct BitStretch {
    const std::uint64_t* Words = nullptr;
    std::size_t First = 0;
};

// The same for n bits packed in words, as the lanes decide them
// (ber/blocks/bundle.h): the same counts, events and places.
ErrorTally CountErrors(BitStretch sent, BitStretch decided, std::size_t n, EventSpectrum* spectrum = nullptr,
                       std::vector<std::uint32_t>* wrong = nullptr);
