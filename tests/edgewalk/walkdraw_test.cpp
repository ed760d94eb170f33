// Triangles, quads and a pentagon through GFXDrawPoly with the real clippers, gradient set-up,
// rasterizers and walkers: every walker call is mirrored by the reference walker on a copy of
// the edge state it was handed, and the raster list a recording renderer receives must be the
// reference's, finished as the rasterizers finish it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "assertlog.h"
#include "edgewalk.h"
#include "g_bitmap.h"
#include "g_pal.h"
#include "guardedsurface.h"
#include "p_draw.h"
#include "span.h"
#include "tempdir.h"
#include "win32.h"

#include "referencewalk.h"

namespace
{

using namespace walktest;

// ---- Spy walkers: the reference beside the real walker ----

GFXEdgeWalkerTable sfRealFull, sfRealLinear;
// The reference walker writes the raster at the same index the real walker is handed, found as
// raster - sfPool.
std::vector<GFXRaster> sfReference; // parallel to the pool
// Base of the raster pool for the current draw, set by draw() before GFXDrawPoly runs.
GFXRaster* sfPool = nullptr;
// Every walker call of the current draw, in order, so the test can check that each one used the
// expected table and entry.
std::vector<Kind> sfCalls;
// Counted rather than asserted, because the spy runs deep inside GFXDrawPoly; the test checks the
// count after the draw.
int sfEdgeStateMismatches = 0;

GFXRaster* spy(Kind kind, GFXRaster* raster)
{
    sfCalls.push_back(kind);
    // The copy is taken before the real walker runs, so both walkers start from the same edge
    // state: the reference walks the copy and the real walker walks the global.
    GFXEdgeState copy = gfxEdgeState;
    referenceWalk(kind, copy, sfReference.data() + (raster - sfPool));
    GFXRaster* next = (kind.linear ? sfRealLinear : sfRealFull)[kind.index](raster);
    if (!sameEdgeState(gfxEdgeState, copy))
        ++sfEdgeStateMismatches;
    return next;
}

// One instance per table and entry, so each plain function pointer carries its own Kind.
template <bool linear, int index> GFXRaster* spyWalker(GFXRaster* raster)
{
    return spy({linear, index}, raster);
}

template <bool linear, std::size_t... index>
GFXEdgeWalkerTable spyTable(const GFXEdgeWalkerTable& real, std::index_sequence<index...>)
{
    GFXEdgeWalkerTable t = {spyWalker<linear, static_cast<int>(index)>...};
    // Entries that are empty in the real table stay empty, so the spy table offers exactly the
    // walkers the real one does.
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!real[i])
            t[i] = nullptr;
    return t;
}

// ---- The recording renderer ----

struct Received
{
    // Stays -1 until a renderer runs, so a draw that reaches no renderer fails the renderer check.
    int renderer = -1;
    std::int32_t topY = 0, height = 0;
    std::vector<const GFXRaster*> chain;
};

Received sfReceived;

template <int e> void recordingRenderer(std::uint8_t*, std::int32_t, GFXRasterList* list)
{
    sfReceived.renderer = e;
    sfReceived.topY = list->topY;
    sfReceived.height = list->height;
    sfReceived.chain.clear();
    // Follows next from list->first; the size bound stops the walk after 3001 entries, so a list
    // that loops back fails the chain-length check instead of hanging.
    for (const GFXRaster* r = list->first; r && sfReceived.chain.size() <= std::size_t(3000);
         r = r->next)
        sfReceived.chain.push_back(r);
}

template <std::size_t... e> GFXRendererTable recordingTable(std::index_sequence<e...>)
{
    // Entry e records e, so the received index names the renderer entry that GFXDrawPoly picked.
    return {recordingRenderer<static_cast<int>(e)>...};
}

std::string sfFatal;

int recordBox(HWND, const char* text, const char*, UINT)
{
    // Hooked in place of the message box: it collects the text for the test to require empty and
    // answers IDCANCEL at once.
    sfFatal += text;
    return IDCANCEL;
}

// ---- The polygons ----

struct Vertex
{
    // Screen position and depth, then texture u, v and w, then shade and haze.
    int x, y, z;
    float u, v, w;
    std::int32_t shade, haze;
};

