// The rasterizers observed through recording walkers: the walker index, the stretches and
// edge values each walker call is handed, the finished list, the refusals and their texts;
// the polygon coverage test; and a polygon drawn end to end through GFXDrawPoly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "assertlog.h"
#include "boxrecorder.h"
#include "edgewalk.h"
#include "g_cover.h"
#include "g_surfac.h"
#include "guardedsurface.h"
#include "m_int32.h"
#include "p_draw.h"
#include "rasterize.h"
#include "tempdir.h"
#include "testpoly.h"
#include "win32.h"

namespace
{

// ---- Recording walkers ----

struct WalkerCall
{
    // Template argument of the recording walker that made the call, which is also its slot in both
    // walker tables, because installRecordingWalkers puts recordingWalker<i> at slot i.
    int index;
    GFXEdgeState entry; // the state the walker is handed
    GFXEdgeState exit;  // the state it leaves
};

// Every recording walker appends one entry per call, in call order. Tests clear it before each
// rasterize so that entry i lines up with stretch i.
std::vector<WalkerCall> sfCalls;

// What every walker writes: one raster per scanline, empty when no pixel column lies from
// leftX up to, not including, rightX; sw marks the scanline so tests can tell rasters apart.
void writeRaster(GFXRaster& r, const GFXEdgeState& s)
{
    // Each raster starts with NEWLINE. The tests expect the list's first raster without that flag,
    // such as pool[0].f == GFX_RASTER_EMPTY for the apex or 0 for a flat top.
    r.f = GFX_RASTER_NEWLINE;
    // Rounds leftX in 16.16 up to the next whole column. For example, 9 << 16 stays 9, while (9 <<
    // 16) + 1 becomes 10.
    const std::int32_t first =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(s.leftX) + 0xFFFF) >> 16);
    // Same rounding for rightX, which bounds the span as an exclusive end column.
    const std::int32_t end =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(s.rightX) + 0xFFFF) >> 16);
    // Fewer than one column gives an empty raster, with x and cnt left as they were. At an apex,
    // leftX == rightX == 10 << 16 gives first == end == 10.
    if (end - first < 1)
        r.f |= GFX_RASTER_EMPTY;
    else
    {
        r.x = first;
        // cnt is the column count minus one. On row y of the clockwise triangle, leftX = (10 - y)
        // << 16 and rightX = (10 + y) << 16, so x = 10 - y and cnt = 2y - 1.
        r.cnt = end - first - 1;
    }
    // Marks the raster with its scanline, so 0x1000 + 5 identifies the raster written for row 5.
    r.sw = 0x1000 + s.currentY;
    // Walkers fill the pool in consecutive slots, so each raster links to the next slot. The
    // finished list is still expected to end in a null next.
    r.next = &r + 1;
}

// Every value of both edges moves on by its step.
void advance(GFXEdgeState& s)
{
    // The integer fields step through wrapAdd32, while u, v and w below are floats and use a plain
    // +=.
    s.leftX = wrapAdd32(s.leftX, s.leftXStep);
    s.rightX = wrapAdd32(s.rightX, s.rightXStep);
    s.leftShade = wrapAdd32(s.leftShade, s.leftShadeStep);
    s.rightShade = wrapAdd32(s.rightShade, s.rightShadeStep);
    s.leftZ = wrapAdd32(s.leftZ, s.leftZStep);
    s.rightZ = wrapAdd32(s.rightZ, s.rightZStep);
    s.leftU += s.leftUStep;
    s.rightU += s.rightUStep;
    s.leftV += s.leftVStep;
    s.rightV += s.rightVStep;
    s.leftW += s.leftWStep;
    s.rightW += s.rightWStep;
    s.haze = wrapAdd32(s.haze, s.hazeStep);
    // Bumping currentY is what ends the walker loop at destY.
    s.currentY += 1;
}

// Walks gfxEdgeState in place from currentY up to, but not including, destY, writing one raster
// per scanline. The rasterizer therefore sees the exit state in the global. If currentY is already
// at or past destY, no raster is written, but the call is still recorded.
template <int I> GFXRaster* recordingWalker(GFXRaster* raster)
{
    // Entry is copied before the loop because s aliases the global that the loop changes.
    WalkerCall call{I, gfxEdgeState, {}};
    GFXEdgeState& s = gfxEdgeState;
    while (s.currentY < s.destY)
    {
        writeRaster(*raster, s);
        ++raster;
        advance(s);
    }
    call.exit = s;
    sfCalls.push_back(call);
    // Hands back the first unwritten slot, where the next walker call continues the list.
    return raster;
}

// A walker that walks one scanline too far.
GFXRaster* overshootingWalker(GFXRaster* raster)
{
    // Walks normally, then writes and advances one extra scanline. currentY leaves at destY + 1,
    // giving the "destY(10) <= currentY(11)" refusal expected of polyRasterize.
    GFXRaster* next = recordingWalker<0>(raster);
    writeRaster(*next, gfxEdgeState);
    advance(gfxEdgeState);
    return next + 1;
}

// Expands the index pack into the addresses of recordingWalker<0> through recordingWalker<N-1>, in
// order.
template <std::size_t... I> GFXEdgeWalkerTable recordingWalkers(std::index_sequence<I...>)
{
    return {&recordingWalker<static_cast<int>(I)>...};
}

// Both tables, with the entries of perspective without texture left empty.
void installRecordingWalkers()
{
    const GFXEdgeWalkerTable all = recordingWalkers(std::make_index_sequence<GFX_EDGE_WALKERS>());
    for (int i = 0; i < GFX_EDGE_WALKERS; ++i)
    {
        // Bit 4 set with bit 2 clear is perspective without texture. By the flag table, T adds 2
        // and T|P gives 6, so slots 4, 5, 12, 13, 20 and 21 stay null, and the rasterizers must
        // refuse those flags.
        const bool empty = (i & 6) == 4;
        // Both tables hold the same walkers, so the recorded index is the same whichever table a
        // rasterizer reads.
        edgeWalkerTable[i] = empty ? nullptr : all[i];
        linearEdgeWalkerTable[i] = empty ? nullptr : all[i];
    }
}

// ---- Expectations the Part's way ----

