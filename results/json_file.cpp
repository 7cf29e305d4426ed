/*
 * Turns a sweep's result into a JSON document, and turns such a document or a hand-written
 * settings object back into RunSettings. Writing goes from the outside in: ResultJson builds the
 * frame, PointJson one entry per point, and smaller functions the parts below it. Reading has two
 * stages: a callback polices depth, repeated keys and size during the parse, then ReadRunConfig
 * lays the values over the defaults while ConfigReader checks them. Both directions must agree on
 * key names, because an unknown key is refused.
 */
#include "results/json_file.h"

#include "ber/theory/recording_theory.h"
#include "results/errors.h"
#include "results/input_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

// Ordered, so that the file reads in the order written here.
using json = nlohmann::ordered_json;

namespace {

// The most frequent patterns a file lists for each detector.
constexpr std::size_t TopPatterns = 20;

json Optional(const std::optional<double>& value) { return value ? json(*value) : json(nullptr); }

// A key written here must also be in the lists that ReadRunConfig hands to CheckKeys, at the top
// level and in the nested objects alike; otherwise a file written here would be refused when read
// back. Choices such as detector, method and code go out as names, which the reader looks up
// again.
json SettingsJson(const RunSettings& s) {
    const EngineSettings& e = s.Engine;
    const FaultSettings& f = e.Faults;
    json detectors = json::array();
    for (DetectorKind kind : ChosenDetectors(e)) detectors.push_back(std::string(DetectorName(kind)));
    json settings = {
        {"snr_db", s.SnrDb},
        {"detectors", detectors},
        {"viterbi_delay", e.ViterbiDelay},
        {"errors", e.TargetErrors},
        {"max_bits", e.MaxBits},
        {"max_time", e.MaxSeconds},
        {"seed", e.Seed},
        {"threads", e.Threads},
        {"batch_blocks", e.MaxBatchBlocks},
        {"stop_at_zero", s.StopAtZero},
        {"dc_offset", f.DcOffset},
        {"wander", {{"amplitude", f.WanderAmplitude}, {"period", f.WanderPeriod}}},
        {"asperity",
         {{"amplitude", f.AsperityAmplitude}, {"tau", f.AsperityTau}, {"spacing", f.AsperitySpacing}}},
        {"phase", f.SamplingPhase},
        {"method", SamplingMethodName(e.Method)},
        {"precision", e.Precision},
        {"channel",
         {{"model", e.Channel.Lorentzian() ? "lorentzian" : "ideal"},
          {"density", e.Channel.Density},
          {"equaliser_taps", e.Channel.EqualiserTaps},
          {"jitter", e.Channel.Jitter},
          {"front_end", FrontEndName(e.Channel.Filter)}}},
        {"target", {{"name", TargetName(e.PrTarget)}, {"taps", e.PrTarget.Taps}}},
        {"code", DataCodeName(e.Code)},
        {"sector", {{"ecc_t", s.Sector.T}, {"max_sectors", s.Sector.MaxSectors}}},
    };
    // Only where it matters, so that the files of runs without the
    // noise-predictive detectors stay as they were.
    const auto& chosen = e.Detectors;
    if (chosen[static_cast<int>(DetectorKind::Npml)] || chosen[static_cast<int>(DetectorKind::DdNpml)]) {
        settings["predictor_order"] = e.PredictorOrder;
    }
    return settings;
}

// The predictor a noise-predictive detector used at a point.
json PredictorJson(const NoisePredictor& p) {
    json filters = json::array();
    // A data-dependent predictor has its filters indexed by bit pattern: q is read as three binary
    // digits, highest first, so q = 6 gives "110" and q = 1 gives "001". Without data dependence a
    // filter carries neither pattern nor mean.
    for (std::size_t q = 0; q < p.Filters.size(); ++q) {
        const PredictorFilter& f = p.Filters[q];
        json filter = {{"taps", f.Taps}, {"error_variance", f.ErrorVariance}, {"samples", f.Samples}};
        if (p.DataDependent) {
            // The written bits c[k - 2], c[k - 1], c[k] of the predicted sample.
            filter["pattern"] = std::string{static_cast<char>('0' + ((q >> 2) & 1)), static_cast<char>('0' + ((q >> 1) & 1)),
                                            static_cast<char>('0' + (q & 1))};
            filter["mean"] = f.Mean;
        }
        filters.push_back(std::move(filter));
    }
    return {{"order", p.Order},
            {"data_dependent", p.DataDependent},
            {"training_bits", p.TrainingBits},
            {"noise_variance", p.NoiseVariance},
            {"filters", filters}};
}

// A point's sectors: counted, and predicted from the Viterbi detector's
// events.
json SectorJson(const SectorPoint& sector) {
    const SectorFigures f = FiguresOf(sector);
    const SectorResult& r = sector.Counted;
    const SectorCounts& c = r.Counts;
    // A rate over nothing has no value, so a zero denominator gives null, where 3 errors in 1000
    // bits give 0.003. The counts are cast before dividing, since integer division would give 0.
    const auto rate = [](std::uint64_t n, std::uint64_t of) {
        return of > 0 ? json(static_cast<double>(n) / static_cast<double>(of)) : json(nullptr);
    };
    json result = {
        {"ecc_t", r.T},
        {"interleave", SectorInterleave},
        {"written_bytes", r.WrittenBytes},
        {"channel_bits", r.ChannelBits},
        {"sectors", c.Sectors},
        {"failed", c.Failed},
        {"miscorrected", c.Miscorrected},
        {"failure_rate", f.Rate ? json(*f.Rate) : json(nullptr)},
        {"failure_rate_low", f.Interval ? json(f.Interval->Low) : json(nullptr)},
        {"failure_rate_high", f.Interval ? json(f.Interval->High) : json(nullptr)},
        {"miscorrection_rate", f.MiscorrectedRate ? json(*f.MiscorrectedRate) : json(nullptr)},
        {"predicted", f.Predicted ? json(*f.Predicted) : json(nullptr)},
        {"channel_ber", rate(c.ChannelErrors.Errors, c.ChannelBits)},
        {"channel_events", c.ChannelErrors.Events},
        {"user_ber", rate(c.UserErrors, c.UserBits)},
        {"words_outside_code", c.OutsideCode},
        {"stop", StopReasonName(r.Reason)},
        {"complete", r.Complete()},
        {"seconds", r.Seconds},
    };
    // The details are added only when the point has a prediction, so "prediction" can be absent,
    // while "predicted" above is then still present, as null if there is no figure.
    if (sector.Predicted) {
        result["prediction"] = {{"events_per_sector", sector.Predicted->EventsPerSector},
                                {"symbols_per_event", sector.Predicted->SymbolsPerEvent},
                                {"codeword_failure", sector.Predicted->CodewordFailure},
                                {"assumption", "independent error events, a Poisson number a sector; every symbol "
                                               "from an event's first wrong bit to its last wrong"}};
    }
    return result;
}

// The Lorentzian channel's equaliser at a point.
json EqualiserJson(const Equaliser& eq) {
    return {
        {"taps", eq.Taps},
        {"target_taps", eq.TargetTaps},
        {"lead", eq.Lead},
        {"noise_enhancement_db", 10 * std::log10(eq.NoiseEnhancement)},
        {"residual_isi_rms", eq.ResidualIsiRms},
        {"residual_isi_peak", eq.ResidualIsiPeak},
        {"jitter_noise_rms", eq.JitterNoiseRms},
    };
}

// A detector's error events: the events by span and by number of errors,
// each as [value, events] for the values that occurred (the last value
// standing for itself and more), and the most frequent patterns.
json EventsJson(const EventSpectrum& e) {
    // Slot i counts the events of value i + 1, so counts of 5, 0, 2 become [[1, 5], [3, 2]]. Empty
    // slots are skipped, which is why each entry has to carry its value.
    const auto pairs = [](const auto& counts) {
        json list = json::array();
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (counts[i] != 0) list.push_back({i + 1, counts[i]});
        }
        return list;
    };
    json patterns = json::array();
    std::uint64_t named = 0;
    // Summed over the whole table, not just the patterns listed below, so that
    // events_without_pattern leaves out no recorded pattern's events. With 100 events, 97 in the
    // table and 60 under the listed patterns, it is 3, not 40. The subtraction is unsigned and
    // relies on the table never holding more than Events().
    for (const auto& [key, count] : e.Patterns.Entries()) named += count;
    for (const auto& [key, count] : e.Patterns.Top(TopPatterns)) {
        patterns.push_back({{"pattern", PatternText(key)}, {"events", count}});
    }
    return {
        {"gap", EventGap},
        {"by_span", pairs(e.BySpan)},
        {"by_errors", pairs(e.ByErrors)},
        {"patterns", patterns},
        {"events_without_pattern", e.Events() - named},
    };
}

