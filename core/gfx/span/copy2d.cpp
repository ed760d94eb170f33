// The 2D copiers and fills, one template per traversal over the pixel rule. Opaque rows that
// run forward are memcpy and fills memset: the same bytes as word groups, at the C library's
// speed. The stretched traversals keep a pointer and a 32-bit fraction whose carry picks one
// of two advances.
#include "copy2d.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "firstcall.h"

namespace
{

using u32 = std::uint32_t;

struct Opaque
{
    static constexpr bool forwardCopiesAreMemcpy = true;
    static constexpr bool forwardCopiesSelect = false;
    void operator()(std::uint8_t* d, std::uint8_t s) const { *d = s; }
};

struct Transparent
{
    static constexpr bool forwardCopiesAreMemcpy = false;
    static constexpr bool forwardCopiesSelect = true;
    void operator()(std::uint8_t* d, std::uint8_t s) const
    {
        if (s != 0)
            *d = s;
    }
};

struct Translucent
{
    static constexpr bool forwardCopiesAreMemcpy = false;
    static constexpr bool forwardCopiesSelect = false;
    const std::uint8_t* table; // source * 256 + destination
    void operator()(std::uint8_t* d, std::uint8_t s) const { *d = table[s * 256u + *d]; }
};

// The translucent copiers' per-call constant: the level's table, handed in at every call.
struct TableConstants
{
    const std::uint8_t* table = nullptr;
};

GFXSpanCode<TableConstants> rectTranslucentCode;
GFXSpanCode<TableConstants> scaledTranslucentCode;
GFXSpanCode<TableConstants> rasterTranslucentCode;
GFXSpanCode<TableConstants> rasterScaledTranslucentCode;

Translucent translucentEntry(GFXSpanCode<TableConstants>& code, const std::uint8_t* table)
{
    const auto k =
        gfxSpanEntry<GFXSpanFPU::untouched>(code, [table] { return TableConstants{table}; });
    return Translucent{k.table};
}

// 0xFF in every byte of the word whose byte in v is not 0, else 0x00. Exact per byte: the low
// seven bits plus 0x7F reach bit 7 without carrying into the next byte.
std::uint64_t nonZeroBytes(std::uint64_t v)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t high = (((v & low7) + low7) | v) & ~low7;
    return (high >> 7) * 0xFF;
}

// Eight pixels: the destination keeps the bytes whose source is 0.
inline void copyTransparentWord(std::uint8_t* d, const std::uint8_t* s)
{
    std::uint64_t src;
    std::memcpy(&src, s, sizeof src);
    const std::uint64_t take = nonZeroBytes(src);
    if (take == 0) // all transparent: the destination is not touched
        return;
    if (take != ~std::uint64_t{0})
    {
        std::uint64_t dst;
        std::memcpy(&dst, d, sizeof dst);
        src = (dst & ~take) | (src & take);
    }
    std::memcpy(d, &src, sizeof src);
}

// Eight pixels, every one rewritten: the destination byte where the source is 0, else the
// source byte. No branch on the pixels, which a sprite's rows mix unpredictably.
inline void blendTransparentWord(std::uint8_t* d, const std::uint8_t* s)
{
    using Word = std::uint8_t __attribute__((vector_size(8)));
    Word src;
    Word dst;
    std::memcpy(&src, s, sizeof src);
    std::memcpy(&dst, d, sizeof dst);
    const Word keep = reinterpret_cast<Word>(src == 0); // 0xFF where the source is 0
    dst = src | (dst & keep);                           // the source is 0 where dst is kept
    std::memcpy(d, &dst, sizeof dst);
}

