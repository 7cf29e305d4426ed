/*
 * Compares sent with decided bits, sorts the differences into events, and keeps the tables that
 * describe those events. Both CountErrors functions XOR whole words and report each difference in
 * increasing order to an ErrorEvents, which calls Close whenever an event ends; Finish closes the
 * last one. Close enters the event in the spectrum by span, by number of errors and by pattern.
 * PatternCounts looks a pattern up either by its key or, for longer pairs of errors, by its span.
 */
#include "ber/counting/error_counter.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

std::string PatternText(PatternKey key) {
    const int span = PatternSpan(key);
    std::string text(static_cast<std::size_t>(std::max(span, 0)), '0');
    for (int i = 0; i < span; ++i) {
        if ((key >> i) & 1u) text[static_cast<std::size_t>(i)] = '1';
    }
    return text;
}

// The top bit is only the marker above the last error, so it is taken off: 0b1101 is four bits
// wide and spans 3.
int PatternSpan(PatternKey key) { return key == 0 ? 0 : std::bit_width(key) - 1; }

int PatternErrors(PatternKey key) { return key == 0 ? 0 : std::popcount(key) - 1; }

namespace {

// Sets the last error at bit span - 1, the marker at bit span and the first error at bit 0: span 3
// gives 0b1100 | 1 = 0b1101. The span must be at least 2.
PatternKey PairKey(int span) { return (PatternKey{3} << (span - 1)) | 1u; }

}  // namespace

// Follows the choice of slot in Add. Keys below 8192 are the patterns of up to 12 bits, pairs
// included; a longer pair is found by its span. Other patterns share one slot and cannot be told
// apart, so they report 0.
std::uint64_t PatternCounts::Count(PatternKey key) const {
    if (key == 0) return 0;
    if (key < ShortKeys) return counts_[key];
    const int span = PatternSpan(key);
    return PatternErrors(key) == 2 && span <= MaxPairSpan ? counts_[ShortKeys + static_cast<std::size_t>(span)] : 0;
}

std::vector<std::pair<PatternKey, std::uint64_t>> PatternCounts::Entries() const {
    std::vector<std::pair<PatternKey, std::uint64_t>> entries;
    for (PatternKey key = 0; key < ShortKeys; ++key) {
        if (counts_[key] != 0) entries.emplace_back(key, counts_[key]);
    }
    // Shorter pairs are already listed under their keys. Starting at 13 avoids empty slots, and as
    // these keys are all larger than the short ones, the list stays in key order.
    for (int span = ShortPatternSpan + 1; span <= MaxPairSpan; ++span) {
        const std::uint64_t n = counts_[ShortKeys + static_cast<std::size_t>(span)];
        if (n != 0) entries.emplace_back(PairKey(span), n);
    }
    return entries;
}

std::vector<std::pair<PatternKey, std::uint64_t>> PatternCounts::Top(std::size_t n) const {
    std::vector<std::pair<PatternKey, std::uint64_t>> entries = Entries();
    const auto order = [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    };
    const std::size_t kept = std::min(n, entries.size());
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end(), order);
    entries.resize(kept);
    return entries;
}

PatternCounts& PatternCounts::operator+=(const PatternCounts& other) {
    for (std::size_t i = 0; i < Uncounted; ++i) counts_[i] += other.counts_[i];
    return *this;
}

EventSpectrum& EventSpectrum::operator+=(const EventSpectrum& other) {
    for (int i = 0; i < MaxSpan; ++i) BySpan[i] += other.BySpan[i];
    for (int i = 0; i < MaxErrors; ++i) ByErrors[i] += other.ByErrors[i];
    Patterns += other.Patterns;
    return *this;
}

void EventSpectrum::Clear() {
    BySpan.fill(0);
    ByErrors.fill(0);
    Patterns.Clear();
}

// Each event adds one to a single bin of BySpan, the last bin taking the longer ones, so the bins'
// sum is the number of events.
std::uint64_t EventSpectrum::Events() const {
    std::uint64_t events = 0;
    for (std::uint64_t n : BySpan) events += n;
    return events;
}

