/*
 * Compares decided bits with sent ones, groups the errors into events and files each event by
 * span, error count and pattern. A pattern travels as one integer key: bit i stands for an error i
 * bits after the event's first, and one more set bit just above the last error marks the span.
 * CountErrors picks the variant of Count with or without a spectrum, Count files each event as it
 * closes, and the resulting tables can be added up, listed or ranked.
 */
#include "ber/error_counter.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

// Reads in time order, lowest bit first, and leaves out the marker bit: key 13, binary 1101, gives
// "101".
std::string PatternText(PatternKey key) {
    const int span = PatternSpan(key);
    std::string text(static_cast<std::size_t>(std::max(span, 0)), '0');
    for (int i = 0; i < span; ++i) {
        if ((key >> i) & 1u) text[static_cast<std::size_t>(i)] = '1';
    }
    return text;
}

// The marker sits at position span, so key 13 has width 4 and span 3. Key 0 has no marker and
// counts as empty.
int PatternSpan(PatternKey key) { return key == 0 ? 0 : std::bit_width(key) - 1; }

int PatternErrors(PatternKey key) { return key == 0 ? 0 : std::popcount(key) - 1; }

namespace {

// The shifted 3 sets the marker and the last error, the 1 the first error: span 20 sets bits 20,
// 19 and 0.
PatternKey PairKey(int span) { return (PatternKey{3} << (span - 1)) | 1u; }

}  // namespace

// Beyond the short keys only pairs have counters, indexed by span alone, since the span fixes a
// pair's whole pattern. For other long keys 0 does not mean that the pattern never occurred.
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
    for (int span = ShortPatternSpan + 1; span <= MaxPairSpan; ++span) {
        const std::uint64_t n = counts_[ShortKeys + static_cast<std::size_t>(span)];
        if (n != 0) entries.emplace_back(PairKey(span), n);
    }
    return entries;
}

std::vector<std::pair<PatternKey, std::uint64_t>> PatternCounts::Top(std::size_t n) const {
    std::vector<std::pair<PatternKey, std::uint64_t>> entries = Entries();
    // Equal counts are ordered by key, so the ranking is the same on each run.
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

// A closing event raises exactly one bin of BySpan, the last bin taking the longer spans too, so
// the sum is the number of events.
std::uint64_t EventSpectrum::Events() const {
    std::uint64_t events = 0;
    for (std::uint64_t n : BySpan) events += n;
    return events;
}

namespace {

// The errors of a stretch one after another, grouped into events; the
// event in progress is first .. last, of `errors` errors, its pattern so far
// (as far as a key holds one) in `pattern`.
template <bool Spectrum>
ErrorTally Count(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> decided, EventSpectrum* spectrum,
                 std::vector<std::uint32_t>* wrong) {
    constexpr std::size_t KeyBits = 63;
    ErrorTally tally;
    std::size_t first = 0, last = 0;
    std::uint64_t errors = 0;
    PatternKey pattern = 0;
    const auto close = [&] {
        if constexpr (Spectrum) {
            const std::size_t span = last - first + 1;
            ++spectrum->BySpan[std::min<std::size_t>(span, EventSpectrum::MaxSpan) - 1];
            ++spectrum->ByErrors[std::min<std::uint64_t>(errors, EventSpectrum::MaxErrors) - 1];
            // A 63-bit pattern still leaves bit 63 for the marker; a longer event gets the
            // all-ones key instead, which also avoids shifting by 64 or more.
            const PatternKey key = span <= KeyBits ? pattern | (PatternKey{1} << span) : ~PatternKey{0};
            spectrum->Patterns.Add(key, static_cast<int>(std::min<std::uint64_t>(errors, 3)), span);
        }
    };
    const auto error = [&](std::size_t i) {
        ++tally.Errors;
        if (wrong) wrong->push_back(static_cast<std::uint32_t>(i));
        // The gap is measured from the previous error, not from the event's start, so an event can
        // grow without limit. Errors at 10, 18 and 27 make two events: 18 is 8 bits after 10 and
        // joins it, 27 is 9 bits after 18 and starts anew.
        if (errors == 0 || i - last > EventGap) {
            if (errors != 0) close();
            ++tally.Events;
            first = i;
            errors = 0;
            pattern = 0;
        }
        ++errors;
        last = i;
        if constexpr (Spectrum) pattern |= i - first < KeyBits ? PatternKey{1} << (i - first) : 0;
    };
    // Eight bits at a time: most words of a stretch hold no error at all.
    std::size_t i = 0;
    for (; i + 8 <= sent.size(); i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, sent.data() + i, 8);
        std::memcpy(&b, decided.data() + i, 8);
        // With bytes of 0 or 1, a differing byte leaves a single set bit, which x &= x - 1 clears
        // once it is handled. In little-endian order a difference in the fourth byte is bit 24,
        // and 24 / 8 gives offset 3.
        for (std::uint64_t x = a ^ b; x != 0; x &= x - 1) error(i + std::countr_zero(x) / 8);
    }
    for (; i < sent.size(); ++i) {
        if (sent[i] != decided[i]) error(i);
    }
    // An event closes only when a later one starts, so the last is still open here.
    if (errors != 0) close();
    return tally;
}

}  // namespace

// `wrong` is emptied first, while `spectrum` keeps adding to what it holds. No event carries over
// between calls: a burst cut by the end of a stretch counts once in each.
ErrorTally CountErrors(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> decided,
                       EventSpectrum* spectrum, std::vector<std::uint32_t>* wrong) {
    assert(decided.size() >= sent.size());
    if (wrong) wrong->clear();
    return spectrum ? Count<true>(sent, decided, spectrum, wrong) : Count<false>(sent, decided, nullptr, wrong);
}
