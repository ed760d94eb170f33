// The clip and containment helpers: the containment tests, the intersection (a one-pixel
// intersection is not empty), the line clip's cuts and exchanges, the bitmap clips with their
// offsets, and the raster list clip over filled and outlined ellipse lists.
#include <gtest/gtest.h>

#include <vector>

#include "g_clip.h"
#include "p_raster.h"

namespace
{

// Compares each coordinate on its own line, so a failure names the field that differs, and each
// message carries the table case's name.
void expectRect(const IntRect& r, int x0, int y0, int x1, int y1, const char* name = "")
{
    EXPECT_EQ(r.topLeft.x, x0) << name;
    EXPECT_EQ(r.topLeft.y, y0) << name;
    EXPECT_EQ(r.bottomRight.x, x1) << name;
    EXPECT_EQ(r.bottomRight.y, y1) << name;
}

// ---- Containment, intersection and union ----

TEST(ClipContainment, PointAndRectangleTestIncludeTheEdges)
{
    // The bottom-right corner is inclusive, so r covers 8 x 8 pixels, from 0 to 7 on each axis.
    const IntRect r(0, 0, 7, 7);
    struct Case
    {
        IntPoint2 p;
        bool inside;
    };
    // Every corner and edge pixel counts as inside. One step past any edge (-1 or 8) does not.
    const Case cases[] = {{{0, 0}, true},   {{7, 7}, true},  {{7, 0}, true},   {{3, 4}, true},
                          {{-1, 3}, false}, {{8, 3}, false}, {{3, -1}, false}, {{3, 8}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(pointInRect(&c.p, &r), c.inside) << c.p.x << "," << c.p.y;

    // across runs one column past r's right edge, so it is not contained. same equals r, so
    // containment is not strict: equal rectangles pass.
    const IntRect inner(1, 1, 7, 7), across(1, 1, 8, 7), same(0, 0, 7, 7);
    EXPECT_TRUE(rectInRect(&inner, &r));
    EXPECT_TRUE(rectInRect(&same, &r));
    EXPECT_FALSE(rectInRect(&across, &r));
}

TEST(ClipContainment, PolygonInsideWhenEveryVertexIs)
{
    // Every vertex lies within 0..7 on both axes. The poly holds pointers to these vertices, so
    // moving v1 after the poly is built changes what polyInRect sees.
    GFXVertex v0(0, 0, 0, 1.0f), v1(7, 3, 0, 1.0f), v2(2, 7, 0, 1.0f);
    GFXVertex* vertices[] = {&v0, &v1, &v2};
    GFXPoly poly{};
    poly.vertices = vertices;
    poly.vertexCount = 3;
    const IntRect r(0, 0, 7, 7);
    EXPECT_TRUE(polyInRect(&poly, &r));
    // Moving this single vertex one column out is enough to fail the test, so one vertex outside
    // makes the polygon outside.
    v1.x = 8;
    EXPECT_FALSE(polyInRect(&poly, &r));
}

TEST(ClipIntersect, ResultAndEmptiness)
{
    struct Case
    {
        const char* name;
        IntRect a, b;
        IntRect result;
        bool notEmpty;
    };
    // A shared edge column or row still counts as an intersection, as in "one column" with x from
    // 10 to 10. In "apart in x", b starts at 11, and the result written back is the inverted
    // 11..10, reported as empty. The function writes its result even when it returns false.
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 3, 20, 8}, {5, 3, 10, 8}, true},
        {"one column", {0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, true},
        {"one row", {0, 0, 10, 10}, {0, 10, 10, 20}, {0, 10, 10, 10}, true},
        {"one pixel", {0, 0, 10, 10}, {10, 10, 20, 20}, {10, 10, 10, 10}, true},
        {"apart in x", {0, 0, 10, 10}, {11, 0, 20, 10}, {11, 0, 10, 10}, false},
        {"apart in y", {0, 0, 10, 10}, {0, 12, 10, 20}, {0, 12, 10, 10}, false},
        {"inside", {2, 2, 4, 4}, {0, 0, 10, 10}, {2, 2, 4, 4}, true},
    };
    for (const Case& c : cases)
    {
        // intersectRect overwrites its first argument with the result, so each case works on a
        // copy of a.
        IntRect a = c.a;
        EXPECT_EQ(intersectRect(&a, &c.b), c.notEmpty) << c.name;
        expectRect(a, c.result.topLeft.x, c.result.topLeft.y, c.result.bottomRight.x,
                   c.result.bottomRight.y, c.name);
    }
}

TEST(ClipIntersect, UnionTakesTheOuterEdges)
{
    const IntRect a(0, 5, 3, 9), b(-2, 6, 1, 12);
    // out is seeded with 99s to show that every field is written. The union takes the smaller left
    // and top and the larger right and bottom: min(0,-2)=-2, min(5,6)=5, max(3,1)=3, max(9,12)=12.
    IntRect out(99, 99, 99, 99);
    unionRect(&a, &b, &out);
    expectRect(out, -2, 5, 3, 12);
}

// ---- clipLine ----

TEST(ClipLine, CutsAndRejections)
{
    const IntRect clip(0, 0, 7, 7);
    struct Case
    {
        const char* name;
        IntPoint2 a, b;
        bool visible;
        IntPoint2 ra, rb;
    };
    // Rejected lines come back with both ends unchanged. Ends are never swapped, so in the
    // exchanged case a stays the cut right end (7,3). The diagonal from (-2,-2) ends at (7,6), not
    // (7,7), which pins the integer result of the cut.
    const Case cases[] = {
        {"horizontal through", {-10, 5}, {10, 5}, true, {0, 5}, {7, 5}},
        {"vertical down", {0, 0}, {0, 20}, true, {0, 0}, {0, 7}},
        {"both left", {-5, 1}, {-1, 6}, false, {-5, 1}, {-1, 6}},
        {"both right", {8, 1}, {12, 6}, false, {8, 1}, {12, 6}},
        {"both above", {1, -3}, {6, -1}, false, {1, -3}, {6, -1}},
        {"both below", {1, 8}, {6, 9}, false, {1, 8}, {6, 9}},
        {"exchanged ends keep their own", {12, 3}, {2, 3}, true, {7, 3}, {2, 3}},
        {"diagonal truncates", {-2, -2}, {20, 20}, true, {0, 0}, {7, 6}},
        {"inside untouched", {1, 2}, {6, 5}, true, {1, 2}, {6, 5}},
        {"upward line", {3, 10}, {3, -4}, true, {3, 7}, {3, 0}},
        // The x cut leaves both ends above the rectangle: the second rejection.
        {"misses the corner", {-4, 2}, {2, -4}, false, {-4, 2}, {2, -4}},
    };
    for (const Case& c : cases)
    {
        // clipLine rewrites both endpoints in place, so each case clips fresh copies.
        IntPoint2 a = c.a, b = c.b;
        EXPECT_EQ(clipLine(&a, &b, &clip), c.visible) << c.name;
        EXPECT_EQ(a.x, c.ra.x) << c.name;
        EXPECT_EQ(a.y, c.ra.y) << c.name;
        EXPECT_EQ(b.x, c.rb.x) << c.name;
        EXPECT_EQ(b.y, c.rb.y) << c.name;
    }
}

// ---- Bitmap clips ----

TEST(ClipBitmap, EdgesMoveTheSourceOneForOne)
{
    const IntRect clip(0, 0, 99, 99);
    // dst begins 4 columns left of the clip. Its left edge moves to 0, and src's left edge moves
    // the same 4 columns, to 4, so the two rectangles stay the same size.
    IntRect dst(-4, 0, 9, 9), src(0, 0, 13, 9);
    EXPECT_TRUE(clipBitmapRect(&src, &dst, &clip));
    expectRect(dst, 0, 0, 9, 9);
    expectRect(src, 4, 0, 13, 9);

    const IntRect small(2, 3, 5, 6);
    // Each destination edge moves by its cut into small, and src moves by the same amounts: left
    // +2 gives 12, top +3 gives 23, right -4 gives 15 and bottom -3 gives 26.
    IntRect dst2(0, 0, 9, 9), src2(10, 20, 19, 29);
    EXPECT_TRUE(clipBitmapRect(&src2, &dst2, &small));
    expectRect(dst2, 2, 3, 5, 6);
    expectRect(src2, 12, 23, 15, 26);

    // dst starts at x 100, past the clip's right edge of 99, so nothing is left and the call
    // returns false.
    IntRect dst3(100, 0, 109, 9), src3(0, 0, 9, 9);
    EXPECT_FALSE(clipBitmapRect(&src3, &dst3, &clip));
}

TEST(ClipBitmap, TwoPassesSourceThenDestination)
{
    // The source runs off the bitmap on the left; the destination then off the clip at the
    // bottom right.
    const IntRect bitmap(0, 0, 15, 15), clip(0, 0, 19, 19);
    // Pass one: src's left edge of -3 moves to 0 within the bitmap, and dst's left moves by 3 to
    // 13. Pass two: dst is cut at the clip, with the right edge 22 to 19 (-3) and the bottom 23 to
    // 19 (-4). src moves by the same amounts, giving a right of 6 and a bottom of 7.
    IntRect src(-3, 2, 9, 11), dst(10, 14, 22, 23);
    EXPECT_TRUE(clipBitmapRects(&src, &bitmap, &dst, &clip));
    expectRect(src, 0, 2, 6, 7);
    expectRect(dst, 13, 14, 19, 19);

    // src2 starts at x 16, right of the bitmap's last column 15, so the first pass already rejects
    // it.
    IntRect src2(16, 0, 20, 4), dst2(0, 0, 4, 4);
    EXPECT_FALSE(clipBitmapRects(&src2, &bitmap, &dst2, &clip));
}

TEST(ClipScaledBitmap, OffsetsAndProportionalSource)
{
    const IntRect clip(0, 0, 99, 99);
    struct Case
    {
        const char* name;
        IntRect src, dst, clip;
        int mirror;
        bool visible;
        IntRect rsrc, rdst;
        int offX, offY;
    };
    // The source moves in proportion to the destination cut, rounded down. In "left", 10 of dst's
    // 20 columns are cut, so src moves by 10*10/20=5. In "both ends", 10 of 120 columns gives 0,
    // so src stays whole. The offsets hold a near-end cut as a positive count on a forward axis
    // and a far-end cut as a negative count on a mirrored axis. In "outside", the call still
    // writes the emptied rectangles before it returns false.
    const Case cases[] = {
        {"left", {0, 0, 9, 9}, {-10, 0, 9, 9}, clip, 0, true, {5, 0, 9, 9}, {0, 0, 9, 9}, 10, 0},
        {"left mirrored",
         {0, 0, 9, 9},
         {-10, 0, 9, 9},
         clip,
         GFX_CLIP_MIRROR_X,
         true,
         {0, 0, 9, 9},
         {0, 0, 9, 9},
         0,
         0},
        {"right", {0, 0, 9, 9}, {90, 0, 109, 9}, clip, 0, true, {0, 0, 4, 9}, {90, 0, 99, 9}, 0, 0},
        {"right mirrored",
         {0, 0, 9, 9},
         {90, 0, 109, 9},
         clip,
         GFX_CLIP_MIRROR_X,
         true,
         {0, 0, 4, 9},
         {90, 0, 99, 9},
         -10,
         0},
        {"top", {0, 0, 9, 9}, {0, -10, 9, 9}, clip, 0, true, {0, 5, 9, 9}, {0, 0, 9, 9}, 0, 10},
        {"bottom mirrored",
         {0, 0, 9, 9},
         {0, 90, 9, 109},
         clip,
         GFX_CLIP_MIRROR_Y,
         true,
         {0, 0, 9, 4},
         {0, 90, 9, 99},
         0,
         -10},
        // Clipped at both ends of a forward axis: the start keeps its offset.
        {"both ends",
         {0, 0, 9, 9},
         {-10, -6, 109, 105},
         clip,
         0,
         true,
         {0, 0, 9, 9},
         {0, 0, 99, 99},
         10,
         6},
        {"both ends mirrored",
         {0, 0, 9, 9},
         {-10, 0, 109, 9},
         clip,
         GFX_CLIP_MIRROR_X,
         true,
         {0, 0, 9, 9},
         {0, 0, 99, 9},
         -10,
         0},
        {"outside",
         {0, 0, 9, 9},
         {100, 0, 109, 9},
         clip,
         0,
         false,
         {0, 0, -1, 9},
         {100, 0, 99, 9},
         0,
         0},
    };
    for (const Case& c : cases)
    {
        IntRect src = c.src, dst = c.dst;
        // The offsets start at 0 for every case, so the expected values come only from this call.
        std::int32_t offX = 0, offY = 0;
        EXPECT_EQ(clipScaledBitmapRect(&src, &dst, &c.clip, &offX, &offY, c.mirror), c.visible)
            << c.name;
        expectRect(src, c.rsrc.topLeft.x, c.rsrc.topLeft.y, c.rsrc.bottomRight.x,
                   c.rsrc.bottomRight.y, c.name);
        expectRect(dst, c.rdst.topLeft.x, c.rdst.topLeft.y, c.rdst.bottomRight.x,
                   c.rdst.bottomRight.y, c.name);
        EXPECT_EQ(offX, c.offX) << c.name;
        EXPECT_EQ(offY, c.offY) << c.name;
    }
}

TEST(ClipScaledBitmap, EmptyRectanglesAreRejectedUntouched)
{
    const IntRect clip(0, 0, 99, 99);
    // Each of these has its left edge past its right edge, or its top past its bottom. Given as
    // source or destination, the call rejects it before clipping, and the other rectangle and the
    // offsets stay as they were.
    const IntRect empties[] = {{5, 0, 4, 9}, {0, 5, 9, 4}};
    for (const IntRect& empty : empties)
    {
        IntRect src = empty, dst(-10, -10, 9, 9);
        std::int32_t offX = 0, offY = 0;
        EXPECT_FALSE(clipScaledBitmapRect(&src, &dst, &clip, &offX, &offY, 0));
        expectRect(dst, -10, -10, 9, 9);
        EXPECT_EQ(offX, 0);

        IntRect src2(0, 0, 9, 9), dst2 = empty;
        EXPECT_FALSE(clipScaledBitmapRect(&src2, &dst2, &clip, &offX, &offY, 0));
        expectRect(src2, 0, 0, 9, 9);

        // The Alt form clips a against b and c against d. The same clip serves as both bounds
        // here.
        IntRect a = empty, c(0, 0, 9, 9);
        EXPECT_FALSE(clipScaledBitmapRectAlt(&a, &clip, &c, &clip, &offX, &offY));
        expectRect(c, 0, 0, 9, 9);
    }
}

TEST(ClipScaledBitmap, AltScalesNearEdgesAndMovesFarEdgesOneForOne)
{
    // a 20 wide stands for c 10 wide: a's near clip of 4 moves c by 2; a's far clip of 3
    // moves c's far edge by 3. Then c against d: near clip of 1 moves a by 2.
    IntRect a(-4, 0, 15, 9), c(5, 0, 14, 9);
    const IntRect b(0, 0, 12, 99), d(8, 0, 99, 99);
    std::int32_t offX = 0, offY = 0;
    // a 20 wide against b is cut by 4 at the near end, so c.x0 moves by 4*10/20=2, from 5 to 7.
    // The far cut of 3 moves c.x1 from 14 to 11. Then c against d is cut by 1 at the near end, so
    // a.x0 moves by 2, from 0 to 2. offX adds up minus c.x0 at each move: -5 and -7.
    EXPECT_TRUE(clipScaledBitmapRectAlt(&a, &b, &c, &d, &offX, &offY));
    expectRect(a, 2, 0, 12, 9);
    expectRect(c, 8, 0, 11, 9);
    EXPECT_EQ(offX, -5 - 7); // c.x0 before each move
    EXPECT_EQ(offY, 0);
}

// ---- clipRasterList ----

struct Piece
{
    // cnt is copied as it stands into GFXRaster::cnt. The tests only compare it.
    int x, cnt;
    int f = 0; // extra flags, e.g. GFX_RASTER_EMPTY
};

// An ellipse-style list from topY: rows[k] holds the pieces of scanline topY + k, one (filled
// ellipse) or two (outline: left pieces first in the pool, right pieces after them).
struct EllipseList
{
    // list points into pool's storage, so an EllipseList must not be copied or have its pool
    // resized: a copy's list would still point at the original's pool.
    std::vector<GFXRaster> pool;
    GFXRasterList list{};

