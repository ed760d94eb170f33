// The raster builders. The ellipse walk is a midpoint walk of one quadrant in 32-bit
// arithmetic that wraps, divisions unsigned and comparisons signed; the line builder is a
// digital differential analyser whose 32-bit fraction carries into a two-entry run table.
#include "rbuild.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "m_int32.h"

namespace
{

using u32 = std::uint32_t;

std::int32_t s32(u32 v)
{
    return static_cast<std::int32_t>(v);
}

// Rows of the bounds, 0 when empty or beyond the 32-bit range of the pool.
std::int64_t boundsRows(const IntRect* b)
{
    // Width and height are taken in 64 bits, so bounds spanning most of the int32 range cannot
    // overflow; y from INT32_MIN to INT32_MAX gives 2^32 rows and so 0.
    const std::int64_t w = std::int64_t(b->bottomRight.x) - b->topLeft.x + 1;
    const std::int64_t h = std::int64_t(b->bottomRight.y) - b->topLeft.y + 1;
    // A width of 0 or less also gives 0, so bounds inverted in either direction build nothing.
    return w > 0 && h > 0 && h <= INT32_MAX ? h : 0;
}

// Chains count rasters from first in pool order, the first without GFX_RASTER_NEWLINE.
void chainRows(GFXRaster* first, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Flags are assigned, not or-ed, so any flag left from an earlier use of the pool is
        // cleared; the renderers step down a row before each NEWLINE raster, so the first stays on
        // topY.
        first[i].f = i == 0 ? 0 : GFX_RASTER_NEWLINE;
        first[i].next = i + 1 < count ? &first[i + 1] : nullptr;
    }
}

// Keeps a span inside the bounds' columns; a span left without pixels becomes empty.
void keepInColumns(GFXRaster* r, std::int32_t x1, std::int32_t x2)
{
    // cnt is one less than the pixel count, so a negative cnt, such as the builders' -1 preset,
    // means no pixel; x and cnt are then left as they are.
    if (r->cnt < 0)
    {
        r->f |= GFX_RASTER_EMPTY;
        return;
    }
    // For x 5, cnt 10 (columns 5 to 15) against columns 8 to 12 the span becomes x 8, cnt 4; with
    // x 20 and cnt 3, hi 12 falls below lo 20 and the span is marked empty.
    const std::int64_t last = std::int64_t(r->x) + r->cnt;
    const std::int64_t lo = std::max<std::int64_t>(r->x, x1);
    const std::int64_t hi = std::min<std::int64_t>(last, x2);
    if (hi < lo)
    {
        r->f |= GFX_RASTER_EMPTY;
        return;
    }
    r->x = static_cast<std::int32_t>(lo);
    r->cnt = static_cast<std::int32_t>(hi - lo);
}

// The set-up of both ellipse walks (the spans grow from xc; c is the first count).
struct EllipseSetup
{
    // h is the height's parity, which sets the first count and the outline's right offsets; xc
    // lies half the width right of the left edge.
    std::int32_t W, H, h, xc;
    // a2 and b2 approximate the squares of the half-width and half-height; d is the midpoint
    // decision value, and tx and ty are the terms whose crossing ends the first region.
    u32 n, b2, a2, d, tx, ty;
    bool exact; // false outside the fixed-point range of the walk
};

EllipseSetup ellipseSetup(const IntRect* b)
{
    EllipseSetup e{};
    e.W = b->bottomRight.x - b->topLeft.x + 1;
    e.H = b->bottomRight.y - b->topLeft.y + 1;
    e.h = e.H & 1;
    e.xc = b->topLeft.x + (e.W >> 1);
    // For bounds 10 wide and 6 high, k is 39321, kk 23592, n 3, b2 9 and a2 (9 << 16) / 23592 =
    // 25, the square of the half-width.
    const u32 k = (u32(e.H) << 16) / u32(e.W);             // aspect in 16.16
    const std::uint64_t kk = (std::uint64_t(k) * k) >> 16; // its square in 16.16
    // n * n * 65536 fits in 32 bits below 512 rows; kk must be neither 0 nor beyond 32 bits.
    e.exact = e.H < 512 && kk != 0 && kk <= 0xFFFFFFFFu;
    if (!e.exact)
        return e;
    e.n = u32(e.H) >> 1;
    e.b2 = e.n * e.n;
    e.a2 = u32((std::uint64_t(e.b2) << 16) / kk);
    // In that example d starts at 25 - 432 + 300 = -107, held wrapped and read through s32, and tx
    // at 75.
    e.d = e.a2 + 2 * e.b2 * (1 - e.a2) + 2 * e.a2 * e.n * (e.n - 1);
    e.tx = e.n * e.a2;
    e.ty = 0;
    return e;
}

