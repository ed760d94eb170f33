// Scene lighting and lights: the light list, the lock protocol, the per-object preparation
// that folds the suns together, and the intensity arithmetic.
#include "vx_light.h"

#include <algorithm>

#include "assertlog.h"
#include "m_fixed.h"
#include "vx_camera.h"

namespace
{

constexpr int32_t INTENSITY_MAX = 0xFFFF;

// Takes 64 bits so that sums of ambient, suns and other lights are bounded before narrowing: -5
// gives 0 and 0x12345 gives 0xFFFF.
int32_t clampIntensity(int64_t i)
{
    return static_cast<int32_t>(std::clamp<int64_t>(i, 0, INTENSITY_MAX));
}

} // namespace

// ---- VXLight ---------------------------------------------------------------------------------

int32_t VXLight::GetSunIntensity() const
{
    // Both checks are needed: only VXSunLight::Lock fills the cached fields, and on any other
    // light they keep their initial 0.
    AssertFatal(IsSun() != 0, "VXLight::GetSunIntensity: sun type optimization not enabled");
    AssertFatal(fLocked != 0, "VXLight::GetSunIntensity: must call lock() first");
    return fSunIntensity;
}

const IntPoint3* VXLight::GetSunScaledAim() const
{
    AssertFatal(IsSun() != 0, "VXLight::GetSunScaledAim: sun type optimization not enabled");
    AssertFatal(fLocked != 0, "VXLight::GetSunScaledAim: must call lock() first");
    return &fSunScaledAim;
}

void VXLight::Unlock()
{
    AssertFatal(fLocked != 0, "VXLight::Unlock: must call lock() first");
    fLocked = 0;
}

// Both base overloads ignore their arguments and only mark the light prepared.
void VXLight::Prepare(VXSceneLighting*)
{
    fPrepared = 1;
}

void VXLight::Prepare(const IntPoint3*, int32_t, VXSceneLighting*)
{
    fPrepared = 1;
}

int32_t VXLight::CalcIntensity(int32_t)
{
    return 0;
}

int32_t VXLight::CalcIntensity(const VXMeshVertex*)
{
    return 0;
}

void VXLight::Lock()
{
    fLocked = 1;
}

VXSunLight::VXSunLight(int32_t intensity, const IntPoint3& aim) : fIntensity(intensity), fAim(aim)
{
}

// Caches both values once per lock, so they stay fixed while locked. Each aim component is scaled
// by the intensity in 16.16, so a head-on component of 1.0 carries the intensity itself.
void VXSunLight::Lock()
{
    VXLight::Lock();
    fSunIntensity = fIntensity;
    fSunScaledAim.set(fixedMultiply(fAim.x, fIntensity), fixedMultiply(fAim.y, fIntensity),
                      fixedMultiply(fAim.z, fIntensity));
}

// ---- VXSceneLighting -------------------------------------------------------------------------

VXSceneLighting* VXSceneLighting::sfpLocked = nullptr;

// fInverseObject starts as identity, but it is read only after prepareAfterTransform has replaced
// it, because prepareLights refuses to run until fHasObjectTransform is set.
VXSceneLighting::VXSceneLighting()
    : fAmbient(0), fSunIntensity(0), fSunAim(0, 0, 0), fObjectSunAim(0, 0, 0), fnInstalled(0),
      fnOthers(0), fpInstalled{}, fpOthers{}, fHasObjectTransform(0), fPrepared(0)
{
    for (int32_t& m : fInverseObject.m)
        m = 0;
    fInverseObject.m[0] = fInverseObject.m[3] = fInverseObject.m[8] = FIXED_ONE;
    fInverseObject.kind = FIXED_TRANSFORM_IDENTITY;
    fInverseObject.translation.set(0, 0, 0);
}

VXSceneLighting* VXSceneLighting::GetLocked()
{
    AssertFatal(sfpLocked != nullptr, "VXSceneLighting::GetLocked: must call lock() first");
    return sfpLocked;
}

void VXSceneLighting::Lock()
{
    if (sfpLocked == this)
    {
        AssertFatal(false, "VXSceneLighting::Lock: must call unlock() first");
        return;
    }
    if (sfpLocked != nullptr)
    {
        AssertFatal(false, "VXSceneLighting::Lock: only one SceneLighting object may be locked");
        return;
    }
    // Lights are locked first so that their sun values are cached. prepareAfterTransform then
    // picks up an object transform the locked camera already has, because the camera re-prepares
    // only a lighting that is locked.
    for (int32_t i = 0; i < fnInstalled; ++i)
        fpInstalled[i]->Lock();
    prepareAfterTransform();
    sfpLocked = this;
}

void VXSceneLighting::Unlock()
{
    if (sfpLocked != this)
    {
        AssertFatal(false, "VXSceneLighting::Unlock: must call lock() first");
        return;
    }
    for (int32_t i = 0; i < fnInstalled; ++i)
        fpInstalled[i]->Unlock();
    sfpLocked = nullptr;
}

// Linear search over at most ten lights; -1 when absent.
int32_t VXSceneLighting::findLight(const VXLight* light) const
{
    for (int32_t i = 0; i < fnInstalled; ++i)
        if (fpInstalled[i] == light)
            return i;
    return -1;
}