    EllipseList(int topY, const std::vector<std::vector<Piece>>& rows)
    {
        const std::size_t h = rows.size();
        // Row 0 decides the pool size. A later row with more pieces than row 0 would index past
        // the pool, so every row must have as many pieces as row 0, and there must be at least one
        // row.
        const bool two = rows[0].size() == 2;
        pool.assign(two ? 2 * h : h, GFXRaster{});
        GFXRaster* previous = nullptr;
        for (std::size_t k = 0; k < h; ++k)
            for (std::size_t i = 0; i < rows[k].size(); ++i)
            {
                // Pool slot k + i*h puts all left pieces first and the right pieces after them.
                // The chain links them row by row: for h=4, row 1 links its left piece at slot 1
                // to its right piece at slot 5.
                GFXRaster& r = pool[k + i * h];
                r.x = rows[k][i].x;
                r.cnt = rows[k][i].cnt;
                // Only the first piece of each row after the first carries NEWLINE, the same form
                // the tests expect of the first raster after clipping.
                r.f = rows[k][i].f | (k > 0 && i == 0 ? GFX_RASTER_NEWLINE : 0);
                if (previous)
                    previous->next = &r;
                previous = &r;
            }
        // Ends the chain at the last linked raster. This needs at least one piece in total.
        previous->next = nullptr;
        list.topY = topY;
        list.height = static_cast<int>(h);
        // maxRasters counts every pool slot, including slots no row used.
        list.maxRasters = static_cast<int>(pool.size());
        list.pool = pool.data();
        list.first = pool.data();
    }

