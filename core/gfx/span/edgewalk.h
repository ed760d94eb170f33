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

// The two walkers both tables share: x alone (entry 0), and x with the scanline's haze in z
// (entry 16).
GFXRaster* edgeWalk(GFXRaster* raster);
GFXRaster* edgeWalkHaze(GFXRaster* raster);

// Replaces the header's float su and sv (1/65536 texel per pixel) by the same values rounded
// to int32 16.16, ties to even, 0x80000000 where they do not fit; for the affine linear path,
// once its walk is done.
void linearStepsToFixed(GFXRasterList* list);
