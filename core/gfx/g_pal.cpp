// Palettes: engine palette files with their shade map and translucency tables, RIFF palettes,
// and the colour, shade and translucency lookups.
#include "g_pal.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "assertlog.h"
#include "g_chunk.h"
#include "g_file.h"
#include "win32.h"

namespace
{
// Tags compared against GFXChunkReader::tag() in readChunks. QPAL, head, data, qspl and qtpl
// belong to the engine form, while RIFF and "PAL " identify the RIFF palette form that readMSPal
// reads and writeMSPal writes.
constexpr std::uint32_t TAG_QPAL = gfxTag("QPAL");
constexpr std::uint32_t TAG_HEAD = gfxTag("head");
constexpr std::uint32_t TAG_DATA = gfxTag("data");
constexpr std::uint32_t TAG_QSPL = gfxTag("qspl");
constexpr std::uint32_t TAG_QTPL = gfxTag("qtpl");
constexpr std::uint32_t TAG_RIFF = gfxTag("RIFF");
constexpr std::uint32_t TAG_PAL = gfxTag("PAL ");

// The size fields write puts on the head chunk (the single head word) and on the data chunk (four
// bytes per entry: red, green, blue, flags). readData refuses a data chunk of any other size.
constexpr std::int32_t HEAD_SIZE = 4;
constexpr std::int32_t DATA_SIZE = GFX_PAL_NUM_ENTRIES * 4;
// "QPAL" size, "head" chunk and "data" chunk, counted as the files hold it (4 too many).
constexpr std::int32_t BASE_SAVE_SIZE = 1048;
// getSaveSize adds these to each optional payload. A palette with shadeShift 8, hazeShift 0 and no
// tables saves 1048 + (1 << 16) + 10 = 66594.
constexpr std::int32_t SHADE_CHUNK_EXTRA = 10; // tag, size, two shift bytes
constexpr std::int32_t TRANS_CHUNK_EXTRA = 11; // tag, size, first, count - 1, levels

// Bounds on what a file may ask for: 256 shade rows, 256 haze levels (a 16 MB map at most).
constexpr int MAX_SHADE_SHIFT = 8;
// readShadeMap rejects larger shifts. At 8 and 8 the map is 1 << 24 bytes, so the size check and
// the aligned allocation stay well inside their types.
constexpr int MAX_HAZE_SHIFT = 8;

// getNearestColor scans indices 10 through 244 inclusive. The start distance, 196608, exceeds any
// real squared distance (3 x 255 x 255 = 195075), so the first index compared always replaces the
// starting guess.
constexpr int FIRST_NEAREST_INDEX = 10;
constexpr int LAST_NEAREST_INDEX = 244;
constexpr int NEAREST_START_DISTANCE = 0x30000; // above 3 x 255 x 255

// One expanded translucency table: 256 rows of 256 bytes, the row chosen by source colour, as
// buildTransLookup lays them out.
constexpr std::size_t TABLE_SIZE = 256 * 256;

} // namespace

// A new palette holds no shade map or translucency tables, so getShadeMap and getTransTblAddr log
// a fatal assertion until a file supplies them. Every entry starts as zero.
GFXPalette::GFXPalette()
    : palVersion(GFX_PAL_VERSION), palNumEntries(GFX_PAL_NUM_ENTRIES), shadeShift(0), hazeShift(0),
      hazeLevel(0), transFirst(0), transCount(0), currentTransLevel(0), transLevels(0),
      shadeMap(nullptr), transTable(nullptr)
{
    // The entries are zeroed here, including flags, so a palette that is never filled reads as all
    // black.
    std::memset(palPalEntry, 0, sizeof(palPalEntry));
}

// Storage lives in the three unique_ptr blocks; shadeMap and transTable only point into them and
// are never freed on their own.
GFXPalette::~GFXPalette() = default;

std::unique_ptr<GFXPalette> GFXPalette::create(const PALETTEENTRY* in_entries)
{
    // With nothrow new, an allocation failure yields null instead of throwing. in_entries must
    // hold GFX_PAL_NUM_ENTRIES entries, since the copy ignores palNumEntries.
    std::unique_ptr<GFXPalette> pal(new (std::nothrow) GFXPalette);
    if (pal)
        std::copy(in_entries, in_entries + GFX_PAL_NUM_ENTRIES, pal->palPalEntry);
    return pal;
}

