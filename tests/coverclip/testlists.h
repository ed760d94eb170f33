// Small raster lists and coverage buffers for the clipper and scaler tests, built from rows of
// spans and intervals, and read back as short texts that the expectations spell out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "g_cover.h"
#include "p_raster.h"

// One span per pair (x, cnt): the pixels x .. x + cnt.
using SpanRow = std::vector<std::pair<std::int32_t, std::int32_t>>;
// One free interval per pair (start, end).
using IntervalRow = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A list over a pool of its own, chained from the pool's first raster in scanline order, with
// every pool raster left over counted for splits but one, as the rasterizers leave it.
class TestList
{
public:
    TestList(std::int32_t topY, const std::vector<SpanRow>& rows, int poolSize = 16)
        : pool(static_cast<std::size_t>(poolSize))
    {
        int used = 0;
        GFXRaster* previous = nullptr;
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t k = 0; k < rows[y].size(); ++k)
            {
                GFXRaster& r = pool[static_cast<std::size_t>(used++)];
                r = GFXRaster{};
                r.f = y > 0 && k == 0 ? GFX_RASTER_NEWLINE : 0;
                r.lx = r.rx = 0x7777; // left over from an earlier draw
                r.x = rows[y][k].first;
                r.cnt = rows[y][k].second;
                if (previous)
                    previous->next = &r;
                previous = &r;
            }
        list.topY = topY;
        list.height = static_cast<std::int32_t>(rows.size());
        list.maxRasters = poolSize;
        list.unusedRasters = poolSize - used - 1;
        list.nextFree = nullptr;
        list.first = pool.data();
        list.pool = pool.data();
    }
    TestList(const TestList&) = delete;
    TestList& operator=(const TestList&) = delete;

    GFXRaster& at(int i) { return pool[static_cast<std::size_t>(i)]; }

    std::vector<GFXRaster> pool;
    GFXRasterList list{};
};

// The chain from first, one text per raster: "y:l-r" with the span a renderer would fill
// after the scaler (lx-rx once an end moved, else x to x + cnt) and " L", " R" or " LR" for
// the moved ends; "y:empty" for an empty raster.
inline std::vector<std::string> chainOf(const GFXRasterList& list)
{
    std::vector<std::string> out;
    std::int32_t y = list.topY;
    int guard = 0;
    for (const GFXRaster* r = list.first; r && guard < 1000; r = r->next, ++guard)
    {
        if (r->f & GFX_RASTER_NEWLINE)
            ++y;
        std::string text = std::to_string(y) + ":";
        if (r->f & GFX_RASTER_EMPTY)
        {
            out.push_back(text + "empty");
            continue;
        }
        const bool left = r->f & GFX_RASTER_LEFTCLIP;
        const bool right = r->f & GFX_RASTER_RIGHTCLIP;
        const std::int32_t l = left || right ? r->lx : r->x;
        const std::int32_t e = left || right ? r->rx : r->x + r->cnt;
        text += std::to_string(l) + "-" + std::to_string(e);
        if (left || right)
            text += std::string(" ") + (left ? "L" : "") + (right ? "R" : "");
        out.push_back(text);
    }
    return out;
}

// A coverage buffer of hand-set rows with a few spare nodes.
class TestCoverage
{
public:
    TestCoverage(std::int32_t firstRow, const std::vector<IntervalRow>& rows, int spares = 4)
    {
        std::size_t count = static_cast<std::size_t>(spares);
        for (const IntervalRow& row : rows)
            count += row.size();
        nodes.resize(count);
        heads.assign(rows.size(), nullptr);
        std::size_t n = 0;
        for (std::size_t y = 0; y < rows.size(); ++y)
        {
            GFXCoverageInterval** link = &heads[y];
            for (const auto& [start, end] : rows[y])
            {
                nodes[n] = {start, end, nullptr};
                *link = &nodes[n];
                link = &nodes[n++].next;
            }
        }
        buffer.firstRow = firstRow;
        buffer.rowCount = static_cast<std::int32_t>(rows.size());
        buffer.freeNodes = nullptr;
        for (; n < count; ++n)
        {
            nodes[n].next = buffer.freeNodes;
            buffer.freeNodes = &nodes[n];
        }
        buffer.rows = heads.data();
    }
    TestCoverage(const TestCoverage&) = delete;
    TestCoverage& operator=(const TestCoverage&) = delete;

    // Each row's intervals, "s-e" joined by spaces; "" for a covered row.
    std::vector<std::string> rows() const { return rowsOf(buffer); }
    int spares() const
    {
        int count = 0;
        for (const GFXCoverageInterval* i = buffer.freeNodes; i && count < 1000; i = i->next)
            ++count;
        return count;
    }

    static std::vector<std::string> rowsOf(const GFXCoverageBuffer& b)
    {
        std::vector<std::string> out;
        for (std::int32_t y = 0; y < b.rowCount; ++y)
        {
            std::string text;
            for (const GFXCoverageInterval* i = b.rows[y]; i; i = i->next)
            {
                if (!text.empty())
                    text += ' ';
                text += std::to_string(i->start) + "-" + std::to_string(i->end);
            }
            out.push_back(text);
        }
        return out;
    }

    std::vector<GFXCoverageInterval> nodes;
    std::vector<GFXCoverageInterval*> heads;
    GFXCoverageBuffer buffer{};
};
