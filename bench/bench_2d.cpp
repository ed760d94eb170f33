// 2D drawing through the function table against the C library and SDL2 on the same pixels, in
// bytes per second of 8-bit pixels: filled rectangles against memset of the same rows and
// SDL_FillRect on an INDEX8 surface, opaque bitmaps against memcpy of the same rows and
// SDL_BlitSurface between INDEX8 surfaces sharing one palette, and transparent bitmaps
// against the same blit with a colour key. Targets of 320 x 200 and 2048 x 2048, primitives of
// 8 x 8 and 64 x 64, drawn at one sequence of positions spread over the target.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "g_bitmap.h"
#include "g_functab.h"
#include "g_surfac.h"

#ifdef QUORVEL_HAVE_SDL2
#define SDL_MAIN_HANDLED
#include <SDL.h>
#endif

namespace
{

// A surface over memory of its own, locked for its lifetime, drawing through the installed
// table.
class MemorySurface : public GFXSurface
{
public:
    MemorySurface(int width, int height) : fPixels(std::size_t((width + 3) & ~3) * height, 0)
    {
        fWidth = width;
        fHeight = height;
        fClipRect.set(0, 0, width - 1, height - 1);
        lock();
    }
    ~MemorySurface() override { unlock(); }

    void setPalette(GFXPalette* palette, int, int) override { fpPalette = palette; }
    void lockSurface() override
    {
        fpAddress = fPixels.data();
        fStride = (fWidth + 3) & ~3;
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

private:
    std::vector<std::uint8_t> fPixels;
};

// Pixels of a picture-like bitmap; every fourth one 0 in the transparent benchmarks' runs
// of zeros and colours, so the keyed copies skip about a quarter.
std::uint8_t spriteIndex(int x, int y)
{
    const std::uint8_t v = static_cast<std::uint8_t>(16 + x * 7 + y * 3);
    return ((x + y) & 7) < 2 ? 0 : v;
}

struct Sprite
{
    explicit Sprite(int size) : pixels(std::size_t(size) * size)
    {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                pixels[std::size_t(y) * size + x] = spriteIndex(x, y);
        bitmap.width = size;
        bitmap.height = size;
        bitmap.stride = size;
        bitmap.bitDepth = 8;
        bitmap.bits = pixels.data();
    }
    ~Sprite() { bitmap.bits = nullptr; }
    std::vector<std::uint8_t> pixels;
    GFXBitmap bitmap;
};

// The positions every benchmark of one target and size draws at, in turn.
std::vector<IntPoint2> positions(int width, int height, int size)
{
    std::vector<IntPoint2> at;
    for (int k = 0; k < 256; ++k)
        at.emplace_back((k * 97) % (width - size + 1), (k * 61) % (height - size + 1));
    return at;
}

struct Args
{
    int width, height, size;
};

Args argsOf(const benchmark::State& state)
{
    return {int(state.range(0)), int(state.range(1)), int(state.range(2))};
}

void countBytes(benchmark::State& state, int size)
{
    state.SetBytesProcessed(state.iterations() * std::int64_t(size) * size);
}

// ---- Filled rectangles ----

void BM_DrawRect2d_f(benchmark::State& state)
{
    const Args a = argsOf(state);
    MemorySurface s(a.width, a.height);
    const std::vector<IntPoint2> at = positions(a.width, a.height, a.size);
    std::size_t k = 0;
    int color = 1;
    for (auto _ : state)
    {
        const IntPoint2& p = at[k++ & 255];
        const IntRect r(p.x, p.y, p.x + a.size - 1, p.y + a.size - 1);
        s.drawRect2d_f(&r, color++ & 0xFF);
        benchmark::ClobberMemory();
    }
    countBytes(state, a.size);
}

void BM_MemsetRows(benchmark::State& state)
{
    const Args a = argsOf(state);
    MemorySurface s(a.width, a.height);
    const std::ptrdiff_t stride = s.getStride();
    const std::vector<IntPoint2> at = positions(a.width, a.height, a.size);
    std::size_t k = 0;
    int color = 1;
    for (auto _ : state)
    {
        const IntPoint2& p = at[k++ & 255];
        std::uint8_t* row = s.getAddress(p.x, p.y);
        for (int y = 0; y < a.size; ++y, row += stride)
            std::memset(row, color & 0xFF, std::size_t(a.size));
        ++color;
        benchmark::ClobberMemory();
    }
    countBytes(state, a.size);
}

// ---- Bitmaps ----

void drawBitmaps(benchmark::State& state, std::int32_t drawType)
{
    const Args a = argsOf(state);
    MemorySurface s(a.width, a.height);
    Sprite sprite(a.size);
    sprite.bitmap.flags = drawType;
    const std::vector<IntPoint2> at = positions(a.width, a.height, a.size);
    std::size_t k = 0;
    for (auto _ : state)
    {
        s.drawBitmap2d(&sprite.bitmap, &at[k++ & 255], 0);
        benchmark::ClobberMemory();
    }
    countBytes(state, a.size);
}

void BM_DrawBitmap2dOpaque(benchmark::State& state)
{
    drawBitmaps(state, 0);
}

void BM_DrawBitmap2dTransparent(benchmark::State& state)
{
    drawBitmaps(state, GFX_BMP_TRANSPARENT);
}

void BM_MemcpyRows(benchmark::State& state)
{
    const Args a = argsOf(state);
    MemorySurface s(a.width, a.height);
    const std::ptrdiff_t stride = s.getStride();
    Sprite sprite(a.size);
    const std::vector<IntPoint2> at = positions(a.width, a.height, a.size);
    std::size_t k = 0;
    for (auto _ : state)
    {
        const IntPoint2& p = at[k++ & 255];
        std::uint8_t* row = s.getAddress(p.x, p.y);
        const std::uint8_t* from = sprite.pixels.data();
        for (int y = 0; y < a.size; ++y, row += stride, from += a.size)
            std::memcpy(row, from, std::size_t(a.size));
        benchmark::ClobberMemory();
    }
    countBytes(state, a.size);
}

#ifdef QUORVEL_HAVE_SDL2

// An INDEX8 target and a sprite of the same pixels, sharing one palette.
class SDLScene
{
public:
    SDLScene(const Args& a)
    {
        palette = SDL_AllocPalette(256);
        SDL_Color colors[256];
        for (int i = 0; i < 256; ++i)
            colors[i] = SDL_Color{Uint8(i), Uint8(255 - i), Uint8(i * 7), 255};
        SDL_SetPaletteColors(palette, colors, 0, 256);
        target = SDL_CreateRGBSurfaceWithFormat(0, a.width, a.height, 8, SDL_PIXELFORMAT_INDEX8);
        sprite = SDL_CreateRGBSurfaceWithFormat(0, a.size, a.size, 8, SDL_PIXELFORMAT_INDEX8);
        if (!palette || !target || !sprite)
            return;
        SDL_SetSurfacePalette(target, palette);
        SDL_SetSurfacePalette(sprite, palette);
        auto* pixels = static_cast<std::uint8_t*>(sprite->pixels);
        for (int y = 0; y < a.size; ++y)
            for (int x = 0; x < a.size; ++x)
                pixels[y * sprite->pitch + x] = spriteIndex(x, y);
        ok = true;
    }
    ~SDLScene()
    {
        SDL_FreeSurface(sprite);
        SDL_FreeSurface(target);
        SDL_FreePalette(palette);
    }
    SDLScene(const SDLScene&) = delete;
    SDLScene& operator=(const SDLScene&) = delete;