struct Case
{
    const char* name;
    std::vector<Vertex> vertices;
    // GFX_POLY_* bits the polygon is drawn with.
    std::int32_t flags;
    bool linear; // the walker table the polygon is walked from
    int walker;  // its index there
    // Expected renderer entry.
    int renderer;
};

constexpr int kShadeShift = 4;        // shadeMax 15
constexpr int kHazeShift = 2;         // hazeMax 3
constexpr std::size_t kPoisoned = 64; // more than the surface's rows

class DrawThroughWalkers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The real stages, renderers and walker tables are saved before the spies and recorder
        // replace them, and TearDown restores them, so later tests see the real ones.
        savedStages = gfxPolyStages;
        savedRenderers = rendererTable;
        sfRealFull = edgeWalkerTable;
        sfRealLinear = linearEdgeWalkerTable;
        edgeWalkerTable = spyTable<false>(sfRealFull, std::make_index_sequence<GFX_EDGE_WALKERS>{});
        linearEdgeWalkerTable =
            spyTable<true>(sfRealLinear, std::make_index_sequence<GFX_EDGE_WALKERS>{});
        rendererTable = recordingTable(std::make_index_sequence<GFX_RENDERER_ENTRIES>{});
        // 3000 rasters, the same bound the recording renderer walks to.
        ASSERT_TRUE(GFXSurface::createRasterList(3000));

        // 4 << 12 = 16384 zero bytes for the shade map.
        shadeRows.assign(std::size_t{4} << (kShadeShift + 8), 0);
        palette.shadeShift = kShadeShift;
        palette.hazeShift = kHazeShift;
        palette.hazeLevel = 0;
        palette.shadeMap = shadeRows.data();
        surface.attachPalette(&palette);
        surface.setAllFlags(GFX_SURF_CLIP);
        // A 256 by 256 texture in which every texel is 1.
        texels.assign(256 * 256, 1);
        texture.width = texture.height = texture.stride = 256;
        texture.bitDepth = 8;
        texture.bits = texels.data();
        surface.lock();
        // Fatal reports do not throw, and any message box goes to recordBox, so a failure shows in
        // sfFatal instead of stopping the test.
        AssertLog::setThrowOnFatal(false);
        previousHook = setMessageBoxHook(recordBox);
        sfFatal.clear();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp.
        setMessageBoxHook(previousHook);
        surface.unlock();
        GFXSurface::deleteRasterList();
        palette.shadeMap = nullptr;
        texture.bits = nullptr;
        edgeWalkerTable = sfRealFull;
        linearEdgeWalkerTable = sfRealLinear;
        rendererTable = savedRenderers;
        gfxPolyStages = savedStages;
    }

    // Draws the polygon with the pool's first rasters and the reference poisoned first; the
    // rest of the pool keeps GFX_RASTER_UNUSED, so the list's exit report stays quiet.
    void draw(const std::vector<Vertex>& vs, std::int32_t flags)
    {
        const std::size_t n = vs.size();
        std::vector<GFXVertex> vertexRecords(n);
        std::vector<GFXVertex*> vertices(n);
        std::vector<FloatPoint2> texRecords(n);
        std::vector<FloatPoint2*> texCoords(n);
        std::vector<std::int32_t> shades(n), hazes(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            vertexRecords[i].set(vs[i].x, vs[i].y, vs[i].z, vs[i].w);
            vertices[i] = &vertexRecords[i];
            texRecords[i] = FloatPoint2(vs[i].u, vs[i].v);
            texCoords[i] = &texRecords[i];
            shades[i] = vs[i].shade;
            hazes[i] = vs[i].haze;
        }
        // poly holds raw pointers into these local vectors; they live until draw returns, which is
        // after GFXDrawPoly has finished.
        GFXPoly poly{};
        poly.vertices = vertices.data();
        poly.texCoords = texCoords.data();
        poly.shades = shades.data();
        poly.vertexCount = static_cast<std::int32_t>(n);
        poly.flags = flags;
        poly.texture = &texture;
        poly.color = 9;
        poly.hazes = hazes.data();

        GFXRasterList* list = GFXSurface::getRasterList();
        sfPool = list->pool;
        // Pool and reference start from the same poison, so a raster that both walkers leave alone
        // compares equal, and a write past the end of the list shows.
        const std::vector<GFXRaster> poison = poisonedRasters(kPoisoned);
        std::copy(poison.begin(), poison.end(), sfPool);
        sfReference = poison;
        sfCalls.clear();
        sfEdgeStateMismatches = 0;
        // Cleared so that a renderer left over from the previous case cannot pass for this one.
        sfReceived = Received{};
        GFXDrawPoly(&surface, &poly);
    }

    std::string assertLog() const
    {
        // A missing log reads as empty, the same as a clean one.
        std::ifstream in(std::string(folder.path()) + "/assert.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    GuardedSurface surface{48, 44};
    GFXPalette palette;
    std::vector<std::uint8_t> shadeRows;
    std::vector<std::uint8_t> texels;
    GFXBitmap texture;
    // The test runs inside this folder and the assert log is written here, where assertLog reads
    // it.
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};

private:
    GFXPolyStages savedStages;
    GFXRendererTable savedRenderers;
    MessageBoxHook previousHook = nullptr;
};

