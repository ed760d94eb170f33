// The perspective-correct span renderers: every member against the plain 80-bit reference over
// random perspective rasters, golden spans worked out with exact fractions, the run split by
// alignment, rounding ties, a w of 0, the adaptive run length and its table, the linear twins,
// the lean spans' runs drawn either way, the first-call work, and polygons drawn through
// GFXDrawPoly against the affine path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "g_bitmap.h"
#include "guardedsurface.h"
#include "p_draw.h"
#include "persp.h"
#include "referencepersp.h"
#include "span.h"
#include "spanlist.h"
#include "surfacepair.h"

namespace
{

struct MemberCase
{
    const char* name;
    GFXRenderer render;
    RefPersp reference;
    int index; // in rendererTable
};

constexpr RefPersp ref(RefShade shade, RefRule rule, bool linear)
{
    return RefPersp{shade, rule, linear};
}

const MemberCase kMembers[] = {
    {"renderPersp", renderPersp, ref(RefShade::none, RefRule::opaque, false), 6},
    {"renderLinearPersp", renderLinearPersp, ref(RefShade::none, RefRule::opaque, true), 70},
    {"renderPerspShade", renderPerspShade, ref(RefShade::gouraud, RefRule::opaque, false), 7},
    {"renderLinearPerspShade", renderLinearPerspShade,
     ref(RefShade::gouraud, RefRule::opaque, true), 71},
    {"renderPerspTransparent", renderPerspTransparent,
     ref(RefShade::none, RefRule::transparent, false), 14},
    {"renderLinearPerspTransparent", renderLinearPerspTransparent,
     ref(RefShade::none, RefRule::transparent, true), 78},
    {"renderPerspTransparentShade", renderPerspTransparentShade,
     ref(RefShade::gouraud, RefRule::transparent, false), 15},
    {"renderLinearPerspTransparentShade", renderLinearPerspTransparentShade,
     ref(RefShade::gouraud, RefRule::transparent, true), 79},
    {"renderPerspConstShade", renderPerspConstShade,
     ref(RefShade::constant, RefRule::opaque, false), 22},
    {"renderLinearPerspConstShade", renderLinearPerspConstShade,
     ref(RefShade::constant, RefRule::opaque, true), 86},
    {"renderPerspTransparentConstShade", renderPerspTransparentConstShade,
     ref(RefShade::constant, RefRule::transparent, false), 30},
    {"renderLinearPerspTransparentConstShade", renderLinearPerspTransparentConstShade,
     ref(RefShade::constant, RefRule::transparent, true), 94},
    {"renderPerspTranslucent", renderPerspTranslucent,
     ref(RefShade::none, RefRule::translucent, false), 38},
    {"renderLinearPerspTranslucent", renderLinearPerspTranslucent,
     ref(RefShade::none, RefRule::translucent, true), 102},
};

GFXRaster perspSpan(std::int32_t x, std::int32_t cnt, float u, float v, float w, float su = 0,
                    float sv = 0, float sw = 0, std::int32_t f = 0)
{
    GFXRaster r{};
    r.f = f;
    r.x = x;
    r.cnt = cnt;
    r.setUFloat(u);
    r.setVFloat(v);
    r.setWFloat(w);
    r.setSUFloat(su);
    r.setSVFloat(sv);
    r.setSWFloat(sw);
    return r;
}

// Bytes from a xorshift seeded by rng: the lookups change every call at little cost.
void fillRandom(std::vector<std::uint8_t>& bytes, std::mt19937& rng, bool someZeros)
{
    std::uint64_t x = (std::uint64_t{rng()} << 32) | rng() | 1;
    for (std::uint8_t& b : bytes)
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<std::uint8_t>(x >> 24);
        if (someZeros && (x >> 40) % 4 == 0)
            b = 0;
    }
}

float uniform(std::mt19937& rng, float lo, float hi)
{
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

// Steps that carry u / w and v / w from a start of a few hundred texels either way to an end
// up to 400 texels off over length pixels, with w staying positive; now and then (unless not
// spoiled) a step or start that leaves the range (w through 0, w of 0, huge u) for the
// indefinite conversions.
struct PerspValues
{
    float u, v, w, su, sv, sw;
};

PerspValues randomPersp(std::mt19937& rng, int length, bool spoiled = true)
{
    const float w0 = uniform(rng, 0.02f, 2.0f);
    const float w1 = uniform(rng, 0.02f, 2.0f);
    const float U0 = uniform(rng, -600, 600), V0 = uniform(rng, -600, 600);
    const float U1 = U0 + uniform(rng, -400, 400), V1 = V0 + uniform(rng, -400, 400);
    PerspValues p{U0 * 65536 * w0,
                  V0 * 65536 * w0,
                  w0,
                  (U1 * 65536 * w1 - U0 * 65536 * w0) / static_cast<float>(length),
                  (V1 * 65536 * w1 - V0 * 65536 * w0) / static_cast<float>(length),
                  (w1 - w0) / static_cast<float>(length)};
    if (!spoiled)
        return p;
    switch (rng() % 24)
    {
    case 0:
        p.w = 0;
        break;
    case 1:
        p.sw = -2 * w0 / static_cast<float>(length); // w crosses 0 inside the span
        break;
    case 2:
        p.u = 3e30f;
        break;
    default:
        break;
    }
    return p;
}

// A random chain: alignments 0-3, lengths 1-30, 100 and 300, NEWLINE and EMPTY mixed in.
std::vector<GFXRaster> randomRasters(std::mt19937& rng, int width, int rows)
{
    std::vector<GFXRaster> rasters;
    int row = 0;
    const int count = 6 + static_cast<int>(rng() % 16);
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
        const int pick = static_cast<int>(rng() % 10);
        const int length = pick == 0 ? 300 : pick == 1 ? 100 : 1 + static_cast<int>(rng() % 30);
        const PerspValues p = randomPersp(rng, length);
        GFXRaster r = perspSpan(static_cast<int>(rng() % static_cast<unsigned>(width - length + 1)),
                                length - 1, p.u, p.v, p.w, p.su, p.sv, p.sw, f);
        r.s = static_cast<std::int32_t>(rng());
        r.ss = static_cast<std::int32_t>(rng() % 0x20000) - 0x10000;
        r.z = static_cast<std::int32_t>(rng() % (18 << 16)) - 0x8000; // past the 16 levels too
        rasters.push_back(r);
    }
    return rasters;
}

// One random list: new lookups, header steps and rasters every time, so each call of a member
// draws with its own constants.
void randomList(SpanList& t, std::mt19937& rng, std::int32_t hazeShift, int width, int height)
{
    fillRandom(t.texture, rng, true);
    fillRandom(t.shadeMap, rng, false);
    fillRandom(t.table, rng, false);
    t.list.hazeShift = hazeShift;
    t.list.ss = static_cast<std::int32_t>(rng() % 0x20000) - 0x10000;
    const PerspValues h = randomPersp(rng, 40);
    t.setHeaderSteps(h.su, h.sv, h.sw);
    const int topY = static_cast<int>(rng() % 4);
    t.setSpans(topY, randomRasters(rng, width, height - topY));
}

// Member m and its reference draw list t on a fresh pair of surfaces of width x height, from
// shift bytes into each row, with the reference in runs of run pixels: the same pixels, and
// nothing past the surface.
void expectDrawsAsReference(const MemberCase& m, SpanList& t, std::mt19937& rng, int width,
                            int height, int shift = 0, std::int32_t run = GFX_PERSP_RUN)
{
    SurfacePair s(width, height, rng);
    m.render(s.drawn.getAddress() + shift, s.drawn.getStride(), &t.list);
    referencePersp(m.reference, s.expected.getAddress() + shift, s.expected.getStride(), t.list,
                   run);
    EXPECT_EQ(s.firstDifference(), "");
    EXPECT_TRUE(s.drawn.guardsIntact());
}

TEST(PerspRenderers, EveryMemberDrawsWhatTheReferenceDraws)
{
    constexpr int kWidth = 320, kHeight = 24;
    // 0: no haze; 12: 16 shade rows per level and 16 levels, the whole 64 KiB map.
    for (const std::int32_t hazeShift : {0, 12})
        for (const MemberCase& m : kMembers)
        {
            std::mt19937 rng(4321 + hazeShift);
            for (int round = 0; round < 10; ++round)
            {
                SCOPED_TRACE(std::string(m.name) + " hazeShift " + std::to_string(hazeShift) +
                             " round " + std::to_string(round));
                SpanList t;
                randomList(t, rng, hazeShift, kWidth, kHeight);
                expectDrawsAsReference(m, t, rng, kWidth, kHeight);
            }
        }
}

// Spans of every length from shortest to longest at every alignment, one a row, drawn by
// member m beside the reference on a guarded surface, in runs of run pixels; spoiled values
// among them, or (spoiled false) none, so that every batch of them keeps to double precision.
void expectLengthsDrawAsReference(const MemberCase& m, std::int32_t shortest, std::int32_t longest,
                                  std::int32_t run = GFX_PERSP_RUN, bool spoiled = true)
{
    const int width = std::max(80, 16 + longest);
    const int height = 4 * (longest - shortest + 1);
    std::mt19937 rng(2116);
    SpanList t;
    fillRandom(t.texture, rng, true);
    fillRandom(t.shadeMap, rng, false);
    fillRandom(t.table, rng, false);
    t.list.ss = static_cast<std::int32_t>(rng() % 0x20000) - 0x10000;
    const PerspValues h = randomPersp(rng, 2 * GFX_PERSP_RUN, spoiled);
    t.setHeaderSteps(h.su, h.sv, h.sw);
    std::vector<GFXRaster> rasters;
    for (std::int32_t x = 0; x < 4; ++x)
        for (std::int32_t length = shortest; length <= longest; ++length)
        {
            const PerspValues p = randomPersp(rng, length, spoiled);
            GFXRaster r =
                perspSpan(x + 4 * static_cast<std::int32_t>(rng() % 4), length - 1, p.u, p.v, p.w,
                          p.su, p.sv, p.sw, rasters.empty() ? 0 : GFX_RASTER_NEWLINE);
            r.s = static_cast<std::int32_t>(rng());
            r.ss = static_cast<std::int32_t>(rng() % 0x20000) - 0x10000;
            rasters.push_back(r);
        }
    t.setSpans(0, rasters);
    expectDrawsAsReference(m, t, rng, width, height, 0, run);
}