// Outside the walk's range, each row holds the pixels whose centres lie inside the true
// ellipse of the bounds (at least the middle pixel on the middle rows); spans are relative
// to x1.
struct RowSpan
{
    std::int32_t first, last; // last < first: no pixels
};

std::vector<RowSpan> exactEllipseRows(std::int32_t W, std::int32_t H)
{
    std::vector<RowSpan> rows(static_cast<std::size_t>(H));
    const long double a = W / 2.0L, bh = H / 2.0L;
    for (std::int32_t i = 0; i < H; ++i)
    {
        // dy is the row centre's distance from the middle as a fraction of the half-height,
        // strictly between -1 and 1.
        const long double dy = (i + 0.5L - bh) / bh;
        const long double hw = a * std::sqrt(std::max(0.0L, 1.0L - dy * dy));
        // Column j's centre is j + 0.5, hence ceiling and floor of a -/+ hw - 0.5; for W 4 and H
        // 2, row 0 has hw about 1.73 and gets columns 0 to 3.
        auto lo = static_cast<std::int64_t>(std::ceil(a - hw - 0.5L));
        auto hi = static_cast<std::int64_t>(std::floor(a + hw - 0.5L));
        lo = std::max<std::int64_t>(lo, 0);
        hi = std::min<std::int64_t>(hi, W - 1);
        rows[std::size_t(i)] = {static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi)};
    }
    return rows;
}

// The filled walk, calling put(row, x, count) for the rows it writes, top and bottom.
template <typename Put> void walkFilledEllipse(const IntRect* b, Put put)
{
    EllipseSetup e = ellipseSetup(b);
    if (!e.exact)
    {
        const std::vector<RowSpan> rows = exactEllipseRows(e.W, e.H);
        for (std::int32_t i = 0; i < e.H; ++i)
            put(i, b->topLeft.x + rows[std::size_t(i)].first,
                rows[std::size_t(i)].last - rows[std::size_t(i)].first);
        return;
    }
    // top and bottom move towards each other, so each write goes to a mirrored pair; middle rows
    // can be written more than once, the last write standing.
    std::int32_t top = 0, bottom = e.H - 1;
    // c starts at h - 1: 0, one pixel at xc, for odd heights, and all ones, read as -1, for even
    // ones; each column step moves x left and adds 2 to c. For 10 by 6 the rows get 4, 8, 10, 10,
    // 8 and 4 pixels.
    u32 x = u32(e.xc), c = u32(e.h - 1), A = 0;
    auto writePair = [&]
    {
        put(top, s32(x), s32(c));
        put(bottom, s32(x), s32(c));
        ++top;
        --bottom;
    };
    // First region: every pass steps one column out, and a row pair is written and left only when
    // d is not negative, so rows near the top and bottom take several columns.
    while (s32(e.tx) > s32(e.ty))
    {
        if (s32(e.d) >= 0)
        {
            writePair();
            --e.n;
            e.tx -= e.a2;
            e.d -= 4 * e.tx;
        }
        --x;
        c += 2;
        ++A;
        e.d += 6 * e.b2 + 4 * e.ty;
        e.ty += e.b2;
    }
    e.d = 2 * e.b2 * A * (A + 1) + 2 * e.a2 * ((e.n - 2) * e.n + 1) + e.b2 * (1 - 2 * e.a2);
    e.ty = 4 * e.a2 * e.n;
    e.tx = 4 * e.b2 * A;
    // n + 1 passes, each stepping at most one column out when d is not positive; the bound is
    // 64-bit so n near INT32_MAX cannot overflow it, and a negative n runs no pass.
    for (std::int64_t i = 0; i < std::int64_t(s32(e.n)) + 1; ++i)
    {
        writePair();
        if (s32(e.d) <= 0)
        {
            ++A;
            c += 2;
            --x;
            e.tx += 4 * e.b2;
            e.d += e.tx;
        }
        e.d += 6 * e.a2 - e.ty;
        e.ty -= 4 * e.a2;
    }
}

} // namespace

std::int32_t ellipseRasterCount(const IntRect* bounds)
{
    return static_cast<std::int32_t>(boundsRows(bounds));
}

std::int32_t ellipseOutlineRasterCount(const IntRect* bounds)
{
    const std::int64_t rows = boundsRows(bounds);
    // Doubling is checked first, so bounds over INT32_MAX / 2 rows give 0.
    return rows <= INT32_MAX / 2 ? static_cast<std::int32_t>(2 * rows) : 0;
}