// num x (1.0f / den) in extended precision, truncated: the float reciprocal decides.
std::int32_t tableStep(std::int64_t num, std::int32_t den)
{
    // Truncates toward zero after multiplying by the float reciprocal. For dx = 10 and dy = 10,
    // 0.1f lies just above 0.1, so 655360 × 0.1f ≈ 65536.0001 and the result is 65536. For dy = 25
    // the reciprocal lies below, giving 65535.
    return static_cast<std::int32_t>(static_cast<long double>(num) *
                                     static_cast<long double>(1.0f / static_cast<float>(den)));
}

float tableStep(float num, std::int32_t den)
{
    // Float counterpart for u, v and w, using the same float reciprocal but multiplying in float.
    return num * (1.0f / static_cast<float>(den));
}

// Attributes as functions of the position, so that each vertex's values follow from it.
std::int32_t shadeAt(int x, int y)
{
    // Linear in x and y, so every edge has one constant shade step. For example, (8, 0) gives 24
    // << 12 = 98304.
    return (x * 3 + y * 5) << 12;
}
std::int32_t depthAt(int x, int y)
{
    // Depth at a vertex; the expectations shift it by 16 both for start values and for
    // differences.
    return x + 2 * y;
}
// Steps that floats do not hold exactly: a walk that ends at a vertex does not land on its
// values.
float uAt(int x, int y)
{
    return static_cast<float>(x) * 0.7f + static_cast<float>(y) * 0.3f;
}
float vAt(int x, int y)
{
    return static_cast<float>(y) * 0.45f - static_cast<float>(x) * 0.1f + 2.0f;
}
float wAt(int x, int y)
{
    return 1.0f + static_cast<float>(x) / 30.0f + static_cast<float>(y) / 70.0f;
}

using Point = std::pair<int, int>;
using Points = std::vector<Point>;

// Builds vertices whose attributes all follow from their positions, so any expected start or step
// can be recomputed from the stretch's end points.
std::vector<TestVertex> withAttributes(const Points& points)
{
    std::vector<TestVertex> out;
    for (const auto& [x, y] : points)
    {
        TestVertex v{x, y};
        v.z = depthAt(x, y);
        v.w = wAt(x, y);
        v.u = uAt(x, y);
        v.v = vAt(x, y);
        v.shade = shadeAt(x, y);
        // The same haze at every vertex makes every haze step zero in these walks.
        v.haze = 0x2000;
        out.push_back(v);
    }
    return out;
}

// The same polygon in the other order, vertex 0 still first.
Points reversed(const Points& p)
{
    // Keeps vertex 0 and walks the rest backward: {a, b, c, d} becomes {a, d, c, b}. The top stays
    // first while the winding turns around.
    Points out{p[0]};
    for (std::size_t i = p.size() - 1; i > 0; --i)
        out.push_back(p[i]);
    return out;
}

constexpr int EVERY_VALUE =
    GFX_POLY_SHADE | GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE | GFX_POLY_ZBUFFER;
// The index that the flag table gives for Z | T | P | S, which is EVERY_VALUE.
constexpr int EVERY_VALUE_WALKER = 15;

// One walker call: the scanlines it walks and the edges from a to b on each side.
struct Stretch
{
    // The walker call covers scanlines currentY up to, but not including, destY. The edges run
    // from vertex a down to vertex b, so b.second > a.second.
    int currentY, destY;
    Point leftA, leftB, rightA, rightB;
};

// Reversing the winding exchanges which edge lies on each side, so the counter-clockwise
// expectations are the clockwise stretches with left and right swapped.
std::vector<Stretch> swapSides(std::vector<Stretch> stretches)
{
    for (Stretch& s : stretches)
    {
        std::swap(s.leftA, s.rightA);
        std::swap(s.leftB, s.rightB);
    }
    return stretches;
}

// The values of one side of the edge state.
struct SideValues
{
    std::int32_t x, xStep, shade, shadeStep, z, zStep;
    float u, uStep, v, vStep, w, wStep;
};

// Flattens one side into a struct so that left and right go through the same comparisons.
SideValues sideOf(const GFXEdgeState& s, bool left)
{
    if (left)
        return {s.leftX, s.leftXStep, s.leftShade, s.leftShadeStep, s.leftZ, s.leftZStep,
                s.leftU, s.leftUStep, s.leftV,     s.leftVStep,     s.leftW, s.leftWStep};
    return {s.rightX, s.rightXStep, s.rightShade, s.rightShadeStep, s.rightZ, s.rightZStep,
            s.rightU, s.rightUStep, s.rightV,     s.rightVStep,     s.rightW, s.rightWStep};
}

// Decides which of an edge's values expectSide compares, and where a fresh edge's u, v and w must
// come from.
enum class Carry
{
    // Only x and xStep are compared.
    XOnly,      // the right edge on the linear path
    Everything, // values from the start vertex
    // On a fresh left edge, x, shade and z restart at the vertex, while u, v and w must equal the
    // previous call's exit values.
    WalkedUVW,  // the triangle's new left edge: u, v and w go on as walked
};

