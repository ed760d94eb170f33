// The emulated display: handles and their counts, DIB sections and blits into framebuffers,
// the system palette and its realisation, fills, and DIBs drawn from memory.
#include "gdi.h"
#include "displaystate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// A BITMAPINFO with room for a full colour table.
struct DibInfo
{
    BITMAPINFOHEADER header{};
    // The full 256-entry colour table follows the header directly, so the struct has the layout of
    // a BITMAPINFO with a complete table; a negative height means a top-down DIB.
    RGBQUAD colors[256]{};

    DibInfo(int width, int height, int bitCount = 8)
    {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bitCount);
        header.biCompression = BI_RGB;
    }
    // Reinterprets the struct from its start, which relies on header being the first member.
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// Colour i of the test tables: a different colour for every index.
RGBQUAD testQuad(int i)
{
    // RGBQUAD fields are blue, green, red, so entry i is red i * 7 (wrapped to a byte), green 255
    // - i and blue i.
    return RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
}
std::uint32_t testPixel(int i)
{
    // gdiPixel takes red, green, blue, so testPixel(i) is exactly the window pixel that entry i of
    // testQuad's table should produce.
    return gdiPixel(BYTE(i * 7), BYTE(255 - i), BYTE(i));
}

struct LogPalette256
{
    // The version and count come first, laid out like a LOGPALETTE header with room for 256
    // entries after them.
    WORD version = 0x300;
    WORD count = 256;
    PALETTEENTRY entries[256]{};
    const LOGPALETTE* info() const { return reinterpret_cast<const LOGPALETTE*>(this); }
};

class Gdi : public ::testing::Test
{
protected:
    // Every test must release or delete each DC and object it makes; TearDown compares the live
    // counts with those taken here.
    void SetUp() override
    {
        dcs = gdiLiveDCCount();
        objects = gdiLiveObjectCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(gdiLiveDCCount(), dcs);
        EXPECT_EQ(gdiLiveObjectCount(), objects);
    }
    DisplayStateScope display;
    int dcs = 0;
    int objects = 0;
};

TEST_F(Gdi, WindowFramebufferStartsBlackAndKeepsPixelsOnResize)
{
    HWND w = gdiCreateWindow(4, 3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gdiWindowWidth(w), 4);
    EXPECT_EQ(gdiWindowHeight(w), 3);
    EXPECT_EQ(gdiWindowPixel(w, 3, 2), 0u);
    // The framebuffer is row-major with the window's width, so index 1 * 4 + 2 is pixel (2, 1).
    // After the resize to 6 x 2 it is still found at (2, 1), and the new column 5 starts black.
    gdiWindowPixels(w)[1 * 4 + 2] = 0x123456;
    ASSERT_TRUE(gdiResizeWindow(w, 6, 2));
    EXPECT_EQ(gdiWindowPixel(w, 2, 1), 0x123456u);
    EXPECT_EQ(gdiWindowPixel(w, 5, 1), 0u);
    EXPECT_FALSE(gdiResizeWindow(w, -1, 2));
    EXPECT_EQ(gdiCreateWindow(-1, 5), nullptr);
    EXPECT_TRUE(gdiDestroyWindow(w));
    EXPECT_FALSE(gdiIsWindow(w));
}

TEST_F(Gdi, DCsAreCountedAndReleasedByTheirOwnCall)
{
    HWND w = gdiCreateWindow(8, 8);
    HDC wdc = GetDC(w);
    HDC mdc = CreateCompatibleDC(wdc);
    ASSERT_NE(wdc, nullptr);
    ASSERT_NE(mdc, nullptr);
    EXPECT_EQ(gdiLiveDCCount(), dcs + 2);
    EXPECT_EQ(WindowFromDC(wdc), w);
    EXPECT_EQ(WindowFromDC(mdc), nullptr);
    // A window DC only goes back through ReleaseDC and a memory DC only through DeleteDC; the
    // wrong call fails.
    EXPECT_FALSE(DeleteDC(wdc));
    EXPECT_EQ(ReleaseDC(w, mdc), 0);
    EXPECT_TRUE(DeleteDC(mdc));
    // A window DC outlives its window as a handle and still has to be released.
    gdiDestroyWindow(w);
    EXPECT_EQ(ReleaseDC(w, wdc), 1);
    // After the first release the DC is gone, so a second release returns 0.
    EXPECT_EQ(ReleaseDC(nullptr, wdc), 0);
}

