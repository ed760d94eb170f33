// Drawing on the emulated display: fills, frames, icons, blits between DCs and DIBs drawn from
// memory. Every entry clips to its target; the pixel loops below trust their rectangles.
#include "gdiimpl.h"

#include <algorithm>
#include <cstring>

using namespace gdi;

namespace
{

// What a DC draws into: a window's framebuffer or the bitmap selected in a memory DC. A
// screen DC, or one whose window is gone, has no pixels.
struct Target
{
    HWND__* window = nullptr;
    Bitmap* dib = nullptr;
    int width = 0;
    int height = 0;
};

Target targetOf(const HDC__& dc)
{
    Target t;
    if (dc.memory && dc.bitmap)
    {
        t.dib = dc.bitmap;
        t.width = dc.bitmap->width;
        t.height = dc.bitmap->height;
    }
    else if (!dc.memory && dc.window)
    {
        t.window = dc.window;
        t.width = dc.window->width;
        t.height = dc.window->height;
    }
    return t;
}

// The entry of the DIB's colour table nearest to a colour; the lowest index on a tie.
std::uint8_t nearestIndex(const Bitmap& b, std::uint32_t rgb)
{
    const int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, bl = rgb & 0xff;
    int best = 0;
    int bestDistance = 0x7fffffff;
    for (std::size_t i = 0; i < b.colors.size(); ++i)
    {
        const int dr = b.colors[i].rgbRed - r;
        const int dg = b.colors[i].rgbGreen - g;
        const int db = b.colors[i].rgbBlue - bl;
        const int dist = dr * dr + dg * dg + db * db;
        if (dist < bestDistance)
        {
            best = static_cast<int>(i);
            bestDistance = dist;
            if (dist == 0)
                break;
        }
    }
    return static_cast<std::uint8_t>(best);
}

struct Rect
{
    int left, top, right, bottom; // right and bottom excluded
    bool empty() const { return left >= right || top >= bottom; }
};

Rect clipToTarget(const Target& t, Rect r)
{
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, t.width);
    r.bottom = std::min(r.bottom, t.height);
    return r;
}

// Callers clip r to the target.
void fillClipped(const Target& t, const Rect& r, std::uint32_t rgb)
{
    if (r.empty())
        return;
    if (t.window)
    {
        for (int y = r.top; y < r.bottom; ++y)
        {
            std::uint32_t* row = &t.window->pixels[static_cast<std::size_t>(y) * t.width];
            std::fill(row + r.left, row + r.right, rgb);
        }
        ++t.window->version;
        return;
    }
    const std::uint8_t index = nearestIndex(*t.dib, rgb);
    for (int y = r.top; y < r.bottom; ++y)
        std::memset(t.dib->row(y) + r.left, index, static_cast<std::size_t>(r.right - r.left));
}

void fill(const Target& t, const Rect& r, std::uint32_t rgb)
{
    fillClipped(t, clipToTarget(t, r), rgb);
}

// One pixel; the caller checks that (x, y) lies inside the target.
void putPixel(const Target& t, int x, int y, std::uint32_t rgb)
{
    if (t.window)
        t.window->pixels[static_cast<std::size_t>(y) * t.width + x] = rgb;
    else
        t.dib->row(y)[x] = nearestIndex(*t.dib, rgb);
}

std::uint32_t getPixel(const Target& t, int x, int y)
{
    if (t.window)
        return t.window->pixels[static_cast<std::size_t>(y) * t.width + x];
    return t.dib->pixelOf[t.dib->row(y)[x]];
}

// The framebuffer pixel at (x, y) of a window target; the caller checks that it exists.
std::uint32_t* windowPixel(const Target& t, long long x, long long y)
{
    return &t.window->pixels[static_cast<std::size_t>(y * t.width + x)];
}

// Looks count indices up in a table of 256 pixels. Eight indices arrive in one load, so the
// loop waits on the table lookups alone; vector gathers of the same lookups measured slower.
void convertRow(const std::uint8_t* indices, std::uint32_t* out, long long count,
                const std::uint32_t* table)
{
    long long i = 0;
    for (; i + 8 <= count; i += 8)
    {
        std::uint64_t eight;
        std::memcpy(&eight, indices + i, sizeof eight);
        for (int k = 0; k < 8; ++k)
            out[i + k] = table[(eight >> (8 * k)) & 0xff]; // little-endian: byte k is index i+k
    }
    for (; i < count; ++i)
        out[i] = table[indices[i]];
}

