// 2D drawing through the function table against the C library and SDL2 on the same pixels, in
// bytes per second of 8-bit pixels: filled rectangles against memset of the same rows and
// SDL_FillRect on an INDEX8 surface, opaque bitmaps against memcpy of the same rows and
// SDL_BlitSurface between INDEX8 surfaces sharing one palette, and transparent bitmaps
// against the same blit with a colour key. Targets of 320 x 200 and 2048 x 2048, primitives of
// 8 x 8 and 64 x 64, drawn at one sequence of positions spread over the target.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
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

// A surface over pixels it borrows, locked for its lifetime, drawing through the installed
// table.
class MemorySurface : public GFXSurface
{
public:
    MemorySurface(std::uint8_t* pixels, int width, int height) : fpPixels(pixels)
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
        fpAddress = fpPixels;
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
    std::uint8_t* fpPixels;
};

// Pixels of a picture-like bitmap; every fourth one 0 in the transparent benchmarks' runs
// of zeros and colours, so the keyed copies skip about a quarter.
std::uint8_t spriteIndex(int x, int y)
{
    const std::uint8_t v = static_cast<std::uint8_t>(16 + x * 7 + y * 3);
    return ((x + y) & 7) < 2 ? 0 : v;
}

struct Args
{
    int width, height, size;
};

Args argsOf(const benchmark::State& state)
{
    return {int(state.range(0)), int(state.range(1)), int(state.range(2))};
}

constexpr std::size_t kPage = 4096;

std::size_t pagesFor(std::size_t bytes)
{
    return (bytes + kPage - 1) / kPage * kPage;
}

// The target and the sprite of one set of arguments, shared by every benchmark that draws
// them, ours and the references alike. Separate blocks from the allocator land wherever its
// history puts them, differently for each benchmark and each run, and the rows' alignment and
// the distance between a row's source and its destination modulo the page size moved with
// them. Here the target starts on a page and the sprite on the page after it, for both sides
// of a pair and every run, and both are written once before any timing, so no benchmark pays
// for first touches.
struct Scene
{
    explicit Scene(const Args& a)
        : stride((a.width + 3) & ~3), targetBytes(pagesFor(std::size_t(stride) * a.height)),
          block(static_cast<std::uint8_t*>(
              std::aligned_alloc(kPage, targetBytes + pagesFor(std::size_t(a.size) * a.size))))
    {
        if (!block)
            std::abort();
        target = block.get();
        sprite = block.get() + targetBytes;
        std::memset(target, 0, targetBytes);
        for (int y = 0; y < a.size; ++y)
            for (int x = 0; x < a.size; ++x)
                sprite[std::size_t(y) * a.size + x] = spriteIndex(x, y);
        bitmap.width = a.size;
        bitmap.height = a.size;
        bitmap.stride = a.size;
        bitmap.bitDepth = 8;
        bitmap.bits = sprite;
    }
    ~Scene() { bitmap.bits = nullptr; }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene of these arguments, made on first use and kept for the program.
    static Scene& of(const Args& a)
    {
        static std::map<std::tuple<int, int, int>, std::unique_ptr<Scene>> scenes;
        std::unique_ptr<Scene>& scene = scenes[{a.width, a.height, a.size}];
        if (!scene)
            scene = std::make_unique<Scene>(a);
        return *scene;
    }

    struct Free
    {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };

    int stride;
    std::size_t targetBytes;
    std::unique_ptr<std::uint8_t, Free> block;
    std::uint8_t* target;
    std::uint8_t* sprite;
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

void countBytes(benchmark::State& state, int size)
{
    state.SetBytesProcessed(state.iterations() * std::int64_t(size) * size);
}

// ---- Filled rectangles ----

void BM_DrawRect2d_f(benchmark::State& state)
{
    const Args a = argsOf(state);
    Scene& scene = Scene::of(a);
    MemorySurface s(scene.target, a.width, a.height);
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

// The rows of the same rectangles, addressed as the entry does from the same scene: the row
// and its width as locals, reloaded from nothing per row.
void BM_MemsetRows(benchmark::State& state)
{
    const Args a = argsOf(state);
    Scene& scene = Scene::of(a);
    std::uint8_t* const target = scene.target;
    const std::ptrdiff_t stride = scene.stride;
    const std::size_t width = std::size_t(a.size);
    const int rows = a.size;
    const std::vector<IntPoint2> at = positions(a.width, a.height, a.size);
    std::size_t k = 0;
    int color = 1;
    for (auto _ : state)
    {
        const IntPoint2& p = at[k++ & 255];
        std::uint8_t* row = target + p.y * stride + p.x;
        for (int y = 0; y < rows; ++y, row += stride)
            std::memset(row, color & 0xFF, width);
        ++color;
        benchmark::ClobberMemory();
    }
    countBytes(state, a.size);
}

// ---- Bitmaps ----

void drawBitmaps(benchmark::State& state, std::int32_t drawType)
{
    const Args a = argsOf(state);
    Scene& scene = Scene::of(a);
    MemorySurface s(scene.target, a.width, a.height);
    scene.bitmap.flags = drawType;
    const std::vector<IntPoint2> at = positions(a.width, a.height, a.size);
    std::size_t k = 0;
    for (auto _ : state)
    {
        s.drawBitmap2d(&scene.bitmap, &at[k++ & 255], 0);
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

// The sprite's rows onto the same target rows, as tight as the memset reference.
void BM_MemcpyRows(benchmark::State& state)
{
    const Args a = argsOf(state);
    Scene& scene = Scene::of(a);
    std::uint8_t* const target = scene.target;
    const std::uint8_t* const sprite = scene.sprite;
    const std::ptrdiff_t stride = scene.stride;
    const std::size_t width = std::size_t(a.size);
    const int rows = a.size;
    const std::vector<IntPoint2> at = positions(a.width, a.height, a.size);
    std::size_t k = 0;
    for (auto _ : state)
    {
        const IntPoint2& p = at[k++ & 255];
        std::uint8_t* row = target + p.y * stride + p.x;
        const std::uint8_t* from = sprite;
        for (int y = 0; y < rows; ++y, row += stride, from += width)
            std::memcpy(row, from, width);
        benchmark::ClobberMemory();
    }
    countBytes(state, a.size);
}

#ifdef QUORVEL_HAVE_SDL2

// INDEX8 surfaces over the scene's target and sprite, sharing one palette: SDL draws the same
// memory as ours.
class SDLScene
{
public:
    SDLScene(const Args& a)
    {
        Scene& scene = Scene::of(a);
        palette = SDL_AllocPalette(256);
        SDL_Color colors[256];
        for (int i = 0; i < 256; ++i)
            colors[i] = SDL_Color{Uint8(i), Uint8(255 - i), Uint8(i * 7), 255};
        SDL_SetPaletteColors(palette, colors, 0, 256);
        target = SDL_CreateRGBSurfaceWithFormatFrom(scene.target, a.width, a.height, 8,
                                                    scene.stride, SDL_PIXELFORMAT_INDEX8);
        sprite = SDL_CreateRGBSurfaceWithFormatFrom(scene.sprite, a.size, a.size, 8, a.size,
                                                    SDL_PIXELFORMAT_INDEX8);
        if (!palette || !target || !sprite)
            return;
        SDL_SetSurfacePalette(target, palette);
        SDL_SetSurfacePalette(sprite, palette);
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