TEST_F(Gdi, FailNextCreationFailsOnlyTheChosenKindOnce)
{
    gdiFailNextCreation(GdiCreation::bitmap);
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    DibInfo info(4, -4);
    // bits starts non-null so the test can see that the failed creation sets it to null.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(screen, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    HBITMAP b = CreateDIBSection(screen, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(b, nullptr);
    // With no kind given, the next creation fails; here that is the brush.
    gdiFailNextCreation();
    EXPECT_EQ(CreateSolidBrush(RGB(1, 2, 3)), nullptr);
    EXPECT_TRUE(DeleteObject(b));
    ReleaseDC(nullptr, screen);
}

TEST_F(Gdi, CreateDIBSectionRejectsWhatTheDisplayCannotHold)
{
    struct Case
    {
        const char* what;
        int width, height, bitCount;
        DWORD compression;
    };
    const Case cases[] = {
        {"zero width", 0, 4, 8, BI_RGB},
        {"zero height", 4, 0, 8, BI_RGB},
        {"24 bits", 4, 4, 24, BI_RGB},
        {"run-length", 4, 4, 8, BI_RLE8},
        {"too large", 1 << 16, 1 << 16, 8, BI_RGB},
    };
    for (const Case& c : cases)
    {
        DibInfo info(c.width, c.height, c.bitCount);
        info.header.biCompression = c.compression;
        void* bits = nullptr;
        EXPECT_EQ(CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0),
                  nullptr)
            << c.what;
    }
}

TEST_F(Gdi, SelectedObjectsCannotBeDeletedAndBitmapsLiveInOneDC)
{
    DibInfo info(4, 4);
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC m1 = CreateCompatibleDC(nullptr);
    HDC m2 = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = SelectObject(m1, b);
    ASSERT_NE(stock, nullptr);
    // A bitmap already selected into m1 cannot be selected into m2, and it cannot be deleted while
    // selected.
    EXPECT_EQ(SelectObject(m2, b), nullptr);
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_EQ(SelectObject(m1, stock), static_cast<HGDIOBJ>(b));
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(b));
    // Deleting a stock object is expected to report success.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    DeleteDC(m1);
    DeleteDC(m2);
}

