// Part lists and null parts: nested items read and written byte-exact, children that fail to
// load kept as empty entries, hostile counts and cut files, and drawing, searching, bounds and
// traversal over the children.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assertlog.h"
#include "bytebuilder.h"
#include "fatals.h"
#include "guardedsurface.h"
#include "memstream.h"
#include "tempdir.h"
#include "vx_camera.h"
#include "vx_init.h"
#include "vxclasses.h"
#include "vx_plist.h"
#include "vx_rendi.h"

namespace
{

// Writes the six base fields in the order transform, id, radius, center x, y, z: the 24-byte body
// that a null part's persistSize reports.
std::vector<uint8_t> baseBody(int32_t transform, int32_t id, int32_t radius, int32_t x, int32_t y,
                              int32_t z)
{
    return ByteBuilder().i32(transform).i32(id).i32(radius).i32(x).i32(y).i32(z).data();
}

std::vector<uint8_t> nullPartItem(int32_t id)
{
    // The whole item is 32 bytes: an 8-byte header plus the 24-byte base body. The null part has
    // transform -1, radius 10 and center (1, 2, 3).
    return ByteBuilder().item(VX_CLASS_NULL_PART, baseBody(-1, id, 10, 1, 2, 3)).data();
}

// A part list item: its base, the count, then the given nested items.
std::vector<uint8_t> listItem(int32_t id, int32_t count,
                              const std::vector<std::vector<uint8_t>>& children)
{
    // The count is written exactly as given, whatever the number of children. The hostile-file
    // cases rely on this to make a list claim more or fewer children than it holds.
    ByteBuilder body;
    body.bytes(baseBody(-1, id, 50, 0, 0, 0)).i32(count);
    for (const std::vector<uint8_t>& child : children)
        body.bytes(child);
    return ByteBuilder().item(VX_CLASS_PART_LIST, body.data()).data();
}

// length limits how many bytes the stream lets the reader see, so a file can be cut. The default
// SIZE_MAX exposes the whole vector. The result may be null, and the caller owns it.
std::unique_ptr<ClassItem> load(const std::vector<uint8_t>& bytes, size_t length = SIZE_MAX)
{
    MemoryStream in(bytes, length);
    return std::unique_ptr<ClassItem>(ClassItem::loadItem(in, CLASS_ITEM_NO_FLAGS));
}

std::vector<uint8_t> store(const ClassItem& item)
{
    // The stored bytes include the item header, so they compare directly with what
    // ByteBuilder().item produces.
    MemoryStream out;
    item.storeItem(out, CLASS_ITEM_NO_FLAGS);
    return out.bytes();
}

VXPartList* asList(const std::unique_ptr<ClassItem>& item)
{
    // Answers null both when loading failed and when the item is some other class.
    return dynamic_cast<VXPartList*>(item.get());
}

// A part that writes down what reaches it.
struct Visit
{
    // Render records the clip state and a null table; remapMaterials records -1 and the table it
    // was given. Each entry can therefore tell which call made it.
    int id;
    int clipState;
    const int32_t* table;
};
// Shared by every ProbePart. The fixture clears it before each test.
std::vector<Visit> sfVisits;

// A leaf whose Render and remapMaterials only append to sfVisits. computeBounds copies a box fixed
// at construction, so the bounds tests decide each child's box exactly. It reports the null-part
// class type.
class ProbePart : public VXPartBase
{
public:
    explicit ProbePart(int32_t id, IntBox3 bounds = {{0, 0, 0}, {0, 0, 0}}) : fOwnBounds(bounds)
    {
        fIDnumber = id;
    }
    void Render(int clipState) override { sfVisits.push_back({fIDnumber, clipState, nullptr}); }
    void remapMaterials(const int32_t* table) override
    {
        sfVisits.push_back({fIDnumber, -1, table});
    }
    void computeBounds() override { fBounds = fOwnBounds; }
    ClassType classType() const override { return VX_CLASS_NULL_PART; }

