// Which code the engine's data bits pass through before the precoder.
#pragma once

#include <optional>
#include <string_view>

enum class DataCode {
    None,   // the data bits are the channel bits
    Rll89,  // user bytes in the rate-8/9 (0,4/4) run-length code (rll_code.h)
};

const char* DataCodeName(DataCode code);
std::optional<DataCode> DataCodeNamed(std::string_view name);

// Channel bits per user bit: 1, or 9/8.
double DataCodeRate(DataCode code);
// What the code costs in SNR per user bit: 0, or 10 log10(9/8) dB.
double DataCodeRateLossDb(DataCode code);