// The edge from a to b as the walker must be handed it: the steps toward b, and the values
// of a when the edge is new, else those the previous walk left.
void expectSide(const SideValues& got, const SideValues* previous, bool fresh, Point a, Point b,
                Carry carry, const std::string& where)
{
    // Steps divide the whole edge's difference by the edge's height, not by the stretch's height.
    // A continued edge therefore keeps one step across stretches.
    const int dy = b.second - a.second;
    // For the triangle's left edge (8, 0)-(2, 12), this is tableStep(-6 << 16, 12).
    EXPECT_EQ(got.xStep, tableStep(std::int64_t{b.first - a.first} << 16, dy)) << where;
    // A fresh edge starts at a's x in 16.16. A continuing edge must start where the previous
    // walker left it. previous is read only when fresh is false, which never happens for the first
    // call.
    EXPECT_EQ(got.x, fresh ? a.first << 16 : previous->x) << where;
    if (carry == Carry::XOnly)
        return;
    const auto [ax, ay] = a;
    const auto [bx, by] = b;
    // Shade is already scaled by shadeAt, so its difference is not shifted. Depth differences are
    // shifted by 16.
    EXPECT_EQ(got.shadeStep, tableStep(std::int64_t{shadeAt(bx, by) - shadeAt(ax, ay)}, dy))
        << where;
    EXPECT_EQ(got.zStep, tableStep(std::int64_t{depthAt(bx, by) - depthAt(ax, ay)} << 16, dy))
        << where;
    // u and v are each scaled by 65536 before subtracting, in float, so the expectation rounds the
    // same way at each step.
    EXPECT_EQ(got.uStep, tableStep(uAt(bx, by) * 65536.0f - uAt(ax, ay) * 65536.0f, dy)) << where;
    EXPECT_EQ(got.vStep, tableStep(vAt(bx, by) * 65536.0f - vAt(ax, ay) * 65536.0f, dy)) << where;
    EXPECT_EQ(got.wStep, tableStep(wAt(bx, by) - wAt(ax, ay), dy)) << where;
    EXPECT_EQ(got.shade, fresh ? shadeAt(ax, ay) : previous->shade) << where;
    EXPECT_EQ(got.z, fresh ? depthAt(ax, ay) << 16 : previous->z) << where;
    // u, v and w come from the vertex only for a fresh edge under Everything. Shade and z restart
    // at the vertex on any fresh edge.
    const bool fromVertex = fresh && carry == Carry::Everything;
    EXPECT_EQ(got.u, fromVertex ? uAt(ax, ay) * 65536.0f : previous->u) << where;
    EXPECT_EQ(got.v, fromVertex ? vAt(ax, ay) * 65536.0f : previous->v) << where;
    EXPECT_EQ(got.w, fromVertex ? wAt(ax, ay) : previous->w) << where;
}

// ---- The rasterizers ----

struct Rasterizer
{
    const char* name;
    bool (*rasterize)(GFXPoly*, GFXRasterList*);
    // When true, the rasterizer is only given three-vertex polygons.
    bool triangleOnly;
    // When true, the right edge is compared under Carry::Everything; otherwise only its x is
    // compared.
    bool bothEdges; // every value walked on both edges
};

// Each test loops over these three entry points and picks its expectations from the flags.
const Rasterizer kRasterizers[] = {
    {"polyTriRasterize", polyTriRasterize, true, false},
    {"polyLinearRasterize", polyLinearRasterize, false, false},
    {"polyRasterize", polyRasterize, false, true},
};

class Rasterizers : public ::testing::Test
{
public:
    // Members are built before this body runs, so the temporary directory and box recorder already
    // exist. With throwing off, fatal assertions end in a false return, and their texts land in
    // boxes.
    Rasterizers()
    {
        AssertLog::setThrowOnFatal(false);
        installRecordingWalkers();
        sfCalls.clear();
        // A 3000-raster pool, enough for every shape here. PolygonTooTall replaces it with pools
        // of its own sizes.
        EXPECT_TRUE(GFXSurface::createRasterList(3000));
        list = GFXSurface::getRasterList();
    }
    ~Rasterizers() override { GFXSurface::deleteRasterList(); }

    // The header and the pool as bytes.
    std::vector<std::uint8_t> snapshot() const
    {
        // Copies the header and the whole pool, pointers included, so comparing two snapshots
        // catches a write anywhere in the list.
        std::vector<std::uint8_t> bytes(
            sizeof(GFXRasterList) + sizeof(GFXRaster) * static_cast<std::size_t>(list->maxRasters));
        std::memcpy(bytes.data(), list, sizeof(GFXRasterList));
        std::memcpy(bytes.data() + sizeof(GFXRasterList), list->pool,
                    sizeof(GFXRaster) * static_cast<std::size_t>(list->maxRasters));
        return bytes;
    }

    // Enters a temporary directory and keeps the assertion log there, so TempDir::logged can look
    // for refusal texts.
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    // Collects the texts of boxes raised during a test. Most tests expect it to stay empty.
    BoxRecorder boxes{IDRETRY};
    GFXRasterList* list = nullptr;
};

// Vertices with only a position; every other attribute keeps TestVertex's defaults.
std::vector<TestVertex> at(const Points& points)
{
    std::vector<TestVertex> out;
    for (const auto& [x, y] : points)
        out.push_back(TestVertex{x, y});
    return out;
}

