// BMP files to and from DIB blocks, and the bitmap file message boxes.
#include "dibio.h"

#include "dibapi.h"
#include "lebytes.h"

#include <cstdint>
#include <limits>
#include <string>

namespace
{
constexpr DWORD FILE_HEADER_SIZE = 14;
constexpr std::uint32_t INFO_HEADER_SIZE = 40;
constexpr std::uint16_t BMP_TYPE = 'B' | ('M' << 8);
constexpr std::int64_t DWORD_LIMIT = std::numeric_limits<DWORD>::max();

bool writeAll(HANDLE file, const void* in_bytes, DWORD in_size)
{
    DWORD written = 0;
    return WriteFile(file, in_bytes, in_size, &written, nullptr) && written == in_size;
}

// Bytes of header, colour table and pixels that the file holds for this DIB; -1 when the
// header describes no size a file can hold. Writes the computed pixel size of an uncompressed
// DIB back into biSizeImage, as readers of the file expect it there.
std::int64_t dibFileBytes(std::uint8_t* io_dib)
{
    const std::int64_t tableEnd = INFO_HEADER_SIZE + std::int64_t{dibPaletteSize(io_dib)};
    const std::uint32_t compression = getDword(io_dib + 16);
    if (compression == BI_RLE8 || compression == BI_RLE4)
        return tableEnd + getDword(io_dib + 20);
    const auto width = static_cast<std::int32_t>(getDword(io_dib + 4));
    const auto height = static_cast<std::int32_t>(getDword(io_dib + 8));
    const std::uint16_t bitCount = getWord(io_dib + 14);
    // Rows of whole int32s; a top-down DIB (negative height) has as many rows as its size says.
    const std::int64_t rowBytes = (std::int64_t{bitCount} * width + 31) / 32 * 4;
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : std::int64_t{height};
    if (rowBytes < 0 || rows > DWORD_LIMIT / (rowBytes ? rowBytes : 1))
        return -1;
    const std::int64_t imageBytes = rowBytes * rows;
    putDword(io_dib + 20, static_cast<std::uint32_t>(imageBytes));
    return tableEnd + imageBytes;
}

bool saveLocked(std::uint8_t* dib, SIZE_T blockSize, HANDLE file)
{
    if (blockSize < INFO_HEADER_SIZE || getDword(dib) != INFO_HEADER_SIZE)
        return false;
    const std::int64_t size = dibFileBytes(dib);
    if (size < 0 || size > static_cast<std::int64_t>(blockSize) ||
        size + FILE_HEADER_SIZE > DWORD_LIMIT)
        return false;
    std::uint8_t header[FILE_HEADER_SIZE] = {};
    putWord(header, BMP_TYPE);
    putDword(header + 2, static_cast<std::uint32_t>(size + FILE_HEADER_SIZE));
    // Both reserved words stay 0.
    putDword(header + 10,
             INFO_HEADER_SIZE + static_cast<std::uint32_t>(dibPaletteSize(dib)) + FILE_HEADER_SIZE);
    return writeAll(file, header, FILE_HEADER_SIZE) &&
           writeAll(file, dib, static_cast<DWORD>(size));
}

void show(HWND owner, const char* text, const char* fileName, const char* caption, UINT icon)
{
    const std::string message = std::string(text) + (fileName ? fileName : "");
    MessageBoxA(owner, message.c_str(), caption, MB_OK | icon | MB_TASKMODAL);
}

} // namespace

bool dibSaveFile(HGLOBAL dib, HANDLE file)
{
    if (!dib)
        return false;
    auto* start = static_cast<std::uint8_t*>(GlobalLock(dib));
    if (!start)
        return false;
    const bool ok = saveLocked(start, GlobalSize(dib), file);
    GlobalUnlock(dib);
    return ok;
}

HGLOBAL dibReadFile(HANDLE file)
{
    DWORD high = 0;
    SetLastError(NO_ERROR); // a length of 0xFFFFFFFF is only a failure with an error set
    const DWORD length = GetFileSize(file, &high);
    if ((length == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 ||
        length < FILE_HEADER_SIZE)
        return nullptr;
    std::uint8_t header[FILE_HEADER_SIZE];
    DWORD got = 0;
    if (!ReadFile(file, header, FILE_HEADER_SIZE, &got, nullptr) || got != FILE_HEADER_SIZE ||
        getWord(header) != BMP_TYPE)
        return nullptr;
    const HGLOBAL block = GlobalAlloc(GHND, length);
    if (!block)
        return nullptr;
    void* start = GlobalLock(block);
    const DWORD rest = length - FILE_HEADER_SIZE;
    got = 0;
    const bool ok = start && ReadFile(file, start, rest, &got, nullptr) && got == rest;
    if (start)
        GlobalUnlock(block);
    if (!ok)
    {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

void showBitmapNotFound(HWND owner, const char* fileName)
{
    show(owner, "Unable to load Bitmap - ", fileName, "File Not Found", MB_ICONWARNING);
}

void showFormatNotRecognized(HWND owner, const char* fileName)
{
    show(owner, "Don't recognize format of ", fileName, "Error Loading File", MB_ICONERROR);
}
