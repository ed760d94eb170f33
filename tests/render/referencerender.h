// A plain per-pixel renderer for the render tests: each member's pixel function, one pixel at a
// time, with the rotated values stepped in 16-bit halves and the hazed solid fill's pair pattern
// spelled out, so that the library's template family can be checked against it byte for byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "p_raster.h"

enum class RefMember
{
    solid,
    shade,
    linearShade,
    texture,
    linearTexture,
    textureShade,
    linearTextureShade,
    textureTransparent,
    linearTextureTransparent,
    textureConstShade,
    linearTextureConstShade,
    textureTransparentConstShade,
    linearTextureTransparentConstShade,
    translucent,
    textureTranslucent,
    linearTextureTranslucent,
};

namespace refrender
{

inline bool isLinear(RefMember m)
{
    switch (m)
    {
    case RefMember::linearShade:
    case RefMember::linearTexture:
    case RefMember::linearTextureShade:
    case RefMember::linearTextureTransparent:
    case RefMember::linearTextureConstShade:
    case RefMember::linearTextureTransparentConstShade:
    case RefMember::linearTextureTranslucent:
        return true;
    default:
        return false;
    }
}

// Members that fetch texels; the others never read the header's texture pointer, which may
// be left over from an earlier polygon.
inline bool isTextured(RefMember m)
{
    switch (m)
    {
    case RefMember::solid:
    case RefMember::shade:
    case RefMember::linearShade:
    case RefMember::translucent:
        return false;
    default:
        return true;
    }
}

// Members that look up the shade map with the span's haze offset.
inline bool usesSpanHaze(RefMember m)
{
    switch (m)
    {
    case RefMember::textureShade:
    case RefMember::linearTextureShade:
    case RefMember::textureConstShade:
    case RefMember::linearTextureConstShade:
    case RefMember::textureTransparentConstShade:
    case RefMember::linearTextureTransparentConstShade:
        return true;
    default:
        return false;
    }
}

// The byte offset of the map's last row: the header gives shadeRows rows below shadeMap.
inline std::int64_t lastRowOffset(const GFXRasterList& list)
{
    return (std::max<std::int64_t>(list.shadeRows, 1) - 1) * 256;
}

// A haze level never below 0 and never starting past the map's last row, so no lookup reads
// outside the map.
inline std::int64_t hazeLevel(std::int32_t z, std::int32_t hazeShift, std::int64_t lastRow)
{
    const std::int64_t level = std::max<std::int32_t>(z / 65536 - (z % 65536 < 0 ? 1 : 0), 0);
    return std::min(level, lastRow / (std::int64_t{1} << hazeShift));
}

// The shade row, held to the rows of one haze level when the header says how many, and to
// the rows of the map below the haze offset H.
inline std::uint32_t clampRow(std::uint32_t row, std::int32_t hazeShift, std::int64_t H,
                              std::int64_t lastRow)
{
    if (hazeShift != 0)
        row = std::min(row, (1u << (hazeShift - 8)) - 1);
    return static_cast<std::uint32_t>(std::min<std::int64_t>(row, (lastRow - H) / 256));
}

// A 16.16 value kept as a 16-bit integer and a 16-bit fraction, stepped as the rotated
// accumulator does: the integer halves add first and carry into the fraction, the fraction's
// carry comes back into the integer.
struct RotatedValue
{
    std::uint32_t integer, fraction;
    std::uint32_t stepInteger, stepFraction;

    RotatedValue(std::int32_t s, std::int32_t ss)
        : integer((static_cast<std::uint32_t>(s) >> 16) & 0xFFFF),
          fraction(static_cast<std::uint32_t>(s) & 0xFFFF),
          stepInteger((static_cast<std::uint32_t>(ss) >> 16) & 0xFFFF),
          stepFraction(static_cast<std::uint32_t>(ss) & 0xFFFF)
    {
    }
    std::uint32_t integerByte() const { return integer & 255; }
    void step()
    {
        const std::uint32_t i = integer + stepInteger;
        integer = i & 0xFFFF;
        const std::uint32_t f = fraction + stepFraction + (i >> 16);
        fraction = f & 0xFFFF;
        if (f >> 16)
        {
            ++integer;
            if (integer == 0x10000)
            {
                integer = 0;
                fraction = (fraction + 1) & 0xFFFF;
            }
        }
    }
};

// renderSolid with haze, in the Part's words: last, L, head, pairs of pairs, tail.
inline void hazedSolidSpan(std::uint8_t* first, std::int32_t cnt, std::int32_t z, std::int32_t sz,
                           const std::uint8_t* base, std::int32_t hazeShift, std::int64_t lastRow)
{
    auto lookup = [&](std::int64_t zz)
    {
        return base[hazeLevel(static_cast<std::int32_t>(static_cast<std::uint32_t>(zz)), hazeShift,
                              lastRow) *
                    (std::int64_t{1} << hazeShift)];
    };
    const std::uintptr_t a0 = reinterpret_cast<std::uintptr_t>(first);
    const std::uintptr_t last = a0 + cnt;
    const std::uintptr_t L = (last - 4) / 4 * 4;
    std::int64_t zz = z;
    std::uintptr_t a = a0;
    auto single = [&]
    {
        first[a - a0] = lookup(zz);
        zz += sz;
        ++a;
    };
    if (a0 > L)
    {
        while (a <= last)
            single();
        return;
    }
    while (a % 4 != 0)
        single();
    while (a <= L)
    {
        const std::uint8_t p = lookup(zz);
        first[a - a0] = p;
        first[a - a0 + 1] = p;
        zz += 2 * std::int64_t{sz};
        const std::uint8_t q = lookup(zz);
        first[a - a0 + 2] = q;
        first[a - a0 + 3] = q;
        zz += 2 * std::int64_t{sz};
        a += 4;
    }
    while (a <= last)
        single();
}

} // namespace refrender