TEST_F(Rasterizers, ClockwiseTriangleFillsOneRasterPerScanline)
{
    for (const Rasterizer& r : kRasterizers)
    {
        // Row y spans pixels 10 - y through 9 + y, so raster y has x = 10 - y and cnt = 2y - 1.
        TestPoly p(at({{10, 0}, {20, 10}, {0, 10}}), 0);
        sfCalls.clear();
        ASSERT_TRUE(r.rasterize(&p.poly, list)) << r.name;
        EXPECT_EQ(list->topY, 0);
        EXPECT_EQ(list->height, 10);
        EXPECT_EQ(list->unusedRasters, list->maxRasters - 11);
        EXPECT_EQ(list->nextFree, nullptr);
        EXPECT_EQ(list->first, list->pool);
        // The apex is empty and opens the list without a NEWLINE.
        EXPECT_EQ(list->pool[0].f, GFX_RASTER_EMPTY) << r.name;
        for (int y = 1; y < 10; ++y)
        {
            const GFXRaster& raster = list->pool[y];
            EXPECT_EQ(raster.f, GFX_RASTER_NEWLINE) << r.name << " row " << y;
            EXPECT_EQ(raster.x, 10 - y) << r.name << " row " << y;
            EXPECT_EQ(raster.cnt, 2 * y - 1) << r.name << " row " << y;
            EXPECT_EQ(list->pool[y - 1].next, &raster);
        }
        // The last raster's null next ends the list.
        EXPECT_EQ(list->pool[9].next, nullptr);
        ASSERT_EQ(sfCalls.size(), 1u) << r.name;
        EXPECT_EQ(sfCalls[0].entry.currentY, 0);
        EXPECT_EQ(sfCalls[0].entry.destY, 10);
        // One pixel per row in 16.16: the left edge moves toward (0, 10) and the right toward (20,
        // 10).
        EXPECT_EQ(sfCalls[0].entry.leftXStep, -65536);
        EXPECT_EQ(sfCalls[0].entry.rightXStep, 65536);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Rasterizers, CounterClockwiseTriangleGivesEmptyRasters)
{
    for (const Rasterizer& r : kRasterizers)
    {
        // Same triangle with the other two vertices swapped. Past the apex, leftX lies to the
        // right of rightX, so every row is empty, yet the call still succeeds.
        TestPoly p(at({{10, 0}, {0, 10}, {20, 10}}), 0);
        ASSERT_TRUE(r.rasterize(&p.poly, list)) << r.name;
        EXPECT_EQ(list->height, 10);
        EXPECT_EQ(list->pool[0].f, GFX_RASTER_EMPTY);
        for (int y = 1; y < 10; ++y)
            EXPECT_EQ(list->pool[y].f, GFX_RASTER_NEWLINE | GFX_RASTER_EMPTY) << r.name << y;
        EXPECT_EQ(list->pool[9].next, nullptr);
    }
}

TEST_F(Rasterizers, HeightTwentyFiveEdgeLosesAPixelPerRowToTheFloatReciprocal)
{
    // 1.0f / 25 lies below 1/25: both x steps come out 65535, not 65536.
    TestPoly p(at({{25, 0}, {50, 25}, {0, 25}}), 0);
    ASSERT_TRUE(polyTriRasterize(&p.poly, list));
    EXPECT_EQ(sfCalls[0].entry.leftXStep, -65535);
    EXPECT_EQ(sfCalls[0].entry.rightXStep, 65535);
    for (int y = 1; y < 25; ++y)
    {
        // leftX on row y is (25 - y) << 16 plus y, which rounds up to 26 - y. rightX is (25 + y)
        // << 16 minus y, which rounds up to 25 + y. So cnt = (25 + y) - (26 - y) - 1 = 2y - 2.
        EXPECT_EQ(list->pool[y].x, 26 - y) << y;
        EXPECT_EQ(list->pool[y].cnt, 2 * y - 2) << y;
    }
}

TEST_F(Rasterizers, PolygonOnOneScanlineLeavesTheListByteForByte)
{
    // The earlier triangle fills the pool, so an untouched list can be told from a cleared one.
    TestPoly earlier(at({{10, 0}, {20, 10}, {0, 10}}), 0);
    ASSERT_TRUE(polyRasterize(&earlier.poly, list));
    const std::vector<std::uint8_t> before = snapshot();
    for (const Rasterizer& r : kRasterizers)
    {
        sfCalls.clear();
        TestPoly flat(at(r.triangleOnly ? Points{{5, 7}, {9, 7}, {1, 7}}
                                        : Points{{5, 7}, {9, 7}, {12, 7}, {1, 7}}),
                      EVERY_VALUE);
        // Every vertex lies on row 7, so the polygon has no height and is refused with no walker
        // call and no box.
        EXPECT_FALSE(r.rasterize(&flat.poly, list)) << r.name;
        EXPECT_TRUE(sfCalls.empty()) << r.name;
        EXPECT_EQ(snapshot(), before) << r.name;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Rasterizers, FlatTopStartsBothEdgesAtTheEndsOfTheTopRun)
{
    struct Case
    {
        Points polygon;
        int leftX, rightX; // where the edges start, at the top scanline
    };
    const Case triangle = {{{0, 0}, {10, 0}, {5, 10}}, 0, 10};
    // Three collinear top vertices, the top found in the middle of the run.
    const Case quad = {{{5, 0}, {10, 0}, {5, 10}, {0, 0}}, 0, 10};
    for (const Rasterizer& r : kRasterizers)
    {
        const Case& c = r.triangleOnly ? triangle : quad;
        TestPoly p(at(c.polygon), 0);
        sfCalls.clear();
        ASSERT_TRUE(r.rasterize(&p.poly, list)) << r.name;
        ASSERT_EQ(sfCalls.size(), 1u) << r.name;
        EXPECT_EQ(sfCalls[0].entry.leftX, c.leftX << 16) << r.name;
        EXPECT_EQ(sfCalls[0].entry.rightX, c.rightX << 16) << r.name;
        EXPECT_EQ(sfCalls[0].entry.destY, 10);
        // 0 means neither NEWLINE nor EMPTY. Columns 0 through 9 give cnt 9.
        EXPECT_EQ(list->pool[0].f, 0) << r.name; // the top row has pixels
        EXPECT_EQ(list->pool[0].cnt, 9) << r.name;
    }
}

TEST_F(Rasterizers, PolygonWhollyAboveRowZeroFindsItsTop)
{
    for (const Rasterizer& r : kRasterizers)
    {
        // Negative rows: topY and the walker's currentY start at -20, not at 0.
        TestPoly p(at({{10, -20}, {20, -10}, {0, -10}}), 0);
        sfCalls.clear();
        ASSERT_TRUE(r.rasterize(&p.poly, list)) << r.name;
        EXPECT_EQ(list->topY, -20) << r.name;
        EXPECT_EQ(list->height, 10) << r.name;
        ASSERT_EQ(sfCalls.size(), 1u);
        EXPECT_EQ(sfCalls[0].entry.currentY, -20);
        EXPECT_EQ(sfCalls[0].entry.destY, -10);
    }
}

// ---- What each walker call is handed ----

struct Shape
{
    const char* name;
    // Listed from the top vertex, clockwise on screen with y growing downward.
    Points clockwise;
    std::vector<Stretch> stretches; // of the clockwise order
};

// A new stretch begins at every vertex row between top and bottom. The octagon's rows 0, 2, 3, 8,
// 9, 14, 15 and 18 give seven calls. In the triangle, the left edge (8, 0)-(2, 12) spans both
// calls, while the right edge changes at row 6.
const Shape kShapes[] = {
    {"triangle",
     {{8, 0}, {20, 6}, {2, 12}},
     {{0, 6, {8, 0}, {2, 12}, {8, 0}, {20, 6}}, {6, 12, {8, 0}, {2, 12}, {20, 6}, {2, 12}}}},
    {"quad",
     {{10, 0}, {20, 5}, {12, 15}, {2, 8}},
     {{0, 5, {10, 0}, {2, 8}, {10, 0}, {20, 5}},
      {5, 8, {10, 0}, {2, 8}, {20, 5}, {12, 15}},
      {8, 15, {2, 8}, {12, 15}, {20, 5}, {12, 15}}}},
    {"octagon",
     {{10, 0}, {16, 2}, {20, 8}, {18, 14}, {10, 18}, {4, 15}, {0, 9}, {3, 3}},
     {{0, 2, {10, 0}, {3, 3}, {10, 0}, {16, 2}},
      {2, 3, {10, 0}, {3, 3}, {16, 2}, {20, 8}},
      {3, 8, {3, 3}, {0, 9}, {16, 2}, {20, 8}},
      {8, 9, {3, 3}, {0, 9}, {20, 8}, {18, 14}},
      {9, 14, {0, 9}, {4, 15}, {20, 8}, {18, 14}},
      {14, 15, {0, 9}, {4, 15}, {18, 14}, {10, 18}},
      {15, 18, {4, 15}, {10, 18}, {18, 14}, {10, 18}}}},
};

TEST_F(Rasterizers, WalkersAreHandedEachStretchWithItsEdgeValues)
{
    for (const Rasterizer& r : kRasterizers)
        for (const Shape& shape : kShapes)
            for (const bool clockwise : {true, false})
            {
                // polyTriRasterize gets only the triangle.
                if (r.triangleOnly && shape.clockwise.size() != 3)
                    continue;
                const std::string name = std::string(r.name) + " " + shape.name +
                                         (clockwise ? " clockwise" : " counter-clockwise");
                const std::vector<Stretch> stretches =
                    clockwise ? shape.stretches : swapSides(shape.stretches);
                TestPoly p(withAttributes(clockwise ? shape.clockwise : reversed(shape.clockwise)),
                           EVERY_VALUE);
                sfCalls.clear();
                ASSERT_TRUE(r.rasterize(&p.poly, list)) << name;
                ASSERT_EQ(sfCalls.size(), stretches.size()) << name;
                for (std::size_t i = 0; i < stretches.size(); ++i)
                {
                    const Stretch& s = stretches[i];
                    const GFXEdgeState& e = sfCalls[i].entry;
                    const std::string where = name + " call " + std::to_string(i);
                    // EVERY_VALUE always selects the walker at index 15.
                    EXPECT_EQ(sfCalls[i].index, EVERY_VALUE_WALKER) << where;
                    EXPECT_EQ(e.currentY, s.currentY) << where;
                    EXPECT_EQ(e.destY, s.destY) << where;
                    // An edge is fresh when its upper vertex differs from the previous stretch's.
                    // Otherwise it must continue from the previous call's exit state.
                    const bool freshLeft = i == 0 || s.leftA != stretches[i - 1].leftA;
                    const bool freshRight = i == 0 || s.rightA != stretches[i - 1].rightA;
                    SideValues previousLeft{};
                    SideValues previousRight{};
                    if (i > 0)
                    {
                        previousLeft = sideOf(sfCalls[i - 1].exit, true);
                        previousRight = sideOf(sfCalls[i - 1].exit, false);
                    }
                    // After the first call, polyTriRasterize hands the left edge's u, v and w over
                    // as walked, even on a new edge.
                    const Carry left =
                        r.triangleOnly && i > 0 ? Carry::WalkedUVW : Carry::Everything;
                    expectSide(sideOf(e, true), &previousLeft, freshLeft, s.leftA, s.leftB, left,
                               where + " left");
                    expectSide(sideOf(e, false), &previousRight, freshRight, s.rightA, s.rightB,
                               r.bothEdges ? Carry::Everything : Carry::XOnly, where + " right");
                }
                // Every shape's top is at row 0, so the height is the last stretch's destY.
                EXPECT_EQ(list->height, stretches.back().destY) << name;
            }
    EXPECT_TRUE(boxes.boxes.empty());
}

// A triangle textured and nothing else walks with its flags known: the same stretches, edges
// and list as the general walk hands over for the same triangle with every value.
TEST_F(Rasterizers, TextureOnlyTriangleWalksAsTheGeneralTriangleDoes)
{
    for (const Shape& shape : kShapes)
        for (const bool clockwise : {true, false})
        {
            if (shape.clockwise.size() != 3)
                continue;
            const std::string name =
                std::string(shape.name) + (clockwise ? " clockwise" : " counter-clockwise");
            const std::vector<TestVertex> vertices =
                withAttributes(clockwise ? shape.clockwise : reversed(shape.clockwise));
            const auto walk = [&](int flags)
            {
                TestPoly p(vertices, flags);
                sfCalls.clear();
                EXPECT_TRUE(polyTriRasterize(&p.poly, list)) << name;
                // Copies the record and the list header by value, so the second walk does not
                // overwrite the first.
                return std::make_pair(sfCalls, *list);
            };
            const auto [general, generalList] = walk(EVERY_VALUE);
            const auto [textured, texturedList] = walk(GFX_POLY_TEXTURE);
            ASSERT_EQ(textured.size(), general.size()) << name;
            for (std::size_t i = 0; i < textured.size(); ++i)
            {
                const std::string where = name + " call " + std::to_string(i);
                // By the flag table, GFX_POLY_TEXTURE alone selects index 2.
                EXPECT_EQ(textured[i].index, GFX_POLY_TEXTURE) << where;
                for (const bool exit : {false, true})
                {
                    const GFXEdgeState& t = exit ? textured[i].exit : textured[i].entry;
                    const GFXEdgeState& g = exit ? general[i].exit : general[i].entry;
                    const std::string at = where + (exit ? " exit" : " entry");
                    EXPECT_EQ(t.currentY, g.currentY) << at;
                    EXPECT_EQ(t.destY, g.destY) << at;
                    const SideValues tl = sideOf(t, true), gl = sideOf(g, true);
                    EXPECT_EQ(std::make_tuple(tl.x, tl.xStep, tl.u, tl.uStep, tl.v, tl.vStep),
                              std::make_tuple(gl.x, gl.xStep, gl.u, gl.uStep, gl.v, gl.vStep))
                        << at;
                    EXPECT_EQ(t.rightX, g.rightX) << at;
                    EXPECT_EQ(t.rightXStep, g.rightXStep) << at;
                }
            }
            EXPECT_EQ(texturedList.topY, generalList.topY) << name;
            EXPECT_EQ(texturedList.height, generalList.height) << name;
            EXPECT_EQ(texturedList.unusedRasters, generalList.unusedRasters) << name;
            // Both walks use the same pool, so even the pointers must match.
            EXPECT_EQ(texturedList.first, generalList.first) << name;
            EXPECT_EQ(texturedList.nextFree, generalList.nextFree) << name;
        }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Rasterizers, HazeIsTheMeanOfBothEdgesThroughEveryStretch)
{
    // Hazes whose steps are exact and even, so the mean is exact after every re-basing.
    struct Case
    {
        Points points;
        std::vector<std::int32_t> hazes;
        std::vector<Stretch> stretches;
    };
    // Triangle hazes: the left edge (8, 0)-(2, 12) steps 0xC00 / 12 = 0x100, and the first right
    // edge steps 0xC00 / 6 = 0x200. Call 0 expects haze 0x10000 and step 0x180. Call 1 expects
    // (0x10600 + 0x10C00) / 2 = 0x10900 and step (0x100 + 0) / 2 = 0x80.
    const Case triangle = {kShapes[0].clockwise, {0x10000, 0x10C00, 0x10C00}, kShapes[0].stretches};
    const Case quad = {
        kShapes[1].clockwise, {0x10000, 0x11400, 0x11428, 0x11000}, kShapes[1].stretches};
    for (const Rasterizer& r : kRasterizers)
    {
        const Case& c = r.triangleOnly ? triangle : quad;
        std::vector<TestVertex> v = at(c.points);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i].haze = c.hazes[i];
        auto hazeOf = [&](Point point)
        {
            for (std::size_t i = 0; i < c.points.size(); ++i)
                if (c.points[i] == point)
                    return c.hazes[i];
            return 0;
        };
        TestPoly p(v, GFX_POLY_HAZE | GFX_POLY_TEXTURE);
        sfCalls.clear();
        ASSERT_TRUE(r.rasterize(&p.poly, list)) << r.name;
        ASSERT_EQ(sfCalls.size(), c.stretches.size());
        for (std::size_t i = 0; i < c.stretches.size(); ++i)
        {
            const Stretch& s = c.stretches[i];
            auto edge = [&](Point a, Point b, std::int32_t& value)
            {
                // Integer division, exact for the hazes chosen. The value is the edge's haze at
                // the stretch's first row.
                const std::int32_t step = (hazeOf(b) - hazeOf(a)) / (b.second - a.second);
                value = hazeOf(a) + step * (s.currentY - a.second);
                return step;
            };
            std::int32_t left;
            std::int32_t right;
            const std::int32_t leftStep = edge(s.leftA, s.leftB, left);
            const std::int32_t rightStep = edge(s.rightA, s.rightB, right);
            // By the flag table, H | T selects index 18.
            EXPECT_EQ(sfCalls[i].index, 18) << r.name;
            EXPECT_EQ(sfCalls[i].entry.haze, (left + right) / 2) << r.name << " call " << i;
            EXPECT_EQ(sfCalls[i].entry.hazeStep, (leftStep + rightStep) / 2)
                << r.name << " call " << i;
        }
    }
}

TEST_F(Rasterizers, HazeOnlyPolygonWalksItsHazeAsDepth)
{
    for (const Rasterizer& r : kRasterizers)
    {
        std::vector<TestVertex> v = at({{10, 0}, {20, 10}, {0, 10}});
        v[0].haze = 0x3000;
        v[1].haze = 0x3000 + 10 * 0x100;
        // The left edge runs to (0, 10), whose haze is 0x3000 + 0x1400, so its step over 10 rows
        // is 0x200.
        v[2].haze = 0x3000 + 10 * 0x200;
        TestPoly p(v, GFX_POLY_HAZE);
        sfCalls.clear();
        ASSERT_TRUE(r.rasterize(&p.poly, list)) << r.name;
        ASSERT_EQ(sfCalls.size(), 1u);
        // Haze alone selects the same index as the depth flag, and its values arrive in the z
        // fields.
        EXPECT_EQ(sfCalls[0].index, 8) << r.name;
        EXPECT_EQ(sfCalls[0].entry.leftZ, 0x3000) << r.name;
        EXPECT_EQ(sfCalls[0].entry.leftZStep, 0x200) << r.name; // toward (0, 10)
    }
}

TEST_F(Rasterizers, WalkerIndexComesFromTheFlags)
{
    constexpr int S = GFX_POLY_SHADE, T = GFX_POLY_TEXTURE, P = GFX_POLY_PERSPECTIVE;
    constexpr int Z = GFX_POLY_ZBUFFER, H = GFX_POLY_HAZE;
    struct Case
    {
        int flags;
        int index;
    };
    const Case cases[] = {
        {0, 0},
        {S, 1},
        {T, 2},
        {T | S, 3},
        {T | P, 6},
        {T | P | S, 7},
        {Z, 8},
        {Z | S, 9},
        {Z | T, 10},
        {Z | T | S, 11},
        {Z | T | P, 14},
        {Z | T | P | S, 15},
        {H, 8},
        {H | Z, 8},
        {H | S, 17},
        {H | T, 18},
        {H | T | S, 19},
        {H | T | P, 22},
        {H | T | P | S, 23},
        // Flags the walk does not carry are not part of the index.
        {GFX_POLY_CONSTSHADE | GFX_POLY_TRANSLUCENT | GFX_POLY_TRANSPARENT, 0},
    };
    for (const Case& c : cases)
    {
        // Checked both directly and through the index that a polyRasterize call actually uses.
        EXPECT_EQ(edgeWalkerIndex(c.flags), c.index) << std::hex << c.flags;
        TestPoly p(at({{10, 0}, {20, 10}, {0, 10}}), c.flags);
        sfCalls.clear();
        ASSERT_TRUE(polyRasterize(&p.poly, list)) << std::hex << c.flags;
        ASSERT_EQ(sfCalls.size(), 1u);
        EXPECT_EQ(sfCalls[0].index, c.index) << std::hex << c.flags;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Rasterizers, RetriedFatalAssertionsReturnFalseWithoutWalking)
{
    constexpr int P = GFX_POLY_PERSPECTIVE;
    for (const Rasterizer& r : kRasterizers)
    {
        std::vector<std::string> expected;
        // Perspective without texture has no walker; depth and haze with shade has no index.
        for (const int flags : {P, P | GFX_POLY_SHADE, P | GFX_POLY_ZBUFFER, P | GFX_POLY_HAZE,
                                GFX_POLY_HAZE | GFX_POLY_ZBUFFER | GFX_POLY_SHADE})
        {
            TestPoly p(at({{10, 0}, {20, 10}, {0, 10}}), flags);
            EXPECT_FALSE(r.rasterize(&p.poly, list)) << r.name << " " << flags;
            expected.push_back("Unknown poly rasterizer!");
        }
        // Zero-initialised, so the list has no pool and maxRasters is 0.
        GFXRasterList noPool{};
        TestPoly p(at({{10, 0}, {20, 10}, {0, 10}}), 0);
        EXPECT_FALSE(r.rasterize(&p.poly, &noPool)) << r.name;
        // polyLinearRasterize reports under the polyRasterize name.
        expected.push_back(r.triangleOnly ? "polyTriRasterize: Raster list is NULL."
                                          : "polyRasterize: Raster list is NULL.");
        EXPECT_TRUE(sfCalls.empty()) << r.name;
        EXPECT_EQ(boxes.texts(), expected) << r.name;
        // Cleared so each rasterizer is compared against its own texts only.
        boxes.boxes.clear();
    }
}

TEST_F(Rasterizers, StretchThatDoesNotDescendIsFatalInPolyRasterize)
{
    // Only slot 0, the walker for flags 0, is replaced.
    edgeWalkerTable[0] = overshootingWalker;
    TestPoly p(at({{10, 0}, {20, 10}, {0, 10}}), 0);
    EXPECT_FALSE(polyRasterize(&p.poly, list));
    EXPECT_EQ(sfCalls.size(), 1u);
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"polyRasterize: destY(10) <= currentY(11).\n"});
}

