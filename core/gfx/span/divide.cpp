// The reciprocal tables, built once and kept for the program's life.
#include "divide.h"

#include <array>
#include <cstdint>

#include "assertlog.h"

namespace
{

// Float reciprocals, read through reciprocalTable by itableDivide, itableDivideWhole and
// ftableDivide.
std::array<float, GFX_DIVIDE_ENTRIES> sfaR;
std::array<std::int32_t, GFX_DIVIDE_ENTRIES> sfaR16;

} // namespace

bool gfxdivide::sfTablesBuilt = false;

const float* const reciprocalTable = sfaR.data();
const std::int32_t* const reciprocalTable16 = sfaR16.data();

void initDivideTables()
{
    // R[0] is 0 because 1 / 0 has no value; the dividers refuse a denominator of 0 before reading
    // the table.
    sfaR[0] = 0.0f;
    for (std::int32_t i = 1; i < GFX_DIVIDE_ENTRIES; ++i)
    {
        sfaR[i] = 1.0f / static_cast<float>(i);
        // The shifts cancel, so this is 65536 / i truncated: i = 3 gives 21845.
        sfaR16[i] =
            static_cast<std::int32_t>((std::int64_t{65536} << 16) / (std::int64_t{i} << 16));
    }
    // Entry 0 is set to 65536 after the loop, because the loop starts at 1.
    sfaR16[0] = 65536;
    gfxdivide::sfTablesBuilt = true;
}

std::int32_t itableDivideRefused(std::int32_t den)
{
    // The logged message carries the refused denominator.
    AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                   formatMessage("itableDivide: denominator not in range - %d", den));
    return 0;
}

float ftableDivideRefused(std::int32_t den)
{
    AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                   formatMessage("ftableDivide: denominator not in range - %d", den));
    return 0.0f;
}
