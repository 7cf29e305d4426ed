// The main window, headless: start-up, the handlers, and what the display shows.
#include "channel/channel.h"
#include "tests/support/message_box.h"
#include "window/Kelmun1.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Opaque colours as 0xAARRGGBB. The alpha byte takes part in the comparisons with grabbed pixels,
// so it must be FF here.
constexpr QRgb Black = 0xFF000000, White = 0xFFFFFFFF, Yellow = 0xFFFFFF00, Green = 0xFF00FF00;

// Gives each test a newly created main form. The waveform, cursors, noise level, fault and
// decision rule live outside the form, so deleting it does not by itself reset them; tests that
// depend on particular bits or noise set the generators themselves.
class Window : public testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Application->CreateForm(form);
    }
    // GoogleTest calls this even after a fatal assertion in the test body, so the form is released
    // on that path too.
    void TearDown() override { delete form; }

    // What the display shows: face pixel (c, r) lies at display (c, 399 - r).
    QRgb FacePixel(int c, int r) const { return Display().pixel(c, 399 - r); }
    // Grabbing renders the widget into a pixmap, which works without showing the window; several
    // tests rely on that and do not call Show().
    QImage Display() const { return form->xmg->grab().toImage(); }

    // Copies the samples, so a saved frame stays comparable after a handler has overwritten the
    // array.
    std::vector<float> CurrentWaveform() const { return {Waveform, Waveform + FrameSamples}; }

    // Starts the scope, opens `menu` by clicking its title in the menu bar,
    // and checks that the menu shows and the scope has stopped.
    void ExpectOpeningStopsTheTimer(TMenuItem* menu) {
        // The timer has to run first; otherwise the stopped state checked below would prove
        // nothing.
        form->Timer1->SetEnabled(true);
        QMenuBar* bar = form->menuBar();
        // The click position comes from the menu bar's layout, so callers show the form before
        // using this helper.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->Action()).center());
        EXPECT_TRUE(menu->Menu()->isVisible()) << menu->Caption().toStdString();
        EXPECT_FALSE(form->Timer1->Enabled()) << menu->Caption().toStdString();
        // Closed again so that the next menu in a caller's loop starts with no popup open.
        menu->Menu()->close();
    }

    TForm1* form = nullptr;
};

TEST_F(Window, StartsAsAFixedWindowShowingTheFaceAndTheFirstFrame) {
    EXPECT_EQ(form->windowTitle(), "Sliding Window PR4 Detector");
    EXPECT_EQ(form->ClientArea()->size(), QSize(622, 418));
    EXPECT_EQ(form->xmg->geometry(), QRect(8, 8, 600, 400));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(form->Timer1->Interval(), 50);
    EXPECT_EQ(form->xmg->PaletteFileName, "oscfade1.pal");
    EXPECT_EQ(NoiseSigma, 3.16);
    EXPECT_EQ(SampleCursor, 511);
    EXPECT_EQ(BitCursor, 47);

    form->Show();
    EXPECT_EQ(form->minimumSize(), form->maximumSize());  // not resizable
    const QRect desktop = form->screen()->availableGeometry();
    const QRect outer = form->frameGeometry();
    // Both centres are compared at twice their value to stay in whole numbers, and the tolerance
    // of 1 covers an odd leftover pixel. A window 627 wide on a 1000 wide desktop sits at x = 186:
    // 2 * 186 + 627 = 999 against 1000.
    EXPECT_LE(std::abs(2 * outer.x() + outer.width() - 2 * desktop.x() - desktop.width()), 1);
    EXPECT_LE(std::abs(2 * outer.y() + outer.height() - 2 * desktop.y() - desktop.height()), 1);
    EXPECT_EQ(form->height(), 418 + form->menuBar()->height());

    // The trace's zero line (trace row 160, face row 208) across the trace.
    for (int c = 64; c < 576; c += 37) EXPECT_EQ(FacePixel(c, 208), Green) << c;
}

// A face position and its expected colour; r counts upwards from the bottom row of the display.
struct FacePixelCase {
    int c, r;
    QRgb colour;
};

