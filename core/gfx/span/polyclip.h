// Polygon clipping to the clip rectangle, and the per-pixel gradients of the linear path.
// Each clip stage cuts at one pair of edges, interpolates every attribute at the cuts and
// returns its own static polygon, valid until the stage runs again.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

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

// The same test of a polygon of three vertices, all six coordinates against the strips at
// once: the vertices' x, y pairs in two vectors, one branch where the loop takes one per bound.
inline bool triangleInsideStrips(const GFXPoly* input, const IntRect* clip)
{
#if defined(__x86_64__) || defined(__i386__)
    static_assert(sizeof(IntPoint2) == 8 && offsetof(IntPoint2, y) == 4,
                  "a point is x, y as two adjacent int32");
    const auto pair = [](const IntPoint2& p)
    { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p)); };
    const __m128i first = _mm_unpacklo_epi64(pair(*input->vertices[0]), pair(*input->vertices[1]));
    const __m128i last = pair(*input->vertices[2]);
    const __m128i third = _mm_unpacklo_epi64(last, last);
    const __m128i low = _mm_unpacklo_epi64(pair(clip->topLeft), pair(clip->topLeft));
    const __m128i high = _mm_unpacklo_epi64(pair(clip->bottomRight), pair(clip->bottomRight));
    // Inside: above the low bound and not above the high one, in every lane.
    const __m128i inside =
        _mm_and_si128(_mm_andnot_si128(_mm_cmpgt_epi32(first, high), _mm_cmpgt_epi32(first, low)),
                      _mm_andnot_si128(_mm_cmpgt_epi32(third, high), _mm_cmpgt_epi32(third, low)));
    return _mm_movemask_ps(_mm_castsi128_ps(inside)) == 0xF;
#else
    return polyInsideStrips(input, clip);
#endif
}

// The header's su, sv, sw, ss and sz from vertices 0, 1 and 2, for the attributes the
// polygon has; all zero when the three are collinear.
void computeGradients(const GFXPoly* poly, GFXRasterList* list);

// The x-gradient of one attribute over vertices 0, 1 and 2. The division is by 65536 / D:
// a power of two scales a rounded quotient or product exactly, so 65536 / D is 1 / D times
// 65536 to the bit, and the 16.16 gradients need no multiply of their own.
struct GFXGradientPlane
{
    long double dy1;
    long double dy2;
    long double reciprocal16; // 65536 / D: one division for every attribute

    long double numerator(long double a0, long double a1, long double a2) const
    {
        return (a2 - a0) * dy1 - (a1 - a0) * dy2;
    }
    // G(a) * 65536.
    long double gradient16(long double a0, long double a1, long double a2) const
    {
        return numerator(a0, a1, a2) * reciprocal16;
    }
    // G(a).
    long double gradient(long double a0, long double a1, long double a2) const
    {
        return numerator(a0, a1, a2) * (reciprocal16 / 65536.0L);
    }
};

// The plane of the polygon's first three vertices; false when they are collinear (D = 0).
[[gnu::always_inline]] inline bool gfxGradientPlane(const GFXPoly* poly, GFXGradientPlane& plane)
{
    const GFXVertex& p0 = *poly->vertices[0];
    const GFXVertex& p1 = *poly->vertices[1];
    const GFXVertex& p2 = *poly->vertices[2];
    const std::int64_t ix1 = std::int64_t{p1.x} - p0.x;
    const std::int64_t iy1 = std::int64_t{p1.y} - p0.y;
    const std::int64_t ix2 = std::int64_t{p2.x} - p0.x;
    const std::int64_t iy2 = std::int64_t{p2.y} - p0.y;
    long double d;
    // Edges shorter than 2048 pixels give products below 2^22 and D below 2^23, which the unit
    // forms exactly at any precision: the integers give the same D sooner.
    constexpr std::int64_t SHORT = 2048;
    if ((static_cast<std::uint64_t>(ix1 + SHORT) | static_cast<std::uint64_t>(iy1 + SHORT) |
         static_cast<std::uint64_t>(ix2 + SHORT) | static_cast<std::uint64_t>(iy2 + SHORT)) <
        2 * SHORT)
    {
        const std::int64_t id = ix2 * iy1 - ix1 * iy2;
        if (id == 0)
            return false;
        // The row differences from the integers, exact either way: two loads on the unit where
        // the vertices' rows take three loads and two subtractions.
        plane.dy1 = static_cast<long double>(iy1);
        plane.dy2 = static_cast<long double>(iy2);
        d = static_cast<long double>(id);
    }
    else
    {
        const long double dx1 = static_cast<long double>(p1.x) - p0.x;
        plane.dy1 = static_cast<long double>(p1.y) - p0.y;
        const long double dx2 = static_cast<long double>(p2.x) - p0.x;
        plane.dy2 = static_cast<long double>(p2.y) - p0.y;
        d = dx2 * plane.dy1 - dx1 * plane.dy2;
        // D is a difference of integer products, so it is 0 or at least 1 in magnitude.
        if (d == 0.0L)
            return false;
    }
    plane.reciprocal16 = 65536.0L / d;
    return true;
}

// The texture steps computeGradients leaves in the header of a textured triangle: su and sv,
// and sw of a perspective one; all three 0 (with ss and sz) when flat says it is collinear.
struct GFXTextureSteps
{
    float su;
    float sv;
    float sw;
    bool flat;
};

// The texture steps of a polygon whose first three vertices span plane.
[[gnu::always_inline]] inline GFXTextureSteps gfxTextureSteps(const GFXGradientPlane& plane,
                                                              const GFXPoly* poly, bool persp)
{
    const FloatPoint2& t0 = *poly->texCoords[0];
    const FloatPoint2& t1 = *poly->texCoords[1];
    const FloatPoint2& t2 = *poly->texCoords[2];
    GFXTextureSteps steps{static_cast<float>(plane.gradient16(t0.x, t1.x, t2.x)),
                          static_cast<float>(plane.gradient16(t0.y, t1.y, t2.y)), 0.0f, false};
    if (persp)
        steps.sw = static_cast<float>(
            plane.gradient(poly->vertices[0]->w, poly->vertices[1]->w, poly->vertices[2]->w));
    return steps;
}

[[gnu::always_inline]] inline GFXTextureSteps gfxTextureSteps(const GFXPoly* poly, bool persp)
{
    GFXGradientPlane plane;
    if (!gfxGradientPlane(poly, plane))
        return {0.0f, 0.0f, 0.0f, true};
    return gfxTextureSteps(plane, poly, persp);
}
