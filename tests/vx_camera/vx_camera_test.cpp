// The camera: lock protocol, scales and offsets, the clip rectangle, the object transforms, the
// save slots, the projection and the view tests; and a textured quad drawn through the render
// interface, the camera and the real span code, against the same quad drawn straight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "assertlog.h"
#include "fatals.h"
#include "guardedsurface.h"
#include "tempdir.h"
#include "g_bitmap.h"
#include "g_pal.h"
#include "p_draw.h"
#include "vx_camera.h"
#include "vx_light.h"
#include "vx_mat.h"
#include "vx_rendi.h"
#include "vx_txman.h"

namespace
{

FixedTransform identity()
{
    FixedTransform t;
    for (int32_t& m : t.m)
        m = 0;
    // Entries 0, 3 and 8 are the x, depth and z scales, as the screen-scale checks below read
    // them. 0x10000 is one in 16.16 fixed point.
    t.m[0] = t.m[3] = t.m[8] = 0x10000;
    t.kind = FIXED_TRANSFORM_IDENTITY;
    t.translation.set(0, 0, 0);
    return t;
}

FixedTransform placed(const IntPoint3& angles, const IntPoint3& translation)
{
    FixedTransform t;
    t.set(angles, translation);
    return t;
}

void expectPoint(const IntPoint3& p, int32_t x, int32_t y, int32_t z)
{
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.z, z);
}

void expectRect(const IntRect& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    EXPECT_EQ(r.topLeft.x, x0);
    EXPECT_EQ(r.topLeft.y, y0);
    EXPECT_EQ(r.bottomRight.x, x1);
    EXPECT_EQ(r.bottomRight.y, y1);
}

class CameraTest : public ::testing::Test
{
protected:
    CameraTest() : surface(48, 40), ri(&surface)
    {
        // Fatal assertions throw, so the fatal cases read their messages through fatalText.
        AssertLog::setThrowOnFatal(true);
        // Scale 1 both ways, offsets (24, 20): view (x, y, z) lands on (24 + x / y, 20 - z / y).
        camera.fViewport.set(4, 2, 44, 38);
        camera.fWindow.set(-20, 18, 20, -18);
    }
    ~CameraTest() override
    {
        // The pointer is cleared without an unlock, because the lighting object a case locked has
        // already gone when its scope ended.
        VXSceneLighting::sfpLocked = nullptr; // a test's lighting is gone by now
        // A case that ends locked, or stops at a failed ASSERT, would leave these locked for the
        // next test. The camera is unlocked before the render interface it needs.
        if (VXCamera::sfpLocked != nullptr)
            VXCamera::sfpLocked->Unlock();
        if (VXRenderInterface::sfpLocked != nullptr)
            VXRenderInterface::sfpLocked->Unlock();
    }

    void lockWithObject(const FixedTransform& object)
    {
        // The render interface must be locked before the camera, and the camera before an object
        // transform is set. Each step depends on the one before it.
        ri.Lock();
        camera.Lock();
        camera.SetObjectTransform(&object);
    }

    // Declared first, so it is destroyed after the camera and surfaces, and each test's log lands
    // in its own folder.
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    GuardedSurface surface;
    VXRenderInterface ri;
    VXCamera camera;
};

// ---- Lock, scales and offsets ----------------------------------------------------------------

TEST_F(CameraTest, ScalesAndOffsetsMapTheWindowOntoTheViewport)
{
    struct Case
    {
        IntRect viewport, window;
        float scaleX, scaleY, offsetX, offsetY;
    };
    // scaleX = viewport width / window width, and scaleY = viewport height / (window top -
    // bottom). offsetX = viewport left - window left * scaleX, and offsetY = viewport top + window
    // top * scaleY. For the second row: 100 / 4 = 25, 50 / 2 = 25, 10 + 2 * 25 = 60, and 20 + 1 *
    // 25 = 45.
    const Case cases[] = {
        {{0, 0, 640, 480}, {-320, 240, 320, -240}, 1.0f, 1.0f, 320.0f, 240.0f},
        {{10, 20, 110, 70}, {-2, 1, 2, -1}, 25.0f, 25.0f, 60.0f, 45.0f},
        {{0, 0, 300, 100}, {0, 4, 3, 0}, 100.0f, 25.0f, 0.0f, 100.0f},
        {{5, 5, 6, 8}, {-1, 1, 1, -1}, 0.5f, 1.5f, 5.5f, 6.5f},
    };
    for (const Case& c : cases)
    {
        camera.fViewport = c.viewport;
        camera.fWindow = c.window;
        // A lock for each row, because the scales and offsets are computed at Lock. The depth
        // scale stays 1 in every row.
        ri.Lock();
        camera.Lock();
        EXPECT_FLOAT_EQ(camera.fScaleX, c.scaleX);
        EXPECT_FLOAT_EQ(camera.fDepthScale, 1.0f);
        EXPECT_FLOAT_EQ(camera.fScaleY, c.scaleY);
        EXPECT_FLOAT_EQ(camera.fOffsetX, c.offsetX);
        EXPECT_FLOAT_EQ(camera.fOffsetY, c.offsetY);
        camera.Unlock();
        ri.Unlock();
    }
}

