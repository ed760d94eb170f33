// The solid, shaded, translucent and affine textured span renderers: every member against the
// plain reference over random raster lists, the hazed pair pattern and the rotated shade carry
// as fixtures, texel wrap, texel 0, the clamps of haze and shade row, and polygons drawn
// through GFXDrawPoly with a palette read from its file bytes.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bytebuilder.h"
#include "g_bitmap.h"
#include "g_pal.h"
#include "guardedsurface.h"
#include "memstream.h"
#include "opaquetexels.h"
#include "p_draw.h"
#include "rasterlistheader.h"
#include "referencerender.h"
#include "render.h"
#include "span.h"
#include "spanlist.h"
#include "surfacepair.h"
#include "tempdir.h"

namespace
{

struct MemberCase
{
    const char* name;
    GFXRenderer render;
    RefMember reference;
};

const MemberCase kMembers[] = {
    {"renderSolid", renderSolid, RefMember::solid},
    {"renderShade", renderShade, RefMember::shade},
    {"renderLinearShade", renderLinearShade, RefMember::linearShade},
    {"renderTexture", renderTexture, RefMember::texture},
    {"renderLinearTexture", renderLinearTexture, RefMember::linearTexture},
    {"renderTextureShade", renderTextureShade, RefMember::textureShade},
    {"renderLinearTextureShade", renderLinearTextureShade, RefMember::linearTextureShade},
    {"renderTextureTransparent", renderTextureTransparent, RefMember::textureTransparent},
    {"renderLinearTextureTransparent", renderLinearTextureTransparent,
     RefMember::linearTextureTransparent},
    {"renderTextureConstShade", renderTextureConstShade, RefMember::textureConstShade},
    {"renderLinearTextureConstShade", renderLinearTextureConstShade,
     RefMember::linearTextureConstShade},
    {"renderTextureTransparentConstShade", renderTextureTransparentConstShade,
     RefMember::textureTransparentConstShade},
    {"renderLinearTextureTransparentConstShade", renderLinearTextureTransparentConstShade,
     RefMember::linearTextureTransparentConstShade},
    {"renderTranslucent", renderTranslucent, RefMember::translucent},
    {"renderTextureTranslucent", renderTextureTranslucent, RefMember::textureTranslucent},
    {"renderLinearTextureTranslucent", renderLinearTextureTranslucent,
     RefMember::linearTextureTranslucent},
};

GFXRaster span(std::int32_t x, std::int32_t cnt, std::int32_t f = 0)
{
    GFXRaster r{};
    r.f = f;
    r.x = x;
    r.cnt = cnt;
    return r;
}

void fillRandom(std::vector<std::uint8_t>& bytes, std::mt19937& rng, bool someZeros)
{
    for (std::uint8_t& b : bytes)
    {
        b = static_cast<std::uint8_t>(rng());
        if (someZeros && rng() % 4 == 0)
            b = 0;
    }
}

// A random chain: alignments 0-3 from the random x, lengths 1-12 and 300, NEWLINE and EMPTY
// mixed in, random shades, hazes and steps.
std::vector<GFXRaster> randomRasters(std::mt19937& rng, int width, int rows)
{
    std::vector<GFXRaster> rasters;
    int row = 0;
    const int count = 6 + static_cast<int>(rng() % 20);
    for (int i = 0; i < count; ++i)
    {
        int f = 0;
        if (i > 0 && rng() % 3 != 0 && row + 1 < rows)
        {
            f |= GFX_RASTER_NEWLINE;
            ++row;
        }
        if (rng() % 7 == 0)
            f |= GFX_RASTER_EMPTY;
        const int length = rng() % 5 == 0 ? 300 : 1 + static_cast<int>(rng() % 12);
        GFXRaster r = span(static_cast<int>(rng() % static_cast<unsigned>(width - length + 1)),
                           length - 1, f);
        r.u = static_cast<std::int32_t>(rng());
        r.v = static_cast<std::int32_t>(rng());
        r.su = static_cast<std::int32_t>(rng() % 0x80000) - 0x40000;
        r.sv = static_cast<std::int32_t>(rng() % 0x80000) - 0x40000;
        r.s = static_cast<std::int32_t>(rng());
        r.ss = static_cast<std::int32_t>(rng() % 0x20000) - 0x10000;
        // Haze from just below level 0 to level 10; along 300 pixels it stays below level 15.
        r.z = static_cast<std::int32_t>(rng() % (11 << 16)) - 0x8000;
        r.sz = static_cast<std::int32_t>(rng() % 0x800) - 0x400;
        rasters.push_back(r);
    }
    return rasters;
}

// The textured members draw either way (with pext where the processor has a fast one, or as
// on every x86-64); a case that changes the way puts the chosen one back.
class EitherDrawing : public ::testing::Test
{
public:
    ~EitherDrawing() override { setAffineDrawing(GFXAffineDrawing::chosen); }

