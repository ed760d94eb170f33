// Rounding of the span code's extended-precision values to int32 without a library call. The
// first-call reset leaves the x87 rounding to nearest (ties to even) with every exception
// masked; in that state one fistp stores exactly what roundToInt32 answers, 0x80000000 for NaN
// and out-of-range values included. A routine checks the control word once per call, and
// rounds through roundToInt32 when something has set another mode since.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

#include "m_int32.h"

#if defined(__x86_64__) || defined(__i386__)

// Whether the x87 rounds to nearest with the invalid exception masked.
inline bool gfxX87RoundsToNearest()
{
    std::uint16_t control;
    asm volatile("fnstcw %0" : "=m"(control));
    constexpr std::uint16_t ROUNDING = 0x0C00; // 00: to nearest
    constexpr std::uint16_t INVALID_MASK = 0x0001;
    return (control & (ROUNDING | INVALID_MASK)) == INVALID_MASK;
}

#else

inline bool gfxX87RoundsToNearest()
{
    return false;
}

#endif

// roundToInt32 of v; nearest says that gfxX87RoundsToNearest held at the routine's entry.
inline std::int32_t gfxRoundToInt32(long double v, bool nearest)
{
    return nearest ? roundToInt32Nearest(v) : roundToInt32(v);
}

// to = gfxRoundToInt32(v, nearest), stored straight from the x87 when it rounds to nearest.
inline void gfxStoreRounded(std::int32_t& to, long double v, bool nearest)
{
#if defined(__x86_64__) || defined(__i386__)
    if (nearest)
    {
        asm("fistpl %0" : "=m"(to) : "t"(v) : "st");
        return;
    }
#endif
    to = roundToInt32(v);
}

// roundToInt32 of a float from its bits: ties to even, 0x80000000 for NaN and beyond 32 bits.
// Reading the x87 control word to round there instead waits for the unit's pending work,
// which costs a small polygon more than these few integer steps.
[[gnu::always_inline]] inline std::int32_t gfxRoundFloatBits(float f)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF);
    if (exponent >= 127 + 31) // |f| >= 2^31, infinities and NaN
        return INT32_INDEFINITE;
    if (exponent < 126) // |f| < 0.5
        return 0;
    const std::uint32_t significand = (bits & 0x7FFFFF) | 0x800000; // f = s * 2^(exponent - 150)
    const int shift = 150 - exponent;                               // -7 .. 24
    std::uint32_t magnitude;
    if (shift <= 0)
        magnitude = significand << -shift;
    else
    {
        magnitude = significand >> shift;
        const std::uint32_t rest = significand & ((1u << shift) - 1);
        const std::uint32_t half = 1u << (shift - 1);
        magnitude += (rest > half || (rest == half && (magnitude & 1))) ? 1 : 0;
    }
    // Below 2^31: the largest float below 2^31 is a whole number.
    return (bits >> 31) ? static_cast<std::int32_t>(0u - magnitude)
                        : static_cast<std::int32_t>(magnitude);
}

// Whether SSE conversions round to nearest with the invalid exception masked, so that they
// answer what gfxRoundFloatBits does.
inline bool gfxSSERoundsToNearest()
{
#if defined(__x86_64__) || defined(__i386__)
    constexpr unsigned ROUNDING = 0x6000; // 00: to nearest
    constexpr unsigned INVALID_MASK = 0x0080;
    return (_mm_getcsr() & (ROUNDING | INVALID_MASK)) == INVALID_MASK;
#else
    return false;
#endif
}

// Two rounded floats' int32 bit patterns, as floats, in one register pair.
struct GFXFloatPair
{
    float first;
    float second;
};

// gfxRoundFloatBits of a and b, by one conversion of both while the SSE unit rounds to nearest
// with the invalid exception masked: a small polygon's renderer waits for these steps.
[[gnu::always_inline]] inline GFXFloatPair gfxRoundFloatPair(float a, float b)
{
#if defined(__x86_64__) || defined(__i386__)
    if (gfxSSERoundsToNearest())
    {
        const __m128 both = _mm_castsi128_ps(_mm_cvtps_epi32(_mm_setr_ps(a, b, 0.0f, 0.0f)));
        return {_mm_cvtss_f32(both), _mm_cvtss_f32(_mm_shuffle_ps(both, both, 1))};
    }
#endif
    return {std::bit_cast<float>(gfxRoundFloatBits(a)), std::bit_cast<float>(gfxRoundFloatBits(b))};
}
