// Shapes and bitmap frames: shape files built byte by byte, loaded by name from a temporary
// folder and drawn end to end on a guarded surface; the name resolution, hostile files, the
// render-interface state a shape puts back, and the camera-facing quad of a bitmap frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bytebuilder.h"
#include "fatals.h"
#include "g_bitmap.h"
#include "memstream.h"
#include "scene.h"
#include "tempdir.h"
#include "vx_bsp.h"
#include "vx_mat.h"
#include "vx_search.h"
#include "vx_shape.h"
#include "vx_txman.h"

namespace
{

using namespace scene;

// The expected colour of most solid cases. Unlit draws this index as it stands; flat lighting
// under the scene's ambient 0x8000 moves it down shade row 16, giving 216.
constexpr std::int32_t kPalette200 = 200;

// Builds a material list with one palette material, so material 0 of any mesh draws that index.
// With the defaults it comes to 56 bytes, which the box test pins.
Bytes paletteList(std::int32_t lighting = VX_LIGHT_UNLIT, std::int32_t index = kPalette200)
{
    return materialList({Material{VX_MAT_PALETTE, lighting, index, 0, ""}});
}

// A 32 x 32 texture of four quadrants: 10 top left, 20 top right, 30 bottom left, 40 bottom
// right, so every flip and turn shows.
void registerQuadrants()
{
    // Each texel is 10, plus 10 in the right half (x >= 16), plus 20 in the bottom half (y >= 16).
    // So (0,0) is 10, (16,0) is 20, (0,16) is 30 and (16,16) is 40.
    std::unique_ptr<GFXBitmap> b = GFXBitmap::create(32, 32, 8);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            *b->getAddress(x, y) =
                static_cast<std::uint8_t>(10 + (x >= 16 ? 10 : 0) + (y >= 16 ? 20 : 0));
    // An ASSERT in a void helper ends only the helper; the calling test goes on.
    ASSERT_NE(VXTextureManager::registerTexture("quads", b.get()), nullptr);
}

// A square texture of one colour, side texels on a side.
void registerPlain(const char* name, int side, std::uint8_t colour)
{
    // Each row is filled with one memset from its first texel, which takes side bytes per row to
    // be contiguous.
    std::unique_ptr<GFXBitmap> b = GFXBitmap::create(side, side, 8);
    for (int y = 0; y < side; ++y)
        std::memset(b->getAddress(0, y), colour, static_cast<std::size_t>(side));
    ASSERT_NE(VXTextureManager::registerTexture(name, b.get()), nullptr);
}

// The folder is declared before the scene, so it is built first and destroyed last. Files written
// through it outlive every shape the scene draws.
class ShapeFiles : public ::testing::Test
{
protected:
    void write(const std::string& name, const Bytes& bytes)
    {
        // Writes into the temporary folder, under the exact name given; the case tests pass names
        // with upper case and subdirectories.
        ASSERT_TRUE(ByteBuilder().bytes(bytes).writeTo(folder.file(name)));
    }
    // Loads name, draws it at (0, 32, 0) and takes back its material list.
    void loadAndDraw(const char* name)
    {
        // A bare name resolves to name.zv2 and the name.zml beside it, as the name-resolution test
        // shows.
        std::unique_ptr<VXShape> shape(VXShape::load(name, s.palette.get()));
        ASSERT_NE(shape, nullptr);
        s.render(*shape);
        // setMaterialList hands back the list it replaces, so deleting the result frees the list
        // the load attached.
        delete shape->setMaterialList(nullptr);
    }

    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    Scene s;
};

// ---- End to end ----------------------------------------------------------------------------

TEST_F(ShapeFiles, BoxFileDrawsItsSquareInPalette200)
{
    const Bytes box = boxShape({boxMesh()});
    const Bytes list = paletteList();
    // Both byte counts fix the builders' layout. The box's 240 bytes are an 8-byte item header
    // plus a 232-byte body, which the corrupt-size case relies on.
    ASSERT_EQ(box.size(), 240u);
    ASSERT_EQ(list.size(), 56u);
    write("box.zv2", box);
    write("box.zml", list);
    vxRenderStats = {}; // the counters are program-wide and never reset by the library
    loadAndDraw("box");
    s.expectSquare(kPalette200);
    // One shape with one quad face: each counter moves by exactly one from the reset.
    EXPECT_EQ(vxRenderStats.shapesDrawn, 1);
    EXPECT_EQ(vxRenderStats.facesDrawn, 1);
}

TEST_F(ShapeFiles, SolidVariantsDrawTheirColour)
{
    // One row per lighting, winding or placement. Each case reloads the shape and its list from
    // bytes, so no state carries over between cases.
    struct Case
    {
        const char* what;
        std::int32_t lighting;
        std::int32_t normalY;
        bool anticlockwise;
        IntPoint3 at;
        int colour; // -1: nothing drawn
    };
    // Back-facing flips the normal to +y, away from the camera at the -y side. The far-right case
    // puts the box 100000 units off a window only 32 units wide. The last case places it a long
    // way behind the eye.
    const Case cases[] = {
        {"unlit", VX_LIGHT_UNLIT, -FIXED_ONE, false, {0, 32, 0}, kPalette200},
        {"flat, shade row 16", VX_LIGHT_FLAT, -FIXED_ONE, false, {0, 32, 0}, 216},
        {"smooth", VX_LIGHT_SMOOTH, -FIXED_ONE, false, {0, 32, 0}, 215},
        // The polygon code fills clockwise polygons only.
        {"anticlockwise corners", VX_LIGHT_UNLIT, -FIXED_ONE, true, {0, 32, 0}, -1},
        {"back-facing", VX_LIGHT_UNLIT, FIXED_ONE, false, {0, 32, 0}, -1},
        {"culled: far to the right", VX_LIGHT_UNLIT, -FIXED_ONE, false, {100000, 32, 0}, -1},
        {"culled: behind the camera", VX_LIGHT_UNLIT, -FIXED_ONE, false, {0, -1000, 0}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh scene per case starts with an untouched surface, so the nothing-drawn cases can
        // demand every pixel still unwritten.
        Scene scene;
        // The cull counter is cumulative across the program, so each case compares against the
        // value it saw before drawing.
        const int culled = vxRenderStats.shapesCulled;
        MemoryStream stream(boxShape({boxMesh(0, c.normalY, c.anticlockwise)}));
        std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, 0));
        auto* shape = dynamic_cast<VXShape*>(item.get());
        ASSERT_NE(shape, nullptr);
        MemoryStream listStream(paletteList(c.lighting));
        std::unique_ptr<ClassItem> listItem(ClassItem::loadItem(listStream, 0));
        auto* list = dynamic_cast<VXMaterialList*>(listItem.get());
        ASSERT_NE(list, nullptr);
        // The list is locked to this scene's palette before it is attached, and unlocked only
        // after the draw.
        list->lock(scene.palette.get());
        shape->setMaterialList(list);
        scene.render(*shape, c.at);
        if (c.colour >= 0)
        {
            scene.expectSquare(c.colour);
        }
        else
        {
            // Nothing drawn must mean no pixel written at all, not only the square left empty.
            EXPECT_TRUE(scene.surface.pixelsUntouched() && scene.surface.guardsIntact());
        }
        // Only the two placed cases count as culled. Anticlockwise and back-facing boxes must be
        // rejected face by face, with the whole-shape cull count unchanged.
        const bool outside = c.at.x != 0 || c.at.y < 0;
        EXPECT_EQ(vxRenderStats.shapesCulled, culled + (outside ? 1 : 0));
        list->unlock();
    }
}

