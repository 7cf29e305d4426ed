// The error-rate window of the Measure menu, headless: its settings against
// pr4ber's JSON, its refusals, a run stopped from the window, what it saves
// and copies, and its place beside the scope.
#include "ber/blocks/block.h"
#include "ber/blocks/bundle.h"
#include "ber/run/point.h"
#include "ber/theory/error_events.h"
#include "channel/target.h"
#include "measure/error_rate_window.h"
#include "measure/place_beside.h"
#include "measure/plot_explorer.h"
#include "measure/reference.h"
#include "measure/remembered.h"
#include "measure/sweep_form.h"
#include "results/format.h"
#include "results/json_file.h"
#include "results/output_file.h"
#include "tests/support/scratch_folder.h"
#include "window/Kelmun1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <qcustomplot.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Long enough for a loaded machine; a run that hangs fails here instead of
// at CTest's timeout.
constexpr int PatientMilliseconds = 60'000;

void ExpectSameSettings(const RunSettings& a, const RunSettings& b) {
    EXPECT_EQ(a.SnrDb, b.SnrDb);
    EXPECT_EQ(a.StopAtZero, b.StopAtZero);
    const EngineSettings &e = a.Engine, &f = b.Engine;
    EXPECT_EQ(e.Detectors, f.Detectors);
    EXPECT_EQ(e.ViterbiDelay, f.ViterbiDelay);
    EXPECT_EQ(e.Seed, f.Seed);
    EXPECT_EQ(e.TargetErrors, f.TargetErrors);
    EXPECT_EQ(e.MaxBits, f.MaxBits);
    EXPECT_EQ(e.MaxSeconds, f.MaxSeconds);
    EXPECT_EQ(e.Threads, f.Threads);
    EXPECT_EQ(e.MaxBatchBlocks, f.MaxBatchBlocks);
    EXPECT_EQ(e.Faults.DcOffset, f.Faults.DcOffset);
    EXPECT_EQ(e.Faults.WanderAmplitude, f.Faults.WanderAmplitude);
    EXPECT_EQ(e.Faults.WanderPeriod, f.Faults.WanderPeriod);
    EXPECT_EQ(e.Faults.AsperityAmplitude, f.Faults.AsperityAmplitude);
    EXPECT_EQ(e.Faults.AsperityTau, f.Faults.AsperityTau);
    EXPECT_EQ(e.Faults.AsperitySpacing, f.Faults.AsperitySpacing);
    EXPECT_EQ(e.Faults.SamplingPhase, f.Faults.SamplingPhase);
    EXPECT_EQ(e.Channel.Model, f.Channel.Model);
    EXPECT_EQ(e.Channel.Density, f.Channel.Density);
    EXPECT_EQ(e.Channel.EqualiserTaps, f.Channel.EqualiserTaps);
    EXPECT_EQ(e.Channel.Jitter, f.Channel.Jitter);
    EXPECT_EQ(TargetName(e.PrTarget), TargetName(f.PrTarget));
    EXPECT_EQ(e.PrTarget.Taps, f.PrTarget.Taps);
    EXPECT_EQ(e.PrTarget.Precoder, f.PrTarget.Precoder);
}

void Type(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
    if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Delete);
}

void Choose(SweepForm* form, ChannelFault fault) { form->Fault->setCurrentIndex(static_cast<int>(fault)); }

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// ---------------------------------------------------------------------------
// The settings, typed into the form and carried to pr4ber

struct TypedSettings {
    const char* name;
    std::function<void(SweepForm*)> type;
    std::function<void(RunSettings&)> expect;  // changes to pr4ber's defaults
};

class SettingsRoundTrip : public ScratchFolderTest, public testing::WithParamInterface<TypedSettings> {};

