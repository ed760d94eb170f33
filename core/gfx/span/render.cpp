// The solid, shaded, translucent and affine textured span renderers as one family: a template
// over where a pixel's value comes from (the colour or a texel), how it is shaded (not, one
// row for the polygon, a stepped row), how it meets the destination (written, skipped for
// texel 0, or looked up with the destination in the translucency table) and where the steps
// come from (each raster, or the list header on the linear path). renderSolid stands apart:
// its block fill and its hazed pair pattern are not a per-pixel rule.
//
// Texture coordinates and the split shade are stepped as 32-bit sums of which only bits 0-23
// count: that is the original's 16-bit fraction with the carry into an 8-bit integer part,
// which wraps at 256 by itself. The rotated values of renderShade, renderLinearShade and
// renderTextureShade (its shade, u and v) keep the integer part in the low half and add the
// fraction's carry back in at the bottom (an end-around carry), so a carry out of the integer
// half lands in the fraction; that drift is part of what these members draw. Where pext is
// fast, the textured members but renderTextureShade step u and v in one 64-bit accumulator and
// take each texel offset out of it with one pext instead (a choice made at program start).
#include "render.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "bitextract.h"
#include "firstcall.h"
#include "opaquetexels.h"
#include "shadebounds.h"
#include "span.h"

