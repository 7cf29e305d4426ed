#include "window/Kelmun1.h"

#include "channel/channel.h"
#include "measure/error_rate_window.h"
#include "measure/eye_window.h"
#include "measure/place_beside.h"
#include "platform/Dialogs.h"
#include "window/DetectionWindow.h"
#include "window/ScopeFace.h"
#include "window/TFORM1.h"

#include <QCloseEvent>

#include <iterator>

TForm1* Form1 = nullptr;

namespace {

struct SchemeEntry {
    int index;
    std::uint8_t red, green, blue;
};

// The scope's colours; every other palette entry stays black.
constexpr SchemeEntry ScopeColourScheme[] = {
    {0, 0, 0, 0},        // background
    {2, 0, 128, 0},      // dark green (staged, unused)
    {8, 128, 128, 128},  // grey (staged, unused)
    {10, 0, 255, 0},     // zero line and dashed reference lines
    {11, 0, 255, 255},   // signal samples
    {12, 255, 0, 0},     // wrong decisions, marker centre
    {14, 255, 255, 0},   // scope frame
    {15, 255, 255, 255}, // scale, labels, prompt, sent bits, marker ring
};

constexpr int FaceBitmap = 0;
constexpr int TraceBitmap = 1;
constexpr int TraceLeft = 64;  // where the trace lies on the display
constexpr int TraceTop = 32;

// The caption of the menu's checked item.
QString CheckedCaption(const TMenuItem* menu) {
    for (int i = 0; i < menu->Count(); ++i) {
        if (menu->Items(i)->Checked()) return menu->Items(i)->Caption();
    }
    return {};
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) { LoadForm(*this, TFORM1); }

void TForm1::FormCreate(TObject*) {
    // The palette dialog, which opens with no folder of its own, then opens
    // in the program's current directory.
    SetDialogsStartInCurrentDirectory(true);
    xmg->PaletteFileName = "oscfade1.pal";

    // The display makes its picture at its size when its canvas is first
    // used, so it must have its final size before that.
    xmg->SetHeight(FaceHeight);
    xmg->SetWidth(FaceWidth);
    xmg->Bitmaps[FaceBitmap]->SetHeight(FaceHeight);
    xmg->Bitmaps[FaceBitmap]->SetWidth(FaceWidth);
    xmg->Bitmaps[TraceBitmap]->SetHeight(TraceHeight);
    xmg->Bitmaps[TraceBitmap]->SetWidth(TraceWidth);

    for (const SchemeEntry& e : ScopeColourScheme) {
        std::uint8_t* entry = &xmg->PaletteRGB[4 * e.index];
        entry[0] = e.red;
        entry[1] = e.green;
        entry[2] = e.blue;
        entry[3] = 0;
    }
    // Each bitmap's palette before its row table: a palette change makes the
    // row table stale.
    xmg->AssignPalette(FaceBitmap);
    xmg->ResizeBmp(FaceBitmap, FaceWidth, FaceHeight);
    xmg->AssignPalette(TraceBitmap);
    xmg->ResizeBmp(TraceBitmap, TraceWidth, TraceHeight);
    xmg->Canvas()->Draw(0, 0, xmg->Bitmaps[FaceBitmap]);

    BuildPulseTable();
    DrawScopeFace(xmg->RowTables[FaceBitmap]);
    xmg->Canvas()->Draw(0, 0, xmg->Bitmaps[FaceBitmap]);

    SeedBitGenerator();
    NoiseSigma = DefaultNoiseSigma;
    // As the Channel and Detector menus show at start.
    FrameFault = ChannelFault::Clean;
    ScopeRule = DecisionRule::SlidingWindow;
    GenerateFrame();
}

void TForm1::GenerateFrame() {
    BuildFrame(xmg->RowTables[TraceBitmap]);
    ShowFirstScreen();
}

void TForm1::ReplayFrame() {
    RestartFrame(xmg->RowTables[TraceBitmap]);
    ShowFirstScreen();
}

void TForm1::ShowFirstScreen() {
    TCanvas* canvas = xmg->Canvas();
    // The detection window is drawn over the trace as an outline only.
    canvas->Pen.Style = psSolid;
    canvas->Brush.Style = bsClear;
    canvas->Draw(TraceLeft, TraceTop, xmg->Bitmaps[TraceBitmap]);
    Application->ProcessMessages();
}

// One tick of the scope, then the messages that came in meanwhile.
void TForm1::Timer1Timer(TObject*) {
    StepScope();
    Application->ProcessMessages();
}

// The trace moves two samples on, and the detection window is drawn over it,
// white on the tick that decides a bit, blue on the others.
void TForm1::StepScope() {
    const bool sampling = AdvanceScope(xmg->RowTables[TraceBitmap]);
    TCanvas* canvas = xmg->Canvas();
    canvas->Draw(TraceLeft, TraceTop, xmg->Bitmaps[TraceBitmap]);
    DrawDetectionWindow(canvas, sampling ? clWhite : clBlue, WindowCenter);
}

void TForm1::xmgClick(TObject*) { Timer1->SetEnabled(!Timer1->Enabled()); }

// Opening either menu stops the scope until the display is clicked again.
void TForm1::File1Click(TObject*) { Timer1->SetEnabled(false); }
void TForm1::SNR1Click(TObject*) { Timer1->SetEnabled(false); }
void TForm1::Channel1Click(TObject*) { Timer1->SetEnabled(false); }
void TForm1::Detector1Click(TObject*) { Timer1->SetEnabled(false); }
void TForm1::Measure1Click(TObject*) { Timer1->SetEnabled(false); }

void TForm1::EXit1Click(TObject*) { Close(); }

void TForm1::closeEvent(QCloseEvent* event) {
    for (ErrorRateWindow* window : findChildren<ErrorRateWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!window->MayClose()) {
            event->ignore();
            return;
        }
    }
    TForm::closeEvent(event);
}

