// The classic picture of a recording channel: the SNR each detector needs
// for a bit error rate of 1e-5 on the Lorentzian channel, against the
// density, beside the continuous-time bound's. For each density and detector
// the engine measures points, and a bisection on them brackets the target
// within a fifth of a dB; the SNR is then read off the straight line through
// the bracket's two rates on a logarithmic scale.
//
//   density_sweep --densities 1:3.5:0.25 --plot docs/density-detectors.png
//
// prints a Markdown table of the SNRs, with the equaliser's noise
// enhancement at the Viterbi detector's SNR, and draws the picture. With
// --targets it measures the Viterbi detector of each target instead (its
// equaliser designed toward it), beside the continuous-time bound:
//
//   density_sweep --densities 1:4:0.5 --targets pr4,epr4,e2pr4,gpr:5 --plot docs/density.png
//
// With --npml it measures, for each of the targets (PR4 and EPR4 unless
// told), the Viterbi detector and NPML of orders 2 and 4, and with --jitter
// the Viterbi detector, NPML and DD-NPML of order 2 on the jittered channel:
//
//   density_sweep --densities 2:3.5:0.5 --npml --jitter 0.05 --plot docs/npml.png
#include "ber/run/point.h"
#include "ber/theory/recording_theory.h"
#include "ber/theory/theory.h"
#include "channel/decision.h"
#include "channel/equaliser.h"
#include "results/format.h"
#include "results/plots/plot_style.h"
#include "results/plots/qt_plotter.h"
#include "results/rules.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <qcustomplot.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct SweepSettings {
    std::vector<double> Densities;
    double Target = 1e-5;
    int Taps = 11;
    double Jitter = 0;  // beside the jitter-free curves, the same with this jitter
    std::vector<::Target> Targets;  // each one's Viterbi detector in place of the three detectors
    bool Npml = false;  // the noise-predictive detectors beside each target's Viterbi detector
    ::FrontEnd FrontEnd;
    EngineSettings Engine;
};

struct Measurement {
    double SnrDb = 0;
    double Ber = 0;
};

// Bisection stops when the bracket is this narrow, and no SNR beyond
// MaxSearchDb is tried: a detector that has not reached the target there
// does not reach it.
constexpr double BracketDb = 0.2;
constexpr double StepDb = 3;
constexpr double MaxSearchDb = 45;

Measurement Measure(Engine& engine, DetectorKind kind, double snrDb) {
    const PointResult r = RunPoint(engine, snrDb);
    const ErrorTally& t = r.Tallies[static_cast<int>(kind)];
    std::fprintf(stderr, "  %s at %.3f dB: %llu errors in %llu bits\n", std::string(DetectorName(kind)).c_str(),
                 snrDb, static_cast<unsigned long long>(t.Errors), static_cast<unsigned long long>(r.Bits));
    // No error at all stands as half an error, which keeps the logarithm finite.
    const double errors = t.Errors > 0 ? static_cast<double>(t.Errors) : 0.5;
    return {snrDb, errors / static_cast<double>(r.Bits)};
}

// The SNR at which the detector's rate is the target on this channel, or
// none if it is not reached by MaxSearchDb.
std::optional<double> SnrForTarget(const SweepSettings& s, const ReadChannel& channel, DetectorKind kind,
                                   const Target& target = Pr4Target(), int order = DefaultPredictorOrder) {
    EngineSettings settings = s.Engine;
    settings.Channel = channel;
    settings.PrTarget = target;
    settings.PredictorOrder = order;
    settings.ViterbiDelay = DefaultViterbiDelay(target);
    std::fprintf(stderr, " target %s\n", TargetName(target).c_str());
    settings.Detectors = {};
    settings.Detectors[static_cast<int>(kind)] = true;
    Engine engine(settings);

    // No detector beats the continuous-time bound, so its SNR for the target
    // lies at or below the detector's: a first lower end.
    const double bound = MatchedFilterSnrDb(ContinuousTimeDistance(channel.Density), s.Target);
    Measurement low = Measure(engine, kind, std::floor(bound * 10) / 10);
    Measurement high = low;
    while (high.Ber >= s.Target) {
        if (high.SnrDb >= MaxSearchDb) return std::nullopt;
        low = high;
        high = Measure(engine, kind, std::min(MaxSearchDb, high.SnrDb + StepDb));
    }
    while (high.SnrDb - low.SnrDb > BracketDb) {
        const Measurement middle = Measure(engine, kind, std::round((low.SnrDb + high.SnrDb) * 500) / 1000);
        (middle.Ber >= s.Target ? low : high) = middle;
    }
    if (low.Ber < s.Target) return low.SnrDb;  // the bound's own point already lay below the target
    const double fraction = std::log(low.Ber / s.Target) / std::log(low.Ber / high.Ber);
    return low.SnrDb + fraction * (high.SnrDb - low.SnrDb);
}

