// Scene lighting: the lights table, the lock protocol, the preparation that folds the suns
// together and the intensities it answers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "assertlog.h"
#include "fatals.h"
#include "guardedsurface.h"
#include "tempdir.h"
#include "vx_camera.h"
#include "vx_light.h"
#include "vx_rendi.h"

namespace
{

// A light that is no sun and answers a fixed intensity, counting its calls.
class CountingLight : public VXLight
{
public:
    explicit CountingLight(int32_t answer = 0) : fAnswer(answer) {}
    // The plain overload clears fCentre so a test can tell which overload ran last, then forwards
    // to the base so its own bookkeeping, such as fPrepared, still happens.
    void Prepare(VXSceneLighting* lighting) override
    {
        ++fPrepares;
        fCentre = nullptr;
        VXLight::Prepare(lighting);
    }
    void Prepare(const IntPoint3* centre, int32_t radius, VXSceneLighting* lighting) override
    {
        ++fPrepares;
        fCentre = centre;
        fRadius = radius;
        VXLight::Prepare(centre, radius, lighting);
    }
    // Keeps the argument so a test can check that the scene's scalar overload passes it through
    // unchanged.
    int32_t CalcIntensity(int32_t value) override
    {
        ++fCalls;
        fValue = value;
        return fAnswer;
    }
    int32_t CalcIntensity(const VXMeshVertex*) override
    {
        ++fCalls;
        return fAnswer;
    }
    // Returned by both intensity overloads, whatever the vertex or value.
    int32_t fAnswer;
    int fPrepares = 0;
    int fCalls = 0;
    const IntPoint3* fCentre = nullptr;
    int32_t fRadius = 0;
    int32_t fValue = 0;
};

// A sun that counts the intensity calls it should never get.
class CountingSun : public VXSunLight
{
public:
    using VXSunLight::VXSunLight;
    // Only the vertex overload is counted; a nonzero count shows the lighting asked this sun
    // directly instead of folding it.
    int32_t CalcIntensity(const VXMeshVertex*) override
    {
        ++fCalls;
        return 0;
    }
    int fCalls = 0;
};

// Gives the given rotation angles and no translation, so only the rotation can change how a sun's
// aim reaches the object.
FixedTransform placed(const IntPoint3& angles)
{
    FixedTransform t;
    t.set(angles, IntPoint3(0, 0, 0));
    return t;
}

// The vertex sits at the origin; only its normal matters to these intensities, with 0x10000 used
// as length 1.0.
VXMeshVertex withNormal(int32_t x, int32_t y, int32_t z)
{
    return VXMeshVertex{{0, 0, 0}, {x, y, z}};
}

const IntPoint3 kDown(0, 0, -0x10000); // a sun shining straight down

class LightingTest : public ::testing::Test
{
protected:
    // The viewport covers pixels 0 to 15, the whole 16 by 16 surface the interface draws on.
    LightingTest() : surface(16, 16), ri(&surface)
    {
        AssertLog::setThrowOnFatal(true);
        camera.fViewport.set(0, 0, 15, 15);
        camera.fWindow.set(-1, 1, 1, -1);
    }
    ~LightingTest() override
    {
        // The test's lights are gone by now: the lighting is let go without unlocking them.
        VXSceneLighting::sfpLocked = nullptr;
        // The camera and interface are fixture members and still alive, so they are unlocked
        // properly; the check avoids the fatal that Unlock gives on an object that is not locked.
        if (VXCamera::sfpLocked != nullptr)
            VXCamera::sfpLocked->Unlock();
        if (VXRenderInterface::sfpLocked != nullptr)
            VXRenderInterface::sfpLocked->Unlock();
    }
    // A frame as the parts draw one: interface, camera, lighting, object, prepare.
    void beginFrame(const FixedTransform& object)
    {
        ri.Lock();
        camera.Lock();
        lighting.Lock();
        // Prepare fails with a fatal unless the camera holds an object transform.
        camera.SetObjectTransform(&object);
        lighting.Prepare();
    }

    // Declared first, the folder is built before the other members and destroyed after them.
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    GuardedSurface surface;
    VXRenderInterface ri;
    VXCamera camera;
    VXSceneLighting lighting;
};

// ---- The lights table ------------------------------------------------------------------------

TEST_F(LightingTest, InstallAppendsUpToTenLightsEachOnce)
{
    // InstallLight answers the new count, 1 through 10; the eleventh light is refused with a fatal
    // and the count stays 10.
    std::vector<CountingLight> lights(11);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lighting.InstallLight(&lights[i]), i + 1);
    EXPECT_EQ(fatalText([&] { lighting.InstallLight(&lights[10]); }),
              "VXSceneLighting::InstallLight: too many lights installed");
    EXPECT_EQ(lighting.fnInstalled, 10);
    // Freeing a slot makes the next refusal come from the duplicate check, since lights[0] is
    // still installed.
    lighting.RemoveLight(&lights[9]);
    EXPECT_EQ(fatalText([&] { lighting.InstallLight(&lights[0]); }),
              "VXLightSceneLighting::InstallLight: light installed more than once");
    EXPECT_EQ(fatalText([&] { lighting.InstallLight(nullptr); }),
              "VXSceneLighting::InstallLight: attempt to install null pointer");
    // Nine shows that neither refused call added a light.
    EXPECT_EQ(lighting.fnInstalled, 9);
}

