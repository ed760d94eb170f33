// 2D drawing through the function table on a guarded 16 x 16 surface: filled rectangles and
// their last-draw rectangle, lines, outlines, ellipses, points, bitmaps whole, flipped and
// stretched, with transparency and translucency, and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fatals.h"
#include "g_cds.h"
#include "g_bitmap.h"
#include "g_cover.h"
#include "g_draw2d.h"
#include "g_pal.h"
#include "gdi.h"
#include "guardedsurface.h"
#include "p_draw.h"
#include "p_raster.h"
#include "tempdir.h"

namespace
{

// A translucency table whose every entry tells its source and destination apart.
std::uint8_t blend(int src, int dst)
{
    // For example blend(200, 5) = (1400 + 15 + 1) & 255 = 136, while blend(5, 200) = 636 & 255 =
    // 124.
    return static_cast<std::uint8_t>((src * 7 + dst * 3 + 1) & 0xFF);
}

// Turns a rectangle into "(x0, y0)-(x1, y1)", so a lastRect mismatch prints both rectangles
// readably.
std::string str(const IntRect& r)
{
    std::string s = "(";
    s += std::to_string(r.topLeft.x) + ", " + std::to_string(r.topLeft.y) + ")-(";
    s += std::to_string(r.bottomRight.x) + ", " + std::to_string(r.bottomRight.y) + ")";
    return s;
}

class Draw2d : public ::testing::Test
{
public:
    // The raster list is shared through GFXSurface statics and must exist before anything is
    // drawn. The table is filled before the palette points at it. The surface is locked before
    // reset, because reset clears pixels through the function table.
    Draw2d() : surface(16, 16)
    {
        EXPECT_TRUE(GFXSurface::createRasterList(3000));
        table.resize(65536);
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d)
                table[s * 256 + d] = blend(s, d);
        palette.transLevels = 4;
        palette.currentTransLevel = 0;
        palette.transTable = table.data();
        surface.lock();
        reset();
    }
    // table is declared after palette, so it is destroyed first. Clearing transTable keeps palette
    // from pointing at freed storage in the meantime.
    ~Draw2d() override
    {
        surface.unlock();
        palette.transTable = nullptr;
        GFXSurface::deleteRasterList();
    }

    // The pixels as rows of text: '.' for the background, else the value's low hex digit.
    std::string picture(int y0, int y1, int x0 = 0, int x1 = 15) const
    {
        std::string out;
        for (int y = y0; y <= y1; ++y)
        {
            for (int x = x0; x <= x1; ++x)
            {
                // Only the low hex digit shows, so 9 and 25 print alike. Pictures suit small
                // values, as in the outline test's '6'.
                const int v = surface.at(x, y);
                out += v == GuardedSurface::kBackground ? '.' : "0123456789abcdef"[v & 15];
            }
            out += '\n';
        }
        return out;
    }
    // True when exactly the pixels of r (none for an empty r) hold color.
    bool onlyRectHolds(const IntRect& r, int color) const
    {
        // With kNothing, which is inverted, no pixel counts as inside, so the whole surface must
        // hold the background. The guards are checked as well.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const bool inside = x >= r.topLeft.x && x <= r.bottomRight.x && y >= r.topLeft.y &&
                                    y <= r.bottomRight.y;
                if (surface.at(x, y) != (inside ? color : GuardedSurface::kBackground))
                    return false;
            }
        return surface.guardsIntact();
    }
    // Background pixels, the whole surface as clip, lastRect kUntouched.
    void reset()
    {
        // Clears through the installed table, resets the clip and stores the kUntouched sentinel
        // in lastRect, so each case can tell whether a draw wrote it.
        gfxFunctionTable.clear(&surface, GuardedSurface::kBackground);
        const IntRect whole(0, 0, 15, 15);
        surface.setClipRect(&whole);
        *surface.getLastRect() = IntRect(-99, -99, -99, -99);
    }
    void setTranslucent(int level)
    {
        // The palette is attached only here. Until then, fills draw opaque even though transTable
        // is set.
        palette.currentTransLevel = level;
        surface.attachPalette(&palette);
    }
    void expectClippedStretchesMatchUnclipped(GFXFunctionTable* entries, bool checkLastRect);

    // The refusal tests read log messages through folder.logged.
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    GuardedSurface surface;
    GFXPalette palette;
    std::vector<std::uint8_t> table;
};

// A bitmap over pixels of its own, value(x, y) at each; none of them is 0 unless value says so.
struct TestBitmap
{
    template <typename F> TestBitmap(int w, int h, int drawType, F value)
    {
        // The stride is rounded up to a multiple of 4, so a 5-wide bitmap gets 8 bytes a row.
        // Padding bytes and one extra byte after the last row hold 0xEE.
        stride = (w + 3) & ~3;
        pixels.assign(static_cast<std::size_t>(stride) * h + 1, 0xEE);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<std::size_t>(y) * stride + x] =
                    static_cast<std::uint8_t>(value(x, y));
        bitmap.width = w;
        bitmap.height = h;
        bitmap.stride = stride;
        bitmap.bitDepth = 8;
        bitmap.bits = pixels.data();
        bitmap.flags = drawType;
    }
    // Clears bits, so the GFXBitmap does not keep pointing at pixels, the vector this object owns.
    ~TestBitmap() { bitmap.bits = nullptr; }
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * stride + x]; }

    int stride;
    std::vector<std::uint8_t> pixels;
    GFXBitmap bitmap;
};

// Source pixel values that say where they came from: 1 + x + 16 * y.
int where(int x, int y)
{
    // Never 0 for x, y >= 0, and unique for x < 16. For example, where(3, 1) = 20.
    return 1 + x + 16 * y;
}

// A lastRect value no draw on these 16 x 16 surfaces writes. Finding it after a draw means
// lastRect was not set.
const IntRect kUntouched(-99, -99, -99, -99);
// Inverted, so onlyRectHolds treats no pixel as inside it.
const IntRect kNothing(1, 1, 0, 0);

// ---- Filled rectangles ----------------------------------------------------------------------

TEST_F(Draw2d, FilledRectangleTable)
{
    struct Case
    {
        const char* what;
        IntRect rect;
        IntRect clip;
        IntRect drawn; // kNothing: nothing drawn
        IntRect last;  // kUntouched: lastRect not written
    };
    const IntRect whole(0, 0, 15, 15);
    // The drawn area and lastRect are the rectangle cut by both the clip and the surface. The clip
    // larger than the surface still yields only 0..15. An inverted rectangle, or one wholly
    // outside, draws nothing and leaves lastRect alone.
    const Case cases[] = {
        {"one row is a line", {2, 3, 5, 3}, whole, {2, 3, 5, 3}, {2, 3, 5, 3}},
        {"one column is a line", {4, 1, 4, 6}, whole, {4, 1, 4, 6}, {4, 1, 4, 6}},
        {"clipped", {0, 0, 9, 9}, {5, 5, 20, 20}, {5, 5, 9, 9}, {5, 5, 9, 9}},
        {"outside the clip", {0, 0, 4, 4}, {5, 5, 20, 20}, kNothing, kUntouched},
        {"outside the surface", {16, 2, 20, 5}, {0, 0, 30, 30}, kNothing, kUntouched},
        {"one-column sliver left by the clip", {-5, 2, 0, 8}, whole, {0, 2, 0, 8}, {0, 2, 0, 8}},
        {"one-row sliver left by the clip", {3, 15, 9, 20}, whole, {3, 15, 9, 15}, {3, 15, 9, 15}},
        {"clip larger than the surface", {-5, -5, 30, 30}, {-10, -10, 100, 100}, whole, whole},
        {"inverted", {9, 9, 2, 2}, whole, kNothing, kUntouched},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        reset();
        // Set after reset, which would otherwise put back the whole-surface clip.
        surface.setClipRect(&c.clip);
        surface.drawRect2d_f(&c.rect, 9);
        EXPECT_TRUE(onlyRectHolds(c.drawn, 9));
        EXPECT_EQ(str(*surface.getLastRect()), str(c.last));
    }
}

