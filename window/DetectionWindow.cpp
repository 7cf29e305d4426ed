#include "window/DetectionWindow.h"

// Canvas coordinates: a value v lies at y = 191 - v, trace column c at
// x = 64 + c; the window spans trace columns 250 to 260 around the marker's
// column 255 (x = 319).
void DrawDetectionWindow(TCanvas* canvas, TColor colour, int r) {
    canvas->Pen.Style = psSolid;
    canvas->Pen.Color = colour;
    canvas->Rectangle(314, 142 - r, 325, 242 - r);
    canvas->MoveTo(314, 91 - r);
    canvas->LineTo(325, 91 - r);
    canvas->MoveTo(314, 291 - r);
    canvas->LineTo(325, 291 - r);
    canvas->Pen.Style = psDash;
    canvas->MoveTo(319, 91 - r);
    canvas->LineTo(319, 142 - r);
    canvas->MoveTo(319, 291 - r);
    canvas->LineTo(319, 242 - r);
}