TEST_F(ShapeFiles, TexturedBoxFollowsTheMaterialsOrientation)
{
    struct Case
    {
        // VX_TEX_* orientation flags of the one texture material.
        std::int32_t flags;
        int quadrant[4]; // screen top left, top right, bottom left, bottom right
    };
    // FLIPX swaps left and right, and FLIPY swaps top and bottom. ROTATE gives a quarter turn
    // clockwise: the old bottom-left 30 lands top left and the old top-left 10 lands top right.
    // Perspective changes nothing at a single depth.
    const Case cases[] = {
        {0, {10, 20, 30, 40}},
        {VX_TEX_FLIPX, {20, 10, 40, 30}},
        {VX_TEX_FLIPY, {30, 40, 10, 20}},
        {VX_TEX_ROTATE, {30, 10, 40, 20}},
        {VX_TEX_PERSPECTIVE, {10, 20, 30, 40}},
    };
    // Holds the picture of the flags-0 case. The perspective case is compared with it, so the 0
    // case must come first in the table.
    std::vector<std::uint8_t> affine;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        registerQuadrants(); // the last unlock of each case gives the texture back
        write("box.zv2", boxShape({boxMesh()}));
        write("box.zml",
              materialList({Material{VX_MAT_TEXTURE, VX_LIGHT_UNLIT, 0, c.flags, "quads"}}));
        Scene scene;
        // Loaded from disk each time, so the just-registered texture is looked up fresh by the
        // material's name.
        std::unique_ptr<VXShape> shape(VXShape::load("box", scene.palette.get()));
        ASSERT_NE(shape, nullptr);
        scene.render(*shape);
        delete shape->setMaterialList(nullptr);
        EXPECT_TRUE(scene.surface.guardsIntact());
        // Every pixel is kept, seams included, so the perspective comparison is stricter than the
        // quadrant check.
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                pixels.push_back(scene.at(x, y));
                const bool inside = x >= 16 && x <= 47 && y >= 16 && y <= 47;
                // The seams between quadrants may fall a pixel either way.
                if (inside && (std::abs(x - 32) < 2 || std::abs(y - 32) < 2))
                    continue;
                // Picks the expected quadrant from the screen half. For pixel (40,20): y < 32
                // gives 0 and x >= 32 gives 1, so quadrant[1], the top right.
                const int want = inside ? c.quadrant[(y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0)] : 0;
                ASSERT_EQ(scene.at(x, y), want) << x << "," << y;
            }
        if (c.flags == 0)
            affine = pixels;
        if (c.flags == VX_TEX_PERSPECTIVE)
        {
            EXPECT_EQ(pixels, affine) << "at one depth perspective texturing is affine";
        }
    }
}

