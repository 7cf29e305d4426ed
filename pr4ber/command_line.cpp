/*
 * Turns the argument list into checked run settings, or into an exit code with the text to show.
 * Option values are first collected as plain text through CLI11; those actually typed go to
 * SettingsFromOptions as name and text pairs, so that they can be laid over a saved run. The
 * output settings are then filled in from the command line alone, and the whole is checked before
 * anything is measured. A step that fails throws, and the handlers at the end turn the exception
 * into a message and ExitUsage. Messages go to the caller's streams, because the processes of a
 * team each parse and a single one of them is to speak.
 */
#include "pr4ber/command_line.h"

#include "ber/blocks/coded_data.h"
#include "ber/importance/importance.h"
#include "results/format.h"
#include "results/json_file.h"
#include "results/output_file.h"

#include <CLI/CLI.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <limits>
#include <ostream>

namespace {

// The memory this process may still take: what the machine has free, within
// the limits it runs under (ulimit -v and -d).
std::uint64_t SpareMemoryBytes() {
    // Starts at the largest value, so that where neither the system nor a limit gives a figure the
    // memory counts as unbounded and no plot is refused for it.
    std::uint64_t spare = std::numeric_limits<std::uint64_t>::max();
    // Reads triples such as "MemAvailable: 8000000 kB", which gives 8000000 * 1024 bytes. Lines
    // without a unit, such as the HugePages counts, break the pattern and end the loop, which does
    // no harm because MemAvailable stands near the top of the file.
    if (std::ifstream meminfo("/proc/meminfo"); meminfo) {
        std::string key;
        std::uint64_t kib = 0;
        std::string unit;
        while (meminfo >> key >> kib >> unit) {
            if (key == "MemAvailable:") spare = kib * 1024;
        }
    }
    // The first number in statm is the size of the process's address space in pages, hence the
    // multiplication by the page size. If the file cannot be read this stays 0 and the limits
    // below count in full.
    std::uint64_t used = 0;
    if (std::ifstream statm("/proc/self/statm"); statm) statm >> used;
    used *= static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // Each finite limit can only lower the figure. With a limit of 4 GiB and 1 GiB in use, at most
    // 3 GiB are left. When more is in use than the limit allows, the answer is 0, as the unsigned
    // subtraction would otherwise wrap round to a huge number.
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            spare = std::min<std::uint64_t>(spare, limit.rlim_cur > used ? limit.rlim_cur - used : 0);
        }
    }
    // This is a snapshot, not a reservation: other programs may take the memory between this check
    // and the drawing at the end of the run.
    return spare;
}

// A plot is drawn whole in memory, four bytes a pixel, before it is written:
// a size the machine cannot hold is refused before the run, not found out
// after it.
void CheckPlotMemory(const OutputSettings& o) {
    // Holds the pixel count of the larger plot, not the sum of both, in keeping with WriteFiles,
    // which draws them one after the other.
    double pixels = 0;
    std::string largest;
    // The scale applies to both sides, so the events plot's pixel count changes with the square of
    // EventsPlotScale. The name is worded to fit into the message below.
    for (const auto& [path, scale, name] : {std::tuple{&o.Plot, 1.0, "the plot's"},
                                            std::tuple{&o.EventsPlot, EventsPlotScale, "the events plot's"}}) {
        // A plot that was not asked for adds nothing; with neither asked for, pixels stays 0 and
        // the check passes.
        if (path->empty()) continue;
        // Worked out in double, so that the product of two large sides cannot overflow an int.
        const double w = std::round(o.PlotWidth * scale), h = std::round(o.PlotHeight * scale);
        if (w * h > pixels) {
            pixels = w * h;
            largest = std::string(name) + " " + Shortest(w) + "x" + Shortest(h) + " pixels";
        }
    }
    // The default 800x600 has 480000 pixels and so needs 1.92 MB.
    const double needed = 4 * pixels;
    // Half of what is spare, so that the run and the writing have room too.
    const double spare = static_cast<double>(SpareMemoryBytes()) / 2;
    // Going by the halved figure, an 800x600 plot is refused when less than 3.84 MB is spare. The
    // message gives the size as typed and also the size of the larger plot, since the two differ
    // when the scaled events plot is the one that does not fit.
    if (pixels > 0 && needed > spare) {
        throw UsageError("--plot-size " + std::to_string(o.PlotWidth) + "x" + std::to_string(o.PlotHeight) + ": " +
                         largest + " need " + std::to_string(std::llround(needed / 1e6)) + " MB, more than the " +
                         std::to_string(std::llround(spare / 1e6)) + " MB this machine can spare for it");
    }
}

