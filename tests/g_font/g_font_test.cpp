// Bitmap fonts: the engine font file read and written byte for byte, a reader that takes
// hostile files, string metrics, glyph recolouring, and text drawn through a surface's
// function table at a point and in a rectangle.
#include "g_font.h"

#include "bytebuilder.h"
#include "fatals.h"
#include "g_bitmap_files.h"
#include "g_chunk.h"
#include "g_surfac.h"
#include "guardedsurface.h"
#include "memstream.h"
#include "tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

using ::testing::HasSubstr;

// ---- fixtures ----

// The three glyphs of the fixture font: codes, sizes and vertical offsets.
struct GlyphSpec
{
    int code;
    int width;
    int height;
    // Vertical offset of the glyph, stored in the array's "user" chunk. The glyph's top is drawn
    // at y + baseline + yOffset - height, so with the default baseline of 12, B's top is 12 + 2 -
    // 8 = 6 rows below the draw point.
    std::int32_t yOffset;
};
// The widths 5, 6, 7 and heights 10, 8, 9 are all different, so each expected advance and top
// traces back to one glyph. With spacing 1, "ABC" is 5 + 1 + 6 + 1 + 7 = 20 wide, and its tallest
// glyph is A at 10.
const GlyphSpec kGlyphs[] = {{'A', 5, 10, 0}, {'B', 6, 8, 2}, {'C', 7, 9, -1}};
// Same sizes and offsets as kGlyphs, but every code is above 0xFF, so these glyphs can only be
// reached from strings of 16-bit units (GFX_FONT_WIDECHARS in these tests).
const GlyphSpec kWideGlyphs[] = {{0x141, 5, 10, 0}, {0x263, 6, 8, 2}, {0x1000, 7, 9, -1}};

// Pixel (x, y) of glyph g: 0 (background) on every third diagonal, else a value of its own.
std::uint8_t glyphPixel(int g, int x, int y)
{
    // Over the fixture sizes the nonzero values run from 17 to 29 for glyph 0, 32 to 44 for glyph
    // 1 and 48 to 62 for glyph 2. A pixel therefore names its glyph, and it never equals the
    // recolouring colours 3, 5, 7 or 9.
    return (x + y) % 3 == 0 ? 0 : static_cast<std::uint8_t>(16 * (g + 1) + x + y);
}

// Reads a little-endian word, here the size field that follows a four-byte tag. The top byte is
// widened to unsigned before the shift by 24, because the promoted int would overflow for a byte
// of 0x80 or more.
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

std::vector<std::uint8_t> glyphFile(int g, const GlyphSpec& s)
{
    // Rows are padded to a multiple of four bytes. Widths 5, 6 and 7 all give a stride of 8, so A
    // has 8 x 10 = 80 pixel bytes and a size field of 112.
    const int stride = (s.width + 3) & ~3;
    ByteBuilder b;
    b.text("QBMP").u32(static_cast<std::uint32_t>(stride * s.height + 32));
    // The flags as the library writes them: a glyph read owns its pixels.
    b.text("head").i32(20).i32(1).i32(s.width).i32(s.height).i32(8);
    b.i32(GFX_BMP_OWNSBITS | GFX_BMP_TRANSPARENT);
    b.text("data").u32(static_cast<std::uint32_t>(stride * s.height));
    // Padding columns past the glyph width are written as 0. glyphPixels reads only the visible
    // columns, so the padding never takes part in a comparison.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < stride; ++x)
            b.u8(x < s.width ? glyphPixel(g, x, y) : 0);
    return b.data();
}

// The glyph array: "user" with the offsets, "rmap" with the codes, then the glyphs.
std::vector<std::uint8_t> glyphArrayFile(const GlyphSpec (&glyphs)[3])
{
    // The fixed part of the array's size field: 16 for its head chunk, and 12 + 8 for each of the
    // "user" and "rmap" chunks (tag and length, then three words). Each glyph then adds its own
    // file's size field.
    std::uint32_t saveSize = 16 + (12 + 8) + (12 + 8);
    std::vector<std::vector<std::uint8_t>> entries;
    for (int g = 0; g < 3; ++g)
    {
        entries.push_back(glyphFile(g, glyphs[g]));
        saveSize += u32At(entries.back(), 4);
    }
    ByteBuilder b;
    // The last head word is 3, matching the three offsets, codes and glyphs that follow. The empty
    // array in the hostile-file test puts 0 there.
    b.text("QBMA").u32(saveSize).text("head").i32(8).i32(5).i32(3);
    b.text("user").u32(12);
    for (const GlyphSpec& s : glyphs)
        b.i32(s.yOffset);
    // The "rmap" codes map each character to a position in the array. The round-trip test checks
    // that glyphOf for B returns bitmaps[1].
    b.text("rmap").u32(12);
    for (const GlyphSpec& s : glyphs)
        b.i32(s.code);
    for (const std::vector<std::uint8_t>& e : entries)
        b.bytes(e);
    return b.data();
}

// The defaults describe the plain fixture: unit scale, line height 14, baseline 12 and spacing 1.
// The fixed width of 8 shows in the metrics only when GFX_FONT_FIXEDWIDTH is set.
struct FontSpec
{
    std::int32_t flags = GFX_FONT_DEFAULT;
    std::int32_t justification = 0;
    std::int32_t height = 14;
    std::int32_t fixedWidth = 8;
    std::int32_t baseline = 12;
    std::int32_t scaleX = GFX_FONT_UNIT_SCALE;
    std::int32_t scaleY = GFX_FONT_UNIT_SCALE;
    std::int32_t spacing = 1;
    bool palette = false;
    bool wide = false;
};