// A detector's margins: the histogram of every bit's margin below the tail
// level, the sample's histogram, and the smallest with their places.
json MarginsJson(const MarginTally& m, DetectorKind kind) {
    json smallest = json::array();
    for (const MarginAt& at : m.Smallest()) {
        smallest.push_back({{"margin", m.Scale.Units(at.Steps)}, {"block", at.Block}, {"offset", at.Offset}});
    }
    // The bin in which the tail level falls marks the end of what is written: bins from 0 up to
    // but not including it. Anything beyond that in m.Tail is left out, so the list's length
    // follows from the scale.
    const int tailBins = m.Scale.Bin(m.Scale.TailSteps);
    return {
        {"unit", kind == DetectorKind::Viterbi ? "d2min" : "50"},
        {"bits", m.Bits},
        {"below_zero", m.BelowZero},
        {"first_edge", MarginFirstEdge},
        {"bin_width", 1.0 / MarginBinsPerUnit},
        {"last_edge", MarginLastEdge},
        {"tail_level", m.Scale.Units(m.Scale.TailSteps)},
        {"tail", json(std::vector<std::uint64_t>(m.Tail.begin(), m.Tail.begin() + tailBins))},
        {"sample_every", MarginSampleStride},
        {"sampled_bits", m.SampledBits},
        {"sample", m.Sample},
        {"smallest", smallest},
    };
}