// The error-rate window, one at most, beside the scope. It starts with what
// the Channel menu has chosen, and goes when it is closed or the scope ends.
void TForm1::Errorrates1Click(TObject*) {
    auto* window = findChild<ErrorRateWindow*>(QString(), Qt::FindDirectChildrenOnly);
    ShowBeside(window ? window : new ErrorRateWindow(FrameFault, this), this);
}

void TForm1::N30dB1Click(TObject* Sender) {
    TMenuItem* const items[] = {N40dB1, N30dB1, N24dB1, N20dB1, N18dB1, N16dB1, N15dB1, N14dB1};
    static_assert(std::size(items) == std::size(SnrTable));
    for (TMenuItem* item : items) item->SetChecked(false);
    static_cast<TMenuItem*>(Sender)->SetChecked(true);
    for (std::size_t i = 0; i < std::size(items); ++i) {
        if (items[i]->Checked()) {
            NoiseSigma = SnrTable[i].Sigma;
            break;
        }
    }
    MenusChosen();
    GenerateFrame();
}

void TForm1::FormKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key == VK_RETURN) {
        GenerateFrame();
        Key = 0;
    }
}

// A new frame with the chosen fault or channel; the SNR menu and Enter keep it.
void TForm1::Clean1Click(TObject* Sender) {
    TMenuItem* const items[] = {Clean1,           DCoffset1,      Baselinewander1,
                                Thermalasperity1, Samplingphase1, Lorentziandensity21};
    constexpr ChannelFault faults[] = {ChannelFault::Clean,          ChannelFault::DcOffset,
                                       ChannelFault::BaselineWander, ChannelFault::ThermalAsperity,
                                       ChannelFault::SamplingPhase,  ChannelFault::Lorentzian};
    static_assert(std::size(items) == std::size(faults));
    for (TMenuItem* item : items) item->SetChecked(false);
    static_cast<TMenuItem*>(Sender)->SetChecked(true);
    for (std::size_t i = 0; i < std::size(items); ++i) {
        if (items[i]->Checked()) FrameFault = faults[i];
    }
    MenusChosen();
    GenerateFrame();
}

// The same frame again from its start, now decided by the chosen rule, so that
// the two detectors can be compared on the very same samples.
void TForm1::Slidingwindow1Click(TObject* Sender) {
    Slidingwindow1->SetChecked(false);
    Fixedthreshold1->SetChecked(false);
    static_cast<TMenuItem*>(Sender)->SetChecked(true);
    ScopeRule = Fixedthreshold1->Checked() ? DecisionRule::FixedThreshold
                                           : DecisionRule::SlidingWindow;
    MenusChosen();
    ReplayFrame();
}

// The eye diagram window, one at most, beside the scope; it follows the SNR,
// Channel and Detector menus, and goes when it is closed or the scope ends.
void TForm1::Eyediagram1Click(TObject*) {
    if (!eye_) eye_ = new EyeWindow(Choices(), this);
    ShowBeside(eye_, this);
}

ScopeChoices TForm1::Choices() const {
    return {.NoiseSigma = NoiseSigma,
            .Fault = FrameFault,
            .Rule = ScopeRule,
            .Snr = CheckedCaption(SNR1),
            .Channel = CheckedCaption(Channel1),
            .Detector = CheckedCaption(Detector1)};
}

EyeWindow* TForm1::Eye() const { return eye_; }

void TForm1::MenusChosen() {
    if (eye_) eye_->Follow(Choices());
}
