// The emulated display's objects: windows, DCs, bitmaps, palettes, brushes and icons, the
// system palette and its realisation, the live counts and the failure switch.
#include "gdiimpl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

namespace gdi
{
namespace
{

// The usual static colours: entries 0-9 and 246-255 of every palette-managed display.
constexpr PALETTEENTRY kStaticLow[10] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
};
// Copied to system entries 246-255, and the default palette maps its entries 10-19 there through
// 236 + i: entry 10 goes to 246, entry 19 to 255.
constexpr PALETTEENTRY kStaticHigh[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},
    {0, 255, 0, 0},     {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},
    {0, 255, 255, 0},   {255, 255, 255, 0},
};
// The inclusive free range, 236 entries, that realisation hands out; isStaticEntry and
// findFreeEntry both test against these bounds.
constexpr int kFirstFree = 10;
constexpr int kLastFree = 245;

// The largest DIB section or window this display makes, in pixels; keeps sizes from callers
// from overflowing the allocation arithmetic.
constexpr long long kMaxPixels = 1LL << 28;

// The 256 display entries together with the logical palette that took each free one;
// gdiResetDisplayState replaces it wholesale with a fresh one.
struct SystemPalette
{
    PALETTEENTRY entries[GDI_SYSTEM_PALETTE_SIZE];
    // The palette that realised each free entry; null while the entry is free.
    const Palette* owner[GDI_SYSTEM_PALETTE_SIZE];

    // Free entries start black with no owner; the static colours fill both ends of the table.
    SystemPalette()
    {
        std::memset(entries, 0, sizeof entries);
        std::fill(std::begin(owner), std::end(owner), nullptr);
        std::copy(std::begin(kStaticLow), std::end(kStaticLow), entries);
        std::copy(std::begin(kStaticHigh), std::end(kStaticHigh), entries + 246);
    }
};

// Process-wide display state; the sets are the registries of live handles that the isLive and live
// lookups, the deletes and the counts consult; stock objects are members, never in those sets, so
// they are neither counted nor deleted.
struct Display
{
    SystemPalette system;
    std::unordered_set<HWND__*> windows;
    std::unordered_set<HDC__*> dcs;
    std::unordered_set<HGDIOBJ__*> objects;
    std::unordered_set<HICON__*> icons;
    // A one-shot switch: gdiFailNextCreation arms it and creationFails consumes it.
    bool failArmed = false;
    GdiCreation failWhat = GdiCreation::any;
    Bitmap stockBitmap;
    // Indexed by the stock constants WHITE_BRUSH to NULL_BRUSH, so GetStockObject can index it
    // directly.
    Brush stockBrushes[NULL_BRUSH + 1];
    Palette defaultPalette;

    Display()
    {
        stockBitmap.stock = true;
        stockBitmap.width = 1;
        stockBitmap.height = 1;
        // A 1 x 1 row of 8-bit pixels padded to 4 bytes, the same rounding CreateDIBSection
        // applies to its stride.
        stockBitmap.stride = 4;
        stockBitmap.colors.resize(2);
        stockBitmap.setColor(0, {0, 0, 0, 0});
        stockBitmap.setColor(1, {255, 255, 255, 0});
        stockBitmap.bits = Bitmap::newBits(4);
        // Grey level per stock index: white 255, light grey 192, grey 128, dark grey 64, black 0;
        // the null brush also gets 0 but is marked hollow below.
        const BYTE grey[NULL_BRUSH + 1] = {255, 192, 128, 64, 0, 0};
        for (int i = 0; i <= NULL_BRUSH; ++i)
        {
            stockBrushes[i].stock = true;
            stockBrushes[i].color = RGB(grey[i], grey[i], grey[i]);
        }
        stockBrushes[NULL_BRUSH].hollow = true;
        defaultPalette.stock = true;
        defaultPalette.entries.assign(std::begin(kStaticLow), std::end(kStaticLow));
        defaultPalette.entries.insert(defaultPalette.entries.end(), std::begin(kStaticHigh),
                                      std::end(kStaticHigh));
        // Entries 0-9 map to system entries 0-9 and 10-19 to 246-255, so the default palette
        // already sits on the static colours; RealizePalette skips stock palettes.
        defaultPalette.systemIndex.resize(GDI_STATIC_COLORS);
        for (int i = 0; i < GDI_STATIC_COLORS; ++i)
            defaultPalette.systemIndex[i] = i < 10 ? i : 236 + i;
    }
};

