// Persistent items: the bytes stored, loading and skipping, the registry, hostile headers and
// the pool stack.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "classio.h"
#include "assertlog.h"
#include "boxrecorder.h"
#include "bytebuilder.h"
#include "classtables.h"
#include "memstream.h"
#include "tempdir.h"
#include "win32.h"
#include "filwstrm.h"

namespace
{

using Bytes = std::vector<std::uint8_t>;

constexpr ClassType BLOB_TYPE = makeClassType(7, 1);
constexpr ClassType BOX_TYPE = makeClassType(7, 2);
constexpr ClassType THROW_TYPE = makeClassType(7, 3);
constexpr ClassType UNKNOWN_TYPE = makeClassType(7, 99);

const char UNDEFINED_TEXT[] = "ClassItem::loadItem:: Undefined item type found.";

// A body of raw bytes. Its reader takes sfReadLength bytes (all of them when negative), so a
// test can play an older, shorter reader.
class BlobItem : public ClassItem
{
public:
    explicit BlobItem(Bytes body = {}, bool sizeKnown = true)
        : fBody(std::move(body)), fSizeKnown(sizeKnown)
    {
    }

    ClassType classType() const override { return BLOB_TYPE; }
    int persistSize() const override { return fSizeKnown ? static_cast<int>(fBody.size()) : 0; }
    int objectSize() const override { return static_cast<int>(sizeof(*this) + fBody.size()); }
    void read(StreamIO& stream, int) override
    {
        fBody.resize(static_cast<std::size_t>(sfReadLength));
        (void)stream.readBytes(sfReadLength, fBody.data());
    }
    void write(StreamIO& stream, int) const override
    {
        (void)stream.writeBytes(static_cast<int>(fBody.size()), fBody.data());
    }

    const Bytes& body() const { return fBody; }

    static inline int sfReadLength = 0;
    static inline int sfnLoads = 0;

private:
    Bytes fBody;
    bool fSizeKnown;
};

ClassItem* loadBlob(StreamIO& stream, int flags)
{
    ++BlobItem::sfnLoads;
    auto item = std::make_unique<BlobItem>();
    item->read(stream, flags);
    return item.release();
}

// A container: an int32 count, then its children as nested items. Its reader loads at most
// sfnChildrenRead of them.
class BoxItem : public ClassItem
{
public:
    explicit BoxItem(bool sizeKnown = false) : fSizeKnown(sizeKnown) {}

    ClassType classType() const override { return BOX_TYPE; }
    int persistSize() const override
    {
        if (!fSizeKnown)
            return 0;
        int size = 4;
        for (const auto& child : fChildren)
            size += child->getItemLength();
        return size;
    }
    int objectSize() const override
    {
        int size = static_cast<int>(sizeof(*this));
        for (const auto& child : fChildren)
            size += child->objectSize();
        return size;
    }
    void read(StreamIO& stream, int flags) override
    {
        std::int32_t count = 0;
        (void)stream.readInt32(&count);
        for (std::int32_t i = 0; i < count && i < sfnChildrenRead; ++i)
            fChildren.emplace_back(ClassItem::loadItem(stream, flags));
    }
    void write(StreamIO& stream, int flags) const override
    {
        (void)stream.writeInt32(static_cast<std::int32_t>(fChildren.size()));
        for (const auto& child : fChildren)
            child->storeItem(stream, flags);
    }

    std::vector<std::unique_ptr<ClassItem>> fChildren;
    static inline int sfnChildrenRead = 1000;

private:
    bool fSizeKnown;
};

ClassItem* loadBox(StreamIO& stream, int flags)
{
    auto item = std::make_unique<BoxItem>();
    item->read(stream, flags);
    return item.release();
}

// A loader that fails a fatal check, as a broken reader would.
ClassItem* loadThrowing(StreamIO&, int)
{
    AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "ThrowItem::read: broken");
    return nullptr;
}

const ClassTypeEntry TEST_TABLE[] = {
    {BLOB_TYPE, loadBlob, "Blob"},
    {BOX_TYPE, loadBox, "Box"},
    {THROW_TYPE, loadThrowing, "Throw"},
};

int sfnRecognizerCalls = 0;