// Spans of one run, 1 to 24 pixels at every alignment: every piece of a grouped run's stores,
// eight, four, two and one, and each of their combinations, against the pixels around them.
TEST(PerspRenderers, EveryMemberDrawsSpansOfOneRunAsTheReferenceDraws)
{
    for (const MemberCase& m : kMembers)
    {
        SCOPED_TRACE(m.name);
        expectLengthsDrawAsReference(m, 1, GFX_PERSP_RUN);
    }
}

// Spans of a run and one pixel up to two runs at every alignment, one a row: the second run of
// a span of two starts where the first ends, a Gouraud shade carried on into it.
TEST(PerspRenderers, EveryMemberDrawsSpansOfTwoRunsAsTheReferenceDraws)
{
    for (const MemberCase& m : kMembers)
    {
        SCOPED_TRACE(m.name);
        expectLengthsDrawAsReference(m, GFX_PERSP_RUN + 1, 2 * GFX_PERSP_RUN);
    }
}

// Spans of two runs and a pixel up to six runs at every alignment, one a row: a long span's
// stored runs, each drawn with the count kept beside it, its first run short by its alignment
// and its last by what is left.
TEST(PerspRenderers, EveryMemberDrawsSpansOfManyRunsAsTheReferenceDraws)
{
    for (const MemberCase& m : kMembers)
    {
        SCOPED_TRACE(m.name);
        expectLengthsDrawAsReference(m, 2 * GFX_PERSP_RUN + 1, 6 * GFX_PERSP_RUN);
    }
}

// Rows that start off a multiple of 4: whole runs then start at unaligned addresses, where the
// grouped members take their single pixels first.
TEST(PerspRenderers, EveryMemberDrawsWhatTheReferenceDrawsOnRowsAtEveryAlignment)
{
    constexpr int kWidth = 320, kHeight = 24, kShiftMax = 3;
    for (const MemberCase& m : kMembers)
    {
        std::mt19937 rng(8765);
        for (int shift = 1; shift <= kShiftMax; ++shift)
            for (int round = 0; round < 4; ++round)
            {
                SCOPED_TRACE(std::string(m.name) + " shift " + std::to_string(shift) + " round " +
                             std::to_string(round));
                SpanList t;
                randomList(t, rng, 12, kWidth - kShiftMax, kHeight);
                expectDrawsAsReference(m, t, rng, kWidth, kHeight, shift);
            }
    }
}

TEST(PerspRenderers, LinearTwinsDrawWhatThePolygonMembersDrawWhenTheStepsAgree)
{
    constexpr int kWidth = 320, kHeight = 24;
    std::mt19937 rng(77);
    for (std::size_t i = 0; i + 1 < std::size(kMembers); i += 2)
    {
        const MemberCase& polygon = kMembers[i];
        const MemberCase& linear = kMembers[i + 1];
        for (int round = 0; round < 4; ++round)
        {
            SCOPED_TRACE(std::string(linear.name) + " round " + std::to_string(round));
            SpanList t;
            randomList(t, rng, 12, kWidth, kHeight);
            for (GFXRaster& r : t.pool)
            {
                r.su = t.list.suInt();
                r.sv = t.list.svInt();
                r.sw = t.list.swInt();
                r.ss = t.list.ss;
            }
            SurfacePair s(kWidth, kHeight, rng);
            polygon.render(s.expected.getAddress(), s.expected.getStride(), &t.list);
            linear.render(s.drawn.getAddress(), s.drawn.getStride(), &t.list);
            EXPECT_EQ(s.firstDifference(), "");
        }
    }
}

TEST(PerspRenderers, RendererTableHoldsEveryMemberAtItsIndices)
{
    for (const MemberCase& m : kMembers)
        EXPECT_EQ(rendererTable[static_cast<std::size_t>(m.index)], m.render) << m.name;
    // Translucent perspective texels are looked up with or without transparency.
    EXPECT_EQ(rendererTable[46], renderPerspTranslucent);
    EXPECT_EQ(rendererTable[46 + GFX_LINEAR_RENDERER], renderLinearPerspTranslucent);
}

// ---- The run ends in double precision ----