TEST_F(Draw2d, FilledRectangleIsTranslucentWhileTheLevelIsNotZero)
{
    const IntRect under(0, 0, 15, 15);
    // Opaque, because no palette is attached yet. Then, at level 1, each pixel inside r becomes
    // blend(200, 5) = 136 and the rest stay 5.
    surface.drawRect2d_f(&under, 5);
    setTranslucent(1);
    const IntRect r(2, 2, 6, 4);
    surface.drawRect2d_f(&r, 200);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool inside = x >= 2 && x <= 6 && y >= 2 && y <= 4;
            ASSERT_EQ(surface.at(x, y), inside ? blend(200, 5) : 5) << x << "," << y;
        }
    EXPECT_TRUE(surface.guardsIntact());
}

TEST_F(Draw2d, TranslucentFillOnAWriteOnlySurfaceIsFatalAndDrawsNothing)
{
    setTranslucent(1);
    surface.setFlags(GFX_SURF_WRITEONLY);
    const IntRect r(2, 2, 6, 4);
    EXPECT_EQ(fatalText([&] { surface.drawRect2d_f(&r, 7); }),
              "GFXDrawRect2d_f: Cannot draw translucent rects to a writeonly surface.");
    RetryFatals retry;
    // Under RetryFatals the same refused fill is repeated, and the check shows it wrote no pixel.
    surface.drawRect2d_f(&r, 7);
    EXPECT_TRUE(surface.pixelsUntouched());
}

TEST_F(Draw2d, UnclippedSurfaceRefusesARectangleOutsideIt)
{
    // Clearing every flag turns off GFX_SURF_CLIP. A rectangle reaching x 16 is then refused and
    // logged rather than cut, while one ending at 15 draws.
    surface.setAllFlags(0);
    const IntRect r(10, 10, 16, 12);
    surface.drawRect2d_f(&r, 7);
    EXPECT_TRUE(surface.pixelsUntouched());
    EXPECT_TRUE(surface.guardsIntact());
    EXPECT_TRUE(folder.logged("GFXDrawRect2d_f: Invalid post-clip rectangle."));
    const IntRect inside(10, 10, 15, 12);
    surface.drawRect2d_f(&inside, 7);
    EXPECT_TRUE(onlyRectHolds(inside, 7));
}

// ---- Lines and outlines ------------------------------------------------------------------------

TEST_F(Draw2d, LineListDoesNotDependOnTheOrderOfItsEnds)
{
    // The line is built in the shared raster list. Both orders of ends describe rows 0..5, so topY
    // is 0 and height is 6 either way.
    const GFXRasterList* list = GFXSurface::getRasterList();
    const IntPoint2 top(0, 0);
    const IntPoint2 bottom(0, 5);
    surface.drawLine2d(&top, &bottom, 3);
    EXPECT_EQ(list->topY, 0);
    EXPECT_EQ(list->height, 6);
    const std::string down = picture(0, 7);
    reset();
    surface.drawLine2d(&bottom, &top, 3);
    EXPECT_EQ(list->topY, 0);
    EXPECT_EQ(list->height, 6);
    EXPECT_EQ(picture(0, 7), down);
    EXPECT_EQ(str(*surface.getLastRect()), "(0, 0)-(0, 5)");
}

TEST_F(Draw2d, LineIsClippedAndLastRectHoldsWhatIsLeft)
{
    // The clip reaches past the surface at the right and bottom. The line is cut at the clip's
    // left (2) and the surface's right (15), so both bounds apply.
    const IntRect clip(2, 1, 40, 40); // larger than the surface on two sides
    surface.setClipRect(&clip);
    const IntPoint2 a(-10, 5);
    const IntPoint2 b(30, 5);
    surface.drawLine2d(&a, &b, 4);
    EXPECT_TRUE(onlyRectHolds(IntRect(2, 5, 15, 5), 4));
    EXPECT_EQ(str(*surface.getLastRect()), "(2, 5)-(15, 5)");

    reset();
    // Both ends lie left of the surface, so nothing is drawn and lastRect keeps the sentinel.
    const IntPoint2 c(-3, -3);
    const IntPoint2 d(-1, 20);
    surface.drawLine2d(&c, &d, 4);
    EXPECT_TRUE(surface.pixelsUntouched());
    EXPECT_EQ(str(*surface.getLastRect()), str(kUntouched));
}

TEST_F(Draw2d, LinesAtEveryOctantJoinTheirEnds)
{
    const IntPoint2 centre(8, 8);
    // One end per octant, steep and shallow on each side of the centre. Each line must reach both
    // ends and touch every row between them, without gaps.
    const IntPoint2 ends[] = {{15, 10}, {15, 5}, {10, 15}, {10, 0},
                              {1, 10},  {1, 5},  {6, 15},  {6, 1}};
    for (const IntPoint2& end : ends)
    {
        SCOPED_TRACE(std::to_string(end.x) + "," + std::to_string(end.y));
        reset();
        surface.drawLine2d(&centre, &end, 2);
        EXPECT_EQ(surface.at(8, 8), 2);
        EXPECT_EQ(surface.at(end.x, end.y), 2);
        // One run per row, each row touched.
        for (int y = std::min(8, end.y); y <= std::max(8, end.y); ++y)
        {
            int n = 0;
            for (int x = 0; x < 16; ++x)
                n += surface.at(x, y) == 2;
            EXPECT_GE(n, 1) << "row " << y;
        }
        EXPECT_TRUE(surface.guardsIntact());
    }
}

TEST_F(Draw2d, TranslucentLineAndItsWriteOnlyFatal)
{
    // At level 2 each pixel blends with the background. blend(9, 0) = 64 has low digit 0, so the
    // row reads ".000000.".
    setTranslucent(2);
    const IntPoint2 a(1, 1);
    const IntPoint2 b(6, 1);
    surface.drawLine2d(&a, &b, 9);
    EXPECT_EQ(picture(1, 1, 0, 7),
              std::string(".") + std::string(6, "0123456789abcdef"[blend(9, 0) & 15]) + ".\n");
    EXPECT_EQ(surface.at(3, 1), blend(9, 0));
    surface.setFlags(GFX_SURF_WRITEONLY);
    EXPECT_EQ(fatalText([&] { surface.drawLine2d(&a, &b, 9); }),
              "GFXDrawLine2d: Cannot draw translucent lines to a writeonly surface.");
}