// Clockwise on the screen (x right, y down), as the rasterizers fill.
std::vector<Vertex> triangle()
{
    return {{10, 0, 3, 0, 0, 1.0f, 0, 0x8000},
            {20, 10, 9, 40, 8, 0.5f, 0x10000, 0x20000},
            {0, 10, 5, 4, 60, 0.8f, 0x4000, 0x14000}};
}

std::vector<Vertex> quad()
{
    return {{5, 2, 1, 0, 0, 1.0f, 0, 0x4000},
            {40, 6, 7, 120, 10, 0.6f, 0x10000, 0x30000},
            {33, 30, 2, 100, 90, 0.9f, 0x8000, 0x10000},
            {2, 25, 4, 5, 70, 0.4f, 0x2000, 0x24000}};
}

std::vector<Vertex> pentagon()
{
    return {{20, 1, 1, 10, 0, 1.0f, 0x1000, 0x8000},
            {45, 12, 8, 200, 30, 0.7f, 0xC000, 0x30000},
            {38, 41, 3, 150, 220, 0.5f, 0x10000, 0x20000},
            {8, 38, 6, 20, 180, 0.9f, 0x6000, 0x18000},
            {2, 15, 2, 0, 60, 0.8f, 0x2000, 0x10000}};
}

// A triangle that the left edge of the surface cuts into a quad.
std::vector<Vertex> cutTriangle()
{
    return {{12, 3, 1, 0, 0, 1.0f, 0, 0x8000},
            {30, 35, 4, 90, 40, 0.5f, 0x10000, 0x20000},
            {-14, 28, 8, 10, 100, 0.8f, 0x8000, 0x14000}};
}

