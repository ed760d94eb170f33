// DIB blocks: their measurements, painting into a window through the DC's palette, palettes
// from their colour tables, copies, BMP files written and read, the bitmap file message
// boxes, and every access bounded by the block even for hostile files.
#include "dibapi.h"
#include "dibio.h"

#include "boxrecorder.h"
#include "bytebuilder.h"
#include "g_bitmap.h"
#include "g_bitmap_files.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace gfxfiles;

// A movable block holding bytes, freed with the object.
class Block
{
public:
    // Allocates a zero-filled movable block (GHND) of exactly the vector's size and copies the
    // bytes in; if the lock fails, the block stays zeroed.
    explicit Block(const std::vector<std::uint8_t>& bytes)
        : fHandle(GlobalAlloc(GHND, bytes.size()))
    {
        if (void* p = GlobalLock(fHandle))
        {
            std::memcpy(p, bytes.data(), bytes.size());
            GlobalUnlock(fHandle);
        }
    }
    // Takes over a handle returned by the code under test, such as dibReadFile or dibCopyHandle,
    // so that it is freed with the object.
    explicit Block(HGLOBAL handle) : fHandle(handle) {}
    ~Block() { GlobalFree(fHandle); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    HGLOBAL handle() const { return fHandle; }
    // Copies as many bytes as GlobalSize reports, so the tests' comparisons cover the whole block,
    // including any tail past the DIB.
    std::vector<std::uint8_t> bytes() const
    {
        const auto* p = static_cast<const std::uint8_t*>(GlobalLock(fHandle));
        std::vector<std::uint8_t> out(p, p + GlobalSize(fHandle));
        GlobalUnlock(fHandle);
        return out;
    }

private:
    HGLOBAL fHandle;
};

// A lock held for the object's life.
class Locked
{
public:
    // The lock is taken at construction; the measurement routines get this locked pointer and
    // bound their reads by the block behind it.
    explicit Locked(HGLOBAL handle) : fHandle(handle), fStart(GlobalLock(handle)) {}
    ~Locked() { GlobalUnlock(fHandle); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    void* get() const { return fStart; }
    std::uint8_t* bytes() const { return static_cast<std::uint8_t*>(fStart); }

private:
    HGLOBAL fHandle;
    void* fStart;
};

// Reads a little-endian 32-bit value. The top byte is widened to uint32 first, so shifting it by
// 24 stays unsigned. For example, the bytes 36 04 00 00 (hex) give 0x436 = 1078.
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// A DIB as a block holds it: a BMP fixture without its 14-byte file header.
std::vector<std::uint8_t> dibBytes(const BmpSpec& spec)
{
    // The BMP file header is 'BM', bfSize, two reserved words and bfOffBits, 14 bytes in all;
    // dropping them leaves the info header first.
    const std::vector<std::uint8_t> file = bmpFile(spec);
    return std::vector<std::uint8_t>(file.begin() + 14, file.end());
}

// A DIB with a 12-byte core header, 8 bits per pixel, its table of RGBTRIPLEs (blue, green,
// red) of the fixture colours, bottom-up rows.
std::vector<std::uint8_t> coreDibBytes(int width, int height)
{
    // The header is bcSize 12, a 16-bit width and height, one plane and 8 bits per pixel. The 256
    // triples of 3 bytes follow, so the pixels start at 12 + 768 = 780, as the core-header
    // measurement case expects.
    ByteBuilder b;
    b.u32(12).u16(static_cast<std::uint16_t>(width)).u16(static_cast<std::uint16_t>(height));
    b.u16(1).u16(8);
    for (int i = 0; i < 256; ++i)
        b.u8(bmpBlue(i)).u8(bmpGreen(i)).u8(bmpRed(i));
    b.bytes(pixelRows(width, height, true));
    return b.data();
}

// Overwrites four bytes at offset, least significant first. The tests use the BITMAPINFOHEADER
// offsets 0 (biSize), 4 (biWidth), 12 (biPlanes and biBitCount as one dword), 16 (biCompression),
// 20 (biSizeImage) and 32 (biClrUsed).
std::vector<std::uint8_t> withDword(std::vector<std::uint8_t> bytes, std::size_t offset,
                                    std::uint32_t value)
{
    const std::vector<std::uint8_t> field = ByteBuilder().u32(value).data();
    std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

// ---- measurements ----

TEST(Dib, MeasurementsOfBothHeaderForms)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int width, height, colors, paletteSize, bitsOffset;
    };
    // Entries take 4 bytes each behind the 40-byte header, so the bits start at 40 + 4 * colors:
    // 256 entries give 1064, 16 give 104, 1 gives 44. A biClrUsed of 1000 still yields 256. A
    // 24-bit DIB takes its table size from biClrUsed alone. The default fixture is 5 by 3, and
    // top-down shows as a negative height.
    const Case cases[] = {
        {"8-bit, biClrUsed 0", dibBytes({.width = 10, .height = 3}), 10, 3, 256, 1024, 1064},
        {"8-bit, biClrUsed 16", dibBytes({.colorsUsed = 16}), 5, 3, 16, 64, 104},
        {"biClrUsed past 256", withDword(dibBytes({}), 32, 1000), 5, 3, 256, 1024, 1064},
        {"4-bit", withDword(dibBytes({.colorsUsed = 16}), 12, 0x00040001) /* planes 1, 4 bits */, 5,
         3, 16, 64, 104},
        {"24-bit with biClrUsed 1", withDword(dibBytes({.colorsUsed = 1}), 12, 0x00180001), 5, 3, 1,
         4, 44},
        {"top-down", dibBytes({.topDown = true}), 5, -3, 256, 1024, 1064},
        {"core header", coreDibBytes(6, 2), 6, 2, 256, 768, 780},
    };
    for (const Case& c : cases)
    {
        Block block(c.bytes);
        Locked dib(block.handle());
        EXPECT_EQ(dibWidth(dib.get()), c.width) << c.what;
        EXPECT_EQ(dibHeight(dib.get()), c.height) << c.what;
        EXPECT_EQ(dibNumColors(dib.get()), c.colors) << c.what;
        EXPECT_EQ(dibPaletteSize(dib.get()), c.paletteSize) << c.what;
        // The bits pointer must equal the locked start plus the expected offset, so it has to
        // point into this very block.
        EXPECT_EQ(dibFindBits(dib.get()), dib.bytes() + c.bitsOffset) << c.what;
    }
}

TEST(Dib, BitCountGivesTheTableWithoutBiClrUsed)
{
    struct Case
    {
        std::uint16_t bitCount;
        int colors;
    };
    // With biClrUsed 0, 1, 4 and 8 bits give 2^bits entries; 16, 24 and 32 bits give no table and
    // so a palette size of 0.
    const Case cases[] = {{1, 2}, {4, 16}, {8, 256}, {16, 0}, {24, 0}, {32, 0}};
    for (const Case& c : cases)
    {
        // The low word 1 is biPlanes and the high word is biBitCount, written at offset 12 over
        // the 8-bit fixture.
        Block block(withDword(dibBytes({}), 12, 0x00000001u | (std::uint32_t{c.bitCount} << 16)));
        Locked dib(block.handle());
        EXPECT_EQ(dibNumColors(dib.get()), c.colors) << c.bitCount;
        EXPECT_EQ(dibPaletteSize(dib.get()), c.colors * 4) << c.bitCount;
    }
}

TEST(Dib, MeasurementsStayInsideTheBlock)
{
    const std::vector<std::uint8_t> full = dibBytes({});
    // A 40-byte header in a block of 39 bytes; a header whose table runs past the block; a
    // "core" header claiming to be 4 GB long.
    Block shortHeader(std::vector<std::uint8_t>(full.begin(), full.begin() + 39));
    // 1000 bytes hold the 40-byte header but not its 1024-byte table, so the width still reads as
    // 5 while the bits and the palette are refused.
    Block shortTable(std::vector<std::uint8_t>(full.begin(), full.begin() + 1000));
    // A biSize of 0xFFFFFFF0 makes the header alone run far past the block.
    Block hugeHeader(withDword(full, 0, 0xFFFFFFF0u));
    {
        Locked dib(shortHeader.handle());
        // With the header cut short, each measurement falls back to 0 and the bits to null.
        EXPECT_EQ(dibWidth(dib.get()), 0);
        EXPECT_EQ(dibNumColors(dib.get()), 0);
        EXPECT_EQ(dibFindBits(dib.get()), nullptr);
    }
    {
        Locked dib(shortTable.handle());
        EXPECT_EQ(dibWidth(dib.get()), 5);
        EXPECT_EQ(dibFindBits(dib.get()), nullptr);
        CPalette palette;
        // dibCreatePalette reports failure with 0 when the table does not fit in the block.
        EXPECT_EQ(dibCreatePalette(shortTable.handle(), &palette), 0);
    }
    {
        Locked dib(hugeHeader.handle());
        EXPECT_EQ(dibFindBits(dib.get()), nullptr);
    }
    // A pointer that no lock gave has no block to bound it.
    EXPECT_EQ(dibWidth(full.data()), 0);
    // A null pointer likewise gives null bits.
    EXPECT_EQ(dibFindBits(nullptr), nullptr);
}

// ---- painting ----

class DibPaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A 12 by 8 window; every pixel reads -1 from indexAt until something paints it.
        window = gdiCreateWindow(12, 8);
        dc = GetDC(window);
        // Palette index i is the colour (i, 0, 0).
        struct
        {
            // The struct lays out a LOGPALETTE header (palVersion 0x300, palNumEntries) followed
            // directly by 256 entries, so it can be passed where CreatePalette expects a
            // LOGPALETTE.
            WORD version = 0x300;
            WORD count = 256;
            PALETTEENTRY entries[256];
        } lp;
        for (int i = 0; i < 256; ++i)
            lp.entries[i] = PALETTEENTRY{BYTE(i), 0, 0, 0};
        palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
        SelectPalette(dc, palette, FALSE);
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp: the DC, then the palette, then the window.
        ReleaseDC(window, dc);
        DeleteObject(palette);
        gdiDestroyWindow(window);
    }
    // The palette index a window pixel shows; -1 for one nothing painted.
    int indexAt(int x, int y) const
    {
        const std::uint32_t p = gdiWindowPixel(window, x, y);
        // A pixel value of 0 counts as unpainted; for any other value, the bits from 16 up are
        // taken as the palette index.
        return p == 0 ? -1 : static_cast<int>(p >> 16);
    }

    HWND window = nullptr;
    HDC dc = nullptr;
    HPALETTE palette = nullptr;
};