TEST_F(Rasterizers, PolygonTooTallForThePoolOrTheTablesIsRefused)
{
    struct Case
    {
        int rasters; // of the pool
        int height;
        bool drawn;
    };
    // The pool must hold one raster per row, so 8 rasters refuse a height of 10. Beyond the pool,
    // 1199 rows are the most accepted.
    const Case cases[] = {{10, 10, true}, {8, 10, false}, {3000, 1199, true}, {3000, 1200, false}};
    for (const Rasterizer& r : kRasterizers)
        for (const Case& c : cases)
        {
            ASSERT_TRUE(GFXSurface::createRasterList(c.rasters));
            const std::vector<std::uint8_t> before = snapshot();
            TestPoly p(at({{10, 0}, {20, c.height}, {0, c.height}}), 0);
            EXPECT_EQ(r.rasterize(&p.poly, list), c.drawn) << r.name << " " << c.height;
            if (!c.drawn)
            {
                // A refusal leaves the header and the pool unchanged.
                EXPECT_EQ(snapshot(), before) << r.name;
                EXPECT_TRUE(TempDir::logged(std::string(r.name) + ": a polygon of " +
                                            std::to_string(c.height) + " rows is taller"));
            }
        }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Rasterizers, RingTakesAtMostTwelveVertices)
{
    Points thirteen;
    // Rows i × i rise strictly, so (0, 0) is the top and (12, 144) the bottom. Height 144 stays
    // within the pool.
    for (int i = 0; i < 13; ++i)
        thirteen.emplace_back(i, i * i); // right chain descending
    for (const Rasterizer& r : kRasterizers)
    {
        if (r.triangleOnly)
            continue;
        TestPoly p(at(thirteen), 0);
        EXPECT_FALSE(r.rasterize(&p.poly, list)) << r.name;
        EXPECT_TRUE(
            TempDir::logged(std::string(r.name) + ": a polygon has at most 12 vertices, not 13."));
        thirteen.pop_back();
        TestPoly twelve(at(thirteen), 0);
        EXPECT_TRUE(r.rasterize(&twelve.poly, list)) << r.name;
        // Restores the thirteenth vertex for the next rasterizer.
        thirteen.emplace_back(12, 144);
    }
}

