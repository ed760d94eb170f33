// The renderer and scaler tables by the index rules, and the library's tables and stages
// made from what each span module names.
#include "span.h"

#include <bit>
#include <cstddef>

namespace
{

template <typename F> F pick(F a, F b)
{
    return a ? a : b;
}

} // namespace

GFXRendererTable rendererTableOf(const GFXRendererSet& r)
{
    GFXRendererTable t{};
    // The polygon path's entries; the linear path repeats them 64 higher with its own
    // members, except that plain, constant-shade and translucent colour are the same routine.
    struct Entry
    {
        int e;
        GFXRenderer polygon;
        GFXRenderer linear;
    };
    const Entry entries[] = {
        {0, r.renderSolid, r.renderSolid},
        {1, r.renderShade, r.renderLinearShade},
        {2, r.renderTexture, r.renderLinearTexture},
        {3, r.renderTextureShade, r.renderLinearTextureShade},
        {6, r.renderPersp, r.renderLinearPersp},
        {7, r.renderPerspShade, r.renderLinearPerspShade},
        {10, r.renderTextureTransparent, r.renderLinearTextureTransparent},
        {14, r.renderPerspTransparent, r.renderLinearPerspTransparent},
        {15, r.renderPerspTransparentShade, r.renderLinearPerspTransparentShade},
        // Constant shade without texture is plain colour: the shade row is in shadeMap.
        {16, r.renderSolid, r.renderSolid},
        {18, r.renderTextureConstShade, r.renderLinearTextureConstShade},
        {22, r.renderPerspConstShade, r.renderLinearPerspConstShade},
        {26, r.renderTextureTransparentConstShade, r.renderLinearTextureTransparentConstShade},
        {30, r.renderPerspTransparentConstShade, r.renderLinearPerspTransparentConstShade},
        {32, r.renderTranslucent, r.renderTranslucent},
        // Translucent texels are looked up whether or not texel 0 is transparent.
        {34, r.renderTextureTranslucent, r.renderLinearTextureTranslucent},
        {42, r.renderTextureTranslucent, r.renderLinearTextureTranslucent},
        {38, r.renderPerspTranslucent, r.renderLinearPerspTranslucent},
        {46, r.renderPerspTranslucent, r.renderLinearPerspTranslucent},
    };
    for (const Entry& entry : entries)
    {
        t[entry.e] = entry.polygon;
        t[entry.e + GFX_LINEAR_RENDERER] = entry.linear;
    }
    return t;
}

GFXScalerTable scalerTableOf(const GFXScalerSet& s)
{
    // Entries 9-15 (haze with other values) and 25-31 are never formed by GFXDrawPoly; they
    // hold what a haze polygon of those kinds would need. 4, 5, 12, 13 and their linear twins
    // stay empty: perspective without texture does not exist.
    return GFXScalerTable{
        s.scalePlain,
        s.scaleShade,
        s.scaleTexture,
        s.scaleTextureShade,
        nullptr,
        nullptr,
        s.scalePersp,
        s.scalePerspShade,
        s.scaleHaze,
        s.scaleHazeShade,
        s.scaleHazeTexture,
        s.scaleHazeTextureShade,
        nullptr,
        nullptr,
        s.scaleHazePersp,
        s.scaleHazePerspShade,
        s.scalePlain,
        s.scaleLinearShade,
        s.scaleLinearTexture,
        s.scaleLinearTextureShade,
        nullptr,
        nullptr,
        s.scaleLinearPersp,
        s.scaleLinearPerspShade,
        s.scaleLinearHaze,
        s.scaleLinearShade,
        s.scaleLinearTexture,
        s.scaleLinearTextureShade,
        nullptr,
        nullptr,
        s.scaleLinearPersp,
        s.scaleLinearPerspShade,
    };
}

GFXRendererSet mergeSets(const GFXRendererSet& a, const GFXRendererSet& b)
{
    // The set is an array of one pointer type in all but name.
    using Members = std::array<GFXRenderer, sizeof(GFXRendererSet) / sizeof(GFXRenderer)>;
    static_assert(sizeof(Members) == sizeof(GFXRendererSet));
    const Members x = std::bit_cast<Members>(a);
    const Members y = std::bit_cast<Members>(b);
    Members m;
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i] = pick(x[i], y[i]);
    return std::bit_cast<GFXRendererSet>(m);
}

GFXPolyStages mergeStages(const GFXPolyStages& a, const GFXPolyStages& b)
{
    return {
        pick(a.clipPolyX, b.clipPolyX),
        pick(a.clipPolyY, b.clipPolyY),
        pick(a.polyCoverageTest, b.polyCoverageTest),
        pick(a.computeGradients, b.computeGradients),
        pick(a.polyTriRasterize, b.polyTriRasterize),
        pick(a.polyLinearRasterize, b.polyLinearRasterize),
        pick(a.polyRasterize, b.polyRasterize),
        pick(a.linearStepsToFixed, b.linearStepsToFixed),
        pick(a.coverageClip, b.coverageClip),
        pick(a.coverageClipConsume, b.coverageClipConsume),
        pick(a.zBufferClip, b.zBufferClip),
        pick(a.zBufferClipLinear, b.zBufferClipLinear),
        pick(a.clipPolyInside, b.clipPolyInside),
    };
}

// Dynamic initialisers reading the modules' constinit sets, which are in place before any
// dynamic initialisation runs.
GFXPolyStages gfxPolyStages = mergeStages(mergeStages(gfxClipStages, gfxRasterizerStages),
                                          mergeStages(gfxLinearWalkStages, gfxDepthClipStages));
GFXRendererTable rendererTable = rendererTableOf(mergeSets(gfxAffineRenderers, gfxPerspRenderers));
GFXScalerTable scalerTable = scalerTableOf(gfxScalers);
