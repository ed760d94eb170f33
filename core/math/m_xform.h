// The 16.16 fixed-point transform of the 3D shape library: a 3 x 3 matrix with a kind tag
// that lets routines skip work, and a translation added after the matrix. Every sum of
// products is formed in 64 bits and rounded once: (sum + 0x8000) >> 16.
#pragma once

#include <cstdint>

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

// src through t's matrix, plus t's translation. Returns dst.
IntPoint3* transformPoint(const IntPoint3* src, const FixedTransform* t, IntPoint3* dst);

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