TEST_F(ShapeFiles, BitmapFrameChildDrawsTheSameSquare)
{
    // The sprite's side is 32 texels of extent at 16 units each, 512 units, the box's width. At
    // depth 32 that is 32 pixels, the same square 16..47.
    registerPlain("sprite", 33, kPalette200);
    // 33 texels: extent 32, origin texel (16, 16), 16 object units per texel.
    write("box.zv2", boxShape({bitmapFrame(Base{}, 0, 16, 16, 16 * FIXED_ONE, 0)}));
    // Material 0 of the frame is a texture, the only kind a frame draws, as the frame tests show.
    write("box.zml", materialList({Material{VX_MAT_TEXTURE, VX_LIGHT_UNLIT, 0, 0, "sprite"}}));
    loadAndDraw("box");
    s.expectSquare(kPalette200);
}

TEST_F(ShapeFiles, BspDrawsTheCameraSideLast)
{
    // Material 0 draws 200 and material 1 draws 100. The two BSP children are the same box with
    // different materials, so the square shows whichever is drawn last.
    const Bytes list = materialList(
        {Material{VX_MAT_PALETTE, 0, kPalette200, 0, ""}, Material{VX_MAT_PALETTE, 0, 100, 0, ""}});
    struct Case
    {
        std::int32_t normalY;
        int colour;
    };
    // The camera sits at y = -32 in the shape's space; child 0 is the front side (colour 200),
    // child 1 the back side (colour 100).
    const Case cases[] = {{1, 100}, {-1, kPalette200}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.normalY);
        // Splitting plane through the origin with normal (0, normalY, 0). With normalY 1 the
        // camera at y = -32 is on the back side, so child 1 (100) lands on top; with -1 child 0
        // does.
        const Node node{
            0, c.normalY, 0, 0, VXBSPPart::PART_REFERENCE | 0, VXBSPPart::PART_REFERENCE | 1, -1};
        write("box.zv2", boxShape({bsp(Base{-1, 0, 363}, {boxMesh(0), boxMesh(1)}, {node})}));
        write("box.zml", list);
        Scene scene;
        std::unique_ptr<VXShape> shape(VXShape::load("box", scene.palette.get()));
        ASSERT_NE(shape, nullptr);
        scene.render(*shape);
        delete shape->setMaterialList(nullptr);
        scene.expectSquare(c.colour);
    }
}

TEST_F(ShapeFiles, DetailPartSwitchesChildrenByProjectedSize)
{
    // Child 0 draws 200 and child 1 draws 100. Only the centre pixel is checked, since both
    // children are the same box.
    const Bytes list = materialList(
        {Material{VX_MAT_PALETTE, 0, kPalette200, 0, ""}, Material{VX_MAT_PALETTE, 0, 100, 0, ""}});
    // Radius 16: at depth 32 the distance is 16 and the projected size 16 * 2 / 16 = 2; at
    // depth 80 it is 64 and the size 0, taken as 1.
    struct Case
    {
        std::int32_t threshold;
        std::int32_t depth;
        int colour;
    };
    const Case cases[] = {
        {1, 32, 100},         // size 2 passes the threshold: the later child
        {2, 32, kPalette200}, // the threshold holds size 2: child 0
        {1, 80, kPalette200}, // far away: size 1
    };
    for (const Case& c : cases)
    {
        // Packs the case into one number: depth 32 with threshold 2 traces as 322.
        SCOPED_TRACE(c.depth * 10 + c.threshold);
        write("box.zv2",
              boxShape({detail(Base{-1, 0, 16}, {boxMesh(0), boxMesh(1)}, {c.threshold, 0})}));
        write("box.zml", list);
        Scene scene;
        std::unique_ptr<VXShape> shape(VXShape::load("box", scene.palette.get()));
        ASSERT_NE(shape, nullptr);
        scene.render(*shape, {0, c.depth, 0});
        delete shape->setMaterialList(nullptr);
        EXPECT_EQ(scene.at(32, 32), c.colour);
    }
}

// ---- Name resolution -----------------------------------------------------------------------

// A provider over named byte strings that records every name asked for and every close.
class NamedFiles : public VXStreamProvider
{
public:
    // Byte strings by exact file name. A name not in the map fails to open.
    std::map<std::string, Bytes> files;
    // Every name tried, including those that failed to open, in call order.
    std::vector<std::string> asked;
    // Counts only successful opens; closes must match it once a load has finished.
    int opens = 0;
    int closes = 0;

