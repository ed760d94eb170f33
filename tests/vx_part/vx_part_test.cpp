// The part base: its stored body and dump, the transform list with the camera's save slots,
// the traversal order, the sphere and box tests and the bounding-box drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "assertlog.h"
#include "bytebuilder.h"
#include "fatals.h"
#include "guardedsurface.h"
#include "m_fixed.h"
#include "memstream.h"
#include "tempdir.h"
#include "vx_camera.h"
#include "vx_init.h"
#include "vx_part.h"
#include "vx_rendi.h"

namespace
{

// Tests for the part base. ProbePart is a minimal concrete part whose Render goes through
// UseTransform. The helpers build fixed transforms and boxes by hand, and ScriptedCamera lets a
// test choose the camera's clip answer. PartBaseTest gives the tests a 64 by 64 surface whose only
// drawing hook records lines into sfLines. It locks the render interface and the camera before a
// test sets the object transform and installs a transform list. Its destructor unlocks whatever is
// still locked and clears VXPartBase's static list, so no shared state carries into the next test.
constexpr ClassType kProbeType = makeClassType(VX_LIBRARY, 999);

// The smallest concrete part: it places itself and counts its draws.
class ProbePart : public VXPartBase
{
public:
    void Render(int) override
    {
        // Placing comes before counting, so each Render drives UseTransform through the same path
        // a real part's draw would take.
        UseTransform();
        ++fDraws;
    }
    // The dump test shows this type printed as "20:999" on the class line.
    ClassType classType() const override { return kProbeType; }

    int fDraws = 0;
};

// Every coefficient is written, so nothing left over on the stack can reach sameTransform; only
// the three entries set to FIXED_ONE are non-zero.
FixedTransform identity()
{
    FixedTransform t;
    for (int32_t& m : t.m)
        m = 0;
    t.m[0] = t.m[3] = t.m[8] = FIXED_ONE;
    t.kind = FIXED_TRANSFORM_IDENTITY;
    t.translation.set(0, 0, 0);
    return t;
}

// The translation is in plain point units, not fixed point: translated(100, 0, 0) moves the origin
// to x = 100 in the composition test.
FixedTransform translated(int32_t x, int32_t y, int32_t z)
{
    FixedTransform t = identity();
    t.translation.set(x, y, z);
    return t;
}

// A quarter turn about z: x goes to y, y to -x.
FixedTransform quarterTurn(int32_t x, int32_t y, int32_t z)
{
    // Starting from translated keeps the translation and the untouched coefficients from identity;
    // only the first four entries are replaced.
    FixedTransform t = translated(x, y, z);
    t.m[0] = 0;
    t.m[1] = FIXED_ONE;
    t.m[2] = -FIXED_ONE;
    t.m[3] = 0;
    t.kind = FIXED_TRANSFORM_ROTATE_XY;
    return t;
}

// Compares the nine coefficients and the translation but not kind, so transforms equal in value
// count as the same whatever their kind says.
bool sameTransform(const FixedTransform& a, const FixedTransform& b)
{
    for (int i = 0; i < 9; ++i)
        if (a.m[i] != b.m[i])
            return false;
    return a.translation.x == b.translation.x && a.translation.y == b.translation.y &&
           a.translation.z == b.translation.z;
}

IntBox3 box(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1)
{
    IntBox3 b;
    b.min.set(x0, y0, z0);
    b.max.set(x1, y1, z1);
    return b;
}

// A camera whose sphere test answers what the test sets.
class ScriptedCamera : public VXCamera
{
public:
    // Ignores the centre and radius, so a test decides the clip result renderBounds sees by
    // setting fAnswer.
    int32_t TestSphere(const IntPoint3*, int32_t) const override { return fAnswer; }
    int32_t fAnswer = VX_CLIP_INSIDE;
};

struct Line
{
    int color;
    IntPoint2 from, to;
};
// Global because the drawing hook is a captureless lambda that cannot reach the fixture; each
// fixture constructor empties it.
std::vector<Line> sfLines;

class PartBaseTest : public ::testing::Test
{
protected:
    // The surface must exist before ri, which is given its address; members are built in
    // declaration order, and surface is declared before ri.
    PartBaseTest() : surface(64, 64), ri(&surface)
    {
        // Fatals throw, so fatalText and test failures unwind instead of stopping the run.
        AssertLog::setThrowOnFatal(true);
        sfLines.clear();
        // A value-initialised table leaves every hook but drawLine2d empty, so sfLines shows
        // exactly what the part drew.
        table = GFXFunctionTable{};
        table.drawLine2d = [](GFXSurface*, const IntPoint2* from, const IntPoint2* to, int color) {
            sfLines.push_back({color, *from, *to});
        };
        surface.fpTable = &table;
        // Scale 1, offsets (32, 32): view (x, y, z) lands on (32 + x / y, 32 - z / y).
        camera.fViewport.set(0, 0, 64, 64);
        camera.fWindow.set(-32, 32, 32, -32);
    }
    // Static lock pointers and the static transform list outlive the fixture, so they are released
    // here even when a test stops early while still locked.
    ~PartBaseTest() override
    {
        if (VXCamera::sfpLocked != nullptr)
            VXCamera::sfpLocked->Unlock();
        if (VXRenderInterface::sfpLocked != nullptr)
            VXRenderInterface::sfpLocked->Unlock();
        VXPartBase::clearTransformList();
    }

