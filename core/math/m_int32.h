// 32-bit integer helpers: arithmetic that wraps as the 32-bit original did, without the
// signed-overflow undefined behaviour of plain int arithmetic, and the one conversion from
// floating point to int32 that the whole system uses.
#pragma once

#include <cmath>
#include <cstdint>

// a + b, a - b, a * b and -a modulo 2^32.
inline int32_t wrapAdd32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t wrapSub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t wrapMul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline int32_t wrapNeg32(int32_t a)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}

// a << n modulo 2^32 (n 0 to 31); bits shifted out are lost, as on the processor.
inline int32_t wrapShl32(int32_t a, int n)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) << n);
}

// The low 32 bits of a 64-bit value.
inline int32_t low32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint64_t>(v));
}

// |a| as an unsigned value: |INT32_MIN| is 0x80000000, with no overflow.
inline uint32_t abs32(int32_t a)
{
    return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
}

// The x87's "integer indefinite": what a conversion answers for NaN or a value out of range.
constexpr int32_t INT32_INDEFINITE = INT32_MIN;

// v rounded to the nearest integer, ties to even, as the x87 rounds in its default mode;
// INT32_INDEFINITE (0x80000000) when v is NaN or its rounded value does not fit in int32.
// Independent of the current rounding mode.
inline int32_t roundToInt32(long double v)
{
    const long double r = roundevenl(v);
    if (!(r >= -2147483648.0L && r <= 2147483647.0L)) // also false for NaN
        return INT32_INDEFINITE;
    return static_cast<int32_t>(r);
}

// The same for a double or a float, rounded in double precision: exact for both, and without
// the x87 work of the long double route, which also slowed the span code drawn after it.
inline int32_t roundToInt32(double v)
{
    const double r = roundeven(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) // also false for NaN
        return INT32_INDEFINITE;
    return static_cast<int32_t>(r);
}
inline int32_t roundToInt32(float v)
{
    return roundToInt32(static_cast<double>(v));
}

// v truncated toward zero, as a C conversion; INT32_INDEFINITE where that conversion would be
// undefined (NaN or out of range), as the x87 answers. A float argument converts exactly.
inline int32_t truncToInt32(double v)
{
    return roundToInt32(std::trunc(v));
}

// roundToInt32 for the span loops, which run in the x87 state that their first call set (round
// to nearest, every exception masked): the processor's own conversion gives the same value
// without roundToInt32's independence from the mode, at a fraction of its cost.
inline int32_t roundToInt32Nearest(long double v)
{
#if defined(__x86_64__) || defined(__i386__)
    int32_t r;
    asm("fistpl %0" : "=m"(r) : "t"(v) : "st");
    return r;
#else
    return roundToInt32(v);
#endif
}
