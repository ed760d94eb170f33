// The surface of this system: a top-down 8-bit DIB section shown in a window, alone or as one
// page of a ring of pages that flip. Only the primary page (the one shown) has device
// contexts and a palette handle; every surface draws through the one installed table.
#pragma once

#include "g_surfac.h"

class GFXCDSSurface : public GFXSurface
{
public:
    // Installs the table every GFXCDSSurface draws through; returns the previous one.
    static GFXFunctionTable* setFunctionTable(GFXFunctionTable* table);

    // One surface of width x height on hwnd, primary (shown in the window) or not. True with
    // the surface in *out; false with *out null (a warning when GDI cannot make it). Sizes,
    // the window and an installed table are preconditions (fatal).
    [[nodiscard]] static bool create(GFXCDSSurface** out, int isPrimary, int width, int height,
                                     HWND hwnd);
    // A flip ring of count pages (page 0 primary) into pages[0 .. count - 1]; false with every
    // entry null when any page cannot be made.
    [[nodiscard]] static bool createRing(GFXCDSSurface** pages, int count, int width, int height,
                                         HWND hwnd);

    // Leaves the ring (no page points here afterwards), gives back the DCs and palette of a
    // primary and deletes the DIB section the page holds.
    ~GFXCDSSurface() override;

    // Sets the colours of every page of the ring: the caller's palette becomes the surface
    // palette on a full set, gets the display's static colours at 0-9 and 246-255 and
    // PC_RESERVED on 10-245, and goes into the DIB colour tables and the window's palette.
    void setPalette(GFXPalette* palette, int start, int count) override;
    using GFXSurface::setPalette;
    void lockSurface() override;
    void unlockSurface() override;
    HDC getDC() override { return fhMemDC; }
    void releaseDC() override {}
    GFXFunctionTable* getFunctionTable() override { return sfpFunctionTable; }
    // Attaches the primary page to a window (null detaches it).
    void setHWND(HWND hwnd) override;
    bool flip() override;
    void update(int unused) override;
    void easyFlip() override { update(0); }
    void drawSurface(GFXSurface* source, const IntRect* sourceRect, const IntPoint2* at) override;

    // The page after this one in the ring (this page without a ring); for tests of the ring.
    GFXSurface* getNextPage() const { return fpNextPage; }
    int getPageCount() const { return fnPages; }
    bool isPrimary() const { return fIsPrimary != 0; }
    HBITMAP getDIBSection() const { return fhBitmap; }

private:
    GFXCDSSurface();
    [[nodiscard]] bool createDIBSection(HWND hwnd, int width, int height);
    GFXCDSSurface* findPrimary();
    void copyColorTables(GFXCDSSurface* primary, int start, int count);
    void setWindowPalette(GFXCDSSurface* primary, int start, int count);
    void leaveRing();
    GFXCDSSurface* next() const { return static_cast<GFXCDSSurface*>(fpNextPage); }

    HBITMAP fhBitmap = nullptr;      // the DIB section this page holds
    std::uint8_t* fpBits = nullptr;  // its pixels
    HDC fhWindowDC = nullptr;        // primary only
    HDC fhMemDC = nullptr;           // primary only: compatible with the window DC, holds the DIB
    HPALETTE fhPalette = nullptr;    // primary only
    HPALETTE fhOldPalette = nullptr; // what the window DC held before fhPalette
    HGDIOBJ fhOldBitmap = nullptr;   // what the memory DC held before the DIB
    HWND fhWnd = nullptr;

    static GFXFunctionTable* sfpFunctionTable;
};
