// Class persistence: the class registry, storing and loading nested persistent items, and the
// pool stack that loaders may place objects in.
#include "classio.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "assertlog.h"

namespace
{

struct ClassTable
{
    const ClassTypeEntry* entries;
    int count;
};
struct ExternalTable
{
    const ExternalTypeEntry* entries;
    int count;
};

ClassTable sfaClassTables[CLASS_TABLE_MAX];
int sfnClassTables = 0;

ExternalTable sfaExternalTables[EXTERNAL_TABLE_MAX];
int sfnExternalTables = 0;
int sfLargestHeader = 4;
std::uint8_t sfaExternalHeader[EXTERNAL_HEADER_MAX];

ItemPool sfaPools[ITEM_POOL_MAX];
int sfPoolIndex = -1;
ItemPool* sfpTopPool = nullptr;

// Null outside loadItem and storeItem; each level points it at its own record.
ItemRecord* sfpCurrentRecord = nullptr;

// The nearest end of the items being read around the current one, -1 outside any. A nested
// header may claim more than its container holds; what a reader may count on is the smaller.
std::int64_t sfEnclosingEnd = -1;

constexpr std::int64_t POSITION_MAX = 0x7FFFFFFF;

// Points the current record at this level's record and puts the outer one back on every exit,
// a thrown fatal assertion included.
class CurrentRecordScope
{
public:
    explicit CurrentRecordScope(ItemRecord& record) : fpSaved(sfpCurrentRecord)
    {
        sfpCurrentRecord = &record;
    }
    ~CurrentRecordScope() { sfpCurrentRecord = fpSaved; }
    CurrentRecordScope(const CurrentRecordScope&) = delete;
    CurrentRecordScope& operator=(const CurrentRecordScope&) = delete;

private:
    ItemRecord* fpSaved;
};

// Puts the enclosing end back on every exit of loadItem, a thrown fatal assertion included.
class EnclosingEndScope
{
public:
    EnclosingEndScope() : fSaved(sfEnclosingEnd) {}
    ~EnclosingEndScope() { sfEnclosingEnd = fSaved; }
    EnclosingEndScope(const EnclosingEndScope&) = delete;
    EnclosingEndScope& operator=(const EnclosingEndScope&) = delete;

    void narrowTo(std::int64_t end)
    {
        if (sfEnclosingEnd < 0 || end < sfEnclosingEnd)
            sfEnclosingEnd = end;
    }

private:
    std::int64_t fSaved;
};

void putLE32(std::uint8_t* bytes, std::uint32_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

std::uint32_t getLE32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

bool isExternal(ClassType type)
{
    return type >= CLASS_TYPE_EXTERNAL;
}

// Reads a header into bytes and header; bytes that do not arrive keep the preset {-1, 0}.
// True when all 8 arrived.
bool readHeader(StreamIO& stream, std::uint8_t (&bytes)[ITEM_HEADER_SIZE], ItemHeader* header)
{
    putLE32(bytes, CLASS_TYPE_NONE);
    putLE32(bytes + 4, 0);
    const bool whole = stream.read(ITEM_HEADER_SIZE, bytes);
    header->classType = getLE32(bytes);
    header->size = static_cast<std::int32_t>(getLE32(bytes + 4));
    return whole;
}

// End of an item whose body of size bytes starts at bodyStart: the body rounded up to even,
// in 64 bits; -1 when it is not a position a stream can hold.
std::int64_t itemEnd(std::int64_t bodyStart, std::int32_t size)
{
    if (bodyStart < 0 || size < 0)
        return -1;
    const std::int64_t end = (bodyStart + size + 1) & ~std::int64_t{1};
    return end <= POSITION_MAX ? end : -1;
}

// Reads the rest of the leading bytes the recognizers need behind the header and asks them in
// registration order. True when one rewrote header.
bool recogniseExternal(StreamIO& stream, const std::uint8_t (&bytes)[ITEM_HEADER_SIZE],
                       ItemHeader* header)
{
    for (int i = 0; i < ITEM_HEADER_SIZE; ++i)
        sfaExternalHeader[i] = bytes[i];
    if (sfLargestHeader > ITEM_HEADER_SIZE)
    {
        // What a short stream leaves unread reads as 0, not as an earlier item's bytes.
        std::memset(sfaExternalHeader + ITEM_HEADER_SIZE, 0,
                    EXTERNAL_HEADER_MAX - ITEM_HEADER_SIZE);
        (void)stream.read(sfLargestHeader - ITEM_HEADER_SIZE, sfaExternalHeader + ITEM_HEADER_SIZE);
    }
    for (int t = 0; t < sfnExternalTables; ++t)
    {
        const ExternalTable& table = sfaExternalTables[t];
        for (int i = 0; i < table.count; ++i)
        {
            if (table.entries[i].recognizer(sfaExternalHeader, header, stream) != 0)
                return true;
        }
    }
    return false;
}

} // namespace

// ---- Registry -------------------------------------------------------------------------------

void ClassItem::loadTable(const ClassTypeEntry* table, int count)
{
    if (table == nullptr || count <= 0)
        return;
    if (sfnClassTables >= CLASS_TABLE_MAX)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "ClassItem::loadTable: Class table full.");
        return;
    }
    sfaClassTables[sfnClassTables++] = {table, count};
}