// What the form gives is what it says, and pr4ber --config reads the JSON
// the window saves back into the very same settings.
TEST_P(SettingsRoundTrip, ThroughPr4bersJson) {
    ErrorRateWindow window(ChannelFault::Clean);
    GetParam().type(window.Form);
    QStringList refusals;
    for (const QLabel* label : window.Form->findChildren<QLabel*>()) {
        if (label->styleSheet().contains("#b00000") && !label->text().isEmpty()) refusals << label->text();
    }
    ASSERT_TRUE(window.Form->Settings().has_value()) << refusals.join("; ").toStdString();
    const RunSettings typed = *window.Form->Settings();

    RunSettings expected;
    expected.SnrDb = {14, 15, 16, 17, 18, 19, 20};
    GetParam().expect(expected);
    ExpectSameSettings(typed, expected);

    SweepResult result;
    result.Settings = typed;
    WriteFileAtomically(Path("run.json"), ResultJson(result));
    ExpectSameSettings(ReadRunConfig(Path("run.json")), typed);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ErrorRateWindow, SettingsRoundTrip, testing::Values(
    TypedSettings{"Defaults", [](SweepForm*) {}, [](RunSettings&) {}},
    TypedSettings{"QuarterStepsTwoDetectorsAndCounts",
        [](SweepForm* f) { Type(f->From, "16"); Type(f->To, "17"); Type(f->Step, "0.25");
                           f->Detectors[0]->setChecked(false); Type(f->Errors, "1000"); Type(f->Bits, "2.5e7"); },
        [](RunSettings& s) { s.SnrDb = {16, 16.25, 16.5, 16.75, 17}; s.Engine.Detectors = {false, true, true};
                             s.Engine.TargetErrors = 1000; s.Engine.MaxBits = 25'000'000; }},
    TypedSettings{"DcOffset",
        [](SweepForm* f) { Choose(f, ChannelFault::DcOffset); Type(f->FaultParameters[0], "-12.5"); },
        [](RunSettings& s) { s.Engine.Faults.DcOffset = -12.5; }},
    TypedSettings{"BaselineWander",
        [](SweepForm* f) { Choose(f, ChannelFault::BaselineWander); Type(f->FaultParameters[1], "1000"); },
        [](RunSettings& s) { s.Engine.Faults.WanderAmplitude = 40; s.Engine.Faults.WanderPeriod = 1000; }},
    TypedSettings{"ThermalAsperity",
        [](SweepForm* f) { Choose(f, ChannelFault::ThermalAsperity); Type(f->FaultParameters[2], "5000"); },
        [](RunSettings& s) { s.Engine.Faults.AsperityAmplitude = 120; s.Engine.Faults.AsperityTau = 8;
                             s.Engine.Faults.AsperitySpacing = 5000; }},
    TypedSettings{"SamplingPhase",
        [](SweepForm* f) { Choose(f, ChannelFault::SamplingPhase); Type(f->FaultParameters[0], "-0.5"); },
        [](RunSettings& s) { s.Engine.Faults.SamplingPhase = -0.5; }},
    TypedSettings{"Lorentzian",
        [](SweepForm* f) { Choose(f, ChannelFault::Lorentzian); Type(f->FaultParameters[1], "15");
                           Type(f->FaultParameters[2], "0.05"); },
        [](RunSettings& s) { s.Engine.Channel = {.Model = ChannelModel::Lorentzian, .Density = 2,
                                                 .EqualiserTaps = 15, .Jitter = 0.05}; }},
    // Another target takes its own decision delay and its Viterbi detector
    // alone, as pr4ber gives them; the ideal channel carries its levels.
    TypedSettings{"Epr4",
        [](SweepForm* f) { ASSERT_TRUE(f->ChooseTarget("epr4")); },
        [](RunSettings& s) { s.Engine.PrTarget = Epr4Target(); s.Engine.Detectors = {false, false, true};
                             s.Engine.ViterbiDelay = DefaultViterbiDelay(Epr4Target()); }},
    TypedSettings{"E2pr4AtHigherSnr",
        [](SweepForm* f) { ASSERT_TRUE(f->ChooseTarget("e2pr4")); Type(f->From, "10"); Type(f->To, "12"); },
        [](RunSettings& s) { s.SnrDb = {10, 11, 12}; s.Engine.PrTarget = E2pr4Target();
                             s.Engine.Detectors = {false, false, true};
                             s.Engine.ViterbiDelay = DefaultViterbiDelay(E2pr4Target()); }},
    TypedSettings{"DesignedOnTheLorentzianChannel",
        [](SweepForm* f) { Choose(f, ChannelFault::Lorentzian); Type(f->FaultParameters[0], "3");
                           ASSERT_TRUE(f->ChooseTarget("gpr:5")); },
        [](RunSettings& s) { s.Engine.Channel = {.Model = ChannelModel::Lorentzian, .Density = 3};
                             s.Engine.PrTarget = DesignedTarget(5); s.Engine.Detectors = {false, false, true};
                             s.Engine.ViterbiDelay = DefaultViterbiDelay(DesignedTarget(5)); }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The Channel menu's fault, with the parameters the scope gives it.
TEST(ErrorRateWindow, StartsWithTheScopesFault) {
    ErrorRateWindow window(ChannelFault::ThermalAsperity);
    const SweepForm* form = window.Form;
    EXPECT_EQ(form->Fault->currentText(), "Thermal asperity");
    ASSERT_TRUE(form->Settings().has_value());
    const FaultSettings& f = form->Settings()->Engine.Faults;
    EXPECT_EQ(f.AsperityAmplitude, 120);
    EXPECT_EQ(f.AsperityTau, 8);
    EXPECT_EQ(f.AsperitySpacing, 64);
    EXPECT_FALSE(f.HasDcOffset() || f.HasWander() || f.HasSamplingPhase());
}

// ---------------------------------------------------------------------------
// Refusals

struct BadField {
    const char* name;
    std::function<void(SweepForm*)> spoil;
    std::function<const QWidget*(const SweepForm*)> field;
    const char* refusal;  // a part of what shows next to it
};

class Refusals : public testing::TestWithParam<BadField> {};

TEST_P(Refusals, ShowNextToTheFieldAndKeepRunOff) {
    ErrorRateWindow window(ChannelFault::Clean);
    window.show();
    ASSERT_TRUE(window.RunButton->isEnabled());
    GetParam().spoil(window.Form);
    const QWidget* field = GetParam().field(window.Form);

    EXPECT_FALSE(window.Form->Settings().has_value());
    EXPECT_FALSE(window.RunButton->isEnabled());
    const QString refusal = window.Form->Refusal(field);
    EXPECT_TRUE(refusal.contains(GetParam().refusal)) << refusal.toStdString();
    const SweepForm* f = window.Form;
    const std::vector<const QWidget*> fields{f->From, f->To, f->Step, f->DetectorBox, f->Errors, f->Bits};
    for (const QWidget* other : fields) {
        if (other != field) {
            EXPECT_EQ(window.Form->Refusal(other), "");
        }
    }
    // Written where the person sees it.
    bool shown = false;
    for (const QLabel* label : window.Form->findChildren<QLabel*>()) {
        shown = shown || (label->isVisible() && label->text().contains(refusal));
    }
    EXPECT_TRUE(shown);

    window.Start();
    EXPECT_FALSE(window.Run().Running());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ErrorRateWindow, Refusals, testing::Values(
    BadField{"FromAboveTo", [](SweepForm* f) { Type(f->From, "21"); },
             [](const SweepForm* f) { return f->To; }, "below the first point"},
    BadField{"StepZero", [](SweepForm* f) { Type(f->Step, "0"); },
             [](const SweepForm* f) { return f->Step; }, "more than 0"},
    BadField{"StepNegative", [](SweepForm* f) { Type(f->Step, "-1"); },
             [](const SweepForm* f) { return f->Step; }, "more than 0"},
    BadField{"TooManyPoints", [](SweepForm* f) { Type(f->Step, "0.001"); },
             [](const SweepForm* f) { return f->Step; }, "more than 1000 points"},
    BadField{"SnrNotANumber", [](SweepForm* f) { Type(f->From, "14dB"); },
             [](const SweepForm* f) { return f->From; }, "not a number"},
    BadField{"SnrOutOfRange", [](SweepForm* f) { Type(f->To, "70"); },
             [](const SweepForm* f) { return f->To; }, "lies outside -10 to 60 dB"},
    BadField{"NoDetector", [](SweepForm* f) { for (QCheckBox* d : f->Detectors) d->setChecked(false); },
             [](const SweepForm* f) { return f->DetectorBox; }, "no detector chosen"},
    BadField{"OffsetTooLarge", [](SweepForm* f) { Choose(f, ChannelFault::DcOffset); Type(f->FaultParameters[0], "2000"); },
             [](const SweepForm* f) { return f->FaultParameters[0]; }, "lies outside -1000 to 1000 units"},
    BadField{"WanderPeriodUnderABit", [](SweepForm* f) { Choose(f, ChannelFault::BaselineWander); Type(f->FaultParameters[1], "0.5"); },
             [](const SweepForm* f) { return f->FaultParameters[1]; }, "lies outside 1 to"},
    BadField{"AsperityWithoutDecay", [](SweepForm* f) { Choose(f, ChannelFault::ThermalAsperity); Type(f->FaultParameters[1], "0"); },
             [](const SweepForm* f) { return f->FaultParameters[1]; }, "more than 0 bits"},
    BadField{"PhaseBeyondHalfABit", [](SweepForm* f) { Choose(f, ChannelFault::SamplingPhase); Type(f->FaultParameters[0], "0.7"); },
             [](const SweepForm* f) { return f->FaultParameters[0]; }, "lies outside -0.5 to 0.5 bit"},
    BadField{"DensityTooHigh", [](SweepForm* f) { Choose(f, ChannelFault::Lorentzian); Type(f->FaultParameters[0], "5"); },
             [](const SweepForm* f) { return f->FaultParameters[0]; }, "lies outside 0.5 to 4 (PW50/T)"},
    BadField{"FractionalTaps", [](SweepForm* f) { Choose(f, ChannelFault::Lorentzian); Type(f->FaultParameters[1], "11.5"); },
             [](const SweepForm* f) { return f->FaultParameters[1]; }, "not a whole number"},
    BadField{"NoErrorTarget", [](SweepForm* f) { Type(f->Errors, "0"); },
             [](const SweepForm* f) { return f->Errors; }, "lies outside 1 to"},
    BadField{"FractionalBits", [](SweepForm* f) { Type(f->Bits, "1.5"); },
             [](const SweepForm* f) { return f->Bits; }, "not a whole number"},
    BadField{"EmptyBits", [](SweepForm* f) { Type(f->Bits, ""); },
             [](const SweepForm* f) { return f->Bits; }, "needs a number"},
    BadField{"DesignedTargetOnTheIdealChannel", [](SweepForm* f) { f->ChooseTarget("gpr:4"); },
             [](const SweepForm* f) { return f->TargetChoice; }, "designed for a channel"},
    BadField{"SamplingPhaseOfAnotherTarget",
             [](SweepForm* f) { Choose(f, ChannelFault::SamplingPhase); f->ChooseTarget("epr4"); },
             [](const SweepForm* f) { return f->TargetChoice; }, "fault of --target pr4 only"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The sliding window and the fixed threshold decide PR4's levels only:
// another target greys them out, unchecked, with a tooltip that says why,
// and PR4 gives them back as they were, so Run is never refused after the
// fact.
TEST(ErrorRateWindow, AnotherTargetGreysOutThePr4OnlyDetectorsAndPr4GivesThemBack) {
    ErrorRateWindow window(ChannelFault::Clean);
    SweepForm* form = window.Form;
    form->Detectors[1]->setChecked(false);
    form->Detectors[2]->setChecked(false);
    ASSERT_TRUE(form->ChooseTarget("e2pr4"));
    for (int d : {0, 1}) {
        EXPECT_FALSE(form->Detectors[d]->isEnabled()) << d;
        EXPECT_FALSE(form->Detectors[d]->isChecked()) << d;
        EXPECT_TRUE(form->Detectors[d]->toolTip().contains("PR4's levels only")) << d;
    }
    EXPECT_TRUE(form->Detectors[2]->isEnabled());
    EXPECT_TRUE(form->Detectors[2]->isChecked());
    // NPML and DD-NPML decide any target's levels, offered as the Viterbi
    // detector is.
    for (int d : {3, 4}) EXPECT_TRUE(form->Detectors[d]->isEnabled()) << d;
    form->Detectors[3]->setChecked(true);
    ASSERT_TRUE(form->Settings().has_value());
    EXPECT_EQ(form->Settings()->Engine.Detectors, (std::array<bool, DetectorKinds>{false, false, true, true, false}));
    form->Detectors[3]->setChecked(false);
    ASSERT_TRUE(form->Settings().has_value());
    EXPECT_TRUE(window.RunButton->isEnabled());
    EXPECT_EQ(form->Pr4Detectors(), (std::array<bool, DetectorKinds>{true, false, true}));
    // Before any run the empty plot follows the form: the Viterbi detector
    // alone, with the target's union bound.
    QStringList curves;
    for (int i = 0; i < window.Plot->graphCount(); ++i) curves << window.Plot->graph(i)->name();
    ASSERT_EQ(curves.size(), 2) << curves.join("; ").toStdString();
    EXPECT_EQ(curves[0], "Viterbi");
    EXPECT_TRUE(curves[1].contains("union bound over the error events of e2pr4")) << curves[1].toStdString();
    // Unchecked by the person, the Viterbi box leaves no detector to run.
    form->Detectors[2]->setChecked(false);
    EXPECT_FALSE(form->Settings().has_value());
    EXPECT_TRUE(form->Refusal(form->DetectorBox).contains("no detector"));
    form->Detectors[2]->setChecked(true);
    // Between two other targets nothing is lost.
    ASSERT_TRUE(form->ChooseTarget("epr4"));
    ASSERT_TRUE(form->ChooseTarget("pr4"));
    EXPECT_TRUE(form->Detectors[0]->isChecked());
    EXPECT_FALSE(form->Detectors[1]->isChecked());
    for (int d : {0, 1}) {
        EXPECT_TRUE(form->Detectors[d]->isEnabled()) << d;
        EXPECT_EQ(form->Detectors[d]->toolTip(), "") << d;
    }
    ASSERT_TRUE(form->Settings().has_value());
    EXPECT_EQ(form->Settings()->Engine.Detectors, (std::array<bool, DetectorKinds>{true, false, true}));
    EXPECT_EQ(form->Settings()->Engine.ViterbiDelay, EngineSettings().ViterbiDelay);
    EXPECT_FALSE(form->ChooseTarget("epr5"));
}

// The target's choice beside the detectors keeps the form within the
// window's least width, whatever the target and the channel.
TEST(ErrorRateWindow, TheTargetKeepsTheFormWithinTheLeastWidth) {
    ErrorRateWindow window(ChannelFault::Lorentzian);
    for (const char* name : {"pr4", "e2pr4", "gpr:6"}) {
        ASSERT_TRUE(window.Form->ChooseTarget(name));
        EXPECT_LE(window.Form->minimumSizeHint().width(), ErrorRateWindow::LeastWidth - 20) << name;
        EXPECT_LE(window.minimumSizeHint().width(), ErrorRateWindow::LeastWidth) << name;
    }
}

// ---------------------------------------------------------------------------
// Runs

// Types a sweep of 14 dB, which ends by its errors at once, and 27 dB, which
// never ends: no detector errs there.
void TypeAPointAndAnEndlessOne(SweepForm* form) {
    Type(form->From, "14");
    Type(form->To, "27");
    Type(form->Step, "13");
    Type(form->Bits, "1e15");
}

// The table's cell in `row` under the column titled `title` (the second line
// of its header).
QString Cell(const QTableWidget* table, int row, const QString& title) {
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->horizontalHeaderItem(c)->text().section('\n', 1) == title) {
            return table->item(row, c) ? table->item(row, c)->text() : QString();
        }
    }
    return "no column " + title;
}

// The title of the events plot, naming its point.
QString EventsTitle(const ErrorRateWindow& window) {
    const auto* title = qobject_cast<QCPTextElement*>(window.EventsPlot->plotLayout()->element(0, 0));
    return title ? title->text() : QString();
}

// Stopped from the window, the run ends within the blocks in work and keeps
// the point it finished, with the counts of the engine's own run of it; the
// table showed the point under way while it ran.
TEST(ErrorRateWindow, StopEndsTheRunWithinABlockAndKeepsTheFinishedPoint) {
    ErrorRateWindow window(ChannelFault::Clean);
    window.show();
    TypeAPointAndAnEndlessOne(window.Form);
    QTest::mouseClick(window.RunButton, Qt::LeftButton);
    ASSERT_TRUE(window.Run().Running());
    EXPECT_FALSE(window.Form->isEnabled());
    EXPECT_TRUE(window.StopButton->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(window.Table->rowCount() == 2 && Cell(window.Table, 1, "bits").toULongLong() > 0,
                             PatientMilliseconds);
    EXPECT_EQ(Cell(window.Table, 1, "stop"), "running");
    EXPECT_EQ(Cell(window.Table, 0, "stop"), "errors");
    // The finished point's events show; the running one's not yet.
    EXPECT_TRUE(window.ShowEvents(0));
    EXPECT_TRUE(EventsTitle(window).contains("at 14 dB"));
    EXPECT_FALSE(window.ShowEvents(1));
    EXPECT_TRUE(window.EventsNote->text().contains("27 dB is still running"));

    QTest::mouseClick(window.StopButton, Qt::LeftButton);
    const std::uint64_t atStop = window.Run().Live().Bits;
    QTRY_VERIFY_WITH_TIMEOUT(!window.Run().Running(), PatientMilliseconds);
    // Each thread ends the bundle of blocks it had begun, and begins none.
    const auto bundle = static_cast<std::uint64_t>(lanes::BundleLanes(BestSimd())) * BlockBits;
    EXPECT_LE(window.Run().Live().Bits, atStop + static_cast<std::uint64_t>(window.Run().Result().Threads) * bundle);

    const SweepResult result = window.Run().Result();
    ASSERT_EQ(result.Points.size(), 2u);
    EXPECT_TRUE(result.Interrupted);
    EXPECT_FALSE(result.Points[1].Complete());
    EXPECT_EQ(result.Points[1].SnrDb, 27);
    const PointResult& kept = result.Points[0];
    EXPECT_EQ(kept.Reason, StopReason::Errors);

    EngineSettings alone = result.Settings.Engine;
    alone.Threads = 1;
    Engine engine(alone);
    const PointResult expected = RunPoint(engine, 14);
    EXPECT_EQ(kept.Bits, expected.Bits);
    for (int d = 0; d < DetectorKinds; ++d) {
        EXPECT_EQ(kept.Tallies[d].Errors, expected.Tallies[d].Errors);
        EXPECT_EQ(kept.Tallies[d].Events, expected.Tallies[d].Events);
    }

    EXPECT_EQ(Cell(window.Table, 1, "stop"), "INCOMPLETE (interrupted)");
    EXPECT_TRUE(window.windowTitle().contains("stopped at 27 dB")) << window.windowTitle().toStdString();
    EXPECT_TRUE(window.Form->isEnabled());
    EXPECT_TRUE(window.RunButton->isEnabled());
    EXPECT_FALSE(window.StopButton->isEnabled());
}

// On the Lorentzian channel the running row's theory is that channel's, as
// the finished row's will be (the ideal channel's formulas gave 1e-23 beside
// a measured 1e-5), its cells are marked as running, and the Viterbi
// detector's theory column says it is the continuous-time bound. After Stop
// the cut point's row is shaded and the status says how many bits it kept.
TEST(ErrorRateWindow, TheRunningRowIsTheChannelsAndTheStoppedOneSaysWhatItKept) {
    ErrorRateWindow window(ChannelFault::Lorentzian);
    window.show();
    Type(window.Form->From, "14");
    Type(window.Form->To, "40");
    Type(window.Form->Step, "26");
    Type(window.Form->Errors, "20000");
    Type(window.Form->Bits, "1e15");
    window.Start();
    QTRY_VERIFY_WITH_TIMEOUT(window.Table->rowCount() == 2 && Cell(window.Table, 1, "bits").toULongLong() > 0,
                             PatientMilliseconds);
    const EngineSettings settings = window.Run().Result().Settings.Engine;
    ASSERT_TRUE(settings.Channel.Lorentzian());
    EXPECT_EQ(Cell(window.Table, 1, "exact"),
              QString::fromStdString(Scientific(*TheoryAt(DetectorKind::Threshold, settings, 40), 2)));
    EXPECT_EQ(Cell(window.Table, 1, "CT bound"),
              QString::fromStdString(Scientific(*TheoryAt(DetectorKind::Viterbi, settings, 40), 2)));
    EXPECT_EQ(Cell(window.Table, 0, "CT bound"),
              QString::fromStdString(Scientific(*TheoryAt(DetectorKind::Viterbi, settings, 14), 2)));
    EXPECT_NE(Cell(window.Table, 1, "eq dB"), "-");
    EXPECT_EQ(Cell(window.Table, 1, "stop"), "running");
    for (int c = 0; c < window.Table->columnCount(); ++c) {
        EXPECT_TRUE(window.Table->item(1, c)->font().italic()) << c;
        EXPECT_FALSE(window.Table->item(0, c)->font().italic()) << c;
    }

    // Long enough for the first batches of the point to end.
    QTest::qWait(700);
    window.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!window.Run().Running(), PatientMilliseconds);
    const SweepResult result = window.Run().Result();
    ASSERT_EQ(result.Points.size(), 2u);
    const QString kept = QLocale(QLocale::English).toString(qulonglong(result.Points[1].Bits));
    EXPECT_TRUE(window.Status->text().contains("Stopped during 40 dB: its row keeps the " + kept + " bits"))
        << window.Status->text().toStdString();
    EXPECT_EQ(Cell(window.Table, 1, "stop"), "INCOMPLETE (interrupted)");
    EXPECT_EQ(Cell(window.Table, 1, "bits").toULongLong(), result.Points[1].Bits);
    EXPECT_NE(window.Table->item(1, 0)->background(), window.Table->item(0, 0)->background());
    EXPECT_TRUE(window.Table->item(1, 0)->toolTip().contains(kept));
    EXPECT_FALSE(window.Table->item(1, 0)->font().italic());
}

// The events of a point asked for before it ended show once it ends, in
// place of the note that it was still running.
TEST(ErrorRateWindow, TheEventsTabShowsThePointItWaitedForWhenItEnds) {
    ErrorRateWindow window(ChannelFault::Clean);
    window.show();
    Type(window.Form->From, "14");
    Type(window.Form->To, "15");
    Type(window.Form->Errors, "300");
    window.Start();
    EXPECT_FALSE(window.ShowEvents(1));
    EXPECT_TRUE(window.EventsNote->text().contains("15 dB")) << window.EventsNote->text().toStdString();
    EXPECT_FALSE(window.EventsPlot->isVisible());
    EXPECT_FALSE(window.SaveEventsButton->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!window.Run().Running(), PatientMilliseconds);
    EXPECT_EQ(window.EventsShown(), std::optional<std::size_t>(1));
    EXPECT_TRUE(window.EventsPlot->isVisible());
    EXPECT_TRUE(EventsTitle(window).contains("at 15 dB")) << EventsTitle(window).toStdString();
    EXPECT_TRUE(window.EventsNote->text().startsWith("How the detectors erred at 15 dB"))
        << window.EventsNote->text().toStdString();
    EXPECT_TRUE(window.SaveEventsButton->isEnabled());
}

class Saving : public ScratchFolderTest {};

// With another target, the Viterbi detector's columns name it (the running
// row's as a finished one's), its theory is the target's union bound, and
// the files saved and a reference read back from them name it too.
TEST_F(Saving, AnotherTargetIsNamedInTheTableTheFilesAndTheReference) {
    ErrorRateWindow window(ChannelFault::Clean);
    window.show();
    ASSERT_TRUE(window.Form->ChooseTarget("epr4"));
    Type(window.Form->From, "8");
    Type(window.Form->To, "30");  // no error there: the point runs until stopped
    Type(window.Form->Step, "22");
    Type(window.Form->Errors, "200");
    Type(window.Form->Bits, "1e15");
    window.Start();
    QTRY_VERIFY_WITH_TIMEOUT(window.Table->rowCount() == 2 && Cell(window.Table, 1, "bits").toULongLong() > 0,
                             PatientMilliseconds);
    EXPECT_EQ(Cell(window.Table, 1, "stop"), "running");
    QStringList groups;
    for (int c = 0; c < window.Table->columnCount(); ++c) {
        const QString first = window.Table->horizontalHeaderItem(c)->text().section('\n', 0, 0);
        if (!first.isEmpty()) groups << first;
    }
    EXPECT_EQ(groups, (QStringList{"point", "Viterbi, epr4", "speed"}));
    window.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!window.Run().Running(), PatientMilliseconds);
    const SweepResult result = window.Run().Result();
    ASSERT_EQ(result.Points.size(), 2u);
    EXPECT_EQ(Cell(window.Table, 0, "union bound"),
              QString::fromStdString(Scientific(TargetUnionBound(Epr4Target(), result.Points[0].Sigma), 2)));

    for (const char* name : {"epr4.csv", "epr4.json"}) EXPECT_EQ(window.SaveTo(QString::fromStdString(Path(name))), "");
    EXPECT_NE(ReadFile(Path("epr4.csv")).find(",viterbi,"), std::string::npos);
    EXPECT_NE(ReadFile(Path("epr4.csv")).find(",epr4,1 1 -1 -1,"), std::string::npos);
    const RunSettings read = ReadRunConfig(Path("epr4.json"));
    ExpectSameSettings(read, result.Settings);
    EXPECT_EQ(read.Engine.PrTarget.Kind, TargetKind::Epr4);
    EXPECT_EQ(window.LoadReference(QString::fromStdString(Path("epr4.json"))), "");
    ASSERT_EQ(window.References().size(), 1u);
    EXPECT_NE(window.References()[0].Label.find("target epr4"), std::string::npos) << window.References()[0].Label;
}

// What Save writes is pr4ber's files of the run, and Copy puts the table as
// shown on the clipboard.
TEST_F(Saving, WritesPr4bersFilesAndCopiesTheTable) {
    ErrorRateWindow window(ChannelFault::DcOffset);
    window.show();
    EXPECT_FALSE(window.SaveButton->isEnabled());
    Type(window.Form->From, "14");
    Type(window.Form->To, "15");
    Type(window.Form->Errors, "20");
    window.Start();
    QTRY_VERIFY_WITH_TIMEOUT(!window.Run().Running(), PatientMilliseconds);
    ASSERT_TRUE(window.SaveButton->isEnabled());
    const SweepResult result = window.Run().Result();
    ASSERT_EQ(result.Points.size(), 2u);
    EXPECT_TRUE(window.windowTitle().contains("2 points measured"));

    for (const char* name : {"rates.csv", "rates.json", "rates.png", "rates.svg", "rates.pdf"}) {
        EXPECT_EQ(window.SaveTo(QString::fromStdString(Path(name))), "") << name;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"rates.csv", "rates.json", "rates.pdf", "rates.png", "rates.svg"}));

    std::istringstream csv(ReadFile(Path("rates.csv")));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line.rfind("snr_db,sigma,detector,bits,errors,events,ber,ber_low,ber_high,theory,stop,incomplete,", 0), 0u)
        << line;
    std::vector<std::string> rows;
    while (std::getline(csv, line)) rows.push_back(line);
    ASSERT_EQ(rows.size(), 6u);  // two points, three detectors
    EXPECT_EQ(rows[0].rfind("14,", 0), 0u);
    EXPECT_NE(rows[0].find(",sliding," + std::to_string(result.Points[0].Bits) + ","), std::string::npos);
    EXPECT_EQ(rows[5].rfind("15,", 0), 0u);

    ExpectSameSettings(ReadRunConfig(Path("rates.json")), result.Settings);
    EXPECT_EQ(ReadRunConfig(Path("rates.json")).Engine.Faults.DcOffset, 40);
    const QImage plot(QString::fromStdString(Path("rates.png")));
    EXPECT_EQ(plot.size(), QSize(800, 600));

    EXPECT_TRUE(window.SaveTo(QString::fromStdString(Path("rates.txt"))).contains(".csv, .json"));
    EXPECT_TRUE(window.SaveTo(QString::fromStdString(Path("no/such/folder/rates.csv"))).contains("cannot write"));

    QTest::mouseClick(window.CopyButton, Qt::LeftButton);
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("SNR dB\tsigma\tbits\tsliding window errors\tsliding window BER\t"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("\tMb/s\ttime\tstop"));
    const QStringList first = lines[1].split('\t');
    ASSERT_EQ(first.size(), lines[0].split('\t').size());
    EXPECT_EQ(first[0], "14");
    EXPECT_EQ(first[2].toULongLong(), result.Points[0].Bits);
    EXPECT_EQ(first[3].toULongLong(), result.Points[0].Tallies[0].Errors);

    // The events plot of a point, saved and copied as a picture.
    EXPECT_FALSE(window.SaveEventsTo(QString::fromStdString(Path("events.png"))).isEmpty());
    ASSERT_TRUE(window.ShowEvents(1));
    for (const char* name : {"events.png", "events.svg", "events.pdf"}) {
        EXPECT_EQ(window.SaveEventsTo(QString::fromStdString(Path(name))), "") << name;
    }
    EXPECT_EQ(QImage(QString::fromStdString(Path("events.png"))).size(), QSize(1200, 900));
    EXPECT_TRUE(window.SaveEventsTo(QString::fromStdString(Path("events.csv"))).contains(".png, .svg or .pdf"));
    QTest::mouseClick(window.CopyEventsButton, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->image().size(), window.EventsPlot->size());
}

