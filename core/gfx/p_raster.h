// The records of polygon drawing: the polygon a caller hands to GFXDrawPoly, and the one
// program-wide raster list (a header and a pool of span records) into which every filled
// primitive is turned before it is clipped and filled. Also the edge state the rasterizers
// hand to the edge walkers, the checks run on a finished list and the text log "raster.log"
// into which rejected lists are dumped.
#pragma once

#include <bit>
#include <cstdint>

#include "m_point.h"

class GFXBitmap;

// ---- The polygon ----

// A screen vertex: pixel position, depth, and the perspective weight w (read only on the
// perspective path, whose texture coordinates arrive multiplied by it).
struct GFXVertex : IntPoint3
{
    float w;

    GFXVertex() = default;
    GFXVertex(std::int32_t in_x, std::int32_t in_y, std::int32_t in_z, float in_w)
        : IntPoint3(in_x, in_y, in_z), w(in_w)
    {
    }
    void set(std::int32_t in_x, std::int32_t in_y, std::int32_t in_z, float in_w)
    {
        IntPoint3::set(in_x, in_y, in_z);
        w = in_w;
    }
};

// Poly flags.
constexpr std::int32_t GFX_POLY_SHADE = 0x1;        // Gouraud shade from shades
constexpr std::int32_t GFX_POLY_TEXTURE = 0x2;      // textured
constexpr std::int32_t GFX_POLY_PERSPECTIVE = 0x4;  // perspective-correct texturing
constexpr std::int32_t GFX_POLY_TRANSPARENT = 0x8;  // texel 0 is not drawn
constexpr std::int32_t GFX_POLY_CONSTSHADE = 0x10;  // shades[0] for the whole polygon
constexpr std::int32_t GFX_POLY_TRANSLUCENT = 0x20; // through the palette's table of transLevel
constexpr std::int32_t GFX_POLY_HAZE = 0x40;        // per-vertex haze from hazes
constexpr std::int32_t GFX_POLY_ZBUFFER = 0x100;    // depth-tested on a z-buffer surface
constexpr std::int32_t GFX_POLY_COVERAGETEST = 0x20000000;    // nothing drawn unless part is free
constexpr std::int32_t GFX_POLY_COVERAGECONSUME = 0x40000000; // drawn spans leave the coverage
constexpr std::int32_t GFX_POLY_OUTLINE = static_cast<std::int32_t>(0x80000000u); // edges only

// The polygon record. It borrows every array; polygon drawing may write into it (see
// GFXDrawPoly in p_draw.h).
struct GFXPoly
{
    GFXVertex** vertices;    // vertexCount vertices in drawing order
    FloatPoint2** texCoords; // (u, v) in texels per vertex; read with GFX_POLY_TEXTURE
    std::int32_t* shades;    // 16.16 per vertex, 1.0 selecting the last shade row
    std::int32_t vertexCount;
    std::int32_t flags;      // GFX_POLY_*
    GFXBitmap* texture;      // 256 x 256 with a stride of 256
    std::int32_t color;      // palette index of an untextured polygon and of the outline
    std::int32_t* hazes;     // 16.16 haze level per vertex; read with GFX_POLY_HAZE
    std::int32_t transLevel; // level handed to GFXPalette::getTransTblAddr

    // Writes the record and its vertices to the raster log.
    void dump() const;
};

// ---- The raster list ----

// Raster flags.
constexpr std::int32_t GFX_RASTER_EMPTY = 0x4;      // no pixels; every stage skips it
constexpr std::int32_t GFX_RASTER_LEFTCLIP = 0x8;   // lx holds the new first pixel
constexpr std::int32_t GFX_RASTER_RIGHTCLIP = 0x10; // rx holds the new last pixel
constexpr std::int32_t GFX_RASTER_NEWLINE = 0x20;   // begins the next scanline; never on first
constexpr std::int32_t GFX_RASTER_UNUSED = static_cast<std::int32_t>(0x80000000u); // never written

// One span. u, v, w and their steps hold 16.16 integers or, where the rasterizer stores
// floats, float bit patterns; the float accessors read and write those.
struct GFXRaster
{
    std::int32_t f;  // raster flags
    std::int32_t lx; // ends after a clipper moved them
    std::int32_t rx;
    std::int32_t x; // first pixel
    std::int32_t z; // depth or haze, 16.16
    std::int32_t s; // shade, 16.16
    std::int32_t u;
    std::int32_t v;
    std::int32_t w;
    std::int32_t sz; // per-pixel steps of z, s, u, v, w
    std::int32_t ss;
    std::int32_t su;
    std::int32_t sv;
    std::int32_t sw;
    std::int32_t cnt; // pixels minus one: the span covers x to x + cnt
    GFXRaster* next;  // the following raster; null ends the chain

    float uFloat() const { return std::bit_cast<float>(u); }
    float vFloat() const { return std::bit_cast<float>(v); }
    float wFloat() const { return std::bit_cast<float>(w); }
    float suFloat() const { return std::bit_cast<float>(su); }
    float svFloat() const { return std::bit_cast<float>(sv); }
    float swFloat() const { return std::bit_cast<float>(sw); }
    void setUFloat(float in_u) { u = std::bit_cast<std::int32_t>(in_u); }
    void setVFloat(float in_v) { v = std::bit_cast<std::int32_t>(in_v); }
    void setWFloat(float in_w) { w = std::bit_cast<std::int32_t>(in_w); }
    void setSUFloat(float in_su) { su = std::bit_cast<std::int32_t>(in_su); }
    void setSVFloat(float in_sv) { sv = std::bit_cast<std::int32_t>(in_sv); }
    void setSWFloat(float in_sw) { sw = std::bit_cast<std::int32_t>(in_sw); }
};