TEST_F(CameraTest, LockProtocolFatalAssertions)
{
    VXCamera other;
    other.fViewport = camera.fViewport;
    other.fWindow = camera.fWindow;
    // Locking without a locked render interface is fatal, as is using a camera that is not locked.
    // Only one camera may be locked at a time, so every call on the second camera is refused while
    // the first holds the lock.
    EXPECT_EQ(fatalText([&] { camera.Lock(); }),
              "VXCamera::Lock: must lock a VXRenderInterface first");
    EXPECT_EQ(fatalText([&] { (void)VXCamera::GetLocked(); }),
              "VXCamera::GetLocked: must call lock() first");
    EXPECT_EQ(fatalText([&] { camera.Unlock(); }), "VXCamera::Unlock: must call lock() first");
    ri.Lock();
    camera.Lock();
    EXPECT_TRUE(VXCamera::isAnyLocked());
    EXPECT_EQ(VXCamera::GetLocked(), &camera);
    EXPECT_EQ(fatalText([&] { camera.Lock(); }), "VXCamera::Lock: must call unlock() first");
    EXPECT_EQ(fatalText([&] { other.Lock(); }), "VXCamera::Lock: only one camera may be locked");
    EXPECT_EQ(fatalText([&] { other.Unlock(); }), "VXCamera::Unlock: must call lock() first");
    const FixedTransform t = identity();
    EXPECT_EQ(fatalText([&] { other.SetObjectTransform(&t); }),
              "VXCamera::SetObjectTransform: must call lock() first");
    camera.Unlock();
    EXPECT_FALSE(VXCamera::isAnyLocked());
}

TEST_F(CameraTest, BadWindowsViewportsAndNearPlanesAreRefused)
{
    struct Case
    {
        const char* name;
        IntRect viewport, window;
        int32_t nearPlane;
        const char* text;
    };
    const char* scale = "VXCamera::lock: negative screen scale factor(s)";
    // A window whose top lies below its bottom, or one with zero width or height, and a viewport
    // with zero width all give the same message. A near plane below 1 has its own message.
    const Case cases[] = {
        {"same vertical direction", {0, 0, 40, 30}, {-2, -1, 2, 1}, 1, scale},
        {"zero-wide window", {0, 0, 40, 30}, {3, 1, 3, -1}, 1, scale},
        {"zero-high window", {0, 0, 40, 30}, {-2, 5, 2, 5}, 1, scale},
        {"zero-sized window", {0, 0, 40, 30}, {0, 0, 0, 0}, 1, scale},
        {"zero-wide viewport", {7, 0, 7, 30}, {-2, 1, 2, -1}, 1, scale},
        {"near plane 0",
         {0, 0, 40, 30},
         {-2, 1, 2, -1},
         0,
         "VXCamera::lock: near plane must be 1 or more"},
        {"negative near plane",
         {0, 0, 40, 30},
         {-2, 1, 2, -1},
         -5,
         "VXCamera::lock: near plane must be 1 or more"},
    };
    ri.Lock();
    for (const Case& c : cases)
    {
        camera.fViewport = c.viewport;
        camera.fWindow = c.window;
        camera.fNear = c.nearPlane;
        // A refused lock leaves no camera locked and the surface's clip at its full 48 by 40, so
        // the next row starts clean.
        EXPECT_EQ(fatalText([&] { camera.Lock(); }), c.text) << c.name;
        EXPECT_FALSE(VXCamera::isAnyLocked()) << c.name;
        expectRect(*surface.getClipRect(), 0, 0, 47, 39);
    }
}

TEST_F(CameraTest, ClipRectangleIsTheViewportOnTheSurfaceAndComesBackAtUnlock)
{
    struct Case
    {
        IntRect viewport;
        IntRect clip;
    };
    // The clip is the viewport cut to the surface's 0..47 by 0..39. For example, (-10, -5, 30, 60)
    // becomes (0, 0, 30, 39). Unlock brings back the clip set before the lock, not the full
    // surface.
    const Case cases[] = {
        {{4, 2, 44, 38}, {4, 2, 44, 38}},
        {{-10, -5, 30, 60}, {0, 0, 30, 39}},
        {{20, 10, 90, 70}, {20, 10, 47, 39}},
    };
    const IntRect before(1, 2, 40, 30);
    surface.setClipRect(&before);
    ri.Lock();
    for (const Case& c : cases)
    {
        camera.fViewport = c.viewport;
        camera.fWindow.set(-1, 1, 1, -1);
        camera.Lock();
        const IntRect& clip = *surface.getClipRect();
        expectRect(clip, c.clip.topLeft.x, c.clip.topLeft.y, c.clip.bottomRight.x,
                   c.clip.bottomRight.y);
        camera.Unlock();
        expectRect(*surface.getClipRect(), 1, 2, 40, 30);
    }
}

// ---- The object transforms -------------------------------------------------------------------

