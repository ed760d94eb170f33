// Polygon drawing: the dispatcher GFXDrawPoly, the poly entries of the function tables and
// the outline path.
#include "p_draw.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "assertlog.h"
#include "edgewalk.h"
#include "fpround.h"
#include "g_bitmap.h"
#include "g_functab.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "m_int32.h"
#include "polyclip.h"
#include "rasterize.h"

// ---- GFXDrawPoly ----

namespace
{

constexpr int MIN_VERTICES = 3;
// The clippers add at most two vertices per stage and the rasterizers hold 12 records.
constexpr int MAX_VERTICES = 8;
constexpr std::int32_t HAZE_LOW = 0x2000;      // 0.125
constexpr std::int32_t HAZE_TOP_PART = 0xD000; // 0.8125 into the last haze level
constexpr int TEXTURE_SIDE = 256;

constexpr std::int32_t NEEDS_PALETTE =
    GFX_POLY_SHADE | GFX_POLY_CONSTSHADE | GFX_POLY_HAZE | GFX_POLY_TRANSLUCENT;

// The private copy that an unclipped surface draws from.
GFXPoly sfPolyCopy;

// The indices of one draw: scaler f and renderer e.
struct Dispatch
{
    int f;
    int e;
};

// A texture the renderers can read: 256 x 256 bytes, row after row.
bool textureAccepted(const GFXBitmap* t)
{
    return t && t->bits && t->width == TEXTURE_SIDE && t->height == TEXTURE_SIDE &&
           t->stride == TEXTURE_SIDE;
}

// Checks of the caller's record that the later stages rely on; false after the warning or
// fatal assertion that refuses it.
bool polygonAccepted(const GFXSurface* surface, const GFXPoly* poly)
{
    if (poly->vertexCount < MIN_VERTICES || poly->vertexCount > MAX_VERTICES)
    {
        AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                       formatMessage("GFXDrawPoly: a polygon has 3 to 8 vertices, not %d.",
                                     poly->vertexCount));
        return false;
    }
    if ((poly->flags & NEEDS_PALETTE) && !surface->getPalette())
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXDrawPoly: shaded, hazed and translucent polys need a surface palette.");
        return false;
    }
    if (poly->flags & GFX_POLY_TEXTURE)
    {
        if (!textureAccepted(poly->texture))
        {
            AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                           "GFXDrawPoly: the texture must be 256 x 256 with a stride of 256.");
            return false;
        }
    }
    return true;
}

// Keeps every haze inside the shade map's haze blocks, in the caller's array.
void clampHazes(GFXPoly* poly, const GFXPalette* pal)
{
    const std::int64_t top = std::int64_t{pal->getHazeMax()} * 0x10000 + HAZE_TOP_PART;
    const std::int32_t high = top > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(top);
    for (std::int32_t i = 0; i < poly->vertexCount; ++i)
    {
        if (poly->hazes[i] < HAZE_LOW)
            poly->hazes[i] = HAZE_LOW;
        else if (poly->hazes[i] > high)
            poly->hazes[i] = high;
    }
}

// The polygon cut to the clip rectangle, or the private copy on a surface that does not
// clip; null when a clip stage is missing. A polygon that lies inside the rectangle, as most
// do, is cut nowhere: it skips the two stages.
GFXPoly* clipPolygon(GFXSurface* surface, const GFXPoly* poly, bool insideTried)
{
    if (!(surface->getFlags() & GFX_SURF_CLIP))
    {
        sfPolyCopy = *poly;
        return &sfPolyCopy;
    }
    if (!gfxPolyStages.clipPolyX || !gfxPolyStages.clipPolyY)
        return nullptr;
    const IntRect* clip = surface->getClipRect();
    if (gfxPolyStages.clipPolyInside && !insideTried)
        if (GFXPoly* inside = gfxPolyStages.clipPolyInside(poly, clip))
            return inside;
    return gfxPolyStages.clipPolyY(gfxPolyStages.clipPolyX(poly, clip), clip);
}

