// The shape library's class table for tests. The registry holds only a few tables and the cases
// of one test program share a process, so every fixture registers through this: the table is
// registered when the registry does not hold it, which also covers a registry put back by a
// ClassRegistryScope that was open when the table was first registered.
#ifndef TESTS_SUPPORT_VXCLASSES_H
#define TESTS_SUPPORT_VXCLASSES_H

#include "vx_init.h"

inline void registerVXClassesOnce()
{
    const ClassTypeEntry* first = ClassItem::findClassType(VX_CLASS_PART_LIST);
    if (first == nullptr || first->loader != loadVXPartList)
        VXRegisterClasses();
}

#endif
