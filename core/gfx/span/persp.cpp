// The perspective-correct span renderers as one family: a template over how a texel is shaded
// (not, the polygon's row, a Gouraud row), how it meets the destination (written, skipped for
// texel 0, or looked up with the destination in the translucency table) and where the steps
// come from (each raster, or the list header on the linear path).
//
// A span is cut into runs; at every run end u / w and v / w are divided out, and the pixels
// of the run step linearly between the run's two ends in 8.16 fixed point. Each run starts
// from the exact quotients of its first pixel, so the rounding of one run's steps never
// carries into the next. The runs of up to 32 spans are worked out before any of their pixels
// is drawn, so that no divide result is waited for when a span's or a run's pixels start.
//
// The values are those of extended precision. The run ends are worked out in double
// precision in SSE registers wherever a bound shows that double precision rounds them to the
// same integers, and in extended precision from the first run end where it might not. A span
// of one run, most of a small polygon's, is planned by a lean path of its own: both its ends
// from one divide, a bound that needs only those two ends, and its run kept with the span.
// Where the processor has 256-bit vectors, such spans are planned four at a time with the
// same operations, two fours together where the steps are each raster's (a choice made once,
// on the first call of any member). A span of two runs,
// most of the rest of a small polygon's, has a lean path too: its three ends from two
// divides, a bound of its own, and both runs kept with the span; with 256-bit vectors these
// too are planned four at a time, with the same operations, and the rest of the batch's
// planning runs in the same three-operand encoding. A longer span's runs are stored in order,
// all whole runs but its first and its last, whose pixels the span keeps. The renderers keep
// the runs they plan as they draw them, shifted left by 8.
//
// Plain runs of eight pixels or more take their texel offsets from vector registers, eight at
// a time, and go out four pixels to a store; shorter ones and constant-shade runs go out as
// the affine plain members' texels do (opaquetexels.h). Gouraud runs go out pixel by pixel,
// and so do the members that skip texel 0 or read the destination, which gives the same bytes
// as any grouping of their stores; the runs of eight pixels or more of their spans of more
// than two runs, and those of 16 or more of the masked members' shorter spans, take their texel
// offsets from vector registers too. Where pext is fast, every member draws its runs from one
// accumulator of u and v instead, each texel offset taken out of it with one pext (a choice made
// with the planners').
#include "persp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "bitextract.h"
#include "firstcall.h"
#include "m_int32.h"
#include "opaquetexels.h"
#include "shadebounds.h"
#include "span.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{

using gfxshade::MapBounds;

enum class Shade
{
    none,
    constant, // shadeMap already holds the polygon's row: S[H + texel]
    gouraud,  // row (s >> 16) & 255, s stepped after every pixel
};

enum class Rule
{
    opaque,      // the texel is written
    transparent, // a texel of 0 leaves the destination alone
    translucent, // table[texel * 256 + destination]; a texel of 0 leaves it alone
};

enum class Steps
{
    raster, // su, sv, sw, ss of each raster
    list,   // the header's, one set for the polygon
};

// What a member takes from its constant block, written once per call.
enum Patch : unsigned
{
    PATCH_TEXTURE = 1,
    PATCH_TABLE = 2,
};

template <Shade H, Rule R, Steps P, unsigned K> struct Member
{
    static constexpr Shade shade = H;
    static constexpr Rule rule = R;
    static constexpr Steps steps = P;
    static constexpr unsigned patches = K;

    static_assert(R != Rule::translucent || H == Shade::none, "translucency does not shade");
};

// The sites of the per-call constants; the defaults are the fillers they hold before the
// first call.
struct PerspConstants
{
    std::uintptr_t textureBits = 0x55555555;
    std::uintptr_t transTable = 0x05050505;
};

template <typename M> inline constinit GFXSpanCode<PerspConstants> sfPerspCode{};

// ---- The program-wide state ----

constinit std::int32_t sfRecipPending = GFX_PERSP_MAX_RUN;
constinit std::int32_t sfRecipBuilds = 0;

constexpr GFXPerspRunPair kBuiltInRuns[] = {{4, 512}, {5, 64}, {6, 32}, {100, 28}};

} // namespace

constinit GFXPerspRecip perspRecipTable[GFX_PERSP_MAX_RUN + 1]{};
constinit std::int32_t perspAdaptive = 0;
constinit GFXPerspRunTable perspRunTable{kBuiltInRuns, 4};

namespace
{

// Spans of one run planned four at a time with 256-bit vectors; chosen with the table.
constinit bool sfWidePlanning = false;
// The runs take their texel offsets with pext where pext is fast (chosen with the table) and
// portable drawing is not set.
constinit bool sfFastBitExtract = false;
constinit GFXPerspDrawing sfDrawing = GFXPerspDrawing::chosen;
constinit bool sfBitRuns = false;

void chooseBitRuns()
{
    sfBitRuns = sfFastBitExtract && sfDrawing == GFXPerspDrawing::chosen;
}

// Entry n = {n, 1 / n, n} from 512 down to 1, the pending count going down with each; the
// first call of every member asks, only the first of all builds.
void buildRecipTable()
{
    if (sfRecipPending == 0)
        return;
#if defined(__x86_64__)
    sfWidePlanning = __builtin_cpu_supports("avx2");
#endif
    sfFastBitExtract = fastBitExtract();
    chooseBitRuns();
    for (std::int32_t n = GFX_PERSP_MAX_RUN; n >= 1; --n)
    {
        // Divided in extended precision, then stored as a float.
        perspRecipTable[n] = {static_cast<float>(n), static_cast<float>(1.0L / n), n};
        --sfRecipPending;
    }
    ++sfRecipBuilds;
}

// ---- One call ----

struct Call
{
    const std::uint8_t* texture;
    const std::uint8_t* shadeMap;
    const std::uint8_t* table;
    std::int32_t hazeShift;
    MapBounds bounds;
    std::int32_t run; // pixels per run
};

template <typename M> PerspConstants constantsOfCall(const GFXRasterList* list)
{
    PerspConstants k;
    if constexpr (M::patches & PATCH_TEXTURE)
        k.textureBits = reinterpret_cast<std::uintptr_t>(list->textureBits);
    if constexpr (M::patches & PATCH_TABLE)
        k.transTable = reinterpret_cast<std::uintptr_t>(list->transTable);
    return k;
}

template <typename M> Call callOf(const GFXRasterList* list, const PerspConstants& k)
{
    return Call{
        .texture = (M::patches & PATCH_TEXTURE)
                       ? reinterpret_cast<const std::uint8_t*>(k.textureBits)
                       : list->textureBits,
        .shadeMap = list->shadeMap,
        .table = (M::patches & PATCH_TABLE) ? reinterpret_cast<const std::uint8_t*>(k.transTable)
                                            : list->transTable,
        .hazeShift = list->hazeShift,
        .bounds = MapBounds(list),
        .run = perspRunLength(list),
    };
}

// ---- The runs of one span ----

// The span's steps, in the working state's static storage: read from memory at each run end,
// they hold no x87 register across the pixel loops.
struct SpanSteps
{
    float su, sv, sw;
};

constinit SpanSteps sfSpanSteps{};

// u, v and w along the span, in extended precision from run end to run end.
struct Line
{
    long double u, v, w;

