// A numbered set of bitmaps with an optional block of user data per bitmap and an optional
// index map, so that sparse external numbers (character codes, frame numbers) address a dense
// array. Read from and written to engine bitmap-array files ("QBMA"), which nest one engine
// bitmap file per entry. Fonts keep their glyphs in one.
#pragma once

#include <cstdint>
#include <memory>

#include "g_bitmap.h"

class StreamIO;

class GFXBitmapArray
{
public:
    // count entries, each owned by the array; null only while a read is filling them.
    std::unique_ptr<std::unique_ptr<GFXBitmap>[]> bitmaps;
    // count x userSize bytes, block i belongs to entry i; null when absent.
    std::unique_ptr<std::uint8_t[]> userData;
    // count external indices, ascending; entry i answers to rmap[i]; null when absent, and
    // then an external index is the position itself.
    std::unique_ptr<std::int32_t[]> rmap;
    std::int32_t count = 0;    // entries
    std::int32_t userSize = 0; // bytes of user data per entry

    GFXBitmapArray() = default;
    GFXBitmapArray(const GFXBitmapArray&) = delete;
    GFXBitmapArray& operator=(const GFXBitmapArray&) = delete;
    ~GFXBitmapArray() = default;

    // A new array loaded from a file or read from a stream; null when that fails.
    [[nodiscard]] static std::unique_ptr<GFXBitmapArray> create(const char* in_fileName,
                                                                int in_flags);
    [[nodiscard]] static std::unique_ptr<GFXBitmapArray> create(StreamIO* in_stream, int in_flags);

    // Deletes every bitmap, the user data and the index map; the array is then empty.
    void free();

    // Reads the file; true on success.
    [[nodiscard]] bool load(const char* in_fileName, int in_flags);
    // Reads an engine bitmap-array file; the flags pass on to every bitmap (GFX_BMP_READ_PALETTE
    // keeps their palettes). True when the header's count of entries all read; a failed
    // entry fails the whole array and leaves it empty.
    [[nodiscard]] bool read(StreamIO& in_stream, int in_flags);
    // Writes an engine bitmap-array file, the flags passed on to every bitmap; true when the
    // stream reports no error afterwards. A missing bitmap is a fatal assertion and writes
    // nothing.
    [[nodiscard]] bool write(const char* in_fileName, int in_flags);
    [[nodiscard]] bool write(StreamIO& in_stream, int in_flags);

    // The position of an external index. Without an index map that is the index itself,
    // whatever the count; a negative index, or one the map does not hold, is a fatal
    // assertion and answers 0.
    int getRealIndex(int in_index) const;
    // The bitmap and the user data of an external index; null when the array holds no such
    // entry (a position at or beyond count, or after the fatal assertion) or, for user data,
    // has none.
    GFXBitmap* getBitmap(int in_index) const;
    std::uint8_t* getUserData(int in_index) const;

    // The outer size field of the file form.
    std::int32_t getSaveSize() const;
};