float floatOfBits(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Spans whose roundings sit on or next to a tie, or whose values leave the ranges where
// double precision is exact, each family a few ways.
PerspValues adversarialPersp(std::mt19937& rng)
{
    const auto pick = [&rng](int lo, int hi)
    { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    const float w = std::ldexp(1.0f, pick(-12, 12));
    switch (rng() % 8)
    {
    case 0: // halves exactly: the start and, over runs of a power of two, the steps
    {
        const float U = static_cast<float>(pick(-40000, 40000)) / 2;
        const float V = static_cast<float>(pick(-40000, 40000)) / 2;
        const float su = static_cast<float>(pick(-4096, 4096)) / 32 * w;
        const float sv = static_cast<float>(pick(-4096, 4096)) / 32 * w;
        return {U * w, V * w, w, su, sv, 0};
    }
    case 1: // a huge u and a tiny step: the sums at run ends are exact only in extended
    {
        const int e = pick(20, 40);
        const float big = std::ldexp(1.0f, e);
        const float wb = std::ldexp(1.0f, e - pick(10, 19));
        const float tie = std::ldexp(1.0f, e - pick(1, 9)) * 0.5f * wb / big;
        const float su = std::ldexp(rng() % 2 ? 1.0f : -1.0f, pick(-30, -10));
        return {big + tie * big / wb, big, wb, su, -su, 0};
    }
    case 2: // a w step that is exact only in extended precision
    {
        const float wb = std::ldexp(1.0f, pick(0, 20));
        const float sw = std::ldexp(rng() % 2 ? 1.0f : -1.0f, pick(-50, -30));
        return {wb * (static_cast<float>(pick(-1000, 1000)) + 0.5f), wb * 0.5f, wb, 0, 0, sw};
    }
    case 3: // around the ends of the int32 range
    {
        const float edges[] = {2147483520.0f,  2147483648.0f, -2147483648.0f,
                               -2147483904.0f, 4294967296.0f, -4294967296.0f};
        const float a = edges[rng() % std::size(edges)];
        const float b = edges[rng() % std::size(edges)];
        return {a, b * 0.5f, 1.0f, (b - a) / 16, 0, 0};
    }
    case 4: // 1 / w of a denormal, of 0 or of -0, and w crossing 0 on the span
    {
        const float ws[] = {
            0.0f, -0.0f, floatOfBits(1), floatOfBits(0x80000001), floatOfBits(0x007FFFFF), 1e-38f};
        const float wz = ws[rng() % std::size(ws)];
        return {static_cast<float>(pick(-5, 5)) * 1e-40f,
                1.0f,
                wz,
                1e-42f,
                3.0f,
                rng() % 2 ? 0.0f : -1e-3f};
    }
    case 5: // NaNs and infinities
    {
        const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 3e38f, -3e38f};
        PerspValues p{1000.0f, 2000.0f, 1.0f, 10.0f, 20.0f, 0.001f};
        float* fields[] = {&p.u, &p.v, &p.w, &p.su, &p.sv, &p.sw};
        *fields[rng() % 6] = odd[rng() % std::size(odd)];
        return p;
    }
    case 6: // any bits at all
        return {floatOfBits(rng()), floatOfBits(rng()), floatOfBits(rng()),
                floatOfBits(rng()), floatOfBits(rng()), floatOfBits(rng())};
    default: // halves times a w of up to 12 odd bits: the quotients are ties, but 1 / w is
             // inexact, and the two precisions miss them on either side
    {
        const float wo = w * static_cast<float>(pick(1, 2047) * 2 + 1) / 4096;
        return {(static_cast<float>(pick(-2000, 2000)) + 0.5f) * wo,
                (static_cast<float>(pick(-2000, 2000)) + 0.5f) * wo,
                wo,
                static_cast<float>(pick(-64, 64)) * wo,
                static_cast<float>(pick(-64, 64)) * wo,
                0};
    }
    }
}

struct RunTally
{
    std::int64_t runs = 0, extended = 0;
};

// The runs of one span by the renderers' way and in extended precision throughout, compared.
void compareRuns(const PerspValues& p, std::int32_t x, std::int32_t cnt, std::int32_t run,
                 RunTally& tally)
{
    const GFXRaster r = perspSpan(x, cnt, p.u, p.v, p.w);
    std::vector<GFXPerspRunValues> fast, extended;
    tally.extended += perspSpanRuns(r, p.su, p.sv, p.sw, run, GFXPerspPrecision::fast, fast);
    perspSpanRuns(r, p.su, p.sv, p.sw, run, GFXPerspPrecision::extended, extended);
    tally.runs += static_cast<std::int64_t>(extended.size());
    ASSERT_EQ(fast.size(), extended.size());
    for (std::size_t i = 0; i < fast.size(); ++i)
    {
        const GFXPerspRunValues& a = fast[i];
        const GFXPerspRunValues& b = extended[i];
        ASSERT_TRUE(a.n == b.n && a.u == b.u && a.v == b.v && a.du == b.du && a.dv == b.dv)
            << "run " << i << " of x " << x << " cnt " << cnt << " runs of " << run << ": u " << p.u
            << " v " << p.v << " w " << p.w << " su " << p.su << " sv " << p.sv << " sw " << p.sw
            << "; fast " << a.u << " " << a.v << " " << a.du << " " << a.dv << ", extended " << b.u
            << " " << b.v << " " << b.du << " " << b.dv;
    }
}

TEST(PerspRunEnds, DoublePrecisionRoundsAsExtendedPrecisionOnRandomSpans)
{
    std::mt19937 rng(20261215);
    RunTally all, ordinary;
    for (int i = 0; i < 20000 && !HasFatalFailure(); ++i)
    {
        const std::int32_t length = 1 + static_cast<std::int32_t>(rng() % 300);
        const std::int32_t run = i % 5 == 0 ? 4 + static_cast<std::int32_t>(rng() % 509) : 24;
        const PerspValues p = randomPersp(rng, length);
        const bool inRange = p.w > 0 && p.w + static_cast<float>(length) * p.sw > 0 && p.u < 1e30f;
        compareRuns(p, static_cast<std::int32_t>(rng() % 4), length - 1, run,
                    inRange ? ordinary : all);
    }
    // Spans with w away from 0 and quotients in range stay in double precision, or there is
    // nothing to gain.
    EXPECT_LT(ordinary.extended * 1000, ordinary.runs);
    EXPECT_GT(all.extended, 0);
}

TEST(PerspRunEnds, NearTiesAndValuesPastDoublesRangeFallBackToExtendedPrecision)
{
    std::mt19937 rng(1104);
    RunTally tally;
    const std::int32_t runs[] = {24, 16, 4, 64, 512};
    for (int i = 0; i < 40000 && !HasFatalFailure(); ++i)
    {
        const std::int32_t cnts[] = {0, 15, 23, 24, 31, 63, 99, 300};
        compareRuns(adversarialPersp(rng), static_cast<std::int32_t>(rng() % 4),
                    cnts[rng() % std::size(cnts)], runs[rng() % std::size(runs)], tally);
    }
    // The guard is what these pass on: it must have sent a good share of them the long way.
    EXPECT_GT(tally.extended * 10, tally.runs);
}

// A span of length pixels with quotients of up to 600 texels either way at both ends; w goes
// through 0 between them when crossing.
PerspValues quotientsUpTo600(std::mt19937& rng, std::int32_t length, bool crossing)
{
    const float w0 = uniform(rng, 0.02f, 2.0f);
    const float w1 = uniform(rng, 0.02f, 2.0f) * (crossing ? -1 : 1);
    const float u0 = uniform(rng, -600, 600) * 65536 * w0;
    const float v0 = uniform(rng, -600, 600) * 65536 * w0;
    const float u1 = uniform(rng, -600, 600) * 65536 * w1;
    const float v1 = uniform(rng, -600, 600) * 65536 * w1;
    const auto t = static_cast<float>(length);
    return {u0, v0, w0, (u1 - u0) / t, (v1 - v0) / t, (w1 - w0) / t};
}

// One of p's values made a NaN, an infinity, a zero or a float far past the ranges.
void spoilOneValue(std::mt19937& rng, PerspValues& p)
{
    const float strange[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             0.0f,
                             -0.0f,
                             3e38f};
    float* fields[] = {&p.u, &p.v, &p.w, &p.su, &p.sv, &p.sw};
    *fields[rng() % 6] = strange[rng() % std::size(strange)];
}

// A span of one run has a bound of its own, which needs no w that keeps its sign: every length
// up to the run at every alignment, on ordinary spans, spans where w goes through 0 between
// their ends, spans near ties or past the ranges, and NaNs and infinities.
TEST(PerspRunEnds, SpansOfOneRunRoundAsExtendedPrecisionAtEveryAlignmentAndLength)
{
    std::mt19937 rng(3224);
    RunTally ordinary, crossing, odd;
    for (const std::int32_t run : {4, 24, 64})
        for (std::int32_t x = 0; x < 4; ++x)
            for (std::int32_t length = 1; length <= run && !HasFatalFailure(); ++length)
                for (int i = 0; i < 16 && !HasFatalFailure(); ++i)
                {
                    PerspValues p = quotientsUpTo600(rng, length, i % 4 == 1);
                    RunTally* tally = &ordinary;
                    switch (i % 4)
                    {
                    case 0:
                        break;
                    case 1: // w goes through 0 between the ends
                        tally = &crossing;
                        break;
                    case 2:
                        p = adversarialPersp(rng);
                        tally = &odd;
                        break;
                    default:
                        spoilOneValue(rng, p);
                        tally = &odd;
                        break;
                    }
                    compareRuns(p, x, length - 1, run, *tally);
                }
    EXPECT_LT(ordinary.extended * 1000, ordinary.runs);
    // Only the two ends count: w through 0 between them needs no extended precision.
    EXPECT_LT(crossing.extended * 1000, crossing.runs);
    EXPECT_GT(odd.extended, 0);
}

// The runs of t's chain planned wide and narrow, with steps from each raster and from the
// header h: both must be the extended-precision runs of every span and send the same runs the
// long way. Adds the runs compared to runs and those sent the long way to longWay.
void expectPlannedAsExtended(SpanList& t, const PerspValues& h, std::int32_t run, int round,
                             std::int64_t& runs, std::int64_t& longWay)
{
    for (const bool listSteps : {false, true})
    {
        std::vector<GFXPerspRunValues> wide, narrow, extended;
        const std::int32_t fromWide =
            perspListRuns(t.list, listSteps, run, GFXPerspPlanning::chosen, wide);
        const std::int32_t fromNarrow =
            perspListRuns(t.list, listSteps, run, GFXPerspPlanning::narrow, narrow);
        for (const GFXRaster& r : t.pool)
            if (!(r.f & GFX_RASTER_EMPTY))
                perspSpanRuns(r, listSteps ? h.su : r.suFloat(), listSteps ? h.sv : r.svFloat(),
                              listSteps ? h.sw : r.swFloat(), run, GFXPerspPrecision::extended,
                              extended);
        ASSERT_EQ(fromWide, fromNarrow) << "round " << round;
        ASSERT_EQ(wide.size(), extended.size()) << "round " << round;
        ASSERT_EQ(narrow.size(), extended.size()) << "round " << round;
        for (std::size_t i = 0; i < extended.size(); ++i)
        {
            const GFXPerspRunValues& a = wide[i];
            const GFXPerspRunValues& b = narrow[i];
            const GFXPerspRunValues& e = extended[i];
            ASSERT_TRUE(a.n == e.n && a.u == e.u && a.v == e.v && a.du == e.du && a.dv == e.dv)
                << "wide, round " << round << " run " << i;
            ASSERT_TRUE(b.n == e.n && b.u == e.u && b.v == e.v && b.du == e.du && b.dv == e.dv)
                << "narrow, round " << round << " run " << i;
        }
        runs += static_cast<std::int64_t>(extended.size());
        longWay += fromWide;
    }
}

// The four-wide planners take each run's float 1 / n from a divide in single precision, not
// from the table, whose entries are divided in extended precision: both round every run length
// to the same float, and so would a divide in double precision rounded to a float.
TEST(PerspRunEnds, WideReciprocalsRoundToTheTablesFloats)
{
    for (std::int32_t n = 1; n <= GFX_PERSP_MAX_RUN; ++n)
    {
        const volatile double k = n;
        const volatile float kf = static_cast<float>(n);
        ASSERT_EQ(static_cast<float>(1.0 / k), static_cast<float>(1.0L / n)) << "n " << n;
        ASSERT_EQ(1.0f / kf, static_cast<float>(1.0L / n)) << "n " << n;
    }
}

// Chains planned a batch at a time, their spans of one run four at a time with 256-bit vectors
// where the processor has them, and one at a time: both give the runs of extended precision for
// every span, and send the same runs the long way. Most spans are of one run, some longer and
// some empty between them, so that groups of four form across the others; chains of 1 to 40
// spans leave 0 to 3 of them over at the end of a batch; spans near ties, past the ranges or
// with NaNs and infinities fail the bound inside a group of four.
TEST(PerspRunEnds, BatchesPlanSpansOfOneRunAsExtendedPrecisionWideAndNarrow)
{
    std::mt19937 rng(4116);
    std::int64_t runs = 0, wideExtended = 0;
    const float strange[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 0.0f, 3e38f};
    for (int round = 0; round < 3000 && !HasFatalFailure(); ++round)
    {
        const std::int32_t run = round % 7 == 0 ? 4 + static_cast<std::int32_t>(rng() % 60) : 24;
        const int count = 1 + round % 40;
        std::vector<GFXRaster> rasters;
        for (int i = 0; i < count; ++i)
        {
            const int pick = static_cast<int>(rng() % 16);
            const std::int32_t length =
                pick == 0 ? run + 1 + static_cast<std::int32_t>(rng() % 80)
                          : 1 + static_cast<std::int32_t>(rng() % static_cast<unsigned>(run));
            PerspValues p = randomPersp(rng, length);
            if (pick == 1)
                p = adversarialPersp(rng);
            if (pick == 2)
            {
                float* fields[] = {&p.u, &p.v, &p.w, &p.su, &p.sv, &p.sw};
                *fields[rng() % 6] = strange[rng() % std::size(strange)];
            }
            rasters.push_back(perspSpan(static_cast<std::int32_t>(rng() % 4), length - 1, p.u, p.v,
                                        p.w, p.su, p.sv, p.sw,
                                        pick == 3 ? GFX_RASTER_EMPTY : GFX_RASTER_NEWLINE));
        }
        SpanList t;
        t.setSpans(0, rasters);
        const PerspValues h = round % 5 == 0 ? adversarialPersp(rng) : randomPersp(rng, 24);
        t.setHeaderSteps(h.su, h.sv, h.sw);
        expectPlannedAsExtended(t, h, run, round, runs, wideExtended);
    }
    // Some runs went the long way, far from all.
    EXPECT_GT(wideExtended, 0);
    EXPECT_LT(wideExtended * 2, runs);
#if defined(__x86_64__)
    EXPECT_EQ(perspWidePlanning(), __builtin_cpu_supports("avx2") != 0);
#endif
}

// A span of two runs, its first run and a whole one, or shorter, as its alignment gives them.
std::int32_t firstRunOf(std::int32_t x, std::int32_t run)
{
    return run - static_cast<std::int32_t>((0u - static_cast<std::uint32_t>(x)) & 3);
}

// Steps that put the quotients at the first run's end (n pixels on) on ties, 1 / w there
// inexact: both precisions miss the tie, and may miss it on either side. w may go through 0 on
// the span.
PerspValues tieAtTheMiddle(std::mt19937& rng, std::int32_t n)
{
    const auto pick = [&rng](int lo, int hi)
    { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    const float w1 = static_cast<float>(pick(1, 127) * 2 + 1) / 256;
    const float su = static_cast<float>(pick(-64, 64)) / 16;
    const float sv = static_cast<float>(pick(-64, 64)) / 16;
    const float sw = static_cast<float>(pick(-16, 16)) / 4096;
    const auto k = static_cast<float>(n);
    // Every value below is exact in a float, so the sums at the middle give u1, v1, w1 again.
    const float u1 = (static_cast<float>(pick(-500, 500)) + 0.5f) * w1;
    const float v1 = (static_cast<float>(pick(-500, 500)) + 0.5f) * w1;
    return {u1 - k * su, v1 - k * sv, w1 - k * sw, su, sv, sw};
}

// A span of two runs has a bound of its own: the middle end's error carries into the second
// run. Every length from a run and one pixel to two runs at every alignment (the longest
// misaligned ones three runs), on ordinary spans, spans where w goes through 0 between the
// ends, is 0 at the middle end or nearly 0 at the last, spans with ties at the middle end,
// spans near ties or past the ranges, and NaNs and infinities.
TEST(PerspRunEnds, SpansOfTwoRunsRoundAsExtendedPrecisionAtEveryAlignmentAndLength)
{
    std::mt19937 rng(5116);
    RunTally ordinary, crossing, ties, odd;
    for (const std::int32_t run : {4, 24, 64})
        for (std::int32_t x = 0; x < 4; ++x)
            for (std::int32_t length = run + 1; length <= 2 * run && !HasFatalFailure(); ++length)
                for (int i = 0; i < 28 && !HasFatalFailure(); ++i)
                {
                    const std::int32_t n = firstRunOf(x, run);
                    const auto t = static_cast<float>(length);
                    PerspValues p = quotientsUpTo600(rng, length, i % 7 == 1);
                    RunTally* tally = &ordinary;
                    switch (i % 7)
                    {
                    case 0:
                        break;
                    case 1: // w goes through 0 between the ends
                    {
                        // Near 0 at the middle end its quotients leave the int32 range, and
                        // a span of three runs needs w to keep its sign: both rightly go the
                        // long way.
                        const auto k = static_cast<double>(n);
                        const double w1 = p.w + k * p.sw;
                        const double most =
                            std::max(std::fabs(p.u + k * p.su), std::fabs(p.v + k * p.sv));
                        const bool twoRuns = length - n <= run;
                        tally = twoRuns && most < 0x1p30 * std::fabs(w1) ? &crossing : &odd;
                        break;
                    }
                    case 2: // w exactly 0 at the middle end
                        p.sw = static_cast<float>(static_cast<int>(rng() % 33) - 16) / 4096;
                        p.w = -static_cast<float>(n) * p.sw;
                        tally = &odd;
                        break;
                    case 3: // w nearly 0 at the last end, the middle end far from it, and
                            // quotients of up to 2^34 there: the middle end's errors grow
                    {
                        const float wEnd = p.w * uniform(rng, 1e-6f, 4e-6f) * (i % 2 ? 1 : -1);
                        p.su = (uniform(rng, -0x1p34f, 0x1p34f) * wEnd - p.u) / t;
                        p.sv = (uniform(rng, -0x1p34f, 0x1p34f) * wEnd - p.v) / t;
                        p.sw = (wEnd - p.w) / t;
                        tally = &odd;
                        break;
                    }
                    case 4:
                        p = tieAtTheMiddle(rng, n);
                        tally = &ties;
                        break;
                    case 5:
                        p = adversarialPersp(rng);
                        tally = &odd;
                        break;
                    default:
                        spoilOneValue(rng, p);
                        tally = &odd;
                        break;
                    }
                    compareRuns(p, x, length - 1, run, *tally);
                }
    EXPECT_LT(ordinary.extended * 1000, ordinary.runs);
    // Only the three ends count: w through 0 between them needs no extended precision.
    EXPECT_LT(crossing.extended * 1000, crossing.runs);
    // The ties are what the bound is for: a good share of them go the long way.
    EXPECT_GT(ties.extended * 10, ties.runs);
    EXPECT_GT(odd.extended, 0);
}

// Chains of spans of one and of two runs, with a few longer ones and empty rasters between,
// planned wide and narrow: both give the runs of extended precision, spans of two runs with
// ties at their middle ends, NaNs and infinities among them.
TEST(PerspRunEnds, BatchesPlanSpansOfTwoRunsAsExtendedPrecisionWideAndNarrow)
{
    std::mt19937 rng(5117);
    std::int64_t runs = 0, extendedRuns = 0;
    const float strange[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 0.0f, 3e38f};
    for (int round = 0; round < 2000 && !HasFatalFailure(); ++round)
    {
        const std::int32_t run = round % 7 == 0 ? 4 + static_cast<std::int32_t>(rng() % 60) : 24;
        const int count = 1 + round % 40;
        std::vector<GFXRaster> rasters;
        for (int i = 0; i < count; ++i)
        {
            const int pick = static_cast<int>(rng() % 16);
            const auto x = static_cast<std::int32_t>(rng() % 4);
            const std::int32_t length =
                pick < 10 ? run + 1 + static_cast<std::int32_t>(rng() % static_cast<unsigned>(run))
                : pick < 14 ? 1 + static_cast<std::int32_t>(rng() % static_cast<unsigned>(run))
                            : 2 * run + 1 + static_cast<std::int32_t>(rng() % 80);
            PerspValues p = randomPersp(rng, length);
            if (pick == 1)
                p = tieAtTheMiddle(rng, firstRunOf(x, run));
            if (pick == 2)
                p = adversarialPersp(rng);
            if (pick == 3)
            {
                float* fields[] = {&p.u, &p.v, &p.w, &p.su, &p.sv, &p.sw};
                *fields[rng() % 6] = strange[rng() % std::size(strange)];
            }
            rasters.push_back(perspSpan(x, length - 1, p.u, p.v, p.w, p.su, p.sv, p.sw,
                                        pick == 4 ? GFX_RASTER_EMPTY : GFX_RASTER_NEWLINE));
        }
        SpanList t;
        t.setSpans(0, rasters);
        const PerspValues h =
            round % 5 == 0 ? tieAtTheMiddle(rng, firstRunOf(0, run)) : randomPersp(rng, 2 * run);
        t.setHeaderSteps(h.su, h.sv, h.sw);
        expectPlannedAsExtended(t, h, run, round, runs, extendedRuns);
    }
    EXPECT_GT(extendedRuns, 0);
    EXPECT_LT(extendedRuns * 2, runs);
}

// Long spans are planned four at a time where the vectors allow, one lane a span, each lane
// missing at a run of its own or not at all: rows of long spans of lengths that differ by up to
// many runs, on ordinary spans, spans near ties or past the ranges, quotients around 2^29 and
// 2^31 (the bound the four take, and what a 32-bit integer holds), NaNs and infinities, and
// spans whose runs outgrow what a batch holds.
TEST(PerspRunEnds, RowsOfLongSpansPlanAsExtendedPrecisionWideAndNarrow)
{
    std::mt19937 rng(2903);
    std::int64_t runs = 0, extendedRuns = 0;
    for (int round = 0; round < 600 && !HasFatalFailure(); ++round)
    {
        const std::int32_t run = round % 5 == 0 ? 4 + static_cast<std::int32_t>(rng() % 60) : 24;
        const int count = 1 + round % 23;
        const bool huge = round % 37 == 0; // runs past a batch's table
        std::vector<GFXRaster> rasters;
        for (int i = 0; i < count; ++i)
        {
            const auto x = static_cast<std::int32_t>(rng() % 4);
            const std::int32_t length =
                huge ? 2000 + static_cast<std::int32_t>(rng() % 3000)
                     : 2 * run + 1 +
                           static_cast<std::int32_t>(rng() % static_cast<unsigned>(9 * run));
            PerspValues p = randomPersp(rng, length);
            switch (rng() % 10)
            {
            case 0:
                p = adversarialPersp(rng);
                break;
            case 1:
                p = tieAtTheMiddle(rng, firstRunOf(x, run));
                break;
            case 2:
                spoilOneValue(rng, p);
                break;
            case 3: // quotients from below 2^29 to past 2^31 in 16.16
            {
                const float texels = uniform(rng, 7000, 40000) * (rng() % 2 ? 1.0f : -1.0f);
                p.u = texels * 65536 * p.w;
                break;
            }
            default:
                break;
            }
            rasters.push_back(perspSpan(x, length - 1, p.u, p.v, p.w, p.su, p.sv, p.sw,
                                        i == 0 ? 0 : GFX_RASTER_NEWLINE));
        }
        SpanList t;
        t.setSpans(0, rasters);
        const PerspValues h = randomPersp(rng, 6 * run);
        t.setHeaderSteps(h.su, h.sv, h.sw);
        expectPlannedAsExtended(t, h, run, round, runs, extendedRuns);
    }
    EXPECT_GT(extendedRuns, 0);
}

// A group of four long spans whose lanes have as many whole runs takes their last runs in one
// step: rows of such groups, one lane or more with ties where its last whole run ends (the
// start of what is left), the others ordinary, at every alignment.
TEST(PerspRunEnds, GroupsOfLongSpansWithAsManyWholeRunsTakeTheirLastRunsAsExtendedPrecision)
{
    std::mt19937 rng(2904);
    std::int64_t runs = 0, extendedRuns = 0;
    for (int round = 0; round < 400 && !HasFatalFailure(); ++round)
    {
        const std::int32_t run = round % 4 == 0 ? 4 + static_cast<std::int32_t>(rng() % 60) : 24;
        const std::int32_t wholes = 1 + static_cast<std::int32_t>(rng() % 6);
        const int count = 4 * (1 + round % 3);
        std::vector<GFXRaster> rasters;
        for (int i = 0; i < count; ++i)
        {
            const auto x = static_cast<std::int32_t>(rng() % 4);
            const std::int32_t lastWholeEnd = firstRunOf(x, run) + wholes * run;
            const std::int32_t length =
                lastWholeEnd + 1 + static_cast<std::int32_t>(rng() % static_cast<unsigned>(run));
            const PerspValues p =
                rng() % 2 ? tieAtTheMiddle(rng, lastWholeEnd) : randomPersp(rng, length);
            rasters.push_back(perspSpan(x, length - 1, p.u, p.v, p.w, p.su, p.sv, p.sw,
                                        i == 0 ? 0 : GFX_RASTER_NEWLINE));
        }
        SpanList t;
        t.setSpans(0, rasters);
        const PerspValues h = randomPersp(rng, (wholes + 2) * run);
        t.setHeaderSteps(h.su, h.sv, h.sw);
        expectPlannedAsExtended(t, h, run, round, runs, extendedRuns);
    }
    EXPECT_GT(extendedRuns, 0);
}

// Lean spans whose starts, steps or quotients lie at the ends of the int32 range or past them,
// with w of 1 so that every quotient is an integer and only the range decides: each one in
// every place of a group of four beside ordinary spans of its kind, and once more left over
// after the group. Past the range the x87 gives 0x80000000, which a rounding that keeps only
// the low 32 bits of a larger integer would not.
TEST(PerspRunEnds, LeanSpansAtTheEndsOfTheInt32RangeRoundAsExtendedPrecision)
{
    struct Case
    {
        const char* what;
        std::int32_t length; // up to 24 pixels one run, 25 to 48 two
        float u, v, su, sv;
    };
    const float top = 2147483520.0f; // the largest float below 2^31
    const Case cases[] = {
        {"u just inside", 16, top, 100.0f, 0, 0},
        {"u at -2^31", 16, -0x1p31f, 100.0f, 0, 0},
        {"u past 2^31", 16, 0x1p31f + 256, 100.0f, 0, 0},
        {"v past -2^31", 16, 100.0f, -0x1p31f - 256, 0, 0},
        {"u past 2^32", 7, 0x1p32f + 512, 0, 0, 0},
        {"v far past", 1, 0, 0x1p40f + 0x1p17f, 0, 0},
        {"u crosses 2^31 on the span", 12, top - 0x1p24f, 0, 0x1p21f, 0},
        {"one-pixel step of 2^31", 1, -0x1p30f, 0, 0x1p31f, 0},
        {"one-pixel step past 2^31", 1, -0x1p30f, 0, 0x1p31f + 512, 0},
        {"two-pixel step past 2^31", 2, 0, -0x1p29f, 0, 0x1p32f + 1024},
        {"two runs, u just inside", 40, top, 0, 0, 0},
        {"two runs, u past 2^31", 40, 0x1p31f + 256, 0, 0, 0},
        {"two runs, middle past 2^31", 30, top - 0x1p30f, 0, 0x1p26f, 0},
        {"two runs, v past -2^31 at the end", 48, 0, -0x1p31f + 0x1p25f, 0, -0x1p20f},
        {"two runs, one-pixel second step past 2^31", 25, 0, -0x1p30f, 0, 0x1p26f},
    };
    std::int64_t runs = 0, longWay = 0;
    for (const Case& c : cases)
        for (int place = 0; place < 4 && !HasFatalFailure(); ++place)
        {
            SCOPED_TRACE(testing::Message() << c.what << ", place " << place);
            const GFXRaster odd =
                perspSpan(0, c.length - 1, c.u, c.v, 1.0f, c.su, c.sv, 0, GFX_RASTER_NEWLINE);
            std::vector<GFXRaster> rasters;
            for (int i = 0; i < 4; ++i)
                rasters.push_back(i == place ? odd
                                             : perspSpan(0, c.length - 1, 65536.0f * (i + 3),
                                                         -65536.0f * i, 1.0f, 4096.0f, -2048.0f, 0,
                                                         GFX_RASTER_NEWLINE));
            rasters.push_back(odd);
            SpanList t;
            t.setSpans(0, rasters);
            // The header's steps are the odd span's, so that the linear path meets them too.
            const PerspValues h{0, 0, 0, c.su, c.sv, 0};
            t.setHeaderSteps(h.su, h.sv, h.sw);
            expectPlannedAsExtended(t, h, GFX_PERSP_RUN, place, runs, longWay);
        }
    EXPECT_GT(longWay, 0);
}

TEST(PerspRenderers, EveryMemberDrawsWhatTheReferenceDrawsNearTies)
{
    constexpr int kWidth = 320, kHeight = 24;
    std::mt19937 rng(2116);
    for (const MemberCase& m : kMembers)
        for (int round = 0; round < 6; ++round)
        {
            SCOPED_TRACE(std::string(m.name) + " round " + std::to_string(round));
            SpanList t;
            randomList(t, rng, 12, kWidth, kHeight);
            const PerspValues h = adversarialPersp(rng);
            t.setHeaderSteps(h.su, h.sv, h.sw);
            for (GFXRaster& r : t.pool)
            {
                const PerspValues p = adversarialPersp(rng);
                r.setUFloat(p.u);
                r.setVFloat(p.v);
                r.setWFloat(p.w);
                r.setSUFloat(p.su);
                r.setSVFloat(p.sv);
                r.setSWFloat(p.sw);
            }
            expectDrawsAsReference(m, t, rng, kWidth, kHeight);
        }
}

// ---- The run-length settings ----

// Cases that change the adaptive switch or the run table put back what they found: the
// settings are program-wide, and a table of a case's own pairs dies with the case.
class PerspSettings : public ::testing::Test
{
protected:
    PerspSettings() : adaptive(perspAdaptive), table(perspRunTable) {}
    ~PerspSettings() override
    {
        setPerspAdaptive(adaptive);
        EXPECT_TRUE(setPerspRunTable(table.pairs, table.count));
        // The start value; only these cases change it.
        setPerspDrawing(GFXPerspDrawing::chosen);
    }

private:
    std::int32_t adaptive;
    GFXPerspRunTable table;
};

// ---- Single spans on a row that starts 4-aligned ----

class AlignedRow : public PerspSettings
{
public:
    AlignedRow() : surface(600, 2)
    {
        surface.lock();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(surface.getAddress()) % 4, 0u);
    }
    ~AlignedRow() override
    {
        EXPECT_TRUE(surface.guardsIntact());
        surface.unlock();
    }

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
    // What the reference draws for the list on a surface of the same shape.
    std::vector<int> referenceRow(const SpanList& t, int x, int n, std::int32_t L,
                                  std::vector<std::int32_t> (*runsOf)(std::int32_t,
                                                                      std::int32_t) = nullptr)
    {
        GuardedSurface other(surface.getWidth(), surface.getHeight());
        other.lock();
        referencePersp(ref(RefShade::none, RefRule::opaque, false), other.getAddress(),
                       other.getStride(), t.list, L, runsOf);
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            out.push_back(other.at(x + i, 0));
        other.unlock();
        return out;
    }

    GuardedSurface surface;
};

// Texels that say their column (columnTexture) or their row.
void columnTexture(SpanList& t)
{
    for (std::size_t i = 0; i < t.texture.size(); ++i)
        t.texture[i] = static_cast<std::uint8_t>(i & 255);
}
void rowTexture(SpanList& t)
{
    for (std::size_t i = 0; i < t.texture.size(); ++i)
        t.texture[i] = static_cast<std::uint8_t>(i >> 8);
}

TEST_F(AlignedRow, OnePixelSpanIsTheRoundedQuotient)
{
    struct Case
    {
        const char* name;
        float u, v, w;
        int column, row;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"w 1", 5.25f * 65536, 7.75f * 65536, 1.0f, 5, 7},
        {"w 0.25", 0.25f * 200.5f * 65536, 0.25f * 3.0f * 65536, 0.25f, 200, 3},
        {"u past 255 wraps", 260.0f * 65536, 0, 1.0f, 4, 0},
        {"u below 0 wraps", -1.0f * 65536, -2.0f * 65536, 1.0f, 255, 254},
        // 65535.5 rounds up to the even 65536; truncation would stay in column 0.
        {"tie below a column rounds up to the even", 65535.5f, 0, 1.0f, 1, 0},
        // -65536.5 rounds to the even -65536 (column 255); away from zero gives column 254.
        {"negative tie rounds to the even", -65536.5f, -0.5f, 1.0f, 255, 0},
        // 1 / 0 is an infinity; its products and NaNs convert to 0x80000000, texel (0, 0).
        {"w 0", 3.0f * 65536, 9.0f * 65536, 0.0f, 0, 0},
        {"w 0 and u 0", 0, 9.0f * 65536, 0.0f, 0, 0},
        {"w -0", 3.0f * 65536, 9.0f * 65536, -0.0f, 0, 0},
        {"w NaN", 3.0f * 65536, 9.0f * 65536, nan, 0, 0},
        {"w infinite", inf, 9.0f * 65536, inf, 0, 0},
        {"quotient out of range", 3e30f, 9.0f * 65536, 1.0f, 0, 9},
    };
    for (const Case& c : cases)
    {
        for (const bool columns : {true, false})
        {
            SpanList t;
            columns ? columnTexture(t) : rowTexture(t);
            t.setSpans(0, {perspSpan(9, 0, c.u, c.v, c.w)});
            draw(renderPersp, t);
            EXPECT_EQ(surface.at(9, 0), columns ? c.column : c.row)
                << c.name << (columns ? " column" : " row");
            EXPECT_EQ(surface.at(8, 0), 0);
            EXPECT_EQ(surface.at(10, 0), 0);
        }
    }
}

