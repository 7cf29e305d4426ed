#include "channel/target.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

Target Fixed(TargetKind kind, std::vector<double> taps, unsigned precoder) {
    Target t;
    t.Kind = kind;
    t.Precoder = precoder;
    t.Taps = std::move(taps);
    return t;
}

}  // namespace

Target Pr4Target() { return Fixed(TargetKind::Pr4, {1, 0, -1}, 1u << 2); }
// (1 - D)(1 + D)^2
Target Epr4Target() { return Fixed(TargetKind::Epr4, {1, 1, -1, -1}, 1u << 2); }
// (1 - D)(1 + D)^3
Target E2pr4Target() { return Fixed(TargetKind::E2pr4, {1, 2, 0, -2, -1}, 1u << 1); }

Target DesignedTarget(int taps) {
    Target t;
    t.Kind = TargetKind::Designed;
    t.Taps.assign(static_cast<std::size_t>(taps), 0.0);
    t.Taps[0] = 1;
    t.Taps[2] = -1;
    t.Precoder = 0;
    return t;
}

int DefaultViterbiDelay(const Target& target) {
    switch (target.Kind) {
    case TargetKind::Pr4: return 32;
    case TargetKind::Epr4: return 48;
    case TargetKind::E2pr4: return 24;
    case TargetKind::Designed: return 48;
    }
    return 48;
}

std::optional<Target> ParseTarget(std::string_view text) {
    if (text == "pr4") return Pr4Target();
    if (text == "epr4") return Epr4Target();
    if (text == "e2pr4") return E2pr4Target();
    constexpr std::string_view Gpr = "gpr:";
    if (text.substr(0, Gpr.size()) == Gpr) {
        const std::string_view digits = text.substr(Gpr.size());
        int n = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (error == std::errc{} && end == digits.data() + digits.size() && n >= MinDesignedTaps &&
            n <= MaxTargetTaps) {
            return DesignedTarget(n);
        }
    }
    return std::nullopt;
}

std::string TargetName(const Target& target) {
    switch (target.Kind) {
    case TargetKind::Pr4: return "pr4";
    case TargetKind::Epr4: return "epr4";
    case TargetKind::E2pr4: return "e2pr4";
    case TargetKind::Designed: return "gpr:" + std::to_string(target.Taps.size());
    }
    return "?";
}

std::string TargetPolynomial(const Target& target) {
    std::string text;
    for (std::size_t j = 0; j < target.Taps.size(); ++j) {
        const double tap = target.Taps[j];
        if (tap == 0) continue;
        const double size = std::fabs(tap);
        const bool whole = size == std::round(size);
        if (text.empty()) {
            if (tap < 0) text += '-';
        } else {
            text += tap < 0 ? " - " : " + ";
        }
        if (j == 0 || !(whole && size == 1)) {
            char number[32];
            std::snprintf(number, sizeof number, whole ? "%.0f" : "%.3f", size);
            text += number;
            if (j > 0) text += ' ';
        }
        if (j == 1) text += 'D';
        if (j > 1) {
            text += "D^";
            text += std::to_string(j);
        }
    }
    return text;
}
