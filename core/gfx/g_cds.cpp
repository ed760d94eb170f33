// The DIB-section surface: creation alone or as a flip ring, the window attachment, the
// palette that reaches every page and the window, flipping, updating and surface copies.
#include "g_cds.h"

#include <new>

#include "assertlog.h"
#include "g_bitmap.h"
#include "g_pal.h"

// Null until setFunctionTable installs a table; create refuses to make any surface while it is
// null.
GFXFunctionTable* GFXCDSSurface::sfpFunctionTable = nullptr;

namespace
{

constexpr int kFirstReserved = 10; // entries 10-245 are the palette's own
// So entries 0-9 and 246-255, twenty in all, take the display's static colours, and the 236
// entries between them are set PC_RESERVED.
constexpr int kLastReserved = 245;

// A DIB header followed by a full colour table.
struct DIBHeader256
{
    // The colour table must follow the header directly, so that a pointer to this struct can be
    // passed as a BITMAPINFO with 256 entries.
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

} // namespace

// Surfaces already made see the new table too, because getFunctionTable reads this static on each
// call.
GFXFunctionTable* GFXCDSSurface::setFunctionTable(GFXFunctionTable* table)
{
    GFXFunctionTable* previous = sfpFunctionTable;
    sfpFunctionTable = table;
    return previous;
}

GFXCDSSurface::GFXCDSSurface() = default;

// ---- Creation --------------------------------------------------------------------------------

bool GFXCDSSurface::create(GFXCDSSurface** out, int isPrimary, int width, int height, HWND hwnd)
{
    // Cleared first, so that every false return below leaves *out null whenever out is given.
    if (out)
        *out = nullptr;
    if (width <= 0 || height <= 0)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::create: Invalid width or height.");
        return false;
    }
    if (!sfpFunctionTable)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::create: Must install a function table first.");
        return false;
    }
    if (!hwnd)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::create: Invalid hWnd HANDLE.");
        return false;
    }
    // A null out is checked only after the fatal checks and fails without a log entry.
    if (!out)
        return false;

    auto* surface = new (std::nothrow) GFXCDSSurface;
    if (!surface || !surface->createDIBSection(hwnd, width, height))
    {
        AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                       "GFXCDSSurface::create: Failed to create a surface.");
        delete surface;
        return false;
    }
    // The sizes are stored only once the DIB section exists. fIsPrimary must be set before
    // setHWND, which refuses pages that are not primary.
    surface->fWidth = width;
    surface->fHeight = height;
    surface->fIsPrimary = isPrimary ? 1 : 0;
    if (surface->fIsPrimary)
        surface->setHWND(hwnd);
    // The clip rectangle is inclusive: 640 x 480 gives (0, 0, 639, 479).
    surface->fClipRect.set(0, 0, width - 1, height - 1);
    *out = surface;
    return true;
}

// Makes the page's DIB section: top-down, 8 bits, coloured like the system palette. The
// window's DC is held only while the section is made.
bool GFXCDSSurface::createDIBSection(HWND hwnd, int width, int height)
{
    HDC dc = GetDC(hwnd);
    if (!dc)
        return false;
    DIBHeader256 info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    // With a negative height, row 0 is the first row at fpBits, and each row is padded to a
    // multiple of 4 bytes, as lockSurface assumes.
    info.header.biWidth = width;
    info.header.biHeight = -height; // top-down
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    PALETTEENTRY system[256];
    bool made = false;
    // Anything but all 256 entries leaves made false, so create fails on such a display.
    if (GetSystemPaletteEntries(dc, 0, 256, system) == 256)
    {
        for (int i = 0; i < 256; ++i)
            info.colors[i] = RGBQUAD{system[i].peBlue, system[i].peGreen, system[i].peRed, 0};
        void* bits = nullptr;
        fhBitmap = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
        fpBits = static_cast<std::uint8_t*>(bits);
        made = fhBitmap != nullptr;
    }
    // The DC is released on both paths.
    ReleaseDC(hwnd, dc);
    return made;
}

