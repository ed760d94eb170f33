// The last-error code and its mapping from POSIX errno values.
#include "win32.h"

#include <cerrno>
#include <string>

namespace
{
// Each thread keeps its own code, so a call on one thread never overwrites the result another
// thread is about to read; every thread starts at NO_ERROR.
thread_local DWORD lastError = NO_ERROR;
}

// Returns the value of the last SetLastError on this thread; reading it does not clear it, so a
// stale code stays until the next set.
DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD code)
{
    lastError = code;
}

// Maps a POSIX errno to the nearest Win32 code, with several errno values sharing one code, for
// example EDQUOT and ENOSPC both give ERROR_DISK_FULL.
DWORD win32ErrorFromErrno(int error)
{
    switch (error)
    {
    // An errno of 0 maps to success, so passing an unset errno reports no failure.
    case 0:
        return NO_ERROR;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: // a folder is not a file the original could open
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ESPIPE:
        return ERROR_INVALID_FUNCTION;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case EIO:
        return ERROR_IO_DEVICE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    // Every errno not listed, such as EAGAIN, becomes the catch-all device failure rather than an
    // invalid value.
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Gives the fixed message for a known code; the returned string is built per call, so callers own
// it.
std::string win32ErrorText(DWORD code)
{
    switch (code)
    {
    case NO_ERROR:
        return "The operation completed successfully.";
    case ERROR_INVALID_FUNCTION:
        return "Incorrect function.";
    case ERROR_FILE_NOT_FOUND:
        return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND:
        return "The system cannot find the path specified.";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "The system cannot open the file.";
    case ERROR_ACCESS_DENIED:
        return "Access is denied.";
    case ERROR_INVALID_HANDLE:
        return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "Not enough memory resources are available to process this command.";
    case ERROR_WRITE_PROTECT:
        return "The media is write protected.";
    case ERROR_GEN_FAILURE:
        return "A device attached to the system is not functioning.";
    case ERROR_SHARING_VIOLATION:
        return "The process cannot access the file because it is being used by another "
               "process.";
    case ERROR_HANDLE_EOF:
        return "Reached the end of the file.";
    // Both disk-full codes share one text, so the two cases read alike to the user.
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return "There is not enough space on the disk.";
    case ERROR_FILE_EXISTS:
        return "The file exists.";
    case ERROR_INVALID_PARAMETER:
        return "The parameter is incorrect.";
    case ERROR_INVALID_NAME:
        return "The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_FILENAME_EXCED_RANGE:
        return "The filename or extension is too long.";
    case ERROR_FILE_TOO_LARGE:
        return "The file size exceeds the limit allowed and cannot be saved.";
    case ERROR_IO_DEVICE:
        return "The request could not be performed because of an I/O device error.";
    // An unknown code prints in decimal, so code 12345 gives "Error 12345.".
    default:
        return "Error " + std::to_string(code) + ".";
    }
}
