// The fixed picture around the trace: frame, scale, labels and prompt.
#pragma once

#include "raster/raster.h"

inline constexpr int FaceWidth = 600;
inline constexpr int FaceHeight = 400;

// Draws the face into a blank 600 x 400 bitmap.
void DrawScopeFace(RowTable face);
