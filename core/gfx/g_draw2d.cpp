// The 2D drawing entries: they check, clip and compute addresses, and leave the pixels to the
// copiers, raster builders and renderers of the span folder, which check nothing.
#include "g_draw2d.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "assertlog.h"
#include "copy2d.h"
#include "coverclip.h"
#include "g_bitmap.h"
#include "g_clip.h"
#include "g_cover.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "p_raster.h"
#include "rbuild.h"
#include "render.h"
#include "scale.h"
#include "span.h"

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

bool rectEmpty(const IntRect& r)
{
    return r.topLeft.x > r.bottomRight.x || r.topLeft.y > r.bottomRight.y;
}

// Every entry starts here, so it is worked out in line (a call and a struct handed back
// through memory cost a small draw more than the work): the extent, cut to the clip rectangle.
[[gnu::always_inline]] inline DrawArea drawAreaOf(GFXSurface* surface)
{
    DrawArea area{};
    area.rect.set(0, 0, surface->getWidth() - 1, surface->getHeight() - 1);
    area.clips = (surface->getFlags() & GFX_SURF_CLIP) != 0;
    if (area.clips)
    {
        const IntRect& clip = *surface->getClipRect();
        area.rect.topLeft.x = std::max(area.rect.topLeft.x, clip.topLeft.x);
        area.rect.topLeft.y = std::max(area.rect.topLeft.y, clip.topLeft.y);
        area.rect.bottomRight.x = std::min(area.rect.bottomRight.x, clip.bottomRight.x);
        area.rect.bottomRight.y = std::min(area.rect.bottomRight.y, clip.bottomRight.y);
    }
    area.empty = rectEmpty(area.rect);
    return area;
}

// a lies within b (and holds at least one pixel): clipping a to b changes nothing.
bool rectWithin(const IntRect& a, const IntRect& b)
{
    return !rectEmpty(a) && a.topLeft.x >= b.topLeft.x && a.topLeft.y >= b.topLeft.y &&
           a.bottomRight.x <= b.bottomRight.x && a.bottomRight.y <= b.bottomRight.y;
}

// A primitive that would need clipping on a surface that does not clip writes outside it:
// refused.
void refuseUnclipped(const char* entry)
{
    AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                   formatMessage("%s: Primitive lies outside an unclipped surface.", entry));
}

// The rectangle of a sub-rectangle draw: lastRect becomes src moved to at, clipped to the
// drawing area, and src is clipped to the bitmap, each moving the other. False when nothing
// is left, or (with a warning) when an unclipped surface would be overrun.
// In line: a call and its saved registers cost a small draw as much as the check itself.
[[gnu::always_inline]] inline bool clipSubRect(GFXSurface* surface, const GFXBitmap* bitmap,
                                               const IntPoint2* at, IntRect* src, const char* entry)
{
    const DrawArea area = drawAreaOf(surface);
    if (area.empty)
        return false;
    IntRect& dst = *surface->getLastRect();
    dst.set(at->x, at->y, at->x + (src->bottomRight.x - src->topLeft.x),
            at->y + (src->bottomRight.y - src->topLeft.y));
    const IntRect bitmapBounds(0, 0, bitmap->width - 1, bitmap->height - 1);
    // The usual draw, from within the bitmap to within the area, has nothing to clip.
    if (rectWithin(*src, bitmapBounds) && rectWithin(dst, area.rect))
        return true;
    const IntRect limit = area.clips ? area.rect : dst;
    if (!clipBitmapRects(src, &bitmapBounds, &dst, &limit))
        return false;
    if (!area.clips && !rectInRect(&dst, &area.rect))
    {
        refuseUnclipped(entry);
        return false;
    }
    return true;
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

// The "_ec" entries on a GFX_SURF_COVERAGE surface keep only the pixels still free in its
// coverage buffer; the scaler then moves the start values of rasters whose left end moved.
GFXCoverageBuffer* coverageOf(const GFXSurface* surface)
{
    return (surface->getFlags() & GFX_SURF_COVERAGE) ? surface->getCoverageBuffer() : nullptr;
}

void clipToCoverage(GFXSurface* surface, GFXRasterList* list, GFXScaler scaler)
{
    if (GFXCoverageBuffer* coverage = coverageOf(surface))
    {
        coverageClip(list, coverage);
        scaler(list);
    }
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
              bool coverage, const char* entry, const char* fatalText)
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
    if (coverage)
        clipToCoverage(surface, list, scalePlain);
    renderList(surface, list);
}