TEST_F(LightingTest, RemoveMovesTheLastLightIntoThePlace)
{
    CountingLight a, b, c, d;
    lighting.InstallLight(&a);
    lighting.InstallLight(&b);
    lighting.InstallLight(&c);
    // The last light c fills a's slot, so the order is not kept: [a, b, c] becomes [c, b].
    lighting.RemoveLight(&a);
    EXPECT_EQ(lighting.fnInstalled, 2);
    EXPECT_EQ(lighting.fpInstalled[0], &c);
    EXPECT_EQ(lighting.fpInstalled[1], &b);
    lighting.RemoveLight(&b);
    EXPECT_EQ(lighting.fnInstalled, 1);
    EXPECT_EQ(lighting.fpInstalled[0], &c);
    EXPECT_EQ(fatalText([&] { lighting.RemoveLight(&d); }),
              "VXLightSceneLighting::RemoveLight: light must be installed first");
    EXPECT_EQ(fatalText([&] { lighting.RemoveLight(nullptr); }),
              "VXSceneLighting::RemoveLight: attempt to remove null pointer");
}

TEST_F(LightingTest, LightsChangeOnlyWhileUnlocked)
{
    CountingLight a, b;
    lighting.InstallLight(&a);
    lighting.Lock();
    EXPECT_EQ(fatalText([&] { lighting.InstallLight(&b); }),
              "VXSceneLighting::InstallLight: must call unlock() first");
    EXPECT_EQ(fatalText([&] { lighting.RemoveLight(&a); }),
              "VXSceneLighting::RemoveLight: must call unlock() first");
    EXPECT_EQ(lighting.fnInstalled, 1);
}

// ---- Lock protocol ---------------------------------------------------------------------------

TEST_F(LightingTest, LockLocksEveryLightAndOnlyOneLightingAtATime)
{
    // Locking the lighting locks each installed light, sun or not, and unlocking releases them
    // again.
    VXSunLight sun(0x8000, kDown);
    CountingLight other;
    lighting.InstallLight(&sun);
    lighting.InstallLight(&other);
    VXSceneLighting second;
    EXPECT_EQ(fatalText([&] { (void)VXSceneLighting::GetLocked(); }),
              "VXSceneLighting::GetLocked: must call lock() first");
    EXPECT_EQ(fatalText([&] { lighting.Unlock(); }),
              "VXSceneLighting::Unlock: must call lock() first");
    lighting.Lock();
    EXPECT_EQ(VXSceneLighting::GetLocked(), &lighting);
    EXPECT_EQ(sun.fLocked, 1);
    EXPECT_EQ(other.fLocked, 1);
    EXPECT_EQ(fatalText([&] { lighting.Lock(); }),
              "VXSceneLighting::Lock: must call unlock() first");
    // The lock is shared by all instances: while one lighting is locked, a second cannot lock.
    EXPECT_EQ(fatalText([&] { second.Lock(); }),
              "VXSceneLighting::Lock: only one SceneLighting object may be locked");
    lighting.Unlock();
    EXPECT_EQ(sun.fLocked, 0);
    EXPECT_EQ(other.fLocked, 0);
    EXPECT_EQ(VXSceneLighting::sfpLocked, nullptr);
}

TEST_F(LightingTest, SunValuesNeedASunThatIsLocked)
{
    VXSunLight sun(0x8000, kDown);
    CountingLight other;
    EXPECT_EQ(fatalText([&] { (void)sun.GetSunIntensity(); }),
              "VXLight::GetSunIntensity: must call lock() first");
    EXPECT_EQ(fatalText([&] { (void)sun.GetSunScaledAim(); }),
              "VXLight::GetSunScaledAim: must call lock() first");
    EXPECT_EQ(fatalText([&] { sun.Unlock(); }), "VXLight::Unlock: must call lock() first");
    other.Lock();
    // A locked light that is no sun refuses the sun values instead of answering them.
    EXPECT_EQ(fatalText([&] { (void)other.GetSunIntensity(); }),
              "VXLight::GetSunIntensity: sun type optimization not enabled");
    EXPECT_EQ(fatalText([&] { (void)other.GetSunScaledAim(); }),
              "VXLight::GetSunScaledAim: sun type optimization not enabled");
    sun.Lock();
    EXPECT_EQ(sun.GetSunIntensity(), 0x8000);
    // The scaled aim is the aim times the intensity: -0x10000 * 0x8000 / 0x10000 = -0x8000.
    EXPECT_EQ(sun.GetSunScaledAim()->z, -0x8000);
}