// An engine font file as the writer lays it out.
std::vector<std::uint8_t> fontFile(const FontSpec& s)
{
    const std::vector<std::uint8_t> glyphs = glyphArrayFile(s.wide ? kWideGlyphs : kGlyphs);
    const std::vector<std::uint8_t> pal = gfxfiles::palFile({});
    // The font's size field: 56 for the head chunk (tag, length and twelve words), plus the size
    // field of the glyph array, plus the palette's when one is present.
    const std::uint32_t saveSize = 56 + u32At(glyphs, 4) + (s.palette ? u32At(pal, 4) : 0);
    ByteBuilder b;
    // This word is 2 with a palette and 1 without, one for each chunk that follows. The
    // hostile-file test uses 0 for a frame with no chunks and 3 for three.
    b.text("QFNT").u32(saveSize).text("head").i32(48).i32(s.palette ? 2 : 1);
    // The head words in order: flags, justification, a reserved word, height, fixed width,
    // foreground 255, background 0, baseline, x scale, y scale, spacing.
    b.i32(s.flags).i32(s.justification).i32(0x5A5A).i32(s.height).i32(s.fixedWidth);
    b.i32(255).i32(0).i32(s.baseline).i32(s.scaleX).i32(s.scaleY).i32(s.spacing);
    if (s.palette)
        b.bytes(pal);
    b.bytes(glyphs);
    return b.data();
}

std::unique_ptr<GFXFont> readFont(const std::vector<std::uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    return GFXFont::create(&stream);
}

std::unique_ptr<GFXFont> fixtureFont(const FontSpec& s = {})
{
    std::unique_ptr<GFXFont> font = readFont(fontFile(s));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_NE(font, nullptr);
    return font;
}

std::vector<std::uint8_t> written(GFXFont& font)
{
    MemoryStream out;
    EXPECT_TRUE(font.write(out));
    return out.bytes();
}

// The visible pixels of every glyph, in array order.
std::vector<std::vector<std::uint8_t>> glyphPixels(const GFXFont& font)
{
    std::vector<std::vector<std::uint8_t>> out;
    for (int i = 0; i < font.glyphs.count; ++i)
    {
        const GFXBitmap& g = *font.glyphs.bitmaps[i];
        out.emplace_back();
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                out.back().push_back(*g.getAddress(x, y));
    }
    return out;
}

// ---- a function table whose glyph slots record their calls ----

struct GlyphDraw
{
    int slot;
    int width; // of the glyph drawn
    IntPoint2 at;
    IntPoint2 size; // slot 9 only
    int flipOrMirror;
    IntPoint2 fontScale; // the font's scale while the glyph was drawn
};

// Globals, because the table entries are plain function pointers with no context argument. The
// fixture clears gDraws, and drawAt and drawIn set gFont before each draw.
std::vector<GlyphDraw> gDraws;
const GFXFont* gFont = nullptr;

// Slot 7: records the call, sets lastRect as the bitmap entries do, and copies the glyph
// opaquely, clipped to the surface.
void copyGlyph(GFXSurface* s, const GFXBitmap* b, const IntPoint2* at, int flip)
{
    // The copy here is opaque, with 0 pixels copied too, unlike the library's entries for
    // transparent glyphs. TextIsDrawnWithTheGlyphPixels expects glyph zeros on the surface, while
    // TextThroughTheInstalledBitmapEntries expects the fill there.
    gDraws.push_back({7, b->width, *at, {0, 0}, flip, gFont ? gFont->scale : IntPoint2(0, 0)});
    // The rectangle is inclusive: A drawn at (10, 4) covers 10, 4 to 14, 13. After a whole string,
    // the tests expect the union of these rectangles.
    s->getLastRect()->set(at->x, at->y, at->x + b->width - 1, at->y + b->height - 1);
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x)
        {
            const int dx = at->x + x;
            const int dy = at->y + y;
            // The clip keeps extreme positions from writing outside the surface, so guardsIntact
            // reports only on the text routines.
            if (dx >= 0 && dy >= 0 && dx < s->getWidth() && dy < s->getHeight())
                *s->getAddress(dx, dy) = *b->getAddress(x, y);
        }
}

// Slot 9: records the call and sets lastRect to the destination.
void scaleGlyph(GFXSurface* s, const GFXBitmap* b, const IntPoint2* at, const IntPoint2* size,
                int mirror)
{
    gDraws.push_back({9, b->width, *at, *size, mirror, gFont ? gFont->scale : IntPoint2(0, 0)});
    // No pixels are written through this slot; only the position and destination size are checked.
    s->getLastRect()->set(at->x, at->y, at->x + size->x - 1, at->y + size->y - 1);
}

GFXFunctionTable makeRecordingTable()
{
    // Value-initialising the table leaves every other slot null, so only these four entries can be
    // used.
    GFXFunctionTable t{};
    t.drawBitmap2d = copyGlyph;
    t.drawBitmap2d_sf = scaleGlyph;
    // The text slots hold the library's own routines, so the layout is real and only the glyph
    // blits are recorded.
    t.drawText_p = GFXDrawText_p;
    t.drawText_r = GFXDrawText_r;
    return t;
}
GFXFunctionTable gRecordingTable = makeRecordingTable();

class GFXFontTest : public ::testing::Test
{
protected:
    GFXFontTest()
    {
        // gDraws outlives each test, so it is emptied before the test body runs.
        gDraws.clear();
        surface.fpTable = &gRecordingTable;
        surface.lock();
    }
    ~GFXFontTest() override
    {
        surface.unlock();
        // Reset so that a later recording never reads the scale of a font that has already been
        // destroyed.
        gFont = nullptr;
    }

    int drawAt(GFXFont& font, int x, int y, const void* text)
    {
        // Set before the call so the recorder captures the scale the font holds during the draw.
        // The scale-to-fit tests use this to see the temporary stretch.
        gFont = &font;
        const IntPoint2 at(x, y);
        // In these tests the result is the rightmost column a drawn glyph covers, or -1 when
        // nothing was drawn.
        return surface.getFunctionTable()->drawText_p(&surface, &font, &at, text);
    }
    int drawIn(GFXFont& font, const IntRect& box, const void* text)
    {
        gFont = &font;
        return surface.getFunctionTable()->drawText_r(&surface, &font, &box, text);
    }

