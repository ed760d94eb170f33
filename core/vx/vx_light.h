// Scene lighting: up to 10 installed lights that turn a vertex normal into an intensity
// 0..0xFFFF for the current object. All sun lights (a constant direction and intensity) are
// folded into one direction and one intensity per object, so a vertex costs one dot product
// plus one call per other light. One scene lighting at a time is locked.
#ifndef VX_LIGHT_H
#define VX_LIGHT_H

#include <cstdint>

#include "m_point.h"
#include "m_xform.h"
#include "vx_vertex.h"

class VXSceneLighting;

// A light. The base contributes nothing and is no sun; kinds override the six operations.
class VXLight
{
public:
    VXLight() = default;
    virtual ~VXLight() = default;
    VXLight(const VXLight&) = delete;
    VXLight& operator=(const VXLight&) = delete;

    // A sun light's intensity and its aim scaled by it; fatal unless a sun and locked.
    int32_t GetSunIntensity() const;
    const IntPoint3* GetSunScaledAim() const;
    // Fatal unless locked; clears the lock flag.
    void Unlock();

    // The six operations, in the order the scene lighting calls them.
    virtual void Prepare(VXSceneLighting* lighting);
    virtual void Prepare(const IntPoint3* centre, int32_t radius, VXSceneLighting* lighting);
    virtual int32_t IsSun() const { return 0; }
    // The light's intensity for an intensity value, and at a vertex of the current object.
    virtual int32_t CalcIntensity(int32_t value);
    virtual int32_t CalcIntensity(const VXMeshVertex* vertex);
    virtual void Lock();

    int32_t fLocked = 0;              // 1 while its scene lighting is locked
    int32_t fPrepared = 0;            // prepared for the current object transform
    int32_t fSunIntensity = 0;        // a sun's intensity, 0..0xFFFF
    IntPoint3 fSunScaledAim{0, 0, 0}; // a sun's aim (16.16 unit vector) times its intensity
};

// A sun: parallel light of one intensity travelling along aim, a world-space direction whose
// length is 1.0 (16.16). A face lit head-on gets its intensity, one edge-on half of it and one
// facing away nothing; its aim and intensity stay constant while locked.
class VXSunLight : public VXLight
{
public:
    VXSunLight(int32_t intensity, const IntPoint3& aim);

    int32_t IsSun() const override { return 1; }
    void Lock() override;

    int32_t fIntensity;
    IntPoint3 fAim;
};

class VXSceneLighting
{
public:
    static constexpr int MAX_LIGHTS = 10;

    // No lights, ambient 0, unlocked.
    VXSceneLighting();
    VXSceneLighting(const VXSceneLighting&) = delete;
    VXSceneLighting& operator=(const VXSceneLighting&) = delete;

    // The locked scene lighting; null (after a fatal assertion) when none is.
    static VXSceneLighting* GetLocked();
    // Locks every installed light; fatal when this or another one is locked.
    void Lock();
    void Unlock();
    // Only while unlocked. InstallLight appends and answers the new count (at most 10, each
    // light once); RemoveLight moves the last installed light into the removed one's place.
    int32_t InstallLight(VXLight* light);
    void RemoveLight(VXLight* light);

    // Prepares every light for the current object (with its bounding sphere, or without).
    void Prepare(const IntPoint3* centre, int32_t radius);
    void Prepare();
    // The intensity at a vertex of the current object, and for an intensity value; both
    // 0..0xFFFF and fatal unless prepared.
    int32_t CalcIntensity(const VXMeshVertex* vertex);
    int32_t CalcIntensity(int32_t value);
    // Called by the camera whenever its object transform changes.
    void prepareAfterTransform();

    FixedTransform fInverseObject; // world to object, valid while fHasObjectTransform
    int32_t fAmbient;              // base intensity, 0..0xFFFF scale
    int32_t fSunIntensity;         // half the sum of the suns' intensities
    IntPoint3 fSunAim;             // the sum of the suns' scaled aims, >> 5
    IntPoint3 fObjectSunAim;       // fSunAim in object coordinates
    int32_t fnInstalled;
    int32_t fnOthers;
    VXLight* fpInstalled[MAX_LIGHTS]; // borrowed, in installation order
    VXLight* fpOthers[MAX_LIGHTS];    // the non-sun lights of the current preparation
    int32_t fHasObjectTransform;
    int32_t fPrepared;

    static VXSceneLighting* sfpLocked;

private:
    template <typename PrepareLight> void prepareLights(PrepareLight&& prepare);
    int32_t findLight(const VXLight* light) const;
};

#endif
