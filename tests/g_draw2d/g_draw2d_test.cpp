// 2D drawing through the function table on a guarded 16 x 16 surface: filled rectangles and
// their last-draw rectangle, lines, outlines, ellipses, points, bitmaps whole, flipped and
// stretched, with transparency and translucency, and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fatals.h"
#include "g_bitmap.h"
#include "g_draw2d.h"
#include "g_pal.h"
#include "guardedsurface.h"
#include "p_raster.h"
#include "tempdir.h"

namespace
{

// A translucency table whose every entry tells its source and destination apart.
std::uint8_t blend(int src, int dst)
{
    return static_cast<std::uint8_t>((src * 7 + dst * 3 + 1) & 0xFF);
}

std::string str(const IntRect& r)
{
    return "(" + std::to_string(r.topLeft.x) + ", " + std::to_string(r.topLeft.y) + ")-(" +
           std::to_string(r.bottomRight.x) + ", " + std::to_string(r.bottomRight.y) + ")";
}

class Draw2d : public ::testing::Test
{
public:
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
    }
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
        gfxFunctionTable.clear(&surface, GuardedSurface::kBackground);
        const IntRect whole(0, 0, 15, 15);
        surface.setClipRect(&whole);
        *surface.getLastRect() = IntRect(-99, -99, -99, -99);
    }
    void setTranslucent(int level)
    {
        palette.currentTransLevel = level;
        surface.attachPalette(&palette);
    }

    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    GuardedSurface surface;
    GFXPalette palette;
    std::vector<std::uint8_t> table;
};

const IntRect kUntouched(-99, -99, -99, -99);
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
        surface.setClipRect(&c.clip);
        surface.drawRect2d_f(&c.rect, 9);
        EXPECT_TRUE(onlyRectHolds(c.drawn, 9));
        EXPECT_EQ(str(*surface.getLastRect()), str(c.last));
    }
}

TEST_F(Draw2d, FilledRectangleIsTranslucentWhileTheLevelIsNotZero)
{
    const IntRect under(0, 0, 15, 15);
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
    surface.drawRect2d_f(&r, 7);
    EXPECT_TRUE(surface.pixelsUntouched());
}

TEST_F(Draw2d, UnclippedSurfaceRefusesARectangleOutsideIt)
{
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

} // namespace
