/*
 * Shows a live eye density with its measurements above a bathtub curve measured on request, both
 * for the channel in choices_. The generator announces pictures through the event queue;
 * ShowPicture takes the latest one and refreshes the map, captions and scale. A bathtub run is a
 * separate thread whose finished phases are collected in bathtub_, from which DrawBathtub rebuilds
 * the curves. Results that arrive late are told apart by generation_ for pictures and by the
 * identity of run_ for phases. Follow is where new choices enter: it restarts the eye, and drops
 * the bathtub if the noise or the fault changed.
 */
#include "measure/eye_window.h"

#include "ber/counting/interval.h"
#include "channel/eye_diagram.h"
#include "measure/bathtub_run.h"
#include "measure/eye_generator.h"
#include "measure/plot_explorer.h"
#include "measure/remembered.h"
#include "measure/wording.h"
#include "results/plots/plot_style.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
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

// The persistence's choices, in pictures of a tenth of a second.
const std::pair<const char*, int> Persistences[] = {
    {"infinite", 0}, {"10 s", 100}, {"2 s", 20}, {"0.5 s", 5}};
// The vertical scale's: following the signal (0), or fixed halves of the range.
const std::pair<const char*, int> Ranges[] = {
    {"auto", 0}, {"fixed \u00b1160", EyeMaxValue}, {"fixed \u00b1120", 120}, {"fixed \u00b180", 80}};

// A steady clock, because the callers use differences between two readings and a change of the
// wall clock must not disturb them.
double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The SNR of a noise level, 20 log10(100 / sigma): the engine's noise is
// then the scope's.
double SnrDb(double sigma) { return 20 * std::log10(PulseAmplitude / sigma); }

// Noise and fault are what the eye's channel depends on; Follow compares the same two fields to
// decide whether a bathtub still holds.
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
    // Cells without samples hold NaN, so they let the black background through instead of taking
    // the colour of the rarest share.
    gradient.setNanHandling(QCPColorGradient::nhTransparent);
    return gradient;
}

// The line has no ends: the x values 0 and 1 merely give it a direction. The plot owns the item
// and deletes it.
QCPItemStraightLine* HorizontalLine(QCustomPlot* plot, double value, const QPen& pen) {
    auto* line = new QCPItemStraightLine(plot);
    line->point1->setCoords(0, value);
    line->point2->setCoords(1, value);
    line->setPen(pen);
    line->setAntialiased(false);  // crisp on their pixel rows
    return line;
}

// Its position is set later by MoveVerticalLine, which ShowChoices calls whenever the sampling
// phase may have changed.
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
    // The height is a fraction of the axis rectangle, 0 being its top, so the label stays there
    // when the value axis is rescaled; x remains in plot coordinates.
    label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    label->setText(text);
    label->setColor(colour);
    label->setPadding(QMargins(4, 2, 4, 2));
    return label;
}

