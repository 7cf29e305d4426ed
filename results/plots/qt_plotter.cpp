#include "results/plots/qt_plotter.h"

#include "ber/theory/recording_theory.h"
#include "channel/target.h"
#include "ber/theory/theory.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <qcustomplot.h>

#include "results/format.h"
#include "results/output_file.h"
#include "results/plots/events_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace {

// Points of a theory curve across the sweep.
constexpr int TheorySamples = 121;

// A PNG's resolution as it says in its header: a screen's 96 dots per inch.
constexpr int ScreenDotsPerMeter = static_cast<int>(96 / 0.0254);

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

class QtPlotter final : public Plotter {
public:
    QtPlotter() {
        if (QApplication::instance() != nullptr) return;
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Qt's chatter about the session (XDG_RUNTIME_DIR and the like) is
        // no business of a command-line tool; its errors still show.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg) {
                std::fprintf(stderr, "pr4ber: Qt: %s\n", message.toLocal8Bit().constData());
            }
        });
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }

    void Draw(const SweepResult& result, const std::string& path) override {
        QCustomPlot plot;
        Build(plot, result);
        const OutputSettings& o = result.Settings.Output;
        Save(plot, path, o.PlotWidth, o.PlotHeight, "Bit error rates");
    }

    void DrawEvents(const SweepResult& result, const std::string& path) override {
        const OutputSettings& o = result.Settings.Output;
        const std::optional<std::size_t> point = EventsPoint(result);
        if (!point) throw std::runtime_error("no point ran, so there are no events to draw into " + path);
        SaveEventsPlot(result, *point, path, static_cast<int>(std::lround(o.PlotWidth * EventsPlotScale)),
                       static_cast<int>(std::lround(o.PlotHeight * EventsPlotScale)));
    }

    // Draws the plot into memory and writes it with the one writer that
    // checks every byte: Qt's SVG and PDF writers would not tell a failed
    // write.
    static void Save(QCustomPlot& plot, const std::string& path, int width, int height, const char* title) {
        const QByteArray bytes = Render(plot, width, height, path, title);
        if (bytes.isEmpty()) throw std::runtime_error("cannot draw the plot into " + path);
        WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }

    // The plot as the file's bytes, in the kind its name ends with; empty
    // when Qt cannot draw it.
    static QByteArray Render(QCustomPlot& plot, int width, int height, const std::string& path, const char* title) {
        const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QCPPainter painter;
        if (suffix == "png") {
            QImage image = plot.toPixmap(width, height).toImage();
            image.setDotsPerMeterX(ScreenDotsPerMeter);
            image.setDotsPerMeterY(ScreenDotsPerMeter);
            if (image.isNull() || !image.save(&buffer, "PNG")) return {};
        } else if (suffix == "svg") {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(QSize(width, height));
            svg.setViewBox(QRect(0, 0, width, height));
            svg.setTitle(title);
            if (!painter.begin(&svg)) return {};
            plot.toPainter(&painter, width, height);
            if (!painter.end()) return {};
        } else if (suffix == "pdf") {
            // A page of the plot's size in points, a point to a pixel, drawn
            // as vectors and without hairlines, which a viewer would keep one
            // screen pixel wide at any zoom.
            QPdfWriter pdf(&buffer);
            pdf.setCreator("pr4ber");
            pdf.setTitle(title);
            pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Point, QString(),
                                                    QPageSize::ExactMatch),
                                          QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
            if (!painter.begin(&pdf)) return {};
            painter.setMode(QCPPainter::pmVectorized);
            painter.setMode(QCPPainter::pmNonCosmetic);
            painter.setWindow(0, 0, width, height);
            plot.toPainter(&painter, width, height);
            if (!painter.end()) return {};
        }
        return bytes;
    }

