// The camera: lock protocol, transform state, save slots, projection and the view tests.
#include "vx_camera.h"

#include <algorithm>
#include <cmath>

#include "assertlog.h"
#include "g_surfac.h"
#include "m_fixed.h"
#include "vx_light.h"
#include "vx_rendi.h"

namespace
{

VXCameraState sfaSaves[VX_CAMERA_SAVE_SLOTS];
int32_t sfaSaved[VX_CAMERA_SAVE_SLOTS];
int32_t sfSavesPending = 0; // clear the saved flags at the end of the next Lock
IntRect sfKeptClip;         // the surface's clip rectangle while a camera is locked

// Rounding of the transforms (half a unit per coordinate, for the centre and for each vertex)
// and of the projection is absorbed by these margins, so that "inside" stays true.
constexpr double SPHERE_SLACK = 2.0; // view units added to the radius
constexpr double EDGE_SLACK = 1.0;   // pixels between the clip edge and the inside region

void setIdentity(FixedTransform* t)
{
    for (int32_t& m : t->m)
        m = 0;
    t->m[0] = t->m[3] = t->m[8] = FIXED_ONE;
    t->kind = FIXED_TRANSFORM_IDENTITY;
    t->translation.set(0, 0, 0);
}

void clearSaves()
{
    for (int32_t& saved : sfaSaved)
        saved = 0;
    sfSavesPending = 0;
}

void prepareLockedLighting()
{
    if (VXSceneLighting::sfpLocked != nullptr)
        VXSceneLighting::sfpLocked->prepareAfterTransform();
}

// Signed distance of a view point (x, y, z) from the plane through the eye that holds the
// view directions (a, 1, 0) for the horizontal planes or (0, 1, a) for the vertical ones.
double planeDistance(double across, double depth, double a)
{
    return (across - a * depth) / std::sqrt(1.0 + a * a);
}

} // namespace

VXCamera* VXCamera::sfpLocked = nullptr;

VXCamera::VXCamera()
    : fHasObjectTransform(0), fUsePlacement(0), fScaleX(1.0f), fDepthScale(1.0f), fScaleY(1.0f),
      fOffsetX(0.0f), fOffsetY(0.0f), fViewport(0, 0, 1, 1), fWindow(-1, 1, 1, -1), fNear(1),
      fClip(0, 0, 1, 1)
{
    setIdentity(&fWorldToView);
    setIdentity(&fScreenScale);
    setIdentity(&fState.objectToView);
    setIdentity(&fState.object);
    setIdentity(&fState.objectToScreen);
    fState.center.set(0, 0, 0);
    setIdentity(&fPlacement.transform);
    fPlacement.dirty = 0;
    fPlacement.position.set(0, 0, 0);
    fPlacement.angles.set(0, 0, 0);
}

// ---- Lock state ------------------------------------------------------------------------------

VXCamera* VXCamera::GetLocked()
{
    AssertFatal(sfpLocked != nullptr, "VXCamera::GetLocked: must call lock() first");
    return sfpLocked;
}

