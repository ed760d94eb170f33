// The picture test: one scene of every 2D primitive drawn through the installed function table
// on a 320 x 200 surface, written as an 8-bit BMP with its palette and compared byte for byte
// with the checked-in golden file. QUORVEL_UPDATE_GOLDEN=1 rewrites the golden file instead
// (tests/README.md says how to look at it).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "g_bitmap.h"
#include "g_pal.h"
#include "guardedsurface.h"
#include "p_raster.h"
#include "golden.h"
#include "tempdir.h"

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 200;

const std::string kGolden = std::string(QUORVEL_TEST_DATA) + "/g_draw2d/scene.bmp";

// A palette whose index order is a colour ramp (dark blue through green and orange to
// white), so averaging two indices blends their colours; the translucency table does that.
std::unique_ptr<GFXPalette> scenePalette(std::vector<std::uint8_t>& table)
{
    std::int32_t rgb[256];
    for (int i = 0; i < 256; ++i)
    {
        const int r = i < 128 ? i / 2 : 64 + (i - 128) * 3 / 2;
        const int g = i < 96 ? i * 2 : 192 + (i - 96) * 63 / 159;
        const int b = i < 64 ? 96 + i : (i < 192 ? 160 - (i - 64) : (i - 192) * 4);
        rgb[i] = (r << 16) | (g << 8) | std::min(b, 255); // 0x00RRGGBB
    }
    std::unique_ptr<GFXPalette> pal = GFXPalette::create(rgb);
    table.resize(65536);
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d)
            table[s * 256 + d] = static_cast<std::uint8_t>((s + d + 1) / 2);
    pal->transLevels = 4;
    pal->currentTransLevel = 0;
    pal->transTable = table.data();
    return pal;
}

