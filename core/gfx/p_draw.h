// Polygon drawing: GFXDrawPoly takes a polygon from the caller's record to pixels. From the
// polygon's flags and the surface's it chooses the clipper, rasterizer, coverage and depth
// clippers, scaler and span renderer, fills the raster-list header with what the span code
// reads, checks the finished list and calls the renderer. Every stage is a replaceable
// entry of the span folder's stages, renderer and scaler tables (span.h). Also the poly
// entries of the drawing function table and the outline path.
#pragma once

#include "p_raster.h"
#include "span.h"

class GFXSurface;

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