// A click on a point's marker, or on its row, shows in the second tab how the
// detectors erred there; the theory's curve has no points to click.
TEST(ErrorRateWindow, AClickOnAPointShowsItsEvents) {
    ErrorRateWindow window(ChannelFault::Clean);
    window.show();
    Type(window.Form->From, "14");
    Type(window.Form->To, "15");
    Type(window.Form->Errors, "20");
    window.Start();
    QTRY_VERIFY_WITH_TIMEOUT(!window.Run().Running(), PatientMilliseconds);
    EXPECT_EQ(window.Tabs->currentIndex(), 0);
    EXPECT_FALSE(window.EventsPlot->isVisible());

    // At its least width: the events plot must not widen it (a click made
    // it 630 pixels wide from 480, past the screen's edge, for good).
    window.resize(ErrorRateWindow::LeastWidth, 700);
    QTest::qWait(20);
    const QSize before = window.size();
    window.Plot->replot();
    const QCPGraph* sliding = window.Plot->graph(0);
    ASSERT_EQ(sliding->dataCount(), 2);
    const QCPGraphData at15 = *sliding->data()->at(1);
    QTest::mouseClick(window.Plot, Qt::LeftButton, {}, sliding->coordsToPixels(at15.key, at15.value).toPoint());
    EXPECT_EQ(window.Tabs->currentIndex(), 1);
    EXPECT_TRUE(window.EventsPlot->isVisible());
    EXPECT_TRUE(EventsTitle(window).contains("at 15 dB")) << EventsTitle(window).toStdString();
    QTest::qWait(50);
    EXPECT_EQ(window.size(), before);

    window.Tabs->setCurrentIndex(0);
    QTest::mouseClick(window.Table->viewport(), Qt::LeftButton, {},
                      window.Table->visualItemRect(window.Table->item(0, 0)).center());
    EXPECT_EQ(window.Tabs->currentIndex(), 1);
    EXPECT_TRUE(EventsTitle(window).contains("at 14 dB")) << EventsTitle(window).toStdString();
}