    // To the pixel n further on; n * step of two floats is exact in extended precision.
    void advance(std::int32_t n)
    {
        const long double k = perspRecipTable[n].n;
        u += k * static_cast<long double>(sfSpanSteps.su);
        v += k * static_cast<long double>(sfSpanSteps.sv);
        w += k * static_cast<long double>(sfSpanSteps.sw);
    }
};

// u, v and w at a span's first pixel, as the raster holds them.
struct SpanStart
{
    float u, v, w;
};

// The texel coordinates at a pixel in 16.16, unrounded.
struct Quotients
{
    long double u, v;
};

Quotients divided(const Line& line)
{
    const long double q = 1.0L / line.w; // a w of 0 gives an infinity, converted below
    return {line.u * q, line.v * q};
}

// The 8.16 accumulators of one run of n pixels and their steps; only bits 0-23 count. Where
// a renderer keeps the runs of its lean spans, it keeps them as it draws them: shifted left by
// 8 (Shifted below), which costs the planning one vector shift for four spans and spares the
// drawing a shift of each value.
struct Run
{
    std::uint32_t u, v, du, dv;
};

std::uint32_t fixed(long double value)
{
    // Ties to even; 0x80000000 for what does not fit, as the x87 converts.
    return static_cast<std::uint32_t>(roundToInt32Nearest(value));
}

Run runBetween(const Quotients& start, const Quotients& end, std::int32_t n)
{
    // The float of 1 / n, not an exact division. Each start is converted after its last use,
    // so that few extended values are live at once.
    const float recip = perspRecipTable[n].recip;
    Run r;
    r.du = fixed((end.u - start.u) * static_cast<long double>(recip));
    r.u = fixed(start.u);
    r.dv = fixed((end.v - start.v) * static_cast<long double>(recip));
    r.v = fixed(start.v);
    return r;
}

// ---- The pixels ----

template <typename M> struct Pixels
{
    const std::uint8_t* texture;
    const std::uint8_t* base; // shade map plus the span's haze offset
    const std::uint8_t* table;
    std::uint32_t rowLimit;
    std::uint32_t s, ss;

    Pixels(const Call& c, const GFXRaster& r, std::int32_t shadeStep)
        : texture(c.texture), base(c.shadeMap), table(c.table), rowLimit(c.bounds.rowLimit),
          s(M::shade == Shade::gouraud ? static_cast<std::uint32_t>(r.s) : 0),
          ss(M::shade == Shade::gouraud ? static_cast<std::uint32_t>(shadeStep) : 0)
    {
        if constexpr (M::shade != Shade::none)
            if (c.hazeShift != 0)
            {
                const std::size_t offset = c.bounds.hazeOffset(r.z, c.hazeShift);
                base += offset;
                rowLimit = c.bounds.rowLimitAt(offset, c.hazeShift);
            }
    }
};

#if defined(__SSE2__)

// The texel offsets of a run's pixels, n of them at most a whole run, as the affine plain
// members take theirs: pixel i at u + i du and v + i dv, the sums of the pixel loops in the
// same 32-bit wrap-around. Fills offsets up to the next multiple of 8 past n.
template <bool Shifted>
[[gnu::always_inline]] inline void runOffsets(const Run& run, std::int32_t n,
                                              std::uint16_t* offsets)
{
    static_assert(sizeof(Run) == 16 && offsetof(Run, u) == 0 && offsetof(Run, v) == 4 &&
                  offsetof(Run, du) == 8 && offsetof(Run, dv) == 12);
    __m128i uv;
    std::memcpy(&uv, &run, sizeof uv);
    if constexpr (!Shifted)
        uv = _mm_slli_epi32(uv, 8);
    gfxtexels::TexelOffsets sums(uv);
    for (std::int32_t i = 0; i < n; i += 8)
        sums.next8(offsets + i);
}

#endif

// Opaque members write every pixel, the last write of each its own run's, so the grouping of
// their stores does not show: a plain or constant-shade run goes out as the affine plain
// members' texels do, eight at a time, then by the bits of what is left; a Gouraud one pixel
// by pixel, which spares it the spills of four pixels' values in flight. u and v are kept shifted
// left by 8, so that a coordinate's 8-bit integer part is the top byte of its accumulator. Offsets:
// a Gouraud run's texel offsets taken from vector registers first, n at most a whole run.
template <typename M, bool Shifted, bool Offsets = false>
[[gnu::always_inline]] inline void drawOpaqueRun(std::uint8_t* p, std::int32_t n, const Run& run,
                                                 Pixels<M>& px)
{
    constexpr int k = Shifted ? 0 : 8;
    const std::uint32_t u = run.u << k, v = run.v << k, du = run.du << k, dv = run.dv << k;
    const auto count = static_cast<std::uint32_t>(n);
    if constexpr (M::shade == Shade::none)
        gfxtexels::drawOpaqueTexels(p, count, {px.texture, u, v, du, dv});
    else if constexpr (M::shade == Shade::constant)
        gfxtexels::drawTexels<true>(p, count, {px.texture, u, v, du, dv, px.base});
    else
    {
        std::uint32_t tu = u, tv = v, s = px.s << 8;
        const std::uint32_t ss = px.ss << 8;
        const std::uint8_t* const texture = px.texture;
        const std::uint8_t* const base = px.base;
        const std::uint32_t rowLimit = px.rowLimit;
        alignas(16) std::uint16_t offsets[Offsets ? GFX_PERSP_RUN : 1];
#if defined(__SSE2__)
        if constexpr (Offsets)
            runOffsets<Shifted>(run, n, offsets);
#endif
        // Two pixels a turn, as the masked runs go: the loop's speed then does not hang on
        // where its one branch falls.
        const auto pixel = [&](std::uint8_t * q) __attribute__((always_inline))
        {
            std::uint8_t t;
            if constexpr (Offsets)
                t = texture[offsets[q - p]];
            else
            {
                t = texture[((tv >> 16) & 0xFF00) | (tu >> 24)];
                tu += du;
                tv += dv;
            }
            *q = base[std::min(s >> 24, rowLimit) * 256 + t];
            s += ss;
        };
        std::uint8_t* q = p;
        std::uint8_t* const end = p + n;
        if (n & 1)
            pixel(q++);
        for (; q != end; q += 2)
        {
            pixel(q);
            pixel(q + 1);
        }
        // The shade goes on from here in the next run.
        px.s += count * px.ss;
    }
}

#if defined(__SSE2__)

// A plain run of n pixels, n at most a whole run: its texel offsets from vector registers,
// then the texels fetched and stored four to a group, and what is left by the bits of its
// count.
template <typename M, bool Shifted>
[[gnu::always_inline]] inline void drawOffsetRun(std::uint8_t* p, std::int32_t n, const Run& run,
                                                 Pixels<M>& px)
{
    static_assert(GFX_PERSP_RUN % 8 == 0);
    static_assert(M::shade == Shade::none && M::rule == Rule::opaque);
    alignas(16) std::uint16_t offsets[GFX_PERSP_RUN];
    runOffsets<Shifted>(run, n, offsets);
    gfxtexels::storeOffsetTexels(p, static_cast<std::uint32_t>(n), px.texture, offsets);
}

#endif

// The members that skip texel 0 or read the destination write pixel by pixel: each drawn
// pixel's byte is its own whatever the grouping of the stores, and single stores spare the
// putting together of a group and the test of whether all of it is drawn. Two pixels a turn
// halve the taken branches, which bound the loop of one pixel a turn. u, v and the shade are
// kept in locals shifted left by 8, so that an integer part is the top byte of its
// accumulator. Offsets: the texel offsets of the run's pixels taken from vector registers
// first, n at most a whole run.
template <typename M, bool Shifted, bool Offsets = false>
[[gnu::always_inline]] inline void drawMaskedRun(std::uint8_t* p, std::int32_t n, const Run& run,
                                                 Pixels<M>& px)
{
    constexpr int k = Shifted ? 0 : 8;
    std::uint32_t u = run.u << k, v = run.v << k, s = px.s << 8;
    const std::uint32_t du = run.du << k, dv = run.dv << k, ss = px.ss << 8;
    const std::uint8_t* const texture = px.texture;
    const std::uint8_t* const base = px.base;
    const std::uint8_t* const table = px.table;
    const std::uint32_t rowLimit = px.rowLimit;
    alignas(16) std::uint16_t offsets[Offsets ? GFX_PERSP_RUN : 1];
#if defined(__SSE2__)
    if constexpr (Offsets)
        runOffsets<Shifted>(run, n, offsets);
#endif
    // The texel of pixel i of the run.
    const auto texel = [&](std::ptrdiff_t i)
    {
        if constexpr (Offsets)
            return texture[offsets[i]];
        else
            return texture[((v >> 16) & 0xFF00) | (u >> 24)];
    };
    // The byte a drawn texel leaves over destination d, with the shade before its step.
    const auto over = [&](std::uint8_t t, std::uint8_t d) -> std::uint8_t
    {
        if constexpr (M::rule == Rule::translucent)
            return table[t * 256u + d];
        else if constexpr (M::shade == Shade::none)
            return t;
        else if constexpr (M::shade == Shade::constant)
            return base[t];
        else
            return base[std::min(s >> 24, rowLimit) * 256 + t];
    };
    // After every pixel, a skipped texel 0 included.
    const auto step = [&]
    {
        if constexpr (!Offsets)
        {
            u += du;
            v += dv;
        }
        if constexpr (M::shade == Shade::gouraud)
            s += ss;
    };
    if constexpr (Offsets)
    {
        // One index steps both the offsets and the pixels, four pixels a turn: the offsets
        // leave the turn little else to amortise its loop over.
        const auto pixel = [&](std::ptrdiff_t i) __attribute__((always_inline))
        {
            const std::uint8_t t = texel(i);
            if (t != 0) [[likely]]
                p[i] = over(t, p[i]);
            step();
        };
        std::ptrdiff_t i = 0;
        if (n & 1)
            pixel(i++);
        if (n & 2)
        {
            pixel(i);
            pixel(i + 1);
            i += 2;
        }
        for (; i != n; i += 4)
        {
            pixel(i);
            pixel(i + 1);
            pixel(i + 2);
            pixel(i + 3);
        }
    }
    else
    {
        std::uint8_t* q = p;
        std::uint8_t* const end = p + n;
        // Pixel k of the turn at q; inlined, as a lambda called thrice may not be.
        const auto pixel = [&](std::ptrdiff_t k) __attribute__((always_inline))
        {
            const std::uint8_t t = texel(q - p + k);
            if (t != 0) [[likely]]
                q[k] = over(t, q[k]);
            step();
        };
        if (n & 1)
        {
            pixel(0);
            ++q;
        }
        for (; q != end; q += 2)
        {
            pixel(0);
            pixel(1);
        }
    }
    // The shade goes on from here in the next run.
    if constexpr (M::shade == Shade::gouraud)
        px.s += static_cast<std::uint32_t>(n) * px.ss;
}

// The shortest run of a lean span that takes its texel offsets from vector registers: below
// 16 pixels their set-up costs more than it spares. The constant-shade runs keep their pixel
// loop, their third load a pixel costing more than the offsets spare.
template <typename M>
inline constexpr std::int32_t kLeanOffsetRunMin =
    M::shade == Shade::constant ? GFX_PERSP_RUN + 1 : 16;

// Shifted: the run's values shifted left by 8 already. Long: a run of a span of more than two
// runs.
template <typename M, bool Shifted, bool Long = false>
[[gnu::always_inline]] inline void drawRun(std::uint8_t* p, std::int32_t n, const Run& run,
                                           Pixels<M>& px)
{
    // A plain run of eight pixels up to a whole one takes its texel offsets from vector
    // registers; so does such a run of a long span of the other members but the constant-shade
    // ones, whose third load a pixel costs more than the offsets spare, and a masked run of a
    // lean span from kLeanOffsetRunMin pixels on. An opaque run of the
    // default length is straight code without a loop to set up or pixels left over; the
    // masked members gain nothing from that: they branch on skipped texels either way.
    if constexpr (M::rule == Rule::opaque)
    {
#if defined(__SSE2__)
        if constexpr (M::shade == Shade::none)
        {
            if (n == GFX_PERSP_RUN)
                drawOffsetRun<M, Shifted>(p, GFX_PERSP_RUN, run, px);
            else if (n >= 8 && n < GFX_PERSP_RUN)
                drawOffsetRun<M, Shifted>(p, n, run, px);
            else
                drawOpaqueRun<M, Shifted>(p, n, run, px);
        }
        else if (M::shade == Shade::gouraud && Long && n == GFX_PERSP_RUN)
            drawOpaqueRun<M, Shifted, true>(p, GFX_PERSP_RUN, run, px);
        else if (M::shade == Shade::gouraud && Long && n >= 8 && n < GFX_PERSP_RUN)
            drawOpaqueRun<M, Shifted, true>(p, n, run, px);
        else if (n == GFX_PERSP_RUN)
            drawOpaqueRun<M, Shifted>(p, GFX_PERSP_RUN, run, px);
        else
            drawOpaqueRun<M, Shifted>(p, n, run, px);
#else
        if (n == GFX_PERSP_RUN)
            drawOpaqueRun<M, Shifted>(p, GFX_PERSP_RUN, run, px);
        else
            drawOpaqueRun<M, Shifted>(p, n, run, px);
#endif
    }
    else
    {
#if defined(__SSE2__)
        constexpr std::int32_t shortest = Long ? 8 : kLeanOffsetRunMin<M>;
        if (n >= shortest && n <= GFX_PERSP_RUN)
        {
            drawMaskedRun<M, Shifted, true>(p, n, run, px);
            return;
        }
#endif
        drawMaskedRun<M, Shifted>(p, n, run, px);
    }
}

// The first run ends where the next starts on a multiple of 4 ((-x) & 3 pixels short of a
// whole run); every later one is a whole run or what is left.
std::int32_t firstRun(std::int32_t x, std::int32_t count, std::int32_t run)
{
    if (count <= run)
        return count;
    return run - static_cast<std::int32_t>((0u - static_cast<std::uint32_t>(x)) & 3);
}

// The runs of a span of count pixels from pixel done on, in extended precision. The line is
// first carried from the span's start over the runs before done, run by run, so that it holds
// the very values it would hold had the whole span been computed this way. Each run goes to
// sink(first pixel, pixels, run); answers how many runs were computed.
template <typename Sink>
std::int32_t extendedRuns(const SpanStart& from, std::int32_t count, std::int32_t first,
                          std::int32_t run, std::int32_t done, Sink sink)
{
    Line line{from.u, from.v, from.w};
    std::int32_t at = 0;
    std::int32_t n = first;
    for (; at < done; n = std::min(count - at, run))
    {
        line.advance(n);
        at += n;
    }
    std::int32_t runs = 0;
    Quotients end = divided(line);
    line.advance(n);
    Run current;
    {
        const Quotients start = end;
        end = divided(line);
        current = runBetween(start, end, n);
    }
    for (;;)
    {
        const std::int32_t next = std::min(count - at - n, run);
        Run following{};
        if (next > 0)
        {
            // The next run's divide and conversions, in flight while this run draws.
            line.advance(next);
            const Quotients start = end;
            end = divided(line);
            following = runBetween(start, end, next);
        }
        sink(at, n, current);
        ++runs;
        if (next == 0)
            return runs;
        at += n;
        n = next;
        current = following;
    }
}

#if defined(__SSE2__)

// ---- The run ends in double precision ----
//
// u and v go side by side in one register. A rounding is taken from double precision only
// where no half-integer lies within a bound of the value, the bound being on its distance from
// the extended-precision value it stands for: the integer is then the one extended precision
// gives. Products of a float by a float are exact in both precisions; each sum, divide and
// product by q or 1 / n is off by a few units of rounding of what it sums or divides.
//
// One bound serves a whole span. Along a span u, v and w are linear and, while w keeps its
// sign, u / w and v / w are monotonic, so every one of them is at its largest at an end of the
// span, and w at its smallest; the errors of k run ends add up to at most k times the largest.
// Every step of the bound is doubled, which covers its own roundings and second-order terms.

constexpr double kUlps = 0x1p-51;       // four units of double rounding: both precisions' error
constexpr double kQuotientMax = 0x1p29; // the largest quotient a span of stored runs may reach

struct FastLine
{
    __m128d uv, suv; // u and v, their steps
    __m128d w, sw;   // w and its step, the same in both lanes: 1 / w then comes in both
};

inline __m128d magnitude(__m128d x)
{
    return _mm_andnot_pd(_mm_set1_pd(-0.0), x);
}

// To the pixel k further on, k the float n of a reciprocal entry.
[[gnu::always_inline]] inline void advanceBy(FastLine& f, double k)
{
    f.uv = _mm_add_pd(f.uv, _mm_mul_pd(_mm_set1_pd(k), f.suv));
    f.w = _mm_add_pd(f.w, _mm_mul_pd(_mm_set1_pd(k), f.sw));
}

[[gnu::always_inline]] inline void advance(FastLine& f, std::int32_t n)
{
    advanceBy(f, perspRecipTable[n].n);
}

// u / w and v / w.
[[gnu::always_inline]] inline __m128d divided(const FastLine& f)
{
    return _mm_mul_pd(f.uv, _mm_div_pd(_mm_set1_pd(1.0), f.w));
}

// 0.5 less the span's bound, for u and v: how near its integer a value must lie for double
// precision to round it as extended precision would. Minus infinity or NaN, which no value
// passes, where w reaches 0 on the span or a bound does not fit. uv, w and q0 = 1 / w are the
// span's start, uvEnd, wEnd and qEnd = 1 / wEnd its end, t pixels on.
[[gnu::always_inline]] inline __m128d spanLimit(__m128d uv, double w, double q0, __m128d uvEnd,
                                                double wEnd, double qEnd, double t,
                                                std::int32_t run)
{
    if (!(w * wEnd > 0)) // w changes sign, reaches 0, or is not a number
        return _mm_set1_pd(-std::numeric_limits<double>::infinity());
    const double wMax = std::max(std::fabs(w), std::fabs(wEnd));
    const double qW = std::max(std::fabs(q0), std::fabs(qEnd)); // 1 / the smallest |w|
    const __m128d qMax = _mm_max_pd(magnitude(_mm_mul_pd(uv, _mm_set1_pd(q0))),
                                    magnitude(_mm_mul_pd(uvEnd, _mm_set1_pd(qEnd))));
    // Every quotient on the span lies within qMax and every step within twice it: below
    // kQuotientMax each fits an int32 with room to spare, which the long spans planned four at
    // a time need for their rounding by a bias. One bound for both, so that both send the
    // same runs the long way.
    if (_mm_movemask_pd(_mm_cmplt_pd(qMax, _mm_set1_pd(kQuotientMax))) != 3) // or NaN
        return _mm_set1_pd(-std::numeric_limits<double>::infinity());
    // Run ends on the span, at most: the first and last runs may be short.
    const double runEnds = t * perspRecipTable[run].recip + 2;
    // With E(u) = |u| runEnds ulps and E(w) = |w| runEnds ulps the accumulated errors of u, v
    // and w at any run end, the error of w relative to itself is at most c ulps. The
    // derivation below holds while that is under 2^-10.
    const double c = runEnds * wMax * qW;
    if (!(c * kUlps < 0x1p-10))
        return _mm_set1_pd(-std::numeric_limits<double>::infinity());
    // A quotient: (E(u) + |u / w| E(w)) / |w| + |u / w| ulps. A step, 1 / n at most 1 and
    // |step| at most 2 |u / w|: (2 E(Q) + 2 |u / w| ulps) * 2, all doubled; it bounds the
    // start, a quotient, too. That is 8 qW runEnds (|u| + |u / w| |w|) + 12 |u / w| ulps, and
    // with |u| at most |u / w| |w| (to a few units of rounding) at most
    // |u / w| (17 c + 12) ulps.
    const __m128d e = _mm_mul_pd(qMax, _mm_set1_pd((17 * c + 12) * kUlps));
    return _mm_sub_pd(_mm_set1_pd(0.5), e);
}

// How far x lies from i: NaN for NaN, and far for what did not fit (i is then 0x80000000, far
// from any x that did not fit). x rounds to i in extended precision where this lies within the
// limit.
inline __m128d offItsInteger(__m128d x, __m128i i)
{
    return magnitude(_mm_sub_pd(x, _mm_cvtepi32_pd(i)));
}

// The larger of a start's offset and its step's, the step's second: max answers its second
// operand where either is NaN, and a NaN start makes its step NaN too, so a NaN anywhere stays.
inline __m128d offBoth(__m128d start, __m128d step)
{
    return _mm_max_pd(start, step);
}

// The run between quotients start and end, recip the float 1 / n of its reciprocal entry,
// stored Shifted or not; false when a rounding could differ from the extended one.
template <bool Shifted = false>
[[gnu::always_inline]] inline bool runOver(__m128d start, __m128d end, double recip, __m128d limit,
                                           Run& r)
{
    const __m128d d = _mm_mul_pd(_mm_sub_pd(end, start), _mm_set1_pd(recip));
    // cvtpd2dq rounds in the current mode; the check below holds whatever the mode.
    const __m128i uv = _mm_cvtpd_epi32(start);
    const __m128i duv = _mm_cvtpd_epi32(d);
    // u, v, du, dv in one store.
    static_assert(sizeof(Run) == 16 && offsetof(Run, v) == 4 && offsetof(Run, du) == 8 &&
                  offsetof(Run, dv) == 12);
    const __m128i values = _mm_unpacklo_epi64(uv, duv);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&r), Shifted ? _mm_slli_epi32(values, 8) : values);
    const __m128d off = offBoth(offItsInteger(start, uv), offItsInteger(d, duv));
    return _mm_movemask_pd(_mm_cmpnlt_pd(off, limit)) == 0;
}

// The same for a run of n pixels.
template <bool Shifted = false>
[[gnu::always_inline]] inline bool runBetween(__m128d start, __m128d end, std::int32_t n,
                                              __m128d limit, Run& r)
{
    return runOver<Shifted>(start, end, perspRecipTable[n].recip, limit, r);
}

// ---- A span of one run ----
//
// A span no longer than a run has two run ends, its first pixel and the pixel after its last,
// and no pixel between takes a quotient of its own: nothing needs the monotonic quotients of
// spanLimit, nor w to keep its sign. With eps = 2^-53 and eta = 2^-64 the units of rounding
// of double and extended precision, each of the two precisions computes from the same floats
// (exact in both, as are the products of two of them):
//   start S = u0 * (1 / w0): two roundings, within |Q0| (2 eps) of Q0 = u0 / w0;
//   end E = (u0 + n su) * (1 / (w0 + n sw)): four roundings (a sum of exact terms is off by
//   one unit of its own result, however much cancels), within |Q1| (4 eps) of Q1 = u1 / w1;
//   step d = (E - S) * (1 / n): with 1 / n at most 1 and |E - S| at most |Q0| + |Q1|, the
//   errors of E and S and two more roundings of at most |Q0| + |Q1| each.
// The two precisions then differ by at most (6 |Q1| + 4 |Q0|) (eps + eta), to second order,
// below 11 eps max(|Q0|, |Q1|). The limit takes 16 eps of the sum of the computed quotients'
// magnitudes, no less than the larger, which also covers the roundings of the bound itself.
// The sum bounds the start and the step too, which the wide planners round by adding a
// constant: below kLeanRange it keeps both inside the int32 range, where that rounding gives
// cvtpd2dq's integer. A w of 0, an infinity or a NaN on the way leaves a NaN, a value that did
// not fit or a sum past kLeanRange, which no check passes.

