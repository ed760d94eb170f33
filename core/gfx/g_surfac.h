// The drawing surface: an 8-bit palettized target with a clip rectangle, the rectangle the
// last draw touched, a palette and a counted lock that makes its pixels addressable. Surfaces
// do not draw themselves: every drawing call goes through the surface's function table
// (g_functab.h). GFXCDSSurface (g_cds.h) is the surface of this system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "g_functab.h"
#include "gdi.h"
#include "m_point.h"

class GFXPalette;
struct GFXCoverageBuffer;
struct GFXRasterList;
struct GFXZBuffer;

// Surface flags.
constexpr int GFX_SURF_CLIP = 0x1;      // draws are clipped to the clip rectangle
constexpr int GFX_SURF_COVERAGE = 0x2;  // spans are clipped against the coverage buffer
constexpr int GFX_SURF_WRITEONLY = 0x8; // pixels cannot be read back: no translucent drawing
constexpr int GFX_SURF_ZBUFFER = 0x10;  // a z buffer is present

class GFXSurface
{
public:
    GFXSurface();
    GFXSurface(const GFXSurface&) = delete;
    GFXSurface& operator=(const GFXSurface&) = delete;

    // ---- Operations of each kind of surface, in virtual-table slot order ----
    // Sets colours start to start + count - 1 from palette; see GFXCDSSurface.
    virtual void setPalette(GFXPalette* palette, int start, int count) = 0;
    // Make the pixels addressable and take the address away again; lock and unlock call them.
    virtual void lockSurface() = 0;
    virtual void unlockSurface() = 0;
    virtual HDC getDC() = 0;
    virtual void releaseDC() = 0;
    virtual ~GFXSurface();
    virtual GFXFunctionTable* getFunctionTable() = 0;
    virtual void setHWND(HWND hwnd);
    // Shows the next page of the flip ring; the result of the copy to the window.
    virtual bool flip() = 0;
    // Copies the shown page to its window; the argument is not used.
    virtual void update(int unused);
    virtual void easyFlip();
    // Copies sourceRect of an unlocked source to at; this surface must be locked.
    virtual void drawSurface(GFXSurface* source, const IntRect* sourceRect,
                             const IntPoint2* at) = 0;

    // ---- Locking ----
    // Locks nest; the first lock makes the pixels addressable, the last unlock removes the
    // address. Unlocking an unlocked surface is a fatal assertion and changes nothing.
    void lock();
    void unlock();
    bool isLocked() const { return fnLocks != 0; }

    // ---- Pixels (locked surfaces only; otherwise fatal, and null or 0) ----
    // In line: every draw asks for both, and the check is one test of the address.
    std::uint8_t* getAddress()
    {
        if (fpAddress) [[likely]]
            return fpAddress;
        return unlockedAddress();
    }
    std::uint8_t* getAddress(int x, int y)
    {
        std::uint8_t* base = getAddress();
        return base ? base + static_cast<std::ptrdiff_t>(y) * fStride + x : nullptr;
    }
    std::uint8_t* getAddress(const IntPoint2* at) { return getAddress(at->x, at->y); }
    // Pixel (0, 0) while locked, else null, without the assertion: for a draw's short cut,
    // which leaves an unlocked surface to the checked path.
    std::uint8_t* lockedAddress() const { return fpAddress; }
    int getStride()
    {
        if (fpAddress) [[likely]]
            return fStride;
        return unlockedStride();
    }
    // Makes out a view of the surface's pixels (width, height, stride and bits; a bitmap that
    // owned pixels frees them first). The surface must be locked.
    void getBitmap(GFXBitmap* out);

