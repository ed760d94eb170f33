// The edge walkers' tables: the rasterizers pick a walker by the polygon's attributes and
// hand it each stretch of the polygon through gfxEdgeState. Tests replace entries.
#pragma once

#include <array>

#include "p_raster.h"

// Walks gfxEdgeState's scanlines currentY .. destY - 1 into one raster each, starting at
// raster; returns the next free raster.
using GFXEdgeWalker = GFXRaster* (*)(GFXRaster* raster);

// Index: 1 shade, 2 texture, 4 perspective, 8 depth, 16 haze.
constexpr int GFX_EDGE_WALKERS = 24;
using GFXEdgeWalkerTable = std::array<GFXEdgeWalker, GFX_EDGE_WALKERS>;

extern GFXEdgeWalkerTable edgeWalkerTable;       // every attribute walked on both edges
extern GFXEdgeWalkerTable linearEdgeWalkerTable; // the linear path: the left edge only
