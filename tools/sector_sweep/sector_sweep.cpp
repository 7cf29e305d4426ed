// What a drive is specified by: the rate at which a sector cannot be read
// back after its Reed-Solomon decoder, against the SNR, for several t. At
// each SNR the engine measures the Viterbi detector's bit error rate and
// error events by Monte Carlo; then, for each t, sectors are written through
// the channel and decoded, and the failure rate is predicted from the
// events' rate and spans (ber/sector/sector_prediction.h).
//
//   sector_sweep --snr 14:17:0.5 --ecc-t 2,5,10,20 --plot docs/sector.png
//
// prints a Markdown table of the counts and predictions and draws the
// picture: counted rates as markers with their 95 % intervals, predicted ones
// as lines, the bit error rate beside them. The prediction is of a codeword
// beyond t wrong symbols, which the decoder reports (failed) or, for small t
// often, miscorrects: the markers count both, the table each apart.
#include "ber/counting/interval.h"
#include "ber/engine/engine.h"
#include "ber/run/point.h"
#include "ber/sector/sector_point.h"
#include "ber/theory/theory.h"
#include "results/errors.h"
#include "results/format.h"
#include "results/plots/plot_style.h"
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

struct Column {
    int T = 0;
    std::vector<SectorPoint> Points;  // one per SNR
};

struct Sweep {
    std::vector<double> SnrDb;
    std::vector<double> Ber;  // the Viterbi detector's, per channel bit
    std::vector<Column> Columns;
    DataCode Code = DataCode::None;
};

void PrintTable(const Sweep& s) {
    std::printf("| SNR dB | Viterbi BER | t | sectors | failed | miscorrected | failure rate (95 %%) | "
                "failed or miscorrected (95 %%) | predicted |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < s.SnrDb.size(); ++i) {
        for (const Column& c : s.Columns) {
            const SectorPoint& p = c.Points[i];
            const SectorCounts& n = p.Counted.Counts;
            const RateInterval interval = ErrorRateInterval(n.Sectors, n.Failed, n.Failed);
            const std::uint64_t lost = n.Failed + n.Miscorrected;
            const RateInterval lostInterval = ErrorRateInterval(n.Sectors, lost, lost);
            const double sectors = std::max(1.0, static_cast<double>(n.Sectors));
            std::printf("| %g | %.2e | %d | %llu | %llu | %llu | %.2e (%.1e to %.1e) | %.2e (%.1e to %.1e) | %s |\n",
                        s.SnrDb[i], s.Ber[i], c.T, static_cast<unsigned long long>(n.Sectors),
                        static_cast<unsigned long long>(n.Failed), static_cast<unsigned long long>(n.Miscorrected),
                        static_cast<double>(n.Failed) / sectors, interval.Low, interval.High,
                        static_cast<double>(lost) / sectors, lostInterval.Low, lostInterval.High,
                        p.Predicted ? Scientific(p.Predicted->SectorFailure, 2).c_str() : "-");
        }
    }
}

