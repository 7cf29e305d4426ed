#include "measure/error_rate_window.h"

#include "channel/target.h"
#include "measure/place_beside.h"
#include "measure/plot_explorer.h"
#include "measure/remembered.h"
#include "measure/sweep_form.h"
#include "measure/wording.h"
#include "results/csv_file.h"
#include "results/format.h"
#include "results/json_file.h"
#include "results/output_file.h"
#include "results/plots/events_plot.h"
#include "results/plots/qt_plotter.h"
#include "results/progress_line.h"
#include "results/table.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QLineEdit>
#include <QFileDialog>
#include <QEvent>
#include <QFileInfo>
#include <QLocale>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <span>

namespace {

// How often the progress, the curves and the table follow the counts.
constexpr int RefreshMilliseconds = 200;
// The progress bars count in thousandths.
constexpr int BarSteps = 1000;

const char* const ChooseAPoint =
    "Click a point of the curves, or its row in the table, to see how the detectors erred there.";

// The kinds of file Save writes, by their endings.
const char* const SaveFilters[] = {
    "CSV table (*.csv)",
    "JSON settings and results, for pr4ber --config (*.json)",
    "PNG picture of the plot (*.png)",
    "SVG picture of the plot (*.svg)",
    "PDF of the plot (*.pdf)",
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString Decibels(double snrDb) { return Text(Shortest(snrDb)) + " dB"; }

// What a theory column holds on this channel, for its header: the Viterbi
// detector's is a bound, not its rate.
QString TheoryTitle(DetectorKind kind, const EngineSettings& settings) {
    if (settings.Channel.Lorentzian()) {
        if (settings.Channel.Jitter > 0) return "CT bound, no jitter";
        return kind == DetectorKind::Viterbi ? "CT bound" : "exact";
    }
    return kind == DetectorKind::Viterbi ? "union bound" : "theory";
}

// A column's title in the window: the table's own, but a theory column says
// what its theory is.
QString ColumnTitle(const ResultTable::Column& column, std::size_t group, const std::vector<DetectorKind>& kinds,
                    const EngineSettings& settings) {
    if (column.Title == "theory" && group >= 1 && group <= kinds.size()) return TheoryTitle(kinds[group - 1], settings);
    return Text(column.Title);
}

// A group's title in the window: the table's own, but the Viterbi
// detector's names its target where it is not PR4, the running row's too.
QString GroupTitle(const ResultTable::Group& group, std::size_t index, const std::vector<DetectorKind>& kinds,
                   const EngineSettings& settings) {
    const bool viterbi = index >= 1 && index <= kinds.size() && kinds[index - 1] == DetectorKind::Viterbi;
    if (viterbi && !settings.PrTarget.IsPr4()) return Text(group.Title + ", " + TargetName(settings.PrTarget));
    return Text(group.Title);
}

// The running row's cells are grey and slanted; the row of a point cut short
// by Stop is shaded, as the plot marks it incomplete.
const QColor RunningText(110, 110, 110);
const QColor IncompleteBackground(255, 232, 170);

// The data cursor's text for a point of a detector's curve: the detector by
// its colour, the point by its SNR.
QString DescribePoint(const SweepResult& result, const QCPGraph* graph, int index) {
    if (graph->scatterStyle().isNone()) return {};  // a theory's curve
    const QCPGraphData& at = *graph->data()->at(index);
    const QColor colour = graph->scatterStyle().pen().color();
    for (DetectorKind kind : ChosenDetectors(result.Settings.Engine)) {
        if (DetectorColour(kind) != colour) continue;
        for (const PointResult& point : result.Points) {
            if (point.SnrDb != at.key) continue;
            const DetectorFigures f = Figures(point, kind, result.Settings.Engine);
            QString text = QString("%1 at %2\nBER %3").arg(Text(std::string(DetectorTitle(kind))), Decibels(point.SnrDb),
                                                         f.Ber ? Text(Scientific(*f.Ber, 3)) : QString("-"));
            if (f.Interval) {
                text += QString(", 95%: %1 to %2").arg(Text(Scientific(f.Interval->Low, 2)),
                                                       Text(Scientific(f.Interval->High, 2)));
            }
            text += QString("\n%1 errors in %2 bits%3")
                        .arg(Thousands(f.Errors), Thousands(f.Bits), f.Weighted ? " (importance sampled)" : "");
            if (f.Theory) text += QString("\ntheory %1").arg(Text(Scientific(*f.Theory, 2)));
            if (!point.Complete()) text += "\nincomplete";
            return text;
        }
    }
    return {};
}

const char* const EventsSaveFilters[] = {
    "PNG picture of the events plot (*.png)",
    "SVG picture of the events plot (*.svg)",
    "PDF of the events plot (*.pdf)",
};

// The path a save dialog is accepted with, or none: `name` is offered, and
// a name typed without an ending takes the chosen kind's.
QString ChooseSavePath(QWidget* parent, const QString& title, std::span<const char* const> kinds,
                       const QString& name) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (const char* filter : kinds) filters << filter;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QFileInfo(name).suffix());
    dialog.selectFile(name);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const qsizetype dot = filter.lastIndexOf("*.");
        dialog.setDefaultSuffix(filter.mid(dot + 2).chopped(1));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

ErrorRateWindow::ErrorRateWindow(ChannelFault fault, QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Error rates");

    Form = new SweepForm(fault);
    RunButton = new QPushButton("&Run");
    StopButton = new QPushButton("&Stop");
    PointBar = new QProgressBar;
    SweepBar = new QProgressBar;
    for (QProgressBar* bar : {PointBar, SweepBar}) {
        bar->setRange(0, BarSteps);
        bar->setValue(0);
    }
    PointBar->setFormat("point: %p%");
    SweepBar->setFormat("sweep: %p%");
    Status = new QLabel("Choose the settings and run.");
    Status->setWordWrap(true);
    Status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* top = new QVBoxLayout;
    top->addWidget(Form);
    auto* run = new QHBoxLayout;
    run->addWidget(RunButton);
    run->addWidget(StopButton);
    run->addWidget(PointBar, 1);
    run->addWidget(SweepBar, 1);
    top->addLayout(run);
    top->addWidget(Status);

    Plot = new QCustomPlot;
    // Small enough that every control fits a 1024x768 screen.
    Plot->setMinimumSize(300, 160);
    Table = new QTableWidget;
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setAlternatingRowColors(true);
    Table->verticalHeader()->setVisible(false);
    Table->setMinimumHeight(60);
    SaveButton = new QPushButton("Sa&ve...");
    CopyButton = new QPushButton("&Copy");
    SaveButton->setToolTip("Save the table as CSV, the settings and results as JSON, or the plot as a picture");
    CopyButton->setToolTip("Put the table on the clipboard as tab-separated text");

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(Plot);
    splitter->addWidget(Table);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    auto* rates = new QWidget;
    auto* ratesLayout = new QVBoxLayout(rates);
    ratesLayout->addWidget(splitter);
    KeepButton = new QPushButton("&Keep as reference");
    KeepButton->setToolTip("Keep this sweep on the plot, dimmed, to compare the next ones with");
    LoadReferenceButton = new QPushButton("&Load reference...");
    LoadReferenceButton->setToolTip("Show the sweep of a JSON file saved by this window or pr4ber as a reference");
    RemoveReferenceButton = new QPushButton("Re&move reference");
    RemoveReferenceButton->setMenu(new QMenu(RemoveReferenceButton));
    auto* files = new QHBoxLayout;
    files->addWidget(KeepButton);
    files->addWidget(LoadReferenceButton);
    files->addWidget(RemoveReferenceButton);
    files->addStretch(1);
    files->addWidget(SaveButton);
    files->addWidget(CopyButton);
    ratesLayout->addLayout(files);
    EventsNote = new QLabel(ChooseAPoint);
    EventsNote->setWordWrap(true);
    EventsPlot = new QCustomPlot;
    EventsPlot->hide();  // until a point is chosen
    EventsPlot->installEventFilter(this);
    SaveEventsButton = new QPushButton("Save pict&ure...");
    CopyEventsButton = new QPushButton("C&opy picture");
    SaveEventsButton->setToolTip("Save the events plot as PNG, SVG or PDF");
    CopyEventsButton->setToolTip("Put the events plot on the clipboard as a picture");
    auto* events = new QWidget;
    auto* eventsLayout = new QVBoxLayout(events);
    eventsLayout->addWidget(EventsNote);
    // Never squeezed below what its texts need, nor widening the window past
    // its screen: a window smaller than the plot's least size scrolls it.
    eventsScroll_ = new QScrollArea;
    eventsScroll_->setWidget(EventsPlot);
    eventsScroll_->setWidgetResizable(true);
    eventsScroll_->setFrameShape(QFrame::NoFrame);
    eventsLayout->addWidget(eventsScroll_, 1);
    auto* eventsFiles = new QHBoxLayout;
    eventsFiles->addStretch(1);
    eventsFiles->addWidget(SaveEventsButton);
    eventsFiles->addWidget(CopyEventsButton);
    eventsLayout->addLayout(eventsFiles);
    Tabs = new QTabWidget;
    Tabs->addTab(rates, "Error rates");
    Tabs->addTab(events, "Error events");

    RatesExplorer = new PlotExplorer(Plot, "Error rates", this);
    RatesExplorer->SetDescribe([this](const QCPGraph* graph, int index) { return DescribePoint(shown_, graph, index); });
    EventsExplorer = new PlotExplorer(EventsPlot, "Error events", this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Tabs, 1);

    connect(Form, &SweepForm::Changed, this, &ErrorRateWindow::UpdateButtons);
    // Until the first run the empty plot follows the form: its theory is
    // that of the channel and target chosen.
    connect(Form, &SweepForm::Changed, this, [this] {
        if (measurement_.Running() || !measurement_.Result().Points.empty() || !references_.empty() || !Form->Settings()) {
            return;
        }
        SweepResult empty;
        empty.Settings = *Form->Settings();
        DrawErrorRates(*Plot, empty);
    });
    connect(RunButton, &QPushButton::clicked, this, &ErrorRateWindow::Start);
    connect(StopButton, &QPushButton::clicked, this, &ErrorRateWindow::Stop);
    connect(SaveButton, &QPushButton::clicked, this, &ErrorRateWindow::ChooseFileAndSave);
    connect(CopyButton, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(TableText()); });
    connect(Plot, &QCustomPlot::plottableClick, this, [this](QCPAbstractPlottable* curve, int index, QMouseEvent*) {
        if (const QCPPlottableInterface1D* data = curve->interface1D()) PointClicked(data->dataMainKey(index));
    });
    connect(KeepButton, &QPushButton::clicked, this, &ErrorRateWindow::KeepAsReference);
    connect(LoadReferenceButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Load a reference", QString(),
                                                          "JSON settings and results (*.json)", nullptr,
                                                          QFileDialog::DontUseNativeDialog);
        if (path.isEmpty()) return;
        const QString problem = LoadReference(path);
        if (!problem.isEmpty()) QMessageBox::warning(this, windowTitle(), problem);
    });
    connect(SaveEventsButton, &QPushButton::clicked, this, &ErrorRateWindow::ChooseFileAndSaveEvents);
    connect(CopyEventsButton, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setImage(EventsPlot->toPixmap().toImage()); });
    // A tab whose contents ask for more room must not push the window off
    // its screen.
    connect(Tabs, &QTabWidget::currentChanged, this, [this] {
        QMetaObject::invokeMethod(this, [this] { KeepOnScreen(this); }, Qt::QueuedConnection);
    });
    connect(Table, &QTableWidget::cellClicked, this, [this](int row, int) { ShowEvents(static_cast<std::size_t>(row)); });
    connect(&measurement_, &Measurement::Finished, this, &ErrorRateWindow::Finish);
    connect(&refresh_, &QTimer::timeout, this, &ErrorRateWindow::Refresh);
    refresh_.setInterval(RefreshMilliseconds);
    // No window manager need be there to close it.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this,
            &QWidget::close);

    AskSavePath = [this] { return SaveDialogPath(); };
    Recall();

    // The empty plot of the settings, until the first counts come.
    SweepResult empty;
    if (Form->Settings()) empty.Settings = *Form->Settings();
    DrawErrorRates(*Plot, empty);
    UpdateButtons();
    // The size it would like; placed beside the scope, it gets what its
    // screen has room for. Narrower than this the legend and the table crowd.
    setMinimumWidth(std::min(LeastWidth, screen()->availableGeometry().width()));
    resize(960, 940);
}

