// Part lists and null parts: drawing, searching, bounds and traversal over the children, and
// the children stored as nested items after the part base and the count.
#include "vx_plist.h"

#include <cstdio>
#include <new>

#include "assertlog.h"
#include "vx_init.h"

// Keeps part lists and null parts. A list owns its children in fpParts and passes rendering,
// remaps, searches, bounds and traversal to each non-null child in order. Reading runs read, then
// readList, then readParts: the part base, the count, checks of the count against the bytes left
// and of the nesting depth, then one nested item per child, where an entry that is not a part
// stays null. sfNesting counts the lists being read, raised for the length of each readList by a
// NestingScope. Writing emits the base, the count and each child, with a temporary null part for a
// null entry.
int VXPartList::sfNesting = 0;

namespace
{

// Counts one list being read for as long as its read runs, a thrown fatal assertion included.
class NestingScope
{
public:
    // The constructor raises the depth and the destructor lowers it, so every return or throw from
    // readList restores the count.
    explicit NestingScope(int& depth) : fDepth(depth) { ++fDepth; }
    ~NestingScope() { --fDepth; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

private:
    int& fDepth;
};

} // namespace

bool VXIsPartClass(ClassType type)
{
    // readParts keeps a child only when its type is one of these eight and the cross-cast to
    // VXPartBase also succeeds.
    switch (type)
    {
    case VX_CLASS_MESH:
    case VX_CLASS_PART_LIST:
    case VX_CLASS_BSP_PART:
    case VX_CLASS_CELL_ANIM_PART:
    case VX_CLASS_DETAIL_PART:
    case VX_CLASS_SHAPE:
    case VX_CLASS_BITMAP_FRAME_PART:
    case VX_CLASS_NULL_PART:
        return true;
    default:
        return false;
    }
}

// ---- VXNullPart -----------------------------------------------------------------------------

void VXNullPart::Render(int) {}

void VXNullPart::remapMaterials(const int32_t*) {}

ClassType VXNullPart::classType() const
{
    return VX_CLASS_NULL_PART;
}

int VXNullPart::objectSize() const
{
    return static_cast<int>(sizeof(VXNullPart));
}

void VXNullPart::read(StreamIO& stream, int flags)
{
    VXPartBase::read(stream, flags);
}

void VXNullPart::write(StreamIO& stream, int flags) const
{
    VXPartBase::write(stream, flags);
}

void VXNullPart::dump(int detail, int indent) const
{
    ClassItem::dump(detail, indent);
}

ClassItem* loadVXNullPart(StreamIO& stream, int flags)
{
    return loadPart<VXNullPart>(stream, flags);
}

// ---- VXPartList: the tree -------------------------------------------------------------------

VXPartList::~VXPartList()
{
    destroyParts();
}

void VXPartList::destroyParts()
{
    // Null entries pass through delete harmlessly. The vector and fnParts are both reset so they
    // stay in step.
    for (VXPartBase* part : fpParts)
        delete part;
    fpParts.clear();
    fnParts = 0;
}

void VXPartList::Render(int clipState)
{
    UseTransform();
    for (VXPartBase* part : fpParts)
    {
        if (part != nullptr)
            part->Render(clipState);
    }
}

void VXPartList::remapMaterials(const int32_t* table)
{
    for (VXPartBase* part : fpParts)
    {
        if (part != nullptr)
            part->remapMaterials(table);
    }
}

VXPartBase* VXPartList::findPart(int32_t id)
{
    // The list is checked before its children, so the first match in depth-first preorder wins.
    if (fIDnumber == id)
        return this;
    for (VXPartBase* part : fpParts)
    {
        if (part == nullptr)
            continue;
        if (VXPartBase* found = part->findPart(id))
            return found;
    }
    return nullptr;
}

VXPartBase** VXPartList::findPartSlot(int32_t id)
{
    // The loop takes references so the returned address is the vector entry itself, letting a
    // caller replace the child in place. It stays valid only until fpParts reallocates.
    for (VXPartBase*& part : fpParts)
    {
        if (part == nullptr)
            continue;
        if (part->fIDnumber == id)
            return &part;
        if (VXPartBase** slot = part->findPartSlot(id))
            return slot;
    }
    return nullptr;
}

void VXPartList::computeBounds()
{
    // The base resets fBounds to fCenter, and each child's box then widens it. For example, with
    // the centre at the origin and a child box of (-2,1,0) to (3,4,5), the list gets (-2,0,0) to
    // (3,4,5).
    VXPartBase::computeBounds();
    for (VXPartBase* part : fpParts)
    {
        if (part == nullptr)
            continue;
        // The child's bounds are recomputed first, so nested lists merge fresh boxes.
        part->computeBounds();
        fBounds.min.setMin(part->fBounds.min);
        fBounds.max.setMax(part->fBounds.max);
    }
}

int32_t VXPartList::getTraversalOrder(TraversalOrder& order)
{
    int32_t added = 0;
    for (VXPartBase* part : fpParts)
    {
        if (part != nullptr)
            added += part->getTraversalOrder(order);
    }
    return added;
}

// ---- VXPartList: persistence ----------------------------------------------------------------

ClassType VXPartList::classType() const
{
    return VX_CLASS_PART_LIST;
}

int VXPartList::persistSize() const
{
    // A null entry is sized as a null part with the base body, because write stores one in its
    // place.
    static const int nullPartLength =
        ClassItem::itemLength(VX_CLASS_NULL_PART, VX_PART_BASE_BODY_SIZE);
    // The base body plus four bytes for the count.
    int64_t size = VX_PART_BASE_BODY_SIZE + 4;
    for (const VXPartBase* part : fpParts)
    {
        const int length = part != nullptr ? part->getItemLength() : nullPartLength;
        // One child of unknown size makes the whole list's size unknown.
        if (length == 0)
            return 0;
        size += length;
    }
    return static_cast<int>(size);
}

int VXPartList::objectSize() const
{
    return static_cast<int>(static_cast<int64_t>(sizeof(VXPartList)) + childrenObjectSize());
}

int64_t VXPartList::childrenObjectSize() const
{
    // Pointer storage counts every entry, null ones included. Each non-null child then adds its
    // own objectSize.
    int64_t size = static_cast<int64_t>(fpParts.size()) * static_cast<int64_t>(sizeof(VXPartBase*));
    for (const VXPartBase* part : fpParts)
    {
        if (part != nullptr)
            size += part->objectSize();
    }
    return size;
}

void VXPartList::read(StreamIO& stream, int flags)
{
    fLoadedWhole = readList(stream, flags);
}

bool VXPartList::readList(StreamIO& stream, int flags)
{
    // Earlier children are freed first, so a second read does not keep them.
    destroyParts();
    // The count is raised before the base body is read, so the outermost list reads at depth 1.
    NestingScope nesting(sfNesting);
    VXPartBase::read(stream, flags);
    int32_t count = 0;
    if (!stream.readInt32(&count))
        return false;
    // Every child is at least an item header, so a count the item cannot hold is refused
    // before anything is allocated.
    const int64_t left = ClassItem::itemBytesLeft(stream);
    // A negative left means the remaining size is unknown, and this bound is skipped. For example,
    // with 40 bytes left a count of 100 is refused, since 100 headers cannot fit.
    if (count < 0 || (left >= 0 && static_cast<int64_t>(count) * ITEM_HEADER_SIZE > left))
    {
        AssertWarning(false, formatMessage("VXPartList::read: Invalid part count %d.", count));
        return false;
    }
    // A list above the limit reports false with fnParts still 0 and keeps no children.
    if (sfNesting > VX_PART_NESTING_MAX)
    {
        AssertWarning(false, "VXPartList::read: Parts nested too deeply.");
        return false;
    }
    // The reservation is made only when the size is known, and reserveForRead caps it.
    if (left >= 0)
        reserveForRead(fpParts, count);
    // fnParts is set before the children, and readParts lowers it if the stream fails.
    fnParts = count;
    return readParts(stream, flags);
}

// Each child in turn; an item that is not a part, or did not load, leaves its entry null.
// A stream failure ends the list at the child it cut.
bool VXPartList::readParts(StreamIO& stream, int)
{
    for (int32_t i = 0; i < fnParts; ++i)
    {
        ClassItem* item = ClassItem::loadItem(stream, CLASS_ITEM_NO_FLAGS);
        // The stream is checked before the item, so a cut item is deleted. fnParts drops to i, the
        // entries pushed so far.
        if (stream.getStatus() != STREAM_OK)
        {
            delete item;
            fnParts = i;
            return false;
        }
        VXPartBase* part = nullptr;
        if (item != nullptr)
        {
            // The class type is checked first, then the cast from the ClassItem side to the part
            // side.
            part = VXIsPartClass(item->classType()) ? dynamic_cast<VXPartBase*>(item) : nullptr;
            if (part == nullptr)
            {
                AssertWarning(false, "VXPartList::read: item is not a part.");
                delete item;
            }
        }
        // Null is pushed too, so children keep the indices the file gave them.
        fpParts.push_back(part);
    }
    return true;
}

void VXPartList::write(StreamIO& stream, int flags) const
{
    writeList(stream, flags);
}

void VXPartList::writeList(StreamIO& stream, int flags) const
{
    VXPartBase::write(stream, flags);
    // A failed count write leaves no children written.
    if (!stream.writeInt32(fnParts))
        return;
    for (const VXPartBase* part : fpParts)
    {
        if (part != nullptr)
            part->storeItem(stream, CLASS_ITEM_NO_FLAGS);
        else
            VXNullPart().storeItem(stream, CLASS_ITEM_NO_FLAGS);
    }
}

void VXPartList::dump(int detail, int indent) const
{
    VXPartBase::dump(detail, indent);
    if (detail == 0)
        return;
    std::printf("%*cfnParts: %d\n", indent, ' ', fnParts);
    // Children print one detail level lower and one column deeper. Null entries print nothing.
    for (const VXPartBase* part : fpParts)
    {
        if (part != nullptr)
            part->dump(detail - 1, indent + 1);
    }
}

ClassItem* loadVXPartList(StreamIO& stream, int flags)
{
    return loadPart<VXPartList>(stream, flags);
}