// Every case starts from the same registry, pool stack and reader settings, and leaves them so.
class ClassItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BlobItem::sfReadLength = 0;
        BlobItem::sfnLoads = 0;
        BoxItem::sfnChildrenRead = 1000;
        sfnRecognizerCalls = 0;
        ClassItem::loadTable(TEST_TABLE, 3);
        AssertLog::setThrowOnFatal(true);
    }
    void TearDown() override
    {
        // The pools are the cases' own stack blocks: none may outlive its case.
        while (ClassItem::topPool() != nullptr)
            ClassItem::popPool();
    }

    std::unique_ptr<ClassItem> load(StreamIO& stream)
    {
        return std::unique_ptr<ClassItem>(ClassItem::loadItem(stream, 0));
    }

    ClassRegistryScope registry;
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
};

// ---- Storing --------------------------------------------------------------------------------

TEST_F(ClassItemTest, StoreWritesHeaderBodyAndPadOfKnownSize)
{
    struct Case
    {
        Bytes body;
        Bytes stored;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5}, {0x01, 0, 7, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5, 0}},
        {{1, 2, 3, 4}, {0x01, 0, 7, 0, 4, 0, 0, 0, 1, 2, 3, 4}},
        {{9}, {0x01, 0, 7, 0, 1, 0, 0, 0, 9, 0}},
    };
    for (const Case& c : cases)
    {
        MemoryStream stream;
        const BlobItem item(c.body);
        item.storeItem(stream, 0);
        EXPECT_EQ(stream.bytes(), c.stored);
        EXPECT_EQ(item.getItemLength(), static_cast<int>(c.stored.size()));
        EXPECT_EQ(ClassItem::itemLength(BLOB_TYPE, static_cast<int>(c.body.size())),
                  static_cast<int>(c.stored.size()));
    }
}

TEST_F(ClassItemTest, StoreOfUnknownSizeOnFileStreamMeasuresPadsAndPatches)
{
    {
        FileWStream stream("item.bin");
        ASSERT_EQ(stream.getStatus(), STREAM_OK);
        BlobItem({1, 2, 3, 4, 5}, false).storeItem(stream, 0);
        BlobItem({6, 7}).storeItem(stream, 0); // lands behind the pad
        EXPECT_EQ(stream.getStatus(), STREAM_OK);
    }
    std::ifstream in("item.bin", std::ios::binary);
    const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Bytes expected =
        ByteBuilder().item(BLOB_TYPE, {1, 2, 3, 4, 5}).item(BLOB_TYPE, {6, 7}).data();
    EXPECT_EQ(stored, expected);
}

TEST_F(ClassItemTest, StoreOfUnknownSizeWritesNothingWithoutSeeking)
{
    MemoryStream stream;
    stream.setSeekable(false);
    BlobItem({1, 2, 3}, false).storeItem(stream, 0);
    EXPECT_TRUE(stream.bytes().empty());
    EXPECT_EQ(stream.getStatus(), STREAM_OK);
}

TEST_F(ClassItemTest, NestedItemsOfUnknownSizeArePatchedEachAtItsLevel)
{
    BoxItem outer;
    outer.fChildren.emplace_back(new BlobItem({1, 2, 3}, false));
    auto* inner = new BoxItem;
    inner->fChildren.emplace_back(new BlobItem({4}, true));
    outer.fChildren.emplace_back(inner);

    MemoryStream stream;
    outer.storeItem(stream, 0);

    const Bytes child1 = ByteBuilder().item(BLOB_TYPE, {1, 2, 3}).data();
    const Bytes innerBody = ByteBuilder().u32(1).item(BLOB_TYPE, {4}).data();
    ByteBuilder expected;
    expected.u32(BOX_TYPE).u32(
        static_cast<std::uint32_t>(4 + child1.size() + 8 + innerBody.size()));
    expected.u32(2);
    for (std::uint8_t b : child1)
        expected.bytes({b});
    expected.u32(BOX_TYPE).u32(static_cast<std::uint32_t>(innerBody.size()));
    for (std::uint8_t b : innerBody)
        expected.bytes({b});
    EXPECT_EQ(stream.bytes(), expected.data());
}