    // Order matters: the render interface and the camera are locked first, then the object
    // transform is set, because SetTransformList later saves that transform as the base.
    void lockWithObject(const FixedTransform& object)
    {
        ri.Lock();
        camera.Lock();
        camera.SetObjectTransform(&object);
    }

    // UseTransform writes its result into the camera's object transform, so tests read the
    // placement here.
    const FixedTransform& cameraObject() const { return *camera.GetObjectTransform(); }

    // Declared first, so the temporary folder is entered before the other members are built and
    // left after they are destroyed.
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    GFXFunctionTable table;
    GuardedSurface surface;
    VXRenderInterface ri;
    ScriptedCamera camera;
};

// ---- Body and dump ---------------------------------------------------------------------------

TEST(PartBaseBody, ReadsAndWritesTheSixFieldsByteExact)
{
    // The extremes 0x7FFFFFFF and 0x80000000 check that sign and full 32-bit range survive both
    // read and write.
    const std::vector<uint8_t> body = ByteBuilder()
                                          .i32(3)
                                          .i32(-77)
                                          .i32(0x12345)
                                          .i32(-1)
                                          .i32(0x7FFFFFFF)
                                          .i32(static_cast<int32_t>(0x80000000u))
                                          .data();
    ProbePart part;
    MemoryStream in(body);
    part.read(in, CLASS_ITEM_NO_FLAGS);
    EXPECT_EQ(in.getStatus(), STREAM_OK);
    EXPECT_EQ(part.fTransform, 3);
    EXPECT_EQ(part.fIDnumber, -77);
    EXPECT_EQ(part.fRadius, 0x12345);
    EXPECT_EQ(part.fCenter.x, -1);
    EXPECT_EQ(part.fCenter.y, 0x7FFFFFFF);
    EXPECT_EQ(part.fCenter.z, static_cast<int32_t>(0x80000000u));
    // Six 32-bit fields give 6 × 4 = 24 bytes.
    EXPECT_EQ(part.persistSize(), 24);

    MemoryStream out;
    part.write(out, CLASS_ITEM_NO_FLAGS);
    EXPECT_EQ(out.bytes(), body);
}

TEST(PartBaseBody, ConstructionAndShortBodies)
{
    // Built over stale bytes, so fields the constructor left alone would show.
    alignas(ProbePart) unsigned char storage[sizeof(ProbePart)];
    std::memset(storage, 0xAB, sizeof storage);
    // Placement new over the 0xAB bytes shows which fields the constructor sets: a field it
    // skipped would read 0xABABABAB.
    auto* fresh = new (storage) ProbePart;
    EXPECT_EQ(fresh->fTransform, -1);
    EXPECT_EQ(fresh->fIDnumber, 0);
    EXPECT_EQ(fresh->fRadius, 0);
    EXPECT_EQ(fresh->fCenter.y, 0);
    EXPECT_EQ(fresh->fBounds.min.x, 0);
    EXPECT_EQ(fresh->fBounds.min.z, 0);
    EXPECT_EQ(fresh->fBounds.max.x, 0);
    EXPECT_EQ(fresh->fBounds.max.y, 0);
    // Placement new needs an explicit destructor call; the storage itself is on the stack.
    fresh->~ProbePart();

    const std::vector<uint8_t> body =
        ByteBuilder().i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).data();
    // Lengths 0 through 23 are each short of the 24-byte body by at least one byte, and each must
    // end as end-of-stream rather than OK.
    for (size_t length = 0; length < body.size(); ++length)
    {
        ProbePart part;
        MemoryStream in(body, length);
        part.read(in, CLASS_ITEM_NO_FLAGS);
        EXPECT_EQ(in.getStatus(), STREAM_EOS) << length;
    }
}