// Copies w x h indices between bitmaps with the same colours: one run when both blocks are
// contiguous, else row by row. Source and destination may be one bitmap and overlap: its rows
// are then moved in the order that reads every source row before it is overwritten.
void copyIndexRows(const Bitmap& s, int sx, int sy, Bitmap& d, int dx, int dy, int w, int h)
{
    const std::ptrdiff_t sourceStep = s.topDown ? s.stride : -s.stride;
    const std::ptrdiff_t destStep = d.topDown ? d.stride : -d.stride;
    const std::uint8_t* from = s.row(sy) + sx;
    std::uint8_t* to = d.row(dy) + dx;
    const auto bytes = static_cast<std::size_t>(w);
    if (w == s.stride && w == d.stride && sourceStep == destStep)
    {
        const std::ptrdiff_t lowest = sourceStep < 0 ? (h - 1) * sourceStep : 0;
        std::memmove(to + lowest, from + lowest, bytes * static_cast<std::size_t>(h));
        return;
    }
    if (&s != &d)
    {
        for (int j = 0; j < h; ++j)
            std::memcpy(to + j * destStep, from + j * sourceStep, bytes);
        return;
    }
    // One bitmap, one step: moving the rows from the far end when the destination lies above
    // the source in memory keeps every row that is still to be read.
    if ((to > from) == (sourceStep > 0))
        for (int j = h - 1; j >= 0; --j)
            std::memmove(to + j * destStep, from + j * sourceStep, bytes);
    else
        for (int j = 0; j < h; ++j)
            std::memmove(to + j * destStep, from + j * sourceStep, bytes);
}

void frame(const Target& t, const Rect& r, std::uint32_t rgb)
{
    if (r.empty())
        return;
    fill(t, {r.left, r.top, r.right, r.top + 1}, rgb);
    fill(t, {r.left, r.bottom - 1, r.right, r.bottom}, rgb);
    fill(t, {r.left, r.top, r.left + 1, r.bottom}, rgb);
    fill(t, {r.right - 1, r.top, r.right, r.bottom}, rgb);
}

// A DIB in memory as SetDIBitsToDevice and StretchDIBits take it: header, colour table (after
// the header, as many bytes as biSize says) and bits.
struct DibView
{
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    std::size_t stride = 0;
    const std::uint8_t* bits = nullptr;
    std::uint32_t colors[256] = {};

    // The pixel at x of memory row k.
    std::uint32_t pixel(int x, std::size_t k) const
    {
        const std::uint8_t* row = bits + k * stride;
        switch (bitCount)
        {
        case 1:
            return colors[(row[x >> 3] >> (7 - (x & 7))) & 1];
        case 4:
            return colors[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xf];
        case 8:
            return colors[row[x]];
        default:
        {
            const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x); // blue, green, red
            return gdiPixel(p[2], p[1], p[0]);
        }
        }
    }
};

bool viewDib(const HDC__& dc, const void* bits, const BITMAPINFO* bmi, UINT usage, DibView& v)
{
    if (!bits || !bmi)
        return false;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN || h.biCompression != BI_RGB)
        return false;
    if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24)
        return false;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)
        return false;
    v.width = h.biWidth;
    v.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    v.topDown = h.biHeight < 0;
    v.bitCount = h.biBitCount;
    v.stride = ((static_cast<std::size_t>(v.width) * v.bitCount + 31) / 32) * 4;
    v.bits = static_cast<const std::uint8_t*>(bits);
    if (v.bitCount <= 8)
    {
        const unsigned maxColors = 1u << v.bitCount;
        const unsigned used =
            h.biClrUsed == 0 ? maxColors : std::min<DWORD>(h.biClrUsed, maxColors);
        const auto* table = reinterpret_cast<const unsigned char*>(bmi) + h.biSize;
        for (unsigned i = 0; i < used; ++i)
        {
            if (usage == DIB_RGB_COLORS)
            {
                const unsigned char* q = table + 4 * i; // blue, green, red, reserved
                v.colors[i] = gdiPixel(q[2], q[1], q[0]);
            }
            else
            {
                std::uint16_t index;
                std::memcpy(&index, table + 2 * i, sizeof index);
                v.colors[i] = paletteIndexColor(dc, index);
            }
        }
    }
    return true;
}