// Constructed on first use, so the stock objects and system palette exist before any call touches
// them.
Display& display()
{
    static Display d;
    return d;
}

// Consumes the failure switch when it is armed for this kind of creation.
bool creationFails(GdiCreation what)
{
    Display& d = display();
    // With failWhat any, the next creation of any kind fails; otherwise only a matching kind
    // fails, and other kinds pass without disarming the switch.
    if (!d.failArmed || (d.failWhat != GdiCreation::any && d.failWhat != what))
        return false;
    d.failArmed = false;
    return true;
}

// Keeps each object's selections equal to the number of DC slots holding it; DeleteObject refuses
// while it is nonzero and SelectObject relies on it to keep a bitmap in one DC. Decrementing first
// means reselecting the same object leaves the count unchanged.
template <typename T> void select(T*& slot, T* obj)
{
    if (slot)
        --slot->selections;
    slot = obj;
    if (obj)
        ++obj->selections;
}

// Window and screen DCs get no bitmap, memory DCs the stock bitmap; every DC gets the white brush
// and the default palette. gotFrom is kept apart from window because gdiDestroyWindow clears only
// window, while ReleaseDC still matches on gotFrom.
HDC newDC(bool memory, HWND__* window)
{
    if (creationFails(GdiCreation::dc))
        return nullptr;
    auto* dc = new (std::nothrow) HDC__;
    if (!dc)
        return nullptr;
    Display& d = display();
    dc->memory = memory;
    dc->window = window;
    dc->gotFrom = window;
    if (memory)
        select(dc->bitmap, &d.stockBitmap);
    select(dc->brush, &d.stockBrushes[WHITE_BRUSH]);
    select(dc->palette, &d.defaultPalette);
    d.dcs.insert(dc);
    return dc;
}

// Deselects through select so the selection counts drop; the objects themselves stay alive.
// Callers check the DC is live first.
void freeDC(HDC dc)
{
    select(dc->bitmap, static_cast<Bitmap*>(nullptr));
    select(dc->brush, static_cast<Brush*>(nullptr));
    select(dc->palette, static_cast<Palette*>(nullptr));
    display().dcs.erase(dc);
    delete dc;
}

// Squared RGB distance; at most 3 * 255 * 255 = 195075, well inside an int. For example (255,0,0)
// against (128,0,0) gives 127 * 127 = 16129.
int colorDistance(const PALETTEENTRY& a, const PALETTEENTRY& b)
{
    const int dr = a.peRed - b.peRed;
    const int dg = a.peGreen - b.peGreen;
    const int db = a.peBlue - b.peBlue;
    return dr * dr + dg * dg + db * db;
}

bool isStaticEntry(int i)
{
    return i < kFirstFree || i > kLastFree;
}

// An entry in use whose colour equals e exactly; -1 when there is none.
int findSharedEntry(const SystemPalette& sys, const PALETTEENTRY& e)
{
    // Static entries count as in use always, free ones only when owned; the lowest matching index
    // wins.
    for (int i = 0; i < GDI_SYSTEM_PALETTE_SIZE; ++i)
        if ((isStaticEntry(i) || sys.owner[i]) && colorDistance(sys.entries[i], e) == 0)
            return i;
    return -1;
}

// Only in-use entries compete and ties keep the lower index; the static entries are always
// candidates, so the result is an entry in use.
int findNearestEntry(const SystemPalette& sys, const PALETTEENTRY& e)
{
    int best = 0;
    int bestDistance = 0x7fffffff;
    for (int i = 0; i < GDI_SYSTEM_PALETTE_SIZE; ++i)
    {
        if (!isStaticEntry(i) && !sys.owner[i])
            continue;
        const int dist = colorDistance(sys.entries[i], e);
        if (dist < bestDistance)
        {
            best = i;
            bestDistance = dist;
        }
    }
    return best;
}

// The first unowned entry in 10-245, or -1 once all 236 are taken.
int findFreeEntry(const SystemPalette& sys)
{
    for (int i = kFirstFree; i <= kLastFree; ++i)
        if (!sys.owner[i])
            return i;
    return -1;
}

} // namespace

