// Palettes: the engine palette file with its shade map and translucency tables, RIFF
// palettes, the colour, shade and translucency lookups, and readers that take hostile files.
#include "g_pal.h"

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

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace gfxfiles;
using ::testing::HasSubstr;

// Fixture for the palette tests. Each test runs in a fresh temporary directory that also holds the
// assertion log, so relative names such as "cut.qpl" resolve there and logText sees only what that
// test wrote.
class GFXPaletteTest : public ::testing::Test
{
protected:
    // Returns the assertion log written so far; tests search it with HasSubstr for the warning a
    // failed read or write left.
    static std::string logText() { return TempDir::assertLog(); }

    TempDir dir{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
};

// Shade map only. The round-trip case expects a "qspl" chunk of 32770 bytes: two shift bytes plus
// 256 << (5 + 2) = 32768 map bytes.
const PalSpec SHADED{.shade = true, .shadeShift = 5, .hazeShift = 2};
// Translucency only: 32 source rows from colour 16, four levels. The file holds transLevels - 2
// tables of transCount * 256 bytes, so 2 * 8192 = 16384 bytes, plus 3 header bytes, give the
// 16387-byte "qtpl" chunk.
const PalSpec TRANSLUCENT{.trans = true, .transFirst = 16, .transCount = 32, .transLevels = 4};
// Both tables at their smallest useful sizes: a 512-byte shade map (256 << 1) in a 514-byte chunk,
// and one 2 * 256 translucency table in a 515-byte chunk.
const PalSpec BOTH{.shade = true,
                   .shadeShift = 1,
                   .hazeShift = 0,
                   .trans = true,
                   .transFirst = 0,
                   .transCount = 2,
                   .transLevels = 3};

// Loads a palette from memory through the static loader. Tests treat a null result as a rejected
// file.
std::unique_ptr<GFXPalette> readBytes(const std::vector<std::uint8_t>& bytes, int flags = 0)
{
    MemoryStream stream(bytes);
    return GFXPalette::load(&stream, flags);
}

// Serialises into memory and expects the write to succeed. Flags 0 gives the engine format and
// GFX_PAL_WRITE_MSPAL the RIFF format.
std::vector<std::uint8_t> written(GFXPalette& pal, int flags)
{
    MemoryStream out;
    EXPECT_TRUE(pal.write(out, flags));
    return out.bytes();
}

// Reads a little-endian 32-bit field. The top byte is widened to uint32 before the shift by 24 so
// a byte of 0x80 or more does not overflow int.
std::uint32_t fieldAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// Checks the state a palette must have after a failed read or with no tables: no table pointers
// and every shift, level and count zero.
void expectNoTables(const GFXPalette& pal, const char* what)
{
    EXPECT_EQ(pal.shadeMap, nullptr) << what;
    EXPECT_EQ(pal.transTable, nullptr) << what;
    EXPECT_EQ(pal.shadeShift, 0) << what;
    EXPECT_EQ(pal.hazeShift, 0) << what;
    EXPECT_EQ(pal.hazeLevel, 0) << what;
    EXPECT_EQ(pal.transLevels, 0) << what;
    EXPECT_EQ(pal.transCount, 0) << what;
    // 1048 is the outer size field of a file with only "head" and "data". That file is 28 header
    // bytes plus 1024 entry bytes, 1052 in all, less the leading tag and size.
    EXPECT_EQ(pal.getSaveSize(), 1048) << what;
}

// ---- layout and entries ----

TEST_F(GFXPaletteTest, BeginsWithALogicalPalette)
{
    // The object must start with a LOGPALETTE: version at offset 0, count at 2, entries at 4. That
    // layout lets getLogPalette return the object's own address.
    GFXPalette pal;
    const auto* base = reinterpret_cast<const std::uint8_t*>(&pal);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&pal.palVersion), base);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&pal.palNumEntries), base + 2);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&pal.palPalEntry[0]), base + 4);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(pal.getLogPalette()), base);
    EXPECT_EQ(pal.palVersion, 0x300);
    EXPECT_EQ(pal.palNumEntries, 256);
    EXPECT_EQ(pal.palPalEntry[255].peRed, 0);
    EXPECT_EQ(pal.currentTransLevel, 0);
    expectNoTables(pal, "new palette");
}