    TempDir dir{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    GuardedSurface surface{40, 20};
};

void expectRect(const IntRect& r, int left, int top, int right, int bottom)
{
    EXPECT_EQ(r.topLeft.x, left);
    EXPECT_EQ(r.topLeft.y, top);
    EXPECT_EQ(r.bottomRight.x, right);
    EXPECT_EQ(r.bottomRight.y, bottom);
}

// ---- the file ----

TEST_F(GFXFontTest, FileRoundTripsByteForByte)
{
    struct Case
    {
        const char* what;
        FontSpec spec;
    };
    // 0x18000 is 1.5 in the 16.16 fixed-point scale the metrics cases use, where 0x10000 is 1.0.
    // Spacing -2 checks that a negative word survives the round trip.
    const Case cases[] = {
        {"plain", {}},
        {"with a palette", {.palette = true}},
        {"16-bit codes, fixed width, justified",
         {.flags = GFX_FONT_DEFAULT | GFX_FONT_FIXEDWIDTH | GFX_FONT_WIDECHARS,
          .justification = GFX_JUST_RIGHT | GFX_JUST_BOTTOM | GFX_JUST_FIT,
          .scaleX = 0x18000,
          .spacing = -2,
          .wide = true}},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t> bytes = fontFile(c.spec);
        std::unique_ptr<GFXFont> font = readFont(bytes);
        ASSERT_NE(font, nullptr) << c.what;
        EXPECT_EQ(font->flags, c.spec.flags) << c.what;
        EXPECT_EQ(font->justification, c.spec.justification) << c.what;
        // The reserved word is not used here, but it must be kept so that the rewritten file
        // matches byte for byte.
        EXPECT_EQ(font->reserved, 0x5A5A) << c.what;
        EXPECT_EQ(font->height, 14) << c.what;
        EXPECT_EQ(font->fixedWidth, 8) << c.what;
        EXPECT_EQ(font->foreground, 255) << c.what;
        EXPECT_EQ(font->background, 0) << c.what;
        EXPECT_EQ(font->baseline, 12) << c.what;
        EXPECT_EQ(font->scale.x, c.spec.scaleX) << c.what;
        EXPECT_EQ(font->scale.y, GFX_FONT_UNIT_SCALE) << c.what;
        EXPECT_EQ(font->spacing, c.spec.spacing) << c.what;
        EXPECT_EQ(font->palette != nullptr, c.spec.palette) << c.what;
        ASSERT_EQ(font->glyphs.count, 3) << c.what;
        const GlyphSpec* specs = c.spec.wide ? kWideGlyphs : kGlyphs;
        for (int g = 0; g < 3; ++g)
        {
            // 99 is not any glyph's offset, so the check below proves that glyphOf wrote the
            // offset.
            std::int32_t yOffset = 99;
            const GFXBitmap* glyph = font->glyphOf(specs[g].code, &yOffset);
            // The lookup returns the array's own bitmap at index g, as mapped through "rmap".
            ASSERT_EQ(glyph, font->glyphs.bitmaps[g].get()) << c.what;
            EXPECT_EQ(yOffset, specs[g].yOffset) << c.what;
            // Pixel (1, 0) is nonzero in every glyph because (1 + 0) % 3 != 0, unlike (0, 0), so
            // this shows the pixel data was read.
            EXPECT_EQ(*glyph->getAddress(1, 0), glyphPixel(g, 1, 0)) << c.what;
        }
        // getSaveSize must reproduce the size field the fixture wrote; otherwise the byte
        // comparison that follows cannot hold.
        EXPECT_EQ(static_cast<std::uint32_t>(font->getSaveSize()), u32At(bytes, 4)) << c.what;
        EXPECT_EQ(written(*font), bytes) << c.what;
    }
}

TEST_F(GFXFontTest, ConstructedFontHasTheDefaultHeader)
{
    GFXFont font;
    EXPECT_EQ(font.flags, GFX_FONT_DEFAULT);
    EXPECT_EQ(font.scale.x, GFX_FONT_UNIT_SCALE);
    EXPECT_EQ(font.scale.y, GFX_FONT_UNIT_SCALE);
    EXPECT_EQ(font.foreground, 255);
    EXPECT_EQ(font.background, 0);
    EXPECT_EQ(font.palette, nullptr);
    EXPECT_EQ(font.glyphs.count, 0);
}

TEST_F(GFXFontTest, ByNameRoundTripKeepsEverything)
{
    std::unique_ptr<GFXFont> font = fixtureFont({.palette = true});
    const std::string path = dir.file("small.qft");
    ASSERT_TRUE(font->write(path.c_str()));
    // Written by name, the file equals the fixture exactly, palette included.
    EXPECT_EQ(readWholeFile(path), fontFile({.palette = true}));
    std::unique_ptr<GFXFont> again = GFXFont::create(path.c_str());
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->palette, nullptr);
    // Entry 9's green comes from the palette file, so this shows the palette is also read back by
    // name.
    EXPECT_EQ(again->palette->palPalEntry[9].peGreen, gfxfiles::entryGreen(9));
    EXPECT_EQ(glyphPixels(*again), glyphPixels(*font));
}

TEST_F(GFXFontTest, ByNameFailuresAreWarnings)
{
    GFXFont font;
    // Both load and create fail on a missing file. The warning goes to the assert log and the test
    // continues.
    EXPECT_FALSE(font.load("missing.qft"));
    EXPECT_EQ(GFXFont::create("missing.qft"), nullptr);
    EXPECT_THAT(TempDir::assertLog(),
                HasSubstr("GFXFont::load: Unable to load font missing.qft, CreateFile for "
                          "reading failed."));

    // A bitmap tag with size 0 opens as a file but fails as a font stream, so the warning names
    // StreamIO instead of CreateFile.
    ASSERT_TRUE(ByteBuilder().text("QBMP").u32(0).writeTo(dir.file("bitmap.qft")));
    EXPECT_FALSE(font.load("bitmap.qft"));
    EXPECT_THAT(TempDir::assertLog(),
                HasSubstr("GFXFont::load: Unable to load font bitmap.qft, StreamIO for reading "
                          "failed."));

    std::unique_ptr<GFXFont> good = fixtureFont();
    EXPECT_FALSE(good->write("no/such/folder.qft"));
    EXPECT_THAT(TempDir::assertLog(),
                HasSubstr("GFXFont::write: Unable to write font no/such/folder.qft, CreateFile "
                          "for writing failed."));
}

