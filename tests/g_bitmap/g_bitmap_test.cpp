// Bitmaps: creation and sub-bitmap views, the engine bitmap file and 8-bit Windows BMP files,
// read and written byte for byte, and readers that take hostile files.
#include "g_bitmap.h"

#include "assertlog.h"
#include "fatals.h"
#include "g_bitmap_files.h"
#include "boxrecorder.h"
#include "bytebuilder.h"
#include "memstream.h"
#include "tempdir.h"
#include "win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace gfxfiles;
using ::testing::HasSubstr;

// Fixture for every bitmap test. Since a fresh fixture is built per test, each test gets its own
// `TempDir`, entered and with the assert log placed in it. `logText` reads that log, and
// `dir.file` names paths inside the directory.
class GFXBitmapTest : public ::testing::Test
{
protected:
    static std::string logText() { return TempDir::assertLog(); }

    // Writes `bmp` to a memory stream and records a non-fatal failure if `write` returns false. It
    // returns the bytes either way, so a failed write still yields whatever reached the stream.
    static std::vector<std::uint8_t> written(GFXBitmap& bmp, int flags)
    {
        MemoryStream out;
        EXPECT_TRUE(bmp.write(out, flags));
        return out.bytes();
    }

    TempDir dir{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
};

// Pixels of a bitmap row by row, width bytes each (padding left out).
std::vector<std::uint8_t> visiblePixels(const GFXBitmap& bmp)
{
    // Copies `width` bytes from the start of each row through `getAddress`, so stride padding is
    // dropped. This lets bitmaps with different strides be compared, such as a view that keeps its
    // parent's stride 12 and the same pixels read back from a file with stride 8.
    std::vector<std::uint8_t> out;
    for (int y = 0; y < bmp.height; ++y)
        out.insert(out.end(), bmp.getAddress(0, y), bmp.getAddress(0, y) + bmp.width);
    return out;
}

// Builds the expected visible pixels row by row from `pixel(x, y)`, in the same shape that
// `visiblePixels` returns, so the two can be compared directly.
std::vector<std::uint8_t> fixturePixels(int width, int height)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(pixel(x, y));
    return out;
}

// Writes `pixel(x, y)` into the visible columns and `PAD` into the padding columns up to `stride`.
// For width 5 and stride 8, columns 5 to 7 of each row get `PAD`.
void fillPattern(GFXBitmap& bmp)
{
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.stride; ++x)
            *bmp.getAddress(x, y) = x < bmp.width ? pixel(x, y) : PAD;
}

// Wraps the bytes in a memory stream and hands it to `GFXBitmap::load`, which these tests expect
// to return null when the read fails.
std::unique_ptr<GFXBitmap> readBytes(const std::vector<std::uint8_t>& bytes, int flags)
{
    MemoryStream stream(bytes);
    return GFXBitmap::load(&stream, flags);
}

// ---- creation and views ----

TEST_F(GFXBitmapTest, CreateRoundsRowsUpToFourBytes)
{
    struct Case
    {
        int width, height, stride, imageSize;
    };
    // Stride is the width rounded up to a multiple of 4, and `imageSize` is stride times height.
    // For example, width 5 gives stride 8 and 8 × 3 = 24; width 1 gives stride 4.
    const Case cases[] = {{5, 3, 8, 24}, {8, 3, 8, 24}, {1, 1, 4, 4}, {4, 2, 4, 8}};
    for (const Case& c : cases)
    {
        std::unique_ptr<GFXBitmap> bmp = GFXBitmap::create(c.width, c.height, 8);
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(bmp->getStride(), c.stride) << c.width;
        EXPECT_EQ(bmp->imageSize, c.imageSize) << c.width;
        EXPECT_EQ(bmp->flags, GFX_BMP_OWNSBITS);
        EXPECT_EQ(bmp->bitDepth, 8);
        EXPECT_EQ(bmp->palette, nullptr);
        // `getAddress(x, y)` is `bits + y * stride + x`. With stride 8, point (1, 2) is `bits +
        // 17`.
        EXPECT_EQ(bmp->getAddress(1, 2), bmp->bits + 2 * c.stride + 1);
        const IntPoint2 p(1, 2);
        EXPECT_EQ(bmp->getAddress(&p), bmp->getAddress(1, 2));
    }
}

TEST_F(GFXBitmapTest, CreateRejectsSizesOfZeroOrLess)
{
    // Each row makes exactly one of width, height or bit depth zero or negative.
    const int sizes[][3] = {{0, 1, 8}, {1, 0, 8}, {1, 1, 0}, {-5, 3, 8}};
    for (const auto& s : sizes)
    {
        // With no box handler, the call raises a fatal message, which `fatalText` captures. With a
        // `BoxRecorder` answering `IDRETRY` in scope, the same call returns and must yield null.
        EXPECT_EQ(fatalText([&] { (void)GFXBitmap::create(s[0], s[1], s[2]); }),
                  "GFXBitmap::create: invalid parameters");
        BoxRecorder boxes(IDRETRY);
        EXPECT_EQ(GFXBitmap::create(s[0], s[1], s[2]), nullptr);
    }
}

