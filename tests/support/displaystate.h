// The emulated display's program-wide state under test: the system palette that realisation
// fills and the switch that makes a creation fail. A case meets them as a program starts and
// leaves them so for the next case of the same process.
#pragma once

#include "gdi.h"

class DisplayStateScope
{
public:
    DisplayStateScope() { gdiResetDisplayState(); }
    ~DisplayStateScope() { gdiResetDisplayState(); }
    DisplayStateScope(const DisplayStateScope&) = delete;
    DisplayStateScope& operator=(const DisplayStateScope&) = delete;
};