TEST_F(GFXPaletteTest, EntriesFromPackedColoursAndOutAsQuads)
{
    // Each packed value has red in bits 16-23, green in 8-15 and blue in 0-7, and junk 0xAA in the
    // top byte. At i = 40 that gives red 40, green 215, blue 20.
    std::vector<std::int32_t> rgb(256);
    for (int i = 0; i < 256; ++i)
        rgb[i] = static_cast<std::int32_t>(0xAA000000u | (i << 16) | ((255 - i) << 8) | (i / 2));
    std::unique_ptr<GFXPalette> pal = GFXPalette::create(rgb.data());
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->palPalEntry[40].peRed, 40);
    EXPECT_EQ(pal->palPalEntry[40].peGreen, 215);
    EXPECT_EQ(pal->palPalEntry[40].peBlue, 20);
    // The top byte is not carried over. Every entry built from packed colours gets PC_NOCOLLAPSE.
    EXPECT_EQ(pal->palPalEntry[40].peFlags, PC_NOCOLLAPSE);
    RGBQUAD quads[256];
    pal->getRGBQuads(quads);
    EXPECT_EQ(quads[40].rgbRed, 40);
    EXPECT_EQ(quads[40].rgbGreen, 215);
    EXPECT_EQ(quads[40].rgbBlue, 20);
    // The quads take the entries' colours but always have a zero reserved byte.
    EXPECT_EQ(quads[40].rgbReserved, 0);

    // Built from PALETTEENTRYs, the entries keep the flags they were given.
    PALETTEENTRY entries[256] = {};
    entries[3] = {1, 2, 3, PC_RESERVED};
    pal = GFXPalette::create(entries);
    EXPECT_EQ(pal->palPalEntry[3].peBlue, 3);
    EXPECT_EQ(pal->palPalEntry[3].peFlags, PC_RESERVED);
}

TEST_F(GFXPaletteTest, SetAndGetEntriesCopyTheEntriesInUse)
{
    GFXPalette pal;
    // With palNumEntries at 16, both setEntries and getEntries copy only entries 0-15. Entry 16
    // stays zero on the way in, and entry 20's 99 never reaches the output.
    pal.palNumEntries = 16;
    PALETTEENTRY in[256];
    for (int i = 0; i < 256; ++i)
        in[i] = {static_cast<BYTE>(i), 1, 2, PC_EXPLICIT};
    pal.setEntries(in);
    EXPECT_EQ(pal.palPalEntry[15].peRed, 15);
    EXPECT_EQ(pal.palPalEntry[16].peRed, 0);
    PALETTEENTRY out[256] = {};
    pal.palPalEntry[20].peRed = 99;
    pal.getEntries(out);
    EXPECT_EQ(out[15].peFlags, PC_EXPLICIT);
    EXPECT_EQ(out[20].peRed, 0);
}

// ---- lookups ----

