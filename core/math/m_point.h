// The small geometry types every library passes around: integer and float points, integer
// rectangles with inclusive corners and integer boxes. Plain structures, copied by value;
// the default constructors leave the fields uninitialised. Integer arithmetic wraps at 32 bits.
#pragma once

#include <cstdint>

#include "m_int32.h"

class StreamIO;

struct IntPoint2
{
    int32_t x;
    int32_t y;

    IntPoint2() = default;
    IntPoint2(int32_t in_x, int32_t in_y) : x(in_x), y(in_y) {}

    void set(int32_t in_x, int32_t in_y)
    {
        x = in_x;
        y = in_y;
    }

    IntPoint2& operator+=(const IntPoint2& p)
    {
        x = wrapAdd32(x, p.x);
        y = wrapAdd32(y, p.y);
        return *this;
    }
    IntPoint2& operator-=(const IntPoint2& p)
    {
        x = wrapSub32(x, p.x);
        y = wrapSub32(y, p.y);
        return *this;
    }
    // x then y as int32 through the stream; false on a stream failure.
    [[nodiscard]] bool read(StreamIO& stream);
    [[nodiscard]] bool write(StreamIO& stream) const;

    // Subtracts v from both coordinates.
    IntPoint2& operator-=(int32_t v)
    {
        x = wrapSub32(x, v);
        y = wrapSub32(y, v);
        return *this;
    }
};

// u, v texture coordinates.
struct FloatPoint2
{
    float x;
    float y;

    FloatPoint2() = default;
    FloatPoint2(float in_x, float in_y) : x(in_x), y(in_y) {}
    // From a point holding 16.16 values.
    explicit FloatPoint2(const IntPoint2& p)
        : x(static_cast<float>(p.x) / 65536.0f), y(static_cast<float>(p.y) / 65536.0f)
    {
    }

    FloatPoint2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
};

// L + (M * 11) / 32 + S / 4 with L, M, S the largest, middle and smallest of |x|, |y|, |z|;
// formed in 64 bits and saturated to INT32_MAX.
int32_t estimateLength(int32_t x, int32_t y, int32_t z);

// Fixed-point coordinates, or three binary angles (x, y, z) where it holds a rotation.
// The first two coordinates are laid out as an IntPoint2.
struct IntPoint3 : IntPoint2
{
    int32_t z;

    IntPoint3() = default;
    IntPoint3(int32_t in_x, int32_t in_y, int32_t in_z) : IntPoint2(in_x, in_y), z(in_z) {}

    void set(int32_t in_x, int32_t in_y, int32_t in_z)
    {
        x = in_x;
        y = in_y;
        z = in_z;
    }

    IntPoint3& operator+=(const IntPoint3& p)
    {
        IntPoint2::operator+=(p);
        z = wrapAdd32(z, p.z);
        return *this;
    }
    IntPoint3& operator-=(const IntPoint3& p)
    {
        IntPoint2::operator-=(p);
        z = wrapSub32(z, p.z);
        return *this;
    }
    // Arithmetic shift right of each coordinate by n (0 to 31).
    IntPoint3& operator>>=(int n)
    {
        x >>= n;
        y >>= n;
        z >>= n;
        return *this;
    }
    void negate()
    {
        x = wrapNeg32(x);
        y = wrapNeg32(y);
        z = wrapNeg32(z);
    }

    // Component-wise minimum and maximum with p.
    void setMin(const IntPoint3& p)
    {
        if (p.x < x)
            x = p.x;
        if (p.y < y)
            y = p.y;
        if (p.z < z)
            z = p.z;
    }
    void setMax(const IntPoint3& p)
    {
        if (p.x > x)
            x = p.x;
        if (p.y > y)
            y = p.y;
        if (p.z > z)
            z = p.z;
    }

    int32_t lengthEstimate() const { return estimateLength(x, y, z); }
};

// a.x * b.x + a.y * b.y + a.z * b.z in 32-bit arithmetic, without a shift.
inline int32_t dot(const IntPoint3& a, const IntPoint3& b)
{
    return wrapAdd32(wrapAdd32(wrapMul32(a.x, b.x), wrapMul32(a.y, b.y)), wrapMul32(a.z, b.z));
}

// A rectangle whose corners are both inclusive: width = bottomRight.x - topLeft.x + 1.
struct IntRect
{
    IntPoint2 topLeft;
    IntPoint2 bottomRight;

    IntRect() = default;
    IntRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) : topLeft(x0, y0), bottomRight(x1, y1)
    {
    }
    IntRect(const IntPoint2& in_topLeft, const IntPoint2& in_bottomRight)
        : topLeft(in_topLeft), bottomRight(in_bottomRight)
    {
    }

    void set(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        topLeft.set(x0, y0);
        bottomRight.set(x1, y1);
    }

    // Both move the whole rectangle.
    IntRect& operator+=(const IntPoint2& p)
    {
        topLeft += p;
        bottomRight += p;
        return *this;
    }
    IntRect& operator-=(const IntPoint2& p)
    {
        topLeft -= p;
        bottomRight -= p;
        return *this;
    }
};

// An axis-aligned box, grown point by point with min.setMin (p) and max.setMax (p).
struct IntBox3
{
    IntPoint3 min;
    IntPoint3 max;

    // The box's extent on an axis: max - min.
    int32_t lenY() const { return wrapSub32(max.y, min.y); }
    int32_t lenZ() const { return wrapSub32(max.z, min.z); }
};
