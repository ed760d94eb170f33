// Overlapping polygons drawn through GFXDrawPoly with the library's own stages: on a surface
// with a z buffer the nearer polygon wins each pixel whatever the drawing order, and on a
// surface with a coverage buffer the one drawn first does (front to back).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "g_bitmap.h"
#include "g_cover.h"
#include "g_surfac.h"
#include "g_zbuf.h"
#include "guardedsurface.h"
#include "p_draw.h"
#include "tempdir.h"
#include "testlists.h"

namespace
{

constexpr int kWidth = 32;
constexpr int kHeight = 24;

struct Corner
{
    std::int32_t x, y, z;
    float u, v;
};

// A polygon record with storage for its vertices.
class Shape
{
public:
    Shape(const std::vector<Corner>& corners, std::int32_t flags, std::int32_t color,
          GFXBitmap* texture)
    {
        for (const Corner& c : corners)
        {
            vertices.emplace_back(c.x, c.y, c.z, 1.0f);
            coords.emplace_back(c.u, c.v);
        }
        for (std::size_t i = 0; i < corners.size(); ++i)
        {
            vertexPointers.push_back(&vertices[i]);
            coordPointers.push_back(&coords[i]);
        }
        poly.vertices = vertexPointers.data();
        poly.texCoords = coordPointers.data();
        poly.vertexCount = static_cast<std::int32_t>(corners.size());
        poly.flags = flags;
        poly.texture = texture;
        poly.color = color;
    }
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    std::vector<GFXVertex> vertices;
    std::vector<FloatPoint2> coords;
    std::vector<GFXVertex*> vertexPointers;
    std::vector<FloatPoint2*> coordPointers;
    GFXPoly poly{};
};

// A surface's pixels, and for a z-buffer surface its entries.
struct Picture
{
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint32_t> depths;
};

class OverlapDraw : public ::testing::Test
{
protected:
    OverlapDraw()
    {
        EXPECT_TRUE(GFXSurface::createRasterList(3000));
        texels.resize(256 * 256);
        for (std::size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<std::uint8_t>(1 + (i * 7 + i / 256 * 3) % 200);
        texture.width = 256;
        texture.height = 256;
        texture.stride = 256;
        texture.bitDepth = 8;
        texture.bits = texels.data();
    }
    ~OverlapDraw() override
    {
        GFXSurface::deleteRasterList();
        texture.bits = nullptr;
    }

    // Draws the shapes in order on a fresh surface with a z buffer or a coverage buffer; shape
    // a in colour 1, b in colour 2.
    Picture draw(bool depth, const std::vector<const std::vector<Corner>*>& shapes,
                 std::int32_t flags, const std::vector<Corner>* a)
    {
        GuardedSurface surface(kWidth, kHeight);
        GFXZBufferPtr z = GFXZBuffer::create(kWidth, kHeight);
        GFXCoverageBufferPtr coverage = GFXCoverageBuffer::create(kWidth, kHeight, 64);
        if (depth)
            surface.setZBuffer(z.get());
        else
            surface.setCoverageBuffer(coverage.get());
        surface.lock();
        for (const std::vector<Corner>* corners : shapes)
        {
            Shape s(*corners, flags, corners == a ? 1 : 2, &texture);
            GFXDrawPoly(&surface, &s.poly);
        }
        EXPECT_TRUE(surface.guardsIntact());
        Picture p;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                p.pixels.push_back(surface.at(x, y));
        if (depth)
            p.depths.assign(z->depths, z->depths + kWidth * kHeight);
        surface.unlock();
        surface.setZBuffer(nullptr);
        surface.setCoverageBuffer(nullptr);
        return p;
    }

    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    std::vector<std::uint8_t> texels;
    GFXBitmap texture;
};

// A sloped triangle and quad, and flat ones at the depth that the sloped ones cross.
const std::vector<Corner> kSlopedTriangle = {
    {2, 2, 100, 0, 0}, {29, 4, 300, 200, 10}, {6, 21, 100, 20, 180}};
const std::vector<Corner> kFlatTriangle = {
    {4, 6, 200, 5, 5}, {31, 10, 200, 150, 40}, {10, 23, 200, 40, 120}};
const std::vector<Corner> kSlopedQuad = {
    {2, 2, 100, 0, 0}, {28, 2, 300, 100, 0}, {28, 20, 300, 100, 90}, {2, 20, 100, 0, 90}};
const std::vector<Corner> kFlatQuad = {
    {6, 5, 200, 10, 10}, {31, 5, 200, 60, 10}, {31, 23, 200, 60, 80}, {6, 23, 200, 10, 80}};

struct ShapeCase
{
    const char* name;
    const std::vector<Corner>* a;
    const std::vector<Corner>* b;
    std::int32_t flags;
};

const ShapeCase kShapeCases[] = {
    {"triangles", &kSlopedTriangle, &kFlatTriangle, 0},
    {"quads", &kSlopedQuad, &kFlatQuad, 0},
    {"textured triangles", &kSlopedTriangle, &kFlatTriangle, GFX_POLY_TEXTURE},
    {"textured quads", &kSlopedQuad, &kFlatQuad, GFX_POLY_TEXTURE},
};

// The sloped shapes grow deeper to the right on every row: the depth clipper stepped each
// span's depth, whichever path it took.
void expectDepthRisesLeftToRight(const Picture& p, const char* name)
{
    for (int y = 0; y < kHeight; ++y)
    {
        std::uint32_t first = GFX_ZBUFFER_FAR;
        std::uint32_t last = 0;
        int covered = 0;
        for (int x = 0; x < kWidth; ++x)
        {
            const std::uint32_t e = p.depths[static_cast<std::size_t>(y * kWidth + x)];
            if (e == GFX_ZBUFFER_FAR)
                continue;
            EXPECT_GE(e, last) << name << " at " << x << "," << y;
            first = covered++ ? first : e;
            last = e;
        }
        if (covered > 4)
        {
            EXPECT_GT(last, first) << name << " row " << y;
        }
    }
}

TEST_F(OverlapDraw, NearerPolygonWinsEachPixelOnAZBufferSurfaceInEitherOrder)
{
    for (const ShapeCase& c : kShapeCases)
    {
        const std::int32_t flags = c.flags | GFX_POLY_ZBUFFER;
        // Each alone gives its pixels and depths; the pair must show, per pixel, the one with
        // the smaller depth, the later one on a tie.
        const Picture a = draw(true, {c.a}, flags, c.a);
        const Picture b = draw(true, {c.b}, flags, c.a);
        expectDepthRisesLeftToRight(a, c.name);
        int aWins = 0;
        int bWins = 0;
        for (const bool aFirst : {true, false})
        {
            const Picture& first = aFirst ? a : b;
            const Picture& second = aFirst ? b : a;
            const Picture both = draw(true, {aFirst ? c.a : c.b, aFirst ? c.b : c.a}, flags, c.a);
            for (std::size_t i = 0; i < both.pixels.size(); ++i)
            {
                const bool inFirst = first.depths[i] != GFX_ZBUFFER_FAR;
                const bool inSecond = second.depths[i] != GFX_ZBUFFER_FAR;
                const bool secondWins =
                    inSecond && (!inFirst || second.depths[i] <= first.depths[i]);
                const Picture& winner = secondWins ? second : first;
                ASSERT_EQ(both.pixels[i], winner.pixels[i])
                    << c.name << (aFirst ? ", a first" : ", b first") << " at " << i % kWidth << ","
                    << i / kWidth;
                ASSERT_EQ(both.depths[i], winner.depths[i]) << c.name;
                if (inFirst && inSecond)
                    ++((secondWins == aFirst) ? bWins : aWins);
            }
        }
        // The overlap is shared: each polygon is nearer over part of it.
        EXPECT_GT(aWins, 5) << c.name;
        EXPECT_GT(bWins, 5) << c.name;
    }
}

TEST_F(OverlapDraw, FirstDrawnPolygonWinsEachPixelOnACoverageSurfaceInEitherOrder)
{
    for (const ShapeCase& c : kShapeCases)
    {
        const std::int32_t flags = c.flags | GFX_POLY_COVERAGECONSUME;
        const Picture a = draw(false, {c.a}, flags, c.a);
        const Picture b = draw(false, {c.b}, flags, c.a);
        int overlap = 0;
        for (const bool aFirst : {true, false})
        {
            const Picture& first = aFirst ? a : b;
            const Picture& second = aFirst ? b : a;
            const Picture both = draw(false, {aFirst ? c.a : c.b, aFirst ? c.b : c.a}, flags, c.a);
            for (std::size_t i = 0; i < both.pixels.size(); ++i)
            {
                const bool inFirst = first.pixels[i] != GuardedSurface::kBackground;
                const bool inSecond = second.pixels[i] != GuardedSurface::kBackground;
                overlap += inFirst && inSecond;
                ASSERT_EQ(both.pixels[i], inFirst ? first.pixels[i] : second.pixels[i])
                    << c.name << (aFirst ? ", a first" : ", b first") << " at " << i % kWidth << ","
                    << i / kWidth;
            }
        }
        EXPECT_GT(overlap, 40) << c.name;
    }
}

// Without consuming, the coverage buffer keeps every pixel free: the second polygon is drawn
// whole over the first.
TEST_F(OverlapDraw, CoverageClipWithoutConsumingLeavesThePixelsFree)
{
    const Picture b = draw(false, {&kFlatQuad}, 0, &kSlopedQuad);
    const Picture both = draw(false, {&kSlopedQuad, &kFlatQuad}, 0, &kSlopedQuad);
    for (std::size_t i = 0; i < both.pixels.size(); ++i)
    {
        if (b.pixels[i] != GuardedSurface::kBackground)
        {
            ASSERT_EQ(both.pixels[i], b.pixels[i]) << i;
        }
    }
}

// On a surface that does not clip, a polygon past its edges would have the depth clipper
// write outside the z buffer: its list is left alone and refused as it would be without one.
TEST_F(OverlapDraw, PolygonOffAnUnclippedZBufferSurfaceLeavesTheBufferAlone)
{
    GFXZBufferPtr z = GFXZBuffer::create(kWidth, kHeight);
    GuardedSurface surface(kWidth, kHeight);
    surface.clearFlag(GFX_SURF_CLIP);
    surface.setZBuffer(z.get());
    surface.lock();
    for (const std::int32_t flags : {0, GFX_POLY_TEXTURE})
    {
        Shape s({{20, 10, 5, 0, 0}, {kWidth + 30, 14, 5, 50, 0}, {24, kHeight + 20, 5, 0, 50}},
                flags | GFX_POLY_ZBUFFER, 3, &texture);
        GFXDrawPoly(&surface, &s.poly);
        EXPECT_TRUE(surface.pixelsUntouched()) << flags;
        EXPECT_TRUE(surface.guardsIntact()) << flags;
        EXPECT_TRUE(std::all_of(z->depths, z->depths + kWidth * kHeight,
                                [](std::uint32_t e) { return e == GFX_ZBUFFER_FAR; }))
            << flags;
    }
    EXPECT_TRUE(TempDir::logged("GFXDrawPoly: invalid raster list - see raster.log."));
    surface.unlock();
    surface.setZBuffer(nullptr);
}

// A buffer of the surface's rows 10 to 13: a polygon that ends on row 9 draws nothing, one
// that reaches row 10 draws there only.
TEST_F(OverlapDraw, PolygonAboveTheCoverageBufferDrawsNothing)
{
    const IntervalRow free = {{0, kWidth - 1}};
    struct Case
    {
        const char* name;
        std::int32_t lastY; // the bottom vertex; the last scanline is the one above it
        int rowsDrawn;
    };
    const Case cases[] = {{"last scanline 9", 10, 0}, {"last scanline 10", 11, 1}};
    for (const Case& c : cases)
    {
        TestCoverage coverage(10, {free, free, free, free});
        GuardedSurface surface(kWidth, kHeight);
        surface.setCoverageBuffer(&coverage.buffer);
        surface.lock();
        Shape s({{2, 2, 0, 0, 0}, {20, 2, 0, 0, 0}, {20, c.lastY, 0, 0, 0}, {2, c.lastY, 0, 0, 0}},
                0, 5, nullptr);
        GFXDrawPoly(&surface, &s.poly);
        int rows = 0;
        for (int y = 0; y < kHeight; ++y)
        {
            bool drawn = false;
            for (int x = 0; x < kWidth; ++x)
                drawn = drawn || surface.at(x, y) != GuardedSurface::kBackground;
            if (drawn)
            {
                EXPECT_EQ(y, 10) << c.name;
                ++rows;
            }
        }
        EXPECT_EQ(rows, c.rowsDrawn) << c.name;
        EXPECT_TRUE(surface.guardsIntact()) << c.name;
        surface.unlock();
        surface.setCoverageBuffer(nullptr);
    }
}

} // namespace
