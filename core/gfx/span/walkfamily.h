// The edge walkers as one family: one template over what a walker carries, instantiated once
// per table entry of both walker tables. A walker turns the scanlines currentY .. destY - 1 of
// gfxEdgeState into one raster each and leaves the edge state advanced to destY.
//
// The members differ in what they carry (shade, texture, perspective, depth, haze), in how
// texture values reach the raster (not at all, rounded to 16.16 integers, or as floats), in how
// they keep x (exact 16.16, or with its halves swapped, which drifts) and in where the per-pixel
// steps come from (taken across each raster from both edges, or the polygon's gradients in the
// list header, so that only the left edge is walked).
//
// Precision: the texture and w values of a call are held in long double (as on the x87 stack)
// and stored back to the edge state as floats when the call ends; R, P and every value derived
// from them are long double too.
//
// Span routines check nothing: the rasterizers hand over clipped polygons and a raster list
// with room for every scanline.
#pragma once

#include <bit>
#include <cstdint>

#include "divide.h"
#include "edgewalk.h"
#include "firstcall.h"
#include "fpround.h"
#include "m_int32.h"
#include "p_raster.h"

namespace gfxwalk
{

// What a member carries: the bits of the walker index.
enum Carry : unsigned
{
    CARRY_SHADE = 1,
    CARRY_TEXTURE = 2,
    CARRY_PERSP = 4,
    CARRY_DEPTH = 8,
    CARRY_HAZE = 16,
};

// How texture values reach the raster.
enum class Texels
{
    none,    // integer members: no floating point at all
    rounded, // affine: to the nearest int32 16.16, ties to even
    floats,  // perspective: 32-bit floats in 1/65536 texel
};

// How x is kept.
enum class XHalves
{
    exact,   // 16.16 additions
    swapped, // integer and fraction halves swapped; a negative step gains 1/65536 per scanline
};

// Where the per-pixel steps come from.
enum class Gradients
{
    perRaster, // from both edges, across each raster: s/ss, z/sz, u/su ... written per raster
    polygon,   // the list header's, once per polygon: only the left edge's values are walked
};

// The per-call constants of a walker, with the fillers its block holds before the first call.
// In the swapped members the x steps are held with their halves swapped.
struct WalkConstants
{
    std::int32_t destY = 0x11111111;
    std::int32_t leftXStep = 0x22222222;
    std::int32_t rightXStep = 0x33333333;
    std::int32_t leftShadeStep = 0x04444444;
    std::int32_t rightShadeStep = 0x05555555;
    std::int32_t leftZStep = 0x04444444;
    std::int32_t rightZStep = 0x05555555;
    std::int32_t hazeStep = 0x06666666;
};

// What each member's block receives per call (the rest its loops load from the edge state).
enum Patch : unsigned
{
    PATCH_X = 1,     // both x steps
    PATCH_SHADE = 2, // both shade steps
    PATCH_DEPTH = 4, // both depth steps
    PATCH_HAZE = 8,  // the haze step
};

constexpr unsigned patchesOf(unsigned carries, Gradients g)
{
    if (g == Gradients::polygon)
        return 0; // the loop bound alone
    switch (carries)
    {
    case 0:
    case CARRY_SHADE:
    case CARRY_DEPTH:
    case CARRY_HAZE:
        return 0;
    case CARRY_DEPTH | CARRY_SHADE:
        return PATCH_X | PATCH_SHADE | PATCH_DEPTH;
    case CARRY_HAZE | CARRY_SHADE:
        return PATCH_X | PATCH_SHADE | PATCH_HAZE;
    default:
        return PATCH_X;
    }
}

// x + 0xFFFF with its halves swapped, and back.
constexpr std::uint32_t swapHalves(std::uint32_t v)
{
    return (v << 16) | (v >> 16);
}

// One edge's x and its step per scanline, exact.
template <XHalves X> struct EdgeX
{
    std::int32_t x;
    std::int32_t step;

    EdgeX(std::int32_t in_x, std::int32_t in_step) : x(in_x), step(in_step) {}
    // +0xFFFF: the first pixel column at or right of the edge; the shift is without sign.
    std::int32_t column() const
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(wrapAdd32(x, 0xFFFF)) >> 16);
    }
    void advance() { x = wrapAdd32(x, step); }
    std::int32_t value() const { return x; }
};