TEST_F(AlignedRow, ZeroWOverALongSpanConvertsEveryStepToTexelZero)
{
    // Start and steps of every run are 0x80000000: the span reads texel (0, 0) throughout.
    for (const GFXRenderer render : {renderPersp, renderLinearPersp, renderPerspConstShade})
    {
        SpanList t;
        for (std::size_t i = 0; i < t.texture.size(); ++i)
            t.texture[i] = static_cast<std::uint8_t>(i % 251 + 1);
        for (std::size_t i = 0; i < 256; ++i)
            t.shadeMap[i] = static_cast<std::uint8_t>(i);
        t.texture[0] = 200;
        t.setHeaderSteps(0, 0, 0);
        t.setSpans(0, {perspSpan(3, 59, 4.0f * 65536, 5.0f * 65536, 0.0f)});
        draw(render, t);
        EXPECT_EQ(row(3, 60), std::vector<int>(60, 200));
    }
}

// Exact rational arithmetic worked these out, with every rounded value at least 0.028 from a
// tie, so no 80-bit rounding can move them.
TEST_F(AlignedRow, GoldenSpans)
{
    struct Case
    {
        std::int32_t x, cnt;
        float u, v, w, su, sv, sw;
        std::vector<int> columns, rows;
    };
    const Case cases[] = {
        {3, 0, 4142530.5f, -950000.25f, 0.7f, 0, 0, 0, {90}, {235}},
        // 21 + 4
        {1,
         24,
         655360.0f,
         3000000.0f,
         1.0f,
         40000.0f,
         -123456.0f,
         -0.03f,
         {10, 12, 14, 17, 19, 22, 24, 27, 29, 32, 34, 37, 39,
          41, 44, 46, 49, 51, 54, 56, 59, 61, 71, 81, 91},
         {45, 44, 43, 41, 40, 38, 37, 36, 34, 33, 31, 30, 29,
          27, 26, 25, 23, 22, 20, 19, 18, 16, 11, 5,  0}},
        // 24 + 24 + 12, wrapping both ways
        {0,
         59,
         -300000.0f,
         1000000.0f,
         0.05f,
         250000.0f,
         -70000.0f,
         0.004f,
         {164, 193, 221, 250, 22,  51,  80,  108, 137, 166, 194, 223, 252, 24,  53,
          81,  110, 139, 167, 196, 225, 253, 26,  55,  83,  89,  95,  101, 107, 113,
          119, 125, 131, 136, 142, 148, 154, 160, 166, 172, 178, 184, 190, 196, 202,
          207, 213, 219, 225, 228, 231, 234, 237, 240, 243, 246, 249, 252, 255, 2},
         {49,  33,  17,  2,   242, 226, 211, 195, 179, 164, 148, 132, 117, 101, 85,
          70,  54,  38,  22,  7,   247, 231, 216, 200, 184, 181, 178, 175, 171, 168,
          165, 162, 159, 155, 152, 149, 146, 142, 139, 136, 133, 129, 126, 123, 120,
          116, 113, 110, 107, 105, 103, 102, 100, 99,  97,  95,  94,  92,  90,  89}},
        // 22 + 8
        {2,
         29,
         123456.75f,
         -654321.5f,
         0.2f,
         33333.25f,
         22222.5f,
         0.031f,
         {9,  9,  9,  10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12,
          13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 15, 15, 15},
         {206, 208, 210, 212, 214, 216, 218, 221, 223, 225, 227, 229, 231, 233, 236,
          238, 240, 242, 244, 246, 248, 250, 253, 253, 253, 254, 254, 255, 255, 255}},
    };
    for (const Case& c : cases)
        for (const bool columns : {true, false})
        {
            SpanList t;
            columns ? columnTexture(t) : rowTexture(t);
            t.setSpans(0, {perspSpan(c.x, c.cnt, c.u, c.v, c.w, c.su, c.sv, c.sw)});
            draw(renderPersp, t);
            EXPECT_EQ(row(c.x, c.cnt + 1), columns ? c.columns : c.rows)
                << "x " << c.x << (columns ? " columns" : " rows");
        }
}