    static constexpr GFXAffineDrawing kDrawings[] = {GFXAffineDrawing::chosen,
                                                     GFXAffineDrawing::portable};
    static std::string nameOfDrawing() { return affineBitSpans() ? " with pext" : " portable"; }
};

TEST_F(EitherDrawing, EveryMemberDrawsWhatTheReferenceDraws)
{
    constexpr int kWidth = 320, kHeight = 40;
    // 0: no haze; 12: 16 shade rows per level and 16 levels, the whole 64 KiB map.
    for (const GFXAffineDrawing drawing : kDrawings)
        for (const std::int32_t hazeShift : {0, 12})
            for (const MemberCase& m : kMembers)
            {
                setAffineDrawing(drawing);
                std::mt19937 rng(1234 + hazeShift);
                for (int round = 0; round < 12; ++round)
                {
                    SCOPED_TRACE(std::string(m.name) + nameOfDrawing() + " hazeShift " +
                                 std::to_string(hazeShift) + " round " + std::to_string(round));
                    SpanList t;
                    // New lookups and steps every call: each call draws with its own constants.
                    fillRandom(t.texture, rng, true);
                    fillRandom(t.shadeMap, rng, false);
                    fillRandom(t.table, rng, false);
                    t.list.color = static_cast<std::int32_t>(rng() % 256);
                    t.list.hazeShift = hazeShift;
                    t.list.setSUInt(static_cast<std::int32_t>(rng()));
                    t.list.setSVInt(static_cast<std::int32_t>(rng() % 0x80000) - 0x40000);
                    t.list.ss = static_cast<std::int32_t>(rng() % 0x20000) - 0x10000;
                    const int topY = static_cast<int>(rng() % 4);
                    t.setSpans(topY, randomRasters(rng, kWidth, kHeight - topY));
                    SurfacePair s(kWidth, kHeight, rng);

                    m.render(s.drawn.getAddress(), s.drawn.getStride(), &t.list);
                    referenceRender(m.reference, s.expected.getAddress(), s.expected.getStride(),
                                    t.list);
                    EXPECT_EQ(s.firstDifference(), "");
                    EXPECT_TRUE(s.drawn.guardsIntact());
                }
            }
}

// The plain textured members store the texels of a span in groups or four a turn, with what
// is left over by the bits of the span's length: every length from 1 to 40 at every alignment,
// one row with a span from the row's aligned start and one with a span that ends on the
// surface's last column, where only the guards lie past it. Random pixels around the spans
// show any byte written outside them.
TEST(Renderers, PlainTexturedMembersDrawEverySpanLengthAtEveryAlignment)
{
    constexpr int kLongest = 40;
    const struct
    {
        GFXRenderer render;
        RefMember reference;
    } members[] = {{renderTexture, RefMember::texture},
                   {renderLinearTexture, RefMember::linearTexture}};
    std::mt19937 rng(4096);
    for (const auto& m : members)
        for (int alignment = 0; alignment < 4; ++alignment)
        {
            SCOPED_TRACE("alignment " + std::to_string(alignment));
            // Rows start 4-aligned; a width of 44 + alignment leaves a first guard byte right
            // after the last column, and the spans that end there start at every alignment.
            const int width = kLongest + 4 + alignment;
            SpanList t;
            fillRandom(t.texture, rng, false);
            t.list.setSUInt(static_cast<std::int32_t>(rng() % 0x80000) - 0x40000);
            t.list.setSVInt(static_cast<std::int32_t>(rng() % 0x80000) - 0x40000);
            std::vector<GFXRaster> rasters;
            for (int length = 1; length <= kLongest; ++length)
                for (const int x : {alignment, width - length})
                {
                    GFXRaster r = span(x, length - 1, rasters.empty() ? 0 : GFX_RASTER_NEWLINE);
                    r.u = static_cast<std::int32_t>(rng());
                    r.v = static_cast<std::int32_t>(rng());
                    r.su = static_cast<std::int32_t>(rng() % 0x80000) - 0x40000;
                    r.sv = static_cast<std::int32_t>(rng() % 0x80000) - 0x40000;
                    rasters.push_back(r);
                }
            t.setSpans(0, rasters);
            SurfacePair s(width, 2 * kLongest, rng);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(s.drawn.getAddress()) % 4, 0u);
            m.render(s.drawn.getAddress(), s.drawn.getStride(), &t.list);
            referenceRender(m.reference, s.expected.getAddress(), s.expected.getStride(), t.list);
            EXPECT_EQ(s.firstDifference(), "");
            EXPECT_TRUE(s.drawn.guardsIntact());
        }
}