// An 8-bit DIB of 3 x 2 pixels, pixel value 10 * row + column, blitted into a window.
void blitThreeByTwo(int height)
{
    HWND w = gdiCreateWindow(5, 4);
    HDC wdc = GetDC(w);
    DibInfo info(3, height);
    for (int i = 0; i < 256; ++i)
        info.colors[i] = testQuad(i);
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(wdc, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(b, nullptr);
    auto* p = static_cast<std::uint8_t*>(bits);
    // The DIB is 3 wide, so rows are padded to a stride of 4. A bottom-up DIB stores the bottom
    // picture row first, hence 1 - y; in either order picture row y holds 10 * y + x.
    for (int y = 0; y < 2; ++y) // memory rows; stride 4
        for (int x = 0; x < 3; ++x)
            p[y * 4 + x] = static_cast<std::uint8_t>(10 * (height < 0 ? y : 1 - y) + x);
    HDC mdc = CreateCompatibleDC(wdc);
    HGDIOBJ old = SelectObject(mdc, b);
    // Drawn at (1, 1), the picture fills columns 1 to 3 and rows 1 to 2 of the 5 x 4 window; the
    // corners checked below stay black.
    EXPECT_TRUE(BitBlt(wdc, 1, 1, 3, 2, mdc, 0, 0, SRCCOPY));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(gdiWindowPixel(w, 1 + x, 1 + y), testPixel(10 * y + x)) << x << "," << y;
    EXPECT_EQ(gdiWindowPixel(w, 0, 0), 0u);
    EXPECT_EQ(gdiWindowPixel(w, 4, 3), 0u);
    SelectObject(mdc, old);
    DeleteDC(mdc);
    DeleteObject(b);
    ReleaseDC(w, wdc);
    gdiDestroyWindow(w);
}

TEST_F(Gdi, BitBltConvertsTopDownDibThroughItsColourTable)
{
    blitThreeByTwo(-2);
}
TEST_F(Gdi, BitBltConvertsBottomUpDibThroughItsColourTable)
{
    blitThreeByTwo(2);
}

TEST_F(Gdi, BitBltClipsToBothRectanglesAndSeesTableChanges)
{
    HWND w = gdiCreateWindow(4, 4);
    HDC wdc = GetDC(w);
    DibInfo info(4, -4);
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(wdc, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    std::memset(bits, 7, 16);
    HDC mdc = CreateCompatibleDC(wdc);
    HGDIOBJ old = SelectObject(mdc, b);
    const RGBQUAD seven = {1, 2, 3, 0};
    // Entry 7 becomes red 3, green 2, blue 1. At index 255 only one of the four entries fits, so
    // the count returned is 1.
    EXPECT_EQ(SetDIBColorTable(mdc, 7, 1, &seven), 1u);
    EXPECT_EQ(SetDIBColorTable(mdc, 255, 4, &seven), 1u);
    // With the destination at (2, -1), source row 0 falls above the window, so window row y shows
    // source row y + 1 and only columns 2 and 3 are written.
    EXPECT_TRUE(BitBlt(wdc, 2, -1, 10, 10, mdc, 0, 0, SRCCOPY));
    EXPECT_EQ(gdiWindowPixel(w, 1, 0), 0u);
    EXPECT_EQ(gdiWindowPixel(w, 2, 0), gdiPixel(3, 2, 1));
    EXPECT_EQ(gdiWindowPixel(w, 3, 3), 0u); // source row 4 does not exist
    EXPECT_EQ(gdiWindowPixel(w, 3, 2), gdiPixel(3, 2, 1));
    // A raster operation other than SRCCOPY is expected to fail.
    EXPECT_FALSE(BitBlt(wdc, 0, 0, 4, 4, mdc, 0, 0, 0x00EE0086));
    SelectObject(mdc, old);
    DeleteDC(mdc);
    DeleteObject(b);
    ReleaseDC(w, wdc);
    gdiDestroyWindow(w);
}

// An 8-bit DIB section selected into a memory DC of its own.
struct MemoryDib
{
    MemoryDib(int width, int height, const RGBQUAD* colors)
    {
        DibInfo info(width, height);
        std::copy(colors, colors + 256, info.colors);
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<std::uint8_t*>(bits);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        this->width = width;
        this->height = height < 0 ? -height : height;
        // Rows are padded to 4 bytes: 263 becomes 264, while 8 stays 8.
        stride = (width + 3) & ~3;
        topDown = height < 0;
    }
    ~MemoryDib()
    {
        // The stock bitmap is selected back first, since a selected bitmap cannot be deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // The index at (x, y), y counted from the top row whatever the row order in memory.
    std::uint8_t& at(int x, int y) { return pixels[(topDown ? y : height - 1 - y) * stride + x]; }

    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    std::uint8_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    bool topDown = false;
};

// Every index, through each way a DIB reaches a window, against a lookup done here: rows of odd
// lengths clipped on both sides of the window, before and after part of the table changes.
TEST_F(Gdi, EightBitPixelsReachTheWindowThroughTheCurrentColourTable)
{
    enum class Path
    {
        bitBlt,
        setDIBits,
        stretch,
    };
    struct Case
    {
        Path path;
        int height; // negative: top-down
    };
    const Case cases[] = {{Path::bitBlt, -3},   {Path::bitBlt, 3},   {Path::setDIBits, -3},
                          {Path::setDIBits, 3}, {Path::stretch, -3}, {Path::stretch, 3}};
    // A DIB 263 wide drawn at x = -3 into a window 250 wide loses columns 0 to 2 on the left and
    // 253 to 262 on the right. Its values x + 97 * y, wrapped to a byte, use every index.
    constexpr int kDibWidth = 263, kWindowWidth = 250, kX = -3, kY = 1;
    constexpr std::uint32_t kGuard = 0xDEADBE;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path " << int(c.path) << " height " << c.height);
        DibInfo info(kDibWidth, c.height);
        for (int i = 0; i < 256; ++i)
            info.colors[i] = testQuad(i);
        MemoryDib dib(kDibWidth, c.height, info.colors);
        ASSERT_NE(dib.pixels, nullptr);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < kDibWidth; ++x)
                dib.at(x, y) = static_cast<std::uint8_t>(x + 97 * y);
        HWND w = gdiCreateWindow(kWindowWidth, 5);
        HDC wdc = GetDC(w);
        // The second pass changes entries 100 to 139, both in info, which SetDIBitsToDevice,
        // StretchDIBits and the expectation read, and in the section's own table, which BitBlt
        // reads.
        for (int change = 0; change < 2; ++change)
        {
            if (change == 1)
            {
                RGBQUAD changed[40];
                for (int i = 0; i < 40; ++i)
                    changed[i] = info.colors[100 + i] = RGBQUAD{BYTE(i), 17, BYTE(200 - i), 0};
                ASSERT_EQ(SetDIBColorTable(dib.dc, 100, 40, changed), 40u);
            }
            // Each pass first refills the window with kGuard, so any pixel written outside the
            // three target rows shows up.
            std::fill_n(gdiWindowPixels(w), kWindowWidth * 5, kGuard);
            switch (c.path)
            {
            case Path::bitBlt:
                ASSERT_TRUE(BitBlt(wdc, kX, kY, kDibWidth, 3, dib.dc, 0, 0, SRCCOPY));
                break;
            case Path::setDIBits:
                ASSERT_EQ(SetDIBitsToDevice(wdc, kX, kY, kDibWidth, 3, 0, 0, 0, 3, dib.pixels,
                                            info.info(), DIB_RGB_COLORS),
                          3);
                break;
            case Path::stretch:
                ASSERT_EQ(StretchDIBits(wdc, kX, kY, kDibWidth, 3, 0, 0, kDibWidth, 3, dib.pixels,
                                        info.info(), DIB_RGB_COLORS, SRCCOPY),
                          3);
                break;
            }
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < kWindowWidth; ++x)
                {
                    const bool inside = y >= kY && y < kY + 3;
                    // Window column x shows DIB column x + 3. Outside the three rows the index is
                    // read at (0, 0) only to keep the expression valid; the result there is
                    // kGuard.
                    const RGBQUAD q = info.colors[dib.at(inside ? x - kX : 0, inside ? y - kY : 0)];
                    const std::uint32_t expected =
                        inside ? gdiPixel(q.rgbRed, q.rgbGreen, q.rgbBlue) : kGuard;
                    ASSERT_EQ(gdiWindowPixel(w, x, y), expected)
                        << "change " << change << " at " << x << "," << y;
                }
        }
        ReleaseDC(w, wdc);
        gdiDestroyWindow(w);
    }
}