ErrorRateWindow::~ErrorRateWindow() = default;

void ErrorRateWindow::UpdateButtons() {
    const bool running = measurement_.Running();
    const bool measured = !measurement_.Result().Points.empty();
    Form->setEnabled(!running);
    RunButton->setEnabled(!running && Form->Settings().has_value());
    StopButton->setEnabled(running);
    SaveButton->setEnabled(!running && measured);
    CopyButton->setEnabled(!running && measured);
    KeepButton->setEnabled(!running && measured);
    RemoveReferenceButton->setEnabled(!references_.empty());
    SaveEventsButton->setEnabled(eventsShown_.has_value());
    CopyEventsButton->setEnabled(eventsShown_.has_value());
}

void ErrorRateWindow::Start() {
    if (measurement_.Running() || !Form->Settings()) return;
    measurement_.Start(*Form->Settings());
    Remember();
    EventsPlot->hide();
    EventsNote->setText(ChooseAPoint);
    eventsShown_.reset();
    waitingFor_.reset();
    RatesExplorer->ResetView();
    shownPoints_ = 0;
    shownBits_ = 0;
    runningBits_ = 0;
    PointBar->setValue(0);
    SweepBar->setValue(0);
    Status->setText("Starting.");
    UpdateButtons();
    Refresh();
    refresh_.start();
}