constexpr double kOneRunUlps = 0x1p-49; // 16 units of double rounding

// Below this sum of a lean span's quotients' magnitudes (for u, and for v), its starts and
// steps, at most the sum and a few units of its rounding, round to no more than 2^31 - 1.
constexpr double kLeanRange = 0x1p31 - 1;

// 0.5 less e, and +0, which no offset lies below, where sum, of which e was taken, is not below
// kLeanRange or is not a number.
inline __m128d leanLimit(__m128d sum, __m128d e)
{
    return _mm_and_pd(_mm_sub_pd(_mm_set1_pd(0.5), e), _mm_cmplt_pd(sum, _mm_set1_pd(kLeanRange)));
}

// The run of a span of count pixels, count at most a run, stored Shifted or not; false when a
// rounding could differ from the extended one.
template <bool Shifted = false>
[[gnu::always_inline]] inline bool planOneRun(const GFXRaster& r, const SpanSteps& steps,
                                              std::int32_t count, Run& out)
{
    const __m128d uv = _mm_set_pd(r.vFloat(), r.uFloat());
    const __m128d suv = _mm_set_pd(steps.sv, steps.su);
    const double w = r.wFloat();
    const double k = count; // the float n of the reciprocal table, exactly
    const __m128d uvEnd = _mm_add_pd(uv, _mm_mul_pd(_mm_set1_pd(k), suv));
    const double wEnd = w + k * static_cast<double>(steps.sw);
    // 1 / w at both ends in one divide.
    const __m128d q = _mm_div_pd(_mm_set1_pd(1.0), _mm_set_pd(wEnd, w));
    const __m128d start = _mm_mul_pd(uv, _mm_unpacklo_pd(q, q));
    const __m128d end = _mm_mul_pd(uvEnd, _mm_unpackhi_pd(q, q));
    const __m128d sum = _mm_add_pd(magnitude(start), magnitude(end));
    const __m128d e = _mm_mul_pd(sum, _mm_set1_pd(kOneRunUlps));
    return runOver<Shifted>(start, end, perspRecipTable[count].recip, leanLimit(sum, e), out);
}

// ---- A span of two runs ----
//
// A span longer than a run whose first run and one more reach its end has three run ends: its
// first pixel, the first run's end n pixels on and the pixel after its last, m pixels further.
// As with one run, only these take quotients, so w may go through 0 between them. From the
// same floats each precision computes:
//   start S = u0 * (1 / w0), within |Q0| (2 eps) of Q0 = u0 / w0;
//   middle M = u1 * (1 / w1), u1 = u0 + n su and w1 = w0 + n sw, within |Q1| (4 eps) of Q1;
//   end E = u2 * (1 / w2), u2 = u1 + m su and w2 = w1 + m sw summed on from the middle ones,
//   so that their errors carry: u2 is within eps (|u1| + |u2|) of its exact value and w2
//   within eps (|w1| + |w2|), and E, with |u1| = |Q1| |w1| and rho = |w1| / |w2|, within
//   eps (rho (|Q1| + |Q2|) + 4 |Q2|) <= eps (2 rho + 4) max |Q| of Q2 = u2 / w2;
//   steps (M - S) (1 / n) and (E - M) (1 / m): the errors of their two quotients and two more
//   roundings of at most 2 max |Q| each, at most eps (2 rho + 12) max |Q|; the second run's
//   start is M.
// The two precisions then differ by at most (eps + eta) (2 rho + 12) max |Q| to first order.
// The limit takes eps (4 rho + 32) of the sum of the three computed quotients' magnitudes, no
// less than the largest, which covers the second order terms while rho eps is tiny (rho below
// 2^20 is asked for) and the bound's own roundings; below kLeanRange the sum keeps the starts
// and steps inside the int32 range, as with one run. A w of 0, an infinity or a NaN on the way
// leaves a NaN, a value that did not fit, a sum past kLeanRange or a rho that is not below
// 2^20, which no check passes.

constexpr double kTwoRunUlps = 0x1p-51; // 4 units of double rounding, for each of rho + 8
constexpr double kTwoRunRho = 0x1p20;

// The runs of a span of count pixels whose first run of n pixels and a second reach its end,
// stored Shifted or not; false when a rounding could differ from the extended one.
template <bool Shifted = false>
[[gnu::always_inline]] inline bool planTwoRuns(const GFXRaster& r, const SpanSteps& steps,
                                               std::int32_t n, std::int32_t count, Run& first,
                                               Run& second)
{
    const __m128d uv = _mm_set_pd(r.vFloat(), r.uFloat());
    const __m128d suv = _mm_set_pd(steps.sv, steps.su);
    const double w = r.wFloat();
    const double sw = steps.sw;
    const double k = n, m = count - n; // the floats n of the reciprocal table, exactly
    const __m128d uvMid = _mm_add_pd(uv, _mm_mul_pd(_mm_set1_pd(k), suv));
    const double wMid = w + k * sw;
    const __m128d uvEnd = _mm_add_pd(uvMid, _mm_mul_pd(_mm_set1_pd(m), suv));
    const double wEnd = wMid + m * sw;
    // 1 / w at the start and the middle in one divide, at the end in a second, independent.
    const __m128d q = _mm_div_pd(_mm_set1_pd(1.0), _mm_set_pd(wMid, w));
    const double qEnd = 1.0 / wEnd;
    const __m128d start = _mm_mul_pd(uv, _mm_unpacklo_pd(q, q));
    const __m128d mid = _mm_mul_pd(uvMid, _mm_unpackhi_pd(q, q));
    const __m128d end = _mm_mul_pd(uvEnd, _mm_set1_pd(qEnd));
    const double rho = std::fabs(wMid * qEnd);
    const double grow =
        rho < kTwoRunRho ? (rho + 8) * kTwoRunUlps : std::numeric_limits<double>::infinity();
    const __m128d sum = _mm_add_pd(_mm_add_pd(magnitude(start), magnitude(mid)), magnitude(end));
    const __m128d limit = leanLimit(sum, _mm_mul_pd(sum, _mm_set1_pd(grow)));
    const bool a = runOver<Shifted>(start, mid, perspRecipTable[n].recip, limit, first);
    const bool b = runOver<Shifted>(mid, end, perspRecipTable[count - n].recip, limit, second);
    return a & b;
}

#else

template <bool Shifted = false>
inline bool planOneRun(const GFXRaster&, const SpanSteps&, std::int32_t, Run&)
{
    return false;
}

template <bool Shifted = false>
inline bool planTwoRuns(const GFXRaster&, const SpanSteps&, std::int32_t, std::int32_t, Run&, Run&)
{
    return false;
}

#endif

// The runs stored for the long spans of a batch. A span's stored runs are its first run, whole
// runs, and last the one its last pixels take: only the first's and the last's pixels differ
// from a whole run's, and the span keeps both.
constexpr int kPlannedRuns = 1024;
Run sfPlannedRuns[kPlannedRuns];

// A span with its runs worked out. Spans are planned a batch at a time before any of them is
// drawn, so that no divide result is waited for when a span's pixels or a run's start.
struct PlannedSpan
{
    Run one;    // the first run of a span of one or two runs (Shifted where a renderer plans)
    Run second; // the second run of a span of two
#if defined(__SSE2__)
    __m128d uv;    // u and v after the stored runs
    __m128d end;   // the quotients there
    __m128d limit; // of spanLimit
    double w;      // w there
#endif
    const GFXRaster* r;
    std::uint8_t* p; // the span's first pixel
    const Run* runs; // the stored runs, in order, stride entries apart
    std::int32_t stride;
    std::int32_t last; // the pixels of the last stored run, where more than one is stored
    // A lean span (one or two runs, its runs in one and second) has n and m of 0 or more: its
    // first run's pixels and its second's, m 0 for a span of one run; any other has an m of
    // kNotLean. Side by side, so that a span of one run sets both with one store.
    std::int32_t n;
    std::int32_t m;
    std::int32_t count;  // the span's; a lean span's is n + m
    std::int32_t stored; // runs stored
    std::int32_t at;     // pixels the stored runs cover
    bool failed; // the run after the stored ones might round otherwise than extended precision
};

constexpr std::int32_t kNotLean = -1;

inline bool isLean(const PlannedSpan& s)
{
    return s.m >= 0;
}

// A lean span of n pixels and then m (0 for a span of one run).
[[gnu::always_inline]] inline void setLean(PlannedSpan& s, std::int32_t n, std::int32_t m)
{
    static_assert(offsetof(PlannedSpan, m) == offsetof(PlannedSpan, n) + 4);
    const std::uint64_t both =
        static_cast<std::uint32_t>(n) | std::uint64_t{static_cast<std::uint32_t>(m)} << 32;
    std::memcpy(&s.n, &both, sizeof both);
}

// The span of r at p with steps and runs of run pixels, longer than one run, at most capacity
// (1 or more) of its runs stored from entry first of the stored runs on, Shifted or not.
template <bool Shifted = false>
[[gnu::always_inline]] inline void planSpan(PlannedSpan& s, const GFXRaster& r, std::uint8_t* p,
                                            const SpanSteps& steps, std::int32_t run,
                                            std::int32_t first, std::int32_t capacity)
{
    Run* const runs = sfPlannedRuns + first;
    s.r = &r;
    s.p = p;
    s.runs = runs;
    s.stride = 1;
    const std::int32_t count = r.cnt + 1;
    const std::int32_t n = firstRun(r.x, count, run);
    s.count = count;
    s.n = n;
    s.m = kNotLean;
#if defined(__SSE2__)
    // Floats are exact in double; so are the products of two of them below, count and n being
    // below 2^24.
    const __m128d uv = _mm_set_pd(r.vFloat(), r.uFloat());
    const __m128d suv = _mm_set_pd(steps.sv, steps.su);
    const double w = r.wFloat();
    const double sw = steps.sw;
    const double t = count;
    const double k = n; // the float n of the reciprocal table, exactly
    const __m128d uvEnd = _mm_add_pd(uv, _mm_mul_pd(_mm_set1_pd(t), suv));
    const double wEnd = w + t * sw;
    FastLine f{
        .uv = _mm_add_pd(uv, _mm_mul_pd(_mm_set1_pd(k), suv)),
        .suv = suv,
        .w = _mm_set1_pd(w + k * sw),
        .sw = _mm_set1_pd(sw),
    };
    // 1 / w at the start and at the first run's end in one divide; at the span's end, when
    // that lies further on, in a second one, independent of the first.
    const __m128d q = _mm_div_pd(_mm_set1_pd(1.0), _mm_set_pd(_mm_cvtsd_f64(f.w), w));
    const double q0 = _mm_cvtsd_f64(q);
    const double qEnd = 1.0 / wEnd;
    const __m128d limit = spanLimit(uv, w, q0, uvEnd, wEnd, qEnd, t, run);
    s.limit = limit;
    __m128d end = _mm_mul_pd(f.uv, _mm_unpackhi_pd(q, q));
    std::int32_t stored = 0;
    std::int32_t at = 0;
    std::int32_t last = run; // a whole run, unless the short one is stored
    bool failed = !runBetween<Shifted>(_mm_mul_pd(uv, _mm_set1_pd(q0)), end, n, limit, runs[0]);
    if (!failed)
    {
        stored = 1;
        at = n;
        // The later runs, each from the exact quotients where the one before ends: the whole
        // ones with their entry's values at hand, then what is left.
        const double kRun = perspRecipTable[run].n;
        const double recipRun = perspRecipTable[run].recip;
        // Whole runs while more than a run is left and the table has room: the stored runs
        // cover n + (stored - 1) * run pixels, so both tests are one bound on at.
        const std::int32_t wholeEnd = std::min(count - run, n + (capacity - 1) * run);
        while (at < wholeEnd)
        {
            advanceBy(f, kRun);
            const __m128d start = end;
            end = divided(f);
            if (!runOver<Shifted>(start, end, recipRun, limit, runs[stored])) [[unlikely]]
            {
                failed = true;
                break;
            }
            ++stored;
            at += run;
        }
        if (!failed && at < count && stored < capacity)
        {
            const std::int32_t rest = count - at;
            advance(f, rest);
            const __m128d start = end;
            end = divided(f);
            if (runBetween<Shifted>(start, end, rest, limit, runs[stored])) [[likely]]
            {
                ++stored;
                at += rest;
                last = rest;
            }
            else
                failed = true;
        }
    }
    s.uv = f.uv;
    s.w = _mm_cvtsd_f64(f.w);
    s.end = end;
    s.stored = stored;
    s.last = last;
    s.at = at;
    s.failed = failed;
#else
    (void)steps;
    (void)capacity;
    s.stored = 0;
    s.at = 0;
    s.failed = true;
#endif
}

// Whether every span of the batch planned last is lean, so that its drawing needs no loop
// that can draw any span.
constinit bool sfBatchLean = true;

// A span of one or two runs whose runs might round otherwise: the whole span in extended
// precision.
[[gnu::noinline]] void markExtended(PlannedSpan& s)
{
    sfBatchLean = false;
    s.count = s.n + s.m;
    s.n = s.count;
    s.m = kNotLean;
    s.runs = nullptr;
    s.stored = 0;
    s.at = 0;
    s.failed = true;
}

// The span of r at p, longer than one run: a span of two runs with both in its PlannedSpan, a
// longer one with its runs stored from runs on, at most capacity (1 or more) of them. Answers
// how many it stored.
[[gnu::always_inline]] inline std::int32_t planLong(PlannedSpan& s, const GFXRaster& r,
                                                    std::uint8_t* p, const SpanSteps& steps,
                                                    std::int32_t run, std::int32_t first,
                                                    std::int32_t capacity)
{
    const std::int32_t count = r.cnt + 1;
    const std::int32_t n = firstRun(r.x, count, run);
    if (count - n > run)
    {
        planSpan(s, r, p, steps, run, first, capacity);
        return s.stored;
    }
    s.r = &r;
    s.p = p;
    setLean(s, n, count - n);
    if (!planTwoRuns(r, steps, n, count, s.one, s.second)) [[unlikely]]
        markExtended(s);
    return 0;
}

// The span of r at p: a span of one run with its run in its PlannedSpan, a longer one with its
// runs stored from runs on, at most capacity (1 or more) of them. Answers how many it stored.
[[gnu::always_inline]] inline std::int32_t plan(PlannedSpan& s, const GFXRaster& r, std::uint8_t* p,
                                                const SpanSteps& steps, std::int32_t run,
                                                std::int32_t first, std::int32_t capacity)
{
    const std::int32_t count = r.cnt + 1;
    if (count > run)
        return planLong(s, r, p, steps, run, first, capacity);
    s.r = &r;
    s.p = p;
    setLean(s, count, 0);
    if (!planOneRun(r, steps, count, s.one)) [[unlikely]]
        markExtended(s);
    return 0;
}

