// The edge walkers of both tables, driven from hand-built edge states into poisoned rasters:
// the per-scanline rules by example, every member against a plain reference walker on random
// sections, the per-call constants, the swapped-x drift, out-of-range steps, and
// linearStepsToFixed.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "divide.h"
#include "edgewalk.h"
#include "firstcall.h"
#include "m_int32.h"
#include "p_raster.h"
#include "span.h"

#include "referencewalk.h"

namespace
{

using namespace walktest;

// ---- Driving ----

GFXEdgeWalker walkerOf(Kind kind)
{
    return (kind.linear ? linearEdgeWalkerTable : edgeWalkerTable)[kind.index];
}

std::vector<Kind> everyMember()
{
    std::vector<Kind> kinds;
    for (bool linear : {false, true})
        for (int index = 0; index < GFX_EDGE_WALKERS; ++index)
            if ((index & 6) != 4) // perspective needs texture
                kinds.push_back({linear, index});
    return kinds;
}

std::string nameOf(Kind kind)
{
    return std::string(kind.linear ? "linear " : "") + "entry " + std::to_string(kind.index);
}

// An edge state whose every field holds the marker.
GFXEdgeState poisonedEdgeState()
{
    GFXEdgeState es;
    std::vector<std::int32_t> words(sizeof es / 4, MARK);
    std::memcpy(&es, words.data(), sizeof es);
    return es;
}

struct Walk
{
    std::vector<GFXRaster> rasters;
    GFXEdgeState after;
    std::ptrdiff_t returned; // rasters from the first
};

constexpr std::size_t SLACK = 4; // rasters past the walk that must keep the marker

Walk walkWith(GFXEdgeWalker walker, const GFXEdgeState& before, std::size_t rows)
{
    Walk w{poisonedRasters(rows + SLACK), {}, 0};
    gfxEdgeState = before;
    w.returned = walker(w.rasters.data()) - w.rasters.data();
    w.after = gfxEdgeState;
    return w;
}

Walk referenceWith(Kind kind, const GFXEdgeState& before, std::size_t rows)
{
    Walk w{poisonedRasters(rows + SLACK), before, 0};
    w.returned = referenceWalk(kind, w.after, w.rasters.data()) - w.rasters.data();
    return w;
}

void expectSameWalk(const Walk& got, const Walk& want, const std::string& what)
{
    ASSERT_EQ(got.returned, want.returned) << what;
    for (std::size_t i = 0; i < got.rasters.size(); ++i)
        ASSERT_TRUE(
            sameRaster(got.rasters[i], got.rasters.data(), want.rasters[i], want.rasters.data()))
            << what << ", raster " << i << "\n got  " << describe(got.rasters[i]) << "\n want "
            << describe(want.rasters[i]);
    EXPECT_TRUE(sameEdgeState(got.after, want.after)) << what << ": edge state";
}

class EdgeWalkerTest : public ::testing::Test
{
protected:
    void SetUp() override { initDivideTables(); }

    // A section of rows scanlines from y 10 with the edges at lx and rx, not moving.
    static GFXEdgeState section(std::int32_t lx, std::int32_t rx, std::int32_t rows)
    {
        GFXEdgeState es = poisonedEdgeState();
        es.leftX = lx;
        es.rightX = rx;
        es.leftXStep = es.rightXStep = 0;
        es.currentY = 10;
        es.destY = 10 + rows;
        return es;
    }