void ErrorRateWindow::Stop() {
    if (!measurement_.Running()) return;
    measurement_.Stop();
    Status->setText("Stopping.");
}

void ErrorRateWindow::Refresh() {
    SweepResult shown = measurement_.Result();
    const std::optional<PointResult> underWay = measurement_.PointUnderWay();
    const std::size_t points = shown.Settings.SnrDb.size();
    const std::size_t done = shown.Points.size();
    if (underWay) {
        ProgressSnapshot snapshot{.Point = static_cast<int>(done) + 1,
                                  .Points = static_cast<int>(points),
                                  .SnrDb = underWay->SnrDb,
                                  .Seconds = underWay->Seconds,
                                  .Bits = underWay->Bits};
        for (int d = 0; d < DetectorKinds; ++d) snapshot.Errors[d] = underWay->Tallies[d].Errors;
        const PointEstimate estimate = EstimatePoint(snapshot, shown.Settings.Engine);
        PointBar->setValue(static_cast<int>(std::lround(BarSteps * estimate.Done)));
        SweepBar->setValue(static_cast<int>(std::lround(BarSteps * (done + estimate.Done) / points)));
        Status->setText(Text(ProgressLine(snapshot, shown.Settings.Engine)) + QString(" on %1 %2")
                            .arg(shown.Threads)
                            .arg(shown.Threads == 1 ? "thread" : "threads"));
        setWindowTitle(QString("Error rates: %1, point %2 of %3").arg(Decibels(underWay->SnrDb)).arg(done + 1).arg(points));
        shown.Points.push_back(*underWay);
        runningBits_ = underWay->Bits;
    }
    // The point the events tab waits for has ended.
    if (waitingFor_ && *waitingFor_ < done) {
        eventsShown_ = *waitingFor_;
        waitingFor_.reset();
        DrawEvents();
    }
    const std::uint64_t bits = underWay ? underWay->Bits : 0;
    if (shown.Points.size() == shownPoints_ && bits == shownBits_) return;
    shownPoints_ = shown.Points.size();
    shownBits_ = bits;
    FillTable(shown, underWay.has_value());
    RatesExplorer->BeforeDraw();
    DrawErrorRates(*Plot, shown);
    DrawReferences(*Plot, references_);
    RatesExplorer->AfterDraw();
    shown_ = shown;
    Plot->replot(QCustomPlot::rpQueuedReplot);
}

