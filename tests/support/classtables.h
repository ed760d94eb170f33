// Class tables under test. The registry holds at most 20 tables for the whole process, and the
// cases of one test program share it, so every case that registers tables puts it back.
#pragma once

#include "classio.h"

// While it lives, tables may be registered; when it ends, every class and external table
// registered since its construction is forgotten.
class ClassRegistryScope
{
public:
    ClassRegistryScope() : fMark(ClassItem::registryMark()) {}
    ~ClassRegistryScope() { ClassItem::restoreRegistry(fMark); }
    ClassRegistryScope(const ClassRegistryScope&) = delete;
    ClassRegistryScope& operator=(const ClassRegistryScope&) = delete;

private:
    ClassItem::RegistryMark fMark;
};

// One class table, registered for the object's lifetime.
class ScopedClassTable
{
public:
    ScopedClassTable(const ClassTypeEntry* table, int count) { ClassItem::loadTable(table, count); }

private:
    ClassRegistryScope fScope;
};
