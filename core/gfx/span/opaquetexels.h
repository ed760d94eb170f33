// Opaque texels, plain or through one shade row: the spans of the plain textured affine and
// perspective members and of the constant-shade perspective ones. u and v are kept shifted
// left by 8, so that a coordinate's 8-bit integer part is the top byte of its accumulator (the
// bits above it drop out of the 32-bit sums as they drop out of the 8-bit part), and the
// texels of a group are put together in a register and go out in one store: four at a time in
// pairs of groups, then what is left by the bits of its count, four, two and one, so that a
// short span runs no loop at all. Every pixel is written once, so the order of the stores does
// not show, and no store reaches past the span.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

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

[[gnu::always_inline]] inline void drawOpaqueTexels(std::uint8_t* p, std::uint32_t n,
                                                    OpaqueTexels t)
{
    drawTexels(p, n, t);
}

} // namespace gfxtexels
