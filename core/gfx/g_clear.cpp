// Clearing a surface (slot 0 of the function table) and the row filler beneath it.
#include "g_functab.h"

#include <algorithm>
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

// memset writes the same bytes as a filler of bytes, then aligned words, then bytes would, and
// picks the widest stores the machine has at run time.
void fillRows(std::uint8_t* destination, int rows, int bytesPerRow, int skip, int color)
{
    if (bytesPerRow <= 0)
        return;
    const auto bytes = static_cast<std::size_t>(bytesPerRow);
    const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(bytesPerRow) + skip;
    if (skip == 0)
    {
        std::memset(destination, color, bytes * static_cast<std::size_t>(std::max(rows, 1)));
        return;
    }
    do
    {
        std::memset(destination, color, bytes);
        destination += step;
    } while (--rows > 0);
}
