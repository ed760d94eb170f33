// Geometry types: the arithmetic that wraps, the extremes, the length estimate.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "m_point.h"
#include "streamio.h"

// The sizes fix the layouts at packed 32-bit members with no padding: 3×4 bytes for IntPoint3, 4×4
// for IntRect, 6×4 for IntBox3 and 2×4 for FloatPoint2.
static_assert(std::is_trivially_copyable_v<IntPoint3> && sizeof(IntPoint3) == 12);
static_assert(std::is_trivially_copyable_v<IntRect> && sizeof(IntRect) == 16);
static_assert(sizeof(IntBox3) == 24 && sizeof(FloatPoint2) == 8);

// INT32_MAX + 1 wraps to INT32_MIN. Subtracting 3 from INT32_MIN then wraps to INT32_MAX - 2, and
// subtracting -1 adds 1.
TEST(IntPoint2, ArithmeticWrapsAtThirtyTwoBits)
{
    IntPoint2 p(INT32_MAX, 5);
    p += IntPoint2(1, -7);
    EXPECT_EQ(p.x, INT32_MIN);
    EXPECT_EQ(p.y, -2);
    p -= 3; // from both coordinates
    EXPECT_EQ(p.x, INT32_MAX - 2);
    EXPECT_EQ(p.y, -5);
    p -= IntPoint2(-1, 5);
    EXPECT_EQ(p.x, INT32_MAX - 1);
    EXPECT_EQ(p.y, -10);
}

namespace
{

// Bytes in memory, with the status rules of a file stream: a short read is end of stream,
// and nothing moves once the status is set.
class MemoryStream : public StreamIO
{
public:
    explicit MemoryStream(std::vector<uint8_t> in_bytes = {}) : bytes(std::move(in_bytes)) {}

    // A short read copies the bytes that are left, advances past them and sets STREAM_EOS. The
    // call then returns false while data holds that prefix. Any later read returns false without
    // copying.
    bool read(int size, void* data) override
    {
        if (status != STREAM_OK)
            return false;
        // position only advances by count, which is at most available, so it never passes
        // bytes.size() and this subtraction cannot wrap.
        const size_t available = bytes.size() - position;
        const size_t count = std::min(available, size_t(size));
        std::memcpy(data, bytes.data() + position, count);
        position += count;
        if (count < size_t(size))
            status = STREAM_EOS;
        return status == STREAM_OK;
    }
    // Bytes are always appended at the end, whatever position is. A stream whose status is already
    // set takes nothing.
    bool write(int size, const void* data) override
    {
        if (status != STREAM_OK)
            return false;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return true;
    }