TEST_F(AlignedRow, RunsOfA25PixelSpanFollowItsAlignment)
{
    struct Case
    {
        std::int32_t x;
        std::int32_t first; // pixels of the first run; the second has the rest
    };
    const Case cases[] = {{100, 24}, {101, 21}, {102, 22}, {103, 23}};
    for (const Case& c : cases)
    {
        // A steep w: u / w changes far from linearly, so every split draws differently.
        const float w = 1.0f, sw = -0.035f, u = 10.0f * 65536, su = 30000.0f;
        SpanList t;
        columnTexture(t);
        t.setSpans(0, {perspSpan(c.x, 24, u, 0, w, su, 0, sw)});
        draw(renderPersp, t);
        const std::vector<int> drawn = row(c.x, 25);

        static std::int32_t first;
        first = c.first;
        const auto split = [](std::int32_t, std::int32_t) -> std::vector<std::int32_t> {
            return {first, 25 - first};
        };
        EXPECT_EQ(drawn, referenceRow(t, c.x, 25, 24, split)) << "x " << c.x;
        for (const std::int32_t other : {21, 22, 23, 24})
        {
            if (other == c.first)
                continue;
            first = other;
            EXPECT_NE(drawn, referenceRow(t, c.x, 25, 24, split))
                << "x " << c.x << " drawn as a split at " << other;
        }
        // The pixel after the boundary takes the exactly divided coordinate.
        const long double at = (u + c.first * static_cast<long double>(su)) /
                               (w + c.first * static_cast<long double>(sw));
        EXPECT_EQ(drawn[static_cast<std::size_t>(c.first)],
                  static_cast<int>((refpersp::nearest(at) >> 16) & 255))
            << "x " << c.x;
    }
}

