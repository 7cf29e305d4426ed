#include "measure/eye_window.h"

#include "ber/counting/interval.h"
#include "channel/eye_diagram.h"
#include "measure/bathtub_run.h"
#include "measure/eye_generator.h"
#include "results/plots/plot_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

// Steps of the progress bar a phase.
constexpr int ProgressSteps = 100;
constexpr std::chrono::milliseconds ProgressInterval{200};

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The SNR of a noise level, 20 log10(100 / sigma): the engine's noise is
// then the scope's.
double SnrDb(double sigma) { return 20 * std::log10(PulseAmplitude / sigma); }

EyeChannel EyeChannelOf(const ScopeChoices& choices) {
    return {.NoiseSigma = choices.NoiseSigma, .Fault = choices.Fault};
}

// Dim blue for the rarest cells through cyan and yellow to white for the
// densest, on black: a persistence display.
QCPColorGradient PersistenceGradient() {
    QCPColorGradient gradient;
    gradient.clearColorStops();
    gradient.setColorStopAt(0.0, QColor(30, 30, 140));
    gradient.setColorStopAt(0.3, QColor(0, 110, 255));
    gradient.setColorStopAt(0.55, QColor(0, 230, 230));
    gradient.setColorStopAt(0.75, QColor(240, 240, 0));
    gradient.setColorStopAt(0.9, QColor(255, 120, 0));
    gradient.setColorStopAt(1.0, QColor(255, 255, 255));
    gradient.setNanHandling(QCPColorGradient::nhTransparent);
    return gradient;
}

QCPItemStraightLine* HorizontalLine(QCustomPlot* plot, double value, const QPen& pen) {
    auto* line = new QCPItemStraightLine(plot);
    line->point1->setCoords(0, value);
    line->point2->setCoords(1, value);
    line->setPen(pen);
    line->setAntialiased(false);  // crisp on their pixel rows
    return line;
}

QCPItemStraightLine* VerticalLine(QCustomPlot* plot, const QPen& pen) {
    auto* line = new QCPItemStraightLine(plot);
    line->setPen(pen);
    line->setAntialiased(false);
    return line;
}

void MoveVerticalLine(QCPItemStraightLine* line, double x) {
    line->point1->setCoords(x, 0);
    line->point2->setCoords(x, 1);
}

// Labels on the eye stay readable over the density.
const QColor LabelBackground(0, 0, 0, 170);

// A label pinned to the axis rectangle's top at time x.
QCPItemText* TopLabel(QCustomPlot* plot, const QString& text, const QColor& colour) {
    auto* label = new QCPItemText(plot);
    label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    label->setText(text);
    label->setColor(colour);
    label->setPadding(QMargins(4, 2, 4, 2));
    return label;
}