TEST_F(GFXPaletteTest, NearestColourComesFromTheFreeEntries)
{
    GFXPalette pal;
    for (int i = 0; i < 256; ++i)
        pal.palPalEntry[i] = {200, 200, 200, 0};
    pal.palPalEntry[5] = {10, 20, 30, 0};   // exact, but a static colour
    pal.palPalEntry[250] = {10, 20, 30, 0}; // exact, but a static colour
    pal.palPalEntry[245] = {10, 20, 30, 0}; // exact, but past the free range
    pal.palPalEntry[100] = {12, 20, 30, 0}; // distance 4
    pal.palPalEntry[60] = {10, 22, 30, 0};  // distance 4 too, and lower
    pal.palPalEntry[80] = {11, 21, 31, 0};  // distance 3: nearest
    // The colour is packed with red in the low byte. Distance is the sum of squared differences:
    // {12,20,30} is 2² = 4 away and {11,21,31} is 1+1+1 = 3. Only indices 10 through 244 are
    // searched, so the exact entries at 5, 245 and 250 are passed over.
    const std::int32_t colour = 10 | (20 << 8) | (30 << 16);
    EXPECT_EQ(pal.getNearestColor(colour), 80);
    pal.palPalEntry[80] = {200, 200, 200, 0};
    // With 80 gone, entries 60 and 100 tie at distance 4, and the lower index wins.
    EXPECT_EQ(pal.getNearestColor(colour), 60);
    for (int i = 0; i < 256; ++i)
        pal.palPalEntry[i] = {0, 0, 0, 0};
    // When every entry is equally far the first searched index, 10, is returned.
    EXPECT_EQ(pal.getNearestColor(0xFFFFFF), 10); // all equally far: the first
}

TEST_F(GFXPaletteTest, ShadeMapRowsFollowIntensityAndHaze)
{
    std::unique_ptr<GFXPalette> pal =
        readBytes(palFile({.shade = true, .shadeShift = 4, .hazeShift = 2}));
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->getShadeMax(), 15);
    EXPECT_EQ(pal->getHazeMax(), 3);
    // Full intensity 0x10000 maps to the last row, 15, and half intensity 0x8000 to row 7.
    EXPECT_EQ(pal->getShadeMap(0x10000), pal->shadeMap + 15 * 256);
    EXPECT_EQ(pal->getShadeMap(0), pal->shadeMap);
    EXPECT_EQ(pal->getShadeMap(0x8000), pal->shadeMap + 7 * 256);
    pal->hazeLevel = 2;
    // Each haze level lies 1 << (8 + shadeShift) = 4096 bytes further on, so haze 2 starts at 2 <<
    // 12.
    EXPECT_EQ(pal->getShadeMap(0x10000), pal->shadeMap + (2 << 12) + 15 * 256);
    EXPECT_EQ(pal->shadeMap[(2 << 12) + 15 * 256 + 7], shadeByte((2 << 12) + 15 * 256 + 7));
}

TEST_F(GFXPaletteTest, ShadeMapWithoutMapIsFatal)
{
    GFXPalette pal;
    // fatalText captures the fatal message. Under BoxRecorder answering Retry, the same call
    // returns null instead.
    EXPECT_EQ(fatalText([&] { (void)pal.getShadeMap(0); }),
              "GFXPalette::getShadeMap: You must have a shade/haze table installed first.");
    BoxRecorder boxes(IDRETRY);
    EXPECT_EQ(pal.getShadeMap(0), nullptr);
}

TEST_F(GFXPaletteTest, TranslucencyTablesAreFullPerLevel)
{
    std::unique_ptr<GFXPalette> pal = readBytes(palFile(TRANSLUCENT));
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->transFirst, 16);
    EXPECT_EQ(pal->transCount, 32);
    EXPECT_EQ(pal->transLevels, 4);
    // Level 1 is the first table the file holds, and transTable points at it. Each level is a full
    // 256 x 256 table, so rows are indexed by source * 256 + destination.
    const std::uint8_t* level1 = pal->getTransTblAddr(1);
    const std::uint8_t* level2 = pal->getTransTblAddr(2);
    ASSERT_NE(level1, nullptr);
    EXPECT_EQ(pal->transTable, level1);
    for (int k : {0, 1, 31})
        for (int d : {0, 77, 255})
        {
            EXPECT_EQ(level1[(16 + k) * 256 + d], transByte(k * 256 + d));
            // Level 2 reads the file's second table, which starts 32 * 256 = 8192 bytes after the
            // first.
            EXPECT_EQ(level2[(16 + k) * 256 + d], transByte(8192 + k * 256 + d));
        }
    // Sources the file does not cover draw as themselves, wherever the lookup lands.
    for (int src : {0, 15, 48, 255})
        for (int d : {0, 255})
        {
            EXPECT_EQ(level1[src * 256 + d], src);
            EXPECT_EQ(level2[src * 256 + d], src);
        }
}