// Beside the line at x, on the side with more room.
void MoveTopLabel(QCPItemText* label, double x) {
    label->position->setCoords(x, 0.0);
    // The alignment names the label's edge that touches the line: at x = 0.25 the right edge does
    // and the text runs to the left, at x = 0 it runs to the right.
    label->setPositionAlignment((x > 0.1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
}

QCPTextElement* Title(QCustomPlot* plot) {
    // The new row pushes the existing elements down by one, so anything placed by row number, such
    // as the colour scale at row 0, has to be added before the title.
    plot->plotLayout()->insertRow(0);
    QFont font = plot->font();
    font.setBold(true);
    auto* title = new QCPTextElement(plot, QString(), font);
    plot->plotLayout()->addElement(0, 0, title);
    return title;
}

}  // namespace

// The order of the steps matters. BathtubExplorer must exist before BuildBathtubPlot, which ends
// in DrawBathtub; both plots must be built before ShowChoices moves their lines and sets their
// titles; and the generator gets its channel, persistence and paused state before it starts.
EyeWindow::EyeWindow(const ScopeChoices& choices, QWidget* parent)
    : QWidget(parent, Qt::Window), choices_(choices) {
    // Closing destroys the window, so a pointer kept elsewhere does not outlive a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Eye diagram");

    EyePlot = new QCustomPlot(this);
    EyePlot->setMinimumSize(400, 220);
    EyeBitsLabel = new QLabel(this);
    ClearButton = new QPushButton("&Clear", this);
    PauseButton = new QPushButton("&Pause", this);
    PauseButton->setCheckable(true);
    PauseButton->setToolTip("Stop the eye's frames, keeping the picture; no work is done until resumed");
    PersistenceBox = new QComboBox(this);
    // The number travels as the item's data; the handlers and the remembered settings work with it
    // and not with the position in the list.
    for (const auto& [name, pictures] : Persistences) PersistenceBox->addItem(name, pictures);
    PersistenceBox->setToolTip("How long a trace stays: for ever, or fading over about that time");
    RangeBox = new QComboBox(this);
    for (const auto& [name, half] : Ranges) RangeBox->addItem(name, half);
    RangeBox->setToolTip("The vertical scale: following the signal, or fixed");
    MeasuresLabel = new QLabel(this);
    MeasuresLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MeasuresLabel->setWordWrap(true);
    CopyMeasuresButton = new QPushButton("Cop&y", this);
    CopyMeasuresButton->setToolTip("Put the eye's measurements on the clipboard as tab-separated text");
    BathtubPlot = new QCustomPlot(this);
    BathtubPlot->setMinimumSize(400, 180);
    MeasureButton = new QPushButton("&Measure bathtub", this);
    StopButton = new QPushButton("&Stop", this);
    StopButton->setEnabled(false);
    BathtubProgress = new QProgressBar(this);
    // Each phase has 100 steps of the bar, so 21 phases would make a range of 0 to 2100.
    BathtubProgress->setRange(0, int(BathtubPhases().size()) * ProgressSteps);
    BathtubProgress->setValue(0);
    BathtubStatus = new QLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EyePlot, 6);
    auto* eyeRow = new QHBoxLayout;
    eyeRow->addWidget(PauseButton);
    eyeRow->addWidget(ClearButton);
    eyeRow->addWidget(new QLabel("Persistence:", this));
    eyeRow->addWidget(PersistenceBox);
    eyeRow->addWidget(new QLabel("Scale:", this));
    eyeRow->addWidget(RangeBox);
    eyeRow->addWidget(EyeBitsLabel, 1);
    layout->addLayout(eyeRow);
    auto* measuresRow = new QHBoxLayout;
    measuresRow->addWidget(MeasuresLabel, 1);
    measuresRow->addWidget(CopyMeasuresButton);
    layout->addLayout(measuresRow);
    layout->addWidget(BathtubPlot, 5);
    auto* bathtubRow = new QHBoxLayout;
    bathtubRow->addWidget(MeasureButton);
    bathtubRow->addWidget(StopButton);
    bathtubRow->addWidget(BathtubProgress, 1);
    layout->addLayout(bathtubRow);
    layout->addWidget(BathtubStatus);

    BuildEyePlot();
    EyeExplorer = new PlotExplorer(EyePlot, "Eye diagram", this);
    BathtubExplorer = new PlotExplorer(BathtubPlot, "Bathtub", this);
    // A graph knows nothing of its detector, so the callback finds it by the marker's colour and
    // then looks up the tally by phase. This relies on DrawBathtub giving the curve and the
    // zero-error triangles of a detector the same colour, and on no two detectors sharing one.
    BathtubExplorer->SetDescribe([this](const QCPGraph* graph, int index) -> QString {
        if (graph->scatterStyle().isNone()) return {};
        const double phase = graph->data()->at(index)->key;
        const QColor colour = graph->scatterStyle().pen().color();
        for (DetectorKind kind : AllDetectors) {
            if (DetectorColour(kind) != colour) continue;
            for (const BathtubPoint& p : bathtub_) {
                // Exact comparison works here, because DrawBathtub used this very double as the
                // point's key.
                if (p.Phase != phase) continue;
                const ErrorTally& t = p.Result.Tallies[static_cast<int>(kind)];
                const RateInterval interval = ErrorRateInterval(p.Result.Bits, t.Errors, t.Events);
                const std::string_view title = DetectorTitle(kind);
                return QString("%1 at phase %2 bit\nBER %3, 95%: %4 to %5\n%6 errors in %7 bits")
                    .arg(QString::fromUtf8(title.data(), qsizetype(title.size())))
                    .arg(p.Phase, 0, 'f', 2)
                    .arg(double(t.Errors) / double(std::max<std::uint64_t>(1, p.Result.Bits)), 0, 'e', 2)
                    .arg(interval.Low, 0, 'e', 1)
                    .arg(interval.High, 0, 'e', 1)
                    .arg(Thousands(t.Errors), Thousands(p.Result.Bits));
            }
        }
        return {};
    });
    BuildBathtubPlot();

    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(ProgressInterval);
    connect(progressTimer_, &QTimer::timeout, this, &EyeWindow::ShowBathtubProgress);
    connect(ClearButton, &QPushButton::clicked, this, &EyeWindow::ClearEye);
    connect(PauseButton, &QPushButton::toggled, this, &EyeWindow::SetPaused);
    // The persistence and the scale are remembered for the next time.
    {
        const auto remembered = RememberedSettings();
        const int persistence = PersistenceBox->findData(remembered->value("eye/persistence", 0).toInt());
        const int range = RangeBox->findData(remembered->value("eye/scale", 0).toInt());
        // findData returns -1 for a stored value that the box does not offer; the first entry is
        // then chosen.
        PersistenceBox->setCurrentIndex(std::max(0, persistence));
        RangeBox->setCurrentIndex(std::max(0, range));
    }
    // Connected after the remembered entry is set: restoring it would otherwise call
    // SetPersistence while generator_ is still null.
    connect(PersistenceBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        SetPersistence(PersistenceBox->itemData(index).toInt());
        RememberedSettings()->setValue("eye/persistence", PersistenceBox->itemData(index));
    });
    connect(RangeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        RememberedSettings()->setValue("eye/scale", RangeBox->itemData(index));
        ScaleEye();
        EyePlot->replot(QCustomPlot::rpQueuedReplot);
    });
    connect(CopyMeasuresButton, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(MeasuresText()); });
    connect(MeasureButton, &QPushButton::clicked, this, &EyeWindow::MeasureBathtub);
    connect(StopButton, &QPushButton::clicked, this, &EyeWindow::StopBathtub);
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    QRandomGenerator& random = *QRandomGenerator::global();
    generator_ = std::make_unique<EyeGenerator>(EyeChannelOf(choices_), random.generate(),
                                                random.generate());
    // Queued, so that ShowPicture runs from this window's event loop, where touching widgets is
    // allowed, whatever thread emits the signal.
    connect(generator_.get(), &EyeGenerator::PictureReady, this, &EyeWindow::ShowPicture,
            Qt::QueuedConnection);
    // The number returned marks the pictures that belong to this start; ShowPicture drops those
    // carrying another.
    generation_ = generator_->Restart(EyeChannelOf(choices_));
    ShowChoices();
    ShowEyeBits();
    ShowMeasures();
    BathtubStatus->setText("The bathtub measures each detector's error rate at 21 sampling "
                           "phases, a few seconds each.");
    // Handed over explicitly, since the box was set before its handler was connected.
    generator_->SetPersistence(PersistenceBox->currentData().toInt());
    FollowVisibility();  // asleep until the window shows
    generator_->start();
    // The size it would like; placed beside the scope, it gets what its
    // screen has room for, never less than its captions need.
    setMinimumWidth(std::min(LeastWidth, screen()->availableGeometry().width()));
    resize(760, 860);
}

