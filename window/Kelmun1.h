// The main window: the display, the 50 ms timer, the menu and the handlers.
#pragma once

#include "platform/Forms.h"
#include "surface/Ximage3.h"

#include <QPointer>

class EyeWindow;
struct ScopeChoices;

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* Owner);

    // Parts, built from the window description.
    TXImage3* xmg = nullptr;
    TTimer* Timer1 = nullptr;
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* File1 = nullptr;
    TMenuItem* EXit1 = nullptr;
    TMenuItem* SNR1 = nullptr;
    TMenuItem* N30dB1 = nullptr;
    TMenuItem* N24dB1 = nullptr;
    TMenuItem* N20dB1 = nullptr;
    TMenuItem* N18dB1 = nullptr;
    TMenuItem* N16dB1 = nullptr;
    TMenuItem* N15dB1 = nullptr;
    TMenuItem* N40dB1 = nullptr;
    TMenuItem* N14dB1 = nullptr;
    TMenuItem* Channel1 = nullptr;
    TMenuItem* Clean1 = nullptr;
    TMenuItem* DCoffset1 = nullptr;
    TMenuItem* Baselinewander1 = nullptr;
    TMenuItem* Thermalasperity1 = nullptr;
    TMenuItem* Samplingphase1 = nullptr;
    TMenuItem* Lorentziandensity21 = nullptr;
    TMenuItem* Detector1 = nullptr;
    TMenuItem* Slidingwindow1 = nullptr;
    TMenuItem* Fixedthreshold1 = nullptr;
    TMenuItem* Measure1 = nullptr;
    TMenuItem* Errorrates1 = nullptr;
    TMenuItem* Eyediagram1 = nullptr;

    // Handlers.
    void FormCreate(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void EXit1Click(TObject* Sender);
    void xmgClick(TObject* Sender);
    void File1Click(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void N30dB1Click(TObject* Sender);  // serves all eight SNR items
    void SNR1Click(TObject* Sender);
    void Channel1Click(TObject* Sender);
    void Clean1Click(TObject* Sender);  // serves all six Channel items
    void Detector1Click(TObject* Sender);
    void Slidingwindow1Click(TObject* Sender);  // serves both Detector items
    void Measure1Click(TObject* Sender);
    void Errorrates1Click(TObject* Sender);
    void Eyediagram1Click(TObject* Sender);

    // Makes, draws and shows a new frame at the current noise level, with
    // the chosen fault.
    void GenerateFrame();
    // Shows the current frame again from its start.
    void ReplayFrame();
    // One tick of the scope without handling messages: Timer1Timer's work.
    void StepScope();

    // What the SNR, Channel and Detector menus have chosen.
    ScopeChoices Choices() const;
    // The eye diagram window while it is open.
    EyeWindow* Eye() const;

protected:
    // Asks the Measure windows first: one with results not yet saved may
    // keep the program open.
    void closeEvent(QCloseEvent* event) override;

private:
    // Shows the first screen of the frame and handles pending messages.
    void ShowFirstScreen();
    // Tells the windows beside the scope what the menus now choose.
    void MenusChosen();

    QPointer<EyeWindow> eye_;
};

extern TForm1* Form1;
