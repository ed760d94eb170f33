// The coverage and depth clippers: they cut a finished raster list to the pixels still free
// in a coverage buffer or nearer than a z buffer, record moved span ends in lx, rx and the
// raster flags, and split a span into further rasters taken from the top of the pool. A
// scaler (scale.h) then moves the start values of every raster whose left end moved.
//
// Callers must give a well-formed list (one chain from first, GFX_RASTER_NEWLINE between
// scanlines, unusedRasters counting the pool rasters that the chain does not use) and, for
// the depth clipper, a list that lies inside the z buffer.
#pragma once

#include "g_cover.h"
#include "g_zbuf.h"
#include "p_raster.h"

// Keeps only the pixels inside the buffer's free intervals.
void coverageClip(GFXRasterList* list, GFXCoverageBuffer* coverage);
// As coverageClip, and the kept pixels are no longer free.
void coverageClipConsume(GFXRasterList* list, GFXCoverageBuffer* coverage);
// Keeps only the pixels that pass the depth test and enters their depths; depth steps from
// each raster's sz (the polygon path), or from the header's sz (Linear: the linear walkers
// write no steps into the rasters).
void zBufferClip(GFXRasterList* list, GFXZBuffer* zBuffer);
void zBufferClipLinear(GFXRasterList* list, GFXZBuffer* zBuffer);
