// Clip and containment helpers. Edges are always taken in the order left, top, right, bottom.
#include "g_clip.h"

#include <algorithm>

#include "m_fixed.h"
#include "p_raster.h"

namespace
{

bool rectNotEmpty(const IntRect& r)
{
    return r.topLeft.x <= r.bottomRight.x && r.topLeft.y <= r.bottomRight.y;
}

// Width or height of an inclusive extent, 64-bit so that no extent overflows.
std::int64_t extent(std::int32_t lo, std::int32_t hi)
{
    return std::int64_t(hi) - lo + 1;
}

// (moved * size) / span, truncated toward zero; the product in 64 bits so that it cannot wrap.
std::int32_t scaleMove(std::int64_t moved, std::int64_t size, std::int64_t span)
{
    return low32(moved * size / span);
}

// One axis of clipScaledBitmapRect: the extents (lo, hi) of src and dst on it.
struct ScaledAxis
{
    std::int32_t& srcLo;
    std::int32_t& srcHi;
    std::int32_t& dstLo;
    std::int32_t& dstHi;
    std::int32_t clipLo;
    std::int32_t clipHi;
    std::int32_t& offset;
    bool mirrored;
    std::int64_t srcSize;
    std::int64_t dstSize;
};

void clipScaledNear(ScaledAxis a)
{
    if (a.clipLo <= a.dstLo)
        return;
    if (!a.mirrored)
    {
        a.offset = a.clipLo - a.dstLo;
        a.srcLo += scaleMove(a.offset, a.srcSize, a.dstSize);
    }
    else
        a.offset = 0;
    a.dstLo = a.clipLo;
}

void clipScaledFar(ScaledAxis a)
{
    if (a.clipHi >= a.dstHi)
        return;
    const std::int64_t moved = std::int64_t(a.clipHi) - a.dstHi;
    // Only a mirrored axis starts its traversal here; a forward axis keeps the offset of its
    // near edge, which its copier needs to start the fraction where the unclipped copy has it.
    if (a.mirrored)
        a.offset = low32(moved);
    a.srcHi += scaleMove(moved, a.srcSize, a.dstSize);
    a.dstHi = a.clipHi;
}

} // namespace

bool pointInRect(const IntPoint2* p, const IntRect* r)
{
    return r->topLeft.x <= p->x && p->x <= r->bottomRight.x && r->topLeft.y <= p->y &&
           p->y <= r->bottomRight.y;
}

bool rectInRect(const IntRect* a, const IntRect* b)
{
    return pointInRect(&a->topLeft, b) && pointInRect(&a->bottomRight, b);
}

bool polyInRect(const GFXPoly* poly, const IntRect* r)
{
    for (std::int32_t i = 0; i < poly->vertexCount; ++i)
    {
        const IntPoint2 p(poly->vertices[i]->x, poly->vertices[i]->y);
        if (!pointInRect(&p, r))
            return false;
    }
    return true;
}

bool intersectRect(IntRect* a, const IntRect* b)
{
    a->topLeft.x = std::max(a->topLeft.x, b->topLeft.x);
    a->topLeft.y = std::max(a->topLeft.y, b->topLeft.y);
    a->bottomRight.x = std::min(a->bottomRight.x, b->bottomRight.x);
    a->bottomRight.y = std::min(a->bottomRight.y, b->bottomRight.y);
    return rectNotEmpty(*a);
}

void unionRect(const IntRect* a, const IntRect* b, IntRect* out)
{
    out->set(std::min(a->topLeft.x, b->topLeft.x), std::min(a->topLeft.y, b->topLeft.y),
             std::max(a->bottomRight.x, b->bottomRight.x),
             std::max(a->bottomRight.y, b->bottomRight.y));
}