TEST_F(DibPaint, EqualSizesCopyAndOtherSizesStretch)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"bottom-up", dibBytes({.width = 4, .height = 2})},
        {"top-down", dibBytes({.width = 4, .height = 2, .topDown = true})},
        {"core header", coreDibBytes(4, 2)},
    };
    for (const Case& c : cases)
    {
        Block block(c.bytes);
        const RECT dst{1, 1, 5, 3};
        const RECT src{0, 0, 4, 2};
        // Source and destination are both 4 by 2 here, and dibPaint returns 2 for this equal-size
        // case; the stretched call below only has to return non-zero.
        EXPECT_EQ(dibPaint(dc, &dst, block.handle(), &src, nullptr), 2) << c.what;
        // SetStretchBltMode returns the previous mode, so this checks that dibPaint selected
        // COLORONCOLOR. It also sets BLACKONWHITE, which the next case's dibPaint must replace
        // again.
        EXPECT_EQ(SetStretchBltMode(dc, BLACKONWHITE), COLORONCOLOR);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(indexAt(1 + x, 1 + y), pixel(x, y)) << c.what << " " << x << "," << y;
        // Pixels just outside the destination from (1, 1) to (5, 3) stay unpainted.
        EXPECT_EQ(indexAt(0, 0), -1);
        EXPECT_EQ(indexAt(5, 1), -1);

        // An 8 by 4 destination from the 4 by 2 source doubles both ways. For example, window
        // pixel (5, 6) is row 2 of the rectangle and shows pixel(5 / 2, 2 / 2) = pixel(2, 1).
        const RECT doubled{0, 4, 8, 8};
        EXPECT_NE(dibPaint(dc, &doubled, block.handle(), &src, nullptr), 0) << c.what;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(indexAt(x, 4 + y), pixel(x / 2, y / 2)) << c.what << " " << x << "," << y;
        // Black again for the next case.
        ASSERT_TRUE(gdiResizeWindow(window, 0, 0));
        ASSERT_TRUE(gdiResizeWindow(window, 12, 8));
    }
}