    // Every value of every attribute zero, stepping nowhere.
    static void clearValues(GFXEdgeState& es)
    {
        es.leftShade = es.rightShade = es.leftShadeStep = es.rightShadeStep = 0;
        es.leftZ = es.rightZ = es.leftZStep = es.rightZStep = 0;
        es.haze = es.hazeStep = 0;
        es.leftU = es.rightU = es.leftUStep = es.rightUStep = es.polySU = 0;
        es.leftV = es.rightV = es.leftVStep = es.rightVStep = es.polySV = 0;
        es.leftW = es.rightW = es.leftWStep = es.rightWStep = es.polySW = 0;
    }
};

// ---- The scanline rules by example ----

TEST_F(EdgeWalkerTest, FirstColumnCountAndPrestep)
{
    // u shows the prestep P: with su one texel per pixel, u = P texels.
    struct Case
    {
        const char* name;
        std::int32_t lx, rx;
        std::int32_t x, cnt;
        std::int32_t u; // 16.16, of edgeWalkTexture with one texel per pixel
    };
    const Case cases[] = {
        {"2.5 to 5.0: columns 3 and 4", 2 * FIX + FIX / 2, 5 * FIX, 3, 1, FIX / 2},
        {"left on a column: P 0", 3 * FIX, 6 * FIX, 3, 2, 0},
        {"just right of a column: P 65535/65536", 3 * FIX + 1, 6 * FIX, 4, 1, 65535},
        {"one pixel", 7 * FIX, 7 * FIX + 1, 7, 0, 0},
    };
    for (const Case& c : cases)
    {
        GFXEdgeState es = section(c.lx, c.rx, 1);
        clearValues(es);
        // dU equal to the width in texels: su is one texel per pixel.
        es.rightU = static_cast<float>(c.rx - c.lx);
        const Walk w = walkWith(edgeWalkerTable[2], es, 1);
        EXPECT_EQ(w.rasters[0].f, GFX_RASTER_NEWLINE) << c.name;
        EXPECT_EQ(w.rasters[0].x, c.x) << c.name;
        EXPECT_EQ(w.rasters[0].cnt, c.cnt) << c.name;
        EXPECT_EQ(w.rasters[0].su, FIX) << c.name;
        EXPECT_EQ(w.rasters[0].u, c.u) << c.name;

        // The linear path moves leftU by P x polySU.
        es.polySU = 65536.0f;
        const Walk linear = walkWith(linearEdgeWalkerTable[2], es, 1);
        EXPECT_EQ(linear.rasters[0].x, c.x) << c.name;
        EXPECT_EQ(linear.rasters[0].cnt, c.cnt) << c.name;
        EXPECT_EQ(linear.rasters[0].u, c.u) << c.name;
        EXPECT_EQ(linear.rasters[0].su, MARK) << c.name << ": no steps on the linear path";
    }
}

TEST_F(EdgeWalkerTest, EqualEdgesGiveEmptyRastersAndStillAdvance)
{
    for (const Kind kind : everyMember())
    {
        GFXEdgeState es = section(4 * FIX + 123, 4 * FIX + 123, 3);
        es.leftXStep = es.rightXStep = FIX / 3;
        clearValues(es);
        es.leftShadeStep = es.rightShadeStep = 0x100;
        es.leftZStep = es.rightZStep = 0x10000;
        es.hazeStep = 0x2000;
        es.leftUStep = es.rightUStep = es.leftVStep = es.rightVStep = 512.0f;
        es.leftWStep = es.rightWStep = 0.25f;
        const Walk w = walkWith(walkerOf(kind), es, 3);
        ASSERT_EQ(w.returned, 3) << nameOf(kind);
        for (int i = 0; i < 3; ++i)
        {
            GFXRaster want = poisonedRasters(1)[0];
            want.f = GFX_RASTER_NEWLINE | GFX_RASTER_EMPTY;
            want.next = w.rasters[i].next;
            EXPECT_TRUE(sameRaster(w.rasters[i], nullptr, want, nullptr))
                << nameOf(kind) << " raster " << i << ": " << describe(w.rasters[i]);
            EXPECT_EQ(w.rasters[i].next, w.rasters.data() + i + 1) << nameOf(kind);
        }
        EXPECT_TRUE(isPoisoned(w.rasters[3]));

        // Everything the member carries advanced by three scanlines (rising x steps: the
        // swapped members add exactly too); the right edge's values on the polygon path only.
        GFXEdgeState want = es;
        want.leftX = want.rightX = 4 * FIX + 123 + 3 * (FIX / 3);
        want.currentY = 13;
        const bool both = !kind.linear;
        if (kind.shade())
        {
            want.leftShade = 0x300;
            want.rightShade = both ? 0x300 : 0;
        }
        if (kind.depth())
        {
            want.leftZ = 0x30000;
            want.rightZ = both ? 0x30000 : 0;
        }
        if (kind.haze())
            want.haze = 0x6000;
        if (kind.texture())
        {
            want.leftU = want.leftV = 1536.0f;
            want.rightU = want.rightV = both ? 1536.0f : 0.0f;
        }
        if (kind.persp())
        {
            want.leftW = 0.75f;
            want.rightW = both ? 0.75f : 0.0f;
        }
        EXPECT_TRUE(sameEdgeState(w.after, want)) << nameOf(kind);
    }
}

TEST_F(EdgeWalkerTest, SectionWithNoScanlinesWritesNothing)
{
    // currentY equal to destY, and below it: nothing walked, the argument comes back.
    for (const Kind kind : everyMember())
        for (std::int32_t destY : {10, 9, -5, INT32_MIN})
        {
            GFXEdgeState es = section(2 * FIX, 9 * FIX, 0);
            clearValues(es);
            es.destY = destY;
            es.leftXStep = FIX;
            const Walk w = walkWith(walkerOf(kind), es, 0);
            EXPECT_EQ(w.returned, 0) << nameOf(kind) << " destY " << destY;
            EXPECT_TRUE(isPoisoned(w.rasters[0])) << nameOf(kind);
            EXPECT_TRUE(sameEdgeState(w.after, es)) << nameOf(kind) << " destY " << destY;
        }
}

TEST_F(EdgeWalkerTest, IntegerShadeAndDepthStepOverThePixelCount)
{
    // s at the left edge itself, ss = (right - left) x R16[n] >> 16.
    struct Case
    {
        int index;
        std::int32_t left, right, n;
        std::int32_t step;
    };
    const Case cases[] = {
        {1, 0, 0x40000, 4, 0x10000},
        {1, 0x40000, 0, 4, -0x10000},
        {1, 0, 0x10000, 3, 21845},
        {1, 0, -1, 3, -1}, // the shift rounds toward minus infinity
        {1, 0, 1, 3, 0},
        {8, 5 << 16, 1 << 16, 4, -0x10000},
        {9, 0, 7 << 16, 7, 65534}, // 7 x R16[7], the truncated 9362
    };
    for (const Case& c : cases)
    {
        GFXEdgeState es = section(0, c.n * FIX, 1);
        clearValues(es);
        es.leftShade = es.leftZ = c.left;
        es.rightShade = es.rightZ = c.right;
        const Walk w = walkWith(edgeWalkerTable[c.index], es, 1);
        const GFXRaster& r = w.rasters[0];
        EXPECT_EQ(r.cnt, c.n - 1);
        if (c.index & 1)
        {
            EXPECT_EQ(r.s, c.left) << "entry " << c.index;
            EXPECT_EQ(r.ss, c.step) << "entry " << c.index;
        }
        if (c.index & 8)
        {
            EXPECT_EQ(r.z, c.left) << "entry " << c.index;
            EXPECT_EQ(r.sz, c.step) << "entry " << c.index;
        }
        EXPECT_EQ(r.su, MARK) << "integer members write no texture values";
    }
}

TEST_F(EdgeWalkerTest, RastersPastTheReciprocalTableTakeTheSameQuotient)
{
    // Past 1199 pixels the reciprocal is 65536 / n itself; below, the table's entry.
    struct Case
    {
        int index;
        std::int32_t n;
    };
    const Case cases[] = {{1, 1199}, {1, 1200}, {1, 1500}, {8, 4000}, {9, 1200}, {17, 30000}};
    for (const Case& c : cases)
    {
        GFXEdgeState es = section(0, c.n * FIX, 1);
        clearValues(es);
        es.rightShade = es.rightZ = c.n << 12;
        const Walk w = walkWith(edgeWalkerTable[c.index], es, 1);
        const std::int32_t want = low32((std::int64_t{c.n} << 12) * (65536 / c.n) >> 16);
        EXPECT_EQ(w.rasters[0].cnt, c.n - 1) << c.n;
        EXPECT_EQ((c.index & 1) ? w.rasters[0].ss : w.rasters[0].sz, want)
            << "entry " << c.index << ", " << c.n << " pixels";
    }
    EXPECT_EQ(reciprocalTable16[1199], 65536 / 1199);
}

TEST_F(EdgeWalkerTest, TexturedMembersDivideByTheExactWidth)
{
    // 0.5 to 4.0 is 3.5 pixels: x 1, columns 1 to 3; u 0 to 4 texels.
    GFXEdgeState es = section(FIX / 2, 4 * FIX, 1);
    clearValues(es);
    es.rightU = 4 * 65536.0f;
    es.rightShade = 7 << 16;
    es.rightZ = 7 << 16;
    const Walk affine = walkWith(edgeWalkerTable[2], es, 1);
    EXPECT_EQ(affine.rasters[0].x, 1);
    EXPECT_EQ(affine.rasters[0].cnt, 2);
    EXPECT_EQ(affine.rasters[0].su, 74898); // 8/7 texel per pixel
    EXPECT_EQ(affine.rasters[0].u, 37449);  // the half-pixel prestep
    EXPECT_EQ(affine.rasters[0].sv, 0);

    const Walk persp = walkWith(edgeWalkerTable[6], es, 1);
    EXPECT_EQ(persp.rasters[0].suFloat(), static_cast<float>(4 * 65536.0L / 3.5L));
    EXPECT_EQ(persp.rasters[0].uFloat(), static_cast<float>(0.5L * 4 * 65536.0L / 3.5L));
    EXPECT_EQ(persp.rasters[0].wFloat(), 0.0f);

    // Shade and depth: the width, not the pixel count; no prestep on the start.
    const Walk shaded = walkWith(edgeWalkerTable[11], es, 1);
    EXPECT_EQ(shaded.rasters[0].s, 0);
    EXPECT_EQ(shaded.rasters[0].ss, 2 << 16);
    EXPECT_EQ(shaded.rasters[0].z, 0);
    EXPECT_EQ(shaded.rasters[0].sz, 2 << 16);
}

TEST_F(EdgeWalkerTest, StepsBeyond32BitsBecomeIndefinite)
{
    // Edges 2/65536 pixel apart around column 4: one pixel, R = 32768.
    GFXEdgeState es = section(4 * FIX - 1, 4 * FIX + 1, 1);
    clearValues(es);
    es.rightU = 1e6f * 65536.0f;
    es.rightV = -1e6f * 65536.0f;
    es.rightShade = 0x7FFF0000;
    const Walk w = walkWith(edgeWalkerTable[3], es, 1);
    EXPECT_EQ(w.rasters[0].cnt, 0);
    EXPECT_EQ(w.rasters[0].su, INT32_MIN);
    EXPECT_EQ(w.rasters[0].sv, INT32_MIN);
    EXPECT_EQ(w.rasters[0].ss, INT32_MIN);
    EXPECT_EQ(w.rasters[0].s, 0);
}

TEST_F(EdgeWalkerTest, HazeIsOneValuePerRaster)
{
    for (const Kind kind : everyMember())
    {
        if (!kind.haze())
            continue;
        GFXEdgeState es = section(0, 20 * FIX, 4);
        clearValues(es);
        es.haze = 0x12000;
        es.hazeStep = 0x3000;
        es.rightShade = 0x100000;
        const Walk w = walkWith(walkerOf(kind), es, 4);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(w.rasters[i].z, 0x12000 + i * 0x3000) << nameOf(kind);
            EXPECT_EQ(w.rasters[i].sz, MARK) << nameOf(kind) << ": no haze step";
        }
        EXPECT_EQ(w.after.haze, 0x12000 + 4 * 0x3000) << nameOf(kind);
    }
}