// Printed as it stands below the option list, so its line breaks and indents are the ones the user
// sees. The codes from 129 up are 128 plus the signal's number (2 for Ctrl-C, 15 for SIGTERM, 1
// for SIGHUP, 13 for SIGPIPE), as RunMeasurement returns them; a change there has to be made here
// too.
const char* const Examples = R"(Examples:
  pr4ber
      the scope's eight SNR levels, all three detectors, 100 errors each
  pr4ber --snr 14:20:1 --csv clean.csv --plot clean.png
      a clean sweep from 14 to 20 dB, written to a CSV file and plotted
  pr4ber --snr 14:24:2 --dc-offset 30 --max-bits 1e8 --plot dc30.png
      the detectors against a DC offset of 30 units
  pr4ber --snr 16 --errors 1000 --events-plot why16.png
      how the three detectors err at 16 dB: their error events and margins, and
      the Viterbi detector's rate predicted from its margins
  pr4ber --channel lorentzian --density 2.5 --snr 20:30:1 --plot d25.png
      a disk drive's channel: Lorentzian pulses at density 2.5 through an 11-tap
      equaliser to PR4, beside the continuous-time matched-filter bound
  pr4ber --snr 18:20:0.5 --detectors threshold,viterbi --max-bits 1e12 --json low.json --plot low.pdf
      a long run (hours) down to low error rates, every setting and count in low.json
  pr4ber --snr 14:24:1 --method auto --plot low.png
      Monte Carlo where it counts quickly, importance sampling beyond: the curves
      down to 1e-20 in seconds
  pr4ber --snr 20,22,24 --detectors viterbi --method importance --precision 0.05
      the Viterbi detector near 1e-11, 1e-15 and 1e-20, each to +-5 %, in seconds
  pr4ber --channel lorentzian --density 3 --target e2pr4 --snr 22:31:1 --method auto
      E2PR4 behind the equaliser at density 3, counted and then importance sampled
      down to 1e-16, in seconds
  pr4ber --config low.json
      repeats that run, with the same counts
  mpirun --hostfile hosts --bind-to none pr4ber --config low.json
      the same run again, shared by a process on each machine listed in hosts, each
      with a thread per core, with the same counts (when pr4ber was built with MPI)

Exit codes: 0 done, 1 a failure during the run (such as a file that could not be
written), 2 bad arguments (nothing run), 130 interrupted by Ctrl-C, 143 by
SIGTERM, 129 by SIGHUP (the point in work is marked incomplete and every file
is written), 141 when the table's reader has gone and no file was asked for.)";

}  // namespace

