// Render items and the part base. Every drawable thing of the shape library is a render item;
// every piece of a shape is a part: a persistent item and a render item at once, placed on the
// locked camera through the program-wide transform list, with a bounding sphere and box for
// culling and for the part-against-part tests.
//
// Sections: VXRenderItem; VXPartBase (traversal order, fields, render-item operations, the
// transform list, persistence); VXRenderStats.
#ifndef VX_PART_H
#define VX_PART_H

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "classio.h"
#include "m_point.h"
#include "m_xform.h"

// ---- VXRenderItem ---------------------------------------------------------------------------

// The abstract drawable: Render with a clip state (VX_CLIP_* of vx_camera.h) and a material
// remap, which does nothing here.
class VXRenderItem
{
public:
    virtual ~VXRenderItem() = default;

    virtual void Render(int clipState) = 0;
    // Every material index m the item draws with becomes table[m].
    virtual void remapMaterials(const int32_t* table);

protected:
    VXRenderItem() = default;
    VXRenderItem(const VXRenderItem&) = default;
    VXRenderItem& operator=(const VXRenderItem&) = default;
};

// ---- VXPartBase -----------------------------------------------------------------------------

constexpr int VX_TRANSFORMS_MAX = 50;                     // elements of a transform list
constexpr int VX_TRANSFORM_SLOTS = VX_TRANSFORMS_MAX + 1; // slot 0: no transform
constexpr int VX_TRAVERSAL_MAX = 99;                      // parts of a traversal order
constexpr int VX_PART_BASE_BODY_SIZE = 24;                // the part base's stored body

// The abstract base of every part class. A pointer to a part is a pointer to its render-item
// side (the first base); class-table loaders hand out the ClassItem side.
class VXPartBase : public VXRenderItem, public ClassItem
{
public:
    // The parts a walk of the tree met, in the order met.
    struct TraversalOrder
    {
        int32_t count = 0;
        VXPartBase* parts[VX_TRAVERSAL_MAX] = {};

        // Appends part; a full list is a fatal assertion and keeps the part out.
        void push(VXPartBase* part);
    };

    // The argument of testSphere.
    struct Sphere
    {
        IntPoint3 centre;
        int32_t radius;
    };

    // fTransform -1, fIDnumber 0, radius 0, centre and bounds at the origin.
    VXPartBase();
    ~VXPartBase() override = default;

    // ---- Render-item operations, in slot order (Render and remapMaterials above) ----
    // This part when its fIDnumber is id, else null.
    virtual VXPartBase* findPart(int32_t id);
    // The address of the child pointer that holds the part numbered id; null in the base.
    virtual VXPartBase** findPartSlot(int32_t id);
    // Both corners of fBounds at fCenter.
    virtual void computeBounds();
    // Draws the 12 edges of fBounds in the bounds colour on the locked camera. With flag set,
    // a sphere the camera does not report wholly inside draws nothing and its answer is the
    // result; the result after drawing means nothing.
    virtual int renderBounds(int flag);
    // Appends this part; answers how many parts were appended.
    virtual int32_t getTraversalOrder(TraversalOrder& order);
    // 1 when other, placed by t in this part's space, passes the sphere and then the box test.
    virtual int intersects(const FixedTransform* t, const VXPartBase* other);
    // Answers 0; no caller gives its arguments a meaning.
    virtual int testSpare(int32_t a, int32_t b);
    // 1 when box, placed by t in this part's space, touches fBounds (see the source for the
    // exact corner and edge rule).
    virtual int testBox(const FixedTransform* t, const IntBox3* box);
    // 1 when sphere s, its centre placed by t, and the bounding sphere overlap by the length
    // estimate of their centres' distance.
    virtual int testSphere(const FixedTransform* t, const Sphere* s);

    // ---- The transform list, program-wide ----
    // Installs list (borrowed, count elements, 0 to 50; null with 0 for none) for the frame
    // being drawn and saves the locked camera's state in slot 0. Needs a locked camera with
    // an object transform; an inconsistent pair or more than 50 is fatal.
    static void SetTransformList(const FixedTransform* list, int32_t count);
    // No list; the current slot and the composed flags stay.
    static void clearTransformList();
    // Element index of the installed list; null after a fatal assertion without a list or
    // for an index out of range.
    static const FixedTransform* GetTransform(int32_t index);
    // Makes this part's placement the locked camera's object transform: each slot is composed
    // once per SetTransformList and restored from the camera's save slot afterwards.
    void UseTransform();

    // ---- ClassItem operations ----
    // Fatal: the base is abstract. Answers 0.
    ClassType classType() const override;
    int persistSize() const override;
    int objectSize() const override;
    // The six int32 of the base body; failures show in the stream's status.
    void read(StreamIO& stream, int flags) override;
    void write(StreamIO& stream, int flags) const override;
    // The class line, then with detail the four base fields at indent.
    void dump(int detail, int indent) const override;
    // False after a read that met a stream error or a count its item cannot hold: the part
    // stands for less than its item, so a shape file holding it does not load.
    bool isLoadedWhole() const { return fLoadedWhole; }

    // Stored fields, in body order.
    int32_t fTransform; // index into the installed transform list; -1 = none
    int32_t fIDnumber;  // searched by findPart
    int32_t fRadius;    // bounding sphere, object units
    IntPoint3 fCenter;
    // Filled by computeBounds, not stored.
    IntBox3 fBounds;

    // The transform list and its per-slot state.
    static const FixedTransform* sfpTransformList;
    static int32_t sfnTransforms;
    static int32_t sfCurrentSlot; // transform index + 1 of the placement on the camera
    static int32_t sfaComposed[VX_TRANSFORM_SLOTS];
    static FixedTransform sfBaseTransform; // the camera's object transform at SetTransformList
    static int32_t sfBoundsColor;

protected:
    VXPartBase(const VXPartBase&) = default;
    VXPartBase& operator=(const VXPartBase&) = default;

    // The corners of box placed by t: box.min through t, then its extents along t's axes.
    static void boxCorners(const FixedTransform* t, const IntBox3* box, IntPoint3 (&corners)[8]);

    // Cleared by a read, the base body's or a class's own, that meets bad data.
    bool fLoadedWhole = true;
};

// The body of every part class's class-table loader: a new part read from the stream, or null
// when no memory is left. What the read found is the caller's to judge.
template <class Part> [[nodiscard]] ClassItem* loadPart(StreamIO& stream, int flags)
{
    auto* part = new (std::nothrow) Part;
    if (part == nullptr)
        return nullptr;
    part->read(stream, flags);
    return part;
}

// Room for the first of count elements about to be read from a file. A count checked against
// its item is still only what the item's header claims, and a file of a few bytes may claim
// two gigabytes: the array grows as the elements arrive instead of being taken whole.
template <class T> void reserveForRead(std::vector<T>& values, std::int64_t count)
{
    constexpr std::int64_t FIRST_ELEMENTS = 4096;
    values.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, FIRST_ELEMENTS)));
}

// Corner pairs of a box's 12 edges, in the order the box test and the bounds drawing walk them.
extern const int vxBoxEdges[12][2];

// ---- VXRenderStats --------------------------------------------------------------------------

// Program-wide drawing counters: zero at start, never reset by the library.
struct VXRenderStats
{
    int32_t facesCulled;
    int32_t facesDrawn;
    int32_t shapesCulled;
    int32_t shapesDrawn;
    int32_t meshesCulled;
    int32_t meshesDrawn;
};

extern VXRenderStats vxRenderStats;

#endif