struct Row {
    double Density = 0;
    double BoundDb = 0;
    double EnhancementDb = 0;  // at the Viterbi detector's SNR
    std::array<std::optional<double>, DetectorKinds> Snr{}, JitterSnr{};
    std::vector<std::optional<double>> TargetSnr;  // by target, with --targets
    std::vector<std::optional<double>> CurveSnr;   // by curve, with --npml
};

// A curve of --npml: a target's detector, of an order, on the channel with
// or without jitter.
struct Curve {
    ::Target Target;
    DetectorKind Kind;
    int Order = DefaultPredictorOrder;
    bool Jitter = false;

    std::string Name() const {
        const std::string target = TargetName(Target) == "pr4" ? "PR4" : TargetName(Target) == "epr4" ? "EPR4" : TargetName(Target);
        std::string name = target + " " + std::string(DetectorTitle(Kind));
        if (NoisePredictive(Kind)) name += " " + std::to_string(Order);
        return name;
    }
};

std::vector<Curve> NpmlCurves(const SweepSettings& s) {
    std::vector<Curve> curves;
    if (!s.Npml) return curves;
    for (const Target& t : s.Targets) {
        curves.push_back({t, DetectorKind::Viterbi, 0, false});
        curves.push_back({t, DetectorKind::Npml, 2, false});
        curves.push_back({t, DetectorKind::Npml, 4, false});
        if (s.Jitter > 0) {
            curves.push_back({t, DetectorKind::Viterbi, 0, true});
            curves.push_back({t, DetectorKind::Npml, 2, true});
            curves.push_back({t, DetectorKind::DdNpml, 2, true});
        }
    }
    return curves;
}

std::string Cell(const std::optional<double>& snr) {
    if (!snr) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", *snr);
    return text;
}

void PrintTable(const SweepSettings& s, const std::vector<Row>& rows) {
    if (s.Npml) {
        const std::vector<Curve> curves = NpmlCurves(s);
        std::printf("| D | continuous-time bound |");
        for (const Curve& c : curves) {
            std::printf(" %s%s |", c.Name().c_str(), c.Jitter ? (", jitter " + Shortest(s.Jitter)).c_str() : "");
        }
        std::printf("\n|---:|---:|");
        for (std::size_t i = 0; i < curves.size(); ++i) std::printf("---:|");
        std::printf("\n");
        for (const Row& r : rows) {
            std::printf("| %g | %.2f |", r.Density, r.BoundDb);
            for (const auto& snr : r.CurveSnr) std::printf(" %s |", Cell(snr).c_str());
            std::printf("\n");
        }
        return;
    }
    if (!s.Targets.empty()) {
        std::printf("| D | continuous-time bound |");
        for (const Target& t : s.Targets) std::printf(" %s |", TargetName(t).c_str());
        std::printf("\n|---:|---:|");
        for (std::size_t i = 0; i < s.Targets.size(); ++i) std::printf("---:|");
        std::printf("\n");
        for (const Row& r : rows) {
            std::printf("| %g | %.2f |", r.Density, r.BoundDb);
            for (const auto& snr : r.TargetSnr) std::printf(" %s |", Cell(snr).c_str());
            std::printf("\n");
        }
        return;
    }
    std::printf("| D | noise enhancement (dB) | continuous-time bound | sliding window | fixed threshold | Viterbi |%s\n",
                s.Jitter > 0 ? " sliding, jitter | threshold, jitter | Viterbi, jitter |" : "");
    std::printf("|---:|---:|---:|---:|---:|---:|%s\n", s.Jitter > 0 ? "---:|---:|---:|" : "");
    for (const Row& r : rows) {
        std::printf("| %g | %.2f | %.2f | %s | %s | %s |", r.Density, r.EnhancementDb, r.BoundDb,
                    Cell(r.Snr[0]).c_str(), Cell(r.Snr[1]).c_str(), Cell(r.Snr[2]).c_str());
        if (s.Jitter > 0) {
            std::printf(" %s | %s | %s |", Cell(r.JitterSnr[0]).c_str(), Cell(r.JitterSnr[1]).c_str(),
                        Cell(r.JitterSnr[2]).c_str());
        }
        std::printf("\n");
    }
}

