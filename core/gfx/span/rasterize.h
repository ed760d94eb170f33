// The polygon rasterizers: they order a clipped polygon's vertices into a left and a right
// edge chain, hand each stretch between two vertex heights to an edge walker through
// gfxEdgeState, and finish the raster list the walkers wrote. polyRasterize walks every value
// on both edges; polyTriRasterize and polyLinearRasterize serve the linear path, on which
// only the left edge's values are walked. Also the coverage test of a polygon.
#pragma once

#include <cstdint>

#include "g_cover.h"
#include "p_raster.h"

// Rasterizers build the list from the polygon and return true; false when the polygon has no
// height (every vertex on one scanline, the list then untouched), after the warning that
// refuses a polygon taller than the list's pool or 1199 rows or of more than 12 vertices, and
// after a fatal assertion that returns.
bool polyTriRasterize(GFXPoly* poly, GFXRasterList* list); // exactly 3 vertices
bool polyLinearRasterize(GFXPoly* poly, GFXRasterList* list);
bool polyRasterize(GFXPoly* poly, GFXRasterList* list);

// True when some scanline of the polygon meets a free interval of the buffer.
bool polyCoverageTest(const GFXPoly* poly, GFXCoverageBuffer* buffer);

// The edge walkers' table index for poly flags: 1 shade, 2 texture, 4 perspective, 8 depth,
// 16 haze. A haze-only polygon (haze without shade, texture and perspective) is walked as a
// depth polygon: index 8.
int edgeWalkerIndex(std::int32_t flags);