TEST_F(GFXPaletteTest, TranslucencyLevelsOutsideTheTablesAreFatal)
{
    std::unique_ptr<GFXPalette> pal = readBytes(palFile(TRANSLUCENT));
    ASSERT_NE(pal, nullptr);
    GFXPalette plain;
    struct Case
    {
        const GFXPalette* pal;
        int level;
    };
    // Levels 0 and 3 (transLevels - 1) and -1 fall outside the stored tables, as does any level on
    // a palette without tables. Each is fatal, and each returns null when the box is answered with
    // Retry.
    for (const Case& c :
         {Case{pal.get(), 0}, Case{pal.get(), 3}, Case{pal.get(), -1}, Case{&plain, 1}})
    {
        EXPECT_EQ(fatalText([&] { (void)c.pal->getTransTblAddr(c.level); }),
                  "GFXPalette::getTransTblAddr: Translucency value out of range.")
            << c.level;
        BoxRecorder boxes(IDRETRY);
        EXPECT_EQ(c.pal->getTransTblAddr(c.level), nullptr);
    }
}

// Rows for sources past 255 cannot be looked up but are written back as the file had them.
TEST_F(GFXPaletteTest, TranslucencyRowsPastTheLastColourAreKeptForWriting)
{
    // Rows run from 250 to 265. Only 250-255 can be reached by a source colour, and row 255 is the
    // file's sixth row (k = 5).
    const std::vector<std::uint8_t> bytes =
        palFile({.trans = true, .transFirst = 250, .transCount = 16, .transLevels = 3});
    std::unique_ptr<GFXPalette> pal = readBytes(bytes);
    ASSERT_NE(pal, nullptr);
    const std::uint8_t* table = pal->getTransTblAddr(1);
    EXPECT_EQ(table[255 * 256 + 9], transByte(5 * 256 + 9));
    EXPECT_EQ(table[249 * 256 + 9], 249);
    // Writing back must reproduce the file exactly, so rows 256-265 are kept.
    EXPECT_EQ(written(*pal, 0), bytes);
}

// ---- the engine palette file ----

