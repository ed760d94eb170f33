// The raster list's helpers: the two list checks, the shade scaling, the raster log and the
// dumps written into it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "assertlog.h"
#include "tempdir.h"
#include "p_raster.h"

namespace
{

// Reads the whole file in binary mode so the log's newlines come back byte for byte; a file that
// cannot be opened yields an empty string.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A list over a small pool: rows[i] gives raster i's flags, x, cnt, z and sz, linked in
// pool order.
struct RasterSpec
{
    int f;
    int x;
    int cnt;
    int z = 0x4000;
    int sz = 0;
};

// The list header and every raster's next point into this object's own pool, so a copy would still
// point at the original's pool. The two spare slots past the listed rows stay outside the chain
// and give tests room for extra rasters.
struct SmallList
{
    std::vector<GFXRaster> pool;
    GFXRasterList list{};

    SmallList(int topY, std::initializer_list<RasterSpec> rows) : pool(rows.size() + 2)
    {
        int i = 0;
        for (const RasterSpec& r : rows)
        {
            pool[i].f = r.f;
            pool[i].x = r.x;
            pool[i].cnt = r.cnt;
            pool[i].z = r.z;
            pool[i].sz = r.sz;
            // Rasters are chained in pool order and the last one ends the chain; a raster only
            // starts a new row when its flags carry NL.
            pool[i].next = i + 1 < static_cast<int>(rows.size()) ? &pool[i + 1] : nullptr;
            ++i;
        }
        list.topY = topY;
        // Height is set to the number of rasters given, not the number of rows.
        list.height = i;
        // Counts the spare slots too, which is why the list dump reports four rasters for two
        // rows.
        list.maxRasters = static_cast<int>(pool.size());
        list.first = rows.size() ? pool.data() : nullptr;
        list.pool = pool.data();
    }
};

constexpr int NL = GFX_RASTER_NEWLINE;
constexpr int EMPTY = GFX_RASTER_EMPTY;

// ---- rasterListInRect ----

TEST(RasterListInRect, AcceptsOnlyRastersWhosePixelsLieInTheRectangle)
{
    const IntRect r(0, 0, 15, 9);
    struct Case
    {
        const char* name;
        SmallList list;
        bool inside;
    };
    // Traced from these cases, a raster fits when x >= x0 and x + cnt <= x1, so x = 10, cnt = 5
    // ends on 15 and passes while cnt = 6 fails; a row may equal y1, but a third row at y = 10
    // fails. Empty rasters are skipped wherever they lie.
    const Case cases[] = {
        {"inside", SmallList(2, {{0, 0, 15}, {NL, 3, 4}}), true},
        {"no rasters", SmallList(0, {}), true},
        {"left of x0", SmallList(2, {{0, -1, 3}}), false},
        {"past x1", SmallList(2, {{0, 10, 6}}), false},
        {"ending on x1", SmallList(2, {{0, 10, 5}}), true},
        {"above y0", SmallList(-1, {{0, 1, 1}}), false},
        {"new lines running below y1", SmallList(8, {{0, 1, 1}, {NL, 1, 1}, {NL, 1, 1}}), false},
        {"several rasters on the last row", SmallList(8, {{0, 1, 1}, {NL, 1, 1}, {0, 4, 1}}), true},
        {"empty raster outside", SmallList(2, {{0, 1, 1}, {NL | EMPTY, -50, 200}}), true},
        {"empty rows below y1 are ignored", SmallList(9, {{0, 1, 1}, {NL | EMPTY, 1, 1}}), true},
        {"negative count", SmallList(2, {{0, 5, -3}}), false},
        {"count overflowing int32", SmallList(2, {{0, 5, INT32_MAX}}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rasterListInRect(&c.list.list, &r), c.inside) << c.name;

    // The rectangle's corners need not be the origin.
    const IntRect inner(4, 3, 6, 5);
    // Rows 3, 4 and 5 end at 6, 6 and 6, exactly on the inner rectangle's x1 and y1; moving the
    // last row's start to 3 puts it left of x0.
    SmallList list(3, {{0, 4, 2}, {NL, 5, 1}, {NL, 6, 0}});
    EXPECT_TRUE(rasterListInRect(&list.list, &inner));
    list.pool[2].x = 3;
    EXPECT_FALSE(rasterListInRect(&list.list, &inner));
}

TEST(RasterListInRect, ChainLongerThanThePoolIsRejected)
{
    SmallList list(0, {{0, 1, 1}, {0, 1, 1}});
    // Without a bound on the walk this chain would never end; both checks must stop once more
    // rasters are visited than the pool holds.
    list.pool[1].next = &list.pool[0]; // a cycle on one row
    const IntRect r(0, 0, 15, 15);
    EXPECT_FALSE(rasterListInRect(&list.list, &r));
    EXPECT_FALSE(rasterListHazeValid(&list.list, 0));
}

// ---- rasterListHazeValid ----

TEST(RasterListHazeValid, RejectsAHazeBelowZeroAtEitherEnd)
{
    struct Case
    {
        const char* name;
        SmallList list;
        int headerSz;
        int linear;
        bool valid;
    };
    // The end haze is z + sz * cnt: 0x2000 - 0x800 * 4 reaches exactly 0 and passes, while -0x801
    // * 4 gives -4 and fails. The second raster's 0x100 - 0x81 * 2 is -2.
    const Case cases[] = {
        {"positive", SmallList(0, {{0, 0, 4, 0x2000, -0x400}}), 0, 0, true},
        {"reaching 0 at the end", SmallList(0, {{0, 0, 4, 0x2000, -0x800}}), 0, 0, true},
        {"below 0 at the end", SmallList(0, {{0, 0, 4, 0x2000, -0x801}}), 0, 0, false},
        {"below 0 at the start", SmallList(0, {{0, 0, 4, -1, 0x1000}}), 0, 0, false},
        {"empty raster", SmallList(0, {{EMPTY, 0, 4, -0x9000, 0}}), 0, 0, true},
        {"second raster", SmallList(0, {{0, 0, 1}, {NL, 0, 2, 0x100, -0x81}}), 0, 0, false},
        {"linear takes the header's step", SmallList(0, {{0, 0, 4, 0x2000, 0}}), -0x801, 1, false},
        {"polygon path ignores the header", SmallList(0, {{0, 0, 4, 0x2000, 0}}), -0x801, 0, true},
        {"no overflow in the product", SmallList(0, {{0, 0, 0x10000, 0x7fff0000, 0x7fff}}), 0, 0,
         true},
    };
    for (const Case& c : cases)
    {
        // The case is const, so the header is copied to set its own sz; the copy still walks the
        // case's pool.
        GFXRasterList list = c.list.list;
        // With linear set, the header's sz replaces each raster's step, so -0x801 over four pixels
        // goes below zero. The polygon path keeps the rasters' own step of 0.
        list.sz = c.headerSz;
        EXPECT_EQ(rasterListHazeValid(&list, c.linear), c.valid) << c.name;
    }
}

// ---- scaleShades ----

TEST(ScaleShades, ScalesIntoItsOwnArrayLeavingTheCallersAlone)
{
    std::int32_t shades[4] = {0, 0x8000, 0x10000, -0x10000};
    GFXPoly poly{};
    poly.shades = shades;
    poly.vertexCount = 4;
    scaleShades(&poly, 15);
    // scaleShades points the poly at a new array, so the caller's values survive the scaling by
    // 15.
    ASSERT_NE(poly.shades, shades);
    EXPECT_EQ(poly.shades[0], 0);
    EXPECT_EQ(poly.shades[1], 0x8000 * 15);
    EXPECT_EQ(poly.shades[2], 0x10000 * 15);
    EXPECT_EQ(poly.shades[3], -0x10000 * 15);
    EXPECT_EQ(shades[2], 0x10000);

    // A poly without shades is left without them instead of getting an array.
    GFXPoly none{};
    none.vertexCount = 3;
    scaleShades(&none, 15);
    EXPECT_EQ(none.shades, nullptr);
}

// ---- The raster log and the dumps ----

class RasterLog : public ::testing::Test
{
protected:
    // Closing here means a failing test never leaves the log open for the next test.
    ~RasterLog() override { closeRasterLog(); }
    std::string log() const
    {
        return readFile(std::filesystem::path(folder.path()) / "raster.log");
    }

    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
};

TEST_F(RasterLog, AppendsAndNeverTruncates)
{
    openRasterLog("raster.log");
    writeRasterLog("first\n");
    // Read back before close, so each write must already be on disk.
    EXPECT_EQ(log(), "first\n"); // flushed at once
    closeRasterLog();
    openRasterLog("raster.log");
    writeRasterLog("second 100%\n");
    closeRasterLog();
    EXPECT_EQ(log(), "first\nsecond 100%\n");

    // Closed, writes are dropped.
    writeRasterLog("lost\n");
    closeRasterLog();
    EXPECT_EQ(log(), "first\nsecond 100%\n");
}

TEST_F(RasterLog, FileThatCannotBeOpenedIsSkipped)
{
    // The folder is never created, so opening fails and the later write and close must be harmless
    // no-ops.
    openRasterLog("no such folder/raster.log");
    writeRasterLog("lost\n");
    closeRasterLog();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.path()) / "no such folder"));
}