// A 24 x 16 sprite: a diagonal gradient with a frame, an arrow pointing right and up so
// every flip shows, and a hole of value 0 for transparency.
struct Sprite
{
    Sprite()
    {
        pixels.assign(24 * 16, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
            {
                std::uint8_t v = static_cast<std::uint8_t>(40 + x * 4 + y * 3);
                if (x == 0 || y == 0 || x == 23 || y == 15)
                    v = 250;
                else if (y >= 6 && y <= 9 && x >= 4 && x <= 16)
                    v = 230; // the arrow's shaft
                else if (x >= 16 && x <= 20 && std::abs(y - 8) <= 20 - x)
                    v = 230; // its head, pointing right
                else if (x >= 3 && x <= 6 && y >= 2 && y <= 4)
                    v = 10; // a mark in the top-left corner
                else if (x >= 8 && x <= 12 && y >= 11 && y <= 13)
                    v = 0; // the hole
                pixels[y * 24 + x] = v;
            }
        bitmap.width = 24;
        bitmap.height = 16;
        bitmap.stride = 24;
        bitmap.bitDepth = 8;
        bitmap.bits = pixels.data();
    }
    ~Sprite() { bitmap.bits = nullptr; }
    std::vector<std::uint8_t> pixels;
    GFXBitmap bitmap;
};

void drawScene(GFXSurface& s, GFXPalette& pal)
{
    const IntRect all(0, 0, kWidth - 1, kHeight - 1);
    s.drawRect2d_f(&all, 24);

    // Points: a dotted ramp, some of it beyond the right edge.
    for (int i = 0; i < 80; ++i)
    {
        const IntPoint2 p(260 + i * 2, 4 + (i % 4));
        s.drawPoint2d(&p, 100 + i);
    }
    // Lines at every octant from one centre, and lines clipped at the edges.
    const IntPoint2 centre(60, 60);
    for (int i = 0; i < 16; ++i)
    {
        static const int dx[16] = {50,  50,  50,  20,  0, -20, -50, -50,
                                   -50, -50, -50, -20, 0, 20,  50,  50};
        static const int dy[16] = {0, 20,  50,  50,  50,  50,  50,  20,
                                   0, -20, -50, -50, -50, -50, -50, -20};
        const IntPoint2 end(centre.x + dx[i], centre.y + dy[i]);
        s.drawLine2d(&centre, &end, 140 + i * 7);
    }
    const IntPoint2 a(-40, 150), b(40, 230), c(300, -20), d(340, 60);
    s.drawLine2d(&a, &b, 250);
    s.drawLine2d(&c, &d, 250);

    // Ellipses: outlined and filled, round, flat, tall, and one cut by the bottom edge.
    const IntRect e1(130, 20, 190, 80), e2(200, 20, 300, 50), e3(205, 60, 225, 120),
        e4(240, 150, 340, 230);
    s.drawCircle2d(&e1, 220);
    const IntRect e1in(140, 30, 180, 70);
    s.drawCircle2d_f(&e1in, 180);
    s.drawCircle2d_f(&e2, 120);
    s.drawCircle2d(&e2, 250);
    s.drawCircle2d_f(&e3, 90);
    s.drawCircle2d(&e4, 200);

    // Rectangles: outlines, a fill, a one-row and a one-column one, one cut by the left edge.
    const IntRect r1(240, 60, 300, 100), r2(250, 70, 290, 90), r3(240, 110, 300, 110),
        r4(305, 60, 305, 110), r5(-20, 120, 30, 140);
    s.drawRect2d(&r1, 250);
    s.drawRect2d_f(&r2, 60);
    s.drawRect2d(&r3, 230);
    s.drawRect2d_f(&r4, 230);
    s.drawRect2d_f(&r5, 150);

    // Bitmaps: plain, each flip, a sub-rectangle, stretched up and down and mirrored,
    // transparent, and cut by the bottom edge.
    Sprite sprite;
    for (int flip = 0; flip < 4; ++flip)
    {
        const IntPoint2 at(10 + flip * 28, 125);
        s.drawBitmap2d(&sprite.bitmap, &at, flip);
    }
    const IntRect sub(2, 1, 13, 10);
    const IntPoint2 subAt(124, 125);
    s.drawBitmap2d_rf(&sprite.bitmap, &sub, &subAt, 0);
    const IntPoint2 big(10, 150), bigSize(48, 40), small(62, 150), smallSize(13, 9), wide(80, 150),
        wideSize(60, 20), mirrored(80, 172), mirroredSize(37, 23);
    s.drawBitmap2d_sf(&sprite.bitmap, &big, &bigSize, 0);
    s.drawBitmap2d_sf(&sprite.bitmap, &small, &smallSize, 0);
    s.drawBitmap2d_sf(&sprite.bitmap, &wide, &wideSize, 1);
    s.drawBitmap2d_sf(&sprite.bitmap, &mirrored, &mirroredSize, 3);
    sprite.bitmap.flags = GFX_BMP_TRANSPARENT;
    const IntPoint2 holes(150, 125), cut(150, 190);
    s.drawBitmap2d(&sprite.bitmap, &holes, 0);
    s.drawBitmap2d(&sprite.bitmap, &cut, 2);
    const IntPoint2 holesBig(180, 125), holesBigSize(50, 33);
    s.drawBitmap2d_sf(&sprite.bitmap, &holesBig, &holesBigSize, 2);

    // Translucency: a bitmap, a fill, a filled ellipse and a line over what is there.
    pal.currentTransLevel = 1;
    sprite.bitmap.flags = GFX_BMP_TRANSLUCENT;
    const IntPoint2 glass(120, 60), glassBig(150, 88), glassBigSize(40, 28);
    s.drawBitmap2d(&sprite.bitmap, &glass, 1);
    s.drawBitmap2d_sf(&sprite.bitmap, &glassBig, &glassBigSize, 0);
    const IntRect veil(100, 140, 170, 175), cloud(185, 110, 260, 160);
    s.drawRect2d_f(&veil, 250);
    s.drawCircle2d_f(&cloud, 10);
    const IntPoint2 la(0, 199), lb(319, 100);
    s.drawLine2d(&la, &lb, 255);
    pal.currentTransLevel = 0;
}

TEST(Draw2dPicture, SceneMatchesTheGoldenFile)
{
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    ASSERT_TRUE(GFXSurface::createRasterList(3000));
    std::vector<std::uint8_t> table;
    std::unique_ptr<GFXPalette> pal = scenePalette(table);
    GuardedSurface surface(kWidth, kHeight);
    surface.attachPalette(pal.get());
    surface.lock();
    drawScene(surface, *pal);
    EXPECT_TRUE(surface.guardsIntact());

    std::unique_ptr<GFXBitmap> picture = GFXBitmap::create(kWidth, kHeight, 8);
    ASSERT_TRUE(picture);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            *picture->getAddress(x, y) = surface.at(x, y);
    picture->palette = GFXPalette::create(pal->palPalEntry);
    surface.unlock();
    GFXSurface::deleteRasterList();

    expectMatchesGolden(*picture, kGolden, folder.file("scene.bmp"), "g_draw2d_scene.bmp");
}

} // namespace