    bool open(const char* name) override
    {
        asked.emplace_back(name);
        const auto found = files.find(name);
        if (found == files.end())
            return false;
        // Each open reads from a fresh stream over a copy of the bytes, so a reopened file starts
        // at position 0.
        fStream = std::make_unique<MemoryStream>(found->second);
        status = STREAM_OK;
        opens++;
        return true;
    }
    // Without an open stream the provider reports itself closed.
    int getStatus() override { return fStream ? fStream->getStatus() : STREAM_CLOSED; }
    int getPosition() override { return fStream->getPosition(); }
    bool setPosition(int p) override { return fStream->setPosition(p); }
    int getCapabilities(int q) override { return fStream->getCapabilities(q); }
    bool read(int size, void* data) override
    {
        // lastCount is cleared first and then taken from the inner stream, so a caller sees how
        // many bytes the read really delivered.
        lastCount = 0;
        const bool ok = fStream->read(size, data);
        lastCount = fStream->lastCount;
        return ok;
    }
    void close() override
    {
        closes++;
        fStream.reset();
    }

private:
    std::unique_ptr<MemoryStream> fStream;
};

TEST_F(ShapeFiles, NamesResolveToShapeThenOldShapeAndTheListBeside)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> present;
        std::vector<std::string> asked; // in order
    };
    // A bare name tries .zv2, then .zvx, then the .zml. A name with an extension is tried as
    // given. The list name drops everything from the first dot, so a.b.zvx pairs with a.zml. A
    // backslash path keeps only its last component.
    const Case cases[] = {
        {"ship", {"ship.zv2", "ship.zml"}, {"ship.zv2", "ship.zml"}},
        {"ship", {"ship.zvx", "ship.zml"}, {"ship.zv2", "ship.zvx", "ship.zml"}},
        {"ship.zvx", {"ship.zvx", "ship.zml"}, {"ship.zvx", "ship.zml"}},
        {"a.b.zvx", {"a.b.zvx", "a.zml"}, {"a.b.zvx", "a.zml"}},
        {"models\\ship", {"ship.zv2"}, {"ship.zv2", "ship.zml"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NamedFiles provider;
        for (const std::string& f : c.present)
            provider.files[f] = f.ends_with(".zml") ? paletteList() : boxShape({boxMesh()});
        // The provider serves only this load. Later loads in the fixture go back to the disk.
        VXSetStreamProvider(&provider);
        std::unique_ptr<VXShape> shape(VXShape::load(c.name, s.palette.get()));
        VXSetStreamProvider(nullptr);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(provider.asked, c.asked);
        EXPECT_EQ(provider.closes, provider.opens);
        VXMaterialList* list = shape->setMaterialList(nullptr);
        // A list comes back only when its .zml was present. With the shape file alone the load
        // still succeeds, without a list.
        EXPECT_EQ(list != nullptr, c.present.size() == 2);
        delete list;
    }
}

TEST_F(ShapeFiles, NamesResolveWhateverTheCaseOnDisk)
{
    // The directory has a capital letter that the loaded name does not use.
    std::filesystem::create_directory(folder.file("Models"));
    struct Case
    {
        const char* onDisk;
        const char* name;
    };
    // Names differ from the disk only in case, including the extension and the directory part.
    const Case cases[] = {
        {"BOX.ZV2", "box"},
        {"Box.Zvx", "BOX"},
        {"Models/box.zv2", "models/BOX.ZV2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        write(c.onDisk, boxShape({boxMesh()}));
        const std::string before = VXGetSearchPath();
        std::unique_ptr<VXShape> shape(VXShape::load(c.name, s.palette.get()));
        EXPECT_NE(shape, nullptr);
        // The load must leave the search path as it found it, whichever file it found.
        EXPECT_EQ(VXGetSearchPath(), before);
        // Removed so that each case finds only its own spelling on disk.
        std::filesystem::remove(folder.file(c.onDisk));
    }
}

TEST_F(ShapeFiles, MissingFileIsFatalAndRestoresTheSearchPath)
{
    write("ship.zml", paletteList());
    // A 600-character name, along with a missing directory and a shape whose .zml exists but whose
    // shape file does not.
    const std::string tooLong(600, 'a');
    for (const std::string& name : {std::string("nowhere/ship"), std::string("ship"), tooLong})
    {
        SCOPED_TRACE(name.substr(0, 20));
        // Reset each time, so the later check shows that this load, not an earlier one, put the
        // path back.
        VXSetSearchPath(".");
        RetryFatals retry;
        EXPECT_EQ(VXShape::load(name.c_str(), s.palette.get()), nullptr);
        EXPECT_EQ(std::string(VXGetSearchPath()), ".");
        // Exactly one fatal per failed load, carrying the opening message.
        ASSERT_EQ(retry.texts().size(), 1u);
        EXPECT_NE(retry.texts()[0].find("VXShape::load: Error openning shape file"),
                  std::string::npos);
    }
}

TEST_F(ShapeFiles, FileOfAnotherClassIsFatalAndDestroyed)
{
    NamedFiles provider;
    // The shape name holds a material list, an item of another class.
    provider.files["ship.zv2"] = paletteList();
    VXSetStreamProvider(&provider);
    RetryFatals retry;
    EXPECT_EQ(VXShape::load("ship", s.palette.get()), nullptr);
    VXSetStreamProvider(nullptr);
    EXPECT_EQ(provider.closes, provider.opens);
    ASSERT_EQ(retry.texts().size(), 1u);
    // A file that opens but holds the wrong class fails with the loading message, not the opening
    // one.
    EXPECT_NE(retry.texts()[0].find("VXShape::load: Error loading shape file"), std::string::npos);
}

// ---- Hostile files -------------------------------------------------------------------------

// One shape of every part kind, so that a cut falls inside each kind's body somewhere.
Bytes everyKindShape()
{
    // Plane through the origin with normal +y. Child 0 is a null part and child 1 the box.
    const Node node{0, 1, 0, 0, VXBSPPart::PART_REFERENCE | 0, VXBSPPart::PART_REFERENCE | 1, -1};
    // The trailing {3, 4} are the shape's two sequence lengths, as the dump test shows with {7}.
    return shape(Base{-1, 0, 363},
                 {boxMesh(), bsp(Base{}, {nullPart(Base{}), boxMesh()}, {node}),
                  detail(Base{}, {nullPart(Base{}), nullPart(Base{})}, {5, 9}),
                  cellAnim(Base{}, {nullPart(Base{})}, 0, {0, 0}),
                  list(kPartList, Base{}, {bitmapFrame(Base{}, 0, 1, 2, FIXED_ONE, 1)})},
                 {3, 4});
}

TEST_F(ShapeFiles, ShapeCutAtEveryLengthFailsTheLoad)
{
    const Bytes whole = everyKindShape();
    NamedFiles provider;
    VXSetStreamProvider(&provider);
    provider.files["ship.zv2"] = whole;
    {
        std::unique_ptr<VXShape> shape(VXShape::load("ship", s.palette.get()));
        ASSERT_NE(shape, nullptr) << "the whole file loads";
        // The loaded shape's persisted body plus the 8-byte item header must equal the whole file,
        // so nothing is read beyond it.
        EXPECT_EQ(shape->persistSize() + 8, static_cast<int>(whole.size()));
    }
    // From here fatals no longer throw. Each cut load must still return null and report exactly
    // once.
    AssertLog::setThrowOnFatal(false);
    // Every prefix from the empty file up to one byte short of the whole, so a cut falls in every
    // header, count and child.
    for (std::size_t length = 0; length < whole.size(); ++length)
    {
        SCOPED_TRACE(length);
        provider.files["ship.zv2"] =
            Bytes(whole.begin(), whole.begin() + static_cast<long>(length));
        RetryFatals retry;
        EXPECT_EQ(VXShape::load("ship", s.palette.get()), nullptr);
        ASSERT_EQ(retry.texts().size(), 1u);
        EXPECT_NE(retry.texts()[0].find("VXShape::load: Error loading shape file"),
                  std::string::npos);
    }
    VXSetStreamProvider(nullptr);
    EXPECT_EQ(provider.closes, provider.opens);
}

TEST_F(ShapeFiles, CorruptCountsFailTheLoad)
{
    struct Case
    {
        const char* what;
        Bytes file;
    };
    ByteBuilder negativeSequences;
    base(negativeSequences, Base{}).i32(0).i32(-1);
    ByteBuilder negativeNodes;
    base(negativeNodes, Base{}).i32(0).i32(-2);
    ByteBuilder negativeCells;
    base(negativeCells, Base{}).i32(0).i32(0).i32(-3);
    ByteBuilder hugeSequences;
    // A sequence count of 0x7FFFFFFF, far more entries than the item holds.
    base(hugeSequences, Base{}).i32(0).i32(0x7FFFFFFF).i32(1);
    // Beside a retired part the tree's size is not checked, so only the mesh's own verdict
    // can refuse it.
    ByteBuilder negativeVertices;
    base(negativeVertices, Base{}).i32(-1).i32(0).i32(0);
    const Bytes retired = item(0x140032, Bytes(12, 0));
    const Case cases[] = {
        {"negative sequence count", item(kShape, negativeSequences.data())},
        {"sequence count past the item", item(kShape, hugeSequences.data())},
        {"negative node count", shape(Base{}, {item(kBsp, negativeNodes.data())})},
        {"negative cell count", shape(Base{}, {item(kCellAnim, negativeCells.data())})},
        {"mesh with a negative count beside a retired part",
         shape(Base{}, {retired, item(kMesh, negativeVertices.data())})},
        {"item size short of its body",
         ByteBuilder().bytes(boxShape({boxMesh()})).patchU32(4, 200).data()},
    };
    NamedFiles provider;
    VXSetStreamProvider(&provider);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        provider.files["ship.zv2"] = c.file;
        RetryFatals retry;
        EXPECT_EQ(VXShape::load("ship", s.palette.get()), nullptr);
        // EXPECT rather than ASSERT, so one failing case still lets the rest run.
        EXPECT_EQ(retry.texts().size(), 1u);
    }
    VXSetStreamProvider(nullptr);
}

TEST_F(ShapeFiles, ShapeWithARetiredPartLoadsWithoutIt)
{
    const Bytes retired = item(0x140032, Bytes(12, 0)); // the retired bitmap part
    write("box.zv2", boxShape({retired, boxMesh()}));
    write("box.zml", paletteList());
    loadAndDraw("box");
    s.expectSquare(kPalette200);
    // The skip is written to the folder's log, which the fixture captures through
    // AssertLogHere::Yes.
    EXPECT_TRUE(TempDir::logged("loadVXObsolete: attempt to load obsolete file format"));
}

// ---- The state a shape puts back -----------------------------------------------------------

TEST_F(ShapeFiles, ShapePutsBackListAndClipping)
{
    MemoryStream stream(boxShape({boxMesh()}));
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, 0));
    // The bytes are known to build a shape, so the cast is unchecked.
    auto* shape = static_cast<VXShape*>(item.get());
    // An empty list whose only job is to be found back on the render interface.
    VXMaterialList installed;
    // A one-material list drawing palette 77, attached to the shape itself.
    VXMaterialList own(1, 1);
    own.GetMaterial(0)->fType = VX_MAT_PALETTE;
    own.GetMaterial(0)->fPaletteIndex = 77;
    own.lock(s.palette.get());
    struct Case
    {
        const char* what;
        VXMaterialList* attached;
        IntPoint3 at;
        int centre;
    };
    // The outside case is culled: the centre stays 0 and nothing else may change. The own-list
    // case draws 77 from the shape's list, yet the installed list must come back afterwards.
    const Case cases[] = {
        {"outside: nothing changes", &own, {100000, 32, 0}, 0},
        {"own list", &own, {0, 32, 0}, 77},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shape->setMaterialList(c.attached);
        s.ri.setMaterialList(&installed);
        // Clipping is switched on before each draw. setScreenClipping(1) must then answer 1, the
        // state the surface had before the draw.
        s.surface.setAllFlags(GFX_SURF_CLIP);
        s.render(*shape, c.at);
        // Whatever list the shape swaps in while drawing, the render interface must end with the
        // one installed before.
        EXPECT_EQ(s.ri.fpMaterialList, &installed);
        EXPECT_EQ(s.ri.setScreenClipping(1), 1);
        EXPECT_EQ(s.at(32, 32), c.centre);
    }
    shape->setMaterialList(nullptr);
    own.unlock();
}