TEST_F(RasterLog, PolyDumpListsEachVertexWithItsHazeAndTexel)
{
    GFXVertex v0(1, 2, 3, 0.5f);
    GFXVertex v1(-4, 5, 6, 1.0f);
    GFXVertex v2;
    v2.set(7, 8, 9, 2.25f);
    GFXVertex* vertices[3] = {&v0, &v1, &v2};
    FloatPoint2 t0(2.9f, -2.9f);
    FloatPoint2 t1(255.5f, 0.0f);
    FloatPoint2 t2(std::numeric_limits<float>::quiet_NaN(), 3e10f);
    FloatPoint2* texCoords[3] = {&t0, &t1, &t2};
    std::int32_t hazes[3] = {0x2000, 0x3D000, -1};
    // The flags combine texture and haze, so the first dump prints a haze and a texel line under
    // each vertex.
    GFXPoly poly{vertices, texCoords, nullptr, 3, GFX_POLY_TEXTURE | GFX_POLY_HAZE,
                 nullptr,  12,        hazes,   2};

    openRasterLog("raster.log");
    poly.dump();
    poly.flags = GFX_POLY_OUTLINE;
    poly.vertexCount = 1;
    poly.dump();
    closeRasterLog();
    // Texels are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN and 3e10 both print as
    // INT32_MIN. Hazes print as eight hex digits, so -1 shows as ffffffff. The outline dump of one
    // vertex prints neither extra line.
    EXPECT_EQ(log(), "vertexCount: 3  flags: 00000042  color: 12  transLevel: 2\n"
                     "0 - x: 1  y: 2  z: 3  w: 0.500000\n"
                     "     haze: 00002000\n"
                     "     u: 2  v: -2\n"
                     "1 - x: -4  y: 5  z: 6  w: 1.000000\n"
                     "     haze: 0003d000\n"
                     "     u: 255  v: 0\n"
                     "2 - x: 7  y: 8  z: 9  w: 2.250000\n"
                     "     haze: ffffffff\n"
                     "     u: -2147483648  v: -2147483648\n"
                     "vertexCount: 1  flags: 80000000  color: 12  transLevel: 2\n"
                     "0 - x: 1  y: 2  z: 3  w: 0.500000\n");
}

