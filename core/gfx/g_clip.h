// Clip and containment helpers of the 2D primitives: point and rectangle containment,
// rectangle intersection and union, the clip of a line's end points, of a bitmap copy (the
// source moved alongside the destination, one for one or in proportion) and of an ellipse's
// raster list. Rectangles are inclusive at both corners; each helper changes exactly the
// arguments it takes by non-const pointer.
#pragma once

#include <cstdint>

#include "m_point.h"

struct GFXPoly;
struct GFXRasterList;

// True when p lies inside r, edges included.
[[nodiscard]] bool pointInRect(const IntPoint2* p, const IntRect* r);
// True when both corners of a lie inside b.
[[nodiscard]] bool rectInRect(const IntRect* a, const IntRect* b);
// True when every vertex (x, y) of the polygon lies inside r.
[[nodiscard]] bool polyInRect(const GFXPoly* poly, const IntRect* r);
// a becomes the intersection of a and b; true when it holds at least one pixel.
[[nodiscard]] bool intersectRect(IntRect* a, const IntRect* b);
// out becomes the smallest rectangle holding a and b.
void unionRect(const IntRect* a, const IntRect* b, IntRect* out);

// Moves the end points of the segment a-b onto clip, each point keeping its own end; false
// (points untouched) when the segment has nothing inside clip.
[[nodiscard]] bool clipLine(IntPoint2* a, IntPoint2* b, const IntRect* clip);

// Clips an ellipse's raster list (the first raster of scanline topY + k lies k rasters after
// first in the pool) to clip: rasters are marked, the chain cut below clip, and first, topY and
// height moved to the kept scanlines, whose rows go to out.y0 and out.y1. True when nothing is
// left to draw.
[[nodiscard]] bool clipRasterList(GFXRasterList* list, const IntRect* clip, IntRect* out);

// Moves each edge of dst beyond clip onto clip and the same edge of src by as many pixels;
// true when src is not empty.
[[nodiscard]] bool clipBitmapRect(IntRect* src, IntRect* dst, const IntRect* clip);
// Clips a to b moving c alongside, then c to d moving a alongside; true when a is not empty.
[[nodiscard]] bool clipBitmapRects(IntRect* a, const IntRect* b, IntRect* c, const IntRect* d);

// Mirror bits of clipScaledBitmapRect.
constexpr std::int32_t GFX_CLIP_MIRROR_X = 0x1;
constexpr std::int32_t GFX_CLIP_MIRROR_Y = 0x2;

// Clips the destination of a stretched copy to clip, moving src in proportion. offX and offY
// (set to 0 by the caller) receive the destination pixels clipped at the edge where the copy
// starts: positive at the left or top of an axis drawn forward, negative at the right or
// bottom of a mirrored one. False, everything untouched, when src or dst is empty on entry;
// otherwise true when both stay non-empty.
[[nodiscard]] bool clipScaledBitmapRect(IntRect* src, IntRect* dst, const IntRect* clip,
                                        std::int32_t* offX, std::int32_t* offY,
                                        std::int32_t mirror);
// a against b moving c, then c against d moving a; near edges move in proportion, far edges
// one for one. False, everything untouched, when a or c is empty on entry; otherwise true when
// both stay non-empty.
[[nodiscard]] bool clipScaledBitmapRectAlt(IntRect* a, const IntRect* b, IntRect* c,
                                           const IntRect* d, std::int32_t* offX,
                                           std::int32_t* offY);
