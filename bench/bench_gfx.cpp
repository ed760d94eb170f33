// The display path against the C library and SDL2 on the same pixels, in bytes per second of
// 8-bit pixels: clears and row fills against memset, 8-bit blits between memory DCs against
// memcpy, and the surface's update into its window's 32-bit framebuffer against SDL2's blit of
// an INDEX8 surface to XRGB8888 (when the build found SDL2).
// Also the 2D fill and copy against memset and memcpy of the same rows, and the transparent
// copy, at a size in cache and one beyond it, on aligned and unaligned rows, and on 8 x 8
// rectangles.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "copy2d.h"
#include "g_cds.h"
#include "g_pal.h"

#ifdef QUORVEL_HAVE_SDL2
#define SDL_MAIN_HANDLED
#include <SDL.h>
#endif

namespace
{

// Index i of the benchmark palette: a different colour for every index.
PALETTEENTRY benchColor(int i)
{
    return PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
}

// Indices that change along rows and down columns, as a picture's do.
std::uint8_t benchIndex(int x, int y)
{
    return static_cast<std::uint8_t>(x * 7 + y * 3 + (x >> 3));
}

// A locked primary surface of the benchmark's size on a window of its own, coloured by the
// benchmark palette and holding a picture.
class LockedSurface
{
public:
    LockedSurface(int width, int height)
    {
        GFXCDSSurface::setFunctionTable(&gfxFunctionTable);
        fWindow = gdiCreateWindow(width, height);
        PALETTEENTRY entries[256];
        for (int i = 0; i < 256; ++i)
            entries[i] = benchColor(i);
        fPalette = GFXPalette::create(entries);
        if (!fPalette || !GFXCDSSurface::create(&fSurface, 1, width, height, fWindow))
            return;
        fSurface->setPalette(fPalette.get());
        fSurface->lock();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                *fSurface->getAddress(x, y) = benchIndex(x, y);
    }
    ~LockedSurface()
    {
        if (fSurface)
        {
            fSurface->unlock();
            delete fSurface;
        }
        gdiDestroyWindow(fWindow);
    }
    LockedSurface(const LockedSurface&) = delete;
    LockedSurface& operator=(const LockedSurface&) = delete;