// A forward transparent run in groups of 16 pixels: each destination group is read once and
// keeps the bytes whose source is 0; of the 0-15 left, a word of 8, then the last 1-7 pixels
// as one more word when the run is that long, else one by one.
inline void copyTransparentForward(std::uint8_t* d, const std::uint8_t* s, std::int32_t count)
{
    using Group = std::uint8_t __attribute__((vector_size(16)));
    std::int32_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        Group src;
        Group dst;
        std::memcpy(&src, s + i, sizeof src);
        std::memcpy(&dst, d + i, sizeof dst);
        const Group keep = reinterpret_cast<Group>(src == 0); // 0xFF where the source is 0
        dst = (dst & keep) | (src & ~keep);
        std::memcpy(d + i, &dst, sizeof dst);
    }
    if (i + 8 <= count)
    {
        copyTransparentWord(d + i, s + i);
        i += 8;
    }
    // The last 1-7 of a run of 8 or more as the word that ends it: the bytes it shares with
    // the word before come out the same again.
    if (i < count && count >= 8)
    {
        copyTransparentWord(d + count - 8, s + count - 8);
        return;
    }
    for (; i < count; ++i)
        if (s[i] != 0)
            d[i] = s[i];
}

// Rows of 1-16 pixels, the usual sprite and tile widths, as two moves of a fixed size N (the
// largest power of two not above the width): one at the row's start and one ending at its
// end, overlapping when the width is not N. memcpy and memset with a size known only at run
// time cost a call and a dispatch on the size per row, more than an 8-pixel row itself.
constexpr std::int32_t kSmallRow = 16;

template <std::size_t N>
inline void copySmallRow(std::uint8_t* d, const std::uint8_t* s, std::size_t count)
{
    std::uint8_t head[N];
    std::uint8_t tail[N];
    std::memcpy(head, s, N);
    std::memcpy(tail, s + count - N, N);
    std::memcpy(d, head, N);
    std::memcpy(d + count - N, tail, N);
}

template <std::size_t N>
void copySmallRows(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols, std::int32_t rows,
                   std::int32_t srcSkip, std::int32_t dstSkip)
{
    if (std::size_t(cols) == N)
    {
        // Rows of exactly N (the common power-of-two widths): one move each, not two.
        for (std::int32_t y = 0; y < rows; ++y)
        {
            std::uint8_t piece[N];
            std::memcpy(piece, src, N);
            std::memcpy(dst, piece, N);
            src += std::ptrdiff_t(N) + srcSkip;
            dst += std::ptrdiff_t(N) + dstSkip;
        }
        return;
    }
    for (std::int32_t y = 0; y < rows; ++y)
    {
        copySmallRow<N>(dst, src, std::size_t(cols));
        src += std::ptrdiff_t(cols) + srcSkip;
        dst += std::ptrdiff_t(cols) + dstSkip;
    }
}

// Rows of 1 to kSmallRow pixels.
void copySmallRect(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols, std::int32_t rows,
                   std::int32_t srcSkip, std::int32_t dstSkip)
{
    if (cols >= 8)
        copySmallRows<8>(dst, src, cols, rows, srcSkip, dstSkip);
    else if (cols >= 4)
        copySmallRows<4>(dst, src, cols, rows, srcSkip, dstSkip);
    else if (cols >= 2)
        copySmallRows<2>(dst, src, cols, rows, srcSkip, dstSkip);
    else
        copySmallRows<1>(dst, src, cols, rows, srcSkip, dstSkip);
}

// Wider rows, one memcpy each. Out of line, so the registers its calls keep are not saved on
// the way to the small rows. The build starts this file's loops on a 64-byte line of code: a
// loop of a call that straddles two lines is fetched in two pieces per row, a fifth slower on
// 64-pixel rows, and where it fell moved with every change to code linked before it.
[[gnu::noinline]] void copyWideRows(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols,
                                    std::int32_t rows, std::int32_t srcSkip, std::int32_t dstSkip)
{
    for (std::int32_t y = 0; y < rows; ++y)
    {
        std::memcpy(dst, src, std::size_t(cols));
        src += std::ptrdiff_t(cols) + srcSkip;
        dst += std::ptrdiff_t(cols) + dstSkip;
    }
}

// Wider rows, one memset each; out of line and its loop on a line of its own, as the copy's.
[[gnu::noinline]] void fillWideRows(std::uint8_t* dst, std::int32_t dstSkip, std::int32_t rows,
                                    std::int32_t cols, std::uint8_t colour)
{
    for (std::int32_t y = 0; y < rows; ++y, dst += std::ptrdiff_t(cols) + dstSkip)
        std::memset(dst, colour, std::size_t(cols));
}

