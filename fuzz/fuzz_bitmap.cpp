// Bitmap files, engine and Windows BMP, read from a file as a user's texture is, with and
// without their palettes; what loaded is written in both forms and read back, and must come
// back with the same size and pixels.
#include "fuzz_harness.h"

#include "g_bitmap.h"

#include <cstring>
#include <memory>

namespace
{

void dumpBitmap(const GFXBitmap& bmp)
{
    std::uint32_t sum = 0;
    for (int y = 0; y < bmp.height; ++y)
        sum += fuzz::touch(bmp.getAddress(0, y), bmp.width);
    if (bmp.palette)
        sum += fuzz::touch(reinterpret_cast<const std::uint8_t*>(bmp.palette->palPalEntry),
                           std::int64_t{bmp.palette->palNumEntries} * 4);
    std::printf("%dx%d %u\n", bmp.width, bmp.height, sum);
}

bool samePixels(const GFXBitmap& a, const GFXBitmap& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.getAddress(0, y), b.getAddress(0, y), a.width) != 0)
            return false;
    return true;
}

void writeAndReread(GFXBitmap& bmp, int writeFlags, const char* name)
{
    const std::string path = fuzz::fileIn(name);
    if (!bmp.write(path.c_str(), writeFlags))
        fuzz::fail("a bitmap that was read could not be written");
    GFXBitmap again;
    if (!again.read(path.c_str(), GFX_BMP_READ_PALETTE))
        fuzz::fail("a written bitmap could not be read back");
    dumpBitmap(again);
    if (!samePixels(bmp, again))
        fuzz::fail("a bitmap read back has other pixels");
}

void readOne(const std::string& path, int readFlags)
{
    GFXBitmap bmp;
    if (!bmp.read(path.c_str(), readFlags))
        return;
    dumpBitmap(bmp);
    const IntRect inner(bmp.width / 4, bmp.height / 4, bmp.width - 1, bmp.height - 1);
    if (std::unique_ptr<GFXBitmap> view = bmp.createSubBitmap(&inner))
        dumpBitmap(*view);
    writeAndReread(bmp, 0, "engine.pbm");
    if (bmp.palette)
        writeAndReread(bmp, GFX_BMP_WRITE_MSBITMAP, "windows.bmp");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startUp();
    const std::string path = fuzz::writeInput("input.bmp", data, size);
    for (const int readFlags : {GFX_BMP_READ_PALETTE, 0})
    {
        try
        {
            readOne(path, readFlags);
        }
        catch (const AssertException& e)
        {
            fuzz::reportFatal(e, data, size);
        }
    }
    return 0;
}
