/*
 * Gives plots a shared look and places their title and legend. Colour and marker both depend on
 * the detector kind alone, so a detector looks the same wherever these are used. The layout
 * helpers change the plot's grid in place, so row numbers depend on call order.
 */
#include "results/plots/plot_style.h"

#include <stdexcept>

QColor DetectorColour(DetectorKind kind) {
    switch (kind) {
    case DetectorKind::SlidingWindow: return QColor(31, 119, 180);
    case DetectorKind::Threshold: return QColor(230, 120, 0);
    case DetectorKind::Viterbi: return QColor(40, 150, 40);
    case DetectorKind::Npml: return QColor(148, 60, 180);
    case DetectorKind::DdNpml: return QColor(200, 40, 60);
    }
    // Reached only by a value outside the cases above.
    return Qt::black;
}

QCPScatterStyle::ScatterShape DetectorMarker(DetectorKind kind) {
    switch (kind) {
    case DetectorKind::SlidingWindow: return QCPScatterStyle::ssDisc;
    case DetectorKind::Threshold: return QCPScatterStyle::ssSquare;
    case DetectorKind::Viterbi: return QCPScatterStyle::ssTriangle;
    case DetectorKind::Npml: return QCPScatterStyle::ssDiamond;
    case DetectorKind::DdNpml: return QCPScatterStyle::ssTriangleInverted;
    }
    return QCPScatterStyle::ssDisc;
}

QCPTextElement* AddTitle(QCustomPlot& plot, const QString& title) {
    // Existing rows move down one, so a row index taken before this call is then one too small.
    plot.plotLayout()->insertRow(0);
    QFont font = plot.font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    auto* element = new QCPTextElement(&plot, title, font);
    plot.plotLayout()->addElement(0, 0, element);
    return element;
}

void PutLegendBelow(QCustomPlot& plot, int row, int perRow) {
    // The legend starts inside the axis rect and must leave that layout before joining the outer
    // grid.
    plot.axisRect()->insetLayout()->take(plot.legend);
    plot.axisRect()->insetLayout()->simplify();
    plot.legend->setWrap(perRow);
    // Fills across, so seven entries with perRow 3 make rows of 3, 3 and 1; true also rearranges
    // entries already there.
    plot.legend->setFillOrder(QCPLegend::foColumnsFirst, true);
    plot.legend->setBorderPen(Qt::NoPen);
    plot.plotLayout()->addElement(row, 0, plot.legend);
    // A tiny stretch keeps the row near its minimum height, leaving the rest to the plot.
    plot.plotLayout()->setRowStretchFactor(row, 0.001);
}

void SavePlotPng(QCustomPlot& plot, const std::string& path, int width, int height) {
    if (!plot.savePng(QString::fromStdString(path), width, height)) {
        throw std::runtime_error("cannot draw the plot into " + path);
    }
}