TEST_F(GFXPaletteTest, EngineFileRoundTripsByteForByte)
{
    struct Case
    {
        const char* what;
        PalSpec spec;
        std::uint32_t outerSize;
        // Chunk size fields count the bytes after the tag and size, so the shade chunk is the map
        // plus two shift bytes.
        std::uint32_t shadeChunk; // "qspl" size, 0 without
        std::uint32_t transChunk; // "qtpl" size, 0 without
    };
    // Each outer size is 1048 plus the table chunks: 8 header bytes and 2 shift bytes for the
    // shade map, 8 header bytes and 3 count bytes for translucency.
    const Case cases[] = {
        {"head and data", {}, 1048, 0, 0},
        {"shade map", SHADED, 1048 + 32768 + 10, 32770, 0},
        {"translucency tables", TRANSLUCENT, 1048 + 16384 + 11, 0, 16387},
        {"both", BOTH, 1048 + 512 + 10 + 512 + 11, 514, 515},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t> bytes = palFile(c.spec);
        ASSERT_EQ(fieldAt(bytes, 4), c.outerSize);
        std::unique_ptr<GFXPalette> pal = readBytes(bytes);
        ASSERT_NE(pal, nullptr) << c.what;
        EXPECT_EQ(pal->palPalEntry[33].peGreen, entryGreen(33));
        EXPECT_EQ(pal->palPalEntry[33].peFlags, entryFlags(33));
        EXPECT_EQ(pal->shadeMap != nullptr, c.spec.shade) << c.what;
        EXPECT_EQ(pal->transTable != nullptr, c.spec.trans) << c.what;
        if (c.spec.shade)
        {
            // The shade chunk starts right after the entries at 1052, so its size field sits at
            // 1056.
            EXPECT_EQ(fieldAt(bytes, 1056), c.shadeChunk) << c.what;
            // The map starts on a multiple of one haze level's shade rows.
            const std::uintptr_t align = std::uintptr_t{256} << c.spec.shadeShift;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pal->shadeMap) % align, 0u) << c.what;
            const std::size_t last = shadeMapSize(c.spec) - 1;
            EXPECT_EQ(pal->shadeMap[last], shadeByte(last)) << c.what;
        }
        if (c.spec.trans)
        {
            // The translucency chunk follows the entries, and follows the shade chunk (map plus 10
            // bytes) when there is one. The +4 skips its tag. For BOTH that is 1052 + 522 + 4 =
            // 1578.
            const std::size_t at = 1052 + (c.spec.shade ? shadeMapSize(c.spec) + 10 : 0) + 4;
            EXPECT_EQ(fieldAt(bytes, at), c.transChunk) << c.what;
        }
        // getSaveSize must equal the file's own outer size field, which excludes the first 8
        // bytes.
        EXPECT_EQ(static_cast<std::uint32_t>(pal->getSaveSize()), c.outerSize) << c.what;
        EXPECT_EQ(written(*pal, 0), bytes) << c.what;
    }
}

TEST_F(GFXPaletteTest, UnknownChunksAfterHeadArePassedOver)
{
    // The outer size is 0 here, yet the file still loads; its chunks are walked one by one. The
    // 3-byte "user" chunk is skipped by its size field.
    std::vector<std::uint8_t> bytes = ByteBuilder()
                                          .text("QPAL")
                                          .u32(0)
                                          .text("head")
                                          .i32(4)
                                          .i32(2)
                                          .text("user")
                                          .i32(3)
                                          .fill(3, 7)
                                          .text("data")
                                          .i32(1024)
                                          .data();
    ByteBuilder entries;
    appendEntries(entries, 256);
    bytes.insert(bytes.end(), entries.data().begin(), entries.data().end());
    std::unique_ptr<GFXPalette> pal = readBytes(bytes);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->palPalEntry[255].peRed, entryRed(255));
}

TEST_F(GFXPaletteTest, RejectedFilesSayWhy)
{
    // A valid head and data followed by the given chunk and 70000 zero bytes, so the chunk has
    // bytes behind its header to read.
    auto withChunk = [](const ByteBuilder& chunk)
    {
        ByteBuilder b;
        b.text("QPAL").u32(0).text("head").i32(4).i32(2).text("data").i32(1024);
        appendEntries(b, 256);
        b.bytes(chunk.data()).fill(70000, 0);
        return b.data();
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* warning;
    };
    const Case cases[] = {
        {"unknown first tag", ByteBuilder().text("QPAX").u32(0).text("head").i32(4).i32(0).data(),
         "GFXPalette::read: not a GFXPalette."},
        {"version 1", ByteBuilder().text("QPAL").u32(0).text("head").i32(4).i32(0x01000001).data(),
         "GFXPalette::read: incorrect file version."},
        {"data of 1000 bytes",
         ByteBuilder()
             .text("QPAL")
             .u32(0)
             .text("head")
             .i32(4)
             .i32(1)
             .text("data")
             .i32(1000)
             .fill(1000, 0)
             .data(),
         "Invalid sized qpal..."},
        {"shade size not matching the shifts",
         withChunk(ByteBuilder().text("qspl").i32(32769).u8(5).u8(2)),
         "GFXPalette::read: shade map block size is incorrect"},
        {"shade shift past 8", withChunk(ByteBuilder().text("qspl").i32((1 << 17) + 2).u8(9).u8(0)),
         "GFXPalette::read: shade map block size is incorrect"},
        {"shifts whose map would not fit 32 bits",
         withChunk(ByteBuilder().text("qspl").i32(2).u8(200).u8(200)),
         "GFXPalette::read: shade map block size is incorrect"},
        {"table size not matching the counts",
         withChunk(ByteBuilder().text("qtpl").i32(16386).u8(16).u8(31).u8(4)),
         "GFXPalette::read: translucent block size is incorrect"},
        {"fewer than two levels", withChunk(ByteBuilder().text("qtpl").i32(3).u8(0).u8(0).u8(1)),
         "GFXPalette::read: translucent block size is incorrect"},
    };
    for (const Case& c : cases)
    {
        GFXPalette pal;
        MemoryStream stream(c.bytes);
        EXPECT_FALSE(pal.read(stream, 0)) << c.what;
        // Every warning is logged after a line break and two spaces of indent.
        EXPECT_THAT(logText(), HasSubstr(std::string("\r\n  ") + c.warning)) << c.what;
        expectNoTables(pal, c.what);
    }
}