void ErrorRateWindow::Finish() {
    refresh_.stop();
    shownPoints_ = SIZE_MAX;  // draw the end whatever came before
    Refresh();
    const SweepResult result = measurement_.Result();
    const std::string failure = measurement_.Failure();
    double seconds = 0;
    for (const PointResult& p : result.Points) seconds += p.Seconds;
    if (!failure.empty()) {
        Status->setText("The run failed: " + Text(failure));
        setWindowTitle("Error rates: failed");
    } else if (result.Interrupted) {
        const PointResult& cut = result.Points.back();
        // The engine keeps whole batches only: what the batches under way
        // had counted is gone, and the row says so.
        QString kept = QString("Stopped during %1: its row keeps the %2 bits of the batches that ended")
                           .arg(Decibels(cut.SnrDb), Thousands(cut.Bits));
        if (runningBits_ > cut.Bits) {
            kept += QString(", not the %1 counted by then: a point counts whole batches only")
                        .arg(Thousands(runningBits_));
        }
        Status->setText(kept + ". The points before it are whole.");
        const double snr = cut.SnrDb;
        setWindowTitle("Error rates: stopped at " + Decibels(snr));
    } else {
        PointBar->setValue(BarSteps);
        SweepBar->setValue(BarSteps);
        Status->setText(QString("Done: %1 points in %2.").arg(result.Points.size()).arg(Text(Duration(seconds))));
        setWindowTitle(QString("Error rates: %1 points measured").arg(result.Points.size()));
    }
    unsaved_ = !result.Points.empty();
    if (waitingFor_) {
        EventsNote->setText(QString("The run ended before the point at %1 began; it has no events. ")
                                .arg(Decibels(result.Settings.SnrDb[*waitingFor_])) +
                            ChooseAPoint);
        waitingFor_.reset();
    }
    UpdateButtons();
}

