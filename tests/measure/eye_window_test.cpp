// The eye diagram window beside the scope, headless: opened from the Measure
// menu, following the scope's menus, measuring the bathtub, and leaving the
// scope's own state alone while its threads run.
#include "channel/channel.h"
#include "measure/eye_generator.h"
#include "measure/eye_window.h"
#include "measure/plot_explorer.h"
#include "measure/wording.h"
#include "window/Kelmun1.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

// Lets the event loop run until `done` holds or `seconds` pass; whether it held.
bool WaitFor(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QTest::qWait(10);
    }
    return true;
}

class EyeWindowTest : public testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Application->CreateForm(form);
    }
    void TearDown() override { delete form; }

    EyeWindow* OpenEye() {
        form->Eyediagram1->Action()->trigger();
        return form->Eye();
    }

    // Waits until the eye shows at least `bits` bits.
    static bool Accumulates(EyeWindow* eye, std::uint64_t bits) {
        return WaitFor([&] { return eye->EyeBits() >= bits; }, 20);
    }

    TForm1* form = nullptr;
};

TEST_F(EyeWindowTest, TheMeasureMenuOffersTheEyeAndStopsTheScopeAsEveryMenuDoes) {
    ASSERT_EQ(form->Measure1->Count(), 2);
    EXPECT_EQ(form->Measure1->Items(0), form->Errorrates1);
    EXPECT_EQ(form->Errorrates1->Caption(), "&Error rates...");
    EXPECT_EQ(form->Measure1->Items(1), form->Eyediagram1);
    EXPECT_EQ(form->Eyediagram1->Caption(), "&Eye diagram...");

    form->Show();
    form->Timer1->SetEnabled(true);
    QMenuBar* bar = form->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(form->Measure1->Action()).center());
    EXPECT_TRUE(form->Measure1->Menu()->isVisible());
    EXPECT_FALSE(form->Timer1->Enabled());
    form->Measure1->Menu()->close();
}

TEST_F(EyeWindowTest, OpensBesideTheScopeWhichGoesOnAsItWas) {
    form->Show();
    form->Timer1->SetEnabled(true);
    const std::vector<float> frame(Waveform, Waveform + FrameSamples);
    EyeWindow* eye = OpenEye();
    ASSERT_NE(eye, nullptr);
    EXPECT_TRUE(eye->isVisible());
    EXPECT_TRUE(eye->isWindow());
    EXPECT_FALSE(eye->isModal());
    EXPECT_EQ(eye->windowTitle(), "Eye diagram");
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(std::vector<float>(Waveform, Waveform + FrameSamples), frame);
    EXPECT_EQ(form->size(), QSize(622, 418 + form->menuBar()->height()));

    EXPECT_EQ(eye->Choices(), form->Choices());
    EXPECT_EQ(eye->Choices().Snr, "30 dB");
    EXPECT_EQ(eye->SamplingPhase(), 0.0);
    EXPECT_TRUE(Accumulates(eye, 1));
    EXPECT_TRUE(eye->EyeBitsLabel->text().endsWith(" bits accumulated"));

    // Chosen again, the same window comes to the front.
    form->Eyediagram1->Action()->trigger();
    EXPECT_EQ(form->Eye(), eye);
    form->Timer1->SetEnabled(false);
}

// The eye runs on a thread of its own while the scope ticks on the window's:
// the scope's frame, generators and cursors are the scope's alone.
TEST_F(EyeWindowTest, TheEyeLeavesTheScopesChannelStateAlone) {
    SeedBitGenerator(3);
    NoiseGeneratorState = 0;
    form->GenerateFrame();
    const ChannelFrame before = ScopeFrame;
    EyeWindow* eye = OpenEye();
    ASSERT_TRUE(Accumulates(eye, 4096));
    EXPECT_TRUE(std::equal(std::begin(before.Waveform), std::end(before.Waveform), Waveform));
    EXPECT_EQ(before.BitGeneratorState, BitGeneratorState);
    EXPECT_EQ(before.NoiseGeneratorState, NoiseGeneratorState);
    EXPECT_EQ(before.FrameNumber, FrameNumber);
}