// A short sweep run to its end in `window`: 14 and 15 dB, `errors` a point.
void RunTwoPoints(ErrorRateWindow& window, const char* errors = "20") {
    Type(window.Form->From, "14");
    Type(window.Form->To, "15");
    Type(window.Form->Step, "1");
    Type(window.Form->Errors, errors);
    window.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Run().Running(); }, PatientMilliseconds));
}

QPoint PixelOf(const QCPGraph* graph, int index) {
    const QCPGraphData& d = *graph->data()->at(index);
    return graph->coordsToPixels(d.key, d.value).toPoint();
}

// The pointer near a point of a curve names it, with its rate, interval and
// counts; the wheel zooms and a drag pans, a redrawing keeps that view, and
// Reset brings back the drawn one; the picture on show saves and copies.
TEST(ExploringThePlot, TheCursorNamesAPointAndTheViewZoomsPansAndResets) {
    ErrorRateWindow window(ChannelFault::Clean);
    window.resize(900, 900);
    window.show();
    RunTwoPoints(window);
    window.Plot->replot();
    const QCPGraph* sliding = window.Plot->graph(0);
    ASSERT_EQ(sliding->dataCount(), 2);
    const SweepResult result = window.Run().Result();
    const PointResult& at15 = result.Points[1];
    const QString text = window.RatesExplorer->DescribeAt(PixelOf(sliding, 1) + QPoint(3, -2));
    EXPECT_TRUE(text.startsWith("sliding window at 15 dB\nBER ")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(Scientific(double(at15.Tallies[0].Errors) / double(at15.Bits), 3))));
    EXPECT_TRUE(text.contains(QLocale(QLocale::English).toString(qulonglong(at15.Tallies[0].Errors)) + " errors in " +
                              QLocale(QLocale::English).toString(qulonglong(at15.Bits)) + " bits"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(", 95%: "));
    EXPECT_EQ(window.RatesExplorer->DescribeAt(QPoint(2, 2)), "");

    const QCPRange drawnX = window.Plot->xAxis->range(), drawnY = window.Plot->yAxis->range();
    const QPoint centre = window.Plot->axisRect()->rect().center();
    QWheelEvent wheel(centre, window.Plot->mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.Plot, &wheel);
    EXPECT_TRUE(window.RatesExplorer->Moved());
    EXPECT_LT(window.Plot->xAxis->range().size(), drawnX.size());
    const QCPRange zoomed = window.Plot->xAxis->range();

    QMouseEvent press(QEvent::MouseButtonPress, centre, window.Plot->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.Plot, &press);
    const QPoint to = centre + QPoint(60, 0);
    QMouseEvent move(QEvent::MouseMove, to, window.Plot->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.Plot, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, window.Plot->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(window.Plot, &release);
    EXPECT_LT(window.Plot->xAxis->range().lower, zoomed.lower) << "dragged to the right, the view goes left";
    EXPECT_NEAR(window.Plot->xAxis->range().size(), zoomed.size(), 1e-9);
    const QCPRange panned = window.Plot->xAxis->range();

    window.KeepAsReference();  // draws the plot again
    EXPECT_EQ(window.Plot->xAxis->range(), panned);
    window.RatesExplorer->ResetView();
    EXPECT_FALSE(window.RatesExplorer->Moved());
    EXPECT_EQ(window.Plot->xAxis->range(), drawnX);
    EXPECT_EQ(window.Plot->yAxis->range(), drawnY);

    QTemporaryDir folder;
    EXPECT_EQ(window.RatesExplorer->SaveTo(folder.filePath("view.png")), "");
    EXPECT_EQ(QImage(folder.filePath("view.png")).size(), window.Plot->size());
    EXPECT_EQ(window.RatesExplorer->SaveTo(folder.filePath("view.svg")), "");
    EXPECT_TRUE(window.RatesExplorer->SaveTo(folder.filePath("view.txt")).contains(".png, .svg or .pdf"));
    window.RatesExplorer->Copy();
    EXPECT_EQ(QApplication::clipboard()->image().size(), window.Plot->size());
}

// The curves of the graphs named "ref N: ..." on the plot, by name.
std::vector<std::string> ReferenceCurves(const QCustomPlot* plot) {
    std::vector<std::string> names;
    for (int g = 0; g < plot->graphCount(); ++g) {
        const std::string name = plot->graph(g)->name().toStdString();
        if (name.rfind("ref ", 0) == 0) names.push_back(name);
    }
    return names;
}

class References : public ScratchFolderTest {};

// A finished sweep kept stays on the plot, dimmed, while the next one runs;
// several can be kept and each removed; a saved JSON file loads as one with
// the same rates; a file without results is refused in a line.
TEST_F(References, StayOnThePlotWhileTheNextSweepRunsAndComeFromJsonToo) {
    ErrorRateWindow window(ChannelFault::DcOffset);
    window.show();
    EXPECT_FALSE(window.KeepButton->isEnabled());
    RunTwoPoints(window, "20");
    const SweepResult first = window.Run().Result();
    window.KeepAsReference();
    ASSERT_EQ(window.References().size(), 1u);
    EXPECT_EQ(window.References()[0].Label, "ideal, DC offset 40, 14-15 dB, 20 errors");
    EXPECT_EQ(ReferenceCurves(window.Plot).size(), 3u);  // a curve a detector
    for (const QCPGraph* g : {window.Plot->graph(window.Plot->graphCount() - 1)}) {
        EXPECT_LT(g->pen().color().alpha(), 255) << "dimmed";
    }

    TypeAPointAndAnEndlessOne(window.Form);
    window.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Table->rowCount() == 2; }, PatientMilliseconds));
    EXPECT_EQ(ReferenceCurves(window.Plot).size(), 3u) << "kept while the next sweep runs";
    window.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Run().Running(); }, PatientMilliseconds));
    RunTwoPoints(window, "30");
    window.KeepAsReference();
    ASSERT_EQ(window.References().size(), 2u);
    EXPECT_EQ(window.RemoveReferenceButton->menu()->actions().size(), 4);  // two, a rule and All
    window.RemoveReference(0);
    ASSERT_EQ(window.References().size(), 1u);
    EXPECT_EQ(window.References()[0].Label, "ideal, DC offset 40, 14-15 dB, 30 errors");
    for (const std::string& name : ReferenceCurves(window.Plot)) EXPECT_EQ(name.rfind("ref 1: ", 0), 0u) << name;

    // The first sweep, saved by pr4ber's writer, comes back with its rates.
    WriteFileAtomically(Path("first.json"), ResultJson(first));
    EXPECT_EQ(window.LoadReference(QString::fromStdString(Path("first.json"))), "");
    ASSERT_EQ(window.References().size(), 2u);
    const Reference& loaded = window.References()[1];
    const Reference kept = ReferenceOf(first);
    EXPECT_EQ(loaded.Label, kept.Label);
    ASSERT_EQ(loaded.Curves.size(), kept.Curves.size());
    for (std::size_t c = 0; c < kept.Curves.size(); ++c) {
        ASSERT_EQ(loaded.Curves[c].Points.size(), kept.Curves[c].Points.size());
        for (std::size_t p = 0; p < kept.Curves[c].Points.size(); ++p) {
            EXPECT_DOUBLE_EQ(loaded.Curves[c].Points[p].Ber, kept.Curves[c].Points[p].Ber);
            EXPECT_DOUBLE_EQ(loaded.Curves[c].Points[p].High, kept.Curves[c].Points[p].High);
        }
    }

    std::ofstream(Path("settings-only.json")) << "{\"snr_db\": [14, 15]}";
    EXPECT_TRUE(window.LoadReference(QString::fromStdString(Path("settings-only.json"))).contains("no results"));
    EXPECT_FALSE(window.LoadReference(QString::fromStdString(Path("missing.json"))).isEmpty());
    EXPECT_EQ(window.References().size(), 2u);
}