bool GFXCDSSurface::createRing(GFXCDSSurface** pages, int count, int width, int height, HWND hwnd)
{
    if (!pages || width <= 0 || height <= 0)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::create: Invalid pages, width or height.");
        return false;
    }
    if (count < 2)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::create: At least two pages required to create a flipping "
                       "sequence.");
        return false;
    }
    bool made = true;
    // create is called before the && so that every page is tried even after a failure; pages that
    // failed are null, and deleting null below does nothing.
    for (int i = 0; i < count; ++i)
        made = create(&pages[i], i == 0, width, height, hwnd) && made;
    if (!made)
    {
        for (int i = 0; i < count; ++i)
        {
            delete pages[i];
            pages[i] = nullptr;
        }
        return false;
    }
    // With count 3 the links are 0->1, 1->2, 2->0, and every page records 3.
    for (int i = 0; i < count; ++i)
    {
        pages[i]->fpNextPage = pages[(i + 1) % count];
        pages[i]->fnPages = count;
    }
    return true;
}

// ---- Destruction -----------------------------------------------------------------------------

GFXCDSSurface::~GFXCDSSurface()
{
    // Unlinking comes first, so that no page left in the ring points at this one once it is
    // deleted.
    leaveRing();
    if (fIsPrimary)
    {
        // The old bitmap goes back into the memory DC before the DIB section is deleted at the
        // end, and the old palette goes back into the window DC before fhPalette is deleted.
        if (fhMemDC && fhBitmap)
            SelectObject(fhMemDC, fhOldBitmap);
        if (fhPalette)
        {
            if (fhWindowDC)
                SelectPalette(fhWindowDC, fhOldPalette, FALSE);
            DeleteObject(fhPalette);
        }
        if (fhMemDC)
            DeleteDC(fhMemDC);
        if (fhWindowDC)
            ReleaseDC(fhWnd, fhWindowDC);
    }
    if (fhBitmap)
        DeleteObject(fhBitmap);
}

// Takes this page out of its ring, so that no page that stays points at it.
void GFXCDSSurface::leaveRing()
{
    // A page without a ring points at itself.
    if (fpNextPage == this)
        return;
    // The walk goes round the ring to find the page that points here.
    GFXCDSSurface* before = next();
    while (before->next() != this)
        before = before->next();
    before->fpNextPage = fpNextPage;
    // The count drops on each remaining page: when B leaves A->B->C, the loop visits C and then A,
    // and both end with 2.
    for (GFXCDSSurface* p = next();; p = p->next())
    {
        --p->fnPages;
        if (p == before)
            break;
    }
    // This page becomes a ring of one.
    fpNextPage = this;
    fnPages = 1;
}

// ---- The window ------------------------------------------------------------------------------

void GFXCDSSurface::setHWND(HWND hwnd)
{
    if (!fIsPrimary)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::setHWND: only valid on primary surfaces.");
        return;
    }
    // The previous DCs are given back first, each after its selected bitmap or palette has been
    // swapped out.
    if (fhMemDC)
    {
        if (fhBitmap)
            SelectObject(fhMemDC, fhOldBitmap);
        DeleteDC(fhMemDC);
        fhMemDC = nullptr;
        fhOldBitmap = nullptr;
    }
    if (fhWindowDC)
    {
        if (fhPalette)
            SelectPalette(fhWindowDC, fhOldPalette, FALSE);
        ReleaseDC(fhWnd, fhWindowDC);
        fhWindowDC = nullptr;
        fhOldPalette = nullptr;
    }
    fhWnd = hwnd;
    if (!hwnd)
        return;
    fhWindowDC = GetDC(hwnd);
    // A palette made earlier is selected into the new window DC, so the new window gets the
    // surface's colours.
    if (fhPalette)
        fhOldPalette = SelectPalette(fhWindowDC, fhPalette, FALSE);
    fhMemDC = CreateCompatibleDC(fhWindowDC);
    // The memory DC holds this page's DIB section, from which update and flip blit.
    fhOldBitmap = SelectObject(fhMemDC, fhBitmap);
}