// in_rgb must hold GFX_PAL_NUM_ENTRIES packed words, decoded by setEntriesRGB with red in bits
// 16-23.
std::unique_ptr<GFXPalette> GFXPalette::create(const std::int32_t* in_rgb)
{
    std::unique_ptr<GFXPalette> pal(new (std::nothrow) GFXPalette);
    if (pal)
        pal->setEntriesRGB(in_rgb);
    return pal;
}

// A palette is returned only when the read succeeds; a partly read one is destroyed along with
// anything it loaded.
std::unique_ptr<GFXPalette> GFXPalette::load(const char* in_fileName)
{
    std::unique_ptr<GFXPalette> pal(new (std::nothrow) GFXPalette);
    if (!pal || !pal->read(in_fileName, GFX_PAL_READ_DEFAULT))
        return nullptr;
    return pal;
}

// in_stream is dereferenced without a check, so it must not be null.
std::unique_ptr<GFXPalette> GFXPalette::load(StreamIO* in_stream, int in_flags)
{
    std::unique_ptr<GFXPalette> pal(new (std::nothrow) GFXPalette);
    if (!pal || !pal->read(*in_stream, in_flags))
        return nullptr;
    return pal;
}

bool GFXPalette::read(const char* in_fileName, int in_flags)
{
    // gfxReadFile opens the file and hands its stream to the stream overload. The two format
    // strings are its messages for an open failure and a read failure.
    return gfxReadFile(
        __FILE__, __LINE__, in_fileName, [&](StreamIO& stream) { return read(stream, in_flags); },
        "GFXPalette::read: Unable to open file %s, CreateFile for reading failed.",
        "GFXPalette::read: error reading palette %s");
}

bool GFXPalette::read(StreamIO& in_stream, int in_flags)
{
    // Tables go first so a file without shade or translucency chunks cannot inherit the previous
    // file's. Entries change only as a data chunk delivers them.
    freeTables();
    if (readChunks(in_stream, in_flags))
        return true;
    // The entries stay as far as the read got; a half-read map or table must not be reachable.
    freeTables();
    return false;
}

// Releases the owning blocks and zeroes every pointer and count describing them, so the sizes
// never outlive their storage. Entries and currentTransLevel are untouched.
void GFXPalette::freeTables()
{
    fpShadeBlock.reset();
    fpTransBlock.reset();
    fpTransFileBlock.reset();
    shadeMap = nullptr;
    transTable = nullptr;
    shadeShift = 0;
    hazeShift = 0;
    hazeLevel = 0;
    transFirst = 0;
    transCount = 0;
    transLevels = 0;
}

bool GFXPalette::readChunks(StreamIO& in_stream, int in_flags)
{
    GFXChunkReader chunks(in_stream);
    while (chunks.next())
    {
        // The engine form tag is not skipped, so the head, data and optional table chunks inside
        // it arrive one by one. An unknown tag fails only as the very first chunk; later ones are
        // skipped.
        switch (chunks.tag())
        {
        case TAG_QPAL:
            break;
        case TAG_HEAD:
            if (!readHead(in_stream, chunks))
                return false;
            break;
        case TAG_DATA:
            if (!readData(in_stream, chunks.size()))
                return false;
            break;
        case TAG_QSPL:
            if (!readShadeMap(in_stream, chunks.size()))
                return false;
            break;
        case TAG_QTPL:
            if (!readTransTables(in_stream, chunks.size()))
                return false;
            break;
        case TAG_RIFF:
            // A RIFF tag hands the rest of the stream to readMSPal. Its result ends the read with
            // no completion check.
            return readMSPal(in_stream, in_flags);
        default:
            if (chunks.isFirst())
            {
                gfxWarn(__FILE__, __LINE__, "GFXPalette::read: not a GFXPalette.");
                return false;
            }
            if (!chunks.skip())
                return false;
            break;
        }
    }
    return chunks.complete();
}

// The chunk's size field is not used: the head word is all a palette's head holds.
bool GFXPalette::readHead(StreamIO& in_stream, GFXChunkReader& io_chunks)
{
    std::int32_t headWord = 0;
    if (!in_stream.readInt32(&headWord))
        return false;
    // takeHead judges the word, and a rejected word is reported as a wrong version. On success the
    // version and count are set to the engine values whatever the file held.
    if (!io_chunks.takeHead(headWord))
    {
        gfxWarn(__FILE__, __LINE__, "GFXPalette::read: incorrect file version.");
        return false;
    }
    palVersion = GFX_PAL_VERSION;
    palNumEntries = GFX_PAL_NUM_ENTRIES;
    return true;
}

