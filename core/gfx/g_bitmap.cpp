// Bitmaps: creation, sub-bitmap views, and the engine bitmap file and 8-bit Windows BMP
// readers and writers.
#include "g_bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "assertlog.h"
#include "g_chunk.h"
#include "g_file.h"
#include "lebytes.h"
#include "win32.h"

namespace
{
// Chunk tags the reader switches on and the writer emits; "QBMP" is the outer chunk, "head" holds
// the five header fields, "data" the pixels and "QPAL" an embedded palette.
constexpr std::uint32_t TAG_QBMP = gfxTag("QBMP");
constexpr std::uint32_t TAG_HEAD = gfxTag("head");
constexpr std::uint32_t TAG_DATA = gfxTag("data");
constexpr std::uint32_t TAG_QPAL = gfxTag("QPAL");
// A Windows BMP begins with these two bytes; the chunk walk sees them as the low tag bytes.
constexpr std::uint32_t TAG_BM = 'B' | ('M' << 8);
// Keeps only the tag's first two file bytes, so "BM" is recognised whatever the next two bytes
// hold; in a Windows BMP those are the low half of its file-size field.
constexpr std::uint32_t TAG_BM_MASK = 0xFFFF;

// Five int32 fields: head word, width, height, bit depth and flags, 5 x 4 = 20 bytes.
constexpr std::int32_t HEAD_SIZE = 20;
// "QBMP" size, "head" chunk and "data" header, counted as the files hold it (4 too many).
constexpr std::int32_t BASE_SAVE_SIZE = 32;
// The palette writer's size field counts 4 more bytes than its chunks hold.
constexpr std::int64_t EMBEDDED_PALETTE_OVERCOUNT = 4;

// Windows BMP layout: the 14-byte file header, the 40-byte info header, then 256 four-byte colour
// entries, so the pixels written here start at 14 + 40 + 1024 = 1078.
constexpr int BMP_FILE_HEADER_SIZE = 14;
constexpr int BMP_INFO_HEADER_SIZE = 40;
constexpr int BMP_TABLE_ENTRIES = 256;
constexpr int BMP_PIXEL_OFFSET =
    BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE + BMP_TABLE_ENTRIES * 4;
// The part of the file header that read leaves: the second reserved word and the pixel offset.
constexpr int BMP_FILE_HEADER_REST = 6;

constexpr std::int64_t INT32_LIMIT = std::numeric_limits<std::int32_t>::max();

// Rounds a row up to a multiple of 4: width 5 gives (5 + 3) & ~3 = 8, width 8 stays 8. Both the
// engine format and 8-bit BMP rows use this padding.
constexpr std::int64_t strideOf(std::int64_t in_width)
{
    return (in_width + 3) & ~std::int64_t{3};
}

// Moves a read stream to an absolute position that a file's fields gave.
bool seekTo(StreamIO& in_stream, std::int64_t in_position)
{
    // Positions outside 0..INT32_MAX are refused rather than truncated, since setPosition takes an
    // int; an oversized colour table or pixel offset fails here.
    if (in_position < 0 || in_position > INT32_LIMIT)
        return false;
    return in_stream.setPosition(static_cast<int>(in_position));
}
} // namespace

// Releases the palette and owned pixels; a sub-bitmap's borrowed pixels are left to their parent.
GFXBitmap::~GFXBitmap()
{
    free();
}

// Bit depths below 8 make bitDepth / 8 zero; the height is multiplied in as int64 through
// newStride. Example: width 10, height 3, depth 8 gives stride 12 and 36 bytes.
std::unique_ptr<GFXBitmap> GFXBitmap::create(int in_width, int in_height, int in_bitDepth)
{
    if (in_width <= 0 || in_height <= 0 || in_bitDepth <= 0)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "GFXBitmap::create: invalid parameters");
        return nullptr;
    }
    const std::int64_t newStride = strideOf(in_width);
    const std::int64_t size = in_height * newStride * (in_bitDepth / 8);
    // Both values go into int32 fields, so anything larger is refused before allocating.
    if (newStride > INT32_LIMIT || size > INT32_LIMIT)
        return nullptr;
    std::unique_ptr<GFXBitmap> bmp(new (std::nothrow) GFXBitmap);
    if (!bmp)
        return nullptr;
    bmp->bits = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)];
    if (!bmp->bits)
        return nullptr;
    bmp->width = in_width;
    bmp->height = in_height;
    bmp->stride = static_cast<std::int32_t>(newStride);
    bmp->bitDepth = in_bitDepth;
    bmp->imageSize = static_cast<std::int32_t>(size);
    // Marks the pixels as this bitmap's own, so free will delete[] them.
    bmp->flags = GFX_BMP_OWNSBITS;
    return bmp;
}