void ErrorRateWindow::FillTable(const SweepResult& shown, bool lastUnderWay) {
    const ResultTable table(shown.Settings, shown.Threads);
    const std::vector<DetectorKind> kinds = ChosenDetectors(shown.Settings.Engine);
    Table->clear();
    int columns = 0;
    for (const ResultTable::Group& g : table.Groups()) columns += static_cast<int>(g.Columns.size());
    Table->setColumnCount(columns);
    Table->setRowCount(static_cast<int>(shown.Points.size()));
    // Each group's title above its first column, in its detector's colour.
    int column = 0;
    for (std::size_t g = 0; g < table.Groups().size(); ++g) {
        const ResultTable::Group& group = table.Groups()[g];
        for (std::size_t c = 0; c < group.Columns.size(); ++c, ++column) {
            auto* header = new QTableWidgetItem((c == 0 ? GroupTitle(group, g, kinds, shown.Settings.Engine) : QString()) + "\n" +
                                                ColumnTitle(group.Columns[c], g, kinds, shown.Settings.Engine));
            if (g >= 1 && g <= kinds.size()) {
                header->setForeground(DetectorColour(kinds[g - 1]));
                if (group.Columns[c].Title == "theory") {
                    header->setToolTip(Text(TheoryLabelFor(kinds[g - 1], shown.Settings.Engine)));
                }
            }
            Table->setHorizontalHeaderItem(column, header);
        }
    }
    for (std::size_t row = 0; row < shown.Points.size(); ++row) {
        // The running row goes through the same cells as a finished one.
        const PointResult& point = shown.Points[row];
        std::vector<std::vector<std::string>> cells = table.Cells(point);
        const bool running = lastUnderWay && row + 1 == shown.Points.size();
        const bool incomplete = !running && !point.Complete();
        if (running) cells.back().back() = "running";
        QFont slanted = Table->font();
        slanted.setItalic(true);
        column = 0;
        for (std::size_t g = 0; g < cells.size(); ++g) {
            for (std::size_t c = 0; c < cells[g].size(); ++c, ++column) {
                auto* item = new QTableWidgetItem(Text(cells[g][c]));
                const bool left = table.Groups()[g].Columns[c].Left;
                item->setTextAlignment((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
                if (running) {
                    item->setForeground(RunningText);
                    item->setFont(slanted);
                    item->setToolTip("Still running: the counts so far, which grow until the point ends.");
                } else if (incomplete) {
                    item->setBackground(IncompleteBackground);
                    item->setToolTip(QString("Cut short by Stop: %1 bits, those of the batches that ended.")
                                         .arg(Thousands(point.Bits)));
                }
                Table->setItem(static_cast<int>(row), column, item);
            }
        }
    }
    Table->resizeColumnsToContents();
}

QString ErrorRateWindow::TableText() const {
    const RunSettings& settings = measurement_.Result().Settings;
    const ResultTable table(settings, 1);
    const std::vector<DetectorKind> kinds = ChosenDetectors(settings.Engine);
    QStringList titles;
    const std::size_t detectorGroups = table.Groups().size() - 2;  // between the point and the speed
    for (std::size_t g = 0; g < table.Groups().size(); ++g) {
        const ResultTable::Group& group = table.Groups()[g];
        for (const ResultTable::Column& c : group.Columns) {
            const QString title = ColumnTitle(c, g, kinds, settings.Engine);
            titles << (g >= 1 && g <= detectorGroups ? GroupTitle(group, g, kinds, settings.Engine) + " " + title : title);
        }
    }
    QString text = titles.join('\t') + '\n';
    for (int row = 0; row < Table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < Table->columnCount(); ++column) {
            const QTableWidgetItem* item = Table->item(row, column);
            cells << (item ? item->text() : QString());
        }
        text += cells.join('\t') + '\n';
    }
    return text;
}

// A point of a curve, or its bound where it made no error; the theory's
// curves have no points.
void ErrorRateWindow::PointClicked(double snrDb) {
    const std::vector<double>& snr = measurement_.Result().Settings.SnrDb;
    const auto at = std::find(snr.begin(), snr.end(), snrDb);
    if (at != snr.end()) ShowEvents(static_cast<std::size_t>(at - snr.begin()));
}

bool ErrorRateWindow::ShowEvents(std::size_t index) {
    const SweepResult result = measurement_.Result();
    if (index >= result.Points.size()) {
        if (measurement_.Running() && index < result.Settings.SnrDb.size()) {
            const bool next = index == result.Points.size();
            EventsNote->setText(QString(next ? "The point at %1 is still running; its events show when it ends."
                                             : "The point at %1 has not begun; its events show when it ends.")
                                    .arg(Decibels(result.Settings.SnrDb[index])));
            EventsPlot->hide();
            eventsShown_.reset();
            waitingFor_ = index;
            UpdateButtons();
            Tabs->setCurrentIndex(1);
        }
        return false;
    }
    waitingFor_.reset();
    if (eventsShown_ != index) EventsExplorer->ResetView();  // another point, its own view
    eventsShown_ = index;
    DrawEvents();
    Tabs->setCurrentIndex(1);
    return true;
}

void ErrorRateWindow::DrawEvents() {
    if (!eventsShown_) return;
    const SweepResult result = measurement_.Result();
    const std::size_t index = *eventsShown_;
    if (index >= result.Points.size()) return;
    EventsPlot->show();
    EventsExplorer->BeforeDraw();
    eventsSideBySide_ = DrawEventsPlot(*EventsPlot, result, index);
    eventsWide_ = EventsPlot->width() >= eventsSideBySide_;
    EventsExplorer->AfterDraw();
    EventsPlot->replot();
    const PointResult& point = result.Points[index];
    EventsNote->setText(QString("How the detectors erred at %1%2. ")
                            .arg(Decibels(point.SnrDb), point.Complete() ? "" : " (cut short by Stop)") +
                        ChooseAPoint);
    UpdateButtons();
}

bool ErrorRateWindow::eventFilter(QObject* watched, QEvent* event) {
    // The events plot's layout follows its width: drawn again when it
    // crosses the width at which the margins stand side by side.
    if (watched == EventsPlot && event->type() == QEvent::Resize && eventsShown_ &&
        (EventsPlot->width() >= eventsSideBySide_) != eventsWide_) {
        QMetaObject::invokeMethod(this, [this] { DrawEvents(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

QString ErrorRateWindow::SaveEventsTo(const QString& path) const {
    if (!eventsShown_) return "No point's events are on show.";
    const SweepResult result = measurement_.Result();
    const QString kind = QFileInfo(path).suffix().toLower();
    if (kind != "png" && kind != "svg" && kind != "pdf") return "The name must end in .png, .svg or .pdf.";
    const OutputSettings& o = result.Settings.Output;
    try {
        SaveEventsPlot(result, *eventsShown_, path.toStdString(), static_cast<int>(std::lround(o.PlotWidth * EventsPlotScale)),
                       static_cast<int>(std::lround(o.PlotHeight * EventsPlotScale)));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

void ErrorRateWindow::ChooseFileAndSaveEvents() {
    const QString path = ChooseSavePath(this, "Save the events plot", EventsSaveFilters, "error-events.png");
    if (path.isEmpty()) return;
    const QString problem = SaveEventsTo(path);
    if (!problem.isEmpty()) QMessageBox::warning(this, windowTitle(), problem);
}

QString ErrorRateWindow::SaveTo(const QString& path) const {
    const SweepResult result = measurement_.Result();
    const QString kind = QFileInfo(path).suffix().toLower();
    const std::string file = path.toStdString();
    try {
        if (kind == "csv") {
            WriteFileAtomically(file, ResultCsv(result));
            unsaved_ = false;
        } else if (kind == "json") {
            WriteFileAtomically(file, ResultJson(result));
            unsaved_ = false;
        } else if (kind == "png" || kind == "svg" || kind == "pdf") {
            MakeQtPlotter()->Draw(result, file);
        } else {
            return "The name must end in .csv, .json, .png, .svg or .pdf.";
        }
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

void ErrorRateWindow::ChooseFileAndSave() {
    const QString path = SaveDialogPath();
    if (path.isEmpty()) return;
    const QString problem = SaveTo(path);
    if (!problem.isEmpty()) QMessageBox::warning(this, windowTitle(), problem);
}

QString ErrorRateWindow::SaveDialogPath() {
    return ChooseSavePath(this, "Save the error rates", SaveFilters, "error-rates.csv");
}

void ErrorRateWindow::KeepAsReference() {
    if (measurement_.Running() || measurement_.Result().Points.empty()) return;
    references_.push_back(ReferenceOf(measurement_.Result()));
    ReferencesChanged();
}

QString ErrorRateWindow::LoadReference(const QString& path) {
    try {
        references_.push_back(ReadReference(path.toStdString()));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    ReferencesChanged();
    return {};
}

void ErrorRateWindow::RemoveReference(std::size_t index) {
    if (index >= references_.size()) return;
    references_.erase(references_.begin() + static_cast<std::ptrdiff_t>(index));
    ReferencesChanged();
}

void ErrorRateWindow::ReferencesChanged() {
    QMenu* menu = RemoveReferenceButton->menu();
    menu->clear();
    for (std::size_t r = 0; r < references_.size(); ++r) {
        menu->addAction(QString("ref %1: %2").arg(r + 1).arg(Text(references_[r].Label)), this,
                        [this, r] { RemoveReference(r); });
    }
    if (references_.size() > 1) {
        menu->addSeparator();
        menu->addAction("All", this, [this] {
            references_.clear();
            ReferencesChanged();
        });
    }
    shownPoints_ = SIZE_MAX;  // drawn again whatever the counts
    if (measurement_.Result().Points.empty() && !measurement_.Running()) {
        RatesExplorer->BeforeDraw();
        SweepResult empty;
        if (Form->Settings()) empty.Settings = *Form->Settings();
        DrawErrorRates(*Plot, empty);
        DrawReferences(*Plot, references_);
        RatesExplorer->AfterDraw();
        Plot->replot(QCustomPlot::rpQueuedReplot);
    } else {
        Refresh();
    }
    UpdateButtons();
}

bool ErrorRateWindow::MayClose() {
    if (!unsaved_ || measurement_.Running()) return true;
    QMessageBox ask(QMessageBox::Question, windowTitle(),
                    "The error rates measured have not been saved.",
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    ask.setInformativeText("Save them as JSON (settings and results, for pr4ber --config) or CSV?");
    ask.setDefaultButton(QMessageBox::Save);
    switch (ask.exec()) {
    case QMessageBox::Discard: return true;
    case QMessageBox::Save: {
        const QString path = AskSavePath();
        if (path.isEmpty()) return false;
        const QString problem = SaveTo(path);
        if (problem.isEmpty() && !unsaved_) return true;
        QMessageBox::warning(this, windowTitle(),
                             problem.isEmpty() ? "Only a CSV or JSON file keeps the results." : problem);
        return false;
    }
    default: return false;
    }
}

void ErrorRateWindow::closeEvent(QCloseEvent* event) {
    if (MayClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

// The sweep's range, the detectors and the limits of the last run; the
// channel is the scope's, as it is when the window opens.
void ErrorRateWindow::Remember() const {
    const auto settings = RememberedSettings();
    settings->beginGroup("error-rates");
    settings->setValue("from", Form->From->text());
    settings->setValue("to", Form->To->text());
    settings->setValue("step", Form->Step->text());
    settings->setValue("errors", Form->Errors->text());
    settings->setValue("bits", Form->Bits->text());
    // The boxes as they stand for PR4, at which the window opens.
    QStringList detectors;
    for (bool chosen : Form->Pr4Detectors()) detectors << (chosen ? "1" : "0");
    settings->setValue("detectors", detectors.join(','));
}

void ErrorRateWindow::Recall() {
    const auto settings = RememberedSettings();
    settings->beginGroup("error-rates");
    const std::pair<const char*, QLineEdit*> fields[] = {
        {"from", Form->From}, {"to", Form->To}, {"step", Form->Step}, {"errors", Form->Errors}, {"bits", Form->Bits}};
    for (const auto& [key, field] : fields) {
        if (settings->contains(key)) field->setText(settings->value(key).toString());
    }
    const QStringList detectors = settings->value("detectors").toString().split(',');
    // Files of earlier versions name the first three detectors only.
    if (detectors.size() >= 3 && detectors.size() <= DetectorKinds) {
        for (int d = 0; d < detectors.size(); ++d) Form->Detectors[std::size_t(d)]->setChecked(detectors[d] == "1");
    }
}