TEST_F(LightingTest, PrepareNeedsTheLockAndAnObjectTransform)
{
    // The required order is lock, set the object transform, prepare, then ask for intensities.
    EXPECT_EQ(fatalText([&] { lighting.Prepare(); }),
              "VXSceneLighting::Prepare: must call lock() first");
    ri.Lock();
    camera.Lock();
    lighting.Lock();
    EXPECT_EQ(fatalText([&] { lighting.Prepare(); }),
              "VXSceneLighting::Prepare: must call setObjectTransform() first");
    const VXMeshVertex up = withNormal(0, 0, 0x10000);
    EXPECT_EQ(fatalText([&] { (void)lighting.CalcIntensity(&up); }),
              "VXSceneLighting::CalcIntensity: must call prepare() first");
    const FixedTransform object = placed(IntPoint3(0, 0, 0));
    camera.SetObjectTransform(&object);
    lighting.Prepare();
    // With no lights and the default ambient, the answer is zero.
    EXPECT_EQ(lighting.CalcIntensity(&up), 0);
    // A new object transform needs a new preparation.
    camera.SetObjectTransform(&object);
    EXPECT_EQ(fatalText([&] { (void)lighting.CalcIntensity(&up); }),
              "VXSceneLighting::CalcIntensity: must call prepare() first");
}

// ---- Intensities -----------------------------------------------------------------------------