// The plain texel loops shared by the affine and perspective members, against the rule
// written pixel by pixel (texel column (u >> 16) & 255, row (v >> 16) & 255, fetched before
// the step): lengths on both sides of the vector path's groups of 8 and chunks of 32 and far
// past them, steps that wrap the 32-bit sums, starts just short of a wrap, at every
// destination alignment, with guard bytes on both sides of the span.
TEST(Renderers, PlainTexelLoopMatchesThePerPixelRule)
{
    const std::uint32_t lengths[] = {1,  2,  3,  4,  5,  6,  7,  8,   9,    15,  16,
                                     17, 23, 24, 25, 31, 32, 33, 100, 1000, 1001};
    struct Coordinates
    {
        const char* name;
        std::uint32_t u, v, su, sv;
    };
    const Coordinates coordinates[] = {
        {"still", 0x00120000, 0x00340000, 0, 0},
        {"one texel right", 0, 0, 0x10000, 0},
        {"backwards", 0x00030000, 0x00020000, 0xFFFF0000, 0xFFFE8000},
        {"fractions", 0x0000FFFF, 0xFFFFFFFF, 0x00004001, 0xFFFFC001},
        {"huge", 0x12345678, 0x9ABCDEF0, 0x7FFFFFFF, 0x80000001},
        {"near the wrap", 0xFFFFFF00, 0x00FFFFF0, 0x00000100, 0x00000010},
        {"sign of 16.16", 0x7FFF8000, 0x80007FFF, 0x00123456, 0xFFEDCBAA},
    };
    std::mt19937 rng(1729);
    std::vector<std::uint8_t> texture(256 * 256);
    for (std::uint8_t& b : texture)
        b = static_cast<std::uint8_t>(rng());
    constexpr std::size_t kGuard = 16;
    constexpr std::uint8_t kSentinel = 0xA5;
    for (const Coordinates& c : coordinates)
        for (const std::uint32_t n : lengths)
            for (std::size_t alignment = 0; alignment < 4; ++alignment)
            {
                SCOPED_TRACE(std::string(c.name) + ", length " + std::to_string(n) +
                             ", alignment " + std::to_string(alignment));
                std::vector<std::uint8_t> expected(kGuard + alignment + n + kGuard, kSentinel);
                std::vector<std::uint8_t> drawn = expected;
                std::uint32_t u = c.u, v = c.v;
                for (std::uint32_t i = 0; i < n; ++i, u += c.su, v += c.sv)
                    expected[kGuard + alignment + i] =
                        texture[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
                const gfxtexels::OpaqueTexels t{texture.data(), c.u << 8, c.v << 8, c.su << 8,
                                                c.sv << 8};
                gfxtexels::drawOpaqueTexels(drawn.data() + kGuard + alignment, n, t);
                ASSERT_EQ(drawn, expected) << "drawOpaqueTexels";
#if defined(__SSE2__)
                // The offsets loop itself, as the perspective runs call it below the
                // affine spans' threshold.
                drawn.assign(expected.size(), kSentinel);
                gfxtexels::drawOffsetTexels(drawn.data() + kGuard + alignment, n, t);
                ASSERT_EQ(drawn, expected) << "drawOffsetTexels";
#endif
            }
}

// Every member either way over spans of lengths on both sides of 4, 8, the vector offsets' 16
// and 32, the pext loop's pieces of 128 and 256 and far past them, at every alignment, with
// steps from each raster and (the same) from the header. "carry into v" keeps v a unit of its
// fraction below texel row 6 while u steps back by a unit a pixel, so that every step carries
// out of u's bits: one accumulator of u and v would carry into v's bits after 256 pixels
// unless the carries were cleared in time, and fetch row 6; the rule fetches row 5
// throughout.
TEST_F(EitherDrawing, SpansAroundTheLoopsLengthsDrawWhatTheReferenceDraws)
{
    const std::int32_t lengths[] = {1,  2,  3,   4,   5,   7,   8,   9,   15,  16,  17,  31,
                                    32, 33, 127, 128, 129, 255, 256, 257, 384, 513, 1000};
    struct Coordinates
    {
        const char* name;
        std::uint32_t u, v, su, sv;
    };
    const Coordinates coordinates[] = {
        {"carry into v", 0x00640000, 0x0005FFFF, 0xFFFFFFFF, 0},
        {"backwards", 0x00030000, 0x00020000, 0xFFFF0000, 0xFFFE8000},
        {"fractions", 0x0000FFFF, 0xFFFFFFFF, 0x00004001, 0xFFFFC001},
        {"huge", 0x12345678, 0x9ABCDEF0, 0x7FFFFFFF, 0x80000001},
        {"near the wrap", 0xFFFFFF00, 0x00FFFFF0, 0x00000100, 0x00000010},
        {"sign of 16.16", 0x7FFF8000, 0x80007FFF, 0x00123456, 0xFFEDCBAA},
    };
    constexpr int kWidth = 1000 + 8;
    constexpr int kHeight = static_cast<int>(std::size(lengths));
    std::mt19937 rng(256);
    for (const GFXAffineDrawing drawing : kDrawings)
        for (const Coordinates& c : coordinates)
            for (const MemberCase& m : kMembers)
            {
                setAffineDrawing(drawing);
                if (drawing == GFXAffineDrawing::portable)
                {
                    ASSERT_FALSE(affineBitSpans());
                }
                SCOPED_TRACE(std::string(m.name) + nameOfDrawing() + ", " + c.name);
                SpanList t;
                fillRandom(t.texture, rng, true);
                fillRandom(t.shadeMap, rng, false);
                fillRandom(t.table, rng, false);
                // Rows 5 and 6 of the column that "carry into v" stays in, apart in every
                // member's byte.
                t.texture[5 * 256 + 99] = 1;
                t.texture[6 * 256 + 99] = 2;
                t.shadeMap[2] = static_cast<std::uint8_t>(t.shadeMap[1] ^ 1);
                t.list.color = static_cast<std::int32_t>(rng() % 256);
                t.list.setSUInt(static_cast<std::int32_t>(c.su));
                t.list.setSVInt(static_cast<std::int32_t>(c.sv));
                std::vector<GFXRaster> rasters;
                for (const std::int32_t n : lengths)
                {
                    const auto x = static_cast<std::int32_t>(rasters.size() % 4);
                    GFXRaster r = span(x, n - 1, rasters.empty() ? 0 : GFX_RASTER_NEWLINE);
                    r.u = static_cast<std::int32_t>(c.u);
                    r.v = static_cast<std::int32_t>(c.v);
                    r.su = static_cast<std::int32_t>(c.su);
                    r.sv = static_cast<std::int32_t>(c.sv);
                    r.s = static_cast<std::int32_t>(rng());
                    rasters.push_back(r);
                }
                t.setSpans(0, rasters);
                SurfacePair s(kWidth, kHeight, rng);
                m.render(s.drawn.getAddress(), s.drawn.getStride(), &t.list);
                referenceRender(m.reference, s.expected.getAddress(), s.expected.getStride(),
                                t.list);
                EXPECT_EQ(s.firstDifference(), "");
                EXPECT_TRUE(s.drawn.guardsIntact());
            }
}

// renderTextureShade against the reference where its rotated u and v part from plain sums:
// spans of every alignment and of lengths past 24, coordinates that start a few texels from 0
// or 256 (or from the sign of the 16.16 value) and wrap past them both ways, steps of either
// sign whose fractions carry.
TEST(Renderers, TextureShadeMatchesTheReferenceAcrossCoordinateWraps)
{
    constexpr int kWidth = 96, kHeight = 24;
    std::mt19937 rng(2114);
    const auto nearWrap = [&rng]
    {
        const std::int32_t centres[] = {0, 256, -256, 0x8000};
        const std::int32_t texels = centres[rng() % 4] + static_cast<std::int32_t>(rng() % 32) - 16;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(texels) << 16 |
                                         (rng() & 0xFFFF));
    };
    const auto step = [&rng]
    {
        // Up to 3 texels a pixel, often just below or above a whole number.
        const std::int32_t whole = static_cast<std::int32_t>(rng() % 4) << 16;
        const std::int32_t fraction = rng() % 2 ? static_cast<std::int32_t>(rng() & 0xFFFF)
                                                : static_cast<std::int32_t>(rng() % 3) - 1;
        const std::int32_t magnitude = whole + fraction;
        return rng() % 2 ? magnitude : -magnitude;
    };
    for (const std::int32_t hazeShift : {0, 12})
        for (int round = 0; round < 40; ++round)
        {
            SCOPED_TRACE("hazeShift " + std::to_string(hazeShift) + " round " +
                         std::to_string(round));
            SpanList t;
            fillRandom(t.texture, rng, false);
            fillRandom(t.shadeMap, rng, false);
            t.list.hazeShift = hazeShift;
            std::vector<GFXRaster> rasters;
            for (int y = 0; y < kHeight; ++y)
            {
                const int length = 1 + static_cast<int>(rng() % 64);
                GFXRaster r =
                    span(static_cast<int>(rng() % static_cast<unsigned>(kWidth - length + 1)),
                         length - 1, y == 0 ? 0 : GFX_RASTER_NEWLINE);
                r.u = nearWrap();
                r.v = nearWrap();
                r.su = step();
                r.sv = step();
                r.s = static_cast<std::int32_t>(rng());
                r.ss = static_cast<std::int32_t>(rng() % 0x20000) - 0x10000;
                r.z = static_cast<std::int32_t>(rng() % (16 << 16));
                rasters.push_back(r);
            }
            t.setSpans(0, rasters);
            SurfacePair s(kWidth, kHeight, rng);
            renderTextureShade(s.drawn.getAddress(), s.drawn.getStride(), &t.list);
            referenceRender(RefMember::textureShade, s.expected.getAddress(),
                            s.expected.getStride(), t.list);
            EXPECT_EQ(s.firstDifference(), "");
            EXPECT_TRUE(s.drawn.guardsIntact());
        }
}

