// Wrapping arithmetic and the float-to-integer conversion.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "m_int32.h"

// Each expectation is the two's-complement result modulo 2^32. For example, 0x10001 squared is
// 0x100020001, whose low 32 bits are 0x20001. Likewise, 0x18000 << 16 is 0x180000000, whose low 32
// bits are 0x80000000, which is INT32_MIN.
TEST(Wrap32, WrapsModuloTwoToThe32)
{
    EXPECT_EQ(wrapAdd32(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(wrapSub32(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(wrapMul32(0x10000, 0x10000), 0);
    EXPECT_EQ(wrapMul32(0x10001, 0x10001), 0x20001);
    EXPECT_EQ(wrapMul32(-3, 5), -15);
    // Negating INT32_MIN gives 2^31, which wraps back to INT32_MIN.
    EXPECT_EQ(wrapNeg32(INT32_MIN), INT32_MIN);
    EXPECT_EQ(wrapNeg32(5), -5);
    EXPECT_EQ(wrapShl32(-1, 31), INT32_MIN);
    EXPECT_EQ(wrapShl32(0x18000, 16), INT32_MIN);
    EXPECT_EQ(low32(int64_t(0x123456789)), 0x23456789);
    EXPECT_EQ(low32(int64_t(-1)), -1);
    // abs32 returns an unsigned value, so |INT32_MIN| = 2^31 is representable rather than
    // wrapping.
    EXPECT_EQ(abs32(INT32_MIN), 0x80000000u);
    EXPECT_EQ(abs32(-7), 7u);
}

// Exact ties go to the even neighbour for either sign: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and
// -1.5 gives -2. Values just off a tie, such as 0.49999 and 0.50001, go to the nearer integer.
TEST(RoundToInt32, RoundsToNearestTiesToEven)
{
    struct Case
    {
        long double in;
        int32_t out;
    };
    // The last four entries sit on the range ends. 2147483647.4 rounds down to INT32_MAX, and the
    // tie -2147483648.5 goes to the even -2147483648, so both stay in range.
    const Case cases[] = {
        {0.5L, 0},
        {1.5L, 2},
        {2.5L, 2},
        {-0.5L, 0},
        {-1.5L, -2},
        {-2.5L, -2},
        {0.49999L, 0},
        {0.50001L, 1},
        {-7.7L, -8},
        {2147483647.0L, INT32_MAX},
        {2147483647.4L, INT32_MAX},
        {-2147483648.0L, INT32_MIN},
        {-2147483648.5L, INT32_MIN},
    };
    // Every case goes through both the long double and the double overload. None of the values
    // changes its expected result when narrowed to double.
    for (const Case& c : cases)
    {
        EXPECT_EQ(roundToInt32(c.in), c.out) << double(c.in);
        EXPECT_EQ(roundToInt32(double(c.in)), c.out) << double(c.in);
    }
    // 2.5f, 3.5f and -3.5f are exact in float, so the float overload must also resolve ties to the
    // even neighbour.
    EXPECT_EQ(roundToInt32(2.5f), 2);
    EXPECT_EQ(roundToInt32(3.5f), 4);
    EXPECT_EQ(roundToInt32(-3.5f), -4);
}

// 2147483647.5 is a tie whose even neighbour is 2^31, one past INT32_MAX. It therefore counts as
// out of range rather than clamping to INT32_MAX.
TEST(RoundToInt32, NanAndOutOfRangeGiveIndefinite)
{
    const long double cases[] = {
        2147483647.5L,
        -2147483649.0L,
        1e20L,
        -1e20L,
        std::numeric_limits<long double>::infinity(),
        -std::numeric_limits<long double>::infinity(),
        std::numeric_limits<long double>::quiet_NaN(),
    };
    for (long double v : cases)
        EXPECT_EQ(roundToInt32(v), int32_t(0x80000000)) << double(v);
    // 2147483648.0f is exactly 2^31, the smallest float above INT32_MAX.
    EXPECT_EQ(roundToInt32(2147483648.0f), INT32_INDEFINITE);
    EXPECT_EQ(roundToInt32(std::nanf("")), INT32_INDEFINITE);
}

// 2147483647.9 truncates to INT32_MAX and -2147483648.9 to INT32_MIN, so both are in range.
// 2147483648.0, -2147483649.0 and NaN are not, and give the indefinite value.
TEST(TruncToInt32, TruncatesTowardZeroAndGivesIndefiniteWhereACastWouldBeUndefined)
{
    struct Case
    {
        double in;
        int32_t out;
    };
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-0.5, 0},
        {2147483647.9, INT32_MAX},
        {-2147483648.9, INT32_MIN},
        {2147483648.0, INT32_INDEFINITE},
        {-2147483649.0, INT32_INDEFINITE},
        {std::numeric_limits<double>::quiet_NaN(), INT32_INDEFINITE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(truncToInt32(c.in), c.out) << c.in;
}

// An EXPECT failure does not leave the test early, so the saved mode is always restored before
// later tests run.
TEST(RoundToInt32, IgnoresTheCurrentRoundingMode)
{
    const int saved = std::fegetround();
    std::fesetround(FE_UPWARD);
    // Under FE_UPWARD, 2.25 must still give 2 and the tie 2.5 the even 2. Under FE_TOWARDZERO,
    // -2.75 must give -3, not -2.
    EXPECT_EQ(roundToInt32(2.25), 2);
    EXPECT_EQ(roundToInt32(2.5), 2);
    std::fesetround(FE_TOWARDZERO);
    EXPECT_EQ(roundToInt32(-2.75), -3);
    std::fesetround(saved);
}

TEST(RoundToInt32, NearestFormAgreesInRoundToNearest)
{
    // The span loops' form relies on the mode their first call set; in it, every value
    // converts as roundToInt32 converts it.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // The cases mix ties of both signs (65535.5 gives 65536, -65536.5 gives -65536) with
    // out-of-range values, infinities and NaN. The nearest form must match the indefinite result
    // too.
    const long double cases[] = {
        0.5L,
        1.5L,
        -0.5L,
        -2.5L,
        65535.5L,
        -65536.5L,
        0.49999L,
        -7.7L,
        2147483647.0L,
        2147483647.4L,
        2147483647.5L,
        -2147483648.5L,
        -2147483649.0L,
        1e20L,
        std::numeric_limits<long double>::infinity(),
        -std::numeric_limits<long double>::infinity(),
        std::numeric_limits<long double>::quiet_NaN(),
    };
    for (long double v : cases)
        EXPECT_EQ(roundToInt32Nearest(v), roundToInt32(v)) << double(v);
    // The mode is restored so later tests run under the mode they started with.
    std::fesetround(saved);
}