TEST_F(EyeWindowTest, EachMenuOfTheScopeStartsTheEyeAfreshAndClearEmptiesIt) {
    EyeWindow* eye = OpenEye();
    struct Step {
        TMenuItem* item;
        double sigma;
        ChannelFault fault;
        DecisionRule rule;
        double samplingPhase;
    };
    const Step steps[] = {
        {form->N20dB1, 10.0, ChannelFault::Clean, DecisionRule::SlidingWindow, 0},
        {form->Samplingphase1, 10.0, ChannelFault::SamplingPhase, DecisionRule::SlidingWindow, 0.25},
        {form->Fixedthreshold1, 10.0, ChannelFault::SamplingPhase, DecisionRule::FixedThreshold, 0.25},
        {form->Lorentziandensity21, 10.0, ChannelFault::Lorentzian, DecisionRule::FixedThreshold, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.item->Caption().toStdString());
        ASSERT_TRUE(Accumulates(eye, 1));
        const std::uint64_t generation = eye->Generation();
        step.item->Action()->trigger();
        // The scope's menu handlers let queued events through, among them
        // the restarted eye's first picture at times: what shows is of the
        // new start only.
        EXPECT_GT(eye->Generation(), generation);
        EXPECT_EQ(eye->EyeBitsLabel->text(), Thousands(eye->EyeBits()) + " bits accumulated");
        EXPECT_EQ(eye->Choices(), form->Choices());
        EXPECT_EQ(eye->Choices().NoiseSigma, step.sigma);
        EXPECT_EQ(eye->Choices().Fault, step.fault);
        EXPECT_EQ(eye->Choices().Rule, step.rule);
        EXPECT_EQ(eye->SamplingPhase(), step.samplingPhase);
    }

    ASSERT_TRUE(Accumulates(eye, 1));
    QTest::mouseClick(eye->ClearButton, Qt::LeftButton);
    EXPECT_EQ(eye->EyeBits(), 0u);
    EXPECT_TRUE(Accumulates(eye, 1)) << "and goes on building";
}

TEST_F(EyeWindowTest, TheBathtubMeasuresEveryPhaseOfTheScopesChannelWithProgressAndButtons) {
    EyeWindow* eye = OpenEye();
    eye->Limits = {.TargetErrors = 100, .MaxBits = 200'000, .MaxSeconds = 0};
    form->N14dB1->Action()->trigger();
    form->Lorentziandensity21->Action()->trigger();
    QTest::mouseClick(eye->MeasureButton, Qt::LeftButton);
    EXPECT_TRUE(eye->Measuring());
    EXPECT_FALSE(eye->MeasureButton->isEnabled());
    EXPECT_TRUE(eye->StopButton->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !eye->Measuring(); }, 60));

    ASSERT_EQ(eye->Bathtub().size(), 21u);
    for (const BathtubPoint& p : eye->Bathtub()) {
        EXPECT_TRUE(p.Result.Complete());
        EXPECT_NEAR(p.Result.SnrDb, 20 * std::log10(100 / 20.0), 1e-9);
        ASSERT_TRUE(p.Result.Lorentzian.has_value()) << "the scope's channel, not the ideal one";
        EXPECT_EQ(p.Result.Lorentzian->Design.Taps.size(), 11u);
    }
    EXPECT_EQ(eye->Bathtub()[10].Phase, 0.0);
    EXPECT_EQ(eye->BathtubProgress->value(), eye->BathtubProgress->maximum());

    // The data cursor names the point under the pointer, here one at phase
    // 0 (where the curves come close, whichever detector's is nearest), with
    // that detector's counts.
    eye->BathtubPlot->replot();
    const QCPGraph* threshold = nullptr;
    for (int g = 0; g < eye->BathtubPlot->graphCount(); ++g) {
        if (eye->BathtubPlot->graph(g)->name() == "fixed threshold") threshold = eye->BathtubPlot->graph(g);
    }
    ASSERT_NE(threshold, nullptr);
    const QCPGraphData& at0 = *threshold->data()->at(10);
    ASSERT_EQ(at0.key, 0.0);
    const QString text = eye->BathtubExplorer->DescribeAt(threshold->coordsToPixels(at0.key, at0.value));
    int named = 0;
    for (DetectorKind kind : AllDetectors) {
        const std::string_view title = DetectorTitle(kind);
        if (!text.startsWith(QString::fromUtf8(title.data(), qsizetype(title.size())) + " at phase 0.00 bit")) continue;
        ++named;
        const ErrorTally& t = eye->Bathtub()[10].Result.Tallies[static_cast<int>(kind)];
        EXPECT_TRUE(text.contains(QLocale(QLocale::English).toString(qulonglong(t.Errors)) + " errors in"))
            << text.toStdString();
    }
    EXPECT_EQ(named, 1) << text.toStdString();
    EXPECT_TRUE(eye->MeasureButton->isEnabled());
    EXPECT_FALSE(eye->StopButton->isEnabled());
}

