// The coverage clippers and the depth clipper on hand-built lists: which spans are kept,
// how rasters are split, and what the buffers hold afterwards.
#include "coverclip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testlists.h"

namespace
{

using Texts = std::vector<std::string>;

// ---- Coverage ----

struct CoverCase
{
    const char* name;
    // The y of the list's first scanline.
    std::int32_t topY;
    // One row of {x, count} spans per scanline.
    std::vector<SpanRow> spans;
    // The buffer's first row. Scanlines outside firstRow to firstRow + rows - 1 are dropped or end
    // the list.
    std::int32_t firstRow;
    std::vector<IntervalRow> free;
    // Each raster as "y:lx-rx" with L or R when that end was cut, or "y:empty".
    Texts chain;    // after coverageClip and after coverageClipConsume
    Texts consumed; // the rows after coverageClipConsume
};

// The first case traced: span 10-19 on row 5 against free 0-12 and 15-30 keeps 10-12 with its
// right end cut and 15-19 with its left end cut. Consuming these leaves 0-9 and 20-30.
const CoverCase coverCases[] = {
    {"a span over two intervals splits at the gap",
     5,
     {{{10, 9}}},
     5,
     {{{0, 12}, {15, 30}}},
     {"5:10-12 R", "5:15-19 L"},
     {"0-9 20-30"}},
    {"a span inside an interval splits it", 0, {{{5, 1}}}, 0, {{{0, 30}}}, {"0:5-6"}, {"0-4 7-30"}},
    {"a span over three intervals takes two splits",
     0,
     {{{2, 20}}},
     0,
     {{{0, 4}, {8, 9}, {12, 40}}},
     {"0:2-4 R", "0:8-9 LR", "0:12-22 L"},
     {"0-1 23-40"}},
    {"a span in a gap is empty and keeps its scanline",
     0,
     {{{1, 1}}, {{5, 2}}, {{1, 1}}},
     0,
     {{{0, 3}}, {{0, 3}, {9, 12}}, {{0, 3}}},
     {"0:1-2", "1:empty", "2:1-2"},
     {"0-0 3-3", "0-3 9-12", "0-0 3-3"}},
    {"a span past the last interval is empty", 0, {{{20, 3}}}, 0, {{{0, 3}}}, {"0:empty"}, {"0-3"}},
    {"a covered row empties all its rasters",
     3,
     {{{1, 2}}, {{1, 2}, {6, 1}}, {{1, 2}}},
     3,
     {{{0, 9}}, {}, {{0, 9}}},
     {"3:1-3", "4:empty", "4:empty", "5:1-3"},
     {"0-0 4-9", "", "0-0 4-9"}},
    {"later rasters of a row go on from where the previous one stopped",
     0,
     {{{0, 9}, {12, 10}}},
     0,
     {{{2, 5}, {11, 14}, {20, 21}}},
     {"0:2-5 LR", "0:12-14 R", "0:20-21 LR"},
     {"11-11"}},
    {"ends cut to a single interval", 0, {{{0, 30}}}, 0, {{{4, 9}}}, {"0:4-9 LR"}, {""}},
    {"scanlines above the buffer are dropped",
     2,
     {{{1, 1}}, {{1, 1}}, {{3, 1}}},
     4,
     {{{0, 9}}, {{0, 9}}},
     {"4:3-4"},
     {"0-2 5-9", "0-9"}},
    {"scanlines below the buffer end the list",
     0,
     {{{1, 1}}, {{2, 1}}, {{3, 1}}},
     0,
     {{{0, 9}}, {{0, 9}}},
     {"0:1-2", "1:2-3", "2:empty"},
     {"0-0 3-9", "0-1 4-9"}},
    {"a list above the buffer is one empty raster",
     0,
     {{{1, 1}}, {{1, 1}}},
     2,
     {{{0, 9}}},
     {"0:empty"},
     {"0-9"}},
    {"a list below the buffer is one empty raster",
     3,
     {{{1, 1}}},
     0,
     {{{0, 9}}, {{0, 9}}, {{0, 9}}},
     {"3:empty"},
     {"0-9", "0-9", "0-9"}},
};

TEST(CoverageClip, KeepsOnlyFreePixelsAndSplitsAtGaps)
{
    for (const CoverCase& c : coverCases)
    {
        TestList t(c.topY, c.spans);
        TestCoverage cover(c.firstRow, c.free);
        const Texts rowsBefore = cover.rows();
        coverageClip(&t.list, &cover.buffer);
        EXPECT_EQ(chainOf(t.list), c.chain) << c.name;
        // coverageClip only reads the buffer, so its rows must not change.
        EXPECT_EQ(cover.rows(), rowsBefore) << c.name;
    }
}

TEST(CoverageClip, ConsumeRemovesTheKeptPixelsFromTheFreeIntervals)
{
    for (const CoverCase& c : coverCases)
    {
        TestList t(c.topY, c.spans);
        TestCoverage cover(c.firstRow, c.free);
        coverageClipConsume(&t.list, &cover.buffer);
        EXPECT_EQ(chainOf(t.list), c.chain) << c.name;
        // The chain must match coverageClip's, and the buffer must lose exactly the kept pixels.
        EXPECT_EQ(cover.rows(), c.consumed) << c.name;
    }
}

TEST(CoverageClip, SplitRastersComeFromThePoolTopAndFollowTheirRaster)
{
    // Twelve rasters in the pool. Row 0 needs one split and row 1 needs two.
    TestList t(0, {{{10, 9}}, {{2, 20}}}, 12);
    TestCoverage cover(0, {{{0, 12}, {15, 30}}, {{0, 4}, {8, 9}, {12, 40}}});
    GFXRaster& first = t.at(0);
    first.z = 0x30000;
    first.sz = 0x100;
    coverageClip(&t.list, &cover.buffer);
    // The first split is the pool's last raster, the next ones below it.
    EXPECT_EQ(first.next, &t.at(11));
    EXPECT_EQ(t.at(11).next, &t.at(1));
    EXPECT_EQ(t.at(1).next, &t.at(10));
    EXPECT_EQ(t.at(10).next, &t.at(9));
    EXPECT_EQ(t.at(9).next, nullptr);
    EXPECT_EQ(t.list.unusedRasters, 12 - 2 - 1 - 3);
    // The next split would take pool index 8, going on downward from the top.
    EXPECT_EQ(t.list.nextFree, &t.at(8));
    // A split carries its raster's values from x to cnt; the scaler moves them.
    EXPECT_EQ(t.at(11).x, 10);
    EXPECT_EQ(t.at(11).cnt, 9);
    EXPECT_EQ(t.at(11).z, 0x30000);
    EXPECT_EQ(t.at(11).sz, 0x100);
    EXPECT_EQ(t.at(11).f, GFX_RASTER_LEFTCLIP);
}

// With both clip flags set, the clipper uses lx and rx, 6-12, rather than x to x + count, 0-30.
// Consuming removes only 6-12, leaving 0-5 and 13-20.
TEST(CoverageClip, SpansAlreadyMovedAreClippedFromTheirMovedEnds)
{
    TestList t(0, {{{0, 30}}});
    t.at(0).f = GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP;
    t.at(0).lx = 6;
    t.at(0).rx = 12;
    TestCoverage cover(0, {{{0, 8}, {10, 20}}});
    coverageClipConsume(&t.list, &cover.buffer);
    EXPECT_EQ(chainOf(t.list), (Texts{"0:6-8 LR", "0:10-12 L"}));
    EXPECT_EQ(cover.rows(), (Texts{"0-5 13-20"}));
}

TEST(CoverageClip, ConsumingRecyclesEmptiedIntervalsAndNeedsASpareToSplitOne)
{
    struct Case
    {
        const char* name;
        SpanRow spans;
        IntervalRow free;
        int spares;
        Texts rows;
        int sparesAfter;
    };
    // Last case traced: span 0-3 takes the whole interval 1-2, which becomes a spare. Span 8-9
    // then splits 5-12 into 5-7 and 10-12 using that spare, leaving none.
    const Case cases[] = {
        {"an emptied interval becomes a spare", {{0, 9}}, {{2, 5}, {7, 8}}, 0, {""}, 2},
        {"a split takes a spare", {{5, 1}}, {{0, 30}}, 1, {"0-4 7-30"}, 0},
        {"without a spare the interval stays whole", {{5, 1}}, {{0, 30}}, 0, {"0-30"}, 0},
        {"a spare freed earlier in the row serves a later split",
         {{0, 3}, {8, 1}},
         {{1, 2}, {5, 12}},
         0,
         {"5-7 10-12"},
         0},
    };
    for (const Case& c : cases)
    {
        TestList t(0, {c.spans});
        TestCoverage cover(0, {c.free}, c.spares);
        coverageClipConsume(&t.list, &cover.buffer);
        EXPECT_EQ(cover.rows(), c.rows) << c.name;
        EXPECT_EQ(cover.spares(), c.sparesAfter) << c.name;
    }
}

// With the pool used up the clipper goes on clipping without splitting: the raster keeps the
// part in its first interval, and nothing covered is drawn.
TEST(CoverageClip, WithNoRasterLeftForASplitRastersAreStillClipped)
{
    for (const bool consume : {false, true})
    {
        // A pool of 4 for three scanlines leaves no raster to split with. Row 0 and row 1 keep
        // only 10-12; row 2's span 0-30 is cut to the one interval 3-4 and needs no split.
        TestList t(0, {{{10, 9}}, {{10, 9}}, {{0, 30}}}, 4);
        EXPECT_EQ(t.list.unusedRasters, 0);
        TestCoverage cover(0, {{{0, 12}, {15, 30}}, {{0, 12}, {15, 30}}, {{3, 4}}});
        (consume ? coverageClipConsume : coverageClip)(&t.list, &cover.buffer);
        EXPECT_EQ(chainOf(t.list), (Texts{"0:10-12 R", "1:10-12 R", "2:3-4 LR"})) << consume;
        EXPECT_EQ(t.list.unusedRasters, 0);
        if (consume)
        {
            EXPECT_EQ(cover.rows(), (Texts{"0-9 15-30", "0-9 15-30", ""}));
        }
    }
}

TEST(CoverageClip, ListAboveOrBelowTheBufferBecomesOneEmptyRaster)
{
    TestList t(0, {{{1, 1}}, {{1, 1}}});
    // The list starts at the pool's second raster, yet the single empty raster that results is the
    // pool's first.
    t.list.first = &t.at(1);
    TestCoverage cover(2, {{{0, 9}}});
    coverageClip(&t.list, &cover.buffer);
    EXPECT_EQ(t.list.first, &t.at(0));
    EXPECT_EQ(t.at(0).f, GFX_RASTER_EMPTY);
    EXPECT_EQ(t.at(0).next, nullptr);
}

TEST(CoverageClip, DroppingScanlinesAboveTheBufferStartsTheListAtItsFirstRow)
{
    TestList t(2, {{{1, 1}}, {{1, 1}}, {{3, 1}}});
    TestCoverage cover(4, {{{0, 9}}});
    coverageClip(&t.list, &cover.buffer);
    EXPECT_EQ(t.list.first, &t.at(2));
    EXPECT_EQ(t.list.topY, 4);
    // The new first raster loses its newline flag, since it now begins the list rather than a new
    // scanline within it.
    EXPECT_EQ(t.at(2).f & GFX_RASTER_NEWLINE, 0);
}

// ---- Depth ----

// A z buffer of one row, every entry far unless set.
struct TestDepth
{
    // One row of width entries, all far, with the row stamp given by stamp.
    explicit TestDepth(std::int32_t width, std::int32_t stamp = 0x10)
        : stamps{stamp}, entries(static_cast<std::size_t>(width), GFX_ZBUFFER_FAR)
    {
        buffer.rowStride = width;
        buffer.rowCount = 1;
        buffer.rowStamps = stamps.data();
        buffer.depths = entries.data();
    }
    // Entry x holds depth under stamp.
    void set(int x, std::uint32_t stamp, std::uint32_t depth)
    {
        // Entry layout: stamp in the upper 16 bits, depth in the lower 16.
        entries[static_cast<std::size_t>(x)] = stamp << 16 | depth;
    }

