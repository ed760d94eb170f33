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

// Two rounded floats' int32 bit patterns, as floats, in one register pair.
struct GFXFloatPair
{
    float first;
    float second;
};

// gfxRoundFloatBits of a and b, by one conversion of both while the SSE unit rounds to nearest:
// a small polygon's renderer waits for these steps. Beside them the conversion rounds 1.5 and
// -1.5, which come back as 2 and -2 in that mode alone, and only values below 2^31 in
// magnitude are converted, which cannot raise the invalid exception, masked or not. Reading
// the control register to learn the same waits for the work before it.
[[gnu::always_inline]] inline GFXFloatPair gfxRoundFloatPair(float a, float b)
{
#if defined(__x86_64__) || defined(__i386__)
    const __m128 both = _mm_setr_ps(a, b, 1.5f, -1.5f);
    const __m128i magnitudes = _mm_and_si128(_mm_castps_si128(both), _mm_set1_epi32(0x7FFFFFFF));
    const __m128i below2To31 = _mm_cmplt_epi32(magnitudes, _mm_set1_epi32(0x4F000000));
    if (_mm_movemask_ps(_mm_castsi128_ps(below2To31)) == 0xF)
    {
        const __m128i rounded = _mm_cvtps_epi32(both);
        const __m128i ties = _mm_cmpeq_epi32(rounded, _mm_setr_epi32(0, 0, 2, -2));
        if ((_mm_movemask_ps(_mm_castsi128_ps(ties)) & 0xC) == 0xC)
        {
            const __m128 bits = _mm_castsi128_ps(rounded);
            return {_mm_cvtss_f32(bits), _mm_cvtss_f32(_mm_shuffle_ps(bits, bits, 1))};
        }
    }
#endif
    return {std::bit_cast<float>(gfxRoundFloatBits(a)), std::bit_cast<float>(gfxRoundFloatBits(b))};
}
