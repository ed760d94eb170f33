// The perspective-correct span renderers against their affine counterparts, in pixels per
// second on the same right triangles, and the run length: runs of 24, fixed runs of 8 and 16
// from a one-pair run table, and the built-in adaptive table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "p_raster.h"
#include "persp.h"
#include "render.h"
#include "span.h"

namespace
{

// A right triangle of side n over a surface, one raster per row (row y holds n - y pixels),
// with a random-looking texture, shade map and table. The affine rasters step u and v by
// the same texels per pixel as the perspective ones do at the triangle's left edge.
struct Scene
{
    int stride;
    std::vector<std::uint8_t> pixels;
    std::vector<GFXRaster> rasters;
    std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(65536);
    std::vector<std::uint8_t> shadeMap = std::vector<std::uint8_t>(65536);
    std::vector<std::uint8_t> table = std::vector<std::uint8_t>(65536);
    GFXRasterList list{};
    std::int64_t pixelCount = 0;

    // w falls from 1 to 1 - depth across the triangle's width.
    Scene(int n, bool perspective, float depth) : stride(n + 4)
    {
        pixels.assign(static_cast<std::size_t>(stride) * n + 64, 0);
        for (std::size_t i = 0; i < texture.size(); ++i)
        {
            texture[i] = static_cast<std::uint8_t>((i * 2654435761u >> 24) | 1);
            shadeMap[i] = static_cast<std::uint8_t>(i * 40503u >> 8);
            table[i] = static_cast<std::uint8_t>(i * 97u >> 4);
        }
        list.textureBits = texture.data();
        list.shadeMap = shadeMap.data();
        list.shadeRows = static_cast<std::int32_t>(shadeMap.size() / 256);
        list.transTable = table.data();
        list.ss = 0x400;
        // Texels per pixel in 16.16, 1.19 across and 0.45 down.
        constexpr std::int32_t kSU = 0x13000, kSV = 0x7400;
        const float su = kSU, sv = kSV, sw = -depth / static_cast<float>(n);
        // The header's steps as each path reads them: floats for the perspective members, 16.16
        // integers for the affine ones, the same steps as the rasters'.
        if (perspective)
        {
            list.setSUFloat(su);
            list.setSVFloat(sv);
            list.setSWFloat(sw);
        }
        else
        {
            list.setSUInt(kSU);
            list.setSVInt(kSV);
            list.setSWInt(0);
        }
        rasters.assign(static_cast<std::size_t>(n), GFXRaster{});
        for (int y = 0; y < n; ++y)
        {
            GFXRaster& r = rasters[static_cast<std::size_t>(y)];
            r.f = y == 0 ? 0 : GFX_RASTER_NEWLINE;
            r.x = 0;
            r.cnt = n - y - 1;
            r.s = 0x30000;
            r.ss = 0x400;
            if (perspective)
            {
                r.setUFloat(static_cast<float>(y * 0x9000));
                r.setVFloat(static_cast<float>(y * 0x11000));
                r.setWFloat(1.0f);
                r.setSUFloat(su);
                r.setSVFloat(sv);
                r.setSWFloat(sw);
            }
            else
            {
                r.u = y * 0x9000;
                r.v = y * 0x11000;
                r.su = kSU;
                r.sv = kSV;
            }
            r.next = y + 1 < n ? &rasters[static_cast<std::size_t>(y) + 1] : nullptr;
            pixelCount += r.cnt + 1;
        }
        list.first = rasters.data();
    }
    std::uint8_t* address() { return pixels.data() + 64; }
};

void drawTriangles(benchmark::State& state, GFXRenderer render, bool perspective, float depth)
{
    Scene scene(static_cast<int>(state.range(0)), perspective, depth);
    for (auto _ : state)
    {
        render(scene.address(), scene.stride, &scene.list);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * scene.pixelCount);
}

template <GFXRenderer render> void BM_Affine(benchmark::State& state)
{
    drawTriangles(state, render, false, 0);
}

template <GFXRenderer render> void BM_Persp(benchmark::State& state)
{
    drawTriangles(state, render, true, 0.5f);
}

// Every perspective member beside its affine counterpart; the transparent Gouraud members have
// none of their own and stand beside the affine Gouraud members.
BENCHMARK_TEMPLATE(BM_Affine, renderTexture)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderPersp)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Affine, renderLinearTexture)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderLinearPersp)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Affine, renderTextureShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderPerspShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderPerspTransparentShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Affine, renderLinearTextureShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderLinearPerspShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderLinearPerspTransparentShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Affine, renderTextureTransparent)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderPerspTransparent)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Affine, renderLinearTextureTransparent)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderLinearPerspTransparent)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Affine, renderTextureConstShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderPerspConstShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Affine, renderLinearTextureConstShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderLinearPerspConstShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Affine, renderTextureTransparentConstShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderPerspTransparentConstShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Affine, renderLinearTextureTransparentConstShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderLinearPerspTransparentConstShade)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Affine, renderTextureTranslucent)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderPerspTranslucent)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Affine, renderLinearTextureTranslucent)->Arg(32)->Arg(256);
BENCHMARK_TEMPLATE(BM_Persp, renderLinearPerspTranslucent)->Arg(32)->Arg(256);

// ---- Run lengths ----

// renderPersp with runs from a table of one pair (0: adaptive off, runs of 24), or with the
// built-in table (-1) on a steep triangle (metric 100 or more: runs of 24) and on a nearly
// flat one (metric below 4: runs of 512).
void BM_PerspRuns(benchmark::State& state)
{
    const std::int32_t run = static_cast<std::int32_t>(state.range(1));
    static constexpr GFXPerspRunPair builtIn[] = {{4, 512}, {5, 64}, {6, 32}, {100, 28}};
    const GFXPerspRunPair fixed[] = {{std::numeric_limits<std::int32_t>::max(), run}};
    // The settings are program-wide, and fixed dies with this frame: put them back after.
    const GFXPerspRunTable table = perspRunTable;
    const std::int32_t adaptive = perspAdaptive;
    if (run > 0 && !setPerspRunTable(fixed, 1))
        state.SkipWithError("run length rejected");
    if (run < 0 && !setPerspRunTable(builtIn, 4))
        state.SkipWithError("built-in table rejected");
    setPerspAdaptive(run != 0 ? 1 : 0);
    const float depth = state.range(2) ? 0.5f : 1e-5f;
    drawTriangles(state, renderPersp, true, depth);
    setPerspAdaptive(adaptive);
    if (!setPerspRunTable(table.pairs, table.count))
        state.SkipWithError("run table not put back");
}

BENCHMARK(BM_PerspRuns)
    ->ArgNames({"n", "run", "steep"})
    ->Args({256, 0, 1})
    ->Args({256, 8, 1})
    ->Args({256, 16, 1})
    ->Args({256, -1, 1})
    ->Args({256, 0, 0})
    ->Args({256, -1, 0});

} // namespace

BENCHMARK_MAIN();