TEST_F(GFXBitmapTest, SubBitmapViewsTheParentsPixels)
{
    std::unique_ptr<GFXBitmap> parent = GFXBitmap::create(10, 5, 8);
    fillPattern(*parent);
    // Snapshot of every parent byte, so the test can check at the end that making, freeing and
    // destroying views leaves the parent unchanged.
    const std::vector<std::uint8_t> before(parent->bits, parent->bits + parent->imageSize);
    {
        GFXBitmap sub;
        // `IntRect` holds inclusive left, top, right and bottom. So (2, 3, 4, 3) is 4 − 2 + 1 = 3
        // pixels wide and 3 − 3 + 1 = 1 row high.
        const IntRect r(2, 3, 4, 3);
        sub.createSubBitmap(parent.get(), &r);
        EXPECT_EQ(sub.getWidth(), 3);
        EXPECT_EQ(sub.getHeight(), 1);
        // The view keeps the parent's stride of 12. Its `imageSize` is that stride times its
        // single row.
        EXPECT_EQ(sub.getStride(), 12);
        EXPECT_EQ(sub.imageSize, 12);
        EXPECT_EQ(sub.bits, parent->getAddress(2, 3));
        // Flags 0 means the view does not own `bits`. So `free` only clears the pointer, and the
        // parent's bytes survive, as the final check shows.
        EXPECT_EQ(sub.flags, 0);
        sub.free();
        EXPECT_EQ(sub.bits, nullptr);
    }
    const IntRect r(1, 1, 9, 4);
    // The pointer-returning form makes an owned view. Resetting it destroys the view without
    // touching the parent's pixels.
    std::unique_ptr<GFXBitmap> view = parent->createSubBitmap(&r);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getWidth(), 9);
    EXPECT_EQ(view->getHeight(), 4);
    EXPECT_EQ(*view->getAddress(0, 0), pixel(1, 1));
    view.reset();
    EXPECT_EQ(std::vector<std::uint8_t>(parent->bits, parent->bits + parent->imageSize), before);
}

TEST_F(GFXBitmapTest, SubBitmapRejectsRectanglesOutsideTheParent)
{
    std::unique_ptr<GFXBitmap> parent = GFXBitmap::create(10, 5, 8);
    struct Case
    {
        IntRect r;
        const char* what;
    };
    // Because corners are inclusive, right must stay below the width and bottom below the height.
    // A right of 10 on a parent 10 wide is already outside, as is a corner that lies before its
    // opposite corner.
    const Case cases[] = {
        {IntRect(0, 0, 10, 4), "right edge equal to the width"},
        {IntRect(0, 0, 9, 5), "bottom edge equal to the height"},
        {IntRect(-1, 0, 3, 3), "negative left"},
        {IntRect(0, -1, 3, 3), "negative top"},
        {IntRect(4, 0, 3, 3), "right before left"},
        {IntRect(0, 3, 3, 2), "bottom above top"},
    };
    for (const Case& c : cases)
    {
        GFXBitmap sub;
        // Each bad rectangle first raises the fatal message. Under `IDRETRY` the member form then
        // leaves `bits` null and the pointer form returns null.
        EXPECT_EQ(fatalText([&] { sub.createSubBitmap(parent.get(), &c.r); }),
                  "GFXBitmap::createSubBitmap: invalid parameters.")
            << c.what;
        BoxRecorder boxes(IDRETRY);
        sub.createSubBitmap(parent.get(), &c.r);
        EXPECT_EQ(sub.bits, nullptr) << c.what;
        EXPECT_EQ(parent->createSubBitmap(&c.r), nullptr) << c.what;
    }
    GFXBitmap sub;
    const IntRect r(0, 0, 1, 1);
    // A null bitmap and a null rectangle each have their own message naming the argument.
    EXPECT_EQ(fatalText([&] { sub.createSubBitmap(nullptr, &r); }),
              "GFXBitmap::createSubBitmap: NULL argument not allowed for in_bmp.");
    EXPECT_EQ(fatalText([&] { sub.createSubBitmap(parent.get(), nullptr); }),
              "GFXBitmap::createSubBitmap: NULL argument not allowed for in_r.");
}

