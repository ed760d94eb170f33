// Changes a file the way another program would, through a handle of its own, while a test's
// handle or stream stays open on it.
#pragma once

#include "win32.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` at offset `at` of the existing file `path` and closes the handle; true when
// every step succeeded.
inline bool writeThroughOtherHandle(const std::string& path, std::int32_t at,
                                    const std::vector<std::uint8_t>& bytes)
{
    HANDLE other = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    DWORD count = 0;
    const bool written =
        SetFilePointer(other, at, nullptr, FILE_BEGIN) == static_cast<DWORD>(at) &&
        WriteFile(other, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr) &&
        count == bytes.size();
    return CloseHandle(other) && written;
}
