// The picture test: one shape holding a part of every kind (meshes unlit, flat, smooth and
// textured, a bitmap frame, a BSP, a detail part, a cell-animation part, a part list with a
// null part), placed through the transform list and drawn on a 128 x 96 surface, written as
// an 8-bit BMP with its palette and compared byte for byte with the checked-in golden file.
// QUORVEL_UPDATE_GOLDEN=1 rewrites the golden file instead (tests/README.md says how to look).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assertlog.h"
#include "g_bitmap.h"
#include "g_pal.h"
#include "guardedsurface.h"
#include "m_fixed.h"
#include "memstream.h"
#include "shapebytes.h"
#include "golden.h"
#include "tempdir.h"
#include "vx_bsp.h"
#include "vx_camera.h"
#include "vx_init.h"
#include "vxclasses.h"
#include "vx_light.h"
#include "vx_mat.h"
#include "vx_rendi.h"
#include "vx_shape.h"
#include "vx_txman.h"

namespace
{

using namespace shapebytes;

constexpr int kWidth = 128;
constexpr int kHeight = 96;
constexpr int kShadeRows = 32;

const std::string kGolden = std::string(QUORVEL_TEST_DATA) + "/vx_shape/scene.bmp";

// A quad of half-size h in the x-z plane facing the camera, placed by transform and moved by
// dx, dz; each corner's normal leans by lean (16.16) to the left or right, so smooth lighting
// grades across it.
Bytes quad(std::int32_t transform, std::int32_t h, std::int16_t material, std::int32_t lean = 0,
           std::int32_t dx = 0, std::int32_t dz = 0)
{
    const std::int32_t ny = -FIXED_ONE + (lean < 0 ? -lean : lean) / 4;
    const std::vector<Vertex> vertices = {{dx - h, 0, dz + h, -lean, ny, 0},
                                          {dx + h, 0, dz + h, lean, ny, 0},
                                          {dx + h, 0, dz - h, lean, ny, 0},
                                          {dx - h, 0, dz - h, -lean, ny, 0}};
    const std::vector<Coord> coords = {
        {0, 0}, {FIXED_ONE, 0}, {FIXED_ONE, FIXED_ONE}, {0, FIXED_ONE}};
    return mesh(Base{transform, 0, h * 2, dx, 0, dz}, vertices, coords,
                {Face{{0, 1, 2, 3}, {0, 1, 2, 3}, 0, material}});
}

// A triangle pointing up, placed by transform.
Bytes triangle(std::int32_t transform, std::int32_t h, std::int16_t material)
{
    const std::vector<Vertex> vertices = {
        {0, 0, h, 0, -FIXED_ONE, 0}, {h, 0, -h, 0, -FIXED_ONE, 0}, {-h, 0, -h, 0, -FIXED_ONE, 0}};
    return mesh(Base{transform, 0, h * 3 / 2, 0, 0, 0}, vertices, {},
                {Face{{0, 1, 2, 2}, {0, 0, 0, 0}, 0, material}});
}

enum Material : std::int16_t
{
    kUnlit,
    kFlat,
    kSmooth,
    kTextured,
    kSprite,
    kRed,
    kBlue,
    kMaterials
};

Bytes sceneMaterials()
{
    return materialList({
        {VX_MAT_PALETTE, VX_LIGHT_UNLIT, 60, 0, ""},
        {VX_MAT_PALETTE, VX_LIGHT_FLAT, 100, 0, ""},
        {VX_MAT_PALETTE, VX_LIGHT_SMOOTH, 140, 0, ""},
        {VX_MAT_TEXTURE, VX_LIGHT_UNLIT, 0, VX_TEX_ROTATE, "quads"},
        {VX_MAT_TEXTURE, VX_LIGHT_UNLIT, 0, VX_TEX_TRANSPARENT, "quads"},
        {VX_MAT_PALETTE, VX_LIGHT_UNLIT, 200, 0, ""},
        {VX_MAT_PALETTE, VX_LIGHT_UNLIT, 230, 0, ""},
    });
}

// Eight places on a 4 x 2 grid, 32 pixels apart across and 40 down at depth 64.
std::vector<FixedTransform> places()
{
    std::vector<FixedTransform> list;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
        {
            FixedTransform t;
            t.set({0, 0, 0}, {(column * 32 - 48) * 32, 0, (20 - row * 40) * 32});
            list.push_back(t);
        }
    return list;
}

Bytes sceneShape()
{
    constexpr std::int32_t h = 320; // 20 pixels across at depth 64
    // The camera lies on the plane's back side (x < 0 in the BSP's frame): the front child
    // first, the back child last and on top.
    const Node plane{-1, 0, 0, 0, VXBSPPart::PART_REFERENCE | 0, VXBSPPart::PART_REFERENCE | 1, -1};
    const Bytes children[] = {
        quad(0, h, kUnlit),
        quad(1, h, kFlat),
        quad(2, h, kSmooth, 0xB000),
        quad(3, h, kTextured),
        // The sprite: 32 texels at 20 object units each, anchored at its centre texel.
        bitmapFrame(Base{4, 0, h, 0, 0, 0}, kSprite, 16, 16, 20 * FIXED_ONE, 0),
        // Two quads overlapping: the red one, drawn last, lands on top.
        bsp(Base{5, 0, 2 * h},
            {quad(5, h / 2, kBlue, 0, -h / 3, h / 3), quad(5, h / 2, kRed, 0, h / 3, -h / 3)},
            {plane}),
        // The first threshold holds the projected size: the first detail, the triangle.
        detail(Base{6, 0, h}, {triangle(6, h, kRed), quad(6, h, kBlue)}, {1000, 0}),
        list(kPartList, Base{7, 0, h},
             {nullPart(Base{7}),
              cellAnim(Base{7, 0, h}, {quad(7, h / 2, kUnlit), triangle(7, h, kFlat)}, 0, {0, 1})}),
    };
    return shape(Base{-1, 0, 4096, 0, 0, 0},
                 std::vector<Bytes>(std::begin(children), std::end(children)));
}

TEST(ShapePicture, SceneMatchesTheGoldenFile)
{
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    AssertLog::setThrowOnFatal(true);
    registerVXClassesOnce();
    ASSERT_TRUE(GFXSurface::createRasterList(3000));

    std::int32_t rgb[256];
    for (int i = 0; i < 256; ++i)
        rgb[i] = ((i * 7) & 0xFF) << 16 | ((i * 3) & 0xFF) << 8 | (255 - i);
    std::unique_ptr<GFXPalette> palette = GFXPalette::create(rgb);
    std::vector<std::uint8_t> shades(static_cast<std::size_t>(kShadeRows) * 256);
    for (int r = 0; r < kShadeRows; ++r)
        for (int c = 0; c < 256; ++c)
            shades[static_cast<std::size_t>(r) * 256 + c] = static_cast<std::uint8_t>(c + r);
    palette->shadeShift = 5;
    palette->hazeShift = 0;
    palette->hazeLevel = 0;
    palette->shadeMap = shades.data();

    std::unique_ptr<GFXBitmap> texture = GFXBitmap::create(32, 32, 8);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const bool ring = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 64;
            *texture->getAddress(x, y) =
                ring ? 0 : static_cast<std::uint8_t>(20 + (x >= 16 ? 30 : 0) + (y >= 16 ? 60 : 0));
        }
    ASSERT_NE(VXTextureManager::registerTexture("quads", texture.get()), nullptr);