// The runs of a lean span, to sink; runs planned Shifted go to its drawn().
template <bool Shifted = false, typename Sink>
[[gnu::always_inline]] inline void leanRuns(const PlannedSpan& s, Sink sink)
{
    if constexpr (Shifted)
    {
        sink.drawn(0, s.n, s.one);
        if (s.m != 0)
            sink.drawn(s.n, s.m, s.second);
    }
    else
    {
        sink(0, s.n, s.one);
        if (s.m != 0)
            sink(s.n, s.m, s.second);
    }
}

// The runs of a planned span from pixel done on, in extended precision, out of line.
template <typename Sink>
[[gnu::noinline]] std::int32_t extendedFrom(const PlannedSpan& s, const SpanSteps& steps,
                                            std::int32_t run, std::int32_t done, Sink sink)
{
    // The extended path reads the steps from the working state.
    sfSpanSteps = steps;
    const SpanStart line{s.r->uFloat(), s.r->vFloat(), s.r->wFloat()};
    return extendedRuns(line, s.count, firstRun(s.r->x, s.count, run), run, done, sink);
}

// The runs after the stored ones of a span too long for its share of the run table, worked
// out as they are drawn, each run's divide in flight while the run before draws.
template <typename Sink>
[[gnu::noinline]] std::int32_t continuedRuns(const PlannedSpan& s, const SpanSteps& steps,
                                             std::int32_t run, Sink sink)
{
#if defined(__SSE2__)
    FastLine f{
        .uv = s.uv,
        .suv = _mm_set_pd(steps.sv, steps.su),
        .w = _mm_set1_pd(s.w),
        .sw = _mm_set1_pd(steps.sw),
    };
    __m128d end = s.end;
    std::int32_t at = s.at;
    std::int32_t n = std::min(s.count - at, run);
    Run current{};
    {
        advance(f, n);
        const __m128d start = end;
        end = divided(f);
        if (!runBetween(start, end, n, s.limit, current))
            return extendedFrom(s, steps, run, at, sink);
    }
    for (;;)
    {
        const std::int32_t next = std::min(s.count - at - n, run);
        Run following{};
        bool fast = true;
        if (next > 0)
        {
            advance(f, next);
            const __m128d start = end;
            end = divided(f);
            fast = runBetween(start, end, next, s.limit, following);
        }
        sink(at, n, current);
        if (next == 0)
            return 0;
        at += n;
        if (!fast)
            return extendedFrom(s, steps, run, at, sink);
        n = next;
        current = following;
    }
#else
    return extendedFrom(s, steps, run, s.at, sink);
#endif
}

// The runs of a planned span, to sink as extendedRuns gives them: in double precision while
// that rounds as extended precision would, in extended precision from the first run where it
// might not. Answers how many runs came from extended precision. Stored runs planned Shifted go
// to sink's drawnLong(). stepsOfSpan() gives the span's steps, which only the runs not stored
// need: read for every span, they would wait for its raster, long out of the cache.
template <bool Shifted = false, typename StepsOfSpan, typename Sink>
[[gnu::always_inline]] inline std::int32_t spanRuns(const PlannedSpan& s, StepsOfSpan stepsOfSpan,
                                                    std::int32_t run, Sink sink)
{
    const auto stored = [&sink](std::int32_t at, std::int32_t n, const Run& r)
        __attribute__((always_inline))
    {
        if constexpr (Shifted)
            sink.drawnLong(at, n, r);
        else
            sink(at, n, r);
    };
    if (isLean(s)) [[likely]]
    {
        leanRuns(s, sink);
        return 0;
    }
    std::int32_t at = 0;
    if (s.stored > 0) [[likely]]
    {
        // Where the sink can, a first run of the default length is drawn as a whole one (see
        // RunDrawer::drawnLongFirst): the span goes on past it by more than a whole run, and
        // the runs after it are drawn after it.
        if constexpr (Shifted && requires { sink.drawnLongFirst(s.runs[0]); })
        {
            if (run == GFX_PERSP_RUN) [[likely]]
                sink.drawnLongFirst(s.runs[0]);
            else
                stored(0, s.n, s.runs[0]);
        }
        else
            stored(0, s.n, s.runs[0]);
        at = s.n;
        // The whole runs between the first and the last, with their pixels known where the
        // runs are of the default length.
        const std::ptrdiff_t stride = s.stride;
        const Run* q = s.runs + stride;
        const Run* const lastRun = s.runs + (s.stored - 1) * stride;
        if (run == GFX_PERSP_RUN) [[likely]]
            for (; q < lastRun; q += stride, at += GFX_PERSP_RUN)
                stored(at, GFX_PERSP_RUN, *q);
        else
            for (; q < lastRun; q += stride, at += run)
                stored(at, run, *q);
        if (q == lastRun)
        {
            stored(at, s.last, *q);
            at += s.last;
        }
    }
    if (at == s.count)
        return 0;
    if (s.failed)
        return extendedFrom(s, stepsOfSpan(), run, at, sink);
    return continuedRuns(s, stepsOfSpan(), run, sink);
}

// The sink of a span's runs: its pixels.
template <typename M> struct RunDrawer
{
    std::uint8_t* p;
    Pixels<M> px;

    [[gnu::always_inline]] void operator()(std::int32_t at, std::int32_t n, const Run& run)
    {
        drawRun<M, false>(p + at, n, run, px);
    }
    // A run shifted left by 8 already.
    [[gnu::always_inline]] void drawn(std::int32_t at, std::int32_t n, const Run& run)
    {
        drawRun<M, true>(p + at, n, run, px);
    }
    // The same for a run of a span of more than two runs.
    [[gnu::always_inline]] void drawnLong(std::int32_t at, std::int32_t n, const Run& run)
    {
        drawRun<M, true, true>(p + at, n, run, px);
    }
    // The first run of such a span, of the default length: a plain opaque one is drawn as a
    // whole run, with no tail of 1 to 3 pixels to branch on. The pixels past it that this
    // writes belong to the next run, which is drawn after it and writes them again.
#if defined(__SSE2__)
    [[gnu::always_inline]] void drawnLongFirst(const Run& run) requires(M::rule == Rule::opaque &&
                                                                        M::shade == Shade::none)
    {
        drawOffsetRun<M, true>(p, GFX_PERSP_RUN, run, px);
    }
#endif
};

template <typename M> SpanSteps stepsOf(const GFXRasterList* list, const GFXRaster& r)
{
    if constexpr (M::steps == Steps::list)
        return {list->suFloat(), list->svFloat(), list->swFloat()};
    else
        return {r.suFloat(), r.svFloat(), r.swFloat()};
}

// The working state of one call: the spans planned at a time, and their runs. A batch ends
// when either is full, or when fewer runs are left than a long span may want; a span with
// more runs than are left works out the rest as it draws.
constexpr int kPlannedSpans = 32;
constexpr int kRunsLeftForASpan = 64;
PlannedSpan sfPlanned[kPlannedSpans];

template <Steps P> SpanSteps stepsOf(const SpanSteps& listSteps, const GFXRaster& r)
{
    if constexpr (P == Steps::list)
        return listSteps;
    else
        return {r.suFloat(), r.svFloat(), r.swFloat()};
}

// ---- Spans of one run, four at a time ----
//
// Where the processor has 256-bit vectors, spans of one run are planned four at a time: the
// operations of planOneRun on the same values in the same order, one register for each of u,
// v, w and their steps of four spans, so both ways give the same runs bit for bit. Fused
// multiply-add stays off (it would round otherwise).

// Four spans one at a time, the way every processor has. Answers a bit for each span whose run
// passed.
template <Steps P, bool Shifted>
[[gnu::always_inline]] inline unsigned planFourNarrow(PlannedSpan* const* s,
                                                      const SpanSteps& listSteps)
{
    unsigned passed = 0;
    for (int i = 0; i < 4; ++i)
    {
        const GFXRaster& r = *s[i]->r;
        passed |= unsigned{planOneRun<Shifted>(r, stepsOf<P>(listSteps, r), s[i]->n, s[i]->one)}
                  << i;
    }
    return passed;
}

#if defined(__x86_64__)

static_assert(offsetof(GFXRaster, v) == offsetof(GFXRaster, u) + 4 &&
              offsetof(GFXRaster, w) == offsetof(GFXRaster, u) + 8 &&
              offsetof(GFXRaster, sv) == offsetof(GFXRaster, su) + 4 &&
              offsetof(GFXRaster, sw) == offsetof(GFXRaster, su) + 8 &&
              offsetof(GFXRaster, cnt) == offsetof(GFXRaster, su) + 12);
static_assert(sizeof(Run) == 16 && offsetof(Run, v) == 4 && offsetof(Run, du) == 8 &&
              offsetof(Run, dv) == 12);

inline __m128 floatsAt(const std::int32_t* at)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(at));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256d magnitude4(__m256d x)
{
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
}

// 0.5 less the bound of planOneRun, for four spans; sum the sums it was taken of.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d oneRunLimit4(__m256d start, __m256d end,
                                                                        __m256d& sum)
{
    sum = _mm256_add_pd(magnitude4(start), magnitude4(end));
    return _mm256_sub_pd(_mm256_set1_pd(0.5), _mm256_mul_pd(sum, _mm256_set1_pd(kOneRunUlps)));
}

// All ones for the spans whose sums of u and of v are both below kLeanRange: every start and
// step rounded by roundedBy4 then fits. False for NaN.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d inLeanRange4(__m256d sumU, __m256d sumV)
{
    return _mm256_cmp_pd(_mm256_max_pd(sumU, sumV), _mm256_set1_pd(kLeanRange), _CMP_LT_OQ);
}

constexpr double kRoundingBias = 0x1.8p52;

// x rounded to an integer in the current mode by adding bias, 1.5 * 2^52, where the spacing of
// doubles is 1: two operations where cvtpd2dq and back take four, and no lane crossing. For
// |x| below 2^31 the low 32 bits of the sum are the integer's two's complement, cvtpd2dq's
// result; the integer itself comes back exactly as a double in i. An infinity or a NaN leaves
// a NaN in x - i.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d roundedBy4(__m256d x, __m256d bias,
                                                                      __m256d& i)
{
    const __m256d sum = _mm256_add_pd(x, bias);
    i = _mm256_sub_pd(sum, bias);
    return sum;
}

// offBoth of four starts and their steps, each with its integer.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d offBoth4(__m256d start, __m256d i,
                                                                    __m256d step, __m256d j)
{
    return _mm256_max_pd(magnitude4(_mm256_sub_pd(start, i)), magnitude4(_mm256_sub_pd(step, j)));
}

// u, v and w of four spans' rasters and their steps (each raster's, or the header's on the
// linear path) in double precision, one register of each across the four; cnt is each
// raster's (raster steps only).
struct FourRasters
{
    __m128 u, v, w;
    __m256d su, sv, sw;
    __m128 cnt;
};

// The header's steps on the linear path as the wide planners take them, four of each in
// double precision: set once a batch, so that a group of four loads them as it multiplies.
struct alignas(32) WideSteps
{
    double su[4], sv[4], sw[4];
};

constinit WideSteps sfWideSteps{};

inline void setWideSteps(const SpanSteps& steps)
{
    for (int i = 0; i < 4; ++i)
    {
        sfWideSteps.su[i] = steps.su;
        sfWideSteps.sv[i] = steps.sv;
        sfWideSteps.sw[i] = steps.sw;
    }
}

template <Steps P>
[[gnu::target("avx2"), gnu::always_inline]] inline FourRasters
fourRastersAt(const GFXRaster* const* r)
{
    const auto floats = floatsAt;
    FourRasters f;
    // u, v, w and the sz after them of each raster, turned into a register of each.
    f.u = floats(&r[0]->u);
    f.v = floats(&r[1]->u);
    f.w = floats(&r[2]->u);
    __m128 z = floats(&r[3]->u);
    _MM_TRANSPOSE4_PS(f.u, f.v, f.w, z);
    if constexpr (P == Steps::raster)
    {
        // su, sv, sw and cnt of each raster likewise.
        __m128 su = floats(&r[0]->su);
        __m128 sv = floats(&r[1]->su);
        __m128 sw = floats(&r[2]->su);
        f.cnt = floats(&r[3]->su);
        _MM_TRANSPOSE4_PS(su, sv, sw, f.cnt);
        f.su = _mm256_cvtps_pd(su);
        f.sv = _mm256_cvtps_pd(sv);
        f.sw = _mm256_cvtps_pd(sw);
    }
    else
    {
        f.su = _mm256_load_pd(sfWideSteps.su);
        f.sv = _mm256_load_pd(sfWideSteps.sv);
        f.sw = _mm256_load_pd(sfWideSteps.sw);
        f.cnt = _mm_setzero_ps();
    }
    return f;
}

template <Steps P>
[[gnu::target("avx2"), gnu::always_inline]] inline FourRasters fourRasters(PlannedSpan* const* s)
{
    const GFXRaster* const r[] = {s[0]->r, s[1]->r, s[2]->r, s[3]->r};
    return fourRastersAt<P>(r);
}

// The floats 1 / n of the reciprocal entries of four runs of counts pixels, as doubles:
// 1 / n divided in single precision is each entry's float (the one rounding agrees
// with the extended division rounded to a float for every entry, which the tests check), in
// the rounding to nearest that every member sets on its first call. A float divide keeps the
// double divider free for the quotients; four table loads would cost more.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d recips4(__m128i counts)
{
    return _mm256_cvtps_pd(_mm_div_ps(_mm_set1_ps(1.0f), _mm_cvtepi32_ps(counts)));
}

// The same for the two runs of four spans, in one divide: the first runs' reciprocals in
// first, the second runs' in second.
[[gnu::target("avx2"), gnu::always_inline]] inline void recipsTwo4(__m128i firsts, __m128i seconds,
                                                                   __m256d& first, __m256d& second)
{
    const __m256 both =
        _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_cvtepi32_ps(_mm256_set_m128i(seconds, firsts)));
    first = _mm256_cvtps_pd(_mm256_castps256_ps128(both));
    second = _mm256_cvtps_pd(_mm256_extractf128_ps(both, 1));
}

// One run of each of four spans: its rounded values in the low dwords of roundedBy4's sums, and
// whether they passed.
struct Runs4
{
    __m256d u, v, du, dv;
    __m256d passed;
};

// The runs of four spans from quotients a to b, recip the floats 1 / n of their entries, as
// runOver: rounded in the current mode, with checks that hold whatever the mode.
[[gnu::target("avx2"), gnu::always_inline]] inline Runs4 runsWithin4(__m256d aU, __m256d aV,
                                                                     __m256d bU, __m256d bV,
                                                                     __m256d recip, __m256d limitU,
                                                                     __m256d limitV, __m256d bias)
{
    const __m256d du = _mm256_mul_pd(_mm256_sub_pd(bU, aU), recip);
    const __m256d dv = _mm256_mul_pd(_mm256_sub_pd(bV, aV), recip);
    Runs4 r;
    __m256d iU, iV, iDU, iDV;
    r.u = roundedBy4(aU, bias, iU);
    r.v = roundedBy4(aV, bias, iV);
    r.du = roundedBy4(du, bias, iDU);
    r.dv = roundedBy4(dv, bias, iDV);
    // Within the limit, false for NaN.
    const __m256d passedU = _mm256_cmp_pd(offBoth4(aU, iU, du, iDU), limitU, _CMP_LT_OQ);
    const __m256d passedV = _mm256_cmp_pd(offBoth4(aV, iV, dv, iDV), limitV, _CMP_LT_OQ);
    r.passed = _mm256_and_pd(passedU, passedV);
    return r;
}