    IntBox3 fOwnBounds;
};

// Appends child (owned by the list from now on) and answers it.
template <typename T> T* adopt(VXPartList& list, T* child)
{
    // Null children are accepted, which is how the tree tests build empty entries. fnParts is
    // reset to the vector size so the two always agree, as the loading tests require.
    list.fpParts.push_back(child);
    list.fnParts = static_cast<int32_t>(list.fpParts.size());
    return child;
}

class PartListTest : public ::testing::Test
{
protected:
    PartListTest()
    {
        // Class registration lets loadItem turn class types in the bytes into objects. Fatal
        // assertions throw, so a test can catch them, and the probe log starts empty.
        registerVXClassesOnce();
        AssertLog::setThrowOnFatal(true);
        sfVisits.clear();
    }
    // Each test works in its own temporary folder, with the assertion log kept there so
    // TempDir::logged can search it.
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
};

// ---- Persistence -----------------------------------------------------------------------------

TEST_F(PartListTest, NullPartRoundTripsItsBaseBody)
{
    const std::vector<uint8_t> bytes = nullPartItem(77);
    ASSERT_EQ(bytes.size(), 32u);
    std::unique_ptr<ClassItem> item = load(bytes);
    auto* part = dynamic_cast<VXNullPart*>(item.get());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->fIDnumber, 77);
    EXPECT_EQ(part->fRadius, 10);
    EXPECT_EQ(part->fCenter.z, 3);
    // persistSize counts only the body: 32 bytes in total minus the 8-byte header.
    EXPECT_EQ(part->persistSize(), 24);
    EXPECT_EQ(store(*part), bytes);
}

TEST_F(PartListTest, NestedListsRoundTripByteExact)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t parts;
    };
    // This inner list is reused both as a direct child and at the bottom of a three-deep chain.
    const std::vector<uint8_t> inner = listItem(8, 1, {nullPartItem(9)});
    const Case cases[] = {
        {"empty", listItem(1, 0, {}), 0},
        {"two null parts", listItem(1, 2, {nullPartItem(2), nullPartItem(3)}), 2},
        {"a list inside a list", listItem(1, 2, {nullPartItem(2), inner}), 2},
        {"three deep", listItem(1, 1, {listItem(2, 1, {inner})}), 1},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<ClassItem> item = load(c.bytes);
        VXPartList* list = asList(item);
        ASSERT_NE(list, nullptr) << c.name;
        EXPECT_EQ(list->fnParts, c.parts) << c.name;
        // The body size plus the header must match the byte count for every nesting shape,
        // including the empty list.
        EXPECT_EQ(list->persistSize() + ITEM_HEADER_SIZE, static_cast<int>(c.bytes.size()))
            << c.name;
        EXPECT_EQ(store(*list), c.bytes) << c.name;
    }
}

TEST_F(PartListTest, PersistSizesCountWholeChildItems)
{
    VXPartList empty;
    // An empty list is the 24-byte base plus the 4-byte count.
    EXPECT_EQ(empty.persistSize(), 28);

    VXPartList twoNulls;
    adopt(twoNulls, new VXNullPart);
    adopt(twoNulls, new VXNullPart);
    // Each child counts as a whole item with its header: 24 + 4 + 2 × (8 + 24) = 92.
    EXPECT_EQ(twoNulls.persistSize(), 24 + 4 + 2 * (8 + 24));

    VXPartList outer;
    VXPartList* inner = adopt(outer, new VXPartList);
    adopt(*inner, new VXNullPart);
    // The inner list counts as its 8-byte header, its own 28 bytes and its 32-byte null part item,
    // so 28 + 68 = 96.
    EXPECT_EQ(outer.persistSize(), 28 + (8 + 28 + 32));

    // A child whose size is known only once written makes the list's unknown too.
    struct Unsized : VXNullPart
    {
        // 0 stands for a size that is not known in advance.
        int persistSize() const override { return 0; }
    };
    adopt(outer, new Unsized);
    EXPECT_EQ(outer.persistSize(), 0);
}

