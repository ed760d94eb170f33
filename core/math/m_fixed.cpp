// 16.16 fixed-point division.
#include "m_fixed.h"

namespace
{

// Saturation for a quotient that cannot be represented: by the sign of the true result.
int32_t saturatedQuotient(int32_t a, int32_t b)
{
    if (a == 0)
        return 0;
    const bool negative = (a < 0) != (b < 0);
    return negative ? INT32_MIN : INT32_MAX;
}

// An unsigned magnitude as a signed result of the given sign, saturated to int32.
int32_t signedSaturated(uint64_t magnitude, bool negative)
{
    if (negative)
        return magnitude > 0x80000000u ? INT32_MIN : low32(-int64_t(magnitude));
    return magnitude > 0x7FFFFFFFu ? INT32_MAX : int32_t(magnitude);
}

} // namespace

int32_t fixedDivide(int32_t a, int32_t b)
{
    if (b == 0)
        return saturatedQuotient(a, b);
    const int64_t q = (int64_t(a) * FIXED_ONE) / b; // truncates toward zero
    if (q > INT32_MAX || q < INT32_MIN)
        return q < 0 ? INT32_MIN : INT32_MAX;
    return int32_t(q);
}

int32_t fixedDivideRound(int32_t a, int32_t b)
{
    if (b == 0)
        return saturatedQuotient(a, b);
    const uint64_t dividend = uint64_t(abs32(a)) << 16;
    const uint64_t divisor = abs32(b);
    uint64_t q = dividend / divisor;
    if (dividend % divisor >= (divisor + 1) / 2) // ceil(|b| / 2): halves round away from zero
        ++q;
    return signedSaturated(q, (a < 0) != (b < 0));
}
