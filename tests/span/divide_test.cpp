// The reciprocal tables: their entries, the truncated table division that the rasterizers'
// edge steps rely on, and the refusal of denominators the tables have no entry for.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "assertlog.h"
#include "boxrecorder.h"
#include "divide.h"
#include "tempdir.h"
#include "win32.h"

namespace
{

class DivideTables : public ::testing::Test
{
public:
    DivideTables() { AssertLog::setThrowOnFatal(false); }
    ~DivideTables() override { AssertLog::setThrowOnFatal(fWasThrowing); }

    bool fWasThrowing = AssertLog::throwsOnFatal();
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    BoxRecorder boxes{IDRETRY};
};

// The tables are program-wide and any case may have built them already, so the first request
// runs in a process of its own: the "threadsafe" style starts the program afresh for it. The
// child names every check that fails on its standard error.
TEST_F(DivideTables, AreBuiltOnceOnRequest)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = true;
            const auto check = [&ok](bool holds, const char* what)
            {
                if (!holds)
                    std::fprintf(stderr, "failed: %s\n", what);
                ok = ok && holds;
            };
            check(!divideTablesBuilt(), "not built at start");
            initDivideTables();
            check(divideTablesBuilt(), "built on request");
            check(reciprocalTable[0] == 0.0f, "R[0]");
            check(reciprocalTable16[0] == 65536, "R16[0]");
            check(reciprocalTable[1] == 1.0f, "R[1]");
            check(reciprocalTable[10] == 0.1f, "R[10]");
            check(reciprocalTable[1199] == 1.0f / 1199.0f, "R[1199]");
            check(reciprocalTable16[1] == 65536, "R16[1]");
            check(reciprocalTable16[3] == 21845, "R16[3]");
            check(reciprocalTable16[1199] == 54, "R16[1199]");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(DivideTables, TableDivisionTruncatesTheFloatReciprocalsProduct)
{
    initDivideTables();
    struct Case
    {
        std::int32_t num;
        std::int32_t den;
        std::int32_t quotient;
    };
    const Case cases[] = {
        {65536, 2, 32768},
        {-65536, 3, -21845},   // toward zero
        {25 << 16, 25, 65535}, // 0.04f lies below 1/25: the float reciprocal, not 65536
        {-(25 << 16), 25, -65535},
        {10 << 16, 10, 65536}, // 0.1f lies above 1/10
        {0, 7, 0},
        {INT32_MIN, 1, INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(itableDivide(c.num, c.den), c.quotient) << c.num << " / " << c.den;
    EXPECT_EQ(ftableDivide(4, 3.0f), 0.75f);
    EXPECT_EQ(ftableDivide(10, 65536.0f), 65536.0f * 0.1f);
    EXPECT_TRUE(boxes.boxes.empty());
}

// Every denominator against the extended-precision product truncated, for numerators of
// every magnitude and sign (edge steps, shade and depth differences, the extremes).
TEST_F(DivideTables, TableDivisionIsTheTruncatedExtendedProductForEveryDenominator)
{
    initDivideTables();
    std::mt19937 rng(1215);
    std::vector<std::int32_t> nums = {
        0, 1, -1, 65535, -65535, 1 << 16, -(1 << 16), 1 << 30, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    for (int i = 0; i < 24; ++i)
    {
        const auto v = static_cast<std::int32_t>(rng());
        nums.push_back(v);
        nums.push_back(v >> (i + 1));
    }
    for (std::int32_t den = 1; den < GFX_DIVIDE_ENTRIES; ++den)
        for (const std::int32_t num : nums)
        {
            const long double exact =
                static_cast<long double>(num) * static_cast<long double>(reciprocalTable[den]);
            ASSERT_EQ(itableDivide(num, den), static_cast<std::int32_t>(exact))
                << num << " / " << den;
        }
}

// The edges' x steps divide whole-pixel differences in 16.16, whose low 16 bits are zero:
// every such numerator, over every denominator, as the general division gives it.
TEST_F(DivideTables, WholePixelDivisionIsTheGeneralDivisionForEveryWholeNumerator)
{
    initDivideTables();
    for (std::int32_t den = 1; den < GFX_DIVIDE_ENTRIES; ++den)
        for (std::int32_t pixels = -32768; pixels < 32768; pixels += (den & 7) + 1)
        {
            const auto num = static_cast<std::int32_t>(static_cast<std::uint32_t>(pixels) << 16);
            ASSERT_EQ(itableDivideWhole(num, den), itableDivide(num, den)) << num << " / " << den;
        }
}

TEST_F(DivideTables, DenominatorOutsideTheTablesIsFatalAndGivesZero)
{
    initDivideTables();
    std::vector<std::string> expected;
    for (const std::int32_t den : {0, 1200, -1, INT32_MIN})
    {
        const std::string number = std::to_string(den);
        EXPECT_EQ(itableDivide(65536, den), 0);
        EXPECT_EQ(itableDivideWhole(65536, den), 0);
        EXPECT_EQ(ftableDivide(den, 1.0f), 0.0f);
        expected.push_back("itableDivide: denominator not in range - " + number);
        expected.push_back("itableDivide: denominator not in range - " + number);
        expected.push_back("ftableDivide: denominator not in range - " + number);
    }
    // Each is a fatal box; Retry lets the caller go on.
    EXPECT_EQ(boxes.texts(), expected);
}

} // namespace