// renderTextureShade's rotated u and v where their end-around sums pass through all ones, the
// form of 0 that such a sum takes unless every term was 0 (its low byte texel 255 where a plain
// modular sum gives 0), at every place of a group of eight and of a chunk of offsets, and where
// they stay at 0 or at all ones. The values below are rotated: the integer part in the low half.
TEST(Renderers, TextureShadeKeepsAllOnesApartFromZero)
{
    constexpr std::uint32_t kOnes = 0xFFFFFFFF;
    struct Case
    {
        const char* name;
        std::uint32_t u, su, v, sv;
    };
    std::vector<Case> cases = {
        {"down one texel a pixel", 20, kOnes - 1, 50, kOnes - 1},
        {"from 0 by all ones", 0, kOnes, 0, kOnes},
        {"still at 0 and at all ones", 0, 0, kOnes, 0},
        {"half a texel a pixel", 0x7FFFFFFF, 0x80000000, 0xFFFF0000, 0x80000000},
        {"seven texels back", 7 * 20, kOnes - 7, 7 * 45, kOnes - 7},
    };
    for (const std::uint32_t k :
         {1u, 2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 49u, 63u, 64u, 65u})
        cases.push_back({"up one texel a pixel", kOnes - k, 1, kOnes - (k + 5), 1});
    constexpr int kLength = 96;
    const auto unrotated = [](std::uint32_t value)
    { return static_cast<std::int32_t>(std::rotr(value, 16)); };
    std::mt19937 rng(2115);
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + ", case " + std::to_string(i));
        SpanList t;
        fillRandom(t.texture, rng, false);
        fillRandom(t.shadeMap, rng, false);
        GFXRaster r = span(static_cast<std::int32_t>(i % 4), kLength - 1);
        r.u = unrotated(c.u);
        r.su = unrotated(c.su);
        r.v = unrotated(c.v);
        r.sv = unrotated(c.sv);
        r.s = static_cast<std::int32_t>(rng());
        r.ss = static_cast<std::int32_t>(rng() % 0x20000) - 0x10000;
        t.setSpans(0, {r});
        SurfacePair s(kLength + 4, 1, rng);
        renderTextureShade(s.drawn.getAddress(), s.drawn.getStride(), &t.list);
        referenceRender(RefMember::textureShade, s.expected.getAddress(), s.expected.getStride(),
                        t.list);
        EXPECT_EQ(s.firstDifference(), "");
        EXPECT_TRUE(s.drawn.guardsIntact());
    }
}

