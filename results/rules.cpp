/*
 * Turns the texts of command-line options into run settings and decides whether settings may run,
 * refusing bad input with a UsageError that says which option is at fault. SettingsFromOptions
 * starts from the defaults or a --config file and lays the given options over them by way of the
 * parsers here. It checks little beyond the form of each text: ranges and the rules between
 * settings are left to CheckRunSettings, which it does not call, so a caller needs both, in that
 * order. The parsers build on one another, from Trim and Split through ParseReal to counts, tuples
 * and lists.
 */
#include "results/rules.h"

#include "ber/blocks/coded_data.h"
#include "ber/detectors/npml.h"
#include "ber/detectors/target_viterbi.h"
#include "ber/importance/importance.h"
#include "results/format.h"
#include "results/json_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // A text of blanks alone has no first character to start from, and substr would throw on npos.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Keeps empty parts, so that a missing value is noticed by whoever parses it: "3,,5" gives three
// parts and an empty text gives one. The result therefore has at least one part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // At the last part `end` is npos, and substr cuts the oversized length down to the rest of
        // the text.
        parts.push_back(Trim(text.substr(start, end - start)));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::vector<double> ParseTuple(const std::string& what, const std::string& text, std::size_t count,
                               const char* form) {
    const std::vector<std::string> parts = Split(text, ',');
    // Callers index the result without looking at its size, so the count must match exactly here.
    if (parts.size() != count) throw UsageError(what + " takes " + form + ", not " + Quoted(text));
    std::vector<double> values;
    for (const std::string& part : parts) values.push_back(ParseReal(what, part));
    return values;
}

// Both ends belong to the range. A NaN passes, since both comparisons with it are false; values
// that did not come through ParseReal need a test with isfinite first.
void CheckRange(const std::string& what, double value, double low, double high, const std::string& unit) {
    if (value < low || value > high) {
        throw UsageError(what + " " + Shortest(value) + " lies outside " + Shortest(low) + " to " +
                         Shortest(high) + unit);
    }
}

// The names given make up the whole set: a detector not named is off, and one named twice is just
// set again. Names must match DetectorName exactly, apart from blanks around them.
std::array<bool, DetectorKinds> ParseDetectors(const std::string& what, const std::string& text) {
    std::array<bool, DetectorKinds> chosen{};
    for (const std::string& name : Split(text, ',')) {
        const auto kind = std::find_if(std::begin(AllDetectors), std::end(AllDetectors),
                                       [&](DetectorKind k) { return DetectorName(k) == name; });
        if (kind == std::end(AllDetectors)) {
            throw UsageError(what + ": unknown detector " + Quoted(name) +
                             " (choose from sliding, threshold, viterbi, npml, ddnpml)");
        }
        chosen[static_cast<int>(*kind)] = true;
    }
    return chosen;
}

void ParsePlotSize(const std::string& what, const std::string& text, OutputSettings& output) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) throw UsageError(what + " takes WIDTHxHEIGHT, not " + Quoted(text));
    const std::uint64_t width = ParseCount(what, text.substr(0, x));
    const std::uint64_t height = ParseCount(what, text.substr(x + 1));
    // The ranges are checked while the sides are still wide numbers, before the casts to int, and
    // `output` is written last, so that a refused text leaves the old size in place.
    CheckRange(what + ": WIDTH", static_cast<double>(width), MinPlotSide, MaxPlotSide, " pixels");
    CheckRange(what + ": HEIGHT", static_cast<double>(height), MinPlotSide, MaxPlotSide, " pixels");
    output.PlotWidth = static_cast<int>(width);
    output.PlotHeight = static_cast<int>(height);
}

