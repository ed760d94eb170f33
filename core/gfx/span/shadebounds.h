// Where a renderer's shade map lookups may go: the header's shadeRows say how many 256-byte
// rows lie below shadeMap, and every haze level and shade row a renderer selects is held
// inside them, so that no lookup reads outside the palette's map.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "p_raster.h"

namespace gfxshade
{

// The highest shade row of one haze level. With haze on, hazeShift is the log2 of a level's
// size, so a level has 1 << (hazeShift - 8) rows; without haze a row is what its 8 bits give.
inline std::uint32_t rowLimitOf(std::int32_t hazeShift)
{
    return hazeShift >= 8 && hazeShift < 24 ? (1u << (hazeShift - 8)) - 1 : 255u;
}

// One call's bounds: the offset of the last row, the highest haze level that starts at or
// before it, and the highest row of a span that takes no haze offset.
struct MapBounds
{
    std::size_t lastRow;
    std::size_t levelLimit;
    std::uint32_t rowLimit;

    explicit MapBounds(const GFXRasterList* list)
    {
        const std::uint32_t rows = static_cast<std::uint32_t>(std::max(list->shadeRows, 1));
        lastRow = std::size_t{rows - 1} * 256;
        levelLimit = list->hazeShift > 0 ? lastRow >> list->hazeShift : 0;
        rowLimit = std::min(rowLimitOf(list->hazeShift), rows - 1);
    }

    // The offset of a haze value's block: a negative level is held at level 0, one past the
    // map at its last level.
    std::size_t hazeOffset(std::int32_t z, std::int32_t hazeShift) const
    {
        const auto level = static_cast<std::size_t>(std::max(z >> 16, 0));
        return std::min(level, levelLimit) << hazeShift;
    }
    // The highest row below a block at offset, inside the level and the map.
    std::uint32_t rowLimitAt(std::size_t offset, std::int32_t hazeShift) const
    {
        const auto left = static_cast<std::uint32_t>((lastRow - offset) >> 8);
        return std::min(rowLimitOf(hazeShift), left);
    }
};

} // namespace gfxshade