// Answers the question that the next modal message box asks, by its button;
// a box that never comes is no hang, the test just fails on what follows.
void AnswerWithin(QMessageBox::StandardButton button, QString* question, int tries) {
    QTimer::singleShot(10, [=] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (question) *question = box->text();
            box->button(button)->click();
        } else if (tries > 0) {
            AnswerWithin(button, question, tries - 1);
        }
    });
}

void Answer(QMessageBox::StandardButton button, QString* question = nullptr) { AnswerWithin(button, question, 500); }

class Unsaved : public ScratchFolderTest {};

// Closing the window with a finished sweep not saved asks: Cancel keeps it,
// Save writes the file chosen and closes, Discard closes; once saved, it
// closes without a word.
TEST_F(Unsaved, ClosingTheWindowAsksToSaveDiscardOrCancel) {
    QPointer<ErrorRateWindow> window = new ErrorRateWindow(ChannelFault::Clean);
    window->show();
    RunTwoPoints(*window);
    EXPECT_TRUE(window->Unsaved());
    QString question;
    Answer(QMessageBox::Cancel, &question);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(question.contains("not been saved")) << question.toStdString();
    EXPECT_TRUE(window->isVisible());

    window->AskSavePath = [this] { return QString::fromStdString(Path("kept.json")); };
    Answer(QMessageBox::Save);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ReadRunConfig(Path("kept.json")).SnrDb, (std::vector<double>{14, 15}));
    QTRY_VERIFY(window.isNull());

    window = new ErrorRateWindow(ChannelFault::Clean);
    window->show();
    RunTwoPoints(*window);
    Answer(QMessageBox::Discard);
    EXPECT_TRUE(window->close());
    QTRY_VERIFY(window.isNull());

    window = new ErrorRateWindow(ChannelFault::Clean);
    window->show();
    RunTwoPoints(*window);
    EXPECT_EQ(window->SaveTo(QString::fromStdString(Path("rates.csv"))), "");
    EXPECT_FALSE(window->Unsaved());
    EXPECT_TRUE(window->close());
}

