// Affine textured triangles through GFXDrawPoly, whole path (clip, rasterize, walk, render),
// beside SDL2's software renderer drawing the same triangles with SDL_RenderGeometry: the same
// integer vertices and whole-texel coordinates on a target of the same size. SDL draws into
// 32-bit pixels, we into 8-bit ones; both are counted in pixels drawn per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "g_bitmap.h"
#include "g_surfac.h"
#include "p_draw.h"

#ifdef QUORVEL_HAVE_SDL2
#include <SDL.h>
#endif

namespace
{

constexpr int kTexture = 256;

// An 8-bit surface in plain memory, clipped to itself.
class MemorySurface : public GFXSurface
{
public:
    MemorySurface(int width, int height)
        : fPixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    {
        fWidth = width;
        fHeight = height;
        fFlags = GFX_SURF_CLIP;
        fClipRect.set(0, 0, width - 1, height - 1);
    }
    void setPalette(GFXPalette* palette, int, int) override { fpPalette = palette; }
    void lockSurface() override
    {
        fpAddress = fPixels.data();
        fStride = fWidth;
    }
    void unlockSurface() override { fpAddress = nullptr; }
    HDC getDC() override { return nullptr; }
    void releaseDC() override {}
    GFXFunctionTable* getFunctionTable() override { return &gfxFunctionTable; }
    bool flip() override { return false; }
    void drawSurface(GFXSurface*, const IntRect*, const IntPoint2*) override {}

private:
    std::vector<std::uint8_t> fPixels;
};

// A right triangle of side n at (x, y), inside the clip rectangle (a vertex on its edge is
// cut there); n (n + 1) / 2 pixels.
struct Triangle
{
    int x, y, n;
    std::int64_t pixels() const { return std::int64_t{n} * (n + 1) / 2; }
};

// Texels across a side: one per pixel up to the texture's width.
int texelSpan(const Triangle& t)
{
    return t.n < kTexture ? t.n : kTexture;
}

// range(0): target width and height (square), range(1): triangle side, range(2): x offset.
Triangle triangleOf(const benchmark::State& state)
{
    return {4 + static_cast<int>(state.range(2)), 4, static_cast<int>(state.range(1))};
}

void BM_TexturedTriangle(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const Triangle t = triangleOf(state);
    MemorySurface surface(size, size);
    std::vector<std::uint8_t> texels(kTexture * kTexture);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    GFXBitmap texture;
    texture.width = kTexture;
    texture.height = kTexture;
    texture.stride = kTexture;
    texture.bitDepth = 8;
    texture.bits = texels.data();

    GFXVertex v[3] = {{t.x, t.y, 0, 1.0f}, {t.x + t.n, t.y, 0, 1.0f}, {t.x, t.y + t.n, 0, 1.0f}};
    const float last = float(texelSpan(t) - 1);
    FloatPoint2 uv[3] = {{0, 0}, {last, 0}, {0, last}};
    GFXVertex* vp[3] = {&v[0], &v[1], &v[2]};
    FloatPoint2* uvp[3] = {&uv[0], &uv[1], &uv[2]};
    std::int32_t shades[3] = {};
    GFXPoly poly{};
    poly.vertices = vp;
    poly.texCoords = uvp;
    poly.shades = shades;
    poly.vertexCount = 3;
    poly.texture = &texture;

    if (!GFXSurface::createRasterList(4096))
    {
        state.SkipWithError("no raster list");
        return;
    }
    surface.lock();
    for (auto _ : state)
    {
        poly.flags = GFX_POLY_TEXTURE;
        GFXDrawPoly(&surface, &poly);
        benchmark::ClobberMemory();
    }
    surface.unlock();
    GFXSurface::deleteRasterList();
    texture.bits = nullptr;
    state.SetItemsProcessed(state.iterations() * t.pixels());
}

#ifdef QUORVEL_HAVE_SDL2
void BM_SDLRenderGeometry(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const Triangle t = triangleOf(state);
    SDL_Surface* target =
        SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_XRGB8888);
    SDL_Surface* image =
        SDL_CreateRGBSurfaceWithFormat(0, kTexture, kTexture, 32, SDL_PIXELFORMAT_XRGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    SDL_Texture* texture = nullptr;
    if (renderer && image)
    {
        auto* p = static_cast<std::uint32_t*>(image->pixels);
        for (int i = 0; i < kTexture * kTexture; ++i)
            p[i] = static_cast<std::uint32_t>(i * 2654435761u);
        texture = SDL_CreateTextureFromSurface(renderer, image);
    }
    if (!texture)
    {
        state.SkipWithError(SDL_GetError());
    }
    else
    {
        // Texel centres of the same whole texels as ours.
        const float last = float(texelSpan(t) - 1) / kTexture;
        const SDL_Color white = {255, 255, 255, 255};
        const SDL_Vertex v[3] = {
            {{float(t.x), float(t.y)}, white, {0, 0}},
            {{float(t.x + t.n), float(t.y)}, white, {last, 0}},
            {{float(t.x), float(t.y + t.n)}, white, {0, last}},
        };
        for (auto _ : state)
        {
            if (SDL_RenderGeometry(renderer, texture, v, 3, nullptr, 0) != 0)
            {
                state.SkipWithError(SDL_GetError());
                break;
            }
            SDL_RenderFlush(renderer);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * t.pixels());
    }
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(image);
    SDL_FreeSurface(target);
}
#endif

// In cache and beyond it; small triangles for the per-call cost; aligned and unaligned rows.
void sizes(benchmark::internal::Benchmark* b)
{
    for (int offset : {0, 1})
    {
        b->Args({320, 8, offset});
        b->Args({320, 32, offset});
        b->Args({320, 192, offset});
        b->Args({2048, 1150, offset});
    }
}

} // namespace

BENCHMARK(BM_TexturedTriangle)->Apply(sizes);
#ifdef QUORVEL_HAVE_SDL2
BENCHMARK(BM_SDLRenderGeometry)->Apply(sizes);
#endif

BENCHMARK_MAIN();
