// Making, resetting and re-stamping z buffers. The header, stamps and entries live in one
// object, so the buffer frees as one.
#include "g_zbuf.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace
{

// Holds the storage behind the header's pointers, so the header must come from create and be freed
// through GFXZBufferFree.
struct ZBufferStore : GFXZBuffer
{
    std::vector<std::int32_t> stamps;
    std::vector<std::uint32_t> entries;
};

} // namespace

void GFXZBufferFree::operator()(GFXZBuffer* buffer) const
{
    // Each buffer create hands out is a ZBufferStore, so the cast frees both vectors with the
    // header.
    delete static_cast<ZBufferStore*>(buffer);
}

GFXZBufferPtr GFXZBuffer::create(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    auto* store = new (std::nothrow) ZBufferStore{};
    if (!store)
        return nullptr;
    // Owned from here: a failed resize returns null and the store is deleted with buffer.
    GFXZBufferPtr buffer(store);
    try
    {
        store->stamps.resize(static_cast<std::size_t>(height));
        store->entries.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    store->rowStride = width;
    store->rowCount = height;
    // Set only after both resizes, since a resize may move the vectors' data.
    store->rowStamps = store->stamps.data();
    store->depths = store->entries.data();
    store->reset();
    return buffer;
}

void GFXZBuffer::reset()
{
    std::fill_n(rowStamps, rowCount, GFX_ZBUFFER_FIRST_STAMP);
    std::fill_n(depths, std::size_t(rowCount) * static_cast<std::size_t>(rowStride),
                GFX_ZBUFFER_FAR);
}

void GFXZBuffer::nextFrame()
{
    // A stamp at 0 cannot go lower, so the whole buffer is reset instead. For example, 0xFFFF
    // frames after a reset the stamps reach 0, and the next call resets them to 0xFFFF.
    if (std::any_of(rowStamps, rowStamps + rowCount, [](std::int32_t s) { return s <= 0; }))
    {
        reset();
        return;
    }
    for (std::int32_t y = 0; y < rowCount; ++y)
        --rowStamps[y];
}
