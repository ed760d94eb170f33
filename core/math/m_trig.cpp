// Table-driven fixed-point trigonometry and the floating-point helpers.
#include "m_trig.h"

#include <cmath>

#include "m_int32.h"

namespace
{

constexpr float TWO_PI_FLOAT = 6.2831855f;

// x >> 4 rounded, halves upward: adds bit 3, the first bit shifted out.
constexpr int32_t shiftRound4(int32_t x)
{
    return (x >> 4) + ((x >> 3) & 1);
}

// The angle in 1/16384 turns of a vector in the first octant, minor / major with major > 0.
int32_t octantAngle(uint32_t minor, uint32_t major)
{
    const uint64_t q = (uint64_t(minor) * 512 + major / 2) / major; // 0 to 512
    if (q == 0)
        return 0;
    return int32_t(4 * q + fixedArcTanCorrectionTable[q]);
}

} // namespace

int32_t fixedCos(int32_t angle)
{
    const int32_t a = int16_t(uint16_t(uint32_t(angle) & 0xFFFF)); // -32768 to 32767
    const int32_t step = shiftRound4(a);                           // 1/4096 turns, -2048 to 2048
    const int32_t magnitude = step < 0 ? -step : step;
    const int32_t value =
        magnitude < 1024 ? fixedCosTable[magnitude] : -int32_t(fixedCosTable[2048 - magnitude]);
    return value * 4; // 16384 becomes 0x10000
}

int32_t fixedSin(int32_t angle)
{
    return fixedCos(wrapSub32(angle, 0x4000));
}

int32_t fixedArcSin(int32_t s)
{
    uint32_t magnitude = abs32(s);
    if (magnitude > 0x10000) // the tables end at 1.0
        magnitude = 0x10000;
    const uint32_t a = (magnitude >> 4) + ((magnitude >> 3) & 1); // 1/4096 units, 0 to 4096
    int32_t angle;
    if (a <= 3583)
        angle = fixedArcSinCoarseTable[(a >> 3) + ((a >> 2) & 1)];
    else
        angle = fixedArcSinFineTable[a - 3584];
    return s < 0 ? -angle : angle;
}

int32_t fixedArcTan2(int32_t x, int32_t y)
{
    const uint32_t ax = abs32(x);
    const uint32_t ay = abs32(y);
    int32_t t; // 1/16384 turns
    if (ay == 0)
        t = 0;
    else if (ay <= ax)
        t = octantAngle(ay, ax);
    else
        t = 4096 - octantAngle(ax, ay);
    if (x < 0)
        t = 8192 - t;
    if (y < 0)
        t = 16384 - t;
    return (t * 4) & 0xFFFF;
}

void sinCosFloat(const float* radians, float* sin, float* cos)
{
    const long double r = *radians;
    *sin = float(std::sin(r));
    *cos = float(std::cos(r));
}

void sinCosDouble(const double* radians, double* sin, double* cos)
{
    const long double r = *radians;
    *sin = double(std::sin(r));
    *cos = double(std::cos(r));
}

// fmod is exact, as the processor's partial remainder is: one rounding, at the return.
float wrapTwoPiFloat(const float* x)
{
    return std::fmod(*x, TWO_PI_FLOAT);
}

double wrapTwoPiDouble(const double* x)
{
    return std::fmod(*x, double(TWO_PI_FLOAT));
}
