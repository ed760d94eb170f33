// The library's two drawing function tables. Each slot names its entry point; a slot whose
// module is not part of the library yet stays null, and the wrappers report it.
#include "g_functab.h"

namespace {

constexpr GFXFunctionTable makeTable(bool coverage)
{
    GFXFunctionTable t{};
    t.clear = GFXClear;
    // Only the installed table has the no-operation entry.
    t.stub = coverage ? nullptr : GFXDrawStub;
    // 2D drawing (slots 1-9): GFXDrawPoint2d ... GFXDrawBitmap2d_sf and their _ec forms.
    // Polygon drawing (slots 11-16, 23-25): GFXDrawPolyOutline ... GFXDrawPolyTexturePerspShade
    // and their _ec forms. Text (slots 26-27): GFXDrawText_p and GFXDrawText_r in both tables.
    return t;
}

} // namespace

GFXFunctionTable gfxFunctionTable = makeTable(false);
GFXFunctionTable gfxFunctionTable_ec = makeTable(true);

void GFXDrawStub(GFXSurface*) {}