const ClassTypeEntry* ClassItem::findClassType(ClassType type)
{
    for (int t = 0; t < sfnClassTables; ++t)
    {
        const ClassTable& table = sfaClassTables[t];
        for (int i = 0; i < table.count; ++i)
        {
            if (table.entries[i].classType == type)
                return &table.entries[i];
        }
    }
    return nullptr;
}

void ClassItem::loadExternalEntry(const ExternalTypeEntry* table, int count)
{
    if (table == nullptr || count <= 0)
        return;
    if (sfnExternalTables >= EXTERNAL_TABLE_MAX)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "ClassItem::loadExternalEntry: External Class type table full.");
        return;
    }
    int largest = sfLargestHeader;
    for (int i = 0; i < count; ++i)
    {
        if (findClassType(table[i].classType) == nullptr)
        {
            AssertLog::log(
                ASSERT_FATAL, __FILE__, __LINE__,
                "ClassItem::loadExternalEntry: Unable to locate entry in the ClassTypeList table");
        }
        if (table[i].headerSize > largest)
        {
            if (table[i].headerSize >= EXTERNAL_HEADER_MAX)
            {
                AssertLog::log(
                    ASSERT_FATAL, __FILE__, __LINE__,
                    "ClassItem::loadExternalEntry: Header larger than buffer currently defined");
                // Retried: a recognizer that needs more than the buffer holds is never asked.
                return;
            }
            largest = table[i].headerSize;
        }
    }
    sfLargestHeader = largest;
    sfaExternalTables[sfnExternalTables++] = {table, count};
}

ClassItem::RegistryMark ClassItem::registryMark()
{
    return {sfnClassTables, sfnExternalTables, sfLargestHeader};
}

void ClassItem::restoreRegistry(const RegistryMark& mark)
{
    // Only forgetting is allowed: a mark from a fuller registry cannot bring tables back.
    if (mark.classTables >= 0 && mark.classTables < sfnClassTables)
        sfnClassTables = mark.classTables;
    if (mark.externalTables >= 0 && mark.externalTables < sfnExternalTables)
    {
        sfnExternalTables = mark.externalTables;
        sfLargestHeader = mark.largestHeader;
    }
}

// ---- Storing --------------------------------------------------------------------------------

void ClassItem::storeItem(StreamIO& stream, int flags) const
{
    ItemRecord record{};
    CurrentRecordScope scope(record);
    const int size = persistSize();
    if (size == 0 && stream.getCapabilities(STREAM_CAP_SEEK) != 1)
        return;
    openWriteItem(stream, classType(), size);
    write(stream, flags);
    closeWriteItem(stream);
}

void ClassItem::openWriteItem(StreamIO& stream, ClassType type, int size)
{
    ItemRecord* record = sfpCurrentRecord;
    if (record == nullptr)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "ClassItem::openWriteItem: No item open");
        return;
    }
    record->classType = type;
    record->start = stream.getPosition();
    record->end = static_cast<std::int32_t>(static_cast<std::int64_t>(record->start) +
                                            itemLength(type, size));
    record->sizeEven = (size % 2 == 0) ? 1 : 0;
    if (isExternal(type))
        return;
    std::uint8_t header[ITEM_HEADER_SIZE];
    putLE32(header, type);
    putLE32(header + 4, static_cast<std::uint32_t>(size));
    (void)stream.write(ITEM_HEADER_SIZE, header);
}

