// The scalers: each member over every combination of the three flags it dispatches on, its
// re-stepped values against the plain formula, the table they are reached through, and spans
// that a clipper cut, drawn by their renderers, against the same spans drawn whole.
#include "scale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "render.h"
#include "span.h"

namespace
{

// Bits naming which raster values a member re-steps when a span loses pixels on its left;
// expectedFor moves exactly the values whose bit is set.
enum Carry : unsigned
{
    S = 1,  // shade
    UV = 2, // affine u, v
    P = 4,  // perspective u, v, w
    Z = 8,  // depth or haze
};

struct Member
{
    const char* name;
    GFXScaler scaler;
    // A mask of Carry bits.
    unsigned carries;
    // True for members expected to read their steps from the list header rather than from each
    // raster.
    bool linear;
};

// Twenty-one members with their carries and step source; scalePlain carries nothing, so only x and
// cnt are expected to change for it.
const Member members[] = {
    {"scalePlain", scalePlain, 0, false},
    {"scaleShade", scaleShade, S, false},
    {"scaleTexture", scaleTexture, UV, false},
    {"scaleTextureShade", scaleTextureShade, UV | S, false},
    {"scalePersp", scalePersp, P, false},
    {"scalePerspShade", scalePerspShade, P | S, false},
    {"scaleHaze", scaleHaze, Z, false},
    {"scaleHazeShade", scaleHazeShade, Z | S, false},
    {"scaleHazeTexture", scaleHazeTexture, Z | UV, false},
    {"scaleHazeTextureShade", scaleHazeTextureShade, Z | UV | S, false},
    {"scaleHazePersp", scaleHazePersp, Z | P, false},
    {"scaleHazePerspShade", scaleHazePerspShade, Z | P | S, false},
    {"scaleLinearShade", scaleLinearShade, S, true},
    {"scaleLinearTexture", scaleLinearTexture, UV, true},
    {"scaleLinearTextureShade", scaleLinearTextureShade, UV | S, true},
    {"scaleLinearPersp", scaleLinearPersp, P, true},
    {"scaleLinearPerspShade", scaleLinearPerspShade, P | S, true},
    {"scaleLinearHaze", scaleLinearHaze, Z, true},
    {"scaleLinearHazeShade", scaleLinearHazeShade, Z | S, true},
    {"scaleLinearHazeTexture", scaleLinearHazeTexture, Z | UV, true},
    {"scaleLinearHazeTextureShade", scaleLinearHazeTextureShade, Z | UV | S, true},
};

// Perspective members keep u, v, w and their steps as float bit patterns in 32-bit raster slots.
std::int32_t bitsOf(float f)
{
    return std::bit_cast<std::int32_t>(f);
}

float floatOf(std::int32_t bits)
{
    return std::bit_cast<float>(bits);
}

// value + step * d in 32 bits, as the integer members step.
std::int32_t intStep(std::int32_t value, std::int32_t step, std::int32_t d)
{
    // Widening both terms to 64 bits and keeping the low 32 gives the wrap-around sum without
    // signed overflow: value 0x10000, step -0x801, d 3 gives 0xE7FD.
    const std::uint64_t sum =
        static_cast<std::uint64_t>(value) + static_cast<std::uint64_t>(std::int64_t{step} * d);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
}

// value + the float product rounded to nearest, ties to even, as the perspective members step
// shade and depth.
std::int32_t floatStep(std::int32_t value, std::int32_t step, std::int32_t d)
{
    // The product is formed in float, so magnitudes past 2^24 can lose low bits before rounding;
    // sz 0x12345 times d 3 is exact, 0x369CF.
    const float product = static_cast<float>(step) * static_cast<float>(d);
    // nearbyint rounds in the current rounding mode, to nearest even by default; the rounded
    // amount is then added with intStep's wrap-around.
    return intStep(value, static_cast<std::int32_t>(std::nearbyint(product)), 1);
}

// The steps both sources offer: the member's own source holds these, the other one values
// that would show if it were read.
struct Steps
{
    std::int32_t ss, sz, su, sv;
    float fu, fv, fw;
};
constexpr Steps kSteps{-0x801, 0x12345, 0x1800, -0x2C00, 1.25f, -0.375f, 0.0625f};
// Decoy steps are far from kSteps, so a member that reads the wrong source lands on a visibly
// different value.
constexpr Steps kDecoy{0x55555, 0x66666, 0x77777, 0x11111, 1000.0f, -2000.0f, 3000.0f};

// A span from x 10 clipped to 13 on the left and 19 on the right, so a left clip moves it by d = 3
// and cnt becomes 6.
GFXRaster rasterFor(const Member& m, std::int32_t f)
{
    GFXRaster r{};
    r.f = f;
    r.x = 10;
    r.lx = 13;
    r.rx = 19;
    r.cnt = 12;
    r.s = 0x10000;
    r.z = 0x40000;
    const bool persp = m.carries & P;
    // Perspective starts are float bit patterns 100.5, -20.25 and 0.5; for the others w stays 0.
    r.u = persp ? bitsOf(100.5f) : 0x50000;
    r.v = persp ? bitsOf(-20.25f) : 0x7F000;
    r.w = persp ? bitsOf(0.5f) : 0x0;
    // Only members that read the raster find kSteps here; linear ones find the decoy.
    const Steps& k = m.linear ? kDecoy : kSteps;
    r.ss = k.ss;
    r.sz = k.sz;
    r.su = persp ? bitsOf(k.fu) : k.su;
    r.sv = persp ? bitsOf(k.fv) : k.sv;
    r.sw = bitsOf(k.fw);
    return r;
}

// Mirror of rasterFor: linear members find kSteps in the header and the decoy in the raster, the
// others the reverse.
void setHeader(GFXRasterList& list, const Member& m)
{
    const Steps& k = m.linear ? kSteps : kDecoy;
    list.ss = k.ss;
    list.sz = k.sz;
    if (m.carries & P)
    {
        list.setSUFloat(k.fu);
        list.setSVFloat(k.fv);
    }
    else
    {
        list.setSUInt(k.su);
        list.setSVInt(k.sv);
    }
    // The w step is set as a float for every member.
    list.setSWFloat(k.fw);
}

// What the raster must hold after its member ran.
GFXRaster expectedFor(const Member& m, const GFXRaster& in)
{
    // Starts from a copy, so every field a member must not touch is expected unchanged.
    GFXRaster out = in;
    const std::int32_t f = in.f;
    // An empty span, or one with neither end clipped, is expected back untouched, cnt included.
    if ((f & GFX_RASTER_EMPTY) || !(f & (GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP)))
        return out;
    // Either clip recomputes cnt from the clipped ends: 19 - 13 = 6.
    out.cnt = in.rx - in.lx;
    // A right clip alone keeps the first pixel, so nothing else moves.
    if (!(f & GFX_RASTER_LEFTCLIP))
        return out;
    // d = 13 - 10 = 3 pixels dropped at the left.
    const std::int32_t d = in.lx - in.x;
    const bool persp = m.carries & P;
    // Perspective members step shade and depth through a rounded float product; the others wrap
    // exactly.
    const auto step = persp ? floatStep : intStep;
    out.x = in.lx;
    if (m.carries & S)
        out.s = step(in.s, kSteps.ss, d);
    if (m.carries & Z)
        out.z = step(in.z, kSteps.sz, d);
    if (m.carries & UV)
    {
        out.u = intStep(in.u, kSteps.su, d);
        out.v = intStep(in.v, kSteps.sv, d);
    }
    // Perspective values step as floats: u 100.5 + 1.25 * 3 = 104.25, v -20.25 - 0.375 * 3 =
    // -21.375, w 0.5 + 0.0625 * 3 = 0.6875.
    if (persp)
    {
        const float fd = static_cast<float>(d);
        out.u = bitsOf(floatOf(in.u) + kSteps.fu * fd);
        out.v = bitsOf(floatOf(in.v) + kSteps.fv * fd);
        out.w = bitsOf(floatOf(in.w) + kSteps.fw * fd);
    }
    return out;
}

// Prints each compared field, mostly in hex, so one failed comparison shows the whole raster; next
// is not among them.
std::string fieldsOf(const GFXRaster& r)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "f %x lx %d rx %d x %d z %x s %x u %x v %x w %x sz %x ss %x su %x sv %x sw %x "
                  "cnt %d",
                  r.f, r.lx, r.rx, r.x, r.z, r.s, r.u, r.v, r.w, r.sz, r.ss, r.su, r.sv, r.sw,
                  r.cnt);
    return text;
}

