// What the walker tests share: poisoned rasters and their comparison, and the reference
// walker, the scanline rules of both walker tables written out as one plain loop.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "m_int32.h"
#include "p_raster.h"

namespace walktest
{

// Poison for every int32 raster field: a walker that writes a field almost surely changes it, and
// the comparison then shows which field moved.
inline constexpr std::int32_t MARK = 0x5A5A5A5A;
// Poison for next; these helpers only compare it and never follow it.
inline GFXRaster* const MARK_NEXT =
    reinterpret_cast<GFXRaster*>(std::uintptr_t{0x5A5A5A5A5A5A5A5A});
inline constexpr std::int32_t FIX = 65536;

// Rasters with every field set to the marker, so that any write shows.
inline std::vector<GFXRaster> poisonedRasters(std::size_t n)
{
    GFXRaster r;
    // All 15 int32 fields are set, so the memcmp in sameRaster never meets a field that kept
    // whatever value it happened to have.
    r.f = r.lx = r.rx = r.x = r.z = r.s = r.u = r.v = r.w = MARK;
    r.sz = r.ss = r.su = r.sv = r.sw = r.cnt = MARK;
    r.next = MARK_NEXT;
    return std::vector<GFXRaster>(n, r);
}

// True only when all 15 int32 fields still hold MARK and next still holds MARK_NEXT; a single
// write of any other value makes it false.
inline bool isPoisoned(const GFXRaster& r)
{
    const std::int32_t fields[] = {r.f, r.lx, r.rx, r.x,  r.z,  r.s,  r.u,  r.v,
                                   r.w, r.sz, r.ss, r.su, r.sv, r.sw, r.cnt};
    for (std::int32_t v : fields)
        if (v != MARK)
            return false;
    return r.next == MARK_NEXT;
}

inline std::string describe(const GFXRaster& r)
{
    char text[300];
    // x and cnt print in decimal and the other fields in hex; snprintf cuts the text at 299
    // characters rather than overrun the buffer.
    std::snprintf(text, sizeof text,
                  "f %x lx %x rx %x x %d z %x s %x u %x v %x w %x sz %x ss %x su %x sv %x sw %x "
                  "cnt %d next %p",
                  r.f, r.lx, r.rx, r.x, r.z, r.s, r.u, r.v, r.w, r.sz, r.ss, r.su, r.sv, r.sw,
                  r.cnt, static_cast<void*>(r.next));
    return text;
}

// next compared by its offset from each list's own base.
inline bool sameRaster(const GFXRaster& a, const GFXRaster* baseA, const GFXRaster& b,
                       const GFXRaster* baseB)
{
    // The fields are copied into arrays first, so memcmp sees only their values and never any
    // padding between struct members.
    const std::int32_t fa[] = {a.f, a.lx, a.rx, a.x,  a.z,  a.s,  a.u,  a.v,
                               a.w, a.sz, a.ss, a.su, a.sv, a.sw, a.cnt};
    const std::int32_t fb[] = {b.f, b.lx, b.rx, b.x,  b.z,  b.s,  b.u,  b.v,
                               b.w, b.sz, b.ss, b.su, b.sv, b.sw, b.cnt};
    if (std::memcmp(fa, fb, sizeof fa) != 0)
        return false;
    // A marker next is no pointer into either list, so it must match exactly; otherwise the two
    // lists may sit at different addresses and still agree when next points at the same index,
    // such as pool + 4 against reference.data() + 4.
    if (a.next == MARK_NEXT || b.next == MARK_NEXT)
        return a.next == b.next;
    return a.next - baseA == b.next - baseB;
}

inline bool sameEdgeState(const GFXEdgeState& a, const GFXEdgeState& b)
{
    static_assert(sizeof(GFXEdgeState) % 4 == 0, "4-byte fields, no padding");
    // The compare is bytewise, so floats must match bit for bit: the reference's float write-back
    // must round exactly as the real walker does, and 0.0 against -0.0 counts as a mismatch.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---- The reference walker: the scanline rules, one plain loop ----

// What a table entry carries, by its index bits; the polygon path's entries 9 and 17 keep x
// with swapped halves.
struct Kind
{
    // True for the linear table, false for the polygon path.
    bool linear;
    // Entry index, read as bits: 1 shade, 2 texture, 4 perspective, 8 depth, 16 haze, so entry 15
    // walks shade, texture, perspective and depth.
    int index;

    bool shade() const { return index & 1; }
    bool texture() const { return index & 2; }
    bool persp() const { return index & 4; }
    bool depth() const { return index & 8; }
    bool haze() const { return index & 16; }
    bool swappedX() const { return !linear && (index == 9 || index == 17); }
};

inline std::int32_t r16(std::int32_t n)
{
    // Reciprocal of the span width as a 16-bit fraction, truncated: n = 3 gives 21845. The only
    // caller passes n of at least 1.
    return 65536 / n;
}

inline std::int32_t integerStep(std::int32_t right, std::int32_t left, std::int32_t n)
{
    // Difference times the truncated reciprocal, shifted back: right - left = 0x30000 with n = 3
    // gives 196608 * 21845 >> 16 = 65535, one less than the exact 65536, and the real walker must
    // show the same loss.
    const std::int64_t product = std::int64_t{wrapSub32(right, left)} * r16(n);
    return low32(product >> 16);
}

inline GFXRaster* referenceWalk(Kind kind, GFXEdgeState& es, GFXRaster* r)
{
    // U, V and W stay in long double across all scanlines and are rounded to float only once,
    // after the loop; the edge-state comparison checks that rounding.
    long double lu = es.leftU, ru = es.rightU, lv = es.leftV, rv = es.rightV;
    long double lw = es.leftW, rw = es.rightW;
    // One raster per scanline from currentY up to destY; if currentY has already reached destY,
    // nothing is written and r comes back unchanged.
    while (es.currentY < es.destY)
    {
        r->f = 0x20;
        // Ceiling of the 16.16 left edge: leftX = 0x28000 (2.5) gives 0x37FFF >> 16 = 3, and
        // 0x30000 (3.0) also gives 3. end is the same ceiling of the right edge and is exclusive,
        // so n counts the covered pixels.
        const std::int32_t first = static_cast<std::uint32_t>(wrapAdd32(es.leftX, 0xFFFF)) >> 16;
        const std::int32_t end = static_cast<std::uint32_t>(wrapAdd32(es.rightX, 0xFFFF)) >> 16;
        const std::int32_t n = end - first;
        // No pixel on this scanline: only f and next are written, and every other field keeps its
        // poison.
        if (n < 1)
            r->f = 0x24;
        else
        {
            r->x = first;
            // cnt is the pixel count less one: a left edge at 2.5 and a right edge at 5.0 give n =
            // 2 and cnt = 1.
            r->cnt = n - 1;
            // Distance from the left edge to the first pixel, as a fraction: leftX = 2.5 gives
            // -0x28000 & 0xFFFF = 0x8000, so P = 0.5; an integral leftX gives 0.
            const long double P = (wrapNeg32(es.leftX) & 0xFFFF) / 65536.0L;
            // The linear table writes start values only: shade and depth as they stand, texture
            // moved by P along the polygon-wide gradients. It never writes su, sv, sw, ss or sz,
            // so those must keep their poison.
            if (kind.linear)
            {
                if (kind.shade())
                    r->s = es.leftShade;
                if (kind.depth())
                    r->z = es.leftZ;
                if (kind.persp())
                {
                    r->setUFloat(static_cast<float>(lu + P * es.polySU));
                    r->setVFloat(static_cast<float>(lv + P * es.polySV));
                    r->setWFloat(static_cast<float>(lw + P * es.polySW));
                }
                else if (kind.texture())
                {
                    r->u = roundToInt32(lu + P * es.polySU);
                    r->v = roundToInt32(lv + P * es.polySV);
                }
            }
            else if (!kind.texture())
            {
                if (kind.shade())
                {
                    r->s = es.leftShade;
                    r->ss = integerStep(es.rightShade, es.leftShade, n);
                }
                if (kind.depth())
                {
                    r->z = es.leftZ;
                    r->sz = integerStep(es.rightZ, es.leftZ, n);
                }
            }
            else
            {
                // Scale per unit of 16.16 edge width: edges at 2.0 and 6.0 give R = 0.25, so dU =
                // 8 becomes a step of 2 per pixel.
                const long double R = 65536.0L / (es.rightX - es.leftX);
                const long double dU = ru - lu, dV = rv - lv, dW = rw - lw;
                if (kind.persp())
                {
                    const long double su = dU * R, sv = dV * R, sw = dW * R;
                    r->setSUFloat(static_cast<float>(su));
                    r->setSVFloat(static_cast<float>(sv));
                    r->setSWFloat(static_cast<float>(sw));
                    r->setUFloat(static_cast<float>(lu + su * P));
                    r->setVFloat(static_cast<float>(lv + sv * P));
                    r->setWFloat(static_cast<float>(lw + sw * P));
                }
                else
                {
                    r->su = roundToInt32(dU * R);
                    r->sv = roundToInt32(dV * R);
                    // u starts from the unrounded product, not from the rounded su, so the two can
                    // differ in their last unit.
                    r->u = roundToInt32(lu + dU * R * P);
                    r->v = roundToInt32(lv + dV * R * P);
                }
                if (kind.shade())
                {
                    r->s = es.leftShade;
                    r->ss = roundToInt32((es.rightShade - es.leftShade) * R);
                }
                if (kind.depth())
                {
                    r->z = es.leftZ;
                    r->sz = roundToInt32(wrapSub32(es.rightZ, es.leftZ) * R);
                }
            }
            // Haze overwrites any depth value, so an entry with the haze bit always ends with the
            // haze in z.
            if (kind.haze())
                r->z = es.haze;
        }
        // next points at the following pool slot, even on the last raster; the test checks the
        // last raster's next on its own.
        r->next = r + 1;
        ++r;

        // A negative step's integer half carries into the swapped fraction: 1/65536 more.
        es.leftX += es.leftXStep + (kind.swappedX() && es.leftXStep < 0 ? 1 : 0);
        es.rightX += es.rightXStep + (kind.swappedX() && es.rightXStep < 0 ? 1 : 0);
        // The linear table steps only the left-side values; the right-side values stay as they
        // were handed in.
        if (kind.shade())
        {
            es.leftShade += es.leftShadeStep;
            if (!kind.linear)
                es.rightShade += es.rightShadeStep;
        }
        if (kind.depth())
        {
            es.leftZ = wrapAdd32(es.leftZ, es.leftZStep);
            if (!kind.linear)
                es.rightZ = wrapAdd32(es.rightZ, es.rightZStep);
        }
        if (kind.haze())
            es.haze += es.hazeStep;
        if (kind.texture())
        {
            lu += es.leftUStep;
            lv += es.leftVStep;
            if (!kind.linear)
            {
                ru += es.rightUStep;
                rv += es.rightVStep;
            }
        }
        if (kind.persp())
        {
            lw += es.leftWStep;
            if (!kind.linear)
                rw += es.rightWStep;
        }
        ++es.currentY;
    }
    // Only the texture and perspective values are written back here, as floats; shade, depth and
    // haze were stepped in place.
    if (kind.texture())
    {
        es.leftU = static_cast<float>(lu);
        es.leftV = static_cast<float>(lv);
        if (!kind.linear)
        {
            es.rightU = static_cast<float>(ru);
            es.rightV = static_cast<float>(rv);
        }
    }
    if (kind.persp())
    {
        es.leftW = static_cast<float>(lw);
        if (!kind.linear)
            es.rightW = static_cast<float>(rw);
    }
    // One past the last raster written, which is where the following raster would go.
    return r;
}

} // namespace walktest
