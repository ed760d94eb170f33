// Polygon drawing: GFXDrawPoly takes a polygon from the caller's record to pixels. From the
// polygon's flags and the surface's it chooses the clipper, rasterizer, coverage and depth
// clippers, scaler and span renderer, fills the raster-list header with what the span code
// reads, checks the finished list and calls the renderer. Every stage is a replaceable
// entry: the stages table, the renderer table and the scaler table below. Also the poly
// entries of the drawing function table and the outline path.
#pragma once

#include <array>
#include <cstdint>

#include "m_point.h"
#include "p_raster.h"

class GFXSurface;
struct GFXCoverageBuffer; // the surface's coverage buffer, as the coverage clippers read it
struct GFXZBuffer;        // the surface's z buffer, as the depth clipper reads it

// ---- Drawing ----

// Draws the polygon on the locked surface; refuses (with a warning) fewer than 3 or more than
// 8 vertices. It writes into the caller's record: hazes are clamped in place to 0x2000 ..
// hazeMax * 0x10000 + 0xD000, and the entries below OR flags into flags and set color.
void GFXDrawPoly(GFXSurface* surface, GFXPoly* poly);
// Draws the polygon's closing chain of edges in its color through the line entry (its
// coverage form on a GFX_SURF_COVERAGE surface); nothing for fewer than 2 vertices.
void GFXDrawPolyEdges(GFXSurface* surface, GFXPoly* poly);

// Poly entries of the function table (slots 11-16 and 23-25). The flags they add stay in the
// caller's record: a caller reusing one record sets flags before each draw. The "_ec" forms
// behave the same; coverage is decided from the surface's flag.
void GFXDrawPolyOutline(GFXSurface* surface, GFXPoly* poly, int color);
void GFXDrawPolyColor(GFXSurface* surface, GFXPoly* poly, int color);
void GFXDrawPolyColorShade(GFXSurface* surface, GFXPoly* poly, int color);
void GFXDrawPolyTexture(GFXSurface* surface, GFXPoly* poly);
void GFXDrawPolyTextureConstShade(GFXSurface* surface, GFXPoly* poly);
void GFXDrawPolyTextureShade(GFXSurface* surface, GFXPoly* poly);
void GFXDrawPolyTexturePersp(GFXSurface* surface, GFXPoly* poly);
void GFXDrawPolyTexturePerspConstShade(GFXSurface* surface, GFXPoly* poly);
void GFXDrawPolyTexturePerspShade(GFXSurface* surface, GFXPoly* poly);
void GFXDrawPolyOutline_ec(GFXSurface* surface, GFXPoly* poly, int color);
void GFXDrawPolyColor_ec(GFXSurface* surface, GFXPoly* poly, int color);
void GFXDrawPolyColorShade_ec(GFXSurface* surface, GFXPoly* poly, int color);
void GFXDrawPolyTexture_ec(GFXSurface* surface, GFXPoly* poly);
void GFXDrawPolyTextureConstShade_ec(GFXSurface* surface, GFXPoly* poly);
void GFXDrawPolyTextureShade_ec(GFXSurface* surface, GFXPoly* poly);
void GFXDrawPolyTexturePersp_ec(GFXSurface* surface, GFXPoly* poly);
void GFXDrawPolyTexturePerspConstShade_ec(GFXSurface* surface, GFXPoly* poly);
void GFXDrawPolyTexturePerspShade_ec(GFXSurface* surface, GFXPoly* poly);

// ---- The stages ----

// The stages GFXDrawPoly calls, one entry each; each stage's module names its routine here
// (p_draw.cpp) when it lands. An empty entry draws nothing: GFXDrawPoly returns when it
// reaches it, as when a stage finds nothing to draw.
struct GFXPolyStages
{
    // Cut at the left and right, then the top and bottom edges of clip; the result is the
    // stage's static polygon.
    GFXPoly* (*clipPolyX)(const GFXPoly* input, const IntRect* clip);
    GFXPoly* (*clipPolyY)(const GFXPoly* input, const IntRect* clip);
    // True when some scanline of the polygon meets a free interval of the buffer.
    bool (*polyCoverageTest)(const GFXPoly* poly, GFXCoverageBuffer* coverage);
    // Header steps su, sv, sw, ss, sz of the linear path from vertices 0, 1 and 2.
    void (*computeGradients)(const GFXPoly* poly, GFXRasterList* list);
    // Build the list from the clipped polygon; false when it has no height.
    bool (*polyTriRasterize)(GFXPoly* poly, GFXRasterList* list);
    bool (*polyLinearRasterize)(GFXPoly* poly, GFXRasterList* list);
    bool (*polyRasterize)(GFXPoly* poly, GFXRasterList* list);
    // Turns the header's su and sv into 16.16 integers (affine linear path).
    void (*linearStepsToFixed)(GFXRasterList* list);
    void (*coverageClip)(GFXRasterList* list, GFXCoverageBuffer* coverage);
    void (*coverageClipConsume)(GFXRasterList* list, GFXCoverageBuffer* coverage);
    void (*zBufferClip)(GFXRasterList* list, GFXZBuffer* zBuffer);
};