    GFXCDSSurface* get() const { return fSurface; }
    std::int64_t bytes() const
    {
        return std::int64_t(fSurface->getStride()) * fSurface->getHeight();
    }

private:
    HWND fWindow = nullptr;
    std::unique_ptr<GFXPalette> fPalette;
    GFXCDSSurface* fSurface = nullptr;
};

// The surface of the benchmark's arguments (width, height), or null after skipping.
std::unique_ptr<LockedSurface> benchSurface(benchmark::State& state)
{
    auto s = std::make_unique<LockedSurface>(int(state.range(0)), int(state.range(1)));
    if (!s->get())
    {
        state.SkipWithError("no surface");
        return nullptr;
    }
    return s;
}

// ---- Clears and fills against memset -----------------------------------------------------------

void BM_GFXClear(benchmark::State& state)
{
    auto s = benchSurface(state);
    if (!s)
        return;
    int color = 0;
    for (auto _ : state)
    {
        GFXClear(s->get(), color++);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s->bytes());
}

void BM_Memset(benchmark::State& state)
{
    auto s = benchSurface(state);
    if (!s)
        return;
    int color = 0;
    for (auto _ : state)
    {
        std::memset(s->get()->getAddress(), color++, std::size_t(s->bytes()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s->bytes());
}

// A fill that is not one run: every row but its first and last pixel, from an odd address.
void BM_FillRows(benchmark::State& state)
{
    auto s = benchSurface(state);
    if (!s)
        return;
    const int width = s->get()->getWidth() - 2;
    const int height = s->get()->getHeight();
    const int stride = s->get()->getStride();
    int color = 0;
    for (auto _ : state)
    {
        fillRows(s->get()->getAddress(1, 0), height, width, stride - width, color++);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height);
}

void BM_MemsetRows(benchmark::State& state)
{
    auto s = benchSurface(state);
    if (!s)
        return;
    const int width = s->get()->getWidth() - 2;
    const int height = s->get()->getHeight();
    const int stride = s->get()->getStride();
    int color = 0;
    for (auto _ : state)
    {
        std::uint8_t* row = s->get()->getAddress(1, 0);
        for (int y = 0; y < height; ++y, row += stride)
            std::memset(row, color, std::size_t(width));
        ++color;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height);
}

// ---- 8-bit blits between memory DCs against memcpy -------------------------------------------

// A second surface's memory DC holds a DIB with the same colours: the blit copies indices.
void blitBetweenSurfaces(benchmark::State& state, int inset)
{
    auto from = benchSurface(state);
    auto to = benchSurface(state);
    if (!from || !to)
        return;
    const int width = from->get()->getWidth() - 2 * inset;
    const int height = from->get()->getHeight();
    for (auto _ : state)
    {
        BitBlt(to->get()->getDC(), inset, 0, width, height, from->get()->getDC(), inset, 0,
               SRCCOPY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height);
}

void BM_BitBlt8(benchmark::State& state)
{
    blitBetweenSurfaces(state, 0);
}

void BM_Memcpy(benchmark::State& state)
{
    auto from = benchSurface(state);
    auto to = benchSurface(state);
    if (!from || !to)
        return;
    for (auto _ : state)
    {
        std::memcpy(to->get()->getAddress(), from->get()->getAddress(), std::size_t(from->bytes()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * from->bytes());
}

// Rows that are not one run: every row but its first and last pixel.
void BM_BitBlt8Inset(benchmark::State& state)
{
    blitBetweenSurfaces(state, 1);
}

void BM_MemcpyRows(benchmark::State& state)
{
    auto from = benchSurface(state);
    auto to = benchSurface(state);
    if (!from || !to)
        return;
    const int width = from->get()->getWidth() - 2;
    const int height = from->get()->getHeight();
    const int stride = from->get()->getStride();
    for (auto _ : state)
    {
        const std::uint8_t* source = from->get()->getAddress(1, 0);
        std::uint8_t* dest = to->get()->getAddress(1, 0);
        for (int y = 0; y < height; ++y, source += stride, dest += stride)
            std::memcpy(dest, source, std::size_t(width));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height);
}

// ---- The surface into its window: 8 -> 32 bits ------------------------------------------------

void BM_Update(benchmark::State& state)
{
    auto s = benchSurface(state);
    if (!s)
        return;
    for (auto _ : state)
    {
        s->get()->update(0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s->bytes());
}

#ifdef QUORVEL_HAVE_SDL2
void BM_SDLBlitIndex8ToXRGB8888(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* to =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
    if (!from || !to)
    {
        state.SkipWithError("no SDL surface");
        SDL_FreeSurface(from);
        SDL_FreeSurface(to);
        return;
    }
    SDL_Color colors[256];
    for (int i = 0; i < 256; ++i)
    {
        const PALETTEENTRY e = benchColor(i);
        colors[i] = SDL_Color{e.peRed, e.peGreen, e.peBlue, 255};
    }
    SDL_SetPaletteColors(from->format->palette, colors, 0, 256);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            static_cast<std::uint8_t*>(from->pixels)[y * from->pitch + x] = benchIndex(x, y);
    for (auto _ : state)
    {
        SDL_BlitSurface(from, nullptr, to, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(from->pitch) * height);
    SDL_FreeSurface(from);
    SDL_FreeSurface(to);
}
#endif

// Rows of width bytes from column offset (0 aligned, 1 not) of a buffer with a stride of
// width + 8; arguments: width, height, offset.
struct Rows
{
    int width, height, offset, stride;
    std::vector<std::uint8_t> dst, src;
    explicit Rows(const benchmark::State& state)
        : width(int(state.range(0))), height(int(state.range(1))), offset(int(state.range(2))),
          stride(width + 8), dst(std::size_t(stride) * height + 8),
          src(std::size_t(stride) * height + 8)
    {
        for (std::size_t i = 0; i < src.size(); ++i)
            src[i] = std::uint8_t(i % 7 == 0 ? 0 : i);
    }
    std::uint8_t* d() { return dst.data() + offset; }
    const std::uint8_t* s() { return src.data() + offset; }
    void count(benchmark::State& state)
    {
        state.SetItemsProcessed(state.iterations() * std::int64_t(width) * height);
    }
};

void sizes(benchmark::internal::Benchmark* b)
{
    for (int offset : {0, 1})
    {
        b->Args({320, 200, offset});
        b->Args({2048, 2048, offset});
        b->Args({8, 8, offset});
    }
}

void BM_FillRect(benchmark::State& state)
{
    Rows r(state);
    for (auto _ : state)
    {
        fillRect(r.d(), r.stride - r.width, r.height, r.width, 0x5A);
        benchmark::ClobberMemory();
    }
    r.count(state);
}
BENCHMARK(BM_FillRect)->Apply(sizes);

void BM_FillRowsMemset(benchmark::State& state)
{
    Rows r(state);
    // Locals, held in registers: the loop reloads nothing from memory per row, as fillRect
    // does not.
    std::uint8_t* const first = r.d();
    const std::ptrdiff_t stride = r.stride;
    const std::size_t width = std::size_t(r.width);
    const int height = r.height;
    for (auto _ : state)
    {
        std::uint8_t* row = first;
        for (int y = 0; y < height; ++y, row += stride)
            std::memset(row, 0x5A, width);
        benchmark::ClobberMemory();
    }
    r.count(state);
}
BENCHMARK(BM_FillRowsMemset)->Apply(sizes);

void BM_CopyBitmapRect(benchmark::State& state)
{
    Rows r(state);
    for (auto _ : state)
    {
        copyBitmapRect(r.d(), r.s(), r.width, r.height, r.stride - r.width, r.stride - r.width, 0);
        benchmark::ClobberMemory();
    }
    r.count(state);
}
BENCHMARK(BM_CopyBitmapRect)->Apply(sizes);

void BM_CopyRowsMemcpy(benchmark::State& state)
{
    Rows r(state);
    std::uint8_t* const firstDst = r.d();
    const std::uint8_t* const firstSrc = r.s();
    const std::ptrdiff_t stride = r.stride;
    const std::size_t width = std::size_t(r.width);
    const int height = r.height;
    for (auto _ : state)
    {
        std::uint8_t* d = firstDst;
        const std::uint8_t* s = firstSrc;
        for (int y = 0; y < height; ++y, d += stride, s += stride)
            std::memcpy(d, s, width);
        benchmark::ClobberMemory();
    }
    r.count(state);
}
BENCHMARK(BM_CopyRowsMemcpy)->Apply(sizes);

void BM_CopyBitmapRectTransparent(benchmark::State& state)
{
    Rows r(state);
    for (auto _ : state)
    {
        copyBitmapRectTransparent(r.d(), r.s(), r.width, r.height, r.stride - r.width,
                                  r.stride - r.width, 0);
        benchmark::ClobberMemory();
    }
    r.count(state);
}
BENCHMARK(BM_CopyBitmapRectTransparent)->Apply(sizes);

} // namespace

#define QUORVEL_BENCH_SIZES(bench) BENCHMARK(bench)->Args({320, 200})->Args({640, 480})

QUORVEL_BENCH_SIZES(BM_GFXClear);
QUORVEL_BENCH_SIZES(BM_Memset);
QUORVEL_BENCH_SIZES(BM_FillRows);
QUORVEL_BENCH_SIZES(BM_MemsetRows);
QUORVEL_BENCH_SIZES(BM_BitBlt8);
QUORVEL_BENCH_SIZES(BM_Memcpy);
QUORVEL_BENCH_SIZES(BM_BitBlt8Inset);
QUORVEL_BENCH_SIZES(BM_MemcpyRows);
QUORVEL_BENCH_SIZES(BM_Update);
#ifdef QUORVEL_HAVE_SDL2
QUORVEL_BENCH_SIZES(BM_SDLBlitIndex8ToXRGB8888);
#endif

BENCHMARK_MAIN();