TEST_F(DrawThroughWalkers, RendererReceivesTheReferenceList)
{
    constexpr std::int32_t T = GFX_POLY_TEXTURE, S = GFX_POLY_SHADE, P = GFX_POLY_PERSPECTIVE;
    constexpr std::int32_t Z = GFX_POLY_ZBUFFER, H = GFX_POLY_HAZE;
    // Walker entries follow the flag bits (shade 1, texture 2, perspective 4, depth 8, haze 16, so
    // T | S is 3 and Z | T is 10), except that haze alone takes entry 8. The renderer is the
    // walker entry & 7, plus 64 on the linear table, so depth and haze never change it. The
    // triangles and the plain quad go to the linear table.
    const Case cases[] = {
        {"plain triangle", triangle(), 0, true, 0, 64},
        {"textured triangle", triangle(), T, true, 2, 66},
        {"textured shaded triangle", triangle(), T | S, true, 3, 67},
        {"perspective shaded triangle", triangle(), T | P | S, true, 7, 71},
        {"depth textured triangle", triangle(), Z | T, true, 10, 66},
        {"depth perspective shaded triangle", triangle(), Z | T | P | S, true, 15, 71},
        {"hazed textured triangle", triangle(), H | T, true, 18, 66},
        {"hazed perspective shaded triangle", triangle(), H | T | P | S, true, 23, 71},
        {"cut triangle, textured shaded", cutTriangle(), T | S, true, 3, 67},
        {"plain quad", quad(), 0, true, 0, 64},
        {"shaded quad", quad(), S, false, 1, 1},
        {"textured quad", quad(), T, false, 2, 2},
        {"perspective shaded quad", quad(), T | P | S, false, 7, 7},
        {"depth shaded quad", quad(), Z | S, false, 9, 1},
        {"haze-only quad", quad(), H, false, 8, 0},
        {"hazed shaded quad", quad(), H | S, false, 17, 1},
        {"hazed textured shaded quad", quad(), H | T | S, false, 19, 3},
        {"depth textured shaded pentagon", pentagon(), Z | T | S, false, 11, 3},
        {"hazed perspective pentagon", pentagon(), H | T | P, false, 22, 6},
        {"depth perspective shaded pentagon", pentagon(), Z | T | P | S, false, 15, 7},
    };
    for (const Case& c : cases)
    {
        draw(c.vertices, c.flags);
        ASSERT_EQ(sfFatal, "") << c.name;
        ASSERT_EQ(assertLog(), "") << c.name;
        ASSERT_EQ(sfReceived.renderer, c.renderer) << c.name;
        ASSERT_FALSE(sfCalls.empty()) << c.name;
        // Every walker call of this draw must use the expected table and entry.
        for (const Kind& kind : sfCalls)
        {
            EXPECT_EQ(kind.linear, c.linear) << c.name;
            EXPECT_EQ(kind.index, c.walker) << c.name;
        }
        EXPECT_EQ(sfEdgeStateMismatches, 0) << c.name;

        // One raster per scanline, in pool order, as the reference walked them; the first
        // begins no new line and the last ends the chain.
        const std::size_t height = static_cast<std::size_t>(sfReceived.height);
        ASSERT_GT(height, 0u) << c.name;
        ASSERT_EQ(sfReceived.chain.size(), height) << c.name;
        for (std::size_t i = 0; i < height; ++i)
        {
            // Rasters are taken from the pool in order from its start, one per scanline.
            ASSERT_EQ(sfReceived.chain[i], sfPool + i) << c.name;
            GFXRaster got = *sfReceived.chain[i];
            GFXRaster want = sfReference[i];
            // The first raster handed to the renderer opens the list, so its reference flags lose
            // GFX_RASTER_NEWLINE before the comparison.
            if (i == 0)
                want.f &= ~GFX_RASTER_NEWLINE;
            EXPECT_EQ(got.next, i + 1 < height ? sfPool + i + 1 : nullptr) << c.name;
            // next was checked on its own just above, so it is cleared on both sides, and
            // sameRaster's null bases then compare it as equal.
            got.next = want.next = nullptr;
            EXPECT_TRUE(sameRaster(got, nullptr, want, nullptr))
                << c.name << ", raster " << i << "\n got  " << describe(got) << "\n want "
                << describe(want);
        }
        // The raster just past the list must be untouched in both pools, so neither walker wrote
        // beyond its own lines.
        EXPECT_TRUE(isPoisoned(sfPool[height])) << c.name;
        EXPECT_TRUE(isPoisoned(sfReference[height])) << c.name;
    }
}

TEST_F(DrawThroughWalkers, ClockwiseTriangleGivesItsSpans)
{
    // Left edge x = 10 - y, right edge x = 10 + y: scanline y covers columns 10 - y to
    // 9 + y; scanline 0 has no pixel.
    draw(triangle(), 0);
    ASSERT_EQ(sfFatal, "");
    ASSERT_EQ(sfReceived.height, 10);
    EXPECT_EQ(sfReceived.topY, 0);
    // Scanline 0 has zero width, so its raster carries exactly GFX_RASTER_EMPTY, with no new-line
    // bit because it opens the list.
    EXPECT_EQ(sfReceived.chain[0]->f, GFX_RASTER_EMPTY);
    for (int y = 1; y < 10; ++y)
    {
        EXPECT_EQ(sfReceived.chain[y]->f, GFX_RASTER_NEWLINE) << y;
        EXPECT_EQ(sfReceived.chain[y]->x, 10 - y) << y;
        EXPECT_EQ(sfReceived.chain[y]->cnt, 2 * y - 1) << y;
    }
}

} // namespace
