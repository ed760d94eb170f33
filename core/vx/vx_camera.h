// The camera: the viewer's placement, the viewport it draws into and the current object's
// transforms, with 51 program-wide save slots and the tests and projections the parts draw
// with. One camera at a time is locked, after the render interface and unlocked before it.
//
// View space: x to the right, y along the view (depth), z up. The window is the rectangle of
// view space (x across, z up; window.y0 the top, so it runs opposite to the viewport's y) seen
// at depth 1, mapped onto the viewport. A view point (x, y, z) in front of the camera projects
// to the screen vertex
//     screen x = offset x + scale x * x / y
//     screen y = offset y - scale y * z / y
//     z        = y (the depth),  w = 1 / y (the perspective weight)
// with both screen coordinates rounded to the nearest integer (ties to even). A depth below 1
// is taken as 1, so points at or behind the eye stay finite. TransformProject forms the same
// from the object-to-screen transform, whose x and z rows already hold the scales.
#ifndef VX_CAMERA_H
#define VX_CAMERA_H

#include <cstdint>

#include "m_point.h"
#include "m_xform.h"
#include "p_raster.h"
#include "vx_vertex.h"

// Clip states a sphere test answers (several of bits 2 and 4 may be set).
constexpr int32_t VX_CLIP_INSIDE = 0;
constexpr int32_t VX_CLIP_OUTSIDE = 1;
constexpr int32_t VX_CLIP_NEAR = 2;
constexpr int32_t VX_CLIP_EDGE = 4;
constexpr int32_t VX_CLIP_UNTESTED = 8;

// What TestFacing answers for a vertex whose normal faces the camera.
constexpr int32_t VX_FACING = 16;

constexpr int VX_CAMERA_SAVE_SLOTS = 51;

// The transforms of the current object, copied whole by Save and Restore.
struct VXCameraState
{
    FixedTransform objectToView;   // the object transform followed by world-to-view
    FixedTransform object;         // object to world
    FixedTransform objectToScreen; // object-to-view followed by the screen scale
    IntPoint3 center;              // the camera position in object coordinates
};

// The camera's own position and binary angles; the transform is rebuilt from them when dirty.
struct VXCameraPlacement
{
    FixedTransform transform;
    int32_t dirty;
    IntPoint3 position;
    IntPoint3 angles;
};

class VXCamera
{
public:
    // Identity transforms, a placement at the origin (not used), viewport (0, 0)-(1, 1),
    // window (-1, 1)-(1, -1) and near plane 1.
    VXCamera();
    virtual ~VXCamera() = default;
    VXCamera(const VXCamera&) = delete;
    VXCamera& operator=(const VXCamera&) = delete;

    // ---- Lock state ----
    // The locked camera; null (after a fatal assertion) when none is.
    static VXCamera* GetLocked();
    static bool isAnyLocked() { return sfpLocked != nullptr; }
    // Needs a locked render interface. Keeps the surface's clip rectangle and clips to the
    // viewport (held inside the surface), rebuilds world-to-view from a used placement and
    // derives the scales and offsets. Fatal, leaving the camera unlocked, when a camera is
    // locked, for a zero or inverted window or viewport, and for a near plane below 1.
    void Lock();
    // Puts the kept clip rectangle back; fatal unless this is the locked camera.
    void Unlock();

    // ---- The current object ----
    // Composes the object's transforms and re-prepares a locked scene lighting.
    void SetObjectTransform(const FixedTransform* object);
    bool hasObjectTransform() const { return fHasObjectTransform != 0; }
    // Each fatal unless this is the locked camera with an object transform.
    const FixedTransform* GetObjectTransform() const;
    const FixedTransform* GetTotalTransform() const;
    const IntPoint3* GetCenter() const;
    // dst[i] = src[i] through the object-to-view transform; the one-point form checks only dst.
    void Transform(int32_t count, const IntPoint3* src, IntPoint3* dst) const;
    void Transform(const IntPoint3* src, IntPoint3* dst) const;

    // ---- Save slots 0 to 50 ----
    void Save(int32_t slot);
    // Copies the slot back, sets the object transform and re-prepares a locked scene lighting.
    void Restore(int32_t slot);
    // Forgets every saved slot now when this is the locked camera, else at its next Lock.
    void InvalidateSaves();

    // ---- The parts' operations ----
    // View points to screen vertices, as the projection above.
    virtual void ProjectPoints(int32_t count, const IntPoint3* view, GFXVertex* out) const;
    virtual void ProjectPoint(const IntPoint3* view, GFXVertex* out) const;
    // The radius in pixels of a sphere at that distance: radius * scale x / distance, truncated;
    // a distance below 1 is taken as 1.
    virtual int32_t ProjectSize(int32_t radius, int32_t distance) const;
    // An object point through the object-to-screen transform and the projection.
    virtual void TransformProject(const IntPoint3* object, GFXVertex* out) const;
    // The clip state of a sphere in object coordinates against the near plane and the clip
    // rectangle. Conservative: 0 only when everything drawn inside the sphere lands on pixels
    // of the clip rectangle in front of the near plane, 1 only when nothing can.
    virtual int32_t TestSphere(const IntPoint3* centre, int32_t radius) const;
    // VX_FACING when the camera centre lies on the side the vertex's normal points to, else 0.
    virtual int32_t TestFacing(const VXMeshVertex* vertex) const;

    // ---- State (set by the owner before Lock) ----
    // Moves the placement; its transform is rebuilt at the next Lock that uses it.
    void SetPlacement(const IntPoint3& position, const IntPoint3& angles);

    FixedTransform fWorldToView;  // set directly, or from the placement while fUsePlacement
    FixedTransform fScreenScale;  // diagonal (scale x, 1.0, scale y) in 16.16
    VXCameraState fState;         // the current object
    int32_t fHasObjectTransform;  // set by SetObjectTransform and Restore, cleared by Lock
    VXCameraPlacement fPlacement; // the camera's own position and angles
    int32_t fUsePlacement;        // Lock rebuilds world-to-view from the placement
    float fScaleX;
    float fDepthScale;
    float fScaleY;
    float fOffsetX;
    float fOffsetY;
    IntRect fViewport; // the part of the surface drawn into
    IntRect fWindow;   // the view-space window mapped onto it
    int32_t fNear;     // view points with y below it lie behind the camera
    IntRect fClip;     // while locked: the viewport held inside the surface

    static VXCamera* sfpLocked;
};

#endif
