// The z buffer a surface may carry for depth-tested polygons: one 32-bit entry per pixel,
// the row's stamp in the high half and a 16-bit depth in the low half. A candidate pixel
// passes when its stamped depth is at most the stored entry (unsigned), so lowering the
// stamps makes the whole buffer free again without clearing it.
#pragma once

#include <cstdint>
#include <memory>

struct GFXZBuffer;

// Frees a buffer made by GFXZBuffer::create.
struct GFXZBufferFree
{
    void operator()(GFXZBuffer* buffer) const;
};
using GFXZBufferPtr = std::unique_ptr<GFXZBuffer, GFXZBufferFree>;

// The stamp of a reset buffer, and the entry every pixel then holds: nothing is nearer.
constexpr std::int32_t GFX_ZBUFFER_FIRST_STAMP = 0xFFFF;
constexpr std::uint32_t GFX_ZBUFFER_FAR = 0xFFFFFFFFu;

struct GFXZBuffer
{
    std::int32_t rowStride;  // entries per row: the surface's width
    std::int32_t rowCount;   // rows: the surface's height
    std::int32_t* rowStamps; // rowCount stamps, 0 .. 0xFFFF
    std::uint32_t* depths;   // rowCount x rowStride entries, stamp << 16 | depth

    // A buffer for a width x height surface, reset; null when a size is not positive or
    // memory runs out.
    [[nodiscard]] static GFXZBufferPtr create(std::int32_t width, std::int32_t height);
    // Every entry far and every stamp GFX_ZBUFFER_FIRST_STAMP.
    void reset();
    // Starts a new frame: every row's stamp one lower, so that every entry written before is
    // greater than any candidate and hides nothing; a buffer whose stamps are spent is reset.
    void nextFrame();
};
