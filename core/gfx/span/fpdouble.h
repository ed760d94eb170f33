// Whether double arithmetic on the SSE unit may stand in for the x87's extended precision
// where a routine has shown, with a rounding bound, that both give the same stored result:
// that proof holds in the state the span routines' first call sets, round to nearest in both
// units, the x87 with its 64-bit significand, and the SSE unit without flushing to zero.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)

inline bool gfxDoubleStandsInForExtended()
{
    std::uint16_t x87;
    std::uint32_t sse;
    asm volatile("fnstcw %0" : "=m"(x87));
    asm volatile("stmxcsr %0" : "=m"(sse));
    constexpr std::uint16_t X87_ROUNDING_PRECISION = 0x0F00; // RC 00 (nearest), PC 11 (64-bit)
    constexpr std::uint32_t SSE_ROUNDING_FLUSH = 0xE040;     // RC 00, FTZ and DAZ clear
    return (x87 & X87_ROUNDING_PRECISION) == 0x0300 && (sse & SSE_ROUNDING_FLUSH) == 0;
}

#else

inline bool gfxDoubleStandsInForExtended()
{
    return false;
}

#endif