bool clipLine(IntPoint2* a, IntPoint2* b, const IntRect* clip)
{
    const std::int32_t x0 = clip->topLeft.x, y0 = clip->topLeft.y;
    const std::int32_t x1 = clip->bottomRight.x, y1 = clip->bottomRight.y;
    if ((a->x > x1 && b->x > x1) || (a->x < x0 && b->x < x0) || (a->y > y1 && b->y > y1) ||
        (a->y < y0 && b->y < y0))
        return false;

    IntPoint2 p = *a, q = *b;
    bool exchanged = false;
    if (q.x < p.x)
    {
        std::swap(p, q);
        exchanged = !exchanged;
    }
    if (p.x < x0)
    {
        const std::int32_t t = fixedDivide(x0 - p.x, q.x - p.x);
        p.y += fixedMultiply(t, q.y - p.y);
        p.x = x0;
    }
    if (q.x > x1)
    {
        const std::int32_t t = fixedDivide(x1 - p.x, q.x - p.x);
        q.y = p.y + fixedMultiply(t, q.y - p.y);
        q.x = x1;
    }
    if ((p.y < y0 && q.y < y0) || (p.y > y1 && q.y > y1))
        return false;

    if (q.y < p.y)
    {
        std::swap(p, q);
        exchanged = !exchanged;
    }
    if (p.y < y0)
    {
        const std::int32_t t = fixedDivide(y0 - p.y, q.y - p.y);
        p.x += fixedMultiply(t, q.x - p.x);
        p.y = y0;
    }
    if (q.y > y1)
    {
        const std::int32_t t = fixedDivide(y1 - p.y, q.y - p.y);
        q.x = p.x + fixedMultiply(t, q.x - p.x);
        q.y = y1;
    }
    *a = exchanged ? q : p;
    *b = exchanged ? p : q;
    return true;
}

bool clipRasterList(GFXRasterList* list, const IntRect* clip, IntRect* out)
{
    const std::int32_t cx0 = clip->topLeft.x, cy0 = clip->topLeft.y;
    const std::int32_t cx1 = clip->bottomRight.x, cy1 = clip->bottomRight.y;
    // An empty clip keeps nothing, wherever it lies.
    if (!rectNotEmpty(*clip) || cy1 < list->topY || std::int64_t(list->topY) + list->height <= cy0)
        return true;

    const std::int32_t skip = cy0 > list->topY ? cy0 - list->topY : 0;
    GFXRaster* const start = list->first + skip;
    std::int32_t line = list->topY + skip;
    GFXRaster* previous = nullptr;
    GFXRaster* lineHead = nullptr;
    GFXRaster* kept = skip == 0 ? start : nullptr; // without a skip the top row always stays
    std::int32_t keptLine = line;
    std::int32_t lastLine = line;
    for (GFXRaster* r = start; r; r = r->next)
    {
        if (r != start && (r->f & GFX_RASTER_NEWLINE))
            ++line;
        if (r == start || (r->f & GFX_RASTER_NEWLINE))
            lineHead = r;
        if (line > cy1)
        {
            previous->next = nullptr; // the start raster lies inside clip, so previous is set
            break;
        }
        if (r->x > cx1 || std::int64_t(r->x) + r->cnt < cx0)
            r->f |= GFX_RASTER_EMPTY;
        else
        {
            if (r->x < cx0)
            {
                r->cnt -= cx0 - r->x;
                r->x = r->lx = cx0;
                r->f |= GFX_RASTER_LEFTCLIP;
            }
            if (std::int64_t(r->x) + r->cnt > cx1)
            {
                r->cnt = cx1 - r->x;
                r->rx = cx1;
                r->f |= GFX_RASTER_RIGHTCLIP;
            }
        }
        // A scanline below the clip's top edge stays as soon as any of its rasters is visible.
        if (!kept && !(r->f & GFX_RASTER_EMPTY))
        {
            kept = lineHead;
            keptLine = line;
        }
        lastLine = line;
        previous = r;
    }
    if (!kept)
        return true;

    kept->f &= ~GFX_RASTER_NEWLINE;
    list->first = kept;
    list->topY = keptLine;
    list->height = lastLine - keptLine + 1;
    out->topLeft.y = keptLine;
    out->bottomRight.y = lastLine;
    return false;
}

bool clipBitmapRect(IntRect* src, IntRect* dst, const IntRect* clip)
{
    if (dst->topLeft.x < clip->topLeft.x)
    {
        src->topLeft.x += clip->topLeft.x - dst->topLeft.x;
        dst->topLeft.x = clip->topLeft.x;
    }
    if (dst->topLeft.y < clip->topLeft.y)
    {
        src->topLeft.y += clip->topLeft.y - dst->topLeft.y;
        dst->topLeft.y = clip->topLeft.y;
    }
    if (dst->bottomRight.x > clip->bottomRight.x)
    {
        src->bottomRight.x -= dst->bottomRight.x - clip->bottomRight.x;
        dst->bottomRight.x = clip->bottomRight.x;
    }
    if (dst->bottomRight.y > clip->bottomRight.y)
    {
        src->bottomRight.y -= dst->bottomRight.y - clip->bottomRight.y;
        dst->bottomRight.y = clip->bottomRight.y;
    }
    return rectNotEmpty(*src);
}

