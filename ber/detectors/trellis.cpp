#include "ber/detectors/trellis.h"

#include <stdexcept>

Trellis MakeTrellis(const Target& target) {
    const int m = target.Memory();
    if (m < 1 || m + 1 > MaxTargetTaps) throw std::invalid_argument("a target has 2 to 6 taps");
    Trellis t;
    t.Memory = m;
    t.States = 1 << m;
    t.Level.resize(static_cast<std::size_t>(2 * t.States));
    t.DataBit.resize(t.Level.size());
    for (int s = 0; s < t.States; ++s) {
        for (int b = 0; b < 2; ++b) {
            const int from = t.Predecessor(s, b);
            const int c = s & 1;
            double level = target.Taps[0] * (2 * c - 1);
            int data = c;
            for (int j = 1; j <= m; ++j) {
                const int old = (from >> (j - 1)) & 1;
                level += target.Taps[static_cast<std::size_t>(j)] * (2 * old - 1);
                if (target.Precoder & (1u << j)) data ^= old;
            }
            t.Level[static_cast<std::size_t>(2 * s + b)] = static_cast<float>(LevelPerTap * level);
            t.DataBit[static_cast<std::size_t>(2 * s + b)] = static_cast<std::uint8_t>(data);
        }
    }
    return t;
}