// Defined here, where EyeGenerator and BathtubRun are complete types, as their owning pointers
// need in order to delete them.
EyeWindow::~EyeWindow() = default;

double EyeWindow::SamplingPhase() const {
    // The conversion to double comes before the division, which would otherwise drop the fraction:
    // a lag of 2 samples at 8 to a bit is 0.25 bit, not 0.
    return double(SamplingLagSamples(choices_.Fault)) / SamplesPerBit;
}

void EyeWindow::Follow(const ScopeChoices& choices) {
    // Without this, a repeated notice of the same choices would throw away the accumulated eye.
    if (choices == choices_) return;
    // Compared before choices_ is overwritten. A change of detector alone clears the eye but keeps
    // the bathtub, which covers the detectors side by side.
    const bool channel = choices.NoiseSigma != choices_.NoiseSigma || choices.Fault != choices_.Fault;
    choices_ = choices;
    ShowChoices();
    // Comes after the assignment, because ClearEye restarts the generator with the channel in
    // choices_.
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
    plot->yAxis->setRange(-PulseAmplitude - 10, PulseAmplitude + 10);
    plot->yAxis->setLabel("signal (display units, 100 = 1 V)");
    QSharedPointer<QCPAxisTickerFixed> ticks(new QCPAxisTickerFixed);
    ticks->setTickStep(50);
    plot->yAxis->setTicker(ticks);
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) axis->grid()->setVisible(false);

    colourMap_ = new QCPColorMap(plot->xAxis, plot->yAxis);
    colourMap_->data()->setSize(EyeColumns, EyeRows);
    // QCustomPlot takes these as the centres of the outermost cells, not their edges, so the first
    // and last column's times and row's values are passed as they are.
    colourMap_->data()->setRange(QCPRange(EyeColumnTime(0), EyeColumnTime(EyeColumns - 1)),
                                 QCPRange(EyeRowValue(0), EyeRowValue(EyeRows - 1)));
    // NaN and not 0: the map holds logarithms, so 0 would mean a share of 1 and paint the empty
    // map in the densest colour.
    colourMap_->data()->fill(std::numeric_limits<double>::quiet_NaN());
    // Shows the cells as they are; blending would mix neighbours into each other.
    colourMap_->setInterpolate(false);
    // The map holds the logarithms of the shares and colours them on a
    // linear scale, which is what the logarithmic scale beside it shows:
    // QCustomPlot's own logarithmic colouring costs the window's thread
    // twenty times as much at every picture.
    colourMap_->setGradient(PersistenceGradient());
    colourMap_->setDataRange(QCPRange(-6, 0));
    // The scale is not attached to the map, since one is logarithmic and the other linear. Their
    // ranges must therefore be set in pairs: 1e-6 to 1 here matches -6 to 0 on the map, and
    // ShowPicture keeps them matched.
    auto* scale = colourScale_ = new QCPColorScale(plot);
    plot->plotLayout()->addElement(0, 1, scale);
    scale->setDataScaleType(QCPAxis::stLogarithmic);
    scale->setGradient(PersistenceGradient());
    scale->setDataRange(QCPRange(1e-6, 1));
    scale->axis()->setLabel("share of bits through the cell");
    scale->axis()->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    scale->axis()->setNumberFormat("eb");
    scale->axis()->setNumberPrecision(0);
    // The shared margins keep the colour scale's top and bottom level with those of the eye.
    auto* margins = new QCPMarginGroup(plot);
    plot->axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
    scale->setMarginGroup(QCP::msBottom | QCP::msTop, margins);

    // The levels a sample takes at the bit instant without noise, and the
    // fixed threshold's decision boundaries between them.
    // Green and named at the right, so that they read as the detector's
    // levels, not as grid lines.
    const QColor levelColour(90, 220, 90);
    for (int level : {-PulseAmplitude, 0, PulseAmplitude}) {
        HorizontalLine(plot, level, QPen(levelColour, 1, Qt::DashDotLine));
        auto* name = new QCPItemText(plot);
        // Across, the position is a fraction of the axis rectangle, which holds the name at the
        // right edge; its height stays tied to the level's value.
        name->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
        name->position->setCoords(0.995, level);
        name->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
        name->setText(QString("level %1").arg(level > 0 ? "+" + QString::number(level) : QString::number(level)));
        name->setColor(levelColour);
        name->setBrush(LabelBackground);
        name->setPadding(QMargins(3, 0, 3, 0));
    }
    // Each level as measured at the sampling instant: its mean, and bars at
    // the contour where the height is taken.
    for (int l = 0; l < 3; ++l) {
        auto* bar = new QCPItemLine(plot);
        bar->setPen(QPen(QColor(255, 255, 255), 2));
        bar->setHead(QCPLineEnding(QCPLineEnding::esBar, 12));
        bar->setTail(QCPLineEnding(QCPLineEnding::esBar, 12));
        // Hidden until ShowMeasures has valid levels to place them by.
        bar->setVisible(false);
        // Added lowest first, the same order as EyeMeasures::Levels, because ShowMeasures pairs
        // the two by index.
        levelBars_.push_back(bar);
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
    // Last on purpose: the colour scale above was placed at row 0, beside the eye, and both now
    // move down together.
    eyeTitle_ = Title(plot);
}