template <std::size_t N>
void fillSmallRows(std::uint8_t* dst, std::int32_t dstSkip, std::int32_t rows, std::int32_t cols,
                   std::uint8_t colour)
{
    const std::size_t count = std::size_t(cols);
    for (std::int32_t y = 0; y < rows; ++y, dst += std::ptrdiff_t(cols) + dstSkip)
    {
        std::memset(dst, colour, N);
        std::memset(dst + count - N, colour, N);
    }
}

// Forward transparent rows of any width, a run each. Out of line, so the registers its loops
// hold are not saved on the way to the small rows.
[[gnu::noinline]] void copyTransparentRows(std::uint8_t* dst, const std::uint8_t* src,
                                           std::int32_t cols, std::int32_t rows,
                                           std::int32_t srcSkip, std::int32_t dstSkip)
{
    for (std::int32_t y = 0; y < rows; ++y)
    {
        copyTransparentForward(dst, src, cols);
        src += std::ptrdiff_t(cols) + srcSkip;
        dst += std::ptrdiff_t(cols) + dstSkip;
    }
}

// One run of count pixels to d, the source stepping by sourceStep.
template <typename Rule>
void copyRun(const Rule& rule, std::uint8_t* d, const std::uint8_t* s, std::int32_t count,
             std::int32_t sourceStep)
{
    if constexpr (Rule::forwardCopiesAreMemcpy)
        if (sourceStep == 1)
        {
            std::memcpy(d, s, std::size_t(count));
            return;
        }
    if constexpr (Rule::forwardCopiesSelect)
        if (sourceStep == 1)
        {
            copyTransparentForward(d, s, count);
            return;
        }
    for (std::int32_t i = 0; i < count; ++i, s += sourceStep)
        rule(d + i, *s);
}

template <typename Rule>
void copyRect(const Rule& rule, std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols,
              std::int32_t rows, std::int32_t srcSkip, std::int32_t dstSkip, std::int32_t flip)
{
    const std::int32_t step = (flip & GFX_COPY_FLIP_X) ? -1 : 1;
    if constexpr (Rule::forwardCopiesAreMemcpy)
        if (step == 1)
        {
            if (cols <= kSmallRow)
                copySmallRect(dst, src, cols, rows, srcSkip, dstSkip);
            else
                copyWideRows(dst, src, cols, rows, srcSkip, dstSkip);
            return;
        }
    if constexpr (Rule::forwardCopiesSelect)
        if (step == 1)
        {
            if (cols >= 8 && cols <= kSmallRow)
            {
                // Small rows as one word, or two that may overlap (the second rewrites the
                // bytes they share with the same values), with no loop per row.
                const std::ptrdiff_t last = cols - 8;
                if (last == 0)
                    for (std::int32_t y = 0; y < rows; ++y)
                    {
                        blendTransparentWord(dst, src);
                        src += 8 + std::ptrdiff_t(srcSkip);
                        dst += 8 + std::ptrdiff_t(dstSkip);
                    }
                else
                    for (std::int32_t y = 0; y < rows; ++y)
                    {
                        blendTransparentWord(dst, src);
                        blendTransparentWord(dst + last, src + last);
                        src += std::ptrdiff_t(cols) + srcSkip;
                        dst += std::ptrdiff_t(cols) + dstSkip;
                    }
                return;
            }
            copyTransparentRows(dst, src, cols, rows, srcSkip, dstSkip);
            return;
        }
    for (std::int32_t y = 0; y < rows; ++y)
    {
        copyRun(rule, dst, src, cols, step);
        src += std::ptrdiff_t(step) * cols + srcSkip;
        dst += std::ptrdiff_t(cols) + dstSkip;
    }
}

// The digital differential analyser of one axis: q whole pixels and the 32-bit fraction f
// of a pixel per destination pixel.
struct Stepper
{
    std::int32_t q;
    u32 f;
};

Stepper stepper(std::int32_t size, std::int32_t dest)
{
    const u32 rem = u32(size % dest);
    return {size / dest, u32((std::uint64_t(rem) << 32) / u32(dest))};
}