void ClassItem::closeWriteItem(StreamIO& stream)
{
    ItemRecord* record = sfpCurrentRecord;
    if (record == nullptr)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "ClassItem::closeWriteItem: No item open");
        return;
    }
    if (isExternal(record->classType))
        return;
    const std::uint8_t pad = 0;
    if (static_cast<std::int64_t>(record->end) - record->start == ITEM_HEADER_SIZE)
    {
        // Size not known in advance: measure the body, pad it, and patch the header's size.
        const std::int64_t bodyStart = static_cast<std::int64_t>(record->start) + ITEM_HEADER_SIZE;
        const std::int64_t length = stream.getPosition() - bodyStart;
        std::int64_t end = static_cast<std::int64_t>(record->end) + length;
        if (length % 2 != 0)
        {
            (void)stream.write(1, &pad);
            ++end;
        }
        record->end = static_cast<std::int32_t>(end);
        std::uint8_t sizeBytes[4];
        putLE32(sizeBytes, static_cast<std::uint32_t>(length)); // the body without the pad
        if (stream.setPosition(static_cast<int>(static_cast<std::int64_t>(record->start) + 4)))
        {
            (void)stream.write(4, sizeBytes);
            (void)stream.setPosition(record->end);
        }
    }
    else if (record->sizeEven == 0)
    {
        (void)stream.write(1, &pad);
    }
}

// ---- Loading --------------------------------------------------------------------------------

ClassItem* ClassItem::loadItem(StreamIO& stream, int flags)
{
    ItemRecord record{};
    CurrentRecordScope scope(record);
    EnclosingEndScope enclosing;
    ItemHeader header{};
    ClassItem* result = nullptr;
    if (openReadItem(stream, &header))
    {
        const ClassLoader loader = findClassType(header.classType)->loader;
        if (loader != nullptr)
        {
            // Items nested in this one are bounded by it as well.
            enclosing.narrowTo(record.end);
            result = loader(stream, flags);
        }
    }
    closeReadItem(stream);
    return result;
}

bool ClassItem::openReadItem(StreamIO& stream, ItemHeader* header)
{
    ItemRecord* record = sfpCurrentRecord;
    if (record == nullptr)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "ClassItem::openReadItem: No item open");
        return false;
    }
    // No end is known until a sound header says where the item ends.
    record->classType = CLASS_TYPE_NONE;
    record->start = stream.getPosition();
    record->end = record->start;
    record->sizeEven = 1;

    std::uint8_t bytes[ITEM_HEADER_SIZE];
    const bool whole = readHeader(stream, bytes, header);
    const std::int64_t bodyStart = static_cast<std::int64_t>(record->start) + ITEM_HEADER_SIZE;
    if (!whole)
    {
        AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                       "ClassItem::loadItem:: Undefined item type found.");
        return false;
    }
    const std::int64_t end = itemEnd(bodyStart, header->size);

    if (findClassType(header->classType) != nullptr)
    {
        if (end < 0)
        {
            AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                           "ClassItem::loadItem: Corrupt item header.");
            return false;
        }
        record->classType = header->classType;
        record->end = static_cast<std::int32_t>(end);
        record->sizeEven = (header->size % 2 == 0) ? 1 : 0;
        return true;
    }

    if (sfnExternalTables > 0)
    {
        if (recogniseExternal(stream, bytes, header))
        {
            const std::int64_t externalEnd =
                static_cast<std::int64_t>(record->start) + header->size;
            if (record->start < 0 || header->size < 0 || externalEnd > POSITION_MAX)
            {
                AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                               "ClassItem::loadItem: Corrupt item header.");
                return false;
            }
            record->classType = header->classType;
            record->end = static_cast<std::int32_t>(externalEnd);
            record->sizeEven = 0;
            // The loader reads an external item from its first byte.
            (void)stream.setPosition(record->start);
            if (findClassType(header->classType) != nullptr)
                return true;
            AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                           "ClassItem::loadItem:: Undefined item type found.");
            return false;
        }
    }

    // Unknown type: its end still lets a container go on with the next sibling.
    if (end >= 0)
    {
        record->end = static_cast<std::int32_t>(end);
        record->sizeEven = (header->size % 2 == 0) ? 1 : 0;
    }
    AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                   "ClassItem::loadItem:: Undefined item type found.");
    return false;
}

void ClassItem::closeReadItem(StreamIO& stream)
{
    const ItemRecord* record = sfpCurrentRecord;
    if (record == nullptr)
    {
        // The read side reports with the write side's text.
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "ClassItem::closeWriteItem: No item open");
        return;
    }
    if (stream.getStatus() != STREAM_OK)
        return;
    // Skip what the reader left of the body, pad included; a reader that read too far is not
    // corrected. Stop when a read fails or the stream stops advancing.
    std::int32_t position = stream.getPosition();
    while (position >= 0 && position < record->end)
    {
        std::uint8_t byte;
        if (!stream.read(1, &byte))
            break;
        const std::int32_t next = stream.getPosition();
        if (next <= position)
            break;
        position = next;
    }
}