// The same where the spans' values may not fit: inRange the spans whose values do
// (inLeanRange4), the others failing.
[[gnu::target("avx2"), gnu::always_inline]] inline Runs4 runsOver4(__m256d aU, __m256d aV,
                                                                   __m256d bU, __m256d bV,
                                                                   __m256d recip, __m256d limitU,
                                                                   __m256d limitV, __m256d inRange)
{
    Runs4 r = runsWithin4(aU, aV, bU, bV, recip, limitU, limitV, _mm256_set1_pd(kRoundingBias));
    r.passed = _mm256_and_pd(r.passed, inRange);
    return r;
}

// The four spans' runs as Run rows, Shifted or not, gathered from the low dwords of the sums
// within each 128-bit half: spans 0 | 2 in even, 1 | 3 in odd.
template <bool Shifted>
[[gnu::target("avx2"), gnu::always_inline]] inline void runRows4(const Runs4& r, __m256& even,
                                                                 __m256& odd)
{
    static_assert(sizeof(Run) == 16 && offsetof(Run, v) == 4 && offsetof(Run, du) == 8 &&
                  offsetof(Run, dv) == 12);
    // u0 u1 du0 du1 | u2 u3 du2 du3, and the same of v.
    __m256 u = _mm256_shuffle_ps(_mm256_castpd_ps(r.u), _mm256_castpd_ps(r.du), 0x88);
    __m256 v = _mm256_shuffle_ps(_mm256_castpd_ps(r.v), _mm256_castpd_ps(r.dv), 0x88);
    if constexpr (Shifted)
    {
        u = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_castps_si256(u), 8));
        v = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_castps_si256(v), 8));
    }
    // u0 v0 u1 v1 | u2 v2 u3 v3, and du0 dv0 du1 dv1 | du2 dv2 du3 dv3.
    const __m256d uv = _mm256_castps_pd(_mm256_unpacklo_ps(u, v));
    const __m256d duv = _mm256_castps_pd(_mm256_unpackhi_ps(u, v));
    even = _mm256_castpd_ps(_mm256_unpacklo_pd(uv, duv));
    odd = _mm256_castpd_ps(_mm256_unpackhi_pd(uv, duv));
}

// Each span's u, v, du, dv into its run in one store, Shifted or not.
template <bool Shifted>
[[gnu::target("avx2"), gnu::always_inline]] inline void
storeRuns4(const Runs4& r, PlannedSpan* const* s, Run PlannedSpan::*run)
{
    __m256 even, odd;
    runRows4<Shifted>(r, even, odd);
    _mm_storeu_ps(reinterpret_cast<float*>(&(s[0]->*run)), _mm256_castps256_ps128(even));
    _mm_storeu_ps(reinterpret_cast<float*>(&(s[1]->*run)), _mm256_castps256_ps128(odd));
    _mm_storeu_ps(reinterpret_cast<float*>(&(s[2]->*run)), _mm256_extractf128_ps(even, 1));
    _mm_storeu_ps(reinterpret_cast<float*>(&(s[3]->*run)), _mm256_extractf128_ps(odd, 1));
}

// G fours of spans of one run, their steps each raster's or the header's: each
// step taken for every four before the next, so that a second four's divides go with the
// first's instead of waiting behind the first four's use of theirs. Answers a bit for each span
// whose run passed.
template <Steps P, bool Shifted, int G>
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned planFoursWide(PlannedSpan* const* group)
{
    // In registers: the runs' stores could otherwise overwrite the pointers for all it knows.
    const auto s = [group]<std::size_t... I>(std::index_sequence<I...>)
    {
        return std::array<PlannedSpan* const, 4 * G>{group[I]...};
    }
    (std::make_index_sequence<4 * G>{});
    FourRasters f[G];
    __m128i counts[G];
    for (int g = 0; g < G; ++g)
    {
        PlannedSpan* const* four = s.data() + 4 * g;
        f[g] = fourRasters<P>(four);
        counts[g] = P == Steps::raster
                        ? _mm_add_epi32(_mm_castps_si128(f[g].cnt), _mm_set1_epi32(1))
                        : _mm_set_epi32(four[3]->n, four[2]->n, four[1]->n, four[0]->n);
    }
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d u0[G], v0[G], u1[G], v1[G], q0[G], q1[G];
    for (int g = 0; g < G; ++g)
    {
        const __m256d k = _mm256_cvtepi32_pd(counts[g]);
        u0[g] = _mm256_cvtps_pd(f[g].u);
        v0[g] = _mm256_cvtps_pd(f[g].v);
        const __m256d w0 = _mm256_cvtps_pd(f[g].w);
        u1[g] = _mm256_add_pd(u0[g], _mm256_mul_pd(k, f[g].su));
        v1[g] = _mm256_add_pd(v0[g], _mm256_mul_pd(k, f[g].sv));
        const __m256d w1 = _mm256_add_pd(w0, _mm256_mul_pd(k, f[g].sw));
        q0[g] = _mm256_div_pd(one, w0);
        q1[g] = _mm256_div_pd(one, w1);
    }
    unsigned passed = 0;
    for (int g = 0; g < G; ++g)
    {
        const __m256d startU = _mm256_mul_pd(u0[g], q0[g]), startV = _mm256_mul_pd(v0[g], q0[g]);
        const __m256d endU = _mm256_mul_pd(u1[g], q1[g]), endV = _mm256_mul_pd(v1[g], q1[g]);
        __m256d sumU, sumV;
        const __m256d limitU = oneRunLimit4(startU, endU, sumU),
                      limitV = oneRunLimit4(startV, endV, sumV);
        const Runs4 run = runsOver4(startU, startV, endU, endV, recips4(counts[g]), limitU, limitV,
                                    inLeanRange4(sumU, sumV));
        storeRuns4<Shifted>(run, s.data() + 4 * g, &PlannedSpan::one);
        passed |= static_cast<unsigned>(_mm256_movemask_pd(run.passed)) << (4 * g);
    }
    return passed;
}

template <Steps P, bool Shifted>
[[gnu::target("avx2"), gnu::noinline]] unsigned planFourWide(PlannedSpan* const* group)
{
    return planFoursWide<P, Shifted, 1>(group);
}

// Eight spans of one run with their rasters' steps, as two fours.
template <Steps P, bool Shifted>
[[gnu::target("avx2"), gnu::noinline]] unsigned planEightWide(PlannedSpan* const* group)
{
    static_assert(P == Steps::raster, "the linear path plans its spans of one run in fours");
    return planFoursWide<P, Shifted, 2>(group);
}

// 0.5 less the bound of planTwoRuns for one coordinate of four spans, grow its (rho + 8) ulps;
// sum the sums it was taken of.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d
twoRunLimit4(__m256d start, __m256d mid, __m256d end, __m256d grow, __m256d& sum)
{
    sum = _mm256_add_pd(_mm256_add_pd(magnitude4(start), magnitude4(mid)), magnitude4(end));
    return _mm256_sub_pd(_mm256_set1_pd(0.5), _mm256_mul_pd(sum, grow));
}

// Four spans of two runs, the operations of planTwoRuns on the same values in the same order,
// one register for each of u, v and w of four spans. Answers a bit for each span whose runs
// passed.
template <Steps P, bool Shifted>
[[gnu::target("avx2"), gnu::noinline]] unsigned planTwoFourWide(PlannedSpan* const* group)
{
    // In registers, as in planFourWide.
    PlannedSpan* const s[4] = {group[0], group[1], group[2], group[3]};
    const FourRasters f = fourRasters<P>(s);
    // n and m side by side in each span, four pairs in two registers, then parted.
    static_assert(offsetof(PlannedSpan, m) == offsetof(PlannedSpan, n) + 4);
    const auto pairOf = [](const PlannedSpan* span)
    { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&span->n)); };
    const __m128 pairs01 = _mm_castsi128_ps(_mm_unpacklo_epi64(pairOf(s[0]), pairOf(s[1])));
    const __m128 pairs23 = _mm_castsi128_ps(_mm_unpacklo_epi64(pairOf(s[2]), pairOf(s[3])));
    const __m128i firsts = _mm_castps_si128(_mm_shuffle_ps(pairs01, pairs23, 0x88));
    const __m128i seconds = _mm_castps_si128(_mm_shuffle_ps(pairs01, pairs23, 0xDD));
    const __m256d k = _mm256_cvtepi32_pd(firsts), m = _mm256_cvtepi32_pd(seconds);
    const __m256d u0 = _mm256_cvtps_pd(f.u), v0 = _mm256_cvtps_pd(f.v), w0 = _mm256_cvtps_pd(f.w);
    const __m256d su0 = f.su, sv0 = f.sv, sw0 = f.sw;
    const __m256d uMid = _mm256_add_pd(u0, _mm256_mul_pd(k, su0));
    const __m256d vMid = _mm256_add_pd(v0, _mm256_mul_pd(k, sv0));
    const __m256d wMid = _mm256_add_pd(w0, _mm256_mul_pd(k, sw0));
    const __m256d uEnd = _mm256_add_pd(uMid, _mm256_mul_pd(m, su0));
    const __m256d vEnd = _mm256_add_pd(vMid, _mm256_mul_pd(m, sv0));
    const __m256d wEnd = _mm256_add_pd(wMid, _mm256_mul_pd(m, sw0));
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d q0 = _mm256_div_pd(one, w0), qMid = _mm256_div_pd(one, wMid),
                  qEnd = _mm256_div_pd(one, wEnd);
    const __m256d startU = _mm256_mul_pd(u0, q0), startV = _mm256_mul_pd(v0, q0);
    const __m256d midU = _mm256_mul_pd(uMid, qMid), midV = _mm256_mul_pd(vMid, qMid);
    const __m256d endU = _mm256_mul_pd(uEnd, qEnd), endV = _mm256_mul_pd(vEnd, qEnd);
    const __m256d rho = magnitude4(_mm256_mul_pd(wMid, qEnd));
    // (rho + 8) ulps below the largest rho, an infinity (which no check passes) from it on or
    // for a NaN.
    const __m256d grow = _mm256_blendv_pd(
        _mm256_set1_pd(std::numeric_limits<double>::infinity()),
        _mm256_mul_pd(_mm256_add_pd(rho, _mm256_set1_pd(8)), _mm256_set1_pd(kTwoRunUlps)),
        _mm256_cmp_pd(rho, _mm256_set1_pd(kTwoRunRho), _CMP_LT_OQ));
    __m256d sumU, sumV;
    const __m256d limitU = twoRunLimit4(startU, midU, endU, grow, sumU),
                  limitV = twoRunLimit4(startV, midV, endV, grow, sumV);
    const __m256d inRange = inLeanRange4(sumU, sumV);
    __m256d recipFirst, recipSecond;
    recipsTwo4(firsts, seconds, recipFirst, recipSecond);
    const Runs4 first = runsOver4(startU, startV, midU, midV, recipFirst, limitU, limitV, inRange);
    const Runs4 second = runsOver4(midU, midV, endU, endV, recipSecond, limitU, limitV, inRange);
    // u, v, du, dv of each span's run in one store.
    storeRuns4<Shifted>(first, s, &PlannedSpan::one);
    storeRuns4<Shifted>(second, s, &PlannedSpan::second);
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(first.passed, second.passed)));
}

// ---- Long spans, four at a time ----
//
// Where the processor has 256-bit vectors, long spans are planned four at a time too: one lane
// a span, run by run, the operations of planSpan and spanLimit on the same values in the same
// order. Each lane takes its first run, its whole runs and what is left; a lane done before the
// others goes on with values nobody reads. The runs of the four go out interleaved, each
// span's stride entries apart, so that a step's four runs go out in two stores with no lane
// crossing.
//
// Values are rounded by roundedBy4, which gives the integer and distance from it that runOver's
// conversions give for a value below 2^31. The span's quotients are asked to lie below 2^29,
// its steps below twice that, which leaves room for the roundings; a NaN or an infinity leaves
// a NaN distance, which fails.

constexpr std::int32_t kLongLanes = 4;
// The entry of the lanes' runs a lane's runs start from: lanes 0 and 2 go out in one store,
// 1 and 3 in the other.
constexpr std::int32_t kLaneSlot[kLongLanes] = {0, 2, 1, 3};

// The lanes of four spans that missed (bits of missed) keep the runs before the one they
// missed at, stored[i] of them, and are drawn on from there in extended precision: rare, out
// of line.
[[gnu::noinline]] void keepMissedLanes(PlannedSpan* const* s, const std::int32_t* stored,
                                       unsigned missed, std::int32_t run)
{
    for (int i = 0; i < kLongLanes; ++i)
        if ((missed >> i) & 1)
        {
            PlannedSpan& span = *s[i];
            span.stored = stored[i];
            span.failed = true;
            span.last = run;
            span.at = stored[i] == 0 ? 0 : span.n + (stored[i] - 1) * run;
        }
}

// The runs of four spans from quotients a to b, recip the floats 1 / n of their entries, into
// the four entries at slots (lanes as kLaneSlot places them), Shifted or not. Answers a bit for
// each lane whose run might round otherwise than extended precision.
template <bool Shifted>
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned
longRuns4(__m256d aU, __m256d aV, __m256d bU, __m256d bV, __m256d recip, __m256d limitU,
          __m256d limitV, __m256d bias, Run* slots)
{
    // The long spans' range is in their limits already.
    const Runs4 r = runsWithin4(aU, aV, bU, bV, recip, limitU, limitV, bias);
    __m256 even, odd;
    runRows4<Shifted>(r, even, odd);
    static_assert(kLaneSlot[0] == 0 && kLaneSlot[2] == 1 && kLaneSlot[1] == 2 && kLaneSlot[3] == 3);
    _mm256_storeu_ps(reinterpret_cast<float*>(slots), even);
    _mm256_storeu_ps(reinterpret_cast<float*>(slots + 2), odd);
    return static_cast<unsigned>(_mm256_movemask_pd(r.passed)) ^ 15u;
}

// What every group of four long spans takes of a run length, in every lane: the float n and
// the float 1 / n of its entry, and 1 / run in double precision. Worked out once for a row of
// such spans, so that no group waits for a divide or a table load of its own.
struct RunLanes
{
    __m256d k, recip, perRun;
};

[[gnu::target("avx2"), gnu::always_inline]] inline RunLanes runLanes(std::int32_t run)
{
    return {_mm256_set1_pd(perspRecipTable[run].n), _mm256_set1_pd(perspRecipTable[run].recip),
            _mm256_set1_pd(1.0 / run)};
}

