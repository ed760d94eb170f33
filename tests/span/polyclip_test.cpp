// The clip stages: where they cut, how they interpolate and round, what passes by pointer,
// the shortcut past both for a polygon inside, and their 16-vertex limit; the gradient set-up
// of the linear path.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "assertlog.h"
#include "firstcall.h"
#include "g_bitmap.h"
#include "m_int32.h"
#include "polyclip.h"
#include "tempdir.h"
#include "testpoly.h"

namespace
{

using Points = std::vector<std::pair<int, int>>;

Points positionsOf(const GFXPoly* p)
{
    Points out;
    for (std::int32_t i = 0; i < p->vertexCount; ++i)
        out.emplace_back(p->vertices[i]->x, p->vertices[i]->y);
    return out;
}

std::vector<TestVertex> at(const Points& points)
{
    std::vector<TestVertex> out;
    for (const auto& [x, y] : points)
        out.push_back(TestVertex{x, y});
    return out;
}

const IntRect kRect(0, 0, 99, 99);

// ---- Cutting ----

TEST(ClipPoly, CutsWhereAndInTheOrderTheEdgesCross)
{
    struct Case
    {
        const char* name;
        bool yStage;
        Points in;
        Points out;
    };
    const Case cases[] = {
        // The last edge yields its start and its leaving cut (y 18.33), the first edge its
        // entering cut, the second its start.
        {"left edge",
         false,
         {{-10, 10}, {50, 10}, {50, 60}},
         {{50, 60}, {0, 18}, {0, 10}, {50, 10}}},
        {"top edge", true, {{10, -10}, {10, 50}, {60, 50}}, {{60, 50}, {18, 0}, {10, 0}, {10, 50}}},
        // The right bound lies one past x1.
        {"right edge",
         false,
         {{50, 50}, {150, 50}, {50, 80}},
         {{50, 80}, {50, 50}, {100, 50}, {100, 65}}},
        {"bottom edge",
         true,
         {{50, 50}, {50, 150}, {80, 50}},
         {{80, 50}, {50, 50}, {50, 100}, {65, 100}}},
        // A vertex on x0 is outside: two cuts at its own place keep the shape.
        {"vertex on x0",
         false,
         {{0, 50}, {40, 10}, {40, 90}},
         {{40, 90}, {0, 50}, {0, 50}, {40, 10}}},
        // Ties at y 10.5 and 12.5 go to 10 and 12, at 11.5 and 13.5 to 12 and 14.
        {"ties at 10.5", false, {{-1, 10}, {1, 11}, {1, 15}}, {{1, 15}, {0, 12}, {0, 10}, {1, 11}}},
        {"ties at 11.5", false, {{-1, 11}, {1, 12}, {1, 16}}, {{1, 16}, {0, 14}, {0, 12}, {1, 12}}},
        // An edge crossing the whole strip yields both its cuts.
        {"both sides",
         false,
         {{-50, 0}, {150, 0}, {50, 40}},
         {{50, 40}, {0, 20}, {0, 0}, {100, 0}, {100, 20}}},
        // One past x1 is outside too; x0 + 1 and x1 are inside, and nothing is cut.
        {"vertex on x1 + 1",
         false,
         {{100, 50}, {60, 90}, {60, 10}},
         {{60, 10}, {100, 50}, {100, 50}, {60, 90}}},
        {"vertex on y1 + 1",
         true,
         {{50, 100}, {10, 60}, {90, 60}},
         {{90, 60}, {50, 100}, {50, 100}, {10, 60}}},
        {"next to the bounds", false, {{99, 50}, {60, 90}, {1, 10}}, {{1, 10}, {99, 50}, {60, 90}}},
        {"next to the bounds in y",
         true,
         {{50, 99}, {10, 60}, {90, 1}},
         {{90, 1}, {50, 99}, {10, 60}}},
        {"wholly outside", false, {{-30, 0}, {-1, 0}, {-5, 40}}, {}},
        {"wholly below", true, {{0, 100}, {50, 100}, {20, 140}}, {}},
    };
    for (const Case& c : cases)
    {
        TestPoly p(at(c.in), 0);
        const GFXPoly* out = c.yStage ? clipPolyY(&p.poly, &kRect) : clipPolyX(&p.poly, &kRect);
        EXPECT_EQ(positionsOf(out), c.out) << c.name;
    }
}

TEST(ClipPoly, KeptVerticesPassByPointerAndCutPointsAreTheStagesOwn)
{
    TestPoly p(at({{-10, 10}, {50, 10}, {50, 60}}), 0);
    const GFXPoly* out = clipPolyX(&p.poly, &kRect);
    ASSERT_EQ(out->vertexCount, 4);
    EXPECT_EQ(out->vertices[0], p.vertexPointers[2]);
    EXPECT_EQ(out->vertices[3], p.vertexPointers[1]);
    for (int i : {1, 2})
        for (GFXVertex* own : p.vertexPointers)
            EXPECT_NE(out->vertices[i], own);
}

// Through both stages, or past them with clipPolyInside: the same record.
TEST(ClipPoly, PolygonInsideBothStripsKeepsItsPointersAndCopiesItsValues)
{
    using Route = const GFXPoly* (*)(const GFXPoly*);
    const std::pair<const char*, Route> routes[] = {
        {"both stages",
         [](const GFXPoly* in) -> const GFXPoly*
         { return clipPolyY(clipPolyX(in, &kRect), &kRect); }},
        {"clipPolyInside",
         [](const GFXPoly* in) -> const GFXPoly* { return clipPolyInside(in, &kRect); }},
    };
    const Points shapes[] = {{{10, 10}, {60, 20}, {30, 70}},
                             {{10, 10}, {60, 20}, {55, 70}, {5, 60}},
                             {{30, 1}, {99, 20}, {80, 99}, {20, 90}, {1, 40}}};
    for (const auto& [name, route] : routes)
        for (const Points& shape : shapes)
        {
            const int n = static_cast<int>(shape.size());
            std::vector<TestVertex> v = at(shape);
            for (int i = 0; i < n; ++i)
            {
                v[i].shade = 0x1000 * (i + 1);
                v[i].haze = 0x20000 + i;
            }
            const int flags = GFX_POLY_TEXTURE | GFX_POLY_SHADE | GFX_POLY_HAZE;
            TestPoly p(v, flags);
            GFXBitmap bitmap;
            GFXBitmap* texture = &bitmap;
            p.poly.texture = texture;
            const GFXPoly* out = route(&p.poly);
            ASSERT_NE(out, nullptr) << name << " " << n;
            ASSERT_EQ(out->vertexCount, n) << name;
            EXPECT_EQ(out->flags, flags) << name;
            EXPECT_EQ(out->texture, texture) << name;
            EXPECT_NE(out->shades, p.shades.data()) << name;
            EXPECT_NE(out->hazes, p.hazes.data()) << name;
            // Each stage puts the last vertex first.
            for (int i = 0; i < n; ++i)
            {
                const int source = (i + n - 2) % n;
                EXPECT_EQ(out->vertices[i], p.vertexPointers[source]) << name << " " << i;
                EXPECT_EQ(out->texCoords[i], p.texPointers[source]) << name << " " << i;
                EXPECT_EQ(out->shades[i], v[source].shade) << name << " " << i;
                EXPECT_EQ(out->hazes[i], v[source].haze) << name << " " << i;
            }
        }
}

// A vertex on an edge is cut by its stage (it counts as outside), so clipPolyInside leaves
// every polygon that touches or crosses an edge to the stages.
TEST(ClipPoly, InsideShortcutRefusesVerticesOnOrAcrossAnEdge)
{
    const Points inside = {{50, 10}, {90, 50}, {10, 60}};
    struct Case
    {
        int vertex;
        int x, y;
        bool taken;
    };
    const Case cases[] = {
        {2, 1, 60, true},  {2, 0, 60, false},   {2, -1, 60, false},  // left
        {1, 99, 50, true}, {1, 100, 50, false}, {1, 101, 50, false}, // right, one past x1
        {0, 50, 1, true},  {0, 50, 0, false},   {0, 50, -1, false},  // top
        {2, 10, 99, true}, {2, 10, 100, false}, {2, 10, 101, false}, // bottom, one past y1
    };
    for (const Case& c : cases)
    {
        Points shape = inside;
        shape[c.vertex] = {c.x, c.y};
        TestPoly p(at(shape), 0);
        EXPECT_EQ(clipPolyInside(&p.poly, &kRect) != nullptr, c.taken) << c.x << "," << c.y;
    }
}

// The triangle's test of all six coordinates at once answers as the test vertex by vertex:
// every coordinate on, beside and far from each bound, in each vertex, against rectangles
// that are ordinary, one pixel wide, empty and turned inside out.
TEST(ClipPoly, TriangleInsideTestAnswersAsTheVertexByVertexOne)
{
    const IntRect rects[] = {kRect,
                             IntRect(-5, -7, -5, -7),
                             IntRect(10, 10, 9, 9),
                             IntRect(40, 60, 20, 30),
                             IntRect(INT32_MIN, INT32_MIN, 0, 0),
                             IntRect(0, 0, INT32_MAX, INT32_MAX)};
    for (const IntRect& r : rects)
    {
        const auto near = [](std::int32_t low, std::int32_t high)
        {
            return std::vector<std::int32_t>{low,       wrapAdd32(low, 1), high, wrapAdd32(high, 1),
                                             INT32_MIN, INT32_MAX,         50};
        };
        // The other two vertices on the first column and row inside the strips, if any.
        const std::pair<int, int> corner = {wrapAdd32(r.topLeft.x, 1), wrapAdd32(r.topLeft.y, 1)};
        for (int vertex = 0; vertex < 3; ++vertex)
            for (const std::int32_t x : near(r.topLeft.x, r.bottomRight.x))
                for (const std::int32_t y : near(r.topLeft.y, r.bottomRight.y))
                {
                    Points shape(3, corner);
                    shape[static_cast<std::size_t>(vertex)] = {x, y};
                    TestPoly p(at(shape), 0);
                    EXPECT_EQ(triangleInsideStrips(&p.poly, &r), polyInsideStrips(&p.poly, &r))
                        << "vertex " << vertex << " at " << x << "," << y << " in " << r.topLeft.x
                        << "," << r.topLeft.y << " .. " << r.bottomRight.x << ","
                        << r.bottomRight.y;
                }
    }
}

TEST(ClipPoly, CutPointsCarryEveryAttributeThePolygonHas)
{
    // The entering cut of the edge from vertex 0 to vertex 1 lies at t = 1/4.
    std::vector<TestVertex> v = {{-10, 0}, {30, 40}, {30, 80}};
    v[0].z = 100;
    v[1].z = 102; // 100.5: ties to even
    v[0].w = 1.0f;
    v[1].w = 3.0f;
    v[0].u = 4.0f;
    v[1].u = 8.0f;
    v[0].v = -2.0f;
    v[1].v = 2.0f;
    v[0].shade = 0x10000;
    v[1].shade = 0x10006; // + 1.5: to even
    v[0].haze = 0x3000;
    v[1].haze = 0x300A; // + 2.5: to even
    const int all =
        GFX_POLY_ZBUFFER | GFX_POLY_PERSPECTIVE | GFX_POLY_TEXTURE | GFX_POLY_SHADE | GFX_POLY_HAZE;
    TestPoly p(v, all);
    const GFXPoly* out = clipPolyX(&p.poly, &kRect);
    ASSERT_EQ(out->vertexCount, 4);
    const GFXVertex& cut = *out->vertices[2];
    EXPECT_EQ(cut.x, 0);
    EXPECT_EQ(cut.y, 10);
    EXPECT_EQ(cut.z, 100);
    EXPECT_EQ(cut.w, 1.5f);
    EXPECT_EQ(out->texCoords[2]->x, 5.0f);
    EXPECT_EQ(out->texCoords[2]->y, -1.0f);
    EXPECT_EQ(out->shades[2], 0x10002);
    EXPECT_EQ(out->hazes[2], 0x3002);

    // Without the flags, neither the values nor the arrays are handed on.
    TestPoly plain(v, 0);
    GFXVertex& record = *clipPolyX(&plain.poly, &kRect)->vertices[2];
    record.z = 7;
    record.w = 9.0f;
    const GFXPoly* again = clipPolyX(&plain.poly, &kRect);
    EXPECT_EQ(again->vertices[2]->z, 7);
    EXPECT_EQ(again->vertices[2]->w, 9.0f);
    EXPECT_EQ(again->texCoords, nullptr);
    EXPECT_EQ(again->shades, nullptr);
    EXPECT_EQ(again->hazes, nullptr);
}

TEST(ClipPoly, MoreThanSixteenVerticesIsRefusedWithAWarning)
{
    TempDir folder(TempDir::Enter::Yes, TempDir::AssertLogHere::Yes);
    // A zigzag whose every edge crosses the whole strip gives two cuts per edge.
    auto zigzag = [](int n)
    {
        Points points;
        for (int i = 0; i < n; ++i)
            points.emplace_back(i % 2 ? 200 : -10, i * 3);
        return points;
    };
    TestPoly eight(at(zigzag(8)), 0);
    EXPECT_EQ(clipPolyX(&eight.poly, &kRect)->vertexCount, 16);
    EXPECT_FALSE(TempDir::logged("more than 16"));
    TestPoly ten(at(zigzag(10)), 0);
    EXPECT_EQ(clipPolyX(&ten.poly, &kRect)->vertexCount, 0);
    EXPECT_TRUE(TempDir::logged("clipPolyX: the clipped polygon has more than 16 vertices."));

    // The y stage meets it behind the x stage: 16 vertices in, up to 32 out.
    Points tall;
    for (int i = 0; i < 10; ++i)
        tall.emplace_back(i * 3, i % 2 ? 200 : -10);
    TestPoly across(at(tall), 0);
    EXPECT_EQ(clipPolyY(&across.poly, &kRect)->vertexCount, 0);
    EXPECT_TRUE(TempDir::logged("clipPolyY: the clipped polygon has more than 16 vertices."));
}

TEST(ClipPoly, LeavesTheClipRectangleAsItWas)
{
    TestPoly p(at({{-10, -10}, {150, 20}, {20, 150}}), 0);
    IntRect clip(0, 0, 99, 99);
    clipPolyY(clipPolyX(&p.poly, &clip), &clip);
    EXPECT_EQ(clip.topLeft.x, 0);
    EXPECT_EQ(clip.topLeft.y, 0);
    EXPECT_EQ(clip.bottomRight.x, 99);
    EXPECT_EQ(clip.bottomRight.y, 99);
}

// ---- Gradients ----

// A header whose every step holds a sentinel.
GFXRasterList sentinelHeader()
{
    GFXRasterList list{};
    list.setSUFloat(-7.0f);
    list.setSVFloat(-8.0f);
    list.setSWFloat(-9.0f);
    list.ss = 0x1111;
    list.sz = 0x2222;
    return list;
}

std::vector<TestVertex> rightTriangle()
{
    std::vector<TestVertex> v = {{0, 0}, {10, 0}, {0, 10}};
    v[1].u = 10.0f; // one texel per pixel along x
    v[2].v = 10.0f; // v changes along y only
    v[1].w = 2.0f;  // w 1 -> 2 over ten pixels
    v[1].shade = 0x10000;
    v[1].z = 5;
    v[1].haze = 0x5000;
    return v;
}

TEST(Gradients, GiveThePerPixelStepsAlongX)
{
    TestPoly p(rightTriangle(),
               GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE | GFX_POLY_SHADE | GFX_POLY_ZBUFFER);
    GFXRasterList list = sentinelHeader();
    computeGradients(&p.poly, &list);
    EXPECT_EQ(list.suFloat(), 65536.0f);
    EXPECT_EQ(list.svFloat(), 0.0f);
    EXPECT_EQ(list.swFloat(), 0.1f);
    EXPECT_EQ(list.ss, 6554);   // 6553.6 rounded
    EXPECT_EQ(list.sz, 0x8000); // half a depth unit, in the rasters' 16.16 depth
}

TEST(Gradients, LeaveTheStepsOfAbsentAttributesAlone)
{
    struct Case
    {
        const char* name;
        int flags;
        float su, sv, sw;
        std::int32_t ss, sz;
    };
    const Case cases[] = {
        {"shade", GFX_POLY_SHADE, -7.0f, -8.0f, -9.0f, 6554, 0x2222},
        {"affine texture", GFX_POLY_TEXTURE, 65536.0f, 0.0f, -9.0f, 0x1111, 0x2222},
        {"depth", GFX_POLY_ZBUFFER, -7.0f, -8.0f, -9.0f, 0x1111, 0x8000},
        {"haze only", GFX_POLY_HAZE, -7.0f, -8.0f, -9.0f, 0x1111, 0x800},
        {"haze with shade", GFX_POLY_HAZE | GFX_POLY_SHADE, -7.0f, -8.0f, -9.0f, 6554, 0x2222},
        {"plain", 0, -7.0f, -8.0f, -9.0f, 0x1111, 0x2222},
    };
    for (const Case& c : cases)
    {
        TestPoly p(rightTriangle(), c.flags);
        GFXRasterList list = sentinelHeader();
        computeGradients(&p.poly, &list);
        EXPECT_EQ(list.suFloat(), c.su) << c.name;
        EXPECT_EQ(list.svFloat(), c.sv) << c.name;
        EXPECT_EQ(list.swFloat(), c.sw) << c.name;
        EXPECT_EQ(list.ss, c.ss) << c.name;
        EXPECT_EQ(list.sz, c.sz) << c.name;
    }
}

TEST(Gradients, CollinearVerticesGiveZeroSteps)
{
    std::vector<TestVertex> v = {{0, 0}, {5, 5}, {10, 10}};
    v[1].u = 3.0f;
    v[2].shade = 0x40000;
    TestPoly p(v, 0); // even without the attributes' flags
    GFXRasterList list = sentinelHeader();
    computeGradients(&p.poly, &list);
    EXPECT_EQ(list.suInt(), 0);
    EXPECT_EQ(list.svInt(), 0);
    EXPECT_EQ(list.swInt(), 0);
    EXPECT_EQ(list.ss, 0);
    EXPECT_EQ(list.sz, 0);
}

#if defined(__x86_64__) || defined(__i386__)

// The steps of the plain form, G(a) = numerator * (1 / D), times 65536 where the step is in
// 16.16, worked out under the x87 control word cw. Out of line and opaque to the optimiser:
// inline, sums that do not depend on the mode would be taken out of the loop over the modes,
// ahead of the control word's load.
struct PlainSteps
{
    float su, sv, sw;
    std::int32_t ss, sz;
};

[[gnu::noipa]] PlainSteps plainSteps(const std::vector<TestVertex>& v, std::uint16_t cw)
{
    asm volatile("fldcw %0" : : "m"(cw) : "memory"); // the loads of v after it
    const auto gradient = [&v](long double a0, long double a1, long double a2)
    {
        const long double dx1 = static_cast<long double>(v[1].x) - v[0].x;
        const long double dy1 = static_cast<long double>(v[1].y) - v[0].y;
        const long double dx2 = static_cast<long double>(v[2].x) - v[0].x;
        const long double dy2 = static_cast<long double>(v[2].y) - v[0].y;
        const long double reciprocal = 1.0L / (dx2 * dy1 - dx1 * dy2);
        return ((a2 - a0) * dy1 - (a1 - a0) * dy2) * reciprocal;
    };
    return {static_cast<float>(gradient(v[0].u, v[1].u, v[2].u) * 65536.0L),
            static_cast<float>(gradient(v[0].v, v[1].v, v[2].v) * 65536.0L),
            static_cast<float>(gradient(v[0].w, v[1].w, v[2].w)),
            roundToInt32(gradient(v[0].shade, v[1].shade, v[2].shade)),
            roundToInt32(gradient(v[0].z, v[1].z, v[2].z) * 65536.0L)};
}

// The steps against the plain form on random triangles with coordinates up to 2^30 and
// attributes across the float range, in every x87 rounding mode and in the shorter
// significands.
TEST(Gradients, MatchThePlainFormInEveryMode)
{
    struct Mode
    {
        const char* name;
        std::uint16_t x87;
    };
    const Mode modes[] = {
        {"nearest", 0x037F},     {"upward", 0x0B7F},     {"downward", 0x077F},
        {"toward zero", 0x0F7F}, {"53-bit, up", 0x0A7F}, {"24-bit, down", 0x047F},
    };
    std::mt19937 rng(1104);
    const auto coordinate = [&rng](int bits)
    { return std::uniform_int_distribution<int>(-(1 << bits), 1 << bits)(rng); };
    const auto attribute = [&rng]()
    {
        const float m = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
        return std::ldexp(m, std::uniform_int_distribution<int>(-140, 120)(rng));
    };
    const int flags = GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE | GFX_POLY_SHADE | GFX_POLY_ZBUFFER;
    for (int trial = 0; trial < 3000; ++trial)
    {
        // 10 bits keep every edge below the 2048 pixels below which D is formed from integers;
        // 13 bits give edges on both sides of it, and products a 24-bit significand rounds.
        const int bits = trial % 3 == 0 ? 30 : trial % 3 == 1 ? 10 : 13;
        std::vector<TestVertex> v(3);
        for (TestVertex& t : v)
        {
            t = TestVertex{coordinate(bits), coordinate(bits)};
            t.u = attribute();
            t.v = attribute();
            t.w = attribute();
            t.shade = coordinate(30);
            t.z = coordinate(14);
        }
        TestPoly p(v, flags);
        for (const Mode& mode : modes)
        {
            GFXRasterList list = sentinelHeader();
            asm volatile("fldcw %0" : : "m"(mode.x87));
            computeGradients(&p.poly, &list);
            const PlainSteps want = plainSteps(v, mode.x87);
            gfxResetFloatingPoint();
            const std::string what = std::string(mode.name) + ", trial " + std::to_string(trial);
            if (list.ss == 0 && list.sz == 0 && list.suInt() == 0)
                continue; // collinear: the zero steps have their own case
            ASSERT_EQ(list.suInt(), std::bit_cast<std::int32_t>(want.su)) << what;
            ASSERT_EQ(list.svInt(), std::bit_cast<std::int32_t>(want.sv)) << what;
            ASSERT_EQ(list.swInt(), std::bit_cast<std::int32_t>(want.sw)) << what;
            ASSERT_EQ(list.ss, want.ss) << what;
            ASSERT_EQ(list.sz, want.sz) << what;
        }
    }
}

#endif

} // namespace
