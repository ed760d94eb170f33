// Test fixture: a byte stream over memory.
#include "memstream.h"

#include <algorithm>
#include <cstring>

// A seek clears STREAM_EOS, so a test can read past the end, seek back and read again. A
// STREAM_IO_ERROR stays and blocks every later seek. A negative position sets STREAM_IO_ERROR and
// leaves fPosition as it was.
bool MemoryStream::setPosition(int position)
{
    if (status == STREAM_EOS)
        status = STREAM_OK;
    if (status != STREAM_OK)
        return false;
    if (position < 0)
    {
        status = STREAM_IO_ERROR;
        return false;
    }
    fPosition = position;
    return true;
}

int MemoryStream::getCapabilities(int query)
{
    switch (query)
    {
    case STREAM_CAP_WRITE:
        // A borrowed view is read-only, so it reports no write capability.
        return fBorrowed != nullptr ? 0 : 1;
    case STREAM_CAP_READ:
        return 1;
    case STREAM_CAP_SEEK:
        return fSeekable ? 1 : 0;
    default:
        return 0;
    }
}

bool MemoryStream::write(int size, const void* data)
{
    if (status != STREAM_OK)
        return false;
    if (fBorrowed != nullptr)
    {
        status = STREAM_IO_ERROR;
        return false;
    }
    if (size < 0)
    {
        status = STREAM_IO_ERROR;
        return false;
    }
    int count = size;
    // The budget clips the copy. With budget 3 and size 5, three bytes land, the position moves by
    // 3, the budget drops to 0, and the status becomes STREAM_IO_ERROR.
    if (fWriteBudget >= 0)
        count = std::min(count, fWriteBudget);
    const auto end = static_cast<std::size_t>(fPosition) + static_cast<std::size_t>(count);
    // A write after a seek past the end grows the buffer, and the value-initialised gap bytes
    // become zeros.
    if (fBytes.size() < end)
        fBytes.resize(end);
    if (count > 0)
        std::memcpy(fBytes.data() + fPosition, data, static_cast<std::size_t>(count));
    fPosition += count;
    lastCount = count;
    if (fWriteBudget >= 0)
        fWriteBudget -= count;
    if (count < size)
    {
        status = STREAM_IO_ERROR;
        return false;
    }
    return true;
}

bool MemoryStream::read(int size, void* data)
{
    // The call is counted before the status check, so calls that fail are counted too.
    ++fnReads;
    if (status != STREAM_OK)
        return false;
    if (size < 0)
    {
        status = STREAM_IO_ERROR;
        return false;
    }
    const std::uint8_t* from = fBorrowed != nullptr ? fBorrowed : fBytes.data();
    const std::size_t length = fBorrowed != nullptr ? fBorrowedLength : fBytes.size();
    // A seek may leave the position past the end, so the count is clamped at 0. With length 10,
    // position 8 and size 4, two bytes are copied, the position becomes 10 and the status becomes
    // STREAM_EOS.
    const int available = std::max(0, static_cast<int>(length) - fPosition);
    const int count = std::min(size, available);
    if (count > 0)
        std::memcpy(data, from + fPosition, static_cast<std::size_t>(count));
    fPosition += count;
    lastCount = count;
    if (count < size)
    {
        status = STREAM_EOS;
        return false;
    }
    return true;
}
