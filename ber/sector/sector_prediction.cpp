#include "ber/sector/sector_prediction.h"

#include "ber/coding/rll_code.h"
#include "ber/coding/sector_code.h"
#include "ber/sector/sector_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

// The wrong symbols of each codeword that an event over the written bits
// first ... last makes.
std::array<int, SectorInterleave> SymbolsHit(int first, int last) {
    std::array<int, SectorInterleave> hit{};
    int previous = -1;
    // Symbols are 10 bits, so stepping a bit at a time over the span and
    // counting each new symbol once is cheap enough for spans of a few bits.
    for (int b = first; b <= last; ++b) {
        const SectorSymbol s = SectorCode::SymbolOfBit(b);
        if (s.Symbol == previous) continue;
        previous = s.Symbol;
        ++hit[static_cast<std::size_t>(s.Codeword)];
    }
    return hit;
}

}  // namespace

double CompoundPoissonTail(double rate, const std::vector<double>& marks, int t) {
    if (rate <= 0 || marks.empty()) return 0;
    const double q0 = marks[0];
    const double lambda = rate * (1 - q0);
    if (lambda <= 0) return 0;
    // The terms g_n of P(sum = n) by Panjer's recursion for the Poisson
    // case, g_n = rate / n sum_j j marks[j] g_{n - j}, in logarithms' stead
    // scaled by g_0 = exp(-lambda), which may lie below a double's range.
    const int most = static_cast<int>(marks.size()) - 1;
    const int limit = t + 1 + std::max(200, static_cast<int>(20 * lambda * most));
    std::vector<double> g(static_cast<std::size_t>(limit) + 1, 0.0);
    g[0] = 1;  // times exp(-lambda)
    double head = 1, tail = 0;
    for (int n = 1; n <= limit; ++n) {
        double sum = 0;
        for (int j = 1; j <= std::min(n, most); ++j) sum += j * marks[static_cast<std::size_t>(j)] * g[static_cast<std::size_t>(n - j)];
        g[static_cast<std::size_t>(n)] = rate / n * sum;
        if (n <= t) {
            head += g[static_cast<std::size_t>(n)];
        } else {
            tail += g[static_cast<std::size_t>(n)];
        }
    }
    const double scaledTail = std::exp(std::log(tail) - lambda);
    // Where the tail is large, 1 - P(sum <= t) is the better figure: the
    // direct sum's terms then run past the limit.
    const double fromHead = 1 - head * std::exp(-lambda);
    return fromHead > 1e-6 ? fromHead : (tail > 0 ? scaledTail : 0.0);
}

SectorPrediction PredictSectorFailure(double eventsPerBit, const EventSpectrum& spans, DataCode code, int t) {
    SectorPrediction p;
    const SectorCode sector(t);
    const int channelBits = SectorChannelBits(sector, code);
    const int writtenBits = sector.WrittenBits();
    p.EventsPerSector = eventsPerBit * channelBits;

    const double events = static_cast<double>(spans.Events());
    if (events == 0 || eventsPerBit <= 0) return p;
    std::array<std::vector<double>, SectorInterleave> marks;
    double symbols = 0;
    for (int s = 1; s <= EventSpectrum::MaxSpan; ++s) {
        const std::uint64_t count = spans.BySpan[static_cast<std::size_t>(s - 1)];
        if (count == 0) continue;
        const double weight = static_cast<double>(count) / events / channelBits;
        for (int a = 0; a < channelBits; ++a) {
            const int end = std::min(a + s - 1, channelBits - 1);
            int first = a, last = end;
            if (code == DataCode::Rll89) {
                first = 8 * (a / Rll89CodeBits);
                last = 8 * (end / Rll89CodeBits) + 7;
            }
            last = std::min(last, writtenBits - 1);
            const auto hit = SymbolsHit(first, last);
            for (int c = 0; c < SectorInterleave; ++c) {
                auto& m = marks[static_cast<std::size_t>(c)];
                const auto k = static_cast<std::size_t>(hit[static_cast<std::size_t>(c)]);
                if (m.size() <= k) m.resize(k + 1, 0.0);
                m[k] += weight;
                symbols += weight * static_cast<double>(k);
            }
        }
    }
    p.SymbolsPerEvent = symbols;
    double none = 1, sum = 0;
    for (const auto& m : marks) {
        const double fail = CompoundPoissonTail(p.EventsPerSector, m, t);
        p.CodewordFailure = std::max(p.CodewordFailure, fail);
        none *= 1 - fail;
        sum += fail;
    }
    // 1 - none loses every digit below 1e-16; the sum of the codewords'
    // chances is as good there.
    p.SectorFailure = sum < 1e-6 ? sum : 1 - none;
    return p;
}
