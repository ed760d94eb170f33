// The DIB-section surface on the emulated display: creation, locking, the palette of every
// page and of the window, the flip ring, copies between surfaces, and the whole road from a
// clear to the window's framebuffer.
#include "g_cds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "g_bitmap.h"
#include "g_cover.h"
#include "g_pal.h"
#include "displaystate.h"
#include "fatals.h"
#include "guardedsurface.h"

namespace
{

// The assertion log from a byte offset on, so a test can find the warning it caused.
std::string logFrom(std::streamoff offset)
{
    // Backslashes in the log path are turned into forward slashes before the path is opened with
    // std::ifstream.
    std::string path = AssertLog::getLogPath();
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    // An empty string comes back when the log cannot be opened or is shorter than the offset, so a
    // search for a warning then simply fails.
    if (!in || in.tellg() < offset)
        return "";
    in.seekg(offset);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole log's length, taken before a call so that logFrom(before) holds only what that call
// wrote.
std::streamoff logSize()
{
    return static_cast<std::streamoff>(logFrom(0).size());
}

// Entry i of the test palettes: a colour of its own for every index.
void fillPalette(GFXPalette& p, int salt)
{
    // Green is 255 - i, so every index has a colour of its own. The salt shifts red and blue so
    // two palettes differ.
    for (int i = 0; i < 256; ++i)
        p.palPalEntry[i] =
            PALETTEENTRY{BYTE(i + salt), BYTE(255 - i), BYTE(i * 3 + salt), PC_NOCOLLAPSE};
}

// Compares colours only; flags are ignored.
std::uint32_t pixelOf(const PALETTEENTRY& e)
{
    return gdiPixel(e.peRed, e.peGreen, e.peBlue);
}

class CDSSurface : public ::testing::Test
{
protected:
    // Fatals are made to throw so fatalText can catch them. The real function table goes in,
    // saving whatever was there. The live DC and GDI object counts are taken after the window
    // exists, so TearDown can check that each surface returned all it took.
    void SetUp() override
    {
        AssertLog::setThrowOnFatal(true);
        fPreviousTable = GFXCDSSurface::setFunctionTable(&gfxFunctionTable);
        fWindow = gdiCreateWindow(64, 32);
        fDCs = gdiLiveDCCount();
        fObjects = gdiLiveObjectCount();
    }
    void TearDown() override
    {
        // Everything a surface takes from the display it gives back.
        EXPECT_EQ(gdiLiveDCCount(), fDCs);
        EXPECT_EQ(gdiLiveObjectCount(), fObjects);
        gdiDestroyWindow(fWindow);
        // Puts back the table that was installed before the test.
        GFXCDSSurface::setFunctionTable(fPreviousTable);
    }

    // Uses EXPECT rather than ASSERT, so on a failed creation this returns null and the test goes
    // on.
    GFXCDSSurface* make(int width = 64, int height = 32, bool primary = true)
    {
        GFXCDSSurface* s = nullptr;
        EXPECT_TRUE(GFXCDSSurface::create(&s, primary, width, height, fWindow));
        return s;
    }

    DisplayStateScope fDisplay;
    GFXFunctionTable* fPreviousTable = nullptr;
    HWND fWindow = nullptr;
    int fDCs = 0;
    int fObjects = 0;
};

TEST(CDSSurfaceTable, CreatingBeforeATableIsInstalledIsFatal)
{
    AssertLog::setThrowOnFatal(true);
    HWND w = gdiCreateWindow(8, 8);
    // The pointer is preset to a non-null value to show that create clears it even when it stops
    // with a fatal.
    GFXCDSSurface* s = reinterpret_cast<GFXCDSSurface*>(1);
    EXPECT_EQ(fatalText([&] { (void)GFXCDSSurface::create(&s, 1, 8, 8, w); }),
              "GFXCDSSurface::create: Must install a function table first.");
    EXPECT_EQ(s, nullptr);
    GFXFunctionTable other{};
    // setFunctionTable returns the table it replaces, so the calls chain: null, then
    // gfxFunctionTable, then other. The last call leaves no table installed.
    EXPECT_EQ(GFXCDSSurface::setFunctionTable(&gfxFunctionTable), nullptr);
    EXPECT_EQ(GFXCDSSurface::setFunctionTable(&other), &gfxFunctionTable);
    EXPECT_EQ(GFXCDSSurface::setFunctionTable(nullptr), &other);
    gdiDestroyWindow(w);
}

TEST_F(CDSSurface, CreatePreconditionsAreFatal)
{
    struct Case
    {
        int width, height;
        bool window;
        const char* text;
    };
    const Case cases[] = {
        {0, 8, true, "GFXCDSSurface::create: Invalid width or height."},
        {8, -1, true, "GFXCDSSurface::create: Invalid width or height."},
        {8, 8, false, "GFXCDSSurface::create: Invalid hWnd HANDLE."},
    };
    for (const Case& c : cases)
    {
        GFXCDSSurface* s = nullptr;
        EXPECT_EQ(fatalText(
                      [&] {
                          (void)GFXCDSSurface::create(&s, 1, c.width, c.height,
                                                      c.window ? fWindow : nullptr);
                      }),
                  c.text);
        EXPECT_EQ(s, nullptr);
    }
}

TEST_F(CDSSurface, NewSurfaceClipsToItselfAndIsItsOwnRing)
{
    GFXCDSSurface* s = make(40, 20);
    // The clip rectangle is inclusive, so its bottom-right corner is width - 1, height - 1.
    EXPECT_EQ(s->getClipRect()->bottomRight.x, 39);
    EXPECT_EQ(s->getClipRect()->bottomRight.y, 19);
    EXPECT_TRUE(s->isPrimary());
    // A lone surface is a ring of one page whose next page is itself.
    EXPECT_EQ(s->getNextPage(), s);
    EXPECT_EQ(s->getPageCount(), 1);
    EXPECT_EQ(s->getFunctionTable(), &gfxFunctionTable);
    EXPECT_NE(s->getDC(), nullptr);
    delete s;
}

TEST_F(CDSSurface, OddWidthHasAlignedStrideOnlyWhileLocked)
{
    // Locks nest. The stride, 101 rounded up to a multiple of 4, is 104, and it stays valid until
    // the second unlock.
    GFXCDSSurface* s = make(101, 8);
    s->lock();
    s->lock();
    EXPECT_EQ(s->getStride(), 104);
    s->unlock();
    EXPECT_EQ(s->getStride(), 104);
    EXPECT_NE(s->getAddress(), nullptr);
    s->unlock();
    {
        // Once fully unlocked, asking for the address or stride is fatal. With Retry answered,
        // they come back as null and 0.
        RetryFatals retry;
        EXPECT_EQ(s->getAddress(), nullptr);
        EXPECT_EQ(s->getStride(), 0);
    }
    delete s;
}

TEST_F(CDSSurface, FullPaletteTakesTheStaticColoursAndReservesTheRest)
{
    GFXCDSSurface* s = make();
    GFXPalette p;
    fillPalette(p, 1);
    GFXPalette original;
    fillPalette(original, 1);
    s->setPalette(&p);
    EXPECT_EQ(s->getPalette(), &p);

    HDC screen = GetDC(nullptr);
    PALETTEENTRY system[256];
    GetSystemPaletteEntries(screen, 0, 256, system);
    ReleaseDC(nullptr, screen);
    // On a full set, indices 0-9 and 246-255 are replaced by the system's static colours with flag
    // 0. Indices 10-245 keep the palette's colours, are marked PC_RESERVED, and are realised into
    // the system palette.
    for (int i = 0; i < 256; ++i)
    {
        const PALETTEENTRY& e = p.palPalEntry[i];
        if (i < 10 || i > 245)
        {
            EXPECT_EQ(pixelOf(e), pixelOf(system[i])) << i;
            EXPECT_EQ(e.peFlags, 0) << i;
        }
        else
        {
            EXPECT_EQ(pixelOf(e), pixelOf(original.palPalEntry[i])) << i;
            EXPECT_EQ(e.peFlags, PC_RESERVED) << i;
            EXPECT_EQ(pixelOf(system[i]), pixelOf(e)) << i; // realised in the window
        }
    }
    RGBQUAD table[256];
    // The DIB section's colour table gets the same colours.
    ASSERT_EQ(GetDIBColorTable(s->getDC(), 0, 256, table), 256u);
    EXPECT_EQ(table[100].rgbRed, p.palPalEntry[100].peRed);
    EXPECT_EQ(table[100].rgbBlue, p.palPalEntry[100].peBlue);
    delete s;
}

TEST_F(CDSSurface, PartialPaletteCopiesTheRangeAndAnimatesTheWindow)
{
    GFXCDSSurface* s = make();
    GFXPalette p, q;
    fillPalette(p, 1);
    fillPalette(q, 77);
    s->setPalette(&p, 0, 256);
    const int objects = gdiLiveObjectCount();
    // A range set copies q's entries 16-23 into the installed palette p, which stays the installed
    // palette. The unchanged object count shows the window's palette was animated in place.
    s->setPalette(&q, 16, 8);
    EXPECT_EQ(s->getPalette(), &p);
    EXPECT_EQ(gdiLiveObjectCount(), objects); // animated, not replaced
    HDC screen = GetDC(nullptr);
    PALETTEENTRY system[256];
    GetSystemPaletteEntries(screen, 0, 256, system);
    ReleaseDC(nullptr, screen);
    RGBQUAD table[256];
    GetDIBColorTable(s->getDC(), 0, 256, table);
    // Indices 10-15 and 24-29 keep p's own colours; every index in the range checked is
    // PC_RESERVED in p.
    for (int i = 10; i < 30; ++i)
    {
        const PALETTEENTRY& want = (i >= 16 && i < 24) ? q.palPalEntry[i] : p.palPalEntry[i];
        EXPECT_EQ(pixelOf(p.palPalEntry[i]), pixelOf(want)) << i;
        EXPECT_EQ(p.palPalEntry[i].peFlags, PC_RESERVED) << i;
        EXPECT_EQ(pixelOf(system[i]), pixelOf(want)) << i;
        EXPECT_EQ(table[i].rgbRed, want.peRed) << i;
    }
    delete s;
}

TEST_F(CDSSurface, PaletteRangeErrorsAreFatal)
{
    GFXCDSSurface* s = make();
    GFXPalette p;
    struct Case
    {
        int start, count;
        const char* text;
    };
    // Start must be 0-255, count 1-256, and start + count at most 256 (250 + 7 = 257 fails).
    // Setting a range before any full palette is also fatal.
    const Case cases[] = {
        {-1, 1, "GFXCDSSurface::setPalette: start out of range."},
        {256, 1, "GFXCDSSurface::setPalette: start out of range."},
        {0, 0, "GFXCDSSurface::setPalette: count out of range."},
        {0, 257, "GFXCDSSurface::setPalette: count out of range."},
        {250, 7, "GFXCDSSurface::setPalette: start+count out of range."},
        {5, 10,
         "GFXCDSSurface::setPalette: you must set a FULL palette before you can change a "
         "range of it."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fatalText([&] { s->setPalette(&p, c.start, c.count); }), c.text)
            << c.start << "," << c.count;
    // None of the refused calls installed a palette.
    EXPECT_EQ(s->getPalette(), nullptr);
    s->setPalette(nullptr); // nothing to re-select yet
    delete s;
}

// The whole road: a palette, a clear through the installed table, the copy to the window.
TEST_F(CDSSurface, ClearedAndUpdatedSurfaceFillsTheWindowWithThatColour)
{
    GFXCDSSurface* s = make(64, 32);
    GFXPalette p;
    fillPalette(p, 5);
    s->setPalette(&p);
    s->lock();
    // The clear goes through the installed function table while the surface is locked. update then
    // copies the surface to the window, and every window pixel must be palette colour 12.
    s->getFunctionTable()->clear(s, 12);
    s->unlock();
    s->update(0);
    const std::uint32_t want = pixelOf(p.palPalEntry[12]);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(gdiWindowPixel(fWindow, x, y), want) << x << "," << y;
    delete s;
}

TEST_F(CDSSurface, EasyFlipOfAPrimaryIsAnUpdate)
{
    GFXCDSSurface* s = make(64, 32);
    GFXPalette p;
    fillPalette(p, 9);
    s->setPalette(&p);
    s->lock();
    GFXClear(s, 200);
    s->unlock();
    // On a lone primary page easyFlip copies the surface to the window just as update does.
    s->easyFlip();
    EXPECT_EQ(gdiWindowPixel(fWindow, 63, 31), pixelOf(p.palPalEntry[200]));
    delete s;
}

TEST_F(CDSSurface, AFailedCreationGivesBackItsDCAndWarns)
{
    const std::streamoff before = logSize();
    // Failing the bitmap makes create return false and clear the output pointer. TearDown's counts
    // show the DC it took was given back.
    gdiFailNextCreation(GdiCreation::bitmap);
    GFXCDSSurface* s = reinterpret_cast<GFXCDSSurface*>(1);
    EXPECT_FALSE(GFXCDSSurface::create(&s, 1, 64, 32, fWindow));
    EXPECT_EQ(s, nullptr);
    EXPECT_NE(logFrom(before).find("GFXCDSSurface::create: Failed to create a surface."),
              std::string::npos);
}

TEST_F(CDSSurface, SurfaceThatOutlivesItsWindowStillGivesBackItsDCs)
{
    GFXCDSSurface* s = make(8, 8);
    GFXPalette p;
    s->setPalette(&p);
    gdiDestroyWindow(fWindow);
    fWindow = nullptr;
    // With the window gone, update draws nowhere and is not fatal. Deleting the surface must still
    // release its DCs, as TearDown checks.
    s->update(0); // draws nowhere
    delete s;
}

// ---- Pages that are not shown ----------------------------------------------------------------

TEST_F(CDSSurface, WindowOperationsOnANonPrimaryPageAreFatal)
{
    // A page that is not primary has no DC of its own.
    GFXCDSSurface* s = make(16, 16, false);
    EXPECT_FALSE(s->isPrimary());
    EXPECT_EQ(s->getDC(), nullptr);
    struct Case
    {
        const char* text;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"GFXCDSSurface::setHWND: only valid on primary surfaces.", [&] { s->setHWND(fWindow); }},
        {"GFXCDSSurface::flip: only valid on primary surfaces.", [&] { (void)s->flip(); }},
        {"GFXCDSSurface::update: only valid on primary surfaces.", [&] { s->update(0); }},
        {"GFXCDSSurface::update: only valid on primary surfaces.", [&] { s->easyFlip(); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fatalText(c.call), c.text);
    GFXPalette p;
    fillPalette(p, 4);
    // No static colours are taken and no flags are changed, so entry 255 keeps PC_NOCOLLAPSE.
    s->setPalette(&p); // a lone back page only keeps the palette
    EXPECT_EQ(s->getPalette(), &p);
    EXPECT_EQ(p.palPalEntry[255].peFlags, PC_NOCOLLAPSE);
    delete s;
}

TEST_F(CDSSurface, BaseSurfaceHasNoEasyFlip)
{
    // The base surface type has no easyFlip; calling it is fatal.
    MemorySurface m(4, 4, 4);
    EXPECT_EQ(fatalText([&] { m.easyFlip(); }),
              "GFXSurface::easyFlip: not a valid operation on this type of surface.");
}

// ---- The flip ring ---------------------------------------------------------------------------

class CDSRing : public CDSSurface
{
protected:
    void SetUp() override
    {
        CDSSurface::SetUp();
        // Three 8 x 4 pages. Each page's first DIB section is recorded so flips can be traced.
        ASSERT_TRUE(GFXCDSSurface::createRing(fPages, 3, 8, 4, fWindow));
        for (int i = 0; i < 3; ++i)
            fFirst[i] = fPages[i]->getDIBSection();
    }
    void TearDown() override
    {
        // Pages are deleted before the base TearDown counts DCs and objects. Entries a test has
        // already deleted are null here.
        for (GFXCDSSurface* p : fPages)
            delete p;
        CDSSurface::TearDown();
    }
    GFXCDSSurface* fPages[3] = {};
    HBITMAP fFirst[3] = {};
};

TEST_F(CDSRing, PagesFormARingWithTheFirstPrimary)
{
    EXPECT_TRUE(fPages[0]->isPrimary());
    EXPECT_FALSE(fPages[1]->isPrimary());
    for (int i = 0; i < 3; ++i)
    {
        // Each page points at the next, and the last back to the first.
        EXPECT_EQ(fPages[i]->getNextPage(), fPages[(i + 1) % 3]);
        EXPECT_EQ(fPages[i]->getPageCount(), 3);
    }
}

TEST_F(CDSRing, FlipRotatesTheDIBSectionsAndThreeFlipsRestoreThem)
{
    // A flip gives each page the DIB section of its next page, so page 0 shows what page 1 held.
    // After three flips every page is back to its own.
    EXPECT_TRUE(fPages[0]->flip());
    EXPECT_EQ(fPages[0]->getDIBSection(), fFirst[1]);
    EXPECT_EQ(fPages[1]->getDIBSection(), fFirst[2]);
    EXPECT_EQ(fPages[2]->getDIBSection(), fFirst[0]);
    EXPECT_TRUE(fPages[0]->flip());
    EXPECT_TRUE(fPages[0]->flip());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fPages[i]->getDIBSection(), fFirst[i]);
}

TEST_F(CDSRing, FlipShowsWhatWasDrawnOnTheNextPage)
{
    GFXPalette p;
    fillPalette(p, 3);
    // A palette set on the primary is installed on every page of the ring.
    fPages[0]->setPalette(&p);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(fPages[i]->getPalette(), &p);
        fPages[i]->lock();
        GFXClear(fPages[i], 20 + i);
        fPages[i]->unlock();
    }
    fPages[0]->flip();
    // After the flip the window shows page 1's clear, colour 21.
    EXPECT_EQ(gdiWindowPixel(fWindow, 0, 0), pixelOf(p.palPalEntry[21]));
}

TEST_F(CDSRing, PaletteSetOnABackPageLeavesThePrimaryShown)
{
    GFXPalette p;
    fillPalette(p, 3);
    // A palette set on a back page also reaches the primary, which keeps showing its own clear
    // (colour 30) on update.
    fPages[2]->setPalette(&p);
    EXPECT_EQ(fPages[0]->getPalette(), &p);
    for (int i = 0; i < 3; ++i)
    {
        fPages[i]->lock();
        GFXClear(fPages[i], 30 + i);
        fPages[i]->unlock();
    }
    fPages[0]->update(0);
    EXPECT_EQ(gdiWindowPixel(fWindow, 7, 3), pixelOf(p.palPalEntry[30]));
    // Every page got the colour table.
    HDC mdc = fPages[0]->getDC();
    // Page 1's colour table is read by selecting its DIB section into the primary's DC, and the
    // section that was shown is put back afterwards.
    HGDIOBJ shown = SelectObject(mdc, fPages[1]->getDIBSection());
    RGBQUAD q{};
    GetDIBColorTable(mdc, 40, 1, &q);
    EXPECT_EQ(q.rgbRed, p.palPalEntry[40].peRed);
    SelectObject(mdc, shown);
}

TEST_F(CDSRing, DestroyingAPageTakesItOutOfTheRing)
{
    // Deleting a page links its neighbours and lowers every remaining page's count. The flip then
    // swaps page 0 with page 2.
    delete fPages[1];
    fPages[1] = nullptr;
    EXPECT_EQ(fPages[0]->getNextPage(), fPages[2]);
    EXPECT_EQ(fPages[2]->getNextPage(), fPages[0]);
    EXPECT_EQ(fPages[0]->getPageCount(), 2);
    EXPECT_EQ(fPages[2]->getPageCount(), 2);
    EXPECT_TRUE(fPages[0]->flip());
    EXPECT_EQ(fPages[0]->getDIBSection(), fFirst[2]);
    delete fPages[0];
    fPages[0] = nullptr;
    EXPECT_EQ(fPages[2]->getNextPage(), fPages[2]);
    EXPECT_EQ(fPages[2]->getPageCount(), 1);
}

TEST_F(CDSSurface, RingPreconditionsAreFatal)
{
    GFXCDSSurface* pages[2] = {};
    // A zero width is fatal, and so is a ring of fewer than two pages.
    EXPECT_EQ(fatalText([&] { (void)GFXCDSSurface::createRing(pages, 2, 0, 4, fWindow); }),
              "GFXCDSSurface::create: Invalid pages, width or height.");
    EXPECT_EQ(fatalText([&] { (void)GFXCDSSurface::createRing(pages, 1, 4, 4, fWindow); }),
              "GFXCDSSurface::create: At least two pages required to create a flipping sequence.");
}

TEST_F(CDSSurface, RingWithAFailedPageLeavesNoPage)
{
    GFXCDSSurface* pages[3] = {};
    // When one page's bitmap fails, createRing returns false and leaves no page: pages created
    // before it are deleted and every slot is null.
    gdiFailNextCreation(GdiCreation::bitmap);
    EXPECT_FALSE(GFXCDSSurface::createRing(pages, 3, 8, 4, fWindow));
    for (GFXCDSSurface* p : pages)
        EXPECT_EQ(p, nullptr);
}

// ---- Copies between surfaces -----------------------------------------------------------------

struct Copy
{
    GFXSurface* surface = nullptr;
    int width = 0, height = 0, stride = 0;
    const std::uint8_t* bits = nullptr;
    const IntRect* subRect = nullptr;
    const IntPoint2* at = nullptr;
    int flip = -1;
    int flagsDuring = 0;
    bool sourceLocked = false;
};
Copy copy;
GFXSurface* copySource = nullptr;

void recordCopy(GFXSurface* s, const GFXBitmap* b, const IntRect* r, const IntPoint2* at, int flip)
{
    // The source surface arrives as a GFXBitmap, so its width, height, stride and bits are
    // recorded from that.
    copy = {s, b->width, b->height, b->stride,     b->bits,
            r, at,       flip,      s->getFlags(), copySource->isLocked()};
}

TEST_F(CDSSurface, DrawSurfaceCopiesAnUnlockedSourceThroughSlot8)
{
    GFXFunctionTable table = gfxFunctionTable;
    // Only drawBitmap2d_rf is replaced, in a copy of the real table, so the copy can be checked
    // without drawing.
    table.drawBitmap2d_rf = recordCopy;
    GFXCDSSurface::setFunctionTable(&table);
    GFXCDSSurface* dest = make(64, 32);
    GFXCDSSurface* source = make(21, 7, false);
    copySource = source;
    GFXCoverageBufferPtr coverage = GFXCoverageBuffer::create(64, 32, 0);
    dest->setCoverageBuffer(coverage.get());
    const IntRect r(1, 1, 5, 5);
    const IntPoint2 at(3, 4);
    dest->lock();
    dest->drawSurface(source, &r, &at);
    EXPECT_EQ(copy.surface, dest);
    EXPECT_EQ(copy.width, 21);
    EXPECT_EQ(copy.height, 7);
    // The source is 21 wide, so its stride rounds up to 24.
    EXPECT_EQ(copy.stride, 24);
    EXPECT_NE(copy.bits, nullptr);
    EXPECT_EQ(copy.subRect, &r);
    EXPECT_EQ(copy.at, &at);
    EXPECT_EQ(copy.flip, 0);
    // drawSurface locks the source for the copy and unlocks it afterwards. It also clears
    // GFX_SURF_COVERAGE on the destination only while the copy runs.
    EXPECT_TRUE(copy.sourceLocked);
    EXPECT_EQ(copy.flagsDuring & GFX_SURF_COVERAGE, 0);
    EXPECT_FALSE(source->isLocked());
    EXPECT_EQ(dest->getFlags(), GFX_SURF_CLIP | GFX_SURF_COVERAGE);

    source->lock();
    // A source that is already locked is fatal.
    EXPECT_EQ(fatalText([&] { dest->drawSurface(source, &r, &at); }),
              "GFXCDSSurface::drawSurface: Source surface is locked.");
    source->unlock();
    dest->unlock();
    dest->setCoverageBuffer(nullptr);
    delete source;
    delete dest;
    GFXCDSSurface::setFunctionTable(&gfxFunctionTable);
}

TEST_F(CDSSurface, SetHWNDMovesThePrimaryToAnotherWindow)
{
    GFXCDSSurface* s = make(8, 8);
    GFXPalette p;
    fillPalette(p, 2);
    s->setPalette(&p);
    HWND other = gdiCreateWindow(8, 8);
    // After setHWND the updates go to the other window, and the first window stays black.
    // setHWND(nullptr) drops the surface's DC.
    s->setHWND(other);
    s->lock();
    GFXClear(s, 50);
    s->unlock();
    s->update(0);
    EXPECT_EQ(gdiWindowPixel(other, 4, 4), pixelOf(p.palPalEntry[50]));
    EXPECT_EQ(gdiWindowPixel(fWindow, 4, 4), 0u);
    s->setHWND(nullptr);
    EXPECT_EQ(s->getDC(), nullptr);
    delete s;
    gdiDestroyWindow(other);
}

} // namespace