TEST_F(CameraTest, ObjectTransformComposesViewScreenAndCentre)
{
    camera.fWorldToView = placed(IntPoint3(0, 0, 0x4000), IntPoint3(5, 100, -7));
    const FixedTransform object = placed(IntPoint3(0, 0, 0), IntPoint3(10, 20, 30));
    camera.fViewport.set(0, 0, 200, 100);
    // 200 pixels over 4 units and 100 pixels over 2 units.
    camera.fWindow.set(-2, 1, 2, -1); // scale 50 both ways
    lockWithObject(object);

    EXPECT_EQ(camera.fScreenScale.m[0], 50 * 0x10000);
    EXPECT_EQ(camera.fScreenScale.m[3], 0x10000);
    EXPECT_EQ(camera.fScreenScale.m[8], 50 * 0x10000);
    EXPECT_NE(camera.fScreenScale.kind, FIXED_TRANSFORM_IDENTITY);

    const IntPoint3 p(3, -4, 6);
    IntPoint3 world, view, viaTotal, screen;
    // World to view applied after the object transform must give the same point as the total
    // transform.
    transformPoint(&p, &object, &world);
    transformPoint(&world, &camera.fWorldToView, &view);
    transformPoint(&p, camera.GetTotalTransform(), &viaTotal);
    expectPoint(viaTotal, view.x, view.y, view.z);
    // The screen transform scales the view point's x and z and keeps its depth.
    transformPoint(&p, &camera.fState.objectToScreen, &screen);
    expectPoint(screen, view.x * 50, view.y, view.z * 50);
    EXPECT_EQ(camera.GetObjectTransform()->translation.x, 10);

    // The camera sits at view (0, 0, 0): back through both transforms.
    IntPoint3 eye(0, 0, 0);
    IntPoint3 centreView;
    // GetCenter is the eye in object coordinates, so the total transform takes it to the view
    // origin.
    transformPoint(camera.GetCenter(), camera.GetTotalTransform(), &centreView);
    expectPoint(centreView, eye.x, eye.y, eye.z);
}

TEST_F(CameraTest, GettersNeedTheLockAndAnObjectTransform)
{
    EXPECT_EQ(fatalText([&] { (void)camera.GetObjectTransform(); }),
              "VXCamera::GetObjectTransform: must call lock() first");
    EXPECT_EQ(fatalText([&] { (void)camera.GetTotalTransform(); }),
              "VXCamera::GetTotalTransform: must call lock() first");
    EXPECT_EQ(fatalText([&] { (void)camera.GetCenter(); }),
              "VXCamera::GetCenter: must call lock() first");
    const FixedTransform t = identity();
    lockWithObject(t);
    EXPECT_TRUE(camera.hasObjectTransform());
    camera.Unlock();
    // No placement is in use, so this lock keeps the slots but drops the object transform set
    // before it.
    camera.Lock(); // a new lock forgets the object
    EXPECT_FALSE(camera.hasObjectTransform());
    EXPECT_EQ(fatalText([&] { (void)camera.GetObjectTransform(); }),
              "VXCamera::GetObjectTransform: must call setObjectTransform() first");
    EXPECT_EQ(fatalText([&] { (void)camera.GetTotalTransform(); }),
              "VXCamera::GetTotalTransform: must call setObjectTransform() first");
    EXPECT_EQ(fatalText([&] { (void)camera.GetCenter(); }),
              "VXCamera::GetCenter: must call setObjectTransform() first");
}

TEST_F(CameraTest, TransformTakesObjectPointsToViewSpace)
{
    // No rotation, and by default the world-to-view adds nothing here. Points move only by (1, 2,
    // 3), so (-1, -2, -3) lands on the origin.
    lockWithObject(placed(IntPoint3(0, 0, 0), IntPoint3(1, 2, 3)));
    const IntPoint3 src[2] = {{10, 20, 30}, {-1, -2, -3}};
    IntPoint3 dst[2];
    camera.Transform(2, src, dst);
    expectPoint(dst[0], 11, 22, 33);
    expectPoint(dst[1], 0, 0, 0);
    IntPoint3 one;
    camera.Transform(&src[0], &one);
    expectPoint(one, 11, 22, 33);
    EXPECT_EQ(fatalText([&] { camera.Transform(-1, src, dst); }),
              "VXCamera::Transform: invalid count.");
    EXPECT_EQ(fatalText([&] { camera.Transform(1, nullptr, dst); }),
              "VXCamera::Transform: invalid source pointer.");
    EXPECT_EQ(fatalText([&] { camera.Transform(1, src, nullptr); }),
              "VXCamera::Transform: invalid destination pointer.");
    EXPECT_EQ(fatalText([&] { camera.Transform(src, nullptr); }),
              "VXCamera::Transform: invalid destination pointer.");
}