TEST_F(GFXBitmapTest, FlipRowsReversesTheRowOrder)
{
    struct Case
    {
        int rows;
    };
    // `flipRows` swaps rows in place. One row must stay unchanged, and with odd counts the middle
    // row stays where it is. Filling the buffer with 0, 1, 2 and so on makes every byte distinct,
    // so any misplaced row shows.
    for (const Case c : {Case{1}, Case{2}, Case{3}, Case{4}})
    {
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(c.rows) * 8);
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<std::uint8_t>(i);
        std::vector<std::uint8_t> expected;
        for (int r = c.rows - 1; r >= 0; --r)
            expected.insert(expected.end(), rows.begin() + r * 8, rows.begin() + r * 8 + 8);
        // The second argument points at the start of the last row, not one past it. The third
        // argument is the row length in bytes.
        GFXBitmap::flipRows(rows.data(), rows.data() + (c.rows - 1) * 8, 8);
        EXPECT_EQ(rows, expected) << c.rows;
    }
}

// ---- the engine bitmap file ----

TEST_F(GFXBitmapTest, EngineFileRoundTripsByteForByte)
{
    // The same 5 × 3 image with stored flags `OWNSBITS|TRANSPARENT`, once without and once with an
    // embedded palette chunk.
    const std::vector<std::uint8_t> plain =
        bitmapFile(5, 3, GFX_BMP_OWNSBITS | GFX_BMP_TRANSPARENT, false);
    const std::vector<std::uint8_t> withPal =
        bitmapFile(5, 3, GFX_BMP_OWNSBITS | GFX_BMP_TRANSPARENT, true);
    struct Case
    {
        const char* what;
        const std::vector<std::uint8_t>& in;
        int flags;
        const std::vector<std::uint8_t>& out;
        bool palette;
    };
    // With `GFX_BMP_READ_PALETTE` the palette is kept and written again. Without it, the palette
    // chunk is passed over, so writing gives the palette-less file byte for byte.
    const Case cases[] = {
        {"no palette, flags 0", plain, 0, plain, false},
        {"no palette, flags 1", plain, GFX_BMP_READ_PALETTE, plain, false},
        {"palette, flags 1", withPal, GFX_BMP_READ_PALETTE, withPal, true},
        {"palette passed over with flags 0", withPal, 0, plain, false},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<GFXBitmap> bmp = readBytes(c.in, c.flags);
        ASSERT_NE(bmp, nullptr) << c.what;
        EXPECT_EQ(bmp->width, 5);
        EXPECT_EQ(bmp->height, 3);
        EXPECT_EQ(bmp->stride, 8);
        EXPECT_EQ(bmp->imageSize, 24);
        // Flags come from the file, including `TRANSPARENT`, whatever read flags were passed.
        EXPECT_EQ(bmp->flags, GFX_BMP_OWNSBITS | GFX_BMP_TRANSPARENT);
        EXPECT_EQ(visiblePixels(*bmp), fixturePixels(5, 3)) << c.what;
        ASSERT_EQ(bmp->palette != nullptr, c.palette) << c.what;
        if (c.palette)
        {
            EXPECT_EQ(bmp->palette->palPalEntry[7].peRed, entryRed(7));
            EXPECT_EQ(bmp->palette->palPalEntry[200].peBlue, entryBlue(200));
        }
        EXPECT_EQ(written(*bmp, 0), c.out) << c.what;
        // Bytes 4 to 7 hold, little-endian, the size written after the `QBMP` tag. `getSaveSize`
        // must predict that value exactly.
        const std::uint32_t outerSize =
            c.out[4] | (c.out[5] << 8) | (c.out[6] << 16) | (c.out[7] << 24);
        EXPECT_EQ(static_cast<std::uint32_t>(bmp->getSaveSize()), outerSize) << c.what;
    }
}

TEST_F(GFXBitmapTest, CreatedBitmapWritesTheEngineLayout)
{
    std::unique_ptr<GFXBitmap> bmp = GFXBitmap::create(5, 3, 8);
    fillPattern(*bmp);
    EXPECT_EQ(written(*bmp, 0), bitmapFile(5, 3, GFX_BMP_OWNSBITS, false));
    // For a created 5 × 3 bitmap, the save size is the 24 pixel bytes plus 32.
    EXPECT_EQ(bmp->getSaveSize(), 24 + 32);
}

TEST_F(GFXBitmapTest, UnknownChunksAfterHeadArePassedOver)
{
    const std::vector<std::uint8_t> rows = pixelRows(5, 3);
    // The head's first word, 3, counts the chunks after head: `user` with an odd size of 5,
    // `data`, and the empty `zero`. The trailing `data` chunk lies past that count, so it is never
    // read and cannot replace the pixels.
    const std::vector<std::uint8_t> bytes = ByteBuilder()
                                                .text("QBMP")
                                                .u32(0)
                                                .text("head")
                                                .i32(20)
                                                .i32(3)
                                                .i32(5)
                                                .i32(3)
                                                .i32(8)
                                                .i32(0)
                                                .text("user")
                                                .i32(5)
                                                .fill(5, 0x11)
                                                .text("data")
                                                .u32(24)
                                                .bytes(rows)
                                                .text("zero")
                                                .i32(0)
                                                .text("data")
                                                .u32(1)
                                                .u8(0) // not counted: never read
                                                .data();
    std::unique_ptr<GFXBitmap> bmp = readBytes(bytes, 0);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(visiblePixels(*bmp), fixturePixels(5, 3));
}

