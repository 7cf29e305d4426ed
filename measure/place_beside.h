// Where a window that opens from the scope goes: wholly on the scope's
// screen, beside the scope where there is room, never on top of another
// window of the Measure menu.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

// What the choice of a place depends on, every rectangle a frame's (the
// window manager's title bar and borders included).
struct PlaceRequest {
    QRect Screen;                // the scope's screen, less its panels
    QRect Scope;                 // the window the new one opens from
    QSize Preferred;             // the new window's frame, as it would like it
    QSize Least;                 // ... and the smallest that keeps every control usable
    std::vector<QRect> Others;   // the other windows of the Measure menu on show
};

// The frame's rectangle: to the right of the scope where the screen has room
// for the least width (narrowed to the room), else to its left, else over
// the scope at the screen's right or left edge; the size never more than the
// screen's. Of these places the first that overlaps no other window, else
// the one that overlaps them least, moved off any whose corner it would hide.
QRect ChoosePlace(const PlaceRequest& request);

// Moves and sizes `window` (not yet shown) where ChoosePlace puts it beside
// `anchor`, among the other windows that `anchor` has opened.
void PlaceBeside(QWidget* window, const QWidget* anchor);

// Shows a window that opens from `anchor`: where PlaceBeside puts it when it
// is not yet shown, and in front of the others.
void ShowBeside(QWidget* window, const QWidget* anchor);

// Shrinks and moves `window` back onto its screen where it has grown past it.
void KeepOnScreen(QWidget* window);