TEST_F(EdgeWalkerTest, SwappedXOfDepthShadeDriftsOnNegativeSteps)
{
    // Entry 9 keeps x with swapped halves: a falling edge gains 1/65536 per scanline, which
    // puts it on the next column when it lands exactly on one. Entry 8 adds exactly.
    GFXEdgeState es = section(10 * FIX, 30 * FIX, 4);
    clearValues(es);
    es.leftXStep = -FIX;
    es.rightXStep = FIX / 2;
    const Walk exact = walkWith(edgeWalkerTable[8], es, 4);
    const Walk swapped = walkWith(edgeWalkerTable[9], es, 4);
    const Walk hazeShade = walkWith(edgeWalkerTable[17], es, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(exact.rasters[i].x, 10 - i);
        EXPECT_EQ(swapped.rasters[i].x, i == 0 ? 10 : 11 - i) << "scanline " << i;
        EXPECT_EQ(hazeShade.rasters[i].x, swapped.rasters[i].x) << "scanline " << i;
        // The right edge steps forward and adds exactly.
        EXPECT_EQ(swapped.rasters[i].x + swapped.rasters[i].cnt,
                  exact.rasters[i].x + exact.rasters[i].cnt);
    }
    EXPECT_EQ(exact.after.leftX, 6 * FIX);
    EXPECT_EQ(swapped.after.leftX, 6 * FIX + 4);
    EXPECT_EQ(swapped.after.rightX, 32 * FIX);
}

