// 16.16 fixed-point arithmetic: 0x10000 is 1.0. Products and dividends are formed in 64 bits;
// each helper's rounding is part of its contract, because drawing and transform loops rely on
// exactly these results.
#pragma once

#include <cstdint>

#include "m_int32.h"

constexpr int32_t FIXED_ONE = 0x10000;
constexpr int32_t FIXED_HALF = 0x8000;

// (a * b) >> 16: the 64-bit product shifted arithmetically, so it rounds toward minus infinity.
// The result is the low 32 bits of the shifted product.
inline int32_t fixedMultiply(int32_t a, int32_t b)
{
    return low32((int64_t(a) * b) >> 16);
}

// (a * b + 0x8000) >> 16: the product rounded to nearest, halves upward.
inline int32_t fixedMultiplyRound(int32_t a, int32_t b)
{
    return low32((int64_t(a) * b + FIXED_HALF) >> 16);
}

// (a << 16) / b, truncated toward zero. Division by 0 or a quotient beyond 32 bits saturates
// to INT32_MAX or INT32_MIN by the sign of the true result (0 / 0 is 0).
int32_t fixedDivide(int32_t a, int32_t b);

// a / b in 16.16 with halves rounded away from zero. Division by 0 or a quotient beyond 32 bits
// saturates as fixedDivide does.
int32_t fixedDivideRound(int32_t a, int32_t b);
