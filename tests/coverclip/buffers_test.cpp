// Making and resetting the coverage buffer and the z buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "coverclip.h"
#include "g_cover.h"
#include "g_zbuf.h"
#include "testlists.h"

namespace
{

using Texts = std::vector<std::string>;

TEST(CoverageBuffer, CreateRefusesSizesThatCannotBe)
{
    struct Case
    {
        std::int32_t width, height, spares;
    };
    // Zero or negative width or height, a negative spare count and a spare count of INT32_MAX must
    // each give nullptr.
    const Case cases[] = {{0, 4, 1},  {4, 0, 1},  {-1, 4, 1},
                          {4, -3, 1}, {4, 4, -1}, {4, 4, INT32_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(GFXCoverageBuffer::create(c.width, c.height, c.spares), nullptr)
            << c.width << " x " << c.height << " + " << c.spares;
}

TEST(CoverageBuffer, CreatedRowsAreWhollyFreeWithTheSparesAskedFor)
{
    // Each of the 3 rows starts as the one interval 0-15, and the free list holds exactly the 5
    // spares asked for.
    GFXCoverageBufferPtr b = GFXCoverageBuffer::create(16, 3, 5);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->firstRow, 0);
    EXPECT_EQ(b->rowCount, 3);
    EXPECT_EQ(TestCoverage::rowsOf(*b), (Texts{"0-15", "0-15", "0-15"}));
    int spares = 0;
    for (const GFXCoverageInterval* n = b->freeNodes; n; n = n->next)
        ++spares;
    EXPECT_EQ(spares, 5);
}

TEST(CoverageBuffer, ResetFreesEveryRowAndGathersEveryOtherNode)
{
    GFXCoverageBufferPtr b = GFXCoverageBuffer::create(16, 2, 2);
    ASSERT_NE(b, nullptr);
    // Two spans cut row 0's interval in three, taking both spares; row 1's is used up and
    // becomes the one spare.
    TestList t(0, {{{2, 1}, {8, 1}}, {{0, 15}}});
    coverageClipConsume(&t.list, b.get());
    // Spans are given as {x, count} and cover x to x + count. So {2, 1} takes 2-3 and {8, 1} takes
    // 8-9, leaving row 0 in three intervals.
    EXPECT_EQ(TestCoverage::rowsOf(*b), (Texts{"0-1 4-7 10-15", ""}));
    ASSERT_NE(b->freeNodes, nullptr);
    EXPECT_EQ(b->freeNodes->next, nullptr);
    b->reset();
    EXPECT_EQ(TestCoverage::rowsOf(*b), (Texts{"0-15", "0-15"}));
    // The node count is kept across the reset: three in row 0 plus one spare before, and one per
    // row plus two spares after.
    int spares = 0;
    for (const GFXCoverageInterval* n = b->freeNodes; n; n = n->next)
        ++spares;
    EXPECT_EQ(spares, 2);
}

TEST(ZBuffer, CreateRefusesSizesThatCannotBe)
{
    EXPECT_EQ(GFXZBuffer::create(0, 3), nullptr);
    EXPECT_EQ(GFXZBuffer::create(3, 0), nullptr);
    EXPECT_EQ(GFXZBuffer::create(-2, 3), nullptr);
}

TEST(ZBuffer, CreatedAndResetBuffersHideNothing)
{
    GFXZBufferPtr z = GFXZBuffer::create(5, 3);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->rowStride, 5);
    EXPECT_EQ(z->rowCount, 3);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(z->rowStamps[y], GFX_ZBUFFER_FIRST_STAMP);
    // 5 x 3 gives 15 entries, all far after create.
    EXPECT_TRUE(std::all_of(z->depths, z->depths + 15,
                            [](std::uint32_t e) { return e == GFX_ZBUFFER_FAR; }));
    z->depths[7] = 3;
    z->rowStamps[1] = 9;
    z->reset();
    EXPECT_EQ(z->depths[7], GFX_ZBUFFER_FAR);
    EXPECT_EQ(z->rowStamps[1], GFX_ZBUFFER_FIRST_STAMP);
}

// A depth drawn in one frame hides a farther one in that frame and nothing in the next.
TEST(ZBuffer, NextFrameLetsEveryPixelThroughAgain)
{
    GFXZBufferPtr z = GFXZBuffer::create(4, 1);
    ASSERT_NE(z, nullptr);
    const auto draw = [&](std::int32_t depth)
    {
        TestList t(0, {{{0, 3}}});
        // The depth goes in the upper 16 bits of z, with no step.
        t.at(0).z = depth << 16;
        zBufferClip(&t.list, z.get());
        return chainOf(t.list);
    };
    EXPECT_EQ(draw(10), (Texts{"0:0-3"}));
    EXPECT_EQ(draw(20), (Texts{"0:empty"}));
    z->nextFrame();
    // nextFrame lowers the row stamp by one. Entries left from the last frame now hold a greater
    // stamp, so they hide nothing, as the stamp cases in the clipper tests show.
    EXPECT_EQ(z->rowStamps[0], GFX_ZBUFFER_FIRST_STAMP - 1);
    EXPECT_EQ(draw(20), (Texts{"0:0-3"}));
    EXPECT_EQ(draw(30), (Texts{"0:empty"}));
}

TEST(ZBuffer, NextFrameWithItsStampsSpentResets)
{
    GFXZBufferPtr z = GFXZBuffer::create(2, 2);
    ASSERT_NE(z, nullptr);
    // Both rows' stamps are at 0, so a further frame cannot be stamped. nextFrame then resets the
    // whole buffer, depths included.
    z->rowStamps[0] = 0;
    z->rowStamps[1] = 0;
    z->depths[1] = 5;
    z->nextFrame();
    EXPECT_EQ(z->rowStamps[0], GFX_ZBUFFER_FIRST_STAMP);
    EXPECT_EQ(z->rowStamps[1], GFX_ZBUFFER_FIRST_STAMP);
    EXPECT_EQ(z->depths[1], GFX_ZBUFFER_FAR);
}

} // namespace