TEST_F(ClassItemTest, ItemLengthOfEveryKindOfSize)
{
    struct Case
    {
        ClassType type;
        int size;
        int length;
    };
    const Case cases[] = {
        {BLOB_TYPE, 0, 8},
        {BLOB_TYPE, 5, 14},
        {BLOB_TYPE, 6, 14},
        {CLASS_TYPE_EXTERNAL, 5, 5},
        {CLASS_TYPE_EXTERNAL + 3, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassItem::itemLength(c.type, c.size), c.length) << c.type << " " << c.size;
    EXPECT_EQ(BlobItem({1, 2}, false).getItemLength(), 0);
}

// ---- Loading --------------------------------------------------------------------------------

TEST_F(ClassItemTest, LoadEndsBehindItemWhenReaderLeavesBodyUnread)
{
    BlobItem::sfReadLength = 4;
    MemoryStream stream(ByteBuilder()
                            .item(BLOB_TYPE, {1, 2, 3, 4, 5, 6, 7})
                            .item(BLOB_TYPE, {8, 9, 10, 11})
                            .data());
    const auto first = load(stream);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(stream.getPosition(), 16); // 8 + 7 + pad
    EXPECT_EQ(static_cast<BlobItem&>(*first).body(), (Bytes{1, 2, 3, 4}));
    const auto second = load(stream);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<BlobItem&>(*second).body(), (Bytes{8, 9, 10, 11}));
}

TEST_F(ClassItemTest, LoadFromEmptyStreamWarnsAndGivesNull)
{
    MemoryStream stream;
    EXPECT_EQ(load(stream), nullptr);
    EXPECT_TRUE(folder.logged(std::string("WARNING: ")));
    EXPECT_TRUE(folder.logged(std::string("\r\n  ") + UNDEFINED_TEXT + "\r\n"));
}

TEST_F(ClassItemTest, UnknownItemIsSkippedSoTheNextOneLoads)
{
    BlobItem::sfReadLength = 2;
    MemoryStream stream(ByteBuilder().item(UNKNOWN_TYPE, {1, 2, 3}).item(BLOB_TYPE, {4, 5}).data());
    EXPECT_EQ(load(stream), nullptr);
    EXPECT_TRUE(folder.logged(UNDEFINED_TEXT));
    EXPECT_EQ(stream.getPosition(), 12);
    const auto known = load(stream);
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(static_cast<BlobItem&>(*known).body(), (Bytes{4, 5}));
}

TEST_F(ClassItemTest, ContainerGoesOnBehindChildrenItsReaderLeft)
{
    BlobItem::sfReadLength = 1;
    BoxItem::sfnChildrenRead = 1;
    const Bytes box = ByteBuilder().u32(2).item(BLOB_TYPE, {1}).item(BLOB_TYPE, {2, 3}).data();
    ByteBuilder file;
    file.u32(BOX_TYPE).u32(static_cast<std::uint32_t>(box.size()));
    for (std::uint8_t b : box)
        file.bytes({b});
    file.item(BLOB_TYPE, {7});
    MemoryStream stream(file.data());

    const auto outer = load(stream);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(static_cast<BoxItem&>(*outer).fChildren.size(), 1u);
    EXPECT_EQ(stream.getPosition(), static_cast<int>(8 + box.size()));
    const auto next = load(stream);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(static_cast<BlobItem&>(*next).body(), (Bytes{7}));
}

TEST_F(ClassItemTest, NullFromLoaderSkipsItem)
{
    static const ClassTypeEntry pending[] = {
        {UNKNOWN_TYPE, [](StreamIO&, int) -> ClassItem* { return nullptr; }, "Pending"}};
    ClassItem::loadTable(pending, 1);
    BlobItem::sfReadLength = 1;
    MemoryStream stream(ByteBuilder().item(UNKNOWN_TYPE, {1, 2, 3}).item(BLOB_TYPE, {4}).data());
    EXPECT_EQ(load(stream), nullptr);
    EXPECT_EQ(stream.getPosition(), 12);
    EXPECT_NE(load(stream), nullptr);
}

