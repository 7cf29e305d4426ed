// pr4ber end to end: the real program, started as a person or a script
// starts it, with its files in a fresh folder.
#include "tests/support/child_process.h"
#include "tests/support/pr4ber_output.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using nlohmann::json;
using namespace pr4ber_output;

namespace {

class Pr4ber : public ScratchFolderTest {
protected:
    static child_process::Outcome Run(const std::vector<std::string>& args,
                                      const child_process::Options& options = {}) {
        return child_process::Run(PR4BER_PROGRAM, args, options);
    }
};

double Q(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

// The last chunk of every whole PNG file.
const std::string PngEnd("IEND\xae\x42\x60\x82", 8);

std::string Fixed2(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// ---------------------------------------------------------------------------
// Bad arguments: one line on stderr naming the option, short enough to read
// whatever the input, exit code 2, nothing run and no file written; never a
// wait.

struct BadArguments {
    const char* name;
    std::vector<std::string> args;  // "{dir}" stands for the test's folder
    const char* named;              // what the error line must mention
};

class Pr4berBadArguments : public Pr4ber, public testing::WithParamInterface<BadArguments> {};

TEST_P(Pr4berBadArguments, FailWithOneLineNamingTheOptionAndWriteNothing) {
    std::ofstream(Path("unknown-key.json")) << R"({"settings": {"max_bitz": 5}})";
    std::ofstream(Path("broken.json")) << R"({"settings": )";
    // A string that never closes: the parser's message would quote all of it.
    std::ofstream(Path("unclosed.json")) << R"({"settings": {"seed": ")" << std::string(1 << 20, '7');
    // A named pipe that nobody writes to.
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    // Settings, and the same file by a second name.
    std::ofstream(Path("good.json")) << R"({"seed": 5})";
    ASSERT_EQ(::link(Path("good.json").c_str(), Path("hard.json").c_str()), 0);
    // A link that leads to itself.
    ASSERT_EQ(::symlink("loop", Path("loop").c_str()), 0);
    // Nested 100,000 deep, 200 KB.
    std::ofstream(Path("deep.json")) << R"({"settings": )" << std::string(100000, '[') << std::string(100000, ']') << "}";
    // What the command line refuses, for a parameter the run does not use.
    std::ofstream(Path("density.json")) << R"({"channel": {"model": "ideal", "density": -1e308}})";
    std::ofstream(Path("taps.json")) << R"({"channel": {"equaliser_taps": 64}})";
    std::ofstream(Path("period.json")) << R"({"wander": {"amplitude": 0, "period": -5}})";
    std::ofstream(Path("twice.json")) << R"({"settings": {"seed": 1, "max_bits": 1e4, "seed": 2}})";
    std::ofstream(Path("foreign.json")) << R"({"program": "notpr4ber", "settings": {"seed": 1}})";
    const std::vector<std::string> before = Files();

    std::vector<std::string> args{"--csv", Path("out.csv"), "--plot", Path("out.png")};
    for (std::string arg : GetParam().args) {
        if (const auto at = arg.find("{dir}"); at != std::string::npos) arg.replace(at, 5, dir_.string());
        if (arg == "{program}") arg = PR4BER_PROGRAM;
        args.push_back(arg);
    }
    child_process::Options options;
    options.TimeoutSeconds = 60;
    const child_process::Outcome run = Run(args, options);

    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_LT(run.Err.size(), 300u) << run.Err;
    EXPECT_NE(run.Err.find(GetParam().named), std::string::npos) << run.Err;
    EXPECT_EQ(Files(), before);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Pr4berBadArguments, testing::Values(
    BadArguments{"SnrNotANumber", {"--snr", "14,abc"}, "--snr"},
    BadArguments{"SnrNaN", {"--snr", "nan"}, "--snr"},
    BadArguments{"SnrOutOfRange", {"--snr", "70"}, "--snr"},
    BadArguments{"SnrZeroStep", {"--snr", "14:24:0"}, "--snr"},
    BadArguments{"SnrRangeThatNeverEnds", {"--snr", "24:14:1"}, "--snr"},
    BadArguments{"SnrTooManyPoints", {"--snr", "0:60:0.01"}, "--snr"},
    BadArguments{"UnknownDetector", {"--detectors", "sliding,vitterbi"}, "--detectors"},
    BadArguments{"ViterbiDelayTooLong", {"--viterbi-delay", "128"}, "--viterbi-delay"},
    BadArguments{"ErrorsNotWhole", {"--errors", "2.5"}, "--errors"},
    BadArguments{"MaxBitsBeyondSense", {"--max-bits", "1e16"}, "--max-bits"},
    BadArguments{"MaxTimeNegative", {"--max-time", "-1"}, "--max-time"},
    BadArguments{"SeedTooLarge", {"--seed", "4294967296"}, "--seed"},
    BadArguments{"ThreadsBeyondSense", {"--threads", "5000"}, "--threads"},
    BadArguments{"DcOffsetInfinite", {"--dc-offset", "inf"}, "--dc-offset"},
    BadArguments{"WanderWithoutPeriod", {"--wander", "10"}, "--wander"},
    BadArguments{"WanderPeriodZero", {"--wander", "10,0"}, "--wander"},
    BadArguments{"AsperityTauZero", {"--asperity", "10,0,100"}, "--asperity"},
    BadArguments{"AsperitySpacingBelowOneBit", {"--asperity", "10,5,0.5"}, "--asperity"},
    BadArguments{"PhaseBeyondHalfABit", {"--phase", "0.6"}, "--phase"},
    BadArguments{"UnknownChannel", {"--channel", "gaussian"}, "--channel"},
    BadArguments{"DensityTooLow", {"--channel", "lorentzian", "--density", "0.4"}, "--density"},
    BadArguments{"DensityTooHigh", {"--channel", "lorentzian", "--density", "4.5"}, "--density"},
    BadArguments{"DensityOnTheIdealChannel", {"--density", "2"}, "--density"},
    BadArguments{"NoEqualiserTaps", {"--channel", "lorentzian", "--equaliser-taps", "0"}, "--equaliser-taps"},
    BadArguments{"TooManyEqualiserTaps", {"--channel", "lorentzian", "--equaliser-taps", "64"}, "--equaliser-taps"},
    BadArguments{"JitterNegative", {"--channel", "lorentzian", "--jitter", "-0.01"}, "--jitter"},
    BadArguments{"JitterBeyondHalfABit", {"--channel", "lorentzian", "--jitter", "0.6"}, "--jitter"},
    BadArguments{"JitterOnTheIdealChannel", {"--jitter", "0.1"}, "--jitter"},
    BadArguments{"UnknownFrontEnd", {"--channel", "lorentzian", "--front-end", "bessel:4:0.45"}, "--front-end"},
    BadArguments{"ButterworthWithoutCutoff", {"--channel", "lorentzian", "--front-end", "butterworth:4"}, "--front-end"},
    BadArguments{"ButterworthOfOrderZero", {"--channel", "lorentzian", "--front-end", "butterworth:0:0.45"},
                 "--front-end"},
    BadArguments{"ButterworthOfAFractionalOrder", {"--channel", "lorentzian", "--front-end", "butterworth:2.5:0.45"},
                 "--front-end"},
    BadArguments{"ButterworthCutoffBeyondTheBitRate", {"--channel", "lorentzian", "--front-end", "butterworth:4:1.5"},
                 "--front-end"},
    BadArguments{"ButterworthCutoffNaN", {"--channel", "lorentzian", "--front-end", "butterworth:4:nan"}, "--front-end"},
    BadArguments{"FrontEndOnTheIdealChannel", {"--front-end", "none"}, "--front-end"},
    BadArguments{"JsonIntoAMissingFolder", {"--json", "{dir}/missing/run.json"}, "--json"},
    BadArguments{"JsonOntoAFolder", {"--json", "{dir}"}, "--json"},
    BadArguments{"JsonOntoTheCsv", {"--json", "{dir}/out.csv"}, "--json"},
    BadArguments{"PlotTooSmall", {"--plot-size", "50x480"}, "--plot-size"},
    BadArguments{"EventsPlotOfUnknownKind", {"--events-plot", "{dir}/why.gif"}, "--events-plot"},
    BadArguments{"EventsPlotOntoThePlot", {"--events-plot", "{dir}/out.png"}, "--events-plot"},
    BadArguments{"EventsSnrNotAPoint", {"--snr", "14,16", "--events-plot", "{dir}/why.png", "--events-snr", "15"},
                 "--events-snr"},
    BadArguments{"EventsSnrNotANumber", {"--events-plot", "{dir}/why.png", "--events-snr", "loud"}, "--events-snr"},
    BadArguments{"EventsSnrWithoutEventsPlot", {"--events-snr", "16"}, "--events-snr"},
    BadArguments{"UnknownOption", {"--bogus"}, "--bogus"},
    BadArguments{"OptionWithoutValue", {"--errors"}, "--errors"},
    BadArguments{"UnexpectedArgumentAHundredThousandLong", {std::string(100000, 'x')}, "not expected"},
    BadArguments{"ConfigMissing", {"--config", "{dir}/none.json"}, "--config"},
    BadArguments{"ConfigWithUnknownKey", {"--config", "{dir}/unknown-key.json"}, "max_bitz"},
    BadArguments{"ConfigNotJson", {"--config", "{dir}/broken.json"}, "--config"},
    BadArguments{"ConfigIsAFolder", {"--config", "{dir}"}, "is a folder, not a file"},
    BadArguments{"ConfigIsANamedPipe", {"--config", "{dir}/pipe"}, "is a named pipe, not a file"},
    BadArguments{"ConfigWithAHugeUnclosedString", {"--config", "{dir}/unclosed.json"}, "not valid JSON"},
    BadArguments{"SnrAHundredThousandDigitsLong", {"--snr", std::string(100000, '9')}, "is too large"},
    BadArguments{"ProgressAndQuiet", {"--progress", "--quiet"}, "--progress"},
    BadArguments{"UnknownMethod", {"--method", "bridge-sampling"}, "--method"},
    BadArguments{"PrecisionZero", {"--precision", "0"}, "--precision"},
    BadArguments{"PrecisionOfAWhole", {"--method", "importance", "--precision", "1"}, "--precision"},
    BadArguments{"ErrorsUnderImportanceSampling", {"--method", "importance", "--errors", "50"}, "--errors"},
    BadArguments{"ErrorsUnderAuto", {"--method", "auto", "--errors", "50"}, "--errors"},
    BadArguments{"ErrorsAndPrecision", {"--errors", "50", "--precision", "0.1"}, "--precision"},
    BadArguments{"UnknownTarget", {"--target", "epr5"}, "--target"},
    BadArguments{"TargetWithTheSlidingWindow", {"--target", "epr4", "--detectors", "sliding,viterbi"}, "--detectors"},
    BadArguments{"TargetWithTheThreshold", {"--target", "e2pr4", "--detectors", "threshold"}, "--detectors"},
    BadArguments{"DesignedTargetOnTheIdealChannel", {"--target", "gpr:5"}, "--target"},
    BadArguments{"TargetDelayBeyondItsRange", {"--target", "e2pr4", "--viterbi-delay", "64"}, "--viterbi-delay"},
    BadArguments{"PredictorOrderZero", {"--detectors", "npml", "--predictor-order", "0"}, "--predictor-order"},
    BadArguments{"PredictorOrderBeyondFour", {"--detectors", "ddnpml", "--predictor-order", "5"}, "--predictor-order"},
    BadArguments{"NpmlDelayBeyondItsSurvivors", {"--detectors", "npml", "--viterbi-delay", "64"}, "--viterbi-delay"},
    BadArguments{"ImportanceWithNpml", {"--method", "importance", "--detectors", "viterbi,npml"}, "--method importance"},
    BadArguments{"AutoWithDdNpml", {"--method", "auto", "--detectors", "ddnpml"}, "--method auto"},
    BadArguments{"ImportanceWithWander", {"--method", "importance", "--wander", "10,3000"}, "--wander"},
    BadArguments{"ImportanceWithAsperities", {"--method", "auto", "--asperity", "40,20,20000"}, "--asperity"},
    BadArguments{"ImportanceWithSamplingPhase", {"--method", "importance", "--phase", "0.1"}, "--phase"},
    BadArguments{"ImportanceOfCodedDataOnTheLorentzianChannel",
                 {"--method", "importance", "--channel", "lorentzian", "--code", "rll89"}, "--channel lorentzian"},
    BadArguments{"ImportanceBeyondADouble", {"--method", "importance", "--snr", "20,40"}, "40 dB"},
    BadArguments{"UnknownCode", {"--code", "rll17"}, "--code"},
    BadArguments{"ImportanceOnCodedDataWithAShortDelay",
                 {"--method", "importance", "--code", "rll89", "--viterbi-delay", "8"}, "--viterbi-delay"},
    BadArguments{"EccTWithoutSector", {"--ecc-t", "5"}, "--ecc-t"},
    BadArguments{"EccTZero", {"--sector", "--ecc-t", "0"}, "--ecc-t"},
    BadArguments{"EccTBeyondTheCodeword", {"--sector", "--ecc-t", "102"}, "--ecc-t"},
    BadArguments{"SectorsWithoutViterbi", {"--sector", "--detectors", "threshold"}, "--sector"},
    BadArguments{"EventsPlotOfAnImportanceSampledPoint", {"--method", "auto", "--snr", "14,20", "--events-plot", "{dir}/why.png"}, "--events-plot"},
    // Outputs that would destroy what the run reads, or another output, by any name.
    BadArguments{"JsonOntoTheConfig", {"--config", "{dir}/good.json", "--json", "{dir}/good.json"}, "the same file as --config"},
    BadArguments{"JsonOntoAHardLinkOfTheConfig", {"--config", "{dir}/good.json", "--json", "{dir}/hard.json"},
                 "the same file as --config"},
    BadArguments{"JsonOntoTheProgram", {"--json", "{program}"}, "the same file as the running program"},
    BadArguments{"JsonOntoTheCsvByAnotherPath", {"--json", "{dir}/./out.csv"}, "the same file as --csv"},
    // Paths the system cannot take.
    BadArguments{"JsonPathLongerThanTheSystemAllows", {"--json", "{dir}/" + [] {
                     std::string deep;
                     for (int i = 0; i < 2100; ++i) deep += "d/";
                     return deep;
                 }() + "run.json"}, "file name too long"},
    BadArguments{"JsonNameLongerThanTheSystemAllows", {"--json", "{dir}/" + std::string(300, 'n') + ".json"},
                 "file name too long"},
    BadArguments{"JsonThroughALoopOfLinks", {"--json", "{dir}/loop"}, "too many levels of symbolic links"},
    BadArguments{"JsonInAFolderThatIsALoopOfLinks", {"--json", "{dir}/loop/run.json"}, "--json"},
    BadArguments{"JsonInAMissingFolderWithALongName", {"--json", "{dir}/missing/" + std::string(300, 'n') + ".json"},
                 "there is no folder"},
    BadArguments{"JsonIntoASystemFolder", {"--json", "/proc/version"}, "the folder /proc takes no new files"},
    BadArguments{"EventsPlotNamedByItsExtensionAlone", {"--events-plot", "{dir}/.png"}, "needs a name before .png"},
    // Numbers beyond a double say which way.
    BadArguments{"DcOffsetTooSmallToHold", {"--dc-offset", "1e-400"}, "too small"},
    BadArguments{"SnrTooSmallToHold", {"--snr", "1e-400"}, "too small"},
    BadArguments{"MaxTimeTooLargeToHold", {"--max-time", "1e400"}, "too large"},
    // A settings file meets the command line's rules, and is pr4ber's own.
    BadArguments{"ConfigNestedAHundredThousandDeep", {"--config", "{dir}/deep.json"}, "nested deeper"},
    BadArguments{"ConfigWithADensityOutOfRangeOnTheIdealChannel", {"--config", "{dir}/density.json"}, "--density"},
    BadArguments{"ConfigWithTooManyTapsOnTheIdealChannel", {"--config", "{dir}/taps.json"}, "--equaliser-taps"},
    BadArguments{"ConfigWithAWanderPeriodBelowOneBitWithoutWander", {"--config", "{dir}/period.json"}, "--wander"},
    BadArguments{"ConfigWithAKeyTwice", {"--config", "{dir}/twice.json"}, "'seed' is given twice"},
    BadArguments{"ConfigOfAnotherProgram", {"--config", "{dir}/foreign.json"}, "not by pr4ber"},
    BadArguments{"AsperityTauWithoutAsperity", {"--asperity", "0,-5,100"}, "--asperity"}),
    [](const testing::TestParamInfo<BadArguments>& info) { return std::string(info.param.name); });

// A plot with an unknown extension has its own case: the fixture's --plot is
// replaced, not added to.
TEST_F(Pr4ber, RefusesAPlotOfUnknownKind) {
    const child_process::Outcome run = Run({"--plot", Path("curves.gif")});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("--plot"), std::string::npos) << run.Err;
    EXPECT_TRUE(Files().empty());
}

// ---------------------------------------------------------------------------
// A short sweep: the table, the CSV and the JSON file tell the same counts,
// and the theory columns are the textbook formulas.

TEST_F(Pr4ber, ShortSweepWritesTheSameCountsToTableCsvAndJson) {
    const child_process::Outcome run =
        Run({"--snr", "14,16", "--max-bits", "3e5", "--threads", "2", "--seed", "11", "--csv", Path("run.csv"),
             "--json", Path("run.json"), "--plot", Path("run.png")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");  // not a terminal: no progress line
    EXPECT_NE(run.Out.find("seed 11"), std::string::npos) << run.Out;
    EXPECT_EQ(Files(), (std::vector<std::string>{"run.csv", "run.json", "run.png"}));

    const json document = json::parse(ReadFile(Path("run.json")));
    EXPECT_EQ(document["version"], PROJECT_VERSION);
    EXPECT_EQ(document["settings"]["seed"], 11);
    EXPECT_EQ(document["settings"]["snr_db"], json({14.0, 16.0}));
    EXPECT_EQ(document["complete"], true);
    const json& results = document["results"];
    ASSERT_EQ(results.size(), 2u);

    const std::vector<std::string> csv = Lines(ReadFile(Path("run.csv")));
    ASSERT_EQ(csv.size(), 1u + 2 * 3);
    EXPECT_EQ(csv[0].rfind("snr_db,sigma,detector,bits,errors,events,ber,ber_low,ber_high,theory,stop,incomplete", 0),
              0u);
    EXPECT_NE(csv[0].find(",channel,density,equaliser_taps,jitter,noise_enhancement_db,residual_isi,predicted,"
                          "predicted_low,predicted_high,target,target_taps,code,rate_loss_db,ecc_t,sectors,"
                          "sectors_failed,sectors_miscorrected,sfr,sfr_low,sfr_high,sfr_predicted,front_end,predictor_order,seconds"),
              std::string::npos);
    EXPECT_NE(run.Out.find("# channel: ideal PR4"), std::string::npos) << run.Out;
    const std::vector<std::vector<std::string>> table = TableRows(run.Out);
    ASSERT_EQ(table.size(), 2u) << run.Out;

    const char* detectors[] = {"sliding", "threshold", "viterbi"};
    for (int p = 0; p < 2; ++p) {
        const json& point = results[p];
        const double sigma = 100 * std::pow(10.0, -point["snr_db"].get<double>() / 20);
        EXPECT_NEAR(point["sigma"].get<double>(), sigma, 1e-9);
        EXPECT_EQ(point["complete"], true);
        const std::uint64_t bits = point["bits"];
        EXPECT_GT(bits, 0u);
        EXPECT_LE(bits, 300000u);
        EXPECT_EQ(table[p][0], p == 0 ? "14" : "16");
        EXPECT_EQ(table[p][2], std::to_string(bits));
        // The table's cells after the point's three: errors, BER, low, high
        // and, for the two detectors with a formula, the theory; for Viterbi
        // the rate predicted from its margins.
        std::size_t cell = 3;
        for (int d = 0; d < 3; ++d) {
            const json& det = point["detectors"][d];
            SCOPED_TRACE(std::string(detectors[d]) + " at point " + std::to_string(p));
            EXPECT_EQ(det["detector"], detectors[d]);
            const std::uint64_t errors = det["errors"];
            const double ber = det["ber"];
            EXPECT_DOUBLE_EQ(ber, static_cast<double>(errors) / static_cast<double>(bits));
            EXPECT_LE(det["ber_low"].get<double>(), ber);
            EXPECT_GE(det["ber_high"].get<double>(), ber);
            EXPECT_LE(det["events"].get<std::uint64_t>(), errors);
            std::optional<double> theory;
            if (d == 1) theory = 1.5 * Q(50 / sigma);
            // The union bound, and the paths left unmerged by the delay of 32 bits.
            if (d == 2) theory = 4 * Q(100 * std::numbers::sqrt2 / 2 / sigma) + std::pow(2.0, -16) * Q(50 / sigma);
            if (theory) {
                EXPECT_NEAR(det["theory"].get<double>(), *theory, 1e-12 * *theory);
            } else {
                EXPECT_TRUE(det["theory"].is_null());
            }

            const std::vector<std::string> row = Split(csv[1 + 3 * p + d], ',', false);
            ASSERT_EQ(row.size(), 37u) << csv[1 + 3 * p + d];
            EXPECT_EQ(row[22], "pr4");
            EXPECT_EQ(row[23], "1 0 -1");
            EXPECT_EQ(std::vector<std::string>(row.begin() + 13, row.begin() + 19),
                      (std::vector<std::string>{"ideal", "", "", "", "", ""}));
            EXPECT_EQ(std::stod(row[0]), point["snr_db"].get<double>());
            EXPECT_EQ(row[2], detectors[d]);
            EXPECT_EQ(row[3], std::to_string(bits));
            EXPECT_EQ(row[4], std::to_string(errors));
            EXPECT_EQ(row[5], std::to_string(det["events"].get<std::uint64_t>()));
            EXPECT_EQ(std::stod(row[6]), ber);
            EXPECT_EQ(std::stod(row[7]), det["ber_low"].get<double>());
            EXPECT_EQ(std::stod(row[8]), det["ber_high"].get<double>());
            if (theory) {
                EXPECT_EQ(std::stod(row[9]), det["theory"].get<double>());
            } else {
                EXPECT_EQ(row[9], "");
            }
            EXPECT_EQ(row[11], "0");
            EXPECT_EQ(row[12], "monte-carlo");
            if (d == 2) {
                const json& predicted = det["predicted"];
                ASSERT_TRUE(predicted.is_object()) << det.dump();
                EXPECT_EQ(std::stod(row[19]), predicted["ber"].get<double>());
                EXPECT_EQ(std::stod(row[20]), predicted["ber_low"].get<double>());
                EXPECT_EQ(std::stod(row[21]), predicted["ber_high"].get<double>());
                EXPECT_NEAR(std::stod(table[p][cell + 5]), predicted["ber"].get<double>(),
                            0.06 * predicted["ber"].get<double>());
            } else {
                EXPECT_FALSE(det.contains("predicted"));
                EXPECT_EQ(row[19] + row[20] + row[21], "");
            }

            EXPECT_EQ(table[p][cell], std::to_string(errors));
            EXPECT_NEAR(std::stod(table[p][cell + 1]), ber, 0.006 * ber);  // three digits
            EXPECT_NEAR(std::stod(table[p][cell + 2]), det["ber_low"].get<double>(), 0.06 * ber);
            EXPECT_NEAR(std::stod(table[p][cell + 3]), det["ber_high"].get<double>(), 0.06 * ber);
            if (theory) {
                EXPECT_NEAR(std::stod(table[p][cell + 4]), *theory, 0.06 * *theory);
            }
            cell += (theory ? 5 : 4) + (d == 2 ? 1 : 0);
        }
    }
}

// Each point's error events and margins in the JSON file, and one point's
// drawn by --events-plot at 1.5 times the plot's size.
TEST_F(Pr4ber, WritesEventsAndMarginsAndDrawsThemForOnePoint) {
    const child_process::Outcome run =
        Run({"--snr", "14,15", "--max-bits", "2e5", "--threads", "2", "--json", Path("run.json"), "--plot-size",
             "400x300", "--events-plot", Path("why.png"), "--events-snr", "14"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Files(), (std::vector<std::string>{"run.json", "why.png"}));
    // The size, from the PNG's header: width and height, big-endian, at 16.
    const std::string png = ReadFile(Path("why.png"));
    ASSERT_GT(png.size(), 24u);
    const auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(word(16), 600u);
    EXPECT_EQ(word(20), 450u);

    const json document = json::parse(ReadFile(Path("run.json")));
    for (const json& point : document["results"]) {
        const std::uint64_t bits = point["bits"];
        for (const json& det : point["detectors"]) {
            SCOPED_TRACE(det["detector"].get<std::string>() + " at " + point["snr_db"].dump() + " dB");
            const std::uint64_t errors = det["errors"], events = det["events"];
            ASSERT_GT(events, 0u);
            // The spectrum accounts for every event and every error.
            const json& e = det["error_events"];
            EXPECT_EQ(e["gap"], 16);
            std::uint64_t bySpan = 0, byErrors = 0, counted = 0;
            for (const json& pair : e["by_span"]) bySpan += pair[1].get<std::uint64_t>();
            for (const json& pair : e["by_errors"]) {
                byErrors += pair[1].get<std::uint64_t>();
                counted += pair[0].get<std::uint64_t>() * pair[1].get<std::uint64_t>();
            }
            EXPECT_EQ(bySpan, events);
            EXPECT_EQ(byErrors, events);
            EXPECT_EQ(counted, errors);
            std::uint64_t named = 0, previous = events;
            for (const json& pattern : e["patterns"]) {
                const std::string text = pattern["pattern"];
                EXPECT_TRUE(text.front() == '1' && text.back() == '1') << text;
                EXPECT_LE(pattern["events"].get<std::uint64_t>(), previous);  // most frequent first
                previous = pattern["events"];
                named += previous;
            }
            EXPECT_LE(named + e["events_without_pattern"].get<std::uint64_t>(), events);

            if (det["detector"] == "sliding") {
                EXPECT_FALSE(det.contains("margins"));
                continue;
            }
            const json& m = det["margins"];
            EXPECT_EQ(m["bits"], bits);
            if (det["detector"] == "threshold") {
                EXPECT_EQ(m["below_zero"], errors);
            }
            std::uint64_t sampled = 0, tail = 0, tailBelowZero = 0;
            for (const std::uint64_t n : m["sample"]) sampled += n;
            const json& tailCounts = m["tail"];
            for (std::size_t b = 0; b < tailCounts.size(); ++b) {
                tail += tailCounts[b].get<std::uint64_t>();
                // Bin b >= 1 begins at first_edge + (b - 1) width; 0 holds the margins below.
                if (b <= 100) tailBelowZero += tailCounts[b].get<std::uint64_t>();
            }
            EXPECT_EQ(m["sample"].size(), 402u);
            EXPECT_EQ(sampled, m["sampled_bits"]);
            EXPECT_EQ(m["sampled_bits"], (bits + 1023) / 1024);
            EXPECT_EQ(tailBelowZero, m["below_zero"]);
            EXPECT_GE(tail, tailBelowZero);
            const json& smallest = m["smallest"];
            ASSERT_EQ(smallest.size(), 100u);
            for (std::size_t i = 1; i < smallest.size(); ++i) {
                EXPECT_LE(smallest[i - 1]["margin"].get<double>(), smallest[i]["margin"].get<double>());
            }
            EXPECT_LT(smallest[0]["margin"].get<double>(), 0);
            EXPECT_LT(smallest[0]["offset"].get<std::uint64_t>(), 65536u);
        }
    }
}

// With a fault on, no formula holds: the theory is left empty everywhere.
TEST_F(Pr4ber, LeavesTheTheoryEmptyWithAFault) {
    const child_process::Outcome run = Run({"--snr", "16", "--max-bits", "1e5", "--threads", "1", "--dc-offset",
                                            "20", "--csv", Path("dc.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("faults: DC offset 20"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("| theory"), std::string::npos) << run.Out;
    const std::vector<std::string> csv = Lines(ReadFile(Path("dc.csv")));
    ASSERT_EQ(csv.size(), 4u);
    for (std::size_t i = 1; i < csv.size(); ++i) EXPECT_EQ(Split(csv[i], ',', false)[9], "") << csv[i];
}

// Another target on its ideal channel: its Viterbi detector alone, at its
// own delay, with the union bound beside it; the CSV and JSON carry its taps,
// and --config repeats it. A file written before there were targets measures
// PR4.
TEST_F(Pr4ber, MeasuresAnotherTargetAndWritesItsTaps) {
    const child_process::Outcome run = Run({"--target", "epr4", "--snr", "13", "--max-bits", "3e5", "--threads", "2",
                                            "--csv", Path("t.csv"), "--json", Path("t.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("# target: epr4, 1 + D - D^2 - D^3"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Viterbi decision delay 48 bits"), std::string::npos) << run.Out;
    const std::vector<std::string> csv = Lines(ReadFile(Path("t.csv")));
    ASSERT_EQ(csv.size(), 2u);
    const std::vector<std::string> cells = Split(csv[1], ',', false);
    EXPECT_EQ(cells[2], "viterbi");
    EXPECT_NE(cells[9], "");  // the union bound
    EXPECT_EQ(cells[22], "epr4");
    EXPECT_EQ(cells[23], "1 1 -1 -1");
    json saved = json::parse(ReadFile(Path("t.json")));
    EXPECT_EQ(saved["settings"]["target"]["name"], "epr4");
    EXPECT_EQ(saved["settings"]["target"]["taps"], json({1.0, 1.0, -1.0, -1.0}));

    const child_process::Outcome again = Run({"--config", Path("t.json"), "--quiet", "--json", Path("again.json")});
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    const json repeated = json::parse(ReadFile(Path("again.json")));
    EXPECT_EQ(repeated["results"][0]["detectors"][0]["errors"], saved["results"][0]["detectors"][0]["errors"]);

    saved["settings"].erase("target");
    std::ofstream(Path("old.json")) << saved.dump();
    const child_process::Outcome old =
        Run({"--config", Path("old.json"), "--detectors", "viterbi", "--viterbi-delay", "32", "--quiet", "--json",
             Path("old-again.json")});
    ASSERT_EQ(old.ExitCode, 0) << old.Err;
    EXPECT_EQ(json::parse(ReadFile(Path("old-again.json")))["settings"]["target"]["name"], "pr4");
}

// The noise-predictive detectors beside the Viterbi detector on the same
// samples: the table says what they predict with, the CSV gives their order,
// the JSON their predictors, and --config repeats their counts.
TEST_F(Pr4ber, MeasuresTheNoisePredictiveDetectorsAndWritesTheirPredictors) {
    const child_process::Outcome run =
        Run({"--channel", "lorentzian", "--density", "3", "--snr", "23", "--detectors", "viterbi,npml,ddnpml",
             "--predictor-order", "3", "--max-bits", "2e5", "--threads", "2", "--csv", Path("n.csv"), "--json",
             Path("n.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("# noise prediction: order 3"), std::string::npos) << run.Out;
    const std::vector<std::string> csv = Lines(ReadFile(Path("n.csv")));
    ASSERT_EQ(csv.size(), 4u);
    const char* names[] = {"viterbi", "npml", "ddnpml"};
    for (int d = 0; d < 3; ++d) {
        const std::vector<std::string> cells = Split(csv[1 + d], ',', false);
        ASSERT_EQ(cells.size(), 37u);
        EXPECT_EQ(cells[2], names[d]);
        EXPECT_EQ(cells[35], d == 0 ? "" : "3");
    }
    const json saved = json::parse(ReadFile(Path("n.json")));
    EXPECT_EQ(saved["settings"]["predictor_order"], 3);
    const json& detectors = saved["results"][0]["detectors"];
    EXPECT_FALSE(detectors[0].contains("predictor"));
    const json& plain = detectors[1]["predictor"];
    EXPECT_EQ(plain["order"], 3);
    EXPECT_EQ(plain["data_dependent"], false);
    ASSERT_EQ(plain["filters"].size(), 1u);
    EXPECT_EQ(plain["filters"][0]["taps"].size(), 3u);
    EXPECT_GE(plain["training_bits"].get<std::uint64_t>(), 262000u);
    const json& dd = detectors[2]["predictor"];
    ASSERT_EQ(dd["filters"].size(), 8u);
    EXPECT_EQ(dd["filters"][5]["pattern"], "101");
    EXPECT_TRUE(dd["filters"][5].contains("mean"));
    EXPECT_TRUE(detectors[1].contains("error_events"));

    const child_process::Outcome again = Run({"--config", Path("n.json"), "--threads", "1", "--quiet", "--json",
                                              Path("again.json")});
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    const json repeated = json::parse(ReadFile(Path("again.json")));
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(repeated["results"][0]["detectors"][d]["errors"], detectors[d]["errors"]) << names[d];
        EXPECT_GT(detectors[d]["errors"].get<std::uint64_t>(), 0u) << names[d];
    }
    EXPECT_EQ(repeated["results"][0]["detectors"][1]["predictor"], plain);
}

// Sectors under the run-length code: the table, the CSV and the JSON give
// the same sector counts, the code and its rate loss; failed and
// miscorrected sectors stand apart; --config repeats the sectors' counts.
TEST_F(Pr4ber, CountsSectorsUnderTheCodesAndRepeatsThemFromItsFile) {
    const child_process::Outcome run =
        Run({"--snr", "14", "--detectors", "viterbi", "--errors", "200", "--threads", "2", "--code", "rll89",
             "--sector", "--ecc-t", "2", "--sectors", "60", "--csv", Path("s.csv"), "--json", Path("s.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("rate loss 0.51 dB"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("sectors, t = 2"), std::string::npos) << run.Out;

    const json document = json::parse(ReadFile(Path("s.json")));
    EXPECT_EQ(document["settings"]["code"], "rll89");
    EXPECT_EQ(document["settings"]["sector"]["ecc_t"], 2);
    EXPECT_NEAR(document["data_code"]["rate_loss_db"].get<double>(), 0.5115, 1e-4);
    const json& sectors = document["results"][0]["sectors"];
    const std::uint64_t n = sectors["sectors"], failed = sectors["failed"], miscorrected = sectors["miscorrected"];
    // At 14 dB a sector holds a dozen error events: nearly every one is
    // beyond two symbols a codeword.
    EXPECT_EQ(n, 60u);
    EXPECT_GT(failed + miscorrected, 50u);
    EXPECT_GT(failed, 0u);
    EXPECT_EQ(sectors["written_bytes"], 4096 + 20);
    EXPECT_EQ(sectors["channel_bits"], 9 * (4096 + 20));
    EXPECT_GT(sectors["predicted"].get<double>(), 0.5);

    const std::vector<std::string> csv = Lines(ReadFile(Path("s.csv")));
    ASSERT_EQ(csv.size(), 2u);
    const std::vector<std::string> header = Split(csv[0], ',', false), row = Split(csv[1], ',', false);
    const auto cell = [&](const std::string& name) {
        return row[std::find(header.begin(), header.end(), name) - header.begin()];
    };
    EXPECT_EQ(cell("code"), "rll89");
    EXPECT_EQ(cell("ecc_t"), "2");
    EXPECT_EQ(cell("sectors"), "60");
    EXPECT_EQ(cell("sectors_failed"), std::to_string(failed));
    EXPECT_EQ(cell("sectors_miscorrected"), std::to_string(miscorrected));

    const child_process::Outcome again = Run({"--config", Path("s.json"), "--json", Path("again.json")});
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    const json repeated = json::parse(ReadFile(Path("again.json")));
    EXPECT_EQ(repeated["results"][0]["sectors"]["failed"], failed);
    EXPECT_EQ(repeated["results"][0]["sectors"]["miscorrected"], miscorrected);
}

// On the Lorentzian channel the table, the CSV and the JSON say so; the
// point's equaliser is in the JSON, and its figures follow from its taps; the
// Viterbi detector's theory is the continuous-time bound, computed here
// from the Lorentzian pulse; --config repeats the run's counts.
TEST_F(Pr4ber, OnTheLorentzianChannelReportsTheEqualiserAndTheContinuousTimeBound) {
    const child_process::Outcome run =
        Run({"--channel", "lorentzian", "--density", "2.5", "--equaliser-taps", "9", "--jitter", "0.02", "--snr",
             "20,24", "--max-bits", "2e5", "--threads", "2", "--csv", Path("l.csv"), "--json", Path("l.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("# channel: Lorentzian transitions at density 2.5 (PW50/T)"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("9-tap MMSE equaliser"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("transition jitter 0.02 T"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("ideal low-pass at half the bit rate"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Viterbi continuous-time matched-filter bound"), std::string::npos) << run.Out;

    // d^2 = the integral over all t of (h(t + 1/2) - h(t - 1/2))^2, h(t) =
    // 100 / (1 + (2t/D)^2), by the trapezoid rule; the tails beyond add
    // under 1e-6.
    const auto h = [](double t) { return 100 / (1 + (2 * t / 2.5) * (2 * t / 2.5)); };
    double distance = 0;
    constexpr double Step = 1.0 / 64;
    for (double t = -3000; t <= 3000; t += Step) distance += Step * (h(t + 0.5) - h(t - 0.5)) * (h(t + 0.5) - h(t - 0.5));
    distance = std::sqrt(distance);

    const json document = json::parse(ReadFile(Path("l.json")));
    EXPECT_EQ(document["settings"]["channel"],
              json({{"model", "lorentzian"},
                    {"density", 2.5},
                    {"equaliser_taps", 9},
                    {"jitter", 0.02},
                    {"front_end", "lowpass"}}));
    const std::vector<std::string> csv = Lines(ReadFile(Path("l.csv")));
    ASSERT_EQ(csv.size(), 1u + 2 * 3);
    const std::vector<std::vector<std::string>> table = TableRows(run.Out);
    ASSERT_EQ(table.size(), 2u) << run.Out;
    for (int p = 0; p < 2; ++p) {
        const json& point = document["results"][p];
        const json& eq = point["equaliser"];
        ASSERT_EQ(eq["taps"].size(), 9u);
        double energy = 0;
        for (const json& tap : eq["taps"]) energy += tap.get<double>() * tap.get<double>();
        const double enhancement = eq["noise_enhancement_db"];
        EXPECT_NEAR(enhancement, 10 * std::log10(energy), 1e-9);
        EXPECT_GT(eq["jitter_noise_rms"].get<double>(), 0);
        const double sigma = point["sigma"];
        const double bound = point["continuous_time_bound"];
        EXPECT_NEAR(bound, Q(distance / (2 * sigma)), 1e-3 * bound);
        EXPECT_EQ(point["detectors"][2]["theory"].get<double>(), bound);

        // The table shows the equaliser beside the point.
        EXPECT_EQ(table[p][3], Fixed2(enhancement)) << run.Out;
        for (int d = 0; d < 3; ++d) {
            const std::vector<std::string> row = Split(csv[1 + 3 * p + d], ',', false);
            ASSERT_EQ(row.size(), 37u) << csv[1 + 3 * p + d];
            EXPECT_EQ(row[22], "pr4");
            EXPECT_EQ(row[23], "1 0 -1");
            EXPECT_EQ(std::vector<std::string>(row.begin() + 13, row.begin() + 17),
                      (std::vector<std::string>{"lorentzian", "2.5", "9", "0.02"}));
            EXPECT_NEAR(std::stod(row[17]), enhancement, 1e-9);
            EXPECT_NEAR(std::stod(row[18]), eq["residual_isi_rms"].get<double>(), 1e-9);
            EXPECT_EQ(row[34], "lowpass");
        }
    }

    const child_process::Outcome again = Run({"--config", Path("l.json"), "--threads", "1", "--quiet", "--json",
                                              Path("again.json")});
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    const json repeat = json::parse(ReadFile(Path("again.json")));
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(repeat["results"][p]["detectors"], document["results"][p]["detectors"]) << p;
    }
}

// A file saved before the front end existed has no "front_end": it measures
// the readback sampled without a filter, as it did, count for count; a run
// without --front-end takes the low-pass, which counts otherwise.
TEST_F(Pr4ber, AFileWithoutTheFrontEndRepeatsTheUnfilteredCounts) {
    const std::vector<std::string> common = {"--channel", "lorentzian", "--density", "2", "--snr", "20", "--max-bits",
                                             "2e5", "--threads", "2", "--quiet", "--detectors", "threshold,viterbi"};
    std::vector<std::string> unfiltered = common;
    for (const char* a : {"--front-end", "none", "--json"}) unfiltered.push_back(a);
    unfiltered.push_back(Path("none.json"));
    ASSERT_EQ(Run(unfiltered).ExitCode, 0);
    json saved = json::parse(ReadFile(Path("none.json")));
    EXPECT_EQ(saved["settings"]["channel"]["front_end"], "none");
    saved["settings"]["channel"].erase("front_end");
    std::ofstream(Path("old.json")) << saved.dump();
    const child_process::Outcome old = Run({"--config", Path("old.json"), "--quiet", "--json", Path("old-again.json")});
    ASSERT_EQ(old.ExitCode, 0) << old.Err;
    const json repeated = json::parse(ReadFile(Path("old-again.json")));
    EXPECT_EQ(repeated["settings"]["channel"]["front_end"], "none");
    EXPECT_EQ(repeated["results"][0]["detectors"], saved["results"][0]["detectors"]);

    std::vector<std::string> lowPass = common;
    lowPass.push_back("--json");
    lowPass.push_back(Path("lowpass.json"));
    ASSERT_EQ(Run(lowPass).ExitCode, 0);
    const json filtered = json::parse(ReadFile(Path("lowpass.json")));
    EXPECT_EQ(filtered["settings"]["channel"]["front_end"], "lowpass");
    EXPECT_NE(filtered["results"][0]["detectors"][1]["errors"], saved["results"][0]["detectors"][1]["errors"]);
}

// Every core means every core the process may run on, as taskset (or a
// launcher) leaves them; the settings keep "every core".
TEST_F(Pr4ber, RunsOneThreadPerCoreItMayRunOn) {
    const child_process::Outcome run = child_process::Run(
        "/usr/bin/taskset", {"-c", "0", PR4BER_PROGRAM, "--snr", "14", "--max-bits", "1e5", "--json", Path("one.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find(" bits, no time limit; 1 thread\n"), std::string::npos) << run.Out;
    const json document = json::parse(ReadFile(Path("one.json")));
    EXPECT_EQ(document["threads_used"], 1);
    EXPECT_EQ(document["settings"]["threads"], 0);
}

// ---------------------------------------------------------------------------
// --config repeats a run from its JSON file, with the same counts, on any
// number of threads.

TEST_F(Pr4ber, ConfigRepeatsTheCountsOfTheRunThatWroteIt) {
    const child_process::Outcome first =
        Run({"--snr", "15:17:2", "--detectors", "viterbi,sliding", "--viterbi-delay", "20", "--errors", "40",
             "--max-bits", "4e5", "--seed", "99", "--threads", "2", "--batch-blocks", "2", "--wander", "15,3000",
             "--asperity", "40,20,20000", "--phase", "0.1", "--dc-offset", "5", "--quiet", "--json",
             Path("first.json")});
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    EXPECT_EQ(first.Out, "");  // --quiet
    const child_process::Outcome again =
        Run({"--config", Path("first.json"), "--threads", "1", "--quiet", "--json", Path("again.json")});
    ASSERT_EQ(again.ExitCode, 0) << again.Err;

    json a = json::parse(ReadFile(Path("first.json")));
    json b = json::parse(ReadFile(Path("again.json")));
    EXPECT_EQ(b["settings"]["threads"], 1);
    a["settings"].erase("threads");
    b["settings"].erase("threads");
    EXPECT_EQ(a["settings"], b["settings"]);
    ASSERT_EQ(a["results"].size(), 2u);
    ASSERT_EQ(b["results"].size(), 2u);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(a["results"][p]["bits"], b["results"][p]["bits"]);
        ASSERT_EQ(a["results"][p]["detectors"].size(), 2u);
        for (int d = 0; d < 2; ++d) {
            const json& x = a["results"][p]["detectors"][d];
            const json& y = b["results"][p]["detectors"][d];
            EXPECT_EQ(x["detector"], y["detector"]);
            EXPECT_EQ(x["errors"], y["errors"]);
            EXPECT_EQ(x["events"], y["events"]);
            // The events and margins too, on one thread as on two.
            EXPECT_EQ(x["error_events"], y["error_events"]);
            EXPECT_EQ(x.contains("margins"), x["detector"] == "viterbi");
            if (x.contains("margins")) {
                EXPECT_EQ(x["margins"], y["margins"]);
            }
        }
    }
    // The faults made a difference, so the repeat did use them.
    const child_process::Outcome clean = Run({"--snr", "15:17:2", "--detectors", "viterbi,sliding",
                                              "--viterbi-delay", "20", "--errors", "40", "--max-bits", "4e5",
                                              "--seed", "99", "--batch-blocks", "2", "--quiet", "--json",
                                              Path("clean.json")});
    ASSERT_EQ(clean.ExitCode, 0) << clean.Err;
    const json c = json::parse(ReadFile(Path("clean.json")));
    EXPECT_NE(c["results"][0]["detectors"], a["results"][0]["detectors"]);
}

// A pipe the shell hands over by a path is read as a file is: process
// substitution, and standard input.
TEST_F(Pr4ber, ReadsTheConfigFromAPipeTheShellGives) {
    std::ofstream(Path("seed.json")) << R"({"seed": 5, "snr_db": [14], "max_bits": 70000, "threads": 1})";
    const std::string pr4ber = std::string(PR4BER_PROGRAM) + " --quiet --csv ";
    for (const std::string& form : {"--config <(cat " + Path("seed.json") + ")",
                                    "--config /dev/stdin < " + Path("seed.json")}) {
        SCOPED_TRACE(form);
        std::filesystem::remove(Path("run.csv"));
        const child_process::Outcome run =
            child_process::Run("/bin/bash", {"-c", pr4ber + Path("run.csv") + " " + form});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::vector<std::string> csv = Lines(ReadFile(Path("run.csv")));
        ASSERT_EQ(csv.size(), 4u);
        EXPECT_EQ(Split(csv[1], ',', false)[3], "70000") << csv[1];
    }
}

// ---------------------------------------------------------------------------
// Importance sampling: each detector with its own bits, errors, interval and
// stop, the same in the table, the CSV and the JSON file; the same estimates
// again from --config, on another number of threads.

TEST_F(Pr4ber, ImportanceSamplingWritesItsEstimatesAndRepeatsThemFromItsFile) {
    // A bit limit of 32 blocks, the fewest at which the precision is looked at.
    const child_process::Outcome run =
        Run({"--snr", "16,22", "--method", "importance", "--precision", "0.2", "--max-bits", "2097152", "--threads",
             "2", "--csv", Path("is.csv"), "--json", Path("is.json"), "--plot", Path("is.png")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("by importance sampling\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("within +-20% of the rate"), std::string::npos) << run.Out;
    EXPECT_EQ(Files(), (std::vector<std::string>{"is.csv", "is.json", "is.png"}));

    const json document = json::parse(ReadFile(Path("is.json")));
    EXPECT_EQ(document["settings"]["method"], "importance");
    EXPECT_EQ(document["settings"]["precision"], 0.2);
    const std::vector<std::string> csv = Lines(ReadFile(Path("is.csv")));
    ASSERT_EQ(csv.size(), 1u + 2 * 3);
    const std::vector<std::vector<std::string>> table = TableRows(run.Out);
    ASSERT_EQ(table.size(), 2u) << run.Out;
    const char* detectors[] = {"sliding", "threshold", "viterbi"};
    for (int p = 0; p < 2; ++p) {
        const json& point = document["results"][p];
        const double sigma = point["sigma"];
        std::size_t cell = 2;  // the table's cells after SNR and sigma: by, bits, errors, BER, low, high, [theory], stop
        for (int d = 0; d < 3; ++d) {
            SCOPED_TRACE(std::string(detectors[d]) + " at point " + std::to_string(p));
            const json& det = point["detectors"][d];
            const bool weighted = d > 0;
            EXPECT_EQ(det["method"], weighted ? "importance" : "monte-carlo");
            const std::uint64_t bits = det["bits"];
            const double ber = det["ber"];
            EXPECT_LE(det["ber_low"].get<double>(), ber);
            EXPECT_GE(det["ber_high"].get<double>(), ber);
            if (weighted) {
                // Whole blocks, the precision reached, and the rate where theory has it.
                EXPECT_EQ(bits, det["blocks"].get<std::uint64_t>() * 65536);
                EXPECT_EQ(det["stop"], "precision");
                EXPECT_LE(det["ber_high"].get<double>() - det["ber_low"].get<double>(), 2 * 0.2 * ber);
                const double theory = d == 1 ? 1.5 * Q(50 / sigma)
                                             : 4 * Q(100 * std::numbers::sqrt2 / 2 / sigma) +
                                                   std::pow(2.0, -16) * Q(50 / sigma);
                EXPECT_NEAR(ber / theory, 1, 0.3);
            } else {
                EXPECT_EQ(bits, point["bits"].get<std::uint64_t>());
            }

            const std::vector<std::string> row = Split(csv[1 + 3 * p + d], ',', false);
            ASSERT_EQ(row.size(), 37u) << csv[1 + 3 * p + d];
            EXPECT_EQ(row[22], "pr4");
            EXPECT_EQ(row[23], "1 0 -1");
            EXPECT_EQ(row[2], detectors[d]);
            EXPECT_EQ(row[3], std::to_string(bits));
            EXPECT_EQ(row[4], std::to_string(det["errors"].get<std::uint64_t>()));
            EXPECT_EQ(std::stod(row[6]), ber);
            EXPECT_EQ(row[10], det["stop"]);
            EXPECT_EQ(row[12], det["method"]);

            EXPECT_EQ(table[p][cell], weighted ? "IS" : "MC");
            EXPECT_EQ(table[p][cell + 1], std::to_string(bits));
            EXPECT_NEAR(std::stod(table[p][cell + 3]), ber, 0.006 * ber);
            // The Viterbi detector's predicted rate comes from Monte Carlo's margins alone: none here.
            if (d == 2) {
                EXPECT_EQ(table[p][cell + 7], "-");
            }
            cell += d == 2 ? 9 : weighted ? 8 : 7;
            EXPECT_EQ(table[p][cell - 1], det["stop"]);
        }
    }

    const child_process::Outcome again =
        Run({"--config", Path("is.json"), "--threads", "1", "--quiet", "--json", Path("again.json")});
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    const json repeated = json::parse(ReadFile(Path("again.json")));
    for (int p = 0; p < 2; ++p) {
        for (int d = 0; d < 3; ++d) {
            const json& x = document["results"][p]["detectors"][d];
            const json& y = repeated["results"][p]["detectors"][d];
            EXPECT_EQ(x["ber"], y["ber"]) << p << " " << d;
            EXPECT_EQ(x["ber_high"], y["ber_high"]) << p << " " << d;
            EXPECT_EQ(x["bits"], y["bits"]) << p << " " << d;
        }
    }
}

// Auto counts where Monte Carlo reaches the precision within the bit limit
// and importance samples beyond.
TEST_F(Pr4ber, AutoCountsWhereItCanAndImportanceSamplesBeyond) {
    const child_process::Outcome run = Run({"--snr", "14,20", "--method", "auto", "--detectors", "viterbi",
                                            "--max-bits", "1e8", "--threads", "2", "--csv", Path("auto.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> csv = Lines(ReadFile(Path("auto.csv")));
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(Split(csv[1], ',', false)[12], "monte-carlo");
    EXPECT_EQ(Split(csv[2], ',', false)[12], "importance");
    const std::vector<std::vector<std::string>> table = TableRows(run.Out);
    ASSERT_EQ(table.size(), 2u) << run.Out;
    EXPECT_EQ(table[0][2], "MC");
    EXPECT_EQ(table[1][2], "IS");
}

// Behind the Lorentzian channel's equaliser, auto counts PR4's three
// detectors where they reach the precision and importance samples the
// Viterbi detector beyond; the fixed threshold keeps Monte Carlo there, so
// the point's row holds both methods, and the table's header says which
// detector took which. Another target's row names its equaliser too.
TEST_F(Pr4ber, AutoImportanceSamplesTheViterbiDetectorBehindTheEqualiser) {
    const child_process::Outcome run =
        Run({"--channel", "lorentzian", "--density", "3", "--snr", "22,32", "--method", "auto", "--max-bits", "262144",
             "--threads", "2", "--csv", Path("l.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("IS importance sampling beyond, for Viterbi\n"), std::string::npos) << run.Out;
    const std::vector<std::string> csv = Lines(ReadFile(Path("l.csv")));
    ASSERT_EQ(csv.size(), 7u);
    for (std::size_t i = 1; i < csv.size(); ++i) {
        const std::vector<std::string> cells = Split(csv[i], ',', false);
        const bool biased = cells[0] == "32" && cells[2] == "viterbi";
        EXPECT_EQ(cells[12], biased ? "importance" : "monte-carlo") << csv[i];
        EXPECT_EQ(cells[13], "lorentzian") << csv[i];
    }

    const child_process::Outcome target =
        Run({"--channel", "lorentzian", "--density", "3", "--target", "gpr:4", "--snr", "30", "--method",
             "importance", "--max-bits", "65536", "--threads", "2", "--csv", Path("g.csv")});
    ASSERT_EQ(target.ExitCode, 0) << target.Err;
    const std::vector<std::string> cells = Split(Lines(ReadFile(Path("g.csv")))[1], ',', false);
    EXPECT_EQ(cells[12], "importance");
    EXPECT_EQ(cells[22], "gpr:4");
    // The point's design, not the placeholder it starts from.
    EXPECT_EQ(Split(cells[23], ' ', false).size(), 4u) << cells[23];
    EXPECT_NE(cells[23], "1 0 -1 0");
    EXPECT_NE(cells[17], "") << "the equaliser's noise enhancement";
}

// ---------------------------------------------------------------------------
// The progress line: on a terminal's stderr only, never on stdout, never in
// a pipe, never with --quiet.

TEST_F(Pr4ber, DrawsProgressOnATerminalOnly) {
    const std::vector<std::string> longPoint{"--snr", "30", "--max-bits", "1e12", "--max-time", "1",
                                             "--threads", "1"};
    child_process::Options onTerminal;
    onTerminal.StderrTerminal = true;
    const child_process::Outcome terminal = Run(longPoint, onTerminal);
    ASSERT_EQ(terminal.ExitCode, 0) << terminal.Err;
    EXPECT_NE(terminal.Err.find("[1/1] 30 dB: "), std::string::npos) << terminal.Err;
    EXPECT_NE(terminal.Err.find("sliding 0/100, threshold 0/100, viterbi 0/100"), std::string::npos)
        << terminal.Err;
    EXPECT_NE(terminal.Err.find("Mb/s; left at most"), std::string::npos) << terminal.Err;
    EXPECT_EQ(terminal.Out.find("dB: "), std::string::npos);
    EXPECT_EQ(TableRows(terminal.Out).size(), 1u);

    const child_process::Outcome pipe = Run(longPoint);
    ASSERT_EQ(pipe.ExitCode, 0) << pipe.Err;
    EXPECT_EQ(pipe.Err, "");
    EXPECT_EQ(TableRows(pipe.Out).size(), 1u);

    std::vector<std::string> quiet = longPoint;
    quiet.push_back("--quiet");
    const child_process::Outcome silent = Run(quiet, onTerminal);
    ASSERT_EQ(silent.ExitCode, 0) << silent.Err;
    EXPECT_EQ(silent.Err, "");
    EXPECT_EQ(silent.Out, "");
}

// --progress draws it into a pipe too (mpirun hands its processes pipes),
// and leaves standard output as it was.
TEST_F(Pr4ber, DrawsProgressIntoAPipeWhenAsked) {
    const child_process::Outcome run =
        Run({"--snr", "30", "--max-bits", "1e12", "--max-time", "1", "--threads", "1", "--progress"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Err.find("\r[1/1] 30 dB: "), std::string::npos) << run.Err;
    EXPECT_TRUE(run.Err.ends_with("\r\033[K")) << run.Err;  // cleared before the row
    EXPECT_EQ(run.Out.find("dB: "), std::string::npos);
    EXPECT_EQ(TableRows(run.Out).size(), 1u);
}

// ---------------------------------------------------------------------------
// Ctrl-C during a long point, SIGTERM, or SIGHUP when the terminal closes:
// the point is kept, marked incomplete, every file is written, and the exit
// code is 128 and the signal's number.

class Pr4berStopSignals : public Pr4ber, public testing::WithParamInterface<int> {};

TEST_P(Pr4berStopSignals, EndThePointMarkItIncompleteAndWriteTheFiles) {
    child_process::Options options;
    options.StderrTerminal = true;
    options.Signal = GetParam();
    options.InterruptWhen = [](const std::string& out, const std::string& err) {
        // The first point's row is out and the second point shows progress.
        return TableRows(out).size() == 1 && err.find("[2/2] 30 dB: ") != std::string::npos;
    };
    const child_process::Outcome run =
        Run({"--snr", "14,30", "--max-bits", "1e12", "--threads", "1", "--csv", Path("cut.csv"), "--json",
             Path("cut.json"), "--plot", Path("cut.png")},
            options);
    ASSERT_TRUE(run.Interrupted);
    ASSERT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 128 + GetParam());

    const std::vector<std::vector<std::string>> table = TableRows(run.Out);
    ASSERT_EQ(table.size(), 2u) << run.Out;
    EXPECT_EQ(table[0].back(), "errors");
    EXPECT_NE(table[1].back().find("INCOMPLETE"), std::string::npos);
    EXPECT_EQ(Files(), (std::vector<std::string>{"cut.csv", "cut.json", "cut.png"}));

    ExpectSecondPointInterrupted(Path("cut.csv"), Path("cut.json"));
    const json document = json::parse(ReadFile(Path("cut.json")));
    EXPECT_EQ(document["results"][0]["complete"], true);
    EXPECT_EQ(document["results"][1]["complete"], false);
    EXPECT_TRUE(ReadFile(Path("cut.png")).ends_with(PngEnd));
}

INSTANTIATE_TEST_SUITE_P(Signals, Pr4berStopSignals, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "CtrlC" : sigabbrev_np(info.param));
                         });

// ---------------------------------------------------------------------------
// A full disk: a file that cannot be written whole is not written at all,
// the earlier file of that name stays as it was, the others are written, and
// the exit code says so. The disk fills at 8192 bytes (a limit on the size
// of the files pr4ber writes, which needs no mount): the CSV fits, the JSON
// and every kind of plot do not.

class Pr4berFullDisk : public Pr4ber, public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(Pr4berFullDisk, KeepsTheEarlierFileAndSaysWhy) {
    const std::string option = GetParam()[0], name = GetParam()[1];
    std::ofstream(Path(name)) << "the earlier file\n";
    child_process::Options options;
    options.FileSizeLimit = 8192;
    const child_process::Outcome run = Run({"--snr", "14:20:1", "--max-bits", "1e4", "--threads", "1", "--quiet",
                                            "--csv", Path("run.csv"), option, Path(name)},
                                           options);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "pr4ber: cannot write " + Path(name) + " (file too large)\n");
    EXPECT_EQ(ReadFile(Path(name)), "the earlier file\n");
    EXPECT_EQ(Lines(ReadFile(Path("run.csv"))).size(), 1u + 7 * 3);
    EXPECT_EQ(Files(), (std::vector<std::string>{name, "run.csv"}));  // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(Files, Pr4berFullDisk, testing::Values(
    std::vector<std::string>{"--plot", "curves.png"}, std::vector<std::string>{"--plot", "curves.svg"},
    std::vector<std::string>{"--plot", "curves.pdf"}, std::vector<std::string>{"--json", "curves.json"}),
    [](const testing::TestParamInfo<std::vector<std::string>>& info) {
        const std::string& name = info.param[1];
        return name.substr(name.find('.') + 1);
    });

// ---------------------------------------------------------------------------
// The table's reader gone (pr4ber ... | head -1): with files asked for, the
// run goes on for them without the table; without, it ends as a program
// ended by SIGPIPE does, at once.

TEST_F(Pr4ber, GoesOnForTheFilesWhenTheTablesReaderHasGone) {
    child_process::Options options;
    options.CloseStdout = true;
    const child_process::Outcome run = Run({"--snr", "14,16", "--max-bits", "1e5", "--threads", "1", "--csv",
                                            Path("run.csv"), "--json", Path("run.json"), "--plot", Path("run.png")},
                                           options);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "pr4ber: the table's reader has gone; measuring on for the files, without the table\n");
    EXPECT_EQ(Lines(ReadFile(Path("run.csv"))).size(), 1u + 2 * 3);
    const json document = json::parse(ReadFile(Path("run.json")));
    EXPECT_EQ(document["complete"], true);
    EXPECT_EQ(document["results"].size(), 2u);
    EXPECT_TRUE(ReadFile(Path("run.png")).ends_with(PngEnd));
    EXPECT_EQ(Files(), (std::vector<std::string>{"run.csv", "run.json", "run.png"}));
}

TEST_F(Pr4ber, EndsWhenTheTablesReaderHasGoneAndNoFileIsAsked) {
    child_process::Options options;
    options.CloseStdout = true;
    options.TimeoutSeconds = 60;
    const child_process::Outcome run = Run({"--snr", "14,30", "--max-bits", "1e12", "--threads", "1"}, options);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 128 + SIGPIPE);
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(Files().empty());
}


// ---------------------------------------------------------------------------
// Standard output: a reader gone with only --events-plot asked for still gets
// the plot; a full device is a failure, said as one, not a reader gone, and
// --help or --version that cannot be written is no success.

struct StandardOutput {
    const char* name;
    std::vector<std::string> args;  // "{dir}" stands for the test's folder
    bool full;                      // into /dev/full; else its pipe closed from the start
    int exitCode;
    const char* said;               // the one line on stderr
    const char* written;            // the file that must be written whole, or ""
};

class Pr4berStandardOutput : public Pr4ber, public testing::WithParamInterface<StandardOutput> {};

TEST_P(Pr4berStandardOutput, SaysWhatBecameOfTheTableAndKeepsTheFiles) {
    const StandardOutput& c = GetParam();
    std::vector<std::string> args;
    for (std::string arg : c.args) {
        if (const auto at = arg.find("{dir}"); at != std::string::npos) arg.replace(at, 5, dir_.string());
        args.push_back(arg);
    }
    child_process::Options options;
    options.TimeoutSeconds = 60;
    if (c.full) {
        options.StdoutPath = "/dev/full";
    } else {
        options.CloseStdout = true;
    }
    const child_process::Outcome run = Run(args, options);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, c.exitCode);
    EXPECT_EQ(run.Err, std::string("pr4ber: ") + c.said + "\n");
    if (*c.written) {
        const std::string file = ReadFile(Path(c.written));
        EXPECT_TRUE(std::string(c.written).ends_with(".png") ? file.ends_with(PngEnd) : Lines(file).size() == 1u + 2 * 3);
        EXPECT_EQ(Files(), std::vector<std::string>{c.written});
    } else {
        EXPECT_TRUE(Files().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Pr4berStandardOutput, testing::Values(
    StandardOutput{"EventsPlotWhenTheReaderHasGone",
                   {"--snr", "14,15", "--max-bits", "1e5", "--threads", "1", "--events-plot", "{dir}/why.png"}, false, 0,
                   "the table's reader has gone; measuring on for the files, without the table", "why.png"},
    StandardOutput{"TableIntoAFullDevice", {"--snr", "14,30", "--max-bits", "1e12", "--threads", "1"}, true, 1,
                   "cannot write the table to standard output (no space left on device)", ""},
    StandardOutput{"TableIntoAFullDeviceWithACsv",
                   {"--snr", "14,16", "--max-bits", "1e5", "--threads", "1", "--csv", "{dir}/run.csv"}, true, 1,
                   "cannot write the table to standard output (no space left on device); measuring on for the "
                   "files, without the table", "run.csv"},
    StandardOutput{"HelpIntoAFullDevice", {"--help"}, true, 1,
                   "cannot write to standard output (no space left on device)", ""},
    StandardOutput{"VersionIntoAFullDevice", {"--version"}, true, 1,
                   "cannot write to standard output (no space left on device)", ""}),
    [](const testing::TestParamInfo<StandardOutput>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// No rate in a file is worse than guessing: where a formula gives more than
// the chance level of 0.5 (at -10 dB the Viterbi union bound gives 1.6, its
// margins' tail 2.6), the cell is empty and the JSON file says why.

TEST_F(Pr4ber, LeavesOutFormulasThatGiveMoreThanTheChanceLevel) {
    const child_process::Outcome run = Run({"--snr", "-10,14", "--max-bits", "1e5", "--threads", "1", "--csv",
                                            Path("low.csv"), "--json", Path("low.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> csv = Lines(ReadFile(Path("low.csv")));
    ASSERT_EQ(csv.size(), 1u + 2 * 3);
    for (std::size_t i = 1; i < csv.size(); ++i) {
        const std::vector<std::string> row = Split(csv[i], ',', false);
        ASSERT_EQ(row.size(), 37u) << csv[i];
        // A counted rate's interval may reach 1; a formula stays at or below 0.5.
        for (const std::size_t cell : {6u, 7u, 8u}) EXPECT_LE(std::stod(row[cell]), 1) << csv[i];
        for (const std::size_t cell : {9u, 19u, 20u, 21u}) {
            if (!row[cell].empty()) {
                EXPECT_LE(std::stod(row[cell]), 0.5) << csv[i];
            }
        }
        // At 14 dB both formulas hold.
        if (row[0] == "14" && row[2] != "sliding") {
            EXPECT_NE(row[9], "") << csv[i];
        }
        if (row[0] == "14" && row[2] == "viterbi") {
            EXPECT_NE(row[19], "") << csv[i];
        }
    }
    const json document = json::parse(ReadFile(Path("low.json")));
    const json& low = document["results"][0]["detectors"];
    for (const int d : {1, 2}) {
        SCOPED_TRACE(low[d]["detector"].get<std::string>());
        EXPECT_TRUE(low[d]["theory"].is_null());
        EXPECT_NE(low[d]["theory_void"].get<std::string>().find("above the chance level"), std::string::npos);
    }
    EXPECT_TRUE(low[2]["predicted"].is_null());
    EXPECT_NE(low[2]["predicted_void"].get<std::string>().find("above the chance level"), std::string::npos);
    EXPECT_FALSE(document["results"][1]["detectors"][2].contains("theory_void"));
}

// ---------------------------------------------------------------------------
// --precision stops a Monte Carlo point only when the whole 95 % interval
// lies within +-FRACTION of the rate: the interval of a count leans upward,
// so its upper end is the one to watch.

class Pr4berPrecision : public Pr4ber, public testing::WithParamInterface<double> {};

TEST_P(Pr4berPrecision, StopsOnlyWithTheWholeIntervalWithin) {
    const double precision = GetParam();
    const child_process::Outcome run = Run({"--snr", "12,14,16", "--precision", std::to_string(precision), "--max-bits",
                                            "1e8", "--threads", "2", "--quiet", "--json", Path("p.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const json document = json::parse(ReadFile(Path("p.json")));
    int stopped = 0;
    for (const json& point : document["results"]) {
        ASSERT_EQ(point["stop"], "precision") << point.dump();
        ++stopped;
        for (const json& det : point["detectors"]) {
            SCOPED_TRACE(det["detector"].get<std::string>() + " at " + point["snr_db"].dump() + " dB");
            const double ber = det["ber"];
            EXPECT_LE(det["ber_high"].get<double>(), ber * (1 + precision) * (1 + 1e-12));
            EXPECT_GE(det["ber_low"].get<double>(), ber * (1 - precision) * (1 - 1e-12));
        }
    }
    EXPECT_EQ(stopped, 3);
}

INSTANTIATE_TEST_SUITE_P(Fractions, Pr4berPrecision, testing::Values(0.9, 0.5, 0.2),
                         [](const testing::TestParamInfo<double>& info) {
                             return "PlusMinus" + std::to_string(static_cast<int>(std::lround(100 * info.param))) +
                                    "Percent";
                         });

// ---------------------------------------------------------------------------
// Thermal asperities cost a block the same whatever their time constant:
// strikes that pile up by the million are summed, not replayed, and the run
// answers at once. A pile that dense is a steady offset of its mean,
// amplitude times tau over spacing, and the fixed threshold errs as it does
// under that offset.

struct Asperities {
    const char* name;
    const char* settings;  // AMPLITUDE,TAU,SPACING
};

class Pr4berAsperities : public Pr4ber, public testing::WithParamInterface<Asperities> {};

TEST_P(Pr4berAsperities, CostABlockTheSameWhateverTheTimeConstant) {
    child_process::Options options;
    options.TimeoutSeconds = 30;
    const child_process::Outcome run =
        Run({"--snr", "14", "--max-bits", "65536", "--threads", "1", "--asperity", GetParam().settings}, options);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(TableRows(run.Out).size(), 1u) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(Strikes, Pr4berAsperities, testing::Values(
    Asperities{"TauOfATrillionBits", "1000,1e12,1000"},
    Asperities{"AStrikeEveryBitForAMillionBits", "50,1e6,1"},
    Asperities{"AStrikeEveryBitForATrillionBits", "-0.001,1e12,1"}),
    [](const testing::TestParamInfo<Asperities>& info) { return std::string(info.param.name); });

TEST_F(Pr4ber, ADenseAsperityPileActsAsItsMeanOffset) {
    // 3e-4 units a strike, a strike a bit, 1e5 bits to decay: an offset of
    // 30 units, wandering by 0.07.
    const child_process::Outcome run = Run({"--snr", "14", "--max-bits", "262144", "--threads", "2", "--detectors",
                                            "threshold", "--asperity", "3e-4,1e5,1", "--json", Path("a.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const json point = json::parse(ReadFile(Path("a.json")))["results"][0];
    const double sigma = point["sigma"], d = 30;
    // Levels 0 (half the bits), +100 and -100, each plus the offset; the
    // threshold decides 1 beyond +-50.
    const double expected = 0.5 * (Q((50 - d) / sigma) + Q((50 + d) / sigma)) +
                            0.25 * (Q((50 + d) / sigma) - Q((150 + d) / sigma)) +
                            0.25 * (Q((50 - d) / sigma) - Q((150 - d) / sigma));
    const double ber = point["detectors"][0]["ber"];
    // Six standard errors of 262144 bits.
    EXPECT_NEAR(ber, expected, 6 * std::sqrt(expected * (1 - expected) / 262144)) << expected;
}

// ---------------------------------------------------------------------------
// A temporary file left by a run killed outright (kill -9) is in no later
// run's way, whatever its process number: the shell's own number, kept by
// exec, is the one a temporary name made of the process number would take.

TEST_F(Pr4ber, WritesPastTheTemporaryFileOfARunKilledOutright) {
    const std::string command = "touch " + Path(".run.tmp$$.csv") + " " + Path(".run.tmp$$.json") + "; exec " +
                                PR4BER_PROGRAM + " --snr 14 --max-bits 1e4 --threads 1 --quiet --csv " +
                                Path("run.csv") + " --json " + Path("run.json");
    const child_process::Outcome run = child_process::Run("/bin/bash", {"-c", command});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Lines(ReadFile(Path("run.csv"))).size(), 1u + 3);
    EXPECT_EQ(json::parse(ReadFile(Path("run.json")))["complete"], true);
    // The stale files are left alone (they are not this run's), and this
    // run's own temporary files are gone.
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 4u) << testing::PrintToString(files);
    EXPECT_TRUE(files[0].starts_with(".run.tmp") && files[1].starts_with(".run.tmp"));
    EXPECT_EQ(std::vector<std::string>(files.begin() + 2, files.end()), (std::vector<std::string>{"run.csv", "run.json"}));
    // Written for the user to read as any new file of theirs, not for the owner alone.
    struct stat status {};
    ASSERT_EQ(::stat(Path("run.csv").c_str(), &status), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

// ---------------------------------------------------------------------------
// Settings from a newer pr4ber are read, with a line saying so.

TEST_F(Pr4ber, SaysSoWhenTheConfigComesFromANewerVersion) {
    std::ofstream(Path("new.json")) << R"({"program": "pr4ber", "version": "99.0.0", "settings": {"snr_db": [14], "max_bits": 1e4, "threads": 1}})";
    const child_process::Outcome run = Run({"--config", Path("new.json"), "--quiet"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "pr4ber: warning: --config " + Path("new.json") +
                           " was written by pr4ber 99.0.0, newer than this " PROJECT_VERSION
                           "; its settings are read as this version knows them\n");
}

// ---------------------------------------------------------------------------
// What the machine cannot serve: threads far beyond its cores are cut to a
// few a core, saying so; a plot larger than its memory is refused before
// the run; and memory that runs out says what was being done.

TEST_F(Pr4ber, RunsNoMoreThreadsThanTheCoresCanServe) {
    const child_process::Outcome run =
        child_process::Run("/usr/bin/taskset", {"-c", "0", PR4BER_PROGRAM, "--snr", "14", "--max-bits", "65536",
                                                "--threads", "1024", "--json", Path("t.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "pr4ber: 1024 threads asked for, on 1 core: running 4, as more would only wait for a core "
                       "(the counts are the same)\n");
    const json document = json::parse(ReadFile(Path("t.json")));
    EXPECT_EQ(document["threads_used"], 4);
    EXPECT_EQ(document["settings"]["threads"], 1024);
}

TEST_F(Pr4ber, RefusesAPlotLargerThanTheMemoryCanHold) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps terabytes of shadow memory, which no limit of the address space admits";
#endif
    child_process::Options options;
    options.AddressSpaceLimit = std::uint64_t{1} << 30;
    const child_process::Outcome run = Run({"--snr", "14", "--max-bits", "1e4", "--plot-size", "10000x10000",
                                            "--events-plot", Path("why.png")},
                                           options);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_NE(run.Err.find("--plot-size 10000x10000: the events plot's 15000x15000 pixels need 900 MB"),
              std::string::npos)
        << run.Err;
    EXPECT_TRUE(Files().empty());
}

TEST_F(Pr4ber, RefusesASettingsFileLargerThanAnySettingsBeforeItRunsOutOfMemory) {
    // Forty megabytes of SNR points, which a quarter of a gigabyte cannot
    // hold parsed: they are refused as they are read.
    {
        std::ofstream file(Path("huge.json"));
        file << R"({"snr_db": [14)";
        for (int i = 0; i < 13'000'000; ++i) file << ",14";
        file << "]}";
    }
    const child_process::Outcome run = Run({"--config", Path("huge.json")});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Err, "pr4ber: --config " + Path("huge.json") +
                           ": holds more than 100000 values besides its results, which no settings file does\n");
    EXPECT_EQ(run.Out, "");
}

// ---------------------------------------------------------------------------
// --max-time is the point's, all its detectors together, by importance
// sampling too.

TEST_F(Pr4ber, KeepsAPointOfImportanceSamplingWithinItsTime) {
    const child_process::Outcome run =
        Run({"--snr", "22", "--method", "importance", "--detectors", "threshold,viterbi", "--precision", "0.0001",
             "--max-time", "2", "--threads", "2", "--quiet", "--json", Path("is.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const json point = json::parse(ReadFile(Path("is.json")))["results"][0];
    EXPECT_EQ(point["stop"], "time");
    // Each detector's run took a turn of the two seconds; the second one's
    // last batch may end after them.
    EXPECT_LT(point["seconds"].get<double>(), 3.5);
    EXPECT_EQ(point["detectors"][0]["stop"], "time");
    EXPECT_EQ(point["detectors"][1]["stop"], "time");
}

}  // namespace