TEST_F(Draw2d, LineTallerThanTheRasterListIsRefused)
{
    GFXSurface::deleteRasterList();
    // An 8-row list: the line from y 0 to 8 needs 9 rows and is refused with a log message. The
    // one from 0 to 7 needs 8 and draws.
    ASSERT_TRUE(GFXSurface::createRasterList(8));
    const IntPoint2 a(3, 0);
    const IntPoint2 fits(3, 7);
    const IntPoint2 tall(3, 8);
    surface.drawLine2d(&a, &tall, 1);
    EXPECT_TRUE(surface.pixelsUntouched());
    EXPECT_TRUE(folder.logged("GFXDrawLine2d: Too many rows for the raster list."));
    surface.drawLine2d(&a, &fits, 1);
    EXPECT_TRUE(onlyRectHolds(IntRect(3, 0, 3, 7), 1));
}

TEST_F(Draw2d, UnclippedSurfaceRefusesLinesAndPointsOutsideIt)
{
    // Without GFX_SURF_CLIP, an end at y 16 makes the whole line and the point refused and logged,
    // not cut.
    surface.setAllFlags(0);
    const IntPoint2 a(3, 3);
    const IntPoint2 out(3, 16);
    surface.drawLine2d(&a, &out, 1);
    surface.drawPoint2d(&out, 1);
    EXPECT_TRUE(surface.pixelsUntouched());
    EXPECT_TRUE(surface.guardsIntact());
    EXPECT_TRUE(folder.logged("GFXDrawLine2d: Primitive lies outside an unclipped surface."));
    EXPECT_TRUE(folder.logged("GFXDrawPoint2d: Primitive lies outside an unclipped surface."));
}

TEST_F(Draw2d, OutlineRectangleEndsWithItsBottomEdgeInLastRect)
{
    const IntRect r(2, 3, 9, 7);
    // The outline is drawn edge by edge. lastRect holds the last edge, here the bottom row y 7
    // from x 2 to 9.
    surface.drawRect2d(&r, 6);
    EXPECT_EQ(picture(2, 8, 0, 10), "...........\n"
                                    "..66666666.\n"
                                    "..6......6.\n"
                                    "..6......6.\n"
                                    "..6......6.\n"
                                    "..66666666.\n"
                                    "...........\n");
    EXPECT_EQ(str(*surface.getLastRect()), "(2, 7)-(9, 7)");

    // Clipping removes the bottom edge: the last edge drawn is the left one.
    reset();
    const IntRect low(2, 3, 9, 20);
    // The bottom edge at y 20 lies past the clip, so the left edge, cut to rows 3..15, is the last
    // one written.
    surface.drawRect2d(&low, 6);
    EXPECT_EQ(str(*surface.getLastRect()), "(2, 3)-(2, 15)");
    EXPECT_TRUE(surface.guardsIntact());
}

// ---- Points ------------------------------------------------------------------------------------

TEST_F(Draw2d, PointInsideTheClipIsSetAndOutsideItIsNot)
{
    const IntRect clip(4, 4, 8, 8);
    surface.setClipRect(&clip);
    // in sits on the clip's corner, out is one column left of it, and beyond is past the surface.
    // lastRect keeps the sentinel even though in is drawn, so points do not write it.
    const IntPoint2 in(4, 8);
    const IntPoint2 out(3, 8);
    const IntPoint2 beyond(20, 20);
    surface.drawPoint2d(&in, 7);
    surface.drawPoint2d(&out, 7);
    surface.drawPoint2d(&beyond, 7);
    EXPECT_TRUE(onlyRectHolds(IntRect(4, 8, 4, 8), 7));
    EXPECT_EQ(str(*surface.getLastRect()), str(kUntouched));
}

// ---- Ellipses ----------------------------------------------------------------------------------

TEST_F(Draw2d, FilledAndOutlinedEllipsesClippedKeepInsideAndSetLastRect)
{
    const IntRect bounds(-4, 2, 10, 20);
    const IntRect clip(0, 0, 30, 12);
    surface.setClipRect(&clip);
    // lastRect is the bounds cut by the clip and the surface: (0,2)-(10,12). The bounds' centre is
    // x (−4+10)/2 = 3, y (2+20)/2 = 11, so (3,11) lies on the middle row.
    surface.drawCircle2d_f(&bounds, 5);
    EXPECT_EQ(str(*surface.getLastRect()), "(0, 2)-(10, 12)");
    EXPECT_TRUE(surface.guardsIntact());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_TRUE(surface.at(x, y) == 0 || (y >= 2 && y <= 12 && x <= 10)) << x << "," << y;
    EXPECT_EQ(surface.at(3, 11), 5); // the middle row reaches the centre column

    reset();
    surface.setClipRect(&clip);
    surface.drawCircle2d(&bounds, 5);
    EXPECT_EQ(str(*surface.getLastRect()), "(0, 2)-(10, 12)");
    EXPECT_EQ(surface.at(3, 11), 0); // an outline leaves the middle alone
    EXPECT_EQ(surface.at(10, 11), 5);
    EXPECT_TRUE(surface.guardsIntact());
}

TEST_F(Draw2d, EllipseOutsideTheClipDrawsNothingAndKeepsLastRect)
{
    const IntRect bounds(-20, -20, -2, -2);
    // The bounds lie wholly above and left of the surface, so neither form draws or writes
    // lastRect.
    surface.drawCircle2d_f(&bounds, 5);
    surface.drawCircle2d(&bounds, 5);
    EXPECT_TRUE(surface.pixelsUntouched());
    EXPECT_EQ(str(*surface.getLastRect()), str(kUntouched));
}

TEST_F(Draw2d, HugeEllipseIsRefusedRatherThanOverrunningThePool)
{
    const IntRect huge(-100000, -2000, 100000, 2000); // 4001 rows, 8002 outline rasters
    surface.drawCircle2d_f(&huge, 5);
    surface.drawCircle2d(&huge, 5);
    EXPECT_TRUE(surface.pixelsUntouched());
    EXPECT_TRUE(folder.logged("GFXDrawCircle2d_f: Too many rows for the raster list."));
    EXPECT_TRUE(folder.logged("GFXDrawCircle2d: Too many rows for the raster list."));

    // The largest the pool takes is drawn, clipped to the surface.
    const IntRect big(-1400, -1400, 1417, 1417); // 2818 rows of one raster
    // 1417 − (−1400) + 1 = 2818 rows, within the fixture's 3000-entry list at one raster per row.
    // Clipping leaves the whole surface filled.
    surface.drawCircle2d_f(&big, 5);
    EXPECT_TRUE(onlyRectHolds(IntRect(0, 0, 15, 15), 5));
    EXPECT_EQ(str(*surface.getLastRect()), "(0, 0)-(15, 15)");
}

TEST_F(Draw2d, FilledEllipseIsTranslucentButTheOutlineIsNot)
{
    const IntRect all(0, 0, 15, 15);
    surface.drawRect2d_f(&all, 1);
    setTranslucent(1);
    const IntRect bounds(0, 0, 10, 10);
    // At level 1 the fill blends: blend(3, 1) = 25. The outline then writes plain 3. On a
    // write-only surface only the fill is fatal: the outline's fatal text is empty.
    surface.drawCircle2d_f(&bounds, 3);
    EXPECT_EQ(surface.at(5, 5), blend(3, 1));
    surface.drawCircle2d(&bounds, 3);
    EXPECT_EQ(surface.at(0, 5), 3);
    surface.setFlags(GFX_SURF_WRITEONLY);
    EXPECT_EQ(fatalText([&] { surface.drawCircle2d_f(&bounds, 3); }),
              "GFXDrawCircle2d_f: Cannot draw translucent circles to a writeonly surface.");
    EXPECT_EQ(fatalText([&] { surface.drawCircle2d(&bounds, 3); }), "");
}