bool clipBitmapRects(IntRect* a, const IntRect* b, IntRect* c, const IntRect* d)
{
    // Each pass moves its destination onto the bound and its source alongside; the result of
    // the first pass is not the answer, a's emptiness after both is.
    (void)clipBitmapRect(c, a, b);
    (void)clipBitmapRect(a, c, d);
    return rectNotEmpty(*a);
}

bool clipScaledBitmapRect(IntRect* src, IntRect* dst, const IntRect* clip, std::int32_t* offX,
                          std::int32_t* offY, std::int32_t mirror)
{
    // Empty extents would divide by zero below, and draw nothing anyway.
    if (!rectNotEmpty(*src) || !rectNotEmpty(*dst))
        return false;
    const ScaledAxis x{src->topLeft.x,
                       src->bottomRight.x,
                       dst->topLeft.x,
                       dst->bottomRight.x,
                       clip->topLeft.x,
                       clip->bottomRight.x,
                       *offX,
                       (mirror & GFX_CLIP_MIRROR_X) != 0,
                       extent(src->topLeft.x, src->bottomRight.x),
                       extent(dst->topLeft.x, dst->bottomRight.x)};
    const ScaledAxis y{src->topLeft.y,
                       src->bottomRight.y,
                       dst->topLeft.y,
                       dst->bottomRight.y,
                       clip->topLeft.y,
                       clip->bottomRight.y,
                       *offY,
                       (mirror & GFX_CLIP_MIRROR_Y) != 0,
                       extent(src->topLeft.y, src->bottomRight.y),
                       extent(dst->topLeft.y, dst->bottomRight.y)};
    clipScaledNear(x);
    clipScaledNear(y);
    clipScaledFar(x);
    clipScaledFar(y);
    return rectNotEmpty(*src) && rectNotEmpty(*dst);
}

bool clipScaledBitmapRectAlt(IntRect* a, const IntRect* b, IntRect* c, const IntRect* d,
                             std::int32_t* offX, std::int32_t* offY)
{
    if (!rectNotEmpty(*a) || !rectNotEmpty(*c))
        return false;
    const std::int64_t aw = extent(a->topLeft.x, a->bottomRight.x);
    const std::int64_t ah = extent(a->topLeft.y, a->bottomRight.y);
    const std::int64_t cw = extent(c->topLeft.x, c->bottomRight.x);
    const std::int64_t ch = extent(c->topLeft.y, c->bottomRight.y);

    // Near edges of one rectangle against a bound, the other following in proportion.
    auto nearEdges = [&](IntRect* r, const IntRect* bound, IntRect* other, std::int64_t rw,
                         std::int64_t rh, std::int64_t ow, std::int64_t oh, IntRect* offsetSource)
    {
        if (bound->topLeft.x > r->topLeft.x)
        {
            *offX -= offsetSource->topLeft.x;
            other->topLeft.x += scaleMove(std::int64_t(bound->topLeft.x) - r->topLeft.x, ow, rw);
            r->topLeft.x = bound->topLeft.x;
        }
        if (bound->topLeft.y > r->topLeft.y)
        {
            *offY -= offsetSource->topLeft.y;
            other->topLeft.y += scaleMove(std::int64_t(bound->topLeft.y) - r->topLeft.y, oh, rh);
            r->topLeft.y = bound->topLeft.y;
        }
    };
    auto farEdges = [](IntRect* r, const IntRect* bound, IntRect* other)
    {
        if (bound->bottomRight.x < r->bottomRight.x)
        {
            other->bottomRight.x += bound->bottomRight.x - r->bottomRight.x;
            r->bottomRight.x = bound->bottomRight.x;
        }
        if (bound->bottomRight.y < r->bottomRight.y)
        {
            other->bottomRight.y += bound->bottomRight.y - r->bottomRight.y;
            r->bottomRight.y = bound->bottomRight.y;
        }
    };
    // Edge order left, top, right, bottom; both offsets subtract c's near edge before it moves.
    nearEdges(a, b, c, aw, ah, cw, ch, c);
    farEdges(a, b, c);
    nearEdges(c, d, a, cw, ch, aw, ah, c);
    farEdges(c, d, a);
    return rectNotEmpty(*a) && rectNotEmpty(*c);
}
