// Test fixture: little-endian byte builder and whole-file helpers.
#include "bytebuilder.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

ByteBuilder& ByteBuilder::u8(std::uint8_t value)
{
    fData.push_back(value);
    return *this;
}

ByteBuilder& ByteBuilder::u16(std::uint16_t value)
{
    // Low byte first: 0x1234 is stored as 0x34, 0x12.
    fData.push_back(static_cast<std::uint8_t>(value));
    fData.push_back(static_cast<std::uint8_t>(value >> 8));
    return *this;
}

ByteBuilder& ByteBuilder::u32(std::uint32_t value)
{
    // Bytes go from low to high: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        fData.push_back(static_cast<std::uint8_t>(value >> shift));
    return *this;
}

ByteBuilder& ByteBuilder::text(const std::string& value)
{
    fData.insert(fData.end(), value.begin(), value.end());
    return *this;
}

ByteBuilder& ByteBuilder::cstr(const std::string& value)
{
    text(value);
    fData.push_back(0);
    return *this;
}

ByteBuilder& ByteBuilder::bytes(const std::vector<std::uint8_t>& value)
{
    fData.insert(fData.end(), value.begin(), value.end());
    return *this;
}

ByteBuilder& ByteBuilder::fill(std::size_t count, std::uint8_t value)
{
    fData.insert(fData.end(), count, value);
    return *this;
}

ByteBuilder& ByteBuilder::item(std::uint32_t type, const std::vector<std::uint8_t>& body)
{
    u32(type).u32(static_cast<std::uint32_t>(body.size())).bytes(body);
    // The pad byte keeps the next item on an even offset. A 3-byte body takes 4 + 4 + 3 + 1 = 12
    // bytes, while the size field still says 3.
    if (body.size() % 2 != 0)
        u8(0);
    return *this;
}

ByteBuilder& ByteBuilder::patchU32(std::size_t offset, std::uint32_t value)
{
    // A patch past the end grows the data with zero bytes. With 2 bytes and offset 4, the size
    // becomes 8.
    if (offset + 4 > fData.size())
        fData.resize(offset + 4);
    for (int i = 0; i < 4; ++i)
        fData[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    return *this;
}

bool ByteBuilder::writeTo(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(fData.data()),
              static_cast<std::streamsize>(fData.size()));
    // The stream state is false if the open or the write failed.
    return static_cast<bool>(out);
}

std::vector<std::uint8_t> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool pathExists(const std::string& path)
{
    struct stat st;
    // stat succeeds for any existing entry, whether file or folder.
    return stat(path.c_str(), &st) == 0;
}
