// The build itself: the toolchain honours the numeric rules the engine relies on.
#include <gtest/gtest.h>
#include <cfloat>

TEST(Build, LongDoubleIsExtendedPrecision)
{
    EXPECT_EQ(LDBL_MANT_DIG, 64);
}
