// The drawing surface's own members: construction, the counted lock, pixel addressing, the
// bitmap view and the wrappers that draw through the function table.
#include "g_surfac.h"

#include "assertlog.h"
#include "g_bitmap.h"
#include "g_zbuf.h"

namespace
{

// Calls one slot of the surface's table with the surface first; an empty slot is a fatal
// assertion naming the wrapper, after which nothing is drawn.
template <typename Entry, typename... Args>
void drawThrough(GFXSurface* surface, Entry GFXFunctionTable::*slot, const char* wrapper,
                 Args... args)
{
    // The table is fetched again on every call, and a null table and an empty slot end in the same
    // assertion. The return after the log keeps the call from going through an empty slot if the
    // log comes back.
    GFXFunctionTable* table = surface->getFunctionTable();
    if (!table || !(table->*slot))
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       formatMessage("%s: the function table has no entry for it.", wrapper));
        return;
    }
    (table->*slot)(surface, args...);
}

} // namespace

// No address until lockSurface sets fpAddress, so getAddress asserts before the first lock.
// Clipping is on, and both rectangles start as one pixel. fpNextPage points at the surface itself
// with one page, a ring of one.
GFXSurface::GFXSurface()
    : fFlags(GFX_SURF_CLIP), fClipRect(0, 0, 1, 1), fLastRect(0, 0, 1, 1), fpCoverage(nullptr),
      fpZBuffer(nullptr), fpPalette(nullptr), fpAddress(nullptr), fStride(0), fWidth(0), fHeight(0),
      fpNextPage(this), fnPages(1), fIsPrimary(0), fnLocks(0)
{
}

GFXSurface::~GFXSurface() = default;

// This and update do nothing at this level; they are virtual, so a kind of surface may replace
// them.
void GFXSurface::setHWND(HWND) {}

void GFXSurface::update(int) {}

// At this level the only effect is the fatal assertion.
void GFXSurface::easyFlip()
{
    AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                   "GFXSurface::easyFlip: not a valid operation on this type of surface.");
}

void GFXSurface::lock()
{
    // The post-increment tests the old count, so only the 0 to 1 step calls lockSurface. For
    // example, lock, lock, unlock leaves a count of 1 and the pixels still addressable.
    if (fnLocks++ == 0)
        lockSurface();
}

void GFXSurface::unlock()
{
    // The zero test comes before the decrement, so the count never goes below zero. Only the 1 to
    // 0 step calls unlockSurface.
    if (fnLocks == 0)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXSurface::unlock: cannot unlock an unlocked surface.");
        return;
    }
    if (--fnLocks == 0)
        unlockSurface();
}

// Reached from getAddress only when fpAddress is null. Returning null lets getAddress(x, y) return
// null instead of an offset from null.
std::uint8_t* GFXSurface::unlockedAddress()
{
    AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                   "GFXSurface::getAddress: Surface must be locked first.");
    return nullptr;
}

// The stride twin of unlockedAddress: reached only without an address, and 0 is its result.
int GFXSurface::unlockedStride()
{
    AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                   "GFXSurface::getStride: Surface must be locked first.");
    return 0;
}

void GFXSurface::getBitmap(GFXBitmap* out)
{
    // This tests the lock count rather than fpAddress.
    if (fnLocks == 0)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXSurface::getBitmap: surface must be locked.");
        return;
    }
    if (out->flags & GFX_BMP_OWNSBITS)
    {
        // The view must never free the surface's pixels: give back the bitmap's own pixels
        // through its own free, keeping the palette and draw type it had.
        std::unique_ptr<GFXPalette> palette = std::move(out->palette);
        // Palette and flags are restored after free, minus the ownership bit, so a later free of
        // the view does not treat the surface's pixels as its own.
        const std::int32_t flags = out->flags & ~GFX_BMP_OWNSBITS;
        out->free();
        out->palette = std::move(palette);
        out->flags = flags;
    }
    // The view holds fpAddress and fStride as they are now; nothing here updates it when the
    // surface is later unlocked.
    out->width = fWidth;
    out->height = fHeight;
    out->stride = fStride;
    out->bits = fpAddress;
}

int GFXSurface::bufferFlagsAllowed() const
{
    // For example, with a coverage buffer and no z buffer this gives GFX_SURF_COVERAGE alone
    // (0x2).
    return (fpCoverage ? GFX_SURF_COVERAGE : 0) | (fpZBuffer ? GFX_SURF_ZBUFFER : 0);
}

void GFXSurface::setFlags(int flags)
{
    // Bits are only ORed in, so setFlags never clears. For example, setFlags(GFX_SURF_CLIP |
    // GFX_SURF_ZBUFFER) without a z buffer sets nothing.
    fFlags |= flags & (GFX_SURF_WRITEONLY | bufferFlagsAllowed());
}

void GFXSurface::setCoverageBuffer(GFXCoverageBuffer* buffer)
{
    fpCoverage = buffer;
    // Only the coverage bit is recomputed and every other bit is kept. A null buffer makes
    // bufferFlagsAllowed give no coverage bit, so the flag clears.
    fFlags = (fFlags & ~GFX_SURF_COVERAGE) | (bufferFlagsAllowed() & GFX_SURF_COVERAGE);
}