namespace
{

enum class Source
{
    colour, // the header's color
    texel,  // texture[((v >> 16) & 255) * 256 + ((u >> 16) & 255)]
};

enum class Shade
{
    none,
    constant, // shadeMap already holds the polygon's row: S[H + value]
    split,    // row from bits 16-23 of s, s stepped as a plain sum
    rotated,  // row from bits 16-23 of s, s stepped rotated with the end-around carry
};

enum class Rule
{
    opaque,      // the value is written
    transparent, // a texel of 0 leaves the destination alone
    translucent, // table[value * 256 + destination]; a texel of 0 leaves it alone
};

enum class Steps
{
    raster, // su, sv, ss of each raster
    list,   // the header's, one set for the polygon
};

// What a member takes from its constant block, written once per call.
enum Patch : unsigned
{
    PATCH_TEXTURE = 1,
    PATCH_TABLE = 2,
    PATCH_UV = 4,
    PATCH_SHADE = 8,
    PARTICIPANT = 16, // follows the first-call protocol (possibly patching nothing)
};

// The sites of the per-call constants; the defaults are the fillers they hold before the
// first call.
struct RenderConstants
{
    std::uintptr_t textureBits = 0x55555555;
    std::uintptr_t transTable = 0x05050505;
    std::uint32_t su = 0x02020202;
    std::uint32_t sv = 0x04040404;
    std::uint32_t ss = 0x11111111;
};

template <Source S, Shade H, Rule R, Steps P, int G, unsigned K> struct Member
{
    static constexpr Source source = S;
    static constexpr Shade shade = H;
    static constexpr Rule rule = R;
    static constexpr Steps steps = P;
    static constexpr int group = G; // pixels per store in the aligned middle of a span
    static constexpr unsigned patches = K;
    static constexpr bool participant = K != 0;
    // Haze selects the shade map block of the span only for textured members that shade.
    static constexpr bool hazed = S == Source::texel && H != Shade::none;
    // The rotated shade's textured member steps u and v rotated as well.
    static constexpr bool rotatedTexels = S == Source::texel && H == Shade::rotated;

    static_assert(G == 1 || G == 2 || G == 4, "stores of one, two or four pixels");
    static_assert(S == Source::texel || R != Rule::transparent, "only texels are transparent");
    static_assert(R != Rule::translucent || H == Shade::none, "translucency does not shade");
    static_assert(!(K & (PATCH_UV | PATCH_SHADE)) || P == Steps::list, "patched steps are linear");
    // Members that skip texel 0 or read the destination store pixel by pixel (drawMaskedSpan).
    static constexpr bool masked = S == Source::texel && R != Rule::opaque;
    static_assert(!masked || G == 1, "masked pixels go singly");
};

template <typename M> inline constinit GFXSpanCode<RenderConstants> sfRenderCode{};

// The textured members but renderTextureShade take their texel offsets with pext where it is
// fast and portable drawing is not set. Chosen at program start; before that the portable
// loops draw the same bytes.
const bool sfFastBitExtract = fastBitExtract();
bool sfBitSpans = sfFastBitExtract;

std::uint32_t rotate16(std::int32_t value)
{
    return std::rotl(static_cast<std::uint32_t>(value), 16);
}

// The end-around add of the rotated accumulators: the carry out of the fraction (the high
// half) goes back into bit 0.
std::uint32_t addEndAround(std::uint32_t a, std::uint32_t b)
{
    // One add and one add-with-carry of 0; adding the carry back cannot carry again, since a
    // sum that carried leaves at most 2^32 - 2.
    std::uint32_t sum;
    const bool carry = __builtin_add_overflow(a, b, &sum);
    return sum + carry;
}

using gfxshade::MapBounds;
using gfxtexels::drawOpaqueTexels;

// One call's values, from the block or from the header.
struct Call
{
    const std::uint8_t* texture;
    const std::uint8_t* shadeMap;
    const std::uint8_t* table;
    std::uint8_t color;
    std::int32_t hazeShift;
    MapBounds bounds;
    std::uint32_t su, sv, ss; // the linear path's steps
};

template <typename M> RenderConstants constantsOfCall(const GFXRasterList* list)
{
    RenderConstants k;
    if constexpr (M::patches & PATCH_TEXTURE)
        k.textureBits = reinterpret_cast<std::uintptr_t>(list->textureBits);
    if constexpr (M::patches & PATCH_TABLE)
        k.transTable = reinterpret_cast<std::uintptr_t>(list->transTable);
    if constexpr (M::patches & PATCH_UV)
    {
        k.su = static_cast<std::uint32_t>(list->suInt());
        k.sv = static_cast<std::uint32_t>(list->svInt());
    }
    if constexpr (M::patches & PATCH_SHADE)
        k.ss = static_cast<std::uint32_t>(list->ss);
    return k;
}

template <typename M> Call callOf(const GFXRasterList* list, const RenderConstants& k)
{
    return Call{
        .texture = (M::patches & PATCH_TEXTURE)
                       ? reinterpret_cast<const std::uint8_t*>(k.textureBits)
                       : list->textureBits,
        .shadeMap = list->shadeMap,
        .table = (M::patches & PATCH_TABLE) ? reinterpret_cast<const std::uint8_t*>(k.transTable)
                                            : list->transTable,
        .color = static_cast<std::uint8_t>(list->color),
        .hazeShift = list->hazeShift,
        .bounds = MapBounds(list),
        .su = (M::patches & PATCH_UV) ? k.su : static_cast<std::uint32_t>(list->suInt()),
        .sv = (M::patches & PATCH_UV) ? k.sv : static_cast<std::uint32_t>(list->svInt()),
        .ss = (M::patches & PATCH_SHADE) ? k.ss : static_cast<std::uint32_t>(list->ss),
    };
}

// The values stepped along one span and the lookups of its pixels.
template <typename M> struct Pixels
{
    const std::uint8_t* texture;
    const std::uint8_t* base; // shade map plus the span's haze offset
    const std::uint8_t* table;
    std::uint8_t color;
    std::uint32_t rowLimit;
    std::uint32_t u, v, su, sv; // rotated for rotatedTexels
    std::uint32_t s, ss;        // rotated for Shade::rotated

    Pixels(const Call& c, const GFXRaster& r)
        : texture(c.texture), base(c.shadeMap), table(c.table), color(c.color),
          rowLimit(c.bounds.rowLimit), u(static_cast<std::uint32_t>(r.u)),
          v(static_cast<std::uint32_t>(r.v)), su(static_cast<std::uint32_t>(r.su)),
          sv(static_cast<std::uint32_t>(r.sv)), s(static_cast<std::uint32_t>(r.s)),
          ss(static_cast<std::uint32_t>(r.ss))
    {
        if constexpr (M::steps == Steps::list)
        {
            su = c.su;
            sv = c.sv;
            ss = c.ss;
        }
        if constexpr (M::shade == Shade::rotated)
        {
            s = rotate16(static_cast<std::int32_t>(s));
            ss = rotate16(static_cast<std::int32_t>(ss));
        }
        if constexpr (M::rotatedTexels)
        {
            u = rotate16(static_cast<std::int32_t>(u));
            v = rotate16(static_cast<std::int32_t>(v));
            su = rotate16(static_cast<std::int32_t>(su));
            sv = rotate16(static_cast<std::int32_t>(sv));
        }
        if constexpr (M::hazed)
            if (c.hazeShift != 0)
            {
                const std::size_t offset = c.bounds.hazeOffset(r.z, c.hazeShift);
                base += offset;
                rowLimit = c.bounds.rowLimitAt(offset, c.hazeShift);
            }
    }

    // The unshaded value of the current pixel: the colour or its texel.
    std::uint8_t sourceValue() const
    {
        if constexpr (M::rotatedTexels)
            return texture[(v & 255) * 256 + (u & 255)];
        else if constexpr (M::source == Source::texel)
            return texture[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
        else
            return color;
    }

    std::uint8_t shaded(std::uint8_t value) const
    {
        if constexpr (M::shade == Shade::none)
            return value;
        else if constexpr (M::shade == Shade::constant)
            return base[value];
        else
        {
            const std::uint32_t row = M::shade == Shade::rotated ? (s & 255) : ((s >> 16) & 255);
            return base[std::min(row, rowLimit) * 256 + value];
        }
    }

    void step()
    {
        if constexpr (M::rotatedTexels)
        {
            u = addEndAround(u, su);
            v = addEndAround(v, sv);
        }
        else if constexpr (M::source == Source::texel)
        {
            u += su;
            v += sv;
        }
        stepShade();
    }

    void stepShade()
    {
        if constexpr (M::shade == Shade::rotated)
            s = addEndAround(s, ss);
        else if constexpr (M::shade == Shade::split)
            s += ss;
    }

    // Whether the pixel's value reaches the destination at all.
    static bool drawn(std::uint8_t value)
    {
        return M::source == Source::colour || M::rule == Rule::opaque || value != 0;
    }

    // The byte a drawn pixel leaves over destination d: for the translucent members the table
    // entry of the unshaded value, for the others the shaded value, looked up before the step.
    std::uint8_t over(std::uint8_t value, std::uint8_t d) const
    {
        if constexpr (M::rule == Rule::translucent)
            return table[value * 256u + d];
        else
            return shaded(value);
    }
};

template <typename M> void drawOne(std::uint8_t* q, Pixels<M>& px)
{
    const std::uint8_t value = px.sourceValue();
    if (px.drawn(value))
        *q = px.over(value, *q);
    px.step();
}

// G pixels at an address aligned to G, every one of them drawn.
template <typename M> void drawGroup(std::uint8_t* q, Pixels<M>& px)
{
    constexpr int G = M::group;
    std::uint8_t out[G]{};
    if constexpr (M::rule == Rule::translucent)
        std::memcpy(out, q, G);
    for (int k = 0; k < G; ++k)
    {
        out[k] = px.over(px.sourceValue(), out[k]);
        px.step();
    }
    std::memcpy(q, out, G);
}

// The members that skip texel 0 or read the destination, two pixels a turn, each with its own
// test and its own store: a drawn pixel's byte is its own whatever the grouping. The turn is one
// straight block with one taken branch; a pair loop whose whole-pair store lay out of line took
// three taken branches a pair over three lines of code, and its speed moved by up to half as
// the code before it moved.
template <typename M> void drawMaskedSpan(std::uint8_t* p, std::int32_t n, Pixels<M>& px)
{
    std::int32_t i = 0;
    if (n & 1)
        drawOne(p + i++, px);
    for (; i < n; i += 2)
    {
        drawOne(p + i, px);
        drawOne(p + i + 1, px);
    }
}

#if defined(__SSE2__)
// A rotated accumulator of eight pixels in two vectors of four lanes. An end-around sum is a
// sum modulo 2^32 - 1 whose zero is written as all ones unless every term was 0 (a sum that
// carried is at least 1), so a lane that adds eight steps at once holds, in every bit, what the
// pixel's own chain of single steps holds.
class EndAroundLanes
{
public:
    // Lane i from x and the sums of d that make up i steps, added in vector lanes too: a scalar
    // chain stored and loaded as vectors stalled short spans on the store forwarding.
    EndAroundLanes(std::uint32_t x, std::uint32_t d)
    {
        const std::uint32_t d2 = addEndAround(d, d), d4 = addEndAround(d2, d2);
        d8 = _mm_set1_epi32(static_cast<int>(addEndAround(d4, d4)));
        const int one = static_cast<int>(d), two = static_cast<int>(d2);
        low = step(_mm_set1_epi32(static_cast<int>(x ^ kBias)), _mm_set_epi32(one, 0, one, 0));
        low = step(low, _mm_set_epi32(two, two, 0, 0));
        high = step(low, _mm_set1_epi32(static_cast<int>(d4)));
    }
    // Pixels 0-3 and 4-7 of the current eight; only their low bytes are to be read.
    __m128i low, high;

    [[gnu::always_inline]] void next()
    {
        low = step(low, d8);
        high = step(high, d8);
    }

private:
    // The lanes are kept with their top bit flipped, so that a signed compare of a lane with
    // its sum finds the carry: one add, one compare and one subtract a step.
    static constexpr std::uint32_t kBias = 0x80000000u;

    static __m128i step(__m128i biased, __m128i d)
    {
        const __m128i sum = _mm_add_epi32(biased, d);
        return _mm_sub_epi32(sum, _mm_cmpgt_epi32(biased, sum));
    }

    __m128i d8;
};

// The texel offsets (v & 255) * 256 + (u & 255) of renderTextureShade's rotated u and v.
class RotatedTexelOffsets
{
public:
    RotatedTexelOffsets(std::uint32_t u0, std::uint32_t v0, std::uint32_t su, std::uint32_t sv)
        : u(u0, su), v(v0, sv)
    {
    }
    // The offsets of the next eight pixels into offsets[0..7].
    [[gnu::always_inline]] void next8(std::uint16_t* offsets)
    {
        _mm_store_si128(reinterpret_cast<__m128i*>(offsets),
                        _mm_packs_epi32(texelOffsets(u.low, v.low), texelOffsets(u.high, v.high)));
        u.next();
        v.next();
    }

private:
    // v's low byte in bits 8-15 with its top bit spread above, so that the pack to signed
    // 16-bit lanes does not saturate.
    static __m128i texelOffsets(__m128i u, __m128i v)
    {
        const __m128i high = _mm_srai_epi32(_mm_slli_epi32(v, 24), 16);
        return _mm_or_si128(high, _mm_and_si128(u, _mm_set1_epi32(0xFF)));
    }

    EndAroundLanes u, v;
};

// The rotated shade's row offsets min(s & 255, rowLimit) * 256 along a span, so that the shade
// takes no chain of its own per pixel either.
class RotatedShadeRows
{
public:
    RotatedShadeRows(std::uint32_t s0, std::uint32_t ss, std::uint32_t rowLimit)
        : s(s0, ss), limit(_mm_set1_epi16(static_cast<short>(std::min(rowLimit, 255u))))
    {
    }
    [[gnu::always_inline]] void next8(std::uint16_t* rows)
    {
        const __m128i byte = _mm_set1_epi32(0xFF);
        const __m128i row =
            _mm_packs_epi32(_mm_and_si128(s.low, byte), _mm_and_si128(s.high, byte));
        _mm_store_si128(reinterpret_cast<__m128i*>(rows),
                        _mm_slli_epi16(_mm_min_epi16(row, limit), 8));
        s.next();
    }

private:
    EndAroundLanes s;
    const __m128i limit;
};

// renderTextureShade's long span: texel offsets and shade rows from vector registers, then
// two lookups and a store a pixel.
template <typename M> void drawRotatedOffsetSpan(std::uint8_t* p, std::uint32_t n, Pixels<M>& px)
{
    // It stores every pixel and reads no destination: a masked rotated member would need its test.
    static_assert(!M::masked && M::shade == Shade::rotated, "an opaque rotated-shade member");
    using gfxtexels::kOffsetChunk;
    alignas(16) std::uint16_t offsets[kOffsetChunk];
    alignas(16) std::uint16_t rows[kOffsetChunk];
    RotatedTexelOffsets texels(px.u, px.v, px.su, px.sv);
    RotatedShadeRows shade(px.s, px.ss, px.rowLimit);
    const std::uint8_t* const texture = px.texture;
    const std::uint8_t* const base = px.base;
    while (n != 0)
    {
        const std::uint32_t m = std::min(n, kOffsetChunk);
        // Up to the next multiple of 8 past m: the last few are worked out, never read.
        for (std::uint32_t i = 0; i < m; i += 8)
        {
            texels.next8(offsets + i);
            shade.next8(rows + i);
        }
        for (std::uint32_t i = 0; i < m; ++i)
            p[i] = base[rows[i] + texture[offsets[i]]];
        p += m;
        n -= m;
    }
}

// A long span of a shaded or masked textured member: the texel offsets come from vector
// registers in chunks on the stack, as the plain members' do, and the rest of each pixel (its
// shade, its test, its table) goes on as in drawOne; renderTextureShade's shade rows come from
// vector registers too.
template <typename M>
inline constexpr bool kOffsetMember = M::source == Source::texel &&
                                      (M::masked || M::shade == Shade::split || M::rotatedTexels);

// The shortest span that takes the offsets. The transparent constant-shade, the translucent and
// the Gouraud members with the steps of each raster measured slower with them from 16 pixels on
// the spans of a small polygon (renderTextureShade while the machine was busy), and take them
// from 32.
template <typename M>
inline constexpr bool kLateOffsets = M::steps == Steps::raster &&
                                     (M::shade == Shade::constant || M::rule == Rule::translucent ||
                                      M::rotatedTexels);
template <typename M>
inline constexpr std::uint32_t kOffsetSpanMinOf = kLateOffsets<M> ? 32 : gfxtexels::kOffsetSpanMin;

template <typename M> void drawOffsetSpan(std::uint8_t* p, std::uint32_t n, Pixels<M>& px)
{
    using gfxtexels::kOffsetChunk;
    alignas(16) std::uint16_t offsets[kOffsetChunk];
    gfxtexels::TexelOffsets sums(
        gfxtexels::OpaqueTexels{px.texture, px.u << 8, px.v << 8, px.su << 8, px.sv << 8});
    while (n != 0)
    {
        const std::uint32_t m = std::min(n, kOffsetChunk);
        // Offsets up to the next multiple of 8 past m: the last few are worked out, never read.
        for (std::uint32_t i = 0; i < m; i += 8)
            sums.next8(offsets + i);
        for (std::uint32_t i = 0; i < m; ++i)
        {
            const std::uint8_t value = px.texture[offsets[i]];
            if (px.drawn(value))
                p[i] = px.over(value, p[i]);
            px.stepShade();
        }
        p += m;
        n -= m;
    }
}
#endif

#if defined(__x86_64__)
// ---- Spans with pext ----
//
// u and v in one 64-bit accumulator, each shifted left by 8 as the plain texel loops keep them,
// v's in the upper half: one add a pixel steps both, and one pext takes out the texel offset,
// v's integer byte over u's. A carry out of u's half lands in the low byte of v's, which the
// shift leaves clear, one at most a pixel; the carries are cleared out every kBitChunk pixels,
// before they could reach v's own bits, so that a span of any length draws the plain sums.
template <typename M>
inline constexpr bool kBitMember = M::source == Source::texel && !M::rotatedTexels;

constexpr std::uint32_t kBitChunk = 128; // at most 255 carries between clears
constexpr std::uint64_t kCarryByte = 0xFF00000000;

// What a span's pixels step: the accumulator of u and v, and the split shade.
struct BitSums
{
    std::uint64_t uv;
    std::uint32_t s;
};

// n pixels, n at most kBitChunk, from sums, which are left at the sums after the span. The
// lookups and the sums are held in locals: a byte store may alias anything in memory.
template <typename M>
[[gnu::target("bmi2"), gnu::always_inline]] inline BitSums
drawBitPiece(std::uint8_t* p, std::uint32_t n, BitSums sums, std::uint64_t duv, std::uint32_t ss,
             const std::uint8_t* texture, const std::uint8_t* base, const std::uint8_t* table,
             std::uint32_t rowLimit)
{
    std::uint64_t uv = sums.uv;
    std::uint32_t s = sums.s;
    const auto texel = [&]() __attribute__((always_inline, target("bmi2")))->std::uint32_t
    {
        const std::uint32_t t = texture[_pext_u64(uv, kTexelBits)];
        uv += duv;
        // The opaque loops carry the sum from loop to loop: worked out afresh from the span's
        // start after each loop, it holds two more registers across them, which a short span
        // spills. The masked loops' own forms of it cost them less.
        if constexpr (M::rule == Rule::opaque)
            asm("" : "+r"(uv));
        return t;
    };
    if constexpr (M::rule == Rule::opaque)
    {
        // Every pixel is written once, so the grouping of the stores does not show: a plain
        // span stores each texel as it comes, four a turn, what is left first; a shaded one
        // puts four together in a register a store, then two and one by the bits of what is
        // left (each the faster way for its member).
        const auto next = [&]() __attribute__((always_inline, target("bmi2")))->std::uint32_t
        {
            const std::uint32_t t = texel();
            if constexpr (M::shade == Shade::split)
            {
                const std::uint32_t row = std::min((s >> 16) & 255, rowLimit);
                s += ss;
                return base[row * 256 + t];
            }
            else if constexpr (M::shade == Shade::constant)
                return base[t];
            else
                return t;
        };
        if constexpr (M::shade == Shade::none)
            eachFourATurn<std::uint32_t>(
                n, [&](std::uint32_t i) __attribute__((always_inline, target("bmi2"))) {
                    p[i] = static_cast<std::uint8_t>(next());
                });
        else
            storeTexelWords(p, n, next);
    }
    else
    {
        static_assert(M::shade != Shade::split, "no masked member has a split shade");
        // Each pixel its own test and store, four a turn, what is left first.
        const auto pixel = [&](std::uint32_t i) __attribute__((always_inline, target("bmi2")))
        {
            const std::uint32_t t = texel();
            if (t != 0) [[likely]]
            {
                if constexpr (M::rule == Rule::translucent)
                    p[i] = table[t * 256u + p[i]];
                else if constexpr (M::shade == Shade::constant)
                    p[i] = base[t];
                else
                    p[i] = static_cast<std::uint8_t>(t);
            }
        };
        eachFourATurn<std::uint32_t>(n, pixel);
    }
    return {uv, s};
}

// A span longer than kBitChunk, in pieces with the carries cleared between them. Out of line:
// the short spans of a small polygon then keep the frame's values in registers.
template <typename M>
[[gnu::target("bmi2"), gnu::noinline]] void
drawLongBitSpan(std::uint8_t* p, std::uint32_t n, BitSums sums, std::uint64_t duv, std::uint32_t ss,
                const std::uint8_t* texture, const std::uint8_t* base, const std::uint8_t* table,
                std::uint32_t rowLimit)
{
    for (; n > kBitChunk; n -= kBitChunk, p += kBitChunk)
    {
        sums = drawBitPiece<M>(p, kBitChunk, sums, duv, ss, texture, base, table, rowLimit);
        sums.uv &= ~kCarryByte;
    }
    drawBitPiece<M>(p, n, sums, duv, ss, texture, base, table, rowLimit);
}

// The frame of renderMember with every span drawn by drawBitPiece. The call's values are
// worked out here, in a local: a byte store may alias the caller's, which would then be loaded
// again for every span, and what the member does not read is not worked out at all.
template <typename M>
[[gnu::target("bmi2"), gnu::noinline]] void drawBitSpans(std::uint8_t* address, std::int32_t stride,
                                                         const GFXRasterList* list,
                                                         const RenderConstants& k)
{
    const Call call = callOf<M>(list, k);
    const std::ptrdiff_t rowStride = stride;
    std::uint8_t* row = address + std::ptrdiff_t{list->topY} * rowStride;
    for (const GFXRaster* r = list->first; r; r = r->next)
    {
        if (r->f & GFX_RASTER_NEWLINE)
            row += rowStride;
        if (r->f & GFX_RASTER_EMPTY)
            continue;
        const Pixels<M> px(call, *r);
        std::uint8_t* const p = row + r->x;
        const std::uint32_t n = static_cast<std::uint32_t>(r->cnt) + 1;
        const BitSums sums{std::uint64_t{px.v << 8} << 32 | px.u << 8, px.s};
        const std::uint64_t duv = std::uint64_t{px.sv << 8} << 32 | px.su << 8;
        if (n > kBitChunk) [[unlikely]]
            drawLongBitSpan<M>(p, n, sums, duv, px.ss, px.texture, px.base, px.table, px.rowLimit);
        else
            drawBitPiece<M>(p, n, sums, duv, px.ss, px.texture, px.base, px.table, px.rowLimit);
    }
}
#endif

template <typename M> void drawSpan(std::uint8_t* p, std::int32_t n, Pixels<M>& px)
{
    constexpr int G = M::group;
    std::int32_t i = 0;
    if constexpr (G > 1)
    {
        while (i < n && reinterpret_cast<std::uintptr_t>(p + i) % G != 0)
            drawOne(p + i++, px);
        for (; n - i >= G; i += G)
            drawGroup(p + i, px);
    }
    for (; i < n; ++i)
        drawOne(p + i, px);
}

// The frame of every member: row topY, one row down before each NEWLINE raster, nothing for
// an EMPTY one, cnt + 1 pixels from x otherwise.
template <typename SpanFn>
void forEachSpan(std::uint8_t* address, std::int32_t stride, const GFXRasterList* list, SpanFn span)
{
    std::uint8_t* row = address + std::ptrdiff_t{list->topY} * stride;
    for (const GFXRaster* r = list->first; r; r = r->next)
    {
        if (r->f & GFX_RASTER_NEWLINE)
            row += stride;
        if (r->f & GFX_RASTER_EMPTY)
            continue;
        span(row + r->x, r->cnt + 1, *r);
    }
}

// The portable frames of a member, from its block's values.
template <typename M>
[[gnu::always_inline]] inline void drawSpans(std::uint8_t* address, std::int32_t stride,
                                             const GFXRasterList* list, const RenderConstants& k)
{
    const Call c = callOf<M>(list, k);
    if constexpr (M::source == Source::texel && M::shade == Shade::none && M::rule == Rule::opaque)
    {
        const std::uint8_t* texture = c.texture;
        const std::uint32_t su = c.su << 8, sv = c.sv << 8;
        forEachSpan(address, stride, list,
                    [texture, su, sv](std::uint8_t* p, std::int32_t n, const GFXRaster& r)
                    {
                        const bool linear = M::steps == Steps::list;
                        drawOpaqueTexels(p, static_cast<std::uint32_t>(n),
                                         {texture, static_cast<std::uint32_t>(r.u) << 8,
                                          static_cast<std::uint32_t>(r.v) << 8,
                                          linear ? su : static_cast<std::uint32_t>(r.su) << 8,
                                          linear ? sv : static_cast<std::uint32_t>(r.sv) << 8});
                    });
        return;
    }
    forEachSpan(address, stride, list,
                [&c](std::uint8_t* p, std::int32_t n, const GFXRaster& r)
                {
                    Pixels<M> px(c, r);
#if defined(__SSE2__)
                    if constexpr (kOffsetMember<M>)
                        if (static_cast<std::uint32_t>(n) >= kOffsetSpanMinOf<M>)
                        {
                            if constexpr (M::rotatedTexels)
                                drawRotatedOffsetSpan(p, static_cast<std::uint32_t>(n), px);
                            else
                                drawOffsetSpan(p, static_cast<std::uint32_t>(n), px);
                            return;
                        }
#endif
                    if constexpr (M::masked)
                        drawMaskedSpan(p, n, px);
                    else
                        drawSpan(p, n, px);
                });
}

// The same out of line, for the members that draw with pext where it is fast: their entry
// then keeps no frame of its own for the loops it does not run.
template <typename M>
[[gnu::noinline]] void drawPortableSpans(std::uint8_t* address, std::int32_t stride,
                                         const GFXRasterList* list, const RenderConstants& k)
{
    drawSpans<M>(address, stride, list, k);
}

// Both frames read the routine's block itself, field by field: a copy of it made here would
// be read back wider than the entry stored it, which stalls. A member that patches nothing
// reads only the list, its block's fillers never.
template <typename M>
void renderMember(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    GFXSpanCode<RenderConstants>& code = sfRenderCode<M>;
    if constexpr (M::participant)
        (void)gfxSpanEntryInPlace<GFXSpanFPU::untouched>(code, [list](RenderConstants& block)
                                                         { block = constantsOfCall<M>(list); });
#if defined(__x86_64__)
    if constexpr (kBitMember<M>)
    {
        if (sfBitSpans)
            drawBitSpans<M>(address, stride, list, code.constants);
        else
            drawPortableSpans<M>(address, stride, list, code.constants);
        return;
    }
#endif
    drawSpans<M>(address, stride, list, code.constants);
}

// ---- renderSolid with haze ----

// The grouped middle takes one lookup per pair: haze changes level only at even distances
// from the first group, while the head and tail pixels follow z exactly.
void drawHazedSolid(std::uint8_t* p, std::int32_t n, std::uint32_t z, std::uint32_t sz,
                    const std::uint8_t* base, std::int32_t hazeShift, const MapBounds& bounds)
{
    const auto lookup = [&](std::uint32_t at)
    { return base[bounds.hazeOffset(static_cast<std::int32_t>(at), hazeShift)]; };
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t last = first + static_cast<std::uintptr_t>(n - 1);
    // The last group start that leaves the last pixel to the tail.
    const std::uintptr_t groupEnd = (last - 4) & ~std::uintptr_t{3};
    std::int32_t i = 0;
    if (last >= 4 && first <= groupEnd)
    {
        for (; (first + i) % 4 != 0; ++i, z += sz)
            p[i] = lookup(z);
        for (; first + i <= groupEnd; i += 4)
        {
            const std::uint8_t a = lookup(z);
            z += 2 * sz;
            const std::uint8_t b = lookup(z);
            z += 2 * sz;
            const std::uint8_t group[4] = {a, a, b, b};
            std::memcpy(p + i, group, 4);
        }
    }
    for (; i < n; ++i, z += sz)
        p[i] = lookup(z);
}

// ---- The members ----

using Shaded = Member<Source::colour, Shade::rotated, Rule::opaque, Steps::raster, 4, 0>;
using LinearShaded =
    Member<Source::colour, Shade::rotated, Rule::opaque, Steps::list, 1, PARTICIPANT>;
using Translucent = Member<Source::colour, Shade::none, Rule::translucent, Steps::raster, 4, 0>;
using Texture = Member<Source::texel, Shade::none, Rule::opaque, Steps::raster, 2, 0>;
using LinearTexture =
    Member<Source::texel, Shade::none, Rule::opaque, Steps::list, 2, PARTICIPANT | PATCH_UV>;
using TextureShade = Member<Source::texel, Shade::rotated, Rule::opaque, Steps::raster, 1, 0>;
using LinearTextureShade = Member<Source::texel, Shade::split, Rule::opaque, Steps::list, 2,
                                  PARTICIPANT | PATCH_TEXTURE | PATCH_UV | PATCH_SHADE>;
using TextureTransparent =
    Member<Source::texel, Shade::none, Rule::transparent, Steps::raster, 1, 0>;
using LinearTextureTransparent =
    Member<Source::texel, Shade::none, Rule::transparent, Steps::list, 1, PARTICIPANT | PATCH_UV>;
using TextureConstShade = Member<Source::texel, Shade::constant, Rule::opaque, Steps::raster, 4,
                                 PARTICIPANT | PATCH_TEXTURE>;
using LinearTextureConstShade = Member<Source::texel, Shade::constant, Rule::opaque, Steps::list, 2,
                                       PARTICIPANT | PATCH_TEXTURE | PATCH_UV>;
using TextureTransparentConstShade =
    Member<Source::texel, Shade::constant, Rule::transparent, Steps::raster, 1, 0>;
using LinearTextureTransparentConstShade =
    Member<Source::texel, Shade::constant, Rule::transparent, Steps::list, 1,
           PARTICIPANT | PATCH_TEXTURE | PATCH_UV>;
using TextureTranslucent = Member<Source::texel, Shade::none, Rule::translucent, Steps::raster, 1,
                                  PARTICIPANT | PATCH_TABLE>;
using LinearTextureTranslucent = Member<Source::texel, Shade::none, Rule::translucent, Steps::list,
                                        1, PARTICIPANT | PATCH_TABLE | PATCH_UV>;

} // namespace

// Each member starts on a 64-byte boundary, so that its loops keep their place in the cache
// lines and the branch predictor's view of them whatever its neighbours' sizes: a member
// whose code was unchanged ran a fifth slower or a third faster when an earlier one grew.
[[gnu::aligned(64)]] void renderSolid(std::uint8_t* address, std::int32_t stride,
                                      GFXRasterList* list)
{
    const std::int32_t hazeShift = list->hazeShift;
    const std::uint8_t color = static_cast<std::uint8_t>(list->color);
    if (hazeShift == 0)
    {
        // The next raster is read before the fill, not after it: the fill may write anywhere
        // for all the compiler knows, and the walk to the next span would wait for it.
        std::uint8_t* row = address + std::ptrdiff_t{list->topY} * stride;
        for (const GFXRaster* r = list->first; r;)
        {
            const GFXRaster* const next = r->next;
            if (r->f & GFX_RASTER_NEWLINE)
                row += stride;
            if (!(r->f & GFX_RASTER_EMPTY))
                std::memset(row + r->x, color, static_cast<std::size_t>(r->cnt) + 1);
            r = next;
        }
        return;
    }
    const std::uint8_t* base = list->shadeMap + color;
    const MapBounds bounds(list);
    forEachSpan(address, stride, list,
                [base, hazeShift, &bounds](std::uint8_t* p, std::int32_t n, const GFXRaster& r)
                {
                    drawHazedSolid(p, n, static_cast<std::uint32_t>(r.z),
                                   static_cast<std::uint32_t>(r.sz), base, hazeShift, bounds);
                });
}

[[gnu::aligned(64)]] void renderTranslucent(std::uint8_t* address, std::int32_t stride,
                                            GFXRasterList* list)
{
    renderMember<Translucent>(address, stride, list);
}

[[gnu::aligned(64)]] void renderShade(std::uint8_t* address, std::int32_t stride,
                                      GFXRasterList* list)
{
    renderMember<Shaded>(address, stride, list);
}

[[gnu::aligned(64)]] void renderLinearShade(std::uint8_t* address, std::int32_t stride,
                                            GFXRasterList* list)
{
    renderMember<LinearShaded>(address, stride, list);
}

[[gnu::aligned(64)]] void renderTexture(std::uint8_t* address, std::int32_t stride,
                                        GFXRasterList* list)
{
    renderMember<Texture>(address, stride, list);
}

[[gnu::aligned(64)]] void renderLinearTexture(std::uint8_t* address, std::int32_t stride,
                                              GFXRasterList* list)
{
    renderMember<LinearTexture>(address, stride, list);
}

[[gnu::aligned(64)]] void renderTextureShade(std::uint8_t* address, std::int32_t stride,
                                             GFXRasterList* list)
{
    renderMember<TextureShade>(address, stride, list);
}

[[gnu::aligned(64)]] void renderLinearTextureShade(std::uint8_t* address, std::int32_t stride,
                                                   GFXRasterList* list)
{
    renderMember<LinearTextureShade>(address, stride, list);
}

[[gnu::aligned(64)]] void renderTextureTransparent(std::uint8_t* address, std::int32_t stride,
                                                   GFXRasterList* list)
{
    renderMember<TextureTransparent>(address, stride, list);
}

[[gnu::aligned(64)]] void renderLinearTextureTransparent(std::uint8_t* address, std::int32_t stride,
                                                         GFXRasterList* list)
{
    renderMember<LinearTextureTransparent>(address, stride, list);
}

[[gnu::aligned(64)]] void renderTextureConstShade(std::uint8_t* address, std::int32_t stride,
                                                  GFXRasterList* list)
{
    renderMember<TextureConstShade>(address, stride, list);
}

[[gnu::aligned(64)]] void renderLinearTextureConstShade(std::uint8_t* address, std::int32_t stride,
                                                        GFXRasterList* list)
{
    renderMember<LinearTextureConstShade>(address, stride, list);
}

[[gnu::aligned(64)]] void
renderTextureTransparentConstShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    renderMember<TextureTransparentConstShade>(address, stride, list);
}

