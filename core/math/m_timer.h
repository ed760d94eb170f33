// The cycle timer: nested measurements of the processor's time-stamp counter. timerPush
// starts a measurement, timerPop ends the innermost one. Not reentrant (one static stack).
#pragma once

#include <cstdint>

// Starts a measurement. Only the 19 outermost of nested measurements are kept.
void timerPush();

// Ends the innermost measurement and returns the counts elapsed since its timerPush. Without
// an open measurement it returns the counter's current reading; for a measurement beyond the
// 19 kept it returns 0.
uint64_t timerPop();
