// The comparison a drive's designer makes between targets, where it
// matters: each target's Viterbi detector on the Lorentzian channel (behind
// the ideal low-pass and an equaliser designed toward the target) from the
// rates Monte Carlo counts down to 1e-15, by importance sampling where
// counting would take too long (--method auto, to +-10 %).
//
//   target_sweep --targets pr4,epr4,e2pr4,gpr:5 --density 3 --snr 20:34:1 --plot docs/targets.png
//
// prints a Markdown table of the rates with their 95 % intervals and how
// each was measured, and draws them: a curve a target, markers filled where
// counted and hollow where importance sampled, beside the continuous-time
// matched-filter bound. A target's sweep ends at its first point below
// 1e-15.
#include "ber/run/point.h"
#include "ber/theory/recording_theory.h"
#include "ber/theory/theory.h"
#include "results/errors.h"
#include "results/format.h"
#include "results/plots/plot_style.h"
#include "results/rules.h"
#include "results/sweep_result.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <qcustomplot.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr double LowestRate = 1e-15;

struct Measured {
    double SnrDb = 0;
    DetectorFigures Figures;
    double Seconds = 0;

    double Rate() const { return Figures.Ber.value_or(0); }
};

struct Curve {
    Target Kind;
    std::vector<Measured> Points;
};

std::vector<Target> ParseTargets(const std::string& text) {
    std::vector<Target> targets;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        const std::string name = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const std::optional<Target> t = ParseTarget(name);
        if (!t) throw UsageError("--targets: unknown target '" + name + "' (choose from pr4, epr4, e2pr4, gpr:3 to gpr:6)");
        targets.push_back(*t);
        if (comma == std::string::npos) return targets;
        from = comma + 1;
    }
}

void PrintTable(const std::vector<Curve>& curves) {
    std::printf("| target | SNR dB | by | BER | 95 %% interval | bits | seconds |\n|---|---:|---|---:|---|---:|---:|\n");
    for (const Curve& c : curves) {
        for (const Measured& m : c.Points) {
            const DetectorFigures& f = m.Figures;
            std::printf("| %s | %g | %s | %s | %s to %s | %llu | %.2f |\n", TargetName(c.Kind).c_str(), m.SnrDb,
                        f.Weighted ? "IS" : "MC", Scientific(m.Rate(), 2).c_str(),
                        f.Interval ? Scientific(f.Interval->Low, 2).c_str() : "-",
                        f.Interval ? Scientific(f.Interval->High, 2).c_str() : "-",
                        static_cast<unsigned long long>(f.Bits), m.Seconds);
        }
    }
}

