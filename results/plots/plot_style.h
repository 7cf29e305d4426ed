// The look that every plot of the detectors shares, in files and in windows:
// each detector's colour, of its curve, markers and error bars, the shape
// of its markers, the title above the axes and the legend below them. Qt and QCustomPlot only, so that a window can draw in it
// without the rest of pr4ber.
#pragma once

#include "ber/detectors/detectors.h"

#include <QColor>
#include <QString>
#include <qcustomplot.h>

#include <string>

QColor DetectorColour(DetectorKind kind);
QCPScatterStyle::ScatterShape DetectorMarker(DetectorKind kind);

// A title in a new row above the plot, in bold and a fifth larger than the
// labels; returned so that a plot drawn again can change its text.
QCPTextElement* AddTitle(QCustomPlot& plot, const QString& title);

// The legend out of the axes into the plot's row `row`, `perRow` entries to
// a line, filled a column at a time: inside the axes, a legend of many
// curves hides some of them.
void PutLegendBelow(QCustomPlot& plot, int row, int perRow);

// The plot as a PNG file of width x height pixels, or a runtime_error that
// names the file.
void SavePlotPng(QCustomPlot& plot, const std::string& path, int width = 800, int height = 600);