// Source pixels between where the clip put the first drawn pixel (skip * size / dest) and
// where the unclipped walk reaches it; the walk's fraction is rounded down, so the clip can be
// one ahead, and starting there would read one pixel past the bitmap at the far end.
std::int64_t walkCorrection(Stepper s, std::int32_t size, std::int32_t dest, std::int32_t skip)
{
    const std::int64_t walked = std::int64_t(skip) * s.q + ((std::uint64_t(u32(skip)) * s.f) >> 32);
    return walked - std::int64_t(skip) * size / dest;
}

template <typename Rule>
void copyScaled(const Rule& rule, const std::uint8_t* src, std::int32_t srcStep, std::int32_t W,
                std::int32_t H, std::uint8_t* dst, std::int32_t dstSkip, std::int32_t cols,
                std::int32_t rows, std::int32_t Dx, std::int32_t Dy, std::int32_t skipCols,
                std::int32_t skipRows, std::int32_t mirror)
{
    const Stepper sx = stepper(W, Dx), sy = stepper(H, Dy);
    const std::ptrdiff_t rowAdvance[2] = {std::ptrdiff_t(sy.q) * srcStep,
                                          std::ptrdiff_t(sy.q + 1) * srcStep};
    const std::ptrdiff_t colAdvance[2] = {sx.q, sx.q + 1};
    src += walkCorrection(sx, W, Dx, skipCols) +
           walkCorrection(sy, H, Dy, skipRows) * std::ptrdiff_t(srcStep);
    const u32 colStart = sx.f * u32(skipCols);
    u32 rowFrac = sy.f * u32(skipRows);
    const std::ptrdiff_t dstStep = (mirror & GFX_COPY_FLIP_X) ? -1 : 1;
    for (std::int32_t y = 0; y < rows; ++y)
    {
        const std::uint8_t* s = src;
        u32 frac = colStart;
        for (std::int32_t x = 0; x < cols; ++x, dst += dstStep)
        {
            rule(dst, *s);
            const u32 next = frac + sx.f;
            s += colAdvance[next < frac];
            frac = next;
        }
        const u32 next = rowFrac + sy.f;
        src += rowAdvance[next < rowFrac];
        rowFrac = next;
        dst += dstSkip;
    }
}

template <typename Rule>
void copyRaster(const Rule& rule, const GFXRasterList* list, std::uint8_t* rowTop,
                std::int32_t stride, const std::uint8_t* srcRow, std::int32_t rowStep)
{
    const std::int32_t su = list->suInt() < 0 ? -1 : 1;
    for (const GFXRaster* r = list->first; r; r = r->next)
    {
        if (r->f & GFX_RASTER_NEWLINE)
        {
            rowTop += stride;
            srcRow += rowStep;
        }
        if (!(r->f & GFX_RASTER_EMPTY))
            copyRun(rule, rowTop + r->x, srcRow + r->u, r->cnt + 1, su);
    }
}

template <typename Rule>
void copyRasterScaled(const Rule& rule, const GFXRasterList* list, std::uint8_t* rowTop,
                      std::int32_t stride, const std::uint8_t* srcRow, std::int32_t rowStep,
                      std::int32_t W, std::int32_t Dx, std::int32_t H, std::int32_t Dy,
                      std::int32_t dir)
{
    const Stepper sx = stepper(W, Dx), sy = stepper(H, Dy);
    const std::ptrdiff_t rowAdvance[2] = {std::ptrdiff_t(sy.q) * rowStep,
                                          std::ptrdiff_t(sy.q + 1) * rowStep};
    const std::ptrdiff_t colAdvance[2] = {sx.q, sx.q + 1};
    u32 rowFrac = list->first ? u32(list->first->v) << 16 : 0;
    for (const GFXRaster* r = list->first; r; r = r->next)
    {
        if (r->f & GFX_RASTER_NEWLINE)
        {
            rowTop += stride;
            const u32 next = rowFrac + sy.f;
            srcRow += rowAdvance[next < rowFrac];
            rowFrac = next;
        }
        if (r->f & GFX_RASTER_EMPTY)
            continue;
        const std::uint8_t* s = srcRow + (r->u >> 16);
        u32 frac = u32(r->u) << 16;
        std::uint8_t* d = rowTop + r->x;
        if (dir >= 0)
        {
            const u32 fx = sx.f + 1;
            for (std::int32_t i = 0; i <= r->cnt; ++i)
            {
                rule(d + i, *s);
                const u32 next = frac + fx;
                s += colAdvance[next < frac];
                frac = next;
            }
        }
        else
        {
            // Leftward the fraction counts down, a borrow taking the extra pixel: the exact
            // mirror of the rightward walk, which never steps before the position u gives.
            for (std::int32_t i = 0; i <= r->cnt; ++i)
            {
                rule(d + i, *s);
                const u32 next = frac - sx.f;
                s -= colAdvance[next > frac];
                frac = next;
            }
        }
    }
}

} // namespace

