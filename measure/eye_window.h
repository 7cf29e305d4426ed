// The eye diagram window beside the scope: the density eye of the scope's
// channel, which keeps building while the window is open, and below it the
// bathtub, each detector's bit error rate against the sampling phase,
// measured on demand by the error-rate engine. A thin view: the eye's frames
// and the engine run on threads of their own, hand their results back by
// queued signals, and end before the window does.
#pragma once

#include "ber/run/bathtub.h"
#include "channel/channel.h"
#include "measure/eye_measures.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class BathtubRun;
class PlotExplorer;
class EyeGenerator;
class QCPColorMap;
class QCPItemLine;
class QComboBox;
class QCPColorScale;
class QCPItemStraightLine;
class QCPItemText;
class QCPTextElement;
class QCustomPlot;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// What the scope shows, as its SNR, Channel and Detector menus set it, with
// the captions of the items checked.
struct ScopeChoices {
    double NoiseSigma = DefaultNoiseSigma;
    ChannelFault Fault = ChannelFault::Clean;
    DecisionRule Rule = DecisionRule::SlidingWindow;
    QString Snr = "30 dB", Channel = "Clean", Detector = "Sliding window";

    bool operator==(const ScopeChoices&) const = default;
};

// What stops each phase of the bathtub: 100 errors for every detector, rates
// down to about 1e-7, or a few seconds.
struct BathtubLimits {
    std::uint64_t TargetErrors = 100;
    std::uint64_t MaxBits = 1'000'000'000;
    double MaxSeconds = 3;
};

class EyeWindow : public QWidget {
    Q_OBJECT

public:
    // The least width at which its titles read whole.
    static constexpr int LeastWidth = 560;

    // A window of its own, over `parent` (the scope), deleted when closed.
    EyeWindow(const ScopeChoices& choices, QWidget* parent = nullptr);
    ~EyeWindow() override;

    // The scope's menus changed. A new SNR, fault or detector starts the eye
    // afresh; a new SNR or fault also stops and empties the bathtub, which
    // no longer describes the scope's channel.
    void Follow(const ScopeChoices& choices);
    const ScopeChoices& Choices() const { return choices_; }

    // Where the sampling instant is, in bits after the bit instant: where the
    // scope samples.
    double SamplingPhase() const;
    // The bits of the eye on show, and of the bathtub's phases so far.
    std::uint64_t EyeBits() const { return eyeBits_; }
    // How many times the eye has started afresh: a picture of an earlier
    // start is never shown.
    std::uint64_t Generation() const { return generation_; }
    const std::vector<BathtubPoint>& Bathtub() const { return bathtub_; }
    bool Measuring() const { return run_ != nullptr; }

    BathtubLimits Limits;

    // Parts.
    QCustomPlot* EyePlot = nullptr;
    QLabel* EyeBitsLabel = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* PauseButton = nullptr;
    QComboBox* PersistenceBox = nullptr;
    QComboBox* RangeBox = nullptr;
    QLabel* MeasuresLabel = nullptr;
    QPushButton* CopyMeasuresButton = nullptr;
    PlotExplorer* EyeExplorer = nullptr;
    PlotExplorer* BathtubExplorer = nullptr;
    QCustomPlot* BathtubPlot = nullptr;
    QPushButton* MeasureButton = nullptr;
    QPushButton* StopButton = nullptr;
    QProgressBar* BathtubProgress = nullptr;
    QLabel* BathtubStatus = nullptr;

    // Starts and stops a bathtub, as the buttons do.
    void MeasureBathtub();
    void StopBathtub();
    // Empties the eye, as "Clear" does.
    void ClearEye();
    // Stops and resumes the eye's frames, as "Pause" does; the picture stays.
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    // Whether the eye's thread makes frames: not while paused, hidden or
    // minimised.
    bool Generating() const;
    // The persistence: for ever (0) or fading over that many pictures.
    void SetPersistence(int pictures);
    // The eye's measurements at the sampling instant, and as the text Copy
    // puts on the clipboard (a line of names, a line of values, tab-separated).
    const EyeMeasures& Measures() const { return measures_; }
    QString MeasuresText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildEyePlot();
    void BuildBathtubPlot();
    void ShowChoices();
    void ShowPicture();
    void ShowEyeBits();
    void ShowMeasures();
    void ScaleEye();
    void FollowVisibility();
    void AddBathtubPoint(const BathtubPoint& point);
    void BathtubEnded();
    void ShowBathtubProgress();
    void DrawBathtub();
    void ForgetBathtub();

    ScopeChoices choices_;
    std::unique_ptr<EyeGenerator> generator_;
    std::uint64_t generation_ = 0;
    std::uint64_t eyeBits_ = 0;
    QCPColorMap* colourMap_ = nullptr;
    QCPColorScale* colourScale_ = nullptr;
    QCPItemStraightLine* eyeSampling_ = nullptr;
    QCPItemText* eyeSamplingLabel_ = nullptr;
    QCPTextElement* eyeTitle_ = nullptr;
    std::vector<QCPItemLine*> levelBars_;
    EyeMeasures measures_;
    double lowestValue_ = 0, highestValue_ = 0;  // of the signal on show
    bool paused_ = false;

    std::unique_ptr<BathtubRun> run_;
    std::vector<BathtubPoint> bathtub_;
    bool stopped_ = false;
    double phaseStarted_ = 0;  // seconds on the window's clock
    QTimer* progressTimer_ = nullptr;
    QCPItemStraightLine* bathtubSampling_ = nullptr;
    QCPItemText* bathtubSamplingLabel_ = nullptr;
    QCPTextElement* bathtubTitle_ = nullptr;
};