TEST_F(DibPaint, SourceRectangleCountsFromTheTop)
{
    for (const bool topDown : {false, true})
    {
        Block block(dibBytes({.width = 4, .height = 3, .topDown = topDown}));
        const RECT dst{0, 0, 2, 1};
        const RECT src{1, 1, 3, 2}; // columns 1 and 2 of the middle row
        EXPECT_NE(dibPaint(dc, &dst, block.handle(), &src, nullptr), 0) << topDown;
        // Whether the rows are stored bottom-up or top-down, row 1 of the source rectangle is the
        // fixture's row 1 counted from the top.
        EXPECT_EQ(indexAt(0, 0), pixel(1, 1)) << topDown;
        EXPECT_EQ(indexAt(1, 0), pixel(2, 1)) << topDown;
        // The 2 by 1 destination leaves the row below it unpainted.
        EXPECT_EQ(indexAt(0, 1), -1) << topDown;
    }
}

TEST_F(DibPaint, StretchedSourceRectangleCountsFromTheTop)
{
    struct Case
    {
        const char* what;
        bool topDown;
    };
    for (const Case& c : {Case{"bottom-up", false}, Case{"top-down", true}})
    {
        Block block(dibBytes({.width = 4, .height = 3, .topDown = c.topDown}));
        const RECT dst{0, 0, 4, 2};
        const RECT src{1, 0, 3, 1}; // columns 1 and 2 of the top row, doubled
        EXPECT_NE(dibPaint(dc, &dst, block.handle(), &src, nullptr), 0) << c.what;
        // Each source pixel covers 2 by 2 window pixels: window (3, 1) shows pixel(1 + 3 / 2, 0) =
        // pixel(2, 0).
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(indexAt(x, y), pixel(1 + x / 2, 0)) << c.what << " " << x << "," << y;
    }
}