TEST_F(ShapeFiles, ShapeWithoutListDrawsWithTheInstalledOne)
{
    // Built from a stream with no list beside it, so the shape carries no material list of its
    // own.
    MemoryStream stream(boxShape({boxMesh()}));
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, 0));
    VXMaterialList installed(1, 1);
    installed.GetMaterial(0)->fType = VX_MAT_PALETTE;
    installed.GetMaterial(0)->fPaletteIndex = kPalette200;
    installed.lock(s.palette.get());
    s.ri.setMaterialList(&installed);
    s.render(*static_cast<VXShape*>(item.get()));
    // Material 0 comes from the render interface's list.
    s.expectSquare(kPalette200);
    installed.unlock();
}

TEST_F(ShapeFiles, BoundsDrawOnlyForAVisibleShapeAndPutBackClipping)
{
    MemoryStream stream(boxShape({boxMesh()}));
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, 0));
    auto* shape = static_cast<VXShape*>(item.get());
    // Bounds are computed before renderBounds draws them.
    shape->computeBounds();
    struct Case
    {
        IntPoint3 at;
        int answer; // -1: any, the bounds drew
    };
    // Far right the bounds are outside: the answer is checked and nothing may be drawn. At depth
    // 600 the answer is not checked, and only some drawn pixel is required.
    const Case cases[] = {{{100000, 32, 0}, VX_CLIP_OUTSIDE}, {{0, 600, 0}, -1}};
    for (const Case& c : cases)
    {
        Scene scene;
        // The background fill runs inside a lock of the render interface. Every pixel becomes 9,
        // so any 0 pixel afterwards was drawn by the bounds.
        scene.ri.Lock();
        const IntRect all(0, 0, kSize - 1, kSize - 1);
        scene.surface.drawRect2d_f(&all, 9);
        scene.ri.Unlock();
        scene.surface.setAllFlags(GFX_SURF_CLIP);
        int answer = 0;
        scene.frame(placed(c.at), [&] { answer = shape->renderBounds(VX_CLIP_UNTESTED); });
        int edges = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                edges += scene.at(x, y) == 0 ? 1 : 0;
        if (c.answer >= 0)
        {
            EXPECT_EQ(answer, c.answer);
            EXPECT_EQ(edges, 0);
        }
        else
        {
            EXPECT_GT(edges, 0);
        }
        EXPECT_EQ(scene.ri.setScreenClipping(1), 1);
        EXPECT_TRUE(scene.surface.guardsIntact());
    }
}

