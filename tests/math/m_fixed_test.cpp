// 16.16 multiply and divide: every sign, exact halves, and the saturating edges.
#include <gtest/gtest.h>

#include "m_fixed.h"

namespace
{

struct Case
{
    int32_t a;
    int32_t b;
    int32_t out;
};

} // namespace

TEST(FixedMultiply, RoundsTowardMinusInfinity)
{
    const Case cases[] = {
        {-1, 1, -1},
        {1, 1, 0},
        {0x10000, 0x10000, 0x10000},
        {0x18000, 0x18000, 0x24000}, // 1.5 * 1.5
        {-0x18000, 0x18000, -0x24000},
        {-0x18000, -0x18000, 0x24000},
        {-1, 0x8000, -1}, // -0.5 units floors to -1
        {1, 0x8000, 0},
        {3, 0x8000, 1},
        {-3, 0x8000, -2},
        {0x7FFFFFFF, 0x10000, 0x7FFFFFFF},
        {INT32_MIN, 0x10000, INT32_MIN},
        {0x01000000, 0x01000000, 0}, // 256 * 256: the low 32 bits of 2^32
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixedMultiply(c.a, c.b), c.out) << c.a << " * " << c.b;
}

TEST(FixedMultiplyRound, RoundsHalvesUp)
{
    const Case cases[] = {
        {-1, 1, 0},
        {-1, 0x8000, 0}, // -0.5 units rounds up to 0
        {1, 0x8000, 1},  // +0.5 units rounds up to 1
        {3, 0x8000, 2},
        {-3, 0x8000, -1},
        {-0x18000, 0x18000, -0x24000},
        {-0x18000, -0x18000, 0x24000},
        {0x7FFF, 1, 0},
        {0x8000, 1, 1},
        {-0x8001, 1, -1},
        {INT32_MIN, INT32_MIN, 0}, // 2^62 >> 16 is 2^46: its low 32 bits are 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixedMultiplyRound(c.a, c.b), c.out) << c.a << " * " << c.b;
}

TEST(FixedDivide, TruncatesTowardZero)
{
    const Case cases[] = {
        {1, 3, 21845},
        {-1, 3, -21845},
        {1, -3, -21845},
        {-1, -3, 21845},
        {2, 3, 43690},
        {0x30000, 0x20000, 0x18000},
        {-0x30000, 0x20000, -0x18000},
        {1, 131072, 0},
        {-1, 131072, 0},
        {0x7FFF, 1, 0x7FFF0000},
        {-0x8000, 1, INT32_MIN},
        {0, -5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixedDivide(c.a, c.b), c.out) << c.a << " / " << c.b;
}

TEST(FixedDivideRound, RoundsHalvesAwayFromZero)
{
    const Case cases[] = {
        {1, 3, 21845},
        {2, 3, 2 * 21845 + 1},
        {-2, 3, -(2 * 21845 + 1)},
        {2, -3, -(2 * 21845 + 1)},
        {-2, -3, 2 * 21845 + 1},
        {1, 131072, 1}, // exactly half a unit
        {-1, 131072, -1},
        {1, -131072, -1},
        {1, 131073, 0}, // just under half
        {1, 131071, 1},
        {3, 2 * 65536 * 3 + 1, 0}, // remainder just below ceil(b / 2) of an odd divisor
        {3, 2 * 65536 * 3 - 1, 1},
        {0x30000, 0x20000, 0x18000},
        {-0x8000, 1, INT32_MIN},
        {INT32_MIN, INT32_MIN, 0x10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixedDivideRound(c.a, c.b), c.out) << c.a << " / " << c.b;
}

// Division by zero or a quotient beyond 32 bits saturates by the sign of the true result
// instead of trapping.
TEST(FixedDivide, SaturatesOnZeroDivisorAndOverflow)
{
    const Case cases[] = {
        {1, 0, INT32_MAX},         {-1, 0, INT32_MIN},        {0, 0, 0},
        {0x8000, 1, INT32_MAX},    {-0x8001, 1, INT32_MIN},   {INT32_MIN, -1, INT32_MAX},
        {INT32_MAX, 1, INT32_MAX}, {INT32_MIN, 1, INT32_MIN}, {INT32_MAX, -1, INT32_MIN},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(fixedDivide(c.a, c.b), c.out) << c.a << " / " << c.b;
        EXPECT_EQ(fixedDivideRound(c.a, c.b), c.out) << c.a << " / " << c.b;
    }
}
