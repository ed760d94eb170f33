// BSP, detail and cell-animation parts: how each chooses and orders its children, and the
// fields each appends to the part list's item.
#include "vx_bsp.h"

#include <cstdio>

#include "assertlog.h"
#include "m_fixed.h"
#include "m_xform.h"
#include "vx_camera.h"
#include "vx_init.h"

namespace
{

// Six int32 node fields (24 bytes) plus one 4-byte transform index per node. persistSize and the
// count check in read both use it, so one check covers the node array and the transform array
// together.
constexpr int BSP_NODE_STORED = 28; // normal, coeff, front, back and the node's transform

// The state that SetCurrent stores and that VXCellState::GetCurrent and VXCellAnimPart::GetFrame
// read; it is null until SetCurrent is called.
const VXCellState* sfpCellState = nullptr;

// Saturates rather than wraps: 3000000000 becomes 2147483647, and -3000000000 becomes INT32_MIN.
int32_t clampToInt32(int64_t v)
{
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// True when count records of size bytes fit in what is left of the item being read; a count
// from a hostile file is refused before anything is read or allocated for it.
bool countFits(StreamIO& stream, int32_t count, int64_t size)
{
    // A negative byte count is taken as no known limit. The product is formed in 64 bits, so
    // 100000000 records of 28 bytes compare as 2800000000 without overflowing.
    const int64_t left = ClassItem::itemBytesLeft(stream);
    return count >= 0 && (left < 0 || count * size <= left);
}

// Reads count int32 into values, false when the item cannot hold them or the stream fails.
bool readInt32s(StreamIO& stream, int32_t count, std::vector<int32_t>& values)
{
    // Cleared first, so on success the vector holds only the values of this read; on failure the
    // callers clear it themselves.
    values.clear();
    if (!countFits(stream, count, 4))
        return false;
    // Space is reserved only after countFits has bounded count by the item's remaining bytes.
    reserveForRead(values, count);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t v = 0;
        if (!stream.readInt32(&v))
            return false;
        values.push_back(v);
    }
    return true;
}

// No count is written here: callers write their own count first (BSP and cell parts), or rely on
// the reader knowing it (detail parts use their child count). The loop stops at the first failed
// write.
void writeInt32s(StreamIO& stream, const std::vector<int32_t>& values)
{
    for (int32_t v : values)
        if (!stream.writeInt32(v))
            return;
}

} // namespace

// ---- VXBSPPart -----------------------------------------------------------------------------

void VXBSPPart::Render(int clipState)
{
    UseTransform();
    if (fWalkMarks.size() != nodes.size())
        fWalkMarks.assign(nodes.size(), 0);
    if (++fWalk == 0) // the marks of 2^32 walks ago would look current: start them afresh
    {
        fWalkMarks.assign(nodes.size(), 0);
        fWalk = 1;
    }
    // The recursive walk, kept on a list of pending references: the first side of a node is
    // drawn whole before its second side, because the second is pushed beneath it.
    fPending.clear();
    // The walk starts at the root: reference 0, without the part bit, is node 0.
    fPending.push_back(0);
    while (!fPending.empty())
    {
        const int32_t reference = fPending.back();
        fPending.pop_back();
        // A negative reference is an empty side; it draws nothing and the walk goes on.
        if (reference < 0)
            continue;
        // For example, 0x40000003 draws child 3. A bad child index ends the whole Render, not just
        // this branch.
        if ((reference & PART_REFERENCE) != 0)
        {
            if (!drawPart(clipState, reference))
                return;
            continue;
        }
        // The index must fit both nodeCount and the vector. A whole read makes them equal, but
        // either can be changed directly.
        if (reference >= nodeCount || static_cast<std::size_t>(reference) >= nodes.size())
        {
            AssertFatal(false, "VXBSPPart::Render: invalid node index");
            return;
        }
        if (fWalkMarks[reference] == fWalk)
            return; // a cycle: every node has had its one visit
        fWalkMarks[reference] = fWalk;
        const Node& node = nodes[reference];
        // d and coeff are compared by a wrapping subtraction, so extreme values wrap instead of
        // overflowing. With d = 5 and coeff = 10 the difference is -5, so front is pushed last and
        // its subtree is drawn first.
        const int32_t d = sideOf(node, reference);
        // The half-space away from the camera first, the camera's own last.
        const bool cameraInFront = wrapSub32(d, node.coeff) < 0;
        // The entry pushed second is popped and drawn first; this one waits beneath it until that
        // whole subtree is done.
        fPending.push_back(cameraInFront ? node.back : node.front);
        fPending.push_back(cameraInFront ? node.front : node.back);
    }
}

