/*
 * Turns doubles into short display text, each function by way of a fixed 32-byte buffer on the
 * stack.
 */
#include "results/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string Shortest(double value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc{} ? std::string(text, end) : std::string("nan");
}

std::string Scientific(double value, int digits) {
    if (value == 0) return "0";
    char text[32];
    // The precision of %e counts digits after the point, hence one less: 3 gives 1.23e-04.
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    return text;
}

std::string Duration(double seconds) {
    char text[32];
    if (seconds < 1) {
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    } else if (seconds < 10) {
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    } else if (seconds < 60) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    } else if (seconds < 3600) {
        // Rounded before it is split, so the seconds never read 60: 119.7 becomes 120, then 2m
        // 00s.
        const long s = std::lround(seconds);
        std::snprintf(text, sizeof text, "%ldm %02lds", s / 60, s % 60);
    } else {
        const long m = std::lround(seconds / 60);
        std::snprintf(text, sizeof text, "%ldh %02ldm", m / 60, m % 60);
    }
    return text;
}