// A surface whose row 0 starts on a 4-aligned address, so that column x has alignment x % 4.
class AlignedRow : public ::testing::Test
{
public:
    AlignedRow() : surface(32, 4)
    {
        surface.lock();
        const auto start = reinterpret_cast<std::uintptr_t>(surface.getAddress());
        EXPECT_EQ(start % 4, 0u);
    }
    ~AlignedRow() override { surface.unlock(); }

    void draw(GFXRenderer render, SpanList& t)
    {
        render(surface.getAddress(), surface.getStride(), &t.list);
    }
    std::vector<int> row(int x, int n) const
    {
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            out.push_back(surface.at(x + i, 0));
        return out;
    }

    GuardedSurface surface;
};

TEST_F(AlignedRow, HazedSolidChangesLevelOnlyAtEvenDistancesInTheGroupedMiddle)
{
    struct Case
    {
        int x;
        std::vector<int> levels;
    };
    const Case cases[] = {
        {4, {0, 0, 2, 2, 4, 5, 6, 7}},
        {5, {0, 1, 2, 3, 3, 5, 5, 7, 7, 9, 9, 11}},
        {4, {0, 1, 2}}, // too short for a group: every pixel its own lookup
    };
    for (const Case& c : cases)
    {
        SpanList t;
        // One shade row per level (hazeShift 8); colour 3 of level h is h.
        for (int h = 0; h < 256; ++h)
            t.shadeMap[static_cast<std::size_t>(h) * 256 + 3] = static_cast<std::uint8_t>(h);
        t.list.color = 3;
        t.list.hazeShift = 8;
        GFXRaster r = span(c.x, static_cast<int>(c.levels.size()) - 1);
        r.z = 0;
        r.sz = 0x10000;
        t.setSpans(0, {r});
        draw(renderSolid, t);
        EXPECT_EQ(row(c.x, static_cast<int>(c.levels.size())), c.levels) << "at " << c.x;
    }
    EXPECT_TRUE(surface.guardsIntact());
}

TEST_F(AlignedRow, SolidWithoutHazeIgnoresHazeAndEqualsTranslucentWithASourceTable)
{
    SpanList t;
    for (int src = 0; src < 256; ++src)
        std::memset(&t.table[static_cast<std::size_t>(src) * 256], src, 256);
    t.list.color = 77;
    GFXRaster r = span(1, 20);
    r.z = -0x70000; // would select a level before the map if it were read
    r.sz = 0x12345;
    t.setSpans(0, {r});
    draw(renderSolid, t);
    EXPECT_EQ(row(1, 20), std::vector<int>(20, 77));
    std::memset(surface.getAddress(1, 0), 0, 20);
    draw(renderTranslucent, t);
    EXPECT_EQ(row(1, 20), std::vector<int>(20, 77));
    EXPECT_EQ(surface.at(0, 0), 0);
    EXPECT_EQ(surface.at(22, 0), 0);
}

