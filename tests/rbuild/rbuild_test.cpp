// The raster builders: the bitmap and rectangle rows, the ellipse and outline rows of worked
// examples and their symmetry, every ellipse inside its bounds, the pinned shapes outside the
// walk's range, the line rows of worked examples and a property sweep over short lines, and
// the clip of a chain to an ellipse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guardedsurface.h"
#include "rbuild.h"
#include "render.h"

namespace
{

constexpr int kPool = 2048;

// A block of kPool rasters for one build; each test hands first() to a builder and then reads the
// rasters back by index, so these tests also check where in the block a builder writes each row.
struct Pool
{
    std::vector<GFXRaster> rasters = std::vector<GFXRaster>(kPool);
    GFXRaster* first() { return rasters.data(); }
};

// One raster's start column and cnt, where cnt is one less than the pixel count (rowWidths adds 1,
// and the grid fill covers x through x + cnt inclusive); the defaulted == lets whole chains be
// compared as vectors.
struct Span
{
    int x, cnt;
    bool operator==(const Span&) const = default;
};

// The chain's rasters in order, each as (x, cnt), with flag checks: f 0 on the first raster,
// NEWLINE on every later one when rowsOnly.
std::vector<Span> chainSpans(const GFXRaster* first)
{
    std::vector<Span> out;
    // The kPool cap ends the walk even if the next pointers form a loop, so a broken chain fails
    // the comparison instead of hanging the test.
    for (const GFXRaster* r = first; r && out.size() < kPool; r = r->next)
        out.push_back({r->x, r->cnt});
    return out;
}

// Passes only for a chain laid out contiguously from first: the n-th link must be first + n, only
// the head lacks NEWLINE, and the chain holds exactly rows links.
void expectRowChain(const GFXRaster* first, int rows)
{
    int n = 0;
    for (const GFXRaster* r = first; r; r = r->next, ++n)
    {
        // An ASSERT inside a helper returns only from the helper, so an overlong chain stops this
        // walk but the calling test goes on running.
        ASSERT_LT(n, rows);
        EXPECT_EQ(r, first + n);
        EXPECT_EQ(r->f & GFX_RASTER_NEWLINE, n == 0 ? 0 : GFX_RASTER_NEWLINE) << n;
    }
    EXPECT_EQ(n, rows);
}

// ---- Bitmap and rectangle rows ----

TEST(RasterBuild, BitmapRowsStepV)
{
    Pool pool;
    GFXRasterList list{};
    list.pool = pool.first();
    // maxRasters equals the row count here, so all four rows must be written.
    list.maxRasters = 4;
    // Four rows that keep x 7, cnt 5 and u 3, with v starting at 10 and stepping by -1 to give 10,
    // 9, 8, 7.
    buildBitmapRasters(&list, 4, 7, 5, 3, 10, -1);
    expectRowChain(pool.first(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(pool.rasters[i].x, 7);
        EXPECT_EQ(pool.rasters[i].cnt, 5);
        EXPECT_EQ(pool.rasters[i].u, 3);
        EXPECT_EQ(pool.rasters[i].v, 10 - i);
    }
}

TEST(RasterBuild, BitmapRowsBeyondThePoolOrNoneWriteNothing)
{
    // Zero and negative counts mean no rows, and 5 exceeds maxRasters 4; the sentinel x of 99 in
    // raster 0 shows that nothing is written, not even the rows that would fit.
    for (int rows : {0, -3, 5})
    {
        Pool pool;
        pool.rasters[0].x = 99;
        GFXRasterList list{};
        list.pool = pool.first();
        list.maxRasters = 4;
        buildBitmapRasters(&list, rows, 1, 1, 0, 0, 1);
        EXPECT_EQ(pool.rasters[0].x, 99) << rows;
    }
}

TEST(RasterBuild, RectangleRowsAndNoRows)
{
    Pool pool;
    // Three rows of the span starting at column -2 with cnt 9, so columns -2 through 7; the
    // negative column is kept as given.
    buildRectRasters(pool.first(), 3, -2, 9);
    expectRowChain(pool.first(), 3);
    EXPECT_EQ(chainSpans(pool.first()), (std::vector<Span>{{-2, 9}, {-2, 9}, {-2, 9}}));

    Pool untouched;
    untouched.rasters[0].x = 99;
    // With zero rows the pool is left alone, as the sentinel in raster 0 shows.
    buildRectRasters(untouched.first(), 0, 1, 1);
    EXPECT_EQ(untouched.rasters[0].x, 99);
}

// ---- Filled ellipse ----

// Pixel counts per row of a filled ellipse, -1 for an empty row.
std::vector<int> rowWidths(const GFXRaster* first, int rows)
{
    std::vector<int> w;
    for (int i = 0; i < rows; ++i)
        w.push_back(first[i].f & GFX_RASTER_EMPTY ? -1 : first[i].cnt + 1);
    return w;
}

TEST(EllipseBuild, WorkedExamples)
{
    Pool a;
    // An 11 x 11 box, columns 0 to 10. Row 0 has width 5, so cnt is 4 and x is 3, spanning 3..7,
    // and 2 * 3 + 4 = 10.
    const IntRect odd(0, 0, 10, 10);
    buildEllipseRasters(a.first(), &odd);
    expectRowChain(a.first(), 11);
    EXPECT_EQ(rowWidths(a.first(), 11), (std::vector<int>{5, 7, 9, 11, 11, 11, 11, 11, 9, 7, 5}));
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(2 * a.rasters[i].x + a.rasters[i].cnt, 10) << i; // centred on column 5

    Pool b;
    // A 10 x 10 box has even width, so the rows have even widths. Row 0 is 4 wide, with x 3 and
    // cnt 3, covering 3..6, and 2 * 3 + 3 = 9.
    const IntRect even(0, 0, 9, 9);
    buildEllipseRasters(b.first(), &even);
    EXPECT_EQ(rowWidths(b.first(), 10), (std::vector<int>{4, 6, 8, 10, 10, 10, 10, 8, 6, 4}));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(2 * b.rasters[i].x + b.rasters[i].cnt, 9) << i; // centred on 4.5

    Pool c;
    // A single row ten columns wide (3 to 12) yields one raster with one pixel, at column 8.
    const IntRect oneRow(3, 7, 12, 7);
    buildEllipseRasters(c.first(), &oneRow);
    expectRowChain(c.first(), 1);
    EXPECT_EQ(chainSpans(c.first()), (std::vector<Span>{{3 + 5, 0}}));
}

TEST(EllipseBuild, SquaresGiveCirclesTouchingEverySide)
{
    for (int size = 1; size <= 40; ++size)
    {
        Pool p;
        // The box starts at column 5, so the centre and edge checks cannot pass only because the
        // box sits at the origin. For size 4 it spans columns 5..8, and every row must satisfy 2x
        // + cnt = 13.
        const IntRect r(5, 0, 5 + size - 1, size - 1);
        buildEllipseRasters(p.first(), &r);
        // The starting values are far outside any real column, so the first non-empty row replaces
        // both.
        int minX = 1 << 30, maxX = -(1 << 30);
        for (int i = 0; i < size; ++i)
        {
            const GFXRaster& top = p.rasters[i];
            const GFXRaster& bottom = p.rasters[size - 1 - i];
            EXPECT_EQ(top.x, bottom.x) << size << " row " << i;
            EXPECT_EQ(top.cnt, bottom.cnt) << size << " row " << i;
            if (top.f & GFX_RASTER_EMPTY)
                continue;
            EXPECT_EQ(2 * top.x + top.cnt, 2 * 5 + size - 1) << size << " row " << i;
            minX = std::min(minX, top.x);
            maxX = std::max(maxX, top.x + top.cnt);
        }
        // Row 0 must hold pixels, so the circle touches the top side. The mirror check above then
        // makes it touch the bottom too, and minX and maxX must reach the left and right columns.
        EXPECT_FALSE(p.rasters[0].f & GFX_RASTER_EMPTY) << size;
        EXPECT_EQ(minX, 5) << size;
        EXPECT_EQ(maxX, 5 + size - 1) << size;
    }
}

// Every span of every row inside the bounds' columns, for every parity of width and height.
void expectInsideBounds(const GFXRaster* first, int count, const IntRect& r,
                        const std::string& what)
{
    for (int i = 0; i < count; ++i)
    {
        // Empty rows are skipped, so their x and cnt may hold any value.
        if (first[i].f & GFX_RASTER_EMPTY)
            continue;
        EXPECT_GE(first[i].cnt, 0) << what << " raster " << i;
        EXPECT_GE(first[i].x, r.topLeft.x) << what << " raster " << i;
        EXPECT_LE(first[i].x + first[i].cnt, r.bottomRight.x) << what << " raster " << i;
    }
}

TEST(EllipseBuild, EveryEllipseStaysInsideItsBounds)
{
    for (int w = 1; w <= 24; ++w)
        for (int h = 1; h <= 24; ++h)
        {
            // The box starts at a negative column (-3) and at row 2. The outline fills 2 * h
            // rasters, h left pieces followed by h right pieces, so both halves of its block are
            // checked.
            const IntRect r(-3, 2, -3 + w - 1, 2 + h - 1);
            const std::string what = std::to_string(w) + "x" + std::to_string(h);
            Pool filled, outline;
            buildEllipseRasters(filled.first(), &r);
            buildEllipseOutlineRasters(outline.first(), &r);
            expectInsideBounds(filled.first(), h, r, "filled " + what);
            expectInsideBounds(outline.first(), 2 * h, r, "outline " + what);
        }
}

TEST(EllipseBuild, ParityMismatchIsClippedToTheBounds)
{
    // By the walk alone, rows 1-2 of (0, 0, 8, 3) would span -1..8.
    Pool p;
    // The width (9 columns) is odd and the height (4 rows) is even; rows 1 and 2 must be clipped
    // to columns 0..8.
    const IntRect r(0, 0, 8, 3);
    buildEllipseRasters(p.first(), &r);
    EXPECT_EQ(p.rasters[1].x, 0);
    EXPECT_EQ(p.rasters[1].cnt, 8);
    EXPECT_EQ(p.rasters[2].x, 0);
    EXPECT_EQ(p.rasters[2].cnt, 8);

    // The outline of (0, 0, 0, 3): the walk's right pieces at column -1 hold no pixels.
    Pool o;
    // A box one column wide, where every outline piece that holds pixels must start at column 0.
    const IntRect thin(0, 0, 0, 3);
    buildEllipseOutlineRasters(o.first(), &thin);
    for (int i = 0; i < 8; ++i)
    {
        if (!(o.rasters[i].f & GFX_RASTER_EMPTY))
        {
            EXPECT_EQ(o.rasters[i].x, 0) << i;
        }
    }
}

TEST(EllipseBuild, OutsideTheWalksRangeTheTrueEllipseIsTaken)
{
    struct Case
    {
        const char* name;
        IntRect r;
    };
    // Boxes of 1000 x 2, 900 x 3, 600 x 600 and 2 x 601, each starting at the origin, so the row
    // count and width are bottomRight + 1.
    const Case cases[] = {
        {"flat (kk 0)", {0, 0, 999, 1}},
        {"flat, three rows", {0, 0, 899, 2}},
        {"tall circle", {0, 0, 599, 599}},
        {"thin and tall", {0, 0, 1, 600}},
    };
    for (const Case& c : cases)
    {
        const int H = c.r.bottomRight.y + 1, W = c.r.bottomRight.x + 1;
        Pool p;
        buildEllipseRasters(p.first(), &c.r);
        expectRowChain(p.first(), H);
        expectInsideBounds(p.first(), H, c.r, c.name);
        for (int i = 0; i < H; ++i)
        {
            const GFXRaster& top = p.rasters[i];
            const GFXRaster& bottom = p.rasters[H - 1 - i];
            EXPECT_EQ(top.x, bottom.x) << c.name << " row " << i;
            EXPECT_EQ(top.cnt, bottom.cnt) << c.name << " row " << i;
            if (!(top.f & GFX_RASTER_EMPTY))
            {
                // Each non-empty row is centred in the box. For the 1000-wide box this means 2x +
                // cnt = 999.
                EXPECT_EQ(2 * top.x + top.cnt, W - 1) << c.name << " row " << i;
            }
        }
        Pool o;
        buildEllipseOutlineRasters(o.first(), &c.r);
        expectInsideBounds(o.first(), 2 * H, c.r, c.name);
    }
    // The pinned shapes: a two-row ellipse 1000 wide spans the pixels whose centres lie
    // within sqrt(3/4) of its half-width; the middle row of the tall circle is whole.
    Pool flat;
    const IntRect r(0, 0, 999, 1);
    buildEllipseRasters(flat.first(), &r);
    // Row 0 spans columns 67 through 932, and 67 + 932 = 999 keeps the span centred.
    EXPECT_EQ(flat.rasters[0].x, 67);
    EXPECT_EQ(flat.rasters[0].cnt, 932 - 67);
    Pool circle;
    const IntRect big(0, 0, 599, 599);
    buildEllipseRasters(circle.first(), &big);
    EXPECT_EQ(circle.rasters[299].x, 0);
    EXPECT_EQ(circle.rasters[299].cnt, 599);
    // The top row of the 600 x 600 circle holds 34 pixels, 17 on each side of the centre.
    EXPECT_EQ(circle.rasters[0].cnt + 1, 2 * 17);
}

// ---- Outline ----

TEST(OutlineBuild, ChainOrderAndFlags)
{
    Pool p;
    const IntRect r(0, 0, 9, 9);
    buildEllipseOutlineRasters(p.first(), &r);
    // The chain must alternate: the left piece of row i (raster i), then the right piece of row i
    // (raster 10 + i). The two halves of the block are interleaved, and NEWLINE marks only each
    // left piece after the first.
    const GFXRaster* expected[20];
    for (int i = 0; i < 10; ++i)
    {
        expected[2 * i] = &p.rasters[i];
        expected[2 * i + 1] = &p.rasters[10 + i];
    }
    int n = 0;
    for (const GFXRaster* q = p.first(); q; q = q->next, ++n)
    {
        ASSERT_LT(n, 20);
        EXPECT_EQ(q, expected[n]) << n;
        const bool newline = n % 2 == 0 && n > 0;
        EXPECT_EQ(q->f & GFX_RASTER_NEWLINE, newline ? GFX_RASTER_NEWLINE : 0) << n;
    }
    EXPECT_EQ(n, 20);
}

TEST(OutlineBuild, WorkedExampleTenByTen)
{
    Pool p;
    const IntRect r(0, 0, 9, 9);
    buildEllipseOutlineRasters(p.first(), &r);
    const GFXRaster* left = p.first();
    const GFXRaster* right = p.first() + 10;
    // Row 0's left piece covers columns 3..4 and its right piece 5..6, four pixels in all, the
    // same as row 0 of the filled 10 x 10 ellipse.
    EXPECT_EQ((Span{left[0].x, left[0].cnt}), (Span{3, 1}));
    EXPECT_EQ((Span{right[0].x, right[0].cnt}), (Span{5, 1}));
    for (int row = 3; row <= 6; ++row)
    {
        // In the steep middle rows each piece is a single pixel on the box's left or right column.
        EXPECT_EQ((Span{left[row].x, left[row].cnt}), (Span{0, 0})) << row;
        EXPECT_EQ((Span{right[row].x, right[row].cnt}), (Span{9, 0})) << row;
    }
    // Above the steep rows, each left piece ends at the column before the previous row's.
    for (int row = 1; row <= 3; ++row)
    {
        // For example, row 0's left piece starts at column 3, so row 1's must end at column 2. The
        // right side mirrors this, starting one column past the previous piece's end.
        EXPECT_EQ(left[row].x + left[row].cnt, left[row - 1].x - 1) << row;
        EXPECT_EQ(right[row].x, right[row - 1].x + right[row - 1].cnt + 1) << row;
    }
}

TEST(OutlineBuild, SquaresAreSymmetricAndTouchEverySide)
{
    for (int size = 1; size <= 40; ++size)
    {
        Pool p;
        const IntRect r(0, 0, size - 1, size - 1);
        buildEllipseOutlineRasters(p.first(), &r);
        const GFXRaster* left = p.first();
        const GFXRaster* right = p.first() + size;
        // Covered columns per row, left-right mirrored and top-bottom mirrored.
        std::vector<std::vector<bool>> grid(size, std::vector<bool>(size, false));
        // Both pieces of each row are marked in one grid, so a pixel they share counts once in the
        // mirror checks.
        for (int i = 0; i < size; ++i)
            for (const GFXRaster* piece : {&left[i], &right[i]})
                if (!(piece->f & GFX_RASTER_EMPTY))
                    for (int x = piece->x; x <= piece->x + piece->cnt; ++x)
                        grid[i][x] = true;
        bool touchesLeft = false, touchesRight = false;
        for (int y = 0; y < size; ++y)
        {
            touchesLeft = touchesLeft || grid[y][0];
            touchesRight = touchesRight || grid[y][size - 1];
            for (int x = 0; x < size; ++x)
            {
                EXPECT_EQ(grid[y][x], grid[y][size - 1 - x]) << size << ": " << x << "," << y;
                EXPECT_EQ(grid[y][x], grid[size - 1 - y][x]) << size << ": " << x << "," << y;
            }
        }
        // Only the top row is searched here; the top-bottom mirror check above means the bottom
        // row is then covered as well.
        bool top = false;
        for (int x = 0; x < size; ++x)
            top = top || grid[0][x];
        EXPECT_TRUE(top && touchesLeft && touchesRight) << size;
    }
}

// ---- Line ----

TEST(LineBuild, WorkedExamples)
{
    struct Case
    {
        const char* name;
        IntPoint2 from, to;
        std::vector<Span> rows;
    };
    // In "right, shallow" the rows cover columns 0-2, 3-5, 6-7 and 8-10, eleven columns in four
    // rows. "Steep" gives one pixel per row and repeats columns. "Horizontal" gives the span 1..7
    // even though it is drawn leftward.
    const Case cases[] = {
        {"right, shallow", {0, 0}, {10, 3}, {{0, 2}, {3, 2}, {6, 1}, {8, 2}}},
        {"left, shallow", {10, 0}, {0, 3}, {{8, 2}, {5, 2}, {3, 1}, {0, 2}}},
        {"steep",
         {0, 0},
         {3, 10},
         {{0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 0}, {3, 0}, {3, 0}, {3, 0}}},
        {"one point", {4, 4}, {4, 4}, {{4, 0}}},
        {"horizontal", {7, 2}, {1, 2}, {{1, 6}}},
        {"vertical", {3, 1}, {3, 4}, {{3, 0}, {3, 0}, {3, 0}, {3, 0}}},
        {"diagonal", {0, 0}, {6, 6}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}},
    };
    for (const Case& c : cases)
    {
        Pool p;
        buildLineRasters(p.first(), &c.from, &c.to);
        expectRowChain(p.first(), static_cast<int>(c.rows.size()));
        EXPECT_EQ(chainSpans(p.first()), c.rows) << c.name;
        // In every case here, lineRasterCount reports the same number of rows that the builder
        // chains.
        EXPECT_EQ(lineRasterCount(&c.from, &c.to), static_cast<int>(c.rows.size())) << c.name;
    }
}

TEST(LineBuild, EveryShortLineHasAbuttingRowsThroughItsEnds)
{
    Pool p; // one pool for all: every line rewrites the rasters it chains
    // 17 ^ 4 = 83521 lines with both ends in -8..8, covering every direction, vertical and
    // horizontal lines, and single points.
    for (int x0 = -8; x0 <= 8; ++x0)
        for (int y0 = -8; y0 <= 8; ++y0)
            for (int x1 = -8; x1 <= 8; ++x1)
                for (int y1 = -8; y1 <= 8; ++y1)
                {
                    const IntPoint2 from(x0, y0), to(x1, y1);
                    buildLineRasters(p.first(), &from, &to);
                    const std::vector<Span> rows = chainSpans(p.first());
                    const std::string what = std::to_string(x0) + "," + std::to_string(y0) + " - " +
                                             std::to_string(x1) + "," + std::to_string(y1);
                    // One row per scanline from y0 to y1 inclusive, whichever end is lower.
                    ASSERT_EQ(static_cast<int>(rows.size()), std::abs(y1 - y0) + 1) << what;
                    const bool swap = y1 < y0;
                    // a is always the upper end. The chain runs top to bottom, so all checks use
                    // the ends in that order.
                    const IntPoint2 a = swap ? to : from, b = swap ? from : to;
                    const bool rightward = b.x >= a.x;
                    const int cols = std::abs(b.x - a.x) + 1;
                    // A line is steep when it has fewer columns than rows. For example, (0, 0) to
                    // (3, 10) has 4 columns and 11 rows.
                    const bool steep = cols < static_cast<int>(rows.size());
                    const int lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
                    int covered = 0;
                    for (std::size_t i = 0; i < rows.size(); ++i)
                    {
                        const Span& r = rows[i];
                        ASSERT_GE(r.cnt, 0) << what;
                        ASSERT_TRUE(r.x >= lo && r.x + r.cnt <= hi) << what << " row " << i;
                        covered += r.cnt + 1;
                        if (i == 0)
                            continue;
                        // Steep lines repeat a column from row to row; others never overlap.
                        const Span& p = rows[i - 1];
                        // The gap is measured in the direction of travel: 1 means this row starts
                        // on the column right after the previous row ended, and 0 means a column
                        // is repeated.
                        const int gap = rightward ? r.x - (p.x + p.cnt) : p.x - (r.x + r.cnt);
                        ASSERT_TRUE(gap == 1 || (steep && gap == 0)) << what << " row " << i;
                    }
                    const Span& top = rows.front();
                    const Span& last = rows.back();
                    // The first row must contain the upper end's column and the last row the lower
                    // end's column.
                    ASSERT_TRUE(a.x >= top.x && a.x <= top.x + top.cnt) << what;
                    ASSERT_TRUE(b.x >= last.x && b.x <= last.x + last.cnt) << what;
                    if (!steep)
                    {
                        // A non-steep line covers each column exactly once. For (0, 0) to (10, 3)
                        // the rows hold 3 + 3 + 2 + 3 = 11 pixels, matching 11 columns.
                        ASSERT_EQ(covered, cols) << what;
                    }
                }
}

TEST(LineBuild, SwappedEndsGiveTheSameRows)
{
    const IntPoint2 pairs[][2] = {{{0, 0}, {10, 3}}, {{5, -2}, {-7, 9}}, {{1, 1}, {2, 30}}};
    for (const auto& pr : pairs)
    {
        Pool a, b;
        buildLineRasters(a.first(), &pr[0], &pr[1]);
        buildLineRasters(b.first(), &pr[1], &pr[0]);
        EXPECT_EQ(chainSpans(a.first()), chainSpans(b.first()));
    }
}

// ---- Through the solid renderer ----

// The rasters from the pool's first, filled with colour 1 by renderSolid on a guarded 12 x 10
// surface, as rows of '#' and '.'.
std::vector<std::string> drawn(void (*build)(GFXRaster*, const IntRect*), const IntRect& r)
{
    Pool p;
    build(p.first(), &r);
    GFXRasterList list{};
    list.pool = p.first();
    // The list starts at the builder's first raster, begins at the box's top row, and covers one
    // row per row of the box, all filled with colour 1.
    list.first = p.first();
    list.maxRasters = kPool;
    list.topY = r.topLeft.y;
    list.height = r.bottomRight.y - r.topLeft.y + 1;
    list.color = 1;
    // The 12 x 10 surface leaves one spare column on each side of a box spanning columns 1 to 10,
    // and each test requires the guards to be intact after rendering.
    GuardedSurface g(12, 10);
    g.lockSurface();
    renderSolid(g.getAddress(), g.getStride(), &list);
    EXPECT_TRUE(g.guardsIntact());
    std::vector<std::string> rows;
    for (int y = 0; y < 10; ++y)
    {
        std::string row;
        for (int x = 0; x < 12; ++x)
            row += g.at(x, y) == 1 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(EllipseBuild, FilledAndOutlinedCirclesThroughTheSolidRenderer)
{
    const IntRect r(1, 0, 10, 9);
    // These are the widths 4, 6, 8, 10 from the 10 x 10 worked example, shifted right by one
    // column.
    EXPECT_EQ(drawn(buildEllipseRasters, r), (std::vector<std::string>{
                                                 "....####....",
                                                 "...######...",
                                                 "..########..",
                                                 ".##########.",
                                                 ".##########.",
                                                 ".##########.",
                                                 ".##########.",
                                                 "..########..",
                                                 "...######...",
                                                 "....####....",
                                             }));
    // The outline's pixels are the filled shape's edge pixels: its top and bottom rows match the
    // filled rows, and the middle rows keep only their end columns.
    EXPECT_EQ(drawn(buildEllipseOutlineRasters, r), (std::vector<std::string>{
                                                        "....####....",
                                                        "...#....#...",
                                                        "..#......#..",
                                                        ".#........#.",
                                                        ".#........#.",
                                                        ".#........#.",
                                                        ".#........#.",
                                                        "..#......#..",
                                                        "...#....#...",
                                                        "....####....",
                                                    }));
}

// ---- Clip to an ellipse ----

TEST(EllipseClip, RowsAreCutToTheEllipseAndMarked)
{
    const IntRect r(0, 0, 10, 10);
    Pool spans;
    buildEllipseRasters(spans.first(), &r);
    Pool p;
    // Eleven rows span -5..15, wider than the ellipse's columns 0..10. Row 5 is changed to 4..14
    // and row 6 to 12..13.
    buildRectRasters(p.first(), 11, -5, 20); // wider than the ellipse on both sides
    p.rasters[5].x = 4;                      // inside on the left, beyond on the right
    p.rasters[5].cnt = 10;
    p.rasters[6].x = 12; // wholly right of the ellipse
    p.rasters[6].cnt = 1;
    // Clipping marks each row as cut and records the ellipse's edge columns in lx and rx.
    clipRastersToEllipse(p.first(), &r);
    for (int i = 0; i < 11; ++i)
    {
        const GFXRaster& s = spans.rasters[i];
        const GFXRaster& c = p.rasters[i];
        if (i == 6)
        {
            // Row 6 lies wholly right of the ellipse, so the whole row becomes EMPTY.
            EXPECT_NE(c.f & GFX_RASTER_EMPTY, 0);
            continue;
        }
        EXPECT_NE(c.f & GFX_RASTER_RIGHTCLIP, 0) << i;
        if (i == 5)
        {
            // Row 5 starts inside the ellipse, so it gets no LEFTCLIP and lx keeps its own start
            // column 4. Only its end moves in to the ellipse's right edge, making it 4..10.
            EXPECT_EQ(c.f & GFX_RASTER_LEFTCLIP, 0);
            EXPECT_EQ(c.x + c.cnt, s.x + s.cnt);
            EXPECT_EQ(c.rx, s.x + s.cnt);
            EXPECT_EQ(c.lx, 4);
            continue;
        }
        EXPECT_NE(c.f & GFX_RASTER_LEFTCLIP, 0) << i;
        EXPECT_EQ(c.x, -5) << i; // left for the scaler to move
        EXPECT_EQ(c.lx, s.x) << i;
        // cnt takes the ellipse row's value while x stays at -5, so x + cnt no longer marks the
        // right edge; rx holds that edge instead.
        EXPECT_EQ(c.cnt, s.cnt) << i;
        EXPECT_EQ(c.rx, s.x + s.cnt) << i;
    }
}

} // namespace
