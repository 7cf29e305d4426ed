/*
 * Turns a sweep into reference curves and draws them dimmed behind a plot's own. A Reference comes
 * either from a result in memory, by ReferenceOf, or from a JSON file, by ReadReference; both
 * build the same label and leave out points without a positive rate and an interval.
 * DrawReferences then adds the curves with their error bars and widens the axes to hold them, so
 * it must run after the plot's own ranges are set.
 */
#include "measure/reference.h"

#include "channel/target.h"
#include "results/format.h"
#include "results/json_file.h"
#include "results/plots/plot_style.h"

#include <nlohmann/json.hpp>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Names the target and faults only where they differ from the plain case. SnrDb must not be empty,
// as its first and last entries give the range.
std::string Label(const RunSettings& s) {
    const EngineSettings& e = s.Engine;
    std::string label = e.Channel.Lorentzian() ? NameChannel(e.Channel) : "ideal";
    if (e.Faults.Any()) label += ", " + DescribeFaults(e.Faults);
    if (!e.PrTarget.IsPr4()) label += ", target " + TargetName(e.PrTarget);
    label += ", " + Shortest(s.SnrDb.front()) + "-" + Shortest(s.SnrDb.back()) + " dB";
    // A precision above 0 is shown in place of the error count: 0.05 reads as +-5%.
    label += e.Precision > 0 ? ", +-" + Shortest(100 * e.Precision) + "%" : ", " + std::to_string(e.TargetErrors) + " errors";
    return label;
}

// Dimmed: a reference stays behind the run's own curves.
QColor Dimmed(DetectorKind kind) {
    QColor colour = DetectorColour(kind);
    // Out of 255, so about a third opaque.
    colour.setAlpha(90);
    return colour;
}

}  // namespace

// Makes a curve for each chosen detector even when no point qualifies; drawing skips the empty
// ones.
Reference ReferenceOf(const SweepResult& result) {
    Reference reference{Label(result.Settings), {}};
    for (DetectorKind kind : ChosenDetectors(result.Settings.Engine)) {
        ReferenceCurve curve{kind, {}};
        for (const PointResult& point : result.Points) {
            const DetectorFigures f = Figures(point, kind, result.Settings.Engine);
            // A point without errors has a rate of 0, which has no place on a logarithmic axis.
            if (!f.Ber || *f.Ber <= 0 || !f.Interval) continue;
            curve.Points.push_back({point.SnrDb, *f.Ber, f.Interval->Low, f.Interval->High});
        }
        reference.Curves.push_back(std::move(curve));
    }
    return reference;
}

// Reads the file twice: once for its settings, then as plain JSON for the results. Throws when
// there is no results array, but passes over single entries that are malformed or incomplete.
Reference ReadReference(const std::string& path) {
    // The settings first, by the reader of --config, which names what is wrong.
    const RunSettings settings = ReadRunConfig(path);
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // The false turns off parse exceptions: bad JSON comes back as a discarded value and ends in
    // the same message as missing results.
    const nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("results") ||
        !document["results"].is_array()) {
        throw std::runtime_error(path + ": no results to compare with (a JSON file of pr4ber or the window holds them)");
    }
    Reference reference{Label(settings), {}};
    // A missing or non-numeric field becomes NaN, which the isfinite checks below turn into a
    // skipped point.
    const auto number = [&](const nlohmann::json& object, const char* key) {
        if (!object.contains(key) || !object[key].is_number()) return std::nan("");
        return object[key].get<double>();
    };
    for (DetectorKind kind : ChosenDetectors(settings.Engine)) {
        ReferenceCurve curve{kind, {}};
        for (const nlohmann::json& point : document["results"]) {
            if (!point.is_object() || !point.contains("detectors") || !point["detectors"].is_array()) continue;
            for (const nlohmann::json& d : point["detectors"]) {
                // Detectors are matched by name, so their order within a point does not matter.
                if (!d.is_object() || d.value("detector", std::string()) != DetectorName(kind)) continue;
                const ReferencePoint p{number(point, "snr_db"), number(d, "ber"), number(d, "ber_low"),
                                       number(d, "ber_high")};
                if (std::isfinite(p.SnrDb) && std::isfinite(p.Ber) && p.Ber > 0 && std::isfinite(p.Low) &&
                    std::isfinite(p.High)) {
                    curve.Points.push_back(p);
                }
            }
        }
        reference.Curves.push_back(std::move(curve));
    }
    return reference;
}