    // Counts the rasters reachable from first, which after clipping are the ones that survived.
    int chainLength() const
    {
        int n = 0;
        for (const GFXRaster* r = list.first; r; r = r->next)
            ++n;
        return n;
    }
};

// A filled ellipse five rows high: one raster per row, widest on the middle row, which starts at x
// 1.
const std::vector<std::vector<Piece>> kFiveRows = {
    {{4, 2}}, {{2, 6}}, {{1, 8}}, {{2, 6}}, {{4, 2}}};

TEST(ClipRasterList, ListAboveOrBelowTheClipIsLeftAsItWas)
{
    // The list's rows are y 10 to 14. The first clip starts at 15 and the second ends at 9. The
    // test expects true (nothing to draw), with the list and out left exactly as they were.
    for (const IntRect& clip : {IntRect(0, 15, 20, 30), IntRect(0, 0, 20, 9)})
    {
        EllipseList e(10, kFiveRows);
        IntRect out(7, 7, 7, 7);
        EXPECT_TRUE(clipRasterList(&e.list, &clip, &out));
        EXPECT_EQ(e.list.topY, 10);
        EXPECT_EQ(e.list.height, 5);
        EXPECT_EQ(e.chainLength(), 5);
        expectRect(out, 7, 7, 7, 7);
    }
}

TEST(ClipRasterList, RowsInsideTheClipAreKept)
{
    struct Case
    {
        const char* name;
        IntRect clip;
        int topY, height, chain;
    };
    // With one raster per row, the row offset from topY 10 is also the pool index of the new first
    // raster. In "middle rows", the clip rows 12..13 keep pool[2] and pool[3].
    const Case cases[] = {
        {"middle rows", {0, 12, 20, 13}, 12, 2, 2},
        {"top two", {0, 0, 20, 11}, 10, 2, 2},
        {"bottom from 13", {0, 13, 20, 40}, 13, 2, 2},
        {"all", {0, 0, 20, 40}, 10, 5, 5},
    };
    for (const Case& c : cases)
    {
        EllipseList e(10, kFiveRows);
        IntRect out(0, 0, 0, 0);
        // false means something is left to draw. out gets the y range of the rows that were kept.
        EXPECT_FALSE(clipRasterList(&e.list, &c.clip, &out)) << c.name;
        EXPECT_EQ(e.list.topY, c.topY) << c.name;
        EXPECT_EQ(e.list.height, c.height) << c.name;
        EXPECT_EQ(e.chainLength(), c.chain) << c.name;
        EXPECT_EQ(out.topLeft.y, c.topY) << c.name;
        EXPECT_EQ(out.bottomRight.y, c.topY + c.height - 1) << c.name;
        EXPECT_EQ(e.list.first->f & GFX_RASTER_NEWLINE, 0) << c.name;
        EXPECT_EQ(e.list.first, &e.pool[c.topY - 10]) << c.name;
    }
}

TEST(ClipRasterList, ColumnsAreClippedAndMarked)
{
    EllipseList e(0, kFiveRows);
    // Columns 3 to 6 are kept. The rows that reach past both ends get both clip flags, with lx and
    // rx set to the clip's 3 and 6.
    const IntRect clip(3, 0, 6, 10);
    IntRect out;
    EXPECT_FALSE(clipRasterList(&e.list, &clip, &out));
    // Row 0: 4..6 stays; rows 1-3 cut at both ends; row 4 as row 0.
    EXPECT_EQ(e.pool[0].f & (GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP), 0);
    for (int k = 1; k <= 3; ++k)
    {
        EXPECT_EQ(e.pool[k].x, 3) << k;
        EXPECT_EQ(e.pool[k].cnt, 3) << k;
        EXPECT_EQ(e.pool[k].lx, 3) << k;
        EXPECT_EQ(e.pool[k].rx, 6) << k;
        EXPECT_EQ(e.pool[k].f, GFX_RASTER_NEWLINE | GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP)
            << k;
    }
}

TEST(ClipRasterList, HiddenTopRowStaysFirstWithoutASkip)
{
    // Rows 10..12: the clip keeps y 5..11, which drops row 12. Row 10, at x 0, lies left of column
    // 3 and is hidden, but the clip's top is above the list, so no row is skipped: row 10 stays
    // first, marked EMPTY.
    EllipseList e(10, {{{0, 1}}, {{4, 4}}, {{5, 3}}});
    const IntRect clip(3, 5, 20, 11);
    IntRect out;
    EXPECT_FALSE(clipRasterList(&e.list, &clip, &out));
    EXPECT_EQ(e.list.first, &e.pool[0]);
    EXPECT_NE(e.pool[0].f & GFX_RASTER_EMPTY, 0);
    EXPECT_EQ(e.list.topY, 10);
    EXPECT_EQ(e.list.height, 2);
}

TEST(ClipRasterList, HiddenLeadingRowsAreDroppedAfterASkip)
{
    // The clip's top of 1 skips row 0. Rows 1 and 2, at x 0, are then hidden left of column 3 and
    // are dropped too, so the list starts at row 3 without NEWLINE, with topY 3 and height 2. Only
    // out's y range is checked.
    EllipseList e(0, {{{9, 1}}, {{0, 1}}, {{0, 1}}, {{4, 4}}, {{5, 3}}});
    const IntRect clip(3, 1, 20, 20);
    IntRect out;
    EXPECT_FALSE(clipRasterList(&e.list, &clip, &out));
    EXPECT_EQ(e.list.first, &e.pool[3]);
    EXPECT_EQ(e.list.first->f & GFX_RASTER_NEWLINE, 0);
    EXPECT_EQ(e.list.topY, 3);
    EXPECT_EQ(e.list.height, 2);
    expectRect(out, out.topLeft.x, 3, out.bottomRight.x, 4);

    // Every row is either skipped or hidden, so nothing is left and the call returns true.
    EllipseList hidden(0, {{{9, 1}}, {{0, 1}}, {{0, 1}}});
    EXPECT_TRUE(clipRasterList(&hidden.list, &clip, &out));
}

TEST(ClipRasterList, OutlineRowWithOnlyItsRightPieceVisibleStays)
{
    // Rows of an outline: left and right pieces; on row 2 only the right piece is visible.
    EllipseList e(0, {{{3, 1}, {5, 1}}, {{1, 1}, {7, 1}}, {{0, 0}, {9, 0}}, {{1, 1}, {7, 1}}});
    // Rows 0 and 1 fall above y 2. On row 2 the left piece at x 0 is hidden but the right piece at
    // x 9 is visible, so the row is kept whole. Its left piece becomes first, marked EMPTY, and
    // rows 2 and 3 give 4 rasters.
    const IntRect clip(5, 2, 20, 20);
    IntRect out;
    EXPECT_FALSE(clipRasterList(&e.list, &clip, &out));
    EXPECT_EQ(e.list.first, &e.pool[2]);
    EXPECT_NE(e.pool[2].f & GFX_RASTER_EMPTY, 0);
    EXPECT_EQ(e.pool[2].f & GFX_RASTER_NEWLINE, 0);
    EXPECT_EQ(e.pool[4 + 2].f & GFX_RASTER_EMPTY, 0);
    EXPECT_EQ(e.list.topY, 2);
    EXPECT_EQ(e.list.height, 2);
    EXPECT_EQ(e.chainLength(), 4);
}

TEST(ClipRasterList, EmptyClipInsideTheRowsKeepsNothing)
{
    // Both clips are inverted (y 13 over 12; x 6 over 5) yet lie within the list's rows. Each one
    // returns true.
    const IntRect clips[] = {IntRect(0, 13, 20, 12), IntRect(6, 10, 5, 14)};
    for (const IntRect& clip : clips)
    {
        EllipseList e(10, kFiveRows);
        IntRect out;
        EXPECT_TRUE(clipRasterList(&e.list, &clip, &out));
    }
}

TEST(ClipRasterList, AlreadyEmptyRasterKeepsItsFlag)
{
    // A raster already flagged EMPTY, with a cnt of -1, keeps the flag and is not dropped, so all
    // three rows stay.
    EllipseList e(0, {{{2, 3}}, {{2, -1, GFX_RASTER_EMPTY}}, {{2, 3}}});
    const IntRect clip(0, 0, 20, 20);
    IntRect out;
    EXPECT_FALSE(clipRasterList(&e.list, &clip, &out));
    EXPECT_NE(e.pool[1].f & GFX_RASTER_EMPTY, 0);
    EXPECT_EQ(e.list.height, 3);
}

} // namespace