std::int32_t lineRasterCount(const IntPoint2* from, const IntPoint2* to)
{
    const std::int64_t rows = std::llabs(std::int64_t(to->y) - from->y) + 1;
    return rows <= INT32_MAX ? static_cast<std::int32_t>(rows) : 0;
}

void buildBitmapRasters(GFXRasterList* list, std::int32_t rows, std::int32_t x, std::int32_t cnt,
                        std::int32_t u, std::int32_t v, std::int32_t vStep)
{
    // Only this builder checks the pool; the others take a bare raster pointer and rely on the
    // caller's count check.
    if (rows <= 0 || rows > list->maxRasters)
        return;
    GFXRaster* const first = list->pool;
    chainRows(first, rows);
    for (std::int32_t i = 0; i < rows; ++i)
    {
        first[i].x = x;
        first[i].cnt = cnt;
        first[i].u = u;
        first[i].v = wrapAdd32(v, wrapMul32(i, vStep));
    }
}

void buildRectRasters(GFXRaster* first, std::int32_t rows, std::int32_t x, std::int32_t cnt)
{
    // Only x, cnt, f and next are written; u, v and the rest keep what the pool held.
    if (rows <= 0)
        return;
    chainRows(first, rows);
    for (std::int32_t i = 0; i < rows; ++i)
    {
        first[i].x = x;
        first[i].cnt = cnt;
    }
}

void buildEllipseRasters(GFXRaster* first, const IntRect* bounds)
{
    const std::int32_t rows = ellipseRasterCount(bounds);
    if (rows <= 0)
        return;
    chainRows(first, rows);
    // Presetting cnt to -1 makes any row the walk does not reach end empty after the column pass.
    for (std::int32_t i = 0; i < rows; ++i)
    {
        first[i].x = bounds->topLeft.x;
        first[i].cnt = -1;
    }
    walkFilledEllipse(bounds,
                      [&](std::int32_t row, std::int32_t x, std::int32_t cnt)
                      {
                          if (row >= 0 && row < rows)
                          {
                              first[row].x = x;
                              first[row].cnt = cnt;
                          }
                      });
    // The walk's spans are not limited to the columns, so each is clipped to them here.
    for (std::int32_t i = 0; i < rows; ++i)
        keepInColumns(&first[i], bounds->topLeft.x, bounds->bottomRight.x);
}