// Index copies between DIBs with one colour table, against a copy made here: odd widths and
// offsets, both row orders, one bitmap onto itself in every direction; every other byte of the
// destination's memory, row padding included, stays as it was.
TEST_F(Gdi, EightBitBlitsCopyExactlyTheirRectangle)
{
    struct Case
    {
        int sourceHeight, destHeight; // negative: top-down
        bool sameBitmap;
        int x, y, width, height, sourceX, sourceY;
    };
    const Case cases[] = {
        {-7, -7, false, 1, 2, 5, 3, 2, 1},  {7, 7, false, 3, 0, 7, 4, 0, 3},
        {-7, 7, false, 0, 1, 6, 5, 1, 0},   {7, -7, false, 2, 2, 3, 2, 4, 5},
        {-7, -7, false, 0, 0, 8, 7, 0, 0},  {7, 7, false, 0, 3, 8, 4, 0, 0},
        {-7, -7, false, -2, 5, 9, 9, 0, 0}, {-7, -7, true, 1, 2, 5, 4, 0, 0},
        {-7, -7, true, 0, 0, 5, 4, 2, 3},   {7, 7, true, 2, 1, 4, 5, 1, 2},
        {7, 7, true, 1, 2, 4, 5, 2, 1},     {-7, -7, true, 3, 3, 5, 4, 2, 3},
        {-7, -7, true, 0, 2, 8, 5, 0, 0},   {-7, -7, true, 0, 0, 8, 5, 0, 2},
        {7, 7, true, 0, 2, 8, 5, 0, 0},     {7, 7, true, 0, 0, 8, 5, 0, 2},
    };
    RGBQUAD colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = testQuad(i);
    constexpr int kWidth = 8; // one stride of the DIB, so full rows run together
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.sourceHeight << " -> " << c.destHeight << (c.sameBitmap ? " same" : "")
                     << " at " << c.x << "," << c.y << " size " << c.width << "x" << c.height
                     << " from " << c.sourceX << "," << c.sourceY);
        MemoryDib source(kWidth, c.sourceHeight, colors);
        MemoryDib other(kWidth, c.destHeight, colors);
        // When sameBitmap is set, dest is source itself, so the rectangles can overlap in any
        // direction.
        MemoryDib& dest = c.sameBitmap ? source : other;
        ASSERT_NE(source.pixels, nullptr);
        ASSERT_NE(other.pixels, nullptr);
        const std::size_t bytes = static_cast<std::size_t>(source.stride) * source.height;
        for (std::size_t i = 0; i < bytes; ++i)
        {
            // Source bytes get distinct values i * 5 + 1 and the other DIB gets 0xEE, so a stray
            // or misplaced byte is easy to see.
            source.pixels[i] = static_cast<std::uint8_t>(i * 5 + 1);
            other.pixels[i] = 0xEE;
        }
        // The snapshot is taken before the blit, so expected values come from the original source
        // even when the blit overwrites it.
        std::vector<std::uint8_t> before(source.pixels, source.pixels + bytes);
        MemoryDib expected(kWidth, c.destHeight, colors);
        std::copy(dest.pixels, dest.pixels + bytes, expected.pixels);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const int dx = c.x + x, dy = c.y + y, sx = c.sourceX + x, sy = c.sourceY + y;
                // Pixels outside either 8 x 7 bitmap are dropped. Example: at (-2, 5) with size 9
                // x 9, only dx 0 to 6 and dy 5 to 6 are kept, read from source columns 2 to 8
                // clipped to 2 to 7 and rows 0 to 1.
                if (dx >= 0 && dx < kWidth && dy >= 0 && dy < 7 && sx < kWidth && sy < 7)
                {
                    // A bottom-up DIB stores picture row sy at memory row 6 - sy.
                    const int row = source.topDown ? sy : 6 - sy;
                    expected.at(dx, dy) = before[static_cast<std::size_t>(row * kWidth + sx)];
                }
            }
        ASSERT_TRUE(
            BitBlt(dest.dc, c.x, c.y, c.width, c.height, source.dc, c.sourceX, c.sourceY, SRCCOPY));
        for (std::size_t i = 0; i < bytes; ++i)
            ASSERT_EQ(dest.pixels[i], expected.pixels[i]) << "byte " << i;
    }
}

