// Little-endian fields in byte buffers, for the file formats that are read and written as
// whole headers: every field goes byte by byte, never by copying a structure.
#pragma once

#include <cstdint>

inline std::uint16_t getWord(const std::uint8_t* in_p)
{
    return static_cast<std::uint16_t>(in_p[0] | (in_p[1] << 8));
}

inline std::uint32_t getDword(const std::uint8_t* in_p)
{
    return static_cast<std::uint32_t>(in_p[0]) | (static_cast<std::uint32_t>(in_p[1]) << 8) |
           (static_cast<std::uint32_t>(in_p[2]) << 16) |
           (static_cast<std::uint32_t>(in_p[3]) << 24);
}

inline void putWord(std::uint8_t* out_p, std::uint16_t in_value)
{
    out_p[0] = static_cast<std::uint8_t>(in_value);
    out_p[1] = static_cast<std::uint8_t>(in_value >> 8);
}

inline void putDword(std::uint8_t* out_p, std::uint32_t in_value)
{
    out_p[0] = static_cast<std::uint8_t>(in_value);
    out_p[1] = static_cast<std::uint8_t>(in_value >> 8);
    out_p[2] = static_cast<std::uint8_t>(in_value >> 16);
    out_p[3] = static_cast<std::uint8_t>(in_value >> 24);
}