// Needs both plots built, since it writes to the titles, lines and labels of each.
void EyeWindow::ShowChoices() {
    const QString setting = choices_.Snr + ", " + choices_.Channel;
    eyeTitle_->setText("Eye at " + setting + "; the scope decides by its " +
                      choices_.Detector.toLower());
    bathtubTitle_->setText("Bathtub at " + setting + ": error rate against the sampling phase");

    // One phase places the line in both plots, so the instant marked in the eye is the one marked
    // on the bathtub.
    const double phase = SamplingPhase();
    MoveVerticalLine(eyeSampling_, phase);
    MoveTopLabel(eyeSamplingLabel_, phase);
    MoveVerticalLine(bathtubSampling_, phase);
    MoveTopLabel(bathtubSamplingLabel_, phase);
    // A queued replot is merged with others requested before the event loop runs, so Follow
    // calling ClearEye straight afterwards costs no second drawing of the eye.
    EyePlot->replot(QCustomPlot::rpQueuedReplot);
    BathtubPlot->replot(QCustomPlot::rpQueuedReplot);
}

void EyeWindow::ClearEye() {
    // The new generation comes first: a picture of the old channel still waiting in the event
    // queue then no longer matches and cannot refill the map cleared below.
    generation_ = generator_->Restart(EyeChannelOf(choices_));
    eyeBits_ = 0;
    colourMap_->data()->fill(std::numeric_limits<double>::quiet_NaN());
    measures_ = {};
    // Equal limits tell ScaleEye that no values have been seen yet.
    lowestValue_ = highestValue_ = 0;
    ShowEyeBits();
    ShowMeasures();
    ScaleEye();
    EyePlot->replot(QCustomPlot::rpQueuedReplot);
}

