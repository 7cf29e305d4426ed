#include "results/plots/events_plot.h"

#include "ber/theory/theory.h"
#include "results/format.h"
#include "results/plots/plot_style.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Spans drawn bar by bar; the bars stop at the longest event up to here.
constexpr int DrawnSpans = 40;
// Patterns named in a detector's panel.
constexpr std::size_t NamedPatterns = 5;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QString Percent(double share) {
    return share >= 0.0995 ? QString::number(100 * share, 'f', 0) + "%"
                           : QString::number(100 * share, 'f', 1) + "%";
}

// A count with its thousands grouped: 67,043,328.
QString Count(std::uint64_t n) {
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(n));
}

// A pattern as a coding theorist writes it: a run of more than four 0s as
// a power, 10⁸1 for 1000000001.
QString Pattern(PatternKey key) {
    static const QChar Superscripts[] = {QChar(0x2070), QChar(0x00b9), QChar(0x00b2), QChar(0x00b3),
                                         QChar(0x2074), QChar(0x2075), QChar(0x2076), QChar(0x2077),
                                         QChar(0x2078), QChar(0x2079)};
    const std::string text = PatternText(key);
    QString shown;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t run = 0;
        while (i + run < text.size() && text[i + run] == '0') ++run;
        if (run > 4) {
            shown += '0';
            for (const char digit : std::to_string(run)) shown += Superscripts[digit - '0'];
            i += run;
        } else {
            shown += QChar(text[i++]);
        }
    }
    return shown;
}

QColor Faded(QColor colour) {
    colour.setAlpha(110);
    return colour;
}

// A block of text in an axis rect's corner, in axis-rect coordinates.
void Note(QCustomPlot& plot, QCPAxisRect* rect, const QString& text, Qt::Alignment corner,
          double scale = 0.85) {
    auto* note = new QCPItemText(&plot);
    note->setClipToAxisRect(false);
    note->position->setType(QCPItemPosition::ptAxisRectRatio);
    note->position->setAxisRect(rect);
    const bool right = corner & Qt::AlignRight;
    note->position->setCoords(right ? 0.98 : 0.02, corner & Qt::AlignBottom ? 0.98 : 0.03);
    note->setPositionAlignment(corner);
    note->setTextAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
    QFont font = plot.font();
    font.setPointSizeF(font.pointSizeF() * scale);
    note->setFont(font);
    note->setText(text);
    note->setBrush(QColor(255, 255, 255, 210));
    note->setPadding(QMargins(3, 2, 3, 2));
}

QCPAxisRect* NewRect(QCustomPlot& plot, QCPLayoutGrid* row, int column) {
    auto* rect = new QCPAxisRect(&plot);
    row->addElement(0, column, rect);
    rect->axis(QCPAxis::atLeft)->setScaleType(QCPAxis::stLogarithmic);
    QSharedPointer<QCPAxisTickerLog> ticker(new QCPAxisTickerLog);
    rect->axis(QCPAxis::atLeft)->setTicker(ticker);
    rect->axis(QCPAxis::atLeft)->setNumberFormat("eb");
    rect->axis(QCPAxis::atLeft)->setNumberPrecision(0);
    QFont font = plot.font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    for (QCPAxis* axis : rect->axes()) {
        axis->setTickLabelFont(font);
        axis->setLabelFont(font);
    }
    return rect;
}

// Sets a logarithmic axis to whole decades around [low, high].
void Decades(QCPAxis* axis, double low, double high) {
    const double bottom = std::pow(10.0, std::floor(std::log10(low)));
    const double top = std::pow(10.0, std::ceil(std::log10(high)));
    axis->setRange(bottom, top);
    const int decades = static_cast<int>(std::lround(std::log10(top / bottom)));
    qSharedPointerCast<QCPAxisTickerLog>(axis->ticker())->setSubTickCount(decades > 6 ? 0 : 8);
}

