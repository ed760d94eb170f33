// Class persistence: every object the engine stores derives from ClassItem and is stored as a
// persistent item, an 8-byte header {int32 class type, int32 body size}, the body, and one 0 byte
// when the size is odd. Items nest. Libraries register class tables, through which loadItem turns
// a stored class type back into an object without the caller naming its class.
//
// Sections: class types; tables and records; ClassItem (the persistent object, the registry,
// loading and storing items, item lengths, the pool stack).
#pragma once

#include <cstdint>

#include "streamio.h"

// ---- Class types ----------------------------------------------------------------------------

// Tag of a persistent class: library number in the high 16 bits, class number in the low 16.
using ClassType = std::uint32_t;

// Types from here up are external: their items carry no header and no pad byte.
constexpr ClassType CLASS_TYPE_EXTERNAL = 0x10000000u;
// The type a header holds until one arrives.
constexpr ClassType CLASS_TYPE_NONE = 0xFFFFFFFFu;

constexpr ClassType makeClassType(int library, int classNumber)
{
    return (static_cast<ClassType>(library & 0xFFFF) << 16) |
           static_cast<ClassType>(classNumber & 0xFFFF);
}
constexpr int classTypeLibrary(ClassType type)
{
    return static_cast<int>(type >> 16);
}
constexpr int classTypeNumber(ClassType type)
{
    return static_cast<int>(type & 0xFFFF);
}

// ---- Tables and records ---------------------------------------------------------------------

class ClassItem;

// Builds an object of its class from the body at the stream's position: new of the class itself
// (objects are larger here than the sizes the stored formats were made with), then its read. The
// caller owns the result (delete it); null when nothing was built. A read failure still returns
// the object and shows only in the stream's status.
using ClassLoader = ClassItem* (*)(StreamIO& stream, int flags);

// One row of a class table.
struct ClassTypeEntry
{
    ClassType classType;
    ClassLoader loader;
    const char* name; // printed by ClassItem::dump
};

// What precedes every item body in a stream (little-endian): class type at 0, body size at 4.
struct ItemHeader
{
    ClassType classType;
    std::int32_t size; // body bytes, without the header and the pad byte
};
constexpr int ITEM_HEADER_SIZE = 8;
// The flags loadItem and storeItem pass to the classes: no class of this system gives them a
// meaning.
constexpr int CLASS_ITEM_NO_FLAGS = 0;

// Recognises the leading bytes of an item of an external type; when it does, it rewrites the
// header to that item's type and whole length and returns non-zero.
using ClassRecognizer = int (*)(const void* headerBytes, ItemHeader* header, StreamIO& stream);

// One row of an external type table. classType must be registered in a class table.
struct ExternalTypeEntry
{
    ClassType classType;
    ClassRecognizer recognizer;
    std::int32_t headerSize; // leading bytes the recognizer needs to see, below EXTERNAL_HEADER_MAX
};

// Bookkeeping of the item being read or written, one per nesting level.
struct ItemRecord
{
    ClassType classType;
    std::int32_t start;    // stream position before the header
    std::int32_t end;      // stream position just behind the item, pad included
    std::int32_t sizeEven; // 1 when the body size is even
};

// One entry of the pool stack: a block that loaders may place objects in.
struct ItemPool
{
    void* base;
    std::int32_t capacity; // bytes
    std::int32_t used;     // bytes
};

constexpr int CLASS_TABLE_MAX = 20;
constexpr int EXTERNAL_TABLE_MAX = 10;
constexpr int EXTERNAL_HEADER_MAX = 64;
constexpr int ITEM_POOL_MAX = 5;

// ---- ClassItem ------------------------------------------------------------------------------

class ClassItem
{
public:
    ClassItem() = default;
    virtual ~ClassItem() = default;

