// Whether the processor's pext is fast enough for the texel loops that take each texel offset
// out of one accumulator of u and v with it: those loops are chosen at run time by this.
#pragma once

#if defined(__x86_64__)
#include <cpuid.h>
#endif

// Whether pext is a fast instruction here: BMI2 is at hand and the processor is not one of
// AMD's (or Hygon's) before family 19h, which microcode it over tens of cycles.
inline bool fastBitExtract()
{
#if defined(__x86_64__)
    __builtin_cpu_init(); // callers may ask from a static initialiser
    if (!__builtin_cpu_supports("bmi2"))
        return false;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return false;
    // The vendor's name in ebx, edx, ecx: "AuthenticAMD" and "HygonGenuine" begin "Auth", "Hygo".
    const bool amd = b == 0x68747541 || b == 0x6F677948;
    if (!amd)
        return true;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    const unsigned family = ((a >> 8) & 0xF) == 0xF ? 0xF + ((a >> 20) & 0xFF) : (a >> 8) & 0xF;
    return family >= 0x19;
#else
    return false;
#endif
}
