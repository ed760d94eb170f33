// Bitmap arrays: the index map's search, and the engine bitmap-array file reader and writer.
#include "g_barray.h"

#include <algorithm>
#include <limits>
#include <new>

#include "assertlog.h"
#include "filrstrm.h"
#include "filwstrm.h"
#include "g_chunk.h"
#include "win32.h"

namespace
{
constexpr std::uint32_t TAG_QBMA = gfxTag("QBMA");
constexpr std::uint32_t TAG_HEAD = gfxTag("head");
constexpr std::uint32_t TAG_USER = gfxTag("user");
constexpr std::uint32_t TAG_RMAP = gfxTag("rmap");
constexpr std::uint32_t TAG_QBMP = gfxTag("QBMP");

constexpr std::int32_t HEAD_SIZE = 8;
// The "head" chunk, as the outer size field counts it.
constexpr std::int64_t BASE_SAVE_SIZE = 16;
constexpr std::int64_t CHUNK_HEADER_SIZE = 8;
constexpr std::int64_t MAP_ENTRY_SIZE = 4;
// Room for entries is made as they arrive, this many first, so a count that a file overstates
// costs no more memory than the file holds bitmaps.
constexpr std::int32_t FIRST_CAPACITY = 64;

constexpr std::int64_t INT32_LIMIT = std::numeric_limits<std::int32_t>::max();

void warn(const char* in_file, int in_line, const char* in_text)
{
    AssertLog::log(ASSERT_WARNING, in_file, in_line, in_text);
}

// One read of an array file. The "user" and "rmap" chunks may come before "head" names the
// count, so they are held here and checked against the count once every chunk is in.
class ArrayReader
{
public:
    ArrayReader(GFXBitmapArray& io_array, StreamIO& in_stream, int in_flags)
        : fArray(io_array), fStream(in_stream), fFlags(in_flags), fChunks(in_stream)
    {
    }

    [[nodiscard]] bool run();

private:
    [[nodiscard]] bool readHead();
    [[nodiscard]] bool readEntry();
    [[nodiscard]] bool growEntries();
    [[nodiscard]] bool readBlock(std::unique_ptr<std::uint8_t[]>* out_block);
    [[nodiscard]] bool finish();
    [[nodiscard]] bool takeIndexMap();
    [[nodiscard]] bool takeUserData();

