// The raster scalers: after a coverage or depth clipper moved span ends, a scaler brings each
// raster of the list back into shape for its renderer. A raster whose left end moved gets its
// start values (shade s, texture u and v, perspective u, v and w, depth or haze z) stepped to
// the new first pixel lx, x = lx and cnt = rx - lx; one whose right end alone moved gets
// cnt = rx - lx; empty and untouched rasters stay as they are.
//
// Integer values step in wrapping 32-bit arithmetic; the perspective members step u, v, w as
// floats and round the shade and depth steps to the nearest integer. The polygon-path members
// take the steps from each raster, the Linear members from the list header (su, sv as 16.16
// integers on the affine path, floats on the perspective path).
//
// Callers must give a list whose moved rasters hold lx and rx, as the clippers leave them.
#pragma once

#include "p_raster.h"

void scalePlain(GFXRasterList* list);
void scaleShade(GFXRasterList* list);
void scaleTexture(GFXRasterList* list);
void scaleTextureShade(GFXRasterList* list);
void scalePersp(GFXRasterList* list);
void scalePerspShade(GFXRasterList* list);
void scaleHaze(GFXRasterList* list);
void scaleHazeShade(GFXRasterList* list);
void scaleHazeTexture(GFXRasterList* list);
void scaleHazeTextureShade(GFXRasterList* list);
void scaleHazePersp(GFXRasterList* list);
void scaleHazePerspShade(GFXRasterList* list);

void scaleLinearShade(GFXRasterList* list);
void scaleLinearTexture(GFXRasterList* list);
void scaleLinearTextureShade(GFXRasterList* list);
void scaleLinearPersp(GFXRasterList* list);
void scaleLinearPerspShade(GFXRasterList* list);
void scaleLinearHaze(GFXRasterList* list);
// The linear members with haze that no table index reaches.
void scaleLinearHazeShade(GFXRasterList* list);
void scaleLinearHazeTexture(GFXRasterList* list);
void scaleLinearHazeTextureShade(GFXRasterList* list);