void copyBitmapRect(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols,
                    std::int32_t rows, std::int32_t srcSkip, std::int32_t dstSkip,
                    std::int32_t flip)
{
    copyRect(Opaque{}, dst, src, cols, rows, srcSkip, dstSkip, flip);
}

void copyBitmapRectTransparent(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols,
                               std::int32_t rows, std::int32_t srcSkip, std::int32_t dstSkip,
                               std::int32_t flip)
{
    copyRect(Transparent{}, dst, src, cols, rows, srcSkip, dstSkip, flip);
}

void copyBitmapRectForward(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols,
                           std::int32_t rows, std::int32_t srcSkip, std::int32_t dstSkip)
{
    copyRect(Opaque{}, dst, src, cols, rows, srcSkip, dstSkip, 0);
}

void copyBitmapRectForwardTransparent(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols,
                                      std::int32_t rows, std::int32_t srcSkip, std::int32_t dstSkip)
{
    copyRect(Transparent{}, dst, src, cols, rows, srcSkip, dstSkip, 0);
}

void copyBitmapRectTranslucent(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols,
                               std::int32_t rows, std::int32_t srcSkip, std::int32_t dstSkip,
                               std::int32_t flip, const std::uint8_t* table)
{
    const Translucent rule = translucentEntry(rectTranslucentCode, table);
    copyRect(rule, dst, src, cols, rows, srcSkip, dstSkip, flip);
}

void copyBitmapScaled(const std::uint8_t* src, std::int32_t srcStep, std::int32_t W, std::int32_t H,
                      std::uint8_t* dst, std::int32_t dstSkip, std::int32_t cols, std::int32_t rows,
                      std::int32_t Dx, std::int32_t Dy, std::int32_t skipCols,
                      std::int32_t skipRows, std::int32_t mirror)
{
    copyScaled(Opaque{}, src, srcStep, W, H, dst, dstSkip, cols, rows, Dx, Dy, skipCols, skipRows,
               mirror);
}

void copyBitmapScaledTransparent(const std::uint8_t* src, std::int32_t srcStep, std::int32_t W,
                                 std::int32_t H, std::uint8_t* dst, std::int32_t dstSkip,
                                 std::int32_t cols, std::int32_t rows, std::int32_t Dx,
                                 std::int32_t Dy, std::int32_t skipCols, std::int32_t skipRows,
                                 std::int32_t mirror)
{
    copyScaled(Transparent{}, src, srcStep, W, H, dst, dstSkip, cols, rows, Dx, Dy, skipCols,
               skipRows, mirror);
}

void copyBitmapScaledTranslucent(const std::uint8_t* src, std::int32_t srcStep, std::int32_t W,
                                 std::int32_t H, std::uint8_t* dst, std::int32_t dstSkip,
                                 std::int32_t cols, std::int32_t rows, std::int32_t Dx,
                                 std::int32_t Dy, std::int32_t skipCols, std::int32_t skipRows,
                                 std::int32_t mirror, const std::uint8_t* table)
{
    const Translucent rule = translucentEntry(scaledTranslucentCode, table);
    copyScaled(rule, src, srcStep, W, H, dst, dstSkip, cols, rows, Dx, Dy, skipCols, skipRows,
               mirror);
}