TEST_F(AlignedRow, RotatedShadeCarriesBackIntoTheRow)
{
    // s = 5.5, ss = -0.5 - 1/65536: a plain sum gives row 4 on the second pixel; the rotated
    // accumulator's end-around carry keeps row 5.
    struct Case
    {
        const char* name;
        GFXRenderer render;
        bool headerStep;
    };
    const Case cases[] = {
        {"renderShade", renderShade, false},
        {"renderLinearShade", renderLinearShade, true},
        {"renderTextureShade", renderTextureShade, false},
    };
    for (const Case& c : cases)
    {
        SpanList t; // texture of zeros: the textured member's texel is colour 0
        for (int rowIndex = 0; rowIndex < 256; ++rowIndex)
            t.shadeMap[static_cast<std::size_t>(rowIndex) * 256] =
                static_cast<std::uint8_t>(rowIndex);
        t.list.color = 0;
        GFXRaster r = span(4, 1);
        r.s = 0x58000;
        r.ss = c.headerStep ? 0x7777 : -0x8001;
        t.list.ss = c.headerStep ? -0x8001 : 0x7777;
        t.setSpans(0, {r});
        draw(c.render, t);
        EXPECT_EQ(row(4, 2), (std::vector<int>{5, 5})) << c.name;
    }
}

TEST_F(AlignedRow, TextureShadeStepsItsCoordinatesRotated)
{
    // u = 5.5, su = -0.5 - 1/65536 over six pixels: the end-around carry gives texel columns
    // 5 5 4 4 3 3 where plain sums would give 5 4 4 3 3 2.
    SpanList t;
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            t.texture[static_cast<std::size_t>(r) * 256 + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 256; ++c) // shade row 2 passes texels through
        t.shadeMap[2 * 256 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
    GFXRaster r = span(11, 5);
    r.u = 0x58000;
    r.su = -0x8001;
    r.v = 0x30000;
    r.sv = 0;
    r.s = 0x28000;
    r.ss = 0;
    t.setSpans(0, {r});
    draw(renderTextureShade, t);
    EXPECT_EQ(row(11, 6), (std::vector<int>{5, 5, 4, 4, 3, 3}));
    EXPECT_EQ(surface.at(10, 0), 0);
    EXPECT_EQ(surface.at(17, 0), 0);
    EXPECT_TRUE(surface.guardsIntact());
}

TEST_F(AlignedRow, TexelsWrapAt256AndBelowZero)
{
    struct Case
    {
        const char* name;
        std::int32_t u, v;
        int expected;
    };
    // Texel (u, v) holds u + v * 16 mod 256 for u, v < 16; the far edges hold 200 and 201.
    const Case cases[] = {
        {"u 256.0", 256 << 16, 3 << 16, 3 * 16},
        {"u -1.0", -(1 << 16), 3 << 16, 200},
        {"v 256.0", 5 << 16, 256 << 16, 5},
        {"v -1.0", 5 << 16, -(1 << 16), 201},
    };
    for (const GFXRenderer render : {renderTexture, renderLinearTexture})
        for (const Case& c : cases)
        {
            SpanList t;
            for (int v = 0; v < 16; ++v)
                for (int u = 0; u < 16; ++u)
                    t.texture[static_cast<std::size_t>(v) * 256 + u] =
                        static_cast<std::uint8_t>(u + v * 16);
            for (int i = 0; i < 256; ++i)
            {
                t.texture[static_cast<std::size_t>(i) * 256 + 255] = 200;
                t.texture[static_cast<std::size_t>(255) * 256 + i] = 201;
            }
            GFXRaster r = span(8, 0);
            r.u = c.u;
            r.v = c.v;
            t.setSpans(0, {r});
            draw(render, t);
            EXPECT_EQ(surface.at(8, 0), c.expected) << c.name;
        }
}

TEST_F(AlignedRow, TransparentAndTranslucentMembersSkipTexelZero)
{
    const GFXRenderer members[] = {
        renderTextureTransparent,           renderLinearTextureTransparent,
        renderTextureTransparentConstShade, renderLinearTextureTransparentConstShade,
        renderTextureTranslucent,           renderLinearTextureTranslucent,
    };
    for (const GFXRenderer render : members)
    {
        // A texture of zeros over a span of every alignment leaves the row alone.
        SpanList t;
        std::fill(t.shadeMap.begin(), t.shadeMap.end(), 90);
        std::fill(t.table.begin(), t.table.end(), 91);
        t.setSpans(0, {span(1, 12)});
        draw(render, t);
        EXPECT_TRUE(surface.pixelsUntouched());

        // One texel in the middle of an aligned pair, with u stepping one texel per pixel:
        // exactly that byte changes.
        t.texture[7] = 5;
        GFXRaster r = span(0, 15);
        r.su = 0x10000;
        t.list.setSUInt(0x10000);
        t.setSpans(0, {r});
        draw(render, t);
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(surface.at(x, 0) != 0, x == 7) << "x " << x;
        std::memset(surface.getAddress(7, 0), 0, 1);
    }
    EXPECT_TRUE(surface.guardsIntact());
}

// Maps of exactly 4 haze levels of 4 rows (hazeShift 10), so that a read outside shows under
// the sanitizer as well as in the bytes.
TEST_F(AlignedRow, HazeLevelAndShadeRowAreHeldInsideTheShadeMap)
{
    // A map of exactly 16 rows, 4 levels of 4 with haze on (hazeShift 10); the list's shadeMap
    // starts at row `start`, as the palette's current haze level or a constant shade sets it,
    // with the rows below it as shadeRows. Every byte says where it lies, and the sanitizer
    // catches a read past the map.
    struct Case
    {
        const char* name;
        GFXRenderer render;
        std::int32_t hazeShift, start, z, s;
        int expected; // level * 16 + row of the byte read
    };
    const Case cases[] = {
        {"negative haze, solid", renderSolid, 10, 0, -3 << 16, 0, 0 * 16 + 0},
        {"negative haze, const shade", renderTextureConstShade, 10, 0, -1, 0, 0},
        {"row past the level's rows", renderTextureShade, 10, 0, 2 << 16, 200 << 16, 2 * 16 + 3},
        {"row past the level's rows, linear", renderLinearTextureShade, 10, 0, 1 << 16, 9 << 16,
         1 * 16 + 3},
        {"row past the level's rows, colour", renderShade, 10, 0, 0, 4 << 16, 3},
        {"haze past the map, solid", renderSolid, 10, 0, 9 << 16, 0, 3 * 16 + 0},
        {"haze past the map from the current level, solid", renderSolid, 10, 8, 2 << 16, 0,
         3 * 16 + 0},
        {"haze and row past the map from the current level", renderTextureShade, 10, 8, 7 << 16,
         200 << 16, 3 * 16 + 3},
        {"haze past the map, linear shade", renderLinearTextureShade, 10, 4, 0x7fff << 16,
         255 << 16, 3 * 16 + 3},
        {"haze past the map, const shade", renderLinearTextureConstShade, 10, 8, 100 << 16, 0,
         3 * 16 + 0},
        {"haze past the map below a constant shade row", renderTextureConstShade, 10, 9, 5 << 16, 0,
         3 * 16 + 1},
        {"row past the map below a constant shade row", renderTextureShade, 10, 9, 5 << 16, 3 << 16,
         3 * 16 + 3},
        {"row past the map from the current level, colour", renderShade, 10, 12, 0, 3 << 16,
         3 * 16 + 3},
        {"row inside the map without haze", renderShade, 0, 0, 0, 5 << 16, 1 * 16 + 1},
        {"row past the map without haze", renderShade, 0, 0, 0, 200 << 16, 3 * 16 + 3},
        {"row past the map without haze, linear colour", renderLinearShade, 0, 8, 0, 17 << 16,
         3 * 16 + 3},
        {"row past the map without haze, texture", renderTextureShade, 0, 0, 0, 100 << 16,
         3 * 16 + 3},
        {"row past the map without haze, linear texture", renderLinearTextureShade, 0, 12, 9 << 16,
         255 << 16, 3 * 16 + 3},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> map(4 * 4 * 256);
        for (std::size_t i = 0; i < map.size(); ++i)
            map[i] = static_cast<std::uint8_t>((i >> 10) * 16 + ((i >> 8) & 3));
        SpanList t;
        t.list.shadeMap = map.data() + std::size_t{256} * static_cast<std::size_t>(c.start);
        t.list.shadeRows = 16 - c.start;
        t.list.hazeShift = c.hazeShift;
        t.list.color = 0;
        GFXRaster r = span(4, 0);
        r.z = c.z;
        r.s = c.s;
        t.setSpans(0, {r});
        draw(c.render, t);
        EXPECT_EQ(surface.at(4, 0), c.expected) << c.name;
    }
}

TEST_F(AlignedRow, FrameFollowsNewlinesAndEmptyRasters)
{
    SpanList t;
    t.list.color = 9;
    // Row 1: two spans; row 2: an empty raster still moves down; row 3: one pixel.
    t.setSpans(1, {span(0, 1), span(5, 0), span(0, 30, GFX_RASTER_NEWLINE | GFX_RASTER_EMPTY),
                   span(7, 0, GFX_RASTER_NEWLINE)});
    draw(renderSolid, t);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const bool set = (y == 1 && (x <= 1 || x == 5)) || (y == 3 && x == 7);
            EXPECT_EQ(surface.at(x, y), set ? 9 : 0) << x << ", " << y;
        }
}