void EyeWindow::ShowPicture() {
    // Fetched when the signal is handled, not carried by it. If no map came along, the generation
    // differs or no bits were counted, the display stays as it is: after a restart to generation
    // 5, a late picture of generation 4 ends here.
    EyePicture picture = generator_->TakePicture();
    if (!picture.LogShares || picture.Generation != generation_ || picture.Bits == 0) return;
    eyeBits_ = picture.Bits;
    // With false the map takes ownership of the data and deletes what it held before, hence the
    // release from the smart pointer.
    colourMap_->setData(picture.LogShares.release(), false);
    colourScale_->setDataRange(picture.Shares);
    // The same limits as on the scale, as logarithms: shares of 1e-5 to 0.1 become -5 to -1.
    colourMap_->setDataRange(QCPRange(std::log10(picture.Shares.lower), std::log10(picture.Shares.upper)));
    measures_ = picture.Measures;
    lowestValue_ = picture.Values.lower;
    highestValue_ = picture.Values.upper;
    ShowEyeBits();
    ShowMeasures();
    // Follows the assignment of the lowest and highest value, from which the automatic scale is
    // worked out.
    ScaleEye();
    EyePlot->replot(QCustomPlot::rpQueuedReplot);
}

void EyeWindow::ShowEyeBits() {
    // A persistence of 0 stands for infinite, where bits add up; above 0 old traces fade, so the
    // count is of those on show.
    EyeBitsLabel->setText(Thousands(eyeBits_) + (PersistenceBox->currentData().toInt() > 0 ? " bits on show" : " bits accumulated") +
                          (paused_ ? ", paused" : ""));
}

void EyeWindow::ShowMeasures() {
    const EyeMeasures& m = measures_;
    const double phase = SamplingPhase();
    for (int l = 0; l < 3; ++l) {
        QCPItemLine* bar = levelBars_[std::size_t(l)];
        bar->setVisible(m.Valid);
        const EyeLevel& level = m.Levels[std::size_t(l)];
        // The bars reach to the contour used for the eye's height, so the gap between neighbouring
        // bars is the opening itself: a mean of 100 with a spread of 5 gives a bar from 85 to 115.
        bar->start->setCoords(phase, level.Mean - EyeContourSpreads * level.Spread);
        bar->end->setCoords(phase, level.Mean + EyeContourSpreads * level.Spread);
    }
    // Copying is possible only with valid levels, so MeasuresText need not check for them when
    // called from the button.
    CopyMeasuresButton->setEnabled(m.Valid);
    if (!m.Valid) {
        MeasuresLabel->setText("At the sampling instant: measurements once the three levels show.");
        return;
    }
    const auto level = [](const EyeLevel& l) {
        return QString("%1 \u00b1 %2").arg(l.Mean, 0, 'f', 1).arg(l.Spread, 0, 'f', 2);
    };
    MeasuresLabel->setText(QString("At the sampling instant: eye height %1 and width %2 bit at \u00b13\u03c3 "
                                   "(bars; about 1e-3 beyond), Q factor %3; levels (mean \u00b1 \u03c3) %4, %5, %6")
                               .arg(m.Height, 0, 'f', 1)
                               .arg(m.Width, 0, 'f', 3)
                               .arg(m.QFactor, 0, 'f', 2)
                               .arg(level(m.Levels[0]), level(m.Levels[1]), level(m.Levels[2])));
}

