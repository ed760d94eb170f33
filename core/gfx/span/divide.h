// The reciprocal tables of the rasterizers and walkers: division by an edge's height
// (1 .. 1199 rows) is a multiplication with a table reciprocal.
#pragma once

#include <bit>
#include <cstdint>

constexpr int GFX_DIVIDE_ENTRIES = 1200;

// Fills R[i] = 1.0f / i and R16[i] = 65536 / i for i = 1 .. 1199, R[0] = 0, R16[0] = 65536,
// and sets the flag; the rasterizers call it on their first use.
void initDivideTables();

namespace gfxdivide
{
extern bool sfTablesBuilt; // set by initDivideTables
} // namespace gfxdivide

// In line: the rasterizers ask on every polygon.
[[nodiscard]] inline bool divideTablesBuilt()
{
    return gfxdivide::sfTablesBuilt;
}

// The tables themselves (GFX_DIVIDE_ENTRIES entries each), valid once built.
extern const float* const reciprocalTable;
extern const std::int32_t* const reciprocalTable16;

// The fatal assertions of a denominator outside 1 .. 1199; both answer 0.
std::int32_t itableDivideRefused(std::int32_t den);
float ftableDivideRefused(std::int32_t den);

// num x R[den] in extended precision, truncated toward zero; 0 after the fatal assertion for
// a denominator outside 1 .. 1199. In line: the rasterizers divide several times per edge.
inline std::int32_t itableDivide(std::int32_t num, std::int32_t den)
{
    if (den < 1 || den >= GFX_DIVIDE_ENTRIES) [[unlikely]]
        return itableDivideRefused(den);
    // The float reciprocal times num, truncated toward zero, so 25 << 16 over 25 gives 65535.
    // The product of a 32-bit integer and a 24-bit significand is exact in extended precision,
    // and as exact in 64-bit integers: num times the significand, shifted by its exponent.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(reciprocalTable[den]);
    const std::int64_t significand = (bits & 0x7FFFFF) | 0x800000; // R is normal for 1 .. 1199
    const int shift = 150 - static_cast<int>((bits >> 23) & 0xFF); // 23 for 1.0, up to 34
    const std::int64_t product = std::int64_t{num} * significand;  // below 2^55 in magnitude
    const std::int64_t magnitude = (product < 0 ? -product : product) >> shift;
    return static_cast<std::int32_t>(product < 0 ? -magnitude : magnitude);
}

// itableDivide of a numerator whose low 16 bits are zero, as a 16.16 difference of whole
// pixels is: such a numerator has at most 16 significant bits, so that its product with a float
// reciprocal is exact in a double, and converting it truncates toward zero as itableDivide
// does, in a few instructions instead of the integer form's dozen.
inline std::int32_t itableDivideWhole(std::int32_t num, std::int32_t den)
{
    if (den < 1 || den >= GFX_DIVIDE_ENTRIES) [[unlikely]]
        return itableDivideRefused(den);
    // |num x R| <= |num|: the quotient fits.
    return static_cast<std::int32_t>(static_cast<double>(num) *
                                     static_cast<double>(reciprocalTable[den]));
}

// x x R[den] in single precision; 0 after the fatal assertion for a denominator outside
// 1 .. 1199.
inline float ftableDivide(std::int32_t den, float x)
{
    if (den < 1 || den >= GFX_DIVIDE_ENTRIES) [[unlikely]]
        return ftableDivideRefused(den);
    return x * reciprocalTable[den];
}