// Beside the line at x, on the side with more room.
void MoveTopLabel(QCPItemText* label, double x) {
    label->position->setCoords(x, 0.0);
    label->setPositionAlignment((x > 0.1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
}

QCPTextElement* Title(QCustomPlot* plot) {
    plot->plotLayout()->insertRow(0);
    QFont font = plot->font();
    font.setBold(true);
    auto* title = new QCPTextElement(plot, QString(), font);
    plot->plotLayout()->addElement(0, 0, title);
    return title;
}

QString Thousands(std::uint64_t n) { return QLocale(QLocale::English).toString(qulonglong(n)); }

}  // namespace

EyeWindow::EyeWindow(const ScopeChoices& choices, QWidget* parent)
    : QWidget(parent, Qt::Window), choices_(choices) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Eye diagram");

    EyePlot = new QCustomPlot(this);
    EyePlot->setMinimumSize(600, 340);
    EyeBitsLabel = new QLabel(this);
    ClearButton = new QPushButton("&Clear", this);
    BathtubPlot = new QCustomPlot(this);
    BathtubPlot->setMinimumSize(600, 280);
    MeasureButton = new QPushButton("&Measure bathtub", this);
    StopButton = new QPushButton("&Stop", this);
    StopButton->setEnabled(false);
    BathtubProgress = new QProgressBar(this);
    BathtubProgress->setRange(0, int(BathtubPhases().size()) * ProgressSteps);
    BathtubProgress->setValue(0);
    BathtubStatus = new QLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EyePlot, 6);
    auto* eyeRow = new QHBoxLayout;
    eyeRow->addWidget(ClearButton);
    eyeRow->addWidget(EyeBitsLabel, 1);
    layout->addLayout(eyeRow);
    layout->addWidget(BathtubPlot, 5);
    auto* bathtubRow = new QHBoxLayout;
    bathtubRow->addWidget(MeasureButton);
    bathtubRow->addWidget(StopButton);
    bathtubRow->addWidget(BathtubProgress, 1);
    layout->addLayout(bathtubRow);
    layout->addWidget(BathtubStatus);

    BuildEyePlot();
    BuildBathtubPlot();

    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(ProgressInterval);
    connect(progressTimer_, &QTimer::timeout, this, &EyeWindow::ShowBathtubProgress);
    connect(ClearButton, &QPushButton::clicked, this, &EyeWindow::ClearEye);
    connect(MeasureButton, &QPushButton::clicked, this, &EyeWindow::MeasureBathtub);
    connect(StopButton, &QPushButton::clicked, this, &EyeWindow::StopBathtub);
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    QRandomGenerator& random = *QRandomGenerator::global();
    generator_ = std::make_unique<EyeGenerator>(EyeChannelOf(choices_), random.generate(),
                                                random.generate());
    connect(generator_.get(), &EyeGenerator::PictureReady, this, &EyeWindow::ShowPicture,
            Qt::QueuedConnection);
    generation_ = generator_->Restart(EyeChannelOf(choices_));
    ShowChoices();
    ShowEyeBits();
    BathtubStatus->setText("The bathtub measures each detector's error rate at 21 sampling "
                           "phases, a few seconds each.");
    generator_->start();
    resize(sizeHint());  // its size before it is shown, for placing it
}

EyeWindow::~EyeWindow() = default;

double EyeWindow::SamplingPhase() const {
    return double(SamplingLagSamples(choices_.Fault)) / SamplesPerBit;
}

void EyeWindow::Follow(const ScopeChoices& choices) {
    if (choices == choices_) return;
    const bool channel = choices.NoiseSigma != choices_.NoiseSigma || choices.Fault != choices_.Fault;
    choices_ = choices;
    ShowChoices();
    ClearEye();
    if (channel) ForgetBathtub();
}

// ---------------------------------------------------------------------------
// The eye