// The form's last sweep (range, detectors, limits) is there the next time
// the window opens; the channel stays the scope's.
TEST(ErrorRateWindow, RemembersTheLastSweepsSettingsOutsideTheUsersOwn) {
    {
        ErrorRateWindow window(ChannelFault::Clean);
        Type(window.Form->From, "15");
        Type(window.Form->To, "16");
        Type(window.Form->Errors, "20");
        window.Form->Detectors[0]->setChecked(false);
        window.Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Run().Running(); }, PatientMilliseconds));
    }
    ErrorRateWindow again(ChannelFault::DcOffset);
    EXPECT_EQ(again.Form->From->text(), "15");
    EXPECT_EQ(again.Form->To->text(), "16");
    EXPECT_EQ(again.Form->Errors->text(), "20");
    EXPECT_FALSE(again.Form->Detectors[0]->isChecked());
    EXPECT_TRUE(again.Form->Detectors[2]->isChecked());
    EXPECT_EQ(again.Form->Fault->currentText(), "DC offset");
    EXPECT_FALSE(RememberedSettings()->fileName().startsWith(QDir::homePath()))
        << RememberedSettings()->fileName().toStdString();
}

// ---------------------------------------------------------------------------
// Beside the scope

// Not counting Qt's global pool, which keeps its idle threads (drawing's
// helpers) for half a minute: they are Qt's, not the run's.
int ThreadsOfThisProcess() {
    int threads = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "Thread (pooled)") ++threads;
    }
    return threads;
}