TEST_F(AlignedRow, SpanOfOneRunAtAnyAlignmentIsNotSplit)
{
    for (std::int32_t x = 200; x < 204; ++x)
    {
        SpanList t;
        columnTexture(t);
        t.setSpans(0, {perspSpan(x, 23, 10.0f * 65536, 0, 1.0f, 30000.0f, 0, -0.035f)});
        draw(renderPersp, t);
        const auto whole = [](std::int32_t, std::int32_t) -> std::vector<std::int32_t>
        { return {24}; };
        EXPECT_EQ(row(x, 24), referenceRow(t, x, 24, 24, whole)) << "x " << x;
    }
}

TEST_F(AlignedRow, GouraudShadeStepsEveryPixelAcrossRunsAndSkippedTexels)
{
    // Shade row r of colour c holds r; texels alternate 0 and 1 along u.
    for (const GFXRenderer render :
         {renderPerspShade, renderPerspTransparentShade, renderLinearPerspTransparentShade})
    {
        std::memset(surface.getAddress(), 0, 64);
        SpanList t;
        for (std::size_t i = 0; i < t.texture.size(); ++i)
            t.texture[i] = static_cast<std::uint8_t>(i & 1);
        for (std::size_t i = 0; i < t.shadeMap.size(); ++i)
            t.shadeMap[i] = static_cast<std::uint8_t>(i >> 8);
        GFXRaster r = perspSpan(1, 59, 0.25f * 65536, 0, 1.0f, 65536.0f, 0, 0);
        r.s = 0xFD8000; // row 253.5, wrapping past 255
        r.ss = 0x3000;  // 3/16 row per pixel
        t.list.ss = 0x3000;
        t.setHeaderSteps(65536.0f, 0, 0);
        t.setSpans(0, {r});
        draw(render, t);
        const bool skips = render != renderPerspShade;
        for (int k = 0; k < 60; ++k)
        {
            const int expectedRow = ((0xFD8000 + k * 0x3000) >> 16) & 255;
            if (skips && k % 2 == 0)
                EXPECT_EQ(surface.at(1 + k, 0), 0) << "pixel " << k;
            else
                EXPECT_EQ(surface.at(1 + k, 0), expectedRow) << "pixel " << k;
        }
    }
}

TEST_F(AlignedRow, AdaptiveRunsFollowTheRunTable)
{
    SpanList t;
    // Off: runs of 24 whatever the header's w step.
    t.list.setSWFloat(0.0f);
    EXPECT_EQ(perspRunLength(&t.list), 24);

    setPerspAdaptive(1);
    struct Case
    {
        float sw;
        std::int32_t run;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.0f, 512},
        {3.4f / 16777216, 512},
        {-3.6f / 16777216, 64}, // |sw|, rounded: 4
        {4.4f / 16777216, 64},
        {5.0f / 16777216, 32},
        {6.0f / 16777216, 28},
        {99.0f / 16777216, 28},
        {-100.0f / 16777216, 24},
        {1.0f, 24},
        // 0x80000000 is below every threshold.
        {1e30f, 512},
        {nan, 512},
    };
    for (const Case& c : cases)
    {
        t.list.setSWFloat(c.sw);
        EXPECT_EQ(perspRunLength(&t.list), c.run) << c.sw * 16777216;
    }

    // A 300-pixel span with metric 4 draws in runs of 64 (at x 2: 62 first).
    columnTexture(t);
    t.setHeaderSteps(70000.0f, 0, 4.0f / 16777216);
    t.setSpans(0, {perspSpan(2, 299, 10.0f * 65536 * 0.05f, 0, 0.05f, 3000.0f, 0, 0.003f)});
    draw(renderPersp, t);
    EXPECT_EQ(row(2, 300), referenceRow(t, 2, 300, 64));
    EXPECT_NE(row(2, 300), referenceRow(t, 2, 300, 24));

    setPerspAdaptive(0);
    EXPECT_EQ(perspRunLength(&t.list), 24);
}