TEST_F(EyeWindowTest, StopEndsTheBathtubKeepingTheFinishedPhasesAndANewChannelEmptiesIt) {
    EyeWindow* eye = OpenEye();
    // At 40 dB no detector errs: every phase runs to its time.
    form->N40dB1->Action()->trigger();
    eye->Limits = {.TargetErrors = 100, .MaxBits = 1'000'000'000, .MaxSeconds = 0.3};
    eye->MeasureBathtub();
    ASSERT_TRUE(WaitFor([&] { return eye->Bathtub().size() >= 1; }, 20));
    QTest::mouseClick(eye->StopButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !eye->Measuring(); }, 10));
    const std::size_t kept = eye->Bathtub().size();
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, 21u);
    EXPECT_TRUE(eye->BathtubStatus->text().startsWith("Stopped after"));

    eye->MeasureBathtub();
    ASSERT_TRUE(WaitFor([&] { return eye->Bathtub().size() >= 1; }, 20));
    form->DCoffset1->Action()->trigger();
    EXPECT_FALSE(eye->Measuring());
    EXPECT_TRUE(eye->Bathtub().empty());
    EXPECT_TRUE(eye->MeasureButton->isEnabled());
}

// At 30 dB on the clean channel the samples at the bit instant are the
// levels -100, 0 and +100 plus Gaussian noise of sigma 3.16: each eye is
// 100 - 6 sigma high at the 3-sigma contour, and its Q factor 100 / (2 sigma).
TEST_F(EyeWindowTest, TheEyeHeightAt30dBIsThatOfItsSigmaAndLevels) {
    EyeWindow* eye = OpenEye();
    ASSERT_EQ(eye->Choices().NoiseSigma, DefaultNoiseSigma);
    ASSERT_TRUE(WaitFor([&] { return eye->EyeBits() >= 200'000 && eye->Measures().Valid; }, 30));
    const EyeMeasures& m = eye->Measures();
    const double sigma = DefaultNoiseSigma;
    const double expected = (PulseAmplitude - 3 * sigma) - (0 + 3 * sigma);
    EXPECT_NEAR(m.Height, expected, 0.05 * expected);
    EXPECT_NEAR(m.QFactor, PulseAmplitude / (2 * sigma), 0.05 * PulseAmplitude / (2 * sigma));
    const double levels[] = {-PulseAmplitude, 0, PulseAmplitude};
    for (int l = 0; l < 3; ++l) {
        EXPECT_NEAR(m.Levels[l].Mean, levels[l], 0.5) << l;
        EXPECT_NEAR(m.Levels[l].Spread, sigma, 0.05 * sigma) << l;
    }
    EXPECT_GT(m.Width, 0.2);
    EXPECT_LT(m.Width, 1.0);
    EXPECT_TRUE(eye->MeasuresLabel->text().contains(QString("eye height %1").arg(m.Height, 0, 'f', 1)));
    const QStringList copied = eye->MeasuresText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 2);
    EXPECT_EQ(copied[0].split('\t').size(), copied[1].split('\t').size());
    EXPECT_TRUE(copied[0].contains("eye height"));
    // Auto scale: the levels and their spread in view; fixed: the range chosen.
    EXPECT_GE(eye->EyePlot->yAxis->range().upper, m.Levels[2].Mean + 3 * m.Levels[2].Spread);
    EXPECT_LE(eye->EyePlot->yAxis->range().lower, m.Levels[0].Mean - 3 * m.Levels[0].Spread);
    eye->RangeBox->setCurrentIndex(eye->RangeBox->findData(80));
    EXPECT_EQ(eye->EyePlot->yAxis->range(), QCPRange(-80, 80));
}

// Under the DC offset the upper level sits at +140: the automatic scale
// takes it in.
TEST_F(EyeWindowTest, TheAutomaticScaleFollowsAnOffsetLevel) {
    EyeWindow* eye = OpenEye();
    form->DCoffset1->Action()->trigger();
    ASSERT_TRUE(WaitFor([&] { return eye->EyeBits() >= 50'000 && eye->Measures().Valid; }, 30));
    EXPECT_NEAR(eye->Measures().Levels[2].Mean, 140, 1);
    EXPECT_GE(eye->EyePlot->yAxis->range().upper, 150);
    EXPECT_LE(eye->EyePlot->yAxis->range().upper, EyeMaxValue);
}

// Paused, hidden or minimised, the eye's thread makes no frames; resumed,
// it goes on where it was.
TEST_F(EyeWindowTest, PausedHiddenOrMinimisedTheEyeDoesNoWork) {
    EyeWindow* eye = OpenEye();
    ASSERT_TRUE(Accumulates(eye, 1));
    EXPECT_TRUE(eye->Generating());
    QTest::mouseClick(eye->PauseButton, Qt::LeftButton);
    EXPECT_TRUE(eye->Paused());
    EXPECT_FALSE(eye->Generating());
    EXPECT_EQ(eye->PauseButton->text(), "&Resume");
    QTest::qWait(300);  // a picture already on its way may still come
    const std::uint64_t paused = eye->EyeBits();
    QTest::qWait(500);
    EXPECT_EQ(eye->EyeBits(), paused);
    EXPECT_TRUE(eye->EyeBitsLabel->text().endsWith(", paused"));
    QTest::mouseClick(eye->PauseButton, Qt::LeftButton);
    EXPECT_TRUE(eye->Generating());
    EXPECT_TRUE(Accumulates(eye, paused + 1));

    eye->showMinimized();
    EXPECT_FALSE(eye->Generating());
    eye->showNormal();
    EXPECT_TRUE(eye->Generating());
    eye->hide();
    EXPECT_FALSE(eye->Generating());
    eye->show();
    EXPECT_TRUE(eye->Generating());
}

// Fading over half a second, the picture holds about the last half second's
// bits, never the whole run's.
TEST_F(EyeWindowTest, ADecayingPersistenceKeepsTheRecentBitsOnly) {
    EyeWindow* eye = OpenEye();
    eye->SetPersistence(5);
    EXPECT_EQ(eye->PersistenceBox->currentText(), "0.5 s");
    ASSERT_TRUE(Accumulates(eye, 1));
    QTest::qWait(2500);
    // In the steady state a picture's tenth of a second times 1 / (1 - e^-0.2).
    EXPECT_LT(eye->EyeBits(), EyeGenerator::BitsPerSecond);
    EXPECT_TRUE(eye->EyeBitsLabel->text().endsWith(" bits on show"));
}

TEST_F(EyeWindowTest, ClosingTheWindowEndsItAndItsThreads) {
    EyeWindow* eye = OpenEye();
    ASSERT_TRUE(Accumulates(eye, 1));
    eye->Limits.MaxSeconds = 0.5;
    eye->MeasureBathtub();
    eye->close();
    ASSERT_TRUE(WaitFor([&] { return form->Eye() == nullptr; }, 10));
    // The menus go on without it.
    form->N24dB1->Action()->trigger();
    EXPECT_EQ(NoiseSigma, 6.31);
}

}  // namespace