TEST_F(EdgeWalkerTest, LinearMembersHandOnTheLeftEdgesValues)
{
    GFXEdgeState es = section(2 * FIX + FIX / 2, 9 * FIX, 2);
    clearValues(es);
    es.leftShade = 0x30000;
    es.leftShadeStep = 0x1000;
    es.rightShade = 0x7FFF0000; // never read on this path
    es.leftZ = 0x50000;
    es.leftZStep = -0x100;
    es.leftU = 1000.0f;
    es.polySU = 3000.0f;
    es.leftV = -1000.0f;
    es.polySV = -3000.0f;
    es.leftW = 0.5f;
    es.polySW = 0.25f;
    const Walk w = walkWith(linearEdgeWalkerTable[15], es, 2);
    const GFXRaster& r = w.rasters[0];
    EXPECT_EQ(r.s, 0x30000);
    EXPECT_EQ(r.z, 0x50000);
    EXPECT_EQ(r.uFloat(), 2500.0f);
    EXPECT_EQ(r.vFloat(), -2500.0f);
    EXPECT_EQ(r.wFloat(), 0.625f);
    EXPECT_EQ(r.ss, MARK);
    EXPECT_EQ(r.sz, MARK);
    EXPECT_EQ(r.su, MARK);
    EXPECT_EQ(r.sw, MARK);
    EXPECT_EQ(w.rasters[1].s, 0x31000);
    EXPECT_EQ(w.rasters[1].z, 0x50000 - 0x100);
    EXPECT_EQ(w.after.rightShade, 0x7FFF0000);

    const Walk affine = walkWith(linearEdgeWalkerTable[11], es, 2);
    EXPECT_EQ(affine.rasters[0].u, 2500);
    EXPECT_EQ(affine.rasters[0].v, -2500);
    EXPECT_EQ(affine.rasters[0].w, MARK);
}

