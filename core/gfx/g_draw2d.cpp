// The 2D drawing entries: they check, clip and compute addresses, and leave the pixels to the
// copiers, raster builders and renderers of the span folder, which check nothing.
#include "g_draw2d.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "assertlog.h"
#include "copy2d.h"
#include "g_bitmap.h"
#include "g_clip.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "p_raster.h"
#include "rbuild.h"
#include "render.h"

namespace
{

// ---- Clipping ----

// What a primitive may touch. With GFX_SURF_CLIP the clip rectangle within the surface (so a
// clip rectangle larger than the surface never lets a draw out of it); without it the
// surface, which the primitive must lie inside of, since nothing clips it.
struct DrawArea
{
    IntRect rect;
    bool clips;
    bool empty; // clipping to nothing: nothing is drawn
};

DrawArea drawAreaOf(GFXSurface* surface)
{
    DrawArea area{};
    surface->getExtent(&area.rect);
    area.clips = (surface->getFlags() & GFX_SURF_CLIP) != 0;
    area.empty = area.clips ? !intersectRect(&area.rect, surface->getClipRect())
                            : area.rect.topLeft.x > area.rect.bottomRight.x ||
                                  area.rect.topLeft.y > area.rect.bottomRight.y;
    return area;
}

bool rectEmpty(const IntRect& r)
{
    return r.topLeft.x > r.bottomRight.x || r.topLeft.y > r.bottomRight.y;
}

// A primitive that would need clipping on a surface that does not clip writes outside it:
// refused.
void refuseUnclipped(const char* entry)
{
    AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                   formatMessage("%s: Primitive lies outside an unclipped surface.", entry));
}

// ---- The raster list ----

// The list, when its pool holds the rows rasters a builder is about to write; otherwise a
// warning and null.
GFXRasterList* listFor(std::int32_t rasters, const char* entry)
{
    GFXRasterList* list = GFXSurface::getRasterList();
    if (rasters > 0 && list->pool && rasters <= list->maxRasters)
        return list;
    AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                   formatMessage("%s: Too many rows for the raster list.", entry));
    return nullptr;
}

// The header every 2D list starts with: rows scanlines from topY, the chain from the pool.
void setHeader(GFXRasterList* list, std::int32_t topY, std::int32_t rows, int color,
               std::uint8_t* transTable)
{
    list->topY = topY;
    list->height = rows;
    list->first = list->pool;
    list->unusedRasters = list->maxRasters - rows - 1;
    list->nextFree = nullptr;
    list->color = color;
    list->transTable = transTable;
    list->hazeShift = 0;
}

void renderList(GFXSurface* surface, GFXRasterList* list)
{
    std::uint8_t* address = surface->getAddress();
    if (!address)
        return;
    if (list->transTable)
        renderTranslucent(address, surface->getStride(), list);
    else
        renderSolid(address, surface->getStride(), list);
}

// ---- Translucency ----

// How a primitive in plain colour is drawn: through the palette's table while its current
// level is not 0, else solid (also when the palette has no tables to draw through).
struct ColourRule
{
    bool refused; // translucent on a write-only surface: fatal, nothing drawn
    std::uint8_t* table;
};

ColourRule colourRuleOf(GFXSurface* surface, const char* fatalText)
{
    const GFXPalette* pal = surface->getPalette();
    if (!pal || pal->currentTransLevel == 0)
        return {false, nullptr};
    if (surface->getFlags() & GFX_SURF_WRITEONLY)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, fatalText);
        return {true, nullptr};
    }
    return {false, pal->transTable};
}

// How a bitmap's pixels are drawn.
enum class BitmapRule
{
    None, // nothing: no pixels, an invisible translucency level, or refused
    Opaque,
    Transparent,
    Translucent
};

struct BitmapPixels
{
    BitmapRule rule;
    const std::uint8_t* table;
};

BitmapPixels bitmapPixelsOf(GFXSurface* surface, const GFXBitmap* bitmap, const char* entry)
{
    if (!bitmap->bits || bitmap->width <= 0 || bitmap->height <= 0)
        return {BitmapRule::None, nullptr};
    const std::int32_t type = bitmap->flags & GFX_BMP_DRAWTYPE_MASK;
    if (type == GFX_BMP_TRANSPARENT)
        return {BitmapRule::Transparent, nullptr};
    if (type != GFX_BMP_TRANSLUCENT && type != GFX_BMP_TRANSLUCENT + 1)
        return {BitmapRule::Opaque, nullptr};
    if (surface->getFlags() & GFX_SURF_WRITEONLY)
    {
        AssertLog::log(
            ASSERT_FATAL, __FILE__, __LINE__,
            formatMessage("%s: Cannot draw translucent bitmaps to a writeonly surface.", entry));
        return {BitmapRule::None, nullptr};
    }
    // Without a palette, or a palette without tables, there is nothing to translate through:
    // such bitmaps are drawn as at level 0.
    const GFXPalette* pal = surface->getPalette();
    if (!pal)
        return {BitmapRule::Transparent, nullptr};
    if (pal->transLevels - pal->currentTransLevel == 1)
        return {BitmapRule::None, nullptr};
    if (pal->currentTransLevel == 0 || !pal->transTable)
        return {BitmapRule::Transparent, nullptr};
    return {BitmapRule::Translucent, pal->transTable};
}

