// The graphics library's image: a rectangle of 8-bit palette indices, rows top-down and padded
// to a multiple of 4 bytes, optionally owning its pixels and a palette; or a view (sub-bitmap)
// of a rectangle of another bitmap. Read from and written to engine bitmap files ("QBMP") and
// 8-bit Windows BMP files.
#pragma once

#include <cstdint>
#include <memory>

#include "g_pal.h"
#include "m_point.h"

class StreamIO;

// Draw type in flags bits 0-2; bit 3 is ownership of the pixels.
constexpr std::int32_t GFX_BMP_DRAWTYPE_MASK = 0x7;
constexpr std::int32_t GFX_BMP_TRANSPARENT = 1; // pixel value 0 is not drawn
constexpr std::int32_t GFX_BMP_TRANSLUCENT = 4; // 4 or 5: through the palette's table
constexpr std::int32_t GFX_BMP_OWNSBITS = 0x8;  // the bitmap allocated its pixels

// Read flags: bit 0 also reads the palette (embedded chunk or BMP colour table); without it
// only the pixels are read and an embedded palette is passed over.
constexpr int GFX_BMP_READ_PIXELS = 0;
constexpr int GFX_BMP_READ_PALETTE = 0x1;
// Write flags: bit 31 writes a Windows BMP instead of the engine form.
constexpr int GFX_BMP_WRITE_MSBITMAP = static_cast<int>(0x80000000u);

class GFXBitmap
{
public:
    std::int32_t width = 0;              // pixels per row
    std::int32_t height = 0;             // rows
    std::int32_t stride = 0;             // bytes from one row to the next: (width + 3) & ~3, or the
                                         // viewed bitmap's for a sub-bitmap
    std::int32_t bitDepth = 0;           // bits per pixel; 8 in every bitmap the system draws
    std::int32_t imageSize = 0;          // bytes of pixel memory
    std::uint8_t* bits = nullptr;        // pixel (0, 0); owned only with GFX_BMP_OWNSBITS
    std::unique_ptr<GFXPalette> palette; // always owned; a sub-bitmap has none
    std::int32_t flags = 0;

    GFXBitmap() = default;
    GFXBitmap(const GFXBitmap&) = delete;
    GFXBitmap& operator=(const GFXBitmap&) = delete;
    ~GFXBitmap();

    // A bitmap owning uninitialised pixels; null when memory runs out. Sizes of 0 or less are
    // a fatal assertion.
    [[nodiscard]] static std::unique_ptr<GFXBitmap> create(int in_width, int in_height,
                                                           int in_bitDepth);
    // A bitmap read from a file or stream (see read); null when the read fails.
    [[nodiscard]] static std::unique_ptr<GFXBitmap> load(const char* in_fileName, int in_flags);
    [[nodiscard]] static std::unique_ptr<GFXBitmap> load(StreamIO* in_stream, int in_flags);

    // Drops the palette and owned pixels; width, height and stride stay.
    void free();
    // Makes this bitmap a view of the inclusive rectangle in_r of in_bmp (after free). The
    // view must not outlive in_bmp.
    void createSubBitmap(GFXBitmap* in_bmp, const IntRect* in_r);
    // A new bitmap viewing in_r of this one; null when memory runs out or in_r is rejected.
    [[nodiscard]] std::unique_ptr<GFXBitmap> createSubBitmap(const IntRect* in_r);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getStride() const { return stride; }
    std::uint8_t* getAddress(int in_x, int in_y) const { return bits + in_y * stride + in_x; }
    std::uint8_t* getAddress(const IntPoint2* in_p) const { return getAddress(in_p->x, in_p->y); }

    // Fills the bitmap from an engine bitmap file or a Windows BMP; true on success, which
    // needs 8-bit pixels of at least height rows of stride bytes.
    [[nodiscard]] bool read(const char* in_fileName, int in_flags);
    [[nodiscard]] bool read(StreamIO& in_stream, int in_flags);
    // Writes an engine bitmap file (with the palette when there is one), or a Windows BMP with
    // GFX_BMP_WRITE_MSBITMAP; true when the stream reports no error afterwards.
    [[nodiscard]] bool write(const char* in_fileName, int in_flags);
    [[nodiscard]] bool write(StreamIO& in_stream, int in_flags);
    // The Windows BMP halves: readMSBitmap starts behind the 8 bytes that read took as a tag
    // and size; writeMSBitmap needs a palette.
    [[nodiscard]] bool readMSBitmap(StreamIO& in_stream, int in_flags);
    [[nodiscard]] bool writeMSBitmap(StreamIO& in_stream, int in_flags);
    // The outer size field of the engine form.
    std::int32_t getSaveSize() const;

    // Swaps the rows from top down with the rows from bottom up until they meet; at least one
    // swap. in_stride is a multiple of 4.
    static void flipRows(std::uint8_t* in_top, std::uint8_t* in_bottom, int in_stride);

private:
    [[nodiscard]] bool readChunks(StreamIO& in_stream, int in_flags);
    [[nodiscard]] bool readHead(StreamIO& in_stream, class GFXChunkReader& io_chunks);
    [[nodiscard]] bool readData(StreamIO& in_stream, std::int32_t in_size);
    [[nodiscard]] bool readEmbeddedPalette(StreamIO& in_stream, GFXChunkReader& io_chunks,
                                           int in_flags);
    bool hasPixels() const;
    int fileStride() const;
    std::int32_t fileImageSize() const;
    [[nodiscard]] bool writePixels(StreamIO& in_stream, bool in_bottomUp) const;
};