TEST_F(Rasterizers, PolyRasterizeKeepsTheMiddleRastersWStep)
{
    TestPoly p(at({{10, 0}, {21, 11}, {0, 11}}), 0);
    ASSERT_TRUE(polyRasterize(&p.poly, list));
    EXPECT_EQ(list->height, 11);
    // With 11 rows the middle raster is 11 / 2 = 5, and writeRaster marked it 0x1005.
    EXPECT_EQ(list->swInt(), 0x1000 + 5); // raster 5, marked by the walker with its scanline
}

// ---- The coverage test ----

struct Interval
{
    // Row index counted from the buffer's firstRow, not from scanline 0.
    int row; // of the buffer
    // Free columns start through end, both included. The case {5, 14, 14} is one column and still
    // meets row 5.
    int start, end;
};

TEST(PolyCoverageTest, FindsAFreeIntervalOnSomeScanline)
{
    struct Case
    {
        const char* name;
        Points polygon;
        int firstRow, rowCount;
        std::vector<Interval> intervals;
        bool rowsRead;
        bool free;
    };
    const Points triangle = {{10, 0}, {20, 10}, {0, 10}}; // row y: pixels 10 - y .. 9 + y
    const Points quad = {{10, 0}, {20, 5}, {12, 15}, {2, 8}};
    const Case cases[] = {
        {"every row covered", triangle, 0, 20, {}, true, false},
        {"meets row 5", triangle, 0, 20, {{5, 0, 2}, {5, 14, 14}}, true, true},
        {"right of row 5", triangle, 0, 20, {{5, 16, 20}}, true, false},
        {"empty apex", triangle, 0, 20, {{0, 0, 100}}, true, false},
        {"rows from 5", triangle, 5, 3, {{0, 0, 4}, {2, 16, 16}}, true, true},
        {"only above row 5", triangle, 5, 3, {{0, 0, 4}}, true, false},
        {"runs past the last row", triangle, 3, 2, {{1, 6, 6}}, true, true},
        {"past the last row only", triangle, 3, 2, {{1, 0, 5}}, true, false},
        {"quad's third stretch", quad, 0, 20, {{12, 8, 8}}, true, true},
        {"left of the quad's third stretch", quad, 0, 20, {{12, 0, 7}}, true, false},
        // The last scanline lies just above the buffer, or the polygon below it.
        {"above", triangle, 10, 5, {}, false, false},
        {"below", triangle, -20, 10, {}, false, false},
    };
    for (const Case& c : cases)
    {
        std::vector<GFXCoverageInterval> nodes(c.intervals.size());
        std::vector<GFXCoverageInterval*> rows(static_cast<std::size_t>(c.rowCount), nullptr);
        // Builds each row's chain backward, so the nodes link in listed order. nodes is sized in
        // advance, so the addresses stay valid.
        for (std::size_t i = c.intervals.size(); i-- > 0;)
        {
            const Interval& in = c.intervals[i];
            nodes[i] = {in.start, in.end, rows[in.row]};
            rows[in.row] = &nodes[i];
        }
        GFXCoverageBuffer buffer{c.firstRow, c.rowCount, 0,
                                 0,          nullptr,    c.rowsRead ? rows.data() : nullptr};
        TestPoly p(at(c.polygon), 0);
        EXPECT_EQ(polyCoverageTest(&p.poly, &buffer), c.free) << c.name;
    }
}