// Whether the clip rectangle lies on the surface.
bool clipRectOnSurface(GFXSurface* surface)
{
    const IntRect* c = surface->getClipRect();
    return c->topLeft.x >= 0 && c->topLeft.y >= 0 && c->bottomRight.x < surface->getWidth() &&
           c->bottomRight.y < surface->getHeight();
}

// Whether the list is known to lie on the surface without walking it: the library's own clip
// stages and rasterizers keep every span inside a clip rectangle, here one on the surface.
// Stages put in their place (tests do) promise nothing, and neither does an unclipped draw.
bool clippedOnSurface(GFXSurface* surface)
{
    const GFXPolyStages& s = gfxPolyStages;
    if (!(surface->getFlags() & GFX_SURF_CLIP) || s.clipPolyX != clipPolyX ||
        s.clipPolyY != clipPolyY || (s.clipPolyInside && s.clipPolyInside != clipPolyInside) ||
        s.polyTriRasterize != polyTriRasterize || s.polyLinearRasterize != polyLinearRasterize ||
        s.polyRasterize != polyRasterize)
        return false;
    return clipRectOnSurface(surface);
}

// A buffer flag is set only while its buffer is attached (GFXSurface), so the flags decide.
GFXCoverageBuffer* coverageOf(const GFXSurface* surface)
{
    return (surface->getFlags() & GFX_SURF_COVERAGE) ? surface->getCoverageBuffer() : nullptr;
}

GFXZBuffer* zBufferOf(const GFXSurface* surface)
{
    return (surface->getFlags() & GFX_SURF_ZBUFFER) ? surface->getZBuffer() : nullptr;
}

// shadeMap of the list for a shaded, constant-shade or hazed polygon; false when the
// palette has no shade map (its own fatal assertion).
bool setShadeRows(GFXRasterList* list, GFXPoly* clipped, const GFXPoly* poly, const GFXPalette* pal)
{
    std::int32_t shade;
    if (poly->flags & GFX_POLY_SHADE)
    {
        scaleShades(clipped, pal->getShadeMax());
        shade = 0;
    }
    else if (poly->flags & GFX_POLY_CONSTSHADE)
        shade = poly->shades[0];
    else if (poly->flags & GFX_POLY_HAZE)
        shade = 0;
    else
        return true;
    list->shadeMap = pal->getShadeMap(shade);
    if (!list->shadeMap)
        return false;
    // The renderers bound their lookups by the rows left below the selected one; a selection
    // outside the map (a haze level past its levels, a constant shade past 0 to 1) is held at
    // the map's nearest row.
    const std::int64_t total = (std::int64_t{pal->getHazeMax()} + 1) << pal->shadeShift;
    const std::int64_t at = std::clamp<std::int64_t>(
        (static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(list->shadeMap)) -
         static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(pal->shadeMap))) /
            256,
        0, total - 1);
    list->shadeMap = pal->shadeMap + at * 256;
    list->shadeRows = static_cast<std::int32_t>(total - at);
    return true;
}

// transTable of the list; false after the fatal assertion of a write-only surface or of a
// level the palette has no table for.
bool setTranslucency(GFXRasterList* list, const GFXSurface* surface, const GFXPoly* poly,
                     const GFXPalette* pal)
{
    if (surface->getFlags() & GFX_SURF_WRITEONLY)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXDrawPoly*: Cannot draw translucent polys to a writeonly surface.");
        return false;
    }
    list->transTable = pal->getTransTblAddr(poly->transLevel);
    return list->transTable != nullptr;
}