// The header of the one raster list (GFXSurface::getRasterList). Every primitive rebuilds the
// header and the chain from the pool's first raster; split rasters come from the top of the
// pool downward.
struct GFXRasterList
{
    std::int32_t topY;          // scanline of the first raster
    std::int32_t height;        // scanlines the rasterizer produced
    std::int32_t maxRasters;    // pool capacity
    std::int32_t unusedRasters; // rasters left for splits
    GFXRaster* nextFree;        // the raster the next split takes; null: the pool's last
    GFXRaster* first;           // first raster of the chain
    GFXRaster* pool;            // maxRasters rasters; the list owns them

    // Per-pixel texture steps of the linear path: floats in 1/65536 texel, until su and sv
    // become 16.16 integers (linearStepsToFixed). The int accessors give the bits as they are.
    float suFloat() const { return std::bit_cast<float>(fSU); }
    float svFloat() const { return std::bit_cast<float>(fSV); }
    float swFloat() const { return std::bit_cast<float>(fSW); }
    void setSUFloat(float in_su) { fSU = std::bit_cast<std::int32_t>(in_su); }
    void setSVFloat(float in_sv) { fSV = std::bit_cast<std::int32_t>(in_sv); }
    void setSWFloat(float in_sw) { fSW = std::bit_cast<std::int32_t>(in_sw); }
    std::int32_t suInt() const { return fSU; }
    std::int32_t svInt() const { return fSV; }
    std::int32_t swInt() const { return fSW; }
    void setSUInt(std::int32_t in_su) { fSU = in_su; }
    void setSVInt(std::int32_t in_sv) { fSV = in_sv; }
    void setSWInt(std::int32_t in_sw) { fSW = in_sw; }

    std::int32_t ss; // per-pixel shade and depth/haze steps of the linear path
    std::int32_t sz;
    std::int32_t color;        // colour of an untextured polygon or 2D primitive
    std::uint8_t* textureBits; // 256 x 256 texels, rows of 256 bytes
    std::uint8_t* shadeMap;    // the shade rows to use, 256 bytes each, indexed by colour
    std::uint8_t* transTable;  // byte source * 256 + destination is the output colour
    std::int32_t hazeShift;    // 0 without haze; haze h selects shadeMap + (h << hazeShift)
    // 256-byte rows from shadeMap to the end of the palette's map, at least 1 whenever a
    // renderer reads the map; haze levels and shade rows are held inside them.
    std::int32_t shadeRows;

    // Writes the header and every raster of the chain to the raster log.
    void dump() const;

private:
    std::int32_t fSU = 0;
    std::int32_t fSV = 0;
    std::int32_t fSW = 0;
};

// ---- The edge state ----

// The one record through which the rasterizers hand each stretch of a polygon to an edge
// walker (gfxEdgeState). x values are 16.16; u and v are in 1/65536 texel.
struct GFXEdgeState
{
    std::int32_t rightX, leftX;
    std::int32_t rightXStep, leftXStep;
    std::int32_t leftShade, rightShade, leftShadeStep, rightShadeStep;
    float leftV, rightV, leftVStep, rightVStep;
    float polySV; // the polygon's per-pixel steps on the linear path, set by GFXDrawPoly
    float leftU, rightU, leftUStep, rightUStep;
    float polySU;
    float leftW, rightW, leftWStep, rightWStep;
    float polySW;
    std::int32_t leftZ, rightZ, leftZStep, rightZStep; // depth, or the haze of a haze-only polygon
    std::int32_t haze, hazeStep; // mean of the two edges' haze and of their steps
    std::int32_t currentY;       // next scanline to walk
    std::int32_t destY;          // scanline at which the walk stops (not walked)
};

extern GFXEdgeState gfxEdgeState;

// ---- Helpers of GFXDrawPoly ----

// With a shades array, multiplies the polygon's vertexCount shades by shadeMax into one
// static array of 32 and points the polygon's shades there; the caller's array is not touched.
void scaleShades(GFXPoly* poly, std::int32_t shadeMax);

// True when every raster without GFX_RASTER_EMPTY lies inside r: its scanline (topY, plus
// one per GFX_RASTER_NEWLINE) within r's rows and its pixels x .. x + cnt within r's columns,
// cnt not negative. A chain longer than the pool is false.
[[nodiscard]] bool rasterListInRect(const GFXRasterList* list, const IntRect* r);
// True when every raster without GFX_RASTER_EMPTY has a haze that is not negative at its
// first and its last pixel (z and z + step * cnt); the step is the raster's sz, or the
// header's sz when linear is non-zero. A chain longer than the pool is false.
[[nodiscard]] bool rasterListHazeValid(const GFXRasterList* list, std::int32_t linear);

// ---- The raster log ----

// Opens fileName for appending ("a+") as the one log stream; a file that cannot be opened
// leaves the stream closed, and writes are then dropped.
void openRasterLog(const char* fileName);
// Writes text as it stands and flushes.
void writeRasterLog(const char* text);
void closeRasterLog();