// ---- Bitmaps ------------------------------------------------------------------------------------

TEST_F(Draw2d, FlipTableOnAFourByTwoBitmap)
{
    // Flip bit 1 mirrors x and bit 2 mirrors y. The extra bit 4 changes nothing, and lastRect is
    // the same 4 x 2 rectangle for every flip.
    TestBitmap b(4, 2, 0, where);
    struct Case
    {
        int flip;
        int rows[2][4]; // the source pixel at each drawn position
    };
    const Case cases[] = {
        {GFX_FLIP_NONE,
         {{where(0, 0), where(1, 0), where(2, 0), where(3, 0)},
          {where(0, 1), where(1, 1), where(2, 1), where(3, 1)}}},
        {GFX_FLIP_X,
         {{where(3, 0), where(2, 0), where(1, 0), where(0, 0)},
          {where(3, 1), where(2, 1), where(1, 1), where(0, 1)}}},
        {GFX_FLIP_Y,
         {{where(0, 1), where(1, 1), where(2, 1), where(3, 1)},
          {where(0, 0), where(1, 0), where(2, 0), where(3, 0)}}},
        {GFX_FLIP_XY,
         {{where(3, 1), where(2, 1), where(1, 1), where(0, 1)},
          {where(3, 0), where(2, 0), where(1, 0), where(0, 0)}}},
        {GFX_FLIP_XY | 4,
         {{where(3, 1), where(2, 1), where(1, 1), where(0, 1)},
          {where(3, 0), where(2, 0), where(1, 0), where(0, 0)}}},
    };
    const IntPoint2 at(10, 10);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flip);
        reset();
        surface.drawBitmap2d(&b.bitmap, &at, c.flip);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(surface.at(10 + x, 10 + y), c.rows[y][x]) << x << "," << y;
        EXPECT_EQ(str(*surface.getLastRect()), "(10, 10)-(13, 11)");
        EXPECT_TRUE(surface.guardsIntact());
    }
}

TEST_F(Draw2d, SubRectangleIsTakenFromTheFlippedBitmap)
{
    TestBitmap b(8, 2, 0, where);
    const IntRect sub(1, 0, 2, 1);
    const IntPoint2 at(0, 0);
    // The sub-rectangle is taken from the mirrored bitmap: mirror column m is source column 7−m,
    // so columns 1..2 draw source columns 6 and 5. Column 2 of the surface is outside the 2-wide
    // result.
    surface.drawBitmap2d_rf(&b.bitmap, &sub, &at, GFX_FLIP_X);
    EXPECT_EQ(surface.at(0, 0), where(6, 0));
    EXPECT_EQ(surface.at(1, 0), where(5, 0));
    EXPECT_EQ(surface.at(0, 1), where(6, 1));
    EXPECT_EQ(surface.at(2, 0), 0);
}

// Every flip at positions clipped on each side, with sub-rectangles reaching outside the
// bitmap, against the rule itself: the flip mirrors the bitmap, the rectangle is taken from the
// mirror, and only source pixels inside the bitmap and destination pixels inside the clip
// rectangle within the surface are drawn.
TEST_F(Draw2d, ClippedBitmapsMatchTheMirroredRule)
{
    // 3 clips × 3 sub-rectangles × 5 positions × 4 flips, giving 180 drawings, each checked pixel
    // by pixel.
    TestBitmap b(5, 3, 0, where);
    const IntRect subs[] = {{0, 0, 4, 2}, {1, 1, 3, 2}, {-2, -1, 6, 4}};
    const IntPoint2 ats[] = {{-2, -1}, {13, 14}, {3, 4}, {-6, 6}, {14, -2}};
    const IntRect clips[] = {{0, 0, 15, 15}, {2, 3, 12, 40}, {-8, -8, 30, 30}};
    for (const IntRect& clip : clips)
        for (const IntRect& sub : subs)
            for (const IntPoint2& at : ats)
                for (int flip = 0; flip < 4; ++flip)
                {
                    SCOPED_TRACE(str(sub) + " at " + std::to_string(at.x) + "," +
                                 std::to_string(at.y) + " clip " + str(clip) + " flip " +
                                 std::to_string(flip));
                    reset();
                    surface.setClipRect(&clip);
                    surface.drawBitmap2d_rf(&b.bitmap, &sub, &at, flip);
                    for (int y = 0; y < 16; ++y)
                        for (int x = 0; x < 16; ++x)
                        {
                            // Pixel x shows mirror column sub.x0 + (x − at.x). Columns the
                            // sub-rectangle takes from outside the bitmap are skipped without
                            // shifting the rest: with sub.x0 = −2 at x 3, surface x 5 shows mirror
                            // column 0.
                            const int mx = sub.topLeft.x + x - at.x; // column of the mirror
                            const int my = sub.topLeft.y + y - at.y;
                            // The clip counts only within the surface: its left and top are raised
                            // to 0, and the loops themselves stop at 15.
                            const bool drawn =
                                x >= std::max(clip.topLeft.x, 0) && x <= clip.bottomRight.x &&
                                y >= std::max(clip.topLeft.y, 0) && y <= clip.bottomRight.y &&
                                mx >= std::max(sub.topLeft.x, 0) &&
                                mx <= std::min(sub.bottomRight.x, 4) &&
                                my >= std::max(sub.topLeft.y, 0) &&
                                my <= std::min(sub.bottomRight.y, 2);
                            const int sx = (flip & 1) ? 4 - mx : mx;
                            const int sy = (flip & 2) ? 2 - my : my;
                            ASSERT_EQ(surface.at(x, y), drawn ? where(sx, sy) : 0) << x << "," << y;
                        }
                    ASSERT_TRUE(surface.guardsIntact());
                }
}