TEST_F(ShapeFiles, TraversalPutsTheShapeFirst)
{
    // Two null parts with IDs 5 and 6 from the second Base field.
    MemoryStream stream(shape(Base{}, {nullPart(Base{-1, 5}), nullPart(Base{-1, 6})}));
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, 0));
    auto* root = static_cast<VXShape*>(item.get());
    VXPartBase::TraversalOrder order;
    // The count includes the shape itself: two children plus the root.
    EXPECT_EQ(root->getTraversalOrder(order), 3);
    ASSERT_EQ(order.count, 3);
    EXPECT_EQ(order.parts[0], root);
    EXPECT_EQ(order.parts[1]->fIDnumber, 5);
    EXPECT_EQ(order.parts[2]->fIDnumber, 6);
}

// ---- Items ---------------------------------------------------------------------------------

TEST_F(ShapeFiles, ItemsStoreTheBytesTheyWereReadFrom)
{
    // A shape, a shape with every part kind, and a bare bitmap frame. Each must store back byte
    // for byte and report the full length, header included.
    const Bytes files[] = {
        boxShape({boxMesh()}),
        everyKindShape(),
        bitmapFrame(Base{2, 3, 4, 5, 6, 7}, 8, 9, 10, 11, 12),
    };
    for (const Bytes& bytes : files)
    {
        MemoryStream in(bytes);
        std::unique_ptr<ClassItem> item(ClassItem::loadItem(in, 0));
        ASSERT_NE(item, nullptr);
        MemoryStream out;
        item->storeItem(out, 0);
        EXPECT_EQ(out.bytes(), bytes);
        EXPECT_EQ(item->getItemLength(), static_cast<int>(bytes.size()));
    }
}

