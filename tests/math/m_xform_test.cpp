// Fixed-point transforms against a plain 3 x 3 reference in 64 bits with the same rounding,
// and the angle conversions against each other and against floating-point rotations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "m_trig.h"
#include "m_xform.h"

namespace
{

constexpr double PI = 3.14159265358979323846;

// Row r of the reference matrix is the image of axis r: R[r][c] = m[AT[r][c]].
constexpr int AT[3][3] = {{0, 1, 4}, {2, 3, 5}, {6, 7, 8}};

int32_t rounded(__int128 sum)
{
    return int32_t((sum + 0x8000) >> 16);
}

// The full product a then b, every element rounded once.
std::vector<int32_t> referenceProduct(const FixedTransform& a, const FixedTransform& b)
{
    std::vector<int32_t> out(9);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            __int128 sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += __int128(a.m[AT[r][k]]) * b.m[AT[k][c]];
            out[AT[r][c]] = rounded(sum);
        }
    return out;
}

// v through the whole matrix, then the translation when asked.
IntPoint3 referenceApply(const IntPoint3& v, const FixedTransform& t, bool translate)
{
    int32_t in[3] = {v.x, v.y, v.z};
    int32_t out[3];
    for (int c = 0; c < 3; ++c)
    {
        __int128 sum = 0;
        for (int r = 0; r < 3; ++r)
            sum += __int128(in[r]) * t.m[AT[r][c]];
        out[c] = rounded(sum);
    }
    IntPoint3 p(out[0], out[1], out[2]);
    if (translate)
        p += t.translation;
    return p;
}

FixedTransform identity(const IntPoint3& translation)
{
    FixedTransform t;
    t.set(IntPoint3(0, 0, 0), translation);
    return t;
}

// A transform of the given kind with random coefficients that keep its invariant, so that
// the rounding of every term shows.
FixedTransform randomTransform(int kind, std::mt19937& rng)
{
    std::uniform_int_distribution<int32_t> coefficient(-0x28000, 0x28000);
    std::uniform_int_distribution<int32_t> offset(-0x4000000, 0x4000000);
    FixedTransform t = identity(IntPoint3(offset(rng), offset(rng), offset(rng)));
    t.kind = kind;
    if (kind == FIXED_TRANSFORM_IDENTITY)
        return t;
    const int count = kind == FIXED_TRANSFORM_ROTATE_XY ? 4 : 9;
    for (int i = 0; i < count; ++i)
        t.m[i] = coefficient(rng);
    return t;
}

void expectMatrix(const FixedTransform& t, const std::vector<int32_t>& m, const char* what)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(t.m[i], m[i]) << what << " m" << i;
}

void expectPoint(const IntPoint3& got, const IntPoint3& want, const char* what)
{
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.z, want.z) << what;
}

int expectedKind(int a, int b)
{
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    if (a == 1 && b == 1)
        return 1;
    return 2;
}

} // namespace

TEST(MultiplyTransforms, EveryPairOfKindsEqualsTheFullProduct)
{
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 200; ++trial)
        for (int ka = 0; ka <= 3; ++ka)
            for (int kb = 0; kb <= 3; ++kb)
            {
                const FixedTransform a = randomTransform(ka, rng);
                const FixedTransform b = randomTransform(kb, rng);
                FixedTransform out;
                multiplyTransforms(&a, &b, &out);
                SCOPED_TRACE(testing::Message() << "kinds " << ka << ", " << kb);
                expectMatrix(out, referenceProduct(a, b), "matrix");
                EXPECT_EQ(out.kind, expectedKind(ka, kb));
                IntPoint3 translation = referenceApply(a.translation, b, false);
                translation += b.translation;
                expectPoint(out.translation, translation, "translation");
            }
}

TEST(MultiplyTransforms, IdentityThenGeneralTakesTheGeneralMatrix)
{
    const FixedTransform a = identity(IntPoint3(1, 2, 3));
    FixedTransform b;
    b.set(IntPoint3(0x1000, 0x2000, 0x3000), IntPoint3(0x50000, -0x60000, 7));
    FixedTransform out;
    multiplyTransforms(&a, &b, &out);
    expectMatrix(out, std::vector<int32_t>(b.m, b.m + 9), "matrix");
    EXPECT_EQ(out.kind, b.kind);
    IntPoint3 want;
    transformPoint(&a.translation, &b, &want);
    expectPoint(out.translation, want, "translation");
}