TEST_F(PartListTest, ChildrenThatDoNotLoadStayAsEmptyEntriesInPlace)
{
    // A class type that is not registered, with a 3-byte body.
    const std::vector<uint8_t> unknown =
        ByteBuilder().item(makeClassType(20, 999), {1, 2, 3}).data();
    const std::vector<uint8_t> retired =
        ByteBuilder().item(VX_CLASS_OBSOLETE_BITMAP_PART, baseBody(0, 0, 0, 0, 0, 0)).data();
    // A registered class that loads but is not a part, so the list logs it and leaves its entry
    // null.
    const std::vector<uint8_t> material =
        ByteBuilder().item(VX_CLASS_MATERIAL, ByteBuilder().fill(32, 0).data()).data();
    const std::vector<uint8_t> bytes =
        listItem(1, 5, {nullPartItem(10), unknown, retired, material, nullPartItem(14)});
    std::unique_ptr<ClassItem> item = load(bytes);
    VXPartList* list = asList(item);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->fnParts, 5);
    ASSERT_EQ(list->fpParts.size(), 5u);
    // The loadable children keep their original indices (0 and 4), and the three failures stay as
    // null entries between them.
    EXPECT_EQ(list->getPart(0)->fIDnumber, 10);
    EXPECT_EQ(list->getPart(1), nullptr);
    EXPECT_EQ(list->getPart(2), nullptr);
    EXPECT_EQ(list->getPart(3), nullptr) << "a material is not a part";
    EXPECT_EQ(list->getPart(4)->fIDnumber, 14) << "indices after a failed child are kept";
    EXPECT_TRUE(TempDir::logged("VXPartList::read: item is not a part."));

    // Every walk passes over the empty entries.
    list->Render(VX_CLIP_INSIDE);
    // findPart and findPartSlot step over the null entries and still reach the child at index 4.
    EXPECT_EQ(list->findPart(14), list->getPart(4));
    EXPECT_EQ(list->findPartSlot(14), &list->fpParts[4]);
    VXPartBase::TraversalOrder order;
    // Only the two loaded null parts are collected; the three null entries add nothing.
    EXPECT_EQ(list->getTraversalOrder(order), 2);
    list->computeBounds();
    list->remapMaterials(nullptr);
    // The size and dump walks must also pass over the null entries, and dump still reports all
    // five.
    EXPECT_GT(list->objectSize(), 0);
    testing::internal::CaptureStdout();
    list->dump(1, 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("fnParts: 5"), std::string::npos);

    // Written back, each empty entry becomes a null part, so the count still matches the items.
    const std::vector<uint8_t> written = store(*list);
    // Replacing each null entry with a null part keeps persistSize in agreement with the bytes
    // actually written.
    EXPECT_EQ(static_cast<int>(written.size()), list->persistSize() + ITEM_HEADER_SIZE);
    std::unique_ptr<ClassItem> again = load(written);
    VXPartList* reloaded = asList(again);
    ASSERT_NE(reloaded, nullptr);
    ASSERT_EQ(reloaded->fnParts, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(reloaded->getPart(i), nullptr) << i;
    // Index 1 was the unknown class. It comes back as a null part, so it keeps its place but not
    // its contents.
    EXPECT_EQ(reloaded->getPart(1)->classType(), VX_CLASS_NULL_PART);
    EXPECT_EQ(reloaded->getPart(4)->fIDnumber, 14);
}

// ---- Hostile files ---------------------------------------------------------------------------