TEST_F(ShapeFiles, BitmapFrameKeepsFileOrderApartFromMemoryOrder)
{
    MemoryStream in(bitmapFrame(Base{}, 1, 2, 3, 4, 5));
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(in, 0));
    // The five frame arguments must land in these fields in this order, with a persisted body of
    // 44 bytes.
    auto* frame = dynamic_cast<VXBitmapFramePart*>(item.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->fMat, 1);
    EXPECT_EQ(frame->fXOffset, 2);
    EXPECT_EQ(frame->fYOffset, 3);
    EXPECT_EQ(frame->fScale, 4);
    EXPECT_EQ(frame->fSquishRotate, 5);
    EXPECT_EQ(frame->persistSize(), 44);
}

TEST_F(ShapeFiles, DumpsPrintTheirFieldsAsTheirTypes)
{
    // A shape with one sequence of length 7 and a frame of scale 1.5.
    MemoryStream in(shape(Base{}, {bitmapFrame(Base{}, 1, 2, 3, 3 * FIXED_HALF, 0)}, {7}));
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(in, 0));
    ASSERT_NE(item, nullptr);
    testing::internal::CaptureStdout();
    item->dump(3, 0);
    // Flushes so buffered output reaches the capture before it is read.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    // The spacing and newlines of the dump are matched exactly.
    EXPECT_NE(out.find(" fnSequences:   1\n Sequence Lengths:\n   7\n"), std::string::npos) << out;
    EXPECT_NE(out.find("x-offset: 2, y-offset:    3, scale: 1.50\n"), std::string::npos) << out;
    EXPECT_NE(out.find("squish & rotate? c\n"), std::string::npos) << out;
}

// ---- Bitmap frames -------------------------------------------------------------------------

class BitmapFrame : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the scene exists when its palette locks the
    // list.
    BitmapFrame()
    {
        registerPlain("sprite", 33, kPalette200);
        // Material 0 is the 33-texel sprite; material 1 is a palette material and not a texture.
        list.GetMaterial(0)->fType = VX_MAT_TEXTURE;
        std::strcpy(list.GetMaterial(0)->fName, "sprite");
        list.GetMaterial(1)->fType = VX_MAT_PALETTE;
        list.lock(s.palette.get());
        s.ri.setMaterialList(&list);
        frame.fMat = 0;
        frame.fXOffset = 16;
        frame.fYOffset = 16;
        // Offsets (16,16) and 16 units per texel make the same 512-unit, centre-anchored square as
        // the box.
        frame.fScale = 16 * FIXED_ONE;
        frame.fSquishRotate = 0;
    }
    // Runs before the members are destroyed, so the list is unlocked while the scene's palette
    // still exists.
    ~BitmapFrame() override { list.unlock(); }

    // The rows the frame covers in column 32.
    int rowsDrawn() const
    {
        int rows = 0;
        for (int y = 0; y < kSize; ++y)
            rows += s.at(32, y) == kPalette200 ? 1 : 0;
        return rows;
    }

    Scene s;
    VXMaterialList list{2, 1};
    VXBitmapFramePart frame;
};

