// What a plot in a Measure window lets people do, as a scope's or a BER
// tool's display does: the wheel zooms about the pointer and a drag pans; a
// double click, or Reset view in its menu, brings back the view as drawn; a
// pointer near a point of a curve shows what the point is (the data cursor);
// and its menu copies the picture on show or saves it as PNG, SVG or PDF.
// A view that was zoomed or panned survives the window's redrawing.
#pragma once

#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>
#include <vector>

class QCPGraph;
class QCustomPlot;

class PlotExplorer : public QObject {
    Q_OBJECT

public:
    // The text of a curve's point, or empty for a curve without points to name.
    using Describe = std::function<QString(const QCPGraph* graph, int index)>;

    PlotExplorer(QCustomPlot* plot, QString title, QObject* parent = nullptr);

    void SetDescribe(Describe describe) { describe_ = std::move(describe); }

    // Around a redrawing: the drawn view becomes the one Reset brings back,
    // and a view the person moved is kept.
    void BeforeDraw();
    void AfterDraw();
    // Whether the view has been zoomed or panned since it was last reset.
    bool Moved() const { return moved_; }
    void ResetView();

    // The text of the curve point nearest to `pixel`, within a few pixels;
    // empty where there is none. What the pointer shows there.
    QString DescribeAt(QPointF pixel) const;

    // The picture on show into `path` (.png, .svg or .pdf), at the plot's
    // size; why it could not, or nothing.
    QString SaveTo(const QString& path) const;
    void Copy() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Range {
        double Lower, Upper;
    };
    std::vector<Range> Ranges() const;
    void Apply(const std::vector<Range>& ranges);
    void ShowMenu(const QPoint& at);
    void ChooseFileAndSave();

    QCustomPlot* plot_;
    QString title_;
    Describe describe_;
    bool moved_ = false;
    std::vector<Range> home_, view_;
};
