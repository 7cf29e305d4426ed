// The detection window drawn over the trace on the display's canvas.
#pragma once

#include "platform/Graphics.h"

// Draws the window of centre r (display units) with the canvas's pen: its two
// edges at r + 100 and r - 100, the band r - 50 to r + 49 in which a sample
// decides 0, and dashed lines joining them over the marker's column. The
// canvas's brush must be clear.
void DrawDetectionWindow(TCanvas* canvas, TColor colour, int r);
