// The look that every plot of the detectors shares, in files and in windows:
// each detector's colour, of its curve, markers and error bars, and the shape
// of its markers. Qt and QCustomPlot only, so that a window can draw in it
// without the rest of pr4ber.
#pragma once

#include "ber/detectors/detectors.h"

#include <QColor>
#include <qcustomplot.h>

QColor DetectorColour(DetectorKind kind);
QCPScatterStyle::ScatterShape DetectorMarker(DetectorKind kind);
