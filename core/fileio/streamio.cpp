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