void GFXSurface::setZBuffer(GFXZBuffer* buffer)
{
    // The depth clipper indexes the entries by the surface's rows and columns.
    if (buffer && (buffer->rowStride != fWidth || buffer->rowCount != fHeight))
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXSurface::setZBuffer: the z buffer must have the size of the surface.");
        return;
    }
    // A null buffer skips the size test above and detaches. The z bit is then recomputed the same
    // way as the coverage bit.
    fpZBuffer = buffer;
    fFlags = (fFlags & ~GFX_SURF_ZBUFFER) | (bufferFlagsAllowed() & GFX_SURF_ZBUFFER);
}

void GFXSurface::getExtent(IntRect* out) const
{
    // The corners are inclusive: a 640 x 480 surface gives (0, 0)-(639, 479), and a surface of
    // size 0 gives -1 for both far corners.
    out->set(0, 0, fWidth - 1, fHeight - 1);
}

void GFXSurface::drawPoint2d(const IntPoint2* at, int color)
{
    // Each wrapper passes its own name so the assertion of an empty slot says which draw was asked
    // for. Its arguments follow the surface into the slot unchanged.
    drawThrough(this, &GFXFunctionTable::drawPoint2d, "GFXSurface::drawPoint2d", at, color);
}

void GFXSurface::drawLine2d(const IntPoint2* from, const IntPoint2* to, int color)
{
    drawThrough(this, &GFXFunctionTable::drawLine2d, "GFXSurface::drawLine2d", from, to, color);
}

void GFXSurface::drawCircle2d(const IntRect* bounds, int color)
{
    drawThrough(this, &GFXFunctionTable::drawCircle2d, "GFXSurface::drawCircle2d", bounds, color);
}

void GFXSurface::drawCircle2d_f(const IntRect* bounds, int color)
{
    drawThrough(this, &GFXFunctionTable::drawCircle2d_f, "GFXSurface::drawCircle2d_f", bounds,
                color);
}

void GFXSurface::drawRect2d(const IntRect* rect, int color)
{
    drawThrough(this, &GFXFunctionTable::drawRect2d, "GFXSurface::drawRect2d", rect, color);
}

void GFXSurface::drawRect2d_f(const IntRect* rect, int color)
{
    drawThrough(this, &GFXFunctionTable::drawRect2d_f, "GFXSurface::drawRect2d_f", rect, color);
}

void GFXSurface::drawBitmap2d(const GFXBitmap* bitmap, const IntPoint2* at, int flip)
{
    drawThrough(this, &GFXFunctionTable::drawBitmap2d, "GFXSurface::drawBitmap2d", bitmap, at,
                flip);
}

void GFXSurface::drawBitmap2d_rf(const GFXBitmap* bitmap, const IntRect* subRect,
                                 const IntPoint2* at, int flip)
{
    // The sub-rectangle sits between the bitmap and the position here, in the same order as the
    // wrapper's parameters.
    drawThrough(this, &GFXFunctionTable::drawBitmap2d_rf, "GFXSurface::drawBitmap2d_rf", bitmap,
                subRect, at, flip);
}

void GFXSurface::drawBitmap2d_sf(const GFXBitmap* bitmap, const IntPoint2* at,
                                 const IntPoint2* size, int mirror)
{
    drawThrough(this, &GFXFunctionTable::drawBitmap2d_sf, "GFXSurface::drawBitmap2d_sf", bitmap, at,
                size, mirror);
}

void GFXSurface::drawPolyColor(GFXPoly* poly, int color)
{
    drawThrough(this, &GFXFunctionTable::drawPolyColor, "GFXSurface::drawPolyColor", poly, color);
}

void GFXSurface::drawPolyColorShade(GFXPoly* poly, int color)
{
    drawThrough(this, &GFXFunctionTable::drawPolyColorShade, "GFXSurface::drawPolyColorShade", poly,
                color);
}

void GFXSurface::drawPolyTexture(GFXPoly* poly)
{
    drawThrough(this, &GFXFunctionTable::drawPolyTexture, "GFXSurface::drawPolyTexture", poly);
}

void GFXSurface::drawPolyTextureConstShade(GFXPoly* poly)
{
    drawThrough(this, &GFXFunctionTable::drawPolyTextureConstShade,
                "GFXSurface::drawPolyTextureConstShade", poly);
}

void GFXSurface::drawPolyTextureShade(GFXPoly* poly)
{
    drawThrough(this, &GFXFunctionTable::drawPolyTextureShade, "GFXSurface::drawPolyTextureShade",
                poly);
}

void GFXSurface::drawPolyTexturePersp(GFXPoly* poly)
{
    drawThrough(this, &GFXFunctionTable::drawPolyTexturePersp, "GFXSurface::drawPolyTexturePersp",
                poly);
}

void GFXSurface::drawPolyTexturePerspConstShade(GFXPoly* poly)
{
    drawThrough(this, &GFXFunctionTable::drawPolyTexturePerspConstShade,
                "GFXSurface::drawPolyTexturePerspConstShade", poly);
}

void GFXSurface::drawPolyTexturePerspShade(GFXPoly* poly)
{
    // Like the other polygon wrappers, only the polygon follows the surface.
    drawThrough(this, &GFXFunctionTable::drawPolyTexturePerspShade,
                "GFXSurface::drawPolyTexturePerspShade", poly);
}