TEST_F(EdgeWalkerTest, TablesHoldEveryMemberAndShareTwo)
{
    for (int index = 0; index < GFX_EDGE_WALKERS; ++index)
    {
        const bool empty = (index & 6) == 4;
        EXPECT_EQ(edgeWalkerTable[index] == nullptr, empty) << index;
        EXPECT_EQ(linearEdgeWalkerTable[index] == nullptr, empty) << index;
        const bool shared = index == 0 || index == 16;
        if (!empty)
        {
            EXPECT_EQ(edgeWalkerTable[index] == linearEdgeWalkerTable[index], shared) << index;
        }
    }
    EXPECT_EQ(edgeWalkerTable[0], &edgeWalk);
    EXPECT_EQ(edgeWalkerTable[16], &edgeWalkHaze);
    EXPECT_EQ(gfxPolyStages.linearStepsToFixed, &linearStepsToFixed);
}

// ---- Every member against the reference ----

float randomFloat(std::mt19937& rng, float lo, float hi)
{
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

std::int32_t randomInt(std::mt19937& rng, std::int32_t lo, std::int32_t hi)
{
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
}

// A section whose edges stay on the surface, as the clipper leaves them, and at least a pixel
// right of its left side (where a swapped x would stop drifting); they may cross, meet or run
// a fraction of a pixel apart.
GFXEdgeState randomSection(std::mt19937& rng, std::int32_t rows)
{
    GFXEdgeState es = poisonedEdgeState();
    const std::int32_t width = 640 * FIX;
    const auto edge = [&](std::int32_t& x, std::int32_t& step)
    {
        const std::int32_t from = randomInt(rng, FIX, width);
        const std::int32_t to = randomInt(rng, FIX, width);
        x = from;
        step = rows > 0 ? (to - from) / rows : 0;
    };
    edge(es.leftX, es.leftXStep);
    switch (randomInt(rng, 0, 3))
    {
    case 0: // the same edge: empty rasters
        es.rightX = es.leftX;
        es.rightXStep = es.leftXStep;
        break;
    case 1: // a hair to the right
        es.rightX = es.leftX + randomInt(rng, 1, 3);
        es.rightXStep = es.leftXStep;
        break;
    default:
        edge(es.rightX, es.rightXStep);
    }
    es.leftShade = randomInt(rng, 0, 0x1F0000);
    es.rightShade = randomInt(rng, 0, 0x1F0000);
    es.leftShadeStep = randomInt(rng, -0x8000, 0x8000);
    es.rightShadeStep = randomInt(rng, -0x8000, 0x8000);
    es.leftZ = randomInt(rng, 0, 0x7FFFFFFF);
    es.rightZ = randomInt(rng, 0, 0x7FFFFFFF);
    es.leftZStep = randomInt(rng, -0x1000000, 0x1000000);
    es.rightZStep = randomInt(rng, -0x1000000, 0x1000000);
    es.haze = randomInt(rng, 0x2000, 0x3D000);
    es.hazeStep = randomInt(rng, -0x800, 0x800);
    for (float* u : {&es.leftU, &es.rightU, &es.leftV, &es.rightV})
        *u = randomFloat(rng, -256 * 65536.0f, 512 * 65536.0f);
    for (float* s : {&es.leftUStep, &es.rightUStep, &es.leftVStep, &es.rightVStep})
        *s = randomFloat(rng, -4 * 65536.0f, 4 * 65536.0f);
    es.leftW = randomFloat(rng, 0.01f, 2.0f);
    es.rightW = randomFloat(rng, 0.01f, 2.0f);
    es.leftWStep = randomFloat(rng, -0.01f, 0.01f);
    es.rightWStep = randomFloat(rng, -0.01f, 0.01f);
    es.polySU = randomFloat(rng, -8 * 65536.0f, 8 * 65536.0f);
    es.polySV = randomFloat(rng, -8 * 65536.0f, 8 * 65536.0f);
    es.polySW = randomFloat(rng, -0.01f, 0.01f);
    es.currentY = randomInt(rng, 0, 400);
    es.destY = es.currentY + rows;
    return es;
}

TEST_F(EdgeWalkerTest, EveryMemberMatchesTheReferenceOnRandomSections)
{
    std::mt19937 rng(20261215);
    for (const Kind kind : everyMember())
        for (int trial = 0; trial < 300; ++trial)
        {
            const std::int32_t rows = randomInt(rng, 0, 40);
            const GFXEdgeState es = randomSection(rng, rows);
            expectSameWalk(walkWith(walkerOf(kind), es, rows), referenceWith(kind, es, rows),
                           nameOf(kind) + ", trial " + std::to_string(trial));
            if (HasFatalFailure())
                return;
        }
}

// A left edge on a column moves the values by zero columns of the steps, but an infinite or
// NaN step still makes the product NaN: such rows match the reference whatever the steps are.
TEST_F(EdgeWalkerTest, LinearMembersOnAColumnKeepWhatTheStepsMake)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float steps[] = {0.0f, -0.0f, 1.0f / 3.0f, -65536.0f * 7.3f, inf, -inf, nan};
    // Every row on a column, leftward too; then one on, one off, one on again; then the first
    // row alone on one. The right edge moves away, or crosses the left one into empty rows.
    const std::int32_t xSteps[] = {0, 2 * FIX, -FIX, FIX / 2, FIX + 1};
    const std::int32_t rightSteps[] = {2 * FIX, -4 * FIX};
    for (const Kind kind : everyMember())
    {
        if (!kind.linear || !kind.texture())
            continue;
        for (const float step : steps)
            for (const float other : {step, 2.0f})
                for (const std::int32_t xStep : xSteps)
                    for (const std::int32_t rightStep : rightSteps)
                    {
                        GFXEdgeState es = section(2 * FIX, 9 * FIX, 3);
                        clearValues(es);
                        es.leftXStep = xStep;
                        es.rightXStep = rightStep;
                        es.leftU = -0.0f;
                        es.leftV = 65536.0f * 100.5f;
                        es.leftW = 0.5f;
                        // Rows apart by steps that no whole sum or swapped store would keep.
                        es.leftUStep = 65536.0f * 1.3f;
                        es.leftVStep = -65536.0f * 2.7f;
                        es.leftWStep = 0.01f;
                        es.polySU = step;
                        es.polySV = other;
                        es.polySW = step;
                        expectSameWalk(walkWith(walkerOf(kind), es, 3), referenceWith(kind, es, 3),
                                       nameOf(kind) + ", step " + std::to_string(step) + ", " +
                                           std::to_string(other) + ", x steps " +
                                           std::to_string(xStep) + ", " +
                                           std::to_string(rightStep));
                        if (HasFatalFailure())
                            return;
                    }
    }
}