bool sameColors(const Bitmap& a, const Bitmap& b)
{
    return a.colors.size() == b.colors.size() &&
           std::memcmp(a.colors.data(), b.colors.data(), a.colors.size() * sizeof(RGBQUAD)) == 0;
}

void touched(const Target& t)
{
    if (t.window)
        ++t.window->version;
}

} // namespace

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    Brush* b = liveBrush(brush);
    if (!isLiveDC(hdc) || !rect || !b)
        return 0;
    if (!b->hollow)
        fill(targetOf(*hdc), {rect->left, rect->top, rect->right, rect->bottom},
             resolveColor(*hdc, b->color));
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    Brush* b = liveBrush(brush);
    if (!isLiveDC(hdc) || !rect || !b)
        return 0;
    if (!b->hollow)
        frame(targetOf(*hdc), {rect->left, rect->top, rect->right, rect->bottom},
              resolveColor(*hdc, b->color));
    return 1;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon)
{
    if (!isLiveDC(hdc) || !isLiveIcon(icon))
        return FALSE;
    const Target t = targetOf(*hdc);
    const Rect r{x, y, x + GDI_ICON_SIZE, y + GDI_ICON_SIZE};
    fill(t, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, resolveColor(*hdc, icon->color));
    frame(t, r, gdiPixel(0, 0, 0));
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop)
{
    if (!isLiveDC(dest) || !isLiveDC(source) || rop != SRCCOPY)
        return FALSE;
    const Target d = targetOf(*dest);
    const Target s = targetOf(*source);
    // Clip the copy to both rectangles, moving the two origins together.
    long long x0 = 0, y0 = 0, x1 = width, y1 = height;
    x0 = std::max({x0, -static_cast<long long>(x), -static_cast<long long>(sourceX)});
    y0 = std::max({y0, -static_cast<long long>(y), -static_cast<long long>(sourceY)});
    x1 = std::min(
        {x1, static_cast<long long>(d.width) - x, static_cast<long long>(s.width) - sourceX});
    y1 = std::min(
        {y1, static_cast<long long>(d.height) - y, static_cast<long long>(s.height) - sourceY});
    if (x0 >= x1 || y0 >= y1)
        return TRUE;
    const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
    const int dx = static_cast<int>(x + x0), dy = static_cast<int>(y + y0);
    const int sx = static_cast<int>(sourceX + x0), sy = static_cast<int>(sourceY + y0);

    if (d.dib && s.dib && sameColors(*d.dib, *s.dib))
    {
        copyIndexRows(*s.dib, sx, sy, *d.dib, dx, dy, w, h);
        return TRUE;
    }
    if (s.dib && d.window) // a DIB shown in a window: the path of every picture on the screen
    {
        for (int j = 0; j < h; ++j)
            convertRow(s.dib->row(sy + j) + sx, windowPixel(d, dx, dy + j), w, s.dib->pixelOf);
        touched(d);
        return TRUE;
    }
    // Copy through a buffer, so that a blit within one window may overlap itself.
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            rows[static_cast<std::size_t>(j) * w + i] = getPixel(s, sx + i, sy + j);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            putPixel(d, dx + i, dy + j, rows[static_cast<std::size_t>(j) * w + i]);
    touched(d);
    return TRUE;
}