void buildEllipseOutlineRasters(GFXRaster* first, const IntRect* bounds)
{
    const std::int32_t H = ellipseOutlineRasterCount(bounds) / 2;
    if (H <= 0)
        return;
    GFXRaster* const left = first;
    GFXRaster* const right = first + H;
    for (std::int32_t i = 0; i < H; ++i)
    {
        // Each piece is cleared whole; only left pieces take NEWLINE, so a right piece stays on
        // its left piece's row.
        left[i] = {};
        right[i] = {};
        left[i].f = i == 0 ? 0 : GFX_RASTER_NEWLINE;
        left[i].next = &right[i];
        right[i].next = i + 1 < H ? &left[i + 1] : nullptr;
        left[i].cnt = right[i].cnt = -1;
    }
    const std::int32_t x1 = bounds->topLeft.x, x2 = bounds->bottomRight.x;

    EllipseSetup e = ellipseSetup(bounds);
    if (!e.exact)
    {
        // Each row's pieces cover what its filled span adds to the next row's towards the
        // middle; the middle rows take their whole span.
        const std::vector<RowSpan> rows = exactEllipseRows(e.W, e.H);
        for (std::int32_t i = 0; i < H; ++i)
        {
            const RowSpan s = rows[std::size_t(i)];
            // inner is the neighbouring row towards the middle: the next one in the upper half,
            // the previous one in the lower.
            const std::int32_t inner = i < H / 2 ? i + 1 : i - 1;
            // For H 6 the middle rows are 2 and 3, for H 5 only row 2; a single row has no inner
            // row and counts as middle.
            const bool middle = inner < 0 || inner >= H || (e.h && i == H / 2) ||
                                (!e.h && (i == H / 2 || i == H / 2 - 1));
            if (s.last < s.first)
                continue;
            std::int32_t leftEnd = s.last, rightStart = s.first;
            if (!middle)
            {
                const RowSpan n = rows[std::size_t(inner)];
                // A piece reaches from the row's end to one short of the inner row's end, at least
                // one pixel: s 2..7 with inner 0..9 gives a left pixel at 2 and a right one at 7.
                leftEnd = std::max(s.first, n.first - 1);
                rightStart = std::min(s.last, n.last + 1);
            }
            const std::int32_t mid = (s.first + s.last) / 2;
            // Middle rows split at mid: 0..9 gives 0..4 and 5..9; a one-column span puts its pixel
            // in both pieces.
            if (middle)
            {
                leftEnd = mid;
                rightStart = mid + 1 <= s.last ? mid + 1 : s.last;
            }
            left[i].x = x1 + s.first;
            left[i].cnt = leftEnd - s.first;
            right[i].x = x1 + rightStart;
            right[i].cnt = s.last - rightStart;
        }
    }
    else
    {
        std::int32_t top = 0, bottom = H - 1;
        u32 r = u32(e.h - 1), A = 0;
        const u32 xc = u32(e.xc), h = u32(e.h);
        auto inRows = [H](std::int32_t i) { return i >= 0 && i < H; };
        // A right piece's start is fixed when the walk reaches its row, while writeRow sets the
        // left start xc - A and both counts when it leaves, so both pieces take r + 1 pixels.
        auto rightX = [&](std::int32_t i, u32 x)
        {
            if (inRows(i))
                right[i].x = s32(x);
        };
        auto writeRow = [&](std::int32_t i, u32 leftCnt, u32 rightCnt)
        {
            if (!inRows(i))
                return;
            left[i].x = s32(xc - A);
            left[i].cnt = s32(leftCnt);
            right[i].cnt = s32(rightCnt);
        };
        rightX(top, xc);
        rightX(bottom, xc);
        while (s32(e.tx) > s32(e.ty))
        {
            if (s32(e.d) >= 0)
            {
                writeRow(top, r, r);
                writeRow(bottom, r, r);
                ++top;
                --bottom;
                rightX(top, xc + A + h);
                rightX(bottom, xc + A + h);
                --e.n;
                e.tx -= e.a2;
                e.d -= 4 * e.tx;
                // All ones, so the increment below makes it 0 for the new row's first column.
                r = u32(-1);
            }
            ++r;
            ++A;
            e.d += 6 * e.b2 + 4 * e.ty;
            e.ty += e.b2;
        }
        e.d = 2 * e.b2 * A * (A + 1) + 2 * e.a2 * ((e.n - 2) * e.n + 1) + e.b2 * (1 - 2 * e.a2);
        e.ty = 4 * e.a2 * e.n;
        e.tx = 4 * e.b2 * A;
        // Odd heights get one more pass of the second region.
        e.n += h;
        // The walk ends at n <= 0; a pass per row and a pair more bound it whatever n says.
        for (std::int32_t pass = 0; pass <= H + 1; ++pass)
        {
            writeRow(top, r, r);
            writeRow(bottom, r, r);
            // After the first pass a row adds at most one column, so every later piece is one
            // pixel.
            r = 0;
            ++top;
            --bottom;
            --e.n;
            if (s32(e.n) <= 0)
                break;
            if (s32(e.d) <= 0)
            {
                ++A;
                e.tx += 4 * e.b2;
                e.d += e.tx;
            }
            rightX(top, xc + A - 1 + h);
            rightX(bottom, xc + A - 1 + h);
            e.d += 6 * e.a2 - e.ty;
            e.ty -= 4 * e.a2;
        }
    }
    for (std::int32_t i = 0; i < H; ++i)
    {
        keepInColumns(&left[i], x1, x2);
        keepInColumns(&right[i], x1, x2);
    }
}

