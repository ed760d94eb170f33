// The cycle timer's stack: nesting, the kept depth, and popping an empty stack.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "m_timer.h"

TEST(Timer, PopWithoutPushReturnsTheCounter)
{
    const uint64_t first = timerPop();
    const uint64_t second = timerPop();
    EXPECT_GT(first, 0u);
    EXPECT_GE(second, first);
}

TEST(Timer, NestedMeasurementsContainEachOther)
{
    timerPush();
    timerPush();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const uint64_t inner = timerPop();
    const uint64_t outer = timerPop();
    EXPECT_GT(inner, 0u);
    EXPECT_GE(outer, inner);
    const uint64_t reading = timerPop(); // the stack is empty again: a plain reading
    EXPECT_GT(reading, outer);
}

// Pushes beyond the 19 kept readings pop as 0 instead of reading past the stack; the kept
// ones still measure.
TEST(Timer, MeasurementsBeyondTheKeptDepthPopAsZero)
{
    for (int i = 0; i < 25; ++i)
        timerPush();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(timerPop(), 0u) << "pop " << i;
    uint64_t previous = 0;
    for (int i = 0; i < 19; ++i)
    {
        const uint64_t elapsed = timerPop();
        EXPECT_GE(elapsed, previous) << "pop " << 6 + i;
        previous = elapsed;
    }
    EXPECT_GT(timerPop(), previous); // empty: a plain reading
}