// Unflipped opaque and transparent bitmaps that land inside the drawing area skip the clip:
// every size 1-17, whole and as a sub-rectangle, at each alignment of a word, touching each
// edge of the clip rectangle and one pixel over it, clipped and unclipped, against the "_ec"
// entry (no coverage buffer), which copies the same rectangle along a raster list. The
// flipped, translucent and overhanging cases are the ones the short cut must leave alone.
TEST_F(Draw2d, BitmapsInsideTheAreaDrawAsTheRasterListForm)
{
    // Larger than 16 x 16, so every position around the clip below fits with room on each side.
    constexpr int kW = 40;
    constexpr int kH = 24;
    // The first pixel at which two surfaces differ, as "x,y: a b"; empty when none does.
    auto firstDifference = [](const GuardedSurface& a, const GuardedSurface& b)
    {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (a.at(x, y) != b.at(x, y))
                    return std::to_string(x) + "," + std::to_string(y) + ": " +
                           std::to_string(a.at(x, y)) + " " + std::to_string(b.at(x, y));
        return std::string();
    };
    GuardedSurface direct(kW, kH);
    GuardedSurface raster(kW, kH);
    // The raster surface draws through the "_ec" entries, without a coverage buffer. Both surfaces
    // share the palette at level 0.
    raster.fpTable = &gfxFunctionTable_ec;
    palette.currentTransLevel = 0; // draw type 4 at level 0 is transparent
    direct.attachPalette(&palette);
    raster.attachPalette(&palette);
    direct.lock();
    raster.lock();
    struct Variant
    {
        int drawType;
        int flip;
        bool clips;
    };
    // Draw types 2 and 7 are neither transparent nor translucent and so draw opaque. The unclipped
    // variants turn GFX_SURF_CLIP off.
    const Variant variants[] = {
        {0, GFX_FLIP_NONE, true},
        {GFX_BMP_TRANSPARENT, GFX_FLIP_NONE, true},
        {2, GFX_FLIP_XY | 4, true}, // flip 4 is no flip
        {GFX_BMP_TRANSLUCENT, GFX_FLIP_NONE, true},
        {7, GFX_FLIP_NONE, false},
        {GFX_BMP_TRANSPARENT, GFX_FLIP_NONE, false},
        {0, GFX_FLIP_X, true},
        {GFX_BMP_TRANSPARENT, GFX_FLIP_Y, true},
    };
    const IntRect clips[] = {{3, 2, 30, 20}, {-5, -5, 100, 100}};
    // Zeros in every fifth column, so the transparent rule shows.
    auto value = [](int x, int y) { return (x + 2 * y) % 5 == 0 ? 0 : 1 + x + 16 * y; };
    for (const Variant& v : variants)
        for (int w = 1; w <= 17; ++w)
            for (const int h : {1, 8, 17})
            {
                TestBitmap b(w, h, v.drawType, value);
                const IntRect whole(0, 0, w - 1, h - 1);
                // inner drops the first row and column unless the bitmap is a single pixel on that
                // axis. over reaches one column past the bitmap.
                const IntRect inner(w > 1 ? 1 : 0, h > 1 ? 1 : 0, w - 1, h - 1);
                const IntRect over(0, 0, w, h - 1); // one column past the bitmap
                const IntRect* subs[] = {nullptr, &inner, &over};
                for (const IntRect& clip : clips)
                {
                    // area is the clip cut by the surface. The x positions put the bitmap one
                    // column left of the clip, flush with area's right edge and one column past
                    // it, plus 8 consecutive starts. The y positions do the same at the top and
                    // bottom.
                    const IntRect area(std::max(clip.topLeft.x, 0), std::max(clip.topLeft.y, 0),
                                       std::min(clip.bottomRight.x, kW - 1),
                                       std::min(clip.bottomRight.y, kH - 1));
                    std::vector<int> xs = {clip.topLeft.x - 1, area.bottomRight.x - w + 1,
                                           area.bottomRight.x - w + 2};
                    for (int a = 0; a < 8; ++a)
                        xs.push_back(area.topLeft.x + a);
                    const int ys[] = {clip.topLeft.y - 1, area.topLeft.y,
                                      area.bottomRight.y - h + 1, area.bottomRight.y - h + 2};
                    for (const IntRect* sub : subs)
                        for (const int x : xs)
                            for (const int y : ys)
                            {
                                // Spelt out only when a check fails.
                                auto what = [&]
                                {
                                    return "type " + std::to_string(v.drawType) + " flip " +
                                           std::to_string(v.flip) + (v.clips ? "" : " unclipped") +
                                           " " + std::to_string(w) + "x" + std::to_string(h) +
                                           (sub ? " sub " + str(*sub) : " whole") + " at " +
                                           std::to_string(x) + "," + std::to_string(y) + " clip " +
                                           str(clip);
                                };
                                const IntPoint2 at(x, y);
                                for (GuardedSurface* s : {&direct, &raster})
                                {
                                    // Both surfaces get the same flags, clip, fill of 0x33 and
                                    // lastRect sentinel before the same draw, so any difference
                                    // comes from the entries.
                                    s->setAllFlags(v.clips ? GFX_SURF_CLIP : 0);
                                    s->setClipRect(&clip);
                                    gfxFunctionTable.clear(s, 0x33);
                                    *s->getLastRect() = kUntouched;
                                    if (sub)
                                        s->drawBitmap2d_rf(&b.bitmap, sub, &at, v.flip);
                                    else
                                        s->drawBitmap2d(&b.bitmap, &at, v.flip);
                                }
                                const IntRect& got = *direct.getLastRect();
                                const IntRect& want = *raster.getLastRect();
                                ASSERT_TRUE(got.topLeft.x == want.topLeft.x &&
                                            got.topLeft.y == want.topLeft.y &&
                                            got.bottomRight.x == want.bottomRight.x &&
                                            got.bottomRight.y == want.bottomRight.y)
                                    << what() << ": " << str(got) << " " << str(want);
                                const std::string difference = firstDifference(direct, raster);
                                ASSERT_TRUE(difference.empty()) << what() << ": " << difference;
                            }
                }
                // A guard byte, once hit, stays hit: one look per bitmap.
                ASSERT_TRUE(direct.guardsIntact()) << w << "x" << h;
            }
    // On an unlocked surface both set lastRect and stop at the pixel address.
    direct.unlock();
    raster.unlock();
    // Both forms write lastRect (4,4)-(11,11) before the fatal about locking, so lastRect is set
    // before any pixel address is taken.
    TestBitmap b(8, 8, 0, where);
    const IntPoint2 at(4, 4);
    const IntRect whole(0, 0, 15, 15);
    for (GuardedSurface* s : {&direct, &raster})
    {
        s->setAllFlags(GFX_SURF_CLIP);
        s->setClipRect(&whole);
        *s->getLastRect() = kUntouched;
        EXPECT_EQ(fatalText([&] { s->drawBitmap2d(&b.bitmap, &at, 0); }),
                  "GFXSurface::getAddress: Surface must be locked first.");
        EXPECT_EQ(str(*s->getLastRect()), "(4, 4)-(11, 11)");
    }
}