QString EyeWindow::MeasuresText() const {
    // Two lines, names above values, tab-separated for a spreadsheet. The two lists are matched by
    // position, so an entry added to one needs its partner at the same place in the other.
    // QString::number writes a decimal point in every locale and no thousands separators.
    const EyeMeasures& m = measures_;
    QStringList names{"snr", "channel", "bits", "sampling phase (bit)", "eye height (3 sigma)",
                      "eye width (bit, 3 sigma)", "Q factor"};
    QStringList values{choices_.Snr, choices_.Channel, QString::number(eyeBits_),
                       QString::number(SamplingPhase()), QString::number(m.Height, 'f', 2),
                       QString::number(m.Width, 'f', 4), QString::number(m.QFactor, 'f', 3)};
    const char* const levels[] = {"low", "middle", "high"};
    for (int l = 0; l < 3; ++l) {
        names << QString("%1 level mean").arg(levels[l]) << QString("%1 level sigma").arg(levels[l]);
        values << QString::number(m.Levels[std::size_t(l)].Mean, 'f', 2)
               << QString::number(m.Levels[std::size_t(l)].Spread, 'f', 3);
    }
    return names.join('\t') + '\n' + values.join('\t') + '\n';
}

// Auto: the signal's values with a margin, the three levels always in
// view; fixed: the range chosen.
void EyeWindow::ScaleEye() {
    if (EyeExplorer && EyeExplorer->Moved()) return;  // the person's view stays
    // 0 is the entry for the automatic scale; a fixed entry holds half the height of the range.
    const int half = RangeBox->currentData().toInt();
    if (half > 0) {
        EyePlot->yAxis->setRange(-half, half);
        return;
    }
    const double margin = 10;
    double low = -PulseAmplitude - margin, high = PulseAmplitude + margin;
    // False after ClearEye, where both are 0; the axis then spans the levels and their margin.
    // With a pulse amplitude of 100, values from -130 to 90 give -140 to 110.
    if (highestValue_ > lowestValue_) {
        low = std::min(low, lowestValue_ - margin);
        high = std::max(high, highestValue_ + margin);
    }
    // The map ends at EyeMaxValue, so the margin is not allowed to carry the axis past it.
    EyePlot->yAxis->setRange(std::max<double>(low, -EyeMaxValue), std::min<double>(high, EyeMaxValue));
}

void EyeWindow::SetPaused(bool paused) {
    paused_ = paused;
    // When the call did not come from the button, setChecked emits toggled and enters this method
    // a second time; the button then agrees with the argument and the recursion ends.
    if (PauseButton->isChecked() != paused) PauseButton->setChecked(paused);
    PauseButton->setText(paused ? "&Resume" : "&Pause");
    // Resuming does not by itself wake the generator: a hidden or minimised window keeps it
    // asleep.
    FollowVisibility();
    ShowEyeBits();
}

void EyeWindow::SetPersistence(int pictures) {
    const int index = PersistenceBox->findData(pictures);
    // Changing the entry runs the box's handler, which stores the setting and calls back here; by
    // then the index matches, so it goes no deeper.
    if (index >= 0 && index != PersistenceBox->currentIndex()) PersistenceBox->setCurrentIndex(index);
    generator_->SetPersistence(pictures);
    ShowEyeBits();
}

// False also while the window is hidden or minimised, not just after a press of the pause button.
bool EyeWindow::Generating() const { return !generator_->Paused(); }

// No frames while nobody can see them.
void EyeWindow::FollowVisibility() {
    // The one place where the generator is paused or woken, from the button's state and the
    // window's visibility together, so that showing the window again does not undo a pause the
    // person asked for.
    generator_->SetPaused(paused_ || !isVisible() || isMinimized());
}

void EyeWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FollowVisibility();
}

void EyeWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FollowVisibility();
}

void EyeWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A minimised window still counts as visible to Qt, so the show and hide events alone would
    // not cover it.
    if (event->type() == QEvent::WindowStateChange) FollowVisibility();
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
    // A logarithmic axis cannot start at 0; this range serves while there are no points.
    plot->yAxis->setRange(1e-8, 1);
    plot->yAxis->grid()->setSubGridVisible(true);
    plot->legend->setVisible(true);
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignRight);
    bathtubSampling_ = VerticalLine(plot, QPen(Qt::black, 1.5, Qt::DashLine));
    bathtubSamplingLabel_ = TopLabel(plot, "the scope samples here", Qt::black);
    bathtubTitle_ = Title(plot);
    // Draws with no points yet, which already puts the detectors into the legend. It uses
    // BathtubExplorer, so that has to exist by now.
    DrawBathtub();
}

void EyeWindow::MeasureBathtub() {
    // One run at a time: a second call while one is going changes nothing.
    if (run_) return;
    EngineSettings settings;
    // The channel model and the fault's settings both come from the choice of the moment; Follow
    // discards the run if that choice changes.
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
    // Cleared for the new run, since BathtubEnded words its message by this flag.
    stopped_ = false;
    run_ = std::make_unique<BathtubRun>(settings, SnrDb(choices_.NoiseSigma), BathtubPhases());
    // Signals of a run already replaced may still be on their way.
    BathtubRun* run = run_.get();
    // The handlers run in this window's thread. The captured pointer is compared with run_ before
    // anything else is done and is not dereferenced, so a signal outliving its run does no harm.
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
    // Set before the first call of ShowBathtubProgress, which measures the phase's elapsed time
    // from here.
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
    // Stopping is merely requested here. The run is released and the buttons are reset in
    // BathtubEnded, once the thread reports that it has finished; the flag makes the status say
    // how many phases were completed.
    stopped_ = true;
    run_->Stop();
}

void EyeWindow::AddBathtubPoint(const BathtubPoint& point) {
    if (!point.Result.Complete()) return;  // cut short by Stop
    // The number of points also serves as the index of the phase now being measured, so an
    // incomplete one must not be added.
    bathtub_.push_back(point);
    // The next phase's clock starts before the progress is shown; otherwise the bar would credit
    // it with the time of the phase just ended.
    phaseStarted_ = Seconds();
    ShowBathtubProgress();
    DrawBathtub();
}

void EyeWindow::BathtubEnded() {
    // An empty run_ is what allows MeasureBathtub to start again.
    run_.reset();
    progressTimer_->stop();
    MeasureButton->setEnabled(true);
    StopButton->setEnabled(false);
    const int phases = int(BathtubPhases().size());
    // Falls back to whole phases: stopped during the sixth, the bar rests at 5 * 100 = 500.
    BathtubProgress->setValue(int(bathtub_.size()) * ProgressSteps);
    BathtubStatus->setText(stopped_ ? QString("Stopped after %1 of %2 phases.").arg(bathtub_.size()).arg(phases)
                                    : QString("Measured %1 phases.").arg(phases));
}

void EyeWindow::ForgetBathtub() {
    // With nothing measured or running, the present status text stays and no new measurement is
    // asked for.
    if (!run_ && bathtub_.empty()) return;
    // Emptying run_ also makes queued signals of the old run fail their comparison, so no point of
    // the former channel can reach the cleared list.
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
    // Without a run there are no settings or live counts to read.
    if (!run_) return;
    const EngineSettings& s = run_->Settings();
    const LiveProgress& live = run_->Progress();
    // A phase ends at the first of its limits: the fraction of the nearest.
    const std::uint64_t bits = live.Bits;
    // The detector with the fewest errors decides, because the others may be far past the target.
    // Starting from the target caps the fraction at 1: with a target of 100 and counts of 40 and
    // 250, it is 0.4.
    std::uint64_t fewestErrors = s.TargetErrors;
    for (const auto& errors : live.Errors) fewestErrors = std::min<std::uint64_t>(fewestErrors, errors);
    const double elapsed = Seconds() - phaseStarted_;
    // The largest fraction belongs to the limit closest to being reached: 10% of the bits, 40% of
    // the errors and 3 of 5 seconds make 0.6. A MaxSeconds of 0 leaves time out and avoids
    // dividing by it.
    double done = std::max({double(bits) / double(s.MaxBits), double(fewestErrors) / double(s.TargetErrors),
                            s.MaxSeconds > 0 ? elapsed / s.MaxSeconds : 0.0});
    done = std::clamp(done, 0.0, 1.0);
    const std::vector<double> phases = BathtubPhases();
    // Between the last point's arrival and the end of the run, the number of points equals the
    // number of phases; without the limit, phases[index] would then read past the end.
    const std::size_t index = std::min(bathtub_.size(), phases.size() - 1);
    // Three finished phases and 0.4 of the fourth put the bar at 340.
    BathtubProgress->setValue(int((double(bathtub_.size()) + done) * ProgressSteps));
    BathtubStatus->setText(QString("Phase %1 of %2 (%3 bit): %4 bits so far")
                               .arg(index + 1)
                               .arg(phases.size())
                               .arg(phases[index], 0, 'f', 2)
                               .arg(Thousands(bits)));
}

