// Making and resetting coverage buffers. The header and its rows and nodes live in one
// object, so the buffer frees as one and nothing is allocated while drawing.
#include "g_cover.h"

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace
{

// The header with its row heads and nodes behind it; every buffer create hands out is one of
// these, which lets reset and the deleter cast down.
struct CoverageStore : GFXCoverageBuffer
{
    std::vector<GFXCoverageInterval*> rowHeads;
    std::vector<GFXCoverageInterval> nodes;
};

} // namespace

void GFXCoverageBufferFree::operator()(GFXCoverageBuffer* buffer) const
{
    // Deleting as the derived type destroys both vectors along with the header.
    delete static_cast<CoverageStore*>(buffer);
}

GFXCoverageBufferPtr GFXCoverageBuffer::create(std::int32_t width, std::int32_t height,
                                               std::int32_t spareNodes)
{
    // The second bound keeps nodeCount = height + spareNodes from overflowing: height 10 with
    // spareNodes INT32_MAX - 9 is refused.
    if (width <= 0 || height <= 0 || spareNodes < 0 || spareNodes > INT32_MAX - height)
        return nullptr;
    auto* store = new (std::nothrow) CoverageStore{};
    if (!store)
        return nullptr;
    // Owned before the resizes, so a bad_alloc return frees the store through the deleter.
    GFXCoverageBufferPtr buffer(store);
    try
    {
        store->rowHeads.resize(static_cast<std::size_t>(height));
        store->nodes.resize(static_cast<std::size_t>(height) +
                            static_cast<std::size_t>(spareNodes));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    store->firstRow = 0;
    store->rowCount = height;
    store->width = width;
    store->nodeCount = height + spareNodes;
    store->rows = store->rowHeads.data();
    store->reset();
    return buffer;
}

void GFXCoverageBuffer::reset()
{
    CoverageStore* store = static_cast<CoverageStore*>(this);
    GFXCoverageInterval* node = store->nodes.data();
    // Node y becomes row y's one interval over the whole width: width 320 gives {0, 319}.
    for (std::int32_t y = 0; y < rowCount; ++y, ++node)
    {
        *node = {0, width - 1, nullptr};
        rows[y] = node;
    }
    freeNodes = nullptr;
    // Spares are pushed from the top down, so the free list starts at nodes[rowCount] and ascends.
    for (std::int32_t i = nodeCount - 1; i >= rowCount; --i)
        store->nodes[static_cast<std::size_t>(i)].next =
            std::exchange(freeNodes, &store->nodes[static_cast<std::size_t>(i)]);
}
