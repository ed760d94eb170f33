// DIB blocks: their header fields, painting through the display's DIB calls, palettes made
// from their colour tables, and copies.
#include "dibapi.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "lebytes.h"

namespace
{
constexpr std::uint32_t INFO_HEADER_SIZE = 40;
constexpr std::size_t CORE_HEADER_SIZE = 12;
constexpr int MAX_COLORS = 256;
constexpr std::int64_t INT_LIMIT = std::numeric_limits<int>::max();
constexpr std::int64_t INT_LOWEST = std::numeric_limits<int>::min();

// A locked DIB and the bytes its block holds from there.
struct DibBytes
{
    const std::uint8_t* start = nullptr;
    std::size_t size = 0;
};

// The header fields the routines use, from either form of header.
struct DibHeader
{
    bool info = false;            // a 40-byte BITMAPINFOHEADER
    std::uint32_t headerSize = 0; // the first int32, whichever form
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t clrUsed = 0;
    int numColors = 0;
    int paletteSize = 0;
};

// The block behind a pointer that GlobalLock gave; empty for any other pointer.
DibBytes bytesOf(const void* dib)
{
    const HGLOBAL block = GlobalHandle(dib);
    if (!block)
        return {};
    return {static_cast<const std::uint8_t*>(dib), GlobalSize(block)};
}

int colorsOf(const DibHeader& h)
{
    // More than 256 entries name no colour an 8-bit display can show.
    if (h.info && h.clrUsed != 0)
        return static_cast<int>(std::min<std::uint32_t>(h.clrUsed, MAX_COLORS));
    switch (h.bitCount)
    {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// False when the block is too small for the header it begins with.
bool readHeader(const DibBytes& in_dib, DibHeader* out_header)
{
    if (!in_dib.start || in_dib.size < 4)
        return false;
    DibHeader h;
    h.headerSize = getDword(in_dib.start);
    h.info = h.headerSize == INFO_HEADER_SIZE;
    const std::uint8_t* p = in_dib.start;
    if (h.info)
    {
        if (in_dib.size < INFO_HEADER_SIZE)
            return false;
        h.width = static_cast<std::int32_t>(getDword(p + 4));
        h.height = static_cast<std::int32_t>(getDword(p + 8));
        h.bitCount = getWord(p + 14);
        h.compression = getDword(p + 16);
        h.clrUsed = getDword(p + 32);
    }
    else
    {
        if (in_dib.size < CORE_HEADER_SIZE)
            return false;
        h.width = getWord(p + 4);
        h.height = getWord(p + 6);
        h.bitCount = getWord(p + 10); // planes in between
    }
    h.numColors = colorsOf(h);
    h.paletteSize = (h.numColors & 0xFFFF) * (h.info ? 4 : 3);
    *out_header = h;
    return true;
}

// Offset of the pixel bits; -1 when they would begin past the block.
std::int64_t bitsOffset(const DibBytes& in_dib, const DibHeader& in_header)
{
    const std::int64_t offset = std::int64_t{in_header.headerSize} + in_header.paletteSize;
    return offset <= static_cast<std::int64_t>(in_dib.size) ? offset : -1;
}

// True when the block holds every pixel byte a display call reads for this header.
bool holdsPixels(const DibBytes& in_dib, const DibHeader& in_header, std::int64_t in_offset)
{
    if (in_header.width <= 0 || in_header.height == 0 || in_header.bitCount == 0)
        return false;
    const std::int64_t stride =
        (std::int64_t{in_header.bitCount} * in_header.width + 31) / 32 * 4; // whole int32s
    const std::int64_t rows =
        in_header.height < 0 ? -std::int64_t{in_header.height} : std::int64_t{in_header.height};
    const std::int64_t room = static_cast<std::int64_t>(in_dib.size) - in_offset;
    return rows <= room / stride;
}

bool fitsInt(std::int64_t in_value)
{
    return in_value >= INT_LOWEST && in_value <= INT_LIMIT;
}

// The header handed to the display: the DIB's own fields as a 40-byte header, then 256 colour
// indices 0 to 255 into the palette selected in the DC.
struct DrawingHeader
{
    BITMAPINFOHEADER header;
    WORD indices[MAX_COLORS];
};
static_assert(sizeof(DrawingHeader) == 552);

void fillDrawingHeader(const DibHeader& in_dib, DrawingHeader* out_drawing)
{
    BITMAPINFOHEADER& h = out_drawing->header;
    h = BITMAPINFOHEADER{};
    // A core header becomes the 40-byte header the display reads; the indices follow it.
    h.biSize = INFO_HEADER_SIZE;
    h.biWidth = in_dib.width;
    h.biHeight = in_dib.height;
    h.biPlanes = 1;
    h.biBitCount = in_dib.bitCount;
    h.biCompression = in_dib.compression;
    h.biClrUsed = in_dib.info ? std::min<std::uint32_t>(in_dib.clrUsed, MAX_COLORS) : 0;
    for (int i = 0; i < MAX_COLORS; ++i)
        out_drawing->indices[i] = static_cast<WORD>(i);
}

int paintLocked(HDC dc, const RECT& dst, const DibBytes& dib, const RECT& src)
{
    DibHeader header;
    if (!readHeader(dib, &header))
        return 0;
    const std::int64_t offset = bitsOffset(dib, header);
    if (offset < 0 || !holdsPixels(dib, header, offset))
        return 0;
    const std::int64_t dstWidth = std::int64_t{dst.right} - dst.left;
    const std::int64_t dstHeight = std::int64_t{dst.bottom} - dst.top;
    const std::int64_t srcWidth = std::int64_t{src.right} - src.left;
    const std::int64_t srcHeight = std::int64_t{src.bottom} - src.top;
    // The display counts a bottom-up DIB's scan lines from its bottom row and a top-down one's
    // from its top, so the source rectangle's first scan line depends on the row order.
    const bool topDown = header.height < 0;
    const std::int64_t rows = topDown ? -std::int64_t{header.height} : header.height;
    const std::int64_t srcY = topDown ? std::int64_t{src.top} : rows - src.bottom;
    if (!fitsInt(dstWidth) || !fitsInt(dstHeight) || !fitsInt(srcWidth) || !fitsInt(srcHeight) ||
        !fitsInt(srcY))
        return 0;

    std::unique_ptr<DrawingHeader> drawing(new (std::nothrow) DrawingHeader);
    if (!drawing)
    {
        fwAssertFailed(__FILE__, __LINE__, "dibPaint: no memory for the drawing header");
        return 0;
    }
    fillDrawingHeader(header, drawing.get());
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(drawing.get());
    const std::uint8_t* bits = dib.start + offset;

    SetStretchBltMode(dc, COLORONCOLOR);
    if (dstWidth == srcWidth && dstHeight == srcHeight)
        return SetDIBitsToDevice(dc, dst.left, dst.top, static_cast<DWORD>(dstWidth),
                                 static_cast<DWORD>(dstHeight), src.left, static_cast<int>(srcY), 0,
                                 static_cast<UINT>(rows), bits, bmi, DIB_PAL_COLORS);
    return StretchDIBits(dc, dst.left, dst.top, static_cast<int>(dstWidth),
                         static_cast<int>(dstHeight), src.left, static_cast<int>(srcY),
                         static_cast<int>(srcWidth), static_cast<int>(srcHeight), bits, bmi,
                         DIB_PAL_COLORS, SRCCOPY);
}

// Entry i of a colour table: RGBQUAD (blue, green, red, reserved) or RGBTRIPLE (blue, green,
// red).
PALETTEENTRY tableEntry(const std::uint8_t* in_table, const DibHeader& in_header, int in_i)
{
    const std::uint8_t* c = in_table + in_i * (in_header.info ? 4 : 3);
    return PALETTEENTRY{c[2], c[1], c[0], 0};
}

int createPaletteLocked(const DibBytes& dib, CPalette* palette)
{
    DibHeader header;
    if (!readHeader(dib, &header) || header.numColors == 0 || bitsOffset(dib, header) < 0)
        return 0;
    const int n = header.numColors;
    const HGLOBAL logBlock = GlobalAlloc(GHND, static_cast<SIZE_T>(4 * n + 8));
    if (!logBlock)
        return 0;
    auto* log = static_cast<std::uint8_t*>(GlobalLock(logBlock));
    int result = 0;
    if (log)
    {
        auto* logPalette = reinterpret_cast<LOGPALETTE*>(log);
        logPalette->palVersion = 0x300;
        logPalette->palNumEntries = static_cast<WORD>(n);
        const std::uint8_t* table = dib.start + header.headerSize;
        for (int i = 0; i < n; ++i)
        {
            const PALETTEENTRY e = tableEntry(table, header, i);
            std::memcpy(log + offsetof(LOGPALETTE, palPalEntry) + i * sizeof(PALETTEENTRY), &e,
                        sizeof e);
        }
        result = palette->CreatePalette(logPalette);
        GlobalUnlock(logBlock);
    }
    GlobalFree(logBlock);
    return result;
}

} // namespace

int dibWidth(const void* dib)
{
    DibHeader header;
    return readHeader(bytesOf(dib), &header) ? header.width : 0;
}

int dibHeight(const void* dib)
{
    DibHeader header;
    return readHeader(bytesOf(dib), &header) ? header.height : 0;
}

int dibNumColors(const void* dib)
{
    DibHeader header;
    return readHeader(bytesOf(dib), &header) ? header.numColors : 0;
}

int dibPaletteSize(const void* dib)
{
    DibHeader header;
    return readHeader(bytesOf(dib), &header) ? header.paletteSize : 0;
}

std::uint8_t* dibFindBits(void* dib)
{
    const DibBytes bytes = bytesOf(dib);
    DibHeader header;
    if (!readHeader(bytes, &header))
        return nullptr;
    const std::int64_t offset = bitsOffset(bytes, header);
    return offset < 0 ? nullptr : static_cast<std::uint8_t*>(dib) + offset;
}

int dibPaint(HDC dc, const RECT* dst, HGLOBAL dib, const RECT* src, CPalette* /*palette*/)
{
    if (!dib || !dst || !src)
        return 0;
    const void* start = GlobalLock(dib);
    if (!start)
        return 0;
    const int result =
        paintLocked(dc, *dst, {static_cast<const std::uint8_t*>(start), GlobalSize(dib)}, *src);
    GlobalUnlock(dib);
    return result;
}

int dibPaintWhole(HDC dc, const RECT* dst, HGLOBAL dib, CPalette* palette)
{
    RECT whole{0, 0, 0, 0};
    if (const void* start = dib ? GlobalLock(dib) : nullptr)
    {
        whole.right = dibWidth(start);
        whole.bottom = dibHeight(start);
        GlobalUnlock(dib);
    }
    dibPaint(dc, dst, dib, &whole, palette);
    return 1;
}

int dibCreatePalette(HGLOBAL dib, CPalette* palette)
{
    if (!dib || !palette)
        return 0;
    const void* start = GlobalLock(dib);
    if (!start)
        return 0;
    const int result =
        createPaletteLocked({static_cast<const std::uint8_t*>(start), GlobalSize(dib)}, palette);
    GlobalUnlock(dib);
    return result;
}

HGLOBAL dibCopyHandle(HGLOBAL block)
{
    if (!block)
        return nullptr;
    const SIZE_T size = GlobalSize(block);
    if (size == 0)
        return nullptr;
    const HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return nullptr;
    const void* from = GlobalLock(block);
    void* to = GlobalLock(copy);
    if (from && to)
        std::memcpy(to, from, size);
    if (from)
        GlobalUnlock(block);
    if (to)
        GlobalUnlock(copy);
    if (!from || !to)
    {
        GlobalFree(copy);
        return nullptr;
    }
    return copy;
}