TEST_F(GFXFontTest, LaterUnknownChunksArePassedOverAndAPaletteIsReplaced)
{
    const std::vector<std::uint8_t> glyphs = glyphArrayFile(kGlyphs);
    ByteBuilder b;
    // Head word 3 announces three chunks, and the other 44 bytes of the 48-byte head are zero.
    b.text("QFNT").u32(0).text("head").i32(48).i32(3).fill(44, 0);
    // The "note" chunk has an odd length of 3, and the palette starts straight after those bytes.
    // The reader must therefore pass over exactly the declared length.
    b.text("note").u32(3).fill(3, 0x55).bytes(gfxfiles::palFile({})).bytes(glyphs);
    GFXFont font;
    // A palette that is already present, with its own green, shows that reading replaces it rather
    // than keeping it.
    font.palette = std::make_unique<GFXPalette>();
    font.palette->palPalEntry[9].peGreen = 1;
    MemoryStream stream(b.data());
    ASSERT_TRUE(font.read(stream));
    EXPECT_EQ(font.glyphs.count, 3);
    ASSERT_NE(font.palette, nullptr);
    EXPECT_EQ(font.palette->palPalEntry[9].peGreen, gfxfiles::entryGreen(9));
}

// ---- hostile files ----

TEST_F(GFXFontTest, FilesThatAreNotFontsOrHoldNoGlyphsFail)
{
    const std::vector<std::uint8_t> glyphs = glyphArrayFile(kGlyphs);
    // Wraps the given head word and chunk bytes in a font frame. The 44 zero bytes fill the rest
    // of the head.
    auto font = [](std::int32_t headWord, const std::vector<std::uint8_t>& rest)
    {
        ByteBuilder b;
        b.text("QFNT").u32(0).text("head").i32(48).i32(headWord).fill(44, 0).bytes(rest);
        return b.data();
    };
    // A valid array frame whose last head word is 0, so it holds no glyphs.
    const std::vector<std::uint8_t> emptyArray =
        ByteBuilder().text("QBMA").u32(16).text("head").i32(8).i32(0).i32(0).data();
    std::vector<std::uint8_t> cutArray = glyphs;
    // Three bytes short, so the last glyph's pixels cannot be read.
    cutArray.resize(cutArray.size() - 3);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* warning; // null: none from the font reader
    };
    // Only the version case leaves a warning. Every other case fails without adding any GFXFont
    // text to the log.
    const Case cases[] = {
        {"a bitmap file", gfxfiles::bitmapFile(3, 2, 0, false), nullptr},
        {"version 1", font(0x01000001, glyphs),
         "GFXFont::read:  Cannot read newer version of font format"},
        {"no glyph array", font(0, {}), nullptr},
        {"an array of no glyphs", font(1, emptyArray), nullptr},
        {"an array that fails", font(1, cutArray), nullptr},
        {"an array that fails, then chunks", font(2, cutArray), nullptr},
    };
    for (const Case& c : cases)
    {
        // The log only grows, so the text past its earlier length is exactly what this read added.
        const std::string before = TempDir::assertLog();
        GFXFont font;
        MemoryStream stream(c.bytes);
        EXPECT_FALSE(font.read(stream)) << c.what;
        const std::string added = TempDir::assertLog().substr(before.size());
        if (c.warning)
            EXPECT_THAT(added, HasSubstr(std::string("\r\n  ") + c.warning)) << c.what;
        else
            EXPECT_THAT(added, ::testing::Not(HasSubstr("GFXFont"))) << c.what;
    }
    // The same frame with its glyphs reads.
    GFXFont good;
    // The same frame with an intact array reads, so each failure above comes from its chunk bytes
    // or its head word.
    MemoryStream stream(font(1, glyphs));
    EXPECT_TRUE(good.read(stream));
}

TEST_F(GFXFontTest, EveryCutOfEveryFixtureFailsCleanly)
{
    const std::vector<std::vector<std::uint8_t>> fixtures = {
        fontFile({}),
        fontFile({.palette = true}),
        fontFile({.flags = GFX_FONT_WIDECHARS, .wide = true}),
    };
    for (const std::vector<std::uint8_t>& full : fixtures)
    {
        ASSERT_NE(readFont(full), nullptr);
        // Every prefix shorter than the file must fail, including length 0. The whole file is
        // checked to read first, so a failure here is caused by the cut.
        for (std::size_t length = 0; length < full.size(); ++length)
        {
            GFXFont font;
            MemoryStream stream(full, length);
            ASSERT_FALSE(font.read(stream)) << "cut at " << length;
        }
    }
}

// ---- metrics ----