TEST_F(ClassItemTest, BytesLeftAreCountedToTheEndOfTheItemBeingRead)
{
    // The probe notes what is left of its item on entry and after reading two bytes.
    static std::vector<std::int64_t> seen;
    static const ClassTypeEntry probe[] = {{UNKNOWN_TYPE,
                                            [](StreamIO& stream, int) -> ClassItem*
                                            {
                                                seen.push_back(ClassItem::itemBytesLeft(stream));
                                                std::uint8_t two[2];
                                                (void)stream.read(2, two);
                                                seen.push_back(ClassItem::itemBytesLeft(stream));
                                                return nullptr;
                                            },
                                            "Probe"}};
    ClassItem::loadTable(probe, 1);
    struct Case
    {
        Bytes body;
        std::int64_t onEntry, afterTwo;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, 4, 2},
        {{1, 2, 3, 4, 5}, 6, 4}, // the pad byte belongs to the item
        {{1, 2}, 2, 0},
        {{}, 0, 0}, // a reader past the end of its item has nothing left, not less
    };
    for (const Case& c : cases)
    {
        seen.clear();
        MemoryStream stream(ByteBuilder().item(UNKNOWN_TYPE, c.body).u32(0).data());
        EXPECT_EQ(load(stream), nullptr);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], c.onEntry) << c.body.size();
        EXPECT_EQ(seen[1], c.afterTwo) << c.body.size();
    }
    // Outside any item nothing bounds a reader.
    MemoryStream stream(Bytes{1, 2, 3});
    EXPECT_EQ(ClassItem::itemBytesLeft(stream), -1);
}

TEST_F(ClassItemTest, BytesLeftOfANestedItemStopAtTheEndOfItsContainer)
{
    // A child whose header claims far more than its box holds: a reader that sized an array
    // by the claim would take gigabytes for a file of a few bytes.
    static std::vector<std::int64_t> seen;
    constexpr ClassType CHILD_TYPE = makeClassType(7, 98);
    static const ClassTypeEntry probe[] = {{CHILD_TYPE,
                                            [](StreamIO& stream, int) -> ClassItem*
                                            {
                                                seen.push_back(ClassItem::itemBytesLeft(stream));
                                                return nullptr;
                                            },
                                            "Probe"}};
    ClassItem::loadTable(probe, 1);
    struct Case
    {
        std::uint32_t boxSize, childSize;
        std::int64_t left; // on the child's entry, 20 bytes into the stream
    };
    const Case cases[] = {
        {16, 0x64646450, 4}, // the box ends 4 bytes into the child's body
        {16, 2, 2},          // a child inside its box keeps its own end
        {0x7FFFFFF0, 6, 6},  // a box claiming more does not widen its child
        {16, 0x7FFFFF00, 4}, // nor does the child's own claim widen it
    };
    for (const Case& c : cases)
    {
        seen.clear();
        BoxItem::sfnChildrenRead = 1;
        MemoryStream stream(ByteBuilder()
                                .u32(BOX_TYPE)
                                .u32(c.boxSize)
                                .u32(1)
                                .u32(CHILD_TYPE)
                                .u32(c.childSize)
                                .fill(16, 0)
                                .data());
        EXPECT_NE(load(stream), nullptr);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], c.left) << c.boxSize << " " << c.childSize;
        // Outside the box nothing of it bounds a reader any more.
        EXPECT_EQ(ClassItem::itemBytesLeft(stream), -1);
    }
    BoxItem::sfnChildrenRead = 1000;
}

TEST_F(ClassItemTest, CurrentRecordIsRestoredWhenLoaderThrows)
{
    MemoryStream stream(ByteBuilder().u32(BOX_TYPE).u32(12).u32(1).item(THROW_TYPE, {}).data());
    EXPECT_THROW((void)load(stream), AssertException);
    // No item is open any more: the close step reports it instead of using a stale record.
    try
    {
        ClassItem::closeWriteItem(stream);
        FAIL() << "no assertion";
    }
    catch (const AssertException& e)
    {
        EXPECT_STREQ(e.message, "ClassItem::closeWriteItem: No item open");
    }
}

// ---- Hostile headers ------------------------------------------------------------------------

TEST_F(ClassItemTest, CorruptHeadersLoadNothing)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"negative size",
         ByteBuilder().u32(BLOB_TYPE).u32(static_cast<std::uint32_t>(-2)).fill(16, 1).data()},
        {"largest size", ByteBuilder().u32(BLOB_TYPE).u32(0x7FFFFFFF).fill(16, 1).data()},
        {"end beyond 32 bits", ByteBuilder().u32(BLOB_TYPE).u32(0x7FFFFFF8).data()},
        {"header cut short", ByteBuilder().u32(BLOB_TYPE).bytes({4, 0}).data()},
        {"type cut short", ByteBuilder().bytes({0x01, 0}).data()},
        {"unknown type, negative size",
         ByteBuilder().u32(UNKNOWN_TYPE).u32(static_cast<std::uint32_t>(-2)).fill(16, 1).data()},
        {"unknown type, largest size",
         ByteBuilder().u32(UNKNOWN_TYPE).u32(0x7FFFFFFF).fill(16, 1).data()},
    };
    BlobItem::sfReadLength = 4;
    for (const Case& c : cases)
    {
        BlobItem::sfnLoads = 0;
        MemoryStream stream(c.bytes);
        EXPECT_EQ(load(stream), nullptr) << c.what;
        EXPECT_EQ(BlobItem::sfnLoads, 0) << c.what;
        EXPECT_LE(stream.reads(), 2) << c.what; // no skipping towards a bogus end
    }
}