class BesideTheScope : public testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Application->CreateForm(form);
    }
    void TearDown() override { delete form; }

    ErrorRateWindow* Open() {
        form->Errorrates1->Click();
        return form->findChild<ErrorRateWindow*>();
    }

    // Opens the window and starts a run that goes on until stopped.
    QPointer<ErrorRateWindow> OpenAndRun() {
        QPointer<ErrorRateWindow> window = Open();
        TypeAPointAndAnEndlessOne(window->Form);
        window->Start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->Run().Result().Points.size() == 1; }, PatientMilliseconds));
        return window;
    }

    TForm1* form = nullptr;
};

// The menu itself, first Error rates then Eye diagram, is tried with the eye
// window's tests.
TEST_F(BesideTheScope, OpensOneWindowWithTheChannelsFaultAndLeavesTheScopeRunning) {
    form->Show();
    form->Timer1->SetEnabled(true);

    form->DCoffset1->Click();
    ErrorRateWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->Form->Fault->currentText(), "DC offset");
    EXPECT_EQ(window->Form->FaultParameters[0]->text(), "40");
    EXPECT_EQ(Open(), window);
    EXPECT_EQ(form->findChildren<ErrorRateWindow*>().size(), 1);
    EXPECT_TRUE(form->Timer1->Enabled());  // opening the window leaves the scope running
}