TEST_F(GFXBitmapTest, RejectedFilesSayWhy)
{
    const std::vector<std::uint8_t> rows = pixelRows(5, 3);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* warning;
    };
    // Each file has exactly one defect: a wrong first tag, `data` before `head`, a head body of 24
    // bytes instead of 20, or a head word 0x01000001 that the reader takes as version 1.
    const Case cases[] = {
        {"unknown first tag", ByteBuilder().text("QBMX").u32(0).text("head").data(),
         "GFXBitmap::read: not a GFXBitmap."},
        {"data before head",
         ByteBuilder().text("QBMP").u32(0).text("data").u32(24).bytes(rows).data(),
         "GFXBitmap::read: Bad GFXBitamp format: 'data' chunk before 'head'."},
        {"head of 24 bytes",
         ByteBuilder()
             .text("QBMP")
             .u32(0)
             .text("head")
             .i32(24)
             .i32(1)
             .i32(5)
             .i32(3)
             .i32(8)
             .i32(0)
             .i32(0)
             .text("data")
             .u32(24)
             .bytes(rows)
             .data(),
         "GFXBitmap::read: Header size different than expected."},
        {"version 1",
         ByteBuilder()
             .text("QBMP")
             .u32(0)
             .text("head")
             .i32(20)
             .i32(0x01000001)
             .i32(5)
             .i32(3)
             .i32(8)
             .i32(0)
             .text("data")
             .u32(24)
             .bytes(rows)
             .data(),
         "GFXBitmap::read: incorrect file version."},
    };
    for (const Case& c : cases)
    {
        GFXBitmap bmp;
        MemoryStream stream(c.bytes);
        EXPECT_FALSE(bmp.read(stream, 0)) << c.what;
        // Each warning follows a CRLF and two spaces in the log.
        EXPECT_THAT(logText(), HasSubstr(std::string("\r\n  ") + c.warning)) << c.what;
        // A rejected read leaves no pixel buffer behind.
        EXPECT_EQ(bmp.bits, nullptr);
    }
}

