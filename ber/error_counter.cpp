#include "ber/error_counter.h"

#include <bit>
#include <cassert>
#include <cstring>

ErrorTally CountErrors(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> decided) {
    assert(decided.size() >= sent.size());
    // Eight bits at a time: most words of a stretch hold no error at all.
    ErrorTally tally;
    std::size_t last = 0;
    bool any = false;
    const auto error = [&](std::size_t i) {
        ++tally.Errors;
        if (!any || i - last > EventGap) ++tally.Events;
        any = true;
        last = i;
    };
    std::size_t i = 0;
    for (; i + 8 <= sent.size(); i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, sent.data() + i, 8);
        std::memcpy(&b, decided.data() + i, 8);
        for (std::uint64_t x = a ^ b; x != 0; x &= x - 1) error(i + std::countr_zero(x) / 8);
    }
    for (; i < sent.size(); ++i) {
        if (sent[i] != decided[i]) error(i);
    }
    return tally;
}