TEST_F(CameraTest, PlacementBuildsWorldToViewAtLock)
{
    camera.SetPlacement(IntPoint3(0, -100, 5), IntPoint3(0, 0, 0x4000));
    // With placement in use, Lock builds fWorldToView from the position and angles and clears the
    // dirty flag.
    camera.fUsePlacement = 1;
    lockWithObject(identity());
    EXPECT_EQ(camera.fPlacement.dirty, 0);
    // The world origin lies 100 ahead of the camera, 5 below it, whatever way it turns.
    const IntPoint3 origin(0, 0, 0);
    IntPoint3 view;
    camera.Transform(&origin, &view);
    EXPECT_EQ(view.z, -5);
    EXPECT_EQ(std::abs(view.x) + std::abs(view.y), 100);
    // With an identity object, the eye in object coordinates is the placement position itself.
    expectPoint(*camera.GetCenter(), 0, -100, 5);
}

// ---- Save slots ------------------------------------------------------------------------------

TEST_F(CameraTest, SaveAndRestoreCopyTheWholeState)
{
    const FixedTransform a = placed(IntPoint3(0, 0, 0x1000), IntPoint3(1, 2, 3));
    const FixedTransform b = placed(IntPoint3(0x800, 0, 0), IntPoint3(-9, 8, 7));
    lockWithObject(a);
    const VXCameraState saved = camera.fState;
    // Slots 0 and 50 are the ends of the valid range; 51 and -1 are refused below. Each slot
    // copies the whole state, object transform included.
    camera.Save(0);
    camera.Save(50);
    camera.SetObjectTransform(&b);
    camera.Restore(50);
    EXPECT_EQ(std::memcmp(&camera.fState, &saved, sizeof saved), 0);
    EXPECT_TRUE(camera.hasObjectTransform());

    camera.Unlock();
    camera.Lock(); // no placement: the slots stay
    EXPECT_FALSE(camera.hasObjectTransform());
    camera.Restore(0);
    EXPECT_TRUE(camera.hasObjectTransform());
    EXPECT_EQ(std::memcmp(&camera.fState, &saved, sizeof saved), 0);
}

TEST_F(CameraTest, SaveAndRestoreFatalAssertions)
{
    // The index is checked before the lock, which is why these calls give the index message even
    // though no camera is locked.
    EXPECT_EQ(fatalText([&] { camera.Save(51); }), "VXCamera::Save: invalid save index");
    EXPECT_EQ(fatalText([&] { camera.Save(-1); }), "VXCamera::Save: invalid save index");
    EXPECT_EQ(fatalText([&] { camera.Restore(-1); }), "VXCamera::Restore: invalid save index");
    EXPECT_EQ(fatalText([&] { camera.Restore(51); }), "VXCamera::Restore: invalid save index");
    EXPECT_EQ(fatalText([&] { camera.Save(3); }), "VXCamera::Save: must call lock() first");
    EXPECT_EQ(fatalText([&] { camera.Restore(3); }), "VXCamera::Restore: must call lock() first");
    ri.Lock();
    camera.Lock();
    EXPECT_EQ(fatalText([&] { camera.Save(3); }),
              "VXCamera::Save: must call setObjectTransform() first");
    // With a lock but no object transform, Save is refused. Restore of a slot never saved is
    // refused too.
    EXPECT_EQ(fatalText([&] { camera.Restore(3); }), "VXCamera::Restore: must call save() first");
}

TEST_F(CameraTest, PlacementLockAndInvalidationForgetTheSlots)
{
    lockWithObject(identity());
    camera.Save(7);
    camera.Save(8);
    camera.Unlock();
    camera.fUsePlacement = 1;
    // A lock with placement in use forgets every slot saved before it.
    camera.Lock();
    EXPECT_EQ(fatalText([&] { camera.Restore(7); }), "VXCamera::Restore: must call save() first");

    // The placement lock cleared the object transform, and Save needs one, so the state's own copy
    // is set again.
    camera.SetObjectTransform(&camera.fState.object);
    camera.Save(8);
    camera.InvalidateSaves(); // the locked camera: at once
    EXPECT_EQ(fatalText([&] { camera.Restore(8); }), "VXCamera::Restore: must call save() first");

    camera.Save(9);
    VXCamera other;
    // Called on a camera that is not locked, this leaves slot 9 usable now. The next Lock, even
    // one without placement, then forgets it.
    other.InvalidateSaves(); // not the locked one: at the next lock
    camera.Restore(9);
    camera.Unlock();
    camera.fUsePlacement = 0;
    camera.Lock();
    EXPECT_EQ(fatalText([&] { camera.Restore(9); }), "VXCamera::Restore: must call save() first");
}

TEST_F(CameraTest, RestorePreparesTheLockedLightingForTheRestoredObject)
{
    VXSceneLighting lighting;
    const FixedTransform a = placed(IntPoint3(0, 0, 0x4000), IntPoint3(1, 2, 3));
    const FixedTransform b = placed(IntPoint3(0, 0, 0), IntPoint3(0, 0, 0));
    lockWithObject(a);
    lighting.Lock();
    camera.Save(1);
    camera.SetObjectTransform(&b);
    lighting.Prepare();
    // With the lighting locked, Restore clears its prepared flag and stores the inverse of the
    // restored object a. CalcIntensity stays fatal until Prepare runs again.
    camera.Restore(1);
    EXPECT_EQ(lighting.fPrepared, 0);
    FixedTransform inverse = a;
    inverse.inverse();
    EXPECT_EQ(std::memcmp(lighting.fInverseObject.m, inverse.m, sizeof inverse.m), 0);
    EXPECT_EQ(fatalText([&] { (void)lighting.CalcIntensity(0); }),
              "VXSceneLighting::CalcIntensity: must call prepare() first");
}

