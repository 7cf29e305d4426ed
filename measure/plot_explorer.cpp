/*
 * Adds a movable view, a data cursor and picture export to a QCustomPlot from outside, through its
 * signals and an event filter. The plot does the zooming and dragging itself; the filter just
 * notes in moved_ that the view is no longer the drawn one. Code that redraws the plot calls
 * BeforeDraw before it touches the axes and AfterDraw once they are set, so that home_ takes the
 * new drawn ranges and a moved view is put back from view_.
 */
#include "measure/plot_explorer.h"

#include "results/plots/qt_plotter.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QToolTip>
#include <qcustomplot.h>

#include <cmath>
#include <exception>
#include <limits>

namespace {

// How near the pointer must come to a point for the cursor to name it.
constexpr double CursorPixels = 10;

// Every axis of every axis rect, in a fixed order.
std::vector<QCPAxis*> AxesOf(const QCustomPlot* plot) {
    // Ranges are saved and restored by position in this list, so both must walk the axes in the
    // same order.
    std::vector<QCPAxis*> axes;
    for (QCPAxisRect* rect : plot->axisRects()) {
        for (QCPAxis* axis : rect->axes()) axes.push_back(axis);
    }
    return axes;
}

}  // namespace

PlotExplorer::PlotExplorer(QCustomPlot* plot, QString title, QObject* parent)
    : QObject(parent), plot_(plot), title_(std::move(title)) {
    plot_->setInteractions(plot_->interactions() | QCP::iRangeDrag | QCP::iRangeZoom);
    // Without tracking, move events come only while a button is held, and the data cursor would
    // not follow a hovering pointer.
    plot_->setMouseTracking(true);
    plot_->setContextMenuPolicy(Qt::CustomContextMenu);
    plot_->installEventFilter(this);
    connect(plot_, &QCustomPlot::customContextMenuRequested, this, &PlotExplorer::ShowMenu);
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this] { ResetView(); });
    // Gives Reset view something to return to before the first redrawing.
    home_ = Ranges();
}

std::vector<PlotExplorer::Range> PlotExplorer::Ranges() const {
    std::vector<Range> ranges;
    for (const QCPAxis* axis : AxesOf(plot_)) ranges.push_back({axis->range().lower, axis->range().upper});
    return ranges;
}

// Sets the ranges without a replot, which is left to the caller.
void PlotExplorer::Apply(const std::vector<Range>& ranges) {
    const std::vector<QCPAxis*> axes = AxesOf(plot_);
    if (ranges.size() != axes.size()) return;  // redrawn into another layout
    for (std::size_t a = 0; a < axes.size(); ++a) axes[a]->setRange(ranges[a].Lower, ranges[a].Upper);
}

// An unmoved view is not saved, so the ranges of the new drawing stand.
void PlotExplorer::BeforeDraw() {
    if (moved_) view_ = Ranges();
}

void PlotExplorer::AfterDraw() {
    // Must come before Apply, which would otherwise leave the moved view as the one Reset brings
    // back.
    home_ = Ranges();
    if (moved_) Apply(view_);
}

void PlotExplorer::ResetView() {
    // Cleared first, so that the next redrawing does not bring the moved view back.
    moved_ = false;
    Apply(home_);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Only observes: the event goes on to the plot, which needs it for its own zoom and drag.
bool PlotExplorer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == plot_) {
        switch (event->type()) {
        case QEvent::Wheel: moved_ = true; break;
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() & Qt::LeftButton) {
                moved_ = true;
                QToolTip::hideText();
            } else if (describe_) {
                const QString text = DescribeAt(mouse->position());
                if (text.isEmpty()) {
                    QToolTip::hideText();
                } else {
                    QToolTip::showText(mouse->globalPosition().toPoint(), text, plot_);
                }
            }
            break;
        }
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Goes through every point of each visible graph, measuring in pixels so that the reach is the
// same at any zoom and on any axis scale.
QString PlotExplorer::DescribeAt(QPointF pixel) const {
    if (!describe_) return {};
    const QCPGraph* nearest = nullptr;
    int nearestIndex = -1;
    // Both the reach and the smallest distance so far: a point must come strictly nearer than this
    // to be taken.
    double best = CursorPixels;
    for (int g = 0; g < plot_->graphCount(); ++g) {
        const QCPGraph* graph = plot_->graph(g);
        if (!graph->visible()) continue;
        for (int i = 0; i < graph->dataCount(); ++i) {
            const QCPGraphData& d = *graph->data()->at(i);
            if (std::isnan(d.value)) continue;
            const QPointF at = graph->coordsToPixels(d.key, d.value);
            const double distance = std::hypot(at.x() - pixel.x(), at.y() - pixel.y());
            // The text is asked for only when a point is nearer. One without text is passed over,
            // so a named point further off can still be found.
            if (distance < best && !describe_(graph, i).isEmpty()) {
                best = distance;
                nearest = graph;
                nearestIndex = i;
            }
        }
    }
    return nearest ? describe_(nearest, nearestIndex) : QString();
}

// Returns an empty string on success. The suffix is compared in lower case, so "eye.PNG" passes,
// and a name without a suffix is refused.
QString PlotExplorer::SaveTo(const QString& path) const {
    const QString kind = QFileInfo(path).suffix().toLower();
    if (kind != "png" && kind != "svg" && kind != "pdf") return "The name must end in .png, .svg or .pdf.";
    try {
        SavePlot(*plot_, path.toStdString(), plot_->width(), plot_->height(), title_.toUtf8().constData());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

void PlotExplorer::Copy() const { QApplication::clipboard()->setImage(plot_->toPixmap().toImage()); }

void PlotExplorer::ShowMenu(const QPoint& at) {
    // On the stack, since exec returns only after the menu has closed.
    QMenu menu(plot_);
    menu.addAction("&Reset view", this, &PlotExplorer::ResetView)->setEnabled(moved_);
    menu.addSeparator();
    menu.addAction("&Copy picture", this, &PlotExplorer::Copy);
    menu.addAction("&Save picture...", this, &PlotExplorer::ChooseFileAndSave);
    menu.exec(plot_->mapToGlobal(at));
}

void PlotExplorer::ChooseFileAndSave() {
    QFileDialog dialog(plot_->window(), "Save the picture");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({"PNG picture (*.png)", "SVG picture (*.svg)", "PDF (*.pdf)"});
    dialog.setDefaultSuffix("png");
    // A title "Bit error rate" suggests "bit-error-rate.png".
    dialog.selectFile(title_.toLower().replace(' ', '-') + ".png");
    // Keeps the suffix added to a bare name in step with the chosen kind.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const qsizetype dot = filter.lastIndexOf("*.");
        // From "PNG picture (*.png)" the text after "*." is "png)", and dropping the last
        // character leaves "png".
        dialog.setDefaultSuffix(filter.mid(dot + 2).chopped(1));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString problem = SaveTo(dialog.selectedFiles().front());
    if (!problem.isEmpty()) QMessageBox::warning(plot_->window(), title_, problem);
}