[[gnu::aligned(64)]] void renderLinearTextureTransparentConstShade(std::uint8_t* address,
                                                                   std::int32_t stride,
                                                                   GFXRasterList* list)
{
    renderMember<LinearTextureTransparentConstShade>(address, stride, list);
}

[[gnu::aligned(64)]] void renderTextureTranslucent(std::uint8_t* address, std::int32_t stride,
                                                   GFXRasterList* list)
{
    renderMember<TextureTranslucent>(address, stride, list);
}

[[gnu::aligned(64)]] void renderLinearTextureTranslucent(std::uint8_t* address, std::int32_t stride,
                                                         GFXRasterList* list)
{
    renderMember<LinearTextureTranslucent>(address, stride, list);
}

bool affineBitSpans()
{
    return sfBitSpans;
}

void setAffineDrawing(GFXAffineDrawing drawing)
{
    sfBitSpans = sfFastBitExtract && drawing == GFXAffineDrawing::chosen;
}

constinit const GFXRendererSet gfxAffineRenderers = []
{
    GFXRendererSet set{};
    set.renderSolid = renderSolid;
    set.renderShade = renderShade;
    set.renderTexture = renderTexture;
    set.renderTextureShade = renderTextureShade;
    set.renderTextureTransparent = renderTextureTransparent;
    set.renderTextureConstShade = renderTextureConstShade;
    set.renderTextureTransparentConstShade = renderTextureTransparentConstShade;
    set.renderTranslucent = renderTranslucent;
    set.renderTextureTranslucent = renderTextureTranslucent;
    set.renderLinearShade = renderLinearShade;
    set.renderLinearTexture = renderLinearTexture;
    set.renderLinearTextureShade = renderLinearTextureShade;
    set.renderLinearTextureTransparent = renderLinearTextureTransparent;
    set.renderLinearTextureConstShade = renderLinearTextureConstShade;
    set.renderLinearTextureTransparentConstShade = renderLinearTextureTransparentConstShade;
    set.renderLinearTextureTranslucent = renderLinearTextureTranslucent;
    return set;
}();