void EyeWindow::BuildEyePlot() {
    QCustomPlot* plot = EyePlot;
    plot->axisRect()->setBackground(Qt::black);
    plot->xAxis->setRange(-1, 1);
    plot->xAxis->setLabel("time from the bit instant (bits)");
    plot->yAxis->setRange(-EyeMaxValue, EyeMaxValue);
    plot->yAxis->setLabel("signal (display units, 100 = 1 V)");
    QSharedPointer<QCPAxisTickerFixed> ticks(new QCPAxisTickerFixed);
    ticks->setTickStep(50);
    plot->yAxis->setTicker(ticks);
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) axis->grid()->setVisible(false);

    colourMap_ = new QCPColorMap(plot->xAxis, plot->yAxis);
    colourMap_->data()->setSize(EyeColumns, EyeRows);
    colourMap_->data()->setRange(QCPRange(EyeColumnTime(0), EyeColumnTime(EyeColumns - 1)),
                                 QCPRange(EyeRowValue(0), EyeRowValue(EyeRows - 1)));
    colourMap_->data()->fill(std::numeric_limits<double>::quiet_NaN());
    colourMap_->setInterpolate(false);
    // The map holds the logarithms of the shares and colours them on a
    // linear scale, which is what the logarithmic scale beside it shows:
    // QCustomPlot's own logarithmic colouring costs the window's thread
    // twenty times as much at every picture.
    colourMap_->setGradient(PersistenceGradient());
    colourMap_->setDataRange(QCPRange(-6, 0));
    auto* scale = colourScale_ = new QCPColorScale(plot);
    plot->plotLayout()->addElement(0, 1, scale);
    scale->setDataScaleType(QCPAxis::stLogarithmic);
    scale->setGradient(PersistenceGradient());
    scale->setDataRange(QCPRange(1e-6, 1));
    scale->axis()->setLabel("share of bits through the cell");
    scale->axis()->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    scale->axis()->setNumberFormat("eb");
    scale->axis()->setNumberPrecision(0);
    auto* margins = new QCPMarginGroup(plot);
    plot->axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
    scale->setMarginGroup(QCP::msBottom | QCP::msTop, margins);

    // The levels a sample takes at the bit instant without noise, and the
    // fixed threshold's decision boundaries between them.
    for (int level : {-PulseAmplitude, 0, PulseAmplitude}) {
        HorizontalLine(plot, level, QPen(QColor(170, 170, 170), 1, Qt::DotLine));
    }
    // Magenta, a colour the density never takes.
    const QColor threshold(255, 0, 255);
    for (int boundary : {-DecisionThreshold, DecisionThreshold}) {
        HorizontalLine(plot, boundary, QPen(threshold, 1.5, Qt::DashLine));
    }
    auto* thresholdLabel = new QCPItemText(plot);
    thresholdLabel->position->setCoords(-0.98, DecisionThreshold);
    thresholdLabel->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    thresholdLabel->setText("fixed threshold ±50");
    thresholdLabel->setColor(threshold);
    thresholdLabel->setBrush(LabelBackground);
    thresholdLabel->setPadding(QMargins(4, 1, 4, 1));

    eyeSampling_ = VerticalLine(plot, QPen(Qt::white, 1.5));
    eyeSamplingLabel_ = TopLabel(plot, "sampling instant", Qt::white);
    eyeSamplingLabel_->setBrush(LabelBackground);
    eyeTitle_ = Title(plot);
}

void EyeWindow::ShowChoices() {
    const QString setting = choices_.Snr + ", " + choices_.Channel;
    eyeTitle_->setText("Eye at " + setting + "; the scope decides by its " +
                      choices_.Detector.toLower());
    bathtubTitle_->setText("Bathtub at " + setting + ": error rate against the sampling phase");

    const double phase = SamplingPhase();
    MoveVerticalLine(eyeSampling_, phase);
    MoveTopLabel(eyeSamplingLabel_, phase);
    MoveVerticalLine(bathtubSampling_, phase);
    MoveTopLabel(bathtubSamplingLabel_, phase);
    EyePlot->replot(QCustomPlot::rpQueuedReplot);
    BathtubPlot->replot(QCustomPlot::rpQueuedReplot);
}

void EyeWindow::ClearEye() {
    generation_ = generator_->Restart(EyeChannelOf(choices_));
    eyeBits_ = 0;
    colourMap_->data()->fill(std::numeric_limits<double>::quiet_NaN());
    ShowEyeBits();
    EyePlot->replot(QCustomPlot::rpQueuedReplot);
}

void EyeWindow::ShowPicture() {
    EyePicture picture = generator_->TakePicture();
    if (!picture.LogShares || picture.Generation != generation_ || picture.Bits == 0) return;
    eyeBits_ = picture.Bits;
    colourMap_->setData(picture.LogShares.release(), false);
    colourScale_->setDataRange(picture.Shares);
    colourMap_->setDataRange(QCPRange(std::log10(picture.Shares.lower), std::log10(picture.Shares.upper)));
    ShowEyeBits();
    EyePlot->replot(QCustomPlot::rpQueuedReplot);
}

void EyeWindow::ShowEyeBits() {
    EyeBitsLabel->setText(Thousands(eyeBits_) + " bits accumulated");
}