TEST(Scalers, EveryMemberReStepsByTheThreeFlags)
{
    for (const Member& m : members)
        for (std::int32_t flags = 0; flags < 8; ++flags)
        {
            // Flags 0 to 7 shifted up two bits give the eight combinations of bits 2 to 4.
            const std::int32_t f = (flags << 2) | GFX_RASTER_NEWLINE;
            // Two rasters chained through next, only the second marked NEWLINE, so the member must
            // walk past a new line and treat both spans by the same rule.
            std::vector<GFXRaster> pool{rasterFor(m, f & ~GFX_RASTER_NEWLINE), rasterFor(m, f)};
            pool[0].next = &pool[1];
            GFXRasterList list{};
            list.pool = pool.data();
            list.first = pool.data();
            setHeader(list, m);
            // Expectations are taken before the scaler runs, as it rewrites the rasters in place.
            const GFXRaster first = expectedFor(m, pool[0]);
            const GFXRaster second = expectedFor(m, pool[1]);
            m.scaler(&list);
            EXPECT_EQ(fieldsOf(pool[0]), fieldsOf(first)) << m.name << " flags " << f;
            EXPECT_EQ(fieldsOf(pool[1]), fieldsOf(second)) << m.name << " flags " << f;
        }
}

TEST(Scalers, ShadeMovesToTheNewFirstPixel)
{
    GFXRaster r{};
    r.f = GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP;
    r.x = 10;
    r.lx = 13;
    r.rx = 19;
    r.s = 0x10000;
    r.ss = 0x800;
    GFXRasterList list{};
    list.first = &r;
    scaleShade(&list);
    EXPECT_EQ(r.x, 13);
    // Three dropped pixels at 0x800 each: 0x10000 + 0x1800 = 0x11800, taken from the raster's own
    // step since the header is zero.
    EXPECT_EQ(r.s, 0x10000 + 3 * 0x800);
    EXPECT_EQ(r.cnt, 6);
}