void VXCamera::Lock()
{
    if (sfpLocked == this)
    {
        AssertFatal(false, "VXCamera::Lock: must call unlock() first");
        return;
    }
    if (sfpLocked != nullptr)
    {
        AssertFatal(false, "VXCamera::Lock: only one camera may be locked");
        return;
    }
    VXRenderInterface* ri = VXRenderInterface::sfpLocked;
    if (ri == nullptr)
    {
        AssertFatal(false, "VXCamera::Lock: must lock a VXRenderInterface first");
        return;
    }
    // A zero-sized window divides by zero; a zero or inverted viewport maps nothing. Each
    // gives a scale that is not a finite positive number, refused before anything changes.
    const float scaleX =
        static_cast<float>(wrapSub32(fViewport.bottomRight.x, fViewport.topLeft.x)) /
        static_cast<float>(wrapSub32(fWindow.bottomRight.x, fWindow.topLeft.x));
    const float scaleY =
        -(static_cast<float>(wrapSub32(fViewport.bottomRight.y, fViewport.topLeft.y)) /
          static_cast<float>(wrapSub32(fWindow.bottomRight.y, fWindow.topLeft.y)));
    if (!(scaleX > 0.0f && scaleY > 0.0f && std::isfinite(scaleX) && std::isfinite(scaleY)))
    {
        AssertFatal(false, "VXCamera::lock: negative screen scale factor(s)");
        return;
    }
    // Depths are divided by; below 1 a point could sit on the eye.
    if (fNear < 1)
    {
        AssertFatal(false, "VXCamera::lock: near plane must be 1 or more");
        return;
    }

    // Drawing must stay on the surface even when the viewport reaches past it.
    IntRect extent;
    ri->fpSurface->getExtent(&extent);
    fClip.set(std::max(fViewport.topLeft.x, extent.topLeft.x),
              std::max(fViewport.topLeft.y, extent.topLeft.y),
              std::min(fViewport.bottomRight.x, extent.bottomRight.x),
              std::min(fViewport.bottomRight.y, extent.bottomRight.y));
    ri->getClipRect(&sfKeptClip);
    ri->setClipRect(&fClip);

    if (fUsePlacement)
    {
        if (fPlacement.dirty)
        {
            fPlacement.transform.set(fPlacement.angles, fPlacement.position);
            fPlacement.dirty = 0;
        }
        fWorldToView = fPlacement.transform;
        fWorldToView.inverse();
        InvalidateSaves();
    }

    fScaleX = scaleX;
    fDepthScale = 1.0f;
    fScaleY = scaleY;
    fOffsetX =
        static_cast<float>(fViewport.topLeft.x) - static_cast<float>(fWindow.topLeft.x) * fScaleX;
    fOffsetY =
        static_cast<float>(fViewport.topLeft.y) + static_cast<float>(fWindow.topLeft.y) * fScaleY;

    sfpLocked = this;
    fHasObjectTransform = 0;
    if (sfSavesPending)
        clearSaves();
}

void VXCamera::Unlock()
{
    if (sfpLocked != this)
    {
        AssertFatal(false, "VXCamera::Unlock: must call lock() first");
        return;
    }
    if (VXRenderInterface::sfpLocked != nullptr)
        VXRenderInterface::sfpLocked->setClipRect(&sfKeptClip);
    sfpLocked = nullptr;
}

// ---- The current object ----------------------------------------------------------------------

void VXCamera::SetObjectTransform(const FixedTransform* object)
{
    if (sfpLocked != this)
    {
        AssertFatal(false, "VXCamera::SetObjectTransform: must call lock() first");
        return;
    }
    // A diagonal that is no rotation: the general kind, so that every routine applies it.
    setIdentity(&fScreenScale);
    fScreenScale.m[0] = truncToInt32(fScaleX * 65536.0f);
    fScreenScale.m[3] = truncToInt32(fDepthScale * 65536.0f);
    fScreenScale.m[8] = truncToInt32(fScaleY * 65536.0f);
    fScreenScale.kind = FIXED_TRANSFORM_GENERAL;

    fState.object = *object;
    multiplyTransforms(object, &fWorldToView, &fState.objectToView);
    multiplyTransforms(&fState.objectToView, &fScreenScale, &fState.objectToScreen);
    FixedTransform viewToObject = fState.objectToView;
    viewToObject.inverse();
    fState.center = viewToObject.translation;

    fHasObjectTransform = 1;
    prepareLockedLighting();
}

const FixedTransform* VXCamera::GetObjectTransform() const
{
    AssertFatal(sfpLocked == this, "VXCamera::GetObjectTransform: must call lock() first");
    AssertFatal(fHasObjectTransform != 0,
                "VXCamera::GetObjectTransform: must call setObjectTransform() first");
    return &fState.object;
}