// ---- Projection and the view tests -----------------------------------------------------------

TEST_F(CameraTest, ProjectionMapsViewPointsToScreenVertices)
{
    struct Case
    {
        IntPoint3 view;
        int32_t x, y, z;
        float w;
    };
    // x = round(offsetX + x / depth) and y = round(offsetY - z / depth). Depth is view y, taken as
    // at least 1, and w = 1 / depth. Row (-30, 2, 24): 24 - 15 = 9 and 20 - 12 = 8. Ties round to
    // even.
    const Case cases[] = {
        {{0, 10, 0}, 24, 20, 10, 0.1f},
        {{-20, 1, 18}, 4, 2, 1, 1.0f},   // the window's top left corner at depth 1
        {{40, 2, -36}, 44, 38, 2, 0.5f}, // its bottom right at depth 2
        {{-30, 2, 24}, 9, 8, 2, 0.5f},
        {{5, 2, 0}, 26, 20, 2, 0.5f},  // 26.5 rounds to even
        {{7, 2, 0}, 28, 20, 2, 0.5f},  // 27.5 rounds to even
        {{3, 0, -4}, 27, 24, 1, 1.0f}, // depth below 1 is taken as 1
        {{3, -50, -4}, 27, 24, 1, 1.0f},
    };
    lockWithObject(identity());
    std::vector<IntPoint3> views;
    for (const Case& c : cases)
    {
        GFXVertex one, viaObject;
        camera.ProjectPoint(&c.view, &one);
        EXPECT_EQ(one.x, c.x) << c.view.x << "," << c.view.y << "," << c.view.z;
        EXPECT_EQ(one.y, c.y) << c.view.x << "," << c.view.y << "," << c.view.z;
        EXPECT_EQ(one.z, c.z);
        EXPECT_FLOAT_EQ(one.w, c.w);
        // With an identity object and world, object points are view points.
        camera.TransformProject(&c.view, &viaObject);
        EXPECT_EQ(viaObject.x, c.x);
        EXPECT_EQ(viaObject.y, c.y);
        EXPECT_EQ(viaObject.z, c.z);
        EXPECT_FLOAT_EQ(viaObject.w, c.w);
        views.push_back(c.view);
    }
    std::vector<GFXVertex> all(views.size());
    // The batch form must give the same pixels as one point at a time.
    camera.ProjectPoints(static_cast<int32_t>(views.size()), views.data(), all.data());
    for (size_t i = 0; i < views.size(); ++i)
    {
        EXPECT_EQ(all[i].x, cases[i].x);
        EXPECT_EQ(all[i].y, cases[i].y);
    }
}

TEST_F(CameraTest, TransformProjectMatchesTransformThenProject)
{
    camera.fWorldToView = placed(IntPoint3(0x300, 0x1200, 0x2100), IntPoint3(40, 900, -30));
    lockWithObject(placed(IntPoint3(0, 0x4000, 0x700), IntPoint3(-20, 100, 15)));
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> coordinate(-300, 300);
    for (int i = 0; i < 200; ++i)
    {
        const IntPoint3 p(coordinate(random), coordinate(random), coordinate(random));
        IntPoint3 view;
        camera.Transform(&p, &view);
        GFXVertex a, b;
        camera.ProjectPoint(&view, &a);
        camera.TransformProject(&p, &b);
        // Going through integer view points may differ from the direct path by one pixel in x and
        // y, but depth must match exactly.
        EXPECT_NEAR(a.x, b.x, 1);
        EXPECT_NEAR(a.y, b.y, 1);
        EXPECT_EQ(a.z, b.z);
    }
}

