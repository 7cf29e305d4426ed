#include "results/plots/plot_style.h"

QColor DetectorColour(DetectorKind kind) {
    switch (kind) {
    case DetectorKind::SlidingWindow: return QColor(31, 119, 180);
    case DetectorKind::Threshold: return QColor(230, 120, 0);
    case DetectorKind::Viterbi: return QColor(40, 150, 40);
    case DetectorKind::Npml: return QColor(148, 60, 180);
    case DetectorKind::DdNpml: return QColor(200, 40, 60);
    }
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
