// The mapping of system errors to stream statuses.
#include "fileerror.h"

#include "streamio.h"
#include "win32.h"

int streamStatusFromSystemError(DWORD error)
{
    switch (error)
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_ACCESS:
    case ERROR_SHARING_VIOLATION:
    case ERROR_HANDLE_DISK_FULL:
        // Reaching, opening or sharing the file and a full disk count as access errors; every
        // other code, zero included, falls to STREAM_IO_ERROR.
        return STREAM_ACCESS_ERROR;
    default:
        return STREAM_IO_ERROR;
    }
}