// ---- Colours ---------------------------------------------------------------------------------

// The first primary page met walking the ring from this one; null when there is none.
GFXCDSSurface* GFXCDSSurface::findPrimary()
{
    GFXCDSSurface* p = this;
    // The walk covers fnPages pages, so a page without a ring checks only itself.
    for (int i = 0; i < fnPages; ++i, p = p->next())
        if (p->fIsPrimary)
            return p;
    return nullptr;
}

void GFXCDSSurface::setPalette(GFXPalette* palette, int start, int count)
{
    if (start < 0 || start >= 256)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::setPalette: start out of range.");
        return;
    }
    if (count < 1 || count > 256)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::setPalette: count out of range.");
        return;
    }
    // start 250 with count 10 reaches 260 and is rejected.
    if (start + count > 256)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::setPalette: start+count out of range.");
        return;
    }
    if (!palette)
    {
        // Re-selects the colours the window already has.
        GFXCDSSurface* primary = findPrimary();
        if (primary && primary->fhPalette)
            SelectPalette(primary->fhWindowDC, primary->fhPalette, FALSE);
        return;
    }
    // On a full set, the caller's object itself becomes the surface palette and is changed in
    // place below.
    const bool full = start == 0 && count == 256;
    if (full)
        fpPalette = palette;
    else if (!fpPalette)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::setPalette: you must set a FULL palette before you can "
                       "change a range of it.");
        return;
    }
    else if (palette != fpPalette)
        for (int i = start; i < start + count; ++i)
            fpPalette->palPalEntry[i] = palette->palPalEntry[i];
    // A lone non-primary surface only keeps the palette: no static colours, no colour table.
    if (!fIsPrimary && fnPages == 1)
        return;

    GFXCDSSurface* primary = nullptr;
    GFXCDSSurface* p = this;
    for (int i = 0; i < fnPages; ++i, p = p->next())
    {
        // Every page of the ring shares the one palette object.
        p->fpPalette = fpPalette;
        if (p->fIsPrimary && !primary)
            primary = p;
    }

    // The display's static colours are the system's; the rest belong to this palette alone,
    // so that they can be animated.
    HDC screen = GetDC(nullptr);
    // Zeroed, so a failed GetSystemPaletteEntries leaves the static entries black.
    PALETTEENTRY system[256] = {};
    GetSystemPaletteEntries(screen, 0, 256, system);
    ReleaseDC(nullptr, screen);
    // All 256 entries are rewritten, but only start..start+count-1 reach the colour tables and the
    // window below.
    for (int i = 0; i < 256; ++i)
    {
        PALETTEENTRY& e = fpPalette->palPalEntry[i];
        if (i < kFirstReserved || i > kLastReserved)
            e = PALETTEENTRY{system[i].peRed, system[i].peGreen, system[i].peBlue, 0};
        else
            e.peFlags = PC_RESERVED;
    }
    // Without a primary page the palette is stored but no GDI call is made.
    if (!primary)
        return;
    copyColorTables(primary, start, count);
    setWindowPalette(primary, start, count);
}

// Sets the colour tables of every page, this one last, through the primary's memory DC, and
// leaves the primary's own DIB section selected there for update and flip.
void GFXCDSSurface::copyColorTables(GFXCDSSurface* primary, int start, int count)
{
    RGBQUAD quads[256];
    fpPalette->getRGBQuads(quads);
    GFXCDSSurface* p = this;
    // The walk starts at next() and takes fnPages steps. SetDIBColorTable acts on the DIB selected
    // into a DC, so each page is selected into the primary's memory DC in turn.
    for (int i = 0; i < fnPages; ++i)
    {
        p = p->next();
        SelectObject(primary->fhMemDC, p->fhBitmap);
        SetDIBColorTable(primary->fhMemDC, start, count, quads + start);
    }
    SelectObject(primary->fhMemDC, primary->fhBitmap);
}