TEST(PartBaseBody, DumpPrintsTheClassLineThenTheFieldsAtIndent)
{
    ProbePart part;
    part.fTransform = 2;
    part.fIDnumber = 41;
    part.fRadius = 900;
    part.fCenter.set(-1, 2, -3);
    struct Case
    {
        int detail, indent;
        std::string expected;
    };
    // Detail 0 gives only the class line; details 1 and 2 give the same four field lines. Indent 3
    // puts three spaces before every line.
    const Case cases[] = {
        {0, 0, "Class type: 20:999\n"},
        {1, 0,
         "Class type: 20:999\n fTransform: 2\n fIDnumber: 41\n fRadius: 900\n"
         " fCenter: (-1,2,-3)\n"},
        {2, 3,
         "   Class type: 20:999\n   fTransform: 2\n   fIDnumber: 41\n   fRadius: 900\n"
         "   fCenter: (-1,2,-3)\n"},
    };
    for (const Case& c : cases)
    {
        // dump writes to stdout, so the text is caught there and compared whole.
        testing::internal::CaptureStdout();
        part.dump(c.detail, c.indent);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.detail << c.indent;
    }
}

TEST(PartBaseBody, AbstractClassTypeIsFatal)
{
    // Bare overrides only Render, so classType reaches the base version, which is fatal.
    struct Bare : VXPartBase
    {
        void Render(int) override {}
    } bare;
    // A plain TEST runs no fixture constructor, so throwing on fatal is switched on here.
    AssertLog::setThrowOnFatal(true);
    EXPECT_EQ(fatalText([&] { (void)bare.classType(); }),
              "VXPartBase::classType: VXPartBase is an abstract class");
}

// ---- The transform list ----------------------------------------------------------------------

TEST_F(PartBaseTest, TransformListPairsAndCounts)
{
    lockWithObject(identity());
    // 51 elements, so the 51 case has real storage behind it and only the count limit of 50 can
    // refuse it.
    std::vector<FixedTransform> list(51, identity());
    struct Case
    {
        const FixedTransform* list;
        int32_t count;
        const char* text; // "" when accepted
    };
    // A null list with count 0 is accepted. A null list with a count, or a list with a count of
    // zero or less, is refused.
    const Case cases[] = {
        {nullptr, 0, ""},
        {nullptr, 3, "VXPartBase::SetTransformList: invalid transform list"},
        {list.data(), 0, "VXPartBase::SetTransformList: invalid transform list"},
        {list.data(), -2, "VXPartBase::SetTransformList: invalid transform list"},
        {list.data(), 1, ""},
        {list.data(), 50, ""},
        {list.data(), 51, "VXPartBase::SetTransformList: too many transforms"},
    };
    for (const Case& c : cases)
    {
        // Cleared before each case, so a refused case shows 0 rather than the count a previous
        // case installed.
        VXPartBase::clearTransformList();
        EXPECT_EQ(fatalText([&] { VXPartBase::SetTransformList(c.list, c.count); }), c.text)
            << c.count;
        if (c.text[0] == '\0')
        {
            EXPECT_EQ(VXPartBase::sfnTransforms, c.count);
            EXPECT_EQ(VXPartBase::sfCurrentSlot, 0);
        }
        else
        {
            EXPECT_EQ(VXPartBase::sfnTransforms, 0) << "a refused list is not installed";
        }
    }
}

TEST_F(PartBaseTest, GetTransformChecksTheListAndTheIndex)
{
    lockWithObject(identity());
    EXPECT_EQ(fatalText([] { (void)VXPartBase::GetTransform(0); }),
              "VXPartBase::GetTransform: invalid transform list");
    const FixedTransform list[2] = {translated(1, 2, 3), translated(4, 5, 6)};
    VXPartBase::SetTransformList(list, 2);
    // Pointer equality shows GetTransform hands back the caller's own element, so the list must
    // outlive its use.
    EXPECT_EQ(VXPartBase::GetTransform(1), &list[1]);
    EXPECT_EQ(fatalText([] { (void)VXPartBase::GetTransform(2); }),
              "VXPartBase::GetTransform: index out of range");
    EXPECT_EQ(fatalText([] { (void)VXPartBase::GetTransform(-1); }),
              "VXPartBase::GetTransform: index out of range");
}