    GFXBitmapArray& fArray;
    StreamIO& fStream;
    const int fFlags;
    GFXChunkReader fChunks;
    std::int32_t fnRead = 0;     // entries read so far
    std::int32_t fnCapacity = 0; // entries the pointer array has room for
    std::unique_ptr<std::uint8_t[]> fUser;
    std::int32_t fUserBytes = -1; // -1: no "user" chunk
    std::unique_ptr<std::uint8_t[]> fMap;
    std::int32_t fMapBytes = -1; // -1: no "rmap" chunk
};

bool ArrayReader::run()
{
    while (fChunks.next())
    {
        switch (fChunks.tag())
        {
        case TAG_QBMA:
            break;
        case TAG_HEAD:
            if (!readHead())
                return false;
            break;
        case TAG_QBMP:
            if (!readEntry())
                return false;
            break;
        case TAG_RMAP:
            if (!readBlock(&fMap))
                return false;
            fMapBytes = fChunks.size();
            break;
        case TAG_USER:
            if (!readBlock(&fUser))
                return false;
            fUserBytes = fChunks.size();
            break;
        default:
            if (fChunks.isFirst())
            {
                warn(__FILE__, __LINE__, "GFXBitmapArray::read: not a GFXBitmapArray.");
                return false;
            }
            if (!fChunks.skip())
                return false;
            break;
        }
    }
    return fChunks.complete() && finish();
}

bool ArrayReader::readHead()
{
    if (fChunks.size() != HEAD_SIZE)
    {
        warn(__FILE__, __LINE__, "GFXBitmapArray::read: Header size different than expected.");
        return false;
    }
    // A second head would renumber the entries already read.
    if (fChunks.headRead())
        return false;
    std::int32_t headWord = 0;
    std::int32_t newCount = 0;
    if (!fStream.readInt32(&headWord) || !fStream.readInt32(&newCount))
        return false;
    if (!fChunks.takeHead(headWord))
    {
        warn(__FILE__, __LINE__, "GFXBitmapArray::read: incorrect file version.");
        return false;
    }
    if (newCount < 0)
        return false;
    fArray.count = newCount;
    return growEntries();
}

bool ArrayReader::readEntry()
{
    if (fnRead >= fArray.count)
    {
        warn(__FILE__, __LINE__,
             "GFXBitmapArray::read: more bitmaps in array file than header claimed.");
        return false;
    }
    if (fnRead == fnCapacity && !growEntries())
        return false;
    // The bitmap reader starts at the "head" chunk behind this tag and size. An entry that
    // fails leaves the stream inside its chunks, so nothing after it can be read.
    std::unique_ptr<GFXBitmap> bmp = GFXBitmap::load(&fStream, fFlags);
    if (!bmp)
        return false;
    fArray.bitmaps[fnRead++] = std::move(bmp);
    return true;
}

bool ArrayReader::growEntries()
{
    const std::int32_t newCapacity =
        fnCapacity == 0 ? std::min(fArray.count, FIRST_CAPACITY)
                        : static_cast<std::int32_t>(
                              std::min<std::int64_t>(fArray.count, std::int64_t{fnCapacity} * 2));
    std::unique_ptr<std::unique_ptr<GFXBitmap>[]> grown(
        new (std::nothrow) std::unique_ptr<GFXBitmap>[static_cast<std::size_t>(newCapacity)]);
    if (!grown)
    {
        warn(__FILE__, __LINE__,
             formatMessage("GFXBitmapArray::read: new failed on %lld bytes",
                           static_cast<long long>(newCapacity) *
                               static_cast<long long>(sizeof(GFXBitmap*))));
        return false;
    }
    for (std::int32_t i = 0; i < fnRead; ++i)
        grown[i] = std::move(fArray.bitmaps[i]);
    fArray.bitmaps = std::move(grown);
    fnCapacity = newCapacity;
    return true;
}

bool ArrayReader::readBlock(std::unique_ptr<std::uint8_t[]>* out_block)
{
    switch (gfxReadBlock(fStream, fChunks.size(), out_block))
    {
    case GFXReadResult::ok:
        return true;
    case GFXReadResult::noMemory:
        warn(__FILE__, __LINE__,
             formatMessage("GFXBitmapArray::read: new failed on %d bytes", fChunks.size()));
        return false;
    case GFXReadResult::streamFailed:
        break;
    }
    return false;
}

bool ArrayReader::finish()
{
    if (fnRead != fArray.count)
    {
        warn(__FILE__, __LINE__,
             "GFXBitmapArray::read: bitmaps in array file does not match header.");
        return false;
    }
    return takeIndexMap() && takeUserData();
}

// The map must name every entry: one int32 per entry, no more and no fewer, in ascending
// order and none negative, since the search could find neither the entries of a map out of
// order nor a negative index.
bool ArrayReader::takeIndexMap()
{
    if (fMapBytes < 0)
        return true;
    if (fMapBytes != std::int64_t{fArray.count} * MAP_ENTRY_SIZE)
        return false;
    std::unique_ptr<std::int32_t[]> map(new (std::nothrow)
                                            std::int32_t[static_cast<std::size_t>(fArray.count)]);
    if (!map)
    {
        warn(__FILE__, __LINE__,
             formatMessage("GFXBitmapArray::read: new failed on %d bytes", fMapBytes));
        return false;
    }
    for (std::int32_t i = 0; i < fArray.count; ++i)
    {
        const std::uint8_t* p = fMap.get() + i * MAP_ENTRY_SIZE;
        map[i] = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
        if (map[i] < 0 || (i > 0 && map[i] < map[i - 1]))
            return false;
    }
    fArray.rmap = std::move(map);
    return true;
}

// The user data must split into one equal block per entry; an array of no entries has no
// block size to split it by.
bool ArrayReader::takeUserData()
{
    if (fUserBytes < 0)
        return true;
    if (fArray.count == 0 || fUserBytes % fArray.count != 0)
        return false;
    fArray.userSize = fUserBytes / fArray.count;
    fArray.userData = std::move(fUser);
    return true;
}
} // namespace

std::unique_ptr<GFXBitmapArray> GFXBitmapArray::create(const char* in_fileName, int in_flags)
{
    std::unique_ptr<GFXBitmapArray> array(new (std::nothrow) GFXBitmapArray);
    if (!array || !array->load(in_fileName, in_flags))
        return nullptr;
    return array;
}

std::unique_ptr<GFXBitmapArray> GFXBitmapArray::create(StreamIO* in_stream, int in_flags)
{
    std::unique_ptr<GFXBitmapArray> array(new (std::nothrow) GFXBitmapArray);
    if (!array || !array->read(*in_stream, in_flags))
        return nullptr;
    return array;
}

void GFXBitmapArray::free()
{
    bitmaps.reset();
    userData.reset();
    rmap.reset();
    // The count and block size describe what was freed; left standing they would let an
    // index reach past the released arrays.
    count = 0;
    userSize = 0;
}

bool GFXBitmapArray::load(const char* in_fileName, int in_flags)
{
    HANDLE handle = CreateFileA(in_fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        warn(__FILE__, __LINE__,
             formatMessage(
                 "GFXBitmapArray::load: Unable to open file %s, CreateFile for reading failed.",
                 in_fileName));
        return false;
    }
    FileRStream stream(handle);
    const bool ok = read(stream, in_flags);
    stream.close();
    CloseHandle(handle);
    return ok;
}

