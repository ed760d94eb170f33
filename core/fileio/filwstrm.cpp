// The unbuffered write stream over a file handle.
#include "filwstrm.h"

#include "assertlog.h"
#include "fileerror.h"
#include "win32.h"

FileWStream::FileWStream()
{
    status = STREAM_CLOSED;
}

FileWStream::FileWStream(HANDLE inHandle)
{
    status = STREAM_CLOSED;
    attach(inHandle);
}

FileWStream::FileWStream(const char* name)
{
    status = STREAM_CLOSED;
    (void)open(name); // the status tells the caller
}

FileWStream::~FileWStream()
{
    // Destruction closes without flushing; StreamIO's destructor then calls only the base flush.
    FileWStream::close();
}

bool FileWStream::open(const char* name)
{
    close();
    // Share mode 0: no other handle can open the file while this one is open.
    handle =
        CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!isValidHandle(handle))
    {
        handle = INVALID_HANDLE_VALUE;
        // Unlike the read stream, the status comes from the system error: a missing directory,
        // ERROR_PATH_NOT_FOUND, is not in the access list and gives STREAM_IO_ERROR.
        return setErrorFromSystem();
    }
    clearStatus();
    ownsHandle = 1;
    return true;
}

void FileWStream::setFile(HANDLE inHandle)
{
    attach(inHandle);
}

void FileWStream::attach(HANDLE inHandle)
{
    // Taken first: closing and logging make system calls of their own.
    const DWORD error = GetLastError();
    close();
    ownsHandle = 0;
    if (!isValidHandle(inHandle))
    {
        // Restores the caller's error so close's own calls do not decide the status.
        SetLastError(error);
        (void)setErrorFromSystem();
        // The handle constructor reports with the same text as setFile.
        AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                       "FileWStream::setFile: Bad file Handle.");
        return;
    }
    handle = inHandle;
    clearStatus();
}

int FileWStream::getSize()
{
    if (status != STREAM_OK && status != STREAM_EOS)
        return 0;
    return static_cast<int>(GetFileSize(handle, nullptr));
}

int FileWStream::getPosition()
{
    // Nothing is buffered, so the system file pointer is the stream position.
    return static_cast<int>(SetFilePointer(handle, 0, nullptr, FILE_CURRENT));
}

bool FileWStream::setPosition(int position)
{
    // Seeking ends the end-of-stream state, as in the read stream; any other failed status refuses
    // the seek.
    if (status == STREAM_EOS)
        status = STREAM_OK;
    if (status != STREAM_OK)
        return false;
    if (SetFilePointer(handle, position, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return setErrorFromSystem();
    return true;
}

int FileWStream::getCapabilities(int query)
{
    switch (query)
    {
    case STREAM_CAP_KIND:
        return 3;
    case STREAM_CAP_WRITE:
        return 1;
    case STREAM_CAP_READ:
        return 0;
    case STREAM_CAP_SEEK:
        return 1;
    case STREAM_CAP_RESERVED:
        return 0;
    default:
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "FileWStream:getCapabilities: Unknown capability.");
        return 0;
    }
}

bool FileWStream::flush()
{
    // Ignores the status and does not change it when the system call fails.
    return FlushFileBuffers(handle) != FALSE;
}

bool FileWStream::write(int size, const void* data)
{
    // A write refused by the status moves nothing and leaves lastCount as it was.
    if (status != STREAM_OK)
        return false;
    if (size < 0 || (size > 0 && !data))
    {
        status = STREAM_IO_ERROR;
        return false;
    }
    if (size == 0)
        return true;
    DWORD written = 0;
    const BOOL ok = WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr);
    lastCount = static_cast<std::int32_t>(written);
    // A failed system write maps its error; lastCount still records what was written.
    if (!ok)
        return setErrorFromSystem();
    if (written != static_cast<DWORD>(size))
    {
        status = STREAM_IO_ERROR; // a short count is never success
        return false;
    }
    return true;
}

bool FileWStream::read(int, void*)
{
    AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                   "FileWStream::read: Cannot read from write only stream.");
    // The status is set so that later calls in the same sequence also fail.
    status = STREAM_WRONG_DIRECTION;
    return false;
}

void FileWStream::close()
{
    // A borrowed handle is never closed here; the caller that opened it keeps it.
    const bool closeFailed = ownsHandle && isValidHandle(handle) && !CloseHandle(handle);
    // The handle is given up either way: after a failed close the descriptor is gone too.
    handle = INVALID_HANDLE_VALUE;
    ownsHandle = 0;
    status = closeFailed ? STREAM_IO_ERROR : STREAM_CLOSED;
}

bool FileWStream::setErrorFromSystem()
{
    status = streamStatusFromSystemError(GetLastError());
    return false;
}
