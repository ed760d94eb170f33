// Opaque texels, plain or through one shade row: the spans of the plain textured affine and
// perspective members and of the constant-shade perspective ones. u and v are kept shifted
// left by 8, so that a coordinate's 8-bit integer part is the top byte of its accumulator (the
// bits above it drop out of the 32-bit sums as they drop out of the 8-bit part), and the
// texels of a group are put together in a register and go out in one store: four at a time in
// pairs of groups, then what is left by the bits of its count, four, two and one, so that a
// short span runs no loop at all. Every pixel is written once, so the order of the stores does
// not show, and no store reaches past the span. A long plain span takes its texel offsets
// from vector registers instead, eight at a time, where SSE2 is at hand.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfxtexels
{

// Shaded: each texel t goes out as row[t].
template <bool Shaded> struct Texels
{
    const std::uint8_t* texture;
    std::uint32_t u, v, su, sv; // shifted left by 8
    const std::uint8_t* row = nullptr;

    std::uint32_t next()
    {
        std::uint32_t t = texture[((v >> 16) & 0xFF00) | (u >> 24)];
        if constexpr (Shaded)
            t = row[t];
        u += su;
        v += sv;
        // One chain of sums per coordinate: worked out as k steps from a span's start, the
        // sums would cost each span the set-up and registers of as many chains.
        asm("" : "+r"(u), "+r"(v));
        return t;
    }
    // The next k texels, the first in the low byte.
    template <typename Word, int k> Word group()
    {
        Word word = 0;
        for (int i = 0; i < k; ++i)
            word |= static_cast<Word>(next()) << (8 * i);
        return word;
    }
};

using OpaqueTexels = Texels<false>;

static_assert(std::endian::native == std::endian::little, "the first texel is the low byte");

template <typename Word, int k, bool Shaded>
[[gnu::always_inline]] inline void storeGroup(std::uint8_t* p, Texels<Shaded>& t)
{
    const Word word = t.template group<Word, k>();
    std::memcpy(p, &word, sizeof word);
}

template <bool Shaded>
[[gnu::always_inline]] inline void drawTexels(std::uint8_t* p, std::uint32_t n, Texels<Shaded> t)
{
    for (; n >= 8; n -= 8, p += 8)
    {
        storeGroup<std::uint32_t, 4>(p, t);
        storeGroup<std::uint32_t, 4>(p + 4, t);
    }
    if (n & 4)
    {
        storeGroup<std::uint32_t, 4>(p, t);
        p += 4;
    }
    if (n & 2)
    {
        storeGroup<std::uint16_t, 2>(p, t);
        p += 2;
    }
    if (n & 1)
        *p = static_cast<std::uint8_t>(t.next());
}

#if defined(__SSE2__)

// The texel offsets ((v >> 16) & 0xFF00) | (u >> 24) of four pixels as signed 16-bit values in
// their lanes: v shifted arithmetically keeps its top byte's sign above the offset, so that a
// pack of two such groups does not saturate.
inline __m128i texelOffsets(__m128i u, __m128i v)
{
    const __m128i high = _mm_and_si128(_mm_srai_epi32(v, 16), _mm_set1_epi32(~0xFF));
    return _mm_or_si128(high, _mm_srli_epi32(u, 24));
}

// Pixel i of a span at u + i su and v + i sv, eight pixels a turn: the sums of Texels::next in
// the same 32-bit wrap-around, so that the texels are the same.
class TexelOffsets
{
public:
    explicit TexelOffsets(const OpaqueTexels& t)
        : su8(_mm_set1_epi32(static_cast<int>(t.su << 3))),
          sv8(_mm_set1_epi32(static_cast<int>(t.sv << 3)))
    {
        const __m128i su = _mm_set1_epi32(static_cast<int>(t.su));
        const __m128i sv = _mm_set1_epi32(static_cast<int>(t.sv));
        u0 = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(t.u)), ramp(su));
        v0 = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(t.v)), ramp(sv));
        u1 = _mm_add_epi32(u0, _mm_slli_epi32(su, 2));
        v1 = _mm_add_epi32(v0, _mm_slli_epi32(sv, 2));
    }
    // From u, v, su and sv in the four lanes of uv, as a perspective run holds them: the
    // broadcasts and ramps from shuffles of the one vector, the same sums.
    explicit TexelOffsets(__m128i uv)
        : TexelOffsets(uv, _mm_slli_epi32(uv, 2), _mm_shuffle_epi32(uv, 0xEE))
    {
    }
    // The offsets of the next eight pixels into offsets[0..7].
    [[gnu::always_inline]] void next8(std::uint16_t* offsets)
    {
        _mm_store_si128(reinterpret_cast<__m128i*>(offsets),
                        _mm_packs_epi32(texelOffsets(u0, v0), texelOffsets(u1, v1)));
        u0 = _mm_add_epi32(u0, su8);
        u1 = _mm_add_epi32(u1, su8);
        v0 = _mm_add_epi32(v0, sv8);
        v1 = _mm_add_epi32(v1, sv8);
    }

