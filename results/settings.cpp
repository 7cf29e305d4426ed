/*
 * Turns run settings into the words shown to a reader, and reads a sampling method's name back
 * into its value. Each function builds its result from its arguments alone, so they can be called
 * in any order. Numbers in the descriptions go through Shortest or std::to_string.
 */
#include "results/settings.h"

#include "results/format.h"

std::string DescribeFaults(const FaultSettings& f) {
    std::string text;
    // The separator goes in only once text holds something, so an offset of 5 and a phase of 0.25
    // read "DC offset 5, sampling phase 0.25 bit".
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (f.HasDcOffset()) add("DC offset " + Shortest(f.DcOffset));
    if (f.HasWander()) {
        add("baseline wander " + Shortest(f.WanderAmplitude) + " over " + Shortest(f.WanderPeriod) +
            " bits");
    }
    if (f.HasAsperity()) {
        add("thermal asperities " + Shortest(f.AsperityAmplitude) + " (tau " + Shortest(f.AsperityTau) +
            " bits, every " + Shortest(f.AsperitySpacing) + " bits)");
    }
    if (f.HasSamplingPhase()) add("sampling phase " + Shortest(f.SamplingPhase) + " bit");
    return text.empty() ? "none" : text;
}

const char* SamplingMethodName(SamplingMethod method) {
    switch (method) {
    case SamplingMethod::MonteCarlo: return "monte-carlo";
    case SamplingMethod::Importance: return "importance";
    case SamplingMethod::Auto: return "auto";
    }
    // Reached only by a value that matches no case; ParseMethod does not read "?" back.
    return "?";
}

std::optional<SamplingMethod> ParseMethod(std::string_view name) {
    // Comparing with SamplingMethodName's own words keeps reading and writing in step. The match
    // is exact, capitals included, and a new method must join this list to be readable.
    for (SamplingMethod m : {SamplingMethod::MonteCarlo, SamplingMethod::Importance, SamplingMethod::Auto}) {
        if (name == SamplingMethodName(m)) return m;
    }
    return std::nullopt;
}

namespace {

std::string FrontEndText(const FrontEnd& f) {
    switch (f.Kind) {
    case FrontEndKind::None: return "no filter before the sampler";
    case FrontEndKind::IdealLowPass: return "ideal low-pass at half the bit rate";
    case FrontEndKind::Butterworth: break;
    }
    return "Butterworth low-pass of order " + std::to_string(f.Order) + ", cut-off " + Shortest(f.Cutoff) +
           " of the bit rate (noise coloured by it)";
}

}  // namespace

std::string DescribeChannel(const ReadChannel& c) {
    // By this convention a sigma of 10 is 20 dB, and a sigma of 1 is 40 dB.
    if (!c.Lorentzian()) return "ideal PR4, levels -100, 0 and +100 plus white noise; SNR 20 log10(100/sigma)";
    return "Lorentzian transitions at density " + Shortest(c.Density) + " (PW50/T), " + FrontEndText(c.Filter) +
           ", sampled at the bit instants, " + std::to_string(c.EqualiserTaps) +
           "-tap MMSE equaliser to PR4" +
           (c.Jitter > 0 ? ", transition jitter " + Shortest(c.Jitter) + " T rms" : std::string()) +
           "; SNR 20 log10(A/sigma), A = 100 the isolated transition's peak, sigma the noise's in the Nyquist band";
}

std::string NameChannel(const ReadChannel& c) {
    if (!c.Lorentzian()) return "ideal PR4 channel";
    return "Lorentzian channel, density " + Shortest(c.Density) + ", " + std::to_string(c.EqualiserTaps) +
           "-tap equaliser" + (c.Jitter > 0 ? ", jitter " + Shortest(c.Jitter) + " T" : std::string());
}

std::vector<DetectorKind> ChosenDetectors(const EngineSettings& settings) {
    std::vector<DetectorKind> kinds;
    for (DetectorKind kind : AllDetectors) {
        // The enumerator's value is the index into Detectors, while the order comes from
        // AllDetectors. With no flag set the list is empty.
        if (settings.Detectors[static_cast<int>(kind)]) kinds.push_back(kind);
    }
    return kinds;
}

const char* ProgramVersion() { return PR4BER_VERSION; }
