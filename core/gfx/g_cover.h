// The coverage buffer a surface may carry for front-to-back drawing: for each scanline of its
// rows, the list of intervals still free to draw. The coverage test of the rasterizers and
// the coverage clippers read it; they check nothing, so its lists must be well formed.
#pragma once

#include <cstdint>
#include <memory>

// One free interval of a row, start to end inclusive. Within a row the intervals are disjoint
// and in ascending order.
struct GFXCoverageInterval
{
    std::int32_t start;
    std::int32_t end;
    GFXCoverageInterval* next;
};

struct GFXCoverageBuffer;

// Frees a buffer made by GFXCoverageBuffer::create.
struct GFXCoverageBufferFree
{
    void operator()(GFXCoverageBuffer* buffer) const;
};
using GFXCoverageBufferPtr = std::unique_ptr<GFXCoverageBuffer, GFXCoverageBufferFree>;

struct GFXCoverageBuffer
{
    std::int32_t firstRow;          // scanline of row 0
    std::int32_t rowCount;          // rows: scanlines firstRow .. firstRow + rowCount - 1
    std::int32_t width;             // columns a reset row is free over: 0 .. width - 1
    std::int32_t nodeCount;         // interval nodes the buffer owns, rows and spares
    GFXCoverageInterval* freeNodes; // spare interval nodes
    GFXCoverageInterval** rows;     // rowCount heads; null: the row is fully covered

    // A buffer for a width x height surface, rows 0 .. height - 1, reset, with one node per
    // row and spareNodes more for the intervals that consuming splits off; null when a size
    // is not positive, spareNodes is negative or memory runs out. Nothing is allocated later.
    [[nodiscard]] static GFXCoverageBufferPtr create(std::int32_t width, std::int32_t height,
                                                     std::int32_t spareNodes);
    // Every row wholly free again, every other node spare. Only for buffers made by create.
    void reset();
};