TEST_F(RasterLog, ListDumpShowsTheHeaderStepsAsBitsAndTheChainInItsOrder)
{
    SmallList small(4, {{0, 3, 2}, {NL | EMPTY, 9, 0}});
    GFXRasterList& list = small.list;
    list.unusedRasters = 1;
    // The header steps are stored as raw bits and dumped in hex: 1.0f prints 3f800000 and the int
    // -2 prints fffffffe.
    list.setSUFloat(1.0f);
    list.setSVInt(-2);
    list.setSWFloat(-0.5f);
    list.ss = 0x1234;
    list.sz = -0x10000;
    list.color = 200;
    list.hazeShift = 12;
    // The split copies raster 0, keeping x 3 and cnt 2, and is linked between rasters 0 and 1. The
    // dump follows next, not pool order, and leaves out the unused slot 2.
    GFXRaster& split = small.pool[3]; // a split raster from the top of the pool
    split = small.pool[0];
    split.f = GFX_RASTER_LEFTCLIP;
    split.lx = 4;
    split.rx = 5;
    split.setUFloat(2.0f);
    split.next = &small.pool[1];
    small.pool[0].next = &split;

    openRasterLog("raster.log");
    list.dump();
    closeRasterLog();
    EXPECT_EQ(log(),
              "Top y: 4  Height: 2  Max Rasters: 4  Unused Rasters: 1\n"
              "su: 3f800000  sv: fffffffe  sw: bf000000  ss: 00001234  sz: ffff0000\n"
              "color: 200  hazeShift: 12\n"
              "\n"
              "Rasters:\n"
              "f: 0  lx: 0  rx: 0  x: 3  z: 4000  s: 0  u: 0  v: 0  w: 0  sz: 0  ss: 0  su: 0  "
              "sv: 0  sw: 0  cnt: 2\n"
              "f: 8  lx: 4  rx: 5  x: 3  z: 4000  s: 0  u: 40000000  v: 0  w: 0  sz: 0  ss: 0  "
              "su: 0  sv: 0  sw: 0  cnt: 2\n"
              "f: 24  lx: 0  rx: 0  x: 9  z: 4000  s: 0  u: 0  v: 0  w: 0  sz: 0  ss: 0  su: 0  "
              "sv: 0  sw: 0  cnt: 0\n");
}

TEST(RasterRecords, FloatAccessorsKeepTheBitPattern)
{
    GFXRasterList list{};
    list.setSUFloat(-2.5f);
    // The float setter stores the IEEE bits unchanged, so -2.5f reads back as 0xC0200000 through
    // the int view.
    EXPECT_EQ(list.suInt(), static_cast<std::int32_t>(0xC0200000u));
    list.setSUInt(0x28000); // what the linear path's fixing leaves
    EXPECT_EQ(list.suInt(), 0x28000);
    GFXRaster r{};
    r.setWFloat(0.25f);
    EXPECT_EQ(r.w, 0x3E800000);
    // In the other direction, the bits 0xBF800000 read through the float view give -1.0f.
    r.sv = static_cast<std::int32_t>(0xBF800000u);
    EXPECT_EQ(r.svFloat(), -1.0f);
}

} // namespace
