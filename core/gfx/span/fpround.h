// Rounding of the span code's extended-precision values to int32 without a library call. The
// first-call reset leaves the x87 rounding to nearest (ties to even) with every exception
// masked; in that state one fistp stores exactly what roundToInt32 answers, 0x80000000 for NaN
// and out-of-range values included. A routine checks the control word once per call, and
// rounds through roundToInt32 when something has set another mode since.
#pragma once

#include <cstdint>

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