// ---- Ellipses ----

void drawEllipse(GFXSurface* surface, const IntRect* bounds, int color, bool filled, bool coverage,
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
    if (coverage)
    {
        // The clip to the clip rectangle left each span's ends in x and cnt, and marks only
        // the ends it moved (an end it did not move has no lx or rx): the coverage clip must
        // take the spans as they stand.
        for (GFXRaster* r = list->first; r; r = r->next)
            r->f &= ~(GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP);
        clipToCoverage(surface, list, scalePlain);
    }
    renderList(surface, list);
}

// ---- Rectangle outlines ----

using LineEntry = void (*)(GFXSurface*, const IntPoint2*, const IntPoint2*, int);

// Top, right, left, bottom: lastRect ends as the last edge drawn.
void drawOutline(GFXSurface* surface, const IntRect* rect, int color, LineEntry line)
{
    const IntPoint2 tl = rect->topLeft;
    const IntPoint2 br = rect->bottomRight;
    if (tl.y == br.y || tl.x == br.x)
    {
        line(surface, &tl, &br, color);
        return;
    }
    const IntPoint2 tr(br.x, tl.y);
    const IntPoint2 bl(tl.x, br.y);
    line(surface, &tl, &tr, color);
    line(surface, &tr, &br, color);
    line(surface, &tl, &bl, color);
    line(surface, &bl, &br, color);
}

// ---- Bitmaps ----

// ---- Stretched walks along a raster list ----

// The copiers walk the source with a 32-bit fraction: size / dest pixels per step, the whole
// part q, the fraction f (rounded down). A forward walk adds f plus extra and carries; a
// backward one (mirrored columns) counts down from just below one and borrows.
struct Step32
{
    std::int64_t q;
    std::uint64_t f;
};

Step32 step32(std::int32_t size, std::int32_t dest)
{
    return {size / dest, (std::uint64_t(size % dest) << 32) / std::uint64_t(dest)};
}

// The rows' walk starts one 16-bit unit into its first row.
constexpr std::uint64_t kRowStartFraction = 0x10000;

// 16.16 position after skipped steps of a forward walk from 0 with the given start fraction.
std::int32_t forwardStart(std::int32_t size, std::int32_t dest, std::int32_t skipped,
                          std::uint64_t extra, std::uint64_t startFraction)
{
    const Step32 s = step32(size, dest);
    const std::uint64_t total = startFraction + std::uint64_t(skipped) * (s.f + extra);
    const std::int64_t whole = skipped * s.q + std::int64_t(total >> 32);
    return static_cast<std::int32_t>((std::uint64_t(whole) << 16) | ((total >> 16) & 0xFFFF));
}

// The same for a backward walk from the last source pixel.
std::int32_t backwardStart(std::int32_t size, std::int32_t dest, std::int32_t skipped)
{
    const Step32 s = step32(size, dest);
    const std::int64_t left = std::int64_t(0xFFFF0000u) - std::int64_t(skipped) * std::int64_t(s.f);
    const std::int64_t borrows = left >= 0 ? 0 : (-left + 0xFFFFFFFFll) >> 32;
    const std::int64_t whole = (size - 1) - skipped * s.q - borrows;
    const std::uint64_t fraction = std::uint64_t(left + (borrows << 32));
    return static_cast<std::int32_t>((std::uint64_t(whole) << 16) | ((fraction >> 16) & 0xFFFF));
}