bool GFXPalette::readData(StreamIO& in_stream, std::int32_t in_size)
{
    if (in_size != DATA_SIZE)
    {
        gfxWarn(__FILE__, __LINE__, "Invalid sized qpal...");
        return false;
    }
    return readEntries(in_stream, GFX_PAL_NUM_ENTRIES);
}

// Entry by entry, so that a file cut short leaves every entry that arrived whole.
bool GFXPalette::readEntries(StreamIO& in_stream, int in_count)
{
    // Each entry is four bytes, red, green, blue, flags. If a read fails, earlier entries keep
    // their new values and later ones their old.
    for (int i = 0; i < in_count; ++i)
    {
        std::uint8_t bytes[4];
        if (!in_stream.readBytes(4, bytes))
            return false;
        palPalEntry[i].peRed = bytes[0];
        palPalEntry[i].peGreen = bytes[1];
        palPalEntry[i].peBlue = bytes[2];
        palPalEntry[i].peFlags = bytes[3];
    }
    return true;
}

bool GFXPalette::readShadeMap(StreamIO& in_stream, std::int32_t in_size)
{
    std::uint8_t shifts[2];
    if (!in_stream.readBytes(2, shifts))
        return false;
    const int newShadeShift = shifts[0];
    const int newHazeShift = shifts[1];
    // The map has 2^shadeShift rows of 256 bytes for each of 2^hazeShift haze levels. With shifts
    // 5 and 2 that is 1 << 15 = 32768 bytes, so the chunk size must be 32770; the 64-bit
    // arithmetic keeps this comparison exact for any size field.
    if (newShadeShift > MAX_SHADE_SHIFT || newHazeShift > MAX_HAZE_SHIFT ||
        std::int64_t{in_size} - 2 != (std::int64_t{1} << (newShadeShift + newHazeShift + 8)))
    {
        gfxWarn(__FILE__, __LINE__, "GFXPalette::read: shade map block size is incorrect");
        return false;
    }
    const std::int32_t mapSize = in_size - 2;
    // One shade row block of slack, so the map can start on a multiple of its size.
    const std::uintptr_t align = std::uintptr_t{256} << newShadeShift;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[align + mapSize]);
    if (!block)
    {
        gfxWarn(__FILE__, __LINE__, "GFXPalette::read: shade map allocation failed.");
        return false;
    }
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block.get());
    std::uint8_t* map = block.get() + (((start + align) & ~(align - 1)) - start);
    if (!in_stream.readBytes(mapSize, map))
        return false;
    // The new map is installed only after all its bytes arrived; otherwise block frees it, and
    // read clears the rest.
    fpShadeBlock = std::move(block);
    shadeMap = map;
    shadeShift = newShadeShift;
    hazeShift = newHazeShift;
    return true;
}

bool GFXPalette::readTransTables(StreamIO& in_stream, std::int32_t in_size)
{
    std::uint8_t fields[3];
    if (!in_stream.readBytes(3, fields))
        return false;
    const int first = fields[0];
    // count is the byte plus one, so 1 to 256 source rows starting at colour first. The file
    // stores levels - 2 tables: first 16, count byte 31, levels 6 means 4 x 32 x 256 = 32768 bytes
    // and a chunk size of 32771.
    const int count = fields[1] + 1;
    const int levels = fields[2];
    const std::int64_t tableSize = (std::int64_t{levels} - 2) * count * 256;
    // levels 2 passes with a chunk size of 3, and no table is built.
    if (levels < 2 || std::int64_t{in_size} - 3 != tableSize)
    {
        gfxWarn(__FILE__, __LINE__, "GFXPalette::read: translucent block size is incorrect");
        return false;
    }
    std::unique_ptr<std::uint8_t[]> fileBlock;
    // gfxReadBlock allocates and fills the block. Only an allocation failure is warned about here;
    // a stream failure just returns false.
    switch (gfxReadBlock(in_stream, static_cast<std::int32_t>(tableSize), &fileBlock))
    {
    case GFXReadResult::ok:
        break;
    case GFXReadResult::noMemory:
        gfxWarn(__FILE__, __LINE__, "GFXPalette::read: translucent table allocation failed.");
        return false;
    case GFXReadResult::streamFailed:
        return false;
    }
    // The fields are set before expansion because buildTransLookup reads them. If it fails, read's
    // second freeTables clears them.
    fpTransFileBlock = std::move(fileBlock);
    transFirst = first;
    transCount = count;
    transLevels = levels;
    if (!buildTransLookup())
    {
        gfxWarn(__FILE__, __LINE__, "GFXPalette::read: translucent table allocation failed.");
        return false;
    }
    return true;
}