json PredictionJson(const std::optional<MarginPrediction>& p) {
    if (!p) return nullptr;
    return {
        {"ber", p->Ber},
        {"ber_low", p->Low},
        {"ber_high", p->High},
        {"below_zero", p->BelowZero},
        {"spread", p->Spread},
        {"fit_level", p->FitLevel},
        {"fit_margins", p->FitMargins},
        {"errors_per_event", p->ErrorsPerEvent},
        {"errors_per_event_counted", p->CountedErrorsPerEvent},
    };
}

json PointJson(const PointResult& point, const RunSettings& s) {
    json detectors = json::array();
    for (DetectorKind kind : ChosenDetectors(s.Engine)) {
        const DetectorFigures f = Figures(point, kind, s.Engine);
        json d = {
            {"detector", std::string(DetectorName(kind))},
            {"method", MethodName(f)},
            {"bits", f.Bits},
            {"errors", f.Errors},
            {"events", f.Events},
            {"ber", Optional(f.Ber)},
            {"ber_low", Optional(f.Interval ? std::optional(f.Interval->Low) : std::nullopt)},
            {"ber_high", Optional(f.Interval ? std::optional(f.Interval->High) : std::nullopt)},
            {"theory", Optional(f.Theory)},
            {"stop", StopReasonName(f.Reason)},
        };
        if (!f.TheoryVoid.empty()) d["theory_void"] = f.TheoryVoid;
        if (kind == DetectorKind::Viterbi) d["predicted"] = PredictionJson(f.Predicted);
        if (kind == DetectorKind::Npml) d["predictor"] = PredictorJson(point.Npml);
        if (kind == DetectorKind::DdNpml) d["predictor"] = PredictorJson(point.DdNpml);
        if (!f.PredictedVoid.empty()) d["predicted_void"] = f.PredictedVoid;
        // The enum value indexes the point's per-detector arrays, so those arrays must keep the
        // order of DetectorKind.
        const auto k = static_cast<std::size_t>(kind);
        if (f.Weighted) {
            const std::optional<WeightedEstimate>& w = point.Weighted[k];
            d["blocks"] = w ? w->Blocks : 0;
        } else {
            // Events and margins come from the Monte Carlo run alone.
            d["error_events"] = EventsJson(point.Detail.Events[k]);
            if (HasMargins(kind)) d["margins"] = MarginsJson(point.Detail.Margins[k], kind);
        }
        detectors.push_back(std::move(d));
    }
    json result = {
        {"snr_db", point.SnrDb},
        {"sigma", point.Sigma},
        {"bits", point.Bits},
        {"seconds", point.Seconds},
        {"mbit_per_s", MegabitsPerSecond(point)},
        {"stop", StopReasonName(point.Reason)},
        {"complete", point.Complete()},
        {"detectors", detectors},
    };
    if (point.Lorentzian) {
        result["equaliser"] = EqualiserJson(point.Lorentzian->Design);
        result["continuous_time_bound"] = MatchedFilterBound(point.Lorentzian->ContinuousTimeDistance, point.Sigma);
    }
    return result;
}

