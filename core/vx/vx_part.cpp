// The part base: placement through the program-wide transform list, the bounding tests, the
// bounding-box drawing and the 24-byte body every part class stores first.
#include "vx_part.h"

#include <cstdio>

#include "assertlog.h"
#include "m_fixed.h"
#include "p_raster.h"
#include "vx_camera.h"
#include "vx_rendi.h"

// Holds the part base's program-wide state and its geometric tests. SetTransformList installs a
// borrowed transform array, clears the composed flags and saves the locked camera in slot 0,
// keeping its object transform as the base. UseTransform then maps each part's fTransform to slot
// fTransform + 1: the first use composes the list element with the base and saves the result on
// the camera, and later uses restore it. testSphere and testBox place another sphere or box by a
// given transform and compare it with this part's sphere and fBounds, and intersects needs both to
// pass. read and write move the six int32 of the body in a fixed order.
const FixedTransform* VXPartBase::sfpTransformList = nullptr;
int32_t VXPartBase::sfnTransforms = 0;
int32_t VXPartBase::sfCurrentSlot = 0;
// Indexed by transform index + 1. SetTransformList marks slot 0 composed because its Save(0) holds
// the unplaced camera state.
int32_t VXPartBase::sfaComposed[VX_TRANSFORM_SLOTS] = {};
FixedTransform VXPartBase::sfBaseTransform;
int32_t VXPartBase::sfBoundsColor = 0;

VXRenderStats vxRenderStats = {};

// Corner numbers follow boxCorners: 0 is the min corner, 1, 2 and 3 add the x, y and z extents, 4
// is 1 plus y, 5 is 1 plus z, 6 is 2 plus z and 7 is 4 plus z. Each pair differs by exactly one
// extent.
const int vxBoxEdges[12][2] = {{0, 1}, {0, 2}, {0, 3}, {4, 1}, {4, 2}, {4, 7},
                               {5, 1}, {5, 3}, {5, 7}, {6, 2}, {6, 3}, {6, 7}};

