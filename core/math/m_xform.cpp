// Fixed-point transforms: applying, composing, and converting to and from angles.
#include "m_xform.h"

#include <utility>

#include "m_fixed.h"
#include "m_trig.h"

using fixedxform::fullMatrixTimes;
using fixedxform::matrixTimes;
using fixedxform::product;
using fixedxform::roundSum;

namespace
{

// AXIS[r][c]: the coefficient that takes axis r to axis c; row r is the image of axis r.
constexpr int AXIS[3][3] = {{0, 1, 4}, {2, 3, 5}, {6, 7, 8}};

// Element (r, c) of the product a then b, summed over the first `terms` intermediate axes.
int32_t productElement(const int32_t* a, const int32_t* b, int r, int c, int terms)
{
    uint64_t sum = 0;
    for (int k = 0; k < terms; ++k)
        sum += product(a[AXIS[r][k]], b[AXIS[k][c]]);
    return roundSum(sum);
}

// Elements (r, c) for r, c < size, each summed over `terms` axes.
void productBlock(const int32_t* a, const int32_t* b, int32_t* out, int size, int terms)
{
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            out[AXIS[r][c]] = productElement(a, b, r, c, terms);
}

void copyMatrix(const int32_t* from, int32_t* to)
{
    for (int i = 0; i < 9; ++i)
        to[i] = from[i];
}

// The kind that anglesToMatrix gives three binary angles (only their low 16 bits count).
int32_t kindOfAngles(const IntPoint3& angles)
{
    const bool x = (angles.x & 0xFFFF) != 0;
    const bool y = (angles.y & 0xFFFF) != 0;
    const bool z = (angles.z & 0xFFFF) != 0;
    if (x)
        return FIXED_TRANSFORM_GENERAL_X;
    if (y)
        return FIXED_TRANSFORM_GENERAL;
    if (z)
        return FIXED_TRANSFORM_ROTATE_XY;
    return FIXED_TRANSFORM_IDENTITY;
}

// Products of two sines or cosines from one sum and one difference lookup each; angle sums
// and differences wrap modulo a turn, and >> 1 is arithmetic. The sine's angle comes first.
int32_t cosCos(int32_t p, int32_t q)
{
    return (fixedCos(wrapSub32(p, q)) + fixedCos(wrapAdd32(p, q))) >> 1;
}

int32_t sinSin(int32_t p, int32_t q)
{
    return (fixedCos(wrapSub32(p, q)) - fixedCos(wrapAdd32(p, q))) >> 1;
}

int32_t sinCos(int32_t p, int32_t q)
{
    return (fixedSin(wrapAdd32(p, q)) + fixedSin(wrapSub32(p, q))) >> 1;
}

void setIdentityMatrix(int32_t* m)
{
    for (int i = 0; i < 9; ++i)
        m[i] = 0;
    m[0] = m[3] = m[8] = FIXED_ONE;
}

} // namespace

IntPoint3* transformVector(const IntPoint3* src, const FixedTransform* t, IntPoint3* dst)
{
    *dst = matrixTimes(*src, *t);
    return dst;
}

void multiplyTransforms(const FixedTransform* a, const FixedTransform* b, FixedTransform* out)
{
    // Built aside, so that out may alias a or b.
    FixedTransform r;
    const int32_t* am = a->m;
    const int32_t* bm = b->m;
    if (a->kind == FIXED_TRANSFORM_IDENTITY)
    {
        copyMatrix(bm, r.m);
        r.kind = b->kind;
    }
    else if (b->kind == FIXED_TRANSFORM_IDENTITY)
    {
        copyMatrix(am, r.m);
        r.kind = a->kind;
    }
    else if (a->kind == FIXED_TRANSFORM_ROTATE_XY && b->kind == FIXED_TRANSFORM_ROTATE_XY)
    {
        setIdentityMatrix(r.m);
        productBlock(am, bm, r.m, 2, 2);
        r.kind = FIXED_TRANSFORM_ROTATE_XY;
    }
    else if (a->kind == FIXED_TRANSFORM_ROTATE_XY)
    {
        // a leaves z alone: the z row is b's, and the x and y rows need no z term.
        copyMatrix(bm, r.m);
        productBlock(am, bm, r.m, 2, 2);
        r.m[4] = productElement(am, bm, 0, 2, 2);
        r.m[5] = productElement(am, bm, 1, 2, 2);
        r.kind = FIXED_TRANSFORM_GENERAL;
    }
    else if (b->kind == FIXED_TRANSFORM_ROTATE_XY)
    {
        // b leaves z alone: the z column is a's, and no row needs b's z terms.
        copyMatrix(am, r.m);
        productBlock(am, bm, r.m, 2, 2);
        r.m[6] = productElement(am, bm, 2, 0, 2);
        r.m[7] = productElement(am, bm, 2, 1, 2);
        r.kind = FIXED_TRANSFORM_GENERAL;
    }
    else
    {
        productBlock(am, bm, r.m, 3, 3);
        r.kind = FIXED_TRANSFORM_GENERAL;
    }

    if (b->kind == FIXED_TRANSFORM_IDENTITY)
        r.translation = a->translation;
    else
        r.translation = fullMatrixTimes(a->translation, bm);
    r.translation += b->translation;
    *out = r;
}