void EyeWindow::DrawBathtub() {
    QCustomPlot* plot = BathtubPlot;
    // BeforeDraw and AfterDraw enclose the rebuilding, the first while the old graphs still exist,
    // the second when the new ones and the axis range are in place.
    BathtubExplorer->BeforeDraw();
    // Deletes the graphs and error bars of the previous drawing, so pointers to them must not be
    // kept; everything below is made anew from bathtub_.
    plot->clearPlottables();
    // Starting values that the first point replaces; a high still at 0 after the loop means that
    // there were no points.
    double low = 1, high = 0;
    for (DetectorKind kind : AllDetectors) {
        // The bathtub measures the scope's own detectors, not the
        // noise-predictive ones.
        if (!EngineSettings{}.Detectors[static_cast<int>(kind)]) continue;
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
                // Zero lengths keep the error bars in step with the points, as QCustomPlot pairs
                // them by index.
                minus.push_back(0);
                plus.push_back(0);
                continue;
            }
            const double rate = double(t.Errors) / double(p.Result.Bits);
            phase.push_back(p.Phase);
            ber.push_back(rate);
            // The bars are lengths measured from the point, not limits: a rate of 1e-4 in an
            // interval of 8e-5 to 1.3e-4 gets 2e-5 below and 3e-5 above.
            minus.push_back(rate - interval.Low);
            plus.push_back(interval.High - rate);
            // The axis range takes the logarithm of low, so a lower limit of 0 is replaced by the
            // rate, which is above 0 here.
            low = std::min(low, interval.Low > 0 ? interval.Low : rate);
        }
        QCPGraph* graph = plot->addGraph();
        graph->setName(QString::fromUtf8(DetectorTitle(kind).data(), qsizetype(DetectorTitle(kind).size())));
        graph->setPen(QPen(colour, 2));
        graph->setScatterStyle(QCPScatterStyle(DetectorMarker(kind), colour, colour, 7));
        // The true promises keys in ascending order and skips the sorting, so the phases have to
        // be measured in that order.
        graph->setData(phase, ber, true);
        auto* bars = new QCPErrorBars(plot->xAxis, plot->yAxis);
        // Plottables enter the legend by themselves; without this a detector would be listed again
        // for its error bars, and likewise for its triangles below.
        bars->removeFromLegend();
        bars->setDataPlottable(graph);
        bars->setData(minus, plus);
        bars->setPen(QPen(colour, 1.2));
        if (!bounds.isEmpty()) {
            // A second graph without a line, so that upper limits are not joined up as though they
            // were measured rates.
            QCPGraph* none = plot->addGraph();
            none->removeFromLegend();
            none->setLineStyle(QCPGraph::lsNone);
            // Pointing down, as the true rate lies somewhere below; the pen's colour is also what
            // the description callback recognises the detector by.
            none->setScatterStyle(
                QCPScatterStyle(QCPScatterStyle::ssTriangleInverted, QPen(colour, 1.5), Qt::white, 8));
            none->setData(boundPhase, bounds, true);
        }
    }
    if (high > 0) {
        // Widens the range to whole decades: a low of 3e-7 starts the axis at 1e-7 and a high of
        // 0.02 ends it at 0.1, with 1 as the ceiling for an error rate.
        plot->yAxis->setRange(std::pow(10.0, std::floor(std::log10(low))),
                              std::min(1.0, std::pow(10.0, std::ceil(std::log10(high)))));
    } else {
        plot->yAxis->setRange(1e-8, 1);
    }
    BathtubExplorer->AfterDraw();
    plot->replot(QCustomPlot::rpQueuedReplot);
}