// Four long spans, their rasters and first pixels set, planned with their runs from runs on,
// Shifted or not, where kLongLanes times the most runs of the four fit in capacity entries; rl
// the run length's lanes. Answers the entries taken, 0 (with nothing written) where they do not
// fit. Each span's stored runs are those before its first run that might round otherwise, as
// planSpan stores them.
template <Steps P, bool Shifted>
[[gnu::target("avx2"), gnu::always_inline]] inline std::int32_t
planLongFour(PlannedSpan* const* s, const GFXRaster* const* rs, Run* runs, std::int32_t capacity,
             std::int32_t run, const RunLanes& rl)
{
    const FourRasters f = fourRastersAt<P>(rs);
    // Each span's first run, whole runs and what is left, as planSpan takes them, a lane a
    // span: the first run ends where the next starts on a multiple of 4, and the whole runs go
    // on while more than a run is left, (count - first - 1) / run of them. That quotient is
    // truncated from half a pixel more, divided in double precision, which keeps it far from an
    // integer.
    const __m128i counts = _mm_add_epi32(
        P == Steps::raster ? _mm_castps_si128(f.cnt)
                           : _mm_set_epi32(rs[3]->cnt, rs[2]->cnt, rs[1]->cnt, rs[0]->cnt),
        _mm_set1_epi32(1));
    const __m128i xs = _mm_set_epi32(rs[3]->x, rs[2]->x, rs[1]->x, rs[0]->x);
    const __m128i runs4 = _mm_set1_epi32(run);
    const __m128i firsts = _mm_sub_epi32(
        runs4, _mm_and_si128(_mm_sub_epi32(_mm_setzero_si128(), xs), _mm_set1_epi32(3)));
    const __m128i afterFirst = _mm_sub_epi32(counts, firsts);
    const __m128i wholes = _mm256_cvttpd_epi32(_mm256_mul_pd(
        _mm256_sub_pd(_mm256_cvtepi32_pd(afterFirst), _mm256_set1_pd(0.5)), rl.perRun));
    const __m128i rests = _mm_sub_epi32(afterFirst, _mm_mullo_epi32(wholes, runs4));
    const auto across = [](__m128i x, auto pick) __attribute__((always_inline, target("avx2")))
    {
        x = pick(x, _mm_shuffle_epi32(x, 0x4E));
        return _mm_cvtsi128_si32(pick(x, _mm_shuffle_epi32(x, 0xB1)));
    };
    const std::int32_t fewest = across(
        wholes, [](__m128i a, __m128i b)
                    __attribute__((always_inline, target("avx2"))) { return _mm_min_epi32(a, b); });
    const std::int32_t most = across(
        wholes, [](__m128i a, __m128i b)
                    __attribute__((always_inline, target("avx2"))) { return _mm_max_epi32(a, b); });
    const std::int32_t entries = kLongLanes * (most + 2);
    if (entries > capacity) [[unlikely]]
        return 0;
    // Every span as it stands when all its runs pass: stride, last, n and m in one store,
    // count, stored, at and failed in another.
    static_assert(offsetof(PlannedSpan, last) == offsetof(PlannedSpan, stride) + 4 &&
                  offsetof(PlannedSpan, n) == offsetof(PlannedSpan, stride) + 8 &&
                  offsetof(PlannedSpan, m) == offsetof(PlannedSpan, stride) + 12 &&
                  offsetof(PlannedSpan, stored) == offsetof(PlannedSpan, count) + 4 &&
                  offsetof(PlannedSpan, at) == offsetof(PlannedSpan, count) + 8 &&
                  offsetof(PlannedSpan, failed) == offsetof(PlannedSpan, count) + 12 &&
                  sizeof(PlannedSpan::failed) == 1 &&
                  offsetof(PlannedSpan, failed) + 4 <= sizeof(PlannedSpan));
    {
        __m128 a0 = _mm_castsi128_ps(_mm_set1_epi32(kLongLanes)), a1 = _mm_castsi128_ps(rests);
        __m128 a2 = _mm_castsi128_ps(firsts), a3 = _mm_castsi128_ps(_mm_set1_epi32(kNotLean));
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        __m128 b0 = _mm_castsi128_ps(counts),
               b1 = _mm_castsi128_ps(_mm_add_epi32(wholes, _mm_set1_epi32(2)));
        __m128 b2 = _mm_castsi128_ps(counts), b3 = _mm_setzero_ps(); // failed false
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
        const __m128 rowsA[] = {a0, a1, a2, a3}, rowsB[] = {b0, b1, b2, b3};
        for (int i = 0; i < kLongLanes; ++i)
        {
            PlannedSpan& span = *s[i];
            span.runs = runs + kLaneSlot[i];
            _mm_storeu_ps(reinterpret_cast<float*>(&span.stride), rowsA[i]);
            _mm_storeu_ps(reinterpret_cast<float*>(&span.count), rowsB[i]);
        }
    }
    const __m256d t = _mm256_cvtepi32_pd(counts);
    const __m256d kFirst = _mm256_cvtepi32_pd(firsts), kRest = _mm256_cvtepi32_pd(rests);
    const __m256d kRun = rl.k;
    const __m256d recipRun = rl.recip;
    __m256d recipFirst, recipRest;
    recipsTwo4(firsts, rests, recipFirst, recipRest);

    const __m256d u0 = _mm256_cvtps_pd(f.u), v0 = _mm256_cvtps_pd(f.v), w0 = _mm256_cvtps_pd(f.w);
    const __m256d uEnd = _mm256_add_pd(u0, _mm256_mul_pd(t, f.su));
    const __m256d vEnd = _mm256_add_pd(v0, _mm256_mul_pd(t, f.sv));
    const __m256d wEnd = _mm256_add_pd(w0, _mm256_mul_pd(t, f.sw));
    __m256d u = _mm256_add_pd(u0, _mm256_mul_pd(kFirst, f.su));
    __m256d v = _mm256_add_pd(v0, _mm256_mul_pd(kFirst, f.sv));
    __m256d w = _mm256_add_pd(w0, _mm256_mul_pd(kFirst, f.sw));
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d q0 = _mm256_div_pd(one, w0), q1 = _mm256_div_pd(one, w);
    const __m256d qEnd = _mm256_div_pd(one, wEnd);

    // spanLimit, lane by lane, with the quotients below kQuotientMax besides.
    const __m256d wMax = _mm256_max_pd(magnitude4(w0), magnitude4(wEnd));
    const __m256d qW = _mm256_max_pd(magnitude4(q0), magnitude4(qEnd));
    const __m256d qMaxU =
        _mm256_max_pd(magnitude4(_mm256_mul_pd(u0, q0)), magnitude4(_mm256_mul_pd(uEnd, qEnd)));
    const __m256d qMaxV =
        _mm256_max_pd(magnitude4(_mm256_mul_pd(v0, q0)), magnitude4(_mm256_mul_pd(vEnd, qEnd)));
    const __m256d runEnds = _mm256_add_pd(_mm256_mul_pd(t, recipRun), _mm256_set1_pd(2));
    const __m256d c = _mm256_mul_pd(_mm256_mul_pd(runEnds, wMax), qW);
    const __m256d quotientMax = _mm256_set1_pd(kQuotientMax);
    const __m256d fits = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(_mm256_mul_pd(w0, wEnd), _mm256_setzero_pd(), _CMP_GT_OQ),
                      _mm256_cmp_pd(_mm256_mul_pd(c, _mm256_set1_pd(kUlps)),
                                    _mm256_set1_pd(0x1p-10), _CMP_LT_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(qMaxU, quotientMax, _CMP_LT_OQ),
                      _mm256_cmp_pd(qMaxV, quotientMax, _CMP_LT_OQ)));
    const __m256d grow =
        _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(17), c), _mm256_set1_pd(12)),
                      _mm256_set1_pd(kUlps));
    const __m256d none = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d limitU =
        _mm256_blendv_pd(none, _mm256_sub_pd(half, _mm256_mul_pd(qMaxU, grow)), fits);
    const __m256d limitV =
        _mm256_blendv_pd(none, _mm256_sub_pd(half, _mm256_mul_pd(qMaxV, grow)), fits);

    // The first runs, then the others a step at a time; a lane's run j goes to entry
    // kLongLanes * j of its own.
    __m256d startU = _mm256_mul_pd(u0, q0), startV = _mm256_mul_pd(v0, q0);
    __m256d endU = _mm256_mul_pd(u, q1), endV = _mm256_mul_pd(v, q1);
    // The bias in a register of its own, subtracted as it was added: a constant would be
    // added negated from a second register, which the steps' values need.
    __m256d bias = _mm256_set1_pd(kRoundingBias);
    asm("" : "+x"(bias));
    unsigned missed =
        longRuns4<Shifted>(startU, startV, endU, endV, recipFirst, limitU, limitV, bias, runs);
    std::int32_t stored[kLongLanes] = {0, 0, 0, 0};
    unsigned alive = 15u & ~missed;
    const auto step = [&](std::int32_t j, __m256d k, __m256d recip)
        __attribute__((always_inline, target("avx2")))
    {
        u = _mm256_add_pd(u, _mm256_mul_pd(k, f.su));
        v = _mm256_add_pd(v, _mm256_mul_pd(k, f.sv));
        w = _mm256_add_pd(w, _mm256_mul_pd(k, f.sw));
        const __m256d q = _mm256_div_pd(one, w);
        startU = endU;
        startV = endV;
        endU = _mm256_mul_pd(u, q);
        endV = _mm256_mul_pd(v, q);
        return longRuns4<Shifted>(startU, startV, endU, endV, recip, limitU, limitV, bias,
                                  runs + kLongLanes * j);
    };
    // A lane that misses keeps the runs before; the rest of its lane is not read.
    const auto keep = [&](std::int32_t j, unsigned misses)
        __attribute__((always_inline, target("avx2")))
    {
        for (int i = 0; i < kLongLanes; ++i)
            if ((misses >> i) & 1)
                stored[i] = j;
        alive &= ~misses;
    };
    if (missed != 0) [[unlikely]]
        keep(0, missed);
    // Every lane on a whole run.
    std::int32_t j = 1;
    for (; j <= fewest; ++j)
        if (const unsigned m = step(j, kRun, recipRun) & alive) [[unlikely]]
            keep(j, m);
    // Lanes past their whole runs take what is left, then go on unread. Where every lane has
    // as many whole runs, what is left is one step of every lane, with nothing to blend.
    if (fewest == most)
    {
        if (const unsigned m = step(j, kRest, recipRest) & alive) [[unlikely]]
            keep(j, m);
    }
    else
        for (; j <= most + 1; ++j)
        {
            const __m256d left = _mm256_castsi256_pd(
                _mm256_cvtepi32_epi64(_mm_cmplt_epi32(wholes, _mm_set1_epi32(j))));
            const unsigned m = step(j, _mm256_blendv_pd(kRun, kRest, left),
                                    _mm256_blendv_pd(recipRun, recipRest, left)) &
                               alive;
            // Only the lanes that still have run j count.
            const unsigned running = static_cast<unsigned>(
                _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(_mm_set1_epi32(j - 2), wholes))));
            if (const unsigned lost = m & running) [[unlikely]]
                keep(j, lost);
        }
    if (alive != 15u) [[unlikely]]
        keepMissedLanes(s, stored, 15u & ~alive, run);
    return entries;
}

#endif

// The spans of a group of four whose runs did not pass (their bits clear in passed), to be
// drawn in extended precision: rare, out of line.
[[gnu::noinline]] void markFailedOfFour(PlannedSpan* const* s, unsigned passed)
{
    for (int i = 0; i < 4; ++i)
        if (!((passed >> i) & 1))
            markExtended(*s[i]);
}

// Four spans of one run, their runs in their PlannedSpans; each came lean, and keeps it
// unless its run did not pass.
template <Steps P, bool Shifted>
[[gnu::always_inline]] inline void planFour(PlannedSpan* const* s, const SpanSteps& listSteps,
                                            bool wide)
{
#if defined(__x86_64__)
    const unsigned passed =
        wide ? planFourWide<P, Shifted>(s) : planFourNarrow<P, Shifted>(s, listSteps);
#else
    (void)wide;
    const unsigned passed = planFourNarrow<P, Shifted>(s, listSteps);
#endif
    if (passed != 15) [[unlikely]]
        markFailedOfFour(s, passed);
}

// Eight spans of one run, as planFour keeps them.
template <Steps P, bool Wide, bool Shifted>
[[gnu::always_inline]] inline void planEight(PlannedSpan* const* s, const SpanSteps& listSteps)
{
#if defined(__x86_64__)
    if constexpr (Wide)
    {
        const unsigned passed = planEightWide<P, Shifted>(s);
        if (passed != 255) [[unlikely]]
        {
            markFailedOfFour(s, passed & 15);
            markFailedOfFour(s + 4, passed >> 4);
        }
        return;
    }
#endif
    planFour<P, Shifted>(s, listSteps, Wide);
    planFour<P, Shifted>(s + 4, listSteps, Wide);
}

// Four spans of two runs, their runs in their PlannedSpans, lean as planFour keeps them.
template <Steps P, bool Shifted>
[[gnu::always_inline]] inline void planTwoFour(PlannedSpan* const* s, const SpanSteps& listSteps,
                                               bool wide)
{
    unsigned passed = 0;
#if defined(__x86_64__)
    if (wide)
        passed = planTwoFourWide<P, Shifted>(s);
    else
#endif
        for (int i = 0; i < 4; ++i)
            passed |=
                unsigned{planTwoRuns<Shifted>(*s[i]->r, stepsOf<P>(listSteps, *s[i]->r), s[i]->n,
                                              s[i]->n + s[i]->m, s[i]->one, s[i]->second)}
                << i;
    (void)wide;
    if (passed != 15) [[unlikely]]
        markFailedOfFour(s, passed);
}

// Where a batch's planning stands: the next raster, the row, the next span and the next stored
// run.
struct BatchAt
{
    const GFXRaster* r;
    std::uint8_t* row;
    PlannedSpan* next;
    std::int32_t first;
};

// Whether the batch has runs enough left for one more long span, first the next free one.
inline bool enoughRunsLeft(std::int32_t first)
{
    return first <= kPlannedRuns - kRunsLeftForASpan;
}

// Whether the raster r after a long span takes a row of long spans on: it begins the next row
// and is longer than two runs, and the batch has room (full false).
inline bool goesOnLong(const GFXRaster* r, bool full, std::int32_t run)
{
    if (!r || full || r->f != GFX_RASTER_NEWLINE)
        return false;
    const std::int32_t count = r->cnt + 1;
    return count > run && count - firstRun(r->x, count, run) > run;
}

// The spans longer than two runs from at.r on, each beginning a row, the first of them on
// at.row already: planned with their runs stored, at moved on past them. One call takes every
// such span in a row of them, out of the batch loop, so that their planning's many values
// leave the loop of the lean spans its registers. Answers false where the batch ends for want
// of runs left.
template <Steps P, bool Shifted>
[[gnu::always_inline]] inline bool planLongSpansOf(BatchAt& at, std::ptrdiff_t rowStep,
                                                   const SpanSteps& listSteps, std::int32_t run)
{
    const GFXRaster* r = at.r;
    std::uint8_t* row = at.row;
    PlannedSpan* next = at.next;
    std::int32_t first = at.first;
    PlannedSpan* const full = sfPlanned + kPlannedSpans;
    bool more = true;
    for (;;)
    {
        PlannedSpan& s = *next++;
        // The runs left are kPlannedRuns - first: one count fewer to keep.
        planSpan<Shifted>(s, *r, row + r->x, stepsOf<P>(listSteps, *r), run, first,
                          kPlannedRuns - first);
        first += s.stored;
        r = r->next;
        more = enoughRunsLeft(first);
        if (!more || !goesOnLong(r, next == full, run))
            break;
        row += rowStep;
    }
    at = {r, row, next, first};
    return more;
}