// Membership is looked up by address before anything dereferences the handle.
bool isLiveDC(HDC hdc)
{
    return hdc && display().dcs.count(hdc) != 0;
}

// The stock bitmap is outside the registry, so it is matched by address first; within the
// registry, dynamic_cast turns a palette or brush handle into null.
Bitmap* liveBitmap(HGDIOBJ obj)
{
    if (!obj)
        return nullptr;
    Display& d = display();
    if (obj == static_cast<HGDIOBJ>(&d.stockBitmap))
        return &d.stockBitmap;
    return d.objects.count(obj) ? dynamic_cast<Bitmap*>(obj) : nullptr;
}

Palette* livePalette(HGDIOBJ obj)
{
    if (!obj)
        return nullptr;
    Display& d = display();
    if (obj == static_cast<HGDIOBJ>(&d.defaultPalette))
        return &d.defaultPalette;
    return d.objects.count(obj) ? dynamic_cast<Palette*>(obj) : nullptr;
}

// All six stock brushes are matched by address before the registry lookup.
Brush* liveBrush(HGDIOBJ obj)
{
    if (!obj)
        return nullptr;
    Display& d = display();
    for (Brush& b : d.stockBrushes)
        if (obj == static_cast<HGDIOBJ>(&b))
            return &b;
    return d.objects.count(obj) ? dynamic_cast<Brush*>(obj) : nullptr;
}

bool isLiveIcon(HICON icon)
{
    return icon && display().icons.count(icon) != 0;
}

// Masking to the low byte keeps any int inside the 256-entry table.
std::uint32_t systemColor(int index)
{
    const PALETTEENTRY& e = display().system.entries[index & 0xff];
    return gdiPixel(e.peRed, e.peGreen, e.peBlue);
}

// No palette or an empty one gives black; an index past the end falls back to entry 0. A
// PC_EXPLICIT entry names a system entry with red as the low byte and green as the high byte,
// which systemColor then masks: red 12 with green 1 gives 268, which reads entry 12.
std::uint32_t paletteIndexColor(const HDC__& dc, unsigned index)
{
    const Palette* pal = dc.palette;
    if (!pal || pal->entries.empty())
        return 0;
    if (index >= pal->entries.size())
        index = 0;
    const PALETTEENTRY& e = pal->entries[index];
    if (e.peFlags & PC_EXPLICIT)
        return systemColor(e.peRed | (e.peGreen << 8));
    return gdiPixel(e.peRed, e.peGreen, e.peBlue);
}

// A high byte of 0x01 marks a PALETTEINDEX whose low 16 bits are the index, so 0x01000005 reads
// palette entry 5; any other high byte is ignored and the low three bytes give red, green and
// blue.
std::uint32_t resolveColor(const HDC__& dc, COLORREF color)
{
    if ((color & 0xff000000u) == 0x01000000u)
        return paletteIndexColor(dc, color & 0xffffu);
    return gdiPixel(GetRValue(color), GetGValue(color), GetBValue(color));
}

} // namespace gdi

using namespace gdi;

// ---- Windows ---------------------------------------------------------------------------------

HWND gdiCreateWindow(int width, int height)
{
    // The product is checked in 64 bits against kMaxPixels before the size_t multiplication below
    // relies on it.
    if (width < 0 || height < 0 || static_cast<long long>(width) * height > kMaxPixels)
        return nullptr;
    auto* w = new (std::nothrow) HWND__;
    if (!w)
        return nullptr;
    // The nothrow new does not cover the vector's allocation, so a bad_alloc is caught here and
    // the half-built window freed.
    try
    {
        w->pixels.assign(static_cast<std::size_t>(width) * height, 0);
    }
    catch (const std::bad_alloc&)
    {
        delete w;
        return nullptr;
    }
    w->width = width;
    w->height = height;
    // Registered only once fully built, so a failure leaves nothing in the registry.
    display().windows.insert(w);
    return w;
}

