// A plain reference of the perspective renderers for their tests: each span cut into runs by
// the alignment rule, u / w and v / w divided out in 80-bit arithmetic at every run boundary,
// the pixels between stepped from the rounded start with the rounded step, and every pixel
// looked up one at a time, so that the library's template family can be checked byte for byte.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "p_raster.h"

enum class RefShade
{
    none,
    constant,
    gouraud,
};

enum class RefRule
{
    opaque,
    transparent,
    translucent,
};

struct RefPersp
{
    RefShade shade;
    RefRule rule;
    bool linear; // steps from the header
};

namespace refpersp
{

// The nearest integer, ties to even, whatever the rounding mode: v less its remainder by 1.
// NaN, infinities and values out of range give 0x80000000.
inline std::uint32_t nearest(long double v)
{
    const long double r = v - std::remainder(v, 1.0L);
    if (!(r >= -2147483648.0L && r <= 2147483647.0L))
        return 0x80000000u;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(r));
}

// Pixels per run: the whole span when it fits in one run; else a first run that ends on a
// column that is a multiple of 4, then whole runs and the rest.
inline std::vector<std::int32_t> runLengths(std::int32_t x, std::int32_t count, std::int32_t L)
{
    std::vector<std::int32_t> runs;
    if (count <= L)
        return {count};
    std::int32_t toMultiple = 0;
    while ((x + toMultiple) % 4 != 0)
        ++toMultiple;
    runs.push_back(L - toMultiple);
    std::int32_t left = count - runs.back();
    while (left > 0)
    {
        runs.push_back(std::min(left, L));
        left -= runs.back();
    }
    return runs;
}

inline std::int64_t lastRowOffset(const GFXRasterList& list)
{
    return (std::max<std::int64_t>(list.shadeRows, 1) - 1) * 256;
}

// The haze block's offset: the level from z's integer part, never below 0, never past the
// map's last row.
inline std::int64_t hazeOffset(std::int32_t z, std::int32_t hazeShift, std::int64_t lastRow)
{
    const std::int64_t level = std::max<std::int64_t>(std::floor(z / 65536.0), 0);
    return std::min(level, lastRow >> hazeShift) << hazeShift;
}

// A shade row held to the rows of one haze level and to the map's rows below offset H.
inline std::int64_t clampRow(std::int64_t row, std::int32_t hazeShift, std::int64_t H,
                             std::int64_t lastRow)
{
    if (hazeShift != 0)
        row = std::min<std::int64_t>(row, (std::int64_t{1} << (hazeShift - 8)) - 1);
    return std::min(row, (lastRow - H) / 256);
}

} // namespace refpersp

// Draws the list as member m would with runs of L pixels; runsOf, when given, replaces the
// run rule (for checking that a fixture tells the splits apart).
inline void referencePersp(RefPersp m, std::uint8_t* address, std::int32_t stride,
                           const GFXRasterList& list, std::int32_t L,
                           std::vector<std::int32_t> (*runsOf)(std::int32_t x,
                                                               std::int32_t count) = nullptr)
{
    using namespace refpersp;
    const std::int64_t lastRow = lastRowOffset(list);
    std::uint8_t* row = address + std::ptrdiff_t{list.topY} * stride;
    for (const GFXRaster* r = list.first; r; r = r->next)
    {
        if (r->f & GFX_RASTER_NEWLINE)
            row += stride;
        if (r->f & GFX_RASTER_EMPTY)
            continue;
        const float su = m.linear ? list.suFloat() : r->suFloat();
        const float sv = m.linear ? list.svFloat() : r->svFloat();
        const float sw = m.linear ? list.swFloat() : r->swFloat();
        const std::int64_t ss = m.linear ? list.ss : r->ss;
        const std::int64_t H = (m.shade != RefShade::none && list.hazeShift != 0)
                                   ? hazeOffset(r->z, list.hazeShift, lastRow)
                                   : 0;
        long double u = r->uFloat(), v = r->vFloat(), w = r->wFloat();
        long double q = 1.0L / w;
        long double Us = u * q, Vs = v * q;
        std::uint8_t* p = row + r->x;
        std::int64_t k = 0; // pixel of the span
        const std::int32_t count = r->cnt + 1;
        for (const std::int32_t n : runsOf ? runsOf(r->x, count) : runLengths(r->x, count, L))
        {
            const long double nf = static_cast<float>(n);
            u += nf * su;
            v += nf * sv;
            w += nf * sw;
            q = 1.0L / w;
            const long double Ue = u * q, Ve = v * q;
            const long double recip = static_cast<float>(1.0L / n);
            const std::uint32_t U0 = nearest(Us), V0 = nearest(Vs);
            const std::uint32_t dU = nearest((Ue - Us) * recip), dV = nearest((Ve - Vs) * recip);
            for (std::int32_t i = 0; i < n; ++i, ++k)
            {
                const std::uint32_t U = U0 + static_cast<std::uint32_t>(i) * dU;
                const std::uint32_t V = V0 + static_cast<std::uint32_t>(i) * dV;
                const std::uint8_t t =
                    list.textureBits[((V >> 16) & 255) * 256 + ((U >> 16) & 255)];
                std::uint8_t& d = p[k];
                if (m.rule != RefRule::opaque && t == 0)
                    continue;
                const std::int64_t shadeRow =
                    clampRow(((r->s + k * ss) >> 16) & 255, list.hazeShift, H, lastRow);
                switch (m.rule == RefRule::translucent ? RefShade::none : m.shade)
                {
                case RefShade::none:
                    d = m.rule == RefRule::translucent ? list.transTable[t * 256 + d] : t;
                    break;
                case RefShade::constant:
                    d = list.shadeMap[H + t];
                    break;
                case RefShade::gouraud:
                    d = list.shadeMap[H + shadeRow * 256 + t];
                    break;
                }
            }
            Us = Ue;
            Vs = Ve;
        }
    }
}