template <Steps P, bool Shifted>
[[gnu::noinline]] bool planLongSpansNarrow(BatchAt& at, std::ptrdiff_t rowStep,
                                           const SpanSteps& listSteps, std::int32_t run)
{
    return planLongSpansOf<P, Shifted>(at, rowStep, listSteps, run);
}

#if defined(__x86_64__)
// The same with 256-bit vectors: the spans four at a time, one lane each, where the four's runs
// fit in the table; the others, and the last 1 to 3 of a row of such spans, one at a time.
template <Steps P, bool Shifted>
[[gnu::target("avx2"), gnu::noinline]] bool
planLongSpansWide(BatchAt& at, std::ptrdiff_t rowStep, const SpanSteps& listSteps, std::int32_t run)
{
    const GFXRaster* r = at.r;
    std::uint8_t* row = at.row;
    PlannedSpan* next = at.next;
    std::int32_t first = at.first;
    PlannedSpan* const full = sfPlanned + kPlannedSpans;
    PlannedSpan* group[kLongLanes];
    // The group's rasters beside it, so that its planning need not read them back.
    const GFXRaster* rasters[kLongLanes];
    std::int32_t waiting = 0;
    const RunLanes rl = runLanes(run);
    // The spans waiting, one at a time. A span is planned only while
    // enough runs are left, as the loop of one span a turn plans them; the others are given
    // back, the raster and row moved back to the first of them. Answers false if any was.
    const auto oneByOne = [&]() __attribute__((always_inline))
    {
        for (std::int32_t i = 0; i < waiting; ++i)
        {
            PlannedSpan& s = *group[i];
            if (!enoughRunsLeft(first)) [[unlikely]]
            {
                // Every span of a group but its first begins a row of its own.
                next = group[i];
                r = s.r;
                row = s.p - s.r->x - rowStep;
                return false;
            }
            planSpan<Shifted>(s, *s.r, s.p, stepsOf<P>(listSteps, *s.r), run, first,
                              kPlannedRuns - first);
            first += s.stored;
        }
        return true;
    };
    bool more = true;
    for (;;)
    {
        PlannedSpan& s = *next++;
        s.r = r;
        s.p = row + r->x;
        group[waiting] = &s;
        rasters[waiting] = r;
        ++waiting;
        r = r->next;
        if (waiting == kLongLanes)
        {
            if (const std::int32_t taken = planLongFour<P, Shifted>(
                    group, rasters, sfPlannedRuns + first, kPlannedRuns - first, run, rl))
                [[likely]]
                first += taken;
            else if (!oneByOne()) [[unlikely]]
            {
                waiting = 0;
                more = false;
                break;
            }
            waiting = 0;
            more = enoughRunsLeft(first);
            if (!more) [[unlikely]]
                break;
        }
        if (!goesOnLong(r, next == full, run))
            break;
        row += rowStep;
    }
    if (!oneByOne()) [[unlikely]]
        more = false;
    at = {r, row, next, first};
    return more;
}
#endif

template <Steps P, bool Wide, bool Shifted>
[[gnu::always_inline]] inline bool planLongSpans(BatchAt& at, std::ptrdiff_t rowStep,
                                                 const SpanSteps& listSteps, std::int32_t run)
{
#if defined(__x86_64__)
    if constexpr (Wide)
        return planLongSpansWide<P, Shifted>(at, rowStep, listSteps, run);
#endif
    return planLongSpansNarrow<P, Shifted>(at, rowStep, listSteps, run);
}

// Plans a batch of spans into sfPlanned from r on, the first row at row; answers how many, r
// and row moved on past them. Spans of one run and spans of two wait to be planned four at a
// time (Wide: with 256-bit vectors; spans of one run with their rasters' steps eight at a time
// then), the 0 to 3 of each left at the end one at a time; their runs are kept Shifted or not.
template <Steps P, bool Wide, bool Shifted>
[[gnu::always_inline]] inline int planBatchOf(const GFXRaster*& from, std::uint8_t*& rowOf,
                                              std::ptrdiff_t stride, const SpanSteps& listSteps,
                                              std::int32_t run)
{
    constexpr bool wide = Wide;
    sfBatchLean = true;
    // In locals, so that the stores of a batch's spans leave them in registers.
    const GFXRaster* r = from;
    std::uint8_t* row = rowOf;
    PlannedSpan* next = sfPlanned;
    PlannedSpan* const full = sfPlanned + kPlannedSpans;
    std::int32_t first = 0; // the batch's next stored run
    // Counts and the row step as wide as the addresses they index or move, so that no use
    // widens them.
    const std::ptrdiff_t rowStep = stride;
    // Spans of one run wait in eights where their steps are each raster's (planEight); on the
    // linear path eights measured no faster than fours. Four or more left at the end go as a
    // four.
    constexpr std::ptrdiff_t kWaitingMost = Wide && P == Steps::raster ? 8 : 4;
    PlannedSpan* waiting[kWaitingMost];
    std::ptrdiff_t waitingCount = 0;
    PlannedSpan* waitingTwo[4]; // spans of two runs
    std::ptrdiff_t waitingTwoCount = 0;
    while (r && next != full)
    {
        // Most rasters begin a row and carry no other flag: one test for both flags there.
        if (r->f == GFX_RASTER_NEWLINE) [[likely]]
            row += rowStep;
        else
        {
            if (r->f & GFX_RASTER_NEWLINE)
                row += rowStep;
            if (r->f & GFX_RASTER_EMPTY)
            {
                r = r->next;
                continue;
            }
        }
        const std::int32_t count = r->cnt + 1;
        if (count > run)
        {
            const std::int32_t n = firstRun(r->x, count, run);
            if (count - n <= run)
            {
                PlannedSpan& s = *next++;
                s.r = r;
                s.p = row + r->x;
                setLean(s, n, count - n);
                waitingTwo[waitingTwoCount] = &s;
                if (waitingTwoCount == 3)
                {
                    planTwoFour<P, Shifted>(waitingTwo, listSteps, wide);
                    waitingTwoCount = 0;
                }
                else
                    ++waitingTwoCount;
                r = r->next;
                continue;
            }
            sfBatchLean = false;
            BatchAt at{r, row, next, first};
            const bool more = planLongSpans<P, Wide, Shifted>(at, rowStep, listSteps, run);
            r = at.r;
            row = at.row;
            next = at.next;
            first = at.first;
            if (!more) [[unlikely]]
                break;
            continue;
        }
        PlannedSpan& s = *next++;
        s.r = r;
        s.p = row + r->x;
        setLean(s, count, 0);
        waiting[waitingCount] = &s;
        if (waitingCount == kWaitingMost - 1)
        {
            if constexpr (kWaitingMost == 8)
                planEight<P, Wide, Shifted>(waiting, listSteps);
            else
                planFour<P, Shifted>(waiting, listSteps, wide);
            waitingCount = 0;
        }
        else
            ++waitingCount;
        r = r->next;
    }
    std::ptrdiff_t firstWaiting = 0;
    if (kWaitingMost == 8 && waitingCount >= 4)
    {
        planFour<P, Shifted>(waiting, listSteps, wide);
        firstWaiting = 4;
    }
    for (std::ptrdiff_t i = firstWaiting; i < waitingCount; ++i)
    {
        PlannedSpan& s = *waiting[i];
        if (!planOneRun<Shifted>(*s.r, stepsOf<P>(listSteps, *s.r), s.n, s.one)) [[unlikely]]
            markExtended(s);
    }
    for (std::ptrdiff_t i = 0; i < waitingTwoCount; ++i)
    {
        PlannedSpan& s = *waitingTwo[i];
        if (!planTwoRuns<Shifted>(*s.r, stepsOf<P>(listSteps, *s.r), s.n, s.n + s.m, s.one,
                                  s.second)) [[unlikely]]
            markExtended(s);
    }
    from = r;
    rowOf = row;
    return static_cast<int>(next - sfPlanned);
}

template <Steps P, bool Shifted>
[[gnu::noinline]] int planBatchNarrow(const GFXRaster*& from, std::uint8_t*& rowOf,
                                      std::ptrdiff_t stride, const SpanSteps& listSteps,
                                      std::int32_t run)
{
    return planBatchOf<P, false, Shifted>(from, rowOf, stride, listSteps, run);
}

#if defined(__x86_64__)
// Where the wide planners run, so does the rest of the planning: the same operations in the
// three-operand encoding, which spares the copies of values that two-operand forms overwrite
// (no fused multiply-add, which would round otherwise).
template <Steps P, bool Shifted>
[[gnu::target("avx2"), gnu::noinline]] int
planBatchWide(const GFXRaster*& from, std::uint8_t*& rowOf, std::ptrdiff_t stride,
              const SpanSteps& listSteps, std::int32_t run)
{
    return planBatchOf<P, true, Shifted>(from, rowOf, stride, listSteps, run);
}
#endif

// Shifted: the lean spans' runs kept as they are drawn, where a renderer plans.
template <Steps P, bool Shifted>
int planBatch(const GFXRaster*& from, std::uint8_t*& rowOf, std::ptrdiff_t stride,
              const SpanSteps& listSteps, std::int32_t run, bool wide)
{
#if defined(__x86_64__)
    if (wide)
    {
        if constexpr (P == Steps::list)
            setWideSteps(listSteps);
        return planBatchWide<P, Shifted>(from, rowOf, stride, listSteps, run);
    }
#endif
    (void)wide;
    return planBatchNarrow<P, Shifted>(from, rowOf, stride, listSteps, run);
}

// A batch of lean spans, in a loop of its own that keeps across a first run's pixels only the
// span's place: what its second run needs is read again after them, which leaves the pixel
// loop its registers. (A Gouraud run's loop as on every x86-64, which keeps its shade, fares better
// the other way.)
template <typename M>
[[gnu::noinline]] void drawLeanBatch(std::span<const PlannedSpan> spans, const Call& c,
                                     const GFXRasterList* list)
{
    for (const PlannedSpan& s : spans)
    {
        auto draw =
            RunDrawer<M>{s.p, Pixels<M>(c, *s.r, M::steps == Steps::list ? list->ss : s.r->ss)};
        draw.drawn(0, s.n, s.one);
        if (s.m != 0)
            drawRun<M, true>(s.p + s.n, s.m, s.second, draw.px);
    }
}

#if defined(__x86_64__)

// ---- Lean runs with pext ----
//
// Where pext is fast, a lean span's run keeps u and v in one 64-bit accumulator, v's in the upper
// half, so that one add a pixel steps both and one pext takes out the texel offset, v's integer
// byte over u's. A carry out of u's half lands in the lowest byte of v's half, which v's shift
// left by 8 leaves clear, one at most a pixel: up to kBitRunMax pixels they stay below v's bits,
// which are then v's own sums.

constexpr std::int32_t kBitRunMax = 256;

// A masked member's run of n pixels, n at most kBitRunMax, its values shifted left by 8 as a
// lean span keeps them, pixel by pixel as drawMaskedRun goes.
template <typename M>
[[gnu::target("bmi2"), gnu::always_inline]] inline void drawBitRun(std::uint8_t* p, std::int32_t n,
                                                                   const Run& run, Pixels<M>& px)
{
    static_assert(M::rule != Rule::opaque);
    std::uint64_t uv = std::uint64_t{run.v} << 32 | run.u;
    const std::uint64_t duv = std::uint64_t{run.dv} << 32 | run.du;
    const std::uint8_t* const texture = px.texture;
    const std::uint8_t* const base = px.base;
    const std::uint8_t* const table = px.table;
    std::uint32_t s = px.s << 8;
    const std::uint32_t ss = px.ss << 8, rowLimit = px.rowLimit;
    // Four pixels a turn, what is left first.
    const auto pixel = [&](std::ptrdiff_t i) __attribute__((always_inline, target("bmi2")))
    {
        const std::uint8_t t = texture[_pext_u64(uv, kTexelBits)];
        if (t != 0) [[likely]]
        {
            if constexpr (M::rule == Rule::translucent)
                p[i] = table[t * 256u + p[i]];
            else if constexpr (M::shade == Shade::constant)
                p[i] = base[t];
            else if constexpr (M::shade == Shade::gouraud)
                p[i] = base[std::min(s >> 24, rowLimit) * 256 + t];
            else
                p[i] = t;
        }
        uv += duv;
        if constexpr (M::shade == Shade::gouraud)
            s += ss;
    };
    eachFourATurn<std::ptrdiff_t>(n, pixel);
    // The shade goes on from here in the next run.
    if constexpr (M::shade == Shade::gouraud)
        px.s += static_cast<std::uint32_t>(n) * px.ss;
}

// The same for an opaque member, whose pixels are all written: each stored as it comes, four a
// turn, what is left first. A constant-shade run goes so too; four put together in a register a
// store, as the affine texels go, measured slower here at every size.
template <typename M>
[[gnu::target("bmi2"), gnu::always_inline]] inline void
drawOpaqueBitRun(std::uint8_t* p, std::int32_t n, const Run& run, Pixels<M>& px)
{
    static_assert(M::rule == Rule::opaque);
    std::uint64_t uv = std::uint64_t{run.v} << 32 | run.u;
    const std::uint64_t duv = std::uint64_t{run.dv} << 32 | run.du;
    const std::uint8_t* const texture = px.texture;
    const std::uint8_t* const base = px.base;
    std::uint32_t s = px.s << 8;
    const std::uint32_t ss = px.ss << 8, rowLimit = px.rowLimit;
    const auto next = [&]() __attribute__((always_inline, target("bmi2")))->std::uint32_t
    {
        std::uint32_t t = texture[_pext_u64(uv, kTexelBits)];
        if constexpr (M::shade == Shade::constant)
            t = base[t];
        else if constexpr (M::shade == Shade::gouraud)
        {
            t = base[std::min(s >> 24, rowLimit) * 256 + t];
            s += ss;
        }
        uv += duv;
        // One chain of sums: left to the compiler, the value after the four-a-turn loop is
        // worked out again with a multiply, its inputs kept on the stack across the loop.
        asm("" : "+r"(uv));
        return t;
    };
    eachFourATurn<std::ptrdiff_t>(
        n, [&](std::ptrdiff_t i) __attribute__((always_inline, target("bmi2"))) {
            p[i] = static_cast<std::uint8_t>(next());
        });
    // The shade goes on from here in the next run.
    if constexpr (M::shade == Shade::gouraud)
        px.s += static_cast<std::uint32_t>(n) * px.ss;
}

// A run past kBitRunMax pixels, as on every x86-64: out of line. The run comes by value, in
// the two 8-byte halves the short runs' path loads anyway; by reference, it came apart into its
// four fields, loaded for both paths.
template <typename M>
[[gnu::noinline]] void drawLongShiftedRun(std::uint8_t* p, std::int32_t n, const Run run,
                                          Pixels<M>& px)
{
    drawRun<M, true>(p, n, run, px);
}

