// The abstract stream: what a stream without a file answers.
#include "streamio.h"

#include "assertlog.h"

StreamIO::~StreamIO()
{
    // Non-virtual on purpose: the derived part is already gone here.
    (void)StreamIO::flush();
}

int StreamIO::getStatus()
{
    return status;
}

int StreamIO::getPosition()
{
    return 0;
}

bool StreamIO::setPosition(int)
{
    return true;
}

int StreamIO::getCapabilities(int query)
{
    // Queries 0 to 4 are known and answered 0 by a stream without a file.
    if (query < STREAM_CAP_KIND || query > STREAM_CAP_RESERVED)
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "StreamIO:getCapabilities: Unknown capability.");
    return 0;
}

bool StreamIO::flush()
{
    return true;
}

bool StreamIO::write(int, const void*)
{
    return true;
}

bool StreamIO::read(int, void*)
{
    return true;
}

void StreamIO::close() {}

StreamIO::ByteRead StreamIO::readByteByCall(std::uint8_t previous)
{
    std::uint8_t byte = previous;
    const bool ok = read(1, &byte);
    return {byte, ok};
}

StreamIO::Int32Read StreamIO::readInt32ByCall()
{
    // Zeroed, so when 2 of 4 bytes arrive the value holds only those low two bytes.
    std::uint8_t bytes[4] = {};
    // Taken before the read, which may change the status: a stream already at STREAM_EOS refuses,
    // and the caller's value is kept.
    const bool refused = getStatus() != STREAM_OK;
    const bool ok = read(4, bytes);
    return {littleEndian32(bytes), ok, refused};
}