TEST(MultiplyTransforms, OutMayBeOneOfTheOperands)
{
    std::mt19937 rng(99);
    const FixedTransform a = randomTransform(3, rng);
    const FixedTransform b = randomTransform(2, rng);
    FixedTransform separate;
    multiplyTransforms(&a, &b, &separate);
    FixedTransform intoA = a;
    multiplyTransforms(&intoA, &b, &intoA);
    FixedTransform intoB = b;
    multiplyTransforms(&a, &intoB, &intoB);
    expectMatrix(intoA, std::vector<int32_t>(separate.m, separate.m + 9), "into a");
    expectMatrix(intoB, std::vector<int32_t>(separate.m, separate.m + 9), "into b");
    expectPoint(intoA.translation, separate.translation, "into a");
    expectPoint(intoB.translation, separate.translation, "into b");
}

TEST(TransformPoint, EachKindEqualsTheFullMatrixAndTranslation)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> coordinate(-0x8000000, 0x8000000);
    for (int trial = 0; trial < 500; ++trial)
        for (int kind = 0; kind <= 3; ++kind)
        {
            const FixedTransform t = randomTransform(kind, rng);
            const IntPoint3 p(coordinate(rng), coordinate(rng), coordinate(rng));
            IntPoint3 got;
            SCOPED_TRACE(testing::Message() << "kind " << kind);
            EXPECT_EQ(transformPoint(&p, &t, &got), &got);
            expectPoint(got, referenceApply(p, t, true), "point");
            EXPECT_EQ(transformVector(&p, &t, &got), &got);
            expectPoint(got, referenceApply(p, t, false), "vector");
        }
}

// Halves round up, once per coordinate, after the whole sum.
TEST(TransformPoint, RoundsEachSumOnceWithHalvesUp)
{
    FixedTransform t = identity(IntPoint3(0, 0, 0));
    t.kind = FIXED_TRANSFORM_GENERAL;
    t.m[0] = 0x8000;  // x to x: 0.5
    t.m[2] = 0x8000;  // y to x: 0.5
    t.m[4] = -0x8000; // x to z: -0.5
    const IntPoint3 p(1, 0, 0);
    IntPoint3 got;
    transformVector(&p, &t, &got);
    EXPECT_EQ(got.x, 1); // 0.5 rounds up
    EXPECT_EQ(got.z, 0); // -0.5 rounds up too
    const IntPoint3 q(1, 1, 0);
    transformVector(&q, &t, &got);
    EXPECT_EQ(got.x, 1); // 0.5 + 0.5, rounded once: not 1 + 1
}

TEST(AnglesToMatrix, EdgeCasesAndKinds)
{
    FixedTransform t;
    t.translation.set(5, 6, 7);
    t.setAngles(IntPoint3(0, 0, 0));
    EXPECT_EQ(t.kind, FIXED_TRANSFORM_IDENTITY);
    expectMatrix(t, {0x10000, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000}, "identity");
    expectPoint(t.translation, IntPoint3(5, 6, 7), "untouched");

    t.setAngles(IntPoint3(0, 0, 0x4000));
    EXPECT_EQ(t.kind, FIXED_TRANSFORM_ROTATE_XY);
    expectMatrix(t, {0, 0x10000, -0x10000, 0, 0, 0, 0, 0, 0x10000}, "quarter turn about z");

    struct Case
    {
        IntPoint3 angles;
        int32_t kind;
    };
    const Case cases[] = {
        {{0, 0, 0x123}, FIXED_TRANSFORM_ROTATE_XY},
        {{0, 0x123, 0}, FIXED_TRANSFORM_GENERAL},
        {{0, 0x123, 0x456}, FIXED_TRANSFORM_GENERAL},
        {{0x123, 0, 0}, FIXED_TRANSFORM_GENERAL_X},
        {{0x123, 0x456, 0x789}, FIXED_TRANSFORM_GENERAL_X},
        {{0x10000, 0, -0x10000}, FIXED_TRANSFORM_IDENTITY}, // whole turns
    };
    for (const Case& c : cases)
    {
        t.setAngles(c.angles);
        EXPECT_EQ(t.kind, c.kind) << c.angles.x << " " << c.angles.y << " " << c.angles.z;
    }
}

