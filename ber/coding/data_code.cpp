/*
 * Maps each data code to its name, rate and SNR cost, with an unknown name giving an empty
 * optional.
 */
#include "ber/coding/data_code.h"

#include "ber/coding/rll_code.h"

const char* DataCodeName(DataCode code) {
    return code == DataCode::Rll89 ? "rll89" : "none";
}

std::optional<DataCode> DataCodeNamed(std::string_view name) {
    if (name == "none") return DataCode::None;
    if (name == "rll89") return DataCode::Rll89;
    return std::nullopt;
}

// User bits over code bits, 8/9 for the run-length code; the cast avoids an integer division that
// would give 0.
double DataCodeRate(DataCode code) {
    return code == DataCode::Rll89 ? static_cast<double>(Rll89UserBits) / Rll89CodeBits : 1.0;
}

double DataCodeRateLossDb(DataCode code) {
    return code == DataCode::Rll89 ? Rll89RateLossDb() : 0.0;
}