void copyRasterBitmap(const GFXRasterList* list, std::uint8_t* rowTop, std::int32_t stride,
                      const std::uint8_t* bits, std::int32_t rowStep)
{
    const std::uint8_t* srcRow = bits + std::ptrdiff_t(std::abs(rowStep)) * list->first->v;
    copyRaster(Opaque{}, list, rowTop, stride, srcRow, rowStep);
}

void copyRasterBitmapTransparent(const GFXRasterList* list, std::uint8_t* rowTop,
                                 std::int32_t stride, const std::uint8_t* bits,
                                 std::int32_t rowStep)
{
    const std::uint8_t* srcRow = bits + std::ptrdiff_t(std::abs(rowStep)) * list->first->v;
    copyRaster(Transparent{}, list, rowTop, stride, srcRow, rowStep);
}

void copyRasterBitmapTranslucent(const GFXRasterList* list, std::uint8_t* rowTop,
                                 std::int32_t stride, const std::uint8_t* srcRow,
                                 std::int32_t rowStep, const std::uint8_t* table)
{
    const Translucent rule = translucentEntry(rasterTranslucentCode, table);
    copyRaster(rule, list, rowTop, stride, srcRow, rowStep);
}

void copyRasterBitmapScaled(const GFXRasterList* list, std::uint8_t* rowTop, std::int32_t stride,
                            const std::uint8_t* srcRow, std::int32_t rowStep, std::int32_t W,
                            std::int32_t Dx, std::int32_t H, std::int32_t Dy, std::int32_t dir)
{
    copyRasterScaled(Opaque{}, list, rowTop, stride, srcRow, rowStep, W, Dx, H, Dy, dir);
}

void copyRasterBitmapScaledTransparent(const GFXRasterList* list, std::uint8_t* rowTop,
                                       std::int32_t stride, const std::uint8_t* srcRow,
                                       std::int32_t rowStep, std::int32_t W, std::int32_t Dx,
                                       std::int32_t H, std::int32_t Dy, std::int32_t dir)
{
    copyRasterScaled(Transparent{}, list, rowTop, stride, srcRow, rowStep, W, Dx, H, Dy, dir);
}

void copyRasterBitmapScaledTranslucent(const GFXRasterList* list, std::uint8_t* rowTop,
                                       std::int32_t stride, const std::uint8_t* srcRow,
                                       std::int32_t rowStep, std::int32_t W, std::int32_t Dx,
                                       std::int32_t H, std::int32_t Dy, std::int32_t dir,
                                       const std::uint8_t* table)
{
    const Translucent rule = translucentEntry(rasterScaledTranslucentCode, table);
    copyRasterScaled(rule, list, rowTop, stride, srcRow, rowStep, W, Dx, H, Dy, dir);
}

void fillRect(std::uint8_t* dst, std::int32_t dstSkip, std::int32_t rows, std::int32_t cols,
              std::int32_t colour)
{
    const auto c = static_cast<std::uint8_t>(colour & 0xFF);
    if (cols > kSmallRow)
        fillWideRows(dst, dstSkip, rows, cols, c);
    else if (cols >= 8)
        fillSmallRows<8>(dst, dstSkip, rows, cols, c);
    else if (cols >= 4)
        fillSmallRows<4>(dst, dstSkip, rows, cols, c);
    else if (cols >= 2)
        fillSmallRows<2>(dst, dstSkip, rows, cols, c);
    else
        fillSmallRows<1>(dst, dstSkip, rows, cols, c);
}

void fillRectTranslucent(std::uint8_t* dst, std::int32_t dstSkip, std::int32_t rows,
                         std::int32_t cols, std::int32_t colour, const std::uint8_t* table)
{
    const std::uint8_t* row = table + (colour & 0xFF) * 256u;
    for (std::int32_t y = 0; y < rows; ++y, dst += std::ptrdiff_t(cols) + dstSkip)
        for (std::int32_t x = 0; x < cols; ++x)
            dst[x] = row[dst[x]];
}

void remapRun(std::uint8_t* address, std::int32_t count, const std::uint8_t* table)
{
    for (std::int32_t i = 0; i < count; ++i)
        address[i] = table[address[i]];
}