TEST_F(ClassItemTest, BogusSizeOfUnknownTypeStopsAtEndOfStream)
{
    MemoryStream stream(ByteBuilder().u32(UNKNOWN_TYPE).u32(0x7FFFFF00).fill(10, 1).data());
    EXPECT_EQ(load(stream), nullptr);
    EXPECT_EQ(stream.getPosition(), 18);
    EXPECT_EQ(stream.getStatus(), STREAM_EOS);
}

TEST_F(ClassItemTest, PeekReadsHeaderAndStaysPut)
{
    MemoryStream stream(ByteBuilder().item(BLOB_TYPE, {1, 2, 3}).data());
    ItemHeader header{};
    EXPECT_TRUE(ClassItem::peekItemHeader(stream, &header));
    EXPECT_EQ(header.classType, BLOB_TYPE);
    EXPECT_EQ(header.size, 3);
    EXPECT_EQ(stream.getPosition(), 0);

    MemoryStream shortStream(Bytes{1, 2, 3});
    EXPECT_FALSE(ClassItem::peekItemHeader(shortStream, &header));
}

TEST_F(ClassItemTest, SkipMovesBehindItemOrFails)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool skipped;
        int position;
    };
    const Case cases[] = {
        {"odd body", ByteBuilder().item(BLOB_TYPE, {1, 2, 3}).item(BLOB_TYPE, {}).data(), true, 12},
        {"even body", ByteBuilder().item(UNKNOWN_TYPE, {1, 2}).data(), true, 10},
        {"cut short", Bytes{1, 0, 7, 0, 4}, false, 5},
        {"negative size", ByteBuilder().u32(BLOB_TYPE).u32(static_cast<std::uint32_t>(-4)).data(),
         false, 8},
    };
    for (const Case& c : cases)
    {
        MemoryStream stream(c.bytes);
        EXPECT_EQ(ClassItem::skipItem(stream), c.skipped) << c.what;
        EXPECT_EQ(stream.getPosition(), c.position) << c.what;
    }
}

// ---- Registry -------------------------------------------------------------------------------

ClassItem* loadSecond(StreamIO&, int)
{
    ADD_FAILURE() << "the later table's loader ran";
    return nullptr;
}

TEST_F(ClassItemTest, FirstRegisteredTableWins)
{
    static const ClassTypeEntry later[] = {{BLOB_TYPE, loadSecond, "Later"}};
    ClassItem::loadTable(later, 1);
    EXPECT_EQ(ClassItem::findClassType(BLOB_TYPE), &TEST_TABLE[0]);
    BlobItem::sfReadLength = 0;
    MemoryStream stream(ByteBuilder().item(BLOB_TYPE, {}).data());
    EXPECT_NE(load(stream), nullptr);
}

TEST_F(ClassItemTest, TwentyFirstTableIsRefused)
{
    static ClassTypeEntry tables[CLASS_TABLE_MAX + 1][1];
    for (int i = 0; i <= CLASS_TABLE_MAX; ++i)
        tables[i][0] = {makeClassType(8, i), loadBlob, "Filler"};
    for (int i = 1; i < CLASS_TABLE_MAX; ++i) // the fixture's table is the first
        ClassItem::loadTable(tables[i], 1);
    try
    {
        ClassItem::loadTable(tables[CLASS_TABLE_MAX], 1);
        FAIL() << "no assertion";
    }
    catch (const AssertException& e)
    {
        EXPECT_STREQ(e.message, "ClassItem::loadTable: Class table full.");
    }
    AssertLog::setThrowOnFatal(false);
    BoxRecorder boxes(IDRETRY);
    ClassItem::loadTable(tables[CLASS_TABLE_MAX], 1);
    EXPECT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(ClassItem::findClassType(makeClassType(8, CLASS_TABLE_MAX - 1)), nullptr);
    EXPECT_EQ(ClassItem::findClassType(makeClassType(8, CLASS_TABLE_MAX)), nullptr);
}

