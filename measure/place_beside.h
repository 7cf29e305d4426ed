// Where a window that opens from the scope goes: beside it, on its screen.
#pragma once

class QWidget;

// Moves `window` next to `anchor`: to its right where the screen has room for
// it (narrowing it, down to its least width, to fit), else to its left, else
// as far to the right as the screen allows; its top level with the anchor's
// where it fits.
void PlaceBeside(QWidget* window, const QWidget* anchor);

// Shows a window that opens from `anchor`: where PlaceBeside puts it when it
// is not yet shown, and in front of the others.
void ShowBeside(QWidget* window, const QWidget* anchor);