TEST_F(Draw2d, TransparencyAndTranslucencyLevels)
{
    // Value 0 on a checkerboard, so transparency shows.
    TestBitmap transparent(4, 4, GFX_BMP_TRANSPARENT,
                           [](int x, int y) { return (x + y) & 1 ? 0 : 9; });
    TestBitmap translucent(4, 4, GFX_BMP_TRANSLUCENT,
                           [](int x, int y) { return (x + y) & 1 ? 0 : 9; });
    TestBitmap translucent5(4, 4, GFX_BMP_TRANSLUCENT + 1,
                            [](int x, int y) { return (x + y) & 1 ? 0 : 9; });
    // All four bitmaps hold the same checkerboard. Only the draw type differs.
    TestBitmap opaque(4, 4, 2, [](int x, int y) { return (x + y) & 1 ? 0 : 9; });
    const IntRect under(0, 0, 15, 15);
    const IntPoint2 at(1, 1);
    const IntPoint2 size(8, 8);
    enum Expect
    {
        Opaque,
        Transparent,
        Translucent,
        Nothing
    };
    struct Case
    {
        const char* what;
        const TestBitmap& b;
        bool palette;
        int level;
        Expect expect;
    };
    // A translucent draw type at level 0, or with no palette, draws as transparent. Draw type
    // GFX_BMP_TRANSLUCENT + 1 blends too. At level 3 it draws nothing.
    const Case cases[] = {
        {"opaque (any other draw type)", opaque, true, 1, Opaque},
        {"transparent", transparent, true, 1, Transparent},
        {"translucent at level 0 is transparent", translucent, true, 0, Transparent},
        {"translucent through the table", translucent, true, 1, Translucent},
        {"draw type 5 too", translucent5, true, 2, Translucent},
        {"invisible level", translucent, true, 3, Nothing},
        {"translucent without a palette is transparent", translucent, false, 1, Transparent},
    };
    for (const Case& c : cases)
        for (int stretched = 0; stretched < 2; ++stretched)
        {
            SCOPED_TRACE(std::string(c.what) + (stretched ? " stretched" : ""));
            reset();
            // Detached first, so the background fill of 3 is opaque. setTranslucent then attaches
            // the palette at the case's level.
            surface.attachPalette(nullptr);
            surface.drawRect2d_f(&under, 3);
            if (c.palette)
                setTranslucent(c.level);
            if (stretched)
                surface.drawBitmap2d_sf(&c.b.bitmap, &at, &size, GFX_MIRROR_NONE);
            else
                surface.drawBitmap2d(&c.b.bitmap, &at, GFX_FLIP_NONE);
            const int scale = stretched ? 2 : 1;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                {
                    const bool inside = x >= 1 && x < 1 + 4 * scale && y >= 1 && y < 1 + 4 * scale;
                    // Stretched 4 x 4 to 8 x 8, each source pixel covers 2 x 2. Surface x 4 reads
                    // source column (4−1)/2 = 1.
                    const int src = inside ? c.b.at((x - 1) / scale, (y - 1) / scale) : -1;
                    int want = 3;
                    if (inside && c.expect == Opaque)
                        want = src;
                    else if (inside && c.expect == Transparent && src != 0)
                        want = src;
                    else if (inside && c.expect == Translucent)
                        want = blend(src, 3);
                    ASSERT_EQ(surface.at(x, y), want) << x << "," << y;
                }
        }
}

TEST_F(Draw2d, TranslucentBitmapOnAWriteOnlySurfaceIsFatal)
{
    TestBitmap b(4, 4, GFX_BMP_TRANSLUCENT, where);
    setTranslucent(1);
    surface.setFlags(GFX_SURF_WRITEONLY);
    const IntPoint2 at(1, 1);
    const IntPoint2 size(8, 8);
    const IntRect sub(0, 0, 3, 3);
    EXPECT_EQ(fatalText([&] { surface.drawBitmap2d_rf(&b.bitmap, &sub, &at, 0); }),
              "GFXDrawBitmap2d_rf: Cannot draw translucent bitmaps to a writeonly surface.");
    // The whole-bitmap draw reports the "_rf" name, so it is refused by the same check as the
    // sub-rectangle form.
    EXPECT_EQ(fatalText([&] { surface.drawBitmap2d(&b.bitmap, &at, 0); }),
              "GFXDrawBitmap2d_rf: Cannot draw translucent bitmaps to a writeonly surface.");
    EXPECT_EQ(fatalText([&] { surface.drawBitmap2d_sf(&b.bitmap, &at, &size, 0); }),
              "GFXDrawBitmap2d_sf: Cannot draw translucent bitmaps to a writeonly surface.");
    RetryFatals retry;
    surface.drawBitmap2d(&b.bitmap, &at, 0);
    EXPECT_TRUE(surface.pixelsUntouched());
    // Opaque bitmaps draw on a write-only surface.
    b.bitmap.flags = 0;
    surface.drawBitmap2d(&b.bitmap, &at, 0);
    EXPECT_EQ(surface.at(1, 1), where(0, 0));
}

TEST_F(Draw2d, BitmapsWithoutPixelsOrSizeDrawNothing)
{
    TestBitmap b(4, 4, 0, where);
    const IntPoint2 at(1, 1);
    // A zero or negative width or height draws nothing and leaves lastRect alone, as do null bits
    // and a default GFXBitmap.
    const IntPoint2 sizes[] = {{0, 8}, {8, 0}, {-3, 8}, {8, -1}};
    for (const IntPoint2& size : sizes)
        surface.drawBitmap2d_sf(&b.bitmap, &at, &size, 0);
    EXPECT_EQ(str(*surface.getLastRect()), str(kUntouched));
    b.bitmap.bits = nullptr;
    const IntPoint2 size(8, 8);
    surface.drawBitmap2d(&b.bitmap, &at, 0);
    surface.drawBitmap2d_sf(&b.bitmap, &at, &size, 0);
    GFXBitmap empty;
    surface.drawBitmap2d(&empty, &at, 0);
    EXPECT_TRUE(surface.pixelsUntouched());
    EXPECT_TRUE(surface.guardsIntact());
}

TEST_F(Draw2d, EightByEightStretchedToSixteenDoublesEveryPixel)
{
    TestBitmap b(8, 8, 0, where);
    const IntPoint2 at(0, 0);
    const IntPoint2 size(16, 16);
    surface.drawBitmap2d_sf(&b.bitmap, &at, &size, GFX_MIRROR_NONE);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(surface.at(x, y), where(x / 2, y / 2)) << x << "," << y;
    EXPECT_EQ(str(*surface.getLastRect()), "(0, 0)-(15, 15)");
    EXPECT_TRUE(surface.guardsIntact());
}

// A clipped stretch shows exactly the part of the unclipped one that lies inside the clip,
// for every mirror, on each side (a mirrored axis starts its walk at the other end). Both
// surfaces draw through entries.
void Draw2d::expectClippedStretchesMatchUnclipped(GFXFunctionTable* entries, bool checkLastRect)
{
    TestBitmap b(7, 5, 0, where);
    surface.fpTable = entries;
    // The reference draws at +16 on a 64 x 64 surface. For these sizes and positions it reaches at
    // most 22 + 28 = 50, so it is never clipped, and its window at +16 is what the clipped 16 x 16
    // draw must match.
    GuardedSurface big(64, 64);
    big.fpTable = entries;
    big.lock();
    const IntPoint2 sizes[] = {{13, 11}, {5, 3}, {16, 16}, {29, 23}};
    const IntPoint2 ats[] = {{-5, -3}, {6, 9}, {-9, 4}, {3, -7}, {-8, -8}};
    for (const IntPoint2& size : sizes)
        for (const IntPoint2& at : ats)
            for (int mirror = 0; mirror < 4; ++mirror)
            {
                SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y) + " at " +
                             std::to_string(at.x) + "," + std::to_string(at.y) + " mirror " +
                             std::to_string(mirror));
                reset();
                gfxFunctionTable.clear(&big, GuardedSurface::kBackground);
                const IntPoint2 bigAt(at.x + 16, at.y + 16);
                big.drawBitmap2d_sf(&b.bitmap, &bigAt, &size, mirror);
                surface.drawBitmap2d_sf(&b.bitmap, &at, &size, mirror);
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        ASSERT_EQ(surface.at(x, y), big.at(x + 16, y + 16)) << x << "," << y;
                ASSERT_TRUE(surface.guardsIntact());
                ASSERT_TRUE(big.guardsIntact());
                if (!checkLastRect)
                    continue;
                const IntRect* last = surface.getLastRect();
                // Only lastRect's left and bottom are checked. For size 13 x 11 at (−5,−3), that
                // is left 0 and bottom min(−3+10, 15) = 7.
                EXPECT_EQ(last->topLeft.x, std::max(at.x, 0));
                EXPECT_EQ(last->bottomRight.y, std::min(at.y + size.y - 1, 15));
            }
    big.unlock();
}