TEST_F(ClassItemTest, EmptyTableIsIgnored)
{
    static const ClassTypeEntry none[] = {{UNKNOWN_TYPE, loadBlob, "None"}};
    ClassItem::loadTable(none, 0);
    EXPECT_EQ(ClassItem::findClassType(UNKNOWN_TYPE), nullptr);
}

TEST_F(ClassItemTest, DumpPrintsTypeAndRegisteredName)
{
    struct Case
    {
        ClassType type;
        int indent;
        const char* printed;
    };
    class Typed : public BlobItem
    {
    public:
        explicit Typed(ClassType type) : fType(type) {}
        ClassType classType() const override { return fType; }

    private:
        ClassType fType;
    };
    const Case cases[] = {
        {BOX_TYPE, 3, "   Class type: 7:2 \"Box\"\n"},
        {UNKNOWN_TYPE, 0, "Class type: 7:99\n"},
    };
    for (const Case& c : cases)
    {
        ::testing::internal::CaptureStdout();
        Typed(c.type).dump(0, c.indent);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
    }
}

// ---- External types -------------------------------------------------------------------------

constexpr ClassType EXTERNAL_TYPE = CLASS_TYPE_EXTERNAL + 1;

// Recognises items that begin "EXT" followed by their whole length in one byte.
int recogniseExt(const void* headerBytes, ItemHeader* header, StreamIO&)
{
    ++sfnRecognizerCalls;
    const auto* bytes = static_cast<const std::uint8_t*>(headerBytes);
    if (std::memcmp(bytes, "EXT", 3) != 0)
        return 0;
    header->classType = EXTERNAL_TYPE;
    header->size = bytes[3];
    return 1;
}

class ExtItem : public BlobItem
{
public:
    using BlobItem::BlobItem;
    ClassType classType() const override { return EXTERNAL_TYPE; }
};

ClassItem* loadExt(StreamIO& stream, int flags)
{
    auto item = std::make_unique<ExtItem>();
    item->read(stream, flags);
    return item.release();
}

const ClassTypeEntry EXT_TABLE[] = {{EXTERNAL_TYPE, loadExt, "Ext"}};

TEST_F(ClassItemTest, ExternalItemLoadsFromItsFirstByte)
{
    static const ExternalTypeEntry recognisers[] = {{EXTERNAL_TYPE, recogniseExt, 12}};
    ClassItem::loadTable(EXT_TABLE, 1);
    ClassItem::loadExternalEntry(recognisers, 1);
    BlobItem::sfReadLength = 3;
    MemoryStream stream(
        ByteBuilder().bytes({'E', 'X', 'T', 14}).fill(10, 5).item(BLOB_TYPE, {}).data());
    const auto item = load(stream);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->classType(), EXTERNAL_TYPE);
    EXPECT_EQ(static_cast<BlobItem&>(*item).body(), (Bytes{'E', 'X', 'T'}));
    EXPECT_EQ(stream.getPosition(), 14); // its whole length
    EXPECT_NE(load(stream), nullptr);

    const ExtItem stored({'E', 'X', 'T'});
    MemoryStream out;
    stored.storeItem(out, 0);
    EXPECT_EQ(out.bytes(), (Bytes{'E', 'X', 'T'})); // no header, no pad
}

TEST_F(ClassItemTest, ExternalHeaderLargerThanBufferIsRefused)
{
    static const ExternalTypeEntry tooLarge[] = {{EXTERNAL_TYPE, recogniseExt, 100}};
    ClassItem::loadTable(EXT_TABLE, 1);
    try
    {
        ClassItem::loadExternalEntry(tooLarge, 1);
        FAIL() << "no assertion";
    }
    catch (const AssertException& e)
    {
        EXPECT_STREQ(e.message,
                     "ClassItem::loadExternalEntry: Header larger than buffer currently defined");
    }
    AssertLog::setThrowOnFatal(false);
    BoxRecorder boxes(IDRETRY);
    ClassItem::loadExternalEntry(tooLarge, 1);
    MemoryStream stream(ByteBuilder().bytes({'E', 'X', 'T', 100}).fill(120, 5).data());
    EXPECT_EQ(load(stream), nullptr);
    EXPECT_EQ(sfnRecognizerCalls, 0);
}