TEST_F(Gdi, SystemPaletteHasTheStaticColoursAtBothEnds)
{
    HDC screen = GetDC(nullptr);
    PALETTEENTRY sys[256];
    ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, sys), 256u);
    // Entry 0 is expected to be black and 255 white, with 249 pure red.
    EXPECT_EQ(sys[0].peRed + sys[0].peGreen + sys[0].peBlue, 0);
    EXPECT_EQ(sys[255].peRed & sys[255].peGreen & sys[255].peBlue, 255);
    EXPECT_EQ(sys[249].peRed, 255);
    EXPECT_EQ(sys[249].peGreen, 0);
    // Only entries 250 to 255 exist past 250, so 6 of the 10 asked for are returned; a null DC
    // gets none.
    EXPECT_EQ(GetSystemPaletteEntries(screen, 250, 10, sys), 6u);
    EXPECT_EQ(GetSystemPaletteEntries(nullptr, 0, 1, sys), 0u);
    ReleaseDC(nullptr, screen);
}

TEST_F(Gdi, RealizeMapsReservedEntriesAndAnimateChangesThemInPlace)
{
    LogPalette256 lp;
    for (int i = 0; i < 256; ++i)
        lp.entries[i] = PALETTEENTRY{BYTE(i), 1, 2, PC_RESERVED};
    HPALETTE pal = CreatePalette(lp.info());
    HDC screen = GetDC(nullptr);
    HPALETTE old = SelectPalette(screen, pal, FALSE);
    ASSERT_NE(old, nullptr);
    // Logical entry i lands in system entry i + 10, so red 0 at 10 and red 235 at 245; logical
    // entries 236 to 255 do not fit.
    EXPECT_EQ(RealizePalette(screen), 236u); // only the free entries 10-245
    EXPECT_EQ(RealizePalette(screen), 0u);   // the same palette again changes nothing
    PALETTEENTRY sys[256];
    GetSystemPaletteEntries(screen, 0, 256, sys);
    EXPECT_EQ(sys[10].peRed, 0);
    EXPECT_EQ(sys[245].peRed, 235);
    const PALETTEENTRY now[2] = {{9, 9, 9, 0}, {8, 8, 8, 0}};
    // Animating logical entries 3 and 4 rewrites system entries 13 and 14 in place, and the
    // palette keeps the new colours with PC_RESERVED.
    EXPECT_TRUE(AnimatePalette(pal, 3, 2, now));
    GetSystemPaletteEntries(screen, 0, 256, sys);
    EXPECT_EQ(sys[13].peRed, 9);
    EXPECT_EQ(sys[14].peBlue, 8);
    PALETTEENTRY back{};
    EXPECT_EQ(GetPaletteEntries(pal, 4, 1, &back), 1u);
    EXPECT_EQ(back.peGreen, 8);
    EXPECT_EQ(back.peFlags, PC_RESERVED);
    EXPECT_FALSE(DeleteObject(pal)); // still selected
    SelectPalette(screen, old, FALSE);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(DeleteObject(pal));
}