// The table-built matrix against Rz(z) Rx(x) Ry(y) computed in floating point.
TEST(AnglesToMatrix, IsTheRotationAboutYThenXThenZ)
{
    // Whole table steps (multiples of 16), so that only the tables' own rounding shows.
    const int32_t grid[] = {0, 0x0C00, 0x3000, 0x5550, 0x8000, 0xA120, 0xF010};
    for (int32_t x : grid)
        for (int32_t y : grid)
            for (int32_t z : grid)
            {
                FixedTransform t;
                t.setAngles(IntPoint3(x, y, z));
                const double ax = x * 2 * PI / 65536, ay = y * 2 * PI / 65536,
                             az = z * 2 * PI / 65536;
                const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay),
                             sy = std::sin(ay), cz = std::cos(az), sz = std::sin(az);
                const double want[9] = {
                    cy * cz - sx * sy * sz, cy * sz + sx * sy * cz, -cx * sz, cx * cz, -cx * sy, sx,
                    sy * cz + sx * cy * sz, sy * sz - sx * cy * cz, cx * cy,
                };
                for (int i = 0; i < 9; ++i)
                    EXPECT_NEAR(t.m[i], want[i] * 65536, 12.0)
                        << x << " " << y << " " << z << " m" << i;
            }
}

TEST(MatrixToAngles, ReturnsTheAnglesOfAGrid)
{
    auto expectAngle = [](int32_t got, int32_t want, const char* axis)
    {
        const int32_t diff = int16_t(uint16_t(got - want)); // modulo a turn
        EXPECT_LE(std::abs(diff), 24) << axis << " got " << got << " want " << want;
    };
    for (int32_t x = -0x3800; x <= 0x3800; x += 0x0700)
        for (int32_t y = 0; y < 0x10000; y += 0x0900)
            for (int32_t z = 0; z < 0x10000; z += 0x0B00)
            {
                FixedTransform t;
                t.setAngles(IntPoint3(x, y, z));
                IntPoint3 back;
                t.getAngles(&back);
                SCOPED_TRACE(testing::Message() << x << " " << y << " " << z);
                expectAngle(back.x, x, "x");
                expectAngle(back.y, y, "y");
                expectAngle(back.z, z, "z");
            }
    FixedTransform t;
    t.setAngles(IntPoint3(0x1000, 0x2000, 0x3000));
    IntPoint3 back;
    matrixToAngles(&t, &back);
    expectAngle(back.x, 0x1000, "x");
    expectAngle(back.y, 0x2000, "y");
    expectAngle(back.z, 0x3000, "z");
}

// At x = +-90 degrees y and z turn about the same axis: y comes back 0 and z carries both.
TEST(MatrixToAngles, GimbalLockFoldsYIntoZ)
{
    FixedTransform t;
    t.setAngles(IntPoint3(0x4000, 0x1000, 0x0800));
    IntPoint3 back;
    t.getAngles(&back);
    EXPECT_EQ(back.x, 0x4000);
    EXPECT_EQ(back.y, 0);
    EXPECT_NEAR(back.z, 0x1800, 8);
}

TEST(FixedTransform, TransposeSwapsTheOffDiagonalPairs)
{
    FixedTransform t;
    for (int i = 0; i < 9; ++i)
        t.m[i] = 10 + i;
    t.kind = FIXED_TRANSFORM_GENERAL;
    t.transpose();
    expectMatrix(t, {10, 12, 11, 13, 16, 17, 14, 15, 18}, "transposed");
}