TEST_F(ClassItemTest, ExternalTablesAreLimited)
{
    static const ExternalTypeEntry recognisers[] = {{EXTERNAL_TYPE, recogniseExt, 8}};
    static const ExternalTypeEntry unregistered[] = {{UNKNOWN_TYPE, recogniseExt, 8}};
    ClassItem::loadTable(EXT_TABLE, 1);
    try
    {
        ClassItem::loadExternalEntry(unregistered, 1);
        FAIL() << "no assertion";
    }
    catch (const AssertException& e)
    {
        EXPECT_STREQ(
            e.message,
            "ClassItem::loadExternalEntry: Unable to locate entry in the ClassTypeList table");
    }
    AssertLog::setThrowOnFatal(false);
    AssertLog::setThrowOnFatal(false);
    BoxRecorder boxes(IDRETRY);
    for (int i = 0; i < EXTERNAL_TABLE_MAX; ++i)
        ClassItem::loadExternalEntry(recognisers, 1);
    EXPECT_TRUE(boxes.texts().empty());
    ClassItem::loadExternalEntry(recognisers, 1);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "ClassItem::loadExternalEntry: External Class type table full.");
}

// ---- Pools ----------------------------------------------------------------------------------

TEST_F(ClassItemTest, PoolHandsOutItsBlockThenTheHeap)
{
    alignas(8) std::uint8_t block[32];
    ItemPool pool{block, 32, 0};
    EXPECT_EQ(ClassItem::poolAlloc(24, &pool), block);
    EXPECT_EQ(ClassItem::poolAlloc(8, &pool), block + 24);
    EXPECT_EQ(pool.used, 32);
    void* heap = ClassItem::poolAlloc(1, &pool);
    EXPECT_TRUE(heap != nullptr && (heap < block || heap >= block + 32));
    ::operator delete(heap);
    EXPECT_EQ(ClassItem::poolAlloc(-1, &pool), nullptr);
    EXPECT_EQ(pool.used, 32);
}

TEST_F(ClassItemTest, PushedPoolIsCarvedFromTheTopOne)
{
    alignas(8) std::uint8_t block[64];
    EXPECT_EQ(ClassItem::topPool(), nullptr);
    EXPECT_EQ(ClassItem::pushPool(block, 64, 16), block);
    EXPECT_EQ(ClassItem::pushPool(32), block + 16);
    EXPECT_EQ(ClassItem::topPool()->capacity, 32);
    ClassItem::popPool();
    EXPECT_EQ(ClassItem::topPool()->base, block);
    EXPECT_EQ(ClassItem::topPool()->used, 48);
    ClassItem::popPool();
    EXPECT_EQ(ClassItem::topPool(), nullptr);
}

TEST_F(ClassItemTest, PoolStackRefusesSixthPoolAndEmptyPop)
{
    std::uint8_t blocks[ITEM_POOL_MAX + 1][8];
    for (int i = 0; i < ITEM_POOL_MAX; ++i)
        EXPECT_EQ(ClassItem::pushPool(blocks[i], 8, 0), blocks[i]);
    EXPECT_THROW(ClassItem::pushPool(blocks[ITEM_POOL_MAX], 8, 0), AssertException);
    AssertLog::setThrowOnFatal(false);
    BoxRecorder boxes(IDRETRY);
    EXPECT_EQ(ClassItem::pushPool(blocks[ITEM_POOL_MAX], 8, 0), nullptr);
    EXPECT_EQ(ClassItem::pushPool(8), nullptr);
    EXPECT_EQ(ClassItem::topPool()->base, blocks[ITEM_POOL_MAX - 1]);
    for (int i = 0; i < ITEM_POOL_MAX; ++i)
        ClassItem::popPool();
    ClassItem::popPool();
    ASSERT_EQ(boxes.texts().size(), 3u);
    EXPECT_EQ(boxes.texts()[0], "ClassItem::pushPool: Over max pools");
    EXPECT_EQ(boxes.texts()[2], "ClassItem::popPool: Stack empty.");
    EXPECT_EQ(ClassItem::topPool(), nullptr);
    EXPECT_EQ(ClassItem::pushPool(blocks[0], 8, 0), blocks[0]);
}

} // namespace
