// Table-driven trigonometry on binary angles (0x10000 a full turn, 0x4000 a quarter) with
// 16.16 results, and the floating-point sine-cosine and 2 pi wrap helpers.
// Sine and cosine are one table read each, with no floating point.
#pragma once

#include <cstdint>

// cos(i * pi / 2048) for i = 0 to 1024, 16384 being 1.0.
extern const uint16_t fixedCosTable[1025];
// Binary angle of asin(i / 512) for i = 0 to 448 (arguments 0 to 0.875), rounded down.
extern const uint16_t fixedArcSinCoarseTable[449];
// Binary angle of asin((3584 + j) / 4096) for j = 0 to 512 (arguments 0.875 to 1), rounded down.
extern const uint16_t fixedArcSinFineTable[513];
// atan(q / 512) in 1/16384 turns, minus 4q, for q = 0 to 512.
extern const uint8_t fixedArcTanCorrectionTable[513];

// Cosine and sine of the low 16 bits of angle, as 16.16 (-0x10000 to 0x10000). The angle is
// rounded to 1/4096 of a turn, halves upward, so the two are not quite symmetric in the angle.
int32_t fixedCos(int32_t angle);
int32_t fixedSin(int32_t angle);

// The binary angle (-0x4000 to 0x4000) whose sine is s (16.16); |s| beyond 1.0 counts as 1.0.
int32_t fixedArcSin(int32_t s);

// The binary angle (0 to 0xFFFF) of the vector (x, y): 0 along +x, 0x4000 along +y. x comes
// first. (0, 0) gives 0.
int32_t fixedArcTan2(int32_t x, int32_t y);

// Sine and cosine of *radians, computed in extended precision and rounded once to the result.
void sinCosFloat(const float* radians, float* sin, float* cos);
void sinCosDouble(const double* radians, double* sin, double* cos);

// *x minus a whole multiple of 2 pi, truncating toward zero, so the result keeps the sign of
// *x; 2 pi is the float 6.2831855 in both.
float wrapTwoPiFloat(const float* x);
double wrapTwoPiDouble(const double* x);