inline void referenceRender(RefMember m, std::uint8_t* address, std::int32_t stride,
                            const GFXRasterList& list)
{
    using namespace refrender;
    const std::uint8_t* S = list.shadeMap;
    const std::uint8_t* tex = list.textureBits;
    const std::uint8_t* table = list.transTable;
    const std::uint32_t c = static_cast<std::uint32_t>(list.color);
    const std::int32_t hs = list.hazeShift;
    const std::int64_t lastRow = lastRowOffset(list);
    std::uint8_t* row = address + std::ptrdiff_t{list.topY} * stride;
    for (const GFXRaster* r = list.first; r; r = r->next)
    {
        if (r->f & GFX_RASTER_NEWLINE)
            row += stride;
        if (r->f & GFX_RASTER_EMPTY)
            continue;
        std::uint8_t* p = row + r->x;
        if (m == RefMember::solid)
        {
            if (hs == 0)
                std::fill(p, p + r->cnt + 1, static_cast<std::uint8_t>(c));
            else
                hazedSolidSpan(p, r->cnt, r->z, r->sz, S + c, hs, lastRow);
            continue;
        }
        const bool linear = isLinear(m);
        std::uint32_t u = static_cast<std::uint32_t>(r->u);
        std::uint32_t v = static_cast<std::uint32_t>(r->v);
        const std::uint32_t su = static_cast<std::uint32_t>(linear ? list.suInt() : r->su);
        const std::uint32_t sv = static_cast<std::uint32_t>(linear ? list.svInt() : r->sv);
        const std::int32_t ss = linear ? list.ss : r->ss;
        RotatedValue rotated(r->s, ss);
        // renderTextureShade steps u and v rotated too.
        RotatedValue rotatedU(r->u, static_cast<std::int32_t>(su));
        RotatedValue rotatedV(r->v, static_cast<std::int32_t>(sv));
        std::uint32_t split = static_cast<std::uint32_t>(r->s);
        const std::int64_t H =
            (usesSpanHaze(m) && hs != 0) ? hazeLevel(r->z, hs, lastRow) << hs : 0;
        for (std::int32_t i = 0; i <= r->cnt; ++i)
        {
            const std::uint32_t tu =
                m == RefMember::textureShade ? rotatedU.integerByte() : (u >> 16) & 255;
            const std::uint32_t tv =
                m == RefMember::textureShade ? rotatedV.integerByte() : (v >> 16) & 255;
            const std::uint8_t t = isTextured(m) ? tex[tv * 256 + tu] : 0;
            const std::uint32_t rotRow = clampRow(rotated.integerByte(), hs, H, lastRow);
            const std::uint32_t splitRow = clampRow((split >> 16) & 255, hs, H, lastRow);
            std::uint8_t& d = p[i];
            switch (m)
            {
            case RefMember::shade:
            case RefMember::linearShade:
                d = S[rotRow * 256 + c];
                break;
            case RefMember::texture:
            case RefMember::linearTexture:
                d = t;
                break;
            case RefMember::textureTransparent:
            case RefMember::linearTextureTransparent:
                if (t != 0)
                    d = t;
                break;
            case RefMember::textureShade:
                d = S[H + rotRow * 256 + t];
                break;
            case RefMember::linearTextureShade:
                d = S[H + splitRow * 256 + t];
                break;
            case RefMember::textureConstShade:
            case RefMember::linearTextureConstShade:
                d = S[H + t];
                break;
            case RefMember::textureTransparentConstShade:
            case RefMember::linearTextureTransparentConstShade:
                if (t != 0)
                    d = S[H + t];
                break;
            case RefMember::translucent:
                d = table[(c & 255) * 256 + d];
                break;
            case RefMember::textureTranslucent:
            case RefMember::linearTextureTranslucent:
                if (t != 0)
                    d = table[t * 256u + d];
                break;
            case RefMember::solid:
                break;
            }
            u += su;
            v += sv;
            rotated.step();
            rotatedU.step();
            rotatedV.step();
            split += static_cast<std::uint32_t>(ss);
        }
    }
}