// Reads with from_chars, which takes a decimal point whatever the locale, and accepts the text
// only if the number uses all of it apart from blanks at the ends.
double ParseReal(const std::string& what, const std::string& text) {
    std::string t = Trim(text);
    // from_chars does not accept a leading plus sign, so it is taken off first.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars leaves `value` untouched when the number does not fit, so this case is told apart
    // from a text that is no number: 1e999 is too large, 1e-999 too small.
    if (ec == std::errc::result_out_of_range && end == t.data() + t.size()) {
        // A number, but beyond a double: strtod tells which way.
        const bool tiny = std::strtod(t.c_str(), nullptr) == 0;
        throw UsageError(what + ": " + Quoted(text) +
                         (tiny ? " is too small to hold (nearer 0 than 1e-308; write 0 for none)" : " is too large"));
    }
    // The test of `end` refuses a number with something after it: "12abc" parses as 12 but stops
    // before the "a".
    if (t.empty() || ec != std::errc{} || end != t.data() + t.size()) {
        throw UsageError(what + ": " + Quoted(text) + " is not a number");
    }
    // from_chars also reads the words "inf" and "nan", which no setting can use.
    if (!std::isfinite(value)) throw UsageError(what + ": " + Quoted(text) + " is not a finite number");
    return value;
}

// Goes through ParseReal so that large counts can be written short: "1e9" is a whole number here,
// "2.5" is not. Above 2^53 a double no longer holds every whole number, and the count is the
// nearest one it does.
std::uint64_t ParseCount(const std::string& what, const std::string& text) {
    const double value = ParseReal(what, text);
    if (value < 0 || value != std::floor(value)) {
        throw UsageError(what + ": " + Quoted(text) + " is not a whole number of 0 or more");
    }
    // The bound keeps the value within 64 bits, without which the cast below would be undefined.
    if (value > 1e18) throw UsageError(what + ": " + Quoted(text) + " is far too large");
    return static_cast<std::uint64_t>(value);
}

std::vector<double> ParseSnrList(const std::string& what, const std::string& text) {
    return ParseValueList(what, text, MinSnrDb, MaxSnrDb, " dB");
}