// One edge's x with its halves swapped: the fraction in the high half, the column in the low.
// One addition of the swapped step, then one of the carry out of the fraction half; the carry
// of a negative step's integer half runs into the fraction half instead.
template <> struct EdgeX<XHalves::swapped>
{
    std::uint32_t swapped;
    std::uint32_t swappedStep;

    // in_step arrives swapped already, as the block holds it.
    EdgeX(std::int32_t in_x, std::int32_t in_swappedStep)
        : swapped(swapHalves(static_cast<std::uint32_t>(wrapAdd32(in_x, 0xFFFF)))),
          swappedStep(static_cast<std::uint32_t>(in_swappedStep))
    {
    }
    std::int32_t column() const { return static_cast<std::int32_t>(swapped & 0xFFFF); }
    void advance()
    {
        const std::uint64_t sum = std::uint64_t{swapped} + swappedStep;
        swapped = static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(sum >> 32);
    }
    std::int32_t value() const
    {
        return wrapSub32(static_cast<std::int32_t>(swapHalves(swapped)), 0xFFFF);
    }
};

// Pixel count from the two columns; the swapped members count in 16 bits.
template <XHalves X> std::int32_t pixelCount(std::int32_t first, std::int32_t end)
{
    if constexpr (X == XHalves::swapped)
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(end - first));
    else
        return end - first; // both columns lie in 0 .. 65535: no overflow to wrap
}

// R16[n], 65536 / n truncated; past the table's 1199 entries the same quotient directly.
inline std::int32_t reciprocal16(std::int32_t n)
{
    return n < GFX_DIVIDE_ENTRIES ? reciprocalTable16[n] : 65536 / n;
}

// The integer members' step: the 32-bit difference times R16[n], arithmetic shift, low 32 bits.
inline std::int32_t spreadOverPixels(std::int32_t right, std::int32_t left, std::int32_t n)
{
    return low32((std::int64_t{wrapSub32(right, left)} * reciprocal16(n)) >> 16);
}

// An integer edge value (shade, depth) with its step.
struct EdgeInt
{
    std::int32_t value;
    std::int32_t step;
    void advance() { value = wrapAdd32(value, step); }
};

// A float of the edge state widened on the x87 straight from memory; left to the compiler,
// it may pass through an SSE register and the stack first, which delays the walk's start.
inline long double widen(const float& f)
{
#if defined(__x86_64__) || defined(__i386__)
    long double v;
    asm("flds %1" : "=t"(v) : "m"(f));
    return v;
#else
    return f;
#endif
}

// f x s on the x87 with s read from memory: the same product as from a register, and a loop
// that keeps s in memory holds fewer values on the register stack to exchange.
inline long double timesInMemory(long double f, const double& s)
{
#if defined(__x86_64__) || defined(__i386__)
    asm("fmull %1" : "+t"(f) : "m"(s));
    return f;
#else
    return f * s;
#endif
}

// A texture or w value with its step, in extended precision for the call.
struct EdgeFloat
{
    long double value;
    long double step; // a float's value
    void advance() { value += step; }
    // The same sum with the step read from the edge state: a loop that holds only the values
    // on the register stack exchanges fewer of them to reach each one.
    void advanceBy(const float& inMemory)
    {
#if defined(__x86_64__) || defined(__i386__)
        asm("fadds %1" : "+t"(value) : "m"(inMemory));
#else
        value += inMemory;
#endif
    }
};

template <unsigned C, Texels T, XHalves X, Gradients G> struct Member
{
    static constexpr bool shade = C & CARRY_SHADE;
    static constexpr bool depth = C & CARRY_DEPTH;
    static constexpr bool haze = C & CARRY_HAZE;
    static constexpr bool texture = T != Texels::none;
    static constexpr bool persp = T == Texels::floats;
    static constexpr bool bothEdges = G == Gradients::perRaster;
    static constexpr bool swappedX = X == XHalves::swapped;
    static constexpr unsigned patches = patchesOf(C, G);

    static_assert(texture == bool(C & CARRY_TEXTURE), "texel rule and carries disagree");
    static_assert(persp == bool(C & CARRY_PERSP), "texel rule and carries disagree");
    static_assert(X == XHalves::exact || (!texture && bothEdges), "only integer members swap x");
    static_assert(!(depth && haze), "depth and haze share z");
    static_assert(!swappedX || (patches & PATCH_X), "a swapped x takes its steps from the block");
};

// Each instantiation is one routine with its own protocol state.
template <unsigned C, Texels T, XHalves X, Gradients G>
inline constinit GFXSpanCode<WalkConstants> sfWalkCode{};

