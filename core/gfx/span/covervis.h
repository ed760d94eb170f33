// Whether a stretch of a polygon meets the free intervals of a coverage buffer, scanline by
// scanline, as the rasterizers' edge state walks it.
#pragma once

#include "g_cover.h"

// Walks gfxEdgeState's scanlines currentY .. destY - 1 with rowHead the row of currentY: true
// as soon as a scanline's pixels ceil(leftX) .. ceil(rightX) - 1 meet a free interval. Else
// leaves leftX, rightX and currentY advanced to destY and returns false.
[[nodiscard]] bool coverageEdgeVisible(GFXCoverageInterval* const* rowHead);