std::unique_ptr<GFXBitmap> GFXBitmap::load(const char* in_fileName, int in_flags)
{
    std::unique_ptr<GFXBitmap> bmp(new (std::nothrow) GFXBitmap);
    if (!bmp || !bmp->read(in_fileName, in_flags))
        return nullptr;
    return bmp;
}

std::unique_ptr<GFXBitmap> GFXBitmap::load(StreamIO* in_stream, int in_flags)
{
    std::unique_ptr<GFXBitmap> bmp(new (std::nothrow) GFXBitmap);
    if (!bmp || !bmp->read(*in_stream, in_flags))
        return nullptr;
    return bmp;
}

// Only owned pixels are deleted; a view's pixels belong to the bitmap it views. Width, height and
// stride are left, but with bits null hasPixels no longer holds.
void GFXBitmap::free()
{
    palette.reset();
    if (flags & GFX_BMP_OWNSBITS)
        delete[] bits;
    bits = nullptr;
    imageSize = 0;
    flags = 0;
}

// Frees first, so every refusal below leaves bits null, which the pointer-returning overload
// tests. The rectangle's corners are both inclusive.
void GFXBitmap::createSubBitmap(GFXBitmap* in_bmp, const IntRect* in_r)
{
    free();
    if (!in_bmp)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXBitmap::createSubBitmap: NULL argument not allowed for in_bmp.");
        return;
    }
    if (!in_r)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXBitmap::createSubBitmap: NULL argument not allowed for in_r.");
        return;
    }
    const IntPoint2& topLeft = in_r->topLeft;
    const IntPoint2& bottomRight = in_r->bottomRight;
    // An empty or inverted rectangle, and a bitmap without pixels, have nothing to view.
    if (topLeft.x < 0 || topLeft.y < 0 || bottomRight.x >= in_bmp->width ||
        bottomRight.y >= in_bmp->height || bottomRight.x < topLeft.x || bottomRight.y < topLeft.y ||
        !in_bmp->bits)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXBitmap::createSubBitmap: invalid parameters.");
        return;
    }
    // Example: corners (2,1) and (5,3) give a 4 x 3 view.
    width = bottomRight.x - topLeft.x + 1;
    height = bottomRight.y - topLeft.y + 1;
    // The view keeps the parent's stride, so stepping a row skips the parent's columns outside the
    // rectangle; imageSize counts those whole parent rows.
    stride = in_bmp->stride;
    bitDepth = in_bmp->bitDepth;
    imageSize = static_cast<std::int32_t>(std::int64_t{height} * stride * (bitDepth / 8));
    bits = in_bmp->getAddress(topLeft.x, topLeft.y);
    // Not owned: the view must not outlive the parent's pixels, and freeing it leaves them alone.
    flags = 0;
}

std::unique_ptr<GFXBitmap> GFXBitmap::createSubBitmap(const IntRect* in_r)
{
    std::unique_ptr<GFXBitmap> sub(new (std::nothrow) GFXBitmap);
    if (!sub)
        return nullptr;
    sub->createSubBitmap(this, in_r);
    // Null when allocation failed or the rectangle or source was refused.
    if (!sub->bits)
        return nullptr;
    return sub;
}

bool GFXBitmap::read(const char* in_fileName, int in_flags)
{
    return gfxReadFile(
        __FILE__, __LINE__, in_fileName, [&](StreamIO& stream) { return read(stream, in_flags); },
        "GFXBitmap::read: Unable to load bitmap %s, CreateFile for reading failed.",
        "GFXBitmap::read: Error reading bitmap %s");
}

// Frees before and after, so a failed read leaves an empty bitmap rather than a partly filled one.
// hasPixels also rejects a file whose chunks never supplied a head and enough data.
bool GFXBitmap::read(StreamIO& in_stream, int in_flags)
{
    free();
    if (readChunks(in_stream, in_flags) && hasPixels())
        return true;
    free();
    return false;
}