TEST_F(GFXBitmapTest, ReadSucceedsOnlyWithDrawablePixels)
{
    auto file = [](std::int32_t w, std::int32_t h, std::int32_t depth, std::int32_t dataSize)
    {
        // Head word 1 counts only the `data` chunk. The body is `dataSize` bytes when that is
        // between 1 and 4095, and 64 bytes otherwise, so hostile sizes never build huge vectors.
        // The reader must then notice the shortfall itself.
        return ByteBuilder()
            .text("QBMP")
            .u32(0)
            .text("head")
            .i32(20)
            .i32(1)
            .i32(w)
            .i32(h)
            .i32(depth)
            .i32(0)
            .text("data")
            .i32(dataSize)
            .fill(dataSize > 0 && dataSize < 4096 ? dataSize : 64, 5)
            .data();
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // For example, 5 × 3 at 8 bits needs stride 8 × 3 = 24 bytes, so 23 fails. 0x7FFFFFFF squared
    // cannot fit 32 bits and must fail rather than wrap. With head word 0, no `data` chunk is read
    // at all.
    const Case cases[] = {
        {"width 0", file(0, 3, 8, 24)},
        {"height 0", file(5, 0, 8, 24)},
        {"negative height", file(5, -3, 8, 24)},
        {"16 bits per pixel", file(5, 3, 16, 48)},
        {"data shorter than height x stride", file(5, 3, 8, 23)},
        {"height x stride past 32 bits", file(0x7FFFFFFF, 0x7FFFFFFF, 8, 64)},
        {"negative data size", file(5, 3, 8, -24)},
        {"data size far past the file", file(5, 3, 8, 0x7FFF0000)},
        {"no data chunk", ByteBuilder()
                              .text("QBMP")
                              .u32(0)
                              .text("head")
                              .i32(20)
                              .i32(0)
                              .i32(5)
                              .i32(3)
                              .i32(8)
                              .i32(0)
                              .data()},
    };
    for (const Case& c : cases)
    {
        GFXBitmap bmp;
        MemoryStream stream(c.bytes);
        EXPECT_FALSE(bmp.read(stream, 0)) << c.what;
        EXPECT_EQ(bmp.bits, nullptr) << c.what;
    }
}

TEST_F(GFXBitmapTest, HostileChunkSizesFail)
{
    const std::vector<std::uint8_t> rows = pixelRows(5, 3);
    const std::vector<std::uint8_t> pal = palFile({});
    auto withChunk = [&](const ByteBuilder& chunk)
    {
        // Head word 2 counts the chunk under test followed by a valid `data` chunk, so any failure
        // comes from the chunk under test.
        return ByteBuilder()
            .text("QBMP")
            .u32(0)
            .text("head")
            .i32(20)
            .i32(2)
            .i32(5)
            .i32(3)
            .i32(8)
            .i32(0)
            .bytes(chunk.data())
            .text("data")
            .u32(24)
            .bytes(rows)
            .data();
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int flags;
    };
    // The `user` sizes are negative, beyond the file, or put the body's end past 32-bit positions.
    // A `QPAL` chunk of size 2 fails even with flags 0, where it is only passed over. The last
    // case fails only when the palette is actually read.
    const Case cases[] = {
        {"negative size", withChunk(ByteBuilder().text("user").i32(-8)), 0},
        {"size past the end", withChunk(ByteBuilder().text("user").i32(0x7FFFFF00)), 0},
        {"size past 32-bit positions", withChunk(ByteBuilder().text("user").i32(0x7FFFFFFF)), 0},
        {"embedded palette too small to pass over", withChunk(ByteBuilder().text("QPAL").i32(2)),
         0},
        {"embedded palette that fails",
         withChunk(ByteBuilder()
                       .text("QPAL")
                       .u32(1048)
                       .text("head")
                       .i32(4)
                       .i32(1)
                       .text("data")
                       .i32(1000)
                       .fill(1000, 0)),
         GFX_BMP_READ_PALETTE},
    };
    for (const Case& c : cases)
    {
        GFXBitmap bmp;
        MemoryStream stream(c.bytes);
        EXPECT_FALSE(bmp.read(stream, c.flags)) << c.what;
        EXPECT_EQ(bmp.bits, nullptr) << c.what;
        // On failure, neither pixels nor a palette from an earlier chunk may remain.
        EXPECT_EQ(bmp.palette, nullptr) << c.what;
    }
}

// Under the sanitizer build this also shows that nothing of the first chunks leaks.
TEST_F(GFXBitmapTest, RepeatedDataAndPaletteChunksReplaceTheEarlierOnes)
{
    const std::vector<std::uint8_t> pal = palFile({});
    std::vector<std::uint8_t> otherPal = pal;
    // `palFile` gives a standalone palette file that is embedded here as a chunk. The copy differs
    // only in the byte the comment names.
    otherPal[28] = 0x42; // red of entry 0
    // Head word 4 counts palette, data, palette, data. The later chunk of each kind must win:
    // pixels from the second `data` chunk and red 0x42 from the second palette.
    const std::vector<std::uint8_t> bytes = ByteBuilder()
                                                .text("QBMP")
                                                .u32(0)
                                                .text("head")
                                                .i32(20)
                                                .i32(4)
                                                .i32(5)
                                                .i32(3)
                                                .i32(8)
                                                .i32(0)
                                                .bytes(pal)
                                                .text("data")
                                                .u32(24)
                                                .fill(24, 9)
                                                .bytes(otherPal)
                                                .text("data")
                                                .u32(24)
                                                .bytes(pixelRows(5, 3))
                                                .data();
    std::unique_ptr<GFXBitmap> bmp = readBytes(bytes, GFX_BMP_READ_PALETTE);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(visiblePixels(*bmp), fixturePixels(5, 3));
    ASSERT_NE(bmp->palette, nullptr);
    EXPECT_EQ(bmp->palette->palPalEntry[0].peRed, 0x42);
}

TEST_F(GFXBitmapTest, EveryCutOfEveryFixtureFailsCleanly)
{
    const std::vector<std::vector<std::uint8_t>> fixtures = {
        bitmapFile(5, 3, GFX_BMP_OWNSBITS, false),
        bitmapFile(5, 3, GFX_BMP_OWNSBITS, true),
        bmpFile({}),
        bmpFile({.colorsUsed = 16}),
    };
    for (const std::vector<std::uint8_t>& full : fixtures)
    {
        for (int flags : {0, GFX_BMP_READ_PALETTE})
        {
            // The whole file must load first, so every failure below comes from the cut alone.
            // Both engine files and BMP files, with both read flags, are covered.
            ASSERT_NE(readBytes(full, flags), nullptr);
            for (std::size_t length = 0; length < full.size(); ++length)
            {
                GFXBitmap bmp;
                // This stream exposes only the first `length` bytes of `full`. Every proper
                // prefix, down to empty, must fail and leave neither bits nor palette.
                MemoryStream stream(full, length);
                ASSERT_FALSE(bmp.read(stream, flags)) << "cut at " << length;
                EXPECT_EQ(bmp.bits, nullptr);
                EXPECT_EQ(bmp.palette, nullptr);
            }
        }
    }
}

// ---- Windows BMP ----

TEST_F(GFXBitmapTest, BottomUpAndTopDownBmpReadTheSame)
{
    for (bool topDown : {false, true})
    {
        // Bottom-up and top-down files must both give the top row first in `bits`, since both are
        // compared with `pixelRows(5, 3)`.
        std::unique_ptr<GFXBitmap> bmp =
            readBytes(bmpFile({.topDown = topDown}), GFX_BMP_READ_PALETTE);
        ASSERT_NE(bmp, nullptr) << topDown;
        EXPECT_EQ(bmp->width, 5);
        EXPECT_EQ(bmp->height, 3);
        EXPECT_EQ(bmp->stride, 8);
        EXPECT_EQ(bmp->bitDepth, 8);
        // Only `OWNSBITS` is set. A BMP carries none of the engine's flags.
        EXPECT_EQ(bmp->flags, GFX_BMP_OWNSBITS);
        EXPECT_EQ(std::vector<std::uint8_t>(bmp->bits, bmp->bits + bmp->imageSize), pixelRows(5, 3))
            << topDown;
        ASSERT_NE(bmp->palette, nullptr);
        // With no colour count given, all 256 table entries are read. Each one is checked here
        // through entry 9, with blue, green and red placed into a `PALETTEENTRY` and
        // `PC_NOCOLLAPSE` set.
        EXPECT_EQ(bmp->palette->palNumEntries, 256);
        const PALETTEENTRY& e = bmp->palette->palPalEntry[9];
        EXPECT_EQ(e.peRed, bmpRed(9));
        EXPECT_EQ(e.peGreen, bmpGreen(9));
        EXPECT_EQ(e.peBlue, bmpBlue(9));
        EXPECT_EQ(e.peFlags, PC_NOCOLLAPSE);
    }
}

TEST_F(GFXBitmapTest, BmpColourTableLayouts)
{
    struct Case
    {
        const char* what;
        BmpSpec spec;
        int entries; // palette entries with flags 1
    };
    // A colour count of 16 gives 16 entries, and entry 16 stays 0. A 124-byte info header is
    // stepped over. Of 300 colours, 256 are read. The offset 14 + 40 + 16 × 4 + 10 = 128 lands
    // after a 10-byte gap. An offset of 20, inside the table, is ignored, and pixels are taken
    // from right after the table.
    const Case cases[] = {
        {"16 colours", {.colorsUsed = 16}, 16},
        {"longer info header", {.infoSize = 124}, 256},
        {"300 colours: 256 read, the rest passed over", {.colorsUsed = 300}, 256},
        {"pixel offset behind the table",
         {.colorsUsed = 16, .pixelOffset = 14 + 40 + 64 + 10, .gap = 10},
         16},
        {"pixel offset inside the table is not used", {.colorsUsed = 16, .pixelOffset = 20}, 16},
    };
    for (const Case& c : cases)
    {
        for (int flags : {0, GFX_BMP_READ_PALETTE})
        {
            std::unique_ptr<GFXBitmap> bmp = readBytes(bmpFile(c.spec), flags);
            ASSERT_NE(bmp, nullptr) << c.what;
            EXPECT_EQ(std::vector<std::uint8_t>(bmp->bits, bmp->bits + bmp->imageSize),
                      pixelRows(5, 3))
                << c.what;
            // Pixels are read with either flag. Without `GFX_BMP_READ_PALETTE`, no palette is
            // kept.
            if (flags == 0)
            {
                EXPECT_EQ(bmp->palette, nullptr);
                continue;
            }
            ASSERT_NE(bmp->palette, nullptr);
            EXPECT_EQ(bmp->palette->palNumEntries, c.entries) << c.what;
            EXPECT_EQ(bmp->palette->palPalEntry[c.entries - 1].peRed, bmpRed(c.entries - 1))
                << c.what;
            if (c.entries < 256)
            {
                EXPECT_EQ(bmp->palette->palPalEntry[c.entries].peRed, 0) << c.what;
            }
        }
    }
}

TEST_F(GFXBitmapTest, BmpReaderRefusesWhatItCannotDraw)
{
    struct Case
    {
        const char* what;
        BmpSpec spec;
    };
    // Only uncompressed 8-bit images with an info header of at least 40 bytes and a nonzero width
    // and height are accepted.
    const Case cases[] = {
        {"run-length compressed", {.compression = 1}},
        {"4 bits per pixel", {.bitCount = 4}},
        {"24 bits per pixel", {.bitCount = 24}},
        {"info header shorter than 40 bytes", {.infoSize = 12}},
        {"width 0", {.width = 0}},
        {"height 0", {.height = 0}},
    };
    for (const Case& c : cases)
    {
        GFXBitmap bmp;
        MemoryStream stream(bmpFile(c.spec));
        EXPECT_FALSE(bmp.read(stream, GFX_BMP_READ_PALETTE)) << c.what;
        EXPECT_EQ(bmp.bits, nullptr);
        EXPECT_EQ(bmp.palette, nullptr);
    }
}

// Header fields whose positions or sizes would not fit 32 bits fail instead of wrapping.
TEST_F(GFXBitmapTest, BmpHeaderFieldsOutOfRangeFail)
{
    struct Case
    {
        const char* what;
        std::size_t offset; // of the 32-bit field in the file
        std::uint32_t value;
    };
    // The offsets follow the standard BMP headers: 10 holds the pixel offset, 14 the info header
    // size, 18 the width, 22 the height, and 46 the colour count. -2^31 has no positive 32-bit
    // counterpart to turn into a row count.
    const Case cases[] = {
        {"colour table of 4 billion entries", 46, 0xFFFFFFFFu},
        {"info header of 4 billion bytes", 14, 0xFFFFFFF0u},
        {"pixel offset past 32-bit positions", 10, 0xFFFFFFF0u},
        {"height of -2^31", 22, 0x80000000u},
        {"width past 32-bit sizes", 18, 0x7FFFFFFFu},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes = bmpFile({.colorsUsed = 16});
        // Stores the value little-endian over the field's four bytes.
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        for (int flags : {0, GFX_BMP_READ_PALETTE})
        {
            GFXBitmap bmp;
            MemoryStream stream(bytes);
            EXPECT_FALSE(bmp.read(stream, flags)) << c.what;
            EXPECT_EQ(bmp.bits, nullptr) << c.what;
        }
    }
}

TEST_F(GFXBitmapTest, BmpWrittenAndReadBackKeepsPixelsAndBitmap)
{
    std::unique_ptr<GFXBitmap> bmp =
        readBytes(bitmapFile(5, 3, GFX_BMP_OWNSBITS, true), GFX_BMP_READ_PALETTE);
    ASSERT_NE(bmp, nullptr);
    const std::vector<std::uint8_t> before(bmp->bits, bmp->bits + bmp->imageSize);
    const std::vector<std::uint8_t> file = written(*bmp, GFX_BMP_WRITE_MSBITMAP);
    // The bits are unchanged after writing, even though the file holds the rows bottom-up.
    EXPECT_EQ(std::vector<std::uint8_t>(bmp->bits, bmp->bits + bmp->imageSize), before);

    // 1078 is the 14-byte file header, the 40-byte info header and the 256 × 4 colour table. The
    // 24 pixel bytes after it are stride 8 × 3 rows.
    ASSERT_EQ(file.size(), 1078u + 24u);
    // Bytes 2 to 5 hold the file size, which must equal the real length.
    const std::uint32_t bfSize = file[2] | (file[3] << 8) | (file[4] << 16) | (file[5] << 24);
    EXPECT_EQ(bfSize, file.size());
    // The colour table is blue, green, red, 0 of every entry.
    EXPECT_EQ(file[54 + 4 * 7], entryBlue(7));
    EXPECT_EQ(file[54 + 4 * 7 + 1], entryGreen(7));
    EXPECT_EQ(file[54 + 4 * 7 + 2], entryRed(7));
    EXPECT_EQ(file[54 + 4 * 7 + 3], 0);
    // Rows bottom-up.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 1078, file.end()), pixelRows(5, 3, true));

    // Reading the BMP back gives the same top-down bits and palette.
    std::unique_ptr<GFXBitmap> back = readBytes(file, GFX_BMP_READ_PALETTE);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(back->bits, back->bits + back->imageSize), before);
    EXPECT_EQ(back->palette->palPalEntry[7].peGreen, entryGreen(7));
}