TEST_F(PartBaseTest, UseTransformComposesTheElementBeforeTheBase)
{
    const FixedTransform base = quarterTurn(100, 0, 0);
    lockWithObject(base);
    const FixedTransform list[3] = {translated(1, 0, 0), translated(0, 2, 0), translated(5, 0, 0)};
    VXPartBase::SetTransformList(list, 3);
    ProbePart part;
    // Index 2 is the third element, (5, 0, 0); it uses slot 3, one past the index, since slot 0
    // stands for no transform.
    part.fTransform = 2;
    part.Render(VX_CLIP_UNTESTED);
    // (0, 0, 0) moves by the element to (5, 0, 0), then the turn takes it to (0, 5, 0) and the
    // base's translation to (100, 5, 0).
    const IntPoint3 origin(0, 0, 0);
    IntPoint3 placed;
    transformPoint(&origin, &cameraObject(), &placed);
    EXPECT_EQ(placed.x, 100);
    EXPECT_EQ(placed.y, 5);
    EXPECT_EQ(placed.z, 0);
    EXPECT_EQ(VXPartBase::sfCurrentSlot, 3);
    EXPECT_EQ(VXPartBase::sfaComposed[3], 1);
    // The base saved by SetTransformList is the camera's object transform at install time.
    EXPECT_TRUE(sameTransform(VXPartBase::sfBaseTransform, base));
}

TEST_F(PartBaseTest, SlotsAreComposedOnceAndRestoredFromTheCameraAfterwards)
{
    const FixedTransform base = translated(10, 20, 30);
    lockWithObject(base);
    FixedTransform list[3] = {translated(1, 0, 0), translated(0, 2, 0), translated(0, 0, 3)};
    VXPartBase::SetTransformList(list, 3);

    // Right after installing, slot 0 is current: a part without a transform changes nothing.
    const FixedTransform elsewhere = translated(-9, -9, -9);
    camera.SetObjectTransform(&elsewhere);
    ProbePart none;
    // fTransform is -1 from construction, and slot 0 is already current, so the camera is not
    // touched.
    none.Render(VX_CLIP_UNTESTED);
    EXPECT_TRUE(sameTransform(cameraObject(), elsewhere));

    ProbePart first, second;
    first.fTransform = second.fTransform = 2;
    first.Render(VX_CLIP_UNTESTED);
    FixedTransform composed;
    // Element first, then base: (0, 0, 0) becomes (10, 20, 33).
    multiplyTransforms(&list[2], &base, &composed);
    EXPECT_TRUE(sameTransform(cameraObject(), composed));

    // The same slot again does nothing, whatever the camera holds by now.
    camera.SetObjectTransform(&elsewhere);
    second.Render(VX_CLIP_UNTESTED);
    EXPECT_TRUE(sameTransform(cameraObject(), elsewhere));

    // Slot 0 comes back as the camera stood at SetTransformList.
    none.Render(VX_CLIP_UNTESTED);
    EXPECT_TRUE(sameTransform(cameraObject(), base));

    // Slot 3 is not composed again: a changed element shows only after the next install.
    list[2] = translated(0, 0, 99);
    // Slot 3 is marked composed, so the cached product is used and the changed list[2] is not
    // read.
    first.Render(VX_CLIP_UNTESTED);
    EXPECT_TRUE(sameTransform(cameraObject(), composed));
    camera.SetObjectTransform(&base); // the next frame places the object anew
    // Reinstalling resets the slots and saves base again, so the new element is composed: z = 30 +
    // 99 = 129.
    VXPartBase::SetTransformList(list, 3);
    first.Render(VX_CLIP_UNTESTED);
    EXPECT_EQ(cameraObject().translation.z, 30 + 99);
}

TEST_F(PartBaseTest, UseTransformFatalAssertions)
{
    lockWithObject(identity());
    ProbePart part;
    // With no list installed, index 0 is out of range. -2 is refused because -1 is the only
    // negative index accepted.
    part.fTransform = 0;
    EXPECT_EQ(fatalText([&] { part.UseTransform(); }),
              "VXPartBase::UseTransform: invalid transform index");
    part.fTransform = -2;
    EXPECT_EQ(fatalText([&] { part.UseTransform(); }),
              "VXPartBase::UseTransform: invalid transform index");
    const FixedTransform list[1] = {translated(1, 1, 1)};
    VXPartBase::SetTransformList(list, 1);
    part.fTransform = 1;
    EXPECT_EQ(fatalText([&] { part.UseTransform(); }),
              "VXPartBase::UseTransform: invalid transform index");
    // The count stays 1 with a null list, and even index -1 is then fatal.
    VXPartBase::sfpTransformList = nullptr; // count 1 without a list
    part.fTransform = -1;
    EXPECT_EQ(fatalText([&] { part.UseTransform(); }),
              "VXPartBase::UseTransform: no transform list installed");
}