#if defined(__x86_64__) || defined(__i386__)

// The reset's rounding holds for the program, but code may set another mode after it: the
// rounded values stay ties to even whatever the x87 is set to, and an unmasked invalid
// exception does not trap on a step beyond 32 bits.
TEST_F(EdgeWalkerTest, RoundedValuesIgnoreTheModeSetAfterTheReset)
{
    // Flags an earlier case left would trap at once under an unmasked exception.
    const auto setX87 = [](std::uint16_t control)
    {
        asm volatile("fnclex");
        asm volatile("fldcw %0" : : "m"(control));
    };
    struct Mode
    {
        const char* name;
        std::uint16_t control; // 64-bit significand throughout
    };
    const Mode modes[] = {
        {"upward", 0x0B7F},
        {"toward zero", 0x0F7F},
        {"nearest, invalid unmasked", 0x037E},
    };
    std::mt19937 rng(35);
    for (const Kind kind : everyMember())
    {
        if (!kind.texture())
            continue;
        const GFXEdgeState warm = randomSection(rng, 2);
        walkWith(walkerOf(kind), warm, 2); // the first call's reset happens here
        for (const Mode& mode : modes)
            for (int trial = 0; trial < 30; ++trial)
            {
                const std::int32_t rows = randomInt(rng, 0, 20);
                const GFXEdgeState es = randomSection(rng, rows);
                setX87(mode.control);
                const Walk got = walkWith(walkerOf(kind), es, rows);
                const Walk want = referenceWith(kind, es, rows);
                gfxResetFloatingPoint();
                expectSameWalk(got, want, nameOf(kind) + ", " + mode.name);
                if (HasFatalFailure())
                    return;
            }
    }
    for (const Mode& mode : modes)
    {
        GFXEdgeState es = section(4 * FIX - 1, 4 * FIX + 1, 1);
        clearValues(es);
        es.rightU = 1e6f * 65536.0f;
        es.rightShade = 0x7FFF0000;
        setX87(mode.control);
        const Walk w = walkWith(edgeWalkerTable[3], es, 1);
        GFXRasterList list{};
        list.setSUFloat(2.5f);
        list.setSVFloat(-3e9f);
        linearStepsToFixed(&list);
        gfxResetFloatingPoint();
        EXPECT_EQ(w.rasters[0].su, INT32_MIN) << mode.name;
        EXPECT_EQ(w.rasters[0].ss, INT32_MIN) << mode.name;
        EXPECT_EQ(list.suInt(), 2) << mode.name;
        EXPECT_EQ(list.svInt(), INT32_MIN) << mode.name;
    }
}