TEST_F(CameraTest, TransformProjectMatchesTheComposedFormulaBitForBit)
{
    // The projection as transformPoint and roundToInt32 compose it, against TransformProject,
    // over transforms of every kind, offsets that make every point a tie or reach the int32
    // limits, and points at depth 1, behind the eye and near the limits.
    lockWithObject(identity());
    const auto composed = [&](const IntPoint3& object)
    {
        IntPoint3 p;
        transformPoint(&object, &camera.fState.objectToScreen, &p);
        // Depth is clamped to 1 and divided in double, the same way TransformProject is expected
        // to compute it.
        const double depth = static_cast<double>(std::max(p.y, 1));
        GFXVertex v;
        // offsetY minus z: screen y grows downward while view z grows upward.
        v.x = roundToInt32(static_cast<double>(camera.fOffsetX) + static_cast<double>(p.x) / depth);
        v.y = roundToInt32(static_cast<double>(camera.fOffsetY) - static_cast<double>(p.z) / depth);
        v.z = std::max(p.y, 1);
        v.w = static_cast<float>(1.0 / depth);
        return v;
    };
    struct Screen
    {
        FixedTransform transform;
        float offsetX, offsetY;
    };
    FixedTransform halves = identity(); // scale 0.5 with offsets 0.5: ties at depth 1 and 2
    // 0x8000 is one half in 16.16.
    halves.m[0] = halves.m[8] = 0x8000;
    halves.kind = FIXED_TRANSFORM_GENERAL;
    FixedTransform turned = placed(IntPoint3(0, 0, 0x2345), IntPoint3(-70, 3, 9));
    FixedTransform tilted = placed(IntPoint3(0x1234, 0x777, 0x5000), IntPoint3(40, -800, 12));
    FixedTransform huge = identity(); // scales of 2^14 push points past int32
    huge.m[0] = huge.m[8] = 0x40000000;
    huge.kind = FIXED_TRANSFORM_GENERAL;
    // A translation at the int32 limits, so transformed points reach and cross them.
    FixedTransform wrapped = placed(IntPoint3(0x4321, 0, 0), IntPoint3(INT32_MAX, INT32_MIN, 5));
    const Screen screens[] = {
        {identity(), 24.0f, 20.0f},
        {halves, 0.5f, 0.5f},
        {halves, -0.5f, 1.5f},
        {turned, 160.25f, -99.75f},
        {tilted, 3.0f, 7.5f},
        {huge, 0.0f, 0.0f},
        {wrapped, 2147483520.0f, -2147483648.0f},
        {identity(), 2147483647.0f, -2147483647.0f},
        {identity(), 0.5f, -0.5f}, // ties at the int32 limits
        {identity(), -0.5f, 0.5f},
        {turned, 0.3333333f, -1234.567f},
        {halves, -0.1f, 0.7f},
    };
    std::vector<IntPoint3> points = {
        {0, 1, 0},
        {1, 1, 1},
        {-1, 1, -1},
        {3, 1, -5},
        {5, 2, 7},
        {-7, 2, -9},
        {0, 0, 0},
        {10, -5, 10},
        {-3, -1, 4},
        {100, 3, -100},
        {INT32_MAX, 1, INT32_MIN},
        {INT32_MIN, 1, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MIN, INT32_MIN},
        {-2147483647, 2, 2147483647},
        {65535, 1, -65535},
        {1 << 17, 1, -(1 << 17)},
        {2147483646, 1, -2147483646},
        {-2147483646, 1, 2147483646},
        {-2147483647, 1, 2147483647},
        // A sixteenth of a pixel and less from a tie.
        {4097, 4096, -4095},
        {-8193, 4096, 12289},
        {1000001, 1000000, -999999},
        {3, 48, -5},
        {2147483645, 2147483646, -2147483645},
    };
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> small(-2000, 2000);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 300; ++i)
        points.emplace_back(small(random), small(random) / 8, small(random));
    for (int i = 0; i < 100; ++i)
        points.emplace_back(any(random), any(random), any(random));
    std::uniform_int_distribution<int32_t> depth(1, 5000);
    // x and z divided by 4096 keep x / depth and z / depth within range for depths 1 to 5000.
    for (int i = 0; i < 300; ++i)
        points.emplace_back(any(random) / 4096, depth(random), any(random) / 4096);
    // The rounding holds in every rounding mode; the mode is put back however the case ends.
    struct ModeGuard
    {
        // The destructor puts the starting mode back even when an ASSERT leaves the case early.
        int mode = std::fegetround();
        ~ModeGuard() { std::fesetround(mode); }
    } guard;
    // The expected vertex and the camera's vertex are both computed under the same mode, so they
    // must agree in every mode.
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO})
        for (const Screen& screen : screens)
        {
            ASSERT_EQ(std::fesetround(mode), 0);
            // These are set straight on the locked camera, so TransformProject uses them without
            // another lock.
            camera.fState.objectToScreen = screen.transform;
            camera.fOffsetX = screen.offsetX;
            camera.fOffsetY = screen.offsetY;
            for (const IntPoint3& p : points)
            {
                SCOPED_TRACE(testing::Message()
                             << mode << " " << screen.transform.kind << " " << screen.offsetX
                             << ": " << p.x << ", " << p.y << ", " << p.z);
                const GFXVertex expected = composed(p);
                GFXVertex v;
                camera.TransformProject(&p, &v);
                EXPECT_EQ(v.x, expected.x);
                EXPECT_EQ(v.y, expected.y);
                EXPECT_EQ(v.z, expected.z);
                // w is compared byte for byte, not by float equality.
                EXPECT_EQ(std::memcmp(&v.w, &expected.w, sizeof v.w), 0);
            }
        }
}

TEST_F(CameraTest, ProjectedSizeGrowsAsTheDistanceShrinks)
{
    // 250 pixels over 10 units gives scale 25.
    camera.fViewport.set(0, 0, 250, 100);
    camera.fWindow.set(-5, 2, 5, -2); // scale x 25
    lockWithObject(identity());
    // 10 * 25 / 5 = 50. 10 * 25 / 3 = 83.3 is truncated to 83. A distance of 0 is taken as 1,
    // giving 250.
    EXPECT_EQ(camera.ProjectSize(10, 5), 50);
    EXPECT_EQ(camera.ProjectSize(10, 50), 5);
    EXPECT_EQ(camera.ProjectSize(10, 3), 83);
    EXPECT_EQ(camera.ProjectSize(10, 0), 250);
}