const std::uint8_t* pixelAt(const GFXBitmap* bitmap, std::int32_t x, std::int32_t y)
{
    return bitmap->bits + std::ptrdiff_t(y) * bitmap->stride + x;
}

// The usual bitmap draw: w x h pixels from (x, y) of the bitmap, a rectangle within it, not
// flipped, opaque or transparent, landing wholly inside the drawing area of a locked surface
// (an unlocked one is left to the general path and its assertion). It has nothing to clip,
// mirror or refuse, so it goes straight to the copier, with the lastRect, addresses and skips
// the general path would work out for it. False, with nothing done, for every other draw. In
// line, so the entries pay for its tests and nothing else.
[[gnu::always_inline]] inline bool drawBitmapDirect(GFXSurface* surface, const GFXBitmap* bitmap,
                                                    std::int32_t x, std::int32_t y, std::int32_t w,
                                                    std::int32_t h, const IntPoint2* at, int flip)
{
    const std::int32_t type = bitmap->flags & GFX_BMP_DRAWTYPE_MASK;
    std::uint8_t* pixels = surface->lockedAddress();
    if ((flip & GFX_FLIP_XY) || !bitmap->bits || type == GFX_BMP_TRANSLUCENT ||
        type == GFX_BMP_TRANSLUCENT + 1 || !pixels)
        return false;
    // Inside the surface (so the far corner is a sum that cannot overflow), and with
    // GFX_SURF_CLIP inside the clip rectangle too.
    const std::int32_t ax = at->x;
    const std::int32_t ay = at->y;
    if (ax < 0 || ay < 0 || ax > surface->getWidth() - w || ay > surface->getHeight() - h)
        return false;
    const std::int32_t right = ax + (w - 1);
    const std::int32_t bottom = ay + (h - 1);
    if (surface->getFlags() & GFX_SURF_CLIP)
    {
        const IntRect& clip = *surface->getClipRect();
        if (ax < clip.topLeft.x || ay < clip.topLeft.y || right > clip.bottomRight.x ||
            bottom > clip.bottomRight.y)
            return false;
    }
    surface->getLastRect()->set(ax, ay, right, bottom);
    const std::int32_t stride = surface->getStride();
    std::uint8_t* destination = pixels + std::ptrdiff_t(ay) * stride + ax;
    const std::uint8_t* source = pixelAt(bitmap, x, y);
    const std::int32_t srcSkip = bitmap->stride - w;
    const std::int32_t dstSkip = stride - w;
    if (type == GFX_BMP_TRANSPARENT)
        copyBitmapRectForwardTransparent(destination, source, w, h, srcSkip, dstSkip);
    else
        copyBitmapRectForward(destination, source, w, h, srcSkip, dstSkip);
    return true;
}

// The whole bitmap through the sub-rectangle entry. Out of line, so the rectangle it hands
// on by address costs the entry's direct draws no stack frame.
[[gnu::noinline]] void drawWholeBitmap(GFXSurface* surface, const GFXBitmap* bitmap,
                                       const IntPoint2* at, int flip)
{
    const IntRect whole(0, 0, bitmap->width - 1, bitmap->height - 1);
    GFXDrawBitmap2d_rf(surface, bitmap, &whole, at, flip);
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
    drawLine(surface, from, to, color, false, "GFXDrawLine2d",
             "GFXDrawLine2d: Cannot draw translucent lines to a writeonly surface.");
}

void GFXDrawLine2d_ec(GFXSurface* surface, const IntPoint2* from, const IntPoint2* to, int color)
{
    drawLine(surface, from, to, color, true, "GFXDrawLine2d_ec",
             "GFXDrawLine2d_ec: Cannot draw translucent lines to a writeonly surface.");
}

void GFXDrawRect2d(GFXSurface* surface, const IntRect* rect, int color)
{
    drawOutline(surface, rect, color, GFXDrawLine2d);
}

