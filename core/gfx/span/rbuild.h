// The raster builders of the 2D primitives: one raster per bitmap or rectangle row, the filled
// ellipse, the ellipse outline and the line, each written as a chain from a given raster on,
// and the clip of an existing chain to an ellipse. They write no list header; the entry sets
// topY, height and first. Callers check first that the pool holds the rasters a builder
// writes (the *RasterCount functions) and refuse the primitive otherwise.
#pragma once

#include <cstdint>

#include "m_point.h"
#include "p_raster.h"

// Rasters each builder writes: rows of the bounds for a filled ellipse, twice that for an
// outline, one per row of a line; 0 for empty bounds.
[[nodiscard]] std::int32_t ellipseRasterCount(const IntRect* bounds);
[[nodiscard]] std::int32_t ellipseOutlineRasterCount(const IntRect* bounds);
[[nodiscard]] std::int32_t lineRasterCount(const IntPoint2* from, const IntPoint2* to);

// From the list's pool, one raster per row: x, cnt and u as given, v + i * vStep on row i.
// Writes nothing when rows is 0 or less or more than the pool holds.
void buildBitmapRasters(GFXRasterList* list, std::int32_t rows, std::int32_t x, std::int32_t cnt,
                        std::int32_t u, std::int32_t v, std::int32_t vStep);
// From first on, one raster per row, each with x and cnt; nothing when rows is 0 or less.
void buildRectRasters(GFXRaster* first, std::int32_t rows, std::int32_t x, std::int32_t cnt);

// The filled ellipse in the inclusive bounds: one raster per row, every span inside the
// bounds; rows without pixels get GFX_RASTER_EMPTY.
void buildEllipseRasters(GFXRaster* first, const IntRect* bounds);
// The ellipse's outline: a left piece per row from first on and a right piece per row after
// them, chained left, right, next left; every piece inside the bounds.
void buildEllipseOutlineRasters(GFXRaster* first, const IntRect* bounds);
// The line from one end point to the other: one run per row, runs abutting, both end points
// inside the first and last runs.
void buildLineRasters(GFXRaster* first, const IntPoint2* from, const IntPoint2* to);

// Intersects the chain of one raster per row of the bounds, from first on, with the filled
// ellipse of the bounds, marking the clipped ends as the coverage clippers do.
void clipRastersToEllipse(GFXRaster* first, const IntRect* bounds);