bool gdiDestroyWindow(HWND hwnd)
{
    Display& d = display();
    // Erasing first means an unknown handle is rejected without being deleted.
    if (!d.windows.erase(hwnd))
        return false;
    // Its DCs stay live with no window to draw into; gotFrom still holds the old address for
    // ReleaseDC to match.
    for (HDC dc : d.dcs)
        if (dc->window == hwnd)
            dc->window = nullptr;
    delete hwnd;
    return true;
}

bool gdiResizeWindow(HWND hwnd, int width, int height)
{
    if (!gdiIsWindow(hwnd) || width < 0 || height < 0 ||
        static_cast<long long>(width) * height > kMaxPixels)
        return false;
    // The new buffer is built before the window is touched, so a failed allocation leaves the old
    // size and pixels intact.
    std::vector<std::uint32_t> pixels;
    try
    {
        pixels.assign(static_cast<std::size_t>(width) * height, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Rows are copied one by one because the row length changes with the width: 100 x 50 resized
    // to 80 x 60 copies 50 rows of 80 pixels, and rows 50-59 stay black.
    const int keepW = std::min(width, hwnd->width);
    const int keepH = std::min(height, hwnd->height);
    for (int y = 0; y < keepH; ++y)
        std::copy_n(&hwnd->pixels[static_cast<std::size_t>(y) * hwnd->width], keepW,
                    &pixels[static_cast<std::size_t>(y) * width]);
    hwnd->pixels.swap(pixels);
    hwnd->width = width;
    hwnd->height = height;
    // Bumped so a host sees that the framebuffer must be shown again.
    ++hwnd->version;
    return true;
}

bool gdiIsWindow(HWND hwnd)
{
    return hwnd && display().windows.count(hwnd) != 0;
}
int gdiWindowWidth(HWND hwnd)
{
    return gdiIsWindow(hwnd) ? hwnd->width : 0;
}
int gdiWindowHeight(HWND hwnd)
{
    return gdiIsWindow(hwnd) ? hwnd->height : 0;
}

std::uint32_t* gdiWindowPixels(HWND hwnd)
{
    // A zero-area window gives null rather than the data pointer of an empty buffer.
    return gdiIsWindow(hwnd) && !hwnd->pixels.empty() ? hwnd->pixels.data() : nullptr;
}

std::uint32_t gdiWindowPixel(HWND hwnd, int x, int y)
{
    if (!gdiIsWindow(hwnd) || x < 0 || y < 0 || x >= hwnd->width || y >= hwnd->height)
        return 0;
    return hwnd->pixels[static_cast<std::size_t>(y) * hwnd->width + x];
}

unsigned gdiWindowVersion(HWND hwnd)
{
    return gdiIsWindow(hwnd) ? hwnd->version : 0;
}

// ---- Device contexts -------------------------------------------------------------------------

HDC GetDC(HWND hwnd)
{
    // A null window is allowed and gives a screen DC; a non-null one must be live.
    if (hwnd && !gdiIsWindow(hwnd))
        return nullptr;
    return newDC(false, hwnd);
}

int ReleaseDC(HWND hwnd, HDC hdc)
{
    // Memory DCs belong to DeleteDC; a null hwnd skips the owner check, otherwise it must equal
    // the window the DC came from.
    if (!isLiveDC(hdc) || hdc->memory || (hwnd && hdc->gotFrom != hwnd))
        return 0;
    freeDC(hdc);
    return 1;
}

HDC CreateCompatibleDC(HDC hdc)
{
    // hdc is only validated; the new DC takes nothing from it.
    if (hdc && !isLiveDC(hdc))
        return nullptr;
    return newDC(true, nullptr);
}

BOOL DeleteDC(HDC hdc)
{
    // Window and screen DCs are refused here; they go through ReleaseDC.
    if (!isLiveDC(hdc) || !hdc->memory)
        return FALSE;
    freeDC(hdc);
    return TRUE;
}

HWND WindowFromDC(HDC hdc)
{
    return isLiveDC(hdc) ? hdc->window : nullptr;
}

// ---- Objects ---------------------------------------------------------------------------------

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section,
                         DWORD offset)
{
    // Cleared first so that every failure path leaves *bits null.
    if (bits)
        *bits = nullptr;
    if (!bmi || section || offset)
        return nullptr;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    // Only 8-bit BI_RGB is accepted; INT32_MIN is refused because negating it below would
    // overflow.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN || h.biPlanes != 1 || h.biBitCount != 8 ||
        h.biCompression != BI_RGB)
        return nullptr;
    // DIB_PAL_COLORS needs a live DC because its palette supplies the colours; DIB_RGB_COLORS
    // accepts any hdc, null included.
    if (usage != DIB_RGB_COLORS && (usage != DIB_PAL_COLORS || !isLiveDC(hdc)))
        return nullptr;
    const int width = h.biWidth;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (static_cast<long long>(width) * height > kMaxPixels)
        return nullptr;
    // Checked after validation, so a malformed call does not use up the armed switch.
    if (creationFails(GdiCreation::bitmap))
        return nullptr;

    auto* b = new (std::nothrow) Bitmap;
    if (!b)
        return nullptr;
    b->width = width;
    b->height = height;
    b->topDown = h.biHeight < 0;
    // Rows are rounded up to a multiple of 4 bytes: width 5 gives stride 8, width 8 stays 8.
    b->stride = (width + 3) & ~3;
    // biClrUsed of 0 means a full 256-entry table, and larger values are clamped to 256; entries
    // past the count stay black.
    const UINT used = h.biClrUsed == 0 ? 256u : std::min<DWORD>(h.biClrUsed, 256u);
    try
    {
        b->colors.assign(256, RGBQUAD{0, 0, 0, 0});
        b->bits = Bitmap::newBits(static_cast<std::size_t>(b->stride) * height);
    }
    catch (const std::bad_alloc&)
    {
        delete b;
        return nullptr;
    }
    const RGBQUAD* table = bmi->bmiColors;
    // In DIB_PAL_COLORS mode the same memory is read as 16-bit indices; memcpy avoids any
    // alignment assumption.
    const auto* indices = reinterpret_cast<const unsigned char*>(bmi->bmiColors);
    for (UINT i = 0; i < used; ++i)
    {
        if (usage == DIB_RGB_COLORS)
            b->setColor(i, table[i]);
        else
        {
            std::uint16_t index;
            std::memcpy(&index, indices + 2 * i, sizeof index); // a table of 16-bit indices
            const std::uint32_t c = paletteIndexColor(*hdc, index);
            // gdiPixel packs 0x00RRGGBB, so the low byte is blue, then green, then red, matching
            // RGBQUAD's blue, green, red order.
            b->setColor(i, RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0});
        }
    }
    display().objects.insert(b);
    if (bits)
        *bits = b->bits.get();
    return b;
}