TEST_F(GFXFontTest, StringWidthAndHeight)
{
    // A zero-terminated string of 16-bit codes: 0x141 (5 wide) and 0x1000 (7 wide). With spacing 1
    // it measures 5 + 1 + 7 = 13.
    const std::uint16_t wideText[] = {0x141, 0x1000, 0};
    struct Case
    {
        const char* what;
        FontSpec spec;
        const void* text;
        int width;
        int height;
    };
    // Width is each glyph plus its spacing, less one spacing, then scaled: (5+1 + 6+1 + 7+1) - 1 =
    // 20, times 2.0 gives 40, and "CB" gives 14 x 1.5 = 21. An empty string gives 0 - 1 = -1, and
    // -1 x 1.5 = -1.5 becomes -2, rounding down. Height is the tallest glyph in the string,
    // scaled: 9 x 1.5 = 13.5 gives 13.
    const Case cases[] = {
        {"5 + 6 + 7 with spacing 1", {}, "ABC", 20, 10},
        {"one glyph", {}, "B", 6, 8},
        {"fixed width 8", {.flags = GFX_FONT_FIXEDWIDTH}, "ABC", 26, 10},
        {"scale 2.0", {.scaleX = 0x20000, .scaleY = 0x20000}, "ABC", 40, 20},
        {"scale 1.5 rounds down", {.scaleX = 0x18000, .scaleY = 0x18000}, "CB", 21, 13},
        {"empty string", {}, "", -1, 0},
        {"empty string at scale 1.5, shifted down", {.scaleX = 0x18000}, "", -2, 0},
        {"16-bit codes", {.flags = GFX_FONT_WIDECHARS, .wide = true}, wideText, 13, 10},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<GFXFont> font = fixtureFont(c.spec);
        EXPECT_EQ(font->getStringWidth(c.text), c.width) << c.what;
        EXPECT_EQ(font->getStringHeight(c.text), c.height) << c.what;
    }
}

TEST_F(GFXFontTest, MissingAndEmptyGlyphsAreSkipped)
{
    std::unique_ptr<GFXFont> font = fixtureFont();
    {
        RetryFatals fatals;
        // 'Z' (code 90) has no glyph, so it adds neither width nor spacing: 5 + 1 + 7 = 13. Each
        // failed lookup raises a fatal that RetryFatals collects.
        EXPECT_EQ(font->getStringWidth("AZC"), 13);
        // Drawn at 10, A covers 10 to 14 and C starts at 16, so the last column is 16 + 7 - 1 =
        // 22.
        EXPECT_EQ(drawAt(*font, 10, 0, "AZC"), 22);
        EXPECT_THAT(
            fatals.texts(),
            ::testing::Each("GFXBitmapArray::getRealIndex: Requested index (90) does not exist in "
                            "array"));
        // One fatal comes from measuring the string and one from drawing it.
        EXPECT_EQ(fatals.texts().size(), 2u);
    }
    ASSERT_EQ(gDraws.size(), 2u);
    EXPECT_EQ(gDraws[1].at.x, 16); // C follows A as if Z were not there
    // In a box the string is measured only when the justification needs its width.
    for (const std::int32_t justification : {0, GFX_JUST_RIGHT})
    {
        RetryFatals fatals;
        font->justification = justification;
        (void)drawIn(*font, IntRect(0, 0, 99, 9), "AZC");
        // With justification 0 only the draw looks Z up. Right alignment measures the string
        // first, which adds a second lookup.
        EXPECT_EQ(fatals.texts().size(), justification == 0 ? 1u : 2u);
    }
    font->justification = 0;

    // An empty slot in the array is also skipped: "ABC" measures 5 + 1 + 7 = 13, and B alone has
    // height 0.
    font->glyphs.bitmaps[1].reset();
    EXPECT_EQ(font->getStringWidth("ABC"), 13);
    EXPECT_EQ(font->getStringHeight("B"), 0);

    // Without user data every glyph sits on the baseline.
    font->glyphs.userData.reset();
    gDraws.clear();
    (void)drawAt(*font, 0, 0, "C");
    ASSERT_EQ(gDraws.size(), 1u);
    // With no offsets, C's top is 0 + 12 - 9 = 3, the baseline less the glyph height.
    EXPECT_EQ(gDraws[0].at.y, 12 - 9);
}

// ---- drawing at a point ----

TEST_F(GFXFontTest, TextIsDrawnWithTheGlyphPixels)
{
    std::unique_ptr<GFXFont> font = fixtureFont();
    // 29 is C's right edge: 23 + 7 - 1.
    EXPECT_EQ(drawAt(*font, 10, 2, "ABC"), 29);
    // The union of the glyph rectangles; bottom 15 comes from B, 8 + 8 - 1.
    expectRect(*surface.getLastRect(), 10, 4, 29, 15);
    // Glyph tops: 2 + baseline 12 + yOffset - height.
    const int left[] = {10, 16, 23};
    // A is drawn at 10, B at 10 + 5 + 1 = 16 and C at 16 + 6 + 1 = 23.
    const int top[] = {4, 8, 4};
    for (int y = 0; y < surface.getHeight(); ++y)
        for (int x = 0; x < surface.getWidth(); ++x)
        {
            // Pixels outside the glyphs keep the surface background. Inside, glyph zeros are
            // copied too, because the recording blit is opaque.
            std::uint8_t expected = GuardedSurface::kBackground;
            for (int g = 0; g < 3; ++g)
            {
                const int gx = x - left[g];
                const int gy = y - top[g];
                if (gx >= 0 && gy >= 0 && gx < kGlyphs[g].width && gy < kGlyphs[g].height)
                    expected = glyphPixel(g, gx, gy);
            }
            ASSERT_EQ(surface.at(x, y), expected) << x << ", " << y;
        }
    EXPECT_TRUE(surface.guardsIntact());
}

