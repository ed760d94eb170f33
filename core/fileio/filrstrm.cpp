// The buffered read stream over a file handle.
#include "filrstrm.h"

#include "assertlog.h"
#include "fileerror.h"
#include "win32.h"

#include <algorithm>
#include <cstring>

FileRStream::FileRStream()
{
    status = STREAM_CLOSED;
    // Points both window pointers at the buffer, so the inline window checks in StreamIO see an
    // empty window rather than null pointers.
    emptyBuffer();
}

FileRStream::FileRStream(HANDLE inHandle)
{
    status = STREAM_CLOSED;
    emptyBuffer();
    attach(inHandle, "FileRStream::FileRStream: Bad file Handle.");
}

FileRStream::FileRStream(const char* name)
{
    status = STREAM_CLOSED;
    emptyBuffer();
    (void)open(name); // the status tells the caller
}

FileRStream::~FileRStream()
{
    FileRStream::close();
}

bool FileRStream::open(const char* name)
{
    // Releases an owned handle first; it would otherwise be overwritten and never closed.
    close();
    handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!isValidHandle(handle))
    {
        handle = INVALID_HANDLE_VALUE;
        status = STREAM_ACCESS_ERROR;
        return false;
    }
    clearStatus();
    ownsHandle = 1;
    return true;
}

void FileRStream::setFile(HANDLE inHandle)
{
    attach(inHandle, "FileRStream::setFile: Bad file Handle.");
}

void FileRStream::attach(HANDLE inHandle, const char* badHandleText)
{
    // Taken first: closing and logging make system calls of their own.
    const DWORD error = GetLastError();
    close();
    ownsHandle = 0;
    if (!isValidHandle(inHandle))
    {
        // Restores the caller's error, so the status reflects the call that produced the bad
        // handle rather than close.
        SetLastError(error);
        (void)setErrorFromSystem();
        AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__, badHandleText);
        return;
    }
    handle = inHandle;
    clearStatus();
}

int FileRStream::getSize()
{
    if (status != STREAM_OK && status != STREAM_EOS)
        return 0;
    // Only the low 32 bits of the size are read, since the high part's pointer is null.
    return static_cast<int>(GetFileSize(handle, nullptr));
}

int FileRStream::getPosition()
{
    // While the window holds bytes, the system file pointer sits at the window's end, so the
    // position is computed from the window: bufStart 4096 with readNext at buffer+10 gives 4106.
    if (bufferValid())
        return bufPos();
    return static_cast<int>(SetFilePointer(handle, 0, nullptr, FILE_CURRENT));
}

bool FileRStream::setPosition(int position)
{
    if (status == STREAM_EOS)
        status = STREAM_OK; // seeking ends the end-of-stream state
    if (status != STREAM_OK)
        return false;
    // A target inside the window only moves readNext, with no system call: for a window over
    // 4096..6143, position 5000 sets readNext to buffer+904.
    if (bufferValid() && bufStart <= position && position <= bufEnd())
    {
        readNext = buffer + (position - bufStart);
        return true;
    }
    if (SetFilePointer(handle, position, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return setErrorFromSystem();
    // After a real seek the window no longer matches the file pointer.
    emptyBuffer();
    return true;
}

int FileRStream::getCapabilities(int query)
{
    switch (query)
    {
    case STREAM_CAP_KIND:
        return 2;
    case STREAM_CAP_WRITE:
        return 0;
    case STREAM_CAP_READ:
    case STREAM_CAP_SEEK:
        return 1;
    case STREAM_CAP_RESERVED:
        return 0;
    default:
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "FileRStream:getCapabilities: Unknown capability.");
        return 0;
    }
}

bool FileRStream::flush()
{
    return true;
}

bool FileRStream::write(int, const void*)
{
    AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                   "FileRStream::write: Cannot write to read only stream.");
    status = STREAM_WRONG_DIRECTION;
    return false;
}

bool FileRStream::readBeyondWindow(int size, void* data)
{
    if (status != STREAM_OK)
        return false;
    if (size < 0 || (size > 0 && !data))
    {
        status = STREAM_IO_ERROR;
        return false;
    }
    if (size == 0)
        return true;
    char* out = static_cast<char*>(data);
    // Small reads on an empty window refill it at the current file pointer; reads of 1024 bytes or
    // more skip the copy and go straight to the caller's memory.
    if (!bufferValid() && size < FILE_R_STREAM_DIRECT_READ && !fillBuffer(getPosition()))
        return false;
    if (bufferValid())
    {
        // Copies what the window has: with 30 bytes left, a read of 100 copies 30 here and reads
        // 70 from the file pointer, which the refill left just behind the window's last byte.
        const int n = std::min(static_cast<int>(readEnd - readNext), size);
        std::memcpy(out, readNext, static_cast<std::size_t>(n));
        readNext += n;
        out += n;
        size -= n;
    }
    if (size > 0)
    {
        // The rest comes from the file pointer, just behind the window: empty the window
        // first, so that the file pointer is the stream's position whatever the read brings.
        emptyBuffer();
        DWORD got = 0;
        const BOOL ok = ReadFile(handle, out, static_cast<DWORD>(size), &got, nullptr);
        lastCount = static_cast<std::int32_t>(got);
        if (!ok)
            return setErrorFromSystem();
        // A short read leaves the bytes that did arrive in the caller's memory; at end of file a
        // refill gets 0 bytes, then this read gets 0 and sets STREAM_EOS.
        if (got < static_cast<DWORD>(size))
        {
            status = STREAM_EOS;
            return false;
        }
    }
    // A window read to its end is reset, keeping bufStart at -1 for every empty window.
    if (!bufferValid())
        emptyBuffer();
    return true;
}

bool FileRStream::fillBuffer(int position)
{
    // Seeks only when the file pointer is elsewhere; callers reach here with the window empty, so
    // getPosition answers the file pointer.
    if (getPosition() != position && !setPosition(position))
        return false;
    DWORD got = 0;
    const BOOL ok = ReadFile(handle, buffer, FILE_R_STREAM_BUFFER_SIZE, &got, nullptr);
    lastCount = static_cast<std::int32_t>(got);
    if (!ok)
    {
        emptyBuffer();
        return setErrorFromSystem();
    }
    // At the end of the file nothing arrives and the window stays empty.
    bufStart = got > 0 ? position : -1;
    readNext = buffer;
    readEnd = buffer + got;
    return true;
}

void FileRStream::close()
{
    // A borrowed handle is left open for its owner.
    const bool closeFailed = ownsHandle && isValidHandle(handle) && !CloseHandle(handle);
    // The handle is given up either way: after a failed close the descriptor is gone too.
    handle = INVALID_HANDLE_VALUE;
    ownsHandle = 0;
    emptyBuffer();
    status = closeFailed ? STREAM_IO_ERROR : STREAM_CLOSED;
}

bool FileRStream::setErrorFromSystem()
{
    status = streamStatusFromSystemError(GetLastError());
    return false;
}