// Writes this call's constants into the member's block; the others keep their fillers.
template <typename M> void fillConstants(WalkConstants& k, const GFXEdgeState& es)
{
    k.destY = es.destY;
    if constexpr (M::patches & PATCH_X)
    {
        if constexpr (M::swappedX)
        {
            k.leftXStep = static_cast<std::int32_t>(swapHalves(es.leftXStep));
            k.rightXStep = static_cast<std::int32_t>(swapHalves(es.rightXStep));
        }
        else
        {
            k.leftXStep = es.leftXStep;
            k.rightXStep = es.rightXStep;
        }
    }
    if constexpr (M::patches & PATCH_SHADE)
    {
        k.leftShadeStep = es.leftShadeStep;
        k.rightShadeStep = es.rightShadeStep;
    }
    if constexpr (M::patches & PATCH_DEPTH)
    {
        k.leftZStep = es.leftZStep;
        k.rightZStep = es.rightZStep;
    }
    if constexpr (M::patches & PATCH_HAZE)
        k.hazeStep = es.hazeStep;
}

// A step from the block where the member patches it, else from the edge state.
template <typename M, unsigned patch>
std::int32_t stepOf(std::int32_t patched, std::int32_t inEdgeState)
{
    return (M::patches & patch) ? patched : inEdgeState;
}

// Distance from the left edge to the first pixel's column in 1/65536.
inline std::int32_t columnFraction(std::int32_t leftX)
{
    return wrapNeg32(leftX) & 0xFFFF;
}

// Whether the polygon's u and v steps are finite: a zero column fraction times an infinite or
// NaN step is NaN, not zero.
inline bool finitePolySteps(const GFXEdgeState& es)
{
    constexpr std::uint32_t EXPONENT = 0x7F800000;
    return (std::bit_cast<std::uint32_t>(es.polySU) & EXPONENT) != EXPONENT &&
           (std::bit_cast<std::uint32_t>(es.polySV) & EXPONENT) != EXPONENT;
}

// A row's u and v stored rounded to nearest from the register stack, then advanced by their
// steps in the edge state; both stay where they were on the stack, without a copy made for a
// popping store.
inline void storeAndAdvance(std::int32_t& toU, std::int32_t& toV, long double& u, long double& v,
                            const GFXEdgeState& es)
{
#if defined(__x86_64__) || defined(__i386__)
    asm("fistl %0\n\t"
        "fadds %4\n\t"
        "fxch %%st(1)\n\t"
        "fistl %1\n\t"
        "fadds %5\n\t"
        "fxch %%st(1)"
        : "=m"(toV), "=m"(toU), "+t"(v), "+u"(u)
        : "m"(es.leftVStep), "m"(es.leftUStep));
#else
    toU = roundToInt32(u);
    toV = roundToInt32(v);
    u += es.leftUStep;
    v += es.leftVStep;
#endif
}

// Whether every row's left edge lies on a column: it starts on one and steps by whole columns.
inline bool onColumns(const GFXEdgeState& es)
{
    return ((es.leftX | es.leftXStep) & 0xFFFF) == 0;
}

