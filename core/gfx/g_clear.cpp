// Clearing a surface (slot 0 of the function table) and the row filler beneath it.
#include "g_functab.h"

#include <cstring>

#include "g_surfac.h"

void GFXClear(GFXSurface* surface, int color)
{
    std::uint8_t* pixels = surface->getAddress();
    if (!pixels)
        return; // unlocked: getAddress has asserted
    const int stride = surface->getStride();
    const int width = surface->getWidth();
    const int height = surface->getHeight();
    const int alignedWidth = (width + 3) & ~3;
    if (stride == alignedWidth)
        fillRows(pixels, 1, height * alignedWidth, 0, color); // one run over the whole block
    else
        fillRows(pixels, height, width, stride - width, color);
}

void fillRows(std::uint8_t* destination, int rows, int bytesPerRow, int skip, int color)
{
    const std::uint8_t byte = static_cast<std::uint8_t>(color);
    const std::uint32_t word = 0x01010101u * byte;
    do
    {
        std::uint8_t* p = destination;
        int left = bytesPerRow;
        if (left > 3)
        {
            while (reinterpret_cast<std::uintptr_t>(p) & 3) // bytes up to the word boundary
            {
                *p++ = byte;
                --left;
            }
            for (; left >= 4; left -= 4, p += 4)
                std::memcpy(p, &word, 4);
        }
        while (left-- > 0)
            *p++ = byte;
        destination += bytesPerRow + skip;
    } while (--rows > 0);
}