void ErrorEvents::Close() {
    // The tally counted this event at its first error, so without a spectrum there is nothing left
    // to record.
    if (!spectrum_) return;
    const std::size_t span = last_ - first_ + 1;
    ++spectrum_->BySpan[std::min<std::size_t>(span, EventSpectrum::MaxSpan) - 1];
    ++spectrum_->ByErrors[std::min<std::uint64_t>(errors_, EventSpectrum::MaxErrors) - 1];
    // With a span of up to 63 the marker still fits in the key. Longer events get a key of all
    // ones; they hold at least three errors, since two lie at most 17 bits apart end to end, so
    // Add sends them to the uncounted slot. It asks only whether there are exactly two errors, so
    // capping them at 3 loses nothing.
    const PatternKey key = span <= KeyBits ? pattern_ | (PatternKey{1} << span) : ~PatternKey{0};
    spectrum_->Patterns.Add(key, static_cast<int>(std::min<std::uint64_t>(errors_, 3)), span);
}

namespace {

ErrorTally Count(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> decided, ErrorEvents& counter) {
    // Eight bits at a time: most words of a stretch hold no error at all.
    std::size_t i = 0;
    for (; i + 8 <= sent.size(); i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, sent.data() + i, 8);
        std::memcpy(&b, decided.data() + i, 8);
        // Each byte must be 0 or 1, so that a wrong bit sets one bit of x, and the first byte in
        // memory must be the lowest of the word. Bit 24 set then means place i + 3. Clearing the
        // lowest set bit each time keeps the places in increasing order, which ErrorEvents needs.
        for (std::uint64_t x = a ^ b; x != 0; x &= x - 1) counter.Error(i + std::countr_zero(x) / 8);
    }
    for (; i < sent.size(); ++i) {
        if (sent[i] != decided[i]) counter.Error(i);
    }
    return counter.Finish();
}

// `count` bits (1 to 64) of a stretch from bit i on, and above them
// whatever the words hold.
std::uint64_t Read64(BitStretch bits, std::size_t i, std::size_t count) {
    const std::size_t at = bits.First + i;
    const std::size_t word = at / 64, shift = at % 64;
    const std::uint64_t low = bits.Words[word] >> shift;
    // The next word is read only when the stretch runs into it, so the end of the array is not
    // passed. A shift of 0 always takes the first branch, which avoids the undefined shift by 64.
    return shift + count <= 64 ? low : low | (bits.Words[word + 1] << (64 - shift));
}

ErrorTally CountPacked(BitStretch sent, BitStretch decided, std::size_t n, ErrorEvents& counter) {
    for (std::size_t i = 0; i < n; i += 64) {
        const std::size_t count = std::min<std::size_t>(64, n - i);
        std::uint64_t x = Read64(sent, i, count) ^ Read64(decided, i, count);
        // Read64 leaves stray bits above `count`, which would count as errors. A full word needs
        // no mask, and shifting by 64 to build one would be undefined.
        if (count < 64) x &= (std::uint64_t{1} << count) - 1;
        for (; x != 0; x &= x - 1) counter.Error(i + static_cast<std::size_t>(std::countr_zero(x)));
    }
    return counter.Finish();
}

}  // namespace

ErrorTally CountErrors(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> decided,
                       EventSpectrum* spectrum, std::vector<std::uint32_t>* wrong) {
    assert(decided.size() >= sent.size());
    // The list of places starts afresh with each call, whereas the spectrum keeps adding up.
    if (wrong) wrong->clear();
    ErrorEvents counter(spectrum, wrong);
    return Count(sent, decided, counter);
}

ErrorTally CountErrors(BitStretch sent, BitStretch decided, std::size_t n, EventSpectrum* spectrum,
                       std::vector<std::uint32_t>* wrong) {
    if (wrong) wrong->clear();
    ErrorEvents counter(spectrum, wrong);
    return CountPacked(sent, decided, n, counter);
}
