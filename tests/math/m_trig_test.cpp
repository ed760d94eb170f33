// Table-driven trigonometry: the tables against their rules, the documented edge cases, and
// every routine against the library functions over its whole range.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../tools/gentrig.h"
#include "m_trig.h"

namespace
{

constexpr double PI = 3.14159265358979323846;
// There are 65536 binary angle units per turn, so 0x4000 is a quarter turn and 0x8000 a half.
constexpr double UNITS_PER_RADIAN = 65536.0 / (2 * PI); // binary angle units

template <class T, size_t N> void expectTableEquals(const T (&table)[N], const std::vector<T>& rule)
{
    // ASSERT_EQ leaves only this helper on a size mismatch, so the loop never indexes past either
    // table.
    ASSERT_EQ(N, rule.size());
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(table[i], rule[i]) << "entry " << i;
}

} // namespace

TEST(TrigTables, MatchTheirGeneratingRules)
{
    // Each compiled table must equal, entry by entry, what the generator's rule produces.
    expectTableEquals(fixedCosTable, gentrig::cosTable());
    expectTableEquals(fixedArcSinCoarseTable, gentrig::arcSinCoarseTable());
    expectTableEquals(fixedArcSinFineTable, gentrig::arcSinFineTable());
    expectTableEquals(fixedArcTanCorrectionTable, gentrig::arcTanCorrectionTable());
}

TEST(TrigTables, HoldTheKnownAnchorsAndExceptions)
{
    // Cosine entries use 16384 for 1.0, and entry i is the angle i·π/2048. Entry 1024 is therefore
    // the quarter turn, with value 0.
    EXPECT_EQ(fixedCosTable[0], 16384);
    EXPECT_EQ(fixedCosTable[1024], 0);
    // The four entries one above round(16384 cos(i pi / 2048)).
    const int raised[] = {477, 656, 886, 906};
    for (int i : raised)
        EXPECT_EQ(fixedCosTable[i], std::lround(16384 * std::cos(i * PI / 2048)) + 1) << i;
    EXPECT_EQ(fixedCosTable[477], 12191);
    EXPECT_EQ(fixedCosTable[656], 8766);
    EXPECT_EQ(fixedCosTable[886], 3443);
    EXPECT_EQ(fixedCosTable[906], 2950);
    // The coarse arcsine table ends at 11112, where the fine table begins, so the two join without
    // a gap.
    EXPECT_EQ(fixedArcSinCoarseTable[0], 0);
    EXPECT_EQ(fixedArcSinCoarseTable[448], 11112);
    EXPECT_EQ(fixedArcSinFineTable[0], 11112);
    EXPECT_EQ(fixedArcSinFineTable[512], 16384);
    EXPECT_EQ(fixedArcTanCorrectionTable[0], 0);
    EXPECT_EQ(fixedArcTanCorrectionTable[512], 0);
    int largest = 0;
    // Correction entries are uint8_t, so the largest must stay within 255. The largest one present
    // is 185.
    for (uint8_t c : fixedArcTanCorrectionTable)
        largest = std::max(largest, int(c));
    EXPECT_EQ(largest, 185);
}