// ---- Lines ----

void drawLine(GFXSurface* surface, const IntPoint2* from, const IntPoint2* to, int color,
              const char* entry, const char* fatalText)
{
    const DrawArea area = drawAreaOf(surface);
    if (area.empty)
        return;
    IntPoint2 a = *from;
    IntPoint2 b = *to;
    if (area.clips)
    {
        if (!clipLine(&a, &b, &area.rect))
            return;
    }
    else if (!pointInRect(&a, &area.rect) || !pointInRect(&b, &area.rect))
    {
        refuseUnclipped(entry);
        return;
    }
    surface->getLastRect()->set(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                std::max(a.y, b.y));
    const ColourRule rule = colourRuleOf(surface, fatalText);
    if (rule.refused)
        return;
    const std::int32_t rows = lineRasterCount(&a, &b);
    GFXRasterList* list = listFor(rows, entry);
    if (!list)
        return;
    buildLineRasters(list->pool, &a, &b);
    setHeader(list, std::min(a.y, b.y), rows, color, rule.table);
    renderList(surface, list);
}

// ---- Ellipses ----

void drawEllipse(GFXSurface* surface, const IntRect* bounds, int color, bool filled,
                 const char* entry, const char* fatalText)
{
    if (rectEmpty(*bounds))
        return;
    const DrawArea area = drawAreaOf(surface);
    if (area.empty)
        return;
    if (!area.clips && !rectInRect(bounds, &area.rect))
    {
        refuseUnclipped(entry);
        return;
    }
    // Outlines are always drawn in plain colour.
    const ColourRule rule = filled ? colourRuleOf(surface, fatalText) : ColourRule{false, nullptr};
    if (rule.refused)
        return;
    GFXRasterList* list =
        listFor(filled ? ellipseRasterCount(bounds) : ellipseOutlineRasterCount(bounds), entry);
    if (!list)
        return;
    if (filled)
        buildEllipseRasters(list->pool, bounds);
    else
        buildEllipseOutlineRasters(list->pool, bounds);
    setHeader(list, bounds->topLeft.y, bounds->bottomRight.y - bounds->topLeft.y + 1, color,
              rule.table);
    IntRect touched = *bounds;
    if (area.clips)
    {
        if (clipRasterList(list, &area.rect, &touched))
            return;
        touched.topLeft.x = std::max(bounds->topLeft.x, area.rect.topLeft.x);
        touched.bottomRight.x = std::min(bounds->bottomRight.x, area.rect.bottomRight.x);
    }
    *surface->getLastRect() = touched;
    renderList(surface, list);
}

// ---- Bitmaps ----

const std::uint8_t* pixelAt(const GFXBitmap* bitmap, std::int32_t x, std::int32_t y)
{
    return bitmap->bits + std::ptrdiff_t(y) * bitmap->stride + x;
}

} // namespace

// ---- Points ----

void GFXDrawPoint2d(GFXSurface* surface, const IntPoint2* at, int color)
{
    const DrawArea area = drawAreaOf(surface);
    if (area.empty)
        return;
    if (!pointInRect(at, &area.rect))
    {
        if (!area.clips)
            refuseUnclipped("GFXDrawPoint2d");
        return;
    }
    if (std::uint8_t* pixel = surface->getAddress(at))
        *pixel = static_cast<std::uint8_t>(color);
}

// ---- Lines and rectangle outlines ----

void GFXDrawLine2d(GFXSurface* surface, const IntPoint2* from, const IntPoint2* to, int color)
{
    drawLine(surface, from, to, color, "GFXDrawLine2d",
             "GFXDrawLine2d: Cannot draw translucent lines to a writeonly surface.");
}