bool ClassItem::peekItemHeader(StreamIO& stream, ItemHeader* header)
{
    const std::int32_t start = stream.getPosition();
    std::uint8_t bytes[ITEM_HEADER_SIZE];
    const bool whole = readHeader(stream, bytes, header);
    if (whole && findClassType(header->classType) == nullptr && sfnExternalTables > 0)
        (void)recogniseExternal(stream, bytes, header);
    if (stream.getStatus() != STREAM_EOS)
        (void)stream.setPosition(start);
    return whole && header->size >= 0 && stream.getStatus() == STREAM_OK;
}

bool ClassItem::skipItem(StreamIO& stream)
{
    const std::int32_t start = stream.getPosition();
    std::uint8_t bytes[ITEM_HEADER_SIZE];
    ItemHeader header{};
    if (!readHeader(stream, bytes, &header))
        return false;
    const std::int64_t end =
        itemEnd(start < 0 ? -1 : static_cast<std::int64_t>(start) + ITEM_HEADER_SIZE, header.size);
    if (end < 0)
        return false;
    return stream.setPosition(static_cast<std::int32_t>(end)) && stream.getStatus() == STREAM_OK;
}

std::int64_t ClassItem::itemBytesLeft(StreamIO& stream)
{
    const ItemRecord* record = sfpCurrentRecord;
    if (record == nullptr || record->classType == CLASS_TYPE_NONE)
        return -1;
    std::int64_t end = record->end;
    if (sfEnclosingEnd >= 0 && sfEnclosingEnd < end)
        end = sfEnclosingEnd;
    const std::int64_t left = end - stream.getPosition();
    return left > 0 ? left : 0;
}

// ---- Lengths --------------------------------------------------------------------------------

int ClassItem::itemLength(ClassType type, int size)
{
    if (isExternal(type))
        return size;
    // 64-bit, then back to the stream's 32-bit positions.
    return static_cast<int>((static_cast<std::int64_t>(size) + ITEM_HEADER_SIZE + 1) &
                            ~std::int64_t{1});
}

int ClassItem::getItemLength() const
{
    const int size = persistSize();
    return size == 0 ? 0 : itemLength(classType(), size);
}

// ---- Dump -----------------------------------------------------------------------------------

void ClassItem::dump(int /*detail*/, int indent) const
{
    const ClassType type = classType();
    std::printf("%*s", indent > 0 ? indent : 0, "");
    std::printf("Class type: %d:%d", classTypeLibrary(type), classTypeNumber(type));
    if (const ClassTypeEntry* entry = findClassType(type))
        std::printf(" \"%s\"", entry->name);
    std::printf("\n");
}

// ---- Pools ----------------------------------------------------------------------------------

void* ClassItem::poolAlloc(int size, ItemPool* pool)
{
    if (size < 0)
        return nullptr;
    if (pool != nullptr && pool->base != nullptr &&
        static_cast<std::int64_t>(pool->used) + size <= pool->capacity)
    {
        void* block = static_cast<std::uint8_t*>(pool->base) + pool->used;
        pool->used += size;
        return block;
    }
    return ::operator new(static_cast<std::size_t>(size), std::nothrow);
}

void* ClassItem::pushPool(int size)
{
    if (sfPoolIndex + 1 >= ITEM_POOL_MAX)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "ClassItem::pushPool: Over max pools");
        return nullptr;
    }
    void* block = poolAlloc(size, sfpTopPool);
    if (block == nullptr)
    {
        AssertLog::log(ASSERT_MESSAGE, __FILE__, __LINE__,
                       "ClassItem::pushPool: memory request failed.");
        return pushPool(nullptr, 0, 0);
    }
    return pushPool(block, size, 0);
}

void* ClassItem::pushPool(void* block, int capacity, int used)
{
    if (sfPoolIndex + 1 >= ITEM_POOL_MAX)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "ClassItem::pushPool: Over max pools");
        return nullptr;
    }
    ++sfPoolIndex;
    sfaPools[sfPoolIndex] = {block, capacity, used};
    sfpTopPool = &sfaPools[sfPoolIndex];
    return block;
}

void ClassItem::popPool()
{
    if (sfPoolIndex < 0)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "ClassItem::popPool: Stack empty.");
        return;
    }
    --sfPoolIndex;
    sfpTopPool = sfPoolIndex >= 0 ? &sfaPools[sfPoolIndex] : nullptr;
}

ItemPool* ClassItem::topPool()
{
    return sfpTopPool;
}
