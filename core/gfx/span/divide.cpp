// The reciprocal tables, built once and kept for the program's life.
#include "divide.h"

#include <array>
#include <bit>
#include <cstdint>

#include "assertlog.h"

namespace
{

std::array<float, GFX_DIVIDE_ENTRIES> sfaR;
std::array<std::int32_t, GFX_DIVIDE_ENTRIES> sfaR16;
bool sfTablesBuilt = false;

bool denominatorInRange(std::int32_t den)
{
    return den >= 1 && den < GFX_DIVIDE_ENTRIES;
}

} // namespace

const float* const reciprocalTable = sfaR.data();
const std::int32_t* const reciprocalTable16 = sfaR16.data();

void initDivideTables()
{
    sfaR[0] = 0.0f;
    for (std::int32_t i = 1; i < GFX_DIVIDE_ENTRIES; ++i)
    {
        sfaR[i] = 1.0f / static_cast<float>(i);
        sfaR16[i] =
            static_cast<std::int32_t>((std::int64_t{65536} << 16) / (std::int64_t{i} << 16));
    }
    sfaR16[0] = 65536;
    sfTablesBuilt = true;
}

bool divideTablesBuilt()
{
    return sfTablesBuilt;
}

std::int32_t itableDivide(std::int32_t num, std::int32_t den)
{
    if (!denominatorInRange(den))
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       formatMessage("itableDivide: denominator not in range - %d", den));
        return 0;
    }
    // The float reciprocal times num, truncated toward zero, so 25 << 16 over 25 gives 65535.
    // The product of a 32-bit integer and a 24-bit significand is exact in extended precision,
    // and as exact in 64-bit integers: num times the significand, shifted by its exponent.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(sfaR[den]);
    const std::int64_t significand = (bits & 0x7FFFFF) | 0x800000; // R is normal for 1 .. 1199
    const int shift = 150 - static_cast<int>((bits >> 23) & 0xFF); // 23 for 1.0, up to 34
    const std::int64_t product = std::int64_t{num} * significand;  // below 2^55 in magnitude
    const std::int64_t magnitude = (product < 0 ? -product : product) >> shift;
    return static_cast<std::int32_t>(product < 0 ? -magnitude : magnitude);
}

float ftableDivide(std::int32_t den, float x)
{
    if (!denominatorInRange(den))
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       formatMessage("ftableDivide: denominator not in range - %d", den));
        return 0.0f;
    }
    return x * sfaR[den];
}