int32_t VXSceneLighting::InstallLight(VXLight* light)
{
    if (light == nullptr)
    {
        AssertFatal(false, "VXSceneLighting::InstallLight: attempt to install null pointer");
        return fnInstalled;
    }
    if (sfpLocked == this)
    {
        AssertFatal(false, "VXSceneLighting::InstallLight: must call unlock() first");
        return fnInstalled;
    }
    if (fnInstalled >= MAX_LIGHTS)
    {
        AssertFatal(false, "VXSceneLighting::InstallLight: too many lights installed");
        return fnInstalled;
    }
    if (findLight(light) >= 0)
    {
        AssertFatal(false, "VXLightSceneLighting::InstallLight: light installed more than once");
        return fnInstalled;
    }
    fpInstalled[fnInstalled++] = light;
    fPrepared = 0;
    return fnInstalled;
}

void VXSceneLighting::RemoveLight(VXLight* light)
{
    if (light == nullptr)
    {
        AssertFatal(false, "VXSceneLighting::RemoveLight: attempt to remove null pointer");
        return;
    }
    if (sfpLocked == this)
    {
        AssertFatal(false, "VXSceneLighting::RemoveLight: must call unlock() first");
        return;
    }
    const int32_t at = findLight(light);
    if (at < 0)
    {
        AssertFatal(false, "VXLightSceneLighting::RemoveLight: light must be installed first");
        return;
    }
    // Installation order is not kept: removing the first of three moves the third into slot 0.
    // Removing the last copies it onto itself and then clears it.
    fpInstalled[at] = fpInstalled[fnInstalled - 1];
    fpInstalled[--fnInstalled] = nullptr;
    fPrepared = 0;
}

void VXSceneLighting::prepareAfterTransform()
{
    fPrepared = 0;
    // Reads the camera's static directly rather than calling VXCamera::GetLocked, which would fail
    // fatally when no camera is locked.
    VXCamera* camera = VXCamera::sfpLocked;
    if (camera == nullptr || !camera->hasObjectTransform())
    {
        fHasObjectTransform = 0;
        return;
    }
    // The inverse brings the world-space sun aim into object coordinates once per object, so
    // vertex normals are used as stored.
    fInverseObject = camera->fState.object;
    fInverseObject.inverse();
    for (int32_t i = 0; i < fnInstalled; ++i)
        fpInstalled[i]->fPrepared = 0;
    fHasObjectTransform = 1;
}

template <typename PrepareLight> void VXSceneLighting::prepareLights(PrepareLight&& prepare)
{
    if (sfpLocked != this)
    {
        AssertFatal(false, "VXSceneLighting::Prepare: must call lock() first");
        return;
    }
    if (!fHasObjectTransform)
    {
        AssertFatal(false, "VXSceneLighting::Prepare: must call setObjectTransform() first");
        return;
    }
    // The sums are formed in 64 bits: ten suns at full intensity overflow no field.
    int64_t sunIntensity = 0;
    int64_t aim[3] = {0, 0, 0};
    // fpOthers is rebuilt on each preparation, in installation order among the non-sun lights.
    fnOthers = 0;
    for (int32_t i = 0; i < fnInstalled; ++i)
    {
        VXLight* light = fpInstalled[i];
        prepare(light);
        if (light->IsSun())
        {
            sunIntensity += light->GetSunIntensity();
            const IntPoint3* scaled = light->GetSunScaledAim();
            aim[0] += scaled->x;
            aim[1] += scaled->y;
            aim[2] += scaled->z;
        }
        else
            fpOthers[fnOthers++] = light;
    }
    fSunIntensity = static_cast<int32_t>(sunIntensity / 2);
    fSunAim.set(static_cast<int32_t>(aim[0] >> 5), static_cast<int32_t>(aim[1] >> 5),
                static_cast<int32_t>(aim[2] >> 5));
    transformVector(&fSunAim, &fInverseObject, &fObjectSunAim);
    fPrepared = 1;
}

void VXSceneLighting::Prepare(const IntPoint3* centre, int32_t radius)
{
    prepareLights([&](VXLight* light) { light->Prepare(centre, radius, this); });
}

void VXSceneLighting::Prepare()
{
    prepareLights([&](VXLight* light) { light->Prepare(this); });
}

int32_t VXSceneLighting::CalcIntensity(const VXMeshVertex* vertex)
{
    if (!fPrepared)
    {
        AssertFatal(false, "VXSceneLighting::CalcIntensity: must call prepare() first");
        return 0;
    }
    // 64-bit products: a strong sun sum against a normal overflows 32 bits.
    const IntPoint3& n = vertex->normal;
    const int64_t d = int64_t{n.x} * fObjectSunAim.x + int64_t{n.y} * fObjectSunAim.y +
                      int64_t{n.z} * fObjectSunAim.z;
    // Negating makes a face lit from the front, whose normal points against the travel direction,
    // add light. A face turned away subtracts, at most cancelling fSunIntensity.
    int64_t i = int64_t{fAmbient} + ((-d) >> 12) + fSunIntensity;
    if (fnOthers > 0)
    {
        int64_t others = 0;
        for (int32_t k = 0; k < fnOthers; ++k)
            others += fpOthers[k]->CalcIntensity(vertex);
        // The other lights' total is clamped on its own first, so together they add at most 0xFFFF
        // and never darken the vertex.
        i += clampIntensity(others);
    }
    return clampIntensity(i);
}

int32_t VXSceneLighting::CalcIntensity(int32_t value)
{
    if (!fPrepared)
    {
        AssertFatal(false, "VXSceneLighting::CalcIntensity: must call prepare() first");
        return 0;
    }
    // With no normal, the suns count as head-on: twice the halved sum gives the full sum back,
    // less one when that sum was odd. For example, suns of 3 and 4 give 7 / 2 = 3, then 6.
    int64_t i = int64_t{fAmbient} + 2 * int64_t{fSunIntensity};
    for (int32_t k = 0; k < fnOthers; ++k)
        i += fpOthers[k]->CalcIntensity(value);
    return clampIntensity(i);
}