TEST_F(CameraTest, SphereTestAnswersTheClipState)
{
    struct Case
    {
        const char* name;
        IntPoint3 centre;
        int32_t radius;
        int32_t state;
    };
    // Clip (4, 2)-(44, 38), offsets (24, 20), scale 1: at depth 100 the clip spans x from -2050
    // to 2050 and z from -1850 to 1850.
    const Case cases[] = {
        {"well inside", {0, 100, 0}, 10, VX_CLIP_INSIDE},
        {"behind the near plane", {0, -50, 0}, 10, VX_CLIP_OUTSIDE},
        // Across the near plane a sphere comes close to the eye, where every edge meets.
        {"crossing the near plane", {0, 5, 0}, 10, VX_CLIP_NEAR | VX_CLIP_EDGE},
        {"crossing the left edge", {-2050, 100, 0}, 10, VX_CLIP_EDGE},
        {"crossing the bottom edge", {0, 100, -1850}, 10, VX_CLIP_EDGE},
        {"past the right edge", {3000, 100, 0}, 10, VX_CLIP_OUTSIDE},
        {"past the top edge", {0, 100, 2500}, 10, VX_CLIP_OUTSIDE},
        {"just inside the left edge", {-1850, 100, 0}, 3, VX_CLIP_INSIDE},
        {"a little closer to it", {-1900, 100, 0}, 3, VX_CLIP_EDGE},
    };
    // The last two rows show that inside is answered conservatively: a radius-3 sphere 150 units
    // from the left edge already counts as crossing it.
    lockWithObject(identity());
    for (const Case& c : cases)
        EXPECT_EQ(camera.TestSphere(&c.centre, c.radius), c.state) << c.name;
}

// Points of a sphere, a few dozen directions around it.
std::vector<IntPoint3> surfacePoints(const IntPoint3& c, int32_t r)
{
    // 8 directions around the sphere times 7 heights gives 56 points, each rounded to integers.
    std::vector<IntPoint3> points;
    for (int a = 0; a < 8; ++a)
        for (int b = -3; b <= 3; ++b)
        {
            const double theta = a * M_PI / 4;
            const double phi = b * M_PI / 6.5;
            points.emplace_back(
                c.x + static_cast<int32_t>(std::lround(r * std::cos(phi) * std::cos(theta))),
                c.y + static_cast<int32_t>(std::lround(r * std::cos(phi) * std::sin(theta))),
                c.z + static_cast<int32_t>(std::lround(r * std::sin(phi))));
        }
    return points;
}

TEST_F(CameraTest, SphereInsideProjectsOnlyOntoTheClipRectangle)
{
    camera.fWorldToView = placed(IntPoint3(0x200, 0, 0x900), IntPoint3(0, 0, 0));
    lockWithObject(placed(IntPoint3(0, 0x1000, 0), IntPoint3(0, 0, 0)));
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> across(-2500, 2500);
    std::uniform_int_distribution<int32_t> depth(-50, 200);
    std::uniform_int_distribution<int32_t> size(1, 60);
    int inside = 0;
    int outside = 0;
    for (int i = 0; i < 300; ++i)
    {
        // Depths from -500 to 2000, so some spheres lie behind the eye or across the near plane.
        const IntPoint3 c(across(random), depth(random) * 10, across(random));
        const int32_t r = size(random);
        const int32_t state = camera.TestSphere(&c, r);
        for (const IntPoint3& p : surfacePoints(c, r))
        {
            IntPoint3 view;
            camera.Transform(&p, &view);
            GFXVertex s;
            camera.TransformProject(&p, &s);
            // A point counts only when it is in front of the near plane and its pixel lies in the
            // clip rectangle (4, 2)-(44, 38).
            const bool onClip =
                view.y >= camera.fNear && s.x >= 4 && s.x <= 44 && s.y >= 2 && s.y <= 38;
            // Inside promises every sampled point lands on the clip, and outside promises none
            // does. Edge and near answers are only counted.
            if (state == VX_CLIP_INSIDE)
            {
                EXPECT_TRUE(onClip) << "sphere " << i;
            }
            if (state == VX_CLIP_OUTSIDE)
            {
                EXPECT_FALSE(onClip) << "sphere " << i;
            }
        }
        inside += state == VX_CLIP_INSIDE;
        outside += state == VX_CLIP_OUTSIDE;
    }
    // The cases met every answer.
    EXPECT_GT(inside, 10);
    EXPECT_GT(outside, 10);
}