TEST_F(Gdi, RealizeSharesEqualColoursAndHonoursExplicitEntries)
{
    struct
    {
        WORD version = 0x300;
        WORD count = 3;
        PALETTEENTRY entries[3] = {
            {255, 255, 255, 0}, {255, 255, 255, PC_NOCOLLAPSE}, {7, 0, 0, PC_EXPLICIT}};
    } lp;
    HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
    HDC screen = GetDC(nullptr);
    HPALETTE old = SelectPalette(screen, pal, FALSE);
    EXPECT_EQ(RealizePalette(screen), 1u); // white shares entry 255; the no-collapse one takes 10
    HWND w = gdiCreateWindow(3, 1);
    HDC wdc = GetDC(w);
    SelectPalette(wdc, pal, FALSE);
    // Logical entry 2 is PC_EXPLICIT, and its red 7 names system entry 7, so the brush takes that
    // system colour.
    HBRUSH explicitIndex = CreateSolidBrush(PALETTEINDEX(2));
    RECT r{0, 0, 3, 1};
    EXPECT_NE(FillRect(wdc, &r, explicitIndex), 0);
    EXPECT_EQ(gdiWindowPixel(w, 1, 0), gdiPixel(192, 192, 192)); // system entry 7
    ReleaseDC(w, wdc);
    DeleteObject(explicitIndex);
    SelectPalette(screen, old, FALSE);
    ReleaseDC(nullptr, screen);
    DeleteObject(pal);
    gdiDestroyWindow(w);
}

TEST_F(Gdi, FillAndFrameClipToTheWindow)
{
    HWND w = gdiCreateWindow(4, 4);
    HDC wdc = GetDC(w);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{-5, -5, 50, 50};
    // The fill is clipped to the 4 x 4 window. FrameRect's right and bottom edges are exclusive,
    // so the frame covers columns and rows 1 to 3, and only (2, 2) inside it stays red.
    EXPECT_NE(FillRect(wdc, &all, red), 0);
    RECT inner{1, 1, 4, 4};
    EXPECT_NE(FrameRect(wdc, &inner, blue), 0);
    const char* expected[] = {"RRRR", "RBBB", "RBRB", "RBBB"};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(gdiWindowPixel(w, x, y),
                      expected[y][x] == 'R' ? gdiPixel(255, 0, 0) : gdiPixel(0, 0, 255))
                << x << "," << y;
    // A null brush fails with 0.
    EXPECT_EQ(FillRect(wdc, &all, nullptr), 0);
    ReleaseDC(w, wdc);
    DeleteObject(red);
    DeleteObject(blue);
    gdiDestroyWindow(w);
}

