// BSP, detail and cell-animation parts: which children each draws and in which order, seen
// through children that record their drawing; hostile trees; their items and dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assertlog.h"
#include "fatals.h"
#include "guardedsurface.h"
#include "m_fixed.h"
#include "memstream.h"
#include "shapebytes.h"
#include "tempdir.h"
#include "vx_bsp.h"
#include "vx_camera.h"
#include "vx_init.h"
#include "vxclasses.h"
#include "vx_rendi.h"

namespace
{

using namespace shapebytes;

// The numbers of the Recorder children in the order they were drawn. Every case of the file shares
// it, so the fixture clears it and each table row clears it again before drawing.
std::vector<int32_t> sfDrawn;

// A child that records its number when drawn.
class Recorder : public VXPartBase
{
public:
    explicit Recorder(int32_t id) { fIDnumber = id; }
    // The clip state is ignored: a draw only appends this child's number, so a case can compare
    // the whole drawing order at once.
    void Render(int) override { sfDrawn.push_back(fIDnumber); }
    ClassType classType() const override { return VX_CLASS_NULL_PART; }
};

// A node side that carries this bit names a child by its low bits. A side without it names another
// node by index, and -1 names nothing. The dump case shows P | 3 printed as 40000003 and -1 as
// ffffffff.
constexpr int32_t P = VXBSPPart::PART_REFERENCE;

// Children numbered 0 to count - 1 (null where asked), owned by the list.
template <typename List> void giveChildren(List& list, int count, std::vector<int> nulls = {})
{
    // Children are pushed in index order, so entry i of fpParts is either null or Recorder(i).
    // That lets the expected lists below name children by number.
    for (int i = 0; i < count; ++i)
    {
        const bool isNull = std::find(nulls.begin(), nulls.end(), i) != nulls.end();
        list.fpParts.push_back(isNull ? nullptr : new Recorder(i));
    }
    // The count is set to match the entries just pushed. The part code indexes fpParts up to
    // fnParts, and the bad-reference cases rely on these two agreeing.
    list.fnParts = count;
}

// A locked frame with the camera at centre (in object coordinates) around each draw.
class PartWalk : public ::testing::Test
{
protected:
    PartWalk() : surface(16, 16), ri(&surface)
    {
        sfDrawn.clear();
        // Fatal assertions are made to throw, so cases read their message through fatalText.
        // Without this, the fatal cases could not run inside one process.
        AssertLog::setThrowOnFatal(true);
        registerVXClassesOnce();
        // A viewport 15 pixels wide over a window 2 units wide gives a scale of 7.5 each way. The
        // detail cases compute their projected sizes from that.
        camera.fViewport.set(0, 0, 15, 15);
        camera.fWindow.set(-1, 1, 1, -1);
    }

    template <typename F>
    void frame(const IntPoint3& centre, F&& draw, const FixedTransform* list = nullptr,
               int count = 0)
    {
        // The render interface is locked before the camera, because the camera refuses to lock
        // without one. The unlocks at the end run in the reverse order.
        ri.Lock();
        camera.Lock();
        FixedTransform t;
        // No rotation and a translation of -centre: the point at centre moves to the origin.
        t.set({0, 0, 0}, {-centre.x, -centre.y, -centre.z});
        camera.SetObjectTransform(&t);
        // Nodes whose nodeTransforms entry is not -1 index into this list. The default of null and
        // 0 suits the cases whose nodes all hold -1.
        VXPartBase::SetTransformList(list, count);
        draw();
        camera.Unlock();
        ri.Unlock();
    }

