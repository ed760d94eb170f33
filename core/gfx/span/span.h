// The span back end's front door: the renderer and scaler types, the renderer and scaler
// sets by name, and the tables GFXDrawPoly and the 2D entries dispatch through. Each span
// module names its members in a set of its own (a partial GFXRendererSet, GFXScalerSet or
// GFXPolyStages, defined in its own file); the tables are made from those sets at start-up.
#pragma once

#include <array>
#include <cstdint>

#include "m_point.h"
#include "p_raster.h"

struct GFXCoverageBuffer; // the surface's coverage buffer, as the coverage clippers read it
struct GFXZBuffer;        // the surface's z buffer, as the depth clipper reads it

// ---- Renderers and scalers ----

// A span renderer fills the list's rasters on the surface whose pixel (0, 0) is at address.
using GFXRenderer = void (*)(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
// A scaler moves the start values of rasters whose left end a clipper moved.
using GFXScaler = void (*)(GFXRasterList* list);

// The renderers by name.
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

// The scalers by name.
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

// ---- The stages of GFXDrawPoly ----

// The stages GFXDrawPoly calls, one entry each. An empty entry draws nothing: GFXDrawPoly
// returns when it reaches it, as when a stage finds nothing to draw.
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
    // The same with the header's depth step, for the linear path's rasters, which carry none.
    void (*zBufferClipLinear)(GFXRasterList* list, GFXZBuffer* zBuffer);
    // The polygon exactly as clipPolyY(clipPolyX(input)) gives it when neither stage cuts an
    // edge; null when a vertex lies on or outside an edge of clip, for the stages to cut.
    GFXPoly* (*clipPolyInside)(const GFXPoly* input, const IntRect* clip);
};

// ---- What each span module names ----

// Each module defines its own set (constinit, so it is in place before any table is made)
// with only its members filled.
extern const GFXPolyStages gfxClipStages;       // clipPolyX, clipPolyY, computeGradients
extern const GFXPolyStages gfxRasterizerStages; // the three rasterizers, polyCoverageTest
extern const GFXPolyStages gfxLinearWalkStages; // linearStepsToFixed
extern const GFXPolyStages gfxDepthClipStages;  // coverageClip(Consume), zBufferClip(Linear)
extern const GFXRendererSet gfxAffineRenderers; // solid, shaded, translucent, affine textured
extern const GFXRendererSet gfxPerspRenderers;  // perspective-correct textured
extern const GFXScalerSet gfxScalers;

// ---- The tables ----

// Renderer index e: poly flags & GFX_RENDERER_FLAGS (shade, texture, perspective,
// transparent, constant shade, translucent), plus 64 on the linear path. Scaler index f:
// flags & GFX_SCALER_FLAGS, or 8 for a haze-only polygon, plus 16 on the linear path.
constexpr std::int32_t GFX_RENDERER_FLAGS = 0x3f;
constexpr std::int32_t GFX_SCALER_FLAGS = 0x7;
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

// Member by member, a's entry where it has one, else b's.
GFXRendererSet mergeSets(const GFXRendererSet& a, const GFXRendererSet& b);
GFXPolyStages mergeStages(const GFXPolyStages& a, const GFXPolyStages& b);

// The library's tables, made from the modules' sets; tests replace entries.
extern GFXPolyStages gfxPolyStages;
extern GFXRendererTable rendererTable;
extern GFXScalerTable scalerTable;
