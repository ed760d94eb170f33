// The graphics library's clear against memset of the same rows, in bytes per second; the 2D
// fill and copy against memset and memcpy of the same rows, and the transparent copy, at a
// size in cache and one beyond it, on aligned and unaligned rows, and on 8 x 8 rectangles.
#include <benchmark/benchmark.h>

#include <cstring>

#include <vector>

#include "copy2d.h"
#include "g_cds.h"

namespace
{

// A locked primary surface of the benchmark's size on a window of its own.
class LockedSurface
{
public:
    LockedSurface(int width, int height)
    {
        GFXCDSSurface::setFunctionTable(&gfxFunctionTable);
        fWindow = gdiCreateWindow(width, height);
        if (GFXCDSSurface::create(&fSurface, 1, width, height, fWindow))
            fSurface->lock();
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
    GFXCDSSurface* get() const { return fSurface; }

private:
    HWND fWindow = nullptr;
    GFXCDSSurface* fSurface = nullptr;
};

void BM_GFXClear(benchmark::State& state)
{
    LockedSurface s(int(state.range(0)), int(state.range(1)));
    if (!s.get())
    {
        state.SkipWithError("no surface");
        return;
    }
    int color = 0;
    for (auto _ : state)
    {
        GFXClear(s.get(), color++);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s.get()->getStride() * s.get()->getHeight());
}
BENCHMARK(BM_GFXClear)->Args({320, 200})->Args({640, 480});

void BM_Memset(benchmark::State& state)
{
    LockedSurface s(int(state.range(0)), int(state.range(1)));
    if (!s.get())
    {
        state.SkipWithError("no surface");
        return;
    }
    const std::size_t bytes = std::size_t(s.get()->getStride()) * s.get()->getHeight();
    int color = 0;
    for (auto _ : state)
    {
        std::memset(s.get()->getAddress(), color++, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}
BENCHMARK(BM_Memset)->Args({320, 200})->Args({640, 480});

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
    for (auto _ : state)
    {
        for (int y = 0; y < r.height; ++y)
            std::memset(r.d() + std::size_t(y) * r.stride, 0x5A, std::size_t(r.width));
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
    for (auto _ : state)
    {
        for (int y = 0; y < r.height; ++y)
            std::memcpy(r.d() + std::size_t(y) * r.stride, r.s() + std::size_t(y) * r.stride,
                        std::size_t(r.width));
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

BENCHMARK_MAIN();
