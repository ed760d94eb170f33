// What the file streams share: the stream status that a system error gives, and what counts
// as an attached handle.
#pragma once

#include "wintypes.h"

// STREAM_ACCESS_ERROR for file not found, too many open files, invalid handle, invalid
// access, sharing violation and disk full (39); STREAM_IO_ERROR for every other error.
int streamStatusFromSystemError(DWORD error);

// A handle a stream can attach: neither the invalid-handle value nor null.
inline bool isValidHandle(HANDLE handle)
{
    return handle != INVALID_HANDLE_VALUE && handle != nullptr;
}
