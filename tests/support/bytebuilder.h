// Builds hand-made little-endian files for reader tests: each field is appended byte by byte,
// so a test shows exactly what lies where.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteBuilder
{
public:
    ByteBuilder& u8(std::uint8_t value);
    ByteBuilder& u16(std::uint16_t value);
    ByteBuilder& u32(std::uint32_t value);
    ByteBuilder& i16(std::int16_t value) { return u16(static_cast<std::uint16_t>(value)); }
    ByteBuilder& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    // The four characters of a chunk tag or any text, without a terminator.
    ByteBuilder& text(const std::string& value);
    // The text and its terminating zero byte.
    ByteBuilder& cstr(const std::string& value);
    ByteBuilder& bytes(const std::vector<std::uint8_t>& value);
    ByteBuilder& fill(std::size_t count, std::uint8_t value);
    // A whole persisted class item: type, body size, body and the pad byte of an odd size.
    ByteBuilder& item(std::uint32_t type, const std::vector<std::uint8_t>& body);

    // Overwrites 4 bytes at offset (a size field known only once the body is built).
    ByteBuilder& patchU32(std::size_t offset, std::uint32_t value);

    std::size_t size() const { return fData.size(); }
    const std::vector<std::uint8_t>& data() const { return fData; }
    // Writes the bytes to path, replacing the file; false when that fails.
    [[nodiscard]] bool writeTo(const std::string& path) const;

private:
    std::vector<std::uint8_t> fData;
};

// The whole content of a file; empty when it cannot be read.
std::vector<std::uint8_t> readWholeFile(const std::string& path);
// True when path names an existing file or folder.
bool pathExists(const std::string& path);