    SDL_Palette* palette = nullptr;
    SDL_Surface* target = nullptr;
    SDL_Surface* sprite = nullptr;
    bool ok = false;
};

void BM_SDLFillRect(benchmark::State& state)
{
    const Args a = argsOf(state);
    SDLScene scene(a);
    if (!scene.ok)
    {
        state.SkipWithError("no SDL surface");
        return;
    }
    const std::vector<IntPoint2> at = positions(a.width, a.height, a.size);
    std::size_t k = 0;
    Uint32 color = 1;
    for (auto _ : state)
    {
        const IntPoint2& p = at[k++ & 255];
        SDL_Rect r{p.x, p.y, a.size, a.size};
        SDL_FillRect(scene.target, &r, color++ & 0xFF);
        benchmark::ClobberMemory();
    }
    countBytes(state, a.size);
}

void blitSDL(benchmark::State& state, bool keyed)
{
    const Args a = argsOf(state);
    SDLScene scene(a);
    if (!scene.ok)
    {
        state.SkipWithError("no SDL surface");
        return;
    }
    if (keyed)
        SDL_SetColorKey(scene.sprite, SDL_TRUE, 0);
    const std::vector<IntPoint2> at = positions(a.width, a.height, a.size);
    std::size_t k = 0;
    for (auto _ : state)
    {
        const IntPoint2& p = at[k++ & 255];
        SDL_Rect r{p.x, p.y, a.size, a.size};
        SDL_BlitSurface(scene.sprite, nullptr, scene.target, &r);
        benchmark::ClobberMemory();
    }
    countBytes(state, a.size);
}

void BM_SDLBlit(benchmark::State& state)
{
    blitSDL(state, false);
}

void BM_SDLBlitColorKey(benchmark::State& state)
{
    blitSDL(state, true);
}

#endif

void sizes(benchmark::internal::Benchmark* b)
{
    for (const int size : {8, 64})
    {
        b->Args({320, 200, size});
        b->Args({2048, 2048, size});
    }
    b->ArgNames({"w", "h", "size"});
}

} // namespace

BENCHMARK(BM_DrawRect2d_f)->Apply(sizes);
BENCHMARK(BM_MemsetRows)->Apply(sizes);
BENCHMARK(BM_DrawBitmap2dOpaque)->Apply(sizes);
BENCHMARK(BM_MemcpyRows)->Apply(sizes);
BENCHMARK(BM_DrawBitmap2dTransparent)->Apply(sizes);
#ifdef QUORVEL_HAVE_SDL2
BENCHMARK(BM_SDLFillRect)->Apply(sizes);
BENCHMARK(BM_SDLBlit)->Apply(sizes);
BENCHMARK(BM_SDLBlitColorKey)->Apply(sizes);
#endif

BENCHMARK_MAIN();