private:
    // uv4 holds uv times 4, steps steps (su, sv, su, sv).
    TexelOffsets(__m128i uv, __m128i uv4, __m128i steps)
        : su8(_mm_add_epi32(_mm_shuffle_epi32(uv4, 0xAA), _mm_shuffle_epi32(uv4, 0xAA))),
          sv8(_mm_add_epi32(_mm_shuffle_epi32(uv4, 0xFF), _mm_shuffle_epi32(uv4, 0xFF)))
    {
        // Pixels 0 and 1, then 2 and 3, as (u, v) pairs: (u, v, u + su, v + sv) and that plus
        // two steps; their even lanes are u's and their odd ones v's.
        const __m128i pairs01 =
            _mm_add_epi32(_mm_shuffle_epi32(uv, 0x44), _mm_slli_si128(steps, 8));
        const __m128i pairs23 = _mm_add_epi32(pairs01, _mm_add_epi32(steps, steps));
        u0 = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(pairs01), _mm_castsi128_ps(pairs23),
                                             _MM_SHUFFLE(2, 0, 2, 0)));
        v0 = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(pairs01), _mm_castsi128_ps(pairs23),
                                             _MM_SHUFFLE(3, 1, 3, 1)));
        u1 = _mm_add_epi32(u0, _mm_shuffle_epi32(uv4, 0xAA));
        v1 = _mm_add_epi32(v0, _mm_shuffle_epi32(uv4, 0xFF));
    }
    // 0, 1, 2 and 3 steps.
    static __m128i ramp(__m128i d)
    {
        return _mm_add_epi32(_mm_add_epi32(_mm_slli_si128(d, 4), _mm_slli_si128(d, 8)),
                             _mm_slli_si128(d, 12));
    }
    const __m128i su8, sv8;
    __m128i u0, v0, u1, v1;
};

// The texels at offsets[0..n) stored four to a group, then two and one by the bits of n.
[[gnu::always_inline]] inline void storeOffsetTexels(std::uint8_t* p, std::uint32_t n,
                                                     const std::uint8_t* texture,
                                                     const std::uint16_t* offsets)
{
    const auto texel = [&](std::uint32_t i) -> std::uint32_t { return texture[offsets[i]]; };
    std::uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const std::uint32_t word =
            texel(i) | texel(i + 1) << 8 | texel(i + 2) << 16 | texel(i + 3) << 24;
        std::memcpy(p + i, &word, sizeof word);
    }
    if (n & 2)
    {
        const auto pair = static_cast<std::uint16_t>(texel(i) | texel(i + 1) << 8);
        std::memcpy(p + i, &pair, sizeof pair);
        i += 2;
    }
    if (n & 1)
        p[i] = static_cast<std::uint8_t>(texel(i));
}

// A span of any length in chunks of kOffsetChunk pixels, their offsets in an array on the
// stack; the vector sums go on from chunk to chunk, so u and v carry over exactly. (The
// perspective members' runs, at most one chunk, take TexelOffsets and storeOffsetTexels
// themselves.)
inline constexpr std::uint32_t kOffsetChunk = 32;

[[gnu::always_inline]] inline void drawOffsetTexels(std::uint8_t* p, std::uint32_t n,
                                                    const OpaqueTexels& t)
{
    static_assert(kOffsetChunk % 8 == 0);
    alignas(16) std::uint16_t offsets[kOffsetChunk];
    TexelOffsets sums(t);
    for (; n >= kOffsetChunk; n -= kOffsetChunk, p += kOffsetChunk)
    {
        for (std::uint32_t i = 0; i < kOffsetChunk; i += 8)
            sums.next8(offsets + i);
        storeOffsetTexels(p, kOffsetChunk, t.texture, offsets);
    }
    if (n == 0)
        return;
    // Offsets up to the next multiple of 8 past n: the last few are worked out, never read.
    for (std::uint32_t i = 0; i < n; i += 8)
        sums.next8(offsets + i);
    storeOffsetTexels(p, n, t.texture, offsets);
}

#endif

// Affine spans shorter than this take the texel loop of Texels: from 8 to 15 pixels the vector
// set-up costs them more than it saves.
inline constexpr std::uint32_t kOffsetSpanMin = 16;

[[gnu::always_inline]] inline void drawOpaqueTexels(std::uint8_t* p, std::uint32_t n,
                                                    OpaqueTexels t)
{
#if defined(__SSE2__)
    if (n >= kOffsetSpanMin)
    {
        drawOffsetTexels(p, n, t);
        return;
    }
#endif
    drawTexels(p, n, t);
}

} // namespace gfxtexels