namespace
{

// Outcode bits of a point against a box, lowest first: the planes min.x, max.x, min.y, max.y,
// min.z, max.z.
constexpr int OUT_BITS = 6;

// Inside on all three axes, bounds inclusive, gives 0. A point below min.x and above max.z gives 1
// | 32 = 33. Each axis sets at most one bit because of the else.
int outcode(const IntPoint3& p, const IntBox3& b)
{
    int code = 0;
    if (p.x < b.min.x)
        code |= 1;
    else if (p.x > b.max.x)
        code |= 2;
    if (p.y < b.min.y)
        code |= 4;
    else if (p.y > b.max.y)
        code |= 8;
    if (p.z < b.min.z)
        code |= 16;
    else if (p.z > b.max.z)
        code |= 32;
    return code;
}

int32_t axisOf(const IntPoint3& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// Even bits pick the min corner and odd bits the max, on axis bit / 2. For example, bit 3 gives
// max.y.
int32_t boundOf(const IntBox3& b, int bit)
{
    const IntPoint3& corner = (bit % 2 == 0) ? b.min : b.max;
    return axisOf(corner, bit / 2);
}

// The crossing of edge p-q with the bound plane named by bit lies inside the box on the two
// other axes, bounds inclusive. Single precision, as the stored shapes were tuned with.
bool crossingInside(const IntPoint3& p, const IntPoint3& q, int bit, const IntBox3& b)
{
    const int axis = bit / 2;
    // f is the fraction along p to q where the edge meets the plane. For p.x 0, q.x 10 and min.x
    // 4, f is 0.4. Differences are taken in int64 so two far int32 values cannot overflow before
    // the conversion.
    const float f = static_cast<float>(static_cast<int64_t>(boundOf(b, bit)) - axisOf(p, axis)) /
                    static_cast<float>(static_cast<int64_t>(axisOf(q, axis)) - axisOf(p, axis));
    for (int other = 0; other < 3; ++other)
    {
        if (other == axis)
            continue;
        const float from = static_cast<float>(axisOf(p, other));
        const float span =
            static_cast<float>(static_cast<int64_t>(axisOf(q, other)) - axisOf(p, other));
        // at is the crossing's coordinate on the other axis, which is then compared with the box
        // on that axis.
        const float at = from + span * f;
        if (at < static_cast<float>(axisOf(b.min, other)) ||
            at > static_cast<float>(axisOf(b.max, other)))
            return false;
    }
    return true;
}

} // namespace

// ---- VXRenderItem ---------------------------------------------------------------------------

void VXRenderItem::remapMaterials(const int32_t*) {}

// ---- Traversal order ------------------------------------------------------------------------

void VXPartBase::TraversalOrder::push(VXPartBase* part)
{
    if (count >= VX_TRAVERSAL_MAX)
    {
        // If the assertion returns, count stays at VX_TRAVERSAL_MAX and the part is dropped, so
        // parts is never written past its end.
        AssertFatal(false, "VXPartBase::TraversalOrder::[] too many parts");
        return;
    }
    parts[count++] = part;
}

// ---- Construction and the render-item operations ---------------------------------------------

VXPartBase::VXPartBase() : fTransform(-1), fIDnumber(0), fRadius(0), fCenter(0, 0, 0)
{
    // The bounds start as a point box at the centre, the same state the base computeBounds
    // produces.
    fBounds.min = fCenter;
    fBounds.max = fCenter;
}

VXPartBase* VXPartBase::findPart(int32_t id)
{
    return fIDnumber == id ? this : nullptr;
}

VXPartBase** VXPartBase::findPartSlot(int32_t)
{
    return nullptr;
}

void VXPartBase::computeBounds()
{
    fBounds.min = fCenter;
    fBounds.max = fCenter;
}

int32_t VXPartBase::getTraversalOrder(TraversalOrder& order)
{
    order.push(this);
    return 1;
}

int VXPartBase::testSpare(int32_t, int32_t)
{
    return 0;
}

// The sphere's centre is moved into this part's space and measured against fCenter. The radii are
// summed in int64 so two large radii cannot overflow.
int VXPartBase::testSphere(const FixedTransform* t, const Sphere* s)
{
    IntPoint3 c;
    transformPoint(&s->centre, t, &c);
    c -= fCenter;
    const int64_t d = c.lengthEstimate();
    return d <= static_cast<int64_t>(s->radius) + fRadius ? 1 : 0;
}

void VXPartBase::boxCorners(const FixedTransform* t, const IntBox3* box, IntPoint3 (&corners)[8])
{
    const int32_t lx = wrapSub32(box->max.x, box->min.x);
    const int32_t ly = box->lenY();
    const int32_t lz = box->lenZ();
    const int32_t* m = t->m;
    // Each extent is scaled by three entries of t's matrix to give the box's edge vectors. These
    // are built without transformPoint, so only corners[0] carries t's translation.
    const IntPoint3 ex(fixedMultiply(lx, m[0]), fixedMultiply(lx, m[1]), fixedMultiply(lx, m[4]));
    const IntPoint3 ey(fixedMultiply(ly, m[2]), fixedMultiply(ly, m[3]), fixedMultiply(ly, m[5]));
    const IntPoint3 ez(fixedMultiply(lz, m[6]), fixedMultiply(lz, m[7]), fixedMultiply(lz, m[8]));
    // corners[7] ends as min plus all three edge vectors, the placed max corner.
    transformPoint(&box->min, t, &corners[0]);
    corners[1] = corners[0];
    corners[1] += ex;
    corners[2] = corners[0];
    corners[2] += ey;
    corners[3] = corners[0];
    corners[3] += ez;
    corners[4] = corners[1];
    corners[4] += ey;
    corners[5] = corners[1];
    corners[5] += ez;
    corners[6] = corners[2];
    corners[6] += ez;
    corners[7] = corners[4];
    corners[7] += ez;
}

// A corner inside the bounds answers 1. Otherwise only the first edge that no single bound
// plane rejects is examined, at the plane of its first corner's lowest outcode bit: a cheap
// test that may miss a touch further along, kept as the stored shapes' collisions expect.
int VXPartBase::testBox(const FixedTransform* t, const IntBox3* box)
{
    IntPoint3 corners[8];
    boxCorners(t, box, corners);
    int codes[8];
    for (int i = 0; i < 8; ++i)
    {
        codes[i] = outcode(corners[i], fBounds);
        // Any corner with code 0 lies inside fBounds, so the box touches it.
        if (codes[i] == 0)
            return 1;
    }
    for (const int(&edge)[2] : vxBoxEdges)
    {
        const int p = edge[0];
        const int q = edge[1];
        // Both ends outside the same plane means this edge cannot cross the bounds.
        if ((codes[p] & codes[q]) != 0)
            continue;
        for (int bit = 0; bit < OUT_BITS; ++bit)
        {
            if ((codes[p] & (1 << bit)) != 0)
                return crossingInside(corners[p], corners[q], bit, fBounds) ? 1 : 0;
        }
    }
    return 0;
}

int VXPartBase::intersects(const FixedTransform* t, const VXPartBase* other)
{
    const Sphere s = {other->fCenter, other->fRadius};
    // The && skips the costlier box test when the spheres do not overlap.
    return testSphere(t, &s) == 1 && testBox(t, &other->fBounds) == 1 ? 1 : 0;
}

int VXPartBase::renderBounds(int flag)
{
    // This part's placement goes onto the camera first, so the camera's total transform includes
    // it.
    UseTransform();
    VXCamera* camera = VXCamera::GetLocked();
    VXRenderInterface* ri = VXRenderInterface::GetLocked();
    if (camera == nullptr || ri == nullptr)
        return 0;
    if (flag != 0)
    {
        // A nonzero sphere answer returns before anything is drawn.
        const int r = camera->TestSphere(&fCenter, fRadius);
        if (r != 0)
            return r;
    }
    IntPoint3 corners[8];
    // The bounds are placed by the camera's total transform and then projected, and only each
    // vertex's x and y reach drawLine.
    boxCorners(camera->GetTotalTransform(), &fBounds, corners);
    GFXVertex screen[8];
    camera->ProjectPoints(8, corners, screen);
    for (const int(&edge)[2] : vxBoxEdges)
    {
        const IntPoint2 from(screen[edge[0]].x, screen[edge[0]].y);
        const IntPoint2 to(screen[edge[1]].x, screen[edge[1]].y);
        ri->drawLine(sfBoundsColor, &from, &to);
    }
    return 0;
}

// ---- The transform list ---------------------------------------------------------------------

void VXPartBase::SetTransformList(const FixedTransform* list, int32_t count)
{
    // The pointer and count must agree: non-null with a positive count, or null with 0.
    const bool valid = (list != nullptr && count > 0) || (list == nullptr && count == 0);
    if (!valid)
    {
        AssertFatal(false, "VXPartBase::SetTransformList: invalid transform list");
        return;
    }
    if (count > VX_TRANSFORMS_MAX)
    {
        AssertFatal(false, "VXPartBase::SetTransformList: too many transforms");
        return;
    }
    sfpTransformList = list;
    sfnTransforms = count;
    // Every slot is cleared because the new elements may differ from the old ones. Slot 0 counts
    // as composed, and current slot 0 means no element is applied.
    for (int32_t& composed : sfaComposed)
        composed = 0;
    sfaComposed[0] = 1;
    sfCurrentSlot = 0;

    VXCamera* camera = VXCamera::GetLocked();
    if (camera == nullptr)
        return;
    // Earlier saves are dropped, and slot 0 keeps the unplaced state. Its object transform becomes
    // the base that each element is composed with.
    camera->InvalidateSaves();
    camera->Save(0);
    sfBaseTransform = *camera->GetObjectTransform();
}

void VXPartBase::clearTransformList()
{
    // sfaComposed and sfCurrentSlot are left as they are, so the camera's saved slots still answer
    // UseTransform.
    sfpTransformList = nullptr;
    sfnTransforms = 0;
}

const FixedTransform* VXPartBase::GetTransform(int32_t index)
{
    if (sfpTransformList == nullptr || sfnTransforms <= 0)
    {
        AssertFatal(false, "VXPartBase::GetTransform: invalid transform list");
        return nullptr;
    }
    if (index < 0 || index >= sfnTransforms)
    {
        AssertFatal(false, "VXPartBase::GetTransform: index out of range");
        return nullptr;
    }
    return &sfpTransformList[index];
}

void VXPartBase::UseTransform()
{
    // A null list with count 0 passes this check, but it then admits only fTransform -1, since
    // index 0 fails 0 >= 0.
    const bool consistent = (sfpTransformList != nullptr && sfnTransforms > 0) ||
                            (sfpTransformList == nullptr && sfnTransforms == 0);
    if (!consistent)
    {
        AssertFatal(false, "VXPartBase::UseTransform: no transform list installed");
        return;
    }
    if (fTransform < -1 || fTransform >= sfnTransforms)
    {
        AssertFatal(false, "VXPartBase::UseTransform: invalid transform index");
        return;
    }
    // fTransform -1 maps to slot 0, the saved base state.
    const int32_t slot = fTransform + 1;
    if (slot == sfCurrentSlot)
        return;
    VXCamera* camera = VXCamera::GetLocked();
    if (camera == nullptr)
        return;
    // For example, fTransform 2 uses slot 3. The first use composes it and saves it, and until the
    // next SetTransformList every part with fTransform 2 restores that save.
    if (sfaComposed[slot] != 0)
    {
        camera->Restore(slot);
    }
    else
    {
        // The list element places the part in the object; the base places the object.
        const FixedTransform* element = GetTransform(fTransform);
        if (element == nullptr)
            return;
        FixedTransform t;
        // The element comes first and the base second: the part is placed in the object, then the
        // object is placed by the base.
        multiplyTransforms(element, &sfBaseTransform, &t);
        camera->SetObjectTransform(&t);
        camera->Save(slot);
        sfaComposed[slot] = 1;
    }
    sfCurrentSlot = slot;
}

// ---- Persistence ----------------------------------------------------------------------------

ClassType VXPartBase::classType() const
{
    AssertFatal(false, "VXPartBase::classType: VXPartBase is an abstract class");
    return 0;
}

int VXPartBase::persistSize() const
{
    // The 24 bytes are the six int32 that read and write move.
    return VX_PART_BASE_BODY_SIZE;
}

int VXPartBase::objectSize() const
{
    return static_cast<int>(sizeof(VXPartBase));
}

void VXPartBase::read(StreamIO& stream, int)
{
    // Only ever cleared here: a class's own read may have judged its item already.
    if (!(stream.readInt32(&fTransform) && stream.readInt32(&fIDnumber) &&
          stream.readInt32(&fRadius) && stream.readInt32(&fCenter.x) &&
          stream.readInt32(&fCenter.y) && stream.readInt32(&fCenter.z)))
        fLoadedWhole = false;
}

void VXPartBase::write(StreamIO& stream, int) const
{
    (void)(stream.writeInt32(fTransform) && stream.writeInt32(fIDnumber) &&
           stream.writeInt32(fRadius) && stream.writeInt32(fCenter.x) &&
           stream.writeInt32(fCenter.y) && stream.writeInt32(fCenter.z));
}

void VXPartBase::dump(int detail, int indent) const
{
    ClassItem::dump(detail, indent);
    if (detail == 0)
        return;
    // %*c with ' ' pads each line to indent columns.
    std::printf("%*cfTransform: %d\n", indent, ' ', fTransform);
    std::printf("%*cfIDnumber: %d\n", indent, ' ', fIDnumber);
    std::printf("%*cfRadius: %d\n", indent, ' ', fRadius);
    std::printf("%*cfCenter: (%d,%d,%d)\n", indent, ' ', fCenter.x, fCenter.y, fCenter.z);
}