    // Declared first, so it is destroyed last, after the surface, render interface and camera.
    // Because the logger writes into this folder, TempDir::logged sees only this case's messages.
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    GuardedSurface surface;
    VXRenderInterface ri;
    VXCamera camera;
};

// ---- BSP -----------------------------------------------------------------------------------

using BspWalk = PartWalk;

TEST_F(BspWalk, DrawsTheFarSideFirst)
{
    struct Case
    {
        const char* what;
        std::vector<VXBSPPart::Node> nodes;
        IntPoint3 camera;
        std::vector<int32_t> drawn;
    };
    const IntPoint3 n{1, 0, 0};
    // Each node is {normal, coefficient, front, back}. Trace "a node behind a node": the camera
    // (-5, 5, 0) is behind node 0's plane x = 0, so node 0's front side goes first. That side is
    // node 1, where y = 5 puts the camera in front of y = 0, so back child 1 is drawn, then front
    // child 0. Node 0's back side, child 2, comes last. A camera exactly on the plane (x = 7
    // against coefficient 7) counts as in front.
    const Case cases[] = {
        {"both sides empty", {{n, 0, -1, -1}}, {5, 0, 0}, {}},
        {"camera behind the plane: front first", {{n, 0, P | 0, P | 1}}, {-5, 0, 0}, {0, 1}},
        {"camera in front: back first", {{n, 0, P | 0, P | 1}}, {5, 0, 0}, {1, 0}},
        {"camera on the plane: back first", {{n, 7, P | 0, P | 1}}, {7, 0, 0}, {1, 0}},
        {"part bit and low bits name the child", {{n, 0, P | 3, -1}}, {-5, 0, 0}, {3}},
        {"a node behind a node",
         {{n, 0, 1, P | 2}, {{0, 1, 0}, 0, P | 0, P | 1}},
         {-5, 5, 0},
         {1, 0, 2}},
        {"second side continues the walk",
         {{n, 0, P | 2, 1}, {{0, 1, 0}, 0, P | 0, P | 1}},
         {-5, -5, 0},
         {2, 0, 1}},
        {"a cycle ends the walk", {{n, 0, 0, P | 1}}, {-5, 0, 0}, {}},
        {"a cycle through the second side", {{n, 0, P | 1, 0}}, {-5, 0, 0}, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        sfDrawn.clear();
        // A fresh part for each row, with four children. nodeCount and nodeTransforms are kept in
        // step with nodes, and -1 gives a node no transform.
        VXBSPPart part;
        giveChildren(part, 4);
        part.nodes = c.nodes;
        part.nodeCount = static_cast<int32_t>(c.nodes.size());
        part.nodeTransforms.assign(c.nodes.size(), -1);
        frame(c.camera, [&] { part.Render(VX_CLIP_UNTESTED); });
        EXPECT_EQ(sfDrawn, c.drawn);
    }
}

TEST_F(BspWalk, PassesOverNullChildren)
{
    VXBSPPart part;
    // Child 0 is null, and the camera behind the plane takes the front side (child 0) first. The
    // walk passes over it and draws only child 1.
    giveChildren(part, 2, {0});
    part.nodes = {{{1, 0, 0}, 0, P | 0, P | 1}};
    part.nodeCount = 1;
    part.nodeTransforms = {-1};
    frame({-5, 0, 0}, [&] { part.Render(VX_CLIP_UNTESTED); });
    EXPECT_EQ(sfDrawn, std::vector<int32_t>{1});
}

TEST_F(BspWalk, NodeTransformPlacesThePlane)
{
    // The plane x = 0 moved to x = 10: a camera at x = 5 is now behind it.
    FixedTransform moved;
    moved.set({0, 0, 0}, {10, 0, 0});
    VXBSPPart part;
    giveChildren(part, 2);
    part.nodes = {{{1, 0, 0}, 0, P | 0, P | 1}};
    part.nodeCount = 1;
    // Node 0 takes entry 0 of the list that frame passes to SetTransformList, here the moved
    // transform. Behind the moved plane, the front child 0 comes first.
    part.nodeTransforms = {0};
    frame(
        {5, 0, 0}, [&] { part.Render(VX_CLIP_UNTESTED); }, &moved, 1);
    EXPECT_EQ(sfDrawn, (std::vector<int32_t>{0, 1}));
}

TEST_F(BspWalk, BadReferencesAreFatal)
{
    struct Case
    {
        std::vector<VXBSPPart::Node> nodes;
        const char* text;
    };
    // The rows are: an empty node list, so the walk's first node does not exist; a front side
    // naming node 5 of a one-node list; and P | 2 naming child 2 of two children.
    const Case cases[] = {
        {{}, "VXBSPPart::Render: invalid node index"},
        {{{{1, 0, 0}, 0, 5, -1}}, "VXBSPPart::Render: invalid node index"},
        {{{{1, 0, 0}, 0, P | 2, -1}}, "VXBSPPart::Render: invalid child part index"},
    };
    for (const Case& c : cases)
    {
        VXBSPPart part;
        giveChildren(part, 2);
        part.nodes = c.nodes;
        part.nodeCount = static_cast<int32_t>(c.nodes.size());
        part.nodeTransforms.assign(c.nodes.size(), -1);
        std::string text;
        // fatalText runs inside the draw, so the throw is caught before frame unlocks. The camera
        // and render interface are then unlocked before the next row.
        frame({-5, 0, 0}, [&] { text = fatalText([&] { part.Render(VX_CLIP_UNTESTED); }); });
        EXPECT_EQ(text, c.text);
    }
}

// ---- Detail --------------------------------------------------------------------------------

using DetailChoice = PartWalk;

TEST_F(DetailChoice, PicksTheFirstThresholdAtLeastTheSize)
{
    // Scale x 7.5 (15 pixels over a window of 2); radius 10 at distance 40 - 10 = 30 projects
    // to 10 * 7.5 / 30 = 2 (truncated).
    struct Case
    {
        const char* what;
        std::vector<int32_t> sizes;
        int32_t limit;
        int32_t scale;
        IntPoint3 camera;
        int32_t chosen;
    };
    // "the limit keeps the last out": size 2, and thresholds 1 and 1 both fall short, but limit 1
    // keeps threshold 9 out of reach, so child 1 is chosen. "camera inside the sphere": distance 5
    // - 10 is taken as 1, giving 10 * 7.5 = 75, and the first threshold at least 75 is 80, child
    // 1. "the scale doubles the size": size 4 passes 3 and stops at 5.
    const Case cases[] = {
        {"first threshold holds the size", {2, 5, 9}, 0, FIXED_ONE, {0, 40, 0}, 0},
        {"second one does", {1, 5, 9}, 0, FIXED_ONE, {0, 40, 0}, 1},
        {"none does: the last chosen", {1, 1, 9}, 0, FIXED_ONE, {0, 40, 0}, 2},
        {"the limit keeps the last out", {1, 1, 9}, 1, FIXED_ONE, {0, 40, 0}, 1},
        {"the scale doubles the size", {3, 5, 9}, 0, 2 * FIXED_ONE, {0, 40, 0}, 1},
        {"camera inside the sphere: distance 1", {50, 80, 9}, 0, FIXED_ONE, {0, 5, 0}, 1},
        {"limit past the count: child 0", {1, 1, 9}, 3, FIXED_ONE, {0, 40, 0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        sfDrawn.clear();
        VXDetailPart part;
        part.fRadius = 10;
        giveChildren(part, 3);
        part.fpSizeList = c.sizes;
        // Both are static members of VXDetailPart, so every row sets both rather than inheriting
        // the previous row's values.
        VXDetailPart::sfSizeLimit = c.limit;
        VXDetailPart::sfSizeScale = c.scale;
        frame(c.camera, [&] { part.Render(VX_CLIP_UNTESTED); });
        EXPECT_EQ(sfDrawn, std::vector<int32_t>{c.chosen});
    }
    // Only the row whose limit reaches the count writes this. It is a logged message, not a fatal,
    // because that row still draws child 0.
    EXPECT_TRUE(
        TempDir::logged("VXDetailPart::Render: sfSizeLimit greater than number of detail defs"));
}

TEST_F(DetailChoice, EmptyPartDrawsNothingAndHasNoTraversal)
{
    VXDetailPart part;
    // A part with no children and no sizes draws nothing and logs no size-limit message. Asking it
    // for a traversal order is fatal.
    frame({0, 40, 0}, [&] { part.Render(VX_CLIP_UNTESTED); });
    EXPECT_TRUE(sfDrawn.empty());
    EXPECT_FALSE(TempDir::logged("sfSizeLimit"));
    VXPartBase::TraversalOrder order;
    EXPECT_EQ(fatalText([&] { (void)part.getTraversalOrder(order); }),
              "VXDetailPart::getTraversalOrder: no details");
}

// ---- Cell animation ------------------------------------------------------------------------

class CellAnimation : public PartWalk
{
protected:
    CellAnimation()
    {
        // Sequence 1 drives the part. The cell table maps frame f to child cells[f], so frame 0
        // draws child 2, frame 1 draws child 0, and frame 2 draws child 1.
        giveChildren(part, 3);
        part.AnimSequence = 1;
        const int32_t table[] = {2, 0, 1};
        part.setCells(3, table);
        // Two sequences, of lengths 4 and 3. frames holds each sequence's current frame, and the
        // cases change frames[1] to pick a cell.
        state.fnSequences = 2;
        state.fpSequenceLengths = lengths;
        state.fpCurrentFrames = frames;
        // The state becomes the current one read by GetFrame. The destructor clears it, so no
        // later test reaches this fixture's destroyed members.
        VXCellState::SetCurrent(&state);
    }
    ~CellAnimation() override { VXCellState::SetCurrent(nullptr); }

    VXCellAnimPart part;
    VXCellState state;
    int32_t lengths[2] = {4, 3};
    int32_t frames[2] = {0, 0};
};

TEST_F(CellAnimation, DrawsTheCellOfTheCurrentFrame)
{
    for (int32_t f : {0, 1, 2})
    {
        sfDrawn.clear();
        // Only sequence 1's current frame is changed. Sequence 0 stays at frame 0 and does not
        // affect this part.
        frames[1] = f;
        frame({0, 40, 0}, [&] { part.Render(VX_CLIP_UNTESTED); });
        EXPECT_EQ(sfDrawn, std::vector<int32_t>{part.cells[f]});
    }
}

TEST_F(CellAnimation, BadStateOrTablesAreFatal)
{
    struct Case
    {
        const char* what;
        std::function<void()> change;
        const char* text;
    };
    // Each row breaks one thing. "frame past the cells" gives sequence 1 a length of 9, so frame 5
    // passes the state's check but not the part's three cells. "cell past the children" leaves
    // cells {2, 0, 1} against two children, so cell 2 has no child.
    const Case cases[] = {
        {"no state", [&] { VXCellState::SetCurrent(nullptr); },
         "VXCellAnimPart::GetFrame: null state pointer"},
        {"no sequences", [&] { state.fnSequences = 0; },
         "VXCellState::GetFrame: empty sequence list"},
        {"no lengths", [&] { state.fpSequenceLengths = nullptr; },
         "VXCellState::GetFrame: empty sequence list"},
        {"sequence past the list", [&] { part.AnimSequence = 2; },
         "VXCellState::GetFrame: sequence out of range"},
        {"negative sequence", [&] { part.AnimSequence = -1; },
         "VXCellState::GetFrame: sequence out of range"},
        {"frame at the length", [&] { frames[1] = 3; },
         "VXCellState::GetFrame: frame index out of range"},
        {"negative frame", [&] { frames[1] = -1; },
         "VXCellState::GetFrame: frame index out of range"},
        {"frame past the cells",
         [&]
         {
             lengths[1] = 9;
             frames[1] = 5;
         },
         "VXCellAnimPart::GetFrame: frame index out of range"},
        {"cell past the children", [&] { part.fnParts = 2; },
         "VXCellAnimPart::GetFrame: part index out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(fatalText([&] { (void)part.GetFrame(); }), c.text);
        // Every field a row can change is put back to the fixture's values, so each row starts
        // from a valid state and breaks only its own field.
        part.fnParts = 3;
        part.AnimSequence = 1;
        lengths[1] = 3;
        frames[1] = 0;
        state.fnSequences = 2;
        state.fpSequenceLengths = lengths;
        VXCellState::SetCurrent(&state);
    }
}

TEST_F(CellAnimation, SetCellsChecksAndCopies)
{
    const int32_t good[] = {1, 1};
    const int32_t bad[] = {0, 3};
    // A count of 0, a null table, and a table naming child 3 of three children are all refused.
    // The refusals leave the earlier table in place.
    EXPECT_EQ(fatalText([&] { part.setCells(0, good); }),
              "VXCellAnimPart::setCells: invalid arguments");
    EXPECT_EQ(fatalText([&] { part.setCells(2, nullptr); }),
              "VXCellAnimPart::setCells: invalid arguments");
    EXPECT_EQ(fatalText([&] { part.setCells(2, bad); }),
              "VXCellAnimPart::setCells: invalid cell list");
    EXPECT_EQ(part.cells, (std::vector<int32_t>{2, 0, 1})) << "a refused table changes nothing";
    part.setCells(2, good);
    EXPECT_EQ(part.cells, (std::vector<int32_t>{1, 1}));
}

// ---- Items ---------------------------------------------------------------------------------

std::unique_ptr<ClassItem> loaded(const Bytes& bytes)
{
    MemoryStream in(bytes);
    // The caller owns the item. loadItem may return null, which the callers check before use.
    return std::unique_ptr<ClassItem>(ClassItem::loadItem(in, 0));
}

TEST(BspItems, StoreTheBytesTheyWereReadFrom)
{
    registerVXClassesOnce();
    // A BSP node here is {normal x, y, z, coefficient, front, back, transform index}, as the dump
    // case below prints them.
    const Bytes items[] = {
        bsp(Base{1, 2, 3, 4, 5, 6}, {nullPart(Base{}), nullPart(Base{})},
            {{1, 2, 3, 4, P | 0, -1, -1}, {5, 6, 7, 8, 0, P | 1, 3}}),
        detail(Base{}, {nullPart(Base{}), nullPart(Base{})}, {7, -8}),
        cellAnim(Base{}, {nullPart(Base{})}, 4, {0, 0, 0}),
    };
    for (const Bytes& bytes : items)
    {
        std::unique_ptr<ClassItem> item = loaded(bytes);
        ASSERT_NE(item, nullptr);
        MemoryStream out;
        item->storeItem(out, 0);
        EXPECT_EQ(out.bytes(), bytes);
        // persistSize leaves out 8 bytes of the item's header, which is why the cut cases start
        // reading at length 8.
        EXPECT_EQ(item->persistSize() + 8, static_cast<int>(bytes.size()));
    }
}

TEST(BspItems, CutItemsReportTheyAreNotWhole)
{
    registerVXClassesOnce();
    const Bytes whole = bsp(Base{}, {nullPart(Base{})}, {{1, 2, 3, 4, P | 0, -1, -1}});
    // Each length from the header alone up to one byte short of the whole item. A part still comes
    // back each time, but either it is not loaded whole or the stream reports an error. Its counts
    // always match what it actually read.
    for (std::size_t length = 8; length < whole.size(); ++length)
    {
        MemoryStream in(whole, length);
        std::unique_ptr<ClassItem> item(ClassItem::loadItem(in, 0));
        auto* part = dynamic_cast<VXBSPPart*>(item.get());
        ASSERT_NE(part, nullptr) << length;
        EXPECT_FALSE(part->isLoadedWhole() && in.getStatus() == STREAM_OK) << length;
        EXPECT_EQ(part->nodeCount, static_cast<int32_t>(part->nodes.size()));
        EXPECT_EQ(part->nodeTransforms.size(), part->nodes.size());
    }
}

// A part cut short stores what it holds as a whole item: the header's size is the body that
// follows, so the stored bytes load again to the same part.
TEST(BspItems, CutItemsStoreWholeItemsThatLoadAgainAlike)
{
    registerVXClassesOnce();
    const Bytes items[] = {
        bsp(Base{}, {nullPart(Base{}), nullPart(Base{})}, {{1, 2, 3, 4, P | 0, -1, 3}}),
        detail(Base{}, {nullPart(Base{}), nullPart(Base{})}, {7, -8}),
        cellAnim(Base{}, {nullPart(Base{})}, 4, {0, 0, 0}),
    };
    for (const Bytes& whole : items)
        for (std::size_t length = 8; length < whole.size(); ++length)
        {
            MemoryStream in(whole, length);
            std::unique_ptr<ClassItem> item(ClassItem::loadItem(in, 0));
            // Some cut lengths give no item at all; these are skipped.
            if (item == nullptr)
                continue;
            MemoryStream out;
            item->storeItem(out, 0);
            // The stored size must equal the item length the item reports. Loading those bytes and
            // storing them again must repeat them exactly.
            EXPECT_EQ(out.bytes().size(), static_cast<std::size_t>(item->getItemLength()))
                << "class " << item->classType() << ", cut at " << length;
            std::unique_ptr<ClassItem> again = loaded(out.bytes());
            ASSERT_NE(again, nullptr) << length;
            MemoryStream out2;
            again->storeItem(out2, 0);
            EXPECT_EQ(out2.bytes(), out.bytes())
                << "class " << item->classType() << ", cut at " << length;
        }
}

TEST(BspItems, DumpsPrintReferencesAsBitPatterns)
{
    registerVXClassesOnce();
    std::unique_ptr<ClassItem> item =
        loaded(bsp(Base{}, {nullPart(Base{})}, {{1, -2, 3, 4, P | 3, -1, 2}}));
    testing::internal::CaptureStdout();
    item->dump(1, 0);
    // Flushed so that everything dump printed reaches the capture before it is read.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" normal: (     1,     -2,      3)\n coeff: 4\n front: 40000003  back: "
                       "ffffffff\n Transforms:\n   2\n"),
              std::string::npos)
        << out;
    std::unique_ptr<ClassItem> cells = loaded(cellAnim(Base{}, {nullPart(Base{})}, 4, {0}));
    testing::internal::CaptureStdout();
    cells->dump(1, 0);
    std::fflush(stdout);
    const std::string cellOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(cellOut.find(" AnimSequence: 4\n Number of Cells: 1\n  Cell 0: 0\n"),
              std::string::npos)
        << cellOut;
}

} // namespace
