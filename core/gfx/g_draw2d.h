// The 2D drawing entries of the function table (slots 1-9): points, lines, ellipse outlines
// and filled ellipses, rectangle outlines and filled rectangles, and bitmaps whole, in part,
// flipped and stretched. Each clips against the clip rectangle within the surface (with
// GFX_SURF_CLIP), records what it touches in the surface's lastRect and hands the pixels to
// the span copiers, raster builders and solid renderers. The installed entries draw directly;
// the "_ec" entries go through the raster list so that their spans can be clipped against the
// surface's coverage buffer (with GFX_SURF_COVERAGE).
//
// The surface must be locked. A primitive that a surface without GFX_SURF_CLIP would have to
// clip, or that needs more rasters than the raster list holds, is refused with a warning.
// Translucent drawing on a GFX_SURF_WRITEONLY surface is a fatal assertion and draws nothing.
#pragma once

#include "m_point.h"

class GFXSurface;
class GFXBitmap;

// Flip of slots 7 and 8; bits above the two are ignored.
constexpr int GFX_FLIP_NONE = 0;
constexpr int GFX_FLIP_X = 1; // mirrored left-right
constexpr int GFX_FLIP_Y = 2; // mirrored top-bottom
constexpr int GFX_FLIP_XY = 3;
// Mirror bits of slot 9.
constexpr int GFX_MIRROR_NONE = 0;
constexpr int GFX_MIRROR_X = 1;
constexpr int GFX_MIRROR_Y = 2;

// Slot 1: one pixel; lastRect is not changed.
void GFXDrawPoint2d(GFXSurface* surface, const IntPoint2* at, int color);
void GFXDrawPoint2d_ec(GFXSurface* surface, const IntPoint2* at, int color);
// Slot 2: lastRect becomes the bounds of the clipped end points. Translucent while the
// surface palette's currentTransLevel is not 0.
void GFXDrawLine2d(GFXSurface* surface, const IntPoint2* from, const IntPoint2* to, int color);
void GFXDrawLine2d_ec(GFXSurface* surface, const IntPoint2* from, const IntPoint2* to, int color);
// Slots 3 and 4: the ellipse filling the inclusive bounds, outlined (always plain colour) or
// filled (translucent as lines are).
void GFXDrawCircle2d(GFXSurface* surface, const IntRect* bounds, int color);
void GFXDrawCircle2d_ec(GFXSurface* surface, const IntRect* bounds, int color);
void GFXDrawCircle2d_f(GFXSurface* surface, const IntRect* bounds, int color);
void GFXDrawCircle2d_f_ec(GFXSurface* surface, const IntRect* bounds, int color);
// Slot 5: four lines (top, right, left, bottom), so lastRect ends as the last edge drawn; a
// rectangle one row high or one column wide is one line.
void GFXDrawRect2d(GFXSurface* surface, const IntRect* rect, int color);
void GFXDrawRect2d_ec(GFXSurface* surface, const IntRect* rect, int color);
// Slot 6: the filled rectangle; lastRect becomes the part drawn.
void GFXDrawRect2d_f(GFXSurface* surface, const IntRect* rect, int color);
void GFXDrawRect2d_f_ec(GFXSurface* surface, const IntRect* rect, int color);
// Slot 7: the whole bitmap through slot 8 of the same table.
void GFXDrawBitmap2d(GFXSurface* surface, const GFXBitmap* bitmap, const IntPoint2* at, int flip);
void GFXDrawBitmap2d_ec(GFXSurface* surface, const GFXBitmap* bitmap, const IntPoint2* at,
                        int flip);
// Slot 8: subRect of the bitmap (clipped to it) with its top-left corner at at; the flip
// mirrors the whole bitmap before the rectangle is taken from it.
void GFXDrawBitmap2d_rf(GFXSurface* surface, const GFXBitmap* bitmap, const IntRect* subRect,
                        const IntPoint2* at, int flip);
void GFXDrawBitmap2d_rf_ec(GFXSurface* surface, const GFXBitmap* bitmap, const IntRect* subRect,
                           const IntPoint2* at, int flip);
// Slot 9: the whole bitmap stretched to size (nothing for a size of 0 or less), mirrored.
void GFXDrawBitmap2d_sf(GFXSurface* surface, const GFXBitmap* bitmap, const IntPoint2* at,
                        const IntPoint2* size, int mirror);
void GFXDrawBitmap2d_sf_ec(GFXSurface* surface, const GFXBitmap* bitmap, const IntPoint2* at,
                           const IntPoint2* size, int mirror);
