// The span renderers of solid, shaded, translucent and affine textured polygons: the last
// stage of polygon drawing, and the fill of the 2D lines, ellipses and coverage-clipped
// rectangles (renderSolid, renderTranslucent). Each fills the rasters of a finished list on
// the 8-bit surface whose pixel (0, 0) is at address, stride bytes between rows.
//
// Callers must clip: every non-empty span lies inside the surface, cnt is 0 or more, color is
// 0-255, the texture is 256 x 256, and a shade map (with its shadeRows) or translucency table
// is present whenever the member reads it. The renderers check nothing but hold haze levels
// and shade rows inside the map's shadeRows, and never write to the list.
#pragma once

#include <cstdint>

#include "p_raster.h"

// Colour fill; with hazeShift non-zero, haze stepped along the span through the shade map.
void renderSolid(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
// Colour drawn over the destination through transTable.
void renderTranslucent(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);

// Gouraud-shaded colour: the raster's steps, or the header's ss (Linear).
void renderShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderLinearShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);

// Affine textured members: steps from each raster, or from the header (Linear).
void renderTexture(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderLinearTexture(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderTextureShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderLinearTextureShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderTextureTransparent(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderLinearTextureTransparent(std::uint8_t* address, std::int32_t stride,
                                    GFXRasterList* list);
void renderTextureConstShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderLinearTextureConstShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderTextureTransparentConstShade(std::uint8_t* address, std::int32_t stride,
                                        GFXRasterList* list);
void renderLinearTextureTransparentConstShade(std::uint8_t* address, std::int32_t stride,
                                              GFXRasterList* list);
void renderTextureTranslucent(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderLinearTextureTranslucent(std::uint8_t* address, std::int32_t stride,
                                    GFXRasterList* list);

// How the textured members but renderTextureShade draw their spans: as chosen at program start
// (their texel offsets taken with pext where the processor has a fast one), or as on every
// x86-64. Both draw the same bytes.
enum class GFXAffineDrawing
{
    chosen,
    portable,
};

// Whether those spans take their texel offsets with pext: false while portable drawing is set.
[[nodiscard]] bool affineBitSpans();
// How the members draw those spans from their next call on.
void setAffineDrawing(GFXAffineDrawing drawing);
