// The drawing function table: 36 entry points through which every surface draws, each taking
// the surface first. The library defines two tables: gfxFunctionTable, which the application
// installs before it creates a surface, and gfxFunctionTable_ec, whose entries clip against a
// coverage buffer. A slot a module does not fill is null; the modules of 2D drawing, polygon
// drawing and text fill theirs (see g_functab.cpp).
#pragma once

#include <cstddef>

#include "m_point.h"

class GFXSurface;
class GFXBitmap;
class GFXFont;
struct GFXPoly;

// A slot no module fills.
using GFXUnusedEntry = void (*)(GFXSurface* surface);

struct GFXFunctionTable
{
    void (*clear)(GFXSurface* surface, int color);                            // 0
    void (*drawPoint2d)(GFXSurface* surface, const IntPoint2* at, int color); // 1
    void (*drawLine2d)(GFXSurface* surface, const IntPoint2* from, const IntPoint2* to,
                       int color);                                                 // 2
    void (*drawCircle2d)(GFXSurface* surface, const IntRect* bounds, int color);   // 3
    void (*drawCircle2d_f)(GFXSurface* surface, const IntRect* bounds, int color); // 4
    void (*drawRect2d)(GFXSurface* surface, const IntRect* rect, int color);       // 5
    void (*drawRect2d_f)(GFXSurface* surface, const IntRect* rect, int color);     // 6
    void (*drawBitmap2d)(GFXSurface* surface, const GFXBitmap* bitmap, const IntPoint2* at,
                         int flip); // 7
    void (*drawBitmap2d_rf)(GFXSurface* surface, const GFXBitmap* bitmap, const IntRect* subRect,
                            const IntPoint2* at, int flip); // 8
    void (*drawBitmap2d_sf)(GFXSurface* surface, const GFXBitmap* bitmap, const IntPoint2* at,
                            const IntPoint2* size, int mirror);                 // 9
    void (*stub)(GFXSurface* surface);                                          // 10
    void (*drawPolyOutline)(GFXSurface* surface, GFXPoly* poly, int color);     // 11
    void (*drawPolyColor)(GFXSurface* surface, GFXPoly* poly, int color);       // 12
    void (*drawPolyColorShade)(GFXSurface* surface, GFXPoly* poly, int color);  // 13
    void (*drawPolyTexture)(GFXSurface* surface, GFXPoly* poly);                // 14
    void (*drawPolyTextureConstShade)(GFXSurface* surface, GFXPoly* poly);      // 15
    void (*drawPolyTextureShade)(GFXSurface* surface, GFXPoly* poly);           // 16
    GFXUnusedEntry unused17[6];                                                 // 17-22
    void (*drawPolyTexturePersp)(GFXSurface* surface, GFXPoly* poly);           // 23
    void (*drawPolyTexturePerspConstShade)(GFXSurface* surface, GFXPoly* poly); // 24
    void (*drawPolyTexturePerspShade)(GFXSurface* surface, GFXPoly* poly);      // 25
    int (*drawText_p)(GFXSurface* surface, GFXFont* font, const IntPoint2* at,
                      const void* text); // 26
    int (*drawText_r)(GFXSurface* surface, GFXFont* font, const IntRect* box,
                      const void* text); // 27
    GFXUnusedEntry unused28[8];          // 28-35
};

constexpr int GFX_FUNCTION_TABLE_SLOTS = 36;
static_assert(sizeof(GFXFunctionTable) == GFX_FUNCTION_TABLE_SLOTS * sizeof(void (*)()),
              "one pointer per slot, in slot order");
static_assert(offsetof(GFXFunctionTable, drawPolyTexturePersp) == 23 * sizeof(void (*)()));
static_assert(offsetof(GFXFunctionTable, drawText_r) == 27 * sizeof(void (*)()));

// The two tables of the library. They are plain data: a drawing module may also store its
// entry points into them at start-up, before the application installs the first.
extern GFXFunctionTable gfxFunctionTable;
extern GFXFunctionTable gfxFunctionTable_ec;

// Slot 0: fills the whole surface with color, ignoring the clip and last-draw rectangles. The
// surface must be locked.
void GFXClear(GFXSurface* surface, int color);
// Slot 10: does nothing.
void GFXDrawStub(GFXSurface* surface);

// Fills rows (at least one) of bytesPerRow bytes with color (its low byte), moving on by skip
// bytes after each row; rows without a gap between them are filled as one run.
void fillRows(std::uint8_t* destination, int rows, int bytesPerRow, int skip, int color);