void GFXDrawRect2d(GFXSurface* surface, const IntRect* rect, int color)
{
    const IntPoint2 tl = rect->topLeft;
    const IntPoint2 br = rect->bottomRight;
    if (tl.y == br.y || tl.x == br.x)
    {
        GFXDrawLine2d(surface, &tl, &br, color);
        return;
    }
    const IntPoint2 tr(br.x, tl.y);
    const IntPoint2 bl(tl.x, br.y);
    GFXDrawLine2d(surface, &tl, &tr, color);
    GFXDrawLine2d(surface, &tr, &br, color);
    GFXDrawLine2d(surface, &tl, &bl, color);
    GFXDrawLine2d(surface, &bl, &br, color);
}

// ---- Filled rectangles ----

void GFXDrawRect2d_f(GFXSurface* surface, const IntRect* rect, int color)
{
    if (rect->topLeft.y == rect->bottomRight.y || rect->topLeft.x == rect->bottomRight.x)
    {
        GFXDrawLine2d(surface, &rect->topLeft, &rect->bottomRight, color);
        return;
    }
    if (rectEmpty(*rect))
        return;
    const DrawArea area = drawAreaOf(surface);
    if (area.empty)
        return;
    IntRect r = *rect;
    if (area.clips && !intersectRect(&r, &area.rect))
        return;
    *surface->getLastRect() = r;
    if (!rectInRect(&r, &area.rect))
    {
        AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                       "GFXDrawRect2d_f: Invalid post-clip rectangle.");
        return;
    }
    const ColourRule rule = colourRuleOf(
        surface, "GFXDrawRect2d_f: Cannot draw translucent rects to a writeonly surface.");
    if (rule.refused)
        return;
    std::uint8_t* dst = surface->getAddress(&r.topLeft);
    if (!dst)
        return;
    const std::int32_t cols = r.bottomRight.x - r.topLeft.x + 1;
    const std::int32_t rows = r.bottomRight.y - r.topLeft.y + 1;
    const std::int32_t skip = surface->getStride() - cols;
    if (rule.table)
        fillRectTranslucent(dst, skip, rows, cols, color, rule.table);
    else
        fillRect(dst, skip, rows, cols, color);
}

// ---- Ellipses ----

void GFXDrawCircle2d(GFXSurface* surface, const IntRect* bounds, int color)
{
    drawEllipse(surface, bounds, color, false, "GFXDrawCircle2d", nullptr);
}

void GFXDrawCircle2d_f(GFXSurface* surface, const IntRect* bounds, int color)
{
    drawEllipse(surface, bounds, color, true, "GFXDrawCircle2d_f",
                "GFXDrawCircle2d_f: Cannot draw translucent circles to a writeonly surface.");
}

// ---- Bitmaps ----

void GFXDrawBitmap2d(GFXSurface* surface, const GFXBitmap* bitmap, const IntPoint2* at, int flip)
{
    const IntRect whole(0, 0, bitmap->width - 1, bitmap->height - 1);
    GFXDrawBitmap2d_rf(surface, bitmap, &whole, at, flip);
}

void GFXDrawBitmap2d_rf(GFXSurface* surface, const GFXBitmap* bitmap, const IntRect* subRect,
                        const IntPoint2* at, int flip)
{
    const BitmapPixels pixels = bitmapPixelsOf(surface, bitmap, "GFXDrawBitmap2d_rf");
    if (pixels.rule == BitmapRule::None)
        return;
    const DrawArea area = drawAreaOf(surface);
    if (area.empty)
        return;
    // The destination is clipped in place in lastRect; the source always to the bitmap.
    IntRect src = *subRect;
    IntRect& dst = *surface->getLastRect();
    dst.set(at->x, at->y, at->x + (src.bottomRight.x - src.topLeft.x),
            at->y + (src.bottomRight.y - src.topLeft.y));
    const IntRect bitmapBounds(0, 0, bitmap->width - 1, bitmap->height - 1);
    const IntRect limit = area.clips ? area.rect : dst;
    if (!clipBitmapRects(&src, &bitmapBounds, &dst, &limit))
        return;
    if (!area.clips && !rectInRect(&dst, &area.rect))
    {
        refuseUnclipped("GFXDrawBitmap2d_rf");
        return;
    }
    const std::int32_t w = src.bottomRight.x - src.topLeft.x + 1;
    const std::int32_t h = src.bottomRight.y - src.topLeft.y + 1;
    // The flip mirrors the whole bitmap; the rectangle is then taken from the mirror.
    const int f = flip & GFX_FLIP_XY;
    const std::int32_t left =
        (f & GFX_FLIP_X) ? (bitmap->width - 1) - src.topLeft.x : src.topLeft.x;
    const std::int32_t top =
        (f & GFX_FLIP_Y) ? (bitmap->height - 1) - src.topLeft.y : src.topLeft.y;
    const std::int32_t stride = bitmap->stride;
    static constexpr int kSkipSign[4][2] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
    const std::int32_t srcSkip = kSkipSign[f][0] * stride + kSkipSign[f][1] * w;
    const std::uint8_t* source = pixelAt(bitmap, left, top);
    std::uint8_t* destination = surface->getAddress(&dst.topLeft);
    if (!destination)
        return;
    const std::int32_t dstSkip = surface->getStride() - w;
    const std::int32_t flipX = f & GFX_COPY_FLIP_X;
    switch (pixels.rule)
    {
    case BitmapRule::Opaque:
        copyBitmapRect(destination, source, w, h, srcSkip, dstSkip, flipX);
        break;
    case BitmapRule::Transparent:
        copyBitmapRectTransparent(destination, source, w, h, srcSkip, dstSkip, flipX);
        break;
    case BitmapRule::Translucent:
        copyBitmapRectTranslucent(destination, source, w, h, srcSkip, dstSkip, flipX, pixels.table);
        break;
    case BitmapRule::None:
        break;
    }
}