int SetStretchBltMode(HDC hdc, int mode)
{
    if (!isLiveDC(hdc))
        return 0;
    const int previous = hdc->stretchMode;
    hdc->stretchMode = mode;
    return previous;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* bmi,
                      UINT usage)
{
    DibView v;
    if (!isLiveDC(hdc) || !viewDib(*hdc, bits, bmi, usage, v))
        return 0;
    if (startScan >= static_cast<UINT>(v.height))
        return 0;
    lines = std::min<UINT>(lines, static_cast<UINT>(v.height) - startScan);
    const Target t = targetOf(*hdc);
    // Scan lines count from the bottom row of a bottom-up DIB and from the top of a top-down one.
    const long long scanFirst = std::max<long long>({startScan, sourceY, 0});
    const long long scanEnd =
        std::min<long long>({static_cast<long long>(startScan) + lines,
                             static_cast<long long>(sourceY) + height, v.height});
    const long long colFirst = std::max<long long>(sourceX, 0);
    const long long colEnd = std::min<long long>(static_cast<long long>(sourceX) + width, v.width);
    for (long long scan = scanFirst; scan < scanEnd; ++scan)
    {
        const long long ty = v.topDown ? y + (scan - sourceY)
                                       : y + (static_cast<long long>(sourceY) + height - 1 - scan);
        if (ty < 0 || ty >= t.height)
            continue;
        const std::size_t k = static_cast<std::size_t>(scan - startScan);
        if (v.bitCount == 8 && t.window)
        {
            // The columns that land inside the window, looked up a row at a time.
            const long long first =
                std::max<long long>(colFirst, sourceX - static_cast<long long>(x));
            const long long end =
                std::min<long long>(colEnd, sourceX - static_cast<long long>(x) + t.width);
            if (first < end)
                convertRow(v.bits + k * v.stride + first, windowPixel(t, x + (first - sourceX), ty),
                           end - first, v.colors);
            continue;
        }
        for (long long col = colFirst; col < colEnd; ++col)
        {
            const long long tx = x + (col - sourceX);
            if (tx >= 0 && tx < t.width)
                putPixel(t, static_cast<int>(tx), static_cast<int>(ty),
                         v.pixel(static_cast<int>(col), k));
        }
    }
    touched(t);
    return static_cast<int>(lines);
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* bmi,
                  UINT usage, DWORD rop)
{
    DibView v;
    if (!isLiveDC(hdc) || rop != SRCCOPY || !viewDib(*hdc, bits, bmi, usage, v))
        return 0;
    if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0)
        return 0;
    // A negative extent mirrors; bring every rectangle to positive extents and remember it.
    long long dx0 = x, dy0 = y, dw = width, dh = height;
    long long sx0 = sourceX, sy0 = sourceY, sw = sourceWidth, sh = sourceHeight;
    const bool mirrorX = (dw < 0) != (sw < 0);
    const bool mirrorY = (dh < 0) != (sh < 0);
    if (dw < 0)
    {
        dx0 += dw + 1;
        dw = -dw;
    }
    if (dh < 0)
    {
        dy0 += dh + 1;
        dh = -dh;
    }
    if (sw < 0)
    {
        sx0 += sw + 1;
        sw = -sw;
    }
    if (sh < 0)
    {
        sy0 += sh + 1;
        sh = -sh;
    }
    // The source rectangle's top row, counted from the DIB's top.
    const long long sourceTop = v.topDown ? sy0 : v.height - sy0 - sh;
    const Target t = targetOf(*hdc);
    const long long firstY = std::max<long long>(0, -dy0),
                    endY = std::min<long long>(dh, t.height - dy0);
    const long long firstX = std::max<long long>(0, -dx0),
                    endX = std::min<long long>(dw, t.width - dx0);
    for (long long j = firstY; j < endY; ++j)
    {
        const long long vrow = mirrorY ? dh - 1 - j : j;
        const long long row = sourceTop + vrow * sh / dh;
        if (row < 0 || row >= v.height)
            continue;
        const std::size_t k = static_cast<std::size_t>(v.topDown ? row : v.height - 1 - row);
        if (v.bitCount == 8 && t.window && sw == dw && !mirrorX)
        {
            // One source column per pixel: the row's columns inside the DIB, looked up at once.
            const long long first = std::max<long long>(firstX, -sx0);
            const long long end = std::min<long long>(endX, v.width - sx0);
            if (first < end)
                convertRow(v.bits + k * v.stride + (sx0 + first),
                           windowPixel(t, dx0 + first, dy0 + j), end - first, v.colors);
            continue;
        }
        for (long long i = firstX; i < endX; ++i)
        {
            const long long u = mirrorX ? dw - 1 - i : i;
            const long long col = sx0 + u * sw / dw;
            if (col >= 0 && col < v.width)
                putPixel(t, static_cast<int>(dx0 + i), static_cast<int>(dy0 + j),
                         v.pixel(static_cast<int>(col), k));
        }
    }
    touched(t);
    return static_cast<int>(sh);
}