public:
    // Draws into a plot that may hold an earlier drawing, which it replaces.
    static void Build(QCustomPlot& plot, const SweepResult& result) {
        const RunSettings& s = result.Settings;
        const FaultSettings& faults = s.Engine.Faults;
        const std::vector<DetectorKind> kinds = ChosenDetectors(s.Engine);
        const double snrLow = s.SnrDb.front(), snrHigh = s.SnrDb.back();
        plot.setAutoAddPlottableToLegend(false);
        plot.clearPlottables();
        plot.legend->clearItems();
        // The legend has a column per detector: the measured curves (counted,
        // importance sampled), its theory, and the points where it made no
        // error.
        std::vector<std::vector<QCPGraph*>> legend(kinds.size());
        std::vector<std::size_t> theoryRow(kinds.size());  // the theory's place: after the measured curves

        double low = 1, high = 0;  // the measured range of the rates
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const DetectorKind kind = kinds[k];
            const QColor colour = DetectorColour(kind);
            // The points counted by Monte Carlo and those importance sampled,
            // each with their error bars.
            struct Points {
                QVector<double> snr, ber, minus, plus;
            } counted, weighted;
            QVector<double> boundSnr, bounds;
            for (const PointResult& point : result.Points) {
                const DetectorFigures f = Figures(point, kind, s.Engine);
                if (!f.Ber) continue;
                high = std::max(high, f.Interval ? f.Interval->High : *f.Ber);
                // A rate of zero has no place on a logarithmic axis; the
                // upper end of its interval stands in for it.
                if (*f.Ber == 0) {
                    if (!f.Weighted && f.Interval) {
                        boundSnr.push_back(point.SnrDb);
                        bounds.push_back(f.Interval->High);
                        low = std::min(low, f.Interval->High);
                    }
                    continue;
                }
                Points& to = f.Weighted ? weighted : counted;
                to.snr.push_back(point.SnrDb);
                to.ber.push_back(*f.Ber);
                to.minus.push_back(f.Interval ? *f.Ber - f.Interval->Low : 0);
                to.plus.push_back(f.Interval ? f.Interval->High - *f.Ber : 0);
                low = std::min(low, f.Interval && f.Interval->Low > 0 ? f.Interval->Low : *f.Ber);
            }
            // Filled markers for the counted points, hollow ones for the
            // importance-sampled.
            const auto curve = [&](const Points& points, const QString& name, bool hollow) {
                QCPGraph* graph = plot.addGraph();
                graph->setName(name);
                graph->setPen(QPen(colour, 2));
                graph->setScatterStyle(hollow ? QCPScatterStyle(DetectorMarker(kind), QPen(colour, 2), Qt::white, 10)
                                              : QCPScatterStyle(DetectorMarker(kind), colour, colour, 9));
                graph->setData(points.snr, points.ber, true);
                auto* bars = new QCPErrorBars(plot.xAxis, plot.yAxis);
                bars->setDataPlottable(graph);
                bars->setData(points.minus, points.plus);
                bars->setPen(QPen(colour, 1.5));
                bars->setWhiskerWidth(8);
                legend[k].push_back(graph);
            };
            if (!counted.snr.isEmpty() || weighted.snr.isEmpty()) curve(counted, Text(DetectorTitle(kind)), false);
            if (!weighted.snr.isEmpty()) {
                curve(weighted, Text(DetectorTitle(kind)) + ", importance sampling", true);
                // Auto measures the lower SNRs by counting: one curve on.
                if (!counted.snr.isEmpty()) {
                    QCPGraph* bridge = plot.addGraph();
                    bridge->setPen(QPen(colour, 2));
                    bridge->setData({counted.snr.back(), weighted.snr.front()}, {counted.ber.back(), weighted.ber.front()});
                }
            }

            theoryRow[k] = legend[k].size();
            if (!bounds.isEmpty()) {
                QCPGraph* none = plot.addGraph();
                none->setName("no error: 95% upper bound");
                none->setLineStyle(QCPGraph::lsNone);
                none->setScatterStyle(
                    QCPScatterStyle(QCPScatterStyle::ssTriangleInverted, QPen(colour, 1.5), Qt::white, 9));
                none->setData(boundSnr, bounds, true);
                legend[k].push_back(none);
            }
        }
        if (high == 0) {  // not a bit counted yet
            low = 1e-9;
            high = 1e-1;
        }
        // A lowest point within a factor 2 of a decade gets the decade below,
        // so that its marker and error bar are not cut by the axis.
        const double yLow = std::pow(10.0, std::floor(std::log10(low / 2)));
        const double yHigh = std::min(1.0, std::pow(10.0, std::ceil(std::log10(high))));

        // A theory's curve across the sweep, down to a decade below the axis.
        const auto theoryCurve = [&](const std::function<double(double)>& theory, const QString& name,
                                     const QPen& pen) {
            QVector<double> snr, ber;
            for (int i = 0; i < TheorySamples; ++i) {
                const double x = snrLow + (snrHigh - snrLow) * i / (TheorySamples - 1);
                const double y = theory(x);
                if (std::isnan(y)) continue;  // where the formula does not hold
                if (y < yLow / 10) break;
                snr.push_back(x);
                ber.push_back(y);
            }
            QCPGraph* graph = plot.addGraph();
            graph->setName(name);
            graph->setPen(pen);
            graph->setData(snr, ber, true);
            return graph;
        };
        const ReadChannel& channel = s.Engine.Channel;
        for (std::size_t k = 0; k < kinds.size() && !faults.Any(); ++k) {
            const std::string label = TheoryLabelFor(kinds[k], s.Engine);
            // The matched-filter bound is drawn once, below, for every detector.
            if (label.empty() || (channel.Lorentzian() && label.find("matched-filter") != std::string::npos)) {
                continue;
            }
            // The formula alone: what it stands for is in the table's header.
            QCPGraph* graph = theoryCurve(
                [&](double x) { return TheoryAt(kinds[k], s.Engine, x).value_or(std::nan("")); },
                "theory " + Text(label.substr(0, label.find(','))).replace("sigma", QChar(0x03c3)),
                QPen(DetectorColour(kinds[k]), 1.5, Qt::DashLine));
            legend[k].insert(legend[k].begin() + static_cast<std::ptrdiff_t>(theoryRow[k]), graph);
        }
        if (channel.Lorentzian() && !faults.Any()) {
            const double distance = ContinuousTimeDistance(channel.Density);
            QCPGraph* bound = theoryCurve([&](double x) { return MatchedFilterBound(distance, SigmaForSnr(x)); },
                                          channel.Jitter > 0 ? "continuous-time bound without jitter"
                                                             : "continuous-time bound",
                                          QPen(Qt::black, 1.5, Qt::DashLine));
            legend.push_back({bound});
        }

        plot.yAxis->setScaleType(QCPAxis::stLogarithmic);
        // A label on every decade.
        QSharedPointer<QCPAxisTickerLog> ticker(new QCPAxisTickerLog);
        ticker->setTickCount(std::max(1, static_cast<int>(std::lround(std::log10(yHigh / yLow)))));
        plot.yAxis->setTicker(ticker);
        plot.yAxis->setNumberFormat("eb");
        plot.yAxis->setNumberPrecision(0);
        plot.yAxis->setRange(yLow, yHigh);
        plot.yAxis->setLabel("bit error rate");
        plot.yAxis->grid()->setSubGridVisible(true);
        plot.xAxis->setRange(snrLow - 0.5, snrHigh + 0.5);
        plot.xAxis->setLabel("SNR (dB)");

        QString title = "Bit error rate against SNR: ";
        if (s.Engine.Channel.Lorentzian()) {
            title += Text(NameChannel(s.Engine.Channel));
            if (faults.Any()) title += ", " + Text(DescribeFaults(faults));
        } else {
            title += faults.Any() ? Text(DescribeFaults(faults)) : QString("clean channel, no fault");
        }
        if (!s.Engine.PrTarget.IsPr4()) title += ", target " + Text(TargetName(s.Engine.PrTarget));
        if (result.Interrupted) title += " (last point incomplete)";
        auto* heading = qobject_cast<QCPTextElement*>(plot.plotLayout()->element(0, 0));
        if (heading == nullptr) {  // the first drawing into this plot
            heading = AddTitle(plot, QString());

            // The legend goes below the axes, where no curve can hide behind it.
            plot.axisRect()->insetLayout()->take(plot.legend);
            plot.plotLayout()->addElement(2, 0, plot.legend);
            plot.plotLayout()->setRowStretchFactor(2, 0.001);
        }
        heading->setText(title);
        plot.legend->setVisible(true);
        plot.legend->setBorderPen(Qt::NoPen);
        plot.legend->setColumnSpacing(16);
        plot.legend->setMargins(QMargins(40, 4, 8, 4));
        QFont legendFont = plot.font();
        legendFont.setPointSizeF(legendFont.pointSizeF() * 0.9);
        plot.legend->setFont(legendFont);
        for (std::size_t k = 0; k < legend.size(); ++k) {
            for (std::size_t row = 0; row < legend[k].size(); ++row) {
                plot.legend->addElement(static_cast<int>(row), static_cast<int>(k),
                                        new QCPPlottableLegendItem(plot.legend, legend[k][row]));
            }
        }
    }

private:
    int argc_ = 1;
    char name_[8] = "pr4ber";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

}  // namespace

std::unique_ptr<Plotter> MakeQtPlotter() { return std::make_unique<QtPlotter>(); }

void DrawErrorRates(QCustomPlot& plot, const SweepResult& result) { QtPlotter::Build(plot, result); }

void SavePlot(QCustomPlot& plot, const std::string& path, int width, int height, const char* title) {
    QtPlotter::Save(plot, path, width, height, title);
}

void SaveEventsPlot(const SweepResult& result, std::size_t point, const std::string& path, int width, int height) {
    QCustomPlot plot;
    plot.resize(width, height);  // the layout follows the width
    DrawEventsPlot(plot, result, point);
    QtPlotter::Save(plot, path, width, height, "Error events and margins");
}