TEST(PolyCoverageTest, PolygonTallerThanTheTablesIsRefused)
{
    TempDir folder(TempDir::Enter::Yes, TempDir::AssertLogHere::Yes);
    std::vector<GFXCoverageInterval> node{{0, 100, nullptr}};
    // Every row has columns 0 through 100 free, so only the height decides.
    std::vector<GFXCoverageInterval*> rows(1300, node.data());
    GFXCoverageBuffer buffer{0, 1300, 0, 0, nullptr, rows.data()};
    TestPoly tall(at({{10, 0}, {20, 1200}, {0, 1200}}), 0);
    EXPECT_FALSE(polyCoverageTest(&tall.poly, &buffer));
    EXPECT_TRUE(TempDir::logged("polyCoverageTest: a polygon is taller than 1199 rows."));
    TestPoly fits(at({{10, 0}, {20, 1199}, {0, 1199}}), 0);
    EXPECT_TRUE(polyCoverageTest(&fits.poly, &buffer));
}

// ---- End to end ----

void fillRenderer(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    // Starts at topY's row. The list's first raster has no NEWLINE, so it fills topY itself, and
    // each later NEWLINE moves down one row before filling.
    std::uint8_t* row = address + static_cast<std::ptrdiff_t>(list->topY) * stride;
    for (const GFXRaster* r = list->first; r; r = r->next)
    {
        if (r->f & GFX_RASTER_NEWLINE)
            row += stride;
        // cnt + 1 columns from x, in the list's color.
        if (!(r->f & GFX_RASTER_EMPTY))
            std::memset(row + r->x, list->color, static_cast<std::size_t>(r->cnt) + 1);
    }
}