TEST_F(GFXPaletteTest, HostileChunkSizesFail)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"negative size",
         ByteBuilder().text("QPAL").u32(0).text("head").i32(4).i32(1).text("user").i32(-1).data()},
        {"size past 32-bit positions", ByteBuilder()
                                           .text("QPAL")
                                           .u32(0)
                                           .text("head")
                                           .i32(4)
                                           .i32(1)
                                           .text("user")
                                           .i32(0x7FFFFFF0)
                                           .data()},
        {"huge translucency block cut short", ByteBuilder()
                                                  .text("QPAL")
                                                  .u32(0)
                                                  .text("head")
                                                  .i32(4)
                                                  .i32(1)
                                                  .text("qtpl")
                                                  .i32(253 * 256 * 256 + 3)
                                                  .u8(0)
                                                  .u8(255)
                                                  .u8(255)
                                                  .fill(100, 0)
                                                  .data()},
    };
    for (const Case& c : cases)
    {
        GFXPalette pal;
        MemoryStream stream(c.bytes);
        EXPECT_FALSE(pal.read(stream, 0)) << c.what;
        expectNoTables(pal, c.what);
    }
}

// Under the sanitizer build this also shows that nothing of the first chunks leaks.
TEST_F(GFXPaletteTest, RepeatedTableChunksReplaceTheEarlierOnes)
{
    ByteBuilder b;
    b.text("QPAL").u32(0).text("head").i32(4).i32(5).text("data").i32(1024);
    appendEntries(b, 256);
    b.text("qspl").i32(4098).u8(4).u8(0).fill(4096, 1);
    b.text("qtpl").i32(259).u8(0).u8(0).u8(3).fill(256, 1);
    b.text("qspl").i32(514).u8(1).u8(0).fill(512, 2);
    b.text("qtpl").i32(515).u8(0).u8(0).u8(4).fill(512, 2);
    std::unique_ptr<GFXPalette> pal = readBytes(b.data());
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->shadeShift, 1);
    EXPECT_EQ(pal->shadeMap[511], 2);
    EXPECT_EQ(pal->transLevels, 4);
    // Row 0 is the one row the second "qtpl" holds (first 0, count byte 0), and its fill value 2
    // shows the second chunk was used.
    EXPECT_EQ(pal->getTransTblAddr(2)[0], 2);
}