TEST_F(GFXFontTest, GlyphPlacementAtAPoint)
{
    struct Draw
    {
        int slot;
        int x, y;
        int w = 0, h = 0; // slot 9 only
    };
    struct Case
    {
        const char* what;
        FontSpec spec;
        IntPoint2 at;
        const char* text;
        std::vector<Draw> draws;
        // In the fixed-width case, 28 + 7 - 1 = 34 ends at C's own width, not at the advance of 8.
        // For glyphs that scale to nothing the result is -1, as for an empty string.
        int result;
    };
    // At 2.0 the glyphs go through slot 9 at twice their size. The offsets scale, (12 + 0 - 10) x
    // 2 = 4, but the spacing does not: B is at 10 + 10 + 1 = 21, C at 21 + 12 + 1 = 34, and the
    // result is 34 + 14 - 1 = 47. At 0x100, 5 x 0x100 / 0x10000 truncates to 0 width.
    const Case cases[] = {
        {"scale 1.0", {}, {10, 0}, "ABC", {{7, 10, 2}, {7, 16, 6}, {7, 23, 2}}, 29},
        {"baseline: 10 high, yOffset 0, baseline 12, at 100",
         {},
         {10, 100},
         "A",
         {{7, 10, 102}},
         14},
        {"fixed width 8",
         {.flags = GFX_FONT_FIXEDWIDTH},
         {10, 0},
         "ABC",
         {{7, 10, 2}, {7, 19, 6}, {7, 28, 2}},
         34},
        {"scale 2.0",
         {.scaleX = 0x20000, .scaleY = 0x20000},
         {10, 0},
         "ABC",
         {{9, 10, 4, 10, 20}, {9, 21, 12, 12, 16}, {9, 34, 4, 14, 18}},
         47},
        {"fixed width at scale 2.0: the advance is scaled, the spacing not",
         {.flags = GFX_FONT_FIXEDWIDTH, .scaleX = 0x20000},
         {0, 0},
         "AB",
         {{9, 0, 2, 10, 10}, {9, 17, 6, 12, 8}},
         28},
        // (5 + 0 - 10) x 1.5 = -7.5 goes to -7, toward zero.
        {"scaled offsets truncate toward zero",
         {.baseline = 5, .scaleY = 0x18000},
         {0, 20},
         "A",
         {{9, 0, 13, 5, 15}},
         4},
        {"a glyph that scales to nothing is not drawn but advances",
         {.scaleX = 0x100},
         {3, 0},
         "AB",
         {},
         -1},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<GFXFont> font = fixtureFont(c.spec);
        gDraws.clear();
        EXPECT_EQ(drawAt(*font, c.at.x, c.at.y, c.text), c.result) << c.what;
        ASSERT_EQ(gDraws.size(), c.draws.size()) << c.what;
        for (std::size_t i = 0; i < gDraws.size(); ++i)
        {
            const GlyphDraw& d = gDraws[i];
            EXPECT_EQ(d.slot, c.draws[i].slot) << c.what << ", glyph " << i;
            EXPECT_EQ(d.at.x, c.draws[i].x) << c.what << ", glyph " << i;
            EXPECT_EQ(d.at.y, c.draws[i].y) << c.what << ", glyph " << i;
            // No text call asks for a flip or mirror.
            EXPECT_EQ(d.flipOrMirror, 0) << c.what;
            if (d.slot == 9)
            {
                EXPECT_EQ(d.size.x, c.draws[i].w) << c.what << ", glyph " << i;
                EXPECT_EQ(d.size.y, c.draws[i].h) << c.what << ", glyph " << i;
            }
        }
    }
}

TEST_F(GFXFontTest, EmptyStringDrawsNothing)
{
    std::unique_ptr<GFXFont> font = fixtureFont();
    // A rectangle that is not empty, so the reset becomes visible.
    surface.getLastRect()->set(1, 2, 3, 4);
    EXPECT_EQ(drawAt(*font, 5, 5, ""), -1);
    EXPECT_TRUE(gDraws.empty());
    // With nothing drawn, lastRect is set to the empty form 9999, 9999 to -1, -1 rather than left
    // at the earlier rectangle.
    expectRect(*surface.getLastRect(), 9999, 9999, -1, -1);
    EXPECT_TRUE(surface.pixelsUntouched());
}

// ---- drawing in a rectangle ----

TEST_F(GFXFontTest, JustificationInABox)
{
    struct Case
    {
        const char* what;
        FontSpec spec;
        IntRect box;
        int x, y; // where the first glyph, A, is drawn (its top is 2 below the line's)
    };
    // The wide box has 10 rows, fewer than the line height of 14; the tall box has 30.
    const IntRect wide(0, 0, 99, 9);
    const IntRect tall(0, 0, 99, 29);
    // Right-aligned: 99 + 1 - 20 = 80. The vertical cases place the line's top, and A appears 2
    // rows below it (12 + 0 - 10).
    const Case cases[] = {
        {"left and top", {}, wide, 0, 2},
        {"right-aligned", {.justification = GFX_JUST_RIGHT}, wide, 80, 2},
        {"centred", {.justification = GFX_JUST_HCENTER}, wide, 39, 2},
        {"other horizontal values align left", {.justification = 3}, wide, 0, 2},
        {"centred vertically: (29 - 14) / 2", {.justification = GFX_JUST_VCENTER}, tall, 0, 9},
        // (9 - 14) / 2 = -2.5 goes to -2, toward zero.
        {"centred vertically in a low box", {.justification = GFX_JUST_VCENTER}, wide, 0, 0},
        {"bottom: 29 - 14 + 1", {.justification = GFX_JUST_BOTTOM}, tall, 0, 18},
        {"other vertical values align to the top", {.justification = 0x18}, tall, 0, 2},
        // 99 + ((1 - 20) x 2) = 61; 29 + ((1 - 14) x 2) = 3, and the glyph 4 below.
        {"right and bottom at scale 2.0",
         {.justification = GFX_JUST_RIGHT | GFX_JUST_BOTTOM, .scaleX = 0x20000, .scaleY = 0x20000},
         tall,
         61,
         7},
        // 0 + (99 + (1 - 20) x 2 - 0) / 2 = 30; 0 + (29 + (1 - 14) x 2 - 0) / 2 = 1.
        {"centred both ways at scale 2.0",
         {.justification = GFX_JUST_HCENTER | GFX_JUST_VCENTER,
          .scaleX = 0x20000,
          .scaleY = 0x20000},
         tall,
         30,
         5},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<GFXFont> font = fixtureFont(c.spec);
        gDraws.clear();
        (void)drawIn(*font, c.box, "ABC");
        ASSERT_EQ(gDraws.size(), 3u) << c.what;
        EXPECT_EQ(gDraws[0].at.x, c.x) << c.what;
        EXPECT_EQ(gDraws[0].at.y, c.y) << c.what;
    }
}