bool GFXBitmap::readChunks(StreamIO& in_stream, int in_flags)
{
    GFXChunkReader chunks(in_stream);
    while (chunks.next())
    {
        // Only before a head has been read can the stream be a Windows BMP; that reader then
        // consumes the rest and the chunk walk is abandoned.
        if (!chunks.headRead() && (chunks.tag() & TAG_BM_MASK) == TAG_BM)
            return readMSBitmap(in_stream, in_flags);
        switch (chunks.tag())
        {
        // Nothing is consumed for the outer chunk, so the chunks inside it are walked next.
        case TAG_QBMP:
            break;
        case TAG_HEAD:
            if (!readHead(in_stream, chunks))
                return false;
            break;
        case TAG_QPAL:
            if (!readEmbeddedPalette(in_stream, chunks, in_flags))
                return false;
            break;
        // readData measures the chunk against height and stride, which only the head sets.
        case TAG_DATA:
            if (!chunks.headRead())
            {
                gfxWarn(__FILE__, __LINE__,
                        "GFXBitmap::read: Bad GFXBitamp format: 'data' chunk before 'head'.");
                return false;
            }
            if (!readData(in_stream, chunks.size()))
                return false;
            break;
        // An unknown tag as the first chunk means the stream is not this format; later unknown
        // chunks are skipped.
        default:
            if (chunks.isFirst())
            {
                gfxWarn(__FILE__, __LINE__, "GFXBitmap::read: not a GFXBitmap.");
                return false;
            }
            if (!chunks.skip())
                return false;
            break;
        }
    }
    return chunks.complete();
}

bool GFXBitmap::readHead(StreamIO& in_stream, GFXChunkReader& io_chunks)
{
    if (io_chunks.size() != HEAD_SIZE)
    {
        gfxWarn(__FILE__, __LINE__, "GFXBitmap::read: Header size different than expected.");
        return false;
    }
    std::int32_t headWord = 0;
    std::int32_t newWidth = 0;
    std::int32_t newHeight = 0;
    std::int32_t newBitDepth = 0;
    std::int32_t newFlags = 0;
    if (!in_stream.readInt32(&headWord) || !in_stream.readInt32(&newWidth) ||
        !in_stream.readInt32(&newHeight) || !in_stream.readInt32(&newBitDepth) ||
        !in_stream.readInt32(&newFlags))
        return false;
    if (!io_chunks.takeHead(headWord))
    {
        gfxWarn(__FILE__, __LINE__, "GFXBitmap::read: incorrect file version.");
        return false;
    }
    // The drawing code addresses height rows of stride bytes of 8-bit pixels.
    const std::int64_t newStride = strideOf(newWidth);
    // Checking the product also bounds the stride, since height is at least 1: width 2147483647
    // gives stride 2147483648, which already exceeds the limit. Only 8-bit pixels are accepted.
    if (newWidth <= 0 || newHeight <= 0 || newBitDepth != 8 || newHeight * newStride > INT32_LIMIT)
        return false;
    width = newWidth;
    height = newHeight;
    bitDepth = newBitDepth;
    stride = static_cast<std::int32_t>(newStride);
    // The draw type comes from the file; whether the pixels are owned is this bitmap's own state.
    flags = (newFlags & ~GFX_BMP_OWNSBITS) | (flags & GFX_BMP_OWNSBITS);
    return true;
}

bool GFXBitmap::readData(StreamIO& in_stream, std::int32_t in_size)
{
    // The chunk must hold at least height rows of stride bytes, e.g. 36 for 3 rows of 12; a
    // negative size fails here too, and a larger one is kept whole as imageSize.
    if (in_size < std::int64_t{height} * stride)
        return false;
    std::unique_ptr<std::uint8_t[]> block;
    switch (gfxReadBlock(in_stream, in_size, &block))
    {
    case GFXReadResult::ok:
        break;
    case GFXReadResult::noMemory:
        gfxWarn(__FILE__, __LINE__,
                formatMessage("GFXBitmap::read: New failed. %d BYTES", in_size));
        return false;
    case GFXReadResult::streamFailed:
        return false;
    }
    // A second "data" chunk replaces the pixels of the first.
    if (flags & GFX_BMP_OWNSBITS)
        delete[] bits;
    bits = block.release();
    imageSize = in_size;
    flags |= GFX_BMP_OWNSBITS;
    return true;
}