// ---------------------------------------------------------------------------
// The bathtub

void EyeWindow::BuildBathtubPlot() {
    QCustomPlot* plot = BathtubPlot;
    plot->xAxis->setRange(-0.55, 0.55);
    plot->xAxis->setLabel("sampling phase (bits after the bit instant)");
    plot->yAxis->setScaleType(QCPAxis::stLogarithmic);
    plot->yAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    plot->yAxis->setNumberFormat("eb");
    plot->yAxis->setNumberPrecision(0);
    plot->yAxis->setLabel("bit error rate");
    plot->yAxis->setRange(1e-8, 1);
    plot->yAxis->grid()->setSubGridVisible(true);
    plot->legend->setVisible(true);
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignRight);
    bathtubSampling_ = VerticalLine(plot, QPen(Qt::black, 1.5, Qt::DashLine));
    bathtubSamplingLabel_ = TopLabel(plot, "the scope samples here", Qt::black);
    bathtubTitle_ = Title(plot);
    DrawBathtub();
}

void EyeWindow::MeasureBathtub() {
    if (run_) return;
    EngineSettings settings;
    settings.Channel = ReadChannelOf(choices_.Fault);
    settings.Faults = FaultPreset(choices_.Fault);
    settings.TargetErrors = Limits.TargetErrors;
    settings.MaxBits = Limits.MaxBits;
    settings.MaxSeconds = Limits.MaxSeconds;
    // A core left to the scope; and batches short enough that a phase
    // overruns its seconds by little.
    settings.Threads = std::max(1, QThread::idealThreadCount() - 1);
    settings.MaxBatchBlocks = 32;

    bathtub_.clear();
    stopped_ = false;
    run_ = std::make_unique<BathtubRun>(settings, SnrDb(choices_.NoiseSigma), BathtubPhases());
    // Signals of a run already replaced may still be on their way.
    BathtubRun* run = run_.get();
    connect(run, &BathtubRun::PhaseFinished, this,
            [this, run](const BathtubPoint& point) {
                if (run_.get() == run) AddBathtubPoint(point);
            },
            Qt::QueuedConnection);
    connect(run, &QThread::finished, this,
            [this, run] {
                if (run_.get() == run) BathtubEnded();
            },
            Qt::QueuedConnection);
    phaseStarted_ = Seconds();
    run->start();
    MeasureButton->setEnabled(false);
    StopButton->setEnabled(true);
    progressTimer_->start();
    ShowBathtubProgress();
    DrawBathtub();
}

void EyeWindow::StopBathtub() {
    if (!run_) return;
    stopped_ = true;
    run_->Stop();
}

void EyeWindow::AddBathtubPoint(const BathtubPoint& point) {
    if (!point.Result.Complete()) return;  // cut short by Stop
    bathtub_.push_back(point);
    phaseStarted_ = Seconds();
    ShowBathtubProgress();
    DrawBathtub();
}

void EyeWindow::BathtubEnded() {
    run_.reset();
    progressTimer_->stop();
    MeasureButton->setEnabled(true);
    StopButton->setEnabled(false);
    const int phases = int(BathtubPhases().size());
    BathtubProgress->setValue(int(bathtub_.size()) * ProgressSteps);
    BathtubStatus->setText(stopped_ ? QString("Stopped after %1 of %2 phases.").arg(bathtub_.size()).arg(phases)
                                    : QString("Measured %1 phases.").arg(phases));
}

void EyeWindow::ForgetBathtub() {
    if (!run_ && bathtub_.empty()) return;
    run_.reset();
    progressTimer_->stop();
    bathtub_.clear();
    MeasureButton->setEnabled(true);
    StopButton->setEnabled(false);
    BathtubProgress->setValue(0);
    BathtubStatus->setText("The channel changed: measure the bathtub again.");
    DrawBathtub();
}

