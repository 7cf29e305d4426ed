#include "results/plots/events_plot.h"

#include "ber/theory/error_events.h"
#include "ber/theory/theory.h"
#include "channel/target.h"
#include "results/format.h"
#include "results/plots/plot_style.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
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
QString Pattern(const std::string& text) {
    static const QChar Superscripts[] = {QChar(0x2070), QChar(0x00b9), QChar(0x00b2), QChar(0x00b3),
                                         QChar(0x2074), QChar(0x2075), QChar(0x2076), QChar(0x2077),
                                         QChar(0x2078), QChar(0x2079)};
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

QString Pattern(PatternKey key) { return Pattern(PatternText(key)); }

// What the error-event search of another target than PR4 predicts at the
// point: the patterns of the Viterbi detector's events and how often each
// comes, from the events' distances and multiplicities and the noise at the
// detector's input.
struct Prediction {
    Target Aim;
    double Sigma = 0;
    bool Approximated = false;  // the equalised noise and residual ISI taken as white Gaussian
    EventSearch Search;
    std::vector<ExpectedPattern> Patterns;
    double PerBit = 0;  // every pattern's events per bit together

    double Share(const std::string& pattern) const {
        for (const ExpectedPattern& p : Patterns) {
            if (p.Pattern == pattern) return p.PerBit / PerBit;
        }
        return 0;
    }
};

std::optional<Prediction> Predict(const RunSettings& s, const PointResult& point) {
    const EngineSettings& e = s.Engine;
    if (e.PrTarget.IsPr4() || !e.Detectors[static_cast<int>(DetectorKind::Viterbi)] || point.Sigma <= 0) {
        return std::nullopt;
    }
    Prediction p;
    p.Aim = e.PrTarget;
    p.Sigma = point.Sigma;
    if (point.Lorentzian) {
        const Equaliser& design = point.Lorentzian->Design;
        if (p.Aim.Designed()) p.Aim.Taps = design.TargetTaps;
        p.Sigma = std::sqrt(point.Sigma * point.Sigma * design.NoiseEnhancement +
                            design.ResidualIsiRms * design.ResidualIsiRms +
                            design.JitterNoiseRms * design.JitterNoiseRms);
        p.Approximated = true;
    } else if (p.Aim.Designed()) {
        return std::nullopt;  // no design to predict from
    }
    p.Search = SearchErrorEvents(p.Aim);
    p.Patterns = ExpectedPatterns(p.Search, p.Sigma);
    for (const ExpectedPattern& x : p.Patterns) p.PerBit += x.PerBit;
    if (p.Patterns.empty() || !(p.PerBit > 0)) return std::nullopt;
    return p;
}

// How many events of `pattern` a detector's counter saw.
std::uint64_t Counted(const EventSpectrum& e, const std::string& pattern) {
    for (const auto& [key, count] : e.Patterns.Entries()) {
        if (PatternText(key) == pattern) return count;
    }
    return 0;
}

QColor Faded(QColor colour) {
    colour.setAlpha(110);
    return colour;
}

// A block of text as an element of the layout, which gives it room of its
// own: text in an axis rect's corner ran into its neighbours on a narrow plot.
QCPTextElement* Caption(QCustomPlot& plot, const QString& text, Qt::Alignment side, double scale = 0.85) {
    QFont font = plot.font();
    font.setPointSizeF(font.pointSizeF() * scale);
    auto* caption = new QCPTextElement(&plot, text, font);
    caption->setTextFlags(static_cast<int>(side | Qt::AlignTop));
    caption->setMargins(QMargins(6, 2, 6, 2));
    return caption;
}

// An axis rect in its own grid at (row, column) of `grid`, with room for
// captions above and below it: returns the rect; the captions go into the
// grid's rows 0 and 2 (CaptionsAbove, CaptionBelow).
QCPLayoutGrid* PanelOf(QCPAxisRect* rect) { return qobject_cast<QCPLayoutGrid*>(rect->layout()); }

void CaptionAbove(QCustomPlot& plot, QCPAxisRect* rect, const QString& text) {
    PanelOf(rect)->addElement(0, 0, Caption(plot, text, Qt::AlignLeft));
    PanelOf(rect)->setRowStretchFactor(0, 0.001);
}

// To the right of a rect, where a list of a few short lines takes no height
// from the panel.
void CaptionBeside(QCustomPlot& plot, QCPAxisRect* rect, const QString& text) {
    QCPTextElement* caption = Caption(plot, text, Qt::AlignLeft);
    // As tall as the rect beside it may grow: a text's own greatest height,
    // its lines', would hold the whole row, the rect too, to a few lines.
    caption->setMaximumSize(QWIDGETSIZE_MAX, 100000);
    PanelOf(rect)->addElement(1, 1, caption);
    PanelOf(rect)->setColumnStretchFactor(1, 0.001);
}

void CaptionBelow(QCustomPlot& plot, QCPAxisRect* rect, const QString& text) {
    PanelOf(rect)->addElement(2, 0, Caption(plot, text, Qt::AlignLeft));
    PanelOf(rect)->setRowStretchFactor(2, 0.001);
}

QCPAxisRect* NewRect(QCustomPlot& plot, QCPLayoutGrid* grid, int row, int column) {
    auto* panel = new QCPLayoutGrid;
    grid->addElement(row, column, panel);
    auto* rect = new QCPAxisRect(&plot);
    panel->addElement(1, 0, rect);
    panel->setRowSpacing(0);
    // The row for a caption above stays empty unless one comes: no room of
    // the rect's for it.
    panel->setRowStretchFactor(0, 0.001);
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
                  const PointResult& point, const Prediction* prediction) {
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
    double least = 0.5;
    if (prediction) {
        // The search's events by the span of their data errors, beside the bars.
        std::vector<double> bySpan(static_cast<std::size_t>(longest) + 1, 0);
        for (const ExpectedPattern& p : prediction->Patterns) {
            if (static_cast<int>(p.Pattern.size()) <= longest) bySpan[p.Pattern.size()] += p.PerBit;
        }
        auto* expected = new QCPGraph(x, y);
        expected->setLineStyle(QCPGraph::lsNone);
        expected->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::black, 1.5), Qt::white, 7));
        expected->setName("predicted");
        for (int span = 1; span <= longest; ++span) {
            const double n = bySpan[static_cast<std::size_t>(span)] * static_cast<double>(point.Bits);
            if (n < 0.01) continue;
            expected->addData(span, n);
            most = std::max(most, n);
            least = std::min(least, n);
        }
    }
    x->setRange(0, longest + 1);
    x->setLabel(prediction ? "span of the event, first error to last (bits); circles: the search's prediction"
                           : "span of the event, first error to last (bits)");
    y->setLabel("events");
    Decades(y, least, 2 * most);

    QString text = QString("%1\n%2 errors\nin %3 events")
                       .arg(Text(std::string(DetectorTitle(kind))))
                       .arg(Count(point.Tallies[d].Errors))
                       .arg(Count(events));
    if (longer != 0) text += QString("\n%1 longer\nthan %2 bits").arg(Count(longer)).arg(longest);
    QString patterns;
    for (const auto& [key, count] : e.Patterns.Top(NamedPatterns)) {
        patterns +=
            QString("%1 %2").arg(Pattern(key)).arg(Percent(static_cast<double>(count) / events));
        if (prediction) patterns += QString(" (%1)").arg(Percent(prediction->Share(PatternText(key))));
        patterns += '\n';
    }
    CaptionAbove(plot, rect, text);
    if (!patterns.isEmpty()) {
        CaptionBeside(plot, rect, QString(prediction ? "most frequent\npatterns\n(predicted)\n" : "most frequent\npatterns\n") +
                                      patterns.trimmed());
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
    CaptionBelow(plot, rect, text);
}