TEST_F(PartListTest, CountsTheItemCannotHoldAreRefusedBeforeAllocating)
{
    struct Case
    {
        const char* name;
        int32_t count;
        int children;
    };
    // 0x80000000 is the most negative int32. With two 32-byte null parts, the remaining 64 bytes
    // fit at most eight 8-byte headers, so a count of 9 is refused on size alone.
    const Case cases[] = {
        {"negative", -1, 0},
        {"most negative", static_cast<int32_t>(0x80000000u), 0},
        {"huge", 0x7FFFFFFF, 0},
        {"one more than the items", 3, 2},
        // Two null parts leave 64 bytes: room for eight headers, so nine cannot fit.
        {"more headers than bytes", 9, 2},
    };
    for (const Case& c : cases)
    {
        std::vector<std::vector<uint8_t>> children;
        for (int i = 0; i < c.children; ++i)
            children.push_back(nullPartItem(i));
        const std::vector<uint8_t> bytes = listItem(1, c.count, children);
        std::unique_ptr<ClassItem> item = load(bytes);
        VXPartList* list = asList(item);
        ASSERT_NE(list, nullptr) << c.name;
        // Whatever the count claimed, at most the real children load, and the vector matches
        // fnParts.
        EXPECT_LE(list->fnParts, c.children) << c.name;
        EXPECT_EQ(list->fpParts.size(), static_cast<size_t>(list->fnParts)) << c.name;
    }
    // Only the -1 case's message is checked by its text.
    EXPECT_TRUE(TempDir::logged("VXPartList::read: Invalid part count -1."));
}

TEST_F(PartListTest, NegativeItemSizesLoadNothingOrAnEmptyEntry)
{
    // The list's own size negative: no list at all.
    const std::vector<uint8_t> own = listItem(1, 1, {nullPartItem(2)});
    ByteBuilder patched;
    // Offset 4 is the size field that follows the class type, as the child built below shows. -28
    // makes the whole list fail to load.
    patched.bytes(own).patchU32(4, static_cast<uint32_t>(-28));
    EXPECT_EQ(load(patched.data()), nullptr);

    // A child's size negative: the child is an empty entry and the list stays consistent.
    ByteBuilder child;
    // A null part header claiming a size of -24, followed by an ordinary body.
    child.u32(VX_CLASS_NULL_PART).i32(-24).bytes(baseBody(-1, 2, 0, 0, 0, 0));
    const std::vector<uint8_t> bytes = listItem(1, 2, {child.data(), nullPartItem(3)});
    std::unique_ptr<ClassItem> item = load(bytes);
    VXPartList* list = asList(item);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->fpParts.size(), static_cast<size_t>(list->fnParts));
    ASSERT_GT(list->fnParts, 0);
    // The child with the bad size becomes a null entry. Storing the list afterwards must still
    // succeed.
    EXPECT_EQ(list->getPart(0), nullptr);
    (void)store(*list);
    EXPECT_TRUE(TempDir::logged("ClassItem::loadItem: Corrupt item header."));
}

TEST_F(PartListTest, EveryCutOfANestedFileLoadsCleanly)
{
    const std::vector<uint8_t> bytes = listItem(
        1, 3,
        {nullPartItem(2), listItem(3, 2, {nullPartItem(4), nullPartItem(5)}), nullPartItem(6)});
    // Every length short of the full file. Each cut loads nothing or a list whose vector and count
    // agree.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        std::unique_ptr<ClassItem> item = load(bytes, length);
        if (VXPartList* list = asList(item))
        {
            EXPECT_EQ(list->fpParts.size(), static_cast<size_t>(list->fnParts)) << length;
            // No cut can yield all three top-level children, since the last one always lies past
            // the cut.
            EXPECT_LT(list->fnParts, 3) << length;
            (void)store(*list);
        }
    }
}