void GFXDrawRect2d_ec(GFXSurface* surface, const IntRect* rect, int color)
{
    drawOutline(surface, rect, color, GFXDrawLine2d_ec);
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
    // A rectangle inside the area is drawn as it stands: nothing to clip, nothing to check again.
    const bool inside = rectWithin(r, area.rect);
    if (!inside && area.clips && !intersectRect(&r, &area.rect))
        return;
    *surface->getLastRect() = r;
    if (!inside && !rectWithin(r, area.rect))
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
    drawEllipse(surface, bounds, color, false, false, "GFXDrawCircle2d", nullptr);
}

void GFXDrawCircle2d_f(GFXSurface* surface, const IntRect* bounds, int color)
{
    drawEllipse(surface, bounds, color, true, false, "GFXDrawCircle2d_f",
                "GFXDrawCircle2d_f: Cannot draw translucent circles to a writeonly surface.");
}

// ---- Bitmaps ----

void GFXDrawBitmap2d(GFXSurface* surface, const GFXBitmap* bitmap, const IntPoint2* at, int flip)
{
    // The whole bitmap lies within itself whenever it has pixels.
    if (bitmap->width > 0 && bitmap->height > 0 &&
        drawBitmapDirect(surface, bitmap, 0, 0, bitmap->width, bitmap->height, at, flip))
        return;
    drawWholeBitmap(surface, bitmap, at, flip);
}