// A detector's events by span, with its most frequent patterns named.
void DrawSpectrum(QCustomPlot& plot, QCPAxisRect* rect, DetectorKind kind,
                  const PointResult& point) {
    const int d = static_cast<int>(kind);
    const EventSpectrum& e = point.Detail.Events[d];
    const std::uint64_t events = e.Events();
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    int longest = 8;
    for (int s = 1; s <= DrawnSpans; ++s) {
        if (e.BySpan[s - 1] != 0) longest = std::max(longest, s);
    }
    auto* bars = new QCPBars(x, y);
    bars->setPen(Qt::NoPen);
    bars->setBrush(DetectorColour(kind));
    bars->setWidth(0.8);
    bars->setBaseValue(0.5);
    double most = 1;
    std::uint64_t longer = 0;
    for (int s = 1; s <= EventSpectrum::MaxSpan; ++s) {
        const std::uint64_t n = e.BySpan[s - 1];
        if (s > longest) {
            longer += n;
        } else if (n != 0) {
            bars->addData(s, static_cast<double>(n));
            most = std::max(most, static_cast<double>(n));
        }
    }
    x->setRange(0, longest + 1);
    x->setLabel("span of the event, first error to last (bits)");
    y->setLabel("events");
    Decades(y, 0.5, 30 * most);  // a decade over the bars for the notes

    QString text = QString("%1\n%2 errors in %3 events")
                       .arg(Text(std::string(DetectorTitle(kind))))
                       .arg(Count(point.Tallies[d].Errors))
                       .arg(Count(events));
    if (longer != 0) text += QString("\n%1 longer than %2 bits").arg(Count(longer)).arg(longest);
    QString patterns;
    for (const auto& [key, count] : e.Patterns.Top(NamedPatterns)) {
        patterns +=
            QString("%1 %2\n").arg(Pattern(key)).arg(Percent(static_cast<double>(count) / events));
    }
    Note(plot, rect, text, Qt::AlignTop | Qt::AlignLeft);
    if (!patterns.isEmpty()) {
        Note(plot, rect, "most frequent patterns\n" + patterns.trimmed(),
             Qt::AlignTop | Qt::AlignRight);
    }
}