    // The stored type of this object's class.
    virtual ClassType classType() const = 0;
    // Body size in bytes, or 0 when it is not known before writing. When non-zero it must equal
    // what write produces: the header is written from it and nothing checks it.
    virtual int persistSize() const = 0;
    // Memory that loading this object takes: the object, the arrays it allocates while reading
    // and, for containers, the objectSize of every child.
    virtual int objectSize() const = 0;
    // Reads the body into a constructed object.
    virtual void read(StreamIO& stream, int flags) = 0;
    // Writes the body.
    virtual void write(StreamIO& stream, int flags) const = 0;
    // Prints indent blanks and "Class type: %d:%d", with the registered name in quotes, then a
    // line break; classes print their fields after it.
    virtual void dump(int detail, int indent) const;

    // Registry. Tables are borrowed and must live for the whole run.
    // Appends a class table; a count of 0 is ignored; a 21st table is a fatal assertion.
    static void loadTable(const ClassTypeEntry* table, int count);
    // The first entry of this type, tables in registration order; null if none.
    static const ClassTypeEntry* findClassType(ClassType type);
    // Registers an external type table (fatal assertions when full, for an unregistered type,
    // and for a header size the buffer cannot hold; the table is then not registered).
    static void loadExternalEntry(const ExternalTypeEntry* table, int count);

    // For tests only: what the registry holds, and a return to it that forgets every table
    // registered since, so cases sharing one process start from the same registry. The system
    // itself never unregisters.
    struct RegistryMark
    {
        int classTables;
        int externalTables;
        int largestHeader;
    };
    static RegistryMark registryMark();
    static void restoreRegistry(const RegistryMark& mark);

    // Reads one item at the stream's position and returns the new object (caller owns it), or
    // null for an unknown type, a corrupt header or a loader that built nothing. The stream is
    // left behind the item whenever the item's end is known and the stream is still OK.
    [[nodiscard]] static ClassItem* loadItem(StreamIO& stream, int flags);
    // Writes this object as one item at the stream's position; failures show in the stream's
    // status. An item of unknown size on a stream that cannot seek is not written at all.
    void storeItem(StreamIO& stream, int flags) const;
    // Reads the next item's header and moves back unless the stream reached its end. True when
    // the stream is OK afterwards and the header is sound.
    [[nodiscard]] static bool peekItemHeader(StreamIO& stream, ItemHeader* header);
    // Moves the stream behind the next item (no external types). False when the stream failed
    // or the header is corrupt.
    [[nodiscard]] static bool skipItem(StreamIO& stream);

    // Bytes from the stream's position to the end of the item being read, its pad byte
    // included (0 once past it), and never past the end of an item it is nested in; -1 when
    // no item is being read. Readers check counts from a file against it before they allocate.
    static std::int64_t itemBytesLeft(StreamIO& stream);

    // Stored length of an item: header, body and pad, or the size alone for an external type.
    static int itemLength(ClassType type, int size);
    // itemLength of this object, or 0 when its persistSize is not known in advance.
    int getItemLength() const;

    // Pool stack. Pools are borrowed: popping frees nothing.
    // size bytes from pool while it has room, else from the heap (::operator new); null when a
    // request cannot be served.
    static void* poolAlloc(int size, ItemPool* pool);
    // Carves a pool of size bytes out of the top pool (or the heap) and pushes it; returns the
    // block, null on failure (a pool that hands out nothing is then pushed, so pops stay paired).
    static void* pushPool(int size);
    // Pushes a caller's block.
    static void* pushPool(void* block, int capacity, int used);
    static void popPool();
    // The top pool, null while the stack is empty.
    static ItemPool* topPool();

    // Steps of storeItem and loadItem; they work on the current item record.
    static void openWriteItem(StreamIO& stream, ClassType type, int size);
    static void closeWriteItem(StreamIO& stream);
    // Reads the header into header and records the item's end; true when a loader may run.
    [[nodiscard]] static bool openReadItem(StreamIO& stream, ItemHeader* header);
    static void closeReadItem(StreamIO& stream);

protected:
    ClassItem(const ClassItem&) = default;
    ClassItem& operator=(const ClassItem&) = default;
};