// ---- Traversal order -------------------------------------------------------------------------

TEST(TraversalOrder, NinetyNinePartsFitAndTheHundredthIsRefused)
{
    // One more part than the order holds, so the last push overflows.
    ProbePart parts[100];
    VXPartBase::TraversalOrder order;
    for (int i = 0; i < 99; ++i)
        EXPECT_EQ(parts[i].getTraversalOrder(order), 1);
    EXPECT_EQ(order.count, 99);
    EXPECT_EQ(order.parts[98], &parts[98]);
    {
        // The refused push is collected as a fatal text instead of stopping the test, and it
        // leaves count and the last entry as they were.
        RetryFatals retry;
        order.push(&parts[99]);
        ASSERT_EQ(retry.texts().size(), 1u);
        EXPECT_NE(retry.texts()[0].find("VXPartBase::TraversalOrder::[] too many parts"),
                  std::string::npos);
    }
    EXPECT_EQ(order.count, 99);
    EXPECT_EQ(order.parts[98], &parts[98]);
}

// ---- Sphere and box tests --------------------------------------------------------------------

TEST(PartTests, SphereTestUsesTheLengthEstimateInSixtyFourBits)
{
    struct Case
    {
        IntPoint3 centre;
        int32_t radius, ownRadius;
        int expected;
    };
    const int32_t big = 0x7FFFFFFF;
    const Case cases[] = {
        // (3, -4, 0) estimates to 4 + 33 / 32 + 0 = 5.
        {{3, -4, 0}, 5, 0, 1},
        {{3, -4, 0}, 4, 0, 0},
        {{3, -4, 0}, 2, 3, 1},
        // Radii whose sum passes 32 bits still reach a distant centre.
        {{big, 0, 0}, big, 1, 1},
        // An estimate beyond 32 bits is not a small number.
        {{big, big, big}, 1000, 0, 0},
        {{big, big, big}, big, big, 1},
    };
    const FixedTransform t = identity();
    for (const Case& c : cases)
    {
        ProbePart part;
        part.fRadius = c.ownRadius;
        const VXPartBase::Sphere s = {c.centre, c.radius};
        // Touching counts: for (3, -4, 0) the estimate is 5, so radius 5 gives 1 and radius 4
        // gives 0. Own radius 3 plus 2 also reaches 5.
        EXPECT_EQ(part.testSphere(&t, &s), c.expected) << c.centre.x << " r " << c.radius;
    }
}

TEST(PartTests, SphereCentreIsPlacedByTheTransform)
{
    ProbePart part;
    part.fCenter.set(100, 0, 0);
    part.fRadius = 1;
    // The transform moves the other sphere's centre (0, 0, 0) to (100, 0, 0), onto the part's
    // centre at distance 0. Under identity the distance of 100 exceeds the radius sum of 1.
    const FixedTransform t = translated(100, 0, 0);
    const VXPartBase::Sphere s = {{0, 0, 0}, 0};
    EXPECT_EQ(part.testSphere(&t, &s), 1);
    const FixedTransform none = identity();
    EXPECT_EQ(part.testSphere(&none, &s), 0);
}