// ---- Through GFXDrawPoly ----

constexpr int kTransFirst = 16, kTransCount = 32, kTransLevels = 4;

std::uint8_t shadeByte(std::size_t i)
{
    return static_cast<std::uint8_t>(i * 7 + (i >> 8) * 3);
}
std::uint8_t transByte(std::size_t i)
{
    return static_cast<std::uint8_t>(i * 13 + (i >> 8) * 5 + 1);
}

// An engine palette file: 16 shade rows, one haze level, tables for sources 16-47.
std::vector<std::uint8_t> paletteFile()
{
    const std::size_t mapSize = 16 * 256;
    const std::size_t tableSize = (kTransLevels - 2) * kTransCount * 256;
    ByteBuilder b;
    b.text("QPAL").u32(0).text("head").i32(4).i32(3).text("data").i32(1024);
    for (int i = 0; i < 256; ++i)
        b.u8(static_cast<std::uint8_t>(i)).u8(0).u8(0).u8(0);
    b.text("qspl").i32(static_cast<std::int32_t>(mapSize + 2)).u8(4).u8(0);
    for (std::size_t i = 0; i < mapSize; ++i)
        b.u8(shadeByte(i));
    b.text("qtpl").i32(static_cast<std::int32_t>(tableSize + 3)).u8(kTransFirst);
    b.u8(kTransCount - 1).u8(kTransLevels);
    for (std::size_t i = 0; i < tableSize; ++i)
        b.u8(transByte(i));
    return b.data();
}

