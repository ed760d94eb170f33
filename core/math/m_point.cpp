// Geometry helpers that are more than one line.
#include "m_point.h"

#include <algorithm>

#include "streamio.h"

bool IntPoint2::read(StreamIO& stream)
{
    return stream.readInt32(&x) && stream.readInt32(&y);
}

bool IntPoint2::write(StreamIO& stream) const
{
    return stream.writeInt32(x) && stream.writeInt32(y);
}

int32_t estimateLength(int32_t x, int32_t y, int32_t z)
{
    // 64-bit intermediates: |INT32_MIN| and the sum of the three terms exceed int32.
    int64_t a = abs32(x), b = abs32(y), c = abs32(z);
    if (a < b)
        std::swap(a, b);
    if (b < c)
        std::swap(b, c);
    if (a < b)
        std::swap(a, b);
    const int64_t length = a + (b * 11) / 32 + c / 4;
    return length > INT32_MAX ? INT32_MAX : int32_t(length);
}
