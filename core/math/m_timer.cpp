// The cycle timer on the time-stamp counter; elsewhere a monotonic clock in nanoseconds.
#include "m_timer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

namespace
{

constexpr int TIMER_DEPTH_LIMIT = 20; // a push reaching this depth keeps no reading

uint64_t sfaTimerStack[TIMER_DEPTH_LIMIT - 1];
int sfTimerDepth = 0;

uint64_t readCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
#endif
}

} // namespace

void timerPush()
{
    const int slot = sfTimerDepth++;
    if (sfTimerDepth < TIMER_DEPTH_LIMIT)
        sfaTimerStack[slot] = readCounter();
}

uint64_t timerPop()
{
    const uint64_t now = readCounter();
    if (sfTimerDepth == 0)
        return now;
    --sfTimerDepth;
    if (sfTimerDepth >= TIMER_DEPTH_LIMIT - 1) // its push kept no reading
        return 0;
    return now - sfaTimerStack[sfTimerDepth];
}