// Adds a histogram, the share of bits in each bin, as a step line that
// breaks where a bin is empty; returns the smallest share drawn.
double DrawShares(QCPAxisRect* rect, const std::vector<std::pair<int, std::uint64_t>>& bins,
                  double bits, const QPen& pen) {
    auto* graph = new QCPGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    graph->setPen(pen);
    graph->setLineStyle(QCPGraph::lsStepLeft);
    double least = 1;
    int last = -1;
    for (const auto& [bin, count] : bins) {
        if (count == 0) {
            graph->addData(MarginBinEdge(bin), std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        if (last >= 0 && bin != last + 1)
            graph->addData(MarginBinEdge(last + 1), std::numeric_limits<double>::quiet_NaN());
        const double share = static_cast<double>(count) / bits;
        graph->addData(MarginBinEdge(bin), share);
        graph->addData(MarginBinEdge(bin + 1), share);
        least = std::min(least, share);
        last = bin;
    }
    return least;
}

// A detector's margins: the sample's histogram over every bin, the tail's
// from every bit, and for the Viterbi detector the fitted Gaussian tail.
void DrawMargins(QCustomPlot& plot, QCPAxisRect* rect, DetectorKind kind, const PointResult& point,
                 const DetectorFigures& figures) {
    const MarginTally& m = point.Detail.Margins[static_cast<int>(kind)];
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    const QColor colour = DetectorColour(kind);
    double least = 1;
    if (m.SampledBits > 0) {
        std::vector<std::pair<int, std::uint64_t>> sample;
        for (int b = 1; b < MarginBins - 1; ++b)
            sample.emplace_back(b, m.Sample[static_cast<std::size_t>(b)]);
        least = std::min(least, DrawShares(rect, sample, static_cast<double>(m.SampledBits),
                                           QPen(Faded(colour), 1.5)));
    }
    if (m.Bits > 0) {
        std::vector<std::pair<int, std::uint64_t>> tail;
        for (int b = 1; b < m.Scale.Bin(m.Scale.TailSteps); ++b)
            tail.emplace_back(b, m.Tail[static_cast<std::size_t>(b)]);
        least =
            std::min(least, DrawShares(rect, tail, static_cast<double>(m.Bits), QPen(colour, 2)));
    }
    const bool viterbi = kind == DetectorKind::Viterbi;
    QString text = QString("%1: %2 margins, %3 below 0%4")
                       .arg(Text(std::string(DetectorTitle(kind))))
                       .arg(Count(m.Bits))
                       .arg(Count(m.BelowZero))
                       .arg(viterbi ? "" : " (its errors)");
    if (m.SampledBits > 0) {
        text += QString("\npale: one bit in %1; dark: every bit, below %2")
                    .arg(MarginSampleStride)
                    .arg(m.Scale.Units(m.Scale.TailSteps));
    }
    if (viterbi && figures.Predicted) {
        // The model: the share of bits in a bin of A Q((1 - m) / s), with A
        // such that its share below 0 is the predicted one.
        const MarginPrediction& p = *figures.Predicted;
        const double a = p.BelowZero / GaussianQ(1 / p.Spread);
        auto* fit = new QCPGraph(x, y);
        fit->setPen(QPen(Qt::black, 1.5, Qt::DashLine));
        // From a little above the range it was fitted to, down to a
        // thousandth of the least share counted.
        const double lowest = least / 1000;
        for (int b = m.Scale.Bin(m.Scale.TailSteps + m.Scale.StepsPerUnit() / 10); b >= 1; --b) {
            const double share = a * (GaussianQ((1 - MarginBinEdge(b + 1)) / p.Spread) -
                                      GaussianQ((1 - MarginBinEdge(b)) / p.Spread));
            if (share < lowest) break;
            fit->addData((MarginBinEdge(b) + MarginBinEdge(b + 1)) / 2, share);
            least = std::min(least, share);
        }
        text +=
            QString(
                "\ndashed: a Gaussian centred on 1, spread %1, fitted to the %2 margins in [0, %3)")
                .arg(p.Spread, 0, 'f', 3)
                .arg(Count(p.FitMargins))
                .arg(p.FitLevel);
        text +=
            QString("\npredicted BER %1 (95%: %2 to %3) = %4 below 0 a bit x %5 errors an event")
                .arg(Text(Scientific(p.Ber, 3)), Text(Scientific(p.Low, 2)),
                     Text(Scientific(p.High, 2)), Text(Scientific(p.BelowZero, 3)))
                .arg(p.ErrorsPerEvent, 0, 'f', 2);
        if (figures.Ber) text += QString("\ncounted BER %1").arg(Text(Scientific(*figures.Ber, 3)));
    }
    auto* zero = new QCPItemStraightLine(&plot);
    zero->setClipAxisRect(rect);
    zero->point1->setAxes(x, y);
    zero->point2->setAxes(x, y);
    zero->point1->setCoords(0, 1);
    zero->point2->setCoords(0, 2);
    zero->setPen(QPen(Qt::gray, 1, Qt::DotLine));
    x->setRange(MarginFirstEdge, MarginLastEdge);
    x->setLabel(viterbi ? QString("margin (d%1min)").arg(QChar(0x00b2))
                        : "margin (in units of 50)");
    y->setLabel("share of the bits in a bin of 0.01");
    Decades(y, least / 2, 1);
    Note(plot, rect, text, Qt::AlignBottom | Qt::AlignRight);
}

}  // namespace

void DrawEventsPlot(QCustomPlot& plot, const SweepResult& result, std::size_t index) {
    const PointResult& point = result.Points.at(index);
    const RunSettings& s = result.Settings;
    plot.clearItems();
    plot.clearPlottables();
    plot.plotLayout()->clear();

    QString title = QString("Why the detectors err at %1 dB (%2 = %3): ")
                        .arg(Text(Shortest(point.SnrDb)))
                        .arg(QChar(0x03c3))
                        .arg(point.Sigma, 0, 'f', 2);
    if (s.Engine.Channel.Lorentzian()) {
        title += Text(NameChannel(s.Engine.Channel));
        if (s.Engine.Faults.Any()) title += ", " + Text(DescribeFaults(s.Engine.Faults));
    } else {
        title += s.Engine.Faults.Any() ? Text(DescribeFaults(s.Engine.Faults)) : QString("clean channel");
    }
    title += QString(", %1 bits").arg(Count(point.Bits));
    if (!point.Complete()) title += " (incomplete)";
    const std::optional<double>& chosen = s.Output.EventsSnrDb;
    if (chosen && *chosen != point.SnrDb)
        title += QString("; %1 dB did not run").arg(Text(Shortest(*chosen)));
    QFont titleFont = plot.font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleFont.setBold(true);
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, title, titleFont));

    const std::vector<DetectorKind> kinds = ChosenDetectors(s.Engine);
    auto* spectra = new QCPLayoutGrid;
    plot.plotLayout()->addElement(1, 0, spectra);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        DrawSpectrum(plot, NewRect(plot, spectra, static_cast<int>(k)), kinds[k], point);
    }
    auto* margins = new QCPLayoutGrid;
    int column = 0;
    for (DetectorKind kind : kinds) {
        if (!HasMargins(kind)) continue;
        if (column == 0) plot.plotLayout()->addElement(2, 0, margins);
        DrawMargins(plot, NewRect(plot, margins, column++), kind, point,
                    Figures(point, kind, s.Engine));
    }
    if (column == 0) delete margins;
    plot.plotLayout()->setRowStretchFactor(0, 0.01);
}
