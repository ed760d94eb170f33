// Polygon clipping to the clip rectangle, and the per-pixel gradients of the linear path.
// Each clip stage cuts at one pair of edges, interpolates every attribute at the cuts and
// returns its own static polygon, valid until the stage runs again.
#pragma once

#include <cstdint>

#include "m_point.h"
#include "p_raster.h"

// The part of the polygon with clip.x0 <= x <= clip.x1 + 1 (y for clipPolyY), one past the
// right and bottom edges, as spans end one past their last pixel. Kept vertices pass by
// pointer; cut points are new records of the stage. 0 vertices when nothing is left, or
// after the warning for more than the stage's 16 vertices.
GFXPoly* clipPolyX(const GFXPoly* input, const IntRect* clip);
GFXPoly* clipPolyY(const GFXPoly* input, const IntRect* clip);

// For a polygon whose every vertex lies strictly inside both strips (clip.x0 < x <= clip.x1,
// clip.y0 < y <= clip.y1), where neither stage cuts: the y stage's polygon as the two stages
// would leave it, without running them. Null otherwise.
GFXPoly* clipPolyInside(const GFXPoly* input, const IntRect* clip);

// Whether every vertex lies strictly inside both strips, the test of clipPolyInside.
inline bool polyInsideStrips(const GFXPoly* input, const IntRect* clip)
{
    const std::int32_t x0 = clip->topLeft.x, x1 = clip->bottomRight.x;
    const std::int32_t y0 = clip->topLeft.y, y1 = clip->bottomRight.y;
    for (std::int32_t i = 0; i < input->vertexCount; ++i)
    {
        const GFXVertex& v = *input->vertices[i];
        if (!(v.x > x0 && v.x <= x1 && v.y > y0 && v.y <= y1))
            return false;
    }
    return true;
}

// The header's su, sv, sw, ss and sz from vertices 0, 1 and 2, for the attributes the
// polygon has; all zero when the three are collinear.
void computeGradients(const GFXPoly* poly, GFXRasterList* list);