// Spreads the file's rows into one full table per level, so that any source value over any
// destination stays inside the tables; a source the file does not cover draws as itself.
bool GFXPalette::buildTransLookup()
{
    fpTransBlock.reset();
    transTable = nullptr;
    const int tableLevels = transLevels - 2;
    if (tableLevels <= 0)
        return true;
    // Up to 254 tables of 65536 bytes, one per stored level, laid out in level order.
    fpTransBlock.reset(new (std::nothrow) std::uint8_t[tableLevels * TABLE_SIZE]);
    if (!fpTransBlock)
        return false;
    for (int level = 0; level < tableLevels; ++level)
    {
        std::uint8_t* table = fpTransBlock.get() + level * TABLE_SIZE;
        const std::uint8_t* fileRows =
            fpTransFileBlock.get() + std::size_t(level) * transCount * 256;
        for (int src = 0; src < 256; ++src)
        {
            // With first 16 and count 32, sources 16-47 copy file rows 0-31, while source 5 gets a
            // row of all 5s and draws unchanged over any destination.
            const int row = src - transFirst;
            if (row >= 0 && row < transCount)
                std::memcpy(table + src * 256, fileRows + row * 256, 256);
            else
                std::memset(table + src * 256, src, 256);
        }
    }
    transTable = fpTransBlock.get();
    return true;
}

bool GFXPalette::readMSPal(StreamIO& in_stream, int /*in_flags*/)
{
    std::uint32_t formType = 0;
    if (!gfxReadTag(in_stream, &formType))
        return false;
    // Works whether the stream is positioned at the RIFF tag or just past the tag and size that
    // readChunks' reader consumed.
    if (formType == TAG_RIFF)
    {
        std::int32_t riffSize = 0;
        if (!in_stream.readInt32(&riffSize) || !gfxReadTag(in_stream, &formType))
            return false;
    }
    std::uint32_t chunkTag = 0;
    if (!gfxReadTag(in_stream, &chunkTag))
        return false;
    // The chunk tag read just before this is not compared, so any chunk after the form type is
    // taken as the data chunk.
    if (formType != TAG_PAL)
    {
        gfxWarn(__FILE__, __LINE__, "GFXPalette::readMSPal: This is not a Microsoft palette.");
        return false;
    }
    std::int32_t dataSize = 0;
    if (!in_stream.readInt32(&dataSize))
        return false;
    // The data chunk holds the version and count words, then the entries.
    const int count = dataSize / 4 - 1;
    if (count < 1 || count > GFX_PAL_NUM_ENTRIES)
        return false;
    std::uint8_t versionAndCount[4];
    if (!in_stream.readBytes(4, versionAndCount))
        return false;
    // The file's version and count words are skipped; palNumEntries comes from the chunk size
    // instead.
    palVersion = GFX_PAL_VERSION;
    palNumEntries = static_cast<WORD>(count);
    return readEntries(in_stream, count);
}

bool GFXPalette::write(const char* in_fileName, int in_flags)
{
    return gfxWriteFile(
        __FILE__, __LINE__, in_fileName, [&](StreamIO& stream) { return write(stream, in_flags); },
        "GFXPalette::write: failed to open file %s", "GFXPalette::write: error writing palette %s");
}