    MemoryStream shapeStream(sceneShape());
    std::unique_ptr<ClassItem> shapeItem(ClassItem::loadItem(shapeStream, 0));
    auto* root = dynamic_cast<VXShape*>(shapeItem.get());
    ASSERT_NE(root, nullptr);
    MemoryStream listStream(sceneMaterials());
    std::unique_ptr<ClassItem> listItem(ClassItem::loadItem(listStream, 0));
    auto* materials = dynamic_cast<VXMaterialList*>(listItem.get());
    ASSERT_NE(materials, nullptr);
    ASSERT_EQ(materials->GetMaterialCount(), kMaterials);
    materials->lock(palette.get());
    root->setMaterialList(materials);

    const std::int32_t lengths[] = {2};
    const std::int32_t frames[] = {1};
    VXCellState cells;
    cells.fnSequences = 1;
    cells.fpSequenceLengths = lengths;
    cells.fpCurrentFrames = frames;
    VXCellState::SetCurrent(&cells);

    GuardedSurface surface(kWidth, kHeight);
    surface.attachPalette(palette.get());
    VXRenderInterface ri(&surface);
    VXCamera camera;
    camera.fViewport.set(0, 0, kWidth - 1, kHeight - 1);
    camera.fWindow.set(-32, 24, 32, -24);
    camera.fNear = 16;
    VXSceneLighting lighting;
    lighting.fAmbient = 0x6000;
    VXSunLight sun(0x4000, {0x10000, 0, 0}); // from the left
    lighting.InstallLight(&sun);

    const std::vector<FixedTransform> list = places();
    FixedTransform object;
    object.set({0, 0, 0}, {0, 64, 0});
    ri.Lock();
    const IntRect all(0, 0, kWidth - 1, kHeight - 1);
    surface.drawRect2d_f(&all, 12);
    camera.Lock();
    lighting.Lock();
    camera.SetObjectTransform(&object);
    VXPartBase::SetTransformList(list.data(), static_cast<int32_t>(list.size()));
    root->Render(VX_CLIP_UNTESTED);
    lighting.Unlock();
    camera.Unlock();

    std::unique_ptr<GFXBitmap> picture = GFXBitmap::create(kWidth, kHeight, 8);
    ASSERT_TRUE(picture);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            *picture->getAddress(x, y) = surface.at(x, y);
    picture->palette = GFXPalette::create(palette->palPalEntry);
    ri.Unlock();
    EXPECT_TRUE(surface.guardsIntact());
    VXCellState::SetCurrent(nullptr);
    root->setMaterialList(nullptr);
    materials->unlock();
    palette->shadeMap = nullptr;
    GFXSurface::deleteRasterList();

    expectMatchesGolden(*picture, kGolden, folder.file("scene.bmp"), "vx_shape_scene.bmp");
}

} // namespace