// Another target's Viterbi detector has no margins to show: in their place
// its events of each pattern the search predicts to dominate, counted (bars)
// and predicted (circles), with the search's minimum distance and dominant
// events.
constexpr std::size_t PredictedPatterns = 8;

void DrawPrediction(QCustomPlot& plot, QCPAxisRect* rect, const PointResult& point, const Prediction& p,
                    const DetectorFigures& figures) {
    const EventSpectrum& e = point.Detail.Events[static_cast<int>(DetectorKind::Viterbi)];
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    auto* bars = new QCPBars(x, y);
    bars->setPen(Qt::NoPen);
    bars->setBrush(DetectorColour(DetectorKind::Viterbi));
    bars->setWidth(0.6);
    bars->setBaseValue(0.01);
    auto* expected = new QCPGraph(x, y);
    expected->setLineStyle(QCPGraph::lsNone);
    expected->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::black, 1.5), Qt::white, 8));
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    const double bits = static_cast<double>(point.Bits);
    double least = 1, most = 1;
    const std::size_t shown = std::min(PredictedPatterns, p.Patterns.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const ExpectedPattern& pattern = p.Patterns[i];
        const double at = static_cast<double>(i + 1);
        ticker->addTick(at, Pattern(pattern.Pattern));
        const auto counted = static_cast<double>(Counted(e, pattern.Pattern));
        if (counted > 0) bars->addData(at, counted);
        const double predicted = pattern.PerBit * bits;
        expected->addData(at, predicted);
        most = std::max({most, counted, predicted});
        if (predicted > 0) least = std::min(least, predicted);
    }
    x->setTicker(ticker);
    x->setRange(0.3, static_cast<double>(shown) + 0.7);
    x->setLabel("data-error pattern, by the share the search predicts");
    y->setLabel("events");
    Decades(y, std::max(least / 2, 1e-3), 2 * most);

    const QChar sigma(0x03c3);
    QString text = QString("Viterbi, target %1 (%2 states): bars counted, circles predicted = bits x multiplicity x "
                           "Q(d / 2%3), over the events of each pattern")
                       .arg(Text(TargetName(p.Aim)))
                       .arg(p.Aim.States())
                       .arg(sigma);
    text += p.Approximated ? QString("\n%1 = %2 at the detector: the equalised noise and residual ISI taken as "
                                     "white Gaussian (approximated)")
                                 .arg(sigma)
                                 .arg(p.Sigma, 0, 'f', 2)
                           : QString("\n%1 = %2 at the detector").arg(sigma).arg(p.Sigma, 0, 'f', 2);
    text += QString("\nminimum distance %1; dominant events (pattern, distance, multiplicity):").arg(p.Search.MinDistance, 0, 'f', 1);
    for (std::size_t i = 0; i < std::min<std::size_t>(3, p.Search.Events.size()); ++i) {
        const ErrorEvent& event = p.Search.Events[i];
        text += QString("%1 %2, %3, %4").arg(i == 0 ? " " : "; ").arg(Text(event.Text())).arg(event.Distance, 0, 'f', 1)
                    .arg(event.Multiplicity, 0, 'g', 3);
    }
    text += QString("\nunion bound BER %1").arg(Text(Scientific(UnionBoundBer(p.Search, p.Sigma), 3)));
    if (figures.Ber) text += QString(", counted BER %1").arg(Text(Scientific(*figures.Ber, 3)));
    CaptionBelow(plot, rect, text);
}

}  // namespace

