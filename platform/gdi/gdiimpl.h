// What the display's handles hold, shared by the object code (gdi.cpp) and the drawing code
// (gdidraw.cpp). Nothing outside platform/gdi includes this.
#pragma once

#include "gdi.h"

#include <memory>
#include <new>
#include <vector>

struct HWND__
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, top row first
    unsigned version = 0;
};

namespace gdi
{

// Every object knows whether it is stock (never deleted) and how many DCs hold it, so that
// DeleteObject can refuse an object that is still selected.
struct Object
{
    bool stock = false;
    int selections = 0;
};

struct Bitmap : HBITMAP__, Object
{
    int width = 0;
    int height = 0; // rows; positive whatever the DIB's row order
    bool topDown = false;
    int stride = 0;              // bytes per row: rows are padded to 4 bytes
    std::vector<RGBQUAD> colors; // written only through setColor
    // Framebuffer pixel of each index, kept in step with colors so that blits into a window
    // look pixels up without converting the table each time; 0 beyond the table.
    std::uint32_t pixelOf[256] = {};
    // The pixels start on a cache line, so that a copy between two bitmaps' rows at the same
    // place does not hang on where the allocator put each: with the destination 16 bytes past
    // the source's place in a page, the C library's block copy measured ten times slower here.
    static constexpr std::align_val_t kBitsAlignment{64};
    struct FreeBits
    {
        void operator()(std::uint8_t* p) const { ::operator delete[](p, kBitsAlignment); }
    };
    std::unique_ptr<std::uint8_t[], FreeBits> bits;

    // Zeroed pixels for bytes bytes, or std::bad_alloc.
    static std::unique_ptr<std::uint8_t[], FreeBits> newBits(std::size_t bytes)
    {
        return std::unique_ptr<std::uint8_t[], FreeBits>(new (kBitsAlignment)
                                                             std::uint8_t[bytes]());
    }

    void setColor(std::size_t index, RGBQUAD quad)
    {
        quad.rgbReserved = 0;
        colors[index] = quad;
        pixelOf[index] = gdiPixel(quad.rgbRed, quad.rgbGreen, quad.rgbBlue);
    }

    std::uint8_t* row(int y) const // y counts from the top row
    {
        return bits.get() + static_cast<std::size_t>(topDown ? y : height - 1 - y) * stride;
    }
};

struct Palette : HPALETTE__, Object
{
    std::vector<PALETTEENTRY> entries;
    std::vector<int> systemIndex; // where each entry was last realised; -1 before that
};

struct Brush : HBRUSH__, Object
{
    COLORREF color = 0;
    bool hollow = false; // NULL_BRUSH paints nothing
};

} // namespace gdi

struct HICON__
{
    COLORREF color = 0;
};

struct HDC__
{
    bool memory = false;
    HWND__* window = nullptr;        // window DCs; null for the screen and once the window is gone
    const HWND__* gotFrom = nullptr; // the window GetDC was given; only compared, never used
    gdi::Bitmap* bitmap = nullptr;   // memory DCs: the selected bitmap
    gdi::Brush* brush = nullptr;
    gdi::Palette* palette = nullptr;
    bool paletteBackground = false;
    int stretchMode = BLACKONWHITE;
};

namespace gdi
{

bool isLiveDC(HDC hdc);
Bitmap* liveBitmap(HGDIOBJ obj);
Palette* livePalette(HGDIOBJ obj);
Brush* liveBrush(HGDIOBJ obj);
bool isLiveIcon(HICON icon);

// The system palette entry's colour as a framebuffer pixel.
std::uint32_t systemColor(int index);
// The colour a PALETTEINDEX of the DC's palette stands for: an explicit entry names a system
// entry, any other entry stands for its own colour. Out-of-range indices take entry 0.
std::uint32_t paletteIndexColor(const HDC__& dc, unsigned index);
// What a COLORREF (RGB or PALETTEINDEX) looks like in a DC.
std::uint32_t resolveColor(const HDC__& dc, COLORREF color);

} // namespace gdi