// Takes single values and FIRST:LAST:STEP ranges in any mix and order, and returns them ascending,
// each once: "15,14:15:0.5" gives 14, 14.5 and 15.
std::vector<double> ParseValueList(const std::string& what, const std::string& text, double low, double high,
                                   const std::string& unit) {
    std::vector<double> values;
    const auto add = [&](double value) {
        CheckRange(what, value, low, high, unit);
        values.push_back(value);
        // Counted before duplicates are removed, so a list that repeats itself can reach the limit
        // although fewer distinct points would remain.
        if (values.size() > MaxSnrPoints) {
            throw UsageError(what + ": more than " + std::to_string(MaxSnrPoints) + " points");
        }
    };
    for (const std::string& item : Split(text, ',')) {
        if (item.find(':') == std::string::npos) {
            add(ParseReal(what, item));
            continue;
        }
        const std::vector<std::string> parts = Split(item, ':');
        if (parts.size() != 3) throw UsageError(what + ": a range is FIRST:LAST:STEP, not " + Quoted(item));
        const double first = ParseReal(what, parts[0]);
        const double last = ParseReal(what, parts[1]);
        const double step = ParseReal(what, parts[2]);
        CheckRange(what, first, low, high, unit);
        CheckRange(what, last, low, high, unit);
        // The step must point from first to last, so 15:14:-0.5 is a valid range and 14:15:-0.5 is
        // not. Zero is tested first because it is the divisor; equal ends with any other step give
        // one point.
        if (step == 0 || (last - first) / step < 0) {
            throw UsageError(what + ": the range " + Quoted(item) + " never reaches " + Quoted(parts[1]));
        }
        // A hair of slack so that 14:15:0.1 includes 15 despite rounding.
        const double steps = std::floor((last - first) / step + 1e-9);
        // Compared as a double before the cast to int below, which a tiny step could overflow. The
        // range has steps + 1 points, hence >= and not >.
        if (steps >= static_cast<double>(MaxSnrPoints)) {
            throw UsageError(what + ": more than " + std::to_string(MaxSnrPoints) + " points");
        }
        // Each point is computed from `first`, so rounding errors do not add up along the range.
        // LAST is reached only if the step lands on it: 14:15:0.3 ends at 14.9.
        for (int k = 0; k <= static_cast<int>(steps); ++k) {
            // Rounded to 1e-9 dB so that 14 + 3 * 0.1 reads 14.3, as typed.
            add(std::round((first + k * step) * 1e9) / 1e9);
        }
    }
    // unique drops equal neighbours only, so the sort must come first. CheckRunSettings demands
    // this same order without repeats.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// Throws at the first rule that is broken and changes nothing. It repeats checks the parsers make,
// because settings can also come from a file or be filled in by code without passing through them.
void CheckRunSettings(const RunSettings& s) {
    if (s.SnrDb.empty()) throw UsageError("--snr: no SNR point");
    if (s.SnrDb.size() > MaxSnrPoints) {
        throw UsageError("--snr: more than " + std::to_string(MaxSnrPoints) + " points");
    }
    for (double snr : s.SnrDb) {
        // This must come before CheckRange, which lets a NaN through.
        if (!std::isfinite(snr)) throw UsageError("--snr: SNR points must be finite numbers");
        CheckRange("--snr", snr, MinSnrDb, MaxSnrDb, " dB");
    }
    // Other code relies on this order, taking front() and back() as the lowest and highest SNR.
    // The search for equal neighbours finds every duplicate only because the points are known to
    // be sorted by then.
    if (!std::is_sorted(s.SnrDb.begin(), s.SnrDb.end()) ||
        std::adjacent_find(s.SnrDb.begin(), s.SnrDb.end()) != s.SnrDb.end()) {
        throw UsageError("--snr: the points must ascend, each once");
    }
    const EngineSettings& e = s.Engine;
    if (ChosenDetectors(e).empty()) throw UsageError("--detectors: no detector chosen");
    if (!e.PrTarget.IsPr4()) {
        const std::string name = TargetName(e.PrTarget);
        if (e.Detectors[static_cast<int>(DetectorKind::SlidingWindow)] ||
            e.Detectors[static_cast<int>(DetectorKind::Threshold)]) {
            throw UsageError("--detectors: the sliding window and the fixed threshold decide PR4's levels only; "
                             "--target " + name + " takes --detectors viterbi, npml and ddnpml");
        }
        // This limit comes on top of the general one further down, and of the one for the
        // noise-predictive detectors; a delay must meet each that applies.
        CheckRange("--viterbi-delay", e.ViterbiDelay, 0, TargetViterbiDetector::MaxDelay,
                   " bits with --target " + name);
        if (e.PrTarget.Designed() && !e.Channel.Lorentzian()) {
            throw UsageError("--target " + name + " is designed for a channel: give --channel lorentzian");
        }
        if (e.Faults.HasSamplingPhase()) throw UsageError("--phase is a fault of --target pr4 only");
        if (e.Code != DataCode::None) {
            throw UsageError("--code " + std::string(DataCodeName(e.Code)) + " is a code of --target pr4 only");
        }
        if (s.Sector.T > 0) throw UsageError("--sector reads its sectors with PR4's Viterbi detector: --target pr4 only");
    }
    CheckRange("--viterbi-delay", e.ViterbiDelay, 0, ViterbiDetector::MaxDelay, " bits");
    CheckRange("--predictor-order", e.PredictorOrder, MinPredictorOrder, MaxPredictorOrder);
    if (e.Detectors[static_cast<int>(DetectorKind::Npml)] || e.Detectors[static_cast<int>(DetectorKind::DdNpml)]) {
        CheckRange("--viterbi-delay", e.ViterbiDelay, 0, NpmlDetector::MaxDelay, " bits with --detectors npml or ddnpml");
        if (e.Method != SamplingMethod::MonteCarlo) {
            throw UsageError("--method " + std::string(SamplingMethodName(e.Method)) +
                             " does not measure the noise-predictive detectors: take npml and ddnpml out of --detectors, "
                             "or give --method monte-carlo");
        }
    }
    // Checked even when a precision ends the point and the target goes unused, so a target of 0 is
    // refused in either case.
    CheckRange("--errors", static_cast<double>(e.TargetErrors), 1, static_cast<double>(MaxErrorsLimit));
    CheckRange("--max-bits", static_cast<double>(e.MaxBits), 1, static_cast<double>(MaxBitsLimit));
    if (!std::isfinite(e.MaxSeconds)) throw UsageError("--max-time must be a finite number");
    CheckRange("--max-time", e.MaxSeconds, 0, MaxSecondsLimit, " seconds (0: no limit)");
    CheckRange("--threads", e.Threads, 0, MaxThreads, " (0: every core)");
    CheckRange("--batch-blocks", e.MaxBatchBlocks, 1, MaxBatchBlocksLimit);

    const FaultSettings& f = e.Faults;
    for (double v : {f.DcOffset, f.WanderAmplitude, f.WanderPeriod, f.AsperityAmplitude, f.AsperityTau,
                     f.AsperitySpacing, f.SamplingPhase}) {
        if (!std::isfinite(v)) throw UsageError("fault parameters must be finite numbers");
    }
    CheckRange("--dc-offset", f.DcOffset, -MaxFaultLevel, MaxFaultLevel, " units");
    CheckRange("--wander: AMPLITUDE", f.WanderAmplitude, -MaxFaultLevel, MaxFaultLevel, " units");
    // A parameter of a fault that is off is still checked once it is given
    // (it is not 0): a file keeps it, and would hand it on.
    if (f.HasWander() || f.WanderPeriod != 0) CheckRange("--wander: PERIOD", f.WanderPeriod, 1, MaxFaultBits, " bits");
    CheckRange("--asperity: AMPLITUDE", f.AsperityAmplitude, -MaxFaultLevel, MaxFaultLevel, " units");
    if (f.HasAsperity() || f.AsperityTau != 0) {
        // CheckRange would accept 0 as the low end of its range, so the strict bound needs its own
        // test. With the fault off, a TAU of 0 means not given and does not get here.
        if (!(f.AsperityTau > 0)) throw UsageError("--asperity: TAU must be more than 0 bits");
        CheckRange("--asperity: TAU", f.AsperityTau, 0, MaxFaultBits, " bits");
    }
    if (f.HasAsperity() || f.AsperitySpacing != 0) {
        CheckRange("--asperity: SPACING", f.AsperitySpacing, 1, MaxFaultBits, " bits");
    }
    CheckRange("--phase", f.SamplingPhase, -0.5, 0.5, " bit");
    const ReadChannel& c = e.Channel;
    // Checked on the ideal channel too, where they do nothing: a file keeps
    // them, and the Lorentzian channel of a later run would take them.
    for (double v : {c.Density, c.Jitter}) {
        if (!std::isfinite(v)) throw UsageError("the channel's parameters must be finite numbers");
    }
    CheckRange("--density", c.Density, MinDensity, MaxDensity, " (PW50/T)");
    CheckRange("--equaliser-taps", c.EqualiserTaps, 1, MaxEqualiserTaps, " taps");
    CheckRange("--jitter", c.Jitter, 0, MaxJitter, " bit periods");

    // 0 is allowed here and means that the point stops at a number of errors; the
    // importance-sampling methods refuse it below.
    if (!std::isfinite(e.Precision) || e.Precision < 0 || e.Precision >= 1) {
        throw UsageError("--precision " + Shortest(e.Precision) + " must lie between 0 and 1 (0.1 is +-10 %)");
    }
    if (e.Method != SamplingMethod::MonteCarlo) {
        const std::string method = std::string("--method ") + SamplingMethodName(e.Method);
        // Names one fault even if several are on, the first in this order. The DC offset is left
        // out because these methods can run with it.
        const char* fault = f.HasWander() ? "--wander" : f.HasAsperity() ? "--asperity" : f.HasSamplingPhase() ? "--phase" : nullptr;
        if (fault) throw UsageError(method + " runs on the clean channel or with --dc-offset, not with " + fault);
        if (c.Lorentzian() && e.Code != DataCode::None) {
            throw UsageError(method + " with --code " + DataCodeName(e.Code) + " runs on the ideal channel, not with "
                             "--channel lorentzian");
        }
        // SettingsFromOptions fills in a default precision for these methods, so this catches
        // settings that were made another way.
        if (e.Precision == 0) throw UsageError(method + " needs a --precision to stop at");
        if (e.Code != DataCode::None && e.Detectors[static_cast<int>(DetectorKind::Viterbi)] &&
            e.ViterbiDelay < CodedMergedDelay) {
            throw UsageError(method + " with --code rll89 needs a --viterbi-delay of at least " +
                             std::to_string(CodedMergedDelay) + " bits, where the code leaves no path unmerged");
        }
        // Each point is put to the test before the run starts, so that one unsuitable SNR is
        // refused now and not after the points before it have been measured.
        for (double snr : s.SnrDb) {
            if (const std::string fault = CheckImportancePoint(e, snr); !fault.empty()) {
                throw UsageError("--snr: " + fault);
            }
        }
    }

    if (s.Sector.On()) {
        CheckRange("--ecc-t", s.Sector.T, 1, SectorMaxT, " symbols");
        CheckRange("--sectors", static_cast<double>(s.Sector.MaxSectors), 1, static_cast<double>(MaxBitsLimit));
        if (!e.Detectors[static_cast<int>(DetectorKind::Viterbi)]) {
            throw UsageError("--sector: the sectors are read by the Viterbi detector; choose it in --detectors");
        }
    }

    const OutputSettings& o = s.Output;
    CheckRange("--plot-size: WIDTH", o.PlotWidth, MinPlotSide, MaxPlotSide, " pixels");
    CheckRange("--plot-size: HEIGHT", o.PlotHeight, MinPlotSide, MaxPlotSide, " pixels");
    // Compared as exact doubles: a value merely close to a point does not count as that point.
    if (o.EventsSnrDb && std::find(s.SnrDb.begin(), s.SnrDb.end(), *o.EventsSnrDb) == s.SnrDb.end()) {
        throw UsageError("--events-snr " + Shortest(*o.EventsSnrDb) + " is not one of the points of --snr");
    }
    // Events and margins are kept by Monte Carlo alone.
    if (!o.EventsPlot.empty()) {
        // Without --events-snr the events are taken at the highest SNR, the last of the ascending
        // points. A single importance-sampled detector there is enough to refuse the plot.
        const double snr = o.EventsSnrDb.value_or(s.SnrDb.back());
        const std::array<bool, DetectorKinds> biased = ImportanceSampled(e, snr);
        if (std::find(biased.begin(), biased.end(), true) != biased.end()) {
            throw UsageError("--events-plot: at " + Shortest(snr) + " dB --method " + SamplingMethodName(e.Method) +
                             " importance samples, which keeps no error events or margins; choose a point that Monte "
                             "Carlo counts (--events-snr) or --method monte-carlo");
        }
    }

    // The engine's own checks, as a last net for anything missed above.
    if (const std::string fault = CheckSettings(e); !fault.empty()) throw UsageError(fault);
}

namespace {

// Cuts a count at the largest int instead of letting it wrap: 4294967297 could turn into an
// innocent 1 in a plain cast, but becomes 2147483647, which a range check can still refuse.
int ToInt(std::uint64_t value) {
    return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

// Each option changes only its own settings, so what is not given keeps the value of the file or
// the default. The order of the blocks matters where one option depends on another: the method
// comes before the ways to stop, the channel before the options that need it.
RunSettings SettingsFromOptions(const OptionTexts& options, std::string* warning) {
    // Searches from the end, so the last of a repeated option wins. Null means not given;
    // otherwise the pointer leads into `options` and holds as long as that does.
    const auto text = [&](std::string_view name) -> const std::string* {
        const auto found = std::find_if(options.rbegin(), options.rend(),
                                        [&](const auto& option) { return option.first == name; });
        return found == options.rend() ? nullptr : &found->second;
    };
    RunSettings s;
    // The file comes first because the assignment replaces all of the settings and would wipe out
    // options already applied.
    if (const std::string* config = text("--config")) s = ReadRunConfig(*config, warning);
    EngineSettings& e = s.Engine;
    FaultSettings& f = e.Faults;

    if (const std::string* snr = text("--snr")) s.SnrDb = ParseSnrList("--snr", *snr);
    if (const std::string* detectors = text("--detectors")) e.Detectors = ParseDetectors("--detectors", *detectors);
    if (const std::string* delay = text("--viterbi-delay")) e.ViterbiDelay = ToInt(ParseCount("--viterbi-delay", *delay));
    if (const std::string* order = text("--predictor-order")) {
        e.PredictorOrder = ToInt(ParseCount("--predictor-order", *order));
    }
    if (const std::string* method = text("--method")) {
        const std::optional<SamplingMethod> chosen = ParseMethod(Trim(*method));
        if (!chosen) {
            throw UsageError("--method: unknown method '" + *method + "' (choose from " + MethodChoices + ")");
        }
        e.Method = *chosen;
    }
    const std::string* precision = text("--precision");
    if (precision) {
        e.Precision = ParseReal("--precision", *precision);
        // A 0 is refused here although CheckRunSettings accepts it: that value is set by --errors,
        // not by asking for a precision of nothing.
        if (!(e.Precision > 0 && e.Precision < 1)) {
            throw UsageError("--precision " + Trim(*precision) + " must lie between 0 and 1 (0.1 is +-10 %)");
        }
    }
    if (const std::string* errors = text("--errors")) {
        if (e.Method != SamplingMethod::MonteCarlo) {
            throw UsageError(std::string("--errors: --method ") + SamplingMethodName(e.Method) +
                             " stops at --precision, not at a number of errors");
        }
        if (precision) throw UsageError("--errors and --precision are two ways to stop a point; give one");
        e.TargetErrors = ParseCount("--errors", *errors);
        // A precision above 0 would take precedence over the error target, so one that came from
        // the file must be cleared for --errors to have effect.
        e.Precision = 0;
    }
    // Covers a change of method on top of a file that stopped at errors: its precision of 0 would
    // give importance sampling nowhere to stop.
    if (e.Method != SamplingMethod::MonteCarlo && e.Precision == 0) e.Precision = DefaultPrecision;
    if (const std::string* maxBits = text("--max-bits")) e.MaxBits = ParseCount("--max-bits", *maxBits);
    if (const std::string* maxTime = text("--max-time")) e.MaxSeconds = ParseReal("--max-time", *maxTime);
    if (const std::string* seed = text("--seed")) {
        const std::uint64_t value = ParseCount("--seed", *seed);
        // Refused here instead of being cut by ToInt, since another seed would quietly give
        // another run, and CheckRunSettings has no rule on the seed.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            throw UsageError("--seed " + *seed + " lies outside 0 to 4294967295");
        }
        e.Seed = static_cast<std::uint32_t>(value);
    }
    if (const std::string* threads = text("--threads")) e.Threads = ToInt(ParseCount("--threads", *threads));
    if (const std::string* batch = text("--batch-blocks")) e.MaxBatchBlocks = ToInt(ParseCount("--batch-blocks", *batch));
    // Its presence alone counts, whatever its text. It can switch the setting on but not switch
    // off one that the file has on.
    if (text("--stop-at-zero")) s.StopAtZero = true;
    if (const std::string* dcOffset = text("--dc-offset")) f.DcOffset = ParseReal("--dc-offset", *dcOffset);
    if (const std::string* wander = text("--wander")) {
        const auto v = ParseTuple("--wander", *wander, 2, "AMPLITUDE,PERIOD");
        f.WanderAmplitude = v[0];
        f.WanderPeriod = v[1];
    }
    if (const std::string* asperity = text("--asperity")) {
        const auto v = ParseTuple("--asperity", *asperity, 3, "AMPLITUDE,TAU,SPACING");
        f.AsperityAmplitude = v[0];
        f.AsperityTau = v[1];
        f.AsperitySpacing = v[2];
    }
    if (const std::string* phase = text("--phase")) f.SamplingPhase = ParseReal("--phase", *phase);
    if (const std::string* code = text("--code")) {
        const std::optional<DataCode> chosen = DataCodeNamed(Trim(*code));
        if (!chosen) throw UsageError("--code: unknown code '" + *code + "' (choose from " + CodeChoices + ")");
        e.Code = *chosen;
    }
    // A strength already set by the file is kept; the default is for sectors that were off. An
    // --ecc-t given as well replaces either.
    if (text("--sector") && s.Sector.T == 0) s.Sector.T = DefaultEccT;
    if (const std::string* eccT = text("--ecc-t")) {
        s.Sector.T = ToInt(ParseCount("--ecc-t", *eccT));
        // Checked at once because CheckRunSettings looks at T only while the sectors are on, so a
        // 0 could pass there as sectors turned off.
        CheckRange("--ecc-t", s.Sector.T, 1, SectorMaxT, " symbols");
    }
    if (const std::string* sectors = text("--sectors")) s.Sector.MaxSectors = ParseCount("--sectors", *sectors);
    ReadChannel& c = e.Channel;
    if (const std::string* channel = text("--channel")) {
        if (*channel == "ideal") {
            c.Model = ChannelModel::Ideal;
        } else if (*channel == "lorentzian") {
            c.Model = ChannelModel::Lorentzian;
        } else {
            throw UsageError("--channel: unknown channel '" + *channel + "' (choose from ideal, lorentzian)");
        }
    }
    if (const std::string* target = text("--target")) {
        const std::optional<Target> chosen = ParseTarget(Trim(*target));
        if (!chosen) {
            throw UsageError("--target: unknown target '" + *target + "' (choose from pr4, epr4, e2pr4, gpr:3 to gpr:6)");
        }
        e.PrTarget = *chosen;
        // Another target has its own delay and, unless told, its detector alone.
        if (!text("--viterbi-delay")) e.ViterbiDelay = DefaultViterbiDelay(e.PrTarget);
        // Told means by an option: a detector list from the file is replaced too. The flags not
        // written here are false, so one detector remains. For PR4 the list is left as it was.
        if (!text("--detectors") && !e.PrTarget.IsPr4()) e.Detectors = {false, false, true};
    }
    if (const std::string* density = text("--density")) c.Density = ParseReal("--density", *density);
    if (const std::string* taps = text("--equaliser-taps")) c.EqualiserTaps = ToInt(ParseCount("--equaliser-taps", *taps));
    if (const std::string* jitter = text("--jitter")) c.Jitter = ParseReal("--jitter", *jitter);
    if (const std::string* frontEnd = text("--front-end")) {
        std::string why;
        const std::optional<FrontEnd> chosen = ParseFrontEnd(Trim(*frontEnd), &why);
        if (!chosen) {
            throw UsageError("--front-end '" + *frontEnd + "': " + why + " (choose from " + FrontEndChoices + ")");
        }
        c.Filter = *chosen;
    }
    // Must follow --channel, since the model may come from there or from the file. Only options
    // are refused: a file may hold these values for an ideal channel, where CheckRunSettings still
    // checks the ranges of the numeric ones.
    for (const char* name : {"--density", "--equaliser-taps", "--jitter", "--front-end"}) {
        if (text(name) && !c.Lorentzian()) throw UsageError(std::string(name) + " applies to --channel lorentzian only");
    }
    return s;
}