void DrawPlot(const std::vector<Curve>& curves, double density, const std::string& path) {
    QCustomPlot plot;
    plot.legend->setVisible(true);
    const QColor colours[] = {QColor(0xd6, 0x27, 0x28), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                              QColor(0x1f, 0x77, 0xb4), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b)};
    double first = 1e300, last = -1e300, lowest = 1;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const Curve& c = curves[k];
        const QColor colour = colours[k % std::size(colours)];
        QCPGraph* line = plot.addGraph();
        // A designed target's taps are each point's own.
        line->setName(QString::fromStdString(TargetName(c.Kind) + ": " +
                                             (c.Kind.Designed() ? "designed with the equaliser at each SNR"
                                                                : TargetPolynomial(c.Kind))));
        line->setPen(QPen(colour, 2));
        // Filled where counted, hollow where importance sampled, each with
        // its 95 % interval.
        QCPGraph* counted = plot.addGraph();
        QCPGraph* sampled = plot.addGraph();
        for (QCPGraph* g : {counted, sampled}) {
            g->removeFromLegend();
            g->setLineStyle(QCPGraph::lsNone);
        }
        counted->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colour, colour, 7));
        sampled->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(colour, 1.5), Qt::white, 7));
        for (const Measured& m : c.Points) {
            if (!(m.Rate() > 0)) continue;
            line->addData(m.SnrDb, m.Rate());
            first = std::min(first, m.SnrDb);
            last = std::max(last, m.SnrDb);
            lowest = std::min(lowest, m.Rate());
            QCPGraph* g = m.Figures.Weighted ? sampled : counted;
            g->addData(m.SnrDb, m.Rate());
        }
        for (QCPGraph* g : {counted, sampled}) {
            auto* bars = new QCPErrorBars(plot.xAxis, plot.yAxis);
            bars->removeFromLegend();
            bars->setPen(QPen(colour, 1.2));
            QVector<double> minus, plus;
            for (const Measured& m : c.Points) {
                if (!(m.Rate() > 0) || m.Figures.Weighted != (g == sampled)) continue;
                const auto interval = m.Figures.Interval;
                minus.push_back(interval ? m.Rate() - interval->Low : 0);
                plus.push_back(interval ? interval->High - m.Rate() : 0);
            }
            bars->setData(minus, plus);
            bars->setDataPlottable(g);
        }
    }
    QCPGraph* bound = plot.addGraph();
    bound->setName("continuous-time matched-filter bound");
    bound->setPen(QPen(Qt::black, 1.5, Qt::DashLine));
    const double distance = ContinuousTimeDistance(density);
    for (double snr = first; snr <= last + 1e-9; snr += 0.25) {
        bound->addData(snr, MatchedFilterBound(distance, SigmaForSnr(snr)));
    }

    QSharedPointer<QCPAxisTickerLog> ticker(new QCPAxisTickerLog);
    ticker->setLogBase(10);
    ticker->setSubTickCount(0);
    plot.yAxis->setScaleType(QCPAxis::stLogarithmic);
    plot.yAxis->setTicker(ticker);
    plot.yAxis->setNumberFormat("eb");
    plot.yAxis->setNumberPrecision(0);
    plot.yAxis->setRange(std::pow(10.0, std::floor(std::log10(lowest))), 1);
    plot.xAxis->setRange(first - 0.5, last + 0.5);
    plot.xAxis->setLabel("SNR (dB)");
    plot.yAxis->setLabel("Viterbi bit error rate");
    plot.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignLeft | Qt::AlignBottom);
    AddTitle(plot,
             QString("Targets on the Lorentzian channel at D = %1: filled counted, hollow importance sampled").arg(density));
    SavePlotPng(plot, path);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"target_sweep: each target's Viterbi rate on the Lorentzian channel, counted and importance "
                 "sampled, down to 1e-15"};
    std::string targets = "pr4,epr4,e2pr4,gpr:5", density = "3", snr = "20:34:1", maxBits = "1e9", threads = "2",
                seed = "20261216", plotPath;
    app.add_option("--targets", targets, "the targets, as pr4ber's --target, separated by commas");
    app.add_option("--density", density, "the Lorentzian channel's density PW50/T (default 3)");
    app.add_option("--snr", snr, "SNR points in dB, as pr4ber's --snr (default 20:34:1)");
    app.add_option("--max-bits", maxBits, "at most this many bits a point, counted or sampled (default 1e9)");
    app.add_option("--threads", threads, "worker threads (default 2)");
    app.add_option("--seed", seed, "the random seed (default 20261216)");
    app.add_option("--plot", plotPath, "draw the picture into this PNG file");
    CLI11_PARSE(app, argc, argv);

    std::vector<Curve> curves;
    std::vector<double> points;
    EngineSettings e;
    try {
        for (const Target& t : ParseTargets(targets)) curves.push_back({t, {}});
        points = ParseSnrList("--snr", snr);
        e.Channel.Model = ChannelModel::Lorentzian;
        e.Channel.Density = ParseValueList("--density", density, MinDensity, MaxDensity, "").at(0);
        e.Detectors = {false, false, true};
        e.Method = SamplingMethod::Auto;
        e.Precision = 0.1;
        e.MaxBits = ParseCount("--max-bits", maxBits);
        e.Threads = static_cast<int>(ParseCount("--threads", threads));
        e.Seed = static_cast<std::uint32_t>(ParseCount("--seed", seed));
        if (const std::string fault = CheckSettings(e); !fault.empty()) throw UsageError(fault);
    } catch (const UsageError& error) {
        std::cerr << "target_sweep: " << error.what() << '\n';
        return 2;
    }

    for (Curve& c : curves) {
        e.PrTarget = c.Kind;
        e.ViterbiDelay = DefaultViterbiDelay(c.Kind);
        Engine engine(e);
        for (double point : points) {
            const PointResult result = RunPoint(engine, point);
            const Measured m{point, Figures(result, DetectorKind::Viterbi, e), result.Seconds};
            std::fprintf(stderr, "%s at %g dB: %s by %s, %.2f s\n", TargetName(c.Kind).c_str(), point,
                         Scientific(m.Rate(), 2).c_str(), m.Figures.Weighted ? "IS" : "MC", m.Seconds);
            c.Points.push_back(m);
            if (m.Rate() > 0 && m.Rate() < LowestRate) break;
        }
    }
    PrintTable(curves);

    if (!plotPath.empty()) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication application(argc, argv);
        try {
            DrawPlot(curves, e.Channel.Density, plotPath);
        } catch (const std::exception& error) {
            std::cerr << "target_sweep: " << error.what() << '\n';
            return 1;
        }
    }
    return 0;
}
