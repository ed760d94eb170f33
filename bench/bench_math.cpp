// The fixed-point routines that sit inside per-vertex and per-span loops, in items per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "m_fixed.h"
#include "m_trig.h"
#include "m_xform.h"

namespace
{

// Builds count points in which x grows and y falls with i, while z starts at -0x100000 and crosses
// zero between i = 81 and i = 82 (82 * 0x3210 = 1050912 > 1048576).
std::vector<IntPoint3> somePoints(int count)
{
    std::vector<IntPoint3> points(count);
    for (int i = 0; i < count; ++i)
        points[i].set(i * 0x1234, -i * 0x777, i * 0x3210 - 0x100000);
    return points;
}

void BM_FixedCos(benchmark::State& state)
{
    int32_t angle = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixedCos(angle));
        // Stepping the angle each iteration gives every call a new input, so the call cannot be
        // hoisted out of the timed loop.
        angle = wrapAdd32(angle, 0x123);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedCos);

void BM_FixedArcTan2(benchmark::State& state)
{
    int32_t x = 0x10000, y = -0x5000;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixedArcTan2(x, y));
        y = wrapAdd32(y, 0x13);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedArcTan2);

void BM_FixedDivideRound(benchmark::State& state)
{
    int32_t a = 0x12345, b = 0x30001;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixedDivideRound(a, b));
        a = wrapAdd32(a, 0x101);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedDivideRound);

// Points per second through a transform of each kind (0 identity, 1 xy rotation, 3 general).
void BM_TransformPoint(benchmark::State& state)
{
    const int kind = int(state.range(0));
    FixedTransform t;
    // Kind 0 leaves all three angles zero, kind 1 sets only the third, and kind 3 sets the first
    // and third; the second point is the same for every kind.
    t.set(IntPoint3(kind == 3 ? 0x1000 : 0, 0, kind >= 1 ? 0x2345 : 0),
          IntPoint3(0x10000, 0x20000, 0x30000));
    const std::vector<IntPoint3> src = somePoints(1024);
    std::vector<IntPoint3> dst(src.size());
    for (auto _ : state)
    {
        // Each timed iteration transforms all 1024 points, which is why the item count below is
        // multiplied by src.size().
        for (size_t i = 0; i < src.size(); ++i)
            transformPoint(&src[i], &t, &dst[i]);
        // Keeps the writes to dst from being dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(src.size()));
}
BENCHMARK(BM_TransformPoint)->Arg(0)->Arg(1)->Arg(3);

void BM_MultiplyGeneralTransforms(benchmark::State& state)
{
    FixedTransform a, b, out;
    a.set(IntPoint3(0x1000, 0x2000, 0x3000), IntPoint3(1, 2, 3));
    b.set(IntPoint3(0x0100, 0x0200, 0x0300), IntPoint3(4, 5, 6));
    for (auto _ : state)
    {
        // a and b never change, so every iteration multiplies the same two transforms.
        multiplyTransforms(&a, &b, &out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MultiplyGeneralTransforms);

void BM_AnglesToMatrix(benchmark::State& state)
{
    FixedTransform t;
    IntPoint3 angles(0x1000, 0x2000, 0x3000);
    for (auto _ : state)
    {
        anglesToMatrix(&angles, &t);
        benchmark::DoNotOptimize(t);
        // Only the z angle moves between calls; x and y stay fixed.
        angles.z = wrapAdd32(angles.z, 0x10);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnglesToMatrix);

} // namespace

BENCHMARK_MAIN();
