// The 2D pixel movers: bitmap copies straight into a surface (a rectangle, optionally flipped,
// or a stretched whole bitmap, optionally mirrored), copies along a raster list, the rectangle
// fills and an in-place remap. Each exists in an opaque, a transparent (source 0 leaves the
// destination) and a translucent (destination d becomes table[source * 256 + d]) form.
// Callers clip: nothing here checks its arguments, and every count is at least 1. "Skip"
// values are added after each row, once its pixels are done.
#pragma once

#include <cstdint>

#include "p_raster.h"

// Flip and mirror bit of the copies.
constexpr std::int32_t GFX_COPY_FLIP_X = 0x1;

// cols x rows from src to dst; with GFX_COPY_FLIP_X the source walks leftward from src.
void copyBitmapRect(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols,
                    std::int32_t rows, std::int32_t srcSkip, std::int32_t dstSkip,
                    std::int32_t flip);
void copyBitmapRectTransparent(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols,
                               std::int32_t rows, std::int32_t srcSkip, std::int32_t dstSkip,
                               std::int32_t flip);
void copyBitmapRectTranslucent(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols,
                               std::int32_t rows, std::int32_t srcSkip, std::int32_t dstSkip,
                               std::int32_t flip, const std::uint8_t* table);

// copyBitmapRect and copyBitmapRectTransparent without the flip, for the usual unflipped draw:
// every argument travels in a register, so the drawing entry can jump to them.
void copyBitmapRectForward(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols,
                           std::int32_t rows, std::int32_t srcSkip, std::int32_t dstSkip);
void copyBitmapRectForwardTransparent(std::uint8_t* dst, const std::uint8_t* src, std::int32_t cols,
                                      std::int32_t rows, std::int32_t srcSkip,
                                      std::int32_t dstSkip);

// A W x H bitmap stretched to Dx x Dy, of which cols x rows are drawn after skipCols and
// skipRows destination pixels clipped where the traversal starts. src is the source the clip
// gives for the first drawn pixel (the bitmap's start moved by skip * size / D on each axis,
// as clipScaledBitmapRect moves it); the drawn part is exactly that part of the unclipped copy.
// With mirror, dst is the row's right end and the row is written leftward.
void copyBitmapScaled(const std::uint8_t* src, std::int32_t srcStep, std::int32_t W, std::int32_t H,
                      std::uint8_t* dst, std::int32_t dstSkip, std::int32_t cols, std::int32_t rows,
                      std::int32_t Dx, std::int32_t Dy, std::int32_t skipCols,
                      std::int32_t skipRows, std::int32_t mirror);
void copyBitmapScaledTransparent(const std::uint8_t* src, std::int32_t srcStep, std::int32_t W,
                                 std::int32_t H, std::uint8_t* dst, std::int32_t dstSkip,
                                 std::int32_t cols, std::int32_t rows, std::int32_t Dx,
                                 std::int32_t Dy, std::int32_t skipCols, std::int32_t skipRows,
                                 std::int32_t mirror);
void copyBitmapScaledTranslucent(const std::uint8_t* src, std::int32_t srcStep, std::int32_t W,
                                 std::int32_t H, std::uint8_t* dst, std::int32_t dstSkip,
                                 std::int32_t cols, std::int32_t rows, std::int32_t Dx,
                                 std::int32_t Dy, std::int32_t skipCols, std::int32_t skipRows,
                                 std::int32_t mirror, const std::uint8_t* table);

// Along the list from first: the source row starts at bits + |rowStep| * first->v (the
// translucent form takes that row), the destination at row topY; NEWLINE moves both a row,
// each raster copies cnt + 1 pixels from source u to column x, the source stepping by the
// header's su (+1 or -1).
void copyRasterBitmap(const GFXRasterList* list, std::uint8_t* rowTop, std::int32_t stride,
                      const std::uint8_t* bits, std::int32_t rowStep);
void copyRasterBitmapTransparent(const GFXRasterList* list, std::uint8_t* rowTop,
                                 std::int32_t stride, const std::uint8_t* bits,
                                 std::int32_t rowStep);
void copyRasterBitmapTranslucent(const GFXRasterList* list, std::uint8_t* rowTop,
                                 std::int32_t stride, const std::uint8_t* srcRow,
                                 std::int32_t rowStep, const std::uint8_t* table);

// Stretched along the list: u and v are 16.16 source positions, the row fraction starting at
// the first raster's v; dir +1 walks the source rightward, -1 leftward from u.
void copyRasterBitmapScaled(const GFXRasterList* list, std::uint8_t* rowTop, std::int32_t stride,
                            const std::uint8_t* srcRow, std::int32_t rowStep, std::int32_t W,
                            std::int32_t Dx, std::int32_t H, std::int32_t Dy, std::int32_t dir);
void copyRasterBitmapScaledTransparent(const GFXRasterList* list, std::uint8_t* rowTop,
                                       std::int32_t stride, const std::uint8_t* srcRow,
                                       std::int32_t rowStep, std::int32_t W, std::int32_t Dx,
                                       std::int32_t H, std::int32_t Dy, std::int32_t dir);
void copyRasterBitmapScaledTranslucent(const GFXRasterList* list, std::uint8_t* rowTop,
                                       std::int32_t stride, const std::uint8_t* srcRow,
                                       std::int32_t rowStep, std::int32_t W, std::int32_t Dx,
                                       std::int32_t H, std::int32_t Dy, std::int32_t dir,
                                       const std::uint8_t* table);

// rows of cols bytes set to colour, or translated to table[colour * 256 + d].
void fillRect(std::uint8_t* dst, std::int32_t dstSkip, std::int32_t rows, std::int32_t cols,
              std::int32_t colour);
void fillRectTranslucent(std::uint8_t* dst, std::int32_t dstSkip, std::int32_t rows,
                         std::int32_t cols, std::int32_t colour, const std::uint8_t* table);

// Each of count bytes from address becomes table[byte].
void remapRun(std::uint8_t* address, std::int32_t count, const std::uint8_t* table);