bool GFXBitmap::readEmbeddedPalette(StreamIO& in_stream, GFXChunkReader& io_chunks, int in_flags)
{
    // When the palette is not wanted, the chunk is passed over using its size field less the 4
    // bytes that field over-counts.
    if (!(in_flags & GFX_BMP_READ_PALETTE))
        return io_chunks.skipTo(std::int64_t{io_chunks.size()} - EMBEDDED_PALETTE_OVERCOUNT);
    // Replaces (and frees) the palette of an earlier "QPAL" chunk.
    palette = GFXPalette::load(&in_stream, GFX_PAL_READ_DEFAULT);
    return palette != nullptr;
}

bool GFXBitmap::readMSBitmap(StreamIO& in_stream, int in_flags)
{
    // Drops anything an earlier chunk set, such as a palette from a "QPAL" chunk before this one.
    free();
    // Offsets in the file are counted from its first byte, 8 bytes before the stream.
    const std::int64_t fileStart = std::int64_t{in_stream.getPosition()} - 8;
    std::uint8_t headerRest[BMP_FILE_HEADER_REST];
    std::uint8_t info[BMP_INFO_HEADER_SIZE];
    if (fileStart < 0 || !in_stream.readBytes(BMP_FILE_HEADER_REST, headerRest) ||
        !in_stream.readBytes(BMP_INFO_HEADER_SIZE, info))
        return false;
    // The six remaining header bytes are the second reserved word and then the pixel offset, hence
    // +2; info-header fields sit at their BITMAPINFOHEADER offsets.
    const std::uint32_t offBits = getDword(headerRest + 2);
    const std::uint32_t biSize = getDword(info);
    const auto biWidth = static_cast<std::int32_t>(getDword(info + 4));
    const auto biHeight = static_cast<std::int32_t>(getDword(info + 8));
    const std::uint16_t biBitCount = getWord(info + 14);
    const std::uint32_t biCompression = getDword(info + 16);
    const std::uint32_t biClrUsed = getDword(info + 32);

    // Info headers longer than 40 bytes are allowed and skipped; a negative height means rows
    // stored top-down.
    if (biSize < BMP_INFO_HEADER_SIZE || biWidth <= 0 || biHeight == 0 ||
        biHeight == std::numeric_limits<std::int32_t>::min() || biBitCount != 8 ||
        biCompression != BI_RGB)
        return false;
    const std::int64_t newStride = strideOf(biWidth);
    const std::int64_t newHeight = std::abs(std::int64_t{biHeight});
    if (newHeight * newStride > INT32_LIMIT)
        return false;

    // The colour table follows the info header, however long that is; only 256 entries fit a
    // palette, and the pixels lie behind the whole table or at the pixel offset beyond it.
    const std::int64_t tableStart = fileStart + BMP_FILE_HEADER_SIZE + std::int64_t{biSize};
    // A colour count of 0 means a full 256-entry table. Example: 40-byte info header, 16 colours,
    // pixel offset 0: table at 54, pixels at max(54 + 64, 0) = 118 from the file start.
    const std::int64_t tableEntries = biClrUsed == 0 ? BMP_TABLE_ENTRIES : std::int64_t{biClrUsed};
    const int readEntries =
        static_cast<int>(std::min<std::int64_t>(tableEntries, BMP_TABLE_ENTRIES));
    const std::int64_t pixelStart =
        std::max(tableStart + tableEntries * 4, fileStart + std::int64_t{offBits});

    if (in_flags & GFX_BMP_READ_PALETTE)
    {
        std::unique_ptr<GFXPalette> pal(new (std::nothrow) GFXPalette);
        if (!pal)
        {
            gfxWarn(__FILE__, __LINE__, "GFXBitmap::read: Unable to load bitmap, NEW failed.");
            return false;
        }
        if (!seekTo(in_stream, tableStart))
            return false;
        // Each RGBQUAD read as a little-endian int32 is the 0x00RRGGBB that setEntriesRGB takes.
        std::int32_t rgb[BMP_TABLE_ENTRIES] = {};
        for (int i = 0; i < readEntries; ++i)
        {
            std::uint8_t quad[4];
            if (!in_stream.readBytes(4, quad))
                return false;
            rgb[i] = static_cast<std::int32_t>(getDword(quad));
        }
        pal->palNumEntries = static_cast<WORD>(readEntries);
        pal->setEntriesRGB(rgb);
        palette = std::move(pal);
    }
    // The pixel seek happens whether or not the palette was read.
    if (!seekTo(in_stream, pixelStart))
        return false;

    width = biWidth;
    height = static_cast<std::int32_t>(newHeight);
    stride = static_cast<std::int32_t>(newStride);
    bitDepth = biBitCount;
    std::unique_ptr<std::uint8_t[]> block;
    // 8-bit BMP rows are padded to 4 bytes like strideOf, so the pixels arrive in one block of
    // height x stride bytes.
    switch (gfxReadBlock(in_stream, static_cast<std::int32_t>(newHeight * newStride), &block))
    {
    case GFXReadResult::ok:
        break;
    case GFXReadResult::noMemory:
        gfxWarn(__FILE__, __LINE__, "GFXBitmap::read: NEW Failed, Unable to load bitmap.");
        return false;
    case GFXReadResult::streamFailed:
        return false;
    }
    bits = block.release();
    imageSize = static_cast<std::int32_t>(newHeight * newStride);
    flags = GFX_BMP_OWNSBITS;
    // Swaps row 0 with the last row and so on inward, turning bottom-up storage into the top-down
    // order getAddress uses.
    if (biHeight > 0) // bottom-up rows
        flipRows(bits, getAddress(0, height - 1), stride);
    return true;
}