TEST_F(GFXBitmapTest, BmpNeedsAPalette)
{
    std::unique_ptr<GFXBitmap> bmp = GFXBitmap::create(5, 3, 8);
    MemoryStream out;
    // Without a palette, the BMP write fails before any byte reaches the stream, and it leaves a
    // warning.
    EXPECT_FALSE(bmp->write(out, GFX_BMP_WRITE_MSBITMAP));
    EXPECT_TRUE(out.bytes().empty());
    EXPECT_THAT(logText(),
                HasSubstr("GFXBitmap::writeMSBitmap: Microsoft bitmaps require a palette."));
}

// The parent is allocated to the byte, so under the sanitizer build any read past its last row
// is caught.
TEST_F(GFXBitmapTest, SubBitmapWritesItsOwnRows)
{
    // 8 × 4 gives stride 8, so the parent's buffer is exactly 32 bytes.
    std::unique_ptr<GFXBitmap> parent = GFXBitmap::create(8, 4, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            *parent->getAddress(x, y) = static_cast<std::uint8_t>(10 * y + x);
    // Every palette entry is given the same value, just so the BMP writer has a palette.
    parent->palette = GFXPalette::create(std::vector<std::int32_t>(256, 0x102030).data());
    struct Case
    {
        IntRect r;
        int fileStride;
    };
    // The views are 7 × 2, 3 × 3 and 8 × 4. Each keeps the parent's stride of 8, but the file
    // stride is the width rounded up to 4: 8, 4 and 8. In the second case, reading 8-byte rows
    // from (5, 1) would reach byte 5 + 3 × 8 + 8 = 37, past the 32 allocated.
    const Case cases[] = {
        {IntRect(1, 2, 7, 3), 8}, {IntRect(5, 1, 7, 3), 4}, {IntRect(0, 0, 7, 3), 8}};
    for (const Case& c : cases)
    {
        std::unique_ptr<GFXBitmap> sub = parent->createSubBitmap(&c.r);
        ASSERT_NE(sub, nullptr);
        const int w = sub->width;
        const int h = sub->height;
        std::vector<std::uint8_t> rows;
        // Expected file rows: the view's visible pixels, then zeros out to the file stride.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < c.fileStride; ++x)
                rows.push_back(x < w ? *sub->getAddress(x, y) : 0);

        const std::vector<std::uint8_t> engine = written(*sub, 0);
        EXPECT_EQ(sub->getSaveSize(), h * c.fileStride + 32);
        // 44 bytes come before the rows: 8 for the outer tag and size, 28 for the head chunk, and
        // 8 for the data tag and size.
        ASSERT_EQ(engine.size(), 44u + rows.size());
        EXPECT_EQ(std::vector<std::uint8_t>(engine.begin() + 44, engine.end()), rows);
        std::unique_ptr<GFXBitmap> back = readBytes(engine, 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->stride, c.fileStride);
        EXPECT_EQ(visiblePixels(*back), visiblePixels(*sub));

        sub->palette = GFXPalette::create(std::vector<std::int32_t>(256, 0x102030).data());
        const std::vector<std::uint8_t> ms = written(*sub, GFX_BMP_WRITE_MSBITMAP);
        // The BMP uses the same rounded stride, after its 1078 bytes of headers and table.
        ASSERT_EQ(ms.size(), 1078u + rows.size());
        back = readBytes(ms, 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(visiblePixels(*back), visiblePixels(*sub));
    }
}

// ---- by name ----

TEST_F(GFXBitmapTest, WritingByNameReplacesALongerFile)
{
    // The 64 × 64 file is written first, so the later 5 × 3 file must replace it exactly, with
    // none of the longer tail left.
    std::unique_ptr<GFXBitmap> big = GFXBitmap::create(64, 64, 8);
    fillPattern(*big);
    std::unique_ptr<GFXBitmap> small =
        readBytes(bitmapFile(5, 3, GFX_BMP_OWNSBITS, true), GFX_BMP_READ_PALETTE);
    ASSERT_NE(small, nullptr);
    // An all-zero palette lets the large bitmap be written as a BMP too.
    big->palette = GFXPalette::create(std::vector<std::int32_t>(256, 0).data());
    for (int flags : {0, GFX_BMP_WRITE_MSBITMAP})
    {
        const std::string name = dir.file("pic.bmp");
        ASSERT_TRUE(big->write(name.c_str(), flags));
        ASSERT_TRUE(small->write(name.c_str(), flags));
        EXPECT_EQ(readWholeFile(name), written(*small, flags)) << flags;
        GFXBitmap back;
        // Reading by name accepts both formats that were written.
        ASSERT_TRUE(back.read(name.c_str(), GFX_BMP_READ_PALETTE));
        EXPECT_EQ(visiblePixels(back), fixturePixels(5, 3));
    }
}

TEST_F(GFXBitmapTest, ByNameFailuresAreWarnings)
{
    GFXBitmap bmp;
    // A missing file fails with a warning naming it, and `load` by name returns null.
    EXPECT_FALSE(bmp.read("missing.qbm", 0));
    EXPECT_THAT(
        logText(),
        HasSubstr(
            "GFXBitmap::read: Unable to load bitmap missing.qbm, CreateFile for reading failed."));
    EXPECT_EQ(GFXBitmap::load("missing.qbm", 0), nullptr);

    // The first 40 bytes of a valid engine file make a file that opens but cannot be read whole.
    ASSERT_TRUE(
        ByteBuilder().bytes(prefix(bitmapFile(5, 3, 0, false), 40)).writeTo(dir.file("cut.qbm")));
    EXPECT_FALSE(bmp.read("cut.qbm", 0));
    EXPECT_THAT(logText(), HasSubstr("GFXBitmap::read: Error reading bitmap cut.qbm"));

    std::unique_ptr<GFXBitmap> created = GFXBitmap::create(5, 3, 8);
    // A path into folders that do not exist fails to open, with a warning naming the path.
    EXPECT_FALSE(created->write("no/such/folder/out.qbm", 0));
    EXPECT_THAT(logText(),
                HasSubstr("GFXBitmap::write: failed to open file no/such/folder/out.qbm"));
}

} // namespace
