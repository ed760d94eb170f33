// Hand-built engine palette and bitmap files and 8-bit Windows BMP files for the graphics
// library's tests, with the byte patterns the tests check against.
#pragma once

#include "bytebuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gfxfiles
{

// Entry i of the fixture palettes.
inline std::uint8_t entryRed(int i)
{
    return static_cast<std::uint8_t>(i);
}
inline std::uint8_t entryGreen(int i)
{
    return static_cast<std::uint8_t>(255 - i);
}
inline std::uint8_t entryBlue(int i)
{
    return static_cast<std::uint8_t>(i * 3);
}
inline std::uint8_t entryFlags(int i)
{
    return static_cast<std::uint8_t>(i & 7);
}
// Byte i of a fixture shade map or translucency block.
inline std::uint8_t shadeByte(std::size_t i)
{
    return static_cast<std::uint8_t>(i * 5 + 1);
}
inline std::uint8_t transByte(std::size_t i)
{
    return static_cast<std::uint8_t>(i * 11 + 2 + (i >> 8));
}
// Pixel (x, y) of a fixture bitmap; padding bytes hold PAD.
inline std::uint8_t pixel(int x, int y)
{
    return static_cast<std::uint8_t>(1 + y * 16 + x);
}
constexpr std::uint8_t PAD = 0xEE;

struct PalSpec
{
    bool shade = false;
    int shadeShift = 0;
    int hazeShift = 0;
    bool trans = false;
    int transFirst = 0;
    int transCount = 0;
    int transLevels = 0;
};

inline std::size_t shadeMapSize(const PalSpec& s)
{
    return std::size_t{1} << (s.shadeShift + s.hazeShift + 8);
}

inline std::size_t transSize(const PalSpec& s)
{
    return static_cast<std::size_t>(s.transLevels - 2) * s.transCount * 256;
}

inline ByteBuilder& appendEntries(ByteBuilder& b, int count)
{
    for (int i = 0; i < count; ++i)
        b.u8(entryRed(i)).u8(entryGreen(i)).u8(entryBlue(i)).u8(entryFlags(i));
    return b;
}

// An engine palette file as the writer lays it out.
inline std::vector<std::uint8_t> palFile(const PalSpec& s)
{
    std::uint32_t saveSize = 1048;
    int chunks = 1;
    if (s.shade)
    {
        saveSize += static_cast<std::uint32_t>(shadeMapSize(s) + 10);
        ++chunks;
    }
    if (s.trans)
    {
        saveSize += static_cast<std::uint32_t>(transSize(s) + 11);
        ++chunks;
    }
    ByteBuilder b;
    b.text("QPAL").u32(saveSize).text("head").i32(4).i32(chunks).text("data").i32(1024);
    appendEntries(b, 256);
    if (s.shade)
    {
        b.text("qspl").u32(static_cast<std::uint32_t>(shadeMapSize(s) + 2));
        b.u8(static_cast<std::uint8_t>(s.shadeShift)).u8(static_cast<std::uint8_t>(s.hazeShift));
        for (std::size_t i = 0; i < shadeMapSize(s); ++i)
            b.u8(shadeByte(i));
    }
    if (s.trans)
    {
        b.text("qtpl").u32(static_cast<std::uint32_t>(transSize(s) + 3));
        b.u8(static_cast<std::uint8_t>(s.transFirst))
            .u8(static_cast<std::uint8_t>(s.transCount - 1));
        b.u8(static_cast<std::uint8_t>(s.transLevels));
        for (std::size_t i = 0; i < transSize(s); ++i)
            b.u8(transByte(i));
    }
    return b.data();
}

// The pixel rows of a fixture bitmap, top row first, padded to the stride with PAD.
inline std::vector<std::uint8_t> pixelRows(int width, int height, bool bottomUp = false)
{
    const int stride = (width + 3) & ~3;
    std::vector<std::uint8_t> rows;
    for (int r = 0; r < height; ++r)
    {
        const int y = bottomUp ? height - 1 - r : r;
        for (int x = 0; x < stride; ++x)
            rows.push_back(x < width ? pixel(x, y) : PAD);
    }
    return rows;
}

// An engine bitmap file as the writer lays it out, optionally with the plain fixture palette.
inline std::vector<std::uint8_t> bitmapFile(int width, int height, std::int32_t flags,
                                            bool withPalette)
{
    const std::vector<std::uint8_t> rows = pixelRows(width, height);
    const std::vector<std::uint8_t> pal = palFile({});
    const auto imageSize = static_cast<std::uint32_t>(rows.size());
    ByteBuilder b;
    b.text("QBMP").u32(imageSize + 32 + (withPalette ? 1048 : 0));
    b.text("head").i32(20).i32(withPalette ? 2 : 1).i32(width).i32(height).i32(8).i32(flags);
    if (withPalette)
        b.bytes(pal);
    b.text("data").u32(imageSize).bytes(rows);
    return b.data();
}

struct BmpSpec
{
    int width = 5;
    int height = 3;
    bool topDown = false;
    std::uint32_t infoSize = 40;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;  // 0: 256
    std::uint32_t pixelOffset = 0; // 0: directly after the table
    std::size_t gap = 0;           // bytes of 0xAB between the table and the pixels
};

// Colour-table entry i (blue, green, red, reserved) of a fixture BMP.
inline std::uint8_t bmpBlue(int i)
{
    return static_cast<std::uint8_t>(i * 2);
}
inline std::uint8_t bmpGreen(int i)
{
    return static_cast<std::uint8_t>(i + 100);
}
inline std::uint8_t bmpRed(int i)
{
    return static_cast<std::uint8_t>(250 - i);
}

inline std::vector<std::uint8_t> bmpFile(const BmpSpec& s)
{
    const std::uint32_t entries = s.colorsUsed == 0 ? 256 : s.colorsUsed;
    const std::vector<std::uint8_t> rows = pixelRows(s.width, s.height, !s.topDown);
    const std::uint32_t tableEnd = 14 + s.infoSize + entries * 4;
    const std::uint32_t offset = s.pixelOffset ? s.pixelOffset : tableEnd;
    ByteBuilder b;
    b.text("BM")
        .u32(static_cast<std::uint32_t>(tableEnd + s.gap + rows.size()))
        .u16(0)
        .u16(0)
        .u32(offset);
    b.u32(s.infoSize).i32(s.width).i32(s.topDown ? -s.height : s.height).u16(1).u16(s.bitCount);
    b.u32(s.compression).u32(static_cast<std::uint32_t>(rows.size())).i32(0).i32(0);
    b.u32(s.colorsUsed).u32(0);
    if (s.infoSize > 40)
        b.fill(s.infoSize - 40, 0xCD);
    for (std::uint32_t i = 0; i < entries; ++i)
    {
        const int e = static_cast<int>(i);
        b.u8(bmpBlue(e)).u8(bmpGreen(e)).u8(bmpRed(e)).u8(0x77);
    }
    b.fill(s.gap, 0xAB);
    b.bytes(rows);
    return b.data();
}

inline std::vector<std::uint8_t> prefix(const std::vector<std::uint8_t>& bytes, std::size_t length)
{
    return std::vector<std::uint8_t>(bytes.begin(),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

} // namespace gfxfiles