void buildLineRasters(GFXRaster* first, const IntPoint2* from, const IntPoint2* to)
{
    const bool swap = to->y < from->y;
    const IntPoint2 a = swap ? *to : *from;
    const IntPoint2 b = swap ? *from : *to;

    const std::int32_t N = b.y - a.y + 1;
    const std::int32_t dir = b.x < a.x ? -1 : 1;
    // D counts the columns from a to b inclusive, signed: 0 to 9 gives 10, 9 to 0 gives -10.
    const std::int32_t D = b.x - a.x + dir;
    const std::int32_t q = D / N;
    const std::int32_t rem = D - q * N;

    struct Run
    {
        std::int32_t advance, count;
    };
    Run runs[2];
    // A run's advance equals its pixel count: runs[0] has |q| pixels, runs[1] one more; with rem 0
    // both entries match.
    if (q != 0)
    {
        const std::int32_t aq = std::abs(q);
        runs[0] = {q, aq - 1};
        runs[1] = rem == 0 ? runs[0] : Run{q + dir, aq};
    }
    else
    {
        // With fewer columns than rows every row is one pixel, moving dir columns only where the
        // carry entry is chosen.
        runs[0] = {0, 0};
        runs[1] = {dir, 0};
    }
    const u32 fraction = u32((std::uint64_t(abs32(rem)) << 32) / u32(N));
    // One above the truncated |rem| / N fraction, so N steps add more than |rem| * 2^32.
    const u32 step = fraction + 1;

    // The accumulator's carry picks the entry: 0 plain, 1 carry.
    u32 acc;
    int entry;
    std::int32_t count;
    if (q != 0)
    {
        // For N 4 and D 10 the fraction is 2^31, so entry 1, acc wraps to 1, and the rows get 3,
        // 2, 3 and 2 pixels at columns 0, 3, 5 and 8.
        entry = fraction >= 0x80000000u ? 1 : 0;
        acc = u32((std::uint64_t(u32(N) >> 1) << 32) / u32(N)) + step;
        count = runs[entry].count;
    }
    else
    {
        const u32 cols = abs32(b.x - a.x) + 1;
        // The first row already moves when N is at most one and a half times the column count; N
        // 10 over 4 columns does not.
        entry = std::uint64_t(u32(N)) <= std::uint64_t(cols) + (cols >> 1) ? 1 : 0;
        acc = u32((std::uint64_t(cols >> 1) << 32) / u32(N)) + step;
        count = 0;
    }
    auto addStep = [&]
    {
        const u32 before = acc;
        acc += step;
        return acc < before ? 1 : 0;
    };

    chainRows(first, N);
    std::int32_t x = a.x;
    if (dir > 0)
    {
        for (std::int32_t i = 0; i < N; ++i)
        {
            first[i].x = x;
            first[i].cnt = count;
            x += runs[entry].advance;
            entry = addStep();
            count = runs[entry].count;
        }
        return;
    }
    // Going left x is each run's left end, so the next run's length is needed before advancing:
    // the step comes first and the advance uses the new entry; 9 to 0 over 4 rows gives x 7, 5, 2
    // and 0.
    if (q != 0)
        x = a.x + runs[entry].advance + 1;
    else
        acc -= step;
    for (std::int32_t i = 0; i < N; ++i)
    {
        first[i].x = x;
        first[i].cnt = count;
        entry = addStep();
        x += runs[entry].advance;
        count = runs[entry].count;
    }
}

void clipRastersToEllipse(GFXRaster* first, const IntRect* bounds)
{
    const std::int32_t rows = ellipseRasterCount(bounds);
    if (rows <= 0)
        return;
    // Each row is intersected once, with the span the filled ellipse gives it.
    std::vector<std::int32_t> spanX(static_cast<std::size_t>(rows));
    // The -1 preset makes a row the walk leaves unwritten clip its raster to empty.
    std::vector<std::int32_t> spanCnt(static_cast<std::size_t>(rows), -1);
    walkFilledEllipse(bounds,
                      [&](std::int32_t row, std::int32_t x, std::int32_t cnt)
                      {
                          if (row >= 0 && row < rows)
                          {
                              spanX[std::size_t(row)] = x;
                              spanCnt[std::size_t(row)] = cnt;
                          }
                      });
    GFXRaster* r = first;
    // The chain is taken as one raster per row; a shorter chain ends the loop early.
    for (std::int32_t i = 0; i < rows && r; ++i, r = r->next)
    {
        GFXRaster probe{};
        probe.x = spanX[std::size_t(i)];
        probe.cnt = spanCnt[std::size_t(i)];
        keepInColumns(&probe, bounds->topLeft.x, bounds->bottomRight.x);
        if (probe.f & GFX_RASTER_EMPTY)
        {
            r->f |= GFX_RASTER_EMPTY;
            continue;
        }
        const std::int32_t spanLast = probe.x + probe.cnt;
        // Right end first: a raster 0..20 against a span 5..14 becomes cnt 14, rx 14, then the
        // left clip gives 5..14, lx 5, rx 14.
        if (std::int64_t(r->x) + r->cnt > spanLast)
        {
            r->cnt = spanLast - r->x;
            r->f |= GFX_RASTER_RIGHTCLIP;
            r->rx = spanLast;
            r->lx = r->x;
        }
        if (r->x < probe.x)
        {
            r->cnt -= probe.x - r->x;
            r->f |= GFX_RASTER_LEFTCLIP;
            r->lx = probe.x;
            r->rx = r->lx + r->cnt;
        }
        // A raster wholly outside, such as 20..22 against 5..14, ends with cnt -6, drops both clip
        // flags and is marked empty.
        if (r->cnt < 0)
            r->f = (r->f & ~(GFX_RASTER_LEFTCLIP | GFX_RASTER_RIGHTCLIP)) | GFX_RASTER_EMPTY;
    }
}
