// The 16.16 fixed-point transform of the 3D shape library: a 3 x 3 matrix with a kind tag
// that lets routines skip work, and a translation added after the matrix. Every sum of
// products is formed in 64 bits and rounded once: (sum + 0x8000) >> 16.
#pragma once

#include <cstdint>

#include "m_fixed.h"
#include "m_point.h"

// What the matrix is known to be. Every routine treats the two general kinds alike.
enum FixedTransformKind : int32_t
{
    FIXED_TRANSFORM_IDENTITY = 0,
    FIXED_TRANSFORM_ROTATE_XY = 1, // m4 to m7 are 0 and m8 is 0x10000
    FIXED_TRANSFORM_GENERAL = 2,   // from angles whose x angle is 0
    FIXED_TRANSFORM_GENERAL_X = 3, // from angles with an x angle
};

// The matrix always holds all nine values, consistent with the kind (the identity kind still
// stores the identity), because some routines use the full matrix whatever the kind.
struct FixedTransform
{
    // m0 x to x, m1 x to y, m2 y to x, m3 y to y, m4 x to z, m5 y to z, m6 z to x, m7 z to y,
    // m8 z to z: (x, y, z) maps to (x m0 + y m2 + z m6, x m1 + y m3 + z m7, x m4 + y m5 + z m8).
    int32_t m[9];
    int32_t kind;
    IntPoint3 translation;

    // Matrix and kind from three binary angles (anglesToMatrix), and the translation.
    void set(const IntPoint3& angles, const IntPoint3& in_translation);
    // Matrix and kind from three binary angles; the translation is not touched.
    void setAngles(const IntPoint3& angles);
    // The angles back from the matrix (matrixToAngles).
    void getAngles(IntPoint3* angles) const;
    // Swaps m1 with m2, m4 with m6 and m5 with m7.
    void transpose();
    // The inverse of a rotation with translation: the transposed matrix, and the translation
    // the transposed matrix applied to the negated translation.
    void inverse();
};

// src through t's matrix only. Returns dst.
IntPoint3* transformVector(const IntPoint3* src, const FixedTransform* t, IntPoint3* dst);

// out = the transform that applies a first, then b. out may be a or b.
void multiplyTransforms(const FixedTransform* a, const FixedTransform* b, FixedTransform* out);

// m and kind of t from the binary angles (x, y, z): the rotation Rz(z) Rx(x) Ry(y), products of
// sines and cosines taken from sum and difference lookups. The translation is not touched.
void anglesToMatrix(const IntPoint3* angles, FixedTransform* t);

// The binary angles back from t's matrix: x from -0x4000 to 0x4000, y and z 0 to 0xFFFF.
void matrixToAngles(const FixedTransform* t, IntPoint3* angles);

// p taken into t's frame (p minus the translation, through the transposed matrix, each
// coordinate rounded), dotted with n in 32-bit arithmetic without a shift.
int32_t inverseTransformDot(const IntPoint3* p, const FixedTransform* t, const IntPoint3* n);

// The arithmetic of the transforms, inline: a mesh takes every vertex through it.
namespace fixedxform
{

// a * b as the bits of a 64-bit sum: the sums below wrap as the processor's 64-bit adds did,
// rather than overflow.
inline std::uint64_t product(int32_t a, int32_t b)
{
    return std::uint64_t(std::int64_t(a) * b);
}

// A 64-bit sum of 16.16 products, rounded once to 16.16: (sum + 0x8000) >> 16, halves up.
inline int32_t roundSum(std::uint64_t sum)
{
    return low32(std::int64_t(sum + FIXED_HALF) >> 16);
}

inline int32_t roundSum(int32_t a0, int32_t b0, int32_t a1, int32_t b1)
{
    return roundSum(product(a0, b0) + product(a1, b1));
}

inline int32_t roundSum(int32_t a0, int32_t b0, int32_t a1, int32_t b1, int32_t a2, int32_t b2)
{
    return roundSum(product(a0, b0) + product(a1, b1) + product(a2, b2));
}

// v through the full matrix m, whatever the kind, each coordinate rounded once.
inline IntPoint3 fullMatrixTimes(const IntPoint3& v, const int32_t* m)
{
    return IntPoint3(roundSum(v.x, m[0], v.y, m[2], v.z, m[6]),
                     roundSum(v.x, m[1], v.y, m[3], v.z, m[7]),
                     roundSum(v.x, m[4], v.y, m[5], v.z, m[8]));
}

// src through the matrix as its kind allows.
inline IntPoint3 matrixTimes(const IntPoint3& src, const FixedTransform& t)
{
    const int32_t* m = t.m;
    switch (t.kind)
    {
    case FIXED_TRANSFORM_IDENTITY:
        return src;
    case FIXED_TRANSFORM_ROTATE_XY:
        return IntPoint3(roundSum(src.x, m[0], src.y, m[2]), roundSum(src.x, m[1], src.y, m[3]),
                         src.z);
    default:
        return fullMatrixTimes(src, m);
    }
}

} // namespace fixedxform

// src through t's matrix, plus t's translation. Returns dst.
inline IntPoint3* transformPoint(const IntPoint3* src, const FixedTransform* t, IntPoint3* dst)
{
    IntPoint3 result = fixedxform::matrixTimes(*src, *t);
    result += t->translation;
    *dst = result;
    return dst;
}