// The linear members take the polygon's steps per 1/65536 of a column: steps at the ends of
// the float range, denormal ones included, added to start values on ties, in every x87
// rounding mode and under an SSE control register that reads denormals as zero and rounds up.
TEST_F(EdgeWalkerTest, LinearMembersStepToTheBitInEveryMode)
{
    const auto setModes = [](std::uint16_t x87, std::uint32_t sse)
    {
        asm volatile("fnclex");
        asm volatile("fldcw %0" : : "m"(x87));
        asm volatile("ldmxcsr %0" : : "m"(sse));
    };
    struct Mode
    {
        const char* name;
        std::uint16_t x87;
        std::uint32_t sse;
    };
    const Mode modes[] = {
        {"nearest", 0x037F, 0x1F80},
        {"upward", 0x0B7F, 0x1F80},
        {"downward", 0x077F, 0x1F80},
        {"toward zero", 0x0F7F, 0x1F80},
        {"upward, SSE denormals as zero and upward", 0x0B7F, 0x1F80 | 0x8040 | 0x4000},
        {"53-bit significand, toward zero", 0x0E7F, 0x1F80},
    };
    const float steps[] = {std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::denorm_min(),
                           1e-40f,
                           std::numeric_limits<float>::min(),
                           -3.0e-30f,
                           1.0f / 3.0f,
                           -65536.0f * 7.3f,
                           3.0e38f};
    const float starts[] = {2.5f, -3.5f, 65536.0f * 100.25f};
    for (const Kind kind : everyMember())
    {
        if (!kind.linear || !kind.texture())
            continue;
        for (const Mode& mode : modes)
            for (const float step : steps)
                for (const float start : starts)
                {
                    GFXEdgeState es = section(2 * FIX + 0x1235, 9 * FIX, 3);
                    clearValues(es);
                    es.leftXStep = 0x4321;
                    es.leftU = start;
                    es.leftV = -start;
                    es.leftW = start;
                    es.polySU = step;
                    es.polySV = -step;
                    es.polySW = step;
                    setModes(mode.x87, mode.sse);
                    const Walk got = walkWith(walkerOf(kind), es, 3);
                    const Walk want = referenceWith(kind, es, 3);
                    gfxResetFloatingPoint();
                    expectSameWalk(got, want,
                                   nameOf(kind) + ", " + mode.name + ", step " +
                                       std::to_string(step) + ", start " + std::to_string(start));
                    if (HasFatalFailure())
                        return;
                }
    }
}

#endif

// ---- Per-call constants ----

TEST_F(EdgeWalkerTest, FirstCallWalksAsLaterCallsDo)
{
    std::mt19937 rng(7);
    for (const Kind kind : everyMember())
    {
        const GFXEdgeState es = randomSection(rng, 12);
        const Walk first = walkWith(walkerOf(kind), es, 12);
        const Walk second = walkWith(walkerOf(kind), es, 12);
        expectSameWalk(first, second, nameOf(kind));
        expectSameWalk(first, referenceWith(kind, es, 12), nameOf(kind));
    }
}

TEST_F(EdgeWalkerTest, EachCallWalksWithItsOwnConstants)
{
    // Two calls with different bounds and steps: the second is not bound by the first's.
    std::mt19937 rng(11);
    for (const Kind kind : everyMember())
    {
        const GFXEdgeState a = randomSection(rng, 5);
        const GFXEdgeState b = randomSection(rng, 17);
        expectSameWalk(walkWith(walkerOf(kind), a, 17), referenceWith(kind, a, 17),
                       nameOf(kind) + ", first call");
        expectSameWalk(walkWith(walkerOf(kind), b, 17), referenceWith(kind, b, 17),
                       nameOf(kind) + ", second call");
    }
}

