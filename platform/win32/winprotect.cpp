// Page protection over mprotect, whole pages at a time. The previous protection comes from
// the process's own map, which also shows whether every page of a range is mapped before any
// of them changes.
#include "win32.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{

struct Region
{
    std::uintptr_t start, end;
    DWORD protection;
};

// The Win32 protection and its POSIX flags; a private writable mapping reads as read-write.
struct Protection
{
    DWORD win32;
    int posix;
};

constexpr Protection sfaProtections[] = {
    {PAGE_NOACCESS, PROT_NONE},
    {PAGE_READONLY, PROT_READ},
    {PAGE_READWRITE, PROT_READ | PROT_WRITE},
    {PAGE_WRITECOPY, PROT_READ | PROT_WRITE},
    {PAGE_EXECUTE, PROT_EXEC},
    {PAGE_EXECUTE_READ, PROT_EXEC | PROT_READ},
    {PAGE_EXECUTE_READWRITE, PROT_EXEC | PROT_READ | PROT_WRITE},
    {PAGE_EXECUTE_WRITECOPY, PROT_EXEC | PROT_READ | PROT_WRITE},
};

bool posixOf(DWORD win32, int* posix)
{
    for (const Protection& p : sfaProtections)
        if (p.win32 == win32)
        {
            *posix = p.posix;
            return true;
        }
    return false;
}

DWORD win32Of(const char perms[4])
{
    const bool r = perms[0] == 'r', w = perms[1] == 'w', x = perms[2] == 'x';
    if (x)
        return w ? PAGE_EXECUTE_READWRITE : (r ? PAGE_EXECUTE_READ : PAGE_EXECUTE);
    if (w)
        return PAGE_READWRITE;
    return r ? PAGE_READONLY : PAGE_NOACCESS;
}

std::vector<Region> mappedRegions()
{
    std::vector<Region> regions;
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return regions;
    char line[512];
    while (std::fgets(line, sizeof line, maps))
    {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s", &start, &end, perms) == 3)
            regions.push_back({start, end, win32Of(perms)});
        // A line longer than the buffer: skip its rest.
        while (!std::strchr(line, '\n') && std::fgets(line, sizeof line, maps))
        {
        }
    }
    std::fclose(maps);
    return regions;
}

// The protection of the page at from when every page of from .. to is mapped.
bool rangeMapped(std::uintptr_t from, std::uintptr_t to, DWORD* first)
{
    const std::vector<Region> regions = mappedRegions(); // in address order
    std::uintptr_t covered = from;
    bool found = false;
    for (const Region& region : regions)
    {
        if (region.end <= covered || region.start > covered)
            continue;
        if (!found)
            *first = region.protection;
        found = true;
        covered = region.end;
        if (covered >= to)
            return true;
    }
    return false;
}

} // namespace

BOOL VirtualProtect(LPVOID address, std::size_t size, DWORD newProtect, DWORD* oldProtect)
{
    int posix = 0;
    if (size == 0 || !oldProtect || !posixOf(newProtect, &posix))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    if (size > UINTPTR_MAX - at - page)
    {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    const std::uintptr_t from = at & ~(page - 1);
    const std::uintptr_t to = (at + size + page - 1) & ~(page - 1);
    DWORD previous = 0;
    if (!rangeMapped(from, to, &previous))
    {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    if (mprotect(reinterpret_cast<void*>(from), to - from, posix) != 0)
    {
        SetLastError(win32ErrorFromErrno(errno));
        return FALSE;
    }
    *oldProtect = previous;
    return TRUE;
}

std::int32_t makeCodeWritable(void* start, std::int32_t size)
{
    if (size < 1)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD discarded = 0;
    return VirtualProtect(start, static_cast<std::size_t>(size), PAGE_EXECUTE_READWRITE,
                          &discarded);
}