TEST_F(DibPaint, PaintWholeDrawsTheWholeDib)
{
    Block block(dibBytes({.width = 3, .height = 2}));
    const RECT dst{2, 2, 5, 4};
    // dibPaintWhole takes the source from the DIB's own 3 by 2 size, and it returns 1 where the
    // equal-size dibPaint returned 2.
    EXPECT_EQ(dibPaintWhole(dc, &dst, block.handle(), nullptr), 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(indexAt(2 + x, 2 + y), pixel(x, y));
}

TEST_F(DibPaint, NothingIsDrawnFromPixelsPastTheBlock)
{
    std::vector<std::uint8_t> bytes = dibBytes({.width = 4, .height = 2});
    bytes.pop_back(); // one byte short of the last row
    Block shortBlock(bytes);
    // biWidth 0x7FFFFFFF over the bytes of the 4 by 2 fixture: rows of that width cannot fit the
    // block.
    Block hugeWidth(withDword(dibBytes({.width = 4, .height = 2}), 4, 0x7FFFFFFF));
    const RECT dst{0, 0, 4, 2};
    const RECT src{0, 0, 4, 2};
    const RECT wide{0, 0, 0x7FFFFFFF, 2};
    // -0x7FFFFFFF - 1 spells INT_MIN without overflowing a literal; from there to 4, the width is
    // 2^31 + 4, past the range of int.
    const RECT fromFarLeft{-0x7FFFFFFF - 1, 0, 4, 2};
    EXPECT_EQ(dibPaint(dc, &dst, shortBlock.handle(), &src, nullptr), 0);
    EXPECT_EQ(dibPaint(dc, &dst, hugeWidth.handle(), &src, nullptr), 0);
    // A null handle also gives 0.
    EXPECT_EQ(dibPaint(dc, &dst, nullptr, &src, nullptr), 0);
    Block good(dibBytes({.width = 4, .height = 2}));
    EXPECT_EQ(dibPaint(dc, &fromFarLeft, good.handle(), &src, nullptr), 0); // width past 32 bits
    // The same overflowing width is used as a source rectangle, against a 0x7FFFFFFF-wide
    // destination.
    EXPECT_EQ(dibPaint(dc, &wide, good.handle(), &fromFarLeft, nullptr), 0);
    // None of the refused calls may have painted a single pixel of the 12 by 8 window.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(indexAt(x, y), -1) << x << "," << y;
}

// ---- palettes and copies ----

TEST(Dib, PaletteFromTheColourTable)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        UINT entries;
    };
    // One palette comes from a 16-entry RGBQUAD table sized by biClrUsed. The other comes from 256
    // RGBTRIPLEs after a core header, which must be read in their blue, green, red byte order.
    const Case cases[] = {
        {"RGBQUAD table of 16", dibBytes({.colorsUsed = 16}), 16},
        {"RGBTRIPLE table of 256", coreDibBytes(2, 2), 256},
    };
    for (const Case& c : cases)
    {
        Block block(c.bytes);
        CPalette palette;
        EXPECT_NE(dibCreatePalette(block.handle(), &palette), 0) << c.what;
        ASSERT_EQ(palette.GetEntryCount(), c.entries) << c.what;
        PALETTEENTRY entries[256];
        // GetPaletteEntries returns how many entries it copied, so every requested entry must
        // exist.
        ASSERT_EQ(GetPaletteEntries(palette, 0, c.entries, entries), c.entries);
        for (UINT i = 0; i < c.entries; ++i)
        {
            const int e = static_cast<int>(i);
            ASSERT_EQ(entries[i].peRed, bmpRed(e)) << c.what << " " << i;
            ASSERT_EQ(entries[i].peGreen, bmpGreen(e)) << c.what << " " << i;
            ASSERT_EQ(entries[i].peBlue, bmpBlue(e)) << c.what << " " << i;
            ASSERT_EQ(entries[i].peFlags, 0) << c.what << " " << i;
        }
    }
}