// Builds the list by the path the polygon takes and moves d to that path's indices; false
// when no list was built (or a stage is missing).
bool rasterize(GFXRasterList* list, GFXPoly* clipped, const GFXPoly* poly, bool zflag, int shadeMax,
               Dispatch& d)
{
    const std::int32_t flags = poly->flags;
    const std::int32_t n = poly->vertexCount;
    if ((n != 3 && (d.f != 0 || zflag)) || d.f == GFX_HAZE_SCALER)
        return gfxPolyStages.polyRasterize && gfxPolyStages.polyRasterize(clipped, list);

    // The linear path: the steps are the unclipped polygon's, once for the whole polygon.
    if (d.f != 0 || (flags & GFX_POLY_ZBUFFER))
    {
        if (!gfxPolyStages.computeGradients)
            return false;
        gfxPolyStages.computeGradients(poly, list);
    }
    gfxEdgeState.polySU = list->suFloat();
    gfxEdgeState.polySV = list->svFloat();
    gfxEdgeState.polySW = list->swFloat();
    list->ss = wrapMul32(list->ss, shadeMax);
    const auto rasterizer = clipped->vertexCount == 3 ? gfxPolyStages.polyTriRasterize
                                                      : gfxPolyStages.polyLinearRasterize;
    if (!rasterizer || !rasterizer(clipped, list))
        return false;
    if ((flags & GFX_POLY_TEXTURE) && !(flags & GFX_POLY_PERSPECTIVE))
    {
        if (!gfxPolyStages.linearStepsToFixed)
            return false;
        gfxPolyStages.linearStepsToFixed(list);
    }
    d.f += GFX_LINEAR_SCALER;
    d.e += GFX_LINEAR_RENDERER;
    return true;
}

// True when every raster lies on the surface.
bool listOnSurface(const GFXSurface* surface, const GFXRasterList* list)
{
    const IntRect extent(0, 0, surface->getWidth() - 1, surface->getHeight() - 1);
    return rasterListInRect(list, &extent);
}

// Coverage and depth clipping, then the scaler when either ran; false when a clipper is
// missing or after the fatal assertion of a missing scaler.
bool clipRasters(GFXRasterList* list, const GFXSurface* surface, const GFXPoly* poly,
                 GFXCoverageBuffer* coverage, GFXZBuffer* zBuffer, const Dispatch& d)
{
    bool clipped = false;
    if (coverage)
    {
        const auto clip = (poly->flags & GFX_POLY_COVERAGECONSUME)
                              ? gfxPolyStages.coverageClipConsume
                              : gfxPolyStages.coverageClip;
        if (!clip)
            return false;
        clip(list, coverage);
        clipped = true;
    }
    // The depth clipper writes the entries of the list's pixels, and the z buffer has the
    // surface's size: a list off the surface is left whole for the validation to refuse.
    if (zBuffer && listOnSurface(surface, list))
    {
        // The linear walkers write no depth steps into the rasters: the header has them.
        const auto clip =
            d.f >= GFX_LINEAR_SCALER ? gfxPolyStages.zBufferClipLinear : gfxPolyStages.zBufferClip;
        if (!clip)
            return false;
        clip(list, zBuffer);
        clipped = true;
    }
    if (!clipped)
        return true;
    const GFXScaler scaler =
        d.f >= 0 && d.f < GFX_SCALER_ENTRIES ? scalerTable[static_cast<std::size_t>(d.f)] : nullptr;
    if (!scaler)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "Invalid flags - no scaler present.");
        return false;
    }
    scaler(list);
    return true;
}

// The list must lie on the surface and, for a haze-only polygon, keep its haze inside the
// shade map. A list that fails is dumped to "raster.log" and not drawn: its renderer would
// write outside the surface or read before the shade map.
bool listAccepted(const GFXSurface* surface, const GFXRasterList* list, const GFXPoly* poly,
                  const GFXPoly* clipped, const Dispatch& d, bool onSurface)
{
    if ((onSurface || listOnSurface(surface, list)) &&
        (d.f != GFX_HAZE_SCALER || rasterListHazeValid(list, 0)))
        return true;
    AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                   "GFXDrawPoly: invalid raster list - see raster.log.");
    openRasterLog("raster.log");
    writeRasterLog("input poly: \n");
    poly->dump();
    writeRasterLog("post-clipped poly: \n");
    clipped->dump();
    writeRasterLog("raster list: \n");
    list->dump();
    closeRasterLog();
    return false;
}

