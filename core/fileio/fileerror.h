// The stream status that a system error gives, shared by the file streams.
#pragma once

#include "wintypes.h"

// STREAM_ACCESS_ERROR for file not found, too many open files, invalid handle, invalid
// access, sharing violation and disk full (39); STREAM_IO_ERROR for every other error.
int streamStatusFromSystemError(DWORD error);