// Closing the window, or the scope with it, during a run ends the run and
// leaves no thread behind.
TEST_F(BesideTheScope, ClosingTheWindowOrTheScopeDuringARunLeavesNoThread) {
    form->Show();
    const int threads = ThreadsOfThisProcess();
    QPointer<ErrorRateWindow> window = OpenAndRun();
    ASSERT_TRUE(window->Run().Running());
    EXPECT_GT(ThreadsOfThisProcess(), threads);
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), PatientMilliseconds);
    QTRY_COMPARE_WITH_TIMEOUT(ThreadsOfThisProcess(), threads, PatientMilliseconds);

    window = OpenAndRun();
    ASSERT_TRUE(window->Run().Running());
    delete form;
    form = nullptr;
    EXPECT_TRUE(window.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(ThreadsOfThisProcess(), threads, PatientMilliseconds);
}

// Ending the program with unsaved results in the window asks the same
// question; Cancel keeps the program.
TEST_F(BesideTheScope, EndingTheProgramWithUnsavedResultsAsks) {
    form->Show();
    ErrorRateWindow* window = Open();
    RunTwoPoints(*window);
    Answer(QMessageBox::Cancel);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    Answer(QMessageBox::Discard);
    EXPECT_TRUE(form->close());
}

// To the right of the scope where the screen has room, else to its left,
// else at the screen's right edge; narrowed to fit, never below its least width.
TEST(PlaceBeside, TakesTheSideWithRoom) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget anchor;
    anchor.setGeometry(screen.x() + screen.width() / 2 - 100, screen.y() + 50, 200, 100);
    QWidget window;
    window.setMinimumWidth(screen.width() / 4);
    window.resize(screen.width() / 3, 100);

    PlaceBeside(&window, &anchor);
    EXPECT_EQ(window.x(), anchor.geometry().right() + 1 + 8);
    EXPECT_EQ(window.y(), anchor.y());
    EXPECT_LE(window.geometry().right(), screen.right());
    EXPECT_GE(window.width(), screen.width() / 4);

    anchor.move(screen.right() - 250, screen.y() + 50);
    window.resize(screen.width() / 3, 100);
    PlaceBeside(&window, &anchor);
    EXPECT_EQ(window.geometry().right(), anchor.x() - 1 - 8);

    anchor.setGeometry(screen.x() + 10, screen.y(), screen.width() - 20, 100);
    PlaceBeside(&window, &anchor);
    EXPECT_EQ(window.geometry().right(), screen.right());
}

}  // namespace