// The flags of a textured triangle that the common path draws: no palette, coverage, depth
// or outline, so that none of their steps runs.
constexpr std::int32_t PLAIN_TEXTURE_FLAGS =
    GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE | GFX_POLY_TRANSPARENT;

// A textured triangle inside the clip rectangle of a surface without a coverage buffer, drawn
// by the library's own stages: the general path's steps for it, in its order, with the tests
// that cannot fail left out. False when the triangle is not such a one and nothing was done;
// insideTried then says whether it was found not to lie inside the clip rectangle.
bool drawPlainTriangle(GFXSurface* surface, GFXPoly* poly, bool& insideTried)
{
    const std::int32_t flags = poly->flags;
    const GFXPolyStages& st = gfxPolyStages;
    const bool affine = !(flags & GFX_POLY_PERSPECTIVE);
    if ((flags & ~PLAIN_TEXTURE_FLAGS) != 0 || !(flags & GFX_POLY_TEXTURE) ||
        poly->vertexCount != 3 ||
        (surface->getFlags() & (GFX_SURF_CLIP | GFX_SURF_COVERAGE)) != GFX_SURF_CLIP ||
        !textureAccepted(poly->texture) || st.clipPolyInside != clipPolyInside ||
        st.computeGradients != computeGradients || st.polyTriRasterize != polyTriRasterize ||
        (affine && st.linearStepsToFixed != linearStepsToFixed))
        return false;
    std::uint8_t* const address = surface->getAddress();
    if (!address)
        return false;
    // The steps first: the walker and the renderer wait for them longest of all, and the tests
    // below can go on beside them. Held here, they reach the header only once the list is
    // built.
    const GFXTextureSteps steps = gfxTextureSteps(poly, !affine);
    const std::int32_t stride = surface->getStride();
    const IntRect* clip = surface->getClipRect();
    if (!triangleInsideStrips(poly, clip))
    {
        insideTried = true;
        return false;
    }
    // The rasterizer keeps every span inside the triangle, and so inside the clip rectangle.
    const bool onSurface = clipRectOnSurface(surface);
    // The stages would pass the triangle on whole, its vertices turned by one place per stage,
    // which changes no raster: the rasterizer reads the caller's record in place. Only a list
    // that may be refused needs the stages' polygon, for its dump.
    GFXPoly* clipped = onSurface ? poly : clipPolyInside(poly, clip);

    GFXRasterList* list = GFXSurface::getRasterList();
    list->textureBits = poly->texture->bits;
    list->hazeShift = 0;
    const GFXPalette* pal = surface->getPalette();
    const int shadeMax = pal ? pal->getShadeMax() : 0;
    // What computeGradients would leave in the header.
    list->setSUFloat(steps.su);
    list->setSVFloat(steps.sv);
    if (steps.flat || !affine)
        list->setSWFloat(steps.sw);
    if (steps.flat)
        list->ss = list->sz = 0;
    gfxEdgeState.polySU = steps.su;
    gfxEdgeState.polySV = steps.sv;
    gfxEdgeState.polySW = list->swFloat();
    list->ss = wrapMul32(list->ss, shadeMax);
    // linearStepsToFixed's values, worked out beside the walk.
    const GFXFloatPair fixed = gfxRoundFloatPair(steps.su, steps.sv);
    // A triangle the rasterizer turns down draws nothing, as on the general path.
    if (!polyTriRasterize(clipped, list))
        return true;
    if (affine)
    {
        // The renderer loads the two steps as one pair: stored as one, they reach it straight
        // from the store, where two halves would have to reach the cache first.
        list->setSUFloat(fixed.first);
        list->setSVFloat(fixed.second);
    }
    const GFXRenderer renderer =
        rendererTable[static_cast<std::size_t>((flags & 0x3f) + GFX_LINEAR_RENDERER)];
    if (!renderer)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "Invalid flags - no renderer present.");
        return true;
    }
    // A list known to lie on the surface of a polygon that is not haze-only is accepted.
    const Dispatch d{(flags & 7) + GFX_LINEAR_SCALER, (flags & 0x3f) + GFX_LINEAR_RENDERER};
    if (onSurface || listAccepted(surface, list, poly, clipped, d, false))
        renderer(address, stride, list);
    return true;
}

} // namespace