// The editor shows what a broken file held; no table of an earlier palette may stay behind.
TEST_F(GFXPaletteTest, FailedReadKeepsEntriesAsFarAsItGot)
{
    // The BOTH palette starts with both tables, and its entries are overwritten with 9s to show
    // which entries the next read reaches.
    std::unique_ptr<GFXPalette> pal = readBytes(palFile(BOTH));
    ASSERT_NE(pal, nullptr);
    for (auto& e : pal->palPalEntry)
        e = {9, 9, 9, 9};
    // The cut falls two bytes into entry 100, since entries start at offset 28. Entries 0-99 are
    // taken from the file, entry 100 keeps its 9, and the earlier tables are dropped.
    const std::vector<std::uint8_t> cut = prefix(palFile({}), 28 + 100 * 4 + 2);
    MemoryStream stream(cut);
    EXPECT_FALSE(pal->read(stream, 0));
    EXPECT_EQ(pal->palPalEntry[99].peRed, entryRed(99));
    EXPECT_EQ(pal->palPalEntry[99].peFlags, entryFlags(99));
    EXPECT_EQ(pal->palPalEntry[100].peRed, 9);
    expectNoTables(*pal, "cut in the entries");
}

TEST_F(GFXPaletteTest, EveryCutOfEveryFixtureFailsCleanly)
{
    // The last fixture is a RIFF palette of 16 entries: a data size of 4 + 16 * 4 = 68, and a RIFF
    // size of 68 + 12.
    const std::vector<std::vector<std::uint8_t>> fixtures = {
        palFile({}),
        palFile(SHADED),
        palFile(TRANSLUCENT),
        palFile(BOTH),
        ByteBuilder()
            .text("RIFF")
            .u32(80)
            .text("PAL ")
            .text("data")
            .u32(68)
            .u16(0x300)
            .u16(16)
            .fill(64, 3)
            .data(),
    };
    for (const std::vector<std::uint8_t>& full : fixtures)
    {
        // The whole fixture must load first, so each shorter prefix fails only because it is cut.
        ASSERT_NE(readBytes(full), nullptr);
        for (std::size_t length = 0; length < full.size(); ++length)
        {
            GFXPalette pal;
            MemoryStream stream(full, length);
            ASSERT_FALSE(pal.read(stream, 0)) << "cut at " << length;
            expectNoTables(pal, "cut");
        }
    }
}

// ---- RIFF palettes ----

std::vector<std::uint8_t> riffFile(std::int32_t dataSize, int entries)
{
    ByteBuilder b;
    b.text("RIFF")
        .i32(dataSize + 12)
        .text("PAL ")
        .text("data")
        .i32(dataSize)
        .u16(0x300)
        .u16(static_cast<std::uint16_t>(entries));
    appendEntries(b, entries);
    return b.data();
}

TEST_F(GFXPaletteTest, RiffPaletteTakesOneTo256Entries)
{
    struct Case
    {
        std::int32_t dataSize;
        int entries; // in the file
        bool ok;
    };
    // From 1 to 256 entries load. No entries, 257 entries, and a negative data size are refused.
    const Case cases[] = {{68, 16, true}, {1028, 256, true},  {8, 1, true},
                          {4, 0, false},  {1032, 257, false}, {-4, 0, false}};
    for (const Case& c : cases)
    {
        GFXPalette pal;
        MemoryStream stream(riffFile(c.dataSize, c.entries));
        ASSERT_EQ(pal.read(stream, 0), c.ok) << c.dataSize;
        if (!c.ok)
            continue;
        EXPECT_EQ(pal.palNumEntries, c.entries);
        EXPECT_EQ(pal.palVersion, 0x300);
        EXPECT_EQ(pal.palPalEntry[c.entries - 1].peBlue, entryBlue(c.entries - 1));
        EXPECT_EQ(pal.palPalEntry[c.entries - 1].peFlags, entryFlags(c.entries - 1));
    }
}

TEST_F(GFXPaletteTest, RiffReaderStartsAtTheFileOrBehindItsSize)
{
    const std::vector<std::uint8_t> bytes = riffFile(68, 16);
    // The RIFF reader works from the file's start or from just after the 8-byte "RIFF" tag and
    // size; reading 0 bytes leaves the stream at the start.
    for (int skipped : {0, 8})
    {
        MemoryStream stream(bytes);
        std::uint8_t head[8];
        ASSERT_TRUE(stream.readBytes(skipped, head));
        GFXPalette pal;
        EXPECT_TRUE(pal.readMSPal(stream, 0)) << skipped;
        EXPECT_EQ(pal.palNumEntries, 16);
        EXPECT_EQ(pal.palPalEntry[15].peGreen, entryGreen(15));
    }
}