const FixedTransform* VXCamera::GetTotalTransform() const
{
    AssertFatal(sfpLocked == this, "VXCamera::GetTotalTransform: must call lock() first");
    AssertFatal(fHasObjectTransform != 0,
                "VXCamera::GetTotalTransform: must call setObjectTransform() first");
    return &fState.objectToView;
}

const IntPoint3* VXCamera::GetCenter() const
{
    AssertFatal(sfpLocked == this, "VXCamera::GetCenter: must call lock() first");
    AssertFatal(fHasObjectTransform != 0,
                "VXCamera::GetCenter: must call setObjectTransform() first");
    return &fState.center;
}

void VXCamera::Transform(int32_t count, const IntPoint3* src, IntPoint3* dst) const
{
    if (count < 0)
    {
        AssertFatal(false, "VXCamera::Transform: invalid count.");
        return;
    }
    if (src == nullptr)
    {
        AssertFatal(false, "VXCamera::Transform: invalid source pointer.");
        return;
    }
    if (dst == nullptr)
    {
        AssertFatal(false, "VXCamera::Transform: invalid destination pointer.");
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        transformPoint(&src[i], &fState.objectToView, &dst[i]);
}

void VXCamera::Transform(const IntPoint3* src, IntPoint3* dst) const
{
    if (dst == nullptr)
    {
        AssertFatal(false, "VXCamera::Transform: invalid destination pointer.");
        return;
    }
    transformPoint(src, &fState.objectToView, dst);
}

// ---- Save slots ------------------------------------------------------------------------------

void VXCamera::Save(int32_t slot)
{
    if (slot < 0 || slot >= VX_CAMERA_SAVE_SLOTS)
    {
        AssertFatal(false, "VXCamera::Save: invalid save index");
        return;
    }
    if (sfpLocked != this)
    {
        AssertFatal(false, "VXCamera::Save: must call lock() first");
        return;
    }
    if (!fHasObjectTransform)
    {
        AssertFatal(false, "VXCamera::Save: must call setObjectTransform() first");
        return;
    }
    sfaSaves[slot] = fState;
    sfaSaved[slot] = 1;
}

void VXCamera::Restore(int32_t slot)
{
    if (slot < 0 || slot >= VX_CAMERA_SAVE_SLOTS)
    {
        AssertFatal(false, "VXCamera::Restore: invalid save index");
        return;
    }
    if (sfpLocked != this)
    {
        AssertFatal(false, "VXCamera::Restore: must call lock() first");
        return;
    }
    if (!sfaSaved[slot])
    {
        AssertFatal(false, "VXCamera::Restore: must call save() first");
        return;
    }
    fState = sfaSaves[slot];
    fHasObjectTransform = 1;
    // The lighting's inverse object transform belongs to the restored object now, or meshes
    // drawn under the restored placement would be lit in the frame of the one before.
    prepareLockedLighting();
}

void VXCamera::InvalidateSaves()
{
    if (sfpLocked == this)
        clearSaves();
    else
        sfSavesPending = 1;
}

void VXCamera::SetPlacement(const IntPoint3& position, const IntPoint3& angles)
{
    fPlacement.position = position;
    fPlacement.angles = angles;
    fPlacement.dirty = 1;
}

// ---- Projection ------------------------------------------------------------------------------

void VXCamera::ProjectPoint(const IntPoint3* view, GFXVertex* out) const
{
    const double depth = static_cast<double>(std::max(view->y, 1));
    out->x = roundToInt32(static_cast<double>(fOffsetX) +
                          static_cast<double>(fScaleX) * view->x / depth);
    out->y = roundToInt32(static_cast<double>(fOffsetY) -
                          static_cast<double>(fScaleY) * view->z / depth);
    out->z = std::max(view->y, 1);
    out->w = static_cast<float>(1.0 / depth);
}

void VXCamera::ProjectPoints(int32_t count, const IntPoint3* view, GFXVertex* out) const
{
    for (int32_t i = 0; i < count; ++i)
        ProjectPoint(&view[i], &out[i]);
}

int32_t VXCamera::ProjectSize(int32_t radius, int32_t distance) const
{
    const double size =
        static_cast<double>(radius) * fScaleX / static_cast<double>(std::max(distance, 1));
    return roundToInt32(std::trunc(size));
}

void VXCamera::TransformProject(const IntPoint3* object, GFXVertex* out) const
{
    IntPoint3 p;
    transformPoint(object, &fState.objectToScreen, &p);
    const double depth = static_cast<double>(std::max(p.y, 1));
    out->x = roundToInt32(static_cast<double>(fOffsetX) + static_cast<double>(p.x) / depth);
    out->y = roundToInt32(static_cast<double>(fOffsetY) - static_cast<double>(p.z) / depth);
    out->z = std::max(p.y, 1);
    out->w = static_cast<float>(1.0 / depth);
}

// ---- The view tests --------------------------------------------------------------------------

int32_t VXCamera::TestSphere(const IntPoint3* centre, int32_t radius) const
{
    IntPoint3 c;
    transformPoint(centre, &fState.objectToView, &c);
    const double r = static_cast<double>(radius) + SPHERE_SLACK;
    const double x = c.x;
    const double y = c.y;
    const double z = c.z;

    int32_t state = VX_CLIP_INSIDE;
    if (y + r < fNear)
        return VX_CLIP_OUTSIDE;
    if (y - r < fNear)
        state |= VX_CLIP_NEAR;

    // The four edges of the clip rectangle as planes through the eye: a screen column s is
    // the view direction (a, 1, 0) with a = (s - offset x) / scale x, a screen row s the
    // direction (0, 1, a) with a = (offset y - s) / scale y. Inside lies a slack inward of the
    // edge pixels' outer borders, outside a slack beyond them.
    const double sx = fScaleX;
    const double sy = fScaleY;
    const double left = fClip.topLeft.x - 0.5;
    const double right = fClip.bottomRight.x + 0.5;
    const double top = fClip.topLeft.y - 0.5;
    const double bottom = fClip.bottomRight.y + 0.5;
    struct Edge
    {
        double across; // x or z of the centre, signed so that inside is positive
        double inner;  // the edge's direction slope for the inside test
        double outer;  // and for the outside test
        double sign;
    };
    const Edge edges[] = {
        {x, (left + EDGE_SLACK - fOffsetX) / sx, (left - EDGE_SLACK - fOffsetX) / sx, 1.0},
        {x, (right - EDGE_SLACK - fOffsetX) / sx, (right + EDGE_SLACK - fOffsetX) / sx, -1.0},
        {z, (fOffsetY - (top + EDGE_SLACK)) / sy, (fOffsetY - (top - EDGE_SLACK)) / sy, -1.0},
        {z, (fOffsetY - (bottom - EDGE_SLACK)) / sy, (fOffsetY - (bottom + EDGE_SLACK)) / sy, 1.0},
    };
    for (const Edge& e : edges)
    {
        if (e.sign * planeDistance(e.across, y, e.outer) < -r)
            return VX_CLIP_OUTSIDE;
        if (e.sign * planeDistance(e.across, y, e.inner) < r)
            state |= VX_CLIP_EDGE;
    }
    return state;
}

int32_t VXCamera::TestFacing(const VXMeshVertex* vertex) const
{
    // 64-bit products: a far camera and a long normal overflow 32 bits.
    const int64_t dx = int64_t{fState.center.x} - vertex->position.x;
    const int64_t dy = int64_t{fState.center.y} - vertex->position.y;
    const int64_t dz = int64_t{fState.center.z} - vertex->position.z;
    const int64_t d = dx * vertex->normal.x + dy * vertex->normal.y + dz * vertex->normal.z;
    return d > 0 ? VX_FACING : 0;
}