void DrawPlot(const Sweep& s, const std::string& path) {
    QCustomPlot plot;
    plot.legend->setVisible(true);
    const QColor colours[] = {QColor(0xd6, 0x27, 0x28), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                              QColor(0x1f, 0x77, 0xb4), QColor(0x94, 0x67, 0xbd)};
    QCPGraph* ber = plot.addGraph();
    ber->setName("Viterbi bit error rate");
    ber->setPen(QPen(Qt::black, 1.5, Qt::DashLine));
    ber->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDiamond, Qt::black, Qt::black, 6));
    for (std::size_t i = 0; i < s.SnrDb.size(); ++i) ber->addData(s.SnrDb[i], s.Ber[i]);

    double lowest = 1;
    for (std::size_t k = 0; k < s.Columns.size(); ++k) {
        const Column& c = s.Columns[k];
        const QColor colour = colours[k % std::size(colours)];
        QCPGraph* predicted = plot.addGraph();
        predicted->setName(QString("t = %1 predicted").arg(c.T));
        predicted->setPen(QPen(colour, 2));
        QCPGraph* counted = plot.addGraph();
        // The prediction is of the codewords beyond t, which the decoder
        // either reports or miscorrects: the counts beside it are both.
        counted->setName(QString("t = %1 counted, 95 %").arg(c.T));
        counted->setLineStyle(QCPGraph::lsNone);
        counted->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colour, colour, 7));
        QCPErrorBars* bars = new QCPErrorBars(plot.xAxis, plot.yAxis);
        bars->removeFromLegend();
        bars->setPen(QPen(colour, 1.2));
        QVector<double> x, y, minus, plus;
        for (std::size_t i = 0; i < s.SnrDb.size(); ++i) {
            const SectorPoint& p = c.Points[i];
            if (p.Predicted && p.Predicted->SectorFailure > 0) {
                predicted->addData(s.SnrDb[i], p.Predicted->SectorFailure);
                lowest = std::min(lowest, p.Predicted->SectorFailure);
            }
            const SectorCounts& n = p.Counted.Counts;
            const std::uint64_t lost = n.Failed + n.Miscorrected;
            if (lost == 0) continue;
            const double rate = static_cast<double>(lost) / static_cast<double>(n.Sectors);
            const RateInterval interval = ErrorRateInterval(n.Sectors, lost, lost);
            x.push_back(s.SnrDb[i]);
            y.push_back(rate);
            minus.push_back(rate - interval.Low);
            plus.push_back(interval.High - rate);
        }
        counted->setData(x, y, true);
        bars->setData(minus, plus);
        bars->setDataPlottable(counted);
    }

    QSharedPointer<QCPAxisTickerLog> ticker(new QCPAxisTickerLog);
    ticker->setLogBase(10);
    ticker->setSubTickCount(0);
    plot.yAxis->setScaleType(QCPAxis::stLogarithmic);
    plot.yAxis->setTicker(ticker);
    plot.yAxis->setNumberFormat("eb");
    plot.yAxis->setNumberPrecision(0);
    const double floor = std::pow(10.0, std::floor(std::log10(std::max(lowest, 1e-40))));
    plot.yAxis->setRange(std::max(floor, 1e-40), 2);
    plot.xAxis->setRange(s.SnrDb.front() - 0.25, s.SnrDb.back() + 0.25);
    plot.xAxis->setLabel("SNR (dB) per channel bit");
    plot.yAxis->setLabel("sectors failed or miscorrected; bit error rate");
    // The legend under the plot, three to a row: inside, it would hide the
    // curves, which fill the picture from corner to corner.
    PutLegendBelow(plot, 1, 3);
    const QString code = s.Code == DataCode::Rll89 ? "rate-8/9 (0,4/4) code, " : "";
    AddTitle(plot, "4096-byte sectors, " + code + "4 interleaved RS codewords of 10-bit symbols: PR4 Viterbi");
    SavePlotPng(plot, path);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"sector_sweep: the sector failure rate against the SNR, counted and predicted from the error "
                 "events, for several t"};
    std::string snr = "14:17:0.5", ts = "2,5,10,20", code = "none", sectors = "3000", errors = "5000",
                maxBits = "2e9", threads = "2", seed = "20261216", plotPath;
    app.add_option("--snr", snr, "SNR points in dB, as pr4ber's --snr (default 14:17:0.5)");
    app.add_option("--ecc-t", ts, "the values of t, symbols corrected a codeword (default 2,5,10,20)");
    app.add_option("--code", code, "the data code: none or rll89 (default none)");
    app.add_option("--sectors", sectors, "at most this many sectors per point and t (default 3000)");
    app.add_option("--errors", errors, "the Viterbi errors of each point's Monte Carlo run (default 5000)");
    app.add_option("--max-bits", maxBits, "at most this many bits in a point's Monte Carlo run (default 2e9)");
    app.add_option("--threads", threads, "worker threads (default 2)");
    app.add_option("--seed", seed, "the random seed (default 20261216)");
    app.add_option("--plot", plotPath, "draw the picture into this PNG file");
    CLI11_PARSE(app, argc, argv);

    Sweep s;
    EngineSettings e;
    SectorSettings sector;
    std::vector<double> tList;
    try {
        s.SnrDb = ParseSnrList("--snr", snr);
        tList = ParseValueList("--ecc-t", ts, 1, SectorMaxT, " symbols");
        const std::optional<DataCode> chosen = DataCodeNamed(code);
        if (!chosen) throw UsageError("--code: choose from none, rll89");
        s.Code = *chosen;
        sector.MaxSectors = ParseCount("--sectors", sectors);
        e.Detectors = {false, false, true};
        e.Code = s.Code;
        e.TargetErrors = ParseCount("--errors", errors);
        e.MaxBits = ParseCount("--max-bits", maxBits);
        e.Threads = static_cast<int>(ParseCount("--threads", threads));
        e.Seed = static_cast<std::uint32_t>(ParseCount("--seed", seed));
        if (const std::string fault = CheckSettings(e); !fault.empty()) throw UsageError(fault);
    } catch (const UsageError& error) {
        std::cerr << "sector_sweep: " << error.what() << '\n';
        return 2;
    }

    Engine engine(e);
    for (double t : tList) s.Columns.push_back({static_cast<int>(t), {}});
    for (double point : s.SnrDb) {
        const PointResult result = RunPoint(engine, point);
        const ErrorTally& v = result.Tallies[static_cast<int>(DetectorKind::Viterbi)];
        s.Ber.push_back(static_cast<double>(v.Errors) / static_cast<double>(result.Bits));
        for (Column& c : s.Columns) {
            sector.T = c.T;
            c.Points.push_back(MeasureSectors(engine, result, sector));
            const SectorCounts& n = c.Points.back().Counted.Counts;
            std::fprintf(stderr, "%g dB, t = %d: %llu sectors, %llu failed, %llu miscorrected\n", point, c.T,
                         static_cast<unsigned long long>(n.Sectors), static_cast<unsigned long long>(n.Failed),
                         static_cast<unsigned long long>(n.Miscorrected));
        }
    }
    PrintTable(s);

    if (!plotPath.empty()) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication application(argc, argv);
        try {
            DrawPlot(s, plotPath);
        } catch (const std::exception& error) {
            std::cerr << "sector_sweep: " << error.what() << '\n';
            return 1;
        }
    }
    return 0;
}