// Settings is filled only when every check has passed. When it is empty the caller must stop with
// ExitCode, which is also how --help and --version end. checkOutputs is true in the one process
// that writes the files; the others skip the checks on output paths and plot memory, and learn of
// a failure there through Agree.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err, bool checkOutputs) {
    CLI::App app{"pr4ber measures the bit error rates of the PR4 channel's detectors (the sliding\n"
                 "window, a fixed threshold and Viterbi) against the SNR, by Monte Carlo or\n"
                 "importance sampling.",
                 "pr4ber"};
    app.footer(Examples);
    // CLI11 answers this flag by throwing CallForVersion with this text, which is caught below.
    app.set_version_flag("--version", std::string("pr4ber ") + ProgramVersion());
    app.get_formatter()->column_width(34);

    // All values are held as text, so CLI11 judges only names, missing values and which options go
    // together; the ranges and formats are checked afterwards. CLI11 keeps references to these
    // strings and writes to them during parse, so they must live as long as the app.
    std::string snr, detectors, viterbiDelay, predictorOrder, errors, maxBits, maxTime, seed, threads, batchBlocks;
    std::string dcOffset, wander, asperity, phase, csv, json, plot, plotSize, config, eventsPlot, eventsSnr;
    std::string method, precision;
    std::string channel, density, equaliserTaps, jitter, target, frontEnd;
    std::string code, eccT, sectors;
    bool stopAtZero = false, quiet = false, progress = false, sector = false;
    // Supplies default values quoted in the help, so those follow the struct. Defaults typed into
    // the texts themselves, such as 800x600 for the plot size, have to be changed by hand.
    const EngineSettings defaults;

    // Registers an option that takes one text and shows `type` as its placeholder in the help. The
    // returned pointer is kept because it is what later tells whether the option was typed.
    const auto option = [&](const char* name, std::string& value, const char* type, const std::string& help) {
        return app.add_option(name, value, help)->type_name(type);
    };
    CLI::Option* snrOption = option("--snr", snr, "LIST",
        "SNR points in dB, run from the lowest up: 14,16,18 or FIRST:LAST:STEP as 14:24:1 "
        "(default 14,15,16,18,20,24,30,40, the scope's levels)");
    CLI::Option* detectorsOption = option("--detectors", detectors, "LIST",
        "detectors from sliding, threshold, viterbi, npml (noise-predictive Viterbi), ddnpml (its "
        "data-dependent form) (default sliding,threshold,viterbi)");
    CLI::Option* delayOption = option("--viterbi-delay", viterbiDelay, "N",
        "the Viterbi detector's decision delay in bits, 0 to 127 (default " +
            std::to_string(defaults.ViterbiDelay) + ")");
    CLI::Option* orderOption = option("--predictor-order", predictorOrder, "N",
        "npml, ddnpml: the noise predictor's order, 1 to 4 (default " + std::to_string(defaults.PredictorOrder) +
            "), its taps trained for each point on 262144 bits of the same channel, not counted");
    CLI::Option* errorsOption = option("--errors", errors, "N",
        "errors per detector before a point stops (default " + std::to_string(defaults.TargetErrors) + ")");
    CLI::Option* methodOption = option("--method", method, "METHOD",
        "monte-carlo (the default); importance: the fixed threshold and Viterbi by importance "
        "sampling, each under its own bias, for rates far below 1e-9 (the sliding window, and the "
        "fixed threshold behind the equaliser, by Monte Carlo); auto: Monte Carlo where theory "
        "expects it to reach the precision within --max-bits, importance sampling beyond");
    CLI::Option* precisionOption = option("--precision", precision, "FRACTION",
        "stop a point when every detector's 95% interval lies within +-FRACTION of its rate, 0 to 1 "
        "(default 0.1 with importance sampling; with Monte Carlo in place of --errors)");
    CLI::Option* maxBitsOption = option("--max-bits", maxBits, "N",
        "at most this many bits per point, up to 1e15 (default " +
            std::to_string(defaults.MaxBits) + ")");
    CLI::Option* maxTimeOption = option("--max-time", maxTime, "SECONDS",
        "at most this long per point, all its detectors together (default 0: no limit)");
    CLI::Option* seedOption = option("--seed", seed, "N",
        "the random seed, 0 to 4294967295 (default " + std::to_string(defaults.Seed) + ")");
    CLI::Option* threadsOption = option("--threads", threads, "N",
        "worker threads, up to 1024 (default 0: every core this process may run on); the counts "
        "do not depend on it");
    CLI::Option* batchOption = option("--batch-blocks", batchBlocks, "N",
        "at most this many 65536-bit blocks between looks at the stop rules (default " +
            std::to_string(defaults.MaxBatchBlocks) + ")");
    CLI::Option* stopOption = app.add_flag("--stop-at-zero", stopAtZero,
        "end the sweep after the first point where no detector made an error");
    CLI::Option* dcOption = option("--dc-offset", dcOffset, "UNITS",
        "fault: a constant offset in display units (the signal swings +-100)");
    CLI::Option* wanderOption = option("--wander", wander, "AMPLITUDE,PERIOD",
        "fault: baseline wander, a sinusoid of AMPLITUDE units and PERIOD bits");
    CLI::Option* asperityOption = option("--asperity", asperity, "AMPLITUDE,TAU,SPACING",
        "fault: thermal asperities jumping by AMPLITUDE units, decaying with time constant TAU "
        "bits, on average SPACING bits apart");
    CLI::Option* phaseOption = option("--phase", phase, "FRACTION",
        "fault: sample FRACTION of a bit period late, -0.5 to 0.5");
    CLI::Option* channelOption = option("--channel", channel, "MODEL",
        "ideal (the PR4 levels plus white noise, the default) or lorentzian (Lorentzian transitions "
        "sampled at the bit instants, through an MMSE equaliser to PR4)");
    CLI::Option* targetOption = option("--target", target, "NAME",
        "the Viterbi detector's target, and the ideal channel's levels: pr4 (1 - D^2, the default), epr4 "
        "((1 - D)(1 + D)^2), e2pr4 ((1 - D)(1 + D)^3), or gpr:N, N = 3 to 6 taps designed with the "
        "equaliser for --channel lorentzian; other targets than pr4 are decided by the Viterbi detector alone");
    // Shortest rather than std::to_string, which would show a density of 2.5 as 2.500000.
    CLI::Option* densityOption = option("--density", density, "D",
        "lorentzian: the density PW50/T, 0.5 to 4 (default " + Shortest(defaults.Channel.Density) + ")");
    CLI::Option* tapsOption = option("--equaliser-taps", equaliserTaps, "N",
        "lorentzian: the equaliser's taps, 1 to 63 (default " + std::to_string(defaults.Channel.EqualiserTaps) +
            ")");
    CLI::Option* jitterOption = option("--jitter", jitter, "SIGMA",
        "lorentzian: each transition moved by Gaussian jitter of SIGMA bit periods rms, 0 to 0.5 (default 0)");
    CLI::Option* frontEndOption = option("--front-end", frontEnd, "FILTER",
        "lorentzian: the filter before the sampler: lowpass (the ideal low-pass at half the bit rate, the "
        "default), butterworth:ORDER:CUTOFF (order 1 to 10, cut-off 0.2 to 1 of the bit rate, as "
        "butterworth:4:0.45; its noise coloured) or none (the readback sampled unfiltered, as files "
        "saved without a front end)");
    CLI::Option* codeOption = option("--code", code, "CODE",
        "none (the default: the data bits are the channel bits) or rll89 (user bytes in the rate-8/9 (0,4/4) "
        "run-length code before the precoder; SNR and rates stay per channel bit, the rate loss of 0.51 dB is "
        "reported)");
    CLI::Option* sectorOption = app.add_flag("--sector", sector,
        "after each point, write 4096-byte sectors under an interleaved Reed-Solomon code through the channel, "
        "read them with the Viterbi detector and count the failed and miscorrected ones, beside the failure "
        "rate predicted from the error events");
    // The needs rule looks at the command line alone: --ecc-t without --sector is refused by CLI11
    // even when --config names a run that had sectors on. The same holds for --sectors.
    CLI::Option* eccOption = option("--ecc-t", eccT, "T",
        "--sector: the symbols each of the 4 Reed-Solomon codewords corrects, 1 to " + std::to_string(SectorMaxT) +
            " (default " + std::to_string(DefaultEccT) + ")")->needs(sectorOption);
    CLI::Option* sectorsOption = option("--sectors", sectors, "N",
        "--sector: at most this many sectors per point (default " + std::to_string(SectorSettings{}.MaxSectors) +
            "); a point's sectors stop at 100 failed")->needs(sectorOption);
    // The order matters: --events-snr refers to the last entry by its index 3. The array also
    // serves the check for empty file names, so a new output file belongs here.
    CLI::Option* const fileOptions[] = {
        option("--csv", csv, "FILE", "write one row per point and detector to FILE"),
        option("--json", json, "FILE", "write the settings and results to FILE"),
        option("--plot", plot, "FILE", "draw the curves into FILE: .png, .svg or .pdf"),
        option("--events-plot", eventsPlot, "FILE",
               "draw one point's error events and margins into FILE: .png, .svg or .pdf")};
    CLI::Option* plotSizeOption =
        option("--plot-size", plotSize, "WIDTHxHEIGHT", "the plot's size in pixels (default 800x600)");
    CLI::Option* eventsSnrOption = option("--events-snr", eventsSnr, "SNR",
        "the point of --events-plot, one of the --snr points (default the last that ran)")
        ->needs(fileOptions[3]);
    CLI::Option* quietOption =
        app.add_flag("--quiet", quiet, "print no table and no progress line; errors still go to stderr");
    // Stating the exclusion on one side is enough; CLI11 then refuses the two together in either
    // order.
    app.add_flag("--progress", progress,
                 "draw the progress line even when stderr is not a terminal (under mpirun, whose "
                 "processes write into pipes)")
        ->excludes(quietOption);
    // An ordinary option as far as CLI11 is concerned, not its own configuration file feature; the
    // name is passed on with the other texts and the file is dealt with outside CLI11.
    CLI::Option* configOption = option("--config", config, "FILE",
        "take the settings of the run saved in a JSON file, or given by the shell as <(command); "
        "options given here override them");

    ParsedCommandLine parsed;
    try {
        // Throws for --help and --version as well as for mistakes, so nothing below runs in those
        // cases.
        app.parse(argc, argv);
        // Asks whether the option was typed, not whether its variable holds something. Options
        // left out must stay out of texts, or they would override the values of a saved run.
        const auto given = [](const CLI::Option* o) { return o->count() > 0; };
        OptionTexts texts;
        // An option registered above but left out of this table would be accepted and then have no
        // effect. The flags, the output files, --plot-size and --events-snr are absent because
        // they are handled separately below.
        const std::pair<CLI::Option*, const std::string*> valued[] = {
            {configOption, &config},       {snrOption, &snr},           {detectorsOption, &detectors},
            {delayOption, &viterbiDelay}, {orderOption, &predictorOrder},  {methodOption, &method},     {precisionOption, &precision},
            {errorsOption, &errors},       {maxBitsOption, &maxBits},   {maxTimeOption, &maxTime},
            {seedOption, &seed},           {threadsOption, &threads},   {batchOption, &batchBlocks},
            {dcOption, &dcOffset},         {wanderOption, &wander},     {asperityOption, &asperity},
            {phaseOption, &phase},         {channelOption, &channel},   {densityOption, &density},
            {tapsOption, &equaliserTaps},  {jitterOption, &jitter},     {targetOption, &target},
            {codeOption, &code},           {eccOption, &eccT},          {sectorsOption, &sectors},
            {frontEndOption, &frontEnd}};
        // For --snr 14:20:1 this adds the pair "--snr" and "14:20:1". The pairs come in the order
        // of the table, with --config first, whatever the order on the command line.
        for (const auto& [o, value] : valued) {
            if (given(o)) texts.emplace_back(o->get_name(), *value);
        }
        // Both tests are needed: CLI11 also takes --stop-at-zero=false, which counts as given but
        // leaves the variable false.
        if (given(stopOption) && stopAtZero) texts.emplace_back("--stop-at-zero", "");
        if (given(sectorOption) && sector) texts.emplace_back("--sector", "");
        std::string warning;
        RunSettings s = SettingsFromOptions(texts, &warning);
        // A warning leaves the exit code alone, and the run goes ahead.
        if (!warning.empty()) err << "pr4ber: warning: " << warning << '\n';

        // An empty path later means that no file was asked for, so --csv "" (a shell variable that
        // was not set, say) would run to the end and write nothing. It is refused here instead.
        for (const CLI::Option* o : fileOptions) {
            if (given(o) && o->as<std::string>().empty()) throw UsageError(o->get_name() + ": the file name is empty");
        }
        // Where the results go is never taken from a file.
        OutputSettings& o = s.Output;
        // The reset must come before the fields are filled. The events SNR and the plot size are
        // set below only when given, and otherwise keep the defaults of a fresh OutputSettings,
        // not the values of a saved run.
        o = OutputSettings{};
        o.Csv = csv;
        o.Json = json;
        o.Plot = plot;
        o.Quiet = quiet;
        o.Progress = progress;
        o.EventsPlot = eventsPlot;
        if (given(eventsSnrOption)) o.EventsSnrDb = ParseReal("--events-snr", eventsSnr);
        if (given(plotSizeOption)) ParsePlotSize("--plot-size", plotSize, o);
        // Comes after the output fields are in place, so that it sees the settings as they will be
        // used. It runs in every process, unlike the checks that follow.
        CheckRunSettings(s);
        if (checkOutputs) {
            // An output must never overwrite what the run reads: its settings
            // or the program itself.
            std::vector<std::pair<std::string, std::string>> inputs{{"the running program", "/proc/self/exe"}};
            // /proc/self/exe leads to the program's own file however it was started; the
            // configuration file joins the list only when one was named.
            if (given(configOption)) inputs.emplace_back("--config", config);
            CheckOutputPaths(o, inputs);
            CheckPlotMemory(o);
        }
        // The last step of the try block, so an exception anywhere above leaves Settings empty.
        // The reference o points into s and must not be used after the move.
        parsed.Settings = std::move(s);
    } catch (const CLI::CallForHelp&) {
        // The handlers for help and version have to stand before the one for ParseError, which is
        // a base class of both and would otherwise report them as errors. ExitCode is left as it
        // was, since asking for help is no mistake.
        out << app.help();
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << '\n';
    } catch (const CLI::ParseError& e) {
        // CLI11 quotes the arguments it did not expect, whatever their length.
        err << "pr4ber: " << Excerpt(e.what(), 200) << " (see pr4ber --help)\n";
        parsed.ExitCode = ExitUsage;
    } catch (const UsageError& e) {
        // Printed whole, unlike the CLI11 messages above, which are cut to an excerpt.
        err << "pr4ber: " << e.what() << '\n';
        parsed.ExitCode = ExitUsage;
    } catch (const std::bad_alloc&) {
        // A fixed text, as there may be no memory to build one. The code is ExitUsage, not
        // ExitFailure, because nothing has been run yet.
        err << "pr4ber: out of memory while reading the command line and its files\n";
        parsed.ExitCode = ExitUsage;
    } catch (const std::exception& e) {
        // Whatever else the checks meet is still bad input, never an abort.
        err << "pr4ber: " << Excerpt(e.what(), 200) << '\n';
        parsed.ExitCode = ExitUsage;
    }
    return parsed;
}
