// A raster list for span-renderer tests: its own pool of rasters and 64 KB lookups (texture,
// shade map, translucency table) for the renderer under test to read.
#ifndef TESTS_SUPPORT_SPANLIST_H
#define TESTS_SUPPORT_SPANLIST_H

#include <cstdint>
#include <vector>

#include "p_draw.h"

struct SpanList
{
    std::vector<GFXRaster> pool;
    GFXRasterList list{};
    std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(65536, 0);
    std::vector<std::uint8_t> shadeMap = std::vector<std::uint8_t>(65536, 0);
    std::vector<std::uint8_t> table = std::vector<std::uint8_t>(65536, 0);

    SpanList()
    {
        list.textureBits = texture.data();
        list.shadeMap = shadeMap.data();
        list.shadeRows = static_cast<std::int32_t>(shadeMap.size() / 256);
        list.transTable = table.data();
    }
    // One raster per entry, chained in order.
    void setSpans(std::int32_t topY, const std::vector<GFXRaster>& rasters)
    {
        pool = rasters;
        for (std::size_t i = 0; i < pool.size(); ++i)
            pool[i].next = i + 1 < pool.size() ? &pool[i + 1] : nullptr;
        list.topY = topY;
        list.first = pool.empty() ? nullptr : pool.data();
        list.pool = pool.data();
        list.maxRasters = static_cast<std::int32_t>(pool.size());
    }
    void setHeaderSteps(float su, float sv, float sw)
    {
        list.setSUFloat(su);
        list.setSVFloat(sv);
        list.setSWFloat(sw);
    }
};

#endif
