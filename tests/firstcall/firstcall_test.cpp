// The span routines' first-call protocol: the helper on a participant of the test's own, and
// the floating-point state the edge walkers leave. Walker flags are program-wide and set once,
// so each walker check runs in a process of its own (a re-executed death-test child).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "divide.h"
#include "edgewalk.h"
#include "firstcall.h"
#include "p_raster.h"

namespace
{

#if defined(__x86_64__) || defined(__i386__)

// The state the reset must establish.
constexpr std::uint16_t X87_RESET = 0x037F; // nearest, 64-bit significand, all masked
constexpr std::uint32_t SSE_RESET = 0x1F80; // nearest, all masked
// Something else: toward zero, 53-bit significand, zero-divide unmasked.
constexpr std::uint16_t X87_OTHER = 0x0E7B;
constexpr std::uint32_t SSE_OTHER = 0x7D80;
constexpr std::uint32_t SSE_FLAGS = 0x3F; // sticky exception flags, not control

std::uint16_t x87Control()
{
    std::uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

std::uint32_t sseControl()
{
    std::uint32_t csr;
    asm volatile("stmxcsr %0" : "=m"(csr));
    return csr & ~SSE_FLAGS;
}

void setFloatingPoint(std::uint16_t x87, std::uint32_t sse)
{
    asm volatile("fnclex");
    asm volatile("fldcw %0" : : "m"(x87));
    asm volatile("ldmxcsr %0" : : "m"(sse));
}

bool isReset()
{
    return x87Control() == X87_RESET && sseControl() == SSE_RESET;
}

bool isOther()
{
    return x87Control() == X87_OTHER && sseControl() == SSE_OTHER;
}

// ---- The helper ----

struct Constants
{
    std::int32_t bound = 0x11111111;
    std::int32_t step = 0x22222222;
};

class SpanEntry : public ::testing::Test
{
protected:
    void TearDown() override { gfxResetFloatingPoint(); }
};

TEST_F(SpanEntry, BlockHoldsFillersUntilTheFirstCall)
{
    GFXSpanCode<Constants> code;
    EXPECT_EQ(code.firstCall, 0);
    EXPECT_EQ(code.constants.bound, 0x11111111);
    EXPECT_EQ(code.constants.step, 0x22222222);
}

TEST_F(SpanEntry, EveryCallReplacesTheWholeBlock)
{
    GFXSpanCode<Constants> code;
    int firstCalls = 0;
    const Constants a = gfxSpanEntry<GFXSpanFPU::untouched>(
        code,
        [] {
            return Constants{5, 7};
        },
        [&] { ++firstCalls; });
    EXPECT_EQ(code.firstCall, 1);
    EXPECT_EQ(a.bound, 5);
    EXPECT_EQ(a.step, 7);
    EXPECT_EQ(code.constants.bound, 5);

    const Constants b = gfxSpanEntry<GFXSpanFPU::untouched>(
        code,
        [] {
            return Constants{-1, 0};
        },
        [&] { ++firstCalls; });
    EXPECT_EQ(firstCalls, 1) << "the first-call work runs once";
    EXPECT_EQ(b.bound, -1);
    EXPECT_EQ(b.step, 0);
    EXPECT_EQ(code.constants.step, 0);
    EXPECT_EQ(a.bound, 5) << "the first call's copy is its own";
}

TEST_F(SpanEntry, ResetComesOnTheFirstCallBeforeTheConstants)
{
    GFXSpanCode<Constants> code;
    setFloatingPoint(X87_OTHER, SSE_OTHER);
    bool resetWhenComputed = false;
    (void)gfxSpanEntry<GFXSpanFPU::reset>(code,
                                          [&]
                                          {
                                              resetWhenComputed = isReset();
                                              return Constants{};
                                          });
    EXPECT_TRUE(resetWhenComputed);
    EXPECT_TRUE(isReset());

    // Later calls leave the state to the program.
    setFloatingPoint(X87_OTHER, SSE_OTHER);
    (void)gfxSpanEntry<GFXSpanFPU::reset>(code, [] { return Constants{}; });
    EXPECT_TRUE(isOther());
}

TEST_F(SpanEntry, IntegerParticipantLeavesTheState)
{
    GFXSpanCode<Constants> code;
    setFloatingPoint(X87_OTHER, SSE_OTHER);
    (void)gfxSpanEntry<GFXSpanFPU::untouched>(code, [] { return Constants{}; });
    EXPECT_EQ(code.firstCall, 1);
    EXPECT_TRUE(isOther());
}

TEST_F(SpanEntry, ResetRoundsLongDoubleToNearestInFullPrecision)
{
    setFloatingPoint(X87_OTHER, SSE_OTHER);
    gfxResetFloatingPoint();
    // 1 + 2^-63 survives only with a 64-bit significand; a tenth is rounded up to nearest,
    // where toward zero would cut it short; the same for SSE doubles.
    volatile long double one = 1.0L, tiny = 0x1p-63L, ten = 10.0L;
    EXPECT_NE(one + tiny, one);
    EXPECT_EQ(one / ten, 0.1L);
    volatile double oneD = 1.0, tenD = 10.0;
    EXPECT_EQ(oneD / tenD, 0.1);
}

// ---- The walkers' first calls, each in a fresh process ----

std::vector<GFXEdgeWalker> walkersWhere(bool textured)
{
    std::vector<GFXEdgeWalker> walkers;
    for (const GFXEdgeWalkerTable* table : {&edgeWalkerTable, &linearEdgeWalkerTable})
        for (int index = 0; index < GFX_EDGE_WALKERS; ++index)
            if ((*table)[index] && bool(index & 2) == textured)
                walkers.push_back((*table)[index]);
    return walkers;
}

// One scanline of a few pixels through the walker.
void walkOnce(GFXEdgeWalker walker)
{
    GFXRaster rasters[2] = {};
    gfxEdgeState = GFXEdgeState{};
    gfxEdgeState.leftX = 0x18000;
    gfxEdgeState.rightX = 0x60000;
    gfxEdgeState.rightU = 65536.0f;
    gfxEdgeState.rightShade = 0x40000;
    gfxEdgeState.destY = 1;
    walker(rasters);
}

class WalkerFirstCall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        initDivideTables();
    }
};