TEST_F(GFXFontTest, ScaleToFitStretchesOnlyDuringTheDraw)
{
    std::unique_ptr<GFXFont> font = fixtureFont({.justification = GFX_JUST_FIT});
    // 100 wide for a 20-pixel string: 5.0; 28 high for a line of 14: 2.0.
    // The spacing is not scaled: 25 + 1 + 30 + 1 + 35 ends at 91.
    EXPECT_EQ(drawIn(*font, IntRect(0, 0, 99, 27), "ABC"), 91);
    ASSERT_EQ(gDraws.size(), 3u);
    // 0x50000 is 5.0, captured while the glyph was drawn.
    EXPECT_EQ(gDraws[0].fontScale.x, 0x50000);
    EXPECT_EQ(gDraws[0].fontScale.y, 0x20000);
    // (12 - 10) x 2 = 4 rows down. The size is 5 x 5 = 25 wide and 10 x 2 = 20 high.
    EXPECT_EQ(gDraws[0].at.y, 4);
    EXPECT_EQ(gDraws[0].size.x, 25);
    EXPECT_EQ(gDraws[0].size.y, 20);
    // 25 + 1: the spacing stays 1 at any scale.
    EXPECT_EQ(gDraws[1].at.x, 26);
    // The fitted scale is undone once the draw returns.
    EXPECT_EQ(font->scale.x, GFX_FONT_UNIT_SCALE);
    EXPECT_EQ(font->scale.y, GFX_FONT_UNIT_SCALE);
}

TEST_F(GFXFontTest, ScaleToFitKeepsTheScaleOfAnAxisWithNothingToFit)
{
    // An empty string has no width to divide by, a font of line height 0 no height.
    std::unique_ptr<GFXFont> font = fixtureFont({.justification = GFX_JUST_FIT, .height = 0});
    // Nothing to draw, so the result is -1 and no blit is made.
    EXPECT_EQ(drawIn(*font, IntRect(0, 0, 99, 27), ""), -1);
    EXPECT_TRUE(gDraws.empty());
    EXPECT_EQ(drawIn(*font, IntRect(0, 0, 99, 27), "ABC"), 91);
    ASSERT_EQ(gDraws.size(), 3u);
    // Width 20 still fits to 5.0, while y, with line height 0, keeps the unit scale, so A keeps
    // its height of 10.
    EXPECT_EQ(gDraws[0].fontScale.x, 0x50000);
    EXPECT_EQ(gDraws[0].fontScale.y, GFX_FONT_UNIT_SCALE);
    EXPECT_EQ(gDraws[0].size.y, 10);
    EXPECT_EQ(font->scale.x, GFX_FONT_UNIT_SCALE);

    // A box turned inside out fits to a negative scale, and glyphs of negative size are not
    // drawn.
    gDraws.clear();
    font->height = 14;
    EXPECT_EQ(drawIn(*font, IntRect(99, 27, 0, 0), "ABC"), -1);
    EXPECT_TRUE(gDraws.empty());
}

TEST_F(GFXFontTest, HostileHeaderValuesStayInRange)
{
    constexpr std::int32_t maxI = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t minI = std::numeric_limits<std::int32_t>::min();
    // Extremes in the head words the layout computes with: baseline, fixed width, spacing, both
    // scales and the line height, alone and combined with justification.
    const FontSpec specs[] = {
        {.baseline = maxI},
        {.baseline = minI},
        {.flags = GFX_FONT_FIXEDWIDTH, .fixedWidth = maxI, .spacing = maxI},
        {.flags = GFX_FONT_FIXEDWIDTH, .fixedWidth = minI, .spacing = minI},
        {.scaleX = maxI, .scaleY = maxI},
        {.scaleX = minI, .scaleY = minI},
        {.baseline = minI, .scaleX = maxI, .scaleY = minI, .spacing = maxI},
        {.justification = GFX_JUST_FIT | GFX_JUST_HCENTER | GFX_JUST_VCENTER,
         .height = 1,
         .spacing = minI},
        {.justification = GFX_JUST_RIGHT | GFX_JUST_BOTTOM, .height = minI, .scaleY = 3},
    };
    for (const FontSpec& spec : specs)
    {
        std::unique_ptr<GFXFont> font = fixtureFont(spec);
        (void)font->getStringWidth("ABCABC");
        (void)font->getStringHeight("ABC");
        (void)drawAt(*font, maxI, minI, "ABCABC");
        (void)drawIn(*font, IntRect(minI, minI, maxI, maxI), "ABCABC");
        (void)drawIn(*font, IntRect(0, 0, 39, 19), "ABCABC");
        // Each recorded position and size must stay within 2^30, well inside the 32-bit range the
        // extreme values above come from.
        for (const GlyphDraw& d : gDraws)
        {
            EXPECT_LE(std::abs(std::int64_t{d.at.x}), std::int64_t{1} << 30);
            EXPECT_LE(std::abs(std::int64_t{d.at.y}), std::int64_t{1} << 30);
            EXPECT_LE(std::int64_t{d.size.x}, std::int64_t{1} << 30);
            EXPECT_LE(std::int64_t{d.size.y}, std::int64_t{1} << 30);
        }
        // The clipped recording blit must have left the guards around the surface untouched.
        EXPECT_TRUE(surface.guardsIntact());
        gDraws.clear();
    }
}