TEST_F(PerspSettings, ProgramStartsWithAdaptiveRunsOffAndTheBuiltInTable)
{
    EXPECT_EQ(perspAdaptive, 0);
    const std::vector<std::pair<std::int32_t, std::int32_t>> builtIn = {
        {4, 512}, {5, 64}, {6, 32}, {100, 28}};
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::int32_t i = 0; i < perspRunTable.count; ++i)
        pairs.emplace_back(perspRunTable.pairs[i].threshold, perspRunTable.pairs[i].runLength);
    EXPECT_EQ(pairs, builtIn);
}

TEST_F(PerspSettings, RunLengthsOutsideFourTo512AreRejected)
{
    setPerspAdaptive(1);
    GFXRasterList list{};
    list.setSWFloat(10.0f / 16777216); // metric 10
    const GFXPerspRunPair eights[] = {{1000, 8}};
    ASSERT_TRUE(setPerspRunTable(eights, 1));
    EXPECT_EQ(perspRunLength(&list), 8);

    struct Case
    {
        const char* name;
        std::vector<GFXPerspRunPair> pairs;
        std::int32_t count;
    };
    const Case rejected[] = {
        {"run 0", {{1000, 0}}, 1},
        {"run 3", {{1000, 3}}, 1},
        {"run -24", {{1000, -24}}, 1},
        {"run 513", {{1000, 513}}, 1},
        {"a bad run after good ones", {{5, 16}, {1000, 32}, {2000, 600}}, 3},
        {"count 0", {{1000, 16}}, 0},
        {"count -1", {{1000, 16}}, -1},
    };
    for (const Case& c : rejected)
    {
        EXPECT_FALSE(setPerspRunTable(c.pairs.data(), c.count)) << c.name;
        EXPECT_EQ(perspRunLength(&list), 8) << c.name << ": the table in use stays";
    }
    EXPECT_FALSE(setPerspRunTable(nullptr, 1));

    // The bounds themselves are runs; no pair above the metric gives the default.
    const GFXPerspRunPair bounds[] = {{5, 4}, {11, 512}};
    ASSERT_TRUE(setPerspRunTable(bounds, 2));
    EXPECT_EQ(perspRunLength(&list), 512);
    list.setSWFloat(2.0f / 16777216);
    EXPECT_EQ(perspRunLength(&list), 4);
    list.setSWFloat(11.0f / 16777216);
    EXPECT_EQ(perspRunLength(&list), 24);
}

// Spans of more runs than one batch of planned spans holds: runs of 4 over rows of up to 1200
// pixels, so that the later spans of a batch work out their last runs as they draw, some of
// them falling back to extended precision there.
TEST_F(PerspSettings, SpansOfMoreRunsThanABatchHoldsDrawWhatTheReferenceDraws)
{
    constexpr int kWidth = 1200, kHeight = 10;
    const GFXPerspRunPair fours[] = {{std::numeric_limits<std::int32_t>::max(), 4}};
    ASSERT_TRUE(setPerspRunTable(fours, 1));
    setPerspAdaptive(1);
    std::mt19937 rng(6000);
    for (const MemberCase& m : kMembers)
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(std::string(m.name) + " round " + std::to_string(round));
            SpanList t;
            fillRandom(t.texture, rng, true);
            fillRandom(t.shadeMap, rng, false);
            fillRandom(t.table, rng, false);
            t.list.ss = 0x301;
            const PerspValues h = randomPersp(rng, kWidth);
            t.setHeaderSteps(h.su, h.sv, h.sw);
            std::vector<GFXRaster> rasters;
            for (int y = 0; y < kHeight; ++y)
            {
                const int length = 900 + static_cast<int>(rng() % 297); // x + length within the row
                // Every other span near ties from its start, so that it leaves double precision.
                const PerspValues p = y % 2 ? adversarialPersp(rng) : randomPersp(rng, length);
                GFXRaster r = perspSpan(static_cast<int>(rng() % 4), length - 1, p.u, p.v, p.w,
                                        p.su, p.sv, p.sw, y ? GFX_RASTER_NEWLINE : 0);
                r.s = 0x20000;
                r.ss = 0x301;
                rasters.push_back(r);
            }
            t.setSpans(0, rasters);
            expectDrawsAsReference(m, t, rng, kWidth, kHeight, 0, 4);
        }
}

// Runs of 40 from a one-pair table: spans of one and two runs whose runs are longer than a
// default run, which the runs' vector texel offsets, sized for a default run, must leave to the
// pixel loops.
TEST_F(PerspSettings, SpansOfOneAndTwoRunsLongerThanADefaultRunDrawWhatTheReferenceDraws)
{
    constexpr std::int32_t kRun = 40;
    const GFXPerspRunPair forties[] = {{std::numeric_limits<std::int32_t>::max(), kRun}};
    ASSERT_TRUE(setPerspRunTable(forties, 1));
    setPerspAdaptive(1);
    for (const MemberCase& m : kMembers)
    {
        SCOPED_TRACE(m.name);
        expectLengthsDrawAsReference(m, GFX_PERSP_RUN - 2, 2 * kRun, kRun);
    }
}

// Spans of one and two runs with no spoiled values, so that every batch of them is lean: its
// spans drawn by the lean batch's loop, in each way of drawing their runs (with pext where the
// processor has a fast one, and as on every x86-64). Runs of 24 and, from a one-pair table,
// runs of 40, longer than the default run the vector offsets are sized for.
TEST_F(PerspSettings, LeanBatchesDrawAsTheReferenceDrawsEitherWay)
{
    constexpr std::int32_t kRun = 40;
    const GFXPerspRunPair forties[] = {{std::numeric_limits<std::int32_t>::max(), kRun}};
    for (const GFXPerspDrawing drawing : {GFXPerspDrawing::chosen, GFXPerspDrawing::portable})
    {
        setPerspDrawing(drawing);
        if (drawing == GFXPerspDrawing::portable)
        {
            EXPECT_FALSE(perspBitRuns());
        }
        setPerspAdaptive(0);
        for (const MemberCase& m : kMembers)
        {
            SCOPED_TRACE(std::string(m.name) + (perspBitRuns() ? " with pext" : " portable"));
            expectLengthsDrawAsReference(m, 1, 2 * GFX_PERSP_RUN, GFX_PERSP_RUN, false);
        }
        ASSERT_TRUE(setPerspRunTable(forties, 1));
        setPerspAdaptive(1);
        for (const MemberCase& m : kMembers)
        {
            SCOPED_TRACE(std::string(m.name) + (perspBitRuns() ? " with pext" : " portable") +
                         ", runs of 40");
            expectLengthsDrawAsReference(m, GFX_PERSP_RUN - 2, 2 * kRun, kRun, false);
        }
    }
}

// Spans of more than two runs, spoiled values among them, in each way of drawing their runs:
// the stored runs, and those worked out as they are drawn (runs of 4 over 1200 pixels leave the
// later spans of a batch short of stored runs), some of them in extended precision.
TEST_F(PerspSettings, SpansOfManyRunsDrawAsTheReferenceDrawsEitherWay)
{
    const GFXPerspRunPair fours[] = {{std::numeric_limits<std::int32_t>::max(), 4}};
    for (const GFXPerspDrawing drawing : {GFXPerspDrawing::chosen, GFXPerspDrawing::portable})
    {
        setPerspDrawing(drawing);
        setPerspAdaptive(0);
        for (const MemberCase& m : kMembers)
        {
            SCOPED_TRACE(std::string(m.name) + (perspBitRuns() ? " with pext" : " portable"));
            expectLengthsDrawAsReference(m, 2 * GFX_PERSP_RUN + 1, 6 * GFX_PERSP_RUN);
        }
        ASSERT_TRUE(setPerspRunTable(fours, 1));
        setPerspAdaptive(1);
        for (const MemberCase& m : kMembers)
        {
            SCOPED_TRACE(std::string(m.name) + (perspBitRuns() ? " with pext" : " portable") +
                         ", runs of 4");
            expectLengthsDrawAsReference(m, 1190, 1200, 4);
        }
    }
}

// Runs of 512: a span of one run of 300 pixels, one of two runs, 512 and 88, and one of three,
// 512, 512 and 176, with v a unit of its fraction below texel row 6 and u stepping back by
// about a texel a pixel, so that nearly every step carries out of u's bits. A run drawn from
// one accumulator of u and v would carry into v's bits after 256 pixels and fetch row 6; every
// member fetches row 5 throughout.
TEST_F(PerspSettings, RunsPast256PixelsDrawAsTheReferenceDraws)
{
    constexpr int kWidth = 1200, kHeight = 3;
    const GFXPerspRunPair runs[] = {{std::numeric_limits<std::int32_t>::max(), 512}};
    ASSERT_TRUE(setPerspRunTable(runs, 1));
    setPerspAdaptive(1);
    std::mt19937 rng(512);
    SpanList t;
    rowTexture(t);
    fillRandom(t.shadeMap, rng, false);
    fillRandom(t.table, rng, false);
    t.setHeaderSteps(-70000.0f, 0, 0);
    const float v = 6 * 65536 - 1;
    t.setSpans(0,
               {perspSpan(0, 299, 100.0f * 65536, v, 1.0f, -70000.0f, 0, 0),
                perspSpan(0, 599, 100.0f * 65536, v, 1.0f, -70000.0f, 0, 0, GFX_RASTER_NEWLINE),
                perspSpan(0, 1199, 100.0f * 65536, v, 1.0f, -70000.0f, 0, 0, GFX_RASTER_NEWLINE)});
    for (const MemberCase& m : kMembers)
    {
        SCOPED_TRACE(m.name);
        expectDrawsAsReference(m, t, rng, kWidth, kHeight, 0, 512);
    }
}