// Reads the settings object, key by key, with the key's path in every complaint.
class ConfigReader {
public:
    explicit ConfigReader(std::string file) : file_(std::move(file)) {}

    // Every refusal by this class ends here. A bad error count reads "--config run.json:
    // settings.errors: must be a number". Being noreturn, it lets callers carry on as if the check
    // had passed, for instance by dereferencing an optional right after it.
    [[noreturn]] void Fail(const std::string& key, const std::string& message) const {
        throw UsageError("--config " + file_ + ": " + key + ": " + message);
    }

    // Has to come before the members are looked up, since it also establishes that there is an
    // object. An empty `where` stands for the document itself, whose keys are named bare;
    // otherwise the path is joined, so a stray "taus" is reported as settings.asperity.taus.
    void CheckKeys(const json& object, const std::string& where, const std::set<std::string>& known) const {
        if (!object.is_object()) Fail(where, "must be an object");
        for (const auto& [key, value] : object.items()) {
            if (!known.contains(key)) Fail(where.empty() ? Excerpt(key) : where + "." + Excerpt(key), "unknown setting");
        }
    }

    double Real(const json& value, const std::string& key) const {
        if (!value.is_number()) Fail(key, "must be a number");
        const double v = value.get<double>();
        if (!std::isfinite(v)) Fail(key, "must be a finite number");
        return v;
    }

    // An unsigned integer is taken as it is, because a detour through double would lose digits
    // above 2^53. Other numbers may still be whole: 1e6 passes as 1000000, while 2.5 and -3 are
    // refused. The 1e18 bound keeps the cast inside 64 bits, as converting a double too large for
    // the type is undefined.
    std::uint64_t Count(const json& value, const std::string& key) const {
        if (value.is_number_unsigned()) return value.get<std::uint64_t>();
        const double v = Real(value, key);
        if (v < 0 || v != std::floor(v) || v > 1e18) Fail(key, "must be a whole number of 0 or more");
        return static_cast<std::uint64_t>(v);
    }