TEST_F(Draw2d, ClippedStretchMatchesTheUnclippedOne)
{
    expectClippedStretchesMatchUnclipped(&gfxFunctionTable, true);
}

// ---- What draws through the entries ---------------------------------------------------------

TEST_F(Draw2d, DrawSurfaceCopiesARectangleOfAnotherSurface)
{
    GFXCDSSurface::setFunctionTable(&gfxFunctionTable);
    HWND window = gdiCreateWindow(32, 16);
    GFXCDSSurface* dest = nullptr;
    GFXCDSSurface* source = nullptr;
    ASSERT_TRUE(GFXCDSSurface::create(&dest, 1, 32, 16, window));
    ASSERT_TRUE(GFXCDSSurface::create(&source, 0, 8, 6, window));
    source->lock();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            *source->getAddress(x, y) = static_cast<std::uint8_t>(where(x, y));
    source->unlock();
    dest->lock();
    gfxFunctionTable.clear(dest, 0);
    const IntRect r(2, 1, 6, 4);
    // The 5 x 4 source rectangle lands in columns 29..33 of a 32-wide surface. Columns 29..31
    // remain, so lastRect is (29,3)-(31,6). The source is left unlocked.
    const IntPoint2 at(29, 3); // two columns fall off the right
    dest->drawSurface(source, &r, &at);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const bool inside = x >= 29 && y >= 3 && y <= 6;
            ASSERT_EQ(*dest->getAddress(x, y), inside ? where(x - 29 + 2, y - 3 + 1) : 0)
                << x << "," << y;
        }
    EXPECT_EQ(str(*dest->getLastRect()), "(29, 3)-(31, 6)");
    EXPECT_FALSE(source->isLocked());
    dest->unlock();
    // Both surfaces are deleted before the window they were created on is destroyed.
    delete source;
    delete dest;
    gdiDestroyWindow(window);
}

TEST_F(Draw2d, PolygonOutlineDrawsItsEdgesThroughTheLineEntry)
{
    // A right triangle: its diagonal from (12,2) to (2,12) keeps x + y = 14. The outline flag
    // draws only edges, so the inside (5,5) stays clear.
    GFXVertex v[3] = {{2, 2, 0, 1.0f}, {12, 2, 0, 1.0f}, {2, 12, 0, 1.0f}};
    GFXVertex* vertices[3] = {&v[0], &v[1], &v[2]};
    GFXPoly poly{};
    poly.vertices = vertices;
    poly.vertexCount = 3;
    poly.flags = GFX_POLY_OUTLINE | GFX_POLY_TEXTURE;
    poly.color = 8;
    GFXDrawPoly(&surface, &poly);
    for (int i = 2; i <= 12; ++i)
    {
        EXPECT_EQ(surface.at(i, 2), 8) << i;      // top edge
        EXPECT_EQ(surface.at(2, i), 8) << i;      // left edge
        EXPECT_EQ(surface.at(14 - i, i), 8) << i; // the diagonal
    }
    EXPECT_EQ(surface.at(5, 5), 0);
    EXPECT_TRUE(surface.guardsIntact());
    // The last edge drawn, from the third vertex back to the first.
    EXPECT_EQ(str(*surface.getLastRect()), "(2, 2)-(2, 12)");
}

// ---- The coverage forms without a coverage buffer -------------------------------------------

// Without GFX_SURF_COVERAGE the "_ec" entries draw what the installed ones draw, clipped the
// same way (points and ellipses included) and with the same last-draw rectangles. Stretches
// are compared where the step is exact in binary: elsewhere the direct walk rounds its
// fraction down and the raster walk starts its rows one unit in, as each is specified.
TEST_F(Draw2d, CoverageFormsWithoutCoverageDrawAsTheInstalledOnes)
{
    TestBitmap b(5, 3, 0, where);
    TestBitmap holes(4, 4, GFX_BMP_TRANSPARENT, [](int x, int y) { return (x + y) & 1 ? 0 : 9; });
    TestBitmap glass(4, 4, GFX_BMP_TRANSLUCENT, where);
    GuardedSurface ec(16, 16);
    ec.fpTable = &gfxFunctionTable_ec;
    ec.lock();
    struct Step
    {
        const char* what;
        std::function<void(GFXSurface&)> draw;
    };
    const IntPoint2 p1(3, 4), p2(-6, 20), p3(15, 0), p4(7, 7);
    const IntRect r1(-3, 2, 9, 13), r2(4, 4, 4, 9), e1(-5, -2, 12, 9), e2(3, 3, 13, 14);
    const IntRect sub(-1, 0, 3, 2);
    const IntPoint2 s16(16, 16), s8(8, 8), at1(-2, 11), at2(12, -1);
    // Steps run in turn on both surfaces without clearing, so each comparison checks the
    // accumulated picture. The translucent step blends over what the earlier steps drew, and only
    // lastRect is reset per step.
    const Step steps[] = {
        {"point", [&](GFXSurface& s) { s.drawPoint2d(&p1, 1); }},
        {"point outside", [&](GFXSurface& s) { s.drawPoint2d(&p2, 1); }},
        {"line", [&](GFXSurface& s) { s.drawLine2d(&p2, &p3, 2); }},
        {"rect", [&](GFXSurface& s) { s.drawRect2d(&r1, 3); }},
        {"fill", [&](GFXSurface& s) { s.drawRect2d_f(&r1, 4); }},
        {"sliver", [&](GFXSurface& s) { s.drawRect2d_f(&r2, 5); }},
        {"ellipse", [&](GFXSurface& s) { s.drawCircle2d(&e1, 6); }},
        {"filled ellipse", [&](GFXSurface& s) { s.drawCircle2d_f(&e2, 7); }},
        {"bitmap", [&](GFXSurface& s) { s.drawBitmap2d(&b.bitmap, &at1, GFX_FLIP_X); }},
        {"sub-rectangle",
         [&](GFXSurface& s) { s.drawBitmap2d_rf(&b.bitmap, &sub, &at2, GFX_FLIP_XY); }},
        {"transparent", [&](GFXSurface& s) { s.drawBitmap2d(&holes.bitmap, &p4, GFX_FLIP_Y); }},
        {"stretched",
         [&](GFXSurface& s) { s.drawBitmap2d_sf(&holes.bitmap, &at1, &s16, GFX_MIRROR_X); }},
        {"stretched 2",
         [&](GFXSurface& s) { s.drawBitmap2d_sf(&holes.bitmap, &at2, &s8, GFX_MIRROR_Y); }},
        {"translucent",
         [&](GFXSurface& s)
         {
             palette.currentTransLevel = 1;
             s.drawBitmap2d(&glass.bitmap, &p1, GFX_FLIP_NONE);
             s.drawRect2d_f(&r1, 200);
             s.drawCircle2d_f(&e1, 100);
             s.drawLine2d(&p3, &p2, 50);
             palette.currentTransLevel = 0;
         }},
    };
    // The palette is at level 0, so every step before the translucent one draws opaque.
    surface.attachPalette(&palette);
    ec.attachPalette(&palette);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        *surface.getLastRect() = kUntouched;
        *ec.getLastRect() = kUntouched;
        step.draw(surface);
        step.draw(ec);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(ec.at(x, y), surface.at(x, y)) << x << "," << y;
        EXPECT_EQ(str(*ec.getLastRect()), str(*surface.getLastRect()));
        EXPECT_TRUE(ec.guardsIntact());
    }
    ec.unlock();
}