// The state a successful read must leave: 8-bit pixels with imageSize covering every row.
bool GFXBitmap::hasPixels() const
{
    return bits && width > 0 && height > 0 && bitDepth == 8 &&
           imageSize >= std::int64_t{height} * stride;
}

bool GFXBitmap::write(const char* in_fileName, int in_flags)
{
    return gfxWriteFile(
        __FILE__, __LINE__, in_fileName, [&](StreamIO& stream) { return write(stream, in_flags); },
        "GFXBitmap::write: failed to open file %s", nullptr);
}

bool GFXBitmap::write(StreamIO& in_stream, int in_flags)
{
    if (in_flags & GFX_BMP_WRITE_MSBITMAP)
        return writeMSBitmap(in_stream, in_flags);
    // As in the array writer, the head word is built from the count of chunks after the head: the
    // data chunk, plus the palette when present.
    bool ok = gfxWriteTag(in_stream, TAG_QBMP) && in_stream.writeInt32(getSaveSize()) &&
              gfxWriteTag(in_stream, TAG_HEAD) && in_stream.writeInt32(HEAD_SIZE) &&
              in_stream.writeInt32(gfxHeadWord(palette ? 2 : 1)) && in_stream.writeInt32(width) &&
              in_stream.writeInt32(height) && in_stream.writeInt32(bitDepth) &&
              in_stream.writeInt32(flags);
    if (ok && palette)
        ok = palette->write(in_stream, GFX_PAL_WRITE_ENGINE);
    ok = ok && gfxWriteTag(in_stream, TAG_DATA) && in_stream.writeInt32(fileImageSize()) &&
         writePixels(in_stream, false);
    return ok && in_stream.getStatus() == STREAM_OK;
}

bool GFXBitmap::writeMSBitmap(StreamIO& in_stream, int /*in_flags*/)
{
    if (!palette)
    {
        gfxWarn(__FILE__, __LINE__,
                "GFXBitmap::writeMSBitmap: Microsoft bitmaps require a palette.");
        return false;
    }
    // Recomputed before use, so an owned bitmap whose data chunk was larger than its rows writes
    // exactly its rows: 3 rows of 12 bytes give 36 even if 40 were read.
    imageSize = static_cast<std::int32_t>(std::int64_t{stride} * height * (bitDepth / 8));
    const std::int32_t pixelBytes = fileImageSize();

    std::uint8_t header[BMP_PIXEL_OFFSET] = {};
    std::uint8_t* fileHeader = header;
    putWord(fileHeader, static_cast<std::uint16_t>(TAG_BM));
    putDword(fileHeader + 2, static_cast<std::uint32_t>(BMP_PIXEL_OFFSET + pixelBytes));
    // Fields not set here stay 0 from the initialiser; a colour count of 0 tells readers the full
    // 256-entry table follows.
    putDword(fileHeader + 10, BMP_PIXEL_OFFSET); // both reserved words stay 0
    std::uint8_t* info = header + BMP_FILE_HEADER_SIZE;
    putDword(info, BMP_INFO_HEADER_SIZE);
    putDword(info + 4, static_cast<std::uint32_t>(width));
    putDword(info + 8, static_cast<std::uint32_t>(height)); // positive: rows stored bottom-up
    putWord(info + 12, 1);
    putWord(info + 14, static_cast<std::uint16_t>(bitDepth));
    putDword(info + 16, BI_RGB);
    putDword(info + 20, static_cast<std::uint32_t>(pixelBytes));
    RGBQUAD quads[BMP_TABLE_ENTRIES];
    palette->getRGBQuads(quads);
    std::uint8_t* table = info + BMP_INFO_HEADER_SIZE;
    // Each entry is stored byte by byte as blue, green, red, reserved, the order readMSBitmap
    // reads back.
    for (int i = 0; i < BMP_TABLE_ENTRIES; ++i)
    {
        table[i * 4] = quads[i].rgbBlue;
        table[i * 4 + 1] = quads[i].rgbGreen;
        table[i * 4 + 2] = quads[i].rgbRed;
        table[i * 4 + 3] = quads[i].rgbReserved;
    }

    // The whole 1078-byte header goes out in one write, then the rows bottom-up to match the
    // positive height.
    const bool ok = in_stream.writeBytes(BMP_PIXEL_OFFSET, header) && writePixels(in_stream, true);
    if (in_stream.getStatus() != STREAM_OK)
        gfxWarn(__FILE__, __LINE__, "GFXBitmap::write: IO error writing bitamp");
    return ok && in_stream.getStatus() == STREAM_OK;
}