TEST(FixedTrig, EdgeCases)
{
    struct Case
    {
        const char* what;
        int32_t got;
        int32_t want;
    };
    // fixedCos scales a table entry by 4, so 16384 becomes 0x10000. It picks the entry with (angle
    // + 8) >> 4 on the low 16 bits as signed. Angle 8 gives entry 1, while 7 and -8 give entry 0,
    // and 0x18000 reads as 0x8000. fixedArcTan2(x, y) returns 0 to 0xFFFF counterclockwise from
    // +x, so (0, -1) gives 0xC000 rather than a negative angle.
    const Case cases[] = {
        {"cos 0", fixedCos(0), 0x10000},
        {"cos quarter", fixedCos(0x4000), 0},
        {"cos half", fixedCos(0x8000), -0x10000},
        {"sin quarter", fixedSin(0x4000), 0x10000},
        {"sin -quarter", fixedSin(-0x4000), -0x10000},
        {"cos 8 rounds up a step", fixedCos(8), fixedCosTable[1] * 4},
        {"cos -8 rounds to 0", fixedCos(-8), 0x10000},
        {"cos 7 rounds to 0", fixedCos(7), 0x10000},
        {"cos reads the low 16 bits", fixedCos(0x18000), -0x10000},
        {"asin 1", fixedArcSin(0x10000), 0x4000},
        {"asin -1", fixedArcSin(-0x10000), -0x4000},
        {"asin 0", fixedArcSin(0), 0},
        {"atan2 (1, 0)", fixedArcTan2(1, 0), 0},
        {"atan2 (0, 1)", fixedArcTan2(0, 1), 0x4000},
        {"atan2 (-1, 0)", fixedArcTan2(-1, 0), 0x8000},
        {"atan2 (0, -1)", fixedArcTan2(0, -1), 0xC000},
        {"atan2 (1, 1)", fixedArcTan2(1, 1), 0x2000},
        {"atan2 (0, 0)", fixedArcTan2(0, 0), 0},
        {"atan2 (-1, -1)", fixedArcTan2(-1, -1), 0xA000},
        {"atan2 (1, -1)", fixedArcTan2(1, -1), 0xE000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// The cosine of the angle rounded to the table's 1/4096 turn, halves upward: table rounding
// gives at most 2 units, the four raised entries 4 more.
TEST(FixedTrig, CosineAndSineAreCloseToTheTrueValuesOfEveryAngle)
{
    for (int32_t angle = 0; angle < 0x10000; ++angle)
    {
        const int32_t a = int16_t(angle);
        // The step matches the entry fixedCos picks. a = 8 gives 1, a = -9 gives (-1) >> 4 = -1,
        // and a = -8 gives 0.
        const int32_t step = (a + 8) >> 4; // 1/4096 turns, halves upward
        const double want = 65536 * std::cos(step * PI / 2048);
        const int32_t got = fixedCos(angle);
        EXPECT_NEAR(got, want, 6.0) << angle;
        // Against the angle itself: up to half a table step (8 units) more, at slope 65536.
        EXPECT_NEAR(got, 65536 * std::cos(a * 2 * PI / 65536), 6.0 + 8 * 2 * PI) << angle;
        EXPECT_NEAR(fixedSin(angle), 65536 * std::sin(a * 2 * PI / 65536), 6.0 + 8 * 2 * PI)
            << angle;
    }
}

TEST(FixedTrig, ArcSinIsMonotoneAndCloseToAsin)
{
    // previous starts at the first sample's own value, so the first comparison is equal.
    int32_t previous = fixedArcSin(-0x10000);
    for (int32_t s = -0x10000; s <= 0x10000; ++s)
    {
        const int32_t got = fixedArcSin(s);
        EXPECT_GE(got, previous) << s;
        previous = got;
        // The argument is taken in steps of 1/512 up to 0.875 and of 1/4096 beyond, where the
        // arcsine steepens toward 1.0.
        const double x = s / 65536.0;
        const double want = std::asin(x) * UNITS_PER_RADIAN;
        // At 0.875 the argument step shrinks from 1/512 to 1/4096, but the slope of arcsine grows
        // faster toward 1.0. The bound rises from 24 to 170 units there.
        const double tolerance = std::fabs(x) <= 0.875 ? 24 : 170;
        EXPECT_NEAR(got, want, tolerance) << s;
        // Symmetry is exact: a negated argument gives the exactly negated result.
        EXPECT_EQ(fixedArcSin(-s), -got) << s;
    }
}

// Beyond the tables' range the argument counts as 1.0; |INT32_MIN| does not overflow.
TEST(FixedTrig, ArcSinClampsItsArgument)
{
    // Any argument past 0x10000, up to INT32_MAX, gives the quarter turn. The negative side clamps
    // to -0x4000.
    EXPECT_EQ(fixedArcSin(0x10001), 0x4000);
    EXPECT_EQ(fixedArcSin(0x10008), 0x4000);
    EXPECT_EQ(fixedArcSin(0x7FFFFFFF), 0x4000);
    EXPECT_EQ(fixedArcSin(-0x10009), -0x4000);
    EXPECT_EQ(fixedArcSin(INT32_MIN), -0x4000);
}

TEST(FixedTrig, ArcTan2IsMonotoneAroundTheCircleAndCloseToAtan2)
{
    // At radius 2^20, rounding x and y to integers shifts the angle by under 1e-6 radians, far
    // below one unit of about 9.6e-5.
    const double radius = 1 << 20;
    int32_t previous = 0;
    for (int i = 0; i < 65536; ++i)
    {
        const double theta = i * 2 * PI / 65536;
        const int32_t x = int32_t(std::lround(radius * std::cos(theta)));
        const int32_t y = int32_t(std::lround(radius * std::sin(theta)));
        const int32_t got = fixedArcTan2(x, y);
        ASSERT_GE(got, 0);
        ASSERT_LE(got, 0xFFFF);
        // Steps of 1/16384 turn and a ratio taken in 1/512ths: about 12 units at worst.
        const double diff = got - std::atan2(double(y), double(x)) * UNITS_PER_RADIAN;
        // std::remainder folds the difference into ±32768, so a result of 0xFFFF against a true
        // angle just below 0 counts as 1 unit, not 65535.
        EXPECT_LE(std::fabs(std::remainder(diff, 65536.0)), 12.5) << x << ", " << y;
        // Never backwards, modulo the turn.
        EXPECT_LT((got - previous) & 0xFFFF, 0x100) << x << ", " << y;
        previous = got;
    }
}

// |INT32_MIN| is taken without overflow.
TEST(FixedTrig, ArcTan2TakesMostNegativeArguments)
{
    // INT32_MIN is taken as a very large negative coordinate: along the x axis it points to the
    // half turn, along the y axis to three quarters.
    EXPECT_EQ(fixedArcTan2(INT32_MIN, 0), 0x8000);
    EXPECT_EQ(fixedArcTan2(0, INT32_MIN), 0xC000);
    EXPECT_EQ(fixedArcTan2(INT32_MIN, INT32_MIN), 0xA000);
    EXPECT_EQ(fixedArcTan2(INT32_MAX, INT32_MIN), 0xE000);
    EXPECT_EQ(fixedArcTan2(INT32_MIN, 1), 0x8000);
}

TEST(SinCos, MatchesTheLibraryInEachPrecision)
{
    // The angles include values past ±π, such as 10.0 and -100.25. The float results must equal
    // the library's double results rounded to float exactly.
    const float angles[] = {0.0f, 0.5f, -1.0f, 1.5707964f, 3.1415927f, 10.0f, -100.25f};
    for (float r : angles)
    {
        float s, c;
        sinCosFloat(&r, &s, &c);
        EXPECT_EQ(s, float(std::sin(double(r)))) << r;
        EXPECT_EQ(c, float(std::cos(double(r)))) << r;
        const double rd = r;
        double sd, cd;
        sinCosDouble(&rd, &sd, &cd);
        EXPECT_NEAR(sd, std::sin(rd), 1e-15) << r;
        EXPECT_NEAR(cd, std::cos(rd), 1e-15) << r;
    }
}

TEST(WrapTwoPi, SubtractsWholeTurnsTowardZero)
{
    // 2π is rounded to float and then widened, so both precisions subtract the same constant. 7
    // loses one turn, 20 loses three, and negative inputs mirror toward zero.
    const double twoPi = 6.2831855f; // the float, in both precisions
    struct Case
    {
        double x;
        double want;
    };
    const Case cases[] = {
        {0.0, 0.0},
        {1.0, 1.0},
        {-1.0, -1.0},
        {7.0, 7.0 - twoPi},
        {-7.0, -(7.0 - twoPi)},
        {twoPi, 0.0},
        {20.0, 20.0 - 3 * twoPi},
        {-20.0, -(20.0 - 3 * twoPi)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(wrapTwoPiDouble(&c.x), c.want) << c.x;
        const float xf = float(c.x);
        EXPECT_EQ(wrapTwoPiFloat(&xf), float(c.want)) << c.x;
    }
}