TEST_F(Draw2d, ClippedCoverageStretchMatchesTheUnclippedOne)
{
    expectClippedStretchesMatchUnclipped(&gfxFunctionTable_ec, false);
}

// ---- The coverage forms with a coverage buffer -----------------------------------------------

// Rows 3 to 12 are covered in columns 5 to 9, rows 6 to 8 also in 13 to 15, row 14 wholly.
bool covered(int x, int y)
{
    return (y >= 3 && y <= 12 && x >= 5 && x <= 9) || (y >= 6 && y <= 8 && x >= 13) || y == 14;
}

GFXCoverageBufferPtr coverageWithHoles()
{
    // Each row's interval list holds the columns still open. Rows 3..12 keep 0..4 plus 10..15, or
    // 10..12 on rows 6..8, and row 14 has no intervals, which gives the holes that covered()
    // describes.
    GFXCoverageBufferPtr buffer = GFXCoverageBuffer::create(16, 16, 32);
    for (int y = 0; y < 16; ++y)
    {
        if (y == 14)
        {
            buffer->rows[y] = nullptr; // its node is simply no longer used
            continue;
        }
        if (y < 3 || y > 12)
            continue;
        GFXCoverageInterval* left = buffer->rows[y];
        left->end = 4;
        // The second interval comes from the buffer's free list, which is advanced past it.
        GFXCoverageInterval* right = buffer->freeNodes;
        buffer->freeNodes = right->next;
        right->start = 10;
        right->end = y >= 6 && y <= 8 ? 12 : 15;
        right->next = nullptr;
        left->next = right;
    }
    return buffer;
}

// Each "_ec" entry on a surface with the buffer draws what it draws without it, less the
// covered pixels: spans split around the holes, bitmaps and stretches re-stepped where a left
// end moved.
TEST_F(Draw2d, CoverageFormsKeepOutOfCoveredPixels)
{
    GFXCoverageBufferPtr coverage = coverageWithHoles();
    surface.fpTable = &gfxFunctionTable_ec;
    // Attaching the buffer sets GFX_SURF_COVERAGE. plain draws through the same entries without
    // one.
    surface.setCoverageBuffer(coverage.get());
    ASSERT_TRUE(surface.getFlags() & GFX_SURF_COVERAGE);
    GuardedSurface plain(16, 16);
    plain.fpTable = &gfxFunctionTable_ec;
    plain.lock();
    surface.attachPalette(&palette);
    plain.attachPalette(&palette);

    TestBitmap b(7, 5, 0, where);
    TestBitmap holes(5, 4, GFX_BMP_TRANSPARENT, [](int x, int y) { return (x + y) % 3 ? 0 : 200; });
    struct Step
    {
        const char* what;
        std::function<void(GFXSurface&)> draw;
    };
    const IntPoint2 p1(7, 7), p2(2, 7), p3(-4, 1), p4(20, 13), p5(15, 0), p6(3, 15);
    const IntRect all(0, 0, 15, 15), r1(2, 1, 14, 13), e1(-3, 0, 17, 15);
    const IntPoint2 at1(-2, 2), at2(4, 6), s1(19, 13), s2(16, 16);
    const IntRect sub(1, 1, 6, 4);
    // Steps accumulate on both surfaces. On the covered surface, covered pixels must stay 0
    // through every step.
    std::vector<Step> steps = {
        {"points",
         [&](GFXSurface& s)
         {
             s.drawPoint2d(&p1, 1);
             s.drawPoint2d(&p2, 1);
         }},
        {"lines",
         [&](GFXSurface& s)
         {
             s.drawLine2d(&p3, &p4, 2);
             s.drawLine2d(&p5, &p6, 3);
         }},
        {"fill", [&](GFXSurface& s) { s.drawRect2d_f(&all, 4); }},
        {"outline", [&](GFXSurface& s) { s.drawRect2d(&r1, 5); }},
        {"ellipse", [&](GFXSurface& s) { s.drawCircle2d_f(&e1, 6); }},
        {"ellipse outline", [&](GFXSurface& s) { s.drawCircle2d(&e1, 7); }},
        {"translucent fill",
         [&](GFXSurface& s)
         {
             palette.currentTransLevel = 1;
             s.drawRect2d_f(&r1, 8);
             palette.currentTransLevel = 0;
         }},
    };
    for (int flip = 0; flip < 4; ++flip)
    {
        // flip is captured by value because the lambdas run after this loop has finished.
        steps.push_back(
            {"bitmap", [&, flip](GFXSurface& s) { s.drawBitmap2d(&b.bitmap, &at1, flip); }});
        steps.push_back({"sub-rectangle", [&, flip](GFXSurface& s)
                         { s.drawBitmap2d_rf(&b.bitmap, &sub, &at2, flip); }});
        steps.push_back({"stretch", [&, flip](GFXSurface& s)
                         { s.drawBitmap2d_sf(&b.bitmap, &at1, &s1, flip); }});
        steps.push_back({"transparent stretch", [&, flip](GFXSurface& s)
                         { s.drawBitmap2d_sf(&holes.bitmap, &at1, &s2, flip); }});
    }
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.draw(surface);
        step.draw(plain);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(surface.at(x, y), covered(x, y) ? 0 : plain.at(x, y)) << x << "," << y;
        ASSERT_TRUE(surface.guardsIntact());
    }
    plain.unlock();
    // The surface is detached from the buffer before coverage, a local, is destroyed at the end of
    // the test.
    surface.setCoverageBuffer(nullptr);
}

TEST_F(Draw2d, CoverageFormsOfTranslucentBitmapsOnAWriteOnlySurfaceAreFatal)
{
    TestBitmap b(4, 4, GFX_BMP_TRANSLUCENT, where);
    surface.fpTable = &gfxFunctionTable_ec;
    setTranslucent(1);
    surface.setFlags(GFX_SURF_WRITEONLY);
    const IntPoint2 at(1, 1);
    const IntPoint2 size(8, 8);
    const IntRect r(0, 0, 5, 5);
    const IntPoint2 a(0, 0);
    // Each "_ec" entry reports its own name. The whole-bitmap draw reports the "_rf_ec" entry, as
    // the installed table's does with "_rf".
    EXPECT_EQ(fatalText([&] { surface.drawBitmap2d(&b.bitmap, &at, 0); }),
              "GFXDrawBitmap2d_rf_ec: Cannot draw translucent bitmaps to a writeonly surface.");
    EXPECT_EQ(fatalText([&] { surface.drawBitmap2d_sf(&b.bitmap, &at, &size, 0); }),
              "GFXDrawBitmap2d_sf_ec: Cannot draw translucent bitmaps to a writeonly surface.");
    EXPECT_EQ(fatalText([&] { surface.drawRect2d_f(&r, 1); }),
              "GFXDrawRect2d_f_ec: Cannot draw translucent rects to a writeonly surface.");
    EXPECT_EQ(fatalText([&] { surface.drawCircle2d_f(&r, 1); }),
              "GFXDrawCircle2d_f_ec: Cannot draw translucent circles to a writeonly surface.");
    EXPECT_EQ(fatalText([&] { surface.drawLine2d(&a, &at, 1); }),
              "GFXDrawLine2d_ec: Cannot draw translucent lines to a writeonly surface.");
}

} // namespace