TEST(Scalers, TableHoldsEachMemberAtItsIndices)
{
    struct Entry
    {
        int f;
        GFXScaler scaler;
    };
    // Index bits as expected: 1 shade, 2 texture, 4 with 2 perspective, 8 haze, 16 linear; indices
    // with 4 set and 2 clear hold no scaler, 16 alone reuses scalePlain, and 25 to 27, 30 and 31
    // hold linear members without haze.
    const Entry entries[] = {
        {0, scalePlain},
        {1, scaleShade},
        {2, scaleTexture},
        {3, scaleTextureShade},
        {4, nullptr},
        {5, nullptr},
        {6, scalePersp},
        {7, scalePerspShade},
        {8, scaleHaze},
        {9, scaleHazeShade},
        {10, scaleHazeTexture},
        {11, scaleHazeTextureShade},
        {12, nullptr},
        {13, nullptr},
        {14, scaleHazePersp},
        {15, scaleHazePerspShade},
        {16, scalePlain},
        {17, scaleLinearShade},
        {18, scaleLinearTexture},
        {19, scaleLinearTextureShade},
        {20, nullptr},
        {21, nullptr},
        {22, scaleLinearPersp},
        {23, scaleLinearPerspShade},
        {24, scaleLinearHaze},
        {25, scaleLinearShade},
        {26, scaleLinearTexture},
        {27, scaleLinearTextureShade},
        {28, nullptr},
        {29, nullptr},
        {30, scaleLinearPersp},
        {31, scaleLinearPerspShade},
    };
    for (const Entry& e : entries)
        EXPECT_EQ(scalerTable[static_cast<std::size_t>(e.f)], e.scaler) << e.f;
}

// ---- Clipped spans drawn ----

constexpr int kWidth = 48;
// Left where a renderer must not draw, so a stray write outside the slice shows.
constexpr std::uint8_t kBackground = 0xEE;

