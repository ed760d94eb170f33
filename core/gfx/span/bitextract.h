// Whether the processor's pext is fast enough for the texel loops that take each texel offset
// out of one accumulator of u and v with it: those loops are chosen at run time by this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

#if defined(__x86_64__)

// Those loops keep u and v, each shifted left by 8, in one accumulator, v's in the upper half:
// these are the bits pext takes out of it for the texel offset, v's integer byte over u's.
inline constexpr std::uint64_t kTexelBits = 0xFF000000FF000000;

// The two loop shapes of those texel loops; they carry the loops' target, so that the loops'
// own lambdas inline into them.

// pixel(i) for every i below n in turn, i an Index: what is left over four first, then four a
// turn.
template <typename Index, typename Count, typename Pixel>
[[gnu::target("bmi2"), gnu::always_inline]] inline void eachFourATurn(Count n, Pixel&& pixel)
{
    Index i = 0;
    if (n & 1)
        pixel(i++);
    if (n & 2)
    {
        pixel(i);
        pixel(i + 1);
        i += 2;
    }
    for (; i != n; i += 4)
    {
        pixel(i);
        pixel(i + 1);
        pixel(i + 2);
        pixel(i + 3);
    }
}

// The n texels that next() hands out in turn stored at p: four put together in one store, then
// two and one by the bits of what is left.
template <typename Count, typename Next>
[[gnu::target("bmi2"), gnu::always_inline]] inline void storeTexelWords(std::uint8_t* p, Count n,
                                                                        Next&& next)
{
    for (; n >= 4; n -= 4, p += 4)
    {
        std::uint32_t word = next();
        word |= next() << 8;
        word |= next() << 16;
        word |= next() << 24;
        std::memcpy(p, &word, sizeof word);
    }
    if (n & 2)
    {
        std::uint16_t pair = static_cast<std::uint16_t>(next());
        pair = static_cast<std::uint16_t>(pair | next() << 8);
        std::memcpy(p, &pair, sizeof pair);
        p += 2;
    }
    if (n & 1)
        *p = static_cast<std::uint8_t>(next());
}

#endif