// A rate as people write it: 10⁻⁵ for a power of ten.
QString RateText(double rate) {
    const double exponent = std::round(std::log10(rate));
    if (std::fabs(std::log10(rate) - exponent) > 1e-9) return QString::fromStdString(Shortest(rate));
    const QString digits = QString::number(static_cast<int>(-exponent));
    QString text = QString::fromUtf8("10\u207B");
    const char16_t superscripts[] = u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079";
    for (QChar digit : digits) text += QChar(superscripts[digit.digitValue()]);
    return text;
}

void DrawPlot(const SweepSettings& s, const std::vector<Row>& rows, const std::string& path) {
    QCustomPlot plot;
    plot.legend->setVisible(true);
    // Filled markers for the channel without jitter, open ones with it.
    const auto curve = [&](const QString& name, const QPen& pen, bool filled, const auto& value) {
        QVector<double> x, y;
        for (const Row& r : rows) {
            if (const std::optional<double> v = value(r)) {
                x.push_back(r.Density);
                y.push_back(*v);
            }
        }
        QCPGraph* graph = plot.addGraph();
        graph->setName(name);
        graph->setPen(pen);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, pen.color(),
                                               filled ? pen.color() : QColor(Qt::white), 7));
        graph->setData(x, y, true);
        return graph;
    };
    const QColor targetColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                                    QColor(0x94, 0x67, 0xbd), QColor(0xff, 0x7f, 0x0e), QColor(0x8c, 0x56, 0x4b)};
    const std::vector<Curve> curves = NpmlCurves(s);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        // A colour a detector and order, a line style a target: solid PR4,
        // dashed the second; open markers with jitter.
        const Curve& c = curves[i];
        const QColor colour = c.Kind == DetectorKind::Viterbi ? DetectorColour(DetectorKind::Viterbi)
                              : c.Kind == DetectorKind::DdNpml ? DetectorColour(DetectorKind::DdNpml)
                              : c.Order == 2                   ? DetectorColour(DetectorKind::Npml)
                                                               : QColor(0x1f, 0x77, 0xb4);
        const bool first = TargetName(c.Target) == TargetName(s.Targets.front());
        QString name = QString::fromStdString(c.Name());
        if (c.Jitter) name += QString(", jitter %1 T").arg(s.Jitter);
        curve(name, QPen(colour, c.Jitter ? 1.5 : 2, first ? Qt::SolidLine : Qt::DashLine), !c.Jitter,
              [&](const Row& r) { return r.CurveSnr[i]; });
    }
    for (std::size_t i = 0; i < s.Targets.size() && !s.Npml; ++i) {
        curve(QString::fromStdString(TargetName(s.Targets[i])) + ", Viterbi", QPen(targetColours[i % 6], 2), true,
              [&](const Row& r) { return r.TargetSnr[i]; });
    }
    for (DetectorKind kind : AllDetectors) {
        if (!s.Targets.empty()) break;
        if (NoisePredictive(kind)) continue;
        const int d = static_cast<int>(kind);
        const QColor colour = DetectorColour(kind);
        const QString name = QString::fromStdString(std::string(DetectorTitle(kind)));
        curve(name, QPen(colour, 2), true, [&](const Row& r) { return r.Snr[d]; });
        if (s.Jitter > 0) {
            curve(name + QString(", jitter %1 T").arg(s.Jitter), QPen(colour, 1.5, Qt::DashLine), false,
                  [&](const Row& r) { return r.JitterSnr[d]; });
        }
    }
    curve("continuous-time bound", QPen(Qt::black, 1.5, Qt::DashLine), true, [](const Row& r) {
        return std::optional<double>(r.BoundDb);
    })->setScatterStyle(QCPScatterStyle::ssNone);

    plot.xAxis->setLabel("density PW50/T");
    plot.yAxis->setLabel("SNR (dB) for a bit error rate of " + RateText(s.Target));
    plot.xAxis->setRange(s.Densities.front() - 0.125, s.Densities.back() + 0.125);
    plot.rescaleAxes(true);
    plot.xAxis->setRange(s.Densities.front() - 0.125, s.Densities.back() + 0.125);
    plot.yAxis->scaleRange(1.1, plot.yAxis->range().center());
    // A few curves leave room for the legend at the top middle, between
    // their rise at both ends; the dozen of noise prediction would hide
    // each other there, so their legend goes below the axes.
    int height = 600;
    if (s.Npml) {
        PutLegendBelow(plot, 1, 3);
        height = 760;
    } else {
        plot.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignHCenter);
    }
    AddTitle(plot, s.Npml ? QString("SNR needed against density with noise prediction: Lorentzian channel, "
                                    "%1-tap MMSE equaliser").arg(s.Taps)
                   : s.Targets.empty()
                       ? QString("SNR needed against density: Lorentzian channel, %1-tap MMSE equaliser to PR4")
                             .arg(s.Taps)
                       : QString("SNR needed against density by target: Lorentzian channel, %1-tap MMSE equaliser")
                             .arg(s.Taps));
    SavePlotPng(plot, path, 800, height);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"density_sweep: the SNR each detector needs for a bit error rate on the Lorentzian channel, "
                 "against the density"};
    std::string densities = "1:3.5:0.25", plotPath, target = "1e-5", errors = "200", maxBits = "0",
                threads = "2", taps = "11", jitter = "0", seed = "20261216", targets, frontEnd = "lowpass";
    app.add_option("--densities", densities, "densities PW50/T, as pr4ber's --snr (default 1:3.5:0.25)");
    app.add_option("--target", target, "the bit error rate to reach (default 1e-5)");
    app.add_option("--errors", errors, "errors per measured point (default 200)");
    app.add_option("--max-bits", maxBits,
                   "at most this many bits per measured point (default 0: four times what the errors take at "
                   "the target rate, so that a point far below it stops early)");
    app.add_option("--threads", threads, "worker threads (default 2)");
    app.add_option("--equaliser-taps", taps, "the equaliser's taps (default 11)");
    app.add_option("--jitter", jitter, "also measure with this transition jitter, bit periods rms (default 0: not)");
    app.add_option("--seed", seed, "the random seed (default 20261216)");
    app.add_option("--plot", plotPath, "draw the picture into this PNG file");
    app.add_option("--targets", targets,
                   "measure the Viterbi detector of each of these targets (pr4, epr4, e2pr4, gpr:N), its "
                   "equaliser designed toward it, in place of the three detectors");
    bool npml = false;
    app.add_flag("--npml", npml,
                 "measure the targets' Viterbi detector, NPML of order 2 and 4, and with --jitter the Viterbi "
                 "detector, NPML and DD-NPML of order 2 with jitter (targets pr4,epr4 unless --targets)");
    app.add_option("--front-end", frontEnd, "the filter before the sampler, as pr4ber's (default lowpass)");
    CLI11_PARSE(app, argc, argv);

    SweepSettings s;
    try {
        s.Densities = ParseValueList("--densities", densities, MinDensity, MaxDensity, " (PW50/T)");
        s.Target = ParseReal("--target", target);
        if (!(s.Target > 0 && s.Target < 0.5)) throw UsageError("--target must lie between 0 and 0.5");
        s.Engine.TargetErrors = ParseCount("--errors", errors);
        s.Engine.MaxBits = ParseCount("--max-bits", maxBits);
        if (s.Engine.MaxBits == 0) {
            s.Engine.MaxBits = static_cast<std::uint64_t>(4 * static_cast<double>(s.Engine.TargetErrors) / s.Target);
        }
        s.Engine.Threads = static_cast<int>(ParseCount("--threads", threads));
        s.Engine.Seed = static_cast<std::uint32_t>(ParseCount("--seed", seed));
        s.Taps = static_cast<int>(ParseCount("--equaliser-taps", taps));
        s.Jitter = ParseReal("--jitter", jitter);
        if (s.Jitter < 0 || s.Jitter > MaxJitter) throw UsageError("--jitter must lie between 0 and 0.5");
        for (std::size_t start = 0; start < targets.size();) {
            std::size_t end = targets.find(',', start);
            if (end == std::string::npos) end = targets.size();
            const std::string name = targets.substr(start, end - start);
            start = end + 1;
            const std::optional<Target> t = ParseTarget(name);
            if (!t) throw UsageError("--targets: unknown target '" + name + "' (choose from pr4, epr4, e2pr4, gpr:3 to gpr:6)");
            s.Targets.push_back(*t);
        }
        std::string why;
        const std::optional<FrontEnd> chosen = ParseFrontEnd(frontEnd, &why);
        if (!chosen) throw UsageError("--front-end '" + frontEnd + "': " + why);
        s.FrontEnd = *chosen;
        s.Npml = npml;
        if (s.Npml && s.Targets.empty()) s.Targets = {Pr4Target(), Epr4Target()};
        if (!s.Npml && !s.Targets.empty() && s.Jitter > 0) {
            throw UsageError("--jitter goes with the three detectors or --npml, not --targets");
        }
        ReadChannel check{.Model = ChannelModel::Lorentzian, .Filter = s.FrontEnd, .EqualiserTaps = s.Taps};
        s.Engine.Channel = check;
        if (const std::string fault = CheckSettings(s.Engine); !fault.empty()) throw UsageError(fault);
    } catch (const UsageError& e) {
        std::cerr << "density_sweep: " << e.what() << '\n';
        return 2;
    }

    std::vector<Row> rows;
    for (double density : s.Densities) {
        Row row;
        row.Density = density;
        row.BoundDb = MatchedFilterSnrDb(ContinuousTimeDistance(density), s.Target);
        std::fprintf(stderr, "D = %g: continuous-time bound at %.2f dB\n", density, row.BoundDb);
        // Without jitter, and with it where asked: each channel once.
        std::vector<double> jitters{0.0};
        if (s.Jitter > 0) jitters.push_back(s.Jitter);
        if (s.Npml) {
            for (const Curve& c : NpmlCurves(s)) {
                const ReadChannel channel{.Model = ChannelModel::Lorentzian, .Filter = s.FrontEnd, .Density = density,
                                          .EqualiserTaps = s.Taps, .Jitter = c.Jitter ? s.Jitter : 0.0};
                row.CurveSnr.push_back(SnrForTarget(s, channel, c.Kind, c.Target, std::max(c.Order, 1)));
                std::fprintf(stderr, "  %s%s: %s dB\n", c.Name().c_str(), c.Jitter ? ", jitter" : "",
                             Cell(row.CurveSnr.back()).c_str());
            }
            jitters.clear();
        }
        for (const double j : jitters) {
            const ReadChannel channel{
                .Model = ChannelModel::Lorentzian, .Filter = s.FrontEnd, .Density = density, .EqualiserTaps = s.Taps,
                .Jitter = j};
            for (const Target& t : s.Targets) row.TargetSnr.push_back(SnrForTarget(s, channel, DetectorKind::Viterbi, t));
            for (DetectorKind kind : AllDetectors) {
                if (!s.Targets.empty()) break;
                if (NoisePredictive(kind)) continue;  // --npml's
                (j == 0 ? row.Snr : row.JitterSnr)[static_cast<int>(kind)] = SnrForTarget(s, channel, kind);
            }
        }
        if (const auto viterbi = row.Snr[static_cast<int>(DetectorKind::Viterbi)]) {
            const ReadChannel channel{
                .Model = ChannelModel::Lorentzian, .Filter = s.FrontEnd, .Density = density, .EqualiserTaps = s.Taps};
            row.EnhancementDb = 10 * std::log10(DesignEqualiser(channel, SigmaForSnr(*viterbi)).NoiseEnhancement);
        }
        rows.push_back(row);
    }
    PrintTable(s, rows);

    if (!plotPath.empty()) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication application(argc, argv);
        try {
            DrawPlot(s, rows, plotPath);
        } catch (const std::exception& e) {
            std::cerr << "density_sweep: " << e.what() << '\n';
            return 1;
        }
    }
    return 0;
}