// Only a memory DC holding a non-stock bitmap counts, so the stock bitmap's table cannot be read
// or changed through these calls.
static Bitmap* selectedDIB(HDC hdc)
{
    if (!isLiveDC(hdc) || !hdc->memory || !hdc->bitmap || hdc->bitmap->stock)
        return nullptr;
    return hdc->bitmap;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors)
{
    Bitmap* b = selectedDIB(hdc);
    if (!b || !colors || start >= b->colors.size())
        return 0;
    // The count is clamped at the table's end: start 250 with count 10 sets 6 entries.
    const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
    for (UINT i = 0; i < n; ++i)
        b->setColor(start + i, colors[i]);
    return n;
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors)
{
    Bitmap* b = selectedDIB(hdc);
    if (!b || !colors || start >= b->colors.size())
        return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
    std::copy_n(b->colors.begin() + start, n, colors);
    return n;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    // The colour is stored as given; a PALETTEINDEX is resolved later, through resolveColor,
    // against the DC the brush draws in.
    if (creationFails(GdiCreation::brush))
        return nullptr;
    auto* b = new (std::nothrow) Brush;
    if (!b)
        return nullptr;
    b->color = color;
    display().objects.insert(b);
    return b;
}

HGDIOBJ GetStockObject(int which)
{
    Display& d = display();
    // Indices 0-5 map straight into stockBrushes; apart from DEFAULT_PALETTE, every other index
    // gives null.
    if (which >= WHITE_BRUSH && which <= NULL_BRUSH)
        return &d.stockBrushes[which];
    if (which == DEFAULT_PALETTE)
        return &d.defaultPalette;
    return nullptr;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj)
{
    // Bitmaps are tried before brushes; a palette handle matches neither and falls through to
    // null.
    if (!isLiveDC(hdc) || !obj)
        return nullptr;
    if (Bitmap* b = liveBitmap(obj))
    {
        // A bitmap lives in one memory DC at a time; the stock bitmap in any number.
        if (!hdc->memory || (!b->stock && b->selections > 0 && hdc->bitmap != b))
            return nullptr;
        // The previous bitmap, possibly the stock one, is returned so the caller can restore it.
        // Reselecting the bitmap a DC already holds passes the check above.
        Bitmap* previous = hdc->bitmap;
        select(hdc->bitmap, b);
        return previous;
    }
    if (Brush* br = liveBrush(obj))
    {
        // Any live DC, window or memory, can take a brush.
        Brush* previous = hdc->brush;
        select(hdc->brush, br);
        return previous;
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ obj)
{
    Display& d = display();
    // Outside the registry, stock objects answer TRUE and stay while any other handle answers
    // FALSE; the lookups compare addresses and never dereference.
    if (!obj || !d.objects.count(obj))
    {
        const bool stock = liveBitmap(obj) || livePalette(obj) || liveBrush(obj);
        return stock ? TRUE : FALSE;
    }
    auto* o = dynamic_cast<Object*>(obj);
    // An object still selected in some DC cannot be deleted.
    if (!o || o->selections > 0)
        return FALSE;
    // Owner slots pointing at this palette are cleared so none is left pointing at freed memory;
    // the colours themselves stay in the system palette.
    if (auto* pal = dynamic_cast<Palette*>(obj))
        for (const Palette*& owner : d.system.owner)
            if (owner == pal)
                owner = nullptr;
    d.objects.erase(obj);
    delete obj;
    return TRUE;
}

HICON gdiCreateIcon(COLORREF color)
{
    if (creationFails(GdiCreation::icon))
        return nullptr;
    auto* icon = new (std::nothrow) HICON__;
    if (!icon)
        return nullptr;
    icon->color = color;
    display().icons.insert(icon);
    return icon;
}

BOOL DestroyIcon(HICON icon)
{
    // Erasing first means an unknown handle is never deleted.
    if (!display().icons.erase(icon))
        return FALSE;
    delete icon;
    return TRUE;
}

// ---- Palettes --------------------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* logPalette)
{
    if (!logPalette || logPalette->palNumEntries == 0 ||
        logPalette->palNumEntries > GDI_SYSTEM_PALETTE_SIZE)
        return nullptr;
    if (creationFails(GdiCreation::palette))
        return nullptr;
    auto* p = new (std::nothrow) Palette;
    if (!p)
        return nullptr;
    const PALETTEENTRY* entries = logPalette->palPalEntry;
    try
    {
        p->entries.assign(entries, entries + logPalette->palNumEntries);
        // -1 marks an entry not yet realised; AnimatePalette skips such entries.
        p->systemIndex.assign(logPalette->palNumEntries, -1);
    }
    catch (const std::bad_alloc&)
    {
        delete p;
        return nullptr;
    }
    display().objects.insert(p);
    return p;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground)
{
    Palette* p = livePalette(palette);
    if (!isLiveDC(hdc) || !p)
        return nullptr;
    Palette* previous = hdc->palette;
    select(hdc->palette, p);
    // RealizePalette consults this to decide whether to release the free range first.
    hdc->paletteBackground = forceBackground != FALSE;
    return previous;
}

UINT RealizePalette(HDC hdc)
{
    // Stock palettes are skipped; the default palette already maps onto the static entries.
    if (!isLiveDC(hdc) || !hdc->palette || hdc->palette->stock)
        return 0;
    Palette& pal = *hdc->palette;
    SystemPalette& sys = display().system;
    // Releasing every owner lets this palette take over entries held by others; their systemIndex
    // values still name those slots, so AnimatePalette checks ownership before writing.
    if (!hdc->paletteBackground)
        // The foreground palette gets the whole free range; others fit in around it later.
        for (int i = kFirstFree; i <= kLastFree; ++i)
            sys.owner[i] = nullptr;

    UINT changed = 0;
    for (std::size_t i = 0; i < pal.entries.size(); ++i)
    {
        const PALETTEENTRY& e = pal.entries[i];
        if (e.peFlags & PC_EXPLICIT)
        {
            // The system index comes from red and green, masked to 0-255, and takes no entry: red
            // 3 with green 0 points at entry 3.
            pal.systemIndex[i] = (e.peRed | (e.peGreen << 8)) & 0xff;
            continue;
        }
        // Collapsible entries reuse any in-use entry with exactly their colour, statics included:
        // (255,0,0) shares entry 249.
        if (!(e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE)))
        {
            const int shared = findSharedEntry(sys, e);
            if (shared >= 0)
            {
                pal.systemIndex[i] = shared;
                continue;
            }
        }
        const int k = findFreeEntry(sys);
        if (k < 0)
        {
            pal.systemIndex[i] = findNearestEntry(sys, e);
            continue;
        }
        const PALETTEENTRY now{e.peRed, e.peGreen, e.peBlue, 0};
        // Only slots whose colour actually changes are counted; a slot that already held the same
        // colour is still taken but not counted.
        if (colorDistance(sys.entries[k], now) != 0)
            ++changed;
        sys.entries[k] = now;
        sys.owner[k] = &pal;
        pal.systemIndex[i] = k;
    }
    return changed;
}

BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    Palette* p = livePalette(palette);
    if (!p || p->stock || !entries)
        return FALSE;
    SystemPalette& sys = display().system;
    // Indices past the palette's end are ignored.
    for (UINT n = 0; n < count && start + n < p->entries.size(); ++n)
    {
        PALETTEENTRY& e = p->entries[start + n];
        // Non-reserved entries are skipped silently and the call still answers TRUE.
        if (!(e.peFlags & PC_RESERVED))
            continue;
        // The entry stays reserved, so that it can be animated again.
        e = PALETTEENTRY{entries[n].peRed, entries[n].peGreen, entries[n].peBlue, e.peFlags};
        const int k = p->systemIndex[start + n];
        // The system entry changes only while this palette still owns it; once another realisation
        // has taken the slot, only the logical entry changes.
        if (k >= 0 && sys.owner[k] == p)
            sys.entries[k] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
    }
    return TRUE;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    Palette* p = livePalette(palette);
    if (!p)
        return 0;
    const UINT size = static_cast<UINT>(p->entries.size());
    // A null destination asks for the entry count.
    if (!entries)
        return size;
    if (start >= size)
        return 0;
    const UINT n = std::min(count, size - start);
    std::copy_n(p->entries.begin() + start, n, entries);
    return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    Palette* p = livePalette(palette);
    if (!p || p->stock || !entries)
        return 0;
    const UINT size = static_cast<UINT>(p->entries.size());
    if (start >= size)
        return 0;
    // Only logical entries change; the system palette is untouched until RealizePalette runs
    // again.
    const UINT n = std::min(count, size - start);
    std::copy_n(entries, n, p->entries.begin() + start);
    return n;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries)
{
    if (!isLiveDC(hdc))
        return 0;
    // A null destination asks for the system palette's size, 256.
    if (!entries)
        return GDI_SYSTEM_PALETTE_SIZE;
    if (start >= GDI_SYSTEM_PALETTE_SIZE)
        return 0;
    const UINT n = std::min<UINT>(count, GDI_SYSTEM_PALETTE_SIZE - start);
    std::copy_n(display().system.entries + start, n, entries);
    return n;
}

// ---- Live counts and failure injection -------------------------------------------------------

int gdiLiveDCCount()
{
    // GetDC with a null window also registers a DC, so screen DCs are counted.
    return static_cast<int>(display().dcs.size());
}

int gdiLiveObjectCount()
{
    const Display& d = display();
    // Stock objects are never in either set, so they stay out of the count.
    return static_cast<int>(d.objects.size() + d.icons.size());
}

void gdiFailNextCreation(GdiCreation what)
{
    Display& d = display();
    // A second call before any creation replaces the kind rather than queuing another failure.
    d.failArmed = true;
    d.failWhat = what;
}

void gdiResetDisplayState()
{
    Display& d = display();
    // The fresh palette clears every owner, but palettes keep their systemIndex values, and
    // windows, DCs and objects are untouched.
    d.system = SystemPalette();
    d.failArmed = false;
    d.failWhat = GdiCreation::any;
}