bool GFXPalette::write(StreamIO& in_stream, int in_flags)
{
    if (in_flags & GFX_PAL_WRITE_MSPAL)
        return writeMSPal(in_stream, in_flags);

    // The head word counts the chunks after the head: data always, plus each optional chunk
    // present.
    std::int32_t chunksAfterHead = 1;
    if (shadeMap)
        ++chunksAfterHead;
    if (fpTransFileBlock)
        ++chunksAfterHead;

    std::uint8_t entryBytes[DATA_SIZE];
    for (int i = 0; i < GFX_PAL_NUM_ENTRIES; ++i)
    {
        entryBytes[i * 4] = palPalEntry[i].peRed;
        entryBytes[i * 4 + 1] = palPalEntry[i].peGreen;
        entryBytes[i * 4 + 2] = palPalEntry[i].peBlue;
        entryBytes[i * 4 + 3] = palPalEntry[i].peFlags;
    }
    // The && chain stops at the first failed write, leaving a partial file.
    bool ok = gfxWriteTag(in_stream, TAG_QPAL) && in_stream.writeInt32(getSaveSize()) &&
              gfxWriteTag(in_stream, TAG_HEAD) && in_stream.writeInt32(HEAD_SIZE) &&
              in_stream.writeInt32(gfxHeadWord(chunksAfterHead)) &&
              gfxWriteTag(in_stream, TAG_DATA) && in_stream.writeInt32(DATA_SIZE) &&
              in_stream.writeBytes(DATA_SIZE, entryBytes);
    if (ok && shadeMap)
    {
        const auto mapSize = static_cast<std::int32_t>(shadeMapSize());
        ok = gfxWriteTag(in_stream, TAG_QSPL) && in_stream.writeInt32(mapSize + 2) &&
             in_stream.writeByte(static_cast<std::uint8_t>(shadeShift)) &&
             in_stream.writeByte(static_cast<std::uint8_t>(hazeShift)) &&
             in_stream.writeBytes(mapSize, shadeMap);
    }
    // The qtpl payload is the file-form rows, not the expanded lookup, so a palette that is read
    // and written again reproduces its chunk.
    if (ok && fpTransFileBlock)
    {
        const auto tableSize = static_cast<std::int32_t>(transFileSize());
        ok = gfxWriteTag(in_stream, TAG_QTPL) && in_stream.writeInt32(tableSize + 3) &&
             in_stream.writeByte(static_cast<std::uint8_t>(transFirst)) &&
             in_stream.writeByte(static_cast<std::uint8_t>(transCount - 1)) &&
             in_stream.writeByte(static_cast<std::uint8_t>(transLevels)) &&
             in_stream.writeBytes(tableSize, fpTransFileBlock.get());
    }
    // A write can report success while the stream has recorded an error, so the status is checked
    // as well.
    return ok && in_stream.getStatus() == STREAM_OK;
}

bool GFXPalette::writeMSPal(StreamIO& in_stream, int /*in_flags*/)
{
    // A palette read from a 16-entry RIFF file writes back 16 entries, with data size 68 and RIFF
    // size 80.
    const int count = std::min<int>(palNumEntries, GFX_PAL_NUM_ENTRIES);
    // Both sizes follow the entries written: 1040 and 1028 for a full palette.
    const std::int32_t dataSize = 4 + count * 4;
    const std::int32_t riffSize = 12 + dataSize;
    std::uint8_t entryBytes[DATA_SIZE];
    for (int i = 0; i < count; ++i)
    {
        entryBytes[i * 4] = palPalEntry[i].peRed;
        entryBytes[i * 4 + 1] = palPalEntry[i].peGreen;
        entryBytes[i * 4 + 2] = palPalEntry[i].peBlue;
        entryBytes[i * 4 + 3] = palPalEntry[i].peFlags;
    }
    const bool ok = gfxWriteTag(in_stream, TAG_RIFF) && in_stream.writeInt32(riffSize) &&
                    gfxWriteTag(in_stream, TAG_PAL) && gfxWriteTag(in_stream, TAG_DATA) &&
                    in_stream.writeInt32(dataSize) && gfxWriteWord(in_stream, GFX_PAL_VERSION) &&
                    gfxWriteWord(in_stream, static_cast<std::uint16_t>(count)) &&
                    in_stream.writeBytes(count * 4, entryBytes);
    return ok && in_stream.getStatus() == STREAM_OK;
}

std::int64_t GFXPalette::shadeMapSize() const
{
    // Matches the size readShadeMap validated, taken from the installed shifts.
    return std::int64_t{1} << (shadeShift + hazeShift + 8);
}

std::int64_t GFXPalette::transFileSize() const
{
    return (std::int64_t{transLevels} - 2) * transCount * 256;
}

std::int32_t GFXPalette::getSaveSize() const
{
    std::int64_t size = BASE_SAVE_SIZE;
    if (shadeMap)
        size += shadeMapSize() + SHADE_CHUNK_EXTRA;
    if (fpTransFileBlock)
        size += transFileSize() + TRANS_CHUNK_EXTRA;
    // Summed in 64 bits, then narrowed to the 32-bit size field.
    return static_cast<std::int32_t>(size);
}

