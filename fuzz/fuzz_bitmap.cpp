// Bitmap files, engine and Windows BMP, read from a file as a user's texture is, with and
// without their palettes; what loaded is written in both forms and read back, and must come
// back with the same size and pixels. The same bytes are read as an engine bitmap array
// (written and read back the same way) and as a BMP file into a DIB block, which every DIB
// routine then works on.
#include "fuzz_harness.h"

#include "dibapi.h"
#include "dibio.h"
#include "g_barray.h"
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

bool sameArrays(const GFXBitmapArray& a, const GFXBitmapArray& b)
{
    if (a.count != b.count || a.userSize != b.userSize || !a.userData != !b.userData ||
        !a.rmap != !b.rmap)
        return false;
    if (a.userData &&
        std::memcmp(a.userData.get(), b.userData.get(),
                    static_cast<std::size_t>(std::int64_t{a.count} * a.userSize)) != 0)
        return false;
    for (int i = 0; i < a.count; ++i)
        if ((a.rmap && a.rmap[i] != b.rmap[i]) || !samePixels(*a.bitmaps[i], *b.bitmaps[i]))
            return false;
    return true;
}

void readArray(const std::string& path, int readFlags)
{
    GFXBitmapArray array;
    if (!array.load(path.c_str(), readFlags))
        return;
    for (int i = 0; i < array.count; ++i)
    {
        // Every index the map names must be found: a lookup that fails is a fatal assertion.
        const int index = array.rmap ? array.rmap[i] : i;
        GFXBitmap* bmp = array.getBitmap(index);
        if (!bmp)
            fuzz::fail("an entry of a bitmap array that was read is missing");
        dumpBitmap(*bmp);
        if (array.userData)
            fuzz::touch(array.getUserData(index), array.userSize);
    }
    const std::string copy = fuzz::fileIn("array.qba");
    if (!array.write(copy.c_str(), 0))
        fuzz::fail("a bitmap array that was read could not be written");
    GFXBitmapArray again;
    if (!again.load(copy.c_str(), GFX_BMP_READ_PALETTE))
        fuzz::fail("a written bitmap array could not be read back");
    if (!sameArrays(array, again))
        fuzz::fail("a bitmap array read back has other entries, user data or index map");
}

// A window for the DIBs to be painted into.
HDC paintTarget()
{
    static HWND window = gdiCreateWindow(16, 16);
    static HDC dc = GetDC(window);
    return dc;
}

void readDib(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    HGLOBAL dib = dibReadFile(file);
    CloseHandle(file);
    if (!dib)
        return;
    const SIZE_T size = GlobalSize(dib);
    if (auto* start = static_cast<std::uint8_t*>(GlobalLock(dib)))
    {
        std::uint32_t sum = static_cast<std::uint32_t>(dibWidth(start)) +
                            static_cast<std::uint32_t>(dibHeight(start)) +
                            static_cast<std::uint32_t>(dibNumColors(start)) +
                            static_cast<std::uint32_t>(dibPaletteSize(start));
        if (const std::uint8_t* bits = dibFindBits(start))
            sum += fuzz::touch(bits, static_cast<std::int64_t>(size) - (bits - start));
        std::printf("%u\n", sum);
        GlobalUnlock(dib);
    }
    const RECT whole{0, 0, 16, 16};
    (void)dibPaintWhole(paintTarget(), &whole, dib, nullptr);
    CPalette palette;
    (void)dibCreatePalette(dib, &palette);
    HANDLE out = CreateFileA(fuzz::fileIn("saved.bmp").c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    (void)dibSaveFile(dib, out);
    CloseHandle(out);
    HGLOBAL copy = dibCopyHandle(dib);
    if (!copy || GlobalSize(copy) != size)
        fuzz::fail("a DIB block could not be copied whole");
    GlobalFree(copy);
    GlobalFree(dib);
}

} // namespace

// Runs one reader; a fatal assertion it meets is a finding, and the next reader still runs.
template <typename Read> void guarded(Read read, const std::uint8_t* data, std::size_t size)
{
    try
    {
        read();
    }
    catch (const AssertException& e)
    {
        fuzz::reportFatal(e, data, size);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startUp();
    const std::string path = fuzz::writeInput("input.bmp", data, size);
    for (const int readFlags : {GFX_BMP_READ_PALETTE, 0})
    {
        guarded([&] { readOne(path, readFlags); }, data, size);
        guarded([&] { readArray(path, readFlags); }, data, size);
    }
    guarded([&] { readDib(path); }, data, size);
    return 0;
}