void anglesToMatrix(const IntPoint3* angles, FixedTransform* t)
{
    const int32_t x = angles->x;
    const int32_t y = angles->y;
    const int32_t z = angles->z;
    int32_t* m = t->m;
    t->kind = kindOfAngles(*angles);
    switch (t->kind)
    {
    case FIXED_TRANSFORM_IDENTITY:
        setIdentityMatrix(m);
        return;
    case FIXED_TRANSFORM_ROTATE_XY:
    {
        const int32_t c = fixedCos(z);
        const int32_t s = fixedSin(z);
        setIdentityMatrix(m);
        m[0] = m[3] = c;
        m[1] = s;
        m[2] = -s;
        return;
    }
    default:
    {
        // Rz(z) Rx(x) Ry(y); a three-factor term is sin x times a two-factor lookup, one
        // rounded 64-bit product.
        const int32_t sx = fixedSin(x);
        m[0] = cosCos(y, z) - fixedMultiplyRound(sx, sinSin(y, z));
        m[1] = sinCos(z, y) + fixedMultiplyRound(sx, sinCos(y, z));
        m[2] = -sinCos(z, x); // -cos x sin z, negated after the shift
        m[3] = cosCos(x, z);
        m[4] = -(fixedSin(wrapAdd32(y, x)) + fixedSin(wrapSub32(y, x))) >> 1; // negated before it
        m[5] = sx;
        m[6] = sinCos(y, z) + fixedMultiplyRound(sx, sinCos(z, y));
        m[7] = sinSin(y, z) - fixedMultiplyRound(sx, cosCos(y, z));
        m[8] = cosCos(x, y);
        return;
    }
    }
}

void matrixToAngles(const FixedTransform* t, IntPoint3* angles)
{
    const int32_t* m = t->m;
    const int32_t x = fixedArcSin(m[5]);
    if (x == 0x4000 || x == -0x4000)
        angles->set(x, 0, fixedArcTan2(m[0], m[1])); // gimbal lock: y folds into z
    else
        angles->set(x, fixedArcTan2(m[8], wrapNeg32(m[4])), fixedArcTan2(m[3], wrapNeg32(m[2])));
}

int32_t inverseTransformDot(const IntPoint3* p, const FixedTransform* t, const IntPoint3* n)
{
    IntPoint3 d = *p;
    d -= t->translation;
    const int32_t* m = t->m;
    const IntPoint3 u(roundSum(d.x, m[0], d.y, m[1], d.z, m[4]),
                      roundSum(d.x, m[2], d.y, m[3], d.z, m[5]),
                      roundSum(d.x, m[6], d.y, m[7], d.z, m[8]));
    return dot(u, *n);
}

void FixedTransform::set(const IntPoint3& angles, const IntPoint3& in_translation)
{
    anglesToMatrix(&angles, this);
    translation = in_translation;
}

void FixedTransform::setAngles(const IntPoint3& angles)
{
    anglesToMatrix(&angles, this);
}

void FixedTransform::getAngles(IntPoint3* angles) const
{
    matrixToAngles(this, angles);
}

void FixedTransform::transpose()
{
    std::swap(m[1], m[2]);
    std::swap(m[4], m[6]);
    std::swap(m[5], m[7]);
}

void FixedTransform::inverse()
{
    transpose();
    IntPoint3 negated = translation;
    negated.negate();
    transformVector(&negated, this, &translation);
}