void GFXPalette::setEntries(const PALETTEENTRY* in_entries)
{
    // Copies palNumEntries entries, clamped to the array. After a 16-entry RIFF read, only 16 are
    // taken.
    std::copy(in_entries, in_entries + std::min<int>(palNumEntries, GFX_PAL_NUM_ENTRIES),
              palPalEntry);
}

void GFXPalette::getEntries(PALETTEENTRY* out_entries) const
{
    std::copy(palPalEntry, palPalEntry + std::min<int>(palNumEntries, GFX_PAL_NUM_ENTRIES),
              out_entries);
}

void GFXPalette::setEntriesRGB(const std::int32_t* in_rgb)
{
    for (int i = 0; i < GFX_PAL_NUM_ENTRIES; ++i)
    {
        // Each word is packed as 0x00RRGGBB with the top byte ignored. Flags become PC_NOCOLLAPSE
        // for every entry.
        const auto rgb = static_cast<std::uint32_t>(in_rgb[i]);
        palPalEntry[i].peRed = static_cast<BYTE>(rgb >> 16);
        palPalEntry[i].peGreen = static_cast<BYTE>(rgb >> 8);
        palPalEntry[i].peBlue = static_cast<BYTE>(rgb);
        palPalEntry[i].peFlags = PC_NOCOLLAPSE;
    }
}

void GFXPalette::getRGBQuads(RGBQUAD* out_quads) const
{
    // Fills all GFX_PAL_NUM_ENTRIES quads in blue, green, red order, whatever palNumEntries says.
    for (int i = 0; i < GFX_PAL_NUM_ENTRIES; ++i)
    {
        out_quads[i].rgbBlue = palPalEntry[i].peBlue;
        out_quads[i].rgbGreen = palPalEntry[i].peGreen;
        out_quads[i].rgbRed = palPalEntry[i].peRed;
        out_quads[i].rgbReserved = 0;
    }
}

// The static colours at both ends are never answered: they belong to the display.
int GFXPalette::getNearestColor(std::int32_t in_rgb) const
{
    // The input has red in the low byte, the reverse of setEntriesRGB's packing, so 0x0000FF asks
    // for pure red.
    const int r = in_rgb & 0xFF;
    const int g = (in_rgb >> 8) & 0xFF;
    const int b = (in_rgb >> 16) & 0xFF;
    int best = FIRST_NEAREST_INDEX;
    int bestDistance = NEAREST_START_DISTANCE;
    for (int i = FIRST_NEAREST_INDEX; i <= LAST_NEAREST_INDEX; ++i)
    {
        const int dr = r - palPalEntry[i].peRed;
        const int dg = g - palPalEntry[i].peGreen;
        const int db = b - palPalEntry[i].peBlue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) // strictly nearer: the first of a tie wins
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::uint8_t* GFXPalette::getShadeMap(int in_shade) const
{
    if (!shadeMap)
    {
        AssertLog::log(
            ASSERT_FATAL, __FILE__, __LINE__,
            "GFXPalette::getShadeMap: You must have a shade/haze table installed first.");
        return nullptr;
    }
    // The product wraps at 32 bits and shifts arithmetically, as the drawing code expects.
    const auto product = static_cast<std::int32_t>(std::int64_t{in_shade} * getShadeMax());
    const std::ptrdiff_t row = product >> 16;
    // Each haze level spans 2^shadeShift rows of 256. With hazeLevel 2 and shadeShift 5, the level
    // starts 16384 bytes in.
    const std::ptrdiff_t hazeOffset =
        std::ptrdiff_t{hazeLevel} * (std::ptrdiff_t{1} << (shadeShift + 8));
    return shadeMap + hazeOffset + row * 256;
}

std::uint8_t* GFXPalette::getTransTblAddr(int in_level) const
{
    // Valid levels run from 1 to transLevels - 2. With transLevels 6, levels 1-4 select the four
    // expanded tables, and level 1 is the first.
    if (!transTable || in_level < 1 || in_level > transLevels - 2)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXPalette::getTransTblAddr: Translucency value out of range.");
        return nullptr;
    }
    return transTable + std::size_t(in_level - 1) * TABLE_SIZE;
}
