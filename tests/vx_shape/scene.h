// The drawing fixture of the shape tests: a 65 x 65 guarded surface with a grey palette whose
// shade map adds the shade row to the colour, a render interface, a camera whose viewport
// (0,0)-(64,64) shows the window (-16,16)-(16,-16) with near plane 16, and a scene lighting of
// ambient 0x8000 (shade row 16) and no lights.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assertlog.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "guardedsurface.h"
#include "m_fixed.h"
#include "shapebytes.h"
#include "vx_camera.h"
#include "vx_init.h"
#include "vxclasses.h"
#include "vx_light.h"
#include "vx_part.h"
#include "vx_rendi.h"

namespace scene
{

using namespace shapebytes;

constexpr int kSize = 65;
constexpr int kShadeRows = 32;

inline FixedTransform placed(const IntPoint3& translation, const IntPoint3& angles = {0, 0, 0})
{
    FixedTransform t;
    t.set(angles, translation);
    return t;
}

// The test box: one quad of 512 x 512 object units in the x-z plane facing -y, the camera's
// side; at depth 32 it covers pixels 16 to 47 both ways. Corners clockwise on the screen from
// the top left, texture coordinates (0,0) (1,0) (1,1) (0,1) on them.
inline Bytes boxMesh(std::int16_t material = 0, std::int32_t normalY = -FIXED_ONE,
                     bool anticlockwise = false, std::int32_t id = 1)
{
    const std::vector<Vertex> vertices = {{-256, 0, 256, 0, normalY, 0},
                                          {256, 0, 256, 0, normalY, 0},
                                          {256, 0, -256, 0, normalY, 0},
                                          {-256, 0, -256, 0, normalY, 0}};
    const std::vector<Coord> coords = {
        {0, 0}, {FIXED_ONE, 0}, {FIXED_ONE, FIXED_ONE}, {0, FIXED_ONE}};
    Face face{{0, 1, 2, 3}, {0, 1, 2, 3}, 0, material};
    if (anticlockwise)
        face = Face{{0, 3, 2, 1}, {0, 3, 2, 1}, 0, material};
    return mesh(Base{-1, id, 363, 0, 0, 0}, vertices, coords, {face});
}

inline Bytes boxShape(const std::vector<Bytes>& children)
{
    return shape(Base{-1, 0, 363, 0, 0, 0}, children);
}

class Scene
{
public:
    Scene() : surface(kSize, kSize), ri(&surface)
    {
        AssertLog::setThrowOnFatal(true);
        registerVXClassesOnce();
        EXPECT_TRUE(GFXSurface::createRasterList(3000));
        std::int32_t rgb[256];
        for (int i = 0; i < 256; ++i)
            rgb[i] = (i << 16) | (((i * 3) & 0xFF) << 8) | (255 - i);
        palette = GFXPalette::create(rgb);
        shades.resize(static_cast<std::size_t>(kShadeRows) * 256);
        for (int r = 0; r < kShadeRows; ++r)
            for (int c = 0; c < 256; ++c)
                shades[static_cast<std::size_t>(r) * 256 + c] = static_cast<std::uint8_t>(c + r);
        palette->shadeShift = 5;
        palette->hazeShift = 0;
        palette->hazeLevel = 0;
        palette->shadeMap = shades.data();
        surface.attachPalette(palette.get());
        camera.fViewport.set(0, 0, 64, 64);
        camera.fWindow.set(-16, 16, 16, -16);
        camera.fNear = 16;
        lighting.fAmbient = 0x8000;
    }
    ~Scene()
    {
        palette->shadeMap = nullptr;
        GFXSurface::deleteRasterList();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Locks everything in the order of a frame, places the object, installs the transform
    // list, runs draw, and unlocks in reverse order.
    template <typename F>
    void frame(const FixedTransform& object, F&& draw, const FixedTransform* list = nullptr,
               int count = 0)
    {
        ri.Lock();
        camera.Lock();
        lighting.Lock();
        camera.SetObjectTransform(&object);
        VXPartBase::SetTransformList(list, count);
        draw();
        lighting.Unlock();
        camera.Unlock();
        ri.Unlock();
    }
    void render(VXPartBase& root, const IntPoint3& translation = {0, 32, 0},
                int clipState = VX_CLIP_UNTESTED)
    {
        frame(placed(translation), [&] { root.Render(clipState); });
    }

    std::uint8_t at(int x, int y) const { return surface.at(x, y); }
    // Every pixel: colour inside x, y 16..47, 0 elsewhere; the guards untouched.
    void expectSquare(int colour) const
    {
        EXPECT_TRUE(surface.guardsIntact());
        int wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const bool inside = x >= 16 && x <= 47 && y >= 16 && y <= 47;
                const int want = inside ? colour : 0;
                if (surface.at(x, y) != want && wrong++ < 4)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << int{surface.at(x, y)}
                                  << ", not " << want;
            }
        EXPECT_EQ(wrong, 0);
    }

    std::vector<std::uint8_t> shades;
    std::unique_ptr<GFXPalette> palette;
    GuardedSurface surface;
    VXRenderInterface ri;
    VXCamera camera;
    VXSceneLighting lighting;
};

} // namespace scene