// The camera centre dotted with the node's normal, in the frame of the node's transform.
int32_t VXBSPPart::sideOf(const Node& node, int32_t index) const
{
    // The camera must be locked and have an object transform, or GetCenter asserts. The centre is
    // the eye in the current object's frame, set by SetObjectTransform.
    const IntPoint3* c = VXCamera::GetLocked()->GetCenter();
    const std::size_t i = static_cast<std::size_t>(index);
    // A node past the end of nodeTransforms counts as having no transform.
    const int32_t transform = i < nodeTransforms.size() ? nodeTransforms[i] : -1;
    // With no transform, this is the plain dot product in wrapping 32-bit arithmetic with no 16.16
    // shift, the same scale inverseTransformDot returns.
    if (transform == -1)
        return wrapAdd32(wrapAdd32(wrapMul32(node.normal.x, c->x), wrapMul32(node.normal.y, c->y)),
                         wrapMul32(node.normal.z, c->z));
    const FixedTransform* t = GetTransform(transform);
    // A missing transform gives 0, so the side is decided by the sign of -coeff alone.
    if (t == nullptr)
        return 0;
    // The centre is taken into the node's frame (minus its translation, through the transposed
    // matrix) before the dot product.
    return inverseTransformDot(c, t, &node.normal);
}

bool VXBSPPart::drawPart(int clipState, int32_t reference)
{
    // The low 30 bits: 0x40000005 gives child 5.
    const int32_t index = reference & PART_INDEX_MASK;
    if (index >= fnParts)
    {
        AssertFatal(false, "VXBSPPart::Render: invalid child part index");
        return false;
    }
    // A null child is passed over and the walk continues.
    if (VXPartBase* part = getPart(index))
        part->Render(clipState);
    return true;
}

ClassType VXBSPPart::classType() const
{
    return VX_CLASS_BSP_PART;
}

int VXBSPPart::persistSize() const
{
    // When the list reports no persisted size, this part claims no node bytes either.
    const int list = VXPartList::persistSize();
    if (list == 0)
        return 0;
    // For example, 3 nodes add 4 bytes for the count and 84 for the nodes: list + 88.
    return list + 4 + BSP_NODE_STORED * nodeCount;
}

int VXBSPPart::objectSize() const
{
    // The base class's own size is replaced by this class's size, plus a node and a transform
    // index for each of nodeCount nodes.
    return VXPartList::objectSize() - static_cast<int>(sizeof(VXPartList)) +
           static_cast<int>(sizeof(VXBSPPart)) +
           static_cast<int>(sizeof(Node) + sizeof(int32_t)) * nodeCount;
}

void VXBSPPart::read(StreamIO& stream, int flags)
{
    // Everything is reset first, so any early return leaves an empty part with fLoadedWhole false.
    nodeCount = 0;
    nodes.clear();
    nodeTransforms.clear();
    fLoadedWhole = false;
    int32_t count = 0;
    // Item layout: the part list, the node count, count nodes of six int32, then count transform
    // indices.
    if (!readList(stream, flags) || !stream.readInt32(&count))
        return;
    if (!countFits(stream, count, BSP_NODE_STORED))
    {
        AssertWarning(false, formatMessage("VXBSPPart::read: Invalid node count %d.", count));
        return;
    }
    reserveForRead(nodes, count);
    for (int32_t i = 0; i < count; ++i)
    {
        Node n{};
        if (!stream.readInt32(&n.normal.x) || !stream.readInt32(&n.normal.y) ||
            !stream.readInt32(&n.normal.z) || !stream.readInt32(&n.coeff) ||
            !stream.readInt32(&n.front) || !stream.readInt32(&n.back))
        {
            // After a short read nodeCount is still 0 and the nodes are gone, so Render refuses
            // every node index.
            nodes.clear();
            return;
        }
        nodes.push_back(n);
    }
    if (!readInt32s(stream, count, nodeTransforms))
    {
        nodes.clear();
        nodeTransforms.clear();
        return;
    }
    // nodeCount is set only once both arrays have been read in full.
    nodeCount = count;
    fLoadedWhole = true;
}

