// The reciprocal tables of the rasterizers and walkers: division by an edge's height
// (1 .. 1199 rows) is a multiplication with a table reciprocal.
#pragma once

#include <cstdint>

constexpr int GFX_DIVIDE_ENTRIES = 1200;

// Fills R[i] = 1.0f / i and R16[i] = 65536 / i for i = 1 .. 1199, R[0] = 0, R16[0] = 65536,
// and sets the flag; the rasterizers call it on their first use.
void initDivideTables();
[[nodiscard]] bool divideTablesBuilt();

// num x R[den] in extended precision, truncated toward zero; 0 after the fatal assertion for
// a denominator outside 1 .. 1199.
std::int32_t itableDivide(std::int32_t num, std::int32_t den);
// x x R[den] in single precision; 0 after the fatal assertion for a denominator outside
// 1 .. 1199.
float ftableDivide(std::int32_t den, float x);

// The tables themselves (GFX_DIVIDE_ENTRIES entries each), valid once built.
extern const float* const reciprocalTable;
extern const std::int32_t* const reciprocalTable16;