TEST_F(PartListTest, ListsNestedTooDeeplyLoadWithoutChildren)
{
    std::vector<uint8_t> bytes = nullPartItem(0);
    const int depth = VX_PART_NESTING_MAX + 5;
    // Built from the inside out, so level 1 is the outermost list and the null part sits below
    // level depth.
    for (int level = depth; level >= 1; --level)
        bytes = listItem(level, 1, {bytes});
    std::unique_ptr<ClassItem> item = load(bytes);
    VXPartList* list = asList(item);
    ASSERT_NE(list, nullptr);
    int levels = 1;
    // Walks down while each list holds exactly one child that is itself a list.
    while (list->fnParts == 1 && dynamic_cast<VXPartList*>(list->getPart(0)) != nullptr)
    {
        list = static_cast<VXPartList*>(list->getPart(0));
        ++levels;
    }
    // Lists load down to one level past VX_PART_NESTING_MAX. The deepest one loaded keeps its own
    // fields but gets no children.
    EXPECT_EQ(levels, VX_PART_NESTING_MAX + 1);
    EXPECT_EQ(list->fnParts, 0);
    EXPECT_TRUE(TempDir::logged("VXPartList::read: Parts nested too deeply."));
}

// ---- The tree --------------------------------------------------------------------------------

TEST_F(PartListTest, SearchesTheListFirstAndSlotsOnlyAmongChildren)
{
    VXPartList root;
    // Root id 1; its children are probe 2, a null entry at index 1, and list 3. That list holds
    // probe 4 and a second id 1 at its index 1.
    root.fIDnumber = 1;
    ProbePart* a = adopt(root, new ProbePart(2));
    adopt(root, static_cast<ProbePart*>(nullptr));
    VXPartList* inner = adopt(root, new VXPartList);
    inner->fIDnumber = 3;
    ProbePart* b = adopt(*inner, new ProbePart(4));
    ProbePart* twin = adopt(*inner, new ProbePart(1)); // the root's own number

    struct Case
    {
        int32_t id;
        VXPartBase* part;
        VXPartBase** slot;
    };
    // For id 1, findPart answers the root itself because the list checks its own number before its
    // children's. The root has no slot, so findPartSlot answers the first child that carries id 1.
    // Id 5 matches nothing, and both calls answer null.
    const Case cases[] = {
        {1, &root, &inner->fpParts[1]}, // the list itself, but a slot only for the child
        {2, a, &root.fpParts[0]},       {3, inner, &root.fpParts[2]},
        {4, b, &inner->fpParts[0]},     {5, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(root.findPart(c.id), c.part) << c.id;
        EXPECT_EQ(root.findPartSlot(c.id), c.slot) << c.id;
    }
    EXPECT_EQ(*root.findPartSlot(1), twin);
}

TEST_F(PartListTest, RendersAndRemapsChildrenInOrderWithTheSameClipState)
{
    // The list's Render runs with a locked render interface and camera, an object transform set
    // and no transform list. Both locks are released in reverse order afterwards.
    GuardedSurface surface(16, 16);
    VXRenderInterface ri(&surface);
    VXCamera camera;
    camera.fViewport.set(0, 0, 16, 16);
    camera.fWindow.set(-8, 8, 8, -8);
    ri.Lock();
    camera.Lock();
    FixedTransform object;
    object.set(IntPoint3(0, 0, 0), IntPoint3(0, 0, 0));
    camera.SetObjectTransform(&object);
    VXPartBase::SetTransformList(nullptr, 0);

    VXPartList list;
    adopt(list, new ProbePart(7));
    adopt(list, static_cast<ProbePart*>(nullptr));
    VXPartList* inner = adopt(list, new VXPartList);
    adopt(*inner, new ProbePart(8));
    adopt(list, new ProbePart(9));
    list.Render(VX_CLIP_EDGE);
    const int32_t table[1] = {0};
    list.remapMaterials(table);
    camera.Unlock();
    ri.Unlock();

    // Render reaches 7, 8, 9 depth-first, skipping the null entry, with the clip state unchanged.
    // remapMaterials then reaches the same three in the same order with the same table.
    const std::vector<int> ids = {7, 8, 9, 7, 8, 9};
    ASSERT_EQ(sfVisits.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(sfVisits[i].id, ids[i]);
        EXPECT_EQ(sfVisits[i].clipState, i < 3 ? VX_CLIP_EDGE : -1);
        EXPECT_EQ(sfVisits[i].table, i < 3 ? nullptr : table);
    }

    // An empty list draws nothing and answers nothing to a traversal.
    VXPartList empty;
    // With no children, the bounds collapse to the list's center: min and max are both (4, 5, 6).
    empty.fCenter.set(4, 5, 6);
    sfVisits.clear();
    empty.Render(VX_CLIP_INSIDE);
    EXPECT_TRUE(sfVisits.empty());
    VXPartBase::TraversalOrder order;
    EXPECT_EQ(empty.getTraversalOrder(order), 0);
    empty.computeBounds();
    EXPECT_EQ(empty.fBounds.min.x, 4);
    EXPECT_EQ(empty.fBounds.max.z, 6);
}

TEST_F(PartListTest, BoundsGrowByEachChildsOwnBounds)
{
    VXPartList list;
    list.fCenter.set(0, 0, 0);
    adopt(list, new ProbePart(1, {{-5, 1, 2}, {3, 4, 5}}));
    adopt(list, static_cast<ProbePart*>(nullptr));
    VXPartList* inner = adopt(list, new VXPartList);
    inner->fCenter.set(1, 1, 1);
    inner->fTransform = 0; // not applied to the bounds
    adopt(*inner, new ProbePart(2, {{2, -8, 0}, {9, 0, 1}}));
    list.computeBounds();
    // Each extreme comes from whichever child reaches furthest. min.x -5 and max.y 4 and max.z 5
    // come from probe 1; min.y -8, min.z 0 and max.x 9 come from the probe inside the inner list.
    EXPECT_EQ(list.fBounds.min.x, -5);
    EXPECT_EQ(list.fBounds.min.y, -8);
    EXPECT_EQ(list.fBounds.min.z, 0);
    EXPECT_EQ(list.fBounds.max.x, 9);
    EXPECT_EQ(list.fBounds.max.y, 4);
    EXPECT_EQ(list.fBounds.max.z, 5);
}

TEST_F(PartListTest, TraversalCollectsLeavesDepthFirst)
{
    VXPartList list;
    ProbePart* a = adopt(list, new ProbePart(1));
    VXPartList* inner = adopt(list, new VXPartList);
    ProbePart* b = adopt(*inner, new ProbePart(2));
    ProbePart* c = adopt(*inner, new ProbePart(3));
    ProbePart* d = adopt(list, new ProbePart(4));
    VXPartBase::TraversalOrder order;
    // Only leaves are collected, so the inner list itself does not appear: a, then b and c from
    // inside it, then d.
    EXPECT_EQ(list.getTraversalOrder(order), 4);
    ASSERT_EQ(order.count, 4);
    const VXPartBase* expected[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(order.parts[i], expected[i]) << i;
}

TEST_F(PartListTest, DumpsTheBaseTheCountAndTheChildrenOneLevelDeeper)
{
    VXPartList list;
    list.fIDnumber = 5;
    adopt(list, new VXNullPart);
    adopt(list, static_cast<VXNullPart*>(nullptr));
    VXPartList* inner = adopt(list, new VXPartList);
    inner->fIDnumber = 6;
    testing::internal::CaptureStdout();
    list.dump(2, 0);
    // The expected text fixes the field order and indentation exactly. The null entry prints
    // nothing, and the null part prints only its class line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Class type: 20:60 \"VXPartList\"\n"
              " fTransform: -1\n fIDnumber: 5\n fRadius: 0\n fCenter: (0,0,0)\n fnParts: 3\n"
              " Class type: 20:120 \"VXNullPart\"\n"
              " Class type: 20:60 \"VXPartList\"\n"
              " fTransform: -1\n fIDnumber: 6\n fRadius: 0\n fCenter: (0,0,0)\n fnParts: 0\n");
}

} // namespace
