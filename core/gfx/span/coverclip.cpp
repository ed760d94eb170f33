// The coverage and depth clippers and the split protocol they share.
//
// A split takes the list's nextFree raster (the pool's last when there is none yet), moves
// nextFree one raster down and links the new raster right after the one it continues. When
// no raster is left for a split, a clipper keeps clipping without splitting: the coverage
// clippers cut the span at the end of the interval it starts in, and the depth clipper keeps
// the span's first visible run and neither draws nor enters the runs after it. Drawing the
// rest unclipped would paint over what the buffers say is nearer.
#include "coverclip.h"

#include <cstddef>

#include "m_int32.h"
#include "span.h"

namespace
{

constexpr std::int32_t END_MOVED = GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP;

// ---- The split protocol ----

// A raster for the rest of current's scanline, linked right after it, with current's fields
// x through cnt; null when the list has none left.
GFXRaster* takeSplitRaster(GFXRasterList* list, GFXRaster* current)
{
    if (list->unusedRasters < 1)
        return nullptr;
    GFXRaster* split = list->nextFree ? list->nextFree : list->pool + (list->maxRasters - 1);
    // The pool's first raster is the chain's own, whatever unusedRasters claims.
    if (split == list->pool)
        return nullptr;
    list->nextFree = split - 1;
    --list->unusedRasters;
    split->x = current->x;
    split->z = current->z;
    split->s = current->s;
    split->u = current->u;
    split->v = current->v;
    split->w = current->w;
    split->sz = current->sz;
    split->ss = current->ss;
    split->su = current->su;
    split->sv = current->sv;
    split->sw = current->sw;
    split->cnt = current->cnt;
    split->next = current->next;
    current->next = split;
    return split;
}

// ---- Coverage ----

struct CoverageClip
{
    GFXRasterList* list;
    bool consume;
    GFXCoverageInterval* spare; // the buffer's spare nodes while consuming
};

// Removes l .. r, which lies inside the interval at *link, from the free intervals. An
// interval that empties becomes a spare node; one split in two takes a spare node, and stays
// whole when there is none.
void consumeSpan(CoverageClip& c, GFXCoverageInterval** link, std::int32_t l, std::int32_t r)
{
    GFXCoverageInterval* interval = *link;
    if (l > interval->start && r < interval->end)
    {
        GFXCoverageInterval* right = c.spare;
        if (!right)
            return;
        c.spare = right->next;
        *right = {r + 1, interval->end, interval->next};
        interval->end = l - 1;
        interval->next = right;
        return;
    }
    if (l <= interval->start)
        interval->start = r + 1;
    if (r >= interval->end)
        interval->end = l - 1;
    if (interval->start > interval->end)
    {
        *link = interval->next;
        interval->next = c.spare;
        c.spare = interval;
    }
}

// Ends the clip of one piece l .. r of a raster inside the interval at *link.
void keepPiece(CoverageClip& c, GFXRaster* raster, GFXCoverageInterval** link, std::int32_t l,
               std::int32_t r)
{
    if (l > r)
    {
        raster->f = (raster->f & GFX_RASTER_NEWLINE) | GFX_RASTER_EMPTY;
        return;
    }
    if (raster->f & END_MOVED)
    {
        raster->lx = l;
        raster->rx = r;
    }
    if (c.consume)
        consumeSpan(c, link, l, r);
}

// Clips one raster of a row from the interval at link, where the previous raster stopped, on;
// link moves on with it. Returns the last raster it leaves (the raster or its last split),
// and sets exhausted when the row has no interval left for the raster.
GFXRaster* clipRaster(CoverageClip& c, GFXRaster* raster, GFXCoverageInterval**& link,
                      bool& exhausted)
{
    if (raster->f & GFX_RASTER_EMPTY)
        return raster;
    std::int32_t l = raster->x;
    std::int32_t r = raster->x + raster->cnt;
    if (raster->f & END_MOVED)
    {
        l = raster->lx;
        r = raster->rx;
    }
    while (*link && (*link)->end < l)
        link = &(*link)->next;
    if (!*link)
    {
        exhausted = true;
        raster->f |= GFX_RASTER_EMPTY;
        return raster;
    }
    for (;;)
    {
        GFXCoverageInterval* interval = *link;
        if (l < interval->start)
        {
            l = interval->start;
            raster->f |= GFX_RASTER_LEFTCLIP;
        }
        if (r > interval->end)
        {
            GFXCoverageInterval* next = interval->next;
            GFXRaster* split = nullptr;
            if (next && r >= next->start && (split = takeSplitRaster(c.list, raster)))
            {
                raster->f |= GFX_RASTER_RIGHTCLIP;
                keepPiece(c, raster, link, l, interval->end);
                // Consuming may have unlinked the interval; either way next follows.
                while (*link != next)
                    link = &(*link)->next;
                split->f = GFX_RASTER_LEFTCLIP;
                raster = split;
                l = next->start;
                continue;
            }
            r = interval->end;
            raster->f |= GFX_RASTER_RIGHTCLIP;
        }
        keepPiece(c, raster, link, l, r);
        return raster;
    }
}

// Clips the rasters of one scanline, from raster up to the next GFX_RASTER_NEWLINE, against
// the row whose head is at link; returns the raster that starts the next scanline.
GFXRaster* clipRow(CoverageClip& c, GFXRaster* raster, GFXCoverageInterval** link)
{
    bool exhausted = *link == nullptr;
    do
    {
        if (exhausted)
            raster->f |= GFX_RASTER_EMPTY;
        else
            raster = clipRaster(c, raster, link, exhausted);
        raster = raster->next;
    } while (raster && !(raster->f & GFX_RASTER_NEWLINE));
    return raster;
}

void clipToCoverage(GFXRasterList* list, GFXCoverageBuffer* coverage, bool consume)
{
    const std::int64_t y0 = coverage->firstRow;
    const std::int64_t rows = coverage->rowCount;
    if (list->topY >= y0 + rows || std::int64_t{list->topY} + list->height <= y0)
    {
        list->first = list->pool;
        list->first->f = GFX_RASTER_EMPTY;
        list->first->next = nullptr;
        return;
    }
    std::int64_t row = list->topY - y0;
    if (row < 0)
    {
        // Every list that reaches here starts each scanline's rasters in pool order.
        list->first = list->pool + (-row);
        list->first->f &= ~GFX_RASTER_NEWLINE;
        list->topY = coverage->firstRow;
        row = 0;
    }
    list->nextFree = list->pool + (list->maxRasters - 1);

    CoverageClip c{list, consume, coverage->freeNodes};
    GFXRaster* raster = list->first;
    for (; raster && row < rows; ++row)
        raster = clipRow(c, raster, &coverage->rows[row]);
    if (raster)
    {
        raster->f |= GFX_RASTER_EMPTY;
        raster->next = nullptr;
    }
    if (consume)
        coverage->freeNodes = c.spare;
}

// ---- Depth ----

// Clips one raster to its pixels that pass the depth test against entries (the row's, from
// column 0) and enters their depths; returns the last raster it leaves.
GFXRaster* clipToDepth(GFXRasterList* list, GFXRaster* raster, std::uint32_t* entries,
                       std::uint32_t stamp, std::int32_t step)
{
    std::int32_t left = raster->x;
    std::int32_t right = raster->x + raster->cnt;
    std::int32_t z = raster->z;
    if (raster->f & END_MOVED)
    {
        left = raster->lx;
        right = raster->rx;
        z = wrapAdd32(z, wrapMul32(step, wrapSub32(left, raster->x)));
    }
    else
    {
        raster->lx = left;
        raster->rx = right;
    }
    GFXRaster* current = raster;
    bool hadRun = false; // current has a visible run
    bool inRun = false;  // the previous pixel was visible
    for (std::int32_t x = left; x <= right; ++x, z = wrapAdd32(z, step))
    {
        // The integer part of the 16.16 depth, under the row's stamp.
        const std::uint32_t candidate = stamp | ((static_cast<std::uint32_t>(z) >> 16) & 0xFFFF);
        std::uint32_t& entry = entries[x];
        if (candidate > entry)
        {
            if (inRun)
            {
                current->rx = x - 1;
                current->f |= GFX_RASTER_RIGHTCLIP;
                inRun = false;
            }
            continue;
        }
        if (!inRun)
        {
            if (hadRun)
            {
                GFXRaster* split = takeSplitRaster(list, current);
                if (!split)
                    break;
                split->f = GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP;
                split->lx = x;
                split->rx = right;
                current = split;
            }
            else if (x != left)
            {
                current->lx = x;
                current->f |= GFX_RASTER_LEFTCLIP;
            }
            hadRun = true;
            inRun = true;
        }
        entry = candidate;
    }
    if (!hadRun)
        current->f |= GFX_RASTER_EMPTY;
    return current;
}

template <bool Linear> void clipListToDepth(GFXRasterList* list, GFXZBuffer* zBuffer)
{
    if (!list->nextFree)
        list->nextFree = list->pool + (list->maxRasters - 1);
    const std::int32_t* stamp = zBuffer->rowStamps + list->topY;
    std::uint32_t* entries = zBuffer->depths + std::ptrdiff_t{list->topY} * zBuffer->rowStride;
    for (GFXRaster* raster = list->first; raster; raster = raster->next)
    {
        if (raster->f & GFX_RASTER_NEWLINE)
        {
            ++stamp;
            entries += zBuffer->rowStride;
        }
        if (raster->f & GFX_RASTER_EMPTY)
            continue;
        const std::int32_t step = Linear ? list->sz : raster->sz;
        raster = clipToDepth(list, raster, entries, static_cast<std::uint32_t>(*stamp) << 16, step);
    }
}

} // namespace

void coverageClip(GFXRasterList* list, GFXCoverageBuffer* coverage)
{
    clipToCoverage(list, coverage, false);
}

void coverageClipConsume(GFXRasterList* list, GFXCoverageBuffer* coverage)
{
    clipToCoverage(list, coverage, true);
}

void zBufferClip(GFXRasterList* list, GFXZBuffer* zBuffer)
{
    clipListToDepth<false>(list, zBuffer);
}

void zBufferClipLinear(GFXRasterList* list, GFXZBuffer* zBuffer)
{
    clipListToDepth<true>(list, zBuffer);
}

constinit const GFXPolyStages gfxDepthClipStages = []
{
    GFXPolyStages stages{};
    stages.coverageClip = coverageClip;
    stages.coverageClipConsume = coverageClipConsume;
    stages.zBufferClip = zBufferClip;
    stages.zBufferClipLinear = zBufferClipLinear;
    return stages;
}();
