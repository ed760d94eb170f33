// Global memory blocks over the C heap.
#include "win32.h"

#include <cstdint>
#include <cstdlib>
#include <map>

namespace
{

struct Block
{
    void* memory; // null for a movable block of 0 bytes
    SIZE_T size;
    bool movable;
    unsigned locks; // counted for movable blocks only
};

// Keyed by handle. A movable block's handle is a key of this table, never its address, so a
// freed handle stays invalid even when the heap hands its memory out again.
std::map<std::uintptr_t, Block>& blockTable()
{
    static std::map<std::uintptr_t, Block> table;
    return table;
}

// Odd values, so that no movable handle can equal a fixed block's (aligned) address.
std::uintptr_t nextHandle = 0x10001;

Block* lookup(HGLOBAL block)
{
    auto& table = blockTable();
    auto it = table.find(reinterpret_cast<std::uintptr_t>(block));
    if (it == table.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if ((flags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool movable = (flags & GMEM_MOVEABLE) != 0;
    void* memory = nullptr;
    // A fixed block is its own address, so even one of 0 bytes needs memory of its own.
    if (bytes > 0 || !movable)
    {
        memory = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                         : std::malloc(bytes ? bytes : 1);
        if (!memory)
        {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    std::uintptr_t handle = reinterpret_cast<std::uintptr_t>(memory);
    if (movable)
    {
        handle = nextHandle;
        nextHandle += 2;
    }
    blockTable()[handle] = Block{memory, bytes, movable, 0};
    return reinterpret_cast<HGLOBAL>(handle);
}

LPVOID GlobalLock(HGLOBAL block)
{
    Block* b = lookup(block);
    if (!b)
        return nullptr;
    if (b->movable && b->memory)
        ++b->locks;
    return b->memory;
}

BOOL GlobalUnlock(HGLOBAL block)
{
    Block* b = lookup(block);
    if (!b)
        return FALSE;
    if (b->movable)
    {
        if (b->locks == 0)
        {
            SetLastError(ERROR_NOT_LOCKED);
            return FALSE;
        }
        if (--b->locks > 0)
            return TRUE;
    }
    SetLastError(NO_ERROR);
    return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    auto& table = blockTable();
    auto it = table.find(reinterpret_cast<std::uintptr_t>(block));
    if (it == table.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    std::free(it->second.memory);
    table.erase(it);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL block)
{
    const Block* b = lookup(block);
    return b && b->memory ? b->size : 0;
}

HGLOBAL GlobalHandle(LPCVOID memory)
{
    if (memory)
    {
        for (const auto& [handle, b] : blockTable())
            if (b.memory == memory)
                return reinterpret_cast<HGLOBAL>(handle);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}