extern GFXPolyStages gfxPolyStages;

// A span renderer fills the list's rasters on the surface whose pixel (0, 0) is at address.
using GFXRenderer = void (*)(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
// A scaler moves the start values of rasters whose left end a clipper moved.
using GFXScaler = void (*)(GFXRasterList* list);

// The renderers by name; the span modules name theirs in p_draw.cpp as they land.
struct GFXRendererSet
{
    GFXRenderer renderSolid;
    GFXRenderer renderShade;
    GFXRenderer renderTexture;
    GFXRenderer renderTextureShade;
    GFXRenderer renderPersp;
    GFXRenderer renderPerspShade;
    GFXRenderer renderTextureTransparent;
    GFXRenderer renderPerspTransparent;
    GFXRenderer renderPerspTransparentShade;
    GFXRenderer renderTextureConstShade;
    GFXRenderer renderPerspConstShade;
    GFXRenderer renderTextureTransparentConstShade;
    GFXRenderer renderPerspTransparentConstShade;
    GFXRenderer renderTranslucent;
    GFXRenderer renderTextureTranslucent;
    GFXRenderer renderPerspTranslucent;
    GFXRenderer renderLinearShade;
    GFXRenderer renderLinearTexture;
    GFXRenderer renderLinearTextureShade;
    GFXRenderer renderLinearPersp;
    GFXRenderer renderLinearPerspShade;
    GFXRenderer renderLinearTextureTransparent;
    GFXRenderer renderLinearPerspTransparent;
    GFXRenderer renderLinearPerspTransparentShade;
    GFXRenderer renderLinearTextureConstShade;
    GFXRenderer renderLinearPerspConstShade;
    GFXRenderer renderLinearTextureTransparentConstShade;
    GFXRenderer renderLinearPerspTransparentConstShade;
    GFXRenderer renderLinearTextureTranslucent;
    GFXRenderer renderLinearPerspTranslucent;
};

// The scalers by name, named in p_draw.cpp as their module lands.
struct GFXScalerSet
{
    GFXScaler scalePlain;
    GFXScaler scaleShade;
    GFXScaler scaleTexture;
    GFXScaler scaleTextureShade;
    GFXScaler scalePersp;
    GFXScaler scalePerspShade;
    GFXScaler scaleHaze;
    GFXScaler scaleHazeShade;
    GFXScaler scaleHazeTexture;
    GFXScaler scaleHazeTextureShade;
    GFXScaler scaleHazePersp;
    GFXScaler scaleHazePerspShade;
    GFXScaler scaleLinearShade;
    GFXScaler scaleLinearTexture;
    GFXScaler scaleLinearTextureShade;
    GFXScaler scaleLinearPersp;
    GFXScaler scaleLinearPerspShade;
    GFXScaler scaleLinearHaze;
};

// Renderer index e: poly flags & 0x3f (shade, texture, perspective, transparent, constant
// shade, translucent), plus 64 on the linear path. Scaler index f: flags & 7, or 8 for a
// haze-only polygon, plus 16 on the linear path.
constexpr int GFX_RENDERER_ENTRIES = 128;
constexpr int GFX_SCALER_ENTRIES = 32;
constexpr int GFX_LINEAR_RENDERER = 64;
constexpr int GFX_LINEAR_SCALER = 16;
constexpr int GFX_HAZE_SCALER = 8;
using GFXRendererTable = std::array<GFXRenderer, GFX_RENDERER_ENTRIES>;
using GFXScalerTable = std::array<GFXScaler, GFX_SCALER_ENTRIES>;

// The tables of a set: every index that has a renderer (scaler) gets it from the set; the
// other 90 renderer entries and 8 scaler entries stay empty.
GFXRendererTable rendererTableOf(const GFXRendererSet& set);
GFXScalerTable scalerTableOf(const GFXScalerSet& set);

// The tables GFXDrawPoly dispatches through, made from the library's sets.
extern GFXRendererTable rendererTable;
extern GFXScalerTable scalerTable;
