// The coverage buffer a surface may carry for front-to-back drawing: for each scanline of its
// rows, the list of intervals still free to draw. The coverage test of the rasterizers and
// the coverage clippers read it; they check nothing, so its lists must be well formed.
#pragma once

#include <cstdint>

// One free interval of a row, start to end inclusive. Within a row the intervals are disjoint
// and in ascending order.
struct GFXCoverageInterval
{
    std::int32_t start;
    std::int32_t end;
    GFXCoverageInterval* next;
};

struct GFXCoverageBuffer
{
    std::int32_t firstRow;          // scanline of row 0
    std::int32_t rowCount;          // rows: scanlines firstRow .. firstRow + rowCount - 1
    std::int32_t reserved[2];       // for whoever makes and resets the buffer
    GFXCoverageInterval* freeNodes; // spare interval nodes
    GFXCoverageInterval** rows;     // rowCount heads; null: the row is fully covered
};