void EyeWindow::ShowBathtubProgress() {
    if (!run_) return;
    const EngineSettings& s = run_->Settings();
    const LiveProgress& live = run_->Progress();
    // A phase ends at the first of its limits: the fraction of the nearest.
    const std::uint64_t bits = live.Bits;
    std::uint64_t fewestErrors = s.TargetErrors;
    for (const auto& errors : live.Errors) fewestErrors = std::min<std::uint64_t>(fewestErrors, errors);
    const double elapsed = Seconds() - phaseStarted_;
    double done = std::max({double(bits) / double(s.MaxBits), double(fewestErrors) / double(s.TargetErrors),
                            s.MaxSeconds > 0 ? elapsed / s.MaxSeconds : 0.0});
    done = std::clamp(done, 0.0, 1.0);
    const std::vector<double> phases = BathtubPhases();
    const std::size_t index = std::min(bathtub_.size(), phases.size() - 1);
    BathtubProgress->setValue(int((double(bathtub_.size()) + done) * ProgressSteps));
    BathtubStatus->setText(QString("Phase %1 of %2 (%3 bit): %4 bits so far")
                               .arg(index + 1)
                               .arg(phases.size())
                               .arg(phases[index], 0, 'f', 2)
                               .arg(Thousands(bits)));
}

void EyeWindow::DrawBathtub() {
    QCustomPlot* plot = BathtubPlot;
    plot->clearPlottables();
    double low = 1, high = 0;
    for (DetectorKind kind : AllDetectors) {
        const int d = static_cast<int>(kind);
        const QColor colour = DetectorColour(kind);
        QVector<double> phase, ber, minus, plus, boundPhase, bounds;
        for (const BathtubPoint& p : bathtub_) {
            const ErrorTally& t = p.Result.Tallies[d];
            const RateInterval interval = ErrorRateInterval(p.Result.Bits, t.Errors, t.Events);
            high = std::max(high, interval.High);
            // A rate of zero has no place on a logarithmic axis; the upper
            // end of its interval stands in for it.
            if (t.Errors == 0) {
                boundPhase.push_back(p.Phase);
                bounds.push_back(interval.High);
                low = std::min(low, interval.High);
                // The curve breaks there rather than bridging the gap.
                phase.push_back(p.Phase);
                ber.push_back(std::numeric_limits<double>::quiet_NaN());
                minus.push_back(0);
                plus.push_back(0);
                continue;
            }
            const double rate = double(t.Errors) / double(p.Result.Bits);
            phase.push_back(p.Phase);
            ber.push_back(rate);
            minus.push_back(rate - interval.Low);
            plus.push_back(interval.High - rate);
            low = std::min(low, interval.Low > 0 ? interval.Low : rate);
        }
        QCPGraph* graph = plot->addGraph();
        graph->setName(QString::fromUtf8(DetectorTitle(kind).data(), qsizetype(DetectorTitle(kind).size())));
        graph->setPen(QPen(colour, 2));
        graph->setScatterStyle(QCPScatterStyle(DetectorMarker(kind), colour, colour, 7));
        graph->setData(phase, ber, true);
        auto* bars = new QCPErrorBars(plot->xAxis, plot->yAxis);
        bars->removeFromLegend();
        bars->setDataPlottable(graph);
        bars->setData(minus, plus);
        bars->setPen(QPen(colour, 1.2));
        if (!bounds.isEmpty()) {
            QCPGraph* none = plot->addGraph();
            none->removeFromLegend();
            none->setLineStyle(QCPGraph::lsNone);
            none->setScatterStyle(
                QCPScatterStyle(QCPScatterStyle::ssTriangleInverted, QPen(colour, 1.5), Qt::white, 8));
            none->setData(boundPhase, bounds, true);
        }
    }
    if (high > 0) {
        plot->yAxis->setRange(std::pow(10.0, std::floor(std::log10(low))),
                              std::min(1.0, std::pow(10.0, std::ceil(std::log10(high)))));
    } else {
        plot->yAxis->setRange(1e-8, 1);
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}