    // This is public so tests can compare the written bytes directly.
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

} // namespace

// Each coordinate is four bytes, low byte first, with x before y. 0x12345678 becomes 78 56 34 12,
// and -2 becomes FE FF FF FF.
TEST(IntPoint2, WritesAndReadsXThenYLittleEndian)
{
    MemoryStream out;
    ASSERT_TRUE(IntPoint2(0x12345678, -2).write(out));
    const std::vector<uint8_t> want = {0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(out.bytes, want);

    MemoryStream in(want);
    IntPoint2 p(0, 0);
    ASSERT_TRUE(p.read(in));
    EXPECT_EQ(p.x, 0x12345678);
    EXPECT_EQ(p.y, -2);
}

TEST(IntPoint2, ReadFailsOnAShortStream)
{
    // Six bytes are given: x reads in full as 1, but y gets only two of its four bytes. The read
    // fails with STREAM_EOS, and x keeps the value read before the failure.
    MemoryStream in({1, 0, 0, 0, 2, 0});
    IntPoint2 p(0, 0);
    EXPECT_FALSE(p.read(in));
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(in.getStatus(), STREAM_EOS);

    // A stream already in error refuses the write: write returns false and no bytes are appended.
    MemoryStream failed;
    failed.status = STREAM_IO_ERROR;
    EXPECT_FALSE(IntPoint2(1, 2).write(failed));
    EXPECT_TRUE(failed.bytes.empty());
}

TEST(IntPoint3, ShiftNegateAndExtremes)
{
    // The shift rounds toward minus infinity. -0x30000 >> 16 is exactly -3, 0x30001 >> 16 drops
    // the low bit to give 3, and -1 >> 16 stays -1.
    IntPoint3 p(-0x30000, 0x30001, -1);
    p >>= 16; // arithmetic: rounds toward minus infinity
    EXPECT_EQ(p.x, -3);
    EXPECT_EQ(p.y, 3);
    EXPECT_EQ(p.z, -1);

    IntPoint3 q(INT32_MIN, 4, -4);
    // Negation wraps as in wrapNeg32: INT32_MIN stays INT32_MIN.
    q.negate();
    EXPECT_EQ(q.x, INT32_MIN);
    EXPECT_EQ(q.y, -4);
    EXPECT_EQ(q.z, 4);

    IntPoint3 s(1, 2, 3);
    // For z, 3 + INT32_MAX wraps to INT32_MIN + 2. Subtracting 1 then gives INT32_MIN + 1.
    s += IntPoint3(10, 20, INT32_MAX);
    EXPECT_EQ(s.z, INT32_MIN + 2);
    s -= IntPoint3(11, 22, 1);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(s.z, INT32_MIN + 1);
}

TEST(IntBox3, GrowsPointByPoint)
{
    const IntPoint3 points[] = {{3, -2, 7}, {-5, 4, 0}, {1, 1, 9}};
    // Seeding both corners with the first point lets setMin and setMax keep per-coordinate
    // extremes. The lengths are max minus min with no +1: lenY = 4 - (-2) = 6 and lenZ = 9 - 0 =
    // 9.
    IntBox3 box{points[0], points[0]};
    for (const IntPoint3& p : points)
    {
        box.min.setMin(p);
        box.max.setMax(p);
    }
    EXPECT_EQ(box.min.x, -5);
    EXPECT_EQ(box.min.y, -2);
    EXPECT_EQ(box.min.z, 0);
    EXPECT_EQ(box.max.x, 3);
    EXPECT_EQ(box.max.y, 4);
    EXPECT_EQ(box.max.z, 9);
    EXPECT_EQ(box.lenY(), 6);
    EXPECT_EQ(box.lenZ(), 9);
}

TEST(IntRect, MovesBothInclusiveCorners)
{
    IntRect r(IntPoint2(0, 1), IntPoint2(7, 8));
    r += IntPoint2(10, 20);
    EXPECT_EQ(r.topLeft.x, 10);
    EXPECT_EQ(r.topLeft.y, 21);
    EXPECT_EQ(r.bottomRight.x, 17);
    EXPECT_EQ(r.bottomRight.y, 28);
    r -= IntPoint2(10, 21);
    EXPECT_EQ(r.topLeft.y, 0);
    EXPECT_EQ(r.bottomRight.x, 7);
    // set takes top-left x and y, then bottom-right x and y, and stores them as given, even when
    // the bottom-right corner ends up smaller.
    r.set(-1, -2, -3, -4);
    EXPECT_EQ(r.topLeft.x, -1);
    EXPECT_EQ(r.bottomRight.y, -4);
}

TEST(FloatPoint2, FromFixedPointAndScaled)
{
    // Each 16.16 coordinate is divided by 65536: 0x18000 gives 1.5 and -0x4000 gives -0.25.
    FloatPoint2 uv(IntPoint2(0x18000, -0x4000));
    EXPECT_EQ(uv.x, 1.5f);
    EXPECT_EQ(uv.y, -0.25f);
    uv *= 4.0f;
    EXPECT_EQ(uv.x, 6.0f);
    EXPECT_EQ(uv.y, -1.0f);
    // 0x7FFFFFFF as a float becomes 2^31, and 2^31 / 65536 is exactly 32768.
    const FloatPoint2 odd(IntPoint2(0x7FFFFFFF, 1));
    EXPECT_EQ(odd.x, 32768.0f); // the int rounds to the nearest float first
    EXPECT_EQ(odd.y, 1.0f / 65536.0f);
}

// No 16-bit shift is applied, so products wrap in 32 bits. 0x10000 × 0x10000 = 2^32 gives 0, and
// 0x40000000 × 2 = 2^31 gives INT32_MIN.
TEST(Dot, WrapsAtThirtyTwoBitsWithoutShift)
{
    EXPECT_EQ(dot(IntPoint3(1, 2, 3), IntPoint3(4, -5, 6)), 4 - 10 + 18);
    EXPECT_EQ(dot(IntPoint3(0x10000, 0, 0), IntPoint3(0x10000, 0, 0)), 0);
    EXPECT_EQ(dot(IntPoint3(0x40000000, 0x40000000, 0), IntPoint3(2, 0, 0)), INT32_MIN);
}

TEST(EstimateLength, SortsMagnitudesAndTruncates)
{
    struct Case
    {
        int32_t x, y, z;
        int32_t out;
    };
    // Every case fits this rule: largest magnitude + 11/32 of the middle + 1/4 of the smallest,
    // each part truncated. For 100,100,100 that is 100 + 34 + 25. For 0x10000, 0x8000, 0x4000 it
    // is 0x10000 + 0x2C00 + 0x1000.
    const Case cases[] = {
        {3, -4, 0, 5}, // 4 + 33 / 32 + 0
        {0, 0, 0, 0},
        {-4, 0, 3, 5},
        {0, 3, -4, 5},
        {100, 100, 100, 100 + 34 + 25},
        {-31, 2, 3, 31 + 1 + 0},
        {0x10000, 0x8000, 0x4000, 0x10000 + 0x2C00 + 0x1000},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(estimateLength(c.x, c.y, c.z), c.out) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(IntPoint3(c.x, c.y, c.z).lengthEstimate(), c.out);
    }
}

// |INT32_MIN| and a sum beyond 32 bits no longer overflow: the estimate saturates.
TEST(EstimateLength, SaturatesInsteadOfOverflowing)
{
    // |INT32_MIN| is 2^31, past INT32_MAX, so the estimate saturates. For 0x70000000 with
    // 0x10000000, 11/32 of the smaller is 0x05800000 and the sum still fits. With 0x7FFFFFFF it
    // would not, and gives INT32_MAX.
    EXPECT_EQ(estimateLength(INT32_MIN, 0, 0), INT32_MAX);
    EXPECT_EQ(estimateLength(INT32_MIN, INT32_MIN, INT32_MIN), INT32_MAX);
    EXPECT_EQ(estimateLength(0x70000000, 0x10000000, 0), 0x70000000 + 0x05800000);
    EXPECT_EQ(estimateLength(0x7FFFFFFF, 0x20000000, 0), INT32_MAX);
}