    std::vector<std::int32_t> stamps;
    std::vector<std::uint32_t> entries;
    GFXZBuffer buffer{};
};

TEST(ZBufferClip, KeepsTheVisibleRunsAndEntersTheirDepths)
{
    constexpr std::uint32_t S = 0x10; // the row's stamp
    // An entry set before clipping: its column, stamp and depth.
    struct Hidden
    {
        int x;
        std::uint32_t stamp;
        std::uint32_t depth;
    };
    struct Case
    {
        const char* name;
        std::vector<Hidden> stored;
        Texts chain;
        std::vector<int> written; // pixels whose entry now holds their candidate
    };
    // Pixels 10 to 19 at depth 50 (z = 50 << 16, no step).
    const Case cases[] = {
        {"13 and 14 hidden",
         {{13, S, 40}, {14, S, 49}},
         {"0:10-12 R", "0:15-19 LR"},
         {10, 11, 12, 15, 16, 17, 18, 19}},
        {"10 to 12 hidden",
         {{10, S, 1}, {11, S, 1}, {12, S, 1}},
         {"0:13-19 L"},
         {13, 14, 15, 16, 17, 18, 19}},
        {"19 hidden", {{19, S, 1}}, {"0:10-18 R"}, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {"all hidden",
         {{10, S, 0},
          {11, S, 0},
          {12, S, 0},
          {13, S, 0},
          {14, S, 0},
          {15, S, 0},
          {16, S, 0},
          {17, S, 0},
          {18, S, 0},
          {19, S, 0}},
         {"0:empty"},
         {}},
        {"an equal depth is visible",
         {{12, S, 50}},
         {"0:10-19"},
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"a greater stamp never hides",
         {{11, S + 1, 0}, {12, 0xFFFF, 0}},
         {"0:10-19"},
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"a smaller stamp hides whatever its depth",
         {{11, S - 1, 0xFFFF}},
         {"0:10-10 R", "0:12-19 LR"},
         {10, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"runs split twice",
         {{11, S, 0}, {14, S, 0}, {17, S, 0}, {18, S, 0}},
         {"0:10-10 R", "0:12-13 LR", "0:15-16 LR", "0:19-19 LR"},
         {10, 12, 13, 15, 16, 19}},
    };
    // Each written pixel ends as S << 16 | 50. Every other entry must keep what it held.
    for (const Case& c : cases)
    {
        TestList t(0, {{{10, 9}}});
        t.at(0).z = 50 << 16;
        t.at(0).sz = 0;
        TestDepth depth(24, S);
        for (const Hidden& h : c.stored)
            depth.set(h.x, h.stamp, h.depth);
        std::vector<std::uint32_t> expected = depth.entries;
        for (int x : c.written)
            expected[static_cast<std::size_t>(x)] = S << 16 | 50;
        zBufferClip(&t.list, &depth.buffer);
        EXPECT_EQ(chainOf(t.list), c.chain) << c.name;
        EXPECT_EQ(depth.entries, expected) << c.name;
    }
}

TEST(ZBufferClip, DepthStepsFromTheRasterOrOnTheLinearPathFromTheHeader)
{
    // Depth 100.5 at x = 2, stepping by 2.25; entry 5 (depth 107.25) is hidden by 106.
    for (const bool linear : {false, true})
    {
        TestList t(0, {{{2, 5}}});
        // z 0x8000 is half a unit, so depths go 100.5, 102.75, 105, 107.25, 109.5, 111.75 from x =
        // 2 and are stored truncated. At x = 5, 107.25 lies behind 106 and is dropped. The step
        // that is not in use is set to 0x7FFF0000, so reading the wrong one would break every
        // depth.
        t.at(0).z = 100 << 16 | 0x8000;
        t.at(0).sz = linear ? 0x7FFF0000 : 0x24000;
        t.list.sz = linear ? 0x24000 : 0x7FFF0000;
        TestDepth depth(8, 3);
        depth.set(5, 3, 106);
        (linear ? zBufferClipLinear : zBufferClip)(&t.list, &depth.buffer);
        EXPECT_EQ(chainOf(t.list), (Texts{"0:2-4 R", "0:6-7 LR"})) << linear;
        const std::uint32_t s = 3u << 16;
        EXPECT_EQ(depth.entries,
                  (std::vector<std::uint32_t>{GFX_ZBUFFER_FAR, GFX_ZBUFFER_FAR, s | 100, s | 102,
                                              s | 105, s | 106, s | 109, s | 111}))
            << linear;
    }
}

TEST(ZBufferClip, MovedSpansStartAtTheirLeftEndsDepth)
{
    TestList t(0, {{{0, 9}}});
    GFXRaster& r = t.at(0);
    r.f = GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP;
    r.lx = 4;
    r.rx = 6;
    // Depth 10 at x = 0 stepping by 1 gives 14 at lx = 4, which is behind 13. x = 5 and x = 6 get
    // 15 and 16.
    r.z = 10 << 16;
    r.sz = 1 << 16;
    TestDepth depth(10);
    depth.set(4, 0x10, 13);
    zBufferClip(&t.list, &depth.buffer);
    // Depth 14 at lx is behind 13; depth 10, the raster's start, would not be.
    EXPECT_EQ(chainOf(t.list), (Texts{"0:5-6 LR"}));
    EXPECT_EQ(depth.entries[4], 0x10u << 16 | 13);
    EXPECT_EQ(depth.entries[5], 0x10u << 16 | 15);
    EXPECT_EQ(depth.entries[6], 0x10u << 16 | 16);
    EXPECT_EQ(depth.entries[3], GFX_ZBUFFER_FAR);
    EXPECT_EQ(depth.entries[7], GFX_ZBUFFER_FAR);
}

TEST(ZBufferClip, RowsFollowTheNewlinesFromTopY)
{
    // topY 1, so the two scanlines use rows 1 and 2, with stamps 8 and 9. Row 0 is left as it was.
    TestList t(1, {{{0, 1}}, {{0, 1}}});
    std::vector<std::int32_t> stamps{7, 8, 9};
    std::vector<std::uint32_t> entries(6, GFX_ZBUFFER_FAR);
    GFXZBuffer buffer{2, 3, stamps.data(), entries.data()};
    // Entry stamp 0 is below row 2's stamp 9, so it hides x = 1 at any depth. x = 0 is kept, and z
    // 0 gives the entry 9 << 16.
    entries[2 * 2 + 1] = 0; // row 2, x = 1: nearest under the smallest stamp
    zBufferClip(&t.list, &buffer);
    EXPECT_EQ(chainOf(t.list), (Texts{"1:0-1", "2:0-0 R"}));
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{GFX_ZBUFFER_FAR, GFX_ZBUFFER_FAR, 8u << 16,
                                                   8u << 16, 9u << 16, 0}));
}

// With no raster left for a split, the first run stays whole and the later run is neither
// drawn nor entered, so the z buffer keeps what is on the surface.
TEST(ZBufferClip, WithNoRasterLeftForASplitTheLaterRunIsDropped)
{
    // Two rasters in the pool: one for the scanline and none free for a split.
    TestList t(0, {{{10, 9}}}, 2);
    EXPECT_EQ(t.list.unusedRasters, 0);
    t.at(0).z = 50 << 16;
    TestDepth depth(24);
    depth.set(13, 0x10, 0);
    const std::vector<std::uint32_t> before = depth.entries;
    zBufferClip(&t.list, &depth.buffer);
    EXPECT_EQ(chainOf(t.list), (Texts{"0:10-12 R"}));
    // The kept run still has its left end at or before its right end after the cut.
    EXPECT_LE(t.at(0).lx, t.at(0).rx);
    for (int x = 0; x < 24; ++x)
        EXPECT_EQ(depth.entries[static_cast<std::size_t>(x)],
                  x >= 10 && x <= 12 ? 0x10u << 16 | 50 : before[static_cast<std::size_t>(x)])
            << x;
}

TEST(ZBufferClip, SplitsGoOnBelowTheCoverageClippersSplits)
{
    TestList t(0, {{{0, 9}}}, 8);
    TestCoverage cover(0, {{{0, 3}, {6, 9}}});
    // The coverage split takes pool index 7 and leaves nextFree at 6.
    coverageClip(&t.list, &cover.buffer);
    ASSERT_EQ(t.list.nextFree, &t.at(6));
    TestDepth depth(10);
    // Stamp 0x0F is below the row's 0x10, so x = 1 is hidden. The depth clip splits raster 0 into
    // 0-0 and 2-3, taking index 6 for the second part and linking it ahead of the coverage split
    // at index 7.
    depth.set(1, 0x0F, 0);
    zBufferClip(&t.list, &depth.buffer);
    EXPECT_EQ(chainOf(t.list), (Texts{"0:0-0 R", "0:2-3 LR", "0:6-9 L"}));
    EXPECT_EQ(t.at(0).next, &t.at(6));
    EXPECT_EQ(t.at(6).next, &t.at(7));
    EXPECT_EQ(t.list.nextFree, &t.at(5));
}

} // namespace