struct PolyCase
{
    const char* name;
    std::vector<IntPoint2> points;
    std::int32_t flags;
    RefMember reference;
};

TEST(DrawPoly, FilledPolygonsMatchTheReferenceOnARealSurface)
{
    constexpr int kWidth = 64, kHeight = 48;
    // The raster list reports its use to the assertion log when it goes.
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    const RasterListHeaderScope header;
    GFXPalette palette;
    MemoryStream stream(paletteFile());
    ASSERT_TRUE(palette.read(stream, 0));
    ASSERT_TRUE(GFXSurface::createRasterList(3000));
    std::vector<std::uint8_t> texels(65536);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 0 : kTransFirst + (i * 7) % kTransCount);
    GFXBitmap texture;
    texture.width = 256;
    texture.height = 256;
    texture.stride = 256;
    texture.bitDepth = 8;
    texture.bits = texels.data();

    const std::vector<IntPoint2> triangle = {{3, 2}, {60, 10}, {20, 45}};
    const std::vector<IntPoint2> quad = {{2, 3}, {58, 1}, {62, 40}, {5, 46}};
    const PolyCase cases[] = {
        {"solid triangle", triangle, 0, RefMember::solid},
        {"solid quad", quad, 0, RefMember::solid},
        {"Gouraud triangle", triangle, GFX_POLY_SHADE, RefMember::linearShade},
        {"Gouraud quad", quad, GFX_POLY_SHADE, RefMember::shade},
        {"textured triangle", triangle, GFX_POLY_TEXTURE, RefMember::linearTexture},
        {"textured quad", quad, GFX_POLY_TEXTURE, RefMember::texture},
        {"translucent quad", quad, GFX_POLY_TRANSLUCENT, RefMember::translucent},
        {"translucent textured triangle", triangle, GFX_POLY_TEXTURE | GFX_POLY_TRANSLUCENT,
         RefMember::linearTextureTranslucent},
    };
    std::mt19937 rng(99);
    for (const PolyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SurfacePair s(kWidth, kHeight, rng);
        s.drawn.attachPalette(&palette);
        s.drawn.setAllFlags(GFX_SURF_CLIP);
        std::vector<std::uint8_t> before(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                before[static_cast<std::size_t>(y) * kWidth + x] = s.drawn.at(x, y);

        const int n = static_cast<int>(c.points.size());
        std::vector<GFXVertex> vertices;
        std::vector<FloatPoint2> uvs;
        std::vector<std::int32_t> shades;
        for (int i = 0; i < n; ++i)
        {
            vertices.emplace_back(c.points[i].x, c.points[i].y, 0, 1.0f);
            uvs.emplace_back(static_cast<float>(c.points[i].x) * 3.5f - 40.0f,
                             static_cast<float>(c.points[i].y) * -2.25f + 300.0f);
            shades.push_back(i * 0x10000 / n);
        }
        std::vector<GFXVertex*> vp;
        std::vector<FloatPoint2*> tp;
        for (int i = 0; i < n; ++i)
        {
            vp.push_back(&vertices[i]);
            tp.push_back(&uvs[i]);
        }
        GFXPoly poly{};
        poly.vertices = vp.data();
        poly.texCoords = tp.data();
        poly.shades = shades.data();
        poly.vertexCount = n;
        poly.flags = c.flags;
        poly.texture = &texture;
        poly.color = kTransFirst + 5;
        poly.transLevel = 2;

        GFXDrawPoly(&s.drawn, &poly);
        const GFXRasterList* list = GFXSurface::getRasterList();
        referenceRender(c.reference, s.expected.getAddress(), s.expected.getStride(), *list);
        EXPECT_EQ(s.firstDifference(), "");
        EXPECT_TRUE(s.drawn.guardsIntact());

        int changed = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const std::uint8_t d = before[static_cast<std::size_t>(y) * kWidth + x];
                const std::uint8_t now = s.drawn.at(x, y);
                changed += now != d;
                if (!(c.flags & GFX_POLY_TRANSLUCENT) || now == d)
                    continue;
                // Every translucent pixel is the file's byte for its source over d at level 2:
                // block (level - 1) * count + (source - first), byte d.
                bool fromFile = false;
                for (int src = kTransFirst; src < kTransFirst + kTransCount; ++src)
                    fromFile =
                        fromFile ||
                        now == transByte(((kTransLevels - 3) * kTransCount + src - kTransFirst) *
                                             std::size_t{256} +
                                         d);
                if (!(c.flags & GFX_POLY_TEXTURE))
                    fromFile =
                        now ==
                        transByte(((kTransLevels - 3) * kTransCount + 5) * std::size_t{256} + d);
                EXPECT_TRUE(fromFile) << x << ", " << y;
            }
        EXPECT_GT(changed, 400);
    }
    GFXSurface::deleteRasterList();
    texture.bits = nullptr;
}

} // namespace
