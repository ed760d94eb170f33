// The shape library's drawing path: a textured quad projected by the camera and drawn through
// the render interface, against the same quad handed straight to GFXDrawPoly, in pixels per
// second, for a small and a large quad.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "g_bitmap.h"
#include "g_functab.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "p_draw.h"
#include "vx_camera.h"
#include "vx_mat.h"
#include "vx_rendi.h"
#include "vx_txman.h"

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// An 8-bit surface over plain memory, drawing through the library's table.
class MemorySurface : public GFXSurface
{
public:
    MemorySurface() : fPixels(static_cast<std::size_t>(kWidth) * kHeight, 0)
    {
        fWidth = kWidth;
        fHeight = kHeight;
        fClipRect.set(0, 0, kWidth - 1, kHeight - 1);
    }
    void setPalette(GFXPalette* palette, int, int) override { fpPalette = palette; }
    void lockSurface() override
    {
        fpAddress = fPixels.data();
        fStride = kWidth;
    }
    void unlockSurface() override
    {
        fpAddress = nullptr;
        fStride = 0;
    }
    HDC getDC() override { return nullptr; }
    void releaseDC() override {}
    GFXFunctionTable* getFunctionTable() override { return &gfxFunctionTable; }
    bool flip() override { return false; }
    void drawSurface(GFXSurface*, const IntRect*, const IntPoint2*) override {}

    std::int64_t drawnPixels() const
    {
        std::int64_t n = 0;
        for (std::uint8_t p : fPixels)
            n += p != 0;
        return n;
    }
    void clear() { std::memset(fPixels.data(), 0, fPixels.size()); }

private:
    std::vector<std::uint8_t> fPixels;
};

// A quad of half-width size centred on the surface, the texture and the material to draw it.
struct Scene
{
    MemorySurface surface;
    GFXPalette palette;
    VXMaterial material;
    IntPoint3 corners[4];
    FloatPoint2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};

    explicit Scene(int size)
    {
        static bool created = GFXSurface::createRasterList(3000);
        (void)created;
        surface.setPalette(&palette, 0, 256);
        std::unique_ptr<GFXBitmap> bitmap = GFXBitmap::create(64, 64, 8);
        for (int i = 0; i < bitmap->imageSize; ++i)
            bitmap->bits[i] = static_cast<std::uint8_t>(1 + (i * 2654435761u >> 25));
        VXTextureManager::registerTexture("bench", bitmap.get());
        material.fType = VX_MAT_TEXTURE;
        std::strcpy(material.fName, "bench");
        material.lock(nullptr);
        // Two units deep at a scale of about 1: two units make one pixel.
        const int half = size;
        corners[0].set(-2 * half, 2, 2 * half - 6);
        corners[1].set(2 * half, 2, 2 * half);
        corners[2].set(2 * half - 10, 2, -2 * half);
        corners[3].set(-2 * half, 2, -2 * half + 4);
    }
};

FixedTransform identity()
{
    FixedTransform t;
    t.set(IntPoint3(0, 0, 0), IntPoint3(0, 0, 0));
    return t;
}

void BM_QuadThroughCamera(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    VXRenderInterface ri(&scene.surface);
    VXCamera camera;
    camera.fViewport.set(0, 0, kWidth - 1, kHeight - 1);
    camera.fWindow.set(-(kWidth - 1) / 2, (kHeight - 1) / 2, (kWidth - 1) / 2, -(kHeight - 1) / 2);
    ri.Lock();
    camera.Lock();
    const FixedTransform object = identity();
    camera.SetObjectTransform(&object);
    GFXVertex s[4];
    for (auto _ : state)
    {
        for (int i = 0; i < 4; ++i)
            camera.TransformProject(&scene.corners[i], &s[i]);
        ri.drawTexturedQuad(&scene.material, &s[0], &s[1], &s[2], &s[3], &scene.uv[0], &scene.uv[1],
                            &scene.uv[2], &scene.uv[3]);
        benchmark::ClobberMemory();
    }
    camera.Unlock();
    ri.Unlock();
    state.SetItemsProcessed(state.iterations() * scene.surface.drawnPixels());
}
BENCHMARK(BM_QuadThroughCamera)->Arg(8)->Arg(64);

void BM_QuadStraight(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    // The screen vertices and texels the camera and the material give, computed once.
    VXRenderInterface ri(&scene.surface);
    VXCamera camera;
    camera.fViewport.set(0, 0, kWidth - 1, kHeight - 1);
    camera.fWindow.set(-(kWidth - 1) / 2, (kHeight - 1) / 2, (kWidth - 1) / 2, -(kHeight - 1) / 2);
    ri.Lock();
    camera.Lock();
    const FixedTransform object = identity();
    camera.SetObjectTransform(&object);
    GFXVertex v[4];
    FloatPoint2 t[4];
    GFXVertex* vp[4];
    FloatPoint2* tp[4];
    for (int i = 0; i < 4; ++i)
    {
        camera.TransformProject(&scene.corners[i], &v[i]);
        scene.material.transformTexture(scene.uv[i], &t[i]);
        vp[i] = &v[i];
        tp[i] = &t[i];
    }
    camera.Unlock();
    ri.Unlock();
    GFXPoly poly{vp, tp, nullptr, 4, 0, scene.material.getTextureBitmap(), 0, nullptr, 0};
    scene.surface.lock();
    for (auto _ : state)
    {
        poly.flags = GFX_POLY_TEXTURE;
        GFXDrawPoly(&scene.surface, &poly);
        benchmark::ClobberMemory();
    }
    scene.surface.unlock();
    state.SetItemsProcessed(state.iterations() * scene.surface.drawnPixels());
}
BENCHMARK(BM_QuadStraight)->Arg(8)->Arg(64);

} // namespace

BENCHMARK_MAIN();