int GFXBitmap::fileStride() const
{
    return static_cast<int>(strideOf(width));
}

// Bitmaps that own their pixels are written as they are held; a view (or borrowed pixels)
// is written as its own rows, width bytes padded to the stride that readers compute.
std::int32_t GFXBitmap::fileImageSize() const
{
    if (!bits)
        return 0;
    if ((flags & GFX_BMP_OWNSBITS) && stride == fileStride())
        return imageSize;
    // Example: a 4-wide, 3-high view of a parent with stride 12 writes 3 x 4 = 12 bytes, not 36.
    return static_cast<std::int32_t>(std::int64_t{height} * fileStride() * (bitDepth / 8));
}

bool GFXBitmap::writePixels(StreamIO& in_stream, bool in_bottomUp) const
{
    const std::int32_t size = fileImageSize();
    // A bitmap without pixels writes an empty data chunk.
    if (size == 0)
        return true;
    const bool asHeld = (flags & GFX_BMP_OWNSBITS) && stride == fileStride();
    // Only owned, file-strided pixels in top-down order go out directly; every other case is
    // rebuilt row by row.
    if (asHeld && !in_bottomUp)
        return in_stream.writeBytes(size, bits);
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[size]);
    if (!block)
        return false;
    // Zeroed first so the padding of a view's rows is written as zero.
    std::memset(block.get(), 0, static_cast<std::size_t>(size));
    const std::size_t bytesPerPixel = static_cast<std::size_t>(bitDepth / 8);
    const std::size_t fileRow = static_cast<std::size_t>(fileStride()) * bytesPerPixel;
    const std::size_t memoryRow = static_cast<std::size_t>(stride) * bytesPerPixel;
    // Rows held as the file holds them keep their padding bytes; a view's padding is zero.
    const std::size_t rowBytes = asHeld ? fileRow : static_cast<std::size_t>(width) * bytesPerPixel;
    for (int y = 0; y < height; ++y)
    {
        // Bottom-up output takes memory row height-1 first, e.g. rows 2, 1, 0 for height 3.
        const int from = in_bottomUp ? height - 1 - y : y;
        std::memcpy(block.get() + y * fileRow, bits + from * memoryRow, rowBytes);
    }
    return in_stream.writeBytes(size, block.get());
}

std::int32_t GFXBitmap::getSaveSize() const
{
    // Matches the outer size field write emits. Example: 4 x 3 owned 8-bit pixels without palette
    // give 12 + 32 = 44.
    std::int64_t size = std::int64_t{fileImageSize()} + BASE_SAVE_SIZE;
    if (palette)
        size += palette->getSaveSize();
    return static_cast<std::int32_t>(size);
}

void GFXBitmap::flipRows(std::uint8_t* in_top, std::uint8_t* in_bottom, int in_stride)
{
    // Row indices rather than moving pointers, so no pointer is formed outside the pixels.
    std::ptrdiff_t top = 0;
    // Example: five rows give bottom 4; rows 0 and 4, then 1 and 3, are swapped, and row 2 stays.
    std::ptrdiff_t bottom = (in_bottom - in_top) / in_stride;
    while (top < bottom)
    {
        std::swap_ranges(in_top + top * in_stride, in_top + (top + 1) * in_stride,
                         in_top + bottom * in_stride);
        ++top;
        --bottom;
    }
}