// The scanlines of one call. Nearest: the x87 rounds to nearest, so that a rounded value
// costs one store (gfxRoundToInt32); one loop for each state, so that the fast loop holds its
// values on the register stack without a library call forcing them out. Finite: the polygon's
// steps are finite, so that a row whose left edge lies on a column takes the edge's values as
// they stand; tested once per call, not per row. Columns: the left edge starts on a column and
// steps by whole columns, so that every row takes the edge's values as they stand.
template <typename M, bool nearest, bool finite = false, bool columns = false>
GFXRaster* walkSection(GFXRaster* raster, const WalkConstants& k)
{
    constexpr XHalves X = M::swappedX ? XHalves::swapped : XHalves::exact;
    GFXEdgeState& es = gfxEdgeState;
    const auto store = [](std::int32_t& to, long double v) { gfxStoreRounded(to, v, nearest); };
    // Every row stores the left edge's u and v as they stand: each row's stores and sums in one.
    constexpr bool joined = columns && M::texture && !M::persp && !M::bothEdges && nearest;

    // The call's state, as the original's registers held it.
    EdgeX<X> left(es.leftX, stepOf<M, PATCH_X>(k.leftXStep, es.leftXStep));
    EdgeX<X> right(es.rightX, stepOf<M, PATCH_X>(k.rightXStep, es.rightXStep));
    EdgeInt leftShade{es.leftShade, stepOf<M, PATCH_SHADE>(k.leftShadeStep, es.leftShadeStep)};
    EdgeInt rightShade{es.rightShade, stepOf<M, PATCH_SHADE>(k.rightShadeStep, es.rightShadeStep)};
    EdgeInt leftZ{es.leftZ, stepOf<M, PATCH_DEPTH>(k.leftZStep, es.leftZStep)};
    EdgeInt rightZ{es.rightZ, stepOf<M, PATCH_DEPTH>(k.rightZStep, es.rightZStep)};
    EdgeInt haze{es.haze, stepOf<M, PATCH_HAZE>(k.hazeStep, es.hazeStep)};
    EdgeFloat leftU{widen(es.leftU), widen(es.leftUStep)};
    EdgeFloat rightU{widen(es.rightU), widen(es.rightUStep)};
    EdgeFloat leftV{widen(es.leftV), widen(es.leftVStep)};
    EdgeFloat rightV{widen(es.rightV), widen(es.rightVStep)};
    EdgeFloat leftW{widen(es.leftW), widen(es.leftWStep)};
    EdgeFloat rightW{widen(es.rightW), widen(es.rightWStep)};
    // The polygon's steps per 1/65536 of a column: a float scaled by a power of two is exact
    // in a double, so that the column fraction times such a step is the product P * step to
    // the bit, in any rounding mode, with one multiply less per row. Scaled on the x87, which
    // reads a denormal step as it is whatever the SSE control register says.
    const double polySU = static_cast<double>(widen(es.polySU) / 65536.0L);
    const double polySV = static_cast<double>(widen(es.polySV) / 65536.0L);
    const double polySW = static_cast<double>(widen(es.polySW) / 65536.0L);

    // While below destY, not until equal: a destY below currentY walks nothing.
    std::int32_t y = es.currentY;
    for (; y < k.destY; ++y)
    {
        raster->f = GFX_RASTER_NEWLINE;
        const std::int32_t first = left.column();
        const std::int32_t n = pixelCount<X>(first, right.column());
        // The textured members that divide test equal edges first, so that they never divide
        // by zero; equal edges have no pixel column between them, so the test changes nothing.
        // Tested as the raster's count itself, whose subtraction sets the flags for the test.
        const std::int32_t cnt = n - 1; // |n| < 65536
        const bool empty = (M::texture && M::bothEdges && left.value() == right.value()) || cnt < 0;
        if (empty)
        {
            raster->f = GFX_RASTER_NEWLINE | GFX_RASTER_EMPTY;
            if constexpr (joined)
            {
                leftU.advanceBy(es.leftUStep);
                leftV.advanceBy(es.leftVStep);
            }
        }
        else
        {
            raster->cnt = cnt;
            raster->x = first;
            if constexpr (M::texture)
            {
                if constexpr (M::bothEdges)
                {
                    const std::int32_t fraction = columnFraction(left.value());
                    // 0 <= P < 1.
                    const long double P = fraction / 65536.0L;
                    // Reciprocal of the exact edge-to-edge width in pixels.
                    const long double R = 65536.0L / wrapSub32(right.value(), left.value());
                    const long double su = (rightU.value - leftU.value) * R;
                    const long double sv = (rightV.value - leftV.value) * R;
                    if constexpr (M::persp)
                    {
                        const long double sw = (rightW.value - leftW.value) * R;
                        raster->setSUFloat(static_cast<float>(su));
                        raster->setSVFloat(static_cast<float>(sv));
                        raster->setSWFloat(static_cast<float>(sw));
                        raster->setUFloat(static_cast<float>(leftU.value + su * P));
                        raster->setVFloat(static_cast<float>(leftV.value + sv * P));
                        raster->setWFloat(static_cast<float>(leftW.value + sw * P));
                    }
                    else
                    {
                        // The start values from the unrounded steps.
                        store(raster->su, su);
                        store(raster->sv, sv);
                        store(raster->u, leftU.value + su * P);
                        store(raster->v, leftV.value + sv * P);
                    }
                    if constexpr (M::shade)
                    {
                        raster->s = leftShade.value;
                        store(raster->ss, wrapSub32(rightShade.value, leftShade.value) * R);
                    }
                    if constexpr (M::depth)
                    {
                        raster->z = leftZ.value;
                        store(raster->sz, wrapSub32(rightZ.value, leftZ.value) * R);
                    }
                }
                else
                {
                    // The polygon's steps move the left edge's values to the first pixel.
                    if constexpr (M::persp)
                    {
                        const long double F = columnFraction(left.value());
                        raster->setUFloat(static_cast<float>(leftU.value + F * polySU));
                        raster->setVFloat(static_cast<float>(leftV.value + F * polySV));
                        raster->setWFloat(static_cast<float>(leftW.value + F * polySW));
                    }
                    else if (finite && (columns || (left.value() & 0xFFFF) == 0))
                    {
                        // On a column the products are zeros, so that the row need not wait
                        // for the steps, only for the test.
                        if constexpr (joined)
                            storeAndAdvance(raster->u, raster->v, leftU.value, leftV.value, es);
                        else
                        {
                            store(raster->u, leftU.value);
                            store(raster->v, leftV.value);
                        }
                    }
                    else
                    {
                        // Worked out here alone from x itself: the rows on a column need none
                        // of it, and a negated copy of x walked beside it would cost them an
                        // addition each.
                        std::int32_t x = left.value();
                        asm("" : "+r"(x));
                        const long double F = columnFraction(x);
                        store(raster->u, leftU.value + timesInMemory(F, polySU));
                        store(raster->v, leftV.value + timesInMemory(F, polySV));
                    }
                }
            }
            if constexpr (!M::texture || !M::bothEdges)
            {
                // Integer rule, or the linear path's left-edge values as they stand.
                if constexpr (M::shade)
                {
                    raster->s = leftShade.value;
                    if constexpr (M::bothEdges)
                        raster->ss = spreadOverPixels(rightShade.value, leftShade.value, n);
                }
                if constexpr (M::depth)
                {
                    raster->z = leftZ.value;
                    if constexpr (M::bothEdges)
                        raster->sz = spreadOverPixels(rightZ.value, leftZ.value, n);
                }
            }
            if constexpr (M::haze)
                raster->z = haze.value; // one haze for the whole raster, no step
        }
        raster->next = raster + 1;
        ++raster;

        // Every carried value advances, after an empty raster too.
        left.advance();
        right.advance();
        if constexpr (M::shade)
        {
            leftShade.advance();
            if constexpr (M::bothEdges)
                rightShade.advance();
        }
        if constexpr (M::depth)
        {
            leftZ.advance();
            if constexpr (M::bothEdges)
                rightZ.advance();
        }
        if constexpr (M::haze)
            haze.advance();
        if constexpr (M::texture)
        {
            if constexpr (M::bothEdges)
            {
                leftU.advance();
                leftV.advance();
                rightU.advance();
                rightV.advance();
            }
            else if constexpr (!joined)
            {
                leftU.advanceBy(es.leftUStep);
                leftV.advanceBy(es.leftVStep);
            }
        }
        if constexpr (M::persp)
        {
            if constexpr (M::bothEdges)
            {
                leftW.advance();
                rightW.advance();
            }
            else
                leftW.advanceBy(es.leftWStep);
        }
    }

    // What the call carried stays in the edge state, advanced to destY.
    es.leftX = left.value();
    es.rightX = right.value();
    if constexpr (M::shade)
    {
        es.leftShade = leftShade.value;
        if constexpr (M::bothEdges)
            es.rightShade = rightShade.value;
    }
    if constexpr (M::depth)
    {
        es.leftZ = leftZ.value;
        if constexpr (M::bothEdges)
            es.rightZ = rightZ.value;
    }
    if constexpr (M::haze)
        es.haze = haze.value;
    if constexpr (M::texture)
    {
        es.leftU = static_cast<float>(leftU.value);
        es.leftV = static_cast<float>(leftV.value);
        if constexpr (M::bothEdges)
        {
            es.rightU = static_cast<float>(rightU.value);
            es.rightV = static_cast<float>(rightV.value);
        }
    }
    if constexpr (M::persp)
    {
        es.leftW = static_cast<float>(leftW.value);
        if constexpr (M::bothEdges)
            es.rightW = static_cast<float>(rightW.value);
    }
    es.currentY = y;
    return raster;
}

template <unsigned C, Texels T, XHalves X, Gradients G> GFXRaster* walkEdges(GFXRaster* raster)
{
    using M = Member<C, T, X, G>;
    constexpr GFXSpanFPU fpu = M::texture ? GFXSpanFPU::reset : GFXSpanFPU::untouched;
    const WalkConstants& k =
        gfxSpanEntryInPlace<fpu>(sfWalkCode<C, T, X, G>, [](WalkConstants& block)
                                 { fillConstants<M>(block, gfxEdgeState); });
    if constexpr (M::texture)
        if (gfxX87RoundsToNearest())
        {
            if constexpr (!M::persp && !M::bothEdges)
                if (finitePolySteps(gfxEdgeState))
                {
                    if (onColumns(gfxEdgeState))
                        return walkSection<M, true, true, true>(raster, k);
                    return walkSection<M, true, true>(raster, k);
                }
            return walkSection<M, true>(raster, k);
        }
    return walkSection<M, false>(raster, k);
}

} // namespace gfxwalk