TEST(PerspRunEnds, SpansOfMoreRunsThanTheRunTableHoldsRoundAsExtendedPrecision)
{
    std::mt19937 rng(4097);
    RunTally tally;
    for (int i = 0; i < 200 && !HasFatalFailure(); ++i)
    {
        const std::int32_t length = 4097 + static_cast<std::int32_t>(rng() % 2000);
        const PerspValues p = i % 2 ? adversarialPersp(rng) : randomPersp(rng, length);
        compareRuns(p, static_cast<std::int32_t>(rng() % 4), length - 1, 4, tally);
    }
    EXPECT_GT(tally.extended, 0);
}

TEST_F(AlignedRow, ShortestAllowedRunDrawsEveryAlignment)
{
    // Runs of 4: a span at x 3 starts with a run of 3; at x 1 with a run of 1.
    const GFXPerspRunPair fours[] = {{std::numeric_limits<std::int32_t>::max(), 4}};
    ASSERT_TRUE(setPerspRunTable(fours, 1));
    setPerspAdaptive(1);
    for (std::int32_t x = 300; x < 304; ++x)
    {
        SpanList t;
        columnTexture(t);
        t.setSpans(0, {perspSpan(x, 40, 10.0f * 65536, 0, 1.0f, 30000.0f, 0, -0.02f)});
        draw(renderPersp, t);
        EXPECT_EQ(row(x, 41), referenceRow(t, x, 41, 4)) << "x " << x;
    }
}

TEST_F(AlignedRow, HazeBlockIsTheSpansAndHeldInsideTheMap)
{
    // 4 levels of 4 rows (hazeShift 10); byte = 100 + level * 16 + row; texel 1 everywhere.
    struct Case
    {
        const char* name;
        GFXRenderer render;
        std::int32_t z, s;
        int expected;
    };
    const Case cases[] = {
        {"const shade, level 2", renderPerspConstShade, 2 << 16, 0, 2 * 16},
        {"const shade, negative haze", renderLinearPerspConstShade, -5, 0, 0},
        {"const shade, past the map", renderPerspTransparentConstShade, 9 << 16, 0, 3 * 16},
        {"Gouraud, level 1 row 2", renderPerspShade, 1 << 16, 2 << 16, 1 * 16 + 2},
        {"Gouraud, row past the level", renderLinearPerspShade, 1 << 16, 7 << 16, 1 * 16 + 3},
        {"Gouraud, both past the map", renderPerspTransparentShade, 40 << 16, 200 << 16,
         3 * 16 + 3},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> map(4 * 4 * 256);
        for (std::size_t i = 0; i < map.size(); ++i)
            map[i] = static_cast<std::uint8_t>(100 + (i >> 10) * 16 + ((i >> 8) & 3));
        SpanList t;
        std::fill(t.texture.begin(), t.texture.end(), 1);
        t.list.shadeMap = map.data();
        t.list.shadeRows = 16;
        t.list.hazeShift = 10;
        t.list.ss = 0;
        t.setHeaderSteps(65536.0f, 0, 0);
        GFXRaster r = perspSpan(8, 29, 0, 0, 1.0f, 65536.0f, 0, 0);
        r.z = c.z;
        r.s = c.s;
        t.setSpans(0, {r});
        draw(c.render, t);
        EXPECT_EQ(row(8, 30), std::vector<int>(30, 100 + c.expected)) << c.name;
    }
}

// ---- First calls ----

#if defined(__x86_64__) || defined(__i386__)

constexpr std::uint16_t X87_RESET = 0x037F;
constexpr std::uint16_t X87_OTHER = 0x0E7B; // toward zero, 53-bit significand, zero-divide on

std::uint16_t x87Control()
{
    std::uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

void setX87(std::uint16_t cw)
{
    asm volatile("fnclex");
    asm volatile("fldcw %0" : : "m"(cw));
}

// A one-pixel list over a texture of its own.
void drawOnce(GFXRenderer render)
{
    static SpanList t;
    static std::uint8_t pixel[8];
    t.setSpans(0, {perspSpan(0, 0, 0, 0, 1.0f)});
    t.setHeaderSteps(0, 0, 0);
    render(pixel, 8, &t.list);
}

class PerspFirstCall : public ::testing::Test
{
protected:
    // Program-wide first-call state: each check runs in a process of its own.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PerspFirstCall, ReciprocalTableIsBuiltOnceByTheFirstMemberCalled)
{
    EXPECT_EXIT(
        {
            int failed = 0;
            failed |= perspRecipPending() != GFX_PERSP_MAX_RUN || perspRecipBuilds() != 0;
            drawOnce(renderLinearPerspTranslucent);
            failed |= (perspRecipPending() != 0 || perspRecipBuilds() != 1) << 1;
            for (std::int32_t n = 1; n <= GFX_PERSP_MAX_RUN; ++n)
            {
                const GFXPerspRecip& e = perspRecipTable[n];
                failed |= (e.n != static_cast<float>(n) || e.count != n ||
                           e.recip != static_cast<float>(1.0L / n))
                          << 2;
            }
            const GFXPerspRecip& zero = perspRecipTable[0];
            failed |= (zero.n != 0 || zero.recip != 0 || zero.count != 0) << 3;
            for (const MemberCase& m : kMembers)
                drawOnce(m.render);
            failed |= (perspRecipBuilds() != 1 || perspRecipPending() != 0) << 4;
            std::exit(failed);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PerspFirstCall, EachMemberResetsTheFloatingPointUnitOnItsOwnFirstCall)
{
    EXPECT_EXIT(
        {
            int failed = 0;
            for (std::size_t i = 0; i < std::size(kMembers); ++i)
            {
                setX87(X87_OTHER);
                drawOnce(kMembers[i].render);
                const bool reset = x87Control() == X87_RESET;
                setX87(X87_OTHER);
                drawOnce(kMembers[i].render); // its flag is set: no reset
                const bool kept = x87Control() == X87_OTHER;
                if (!reset || !kept)
                    failed = static_cast<int>(i) + 1;
            }
            std::exit(failed);
        },
        ::testing::ExitedWithCode(0), "");
}

#endif

// ---- Through GFXDrawPoly ----

// A quad goes through polyRasterize and renderPersp, a triangle through the linear path and
// renderLinearPersp; with one w at every vertex the perspective is affine, and the pixels are
// those of renderTexture and renderLinearTexture. Texture coordinates on binary fractions keep
// both paths' values exact.
TEST(PerspDrawPoly, EqualWAtEveryVertexDrawsWhatTheAffinePathDraws)
{
    constexpr int kWidth = 64, kHeight = 40;
    ASSERT_TRUE(GFXSurface::createRasterList(3000));
    std::vector<std::uint8_t> texels(65536);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : (i * 2654435761u) >> 24);
    GFXBitmap texture;
    texture.width = 256;
    texture.height = 256;
    texture.stride = 256;
    texture.bitDepth = 8;
    texture.bits = texels.data();

    struct Case
    {
        const char* name;
        std::vector<IntPoint2> points;
        std::int32_t flags;
        float w;
    };
    const std::vector<IntPoint2> quad = {{4, 4}, {36, 4}, {36, 36}, {4, 36}};
    const std::vector<IntPoint2> triangle = {{2, 3}, {60, 3}, {2, 35}};
    const Case cases[] = {
        {"quad, w 1", quad, GFX_POLY_TEXTURE, 1.0f},
        {"quad, w 0.5", quad, GFX_POLY_TEXTURE, 0.5f},
        {"transparent quad, w 2", quad, GFX_POLY_TEXTURE | GFX_POLY_TRANSPARENT, 2.0f},
        {"triangle, w 1", triangle, GFX_POLY_TEXTURE, 1.0f},
        {"transparent triangle, w 0.25", triangle, GFX_POLY_TEXTURE | GFX_POLY_TRANSPARENT, 0.25f},
    };
    std::mt19937 rng(5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SurfacePair s(kWidth, kHeight, rng);
        s.drawn.setAllFlags(GFX_SURF_CLIP);
        s.expected.setAllFlags(GFX_SURF_CLIP);
        const int n = static_cast<int>(c.points.size());
        const auto draw = [&](GFXSurface* surface, std::int32_t flags, float w)
        {
            std::vector<GFXVertex> vertices;
            std::vector<FloatPoint2> uvs;
            for (const IntPoint2& p : c.points)
            {
                vertices.emplace_back(p.x, p.y, 0, w);
                // The perspective path takes texture coordinates multiplied by w.
                uvs.emplace_back((static_cast<float>(p.x) * 0.75f + 20.0f) * w,
                                 (static_cast<float>(p.y) * -1.25f + 100.0f) * w);
            }
            std::vector<GFXVertex*> vp;
            std::vector<FloatPoint2*> tp;
            for (int i = 0; i < n; ++i)
            {
                vp.push_back(&vertices[static_cast<std::size_t>(i)]);
                tp.push_back(&uvs[static_cast<std::size_t>(i)]);
            }
            GFXPoly poly{};
            poly.vertices = vp.data();
            poly.texCoords = tp.data();
            poly.vertexCount = n;
            poly.flags = flags;
            poly.texture = &texture;
            GFXDrawPoly(surface, &poly);
        };
        std::vector<std::uint8_t> before;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                before.push_back(s.drawn.at(x, y));
        draw(&s.drawn, c.flags | GFX_POLY_PERSPECTIVE, c.w);
        draw(&s.expected, c.flags, 1.0f);
        EXPECT_EQ(s.firstDifference(), "");
        EXPECT_TRUE(s.drawn.guardsIntact());
        int changed = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                changed += s.drawn.at(x, y) != before[static_cast<std::size_t>(y) * kWidth + x];
        EXPECT_GT(changed, 600);
    }
    GFXSurface::deleteRasterList();
    texture.bits = nullptr;
}

} // namespace
