// The graphics library's clear against memset of the same rows, in bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>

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

} // namespace

BENCHMARK_MAIN();