// A run shifted left by 8, by drawBitRun or drawOpaqueBitRun up to kBitRunMax pixels and as on
// every x86-64 past that.
template <typename M>
[[gnu::target("bmi2"), gnu::always_inline]] inline void
drawShiftedRun(std::uint8_t* p, std::int32_t n, const Run& run, Pixels<M>& px)
{
    if (n <= kBitRunMax) [[likely]]
    {
        if constexpr (M::rule == Rule::opaque)
            drawOpaqueBitRun<M>(p, n, run, px);
        else
            drawBitRun<M>(p, n, run, px);
    }
    else
        drawLongShiftedRun<M>(p, n, run, px);
}

// A lean span's run by drawShiftedRun, or where the call's runs are Short, at most kBitRunMax
// pixels as a lean span's runs then are, by drawBitRun with no test of its length. Only the
// masked members take the short form: the opaque ones measured slower so on the linear path.
template <typename M, bool Short>
[[gnu::target("bmi2"), gnu::always_inline]] inline void drawLeanRun(std::uint8_t* p, std::int32_t n,
                                                                    const Run& run, Pixels<M>& px)
{
    if constexpr (Short)
    {
        static_assert(M::rule != Rule::opaque);
        drawBitRun<M>(p, n, run, px);
    }
    else
        drawShiftedRun<M>(p, n, run, px);
}

// The members whose first run of a span longer than a run may go out as a whole run of the
// default length, straight code: every pixel is written and no shade goes on from the run's end,
// so that the pixels past the first run's own are the next run's, which writes them again.
template <typename M>
inline constexpr bool kWholeFirstRun = (M::rule == Rule::opaque) && (M::shade != Shade::gouraud);

// drawLeanBatch with its runs drawn by drawLeanRun.
template <typename M, bool Short>
[[gnu::target("bmi2"), gnu::always_inline]] inline void
drawLeanBitSpans(std::span<const PlannedSpan> spans, const Call& c, const GFXRasterList* list)
{
    const bool defaultRuns = c.run == GFX_PERSP_RUN;
    for (const PlannedSpan& s : spans)
    {
        Pixels<M> px(c, *s.r, M::steps == Steps::list ? list->ss : s.r->ss);
        // Spans of one run on a path of their own: the loop measured faster so.
        if (s.m == 0)
        {
            drawLeanRun<M, Short>(s.p, s.n, s.one, px);
            continue;
        }
        // A span of two runs is longer than a run, so that its first run can go out whole.
        if constexpr (kWholeFirstRun<M>)
        {
            if (defaultRuns)
                drawOpaqueBitRun<M>(s.p, GFX_PERSP_RUN, s.one, px);
            else
                drawLeanRun<M, Short>(s.p, s.n, s.one, px);
        }
        else
            drawLeanRun<M, Short>(s.p, s.n, s.one, px);
        drawLeanRun<M, Short>(s.p + s.n, s.m, s.second, px);
    }
}

// The same, the form of its runs chosen once a batch.
template <typename M>
[[gnu::target("bmi2"), gnu::noinline]] void
drawLeanBatchBits(std::span<const PlannedSpan> spans, const Call& call, const GFXRasterList* list)
{
    // The call's values in a local, which the pixel stores cannot alias: read through the
    // reference, they would be loaded again for every span.
    const Call c = call;
    if constexpr (M::rule != Rule::opaque)
        if (c.run <= kBitRunMax)
        {
            drawLeanBitSpans<M, true>(spans, c, list);
            return;
        }
    drawLeanBitSpans<M, false>(spans, c, list);
}

#endif

// A batch of spans of any kind, their runs drawn by a Drawer: RunDrawer, or BitRunDrawer from
// drawBatchBits.
template <typename M, typename Drawer>
[[gnu::always_inline]] inline void drawBatch(std::span<const PlannedSpan> spans, const Call& c,
                                             const GFXRasterList* list)
{
    for (const PlannedSpan& s : spans)
    {
        // The raster is read only where a member or the span's kind asks for it.
        const auto drawer = [&](const GFXRaster& span) {
            return Drawer{s.p, Pixels<M>(c, span, M::steps == Steps::list ? list->ss : span.ss)};
        };
        // The span's kind in a local: the pixel stores could overwrite it for all the
        // compiler knows, and it is tested again after the first run.
        const std::int32_t m = s.m;
        if (m >= 0) [[likely]]
        {
            Drawer draw = drawer(*s.r);
            draw.drawn(0, s.n, s.one);
            if (m != 0)
                draw.drawn(s.n, m, s.second);
        }
        else
            spanRuns<true>(
                s, [&] { return stepsOf<M>(list, *s.r); }, c.run, drawer(*s.r));
    }
}

#if defined(__x86_64__)

// RunDrawer with the runs shifted left by 8 drawn by drawShiftedRun. Its bmi2 methods are not
// forced inline: spanRuns, which calls them, is compiled for every processor, and only
// drawBatchBits, flattened, takes them in.
template <typename M> struct BitRunDrawer
{
    std::uint8_t* p;
    Pixels<M> px;

    void operator()(std::int32_t at, std::int32_t n, const Run& run)
    {
        drawRun<M, false>(p + at, n, run, px);
    }
    [[gnu::target("bmi2")]] void drawn(std::int32_t at, std::int32_t n, const Run& run)
    {
        drawShiftedRun<M>(p + at, n, run, px);
    }
    [[gnu::target("bmi2")]] void drawnLong(std::int32_t at, std::int32_t n, const Run& run)
    {
        drawn(at, n, run);
    }
    // As RunDrawer's: a first run of the default length drawn whole.
    [[gnu::target("bmi2")]] void drawnLongFirst(const Run& run) requires kWholeFirstRun<M>
    {
        drawOpaqueBitRun<M>(p, GFX_PERSP_RUN, run, px);
    }
};

// drawBatch with BitRunDrawer, everything it calls but the extended-precision paths inlined.
template <typename M>
[[gnu::target("bmi2"), gnu::noinline, gnu::flatten]] void
drawBatchBits(std::span<const PlannedSpan> spans, const Call& call, const GFXRasterList* list)
{
    // See drawLeanBatchBits.
    const Call c = call;
    drawBatch<M, BitRunDrawer<M>>(spans, c, list);
}

#endif

template <typename M>
void renderMember(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    // Every member resets the floating-point unit on its own first call; the reciprocal
    // table is built by the first of them.
    const PerspConstants k = gfxSpanEntry<GFXSpanFPU::reset>(
        sfPerspCode<M>, [list] { return constantsOfCall<M>(list); }, buildRecipTable);
    const Call c = callOf<M>(list, k);
    std::uint8_t* row = address + std::ptrdiff_t{list->topY} * stride;
    const GFXRaster* r = list->first;
    const SpanSteps listSteps{list->suFloat(), list->svFloat(), list->swFloat()};
    const bool wide = sfWidePlanning;
    while (r)
    {
        const int planned = planBatch<M::steps, true>(r, row, stride, listSteps, c.run, wide);
        const std::span spans(sfPlanned, static_cast<std::size_t>(planned));
        if (sfBatchLean) [[likely]]
        {
#if defined(__x86_64__)
            if (sfBitRuns)
            {
                drawLeanBatchBits<M>(spans, c, list);
                continue;
            }
#endif
            if constexpr (M::shade != Shade::gouraud)
            {
                drawLeanBatch<M>(spans, c, list);
                continue;
            }
        }
#if defined(__x86_64__)
        if (sfBitRuns)
        {
            drawBatchBits<M>(spans, c, list);
            continue;
        }
#endif
        drawBatch<M, RunDrawer<M>>(spans, c, list);
    }
}

// ---- The members ----

template <Steps P> using Persp = Member<Shade::none, Rule::opaque, P, 0>;
template <Steps P> using PerspShade = Member<Shade::gouraud, Rule::opaque, P, PATCH_TEXTURE>;
template <Steps P>
using PerspTransparent = Member<Shade::none, Rule::transparent, P, PATCH_TEXTURE>;
template <Steps P>
using PerspTransparentShade = Member<Shade::gouraud, Rule::transparent, P, PATCH_TEXTURE>;
template <Steps P> using PerspConstShade = Member<Shade::constant, Rule::opaque, P, PATCH_TEXTURE>;
template <Steps P>
using PerspTransparentConstShade = Member<Shade::constant, Rule::transparent, P, PATCH_TEXTURE>;
template <Steps P>
using PerspTranslucent = Member<Shade::none, Rule::translucent, P, PATCH_TEXTURE | PATCH_TABLE>;

} // namespace

std::int32_t perspRecipPending()
{
    return sfRecipPending;
}

std::int32_t perspRecipBuilds()
{
    return sfRecipBuilds;
}

void setPerspAdaptive(std::int32_t on)
{
    perspAdaptive = on;
}

bool setPerspRunTable(const GFXPerspRunPair* pairs, std::int32_t count)
{
    // A run shorter than 4 would make the first run of a misaligned span empty or negative.
    if (!pairs || count < 1)
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (pairs[i].runLength < GFX_PERSP_MIN_RUN || pairs[i].runLength > GFX_PERSP_MAX_RUN)
            return false;
    perspRunTable = {pairs, count};
    return true;
}

std::int32_t perspRunLength(const GFXRasterList* list)
{
    if (perspAdaptive == 0)
        return GFX_PERSP_RUN;
    // A NaN or huge step converts to 0x80000000, below every threshold.
    const std::int32_t metric =
        roundToInt32(std::fabs(static_cast<long double>(list->swFloat())) * 16777216.0L);
    for (std::int32_t i = 0; i < perspRunTable.count; ++i)
        if (perspRunTable.pairs[i].threshold > metric)
            return perspRunTable.pairs[i].runLength;
    return GFX_PERSP_RUN;
}

std::int32_t perspSpanRuns(const GFXRaster& r, float su, float sv, float sw, std::int32_t run,
                           GFXPerspPrecision precision, std::vector<GFXPerspRunValues>& out)
{
    buildRecipTable();
    const SpanSteps steps{su, sv, sw};
    const std::int32_t count = r.cnt + 1;
    auto keep = [&out](std::int32_t, std::int32_t n, const Run& v) {
        out.push_back({n, v.u, v.v, v.du, v.dv});
    };
    if (precision == GFXPerspPrecision::extended)
    {
        sfSpanSteps = steps;
        const SpanStart line{r.uFloat(), r.vFloat(), r.wFloat()};
        return extendedRuns(line, count, firstRun(r.x, count, run), run, 0, keep);
    }
    PlannedSpan s;
    plan(s, r, nullptr, steps, run, 0, kPlannedRuns);
    return spanRuns(
        s, [&] { return steps; }, run, keep);
}

namespace
{

template <Steps P>
std::int32_t listRuns(const GFXRasterList& list, std::int32_t run, bool wide,
                      std::vector<GFXPerspRunValues>& out)
{
    auto keep = [&out](std::int32_t, std::int32_t n, const Run& v) {
        out.push_back({n, v.u, v.v, v.du, v.dv});
    };
    // A row the spans' first pixels lie in, every raster on the same one.
    std::int32_t width = 1;
    for (const GFXRaster* r = list.first; r; r = r->next)
        width = std::max(width, r->x + 1);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    std::uint8_t* at = row.data();
    const SpanSteps listSteps{list.suFloat(), list.svFloat(), list.swFloat()};
    std::int32_t extended = 0;
    const GFXRaster* r = list.first;
    while (r)
    {
        const int planned = planBatch<P, false>(r, at, 0, listSteps, run, wide);
        for (int i = 0; i < planned; ++i)
        {
            const PlannedSpan& s = sfPlanned[i];
            if (isLean(s))
                leanRuns(s, keep);
            else
                extended += spanRuns(
                    s, [&] { return stepsOf<P>(listSteps, *s.r); }, run, keep);
        }
    }
    return extended;
}

} // namespace

bool perspWidePlanning()
{
    return sfWidePlanning;
}

bool perspBitRuns()
{
    return sfBitRuns;
}

void setPerspDrawing(GFXPerspDrawing drawing)
{
    sfDrawing = drawing;
    chooseBitRuns();
}

std::int32_t perspListRuns(const GFXRasterList& list, bool listSteps, std::int32_t run,
                           GFXPerspPlanning planning, std::vector<GFXPerspRunValues>& out)
{
    buildRecipTable();
    const bool wide = planning == GFXPerspPlanning::chosen && sfWidePlanning;
    return listSteps ? listRuns<Steps::list>(list, run, wide, out)
                     : listRuns<Steps::raster>(list, run, wide, out);
}

void renderPersp(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    renderMember<Persp<Steps::raster>>(address, stride, list);
}

void renderLinearPersp(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    renderMember<Persp<Steps::list>>(address, stride, list);
}

void renderPerspShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    renderMember<PerspShade<Steps::raster>>(address, stride, list);
}

void renderLinearPerspShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    renderMember<PerspShade<Steps::list>>(address, stride, list);
}

void renderPerspTransparent(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    renderMember<PerspTransparent<Steps::raster>>(address, stride, list);
}

void renderLinearPerspTransparent(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    renderMember<PerspTransparent<Steps::list>>(address, stride, list);
}

void renderPerspTransparentShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    renderMember<PerspTransparentShade<Steps::raster>>(address, stride, list);
}

void renderLinearPerspTransparentShade(std::uint8_t* address, std::int32_t stride,
                                       GFXRasterList* list)
{
    renderMember<PerspTransparentShade<Steps::list>>(address, stride, list);
}

void renderPerspConstShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    renderMember<PerspConstShade<Steps::raster>>(address, stride, list);
}

void renderLinearPerspConstShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    renderMember<PerspConstShade<Steps::list>>(address, stride, list);
}

void renderPerspTransparentConstShade(std::uint8_t* address, std::int32_t stride,
                                      GFXRasterList* list)
{
    renderMember<PerspTransparentConstShade<Steps::raster>>(address, stride, list);
}

void renderLinearPerspTransparentConstShade(std::uint8_t* address, std::int32_t stride,
                                            GFXRasterList* list)
{
    renderMember<PerspTransparentConstShade<Steps::list>>(address, stride, list);
}

void renderPerspTranslucent(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    renderMember<PerspTranslucent<Steps::raster>>(address, stride, list);
}

void renderLinearPerspTranslucent(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    renderMember<PerspTranslucent<Steps::list>>(address, stride, list);
}

constinit const GFXRendererSet gfxPerspRenderers = []
{
    GFXRendererSet set{};
    set.renderPersp = renderPersp;
    set.renderPerspShade = renderPerspShade;
    set.renderPerspTransparent = renderPerspTransparent;
    set.renderPerspTransparentShade = renderPerspTransparentShade;
    set.renderPerspConstShade = renderPerspConstShade;
    set.renderPerspTransparentConstShade = renderPerspTransparentConstShade;
    set.renderPerspTranslucent = renderPerspTranslucent;
    set.renderLinearPersp = renderLinearPersp;
    set.renderLinearPerspShade = renderLinearPerspShade;
    set.renderLinearPerspTransparent = renderLinearPerspTransparent;
    set.renderLinearPerspTransparentShade = renderLinearPerspTransparentShade;
    set.renderLinearPerspConstShade = renderLinearPerspConstShade;
    set.renderLinearPerspTransparentConstShade = renderLinearPerspTransparentConstShade;
    set.renderLinearPerspTranslucent = renderLinearPerspTranslucent;
    return set;
}();