void GFXDrawBitmap2d_rf(GFXSurface* surface, const GFXBitmap* bitmap, const IntRect* subRect,
                        const IntPoint2* at, int flip)
{
    const IntRect& sub = *subRect;
    if (sub.topLeft.x >= 0 && sub.topLeft.y >= 0 && sub.topLeft.x <= sub.bottomRight.x &&
        sub.topLeft.y <= sub.bottomRight.y && sub.bottomRight.x < bitmap->width &&
        sub.bottomRight.y < bitmap->height &&
        drawBitmapDirect(surface, bitmap, sub.topLeft.x, sub.topLeft.y,
                         sub.bottomRight.x - sub.topLeft.x + 1,
                         sub.bottomRight.y - sub.topLeft.y + 1, at, flip))
        return;
    const BitmapPixels pixels = bitmapPixelsOf(surface, bitmap, "GFXDrawBitmap2d_rf");
    if (pixels.rule == BitmapRule::None)
        return;
    IntRect src = *subRect;
    if (!clipSubRect(surface, bitmap, at, &src, "GFXDrawBitmap2d_rf"))
        return;
    const IntRect& dst = *surface->getLastRect();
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

// ---- The coverage forms ----

void GFXDrawPoint2d_ec(GFXSurface* surface, const IntPoint2* at, int color)
{
    // Clipped to the clip rectangle like every other entry, then to the coverage buffer.
    const DrawArea area = drawAreaOf(surface);
    if (area.empty)
        return;
    if (!pointInRect(at, &area.rect))
    {
        if (!area.clips)
            refuseUnclipped("GFXDrawPoint2d_ec");
        return;
    }
    if (GFXCoverageBuffer* coverage = coverageOf(surface))
    {
        GFXRasterList* list = listFor(1, "GFXDrawPoint2d_ec");
        if (!list)
            return;
        GFXRaster& raster = list->pool[0];
        raster.f = 0;
        raster.x = at->x;
        raster.cnt = 0;
        raster.next = nullptr;
        setHeader(list, at->y, 1, color, nullptr);
        coverageClip(list, coverage);
        if (list->first->f & GFX_RASTER_EMPTY)
            return;
    }
    if (std::uint8_t* pixel = surface->getAddress(at))
        *pixel = static_cast<std::uint8_t>(color);
}

void GFXDrawRect2d_f_ec(GFXSurface* surface, const IntRect* rect, int color)
{
    if (rect->topLeft.y == rect->bottomRight.y || rect->topLeft.x == rect->bottomRight.x)
    {
        GFXDrawLine2d_ec(surface, &rect->topLeft, &rect->bottomRight, color);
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
    const ColourRule rule = colourRuleOf(
        surface, "GFXDrawRect2d_f_ec: Cannot draw translucent rects to a writeonly surface.");
    if (rule.refused)
        return;
    const std::int64_t rows = std::int64_t(r.bottomRight.y) - r.topLeft.y + 1;
    GFXRasterList* list = listFor(
        static_cast<std::int32_t>(std::min<std::int64_t>(rows, INT32_MAX)), "GFXDrawRect2d_f_ec");
    if (!list)
        return;
    buildRectRasters(list->pool, static_cast<std::int32_t>(rows), r.topLeft.x,
                     r.bottomRight.x - r.topLeft.x);
    setHeader(list, r.topLeft.y, static_cast<std::int32_t>(rows), color, rule.table);
    clipToCoverage(surface, list, scalePlain);
    if (!rasterListInRect(list, &area.rect))
    {
        AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                       "GFXDrawRect2d_f_ec: Invalid post-clip rasterList.");
        return;
    }
    renderList(surface, list);
}

void GFXDrawCircle2d_ec(GFXSurface* surface, const IntRect* bounds, int color)
{
    drawEllipse(surface, bounds, color, false, true, "GFXDrawCircle2d_ec", nullptr);
}

void GFXDrawCircle2d_f_ec(GFXSurface* surface, const IntRect* bounds, int color)
{
    drawEllipse(surface, bounds, color, true, true, "GFXDrawCircle2d_f_ec",
                "GFXDrawCircle2d_f_ec: Cannot draw translucent circles to a writeonly surface.");
}

void GFXDrawBitmap2d_ec(GFXSurface* surface, const GFXBitmap* bitmap, const IntPoint2* at, int flip)
{
    const IntRect whole(0, 0, bitmap->width - 1, bitmap->height - 1);
    GFXDrawBitmap2d_rf_ec(surface, bitmap, &whole, at, flip);
}

void GFXDrawBitmap2d_rf_ec(GFXSurface* surface, const GFXBitmap* bitmap, const IntRect* subRect,
                           const IntPoint2* at, int flip)
{
    const BitmapPixels pixels = bitmapPixelsOf(surface, bitmap, "GFXDrawBitmap2d_rf_ec");
    if (pixels.rule == BitmapRule::None)
        return;
    // As in the direct form, the source is clipped to the bitmap too, so no raster reads
    // outside it.
    IntRect src = *subRect;
    if (!clipSubRect(surface, bitmap, at, &src, "GFXDrawBitmap2d_rf_ec"))
        return;
    const IntRect& dst = *surface->getLastRect();
    const std::int32_t rows = dst.bottomRight.y - dst.topLeft.y + 1;
    GFXRasterList* list = listFor(rows, "GFXDrawBitmap2d_rf_ec");
    if (!list)
        return;
    const int f = flip & GFX_FLIP_XY;
    const std::int32_t column =
        (f & GFX_FLIP_X) ? (bitmap->width - 1) - src.topLeft.x : src.topLeft.x;
    const std::int32_t row =
        (f & GFX_FLIP_Y) ? (bitmap->height - 1) - src.topLeft.y : src.topLeft.y;
    setHeader(list, dst.topLeft.y, rows, 0, nullptr);
    list->setSUInt((f & GFX_FLIP_X) ? -1 : 1);
    list->setSVInt(0);
    buildBitmapRasters(list, rows, dst.topLeft.x, dst.bottomRight.x - dst.topLeft.x, column, row,
                       (f & GFX_FLIP_Y) ? -1 : 1);
    clipToCoverage(surface, list, scaleLinearTexture);
    std::uint8_t* rowTop = surface->getAddress(0, list->topY);
    if (!rowTop)
        return;
    const std::int32_t stride = surface->getStride();
    const std::int32_t rowStep = (f & GFX_FLIP_Y) ? -bitmap->stride : bitmap->stride;
    switch (pixels.rule)
    {
    case BitmapRule::Opaque:
        copyRasterBitmap(list, rowTop, stride, bitmap->bits, rowStep);
        break;
    case BitmapRule::Transparent:
        copyRasterBitmapTransparent(list, rowTop, stride, bitmap->bits, rowStep);
        break;
    case BitmapRule::Translucent:
        copyRasterBitmapTranslucent(list, rowTop, stride, pixelAt(bitmap, 0, list->first->v),
                                    rowStep, pixels.table);
        break;
    case BitmapRule::None:
        break;
    }
}

void GFXDrawBitmap2d_sf_ec(GFXSurface* surface, const GFXBitmap* bitmap, const IntPoint2* at,
                           const IntPoint2* size, int mirror)
{
    if (size->x <= 0 || size->y <= 0)
        return;
    const BitmapPixels pixels = bitmapPixelsOf(surface, bitmap, "GFXDrawBitmap2d_sf_ec");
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
        // Every raster is written left to right and the rows top-down whatever the mirror,
        // the source walking backward instead: both axes are clipped as forward ones, and the
        // start found from the clipped left and top below.
        if (!clipScaledBitmapRect(&src, &dst, &area.rect, &offX, &offY, 0))
            return;
    }
    else if (!rectInRect(&dst, &area.rect))
    {
        refuseUnclipped("GFXDrawBitmap2d_sf_ec");
        return;
    }
    const std::int32_t rows = dst.bottomRight.y - dst.topLeft.y + 1;
    GFXRasterList* list = listFor(rows, "GFXDrawBitmap2d_sf_ec");
    if (!list)
        return;
    // The 16.16 start positions: where the copier's walks of the unclipped copy stand after the
    // clipped columns and rows, so a clipped stretch is a slice of the unclipped one.
    const std::int32_t u =
        (m & GFX_MIRROR_X) ? backwardStart(W, size->x, offX) : forwardStart(W, size->x, offX, 1, 0);
    std::int32_t v = forwardStart(H, size->y, offY, 0, kRowStartFraction);
    if (m & GFX_MIRROR_Y)
        v = static_cast<std::int32_t>((std::uint32_t(H - 1 - (v >> 16)) << 16) | (v & 0xFFFF));
    const std::int32_t su = static_cast<std::int32_t>((std::int64_t(W) << 16) / size->x);
    const std::int32_t sv = static_cast<std::int32_t>((std::int64_t(H) << 16) / size->y);
    setHeader(list, dst.topLeft.y, rows, 0, nullptr);
    list->setSUInt((m & GFX_MIRROR_X) ? -su : su);
    list->setSVInt(0);
    buildBitmapRasters(list, rows, dst.topLeft.x, dst.bottomRight.x - dst.topLeft.x, u, v,
                       (m & GFX_MIRROR_Y) ? -sv : sv);
    clipToCoverage(surface, list, scaleLinearTexture);
    std::uint8_t* rowTop = surface->getAddress(0, list->topY);
    if (!rowTop)
        return;
    const std::int32_t stride = surface->getStride();
    const std::int32_t rowStep = (m & GFX_MIRROR_Y) ? -bitmap->stride : bitmap->stride;
    const std::uint8_t* srcRow = pixelAt(bitmap, 0, list->first->v >> 16);
    const std::int32_t dir = (m & GFX_MIRROR_X) ? -1 : 1;
    switch (pixels.rule)
    {
    case BitmapRule::Opaque:
        copyRasterBitmapScaled(list, rowTop, stride, srcRow, rowStep, W, size->x, H, size->y, dir);
        break;
    case BitmapRule::Transparent:
        copyRasterBitmapScaledTransparent(list, rowTop, stride, srcRow, rowStep, W, size->x, H,
                                          size->y, dir);
        break;
    case BitmapRule::Translucent:
        copyRasterBitmapScaledTranslucent(list, rowTop, stride, srcRow, rowStep, W, size->x, H,
                                          size->y, dir, pixels.table);
        break;
    case BitmapRule::None:
        break;
    }
}
