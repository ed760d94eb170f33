// The shape library's class table for tests. The registry holds only a few tables and the cases
// of one test program may share a process, so every fixture registers through this, once.
#ifndef TESTS_SUPPORT_VXCLASSES_H
#define TESTS_SUPPORT_VXCLASSES_H

#include "vx_init.h"

inline void registerVXClassesOnce()
{
    static const bool registered = (VXRegisterClasses(), true);
    (void)registered;
}

#endif