TEST_F(GFXPaletteTest, RiffOfAnotherFormIsNotAPalette)
{
    // A RIFF file whose form is not "PAL " is refused with a warning.
    MemoryStream stream(
        ByteBuilder().text("RIFF").i32(100).text("WAVE").text("fmt ").i32(16).fill(16, 0).data());
    GFXPalette pal;
    EXPECT_FALSE(pal.read(stream, 0));
    EXPECT_THAT(logText(), HasSubstr("GFXPalette::readMSPal: This is not a Microsoft palette."));
}

TEST_F(GFXPaletteTest, RiffWriterSizesFollowTheEntries)
{
    std::unique_ptr<GFXPalette> pal = readBytes(palFile({}));
    ASSERT_NE(pal, nullptr);
    // The writer emits only palNumEntries entries, with the data and RIFF sizes following the
    // count: 1028 for 256 entries, 68 for 16.
    EXPECT_EQ(written(*pal, GFX_PAL_WRITE_MSPAL), riffFile(1028, 256));
    pal->palNumEntries = 16;
    const std::vector<std::uint8_t> small = written(*pal, GFX_PAL_WRITE_MSPAL);
    EXPECT_EQ(small, riffFile(68, 16));
    // The RIFF size field counts everything after its own 8 bytes.
    EXPECT_EQ(fieldAt(small, 4), small.size() - 8);
    std::unique_ptr<GFXPalette> back = readBytes(small);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->palNumEntries, 16);
}

// ---- by name ----

TEST_F(GFXPaletteTest, WritingByNameReplacesALongerFile)
{
    std::unique_ptr<GFXPalette> shaded = readBytes(palFile(SHADED));
    std::unique_ptr<GFXPalette> plain = readBytes(palFile({}));
    ASSERT_NE(shaded, nullptr);
    ASSERT_NE(plain, nullptr);
    // Writing a short palette over a longer file of the same name must leave only the short one's
    // bytes, in both formats.
    for (int flags : {0, GFX_PAL_WRITE_MSPAL})
    {
        const std::string name = dir.file("colours.qpl");
        ASSERT_TRUE(shaded->write(name.c_str(), flags));
        ASSERT_TRUE(plain->write(name.c_str(), flags));
        EXPECT_EQ(readWholeFile(name), written(*plain, flags)) << flags;
        std::unique_ptr<GFXPalette> back = GFXPalette::load(name.c_str());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->palPalEntry[77].peBlue, entryBlue(77));
    }
}

TEST_F(GFXPaletteTest, ByNameFailuresAreWarnings)
{
    GFXPalette pal;
    // A missing file, a file cut at 500 bytes, and a folder that does not exist each fail with a
    // warning naming the file, not a fatal.
    EXPECT_FALSE(pal.read("missing.qpl", 0));
    EXPECT_THAT(
        logText(),
        HasSubstr(
            "GFXPalette::read: Unable to open file missing.qpl, CreateFile for reading failed."));
    EXPECT_EQ(GFXPalette::load("missing.qpl"), nullptr);

    ASSERT_TRUE(ByteBuilder().bytes(prefix(palFile({}), 500)).writeTo(dir.file("cut.qpl")));
    EXPECT_FALSE(pal.read("cut.qpl", 0));
    EXPECT_THAT(logText(), HasSubstr("GFXPalette::read: error reading palette cut.qpl"));

    EXPECT_FALSE(pal.write("no/such/folder/out.qpl", 0));
    EXPECT_THAT(logText(),
                HasSubstr("GFXPalette::write: failed to open file no/such/folder/out.qpl"));
}

} // namespace