TEST_F(Window, ShowsTheScopeFace) {
    const QImage shown = Display();
    // Reads from one grabbed image with the same row flip as FacePixel, which would render the
    // whole display again for each pixel.
    auto at = [&shown](int c, int r) { return shown.pixel(c, 399 - r); };
    const FacePixelCase cases[] = {
        {60, 33, Yellow},   {579, 388, Yellow}, {62, 34, Yellow},  {577, 34, Yellow},
        {62, 387, Black},   {60, 388, Yellow},  {579, 33, Yellow}, {62, 386, Yellow},
        {56, 84, White},    {56, 334, White},   {56, 83, Black},   {56, 335, Black},
        {504, 12, White},   {506, 11, White},   {503, 12, Black},  // the prompt's final "."
    };
    for (const FacePixelCase& p : cases) {
        EXPECT_EQ(at(p.c, p.r), p.colour) << "face pixel (" << p.c << ", " << p.r << ")";
    }
    // Long ticks every 25 rows from column 49, short ticks every 5 from 53.
    for (int r = 84; r <= 334; r += 5) {
        // Row 109 is 25 above the first tick and so long, while row 114 is 30 above it, leaves
        // remainder 5 and is short.
        const bool longTick = (r - 84) % 25 == 0;
        for (int c = 49; c <= 55; ++c) {
            // The condition groups as (c >= 53 || longTick). On a short tick such as row 89,
            // columns 49 to 52 must be black and 53 to 55 white.
            EXPECT_EQ(at(c, r), c >= 53 || longTick ? White : Black) << c << "," << r;
        }
    }
    // Row 208 is 124 above the first tick and so not a multiple of 5; the long tick on row 209 is
    // its direct neighbour, so ticks drawn one row too low would fail here.
    for (int c = 49; c <= 55; ++c) EXPECT_EQ(at(c, 208), Black) << "no tick on the zero line";
}

TEST_F(Window, ClickingTheDisplayStartsAndStopsTheTimer) {
    QTest::mouseClick(form->xmg, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(form->Timer1->Enabled());
    // A different spot from the first click, since the whole display acts as the switch and the
    // position should not matter.
    QTest::mouseClick(form->xmg, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(form->Timer1->Enabled());
}

TEST_F(Window, OpeningEitherMenuStopsTheTimer) {
    form->Show();
    for (TMenuItem* menu : {form->File1, form->SNR1}) ExpectOpeningStopsTheTimer(menu);
}

TEST_F(Window, MenusHaveTheirCaptionsInOrder) {
    ASSERT_EQ(form->MainMenu1->Count(), 5);
    EXPECT_EQ(form->File1->Caption(), "&File");
    EXPECT_EQ(form->MainMenu1->Items(4), form->Measure1);
    EXPECT_EQ(form->Measure1->Caption(), "&Measure");
    EXPECT_EQ(form->EXit1->Caption(), "E&xit");
    EXPECT_EQ(form->SNR1->Caption(), "SNR");
    std::vector<std::string> captions;
    for (int i = 0; i < form->SNR1->Count(); ++i) {
        captions.push_back(form->SNR1->Items(i)->Caption().toStdString());
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"40 dB", "30 dB", "24 dB", "20 dB", "18 dB",
                                                  "16 dB", "15 dB", "14 dB"}));
    for (int i = 0; i < form->SNR1->Count(); ++i) {
        // Item 1, "30 dB", is the start-up choice and goes with the initial NoiseSigma of 3.16.
        EXPECT_EQ(form->SNR1->Items(i)->Checked(), i == 1) << captions[i];
    }
}

TEST_F(Window, EachSnrItemChecksItselfAloneSetsItsNoiseAndMakesANewFrame) {
    // In table order, then the one already checked again.
    std::vector<int> order = {0, 1, 2, 3, 4, 5, 6, 7, 7};
    for (int chosen : order) {
        form->Timer1->SetEnabled(true);
        const std::vector<float> before = CurrentWaveform();
        const QImage shownBefore = Display();
        TMenuItem* item = form->SNR1->Items(chosen);
        // Triggering the action takes the route of a user's choice, so the connection from menu to
        // handler is tested as well as the handler.
        item->Action()->trigger();
        for (int i = 0; i < form->SNR1->Count(); ++i) {
            EXPECT_EQ(form->SNR1->Items(i)->Checked(), i == chosen) << chosen << " / " << i;
            EXPECT_EQ(form->SNR1->Items(i)->Action()->isChecked(), i == chosen);
        }
        // The table is indexed by menu position, so SnrTable and the SNR menu must keep the same
        // order.
        EXPECT_EQ(NoiseSigma, SnrTable[chosen].Sigma);
        EXPECT_NE(CurrentWaveform(), before) << "a new frame for " << SnrTable[chosen].Caption;
        // No event loop runs between the two grabs, so the handler itself has to update the
        // picture; a later timer tick cannot do it.
        EXPECT_NE(Display(), shownBefore);
        EXPECT_TRUE(form->Timer1->Enabled()) << "choosing an item leaves the timer alone";
    }
}