// Animates the window's palette for a range, or makes and realises a new one.
void GFXCDSSurface::setWindowPalette(GFXCDSSurface* primary, int start, int count)
{
    // AnimatePalette changes only PC_RESERVED entries, so a range such as 0-15 updates 10-15 and
    // leaves the static 0-9.
    if (!(start == 0 && count == 256) && primary->fhPalette)
    {
        AnimatePalette(primary->fhPalette, start, count, &fpPalette->palPalEntry[start]);
        return;
    }
    if (primary->fhPalette)
    {
        // A palette still selected cannot be deleted: give the DC its own one back first.
        SelectPalette(primary->fhWindowDC, primary->fhOldPalette, FALSE);
        DeleteObject(primary->fhPalette);
        primary->fhOldPalette = nullptr;
    }
    // When CreatePalette fails, fhPalette stays null and the window DC keeps its own palette.
    primary->fhPalette = CreatePalette(fpPalette->getLogPalette());
    if (!primary->fhPalette)
        return;
    primary->fhOldPalette = SelectPalette(primary->fhWindowDC, primary->fhPalette, FALSE);
    RealizePalette(primary->fhWindowDC);
}

// ---- Pixels, flipping and copies -------------------------------------------------------------

void GFXCDSSurface::lockSurface()
{
    fpAddress = fpBits;
    // This matches the DIB's padded rows: a width of 641 gives a stride of 644.
    fStride = (fWidth + 3) & ~3;
}

void GFXCDSSurface::unlockSurface()
{
    fpAddress = nullptr;
    fStride = 0;
}

bool GFXCDSSurface::flip()
{
    if (!fIsPrimary)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::flip: only valid on primary surfaces.");
        return false;
    }
    // The DIB sections move one page back round the ring; the page objects stay.
    const HBITMAP firstBitmap = fhBitmap;
    std::uint8_t* const firstBits = fpBits;
    GFXCDSSurface* p = this;
    // With A (primary), B and C holding DIBs 1, 2 and 3, the loop leaves A with 2 and B with 3,
    // and the lines after it give C the 1.
    for (int i = 0; i < fnPages - 1; ++i, p = p->next())
    {
        p->fhBitmap = p->next()->fhBitmap;
        p->fpBits = p->next()->fpBits;
    }
    p->fhBitmap = firstBitmap;
    p->fpBits = firstBits;
    // The primary's new DIB must be selected into the memory DC before it is blitted to the
    // window.
    SelectObject(fhMemDC, fhBitmap);
    return BitBlt(fhWindowDC, 0, 0, fWidth, fHeight, fhMemDC, 0, 0, SRCCOPY) != FALSE;
}

void GFXCDSSurface::update(int)
{
    if (!fIsPrimary)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::update: only valid on primary surfaces.");
        return;
    }
    // update shows the current DIB without rotating, and ignores both its argument and the BitBlt
    // result.
    BitBlt(fhWindowDC, 0, 0, fWidth, fHeight, fhMemDC, 0, 0, SRCCOPY);
}

void GFXCDSSurface::drawSurface(GFXSurface* source, const IntRect* sourceRect, const IntPoint2* at)
{
    // The source is locked here and unlocked at the end, so it must come in unlocked.
    if (source->isLocked())
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXCDSSurface::drawSurface: Source surface is locked.");
        return;
    }
    source->lock();
    GFXBitmap view;
    source->getBitmap(&view);
    const std::int32_t flags = fFlags;
    // GFX_SURF_COVERAGE is off only for this one draw; the saved flags come back afterwards.
    fFlags &= ~GFX_SURF_COVERAGE;
    drawBitmap2d_rf(&view, sourceRect, at, 0);
    fFlags = flags;
    source->unlock();
}