    // The bound of 1,000,000,000 lies below the 2,147,483,647 that a 32-bit int holds, so the cast
    // cannot overflow. Negative values were already refused by Count.
    int Int(const json& value, const std::string& key) const {
        const std::uint64_t v = Count(value, key);
        if (v > 1'000'000'000) Fail(key, "is far too large");
        return static_cast<int>(v);
    }

private:
    std::string file_;
};

// The parser's complaint without its tag, and with the text it last read,
// which can be a whole file's worth of an unclosed string, cut short.
std::string ParserMessage(const json::exception& e) {
    std::string message = e.what();
    // The library opens its messages with a tag such as [json.exception.parse_error.101]; only the
    // text after "] " is kept. This has to precede the searches below, whose positions refer to
    // the shortened message.
    if (const std::size_t tag = message.find("] "); message.starts_with("[json.exception.") && tag != std::string::npos) {
        message.erase(0, tag + 2);
    }
    const std::string lastRead = "; last read: '";
    const std::size_t start = message.find(lastRead);
    if (start == std::string::npos) return message;
    const std::size_t token = start + lastRead.size();
    // Searched from the back, because the text last read may itself contain these words. Without a
    // match after the token's start, the token runs up to the message's final character, its
    // closing quote.
    std::size_t end = message.rfind("'; expected ");
    if (end == std::string::npos || end < token) end = message.size() - 1;
    return message.substr(0, token - 1) + Quoted(message.substr(token, end - token)) + message.substr(end + 1);
}

// Whether the version `a` ("1.10.2") comes after `b`, part by part.
bool NewerVersion(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    for (;;) {
        // A part that is missing counts as 0, so "1.1" and "1.1.0" are equal. Parts compare as
        // numbers: for "1.10.2" against "1.9" the second round finds 10 > 9 and answers true,
        // where comparing text would not.
        long p = 0, q = 0;
        const bool more = static_cast<bool>(x >> p), moreOfB = static_cast<bool>(y >> q);
        if (!more && !moreOfB) return false;
        if (p != q) return p > q;
        x.ignore(1);
        y.ignore(1);
    }
}

}  // namespace

std::string ResultJson(const SweepResult& result) {
    json points = json::array();
    for (const PointResult& point : result.Points) {
        json p = PointJson(point, result.Settings);
        if (const SectorPoint* sector = SectorsAt(result, point.SnrDb)) p["sectors"] = SectorJson(*sector);
        points.push_back(std::move(p));
    }
    const DataCode code = result.Settings.Engine.Code;
    // ReadRunConfig depends on these names: it checks "program", compares "version", takes
    // "settings" and skips "results" while parsing. Renaming one here means renaming it there, and
    // files already written keep the old name.
    const json document = {
        {"program", "pr4ber"},
        {"version", ProgramVersion()},
        {"settings", SettingsJson(result.Settings)},
        {"threads_used", result.Threads},
        {"processes", result.Processes},
        {"complete", !result.Interrupted},
        {"data_code",
         {{"name", DataCodeName(code)}, {"rate", DataCodeRate(code)}, {"rate_loss_db", DataCodeRateLossDb(code)}}},
        {"results", points},
    };
    return document.dump(2) + "\n";
}

std::string SettingsJsonText(const RunSettings& settings) { return SettingsJson(settings).dump(); }