TEST_F(WalkerFirstCall, TexturedWalkerResetsTheFloatingPointUnit)
{
    const std::vector<GFXEdgeWalker> walkers = walkersWhere(true);
    ASSERT_EQ(walkers.size(), 24u);
    for (std::size_t i = 0; i < walkers.size(); ++i)
        EXPECT_EXIT(
            {
                setFloatingPoint(X87_OTHER, SSE_OTHER);
                walkOnce(walkers[i]);
                std::exit(isReset() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << "textured walker " << i;
}

TEST_F(WalkerFirstCall, IntegerWalkersLeaveTheFloatingPointUnit)
{
    EXPECT_EXIT(
        {
            setFloatingPoint(X87_OTHER, SSE_OTHER);
            for (GFXEdgeWalker walker : walkersWhere(false))
                walkOnce(walker);
            std::exit(isOther() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WalkerFirstCall, EachWalkerResetsOnItsOwnFirstCallOnly)
{
    EXPECT_EXIT(
        {
            walkOnce(edgeWalkerTable[2]);
            setFloatingPoint(X87_OTHER, SSE_OTHER);
            walkOnce(edgeWalkerTable[2]); // its flag is set: no reset
            const bool kept = isOther();
            walkOnce(edgeWalkerTable[3]); // a walker of its own: its first call
            const bool resetByOther = isReset();
            setFloatingPoint(X87_OTHER, SSE_OTHER);
            walkOnce(linearEdgeWalkerTable[2]); // the linear twin has its own flag too
            std::exit(kept && resetByOther && isReset() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

#endif

} // namespace