void GFXDrawPoly(GFXSurface* surface, GFXPoly* poly)
{
    bool insideTried = false;
    if (drawPlainTriangle(surface, poly, insideTried))
        return;
    if (poly->flags & GFX_POLY_OUTLINE)
    {
        GFXDrawPolyEdges(surface, poly);
        return;
    }
    if (!polygonAccepted(surface, poly))
        return;
    std::uint8_t* const address = surface->getAddress();
    if (!address)
        return;
    const std::int32_t stride = surface->getStride();

    const std::int32_t flags = poly->flags;
    Dispatch d{flags & 7, flags & 0x3f};
    if (d.f == 0 && (flags & GFX_POLY_HAZE))
        d.f = GFX_HAZE_SCALER;
    const GFXPalette* pal = surface->getPalette();
    if (flags & GFX_POLY_HAZE)
        clampHazes(poly, pal);

    GFXPoly* clipped = clipPolygon(surface, poly, insideTried);
    if (!clipped || clipped->vertexCount < 3)
        return;
    if (flags & GFX_POLY_COVERAGETEST)
    {
        // Without a coverage buffer there is nothing that could cover the polygon.
        GFXCoverageBuffer* coverage = surface->getCoverageBuffer();
        if (coverage &&
            (!gfxPolyStages.polyCoverageTest || !gfxPolyStages.polyCoverageTest(clipped, coverage)))
            return;
    }

    GFXRasterList* list = GFXSurface::getRasterList();
    if (!setShadeRows(list, clipped, poly, pal))
        return;
    if ((flags & GFX_POLY_TRANSLUCENT) && !setTranslucency(list, surface, poly, pal))
        return;
    if (flags & GFX_POLY_TEXTURE)
        list->textureBits = poly->texture->bits;
    else
        list->color = poly->color;
    GFXZBuffer* zBuffer = (flags & GFX_POLY_ZBUFFER) ? zBufferOf(surface) : nullptr;
    list->hazeShift = (flags & GFX_POLY_HAZE) ? pal->shadeShift + 8 : 0;

    const int shadeMax = pal ? pal->getShadeMax() : 0;
    if (!rasterize(list, clipped, poly, zBuffer != nullptr, shadeMax, d))
        return;
    GFXCoverageBuffer* coverage = coverageOf(surface);
    if (!clipRasters(list, surface, poly, coverage, zBuffer, d))
        return;
    const GFXRenderer renderer = rendererTable[static_cast<std::size_t>(d.e)];
    if (!renderer)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "Invalid flags - no renderer present.");
        return;
    }
    // The coverage and depth clippers and the scaler after them are not part of that promise.
    const bool onSurface = !coverage && !zBuffer && clippedOnSurface(surface);
    if (!listAccepted(surface, list, poly, clipped, d, onSurface))
        return;
    renderer(address, stride, list);
}

// ---- The poly entries ----

void GFXDrawPolyOutline(GFXSurface* surface, GFXPoly* poly, int color)
{
    poly->color = color;
    GFXDrawPolyEdges(surface, poly);
}

void GFXDrawPolyColor(GFXSurface* surface, GFXPoly* poly, int color)
{
    poly->color = color;
    GFXDrawPoly(surface, poly);
}

void GFXDrawPolyColorShade(GFXSurface* surface, GFXPoly* poly, int color)
{
    poly->flags |= GFX_POLY_SHADE;
    poly->color = color;
    GFXDrawPoly(surface, poly);
}