TEST_F(GFXFontTest, TextThroughTheInstalledBitmapEntries)
{
    constexpr std::uint8_t kFill = 0x33; // shows where the transparent glyphs leave pixels
    struct Case
    {
        const char* what;
        std::int32_t scale;
        IntPoint2 at;
        int factor;  // glyph pixels per destination pixel, each way
        int left[3]; // where each glyph lands
        int top[3];
        int result; // -1: not checked (clipped)
    };
    // At 2.0, B starts at 0 + 10 + 1 = 11 and C at 11 + 12 + 1 = 24, with tops (12 + 0 - 10) x 2 =
    // 4 and (12 + 2 - 8) x 2 = 12; the result is 24 + 14 - 1 = 37. The clipped cases put glyph
    // tops at -6 + 2 = -4 and C at x 44, past the 48-wide surface.
    const Case cases[] = {
        {"scale 1.0", GFX_FONT_UNIT_SCALE, {10, 2}, 1, {10, 16, 23}, {4, 8, 4}, 29},
        {"scale 2.0", 0x20000, {0, 0}, 2, {0, 11, 24}, {4, 12, 4}, 37},
        {"clipped at the top left", GFX_FONT_UNIT_SCALE, {-3, -6}, 1, {-3, 3, 10}, {-4, 0, -4}, -1},
        {"clipped at the bottom right", 0x20000, {20, 26}, 2, {20, 31, 44}, {30, 38, 30}, -1},
    };
    for (const Case& c : cases)
    {
        GuardedSurface target(48, 40);
        // The library's own table instead of the recorder, so the glyphs' transparent flag decides
        // which pixels land.
        target.fpTable = &gfxFunctionTable;
        target.lock();
        GFXClear(&target, kFill);
        std::unique_ptr<GFXFont> font = fixtureFont({.scaleX = c.scale, .scaleY = c.scale});
        const int result = target.getFunctionTable()->drawText_p(&target, font.get(), &c.at, "ABC");
        if (c.result >= 0)
        {
            EXPECT_EQ(result, c.result) << c.what;
        }
        for (int y = 0; y < target.getHeight(); ++y)
            for (int x = 0; x < target.getWidth(); ++x)
            {
                std::uint8_t expected = kFill;
                for (int g = 0; g < 3; ++g)
                {
                    const int gx = x - c.left[g];
                    const int gy = y - c.top[g];
                    if (gx >= 0 && gy >= 0 && gx < kGlyphs[g].width * c.factor &&
                        gy < kGlyphs[g].height * c.factor)
                    {
                        // Each glyph pixel covers a factor x factor block, and zeros leave the
                        // fill showing.
                        const std::uint8_t p = glyphPixel(g, gx / c.factor, gy / c.factor);
                        if (p != 0)
                            expected = p;
                    }
                }
                ASSERT_EQ(target.at(x, y), expected) << c.what << ": " << x << ", " << y;
            }
        EXPECT_TRUE(target.guardsIntact()) << c.what;
        target.unlock();
    }
}

TEST_F(GFXFontTest, BothTablesDrawTextInSlots26And27)
{
    // Both library tables route text to the same two routines.
    for (const GFXFunctionTable* table : {&gfxFunctionTable, &gfxFunctionTable_ec})
    {
        EXPECT_EQ(table->drawText_p, &GFXDrawText_p);
        EXPECT_EQ(table->drawText_r, &GFXDrawText_r);
    }
}

// ---- colours ----

TEST_F(GFXFontTest, RecolouringRewritesTheGlyphsOfARecolourableFont)
{
    std::unique_ptr<GFXFont> font = fixtureFont({.flags = GFX_FONT_RECOLORABLE});
    const std::vector<std::vector<std::uint8_t>> original = glyphPixels(*font);
    // Each rule is applied to the pixels as first read, so a rule has to account for every
    // recolouring made so far.
    auto expectEach = [&](auto rule, const char* what)
    {
        const std::vector<std::vector<std::uint8_t>> now = glyphPixels(*font);
        for (std::size_t g = 0; g < now.size(); ++g)
            for (std::size_t i = 0; i < now[g].size(); ++i)
                ASSERT_EQ(now[g][i], rule(original[g][i])) << what << ", glyph " << g;
    };

    font->setBackgroundColor(7);
    EXPECT_EQ(font->background, 7);
    // Zeros become 7, and all other pixels keep their values.
    expectEach([](std::uint8_t p) { return p == 0 ? 7 : p; }, "background 7");
    font->setBackgroundColor(9);
    // Against the original, zeros become 9, so the second call rewrote the pixels holding the
    // current background 7. Glyph values of 17 and up never equal 7 or 9.
    expectEach([](std::uint8_t p) { return p == 0 ? 9 : p; }, "background 9");

    // The foreground rule takes every pixel that is not 0, the background's too.
    font->setForegroundColor(5);
    EXPECT_EQ(font->foreground, 5);
    expectEach([](std::uint8_t) { return 5; }, "foreground after a background");

    std::unique_ptr<GFXFont> fresh = fixtureFont({.flags = GFX_FONT_RECOLORABLE});
    // On a fresh font, zeros stay 0 and every other pixel becomes 3.
    fresh->setForegroundColor(3);
    for (const std::vector<std::uint8_t>& g : glyphPixels(*fresh))
        for (std::uint8_t p : g)
            ASSERT_TRUE(p == 0 || p == 3);
}

TEST_F(GFXFontTest, AFontThatIsNotRecolourableKeepsItsColours)
{
    std::unique_ptr<GFXFont> font = fixtureFont();
    const std::vector<std::vector<std::uint8_t>> original = glyphPixels(*font);
    font->setForegroundColor(5);
    font->setBackgroundColor(7);
    // Without GFX_FONT_RECOLORABLE, neither the glyphs nor the stored colours change.
    EXPECT_EQ(glyphPixels(*font), original);
    EXPECT_EQ(font->foreground, 255);
    EXPECT_EQ(font->background, 0);
}

TEST_F(GFXFontTest, RemapColorsMapsEveryPixelAndResetsTheBackground)
{
    std::unique_ptr<GFXFont> font = fixtureFont();
    // A background of 4 set beforehand shows that remapColors resets it to 0.
    font->background = 4;
    const std::vector<std::vector<std::uint8_t>> original = glyphPixels(*font);
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(255 - i);
    font->remapColors(table);
    EXPECT_EQ(font->background, 0);
    const std::vector<std::vector<std::uint8_t>> now = glyphPixels(*font);
    for (std::size_t g = 0; g < now.size(); ++g)
        for (std::size_t i = 0; i < now[g].size(); ++i)
            ASSERT_EQ(now[g][i], 255 - original[g][i]);
}

} // namespace