// ---------------------------------------------------------------------------
// The Channel and Detector menus

std::vector<std::string> CaptionsOf(TMenuItem* menu) {
    std::vector<std::string> captions;
    for (int i = 0; i < menu->Count(); ++i) {
        captions.push_back(menu->Items(i)->Caption().toStdString());
    }
    return captions;
}

// Also checks that the menu item's own flag agrees with its Qt action, so each caller tests both.
std::vector<bool> ChecksOf(TMenuItem* menu) {
    std::vector<bool> checks;
    for (int i = 0; i < menu->Count(); ++i) {
        EXPECT_EQ(menu->Items(i)->Action()->isChecked(), menu->Items(i)->Checked());
        checks.push_back(menu->Items(i)->Checked());
    }
    return checks;
}

// Builds the pattern of an exclusive menu with n items. The index must be in 0 to n - 1, because
// operator[] does not check it.
std::vector<bool> OnlyChecked(int n, int checked) {
    std::vector<bool> checks(n, false);
    checks[checked] = true;
    return checks;
}

TEST_F(Window, TheChannelAndDetectorMenusFollowSnrCheckedAtCleanAndSlidingWindow) {
    ASSERT_EQ(form->MainMenu1->Count(), 5);
    EXPECT_EQ(form->MainMenu1->Items(2), form->Channel1);
    EXPECT_EQ(form->MainMenu1->Items(3), form->Detector1);
    EXPECT_EQ(form->Channel1->Caption(), "&Channel");
    EXPECT_EQ(CaptionsOf(form->Channel1),
              (std::vector<std::string>{"Clean", "DC offset", "Baseline wander", "Thermal asperity",
                                        "Sampling phase", "Lorentzian, density 2"}));
    EXPECT_EQ(ChecksOf(form->Channel1), OnlyChecked(6, 0));
    EXPECT_EQ(form->Detector1->Caption(), "&Detector");
    EXPECT_EQ(CaptionsOf(form->Detector1),
              (std::vector<std::string>{"Sliding window", "Fixed threshold"}));
    EXPECT_EQ(ChecksOf(form->Detector1), OnlyChecked(2, 0));
    EXPECT_EQ(FrameFault, ChannelFault::Clean);
    EXPECT_EQ(ScopeRule, DecisionRule::SlidingWindow);
}

TEST_F(Window, OpeningTheChannelOrDetectorMenuStopsTheTimer) {
    form->Show();
    for (TMenuItem* menu : {form->Channel1, form->Detector1}) ExpectOpeningStopsTheTimer(menu);
}

TEST_F(Window, EachChannelItemChecksItselfAloneAndMakesAFrameWithItsFault) {
    // Listed in menu order, because the position of the chosen item is the index used below.
    const ChannelFault faults[] = {ChannelFault::Clean,          ChannelFault::DcOffset,
                                   ChannelFault::BaselineWander, ChannelFault::ThermalAsperity,
                                   ChannelFault::SamplingPhase,  ChannelFault::Lorentzian};
    // Every item, then the one already checked again, then back to Clean.
    for (int chosen : {1, 2, 3, 4, 5, 5, 0}) {
        const std::vector<float> before = CurrentWaveform();
        form->Channel1->Items(chosen)->Action()->trigger();
        EXPECT_EQ(ChecksOf(form->Channel1), OnlyChecked(6, chosen)) << chosen;
        EXPECT_EQ(FrameFault, faults[chosen]) << chosen;
        EXPECT_NE(CurrentWaveform(), before) << "a new frame for item " << chosen;
        EXPECT_EQ(SampleCursor, 511);
        EXPECT_EQ(ChecksOf(form->Detector1), OnlyChecked(2, 0));
        // Choosing a fault must leave the other two menus alone: sliding window and 30 dB stay
        // checked throughout.
        EXPECT_EQ(ChecksOf(form->SNR1), OnlyChecked(8, 1));
    }
}