TEST_F(Gdi, FillIntoADibTakesTheNearestTableEntry)
{
    DibInfo info(4, -1);
    // The table is zero, so all black, except entry 3 with red 250 (RGBQUAD order is blue, green,
    // red); that is the nearest match for pure red.
    info.colors[3] = RGBQUAD{0, 0, 250, 0};
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, b);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r{1, 0, 3, 1};
    FillRect(mdc, &r, red);
    const auto* p = static_cast<const std::uint8_t*>(bits);
    // Only columns 1 and 2 are filled; the other bytes keep index 0.
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 3);
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(p[3], 0);
    SelectObject(mdc, old);
    DeleteDC(mdc);
    DeleteObject(b);
    DeleteObject(red);
}

TEST_F(Gdi, SetDIBitsToDeviceCountsBottomUpRowsFromTheBottom)
{
    HWND w = gdiCreateWindow(2, 2);
    HDC wdc = GetDC(w);
    DibInfo info(2, 3); // bottom-up, memory rows: bottom, middle, top
    for (int i = 0; i < 256; ++i)
        info.colors[i] = testQuad(i);
    const std::uint8_t bits[12] = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0};
    // The lower two rows of the picture: middle row on top.
    EXPECT_EQ(SetDIBitsToDevice(wdc, 0, 0, 2, 2, 0, 0, 0, 3, bits, info.info(), DIB_RGB_COLORS), 3);
    EXPECT_EQ(gdiWindowPixel(w, 0, 0), testPixel(3));
    EXPECT_EQ(gdiWindowPixel(w, 1, 1), testPixel(2));
    ReleaseDC(w, wdc);
    gdiDestroyWindow(w);
}

TEST_F(Gdi, StretchDIBitsScalesByNearestPixelThroughThePalette)
{
    HWND w = gdiCreateWindow(4, 2);
    HDC wdc = GetDC(w);
    LogPalette256 lp;
    for (int i = 0; i < 256; ++i)
        lp.entries[i] = PALETTEENTRY{BYTE(i), 0, 0, 0};
    HPALETTE pal = CreatePalette(lp.info());
    SelectPalette(wdc, pal, FALSE);
    // A 2 x 1 top-down DIB whose colour table holds palette indices.
    struct
    {
        BITMAPINFOHEADER header{};
        WORD indices[256]{};
    } info;
    info.header = DibInfo(2, -1).header;
    info.indices[0] = 40;
    info.indices[1] = 80;
    const std::uint8_t bits[4] = {1, 0, 0, 0};
    // Source pixel 0 is index 1, which maps to 80, and pixel 1 maps to 40; doubling 2 x 1 to 4 x 2
    // repeats each column and row. The one scan line drawn is returned.
    EXPECT_EQ(StretchDIBits(wdc, 0, 0, 4, 2, 0, 0, 2, 1, bits,
                            reinterpret_cast<const BITMAPINFO*>(&info), DIB_PAL_COLORS, SRCCOPY),
              1);
    const std::uint32_t expected[4] = {gdiPixel(80, 0, 0), gdiPixel(80, 0, 0), gdiPixel(40, 0, 0),
                                       gdiPixel(40, 0, 0)};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(gdiWindowPixel(w, x, y), expected[x]) << x << "," << y;
    ReleaseDC(w, wdc);
    DeleteObject(pal);
    gdiDestroyWindow(w);
}

