// The window of Measure > Error rates: pr4ber's sweep for the channel the
// scope shows, run off the window's thread, with the curves and the table
// growing as the counts come in. It is a view on the engine: the settings
// are pr4ber's, the engine counts, and the plot, the table and the files are
// pr4ber's own, drawn and written by the same functions.
#pragma once

#include "channel/channel.h"
#include "measure/measurement.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>

class QCustomPlot;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;
class SweepForm;

class ErrorRateWindow : public QWidget {
    Q_OBJECT

public:
    // The form starts with the fault the scope's Channel menu has chosen.
    explicit ErrorRateWindow(ChannelFault fault, QWidget* parent = nullptr);
    // Stops a run and waits for it.
    ~ErrorRateWindow() override;

    // Runs the sweep of the form's settings, if they are right and no run is going.
    void Start();
    // Asks the run to stop; what it finished stays.
    void Stop();
    // Writes what was measured into `path`, the kind by its ending: .csv,
    // .json, or a picture of the plot in .png, .svg or .pdf. Returns why it
    // could not, or nothing.
    QString SaveTo(const QString& path) const;
    // The table as tab-separated text, a line of column titles first: what
    // Copy puts on the clipboard.
    QString TableText() const;
    // Shows in the second tab how the detectors erred at point `index` of the
    // run (from 0, in the order run), pr4ber's --events-plot of it, as a
    // click on the point's marker or its row does; false when that point has
    // not ended (or never ran).
    bool ShowEvents(std::size_t index);

    const Measurement& Run() const { return measurement_; }

    // Parts.
    SweepForm* Form;
    QPushButton* RunButton;
    QPushButton* StopButton;
    QProgressBar* PointBar;
    QProgressBar* SweepBar;
    QLabel* Status;
    QTabWidget* Tabs;
    QCustomPlot* Plot;
    QTableWidget* Table;
    QPushButton* SaveButton;
    QPushButton* CopyButton;
    QLabel* EventsNote;
    QCustomPlot* EventsPlot;

private:
    void Refresh();
    void Finish();
    void UpdateButtons();
    void FillTable(const SweepResult& shown, bool lastUnderWay);
    void ChooseFileAndSave();
    void PointClicked(double snrDb);

    Measurement measurement_;
    QTimer refresh_;
    // What the plot and the table show, so that they are redrawn only when
    // the counts have moved.
    std::size_t shownPoints_ = 0;
    std::uint64_t shownBits_ = 0;
};