TEST_F(Window, TheSnrMenuAndEnterKeepTheChosenFault) {
    form->Thermalasperity1->Action()->trigger();
    form->N20dB1->Action()->trigger();
    EXPECT_EQ(FrameFault, ChannelFault::ThermalAsperity);
    // Against the signal level of 100, a sigma of 10 is a ratio of 10, which is 20 dB.
    EXPECT_EQ(NoiseSigma, 10.0);
    EXPECT_EQ(ChecksOf(form->Channel1), OnlyChecked(6, 3));

    const std::vector<float> before = CurrentWaveform();
    QTest::keyClick(form, Qt::Key_Return);
    EXPECT_NE(CurrentWaveform(), before);
    EXPECT_EQ(FrameFault, ChannelFault::ThermalAsperity);
    EXPECT_EQ(ChecksOf(form->Channel1), OnlyChecked(6, 3));
}

// The Lorentzian item shows that channel's equalised samples: at the bit
// instants near the ideal levels 100 (c[k] - c[k - 2]) of the frame's bits,
// off them not the ideal channel's dipulses; the SNR menu keeps it.
TEST_F(Window, TheLorentzianItemShowsTheEqualisedChannelNearTheIdealLevels) {
    // The lowest noise on the menu goes first, so that the difference between the two frames comes
    // mainly from the channels.
    form->N40dB1->Action()->trigger();
    SeedBitGenerator(5);
    NoiseGeneratorState = 0;
    form->Clean1->Action()->trigger();
    const std::vector<float> ideal = CurrentWaveform();
    // Both generators go back to the same state as before the clean frame. Without this the second
    // frame would carry other bits and the sample by sample comparison would mean nothing. It has
    // to come before the trigger, which makes the frame.
    SeedBitGenerator(5);
    NoiseGeneratorState = 0;
    form->Lorentziandensity21->Action()->trigger();
    EXPECT_EQ(FrameFault, ChannelFault::Lorentzian);
    const std::vector<float> lorentzian = CurrentWaveform();

    double offInstants = 0;
    for (int n = 0; n < FrameSamples; ++n) {
        if (n % SamplesPerBit == 0) {
            // 40 dB: the residual ISI (under 8 units) and the equalised noise
            // (about 2.3 units rms) alone part them.
            EXPECT_NEAR(lorentzian[n], ideal[n], 25) << "sample " << n;
        } else {
            // Keeps the largest difference found between bit instants, for the check after the
            // loop that the two channels are not simply the same.
            offInstants = std::max(offInstants, double(std::fabs(lorentzian[n] - ideal[n])));
        }
    }
    // Behind the ideal low-pass the equalised trace follows PR4's own
    // band-limited pulse closely between the instants too, but not exactly
    // (10 units apart at most for these bits).
    EXPECT_GT(offInstants, 8) << "between the bit instants the pulses differ";

    form->N30dB1->Action()->trigger();
    EXPECT_EQ(FrameFault, ChannelFault::Lorentzian);
    EXPECT_EQ(ChecksOf(form->Channel1), OnlyChecked(6, 5));
}

// The trace bitmap's rows `bottom` to `top`, top first.
std::vector<std::uint8_t> TraceRows(const TForm1* form, int bottom, int top) {
    std::vector<std::uint8_t> rows;
    const RowTable trace = form->xmg->RowTables[1];
    for (int y = top; y >= bottom; --y) rows.insert(rows.end(), trace[y], trace[y] + TraceWidth);
    return rows;
}

