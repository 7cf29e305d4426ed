// The eye diagram window beside the scope, headless: opened from the Measure
// menu, following the scope's menus, measuring the bathtub, and leaving the
// scope's own state alone while its threads run.
#include "channel/channel.h"
#include "measure/eye_window.h"
#include "window/Kelmun1.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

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
        step.item->Action()->trigger();
        EXPECT_EQ(eye->EyeBits(), 0u);
        EXPECT_EQ(eye->EyeBitsLabel->text(), "0 bits accumulated");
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