// Starts from default RunSettings and overwrites what the file names, apart from the front end
// noted below. The text is read whole, parsed under `check`, tested for its origin and then taken
// key by key. The first fault throws, so half-read settings are never returned.
RunSettings ReadRunConfig(const std::string& path, std::string* warning) {
    const std::string file = "--config " + Excerpt(path);
    const std::string text = ReadInputFile(file, path);
    json document;
    // The keys seen in each object open at the moment, by its depth.
    std::vector<std::set<std::string>> keys;
    // The top-level key being read, and the values kept so far.
    std::string top;
    std::size_t kept = 0;
    // The parser calls this at each event, and the return value says whether to keep the item. The
    // depth is the number of containers already open, so the outermost object starts at depth 0
    // and its keys arrive at depth 1.
    const json::parser_callback_t check = [&](int depth, json::parse_event_t event, json& parsed) {
        // Settings are a few levels deep; a file nested far deeper is no
        // settings file, and would take the parser's stack with it.
        if (depth > MaxConfigDepth) {
            throw UsageError(file + ": nested deeper than " + std::to_string(MaxConfigDepth) +
                             " levels, which no settings file is");
        }
        // By depth, not by the object's end: the parser reports no end of an
        // object that it leaves out (a results file's results).
        if (event == json::parse_event_t::object_start) {
            // Slot `depth` takes the keys of the object now opening. Shrinking drops the sets of
            // deeper objects already finished, and clearing removes those of an earlier sibling:
            // in [{"a":1},{"a":2}] the second "a" is no repeat.
            keys.resize(static_cast<std::size_t>(depth) + 1);
            keys[static_cast<std::size_t>(depth)].clear();
        }
        if (event == json::parse_event_t::key) {
            const std::string key = parsed.get<std::string>();
            if (depth == 1) top = key;
            // A results file's results are not read back: left out as they
            // are parsed (the parser keeps nothing below a key refused here),
            // so that a long run's file costs no memory.
            if (top == "results" && depth > 1) return true;
            // A key at depth d belongs to the object that started at d - 1, hence the index. The
            // insert reports false when the key was there already. The top-level "results" key
            // still gets this far, so giving it twice is refused too.
            if (depth >= 1 && !keys[static_cast<std::size_t>(depth) - 1].insert(key).second) {
                // The parser would keep one of the two silently.
                throw UsageError(file + ": the setting " + Quoted(key) + " is given twice");
            }
        }
        // False is returned for the "results" key alone. When that key is the last one, the outer
        // object's end also arrives with `top` still at "results", and false there would discard
        // the whole document. Returning here also keeps the results out of the count below.
        if (top == "results") return !(event == json::parse_event_t::key && depth == 1);
        // Only plain values raise this event, not objects or lists. The limit itself is still
        // accepted: it is the value after the 100,000th that throws.
        if (event == json::parse_event_t::value && ++kept > MaxConfigValues) {
            // More than any settings hold: a file this size would only be
            // parsed into memory to be refused.
            throw UsageError(file + ": holds more than " + std::to_string(MaxConfigValues) +
                             " values besides its results, which no settings file does");
        }
        return true;
    };
    try {
        document = json::parse(text, check);
    } catch (const json::exception& e) {
        throw UsageError(file + ": not valid JSON (" + ParserMessage(e) + ")");
    }
    const ConfigReader r(Excerpt(path));
    if (!document.is_object()) r.Fail("the file", "must hold a JSON object");
    // A file without "program" passes as hand-written. A value that is no string also compares
    // unequal, and dump can render any type for the message.
    if (document.contains("program") && document["program"] != "pr4ber") {
        throw UsageError(file + ": written by " + Quoted(document["program"].dump()) +
                         ", not by pr4ber; its settings mean something else");
    }
    if (document.contains("version")) {
        const json& version = document["version"];
        if (!version.is_string()) r.Fail("version", "must be a version such as \"1.1.0\"");
        // A newer file is read whether or not the caller asked for the warning, but a setting this
        // version does not know is still refused by CheckKeys below.
        if (NewerVersion(version.get<std::string>(), ProgramVersion()) && warning) {
            *warning = file + " was written by pr4ber " + Excerpt(version.get<std::string>()) + ", newer than this " +
                       ProgramVersion() + "; its settings are read as this version knows them";
        }
    }
    // Without "settings" the document itself is taken as the settings, and a "program" or
    // "version" beside them then counts as an unknown key. As `s` is const, [] on a missing key
    // would be undefined rather than insert one; hence the contains before each lookup.
    const json& s = document.contains("settings") ? document["settings"] : document;
    const std::string prefix = document.contains("settings") ? "settings." : "";
    r.CheckKeys(s, prefix.empty() ? "" : "settings",
                {"snr_db", "detectors", "viterbi_delay", "errors", "max_bits", "max_time", "seed", "threads",
                 "batch_blocks", "stop_at_zero", "dc_offset", "wander", "asperity", "phase", "method", "precision",
                 "channel", "target", "code", "sector", "predictor_order"});

    RunSettings settings;
    EngineSettings& e = settings.Engine;
    FaultSettings& f = e.Faults;
    const auto key = [&](const char* name) { return prefix + name; };
    if (s.contains("snr_db")) {
        const json& list = s["snr_db"];
        if (!list.is_array()) r.Fail(key("snr_db"), "must be a list of numbers");
        settings.SnrDb.clear();
        for (const json& v : list) settings.SnrDb.push_back(r.Real(v, key("snr_db")));
        // The sort has to come first because unique removes only equal neighbours: 12, 10, 12
        // becomes 10, 12, 12 and then 10, 12.
        std::sort(settings.SnrDb.begin(), settings.SnrDb.end());
        settings.SnrDb.erase(std::unique(settings.SnrDb.begin(), settings.SnrDb.end()), settings.SnrDb.end());
    }
    if (s.contains("detectors")) {
        const json& list = s["detectors"];
        if (!list.is_array()) r.Fail(key("detectors"), "must be a list of names");
        // The file's list replaces the default choice rather than adding to it. Order and repeats
        // do not matter, since each name just sets its flag; an empty list leaves no flag set.
        e.Detectors = {};
        for (const json& v : list) {
            const auto kind = std::find_if(std::begin(AllDetectors), std::end(AllDetectors), [&](DetectorKind k) {
                // The type is tested first because get on a value that is no string throws the
                // library's own exception, and this runs outside the try above.
                return v.is_string() && DetectorName(k) == v.get<std::string>();
            });
            if (kind == std::end(AllDetectors)) {
                r.Fail(key("detectors"), "unknown detector " + Quoted(v.dump()) + " (choose from sliding, threshold, viterbi, npml, ddnpml)");
            }
            e.Detectors[static_cast<int>(*kind)] = true;
        }
    }
    if (s.contains("viterbi_delay")) e.ViterbiDelay = r.Int(s["viterbi_delay"], key("viterbi_delay"));
    if (s.contains("predictor_order")) e.PredictorOrder = r.Int(s["predictor_order"], key("predictor_order"));
    if (s.contains("errors")) e.TargetErrors = r.Count(s["errors"], key("errors"));
    if (s.contains("max_bits")) e.MaxBits = r.Count(s["max_bits"], key("max_bits"));
    if (s.contains("max_time")) e.MaxSeconds = r.Real(s["max_time"], key("max_time"));
    if (s.contains("seed")) {
        const std::uint64_t seed = r.Count(s["seed"], key("seed"));
        // The bound is the largest 32-bit value; without the test 4294967296 would silently become
        // seed 0.
        if (seed > 0xffff'ffffu) r.Fail(key("seed"), "must lie between 0 and 4294967295");
        e.Seed = static_cast<std::uint32_t>(seed);
    }
    if (s.contains("threads")) e.Threads = r.Int(s["threads"], key("threads"));
    if (s.contains("batch_blocks")) e.MaxBatchBlocks = r.Int(s["batch_blocks"], key("batch_blocks"));
    if (s.contains("stop_at_zero")) {
        if (!s["stop_at_zero"].is_boolean()) r.Fail(key("stop_at_zero"), "must be true or false");
        settings.StopAtZero = s["stop_at_zero"].get<bool>();
    }
    if (s.contains("dc_offset")) f.DcOffset = r.Real(s["dc_offset"], key("dc_offset"));
    if (s.contains("wander")) {
        const json& w = s["wander"];
        r.CheckKeys(w, key("wander"), {"amplitude", "period"});
        if (w.contains("amplitude")) f.WanderAmplitude = r.Real(w["amplitude"], key("wander.amplitude"));
        if (w.contains("period")) f.WanderPeriod = r.Real(w["period"], key("wander.period"));
    }
    if (s.contains("asperity")) {
        const json& a = s["asperity"];
        r.CheckKeys(a, key("asperity"), {"amplitude", "tau", "spacing"});
        if (a.contains("amplitude")) f.AsperityAmplitude = r.Real(a["amplitude"], key("asperity.amplitude"));
        if (a.contains("tau")) f.AsperityTau = r.Real(a["tau"], key("asperity.tau"));
        if (a.contains("spacing")) f.AsperitySpacing = r.Real(a["spacing"], key("asperity.spacing"));
    }
    if (s.contains("phase")) f.SamplingPhase = r.Real(s["phase"], key("phase"));
    if (s.contains("method")) {
        const json& m = s["method"];
        const std::optional<SamplingMethod> method = m.is_string() ? ParseMethod(m.get<std::string>()) : std::nullopt;
        if (!method) r.Fail(key("method"), "must be one of " + std::string(MethodChoices));
        e.Method = *method;
    }
    if (s.contains("precision")) e.Precision = r.Real(s["precision"], key("precision"));
    if (s.contains("channel")) {
        const json& c = s["channel"];
        r.CheckKeys(c, key("channel"), {"model", "density", "equaliser_taps", "jitter", "front_end"});
        ReadChannel& channel = e.Channel;
        if (c.contains("model")) {
            const json& model = c["model"];
            // Comparing JSON with a text is false for a value of another type, so a number here
            // falls through to the refusal without a check of its own.
            if (model == "ideal") {
                channel.Model = ChannelModel::Ideal;
            } else if (model == "lorentzian") {
                channel.Model = ChannelModel::Lorentzian;
            } else {
                r.Fail(key("channel.model"), "unknown channel " + Quoted(model.dump()) + " (choose from ideal, lorentzian)");
            }
        }
        if (c.contains("density")) channel.Density = r.Real(c["density"], key("channel.density"));
        if (c.contains("equaliser_taps")) {
            channel.EqualiserTaps = r.Int(c["equaliser_taps"], key("channel.equaliser_taps"));
        }
        if (c.contains("jitter")) channel.Jitter = r.Real(c["jitter"], key("channel.jitter"));
        // A file from before the front end sampled the readback unfiltered:
        // without the field it measures that channel again, count for count.
        channel.Filter = FrontEnd{FrontEndKind::None};
        if (c.contains("front_end")) {
            const json& f = c["front_end"];
            // This first text serves a value that is no string; otherwise ParseFrontEnd is handed
            // `why` for a reason of its own. Within this block `f` is the front end's value and
            // hides the fault settings.
            std::string why = "must be a string";
            const std::optional<FrontEnd> frontEnd = f.is_string() ? ParseFrontEnd(f.get<std::string>(), &why) : std::nullopt;
            if (!frontEnd) r.Fail(key("channel.front_end"), why + " (choose from " + FrontEndChoices + ")");
            channel.Filter = *frontEnd;
        }
    }
    // A file from before the targets measured PR4, as this default does. The
    // taps are written for the reader; a designed target's come from the
    // design again.
    if (s.contains("target")) {
        const json& t = s["target"];
        if (!t.is_object()) r.Fail(key("target"), "must be an object with a name");
        // "taps" is let through because SettingsJson writes it, but only the name is used below:
        // changing the taps alone in a file changes nothing.
        r.CheckKeys(t, key("target"), {"name", "taps"});
        if (t.contains("name")) {
            const json& name = t["name"];
            const std::optional<Target> target =
                name.is_string() ? ParseTarget(name.get<std::string>()) : std::nullopt;
            if (!target) {
                r.Fail(key("target.name"), "unknown target " + Quoted(name.dump()) +
                                               " (choose from pr4, epr4, e2pr4, gpr:3 to gpr:6)");
            }
            e.PrTarget = *target;
        }
    }
    if (s.contains("code")) {
        const json& c = s["code"];
        const std::optional<DataCode> code = c.is_string() ? DataCodeNamed(c.get<std::string>()) : std::nullopt;
        // A value that is no string and a name that is not known both arrive here as an empty
        // optional. Fail does not return, so the dereference below is reached only with a code
        // found; method, front end and target above work the same way.
        if (!code) r.Fail(key("code"), "must be one of " + std::string(CodeChoices));
        e.Code = *code;
    }
    if (s.contains("sector")) {
        const json& c = s["sector"];
        r.CheckKeys(c, key("sector"), {"ecc_t", "max_sectors"});
        if (c.contains("ecc_t")) settings.Sector.T = r.Int(c["ecc_t"], key("sector.ecc_t"));
        if (c.contains("max_sectors")) settings.Sector.MaxSectors = r.Count(c["max_sectors"], key("sector.max_sectors"));
    }
    return settings;
}