TEST_F(Gdi, DrawIconDrawsAFramedSquare)
{
    HWND w = gdiCreateWindow(GDI_ICON_SIZE + 2, GDI_ICON_SIZE + 2);
    HDC wdc = GetDC(w);
    HICON icon = gdiCreateIcon(RGB(0, 200, 0));
    // The icon counts as one live object until DestroyIcon.
    EXPECT_EQ(gdiLiveObjectCount(), objects + 1);
    EXPECT_TRUE(DrawIcon(wdc, 1, 1, icon));
    EXPECT_EQ(gdiWindowPixel(w, 1, 1), gdiPixel(0, 0, 0));
    EXPECT_EQ(gdiWindowPixel(w, 2, 2), gdiPixel(0, 200, 0));
    // The icon spans 1 to GDI_ICON_SIZE, so this is its last pixel, on the black frame.
    EXPECT_EQ(gdiWindowPixel(w, GDI_ICON_SIZE, GDI_ICON_SIZE), gdiPixel(0, 0, 0));
    EXPECT_TRUE(DestroyIcon(icon));
    ReleaseDC(w, wdc);
    gdiDestroyWindow(w);
}

} // namespace

namespace
{

TEST_F(Gdi, BackgroundPaletteTakesOnlyEntriesNoPaletteHolds)
{
    LogPalette256 fore;
    for (int i = 0; i < 256; ++i)
        fore.entries[i] = PALETTEENTRY{BYTE(i), 50, 60, PC_NOCOLLAPSE};
    struct
    {
        WORD version = 0x300;
        WORD count = 1;
        PALETTEENTRY entries[1] = {{1, 2, 3, PC_NOCOLLAPSE}};
    } back;
    HPALETTE f = CreatePalette(fore.info());
    HPALETTE b = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&back));
    HDC d1 = GetDC(nullptr);
    HDC d2 = GetDC(nullptr);
    SelectPalette(d1, f, FALSE);
    SelectPalette(d2, b, TRUE);
    // The foreground palette's no-collapse entries take all 236 free system entries.
    EXPECT_EQ(RealizePalette(d1), 236u);
    EXPECT_EQ(RealizePalette(d2), 0u); // every free entry is taken: the nearest colour serves
    PALETTEENTRY sys[256];
    GetSystemPaletteEntries(d1, 0, 256, sys);
    // System entry 10 holds foreground entry 0, with green 50.
    EXPECT_EQ(sys[10].peGreen, 50);
    ReleaseDC(nullptr, d1);
    ReleaseDC(nullptr, d2);
    DeleteObject(f);
    DeleteObject(b);
}

TEST_F(Gdi, DibSectionOfPaletteIndicesTakesTheColoursOfTheDCsPalette)
{
    LogPalette256 lp;
    for (int i = 0; i < 256; ++i)
        lp.entries[i] = PALETTEENTRY{BYTE(i), BYTE(i), 9, 0};
    HPALETTE pal = CreatePalette(lp.info());
    HDC screen = GetDC(nullptr);
    HPALETTE old = SelectPalette(screen, pal, FALSE);
    struct
    {
        BITMAPINFOHEADER header{};
        WORD indices[256]{};
    } info;
    info.header = DibInfo(2, -2).header;
    info.indices[0] = 200;
    info.indices[1] = 7;
    void* bits = nullptr;
    // With DIB_PAL_COLORS at creation, the indices are resolved through the screen DC's palette:
    // index 200 gives (200, 200, 9) and index 7 gives green 7.
    HBITMAP b = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&info), DIB_PAL_COLORS,
                                 &bits, nullptr, 0);
    ASSERT_NE(b, nullptr);
    HDC mdc = CreateCompatibleDC(screen);
    HGDIOBJ stock = SelectObject(mdc, b);
    RGBQUAD q[2];
    ASSERT_EQ(GetDIBColorTable(mdc, 0, 2, q), 2u);
    EXPECT_EQ(q[0].rgbRed, 200);
    EXPECT_EQ(q[0].rgbBlue, 9);
    EXPECT_EQ(q[1].rgbGreen, 7);
    SelectObject(mdc, stock);
    DeleteDC(mdc);
    DeleteObject(b);
    SelectPalette(screen, old, FALSE);
    ReleaseDC(nullptr, screen);
    DeleteObject(pal);
}

} // namespace