void VXBSPPart::write(StreamIO& stream, int flags) const
{
    // The same order read expects: list, nodeCount, the nodes, then the transform indices.
    writeList(stream, flags);
    if (!stream.writeInt32(nodeCount))
        return;
    for (const Node& n : nodes)
        if (!stream.writeInt32(n.normal.x) || !stream.writeInt32(n.normal.y) ||
            !stream.writeInt32(n.normal.z) || !stream.writeInt32(n.coeff) ||
            !stream.writeInt32(n.front) || !stream.writeInt32(n.back))
            return;
    writeInt32s(stream, nodeTransforms);
}

void VXBSPPart::dump(int detail, int indent) const
{
    VXPartList::dump(detail, indent);
    if (detail == 0)
        return;
    std::printf("%*cnodeCount: %d\n", indent, ' ', nodeCount);
    for (const Node& n : nodes)
    {
        std::printf("%*cnormal: (%6d, %6d, %6d)\n", indent, ' ', n.normal.x, n.normal.y,
                    n.normal.z);
        std::printf("%*ccoeff: %d\n", indent, ' ', n.coeff);
        // References print as their bit patterns: the part bit and empty stand out.
        std::printf("%*cfront: %8x  back: %8x\n", indent, ' ', static_cast<unsigned>(n.front),
                    static_cast<unsigned>(n.back));
    }
    std::printf("%*cTransforms:\n", indent, ' ');
    for (int32_t t : nodeTransforms)
        std::printf("%*c%3d\n", indent, ' ', t);
}

// ---- VXDetailPart --------------------------------------------------------------------------

int32_t VXDetailPart::sfSizeLimit = 0;
// FIXED_ONE is 1.0 in 16.16, so by default the projected size is not scaled.
int32_t VXDetailPart::sfSizeScale = FIXED_ONE;

void VXDetailPart::Render(int clipState)
{
    UseTransform();
    // -1 means no children; nothing is drawn.
    const int32_t i = chooseDetail();
    if (i < 0)
        return;
    if (VXPartBase* part = getPart(i))
        part->Render(clipState);
}

int32_t VXDetailPart::chooseDetail()
{
    if (fnParts <= 0)
        return -1; // nothing to choose from, and no threshold to read
    const VXCamera* camera = VXCamera::GetLocked();
    // The sphere test's length estimate, saturated at int32, less the radius, in 64 bits.
    int64_t dist = int64_t{camera->GetCenter()->lengthEstimate()} - fRadius;
    // A distance of zero or less means the eye is inside the sphere; 1 keeps ProjectSize off a
    // zero divisor.
    if (dist <= 0)
        dist = 1; // the camera inside the sphere
    // The 64-bit distance is saturated at int32 before it reaches ProjectSize.
    int32_t s = camera->ProjectSize(fRadius, clampToInt32(dist));
    // At least 1, so a tiny or distant sphere still compares against the thresholds.
    if (s < 1)
        s = 1;
    // With sfSizeScale at FIXED_ONE, t equals s.
    const int32_t t = fixedMultiply(s, sfSizeScale);
    int32_t count = 0;
    // For 4 children and sfSizeLimit 0, count is 3: children 0 to 2 are tested and child 3 is the
    // fallback. With sfSizeLimit 1, child 3 is never chosen. With sfSizeLimit at or above the
    // child count, child 0 is always chosen.
    if (sfSizeLimit >= fnParts)
        AssertWarning(false,
                      "VXDetailPart::Render: sfSizeLimit greater than number of detail defs");
    else
        count = fnParts - sfSizeLimit - 1;
    const int32_t thresholds = static_cast<int32_t>(fpSizeList.size());
    // The first child whose threshold is at least t wins. With thresholds {100, 50, 20}: t = 60
    // picks child 0, and t = 120 picks none, falling through to count. A missing threshold never
    // matches.
    for (int32_t i = 0; i < count; ++i)
        if (i < thresholds && fpSizeList[i] >= t)
            return i;
    return count;
}

