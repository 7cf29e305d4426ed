// The plots a window shows, at the widths a window takes from 800 pixels up:
// every text has the room it needs and meets no other text nor a panel. At
// under 1,400 pixels the events plot's pattern boxes covered the counts, and
// its two margin captions ran into each other.
#include "ber/engine/engine.h"
#include "ber/run/point.h"
#include "ber/theory/error_events.h"
#include "channel/target.h"
#include "results/plots/events_plot.h"
#include "results/plots/qt_plotter.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A short real run of all three detectors on the clean channel, at a rate
// that gives every panel its patterns and margins.
SweepResult ShortRun() {
    SweepResult r;
    r.Settings.SnrDb = {15};
    r.Settings.Engine.MaxBits = 2'000'000;
    r.Settings.Engine.Threads = 1;
    Engine engine(r.Settings.Engine);
    r.Points = {RunPoint(engine, 15)};
    return r;
}

// EPR4's Viterbi detector alone, at about 1e-3.
SweepResult Epr4Run() {
    SweepResult r;
    r.Settings.SnrDb = {11};
    r.Settings.Engine.PrTarget = Epr4Target();
    r.Settings.Engine.Detectors = {false, false, true};
    r.Settings.Engine.ViterbiDelay = DefaultViterbiDelay(Epr4Target());
    r.Settings.Engine.MaxBits = 1'000'000;
    r.Settings.Engine.Threads = 1;
    Engine engine(r.Settings.Engine);
    r.Points = {RunPoint(engine, 11)};
    return r;
}

struct Box {
    std::string What;
    QRect Rect;
};

// The texts of the plot's layout, each with the room it has, and the panels.
void Collect(QCPLayoutElement* element, std::vector<Box>& texts, std::vector<Box>& panels) {
    if (auto* text = qobject_cast<QCPTextElement*>(element)) {
        texts.push_back({text->text().toStdString(), text->outerRect()});
        const QSize needs = element->minimumOuterSizeHint();
        EXPECT_GE(text->outerRect().width() + 1, needs.width()) << "cut: " << texts.back().What;
        EXPECT_GE(text->outerRect().height() + 1, needs.height()) << "cut: " << texts.back().What;
    } else if (auto* rect = qobject_cast<QCPAxisRect*>(element)) {
        panels.push_back({"panel", rect->outerRect()});
    } else if (auto* legend = qobject_cast<QCPLegend*>(element)) {
        texts.push_back({"legend", legend->outerRect()});
        EXPECT_GE(legend->outerRect().width() + 1, element->minimumOuterSizeHint().width()) << "legend cut";
    }
    if (qobject_cast<QCPLegend*>(element)) return;
    for (QCPLayoutElement* child : element->elements(false)) {
        if (child) Collect(child, texts, panels);
    }
}

void ExpectNoOverlap(QCustomPlot& plot) {
    plot.setViewport(plot.rect());  // as a plot on show has it
    plot.replot();
    std::vector<Box> texts, panels;
    Collect(plot.plotLayout(), texts, panels);
    ASSERT_FALSE(texts.empty());
    for (std::size_t a = 0; a < texts.size(); ++a) {
        for (std::size_t b = a + 1; b < texts.size(); ++b) {
            EXPECT_FALSE(texts[a].Rect.intersects(texts[b].Rect)) << texts[a].What << "\n  meets\n" << texts[b].What;
        }
        for (const Box& panel : panels) {
            EXPECT_FALSE(texts[a].Rect.intersects(panel.Rect)) << texts[a].What << "\n  lies on a panel";
        }
    }
}

class AtTheWidthsOfAWindow : public testing::TestWithParam<QSize> {};

TEST_P(AtTheWidthsOfAWindow, NoTextOfTheEventsPlotMeetsAnother) {
    static const SweepResult run = ShortRun();
    QCustomPlot plot;
    plot.resize(GetParam());
    DrawEventsPlot(plot, run, 0);
    // As the window's scroll area gives it: never below its least size,
    // which the layout chosen for the width keeps within it.
    const QSize least = static_cast<const QWidget&>(plot).minimumSizeHint();
    EXPECT_LE(least.width(), GetParam().width());
    EXPECT_LE(least.height(), 900);
    plot.resize(plot.size().expandedTo(least));
    ExpectNoOverlap(plot);
}

// Each panel takes the height of its row: the captions beside the spectra
// held them to a few lines' height.
TEST_P(AtTheWidthsOfAWindow, ThePanelsFillTheirRows) {
    static const SweepResult run = ShortRun();
    QCustomPlot plot;
    plot.resize(GetParam());
    DrawEventsPlot(plot, run, 0);
    plot.resize(plot.size().expandedTo(static_cast<const QWidget&>(plot).minimumSizeHint()));
    plot.setViewport(plot.rect());
    plot.replot();
    ASSERT_EQ(plot.axisRectCount(), 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(plot.axisRect(i)->outerRect().height(), plot.height() / 6) << "spectrum " << i;
    }
}

// Another target's Viterbi detector keeps no margins: below its spectrum
// stand the patterns the error-event search predicts to dominate, named as
// the search gives them, with its minimum distance, and no text meets another.
TEST_P(AtTheWidthsOfAWindow, AnotherTargetsEventsStandBesideTheirPrediction) {
    static const SweepResult run = Epr4Run();
    QCustomPlot plot;
    plot.resize(GetParam());
    DrawEventsPlot(plot, run, 0);
    plot.resize(plot.size().expandedTo(static_cast<const QWidget&>(plot).minimumSizeHint()));
    ExpectNoOverlap(plot);
    ASSERT_EQ(plot.axisRectCount(), 2);
    QSharedPointer<QCPAxisTickerText> ticks;
    for (QCPAxisRect* rect : plot.axisRects()) {
        if (auto named = qSharedPointerDynamicCast<QCPAxisTickerText>(rect->axis(QCPAxis::atBottom)->ticker())) ticks = named;
    }
    ASSERT_TRUE(ticks);
    const std::vector<ExpectedPattern> expected =
        ExpectedPatterns(SearchErrorEvents(Epr4Target()), run.Points[0].Sigma);
    ASSERT_GE(ticks->ticks().size(), 2);
    EXPECT_EQ(ticks->ticks().value(1), QString::fromStdString(expected[0].Pattern));
    EXPECT_EQ(ticks->ticks().value(2), QString::fromStdString(expected[1].Pattern));
    plot.setViewport(plot.rect());
    plot.replot();
    std::vector<Box> texts, panels;
    Collect(plot.plotLayout(), texts, panels);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const Box& t) { return t.What.find("minimum distance 200.0") != std::string::npos; }));
}

TEST_P(AtTheWidthsOfAWindow, TheRatePlotsLegendIsWhole) {
    static const SweepResult run = ShortRun();
    QCustomPlot plot;
    plot.resize(GetParam().width(), GetParam().height() * 2 / 3);
    DrawErrorRates(plot, run);
    ExpectNoOverlap(plot);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AtTheWidthsOfAWindow,
                         testing::Values(QSize(800, 560), QSize(1000, 640), QSize(1399, 760), QSize(1400, 760),
                                         QSize(1920, 1000)),
                         [](const testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