TEST(Dib, NoPaletteWithoutATable)
{
    Block trueColour(withDword(dibBytes({}), 12, 0x00180001)); // 24 bits, biClrUsed 0
    CPalette palette;
    EXPECT_EQ(dibCreatePalette(trueColour.handle(), &palette), 0);
    // On failure the CPalette is left without a handle.
    EXPECT_EQ(palette.GetSafeHandle(), nullptr);
    EXPECT_EQ(dibCreatePalette(nullptr, &palette), 0);
}

TEST(Dib, CopyHandleCopiesTheWholeBlock)
{
    Block block(dibBytes({}));
    Block copy(dibCopyHandle(block.handle()));
    ASSERT_NE(copy.handle(), nullptr);
    // A distinct block with the same bytes; both blocks are freed separately by their Block
    // objects.
    EXPECT_NE(copy.handle(), block.handle());
    EXPECT_EQ(copy.bytes(), block.bytes());
    EXPECT_EQ(dibCopyHandle(nullptr), nullptr);
    // A handle freed just before the call is refused rather than copied.
    HGLOBAL freed = GlobalAlloc(GHND, 8);
    GlobalFree(freed);
    EXPECT_EQ(dibCopyHandle(freed), nullptr);
}

// ---- BMP files ----

class DibFile : public ::testing::Test
{
protected:
    // Saves the block to name; the result of dibSaveFile.
    bool save(HGLOBAL dib, const std::string& name)
    {
        // CREATE_ALWAYS creates or truncates the file, so a refused save leaves an empty file
        // behind, which SaveRefusesWhatItCannotWrite checks.
        HANDLE file = CreateFileA(dir.file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // A failed open is recorded, but the call still proceeds, so dibSaveFile then sees
        // INVALID_HANDLE_VALUE.
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        const bool ok = dibSaveFile(dib, file);
        CloseHandle(file);
        return ok;
    }
    HGLOBAL read(const std::string& name)
    {
        HANDLE file = CreateFileA(dir.file(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        // The caller owns the returned block; the tests wrap it in Block so that it is freed.
        HGLOBAL dib = dibReadFile(file);
        CloseHandle(file);
        return dib;
    }
    std::vector<std::uint8_t> fileBytes(const std::string& name) const
    {
        return readWholeFile(dir.file(name));
    }

    TempDir dir{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
};

TEST_F(DibFile, SaveWritesTheSizesOfAnEightBitDib)
{
    // 10 x 3 with biSizeImage 0, as a DIB made in memory may have it.
    Block block(withDword(dibBytes({.width = 10, .height = 3}), 20, 0));
    ASSERT_TRUE(save(block.handle(), "saved.bmp"));
    const std::vector<std::uint8_t> bytes = fileBytes("saved.bmp");
    // A row of 10 bytes padded to a multiple of 4 is 12 bytes, and 3 rows make 36. bfOffBits = 14
    // + 40 + 1024 = 1078, and bfSize = 1078 + 36 = 1114.
    ASSERT_EQ(bytes.size(), 1114u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(u32At(bytes, 2), 1114u);        // bfSize
    EXPECT_EQ(u32At(bytes, 6), 0u);           // both reserved words
    EXPECT_EQ(u32At(bytes, 10), 1078u);       // bfOffBits
    EXPECT_EQ(u32At(bytes, 14 + 20), 36u);    // biSizeImage: rows of 12 bytes
    EXPECT_EQ(u32At(block.bytes(), 20), 36u); // written back into the block
    // Behind the file header, the file holds the block's bytes unchanged, including the updated
    // biSizeImage.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 14, bytes.end()), block.bytes());
}

TEST_F(DibFile, SavedFileReadsAsABitmap)
{
    Block block(dibBytes({.width = 10, .height = 3}));
    ASSERT_TRUE(save(block.handle(), "saved.bmp"));
    GFXBitmap bmp;
    // The library's own BMP reader reads the file with its palette, independently of dibReadFile.
    ASSERT_TRUE(bmp.read(dir.file("saved.bmp").c_str(), GFX_BMP_READ_PALETTE));
    ASSERT_EQ(bmp.width, 10);
    ASSERT_EQ(bmp.height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(*bmp.getAddress(x, y), pixel(x, y)) << x << "," << y;
    ASSERT_NE(bmp.palette, nullptr);
    // Entry 77 stands as one sample of the colour table.
    EXPECT_EQ(bmp.palette->palPalEntry[77].peRed, bmpRed(77));
    EXPECT_EQ(bmp.palette->palPalEntry[77].peBlue, bmpBlue(77));
}

TEST_F(DibFile, SavedFileIsABmpToImageMagick)
{
    // command -v exits non-zero when identify is not found.
    if (std::system("command -v identify >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    Block block(dibBytes({.width = 10, .height = 3}));
    ASSERT_TRUE(save(block.handle(), "saved.bmp"));
    // The path is quoted for the shell, and stderr is merged so that failures show in the output.
    const std::string command = "identify '" + dir.file("saved.bmp") + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // pclose returns the command's wait status, which is 0 when identify succeeded.
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_NE(output.find("BMP"), std::string::npos) << output;
    EXPECT_NE(output.find(" 10x3 "), std::string::npos) << output;
    // identify's line names the format, the 10x3 size and the 1114-byte file length.
    EXPECT_NE(output.find("1114B"), std::string::npos) << output;
}

TEST_F(DibFile, SaveSizesFromTheHeaderKind)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t sizeImage; // biSizeImage in the file
        std::size_t fileSize;
    };
    // BI_RLE8 at offset 16 and a biSizeImage of 20 at offset 20: for compressed bits, the size
    // comes from the header, not from the rows.
    std::vector<std::uint8_t> rle = withDword(dibBytes({.width = 10, .height = 3}), 16, BI_RLE8);
    rle = withDword(rle, 20, 20);
    // For RLE the file is 14 + 40 + 1024 + 20 = 1098 bytes; for the 16-entry table, 14 + 40 + 64 +
    // 36 = 154. Top-down uses |height| = 3 rows, giving 36 and 1114 as for bottom-up.
    const Case cases[] = {
        // Top-down rows are as many as a bottom-up DIB of the same height has.
        {"top-down", dibBytes({.width = 10, .height = 3, .topDown = true}), 36, 1114},
        {"run-length encoded keeps its size", rle, 20, 14 + 40 + 1024 + 20},
        {"table of 16", dibBytes({.width = 10, .height = 3, .colorsUsed = 16}), 36,
         14 + 40 + 64 + 36},
    };
    for (const Case& c : cases)
    {
        Block block(c.bytes);
        ASSERT_TRUE(save(block.handle(), "saved.bmp")) << c.what;
        const std::vector<std::uint8_t> bytes = fileBytes("saved.bmp");
        ASSERT_EQ(bytes.size(), c.fileSize) << c.what;
        EXPECT_EQ(u32At(bytes, 2), c.fileSize) << c.what;
        // Offset 34 is biSizeImage in the file: 14 bytes of file header plus 20.
        EXPECT_EQ(u32At(bytes, 34), c.sizeImage) << c.what;
    }
}

TEST_F(DibFile, SaveRefusesWhatItCannotWrite)
{
    std::vector<std::uint8_t> shortPixels = dibBytes({.width = 10, .height = 3});
    shortPixels.pop_back();
    Block core(coreDibBytes(4, 2));
    Block cut(shortPixels);
    Block header39(std::vector<std::uint8_t>(shortPixels.begin(), shortPixels.begin() + 39));
    // BI_RLE4 with a biSizeImage of 0xFFFFFF00 claims far more bytes than the block holds.
    Block hugeRle(withDword(withDword(dibBytes({}), 16, BI_RLE4), 20, 0xFFFFFF00u));
    EXPECT_FALSE(save(core.handle(), "core.bmp"));
    EXPECT_FALSE(save(cut.handle(), "cut.bmp"));
    EXPECT_FALSE(save(header39.handle(), "header.bmp"));
    EXPECT_FALSE(save(hugeRle.handle(), "rle.bmp"));
    EXPECT_FALSE(save(nullptr, "none.bmp"));
    // Each file exists, made by CREATE_ALWAYS in save, but holds nothing.
    for (const char* name : {"core.bmp", "cut.bmp", "header.bmp", "rle.bmp", "none.bmp"})
        EXPECT_TRUE(fileBytes(name).empty()) << name;

    // A file that refuses writes.
    Block good(dibBytes({}));
    // Writes an empty file so that it exists to be opened for reading.
    ASSERT_TRUE(ByteBuilder().writeTo(dir.file("readonly.bmp")));
    HANDLE readOnly = CreateFileA(dir.file("readonly.bmp").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The handle lacks GENERIC_WRITE, so writing through it fails and dibSaveFile returns false.
    EXPECT_FALSE(dibSaveFile(good.handle(), readOnly));
    CloseHandle(readOnly);
}

TEST_F(DibFile, ReadTakesEverythingBehindTheFileHeader)
{
    const std::vector<std::uint8_t> file = bmpFile({.width = 10, .height = 3});
    ASSERT_TRUE(ByteBuilder().bytes(file).writeTo(dir.file("in.bmp")));
    Block dib(read("in.bmp"));
    ASSERT_NE(dib.handle(), nullptr);
    // A block of the file's length: the DIB, then the 14 bytes of the file header as zeros.
    std::vector<std::uint8_t> expected(file.begin() + 14, file.end());
    // Resizing to the file's size pads the 14 bytes left over at the end with zeros.
    expected.resize(file.size(), 0);
    EXPECT_EQ(dib.bytes(), expected);
    Locked locked(dib.handle());
    EXPECT_EQ(dibWidth(locked.get()), 10);

    // The 14 spare bytes are not written, since the sizes come from the header, so the second file
    // equals the first byte for byte.
    ASSERT_TRUE(save(dib.handle(), "again.bmp"));
    EXPECT_EQ(fileBytes("again.bmp"), file);
}

TEST_F(DibFile, ReadRefusesOtherFiles)
{
    std::vector<std::uint8_t> notBmp = bmpFile({});
    notBmp[1] = 'A';
    ASSERT_TRUE(ByteBuilder().bytes(notBmp).writeTo(dir.file("ba.bmp")));
    // "BM" and one dword make only 6 bytes, short of the 14-byte file header.
    ASSERT_TRUE(ByteBuilder().text("BM").u32(0).writeTo(dir.file("short.bmp")));
    EXPECT_EQ(read("ba.bmp"), nullptr);
    EXPECT_EQ(read("short.bmp"), nullptr);
    EXPECT_EQ(dibReadFile(INVALID_HANDLE_VALUE), nullptr);
}

TEST_F(DibFile, EveryCutOfAFileReadsToABlockOfItsLengthOrNothing)
{
    const std::vector<std::uint8_t> full = bmpFile({.width = 3, .height = 2, .colorsUsed = 16});
    for (std::size_t length = 0; length <= full.size(); ++length)
    {
        ASSERT_TRUE(ByteBuilder().bytes(prefix(full, length)).writeTo(dir.file("cut.bmp")));
        Block dib(read("cut.bmp"));
        // Under 14 bytes there is no file header and no block; from 14 on, the block's size equals
        // the file length, however little of the DIB remains.
        ASSERT_EQ(dib.handle() != nullptr, length >= 14) << length;
        // GlobalSize of the null handle is expected to be 0 for the short files.
        EXPECT_EQ(GlobalSize(dib.handle()), length < 14 ? 0 : length) << length;
    }
}

// Every DIB routine on every cut of a DIB reads only inside the block; the sanitizer build
// shows any byte outside it.
TEST_F(DibFile, EveryCutOfEveryFixtureStaysInsideItsBlock)
{
    // The fixtures are a bottom-up 8-bit DIB, a top-down one with a 16-entry table, a core-header
    // one, and an RLE8 one with a biSizeImage of 6.
    const std::vector<std::vector<std::uint8_t>> fixtures = {
        dibBytes({.width = 10, .height = 3}),
        dibBytes({.width = 3, .height = 2, .topDown = true, .colorsUsed = 16}),
        coreDibBytes(3, 2),
        withDword(withDword(dibBytes({.width = 3, .height = 2}), 16, BI_RLE8), 20, 6),
    };
    HWND window = gdiCreateWindow(8, 8);
    HDC dc = GetDC(window);
    HANDLE out = CreateFileA(dir.file("out.bmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    for (const std::vector<std::uint8_t>& full : fixtures)
    {
        // Lengths start at 1 and run up to the whole DIB.
        for (std::size_t length = 1; length <= full.size(); ++length)
        {
            Block dib(prefix(full, length));
            {
                Locked locked(dib.handle());
                (void)dibWidth(locked.get());
                (void)dibHeight(locked.get());
                (void)dibNumColors(locked.get());
                (void)dibPaletteSize(locked.get());
                if (const std::uint8_t* bits = dibFindBits(locked.get()))
                {
                    // The bits may point at the block's end, but not beyond it.
                    ASSERT_LE(bits, locked.bytes() + length) << length;
                }
            }
            // The results of the painting, palette and saving calls are ignored; only reads
            // outside the block count here.
            const RECT dst{0, 0, 8, 8};
            const RECT src{1, 1, 3, 2};
            (void)dibPaintWhole(dc, &dst, dib.handle(), nullptr);
            (void)dibPaint(dc, &dst, dib.handle(), &src, nullptr);
            CPalette palette;
            (void)dibCreatePalette(dib.handle(), &palette);
            (void)dibSaveFile(dib.handle(), out);
            Block copy(dibCopyHandle(dib.handle()));
            // A copy must match the cut block exactly, whatever its contents.
            ASSERT_EQ(copy.bytes(), dib.bytes()) << length;
        }
    }
    CloseHandle(out);
    ReleaseDC(window, dc);
    gdiDestroyWindow(window);
}

// ---- message boxes ----

TEST(DibMessages, BitmapFileBoxes)
{
    BoxRecorder boxes(IDOK);
    showBitmapNotFound(nullptr, "brick.bmp");
    showFormatNotRecognized(nullptr, "notes.txt");
    // Boxes are recorded in the order shown, so index 0 is the not-found box.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to load Bitmap - brick.bmp");
    EXPECT_EQ(boxes.boxes[0].caption, "File Not Found");
    // The not-found box uses the exclamation icon and the format box the hand icon; both are
    // task-modal with a single OK button.
    EXPECT_EQ(boxes.boxes[0].type, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    EXPECT_EQ(boxes.boxes[1].text, "Don't recognize format of notes.txt");
    EXPECT_EQ(boxes.boxes[1].caption, "Error Loading File");
    EXPECT_EQ(boxes.boxes[1].type, MB_OK | MB_ICONHAND | MB_TASKMODAL);
}

} // namespace