int32_t VXDetailPart::getTraversalOrder(TraversalOrder& order)
{
    if (fnParts <= 0)
    {
        AssertFatal(false, "VXDetailPart::getTraversalOrder: no details");
        return 0;
    }
    // Always child 0, whatever detail Render would choose.
    VXPartBase* part = getPart(0);
    return part != nullptr ? part->getTraversalOrder(order) : 0;
}

ClassType VXDetailPart::classType() const
{
    return VX_CLASS_DETAIL_PART;
}

int VXDetailPart::persistSize() const
{
    const int list = VXPartList::persistSize();
    if (list == 0)
        return 0;
    // The thresholds held, one per child once loaded whole: a part cut short holds none, and
    // its item must not claim them.
    return list + 4 * static_cast<int>(fpSizeList.size());
}

int VXDetailPart::objectSize() const
{
    // One 4-byte threshold per child.
    return VXPartList::objectSize() - static_cast<int>(sizeof(VXPartList)) +
           static_cast<int>(sizeof(VXDetailPart)) + 4 * fnParts;
}

void VXDetailPart::read(StreamIO& stream, int flags)
{
    // No threshold count is stored: the thresholds read are as many as fnParts after readList. On
    // any failure the thresholds are emptied.
    fLoadedWhole = readList(stream, flags) && readInt32s(stream, fnParts, fpSizeList);
    if (!fLoadedWhole)
        fpSizeList.clear();
}

void VXDetailPart::write(StreamIO& stream, int flags) const
{
    writeList(stream, flags);
    // Empty when the part was not loaded whole, matching persistSize.
    writeInt32s(stream, fpSizeList);
}

void VXDetailPart::dump(int detail, int indent) const
{
    VXPartList::dump(detail, indent);
    if (detail == 0)
        return;
    for (std::size_t i = 0; i < fpSizeList.size(); ++i)
        std::printf("%*cfpSizeList[%d]: %d\n", indent, ' ', static_cast<int>(i), fpSizeList[i]);
}

// ---- VXCellState ---------------------------------------------------------------------------

int32_t VXCellState::GetFrame(int32_t sequence) const
{
    // All three must be present before any index is used.
    if (fpSequenceLengths == nullptr || fpCurrentFrames == nullptr || fnSequences <= 0)
    {
        AssertFatal(false, "VXCellState::GetFrame: empty sequence list");
        return -1;
    }
    if (sequence < 0 || sequence >= fnSequences)
    {
        AssertFatal(false, "VXCellState::GetFrame: sequence out of range");
        return -1;
    }
    const int32_t frame = fpCurrentFrames[sequence];
    // A frame must lie in [0, length of its sequence).
    if (frame < 0 || frame >= fpSequenceLengths[sequence])
    {
        AssertFatal(false, "VXCellState::GetFrame: frame index out of range");
        return -1;
    }
    return frame;
}

void VXCellState::SetCurrent(const VXCellState* state)
{
    // The pointer is borrowed, never freed here; pass null to detach.
    sfpCellState = state;
}

const VXCellState* VXCellState::GetCurrent()
{
    return sfpCellState;
}

// ---- VXCellAnimPart ------------------------------------------------------------------------

void VXCellAnimPart::Render(int clipState)
{
    UseTransform();
    const int32_t p = GetFrame();
    if (p < 0)
        return;
    if (VXPartBase* part = getPart(p))
        part->Render(clipState);
}

int32_t VXCellAnimPart::getTraversalOrder(TraversalOrder& order)
{
    // The traversal of the child for the current frame, or 0 when GetFrame fails.
    const int32_t p = GetFrame();
    if (p < 0)
        return 0;
    VXPartBase* part = getPart(p);
    return part != nullptr ? part->getTraversalOrder(order) : 0;
}

