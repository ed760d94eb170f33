// The span renderers: renderSolid against memset of the same rows in bytes per second, and the
// textured, shaded-textured and translucent members in pixels per second on triangles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "p_raster.h"
#include "render.h"
#include "span.h"

namespace
{

// Row count shared by BM_RenderSolid and BM_MemsetRows, so both cover the same 200 rows.
constexpr int kRows = 200;

// A surface and a list of rasters over it, with a random-looking texture, shade map and table.
struct Scene
{
    // The stride is four bytes wider than the scene's width, so row y starts y * (width + 4) bytes
    // past address().
    int width, stride;
    std::vector<std::uint8_t> pixels;
    std::vector<GFXRaster> rasters;
    // Each table holds 65536 entries, so any index below 65536 stays inside it.
    std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(65536);
    std::vector<std::uint8_t> shadeMap = std::vector<std::uint8_t>(65536);
    std::vector<std::uint8_t> table = std::vector<std::uint8_t>(65536);
    GFXRasterList list{};
    std::int64_t pixelCount = 0;

    Scene(int in_width, int rows) : width(in_width), stride(in_width + 4)
    {
        // address() starts 64 bytes into this buffer, which leaves stride * rows bytes from there
        // for the rows.
        pixels.assign(static_cast<std::size_t>(stride) * rows + 64, 0);
        for (std::size_t i = 0; i < texture.size(); ++i)
        {
            // A multiplicative hash of the index gives a random-looking pattern that is the same
            // on every run.
            texture[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
            shadeMap[i] = static_cast<std::uint8_t>(i * 40503u >> 8);
            table[i] = static_cast<std::uint8_t>(i * 97u >> 4);
        }
        list.textureBits = texture.data();
        list.shadeMap = shadeMap.data();
        // 65536 / 256 gives 256 shade rows of 256 entries each.
        list.shadeRows = static_cast<std::int32_t>(shadeMap.size() / 256);
        list.transTable = table.data();
        // This is the same value that BM_MemsetRows writes, so renderSolid and memset put the same
        // byte in the same rows.
        list.color = 37;
        // These header steps match the steps each raster gets below.
        list.setSUInt(0x13000);
        list.setSVInt(0x7400);
        list.ss = 0x400;
    }
    // Row y from column 0 over width(y) pixels, one raster per row.
    template <typename Width> void build(int rows, Width widthOf)
    {
        rasters.assign(static_cast<std::size_t>(rows), GFXRaster{});
        // The count is reset so that it covers only the rows built here.
        pixelCount = 0;
        for (int y = 0; y < rows; ++y)
        {
            GFXRaster& r = rasters[static_cast<std::size_t>(y)];
            r.f = y == 0 ? 0 : GFX_RASTER_NEWLINE;
            r.x = 0;
            // cnt is the pixel count minus one: a width of 320 gives cnt 319, and pixelCount adds
            // the one back.
            r.cnt = widthOf(y) - 1;
            // The texture start shifts per row: row 2 starts at u 0x12000 and v 0x22000.
            r.u = y * 0x9000;
            r.v = y * 0x11000;
            r.su = 0x13000;
            r.sv = 0x7400;
            r.s = 0x30000;
            r.ss = 0x400;
            // The rasters are chained in row order, and the last next is null; the links point
            // into rasters, so it must not be reassigned after build.
            r.next = y + 1 < rows ? &rasters[static_cast<std::size_t>(y) + 1] : nullptr;
            pixelCount += r.cnt + 1;
        }
        list.topY = 0;
        list.first = rasters.data();
    }
    std::uint8_t* address() { return pixels.data() + 64; }
};

void BM_RenderSolid(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    Scene scene(width, kRows);
    // Every row is full width, so pixelCount is 200 * width.
    scene.build(kRows, [width](int) { return width; });
    for (auto _ : state)
    {
        renderSolid(scene.address(), scene.stride, &scene.list);
        benchmark::ClobberMemory();
    }
    // The 8-bit surface takes one byte per pixel, so pixels are reported as bytes to compare with
    // BM_MemsetRows.
    state.SetBytesProcessed(state.iterations() * scene.pixelCount);
}
BENCHMARK(BM_RenderSolid)->Arg(320)->Arg(640);

void BM_MemsetRows(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    Scene scene(width, kRows);
    for (auto _ : state)
    {
        // This writes the same rows, stride and value as renderSolid, as the baseline.
        for (int y = 0; y < kRows; ++y)
            std::memset(scene.address() + static_cast<std::ptrdiff_t>(y) * scene.stride, 37,
                        static_cast<std::size_t>(width));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kRows} * width);
}
BENCHMARK(BM_MemsetRows)->Arg(320)->Arg(640);

// A right triangle of side n: row y holds n - y pixels.
template <GFXRenderer render> void BM_Triangle(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Scene scene(n, n);
    // Row y holds n - y pixels: n = 32 gives 32 * 33 / 2 = 528 pixels.
    scene.build(n, [n](int y) { return n - y; });
    for (auto _ : state)
    {
        render(scene.address(), scene.stride, &scene.list);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * scene.pixelCount);
}
BENCHMARK_TEMPLATE(BM_Triangle, renderTexture)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Triangle, renderLinearTexture)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Triangle, renderTextureShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Triangle, renderLinearTextureShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Triangle, renderTextureConstShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Triangle, renderTranslucent)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Triangle, renderTextureTranslucent)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Triangle, renderLinearTextureTranslucent)->Arg(32)->Arg(256);

} // namespace

BENCHMARK_MAIN();