bool GFXBitmapArray::read(StreamIO& in_stream, int in_flags)
{
    free();
    ArrayReader reader(*this, in_stream, in_flags);
    if (reader.run())
        return true;
    free();
    return false;
}

bool GFXBitmapArray::write(const char* in_fileName, int in_flags)
{
    // Create-always: a shorter file written over a longer one must leave no tail.
    HANDLE handle = CreateFileA(in_fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        warn(__FILE__, __LINE__,
             formatMessage("GFXBitmapArray::write: failed to open file %s", in_fileName));
        return false;
    }
    FileWStream stream(handle);
    bool ok = write(stream, in_flags);
    stream.close();
    // The system's close is the last chance to hear of a write that did not reach the file.
    ok = CloseHandle(handle) && ok;
    return ok;
}

bool GFXBitmapArray::write(StreamIO& in_stream, int in_flags)
{
    // Checked before the first byte, so a refused array leaves no half-written file.
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (!bitmaps || !bitmaps[i])
        {
            AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                           "GFXBitmapArray::write: NULL bitmap pointer in array.");
            return false;
        }
    }
    // The chunk sizes are int32 fields.
    const std::int64_t userBytes = std::int64_t{count} * userSize;
    const std::int64_t mapBytes = std::int64_t{count} * MAP_ENTRY_SIZE;
    if ((userData && userBytes > INT32_LIMIT) || (rmap && mapBytes > INT32_LIMIT))
        return false;
    const std::int32_t chunks = count + (userData ? 1 : 0) + (rmap ? 1 : 0);
    bool ok = gfxWriteTag(in_stream, TAG_QBMA) && in_stream.writeInt32(getSaveSize()) &&
              gfxWriteTag(in_stream, TAG_HEAD) && in_stream.writeInt32(HEAD_SIZE) &&
              in_stream.writeInt32(gfxHeadWord(chunks)) && in_stream.writeInt32(count);
    if (ok && userData)
        ok = gfxWriteTag(in_stream, TAG_USER) &&
             in_stream.writeInt32(static_cast<std::int32_t>(userBytes)) &&
             in_stream.writeBytes(static_cast<int>(userBytes), userData.get());
    if (ok && rmap)
    {
        ok = gfxWriteTag(in_stream, TAG_RMAP) &&
             in_stream.writeInt32(static_cast<std::int32_t>(mapBytes));
        for (std::int32_t i = 0; ok && i < count; ++i)
            ok = in_stream.writeInt32(rmap[i]);
    }
    for (std::int32_t i = 0; ok && i < count; ++i)
        ok = bitmaps[i]->write(in_stream, in_flags);
    return ok && in_stream.getStatus() == STREAM_OK;
}

int GFXBitmapArray::getRealIndex(int in_index) const
{
    // Without a map the index is the position; callers keep it below count, and getBitmap
    // and getUserData refuse a position outside the array.
    if (in_index < 0)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXBitmapArray::getRealIndex: in_index out of range");
        return 0;
    }
    if (!rmap)
        return in_index;
    int lo = 0;
    int hi = count - 1;
    while (hi >= lo)
    {
        const int mid = lo + (hi - lo) / 2; // (lo + hi) / 2 without the overflow
        if (rmap[mid] == in_index)
            return mid;
        if (in_index < rmap[mid])
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    AssertLog::log(
        ASSERT_FATAL, __FILE__, __LINE__,
        formatMessage("GFXBitmapArray::getRealIndex: Requested index (%d) does not exist in array",
                      in_index));
    return 0;
}

GFXBitmap* GFXBitmapArray::getBitmap(int in_index) const
{
    const int position = getRealIndex(in_index);
    if (!bitmaps || position >= count)
        return nullptr;
    return bitmaps[position].get();
}

std::uint8_t* GFXBitmapArray::getUserData(int in_index) const
{
    const int position = getRealIndex(in_index);
    if (!userData || position >= count)
        return nullptr;
    return userData.get() + std::int64_t{position} * userSize;
}

std::int32_t GFXBitmapArray::getSaveSize() const
{
    std::int64_t size = BASE_SAVE_SIZE;
    if (rmap)
        size += std::int64_t{count} * MAP_ENTRY_SIZE + CHUNK_HEADER_SIZE;
    if (userData)
        size += std::int64_t{count} * userSize + CHUNK_HEADER_SIZE;
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (!bitmaps || !bitmaps[i])
        {
            AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                           "GFXBitmapArray::getSaveSize: NULL bitmap pointer in array.");
            continue;
        }
        size += bitmaps[i]->getSaveSize();
    }
    return static_cast<std::int32_t>(size);
}