TEST_F(BitmapFrame, DrawsNothingForAFrameItCannotShow)
{
    struct Case
    {
        const char* what;
        std::int32_t mat;
        IntPoint3 centre;
        IntPoint3 at;
    };
    // Material 1 is not a texture. Depth 16 equals the camera's near plane. The last case places
    // the object at -50, so a centre 100 units ahead sits at depth 50 while the origin is behind
    // the eye.
    const Case cases[] = {
        {"not a texture", 1, {0, 0, 0}, {0, 32, 0}},
        {"centre on the near plane", 0, {0, 0, 0}, {0, 16, 0}},
        {"centre behind the eye", 0, {0, 0, 0}, {0, -40, 0}},
        {"centre in front, origin behind the eye", 0, {0, 100, 0}, {0, -50, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        frame.fMat = c.mat;
        frame.fCenter = c.centre;
        s.render(frame, c.at);
        EXPECT_TRUE(s.surface.pixelsUntouched());
        EXPECT_TRUE(s.surface.guardsIntact());
    }
}

TEST_F(BitmapFrame, DrawsClippedToTheScreenWhateverTheClipState)
{
    // 32 texels of extent at 64 units make 2048 units. At depth 32, where 512 units span 32
    // pixels, that is 128 pixels across.
    frame.fScale = 64 * FIXED_ONE; // 2048 units across: four times the surface
    MemoryStream in(shape(Base{-1, 0, 1}, {}));
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(in, 0));
    auto* root = static_cast<VXShape*>(item.get());
    // The part count and the part vector are kept in step by hand, around a frame the fixture
    // owns.
    root->fnParts = 1;
    root->fpParts.push_back(&frame);
    // The shape's sphere is small and wholly inside: the shape switches clipping off.
    s.render(*root, {0, 32, 0}, VX_CLIP_INSIDE);
    // Emptied again before the shape item is destroyed, so it no longer refers to the fixture's
    // frame.
    root->fpParts.clear();
    root->fnParts = 0;
    EXPECT_TRUE(s.surface.guardsIntact());
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            ASSERT_EQ(s.at(x, y), kPalette200) << x << "," << y;
}

TEST_F(BitmapFrame, AnchorsTheOffsetTexelAtTheOrigin)
{
    // Offsets (0, 0): the origin is the top-left texel, the frame extends right and down.
    frame.fXOffset = 0;
    frame.fYOffset = 0;
    frame.fScale = 8 * FIXED_ONE; // 256 units across: 16 pixels at depth 32
    s.render(frame);
    EXPECT_TRUE(s.surface.guardsIntact());
    // Pixels 32 and 48, on the frame's edges, are left unchecked, since edge rounding may fall
    // either way.
    EXPECT_EQ(s.at(31, 31), 0);
    EXPECT_EQ(s.at(33, 33), kPalette200);
    EXPECT_EQ(s.at(47, 47), kPalette200);
    EXPECT_EQ(s.at(49, 49), 0);
}

TEST_F(BitmapFrame, SquishLosesHeightAsTheCameraPitches)
{
    struct Case
    {
        // A right angle here is 0x4000, as the case comments take it.
        std::int32_t pitch; // binary angle of the object's x rotation
        int rows;
    };
    const Case cases[] = {
        {0, 32},
        {0x1000, 24}, // a quarter of a right angle: three quarters of the height
        {0x2000, 16}, // half a right angle: half height
        {0x3000, 16}, // and no less beyond it
    };
    // Squish on: the frame's height now follows the object's pitch.
    frame.fSquishRotate = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pitch);
        // A fresh scene per case, with the fixture's list installed on its render interface, so
        // material 0 is the sprite again.
        Scene scene;
        scene.ri.setMaterialList(&list);
        scene.frame(placed({0, 32, 0}, {c.pitch, 0, 0}), [&] { frame.Render(VX_CLIP_UNTESTED); });
        int rows = 0;
        for (int y = 0; y < kSize; ++y)
            rows += scene.at(32, y) == kPalette200 ? 1 : 0;
        // One row of slack for rounding of the squished height.
        EXPECT_NEAR(rows, c.rows, 1);
        EXPECT_TRUE(scene.surface.guardsIntact());
    }
}

} // namespace