void DrawReferences(QCustomPlot& plot, const std::vector<Reference>& references) {
    // Starts from the ranges already set and only widens them, so the run's own curves stay in
    // view.
    double xLow = plot.xAxis->range().lower, xHigh = plot.xAxis->range().upper;
    double yLow = plot.yAxis->range().lower, yHigh = plot.yAxis->range().upper;
    for (std::size_t r = 0; r < references.size(); ++r) {
        QCPGraph* named = nullptr;
        for (const ReferenceCurve& curve : references[r].Curves) {
            if (curve.Points.empty()) continue;
            QVector<double> snr, ber, minus, plus;
            for (const ReferencePoint& p : curve.Points) {
                snr.push_back(p.SnrDb);
                ber.push_back(p.Ber);
                // QCPErrorBars takes distances from the value, not the interval's ends: a rate of
                // 0.001 between 0.0008 and 0.0013 gives 0.0002 and 0.0003.
                minus.push_back(p.Ber - p.Low);
                plus.push_back(p.High - p.Ber);
                xLow = std::min(xLow, p.SnrDb - 0.5);
                xHigh = std::max(xHigh, p.SnrDb + 0.5);
                // Rounds down to a whole decade: 3e-6 has a logarithm of about -5.5, so the axis
                // reaches 1e-6. A low end of 0 has no finite logarithm and is left out.
                if (p.Low > 0) yLow = std::min(yLow, std::pow(10.0, std::floor(std::log10(p.Low))));
                // Rounds up to a decade, 0.03 to 0.1, and stops at 1, the highest an error rate
                // can be.
                yHigh = std::max(yHigh, std::min(1.0, std::pow(10.0, std::ceil(std::log10(p.High)))));
            }
            const QColor colour = Dimmed(curve.Kind);
            QCPGraph* graph = plot.addGraph();
            graph->setPen(QPen(colour, 1.5, Qt::DashLine));
            graph->setScatterStyle(QCPScatterStyle(DetectorMarker(curve.Kind), QPen(colour, 1.5), Qt::NoBrush, 8));
            // The true tells QCustomPlot that the points already ascend in SNR, so it does not
            // sort them.
            graph->setData(snr, ber, true);
            // Numbered from 1 by place in the list; a reference with nothing to draw still uses up
            // its number.
            graph->setName(QString("ref %1: %2").arg(r + 1).arg(QString::fromStdString(references[r].Label)));
            // The plot takes ownership of the bars through the axes given, so nothing here deletes
            // them.
            auto* bars = new QCPErrorBars(plot.xAxis, plot.yAxis);
            bars->setDataPlottable(graph);
            bars->setData(minus, plus);
            bars->setPen(QPen(colour, 1));
            // Behind the run's own curves.
            graph->setLayer(plot.layer("grid") ? "grid" : plot.currentLayer()->name());
            bars->setLayer(graph->layer());
            // The first curve drawn stands for the whole reference in the legend entry added
            // below.
            if (!named) named = graph;
        }
        if (named) {
            plot.legend->addElement(plot.legend->rowCount(), 0, new QCPPlottableLegendItem(plot.legend, named));
        }
    }
    // Applied once at the end, when every reference has had its say in the limits.
    plot.xAxis->setRange(xLow, xHigh);
    plot.yAxis->setRange(yLow, yHigh);
}