    // ---- Fields ----
    int getFlags() const { return fFlags; }
    // Sets only GFX_SURF_COVERAGE, GFX_SURF_WRITEONLY and GFX_SURF_ZBUFFER of flags, and the
    // two buffer flags only while their buffer is attached.
    void setFlags(int flags);
    void clearFlag(int mask) { fFlags &= ~mask; }
    // Sets or clears GFX_SURF_CLIP, which setFlags leaves alone.
    void setClipping(bool on) { fFlags = on ? fFlags | GFX_SURF_CLIP : fFlags & ~GFX_SURF_CLIP; }
    int getWidth() const { return fWidth; }
    int getHeight() const { return fHeight; }
    // The palette of the last full setPalette; null before it. Not owned.
    GFXPalette* getPalette() const { return fpPalette; }
    // The buffers are borrowed: whoever attaches one keeps it alive until it is detached.
    GFXZBuffer* getZBuffer() const { return fpZBuffer; }
    GFXCoverageBuffer* getCoverageBuffer() const { return fpCoverage; }
    // Attaches the buffer and sets GFX_SURF_COVERAGE; null detaches it and clears the flag.
    void setCoverageBuffer(GFXCoverageBuffer* buffer);
    // Attaches the buffer and sets GFX_SURF_ZBUFFER; null detaches it and clears the flag. A
    // buffer whose size is not the surface's is a fatal assertion and changes nothing.
    void setZBuffer(GFXZBuffer* buffer);
    IntRect* getLastRect() { return &fLastRect; }
    IntRect* getClipRect() { return &fClipRect; }
    // (0, 0)-(width - 1, height - 1).
    void getExtent(IntRect* out) const;
    void setClipRect(const IntRect* rect) { fClipRect = *rect; }
    void setPalette(GFXPalette* palette) { setPalette(palette, 0, 256); }

    // ---- Drawing through the function table (an empty slot is a fatal assertion) ----
    void drawPoint2d(const IntPoint2* at, int color);
    void drawLine2d(const IntPoint2* from, const IntPoint2* to, int color);
    void drawCircle2d(const IntRect* bounds, int color);
    void drawCircle2d_f(const IntRect* bounds, int color);
    void drawRect2d(const IntRect* rect, int color);
    void drawRect2d_f(const IntRect* rect, int color);
    void drawBitmap2d(const GFXBitmap* bitmap, const IntPoint2* at, int flip);
    void drawBitmap2d_rf(const GFXBitmap* bitmap, const IntRect* subRect, const IntPoint2* at,
                         int flip);
    void drawBitmap2d_sf(const GFXBitmap* bitmap, const IntPoint2* at, const IntPoint2* size,
                         int mirror);
    void drawPolyColor(GFXPoly* poly, int color);
    void drawPolyColorShade(GFXPoly* poly, int color);
    void drawPolyTexture(GFXPoly* poly);
    void drawPolyTextureConstShade(GFXPoly* poly);
    void drawPolyTextureShade(GFXPoly* poly);
    void drawPolyTexturePersp(GFXPoly* poly);
    void drawPolyTexturePerspConstShade(GFXPoly* poly);
    void drawPolyTexturePerspShade(GFXPoly* poly);

    // ---- The program-wide raster list (defined by the polygon drawing module) ----
    [[nodiscard]] static bool createRasterList(std::int32_t rasters);
    static void deleteRasterList();
    static GFXRasterList* getRasterList();

protected:
    std::int32_t fFlags;
    IntRect fClipRect;
    IntRect fLastRect;
    GFXCoverageBuffer* fpCoverage; // coverage buffer of GFX_SURF_COVERAGE; borrowed
    GFXZBuffer* fpZBuffer;         // z buffer of GFX_SURF_ZBUFFER; borrowed
    GFXPalette* fpPalette;         // kept, not owned
    std::uint8_t* fpAddress;       // pixel (0, 0) while locked
    std::int32_t fStride;          // bytes per row while locked
    std::int32_t fWidth;
    std::int32_t fHeight;
    GFXSurface* fpNextPage; // the surface itself without a ring
    std::int32_t fnPages;
    std::int32_t fIsPrimary;
    std::int32_t fnLocks;

    // The buffer flags that the attached buffers allow: a flag is never set without its buffer.
    int bufferFlagsAllowed() const;

private:
    // The fatal assertions of pixels asked for while unlocked: null and 0.
    [[gnu::cold]] static std::uint8_t* unlockedAddress();
    [[gnu::cold]] static int unlockedStride();
};