struct Drawing
{
    // Texels are u * 7 + v * 13 + 1 and shade entries row * 31 + c, both wrapping at 256, so
    // neighbouring texels and rows differ and a span off by a pixel or a step draws other bytes.
    Drawing()
    {
        texels.resize(256 * 256);
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u)
                texels[static_cast<std::size_t>(v * 256 + u)] =
                    static_cast<std::uint8_t>(u * 7 + v * 13 + 1);
        shades.resize(256 * 256);
        for (int row = 0; row < 256; ++row)
            for (int c = 0; c < 256; ++c)
                shades[static_cast<std::size_t>(row * 256 + c)] =
                    static_cast<std::uint8_t>(row * 31 + c);
    }

    // One raster of pixels 4 to 4 + 37 on row 0, drawn after its scaler when f moves an end.
    std::vector<std::uint8_t> draw(GFXRenderer renderer, GFXScaler scaler, std::int32_t f,
                                   std::int32_t lx, std::int32_t rx)
    {
        // With x 4 and cnt 37 the test expects pixels 4 to 41, cnt + 1 of them, as the 17-to-17
        // cut with cnt 0 still expects one pixel.
        GFXRaster r{};
        r.f = f;
        r.lx = lx;
        r.rx = rx;
        r.x = 4;
        r.cnt = 37;
        r.s = 0x20000;
        r.ss = 0x1800;
        r.u = 0x30000;
        r.su = 0x18000;
        r.v = 0x7F000;
        r.sv = -0x9000;
        GFXRasterList list{};
        list.first = &r;
        list.pool = &r;
        list.maxRasters = 1;
        // Header steps equal the raster's, so linear and non-linear members re-step by the same
        // values and share one expectation.
        list.ss = r.ss;
        list.setSUInt(r.su);
        list.setSVInt(r.sv);
        list.color = 9;
        list.textureBits = texels.data();
        // The map starts at row 3 of the table and its 253 rows run to the table's end.
        list.shadeMap = shades.data() + 3 * 256;
        list.shadeRows = 253;
        std::vector<std::uint8_t> pixels(kWidth, kBackground);
        scaler(&list);
        renderer(pixels.data(), kWidth, &list);
        return pixels;
    }

    std::vector<std::uint8_t> texels;
    std::vector<std::uint8_t> shades;
};

TEST(Scalers, ClippedSpanDrawsTheSliceOfTheWholeSpan)
{
    struct Pair
    {
        const char* name;
        GFXRenderer renderer;
        GFXScaler scaler;
    };
    // The constant-shade renderers are paired with the texture scalers that carry no shade.
    const Pair pairs[] = {
        {"solid", renderSolid, scalePlain},
        {"shade", renderShade, scaleShade},
        {"linear shade", renderLinearShade, scaleLinearShade},
        {"texture", renderTexture, scaleTexture},
        {"linear texture", renderLinearTexture, scaleLinearTexture},
        {"texture shade", renderTextureShade, scaleTextureShade},
        {"linear texture shade", renderLinearTextureShade, scaleLinearTextureShade},
        {"texture, constant shade", renderTextureConstShade, scaleTexture},
        {"linear texture, constant shade", renderLinearTextureConstShade, scaleLinearTexture},
    };
    struct Cut
    {
        std::int32_t f;
        std::int32_t lx, rx;
    };
    // A left end, a right end, both, a two-pixel span and a one-pixel span whose cnt becomes 0.
    const Cut cuts[] = {
        {GFX_RASTER_LEFTCLIP, 9, 41},
        {GFX_RASTER_RIGHTCLIP, 4, 30},
        {GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP, 5, 6},
        {GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP, 17, 17},
        {GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP, 13, 39},
    };
    Drawing d;
    for (const Pair& p : pairs)
    {
        // No clip flag, so the scaler is expected to leave the raster as set; lx and rx go unused.
        const std::vector<std::uint8_t> whole = d.draw(p.renderer, p.scaler, 0, 0, 0);
        for (const Cut& c : cuts)
        {
            std::vector<std::uint8_t> slice(kWidth, kBackground);
            // The expected row keeps the whole span's pixels lx through rx inclusive and
            // background elsewhere.
            for (int x = c.lx; x <= c.rx; ++x)
                slice[static_cast<std::size_t>(x)] = whole[static_cast<std::size_t>(x)];
            EXPECT_EQ(d.draw(p.renderer, p.scaler, c.f, c.lx, c.rx), slice)
                << p.name << " " << c.lx << "-" << c.rx;
        }
    }
}

} // namespace