TEST_F(Window, TheDetectorItemReplaysTheFrameWithOtherDecisionsOnTheSameTrace) {
    // At 14 dB with the offset the fixed threshold errs on about one bit in
    // four, the window on about one in thirty.
    SeedBitGenerator(77);
    NoiseGeneratorState = 0;
    // Choosing either of these items makes a frame, so the one studied is the second after
    // seeding. Swapping the two lines would change its bits and noise.
    form->N14dB1->Action()->trigger();
    form->DCoffset1->Action()->trigger();
    const std::vector<float> frame = CurrentWaveform();
    const std::vector<std::int32_t> bits(InputBits, InputBits + FrameBits);

    struct Run {
        std::vector<std::uint8_t> decided, rest;
    };
    // Replays the current frame under the rule chosen by `item` and returns the picture in two
    // parts. `centred` says whether WindowCenter should stay at zero for the whole replay, as it
    // does under the fixed threshold.
    auto run = [&](TMenuItem* item, bool centred) {
        for (int tick = 0; tick < 5; ++tick) form->StepScope();  // so the replay shows
        item->Action()->trigger();
        EXPECT_EQ(SampleCursor, 511);
        EXPECT_EQ(BitCursor, 47);
        EXPECT_EQ(WindowCenter, 0);
        bool stayedAtZero = true;
        for (int tick = 0; tick < 512; ++tick) {
            form->StepScope();
            // Latches: one tick with the centre off zero makes the result false for the rest of
            // the run, even if the centre returns.
            stayedAtZero = stayedAtZero && WindowCenter == 0;
        }
        EXPECT_EQ(stayedAtZero, centred) << item->Caption().toStdString();
        // Changing the detector must not make a new frame. Samples and sent bits are compared with
        // the copies taken before the first run, so both rules are judged on identical input.
        EXPECT_EQ(CurrentWaveform(), frame);
        EXPECT_EQ(std::vector<std::int32_t>(InputBits, InputBits + FrameBits), bits);
        // Decided digits on rows 8 to 0, everything else above them.
        return Run{TraceRows(form, 0, 8), TraceRows(form, 9, TraceHeight - 1)};
    };
    // The fixed threshold runs first because the sliding window is checked at start-up; in this
    // order both triggers really change the rule.
    const Run fixed = run(form->Fixedthreshold1, true);
    EXPECT_EQ(ChecksOf(form->Detector1), OnlyChecked(2, 1));
    EXPECT_EQ(ScopeRule, DecisionRule::FixedThreshold);
    const Run window = run(form->Slidingwindow1, false);
    EXPECT_EQ(ChecksOf(form->Detector1), OnlyChecked(2, 0));
    EXPECT_EQ(ScopeRule, DecisionRule::SlidingWindow);

    EXPECT_EQ(window.rest, fixed.rest) << "the trace, the markers and the sent digits";
    EXPECT_NE(window.decided, fixed.decided);
    auto red = [](const std::vector<std::uint8_t>& v) {
        // Red pixels in the digit rows stand for wrong decisions. One digit covers several pixels,
        // so the counts are only compared with each other and not read as a number of errors.
        return std::count(v.begin(), v.end(), ColourRed);
    };
    EXPECT_GT(red(fixed.decided), red(window.decided));
    EXPECT_EQ(ChecksOf(form->Channel1), OnlyChecked(6, 1));
}

// One key press and its outcome. `newFrame` serves as the expected result twice: for a changed
// waveform and for the event being accepted.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool newFrame;
};

class Keys : public Window, public testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, EnterWithAnyModifiersMakesANewFrameAndIsConsumed) {
    const KeyCase k = GetParam();
    form->Timer1->SetEnabled(true);
    const std::vector<float> before = CurrentWaveform();
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
    // Key events start out accepted, so the flag is cleared first; if it is set afterwards, the
    // form has consumed the key.
    press.setAccepted(false);
    // sendEvent returns after the handler has run, so the waveform can be compared at once without
    // running the event loop.
    QApplication::sendEvent(form, &press);
    EXPECT_EQ(CurrentWaveform() != before, k.newFrame);
    EXPECT_EQ(press.isAccepted(), k.newFrame);
    EXPECT_TRUE(form->Timer1->Enabled()) << "Enter leaves a running scope running";
}

INSTANTIATE_TEST_SUITE_P(
    Window, Keys,
    testing::Values(KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, true},
                    KeyCase{"ShiftReturn", Qt::Key_Return, Qt::ShiftModifier, true},
                    KeyCase{"CtrlReturn", Qt::Key_Return, Qt::ControlModifier, true},
                    KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, true},
                    KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, false},
                    KeyCase{"LetterA", Qt::Key_A, Qt::NoModifier, false},
                    KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each queued Enter used to be handled inside the handler of the one before,
