// The 3D shape library's class table: its rows in order, and retired and unknown types in files.
#include <gtest/gtest.h>

#include <memory>

#include "assertlog.h"
#include "boxrecorder.h"
#include "bytebuilder.h"
#include "classtables.h"
#include "memstream.h"
#include "tempdir.h"
#include "win32.h"
#include "vx_init.h"
#include "vxclasses.h"

namespace
{

// Pairs a class type with the name that its row in the class table must carry.
struct Row
{
    ClassType type;
    const char* name;
};

// Builds the rows in their expected table order: ten live classes, then obsolete numbers 1 to 23,
// then 50 and 80. That makes 35 rows, which the first test checks against VX_CLASS_TABLE_SIZE.
std::vector<Row> expectedRows()
{
    std::vector<Row> rows = {
        {makeClassType(20, 60), "VXPartList"},         {makeClassType(20, 100), "VXShape"},
        {makeClassType(20, 81), "VXCellAnimPart"},     {makeClassType(20, 90), "VXDetailPart"},
        {makeClassType(20, 70), "VXBSPPart"},          {makeClassType(20, 30), "VXMaterialList"},
        {makeClassType(20, 31), "VXMaterial"},         {makeClassType(20, 40), "VXMesh"},
        {makeClassType(20, 110), "VXBitmapFramePart"}, {makeClassType(20, 120), "VXNullPart"},
    };
    // Every number from 1 to 23 shares the single name "VXObsolete". Number 24 is not in the
    // table, as the unknown-types test shows.
    for (int n = 1; n <= 23; ++n)
        rows.push_back({makeClassType(20, n), "VXObsolete"});
    rows.push_back({makeClassType(20, 50), "VXObsoleteBitmapPart"});
    rows.push_back({makeClassType(20, 80), "VXObsoleteCellAnimPart"});
    return rows;
}

TEST(VXClassTable, HoldsItsRowsInOrderWithTheirNames)
{
    registerVXClassesOnce();
    const std::vector<Row> rows = expectedRows();
    // The size check comes first, so a table that gained or lost rows fails before any index is
    // compared.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(VX_CLASS_TABLE_SIZE));
    // The table is treated as one contiguous array: row i has to sit at first + i. The messages
    // count rows from 1.
    const ClassTypeEntry* first = ClassItem::findClassType(rows[0].type);
    ASSERT_NE(first, nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const ClassTypeEntry* entry = ClassItem::findClassType(rows[i].type);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(entry, first + i) << "row " << i + 1;
        EXPECT_STREQ(entry->name, rows[i].name) << "row " << i + 1;
        // Index 10 onward holds only the retired rows, and each of them loads through
        // loadVXObsolete.
        if (i >= 10)
        {
            EXPECT_EQ(entry->loader, loadVXObsolete) << "row " << i + 1;
        }
    }
}

TEST(VXClassTable, TypesOutsideTheTableAreUnknown)
{
    registerVXClassesOnce();
    // Numbers 0, 24 and 99 fall outside or between the library-20 numbers that have rows.
    for (int n : {0, 24, 99})
        EXPECT_EQ(ClassItem::findClassType(makeClassType(20, n)), nullptr) << n;
}

// A good item of a test library, stored beside the library's own.
constexpr ClassType GOOD_TYPE = makeClassType(9, 1);

// A minimal item whose stored body is a single 32-bit value, so each good item carries a 4-byte
// body behind its header.
class GoodItem : public ClassItem
{
public:
    ClassType classType() const override { return GOOD_TYPE; }
    int persistSize() const override { return 4; }
    int objectSize() const override { return static_cast<int>(sizeof(*this)); }
    void read(StreamIO& stream, int) override { (void)stream.readInt32(&fValue); }
    void write(StreamIO& stream, int) const override { (void)stream.writeInt32(fValue); }

    std::int32_t fValue = 0;
};

// Reads the body into a new item and hands ownership to the caller. The unique_ptr frees the item
// if read throws.
ClassItem* loadGood(StreamIO& stream, int flags)
{
    auto item = std::make_unique<GoodItem>();
    item->read(stream, flags);
    return item.release();
}

// A one-row table for library 9. It is registered only while a ScopedClassTable holds it.
const ClassTypeEntry GOOD_TABLE[] = {{GOOD_TYPE, loadGood, "Good"}};

// Returns -1 for a null item, so a failed load fails the comparison with 1 or 2 instead of
// dereferencing null.
std::int32_t valueOf(const std::unique_ptr<ClassItem>& item)
{
    return item ? static_cast<const GoodItem&>(*item).fValue : -1;
}

TEST(VXClassTable, RetiredItemBetweenTwoGoodOnesIsSkipped)
{
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    registerVXClassesOnce();
    const ScopedClassTable good(GOOD_TABLE, 1);
    // Numbers 5 and 23 are plain VXObsolete rows, while 50 and 80 are the two named retired rows.
    // The second good item still reading 2 shows that the retired item's 3-byte body was stepped
    // over.
    for (int retired : {5, 23, 50, 80})
    {
        MemoryStream stream(ByteBuilder()
                                .item(GOOD_TYPE, {1, 0, 0, 0})
                                .item(makeClassType(20, retired), {9, 9, 9})
                                .item(GOOD_TYPE, {2, 0, 0, 0})
                                .data());
        std::unique_ptr<ClassItem> first(ClassItem::loadItem(stream, 0));
        std::unique_ptr<ClassItem> retiredItem(ClassItem::loadItem(stream, 0));
        std::unique_ptr<ClassItem> second(ClassItem::loadItem(stream, 0));
        EXPECT_EQ(valueOf(first), 1) << retired;
        EXPECT_EQ(retiredItem, nullptr) << retired;
        EXPECT_EQ(valueOf(second), 2) << retired;
    }
    // Each refused load leaves this line in the assertion log of the test's folder.
    EXPECT_TRUE(folder.logged("\r\n  loadVXObsolete: attempt to load obsolete file format\r\n"));
}

TEST(VXClassTable, DumpNamesTheRow)
{
    registerVXClassesOnce();
    // Overrides only the class type, so dump looks up row 20:50 and prints that row's name.
    class Retired : public GoodItem
    {
    public:
        ClassType classType() const override { return makeClassType(20, 50); }
    };
    ::testing::internal::CaptureStdout();
    // The second argument sets the indent: 2 gives the two leading spaces.
    Retired().dump(0, 2);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "  Class type: 20:50 \"VXObsoleteBitmapPart\"\n");
}

} // namespace