void GFXDrawBitmap2d_sf(GFXSurface* surface, const GFXBitmap* bitmap, const IntPoint2* at,
                        const IntPoint2* size, int mirror)
{
    if (size->x <= 0 || size->y <= 0)
        return;
    const BitmapPixels pixels = bitmapPixelsOf(surface, bitmap, "GFXDrawBitmap2d_sf");
    if (pixels.rule == BitmapRule::None)
        return;
    const DrawArea area = drawAreaOf(surface);
    if (area.empty)
        return;
    const std::int32_t W = bitmap->width;
    const std::int32_t H = bitmap->height;
    IntRect& dst = *surface->getLastRect();
    dst.set(at->x, at->y, at->x + size->x - 1, at->y + size->y - 1);
    IntRect src(0, 0, W - 1, H - 1);
    std::int32_t offX = 0;
    std::int32_t offY = 0;
    const int m = mirror & (GFX_MIRROR_X | GFX_MIRROR_Y);
    if (area.clips)
    {
        // Rows are always written top-down, so the traversal of a mirrored y starts at the
        // top too: the rows are clipped as a forward axis, and the start row found from the
        // clipped top below. (Clipping them as a mirrored axis would start a top-clipped
        // copy at the bitmap's last row.)
        if (!clipScaledBitmapRect(&src, &dst, &area.rect, &offX, &offY, m & GFX_CLIP_MIRROR_X))
            return;
    }
    else if (!rectInRect(&dst, &area.rect))
    {
        refuseUnclipped("GFXDrawBitmap2d_sf");
        return;
    }
    const std::int32_t cols = dst.bottomRight.x - dst.topLeft.x + 1;
    const std::int32_t rows = dst.bottomRight.y - dst.topLeft.y + 1;
    const std::int32_t left = (m & GFX_MIRROR_X) ? (W - 1) - src.bottomRight.x : src.topLeft.x;
    const std::int32_t top = (m & GFX_MIRROR_Y) ? (H - 1) - src.topLeft.y : src.topLeft.y;
    const std::int32_t rowStep = (m & GFX_MIRROR_Y) ? -bitmap->stride : bitmap->stride;
    const std::uint8_t* source = pixelAt(bitmap, left, top);
    const std::int32_t stride = surface->getStride();
    std::uint8_t* destination =
        surface->getAddress((m & GFX_MIRROR_X) ? dst.bottomRight.x : dst.topLeft.x, dst.topLeft.y);
    if (!destination)
        return;
    const std::int32_t dstSkip = (m & GFX_MIRROR_X) ? stride + cols : stride - cols;
    const std::int32_t skipCols = offX < 0 ? -offX : offX;
    const std::int32_t mirrorX = m & GFX_MIRROR_X;
    switch (pixels.rule)
    {
    case BitmapRule::Opaque:
        copyBitmapScaled(source, rowStep, W, H, destination, dstSkip, cols, rows, size->x, size->y,
                         skipCols, offY, mirrorX);
        break;
    case BitmapRule::Transparent:
        copyBitmapScaledTransparent(source, rowStep, W, H, destination, dstSkip, cols, rows,
                                    size->x, size->y, skipCols, offY, mirrorX);
        break;
    case BitmapRule::Translucent:
        copyBitmapScaledTranslucent(source, rowStep, W, H, destination, dstSkip, cols, rows,
                                    size->x, size->y, skipCols, offY, mirrorX, pixels.table);
        break;
    case BitmapRule::None:
        break;
    }
}