namespace
{

// The largest errors of t's inverse over a grid of angles: of every coefficient of t composed
// with its inverse, of that product's translation, and of points taken through t and back,
// the last per unit of the point's distance from the origin.
struct InverseError
{
    int32_t matrix = 0;
    int32_t translation = 0;
    double pointPerUnit = 0;
};

InverseError inverseError(const int32_t* grid, int count)
{
    const IntPoint3 offsets[] = {
        {0x30000, -0x20000, 0x10000}, {-0x640000, 0x10, 0x3E80000}, {0x7000000, 0x7000000, 0}};
    const IntPoint3 points[] = {{0x10000, 0, 0}, {-0x123456, 0x6543210, 0x10}, {0, 0, -0x2000000}};
    const int32_t id[9] = {0x10000, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000};
    InverseError worst;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j)
            for (int k = 0; k < count; ++k)
                for (const IntPoint3& offset : offsets)
                {
                    FixedTransform t;
                    t.set(IntPoint3(grid[i], grid[j], grid[k]), offset);
                    FixedTransform inv = t;
                    inv.inverse();
                    FixedTransform product;
                    multiplyTransforms(&t, &inv, &product);
                    for (int n = 0; n < 9; ++n)
                        worst.matrix = std::max(worst.matrix, std::abs(product.m[n] - id[n]));
                    worst.translation = std::max(
                        {worst.translation, std::abs(product.translation.x),
                         std::abs(product.translation.y), std::abs(product.translation.z)});
                    for (const IntPoint3& p : points)
                    {
                        IntPoint3 there, back;
                        transformPoint(&p, &t, &there);
                        transformPoint(&there, &inv, &back);
                        const double reach =
                            std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)});
                        const int32_t off =
                            std::max({std::abs(back.x - p.x), std::abs(back.y - p.y),
                                      std::abs(back.z - p.z)});
                        worst.pointPerUnit = std::max(worst.pointPerUnit, off / reach);
                    }
                }
    return worst;
}

} // namespace

// With whole table steps (multiples of 16) only the tables' 14-bit entries and the rounding
// of each sum show; other angles also carry the rounding of each sum and difference of
// angles to a table step, up to 8/65536 of a turn, which leaves the rows up to 1/1000 off
// unit length.
TEST(FixedTransform, InverseComposedWithTheTransformIsTheIdentity)
{
    const int32_t steps[] = {0, 0x0700, 0x2340, 0x7770, 0xC000, 0xE990};
    const InverseError exact = inverseError(steps, 6);
    EXPECT_LE(exact.matrix, 8);
    EXPECT_LE(exact.translation, 1);
    EXPECT_LE(exact.pointPerUnit, 8.0 / 65536);

    const int32_t angles[] = {0x0007, 0x0709, 0x2345, 0x777D, 0xC003, 0xE999};
    const InverseError any = inverseError(angles, 6);
    EXPECT_LE(any.matrix, 72);
    EXPECT_LE(any.translation, 1);
    EXPECT_LE(any.pointPerUnit, 72.0 / 65536);
}

TEST(FixedTransform, InverseOfIdentityNegatesTheTranslation)
{
    FixedTransform t = identity(IntPoint3(3, -4, INT32_MIN));
    t.inverse();
    EXPECT_EQ(t.kind, FIXED_TRANSFORM_IDENTITY);
    expectPoint(t.translation, IntPoint3(-3, 4, INT32_MIN), "negated");
}

TEST(InverseTransformDot, TakesThePointIntoTheFrameThenDots)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> coordinate(-0x1000000, 0x1000000);
    for (int trial = 0; trial < 500; ++trial)
        for (int kind = 0; kind <= 3; ++kind)
        {
            const FixedTransform t = randomTransform(kind, rng);
            const IntPoint3 p(coordinate(rng), coordinate(rng), coordinate(rng));
            const IntPoint3 n(coordinate(rng), coordinate(rng), coordinate(rng));
            // The transposed matrix through the full reference, then a wrapping dot product.
            FixedTransform transposed = t;
            transposed.transpose();
            IntPoint3 d = p;
            d -= t.translation;
            const IntPoint3 u = referenceApply(d, transposed, false);
            const uint32_t want = uint32_t(u.x) * uint32_t(n.x) + uint32_t(u.y) * uint32_t(n.y) +
                                  uint32_t(u.z) * uint32_t(n.z);
            EXPECT_EQ(inverseTransformDot(&p, &t, &n), int32_t(want)) << "kind " << kind;
        }
}

TEST(InverseTransformDot, HandWorkedCase)
{
    // A quarter turn about z takes x to y. The point (1, 5, 3) lies (0, 3, 0) from the
    // translation (1, 2, 3): in the transform's frame, 3 along x.
    FixedTransform t;
    t.set(IntPoint3(0, 0, 0x4000), IntPoint3(0x10000, 0x20000, 0x30000));
    const IntPoint3 p(0x10000, 0x50000, 0x30000);
    const IntPoint3 n(2, 7, 11);
    // d = (0, 3, 0); u0 = d.y * m1 = 3.0, u1 = d.y * m3 = 0, u2 = 0.
    EXPECT_EQ(inverseTransformDot(&p, &t, &n), 0x30000 * 2);
}