TEST(PartTests, BoxTestCornersThenTheFirstEdgeThatNoPlaneRejects)
{
    struct Case
    {
        const char* name;
        FixedTransform t;
        IntBox3 other;
        int expected;
    };
    const Case cases[] = {
        {"inside", identity(), box(2, 2, 2, 3, 3, 3), 1},
        {"a corner on a face counts as inside", identity(), box(10, 5, 5, 12, 6, 6), 1},
        {"beyond max x", identity(), box(11, 0, 0, 20, 10, 10), 0},
        {"beyond min z", identity(), box(0, 0, -9, 10, 10, -1), 0},
        {"a rod through the middle", identity(), box(-5, 5, 5, 15, 5, 5), 1},
        {"a rod passing beside", identity(), box(-5, 11, 5, 15, 11, 5), 0},
        {"a rod crossing at the corner edge", identity(), box(-5, 10, 10, 15, 10, 10), 1},
        // All eight corners and all twelve edges lie outside: the enclosing box is missed.
        {"a box that encloses the bounds", identity(), box(-5, -5, -5, 15, 15, 15), 0},
        {"moved inside by the transform", translated(20, 0, 0), box(-18, 1, 1, -17, 2, 2), 1},
        // The quarter turn stands the rod along y: from (5, -5, 5) to (5, 15, 5).
        {"turned through the middle", quarterTurn(0, 0, 0), box(-5, -5, 5, 15, -5, 5), 1},
        {"turned beside", quarterTurn(0, 0, 0), box(-5, 6, 5, 15, 6, 5), 0},
    };
    for (const Case& c : cases)
    {
        ProbePart part;
        // Every case tests against the same bounds, 0 to 10 on each axis. The transform carries
        // the other box into this space: -18 + 20 = 2.
        part.fBounds = box(0, 0, 0, 10, 10, 10);
        EXPECT_EQ(part.testBox(&c.t, &c.other), c.expected) << c.name;
    }
}

TEST(PartTests, IntersectsNeedsTheSphereAndThenTheBox)
{
    ProbePart self, other;
    self.fBounds = box(0, 0, 0, 10, 10, 10);
    self.fCenter.set(5, 5, 5);
    self.fRadius = 9;
    other.fBounds = box(1, 1, 1, 2, 2, 2);
    other.fCenter.set(1, 1, 1);
    other.fRadius = 1;
    const FixedTransform t = identity();
    // The spheres overlap (centres about 7 apart, radii 9 + 1), and so do the boxes, giving 1.
    EXPECT_EQ(self.intersects(&t, &other), 1);
    // Spheres apart: no box test saves it.
    other.fCenter.set(40, 40, 40);
    // The boxes still overlap, but the spheres fail first, so the result is 0.
    EXPECT_EQ(self.intersects(&t, &other), 0);
    // Spheres together, boxes apart.
    other.fCenter.set(1, 1, 1);
    other.fBounds = box(30, 30, 30, 31, 31, 31);
    EXPECT_EQ(self.intersects(&t, &other), 0);
}

// ---- Bounding-box drawing --------------------------------------------------------------------

TEST_F(PartBaseTest, RenderBoundsDrawsTheTwelveEdgesInTheBoundsColour)
{
    // In view space y is depth, so a translation of 10 in y puts the bounds at depth 10.
    lockWithObject(translated(0, 10, 0)); // ten units in front of the camera
    // Installs the empty list, saving the current object transform as the base.
    VXPartBase::SetTransformList(nullptr, 0);
    ProbePart part;
    part.fBounds = box(-10, 0, -20, 30, 0, 20);
    // Flag 0 skips the camera test and returns 0.
    EXPECT_EQ(part.renderBounds(0), 0);
    ASSERT_EQ(sfLines.size(), 12u);
    // Corner 0 is min (-10, 10, -20) in view space, on screen (31, 34); corner 1 adds the x
    // extent: (30, 10, -20), on screen (35, 34); corner 3 adds z: (-10, 10, 20), on (31, 30).
    EXPECT_EQ(sfLines[0].color, 0);
    EXPECT_EQ(sfLines[0].from.x, 31);
    EXPECT_EQ(sfLines[0].from.y, 34);
    EXPECT_EQ(sfLines[0].to.x, 35);
    EXPECT_EQ(sfLines[0].to.y, 34);
    EXPECT_EQ(sfLines[2].to.x, 31);
    EXPECT_EQ(sfLines[2].to.y, 30);
    for (const Line& line : sfLines)
        EXPECT_EQ(line.color, 0);
}

TEST_F(PartBaseTest, RenderBoundsWithTheFlagDrawsNothingForASphereNotWhollyInside)
{
    lockWithObject(translated(0, 10, 0));
    VXPartBase::SetTransformList(nullptr, 0);
    ProbePart part;
    part.fBounds = box(-1, 0, -1, 1, 0, 1);
    // The camera's sphere test returns VX_CLIP_EDGE, so the bounds are not wholly inside.
    camera.fAnswer = VX_CLIP_EDGE;
    // With flag 1 the camera is asked, and any answer but inside is returned with nothing drawn.
    EXPECT_EQ(part.renderBounds(1), VX_CLIP_EDGE);
    EXPECT_TRUE(sfLines.empty());
    // Without the flag the camera is not asked.
    EXPECT_EQ(part.renderBounds(0), 0);
    EXPECT_EQ(sfLines.size(), 12u);
}

} // namespace
