// The window of Measure > Error rates: pr4ber's sweep for the channel the
// scope shows, run off the window's thread, with the curves and the table
// growing as the counts come in. It is a view on the engine: the settings
// are pr4ber's, the engine counts, and the plot, the table and the files are
// pr4ber's own, drawn and written by the same functions.
#pragma once

#include "channel/channel.h"
#include "measure/measurement.h"
#include "measure/reference.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class PlotExplorer;
class QCustomPlot;
class QLabel;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QTableWidget;
class QTabWidget;
class SweepForm;

class ErrorRateWindow : public QWidget {
    Q_OBJECT

public:
    // The least width at which its plot's legend and its table read whole.
    static constexpr int LeastWidth = 800;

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
    QPushButton* SaveEventsButton;
    QPushButton* CopyEventsButton;
    QPushButton* KeepButton;
    QPushButton* LoadReferenceButton;
    QPushButton* RemoveReferenceButton;  // its menu names each reference
    PlotExplorer* RatesExplorer;
    PlotExplorer* EventsExplorer;

    // Results measured since the last Save of the table or the JSON file.
    bool Unsaved() const { return unsaved_; }
    // Whether the window may go: where results would be lost, after asking
    // (Save, Discard or Cancel). A run still going is stopped on closing, as
    // ever; what it had finished is asked about once it ends.
    bool MayClose();
    // Where Save, chosen in that question, writes: a file dialog by default.
    std::function<QString()> AskSavePath;

    // References: the finished sweep kept on the plot, dimmed, while the
    // next ones run; a JSON file's sweep read as one (why it could not be,
    // or nothing); one removed.
    void KeepAsReference();
    QString LoadReference(const QString& path);
    void RemoveReference(std::size_t index);
    const std::vector<Reference>& References() const { return references_; }

    // The point whose events show, if one does.
    std::optional<std::size_t> EventsShown() const { return eventsShown_; }
    // Writes the events plot on show into `path` (.png, .svg or .pdf).
    QString SaveEventsTo(const QString& path) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Refresh();
    void Finish();
    void UpdateButtons();
    void FillTable(const SweepResult& shown, bool lastUnderWay);
    void ChooseFileAndSave();
    QString SaveDialogPath();
    void Remember() const;
    void Recall();
    void PointClicked(double snrDb);
    void ChooseFileAndSaveEvents();
    void DrawEvents();

    Measurement measurement_;
    QTimer refresh_;
    // What the plot and the table show, so that they are redrawn only when
    // the counts have moved.
    std::size_t shownPoints_ = 0;
    std::uint64_t shownBits_ = 0;
    // The point the events tab waits for, until it ends.
    std::optional<std::size_t> waitingFor_;
    std::optional<std::size_t> eventsShown_;
    std::uint64_t runningBits_ = 0;
    SweepResult shown_;  // what the plot shows, for its cursor
    mutable bool unsaved_ = false;  // Save clears it
    std::vector<Reference> references_;
    void ReferencesChanged();  // the bits of the point under way last shown
    bool eventsWide_ = false;  // drawn with its margins side by side
    int eventsSideBySide_ = 0;  // the width they need for it
    QScrollArea* eventsScroll_ = nullptr;
};
