// The floating-point reset of the span routines' first call.
#include "firstcall.h"

#if !defined(__x86_64__) && !defined(__i386__)
#include <cfenv>
#endif

void gfxResetFloatingPoint()
{
#if defined(__x86_64__) || defined(__i386__)
    // x87: exceptions masked (bits 0-5), 64-bit significand (PC 11), round to nearest (RC 00).
    const std::uint16_t x87Control = 0x037F;
    // SSE: exceptions masked (bits 7-12), round to nearest, no flush to zero, flags clear.
    const std::uint32_t sseControl = 0x1F80;
    asm volatile("fldcw %0" : : "m"(x87Control));
    asm volatile("ldmxcsr %0" : : "m"(sseControl));
#else
    std::fenv_t previous;
    std::feholdexcept(&previous); // non-stop mode: every exception masked, flags clear
    std::fesetround(FE_TONEAREST);
#endif
}
