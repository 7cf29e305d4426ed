#include "measure/error_rate_window.h"

#include "measure/sweep_form.h"
#include "results/csv_file.h"
#include "results/format.h"
#include "results/json_file.h"
#include "results/output_file.h"
#include "results/plots/events_plot.h"
#include "results/plots/qt_plotter.h"
#include "results/progress_line.h"
#include "results/table.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <exception>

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
    Plot->setMinimumSize(400, 280);
    Table = new QTableWidget;
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setAlternatingRowColors(true);
    Table->verticalHeader()->setVisible(false);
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
    auto* files = new QHBoxLayout;
    files->addStretch(1);
    files->addWidget(SaveButton);
    files->addWidget(CopyButton);
    ratesLayout->addLayout(files);
    EventsNote = new QLabel(ChooseAPoint);
    EventsNote->setWordWrap(true);
    EventsPlot = new QCustomPlot;
    EventsPlot->hide();  // until a point is chosen
    auto* events = new QWidget;
    auto* eventsLayout = new QVBoxLayout(events);
    eventsLayout->addWidget(EventsNote);
    eventsLayout->addWidget(EventsPlot, 1);
    Tabs = new QTabWidget;
    Tabs->addTab(rates, "Error rates");
    Tabs->addTab(events, "Error events");

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Tabs, 1);

    connect(Form, &SweepForm::Changed, this, &ErrorRateWindow::UpdateButtons);
    connect(RunButton, &QPushButton::clicked, this, &ErrorRateWindow::Start);
    connect(StopButton, &QPushButton::clicked, this, &ErrorRateWindow::Stop);
    connect(SaveButton, &QPushButton::clicked, this, &ErrorRateWindow::ChooseFileAndSave);
    connect(CopyButton, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(TableText()); });
    connect(Plot, &QCustomPlot::plottableClick, this, [this](QCPAbstractPlottable* curve, int index, QMouseEvent*) {
        if (const QCPPlottableInterface1D* data = curve->interface1D()) PointClicked(data->dataMainKey(index));
    });
    connect(Table, &QTableWidget::cellClicked, this, [this](int row, int) { ShowEvents(static_cast<std::size_t>(row)); });
    connect(&measurement_, &Measurement::Finished, this, &ErrorRateWindow::Finish);
    connect(&refresh_, &QTimer::timeout, this, &ErrorRateWindow::Refresh);
    refresh_.setInterval(RefreshMilliseconds);
    // No window manager need be there to close it.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this,
            &QWidget::close);

    // The empty plot of the settings, until the first counts come.
    SweepResult empty;
    if (Form->Settings()) empty.Settings = *Form->Settings();
    DrawErrorRates(*Plot, empty);
    UpdateButtons();
    const QRect screen = this->screen()->availableGeometry();
    resize(std::min(960, screen.width()), std::min(940, screen.height()));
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
}

void ErrorRateWindow::Start() {
    if (measurement_.Running() || !Form->Settings()) return;
    measurement_.Start(*Form->Settings());
    EventsPlot->hide();
    EventsNote->setText(ChooseAPoint);
    shownPoints_ = 0;
    shownBits_ = 0;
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
    }
    const std::uint64_t bits = underWay ? underWay->Bits : 0;
    if (shown.Points.size() == shownPoints_ && bits == shownBits_) return;
    shownPoints_ = shown.Points.size();
    shownBits_ = bits;
    FillTable(shown, underWay.has_value());
    DrawErrorRates(*Plot, shown);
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
        const double snr = result.Points.back().SnrDb;
        Status->setText(QString("Stopped during %1; the points before it are whole.").arg(Decibels(snr)));
        setWindowTitle("Error rates: stopped at " + Decibels(snr));
    } else {
        PointBar->setValue(BarSteps);
        SweepBar->setValue(BarSteps);
        Status->setText(QString("Done: %1 points in %2.").arg(result.Points.size()).arg(Text(Duration(seconds))));
        setWindowTitle(QString("Error rates: %1 points measured").arg(result.Points.size()));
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
            auto* header = new QTableWidgetItem((c == 0 ? Text(group.Title) : QString()) + "\n" +
                                                Text(group.Columns[c].Title));
            if (g >= 1 && g <= kinds.size()) header->setForeground(DetectorColour(kinds[g - 1]));
            Table->setHorizontalHeaderItem(column, header);
        }
    }
    for (std::size_t row = 0; row < shown.Points.size(); ++row) {
        std::vector<std::vector<std::string>> cells = table.Cells(shown.Points[row]);
        if (lastUnderWay && row + 1 == shown.Points.size()) cells.back().back() = "running";
        column = 0;
        for (std::size_t g = 0; g < cells.size(); ++g) {
            for (std::size_t c = 0; c < cells[g].size(); ++c, ++column) {
                auto* item = new QTableWidgetItem(Text(cells[g][c]));
                const bool left = table.Groups()[g].Columns[c].Left;
                item->setTextAlignment((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
                Table->setItem(static_cast<int>(row), column, item);
            }
        }
    }
    Table->resizeColumnsToContents();
}

QString ErrorRateWindow::TableText() const {
    const ResultTable table(measurement_.Result().Settings, 1);
    QStringList titles;
    const std::size_t detectorGroups = table.Groups().size() - 2;  // between the point and the speed
    for (std::size_t g = 0; g < table.Groups().size(); ++g) {
        const ResultTable::Group& group = table.Groups()[g];
        for (const ResultTable::Column& c : group.Columns) {
            titles << (g >= 1 && g <= detectorGroups ? Text(group.Title + " " + c.Title) : Text(c.Title));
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
            EventsNote->setText(QString("The point at %1 is still running; its events show when it ends.")
                                    .arg(Decibels(result.Settings.SnrDb[index])));
            Tabs->setCurrentIndex(1);
        }
        return false;
    }
    DrawEventsPlot(*EventsPlot, result, index);
    EventsPlot->replot();
    EventsPlot->show();
    EventsNote->setText(QString("How the detectors erred at %1. ").arg(Decibels(result.Points[index].SnrDb)) +
                        ChooseAPoint);
    Tabs->setCurrentIndex(1);
    return true;
}

QString ErrorRateWindow::SaveTo(const QString& path) const {
    const SweepResult result = measurement_.Result();
    const QString kind = QFileInfo(path).suffix().toLower();
    const std::string file = path.toStdString();
    try {
        if (kind == "csv") {
            WriteFileAtomically(file, ResultCsv(result));
        } else if (kind == "json") {
            WriteFileAtomically(file, ResultJson(result));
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
    QFileDialog dialog(this, "Save the error rates");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (const char* filter : SaveFilters) filters << filter;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix("csv");
    dialog.selectFile("error-rates.csv");
    // A name typed without an ending takes the chosen kind's.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const qsizetype dot = filter.lastIndexOf("*.");
        dialog.setDefaultSuffix(filter.mid(dot + 2).chopped(1));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString problem = SaveTo(dialog.selectedFiles().front());
    if (!problem.isEmpty()) QMessageBox::warning(this, windowTitle(), problem);
}