int DrawEventsPlot(QCustomPlot& plot, const SweepResult& result, std::size_t index) {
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
    if (!s.Engine.PrTarget.IsPr4()) title += ", target " + Text(TargetName(s.Engine.PrTarget));
    title += QString(", %1 bits").arg(Count(point.Bits));
    if (!point.Complete()) title += " (incomplete)";
    const std::optional<double>& chosen = s.Output.EventsSnrDb;
    if (chosen && *chosen != point.SnrDb)
        title += QString("; %1 dB did not run").arg(Text(Shortest(*chosen)));
    AddTitle(plot, title);

    const std::vector<DetectorKind> kinds = ChosenDetectors(s.Engine);
    auto* spectra = new QCPLayoutGrid;
    plot.plotLayout()->addElement(1, 0, spectra);
    const std::optional<Prediction> prediction = Predict(s, point);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const bool predicted = prediction && kinds[k] == DetectorKind::Viterbi;
        DrawSpectrum(plot, NewRect(plot, spectra, 0, static_cast<int>(k)), kinds[k], point,
                     predicted ? &*prediction : nullptr);
    }
    // The margins' captions are long: side by side where the plot is wide
    // enough for both, else one above the other.
    auto* margins = new QCPLayoutGrid;
    std::vector<QCPLayoutElement*> panels;
    for (DetectorKind kind : kinds) {
        if (!HasMargins(kind)) continue;
        // Another target's detector keeps no margins.
        if (kind == DetectorKind::Viterbi && !s.Engine.PrTarget.IsPr4() && !prediction) continue;
        if (panels.empty()) plot.plotLayout()->addElement(2, 0, margins);
        QCPAxisRect* rect = NewRect(plot, margins, 0, static_cast<int>(panels.size()));
        if (kind == DetectorKind::Viterbi && prediction) {
            DrawPrediction(plot, rect, point, *prediction, Figures(point, kind, s.Engine));
        } else {
            DrawMargins(plot, rect, kind, point, Figures(point, kind, s.Engine));
        }
        panels.push_back(PanelOf(rect));
    }
    int sideBySide = 0;
    for (QCPLayoutElement* panel : panels) sideBySide += panel->minimumOuterSizeHint().width();
    if (plot.width() < sideBySide) {
        for (std::size_t p = 1; p < panels.size(); ++p) {
            margins->take(panels[p]);
            margins->simplify();
            margins->addElement(static_cast<int>(p), 0, panels[p]);
        }
    }
    if (panels.empty()) delete margins;
    plot.plotLayout()->setRowStretchFactor(0, 0.01);
    if (panels.size() > 1 && plot.width() < sideBySide) plot.plotLayout()->setRowStretchFactor(2, 1.6);
    return sideBySide;
}