class DrawPoly : public Rasterizers
{
public:
    DrawPoly() : surface(16, 16)
    {
        // The drawing in these tests goes through this fill, so the surface shows exactly the
        // rasters that were listed.
        rendererTable[GFX_LINEAR_RENDERER] = fillRenderer;
        // Locked for the whole test and unlocked in the destructor.
        surface.lock();
    }
    ~DrawPoly() override { surface.unlock(); }

    std::vector<std::string> picture() const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < 16; ++y)
        {
            std::string row;
            for (int x = 0; x < 16; ++x)
                row += surface.at(x, y) == GuardedSurface::kBackground ? '.' : '#';
            rows.push_back(row);
        }
        return rows;
    }

    GuardedSurface surface;
};

// Row y covers 10 - y through 9 + y, cut after column 15. Row 0 is the empty apex, and rows 10
// through 15 stay blank.
const std::vector<std::string> kClippedTriangle = {
    "................", ".........##.....", "........####....", ".......######...",
    "......########..", ".....##########.", "....############", "...#############",
    "..##############", ".###############", "................", "................",
    "................", "................", "................", "................",
};

TEST_F(DrawPoly, TriangleCutAtTheRightEdgeIsWalkedAsAQuad)
{
    // The clip cuts (10, 0)-(20, 10) at x = 16, one past the last column.
    TestPoly p(at({{10, 0}, {20, 10}, {0, 10}}), 0);
    GFXDrawPoly(&surface, &p.poly);
    EXPECT_EQ(picture(), kClippedTriangle);
    // Checks that nothing was written outside the 16 by 16 pixels.
    EXPECT_TRUE(surface.guardsIntact());
    // After the cut, the right edge stands at x = 16 from row 6 down, so it needs a second call
    // with a zero step.
    ASSERT_EQ(sfCalls.size(), 2u); // rows 0-5, then the vertical cut edge
    EXPECT_EQ(sfCalls[1].entry.currentY, 6);
    EXPECT_EQ(sfCalls[1].entry.rightX, 16 << 16);
    EXPECT_EQ(sfCalls[1].entry.rightXStep, 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(DrawPoly, CoverageTestDrawsOnlyWhenSomeRowIsFree)
{
    std::vector<GFXCoverageInterval> nodes(16);
    // Every row starts null, so nothing is free and nothing may be drawn.
    std::vector<GFXCoverageInterval*> rows(16, nullptr);
    GFXCoverageBuffer buffer{0, 16, 0, 0, nullptr, rows.data()};
    surface.attachCoverage(&buffer);
    TestPoly p(at({{10, 0}, {20, 10}, {0, 10}}), GFX_POLY_COVERAGETEST);
    GFXDrawPoly(&surface, &p.poly);
    EXPECT_TRUE(surface.pixelsUntouched());
    EXPECT_TRUE(sfCalls.empty());

    // Scanline 9 covers pixels 1 through 18, so the free column 15 meets it. The whole clipped
    // triangle is then drawn, not only row 9.
    nodes[9] = {15, 15, nullptr};
    rows[9] = &nodes[9];
    GFXDrawPoly(&surface, &p.poly);
    EXPECT_EQ(picture(), kClippedTriangle);
}

} // namespace
