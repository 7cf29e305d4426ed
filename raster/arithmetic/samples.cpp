#include "raster/arithmetic/clamped_byte.h"
#include "raster/raster.h"

namespace {

// A sample list reads as a series: sample i sits in column x + i, on the row
// given by its value. The list is walked from its last sample to its first.
template <typename Step>
void StepSamples(RowTable rows, const std::uint16_t* samples, int x, int n, Step step) {
    for (int i = n - 1; i >= 0; --i) {
        std::uint8_t& p = rows[samples[i]][x + i];
        p = step(p);
    }
}

}  // namespace

void IncSamples(RowTable rows, const std::uint16_t* samples, int x, int n) {
    StepSamples(rows, samples, x, n, [](std::uint8_t p) { return clamped_byte::Add(p, 1); });
}

void DecSamples(RowTable rows, const std::uint16_t* samples, int x, int n) {
    StepSamples(rows, samples, x, n, [](std::uint8_t p) { return clamped_byte::Sub(p, 1); });
}

void AddSamples(RowTable rows, const std::uint16_t* samples, int x, int n, int v) {
    StepSamples(rows, samples, x, n, [v](std::uint8_t p) { return clamped_byte::Add(p, v); });
}

void SubSamples(RowTable rows, const std::uint16_t* samples, int x, int n, int v) {
    StepSamples(rows, samples, x, n, [v](std::uint8_t p) { return clamped_byte::Sub(p, v); });
}