TEST_F(CameraTest, FacingTestComparesTheNormalWithTheCameraCentre)
{
    lockWithObject(placed(IntPoint3(0, 0, 0), IntPoint3(0, 0, 0)));
    struct Case
    {
        VXMeshVertex vertex;
        int32_t answer;
    };
    // The eye is at the origin, and a vertex faces it when its normal points toward the eye. The
    // fourth row's 2000000 * 0x10000 exceeds 32 bits, so a 32-bit product would give the wrong
    // sign.
    const Case cases[] = {
        {{{0, 50, 0}, {0, -0x10000, 0}}, VX_FACING},      // normal toward the eye
        {{{0, 50, 0}, {0, 0x10000, 0}}, 0},               // away
        {{{0, 50, 0}, {0x10000, 0, 0}}, 0},               // edge-on
        {{{0, 2000000, 0}, {0, -0x10000, 0}}, VX_FACING}, // 32 bits would overflow
        {{{0, -2000000, 0}, {0, -0x10000, 0}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera.TestFacing(&c.vertex), c.answer) << c.vertex.position.y;
}

// ---- A textured quad on a real surface ------------------------------------------------------

class CameraDrawTest : public CameraTest
{
protected:
    CameraDrawTest() : straight(48, 40)
    {
        // A pool of 3000 rasters for the span code, deleted again by the destructor.
        EXPECT_TRUE(GFXSurface::createRasterList(3000));
        std::unique_ptr<GFXBitmap> bitmap = GFXBitmap::create(64, 32, 8);
        // Texel values run from 1 to 200 and change along both axes, so a texel taken from the
        // wrong place shows up as a different value.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                bitmap->bits[y * bitmap->stride + x] =
                    static_cast<uint8_t>(1 + (x * 5 + y * 3) % 200);
        // The texture goes onto a page; map gives its origin and extent there, which the
        // hand-drawn quad uses below.
        map = VXTextureManager::registerTexture("wall", bitmap.get());
        material.fType = VX_MAT_TEXTURE;
        // The material names the texture by the name it was registered under.
        std::strcpy(material.fName, "wall");
        material.lock(nullptr);
        // Both surfaces share one palette, so equal pixel values mean equal drawing.
        surface.attachPalette(&palette);
        straight.attachPalette(&palette);
    }
    ~CameraDrawTest() override { GFXSurface::deleteRasterList(); }

    GuardedSurface straight;
    GFXPalette palette;
    VXMaterial material;
    const MapDef* map = nullptr;
};

TEST_F(CameraDrawTest, TexturedQuadThroughTheCameraMatchesTheQuadDrawnStraight)
{
    // Object corners two units deep, one past the viewport's right edge.
    const IntPoint3 corners[4] = {{-30, 2, 24}, {46, 2, 26}, {36, 2, -30}, {-34, 2, -28}};
    const FloatPoint2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    const int32_t screen[4][2] = {{9, 8}, {47, 7}, {42, 35}, {7, 34}};
    lockWithObject(identity());
    GFXVertex s[4];
    for (int i = 0; i < 4; ++i)
    {
        camera.TransformProject(&corners[i], &s[i]);
        ASSERT_EQ(s[i].x, screen[i][0]);
        ASSERT_EQ(s[i].y, screen[i][1]);
    }
    // Drawn while the camera is locked, so its clip, the viewport, applies.
    ri.drawTexturedQuad(&material, &s[0], &s[1], &s[2], &s[3], &uv[0], &uv[1], &uv[2], &uv[3]);
    camera.Unlock();
    ri.Unlock();

    // The same quad by hand: the texels of the texture's place in its page, the viewport as
    // the clip rectangle.
    GFXVertex v[4];
    FloatPoint2 t[4];
    GFXVertex* vp[4];
    FloatPoint2* tp[4];
    for (int i = 0; i < 4; ++i)
    {
        // Depth 2 and w = 1 / 2, as the projection gives them.
        v[i].set(screen[i][0], screen[i][1], 2, 0.5f);
        // uv in 0..1 is mapped onto the texture's place in its page.
        t[i] = FloatPoint2(map->getOrigin()[0] + uv[i].x * map->getExtent()[0],
                           map->getOrigin()[1] + uv[i].y * map->getExtent()[1]);
        vp[i] = &v[i];
        tp[i] = &t[i];
    }
    GFXPoly poly{vp, tp, nullptr, 4, GFX_POLY_TEXTURE, map->getSheetBitmap(), 0, nullptr, 0};
    const IntRect viewport(4, 2, 44, 38);
    // The same clip the camera lock puts on the drawn surface.
    straight.setClipRect(&viewport);
    straight.lock();
    GFXDrawPoly(&straight, &poly);
    straight.unlock();

    int drawn = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
        {
            // Every pixel must match the straight quad. Outside the viewport, the drawn surface
            // must still show the background.
            ASSERT_EQ(surface.at(x, y), straight.at(x, y)) << x << "," << y;
            const bool inViewport = x >= 4 && x <= 44 && y >= 2 && y <= 38;
            if (!inViewport)
            {
                EXPECT_EQ(surface.at(x, y), GuardedSurface::kBackground) << x << "," << y;
            }
            drawn += surface.at(x, y) != GuardedSurface::kBackground;
        }
    // At least 800 drawn pixels, so the comparison is not passed by drawing nothing. The guards
    // show nothing was written past the surface, and Unlock has put back the full clip.
    EXPECT_GT(drawn, 800);
    EXPECT_TRUE(surface.guardsIntact());
    expectRect(*surface.getClipRect(), 0, 0, 47, 39);
}

} // namespace