TEST_F(LightingTest, IntensityTowardPerpendicularAndAwayFromASun)
{
    VXSunLight sun(0x8000, kDown);
    lighting.InstallLight(&sun);
    lighting.fAmbient = 0x1000;
    beginFrame(placed(IntPoint3(0, 0, 0)));
    struct Case
    {
        const char* name;
        VXMeshVertex vertex;
        int32_t intensity;
    };
    // The sun adds intensity times (1 - cos)/2, where cos compares normal and aim: a normal facing
    // the sun gives 0x8000, a perpendicular one 0x4000 and a normal pointing away nothing, each on
    // top of the ambient 0x1000.
    const Case cases[] = {
        {"toward", withNormal(0, 0, 0x10000), 0x1000 + 0x8000},
        {"perpendicular", withNormal(0x10000, 0, 0), 0x1000 + 0x4000},
        {"away", withNormal(0, 0, -0x10000), 0x1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lighting.CalcIntensity(&c.vertex), c.intensity) << c.name;
    // The scalar overload with 0 gives the same answer as a normal facing the sun.
    EXPECT_EQ(lighting.CalcIntensity(0), 0x1000 + 0x8000);
}

TEST_F(LightingTest, SunAimIsTurnedIntoObjectCoordinates)
{
    VXSunLight sun(0x8000, kDown);
    lighting.InstallLight(&sun);
    // The object lies on its side: its y axis points up in the world.
    const FixedTransform object = placed(IntPoint3(0x4000, 0, 0));
    beginFrame(object);
    IntPoint3 objectUp;
    const IntPoint3 worldUp(0, 0, 0x10000);
    FixedTransform toObject = object;
    toObject.inverse();
    // Turning world up by the inverse object transform gives the object-space normal that faces
    // the sun, so it must get the full 0x8000.
    transformVector(&worldUp, &toObject, &objectUp);
    const VXMeshVertex up = withNormal(objectUp.x, objectUp.y, objectUp.z);
    // A tolerance of 2 leaves room for fixed-point rounding in the rotation and its inverse.
    EXPECT_NEAR(lighting.CalcIntensity(&up), 0x8000, 2);
    const VXMeshVertex objectZ = withNormal(0, 0, 0x10000);
    // The object's own z axis now lies across the sun's aim, so it gets half the intensity.
    EXPECT_NEAR(lighting.CalcIntensity(&objectZ), 0x4000, 2);
}

TEST_F(LightingTest, SunsAreFoldedAndMakeNoIntensityCalls)
{
    CountingSun a(0x6000, kDown);
    CountingSun b(0x2000, IntPoint3(0x10000, 0, 0));
    lighting.InstallLight(&a);
    lighting.InstallLight(&b);
    beginFrame(placed(IntPoint3(0, 0, 0)));
    // The folded intensity is half of 0x6000 + 0x2000, and no sun remains to be asked one by one.
    EXPECT_EQ(lighting.fSunIntensity, 0x4000);
    EXPECT_EQ(lighting.fnOthers, 0);
    const VXMeshVertex up = withNormal(0, 0, 0x10000);
    // Sun b's aim lies across the up normal, so only a's scaled aim -0x6000 counts, adding half of
    // it, 0x3000.
    EXPECT_EQ(lighting.CalcIntensity(&up), 0x4000 + 0x3000);
    EXPECT_EQ(a.fCalls + b.fCalls, 0);
}

TEST_F(LightingTest, OtherLightsAddTheirClampedSum)
{
    VXSunLight sun(0x4000, kDown);
    CountingLight l1(0x7000), l2(0x7000), l3(0x7000);
    lighting.InstallLight(&l1);
    lighting.InstallLight(&sun);
    lighting.InstallLight(&l2);
    lighting.fAmbient = 0x100;
    beginFrame(placed(IntPoint3(0, 0, 0)));
    // Only the lights that are no sun are listed, in install order with the sun skipped.
    EXPECT_EQ(lighting.fnOthers, 2);
    EXPECT_EQ(lighting.fpOthers[0], &l1);
    EXPECT_EQ(lighting.fpOthers[1], &l2);
    const VXMeshVertex away = withNormal(0, 0, -0x10000);
    // A normal facing away takes nothing from the sun, so only the ambient 0x100 and the two
    // answers of 0x7000 remain.
    EXPECT_EQ(lighting.CalcIntensity(&away), 0x100 + 0xE000);
    EXPECT_EQ(l1.fCalls, 1);
    // The ambient and the other lights already give 0xE100; the sun's share pushes the total past
    // 0xFFFF, and it is held there.
    EXPECT_EQ(lighting.CalcIntensity(5), 0xFFFF);
    EXPECT_EQ(l2.fValue, 5);

    // The table can change only while the lighting is unlocked, so adding l3 needs an unlock, a
    // lock and a new Prepare.
    lighting.Unlock();
    lighting.InstallLight(&l3);
    lighting.Lock();
    lighting.Prepare();
    // 0x15000 from the others is held at 0xFFFF before it is added.
    lighting.fAmbient = -0x10000;
    // The others are held at 0xFFFF, the ambient brings the total to 0xFFFF - 0x10000 = -1, and
    // that is held at 0.
    EXPECT_EQ(lighting.CalcIntensity(&away), 0); // -1 held at 0
    lighting.fAmbient = -0x8000;
    // 0x7FFF shows the others are clamped before the ambient is added; clamping only at the end
    // would give 0x15000 - 0x8000 = 0xD000.
    EXPECT_EQ(lighting.CalcIntensity(&away), 0xFFFF - 0x8000);
}

TEST_F(LightingTest, PrepareWithBoundsHandsThemToEachLight)
{
    CountingLight light;
    lighting.InstallLight(&light);
    beginFrame(placed(IntPoint3(0, 0, 0)));
    EXPECT_EQ(light.fPrepares, 1);
    // beginFrame prepares without bounds, so the plain overload ran.
    EXPECT_EQ(light.fCentre, nullptr);
    const IntPoint3 centre(1, 2, 3);
    lighting.Prepare(&centre, 40);
    EXPECT_EQ(light.fPrepares, 2);
    EXPECT_EQ(light.fCentre, &centre);
    EXPECT_EQ(light.fRadius, 40);
    // The base Prepare marks the light as prepared.
    EXPECT_EQ(light.fPrepared, 1);
    camera.SetObjectTransform(&camera.fState.object);
    // Setting the camera's object transform again clears each light's prepared mark, so a new
    // Prepare is needed.
    EXPECT_EQ(light.fPrepared, 0);
}

TEST_F(LightingTest, ResultsStayIn0To0xFFFFWithoutOverflow)
{
    std::vector<std::unique_ptr<VXSunLight>> suns;
    for (int i = 0; i < 10; ++i)
    {
        // Ten suns at 0xFFFF fold to five times 0xFFFF, already past the range of a result.
        suns.push_back(std::make_unique<VXSunLight>(0xFFFF, kDown));
        lighting.InstallLight(suns.back().get());
    }
    lighting.fAmbient = 0x8000;
    beginFrame(placed(IntPoint3(0, 0, 0)));
    // Normals far longer than 1.0: the products overflow 32 bits.
    const VXMeshVertex up = withNormal(0, 0, 0x40000000);
    const VXMeshVertex down = withNormal(0, 0, -0x40000000);
    EXPECT_EQ(lighting.CalcIntensity(&up), 0xFFFF);
    EXPECT_EQ(lighting.CalcIntensity(&down), 0);
    // Even a hugely negative ambient must still be held at 0 and must not wrap around.
    lighting.fAmbient = -0x7FFFFFFF;
    EXPECT_EQ(lighting.CalcIntensity(0), 0);
}

} // namespace
