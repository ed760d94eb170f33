// The library's two drawing function tables. Each slot names its entry point; a slot whose
// module is not part of the library yet stays null, and the wrappers report it.
#include "g_functab.h"

#include "g_draw2d.h"
#include "g_font.h"
#include "p_draw.h"

namespace
{

constexpr GFXFunctionTable makeTable(bool coverage)
{
    GFXFunctionTable t{};
    t.clear = GFXClear;
    // Only the installed table has the no-operation entry.
    t.stub = coverage ? nullptr : GFXDrawStub;
    if (coverage)
    {
        t.drawPoint2d = GFXDrawPoint2d_ec;
        t.drawLine2d = GFXDrawLine2d_ec;
        t.drawCircle2d = GFXDrawCircle2d_ec;
        t.drawCircle2d_f = GFXDrawCircle2d_f_ec;
        t.drawRect2d = GFXDrawRect2d_ec;
        t.drawRect2d_f = GFXDrawRect2d_f_ec;
        t.drawBitmap2d = GFXDrawBitmap2d_ec;
        t.drawBitmap2d_rf = GFXDrawBitmap2d_rf_ec;
        t.drawBitmap2d_sf = GFXDrawBitmap2d_sf_ec;
        t.drawPolyOutline = GFXDrawPolyOutline_ec;
        t.drawPolyColor = GFXDrawPolyColor_ec;
        t.drawPolyColorShade = GFXDrawPolyColorShade_ec;
        t.drawPolyTexture = GFXDrawPolyTexture_ec;
        t.drawPolyTextureConstShade = GFXDrawPolyTextureConstShade_ec;
        t.drawPolyTextureShade = GFXDrawPolyTextureShade_ec;
        t.drawPolyTexturePersp = GFXDrawPolyTexturePersp_ec;
        t.drawPolyTexturePerspConstShade = GFXDrawPolyTexturePerspConstShade_ec;
        t.drawPolyTexturePerspShade = GFXDrawPolyTexturePerspShade_ec;
    }
    else
    {
        t.drawPoint2d = GFXDrawPoint2d;
        t.drawLine2d = GFXDrawLine2d;
        t.drawCircle2d = GFXDrawCircle2d;
        t.drawCircle2d_f = GFXDrawCircle2d_f;
        t.drawRect2d = GFXDrawRect2d;
        t.drawRect2d_f = GFXDrawRect2d_f;
        t.drawBitmap2d = GFXDrawBitmap2d;
        t.drawBitmap2d_rf = GFXDrawBitmap2d_rf;
        t.drawBitmap2d_sf = GFXDrawBitmap2d_sf;
        t.drawPolyOutline = GFXDrawPolyOutline;
        t.drawPolyColor = GFXDrawPolyColor;
        t.drawPolyColorShade = GFXDrawPolyColorShade;
        t.drawPolyTexture = GFXDrawPolyTexture;
        t.drawPolyTextureConstShade = GFXDrawPolyTextureConstShade;
        t.drawPolyTextureShade = GFXDrawPolyTextureShade;
        t.drawPolyTexturePersp = GFXDrawPolyTexturePersp;
        t.drawPolyTexturePerspConstShade = GFXDrawPolyTexturePerspConstShade;
        t.drawPolyTexturePerspShade = GFXDrawPolyTexturePerspShade;
    }
    // Text draws its glyphs through the surface's own table, so both tables share it.
    t.drawText_p = GFXDrawText_p;
    t.drawText_r = GFXDrawText_r;
    return t;
}

} // namespace

GFXFunctionTable gfxFunctionTable = makeTable(false);
GFXFunctionTable gfxFunctionTable_ec = makeTable(true);

void GFXDrawStub(GFXSurface*) {}