int32_t VXCellAnimPart::GetFrame() const
{
    // Three indirections are checked in turn: sequence to frame, frame to cell, cell to child. For
    // example, AnimSequence 2 at frame 1 with cells {4, 7} gives child 7, if there are more than 7
    // children.
    if (sfpCellState == nullptr)
    {
        AssertFatal(false, "VXCellAnimPart::GetFrame: null state pointer");
        return -1;
    }
    const int32_t f = sfpCellState->GetFrame(AnimSequence);
    if (f < 0)
        return -1;
    if (f >= static_cast<int32_t>(cells.size()))
    {
        AssertFatal(false, "VXCellAnimPart::GetFrame: frame index out of range");
        return -1;
    }
    const int32_t p = cells[f];
    if (p < 0 || p >= fnParts)
    {
        AssertFatal(false, "VXCellAnimPart::GetFrame: part index out of range");
        return -1;
    }
    return p;
}

void VXCellAnimPart::setCells(int32_t count, const int32_t* newCells)
{
    // A count of zero or less is refused, so setCells never leaves the table empty.
    if (count <= 0 || newCells == nullptr)
    {
        AssertFatal(false, "VXCellAnimPart::setCells: invalid arguments");
        return;
    }
    // Every entry is checked before anything is copied, so a bad list leaves the old table in
    // place.
    for (int32_t i = 0; i < count; ++i)
        if (newCells[i] < 0 || newCells[i] >= fnParts)
        {
            AssertFatal(false, "VXCellAnimPart::setCells: invalid cell list");
            return;
        }
    cells.assign(newCells, newCells + count);
}

ClassType VXCellAnimPart::classType() const
{
    return VX_CLASS_CELL_ANIM_PART;
}

int VXCellAnimPart::persistSize() const
{
    const int list = VXPartList::persistSize();
    if (list == 0)
        return 0;
    // 8 bytes for AnimSequence and the cell count, then 4 per cell.
    return list + 8 + 4 * static_cast<int>(cells.size());
}

int VXCellAnimPart::objectSize() const
{
    return VXPartList::objectSize() - static_cast<int>(sizeof(VXPartList)) +
           static_cast<int>(sizeof(VXCellAnimPart)) + 4 * static_cast<int>(cells.size());
}

void VXCellAnimPart::read(StreamIO& stream, int flags)
{
    cells.clear();
    int32_t count = 0;
    fLoadedWhole = false;
    // Item layout: the part list, AnimSequence, the cell count, then the cells. Cells are not
    // checked against the child count here; GetFrame checks each one when it is used.
    if (!readList(stream, flags) || !stream.readInt32(&AnimSequence) || !stream.readInt32(&count))
        return;
    if (!countFits(stream, count, 4))
    {
        AssertWarning(false, formatMessage("VXCellAnimPart::read: Invalid cell count %d.", count));
        return;
    }
    fLoadedWhole = readInt32s(stream, count, cells);
    if (!fLoadedWhole)
        cells.clear();
}

void VXCellAnimPart::write(StreamIO& stream, int flags) const
{
    writeList(stream, flags);
    // The count written is the table's size, so read gets back exactly these cells.
    if (!stream.writeInt32(AnimSequence) || !stream.writeInt32(static_cast<int32_t>(cells.size())))
        return;
    writeInt32s(stream, cells);
}

void VXCellAnimPart::dump(int detail, int indent) const
{
    VXPartList::dump(detail, indent);
    if (detail == 0)
        return;
    std::printf("%*cAnimSequence: %d\n", indent, ' ', AnimSequence);
    std::printf("%*cNumber of Cells: %d\n", indent, ' ', static_cast<int>(cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i)
        std::printf(" %*cCell %d: %d\n", indent, ' ', static_cast<int>(i), cells[i]);
}

// ---- class-table loaders -------------------------------------------------------------------

ClassItem* loadVXBSPPart(StreamIO& stream, int flags)
{
    return loadPart<VXBSPPart>(stream, flags);
}

ClassItem* loadVXDetailPart(StreamIO& stream, int flags)
{
    return loadPart<VXDetailPart>(stream, flags);
}

ClassItem* loadVXCellAnimPart(StreamIO& stream, int flags)
{
    return loadPart<VXCellAnimPart>(stream, flags);
}