TEST_F(EdgeWalkerTest, SectionsOfOnePolygonStopAtTheirOwnDestY)
{
    // A left edge that turns at scanline 4 and a right edge at 9, as the rasterizer hands
    // them on: the second call starts where the first returned.
    for (const Kind kind : everyMember())
    {
        std::vector<GFXRaster> rasters = poisonedRasters(16);
        GFXEdgeState es = section(20 * FIX, 22 * FIX, 4);
        clearValues(es);
        es.leftXStep = -2 * FIX;
        es.rightXStep = FIX;
        es.leftShadeStep = es.rightShadeStep = 0x800;
        es.rightU = 100.0f;
        es.leftW = es.rightW = 1.0f;
        gfxEdgeState = es;
        GFXRaster* next = walkerOf(kind)(rasters.data());
        EXPECT_EQ(next, rasters.data() + 4) << nameOf(kind);
        EXPECT_EQ(gfxEdgeState.currentY, 14) << nameOf(kind);
        EXPECT_TRUE(isPoisoned(rasters[4])) << nameOf(kind);

        gfxEdgeState.leftXStep = 3 * FIX; // the next left edge
        gfxEdgeState.destY = 19;
        GFXEdgeState second = gfxEdgeState;
        next = walkerOf(kind)(next);
        EXPECT_EQ(next, rasters.data() + 9) << nameOf(kind);
        EXPECT_EQ(gfxEdgeState.currentY, 19) << nameOf(kind);
        EXPECT_TRUE(isPoisoned(rasters[9])) << nameOf(kind);

        std::vector<GFXRaster> want = poisonedRasters(5 + SLACK);
        referenceWalk(kind, second, want.data());
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(sameRaster(rasters[4 + i], rasters.data() + 4, want[i], want.data()))
                << nameOf(kind) << " raster " << 4 + i << ": " << describe(rasters[4 + i]);
        // 12 after the first section, 24 after the second; the swapped members drifted 4/65536
        // on the falling edge.
        EXPECT_EQ(rasters[8].x, kind.swappedX() ? 25 : 24) << nameOf(kind);
    }
}

// ---- linearStepsToFixed ----

TEST(LinearStepsToFixed, RoundsTheHeadersTextureStepsToEven)
{
    struct Case
    {
        float su, sv;
        std::int32_t fixedSU, fixedSV;
    };
    const Case cases[] = {
        {2.5f, -3.5f, 2, -4},
        {65536.0f, -0.5f, 65536, 0},
        {1.5f, 3e9f, 2, INT32_MIN}, // beyond 32 bits: the x87's masked answer
        {std::nanf(""), -3e9f, INT32_MIN, INT32_MIN},
        {-2147483648.0f, 2147483520.0f, INT32_MIN, 2147483520}, // the last in range
        {0.49999997f, -0.5000001f, 0, -1},
        {-0.0f, 1e-45f, 0, 0},
        {8388609.0f, -8388607.5f, 8388609, -8388608},
        {std::numeric_limits<float>::infinity(), -2147483904.0f, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases)
    {
        GFXRasterList list{};
        list.setSUFloat(c.su);
        list.setSVFloat(c.sv);
        list.setSWFloat(0.75f);
        list.ss = 0x1234;
        list.sz = 0x5678;
        linearStepsToFixed(&list);
        EXPECT_EQ(list.suInt(), c.fixedSU) << c.su;
        EXPECT_EQ(list.svInt(), c.fixedSV) << c.sv;
        EXPECT_EQ(list.swFloat(), 0.75f);
        EXPECT_EQ(list.ss, 0x1234);
        EXPECT_EQ(list.sz, 0x5678);
    }
}

TEST(LinearStepsToFixed, RoundsEveryFloatAsTheGeneralRoundingDoes)
{
    // Bit patterns across the whole float range, both signs, every exponent.
    for (std::uint64_t pattern = 0; pattern <= 0xFFFFFFFFu; pattern += 997)
    {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
        GFXRasterList list{};
        list.setSUFloat(f);
        list.setSVFloat(-f);
        linearStepsToFixed(&list);
        ASSERT_EQ(list.suInt(), roundToInt32(f)) << f;
        ASSERT_EQ(list.svInt(), roundToInt32(-f)) << -f;
    }
}

} // namespace