// a few kilobytes of stack each, until a held key overflowed the stack.
TEST_F(Window, AStormOfEnterPressesIsHandledInOrderWithoutNesting) {
    constexpr int Presses = 3000;
    // Shift on every third press tells the presses apart, so the order shows.
    auto shifted = [](int i) { return i % 3 == 1; };
    // Allocated with new because postEvent takes ownership and deletes the event after delivery.
    // sendEvent does not, which is why the first press below is held by a unique_ptr.
    auto press = [&](int i) {
        return new QKeyEvent(QEvent::KeyPress, Qt::Key_Return,
                             shifted(i) ? Qt::ShiftModifier : Qt::NoModifier);
    };
    std::vector<TShiftState> sent;
    for (int i = 0; i < Presses; ++i) sent.push_back(shifted(i) ? ssShift : 0u);

    // As with a held key, the next press is already waiting while the frame
    // of this one is made.
    const TKeyEvent formKeyDown = form->OnKeyDown;
    std::vector<TShiftState> handled;
    int consumed = 0, depth = 0, deepest = 0;
    // Wraps the form's own handler to record what arrives, and queues the following press before
    // passing this one on.
    form->OnKeyDown = [&](TObject* sender, WORD& key, TShiftState shift) {
        deepest = std::max(deepest, ++depth);
        handled.push_back(shift);
        // This press has already been recorded, so the size is the index of the next one: after
        // press 0 it is 1. Posting stops once 3000 have been recorded.
        if (handled.size() < sent.size()) QCoreApplication::postEvent(form, press(handled.size()));
        formKeyDown(sender, key, shift);
        // The form's handler clears the key to mark it as consumed, so the comparison adds 1 for
        // each press that was used.
        consumed += key == 0;
        --depth;
    };

    // The first press comes from the message loop; the rest as they wait.
    const std::unique_ptr<QKeyEvent> first(press(0));
    QApplication::sendEvent(form, first.get());
    // The limit of 6000 rounds makes a lost press end in a failed comparison instead of an endless
    // loop.
    for (int spins = 0; handled.size() < sent.size() && spins < 2 * Presses; ++spins) {
        Application->ProcessMessages();
    }

    EXPECT_EQ(handled, sent);
    EXPECT_EQ(consumed, Presses) << "each press makes a new frame";
    EXPECT_EQ(deepest, 2) << "a waiting press is handled once the one before has finished";
}

TEST_F(Window, ExitClosesTheWindow) {
    form->Show();
    ASSERT_TRUE(form->isVisible());
    form->EXit1->Action()->trigger();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Window, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    form->Show();
    TTimer* timer = form->Timer1;
    timer->OnTimer = [timer](TObject*) {
        timer->SetEnabled(false);  // one failing tick, not a stream of boxes
        throw std::runtime_error("tick failed");
    };
    // Replaces the usual 50 ms so that the failing tick comes almost at once.
    timer->SetInterval(1);
    // Arranged before the timer starts, so that the answer is ready when the box opens. The text
    // stays empty until then, which is what the wait below watches.
    auto shown = AnswerNextMessageBox();
    form->Timer1->SetEnabled(true);
    // Waiting here runs the event loop, without which the timer could not fire.
    QTRY_VERIFY_WITH_TIMEOUT(!shown->isEmpty(), 5000);
    EXPECT_EQ(*shown, "tick failed");
    // Still alive and answering: a click starts the timer again.
    QTest::mouseClick(form->xmg, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(form->Timer1->Enabled());
    // The throwing handler is still installed, so a timer left running could open another box with
    // nothing arranged to answer it.
    form->Timer1->SetEnabled(false);
}

// A form whose start-up handler fails.
class FailingForm : public TForm {
public:
    explicit FailingForm(TComponent* Owner) : TForm(Owner) {
        OnCreate = [this](TObject*) {
            // Set before the throw, so the test can tell that the handler ran and did not merely
            // fail to be called.
            stepsDone = 1;
            throw std::runtime_error("start-up failed");
        };
    }
    int stepsDone = 0;
};

TEST(WindowStartUp, AnExceptionInTheCreateHandlerIsShownAndTheFormStillExists) {
    Application->Initialize();
    // Must come before CreateForm, because the box opens during that call; its text is checked
    // afterwards without any waiting.
    auto shown = AnswerNextMessageBox();
    FailingForm* failing = nullptr;
    Application->CreateForm(failing);
    // The pointer has to be set although the handler threw. The check is fatal because the next
    // lines use the form.
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(failing->stepsDone, 1);
    EXPECT_EQ(*shown, "start-up failed");
    // This test has no fixture to clean up after it, so it deletes the form itself.
    delete failing;
}

}  // namespace