void GFXDrawPolyTexture(GFXSurface* surface, GFXPoly* poly)
{
    poly->flags |= GFX_POLY_TEXTURE;
    GFXDrawPoly(surface, poly);
}

void GFXDrawPolyTextureConstShade(GFXSurface* surface, GFXPoly* poly)
{
    poly->flags |= GFX_POLY_TEXTURE | GFX_POLY_CONSTSHADE;
    GFXDrawPoly(surface, poly);
}

void GFXDrawPolyTextureShade(GFXSurface* surface, GFXPoly* poly)
{
    poly->flags |= GFX_POLY_TEXTURE | GFX_POLY_SHADE;
    GFXDrawPoly(surface, poly);
}

void GFXDrawPolyTexturePersp(GFXSurface* surface, GFXPoly* poly)
{
    poly->flags |= GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE;
    GFXDrawPoly(surface, poly);
}

void GFXDrawPolyTexturePerspConstShade(GFXSurface* surface, GFXPoly* poly)
{
    poly->flags |= GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE | GFX_POLY_CONSTSHADE;
    GFXDrawPoly(surface, poly);
}

void GFXDrawPolyTexturePerspShade(GFXSurface* surface, GFXPoly* poly)
{
    poly->flags |= GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE | GFX_POLY_SHADE;
    GFXDrawPoly(surface, poly);
}

// The coverage forms: GFXDrawPoly follows the surface's coverage flag itself.
void GFXDrawPolyOutline_ec(GFXSurface* surface, GFXPoly* poly, int color)
{
    GFXDrawPolyOutline(surface, poly, color);
}

void GFXDrawPolyColor_ec(GFXSurface* surface, GFXPoly* poly, int color)
{
    GFXDrawPolyColor(surface, poly, color);
}

void GFXDrawPolyColorShade_ec(GFXSurface* surface, GFXPoly* poly, int color)
{
    GFXDrawPolyColorShade(surface, poly, color);
}

void GFXDrawPolyTexture_ec(GFXSurface* surface, GFXPoly* poly)
{
    GFXDrawPolyTexture(surface, poly);
}

void GFXDrawPolyTextureConstShade_ec(GFXSurface* surface, GFXPoly* poly)
{
    GFXDrawPolyTextureConstShade(surface, poly);
}

void GFXDrawPolyTextureShade_ec(GFXSurface* surface, GFXPoly* poly)
{
    GFXDrawPolyTextureShade(surface, poly);
}

void GFXDrawPolyTexturePersp_ec(GFXSurface* surface, GFXPoly* poly)
{
    GFXDrawPolyTexturePersp(surface, poly);
}

void GFXDrawPolyTexturePerspConstShade_ec(GFXSurface* surface, GFXPoly* poly)
{
    GFXDrawPolyTexturePerspConstShade(surface, poly);
}

void GFXDrawPolyTexturePerspShade_ec(GFXSurface* surface, GFXPoly* poly)
{
    GFXDrawPolyTexturePerspShade(surface, poly);
}

// ---- The outline ----

void GFXDrawPolyEdges(GFXSurface* surface, GFXPoly* poly)
{
    const std::int32_t n = poly->vertexCount;
    if (n < 2)
        return;
    // The line entries clip for themselves; the clip rectangle is not applied here.
    const GFXFunctionTable& lines =
        (surface->getFlags() & GFX_SURF_COVERAGE) ? gfxFunctionTable_ec : gfxFunctionTable;
    if (!lines.drawLine2d)
        return;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const GFXVertex* a = poly->vertices[i];
        const GFXVertex* b = poly->vertices[i + 1 < n ? i + 1 : 0];
        const IntPoint2 from(a->x, a->y);
        const IntPoint2 to(b->x, b->y);
        lines.drawLine2d(surface, &from, &to, poly->color);
    }
}
