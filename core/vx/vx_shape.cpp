// Shapes: loading by name with the material list beside the file, drawing with that list
// installed, and the shape item. Bitmap frames: the camera-facing textured quad and its item.
#include "vx_shape.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>

#include "assertlog.h"
#include "m_fixed.h"
#include "m_xform.h"
#include "vx_bsp.h"
#include "vx_camera.h"
#include "vx_init.h"
#include "vx_mat.h"
#include "vx_rendi.h"
#include "vx_search.h"

namespace
{

constexpr const char* SHAPE_EXTENSION = ".zv2";
constexpr const char* OLD_SHAPE_EXTENSION = ".zvx";
constexpr const char* MATERIAL_LIST_EXTENSION = ".zml";
constexpr int EXTENSION_LENGTH = 4;

using StreamHandle = std::unique_ptr<StreamIO, void (*)(StreamIO*)>;

// Sets the locked interface's screen clipping for one scope and puts the old setting back.
class ScreenClippingScope
{
public:
    ScreenClippingScope(VXRenderInterface* ri, int on)
        : fpRenderInterface(ri), fOld(ri->setScreenClipping(on))
    {
    }
    ~ScreenClippingScope() { fpRenderInterface->setScreenClipping(fOld); }
    ScreenClippingScope(const ScreenClippingScope&) = delete;
    ScreenClippingScope& operator=(const ScreenClippingScope&) = delete;

private:
    VXRenderInterface* fpRenderInterface;
    int fOld;
};

// What a walk of a loaded tree found: whether every part was read whole, and whether some
// child is missing (an item of a retired, unknown or non-part class, which the part list keeps
// as an empty entry and writes back as a null part).
struct TreeCheck
{
    bool whole = true;
    bool gaps = false;
};

// A part that met bad data its own read could not take stands for less than its item holds.
void checkParts(const VXPartBase* part, TreeCheck& check)
{
    if (part == nullptr)
    {
        check.gaps = true;
        return;
    }
    if (!part->isLoadedWhole())
        check.whole = false;
    if (const auto* list = dynamic_cast<const VXPartList*>(part))
        for (int32_t i = 0; i < list->fnParts && check.whole; ++i)
            checkParts(list->getPart(i), check);
}

// The shape item at the stream's position, or null when the stream holds no whole shape: the
// item must be a shape, read to its end with the stream still sound, every part of it read
// whole, and, unless a child is missing, the tree must measure what the item's header says,
// so that a cut or corrupt file never passes as a smaller shape. A shape with a retired part
// still loads without that part, as the part list's rule has it.
std::unique_ptr<ClassItem> loadShapeItem(StreamIO& stream)
{
    const int start = stream.getPosition();
    ItemHeader header{};
    const bool sound = ClassItem::peekItemHeader(stream, &header);
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, CLASS_ITEM_NO_FLAGS));
    if (item == nullptr || item->classType() != VX_CLASS_SHAPE)
        return item;
    const int64_t end =
        static_cast<int64_t>(start) + ClassItem::itemLength(header.classType, header.size);
    if (!sound || stream.getStatus() != STREAM_OK || stream.getPosition() != end)
        return nullptr;
    TreeCheck check;
    checkParts(static_cast<VXShape*>(item.get()), check);
    const int measured = item->persistSize();
    if (!check.whole || (!check.gaps && measured != 0 && measured != header.size))
        return nullptr;
    return item;
}

} // namespace

// ---- VXShape -------------------------------------------------------------------------------

VXShape* VXShape::load(const char* name, GFXPalette* palette)
{
    VXSearchPathScope scope(name); // restores the search path on every way out
    char fileName[NAME_SIZE];
    const std::size_t length = strnlen(scope.fileName(), NAME_SIZE);
    // A name whose file part leaves no room for an extension names no file we could open.
    const bool fits = length + EXTENSION_LENGTH < NAME_SIZE;
    std::size_t extension = 0;
    bool appended = false;
    StreamHandle stream(nullptr, VXCloseReadStream);
    if (fits)
    {
        std::memcpy(fileName, scope.fileName(), length + 1);
        const char* dot = std::strchr(fileName, '.');
        appended = dot == nullptr;
        extension = appended ? length : static_cast<std::size_t>(dot - fileName);
        if (appended)
            std::memcpy(fileName + extension, SHAPE_EXTENSION, EXTENSION_LENGTH + 1);
        stream.reset(VXOpenReadStream(fileName));
        if (stream == nullptr && appended)
        {
            std::memcpy(fileName + extension, OLD_SHAPE_EXTENSION, EXTENSION_LENGTH + 1);
            stream.reset(VXOpenReadStream(fileName));
        }
    }
    if (stream == nullptr)
    {
        AssertFatal(false, "VXShape::load: Error openning shape file");
        return nullptr;
    }
    std::unique_ptr<ClassItem> item = loadShapeItem(*stream);
    stream.reset();
    if (item == nullptr || item->classType() != VX_CLASS_SHAPE)
    {
        AssertFatal(false, "VXShape::load: Error loading shape file");
        return nullptr;
    }
    std::unique_ptr<VXShape> shape(static_cast<VXShape*>(item.release()));
    shape->computeBounds();

    std::memcpy(fileName + extension, MATERIAL_LIST_EXTENSION, EXTENSION_LENGTH + 1);
    VXMaterialList* list = VXMaterialList::load(fileName, palette);
    if (list != nullptr)
        shape->setMaterialList(list);
    return shape.release();
}

VXMaterialList* VXShape::setMaterialList(VXMaterialList* list)
{
    VXMaterialList* previous = fpMaterialList;
    fpMaterialList = list;
    return previous;
}

void VXShape::Render(int clipState)
{
    if (clipState == VX_CLIP_UNTESTED)
        clipState = VXCamera::GetLocked()->TestSphere(&fCenter, fRadius);
    if (clipState == VX_CLIP_OUTSIDE)
    {
        vxRenderStats.shapesCulled++;
        return;
    }
    vxRenderStats.shapesDrawn++;
    VXRenderInterface* ri = VXRenderInterface::GetLocked();
    VXMaterialList* previous = nullptr;
    if (fpMaterialList != nullptr)
        previous = ri->setMaterialList(fpMaterialList);
    {
        std::optional<ScreenClippingScope> clipping;
        if ((clipState & VX_CLIP_EDGE) == 0)
            clipping.emplace(ri, 0);
        VXPartList::Render(clipState);
    }
    if (fpMaterialList != nullptr)
        ri->setMaterialList(previous);
}

int VXShape::renderBounds(int clipState)
{
    if (clipState == VX_CLIP_UNTESTED)
        clipState = VXCamera::GetLocked()->TestSphere(&fCenter, fRadius);
    if (clipState == VX_CLIP_OUTSIDE)
        return VX_CLIP_OUTSIDE;
    std::optional<ScreenClippingScope> clipping;
    if ((clipState & VX_CLIP_EDGE) == 0)
        clipping.emplace(VXRenderInterface::GetLocked(), 0);
    return VXPartBase::renderBounds(VX_CLIP_UNTESTED);
}

int32_t VXShape::getTraversalOrder(TraversalOrder& order)
{
    order.push(this);
    return 1 + VXPartList::getTraversalOrder(order);
}

ClassType VXShape::classType() const
{
    return VX_CLASS_SHAPE;
}

int VXShape::persistSize() const
{
    const int list = VXPartList::persistSize();
    if (list == 0)
        return 0;
    return list + 4 + 4 * fnSequences;
}

int VXShape::objectSize() const
{
    return VXPartList::objectSize() - static_cast<int>(sizeof(VXPartList)) +
           static_cast<int>(sizeof(VXShape)) + 4 * fnSequences;
}

void VXShape::read(StreamIO& stream, int flags)
{
    fnSequences = 0;
    fpSequenceLengths.clear();
    int32_t count = 0;
    fLoadedWhole = false;
    if (!readList(stream, flags) || !stream.readInt32(&count))
        return;
    // A count from a hostile file is refused before anything is allocated for it.
    const int64_t left = ClassItem::itemBytesLeft(stream);
    if (count < 0 || (left >= 0 && int64_t{count} * 4 > left))
    {
        AssertWarning(false, formatMessage("VXShape::read: Invalid sequence count %d.", count));
        return;
    }
    reserveForRead(fpSequenceLengths, count);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t frames = 0;
        if (!stream.readInt32(&frames))
            return;
        fpSequenceLengths.push_back(frames);
        fnSequences++;
    }
    fLoadedWhole = true;
}

void VXShape::write(StreamIO& stream, int flags) const
{
    writeList(stream, flags);
    if (!stream.writeInt32(fnSequences))
        return;
    for (int32_t frames : fpSequenceLengths)
        if (!stream.writeInt32(frames))
            return;
}

void VXShape::dump(int detail, int indent) const
{
    ClassItem::dump(detail, indent);
    if (detail == 0)
        return;
    std::printf("%*cfnSequences: %3d\n", indent, ' ', fnSequences);
    std::printf("%*cSequence Lengths:\n", indent, ' ');
    for (int32_t frames : fpSequenceLengths)
        std::printf("%*c%3d\n", indent + 1, ' ', frames);
    VXPartList::dump(detail - 1, indent + 1);
}

// ---- VXBitmapFramePart ---------------------------------------------------------------------

void VXBitmapFramePart::Render(int)
{
    VXRenderInterface* ri = VXRenderInterface::GetLocked();
    VXMaterialList* list = ri->GetMaterialList();
    if (list == nullptr)
        return;
    const VXMaterial* m = list->GetMaterial(fMat);
    if (m == nullptr || m->fType != VX_MAT_TEXTURE)
        return;
    UseTransform();
    const VXCamera* camera = VXCamera::GetLocked();
    IntPoint3 c;
    camera->Transform(&fCenter, &c);
    const FixedTransform* total = camera->GetTotalTransform();
    const IntPoint3& t = total->translation;
    // Every corner lies at the depth of the part's origin: one behind the eye would project
    // through the clamped depth onto the whole screen.
    if (c.y <= camera->fNear || t.y <= camera->fNear)
        return;
    const float* extent = m->getTextureMap();
    if (extent == nullptr)
        return;
    const float w = extent[0];
    const float h = extent[1];

    const int32_t x0 = fixedMultiply(fScale, wrapNeg32(fXOffset));
    const int32_t x1 = fixedMultiply(fScale, truncToInt32(w - static_cast<float>(fXOffset)));
    const int32_t below = truncToInt32(static_cast<float>(fYOffset) - h);
    IntPoint3 corners[4];
    if (fSquishRotate == 0)
    {
        const int32_t z0 = wrapAdd32(t.z, fixedMultiply(fScale, below));
        const int32_t z1 = wrapAdd32(t.z, fixedMultiply(fScale, fYOffset));
        const int32_t left = wrapAdd32(t.x, x0);
        const int32_t right = wrapAdd32(t.x, x1);
        corners[0].set(left, t.y, z0);
        corners[1].set(left, t.y, z1);
        corners[2].set(right, t.y, z1);
        corners[3].set(right, t.y, z0);
    }
    else
    {
        FixedTransform r = *total;
        r.transpose();
        IntPoint3 angles;
        matrixToAngles(&r, &angles);
        const float pitch = static_cast<float>(std::abs(angles.x)) / 16384.0f; // quarter turns
        const float q = pitch > 0.5f ? 0.5f : 1.0f - pitch;
        const int32_t squished = truncToInt32(static_cast<float>(fScale) * q);
        const int32_t z0 = fixedMultiply(squished, below);
        const int32_t z1 = fixedMultiply(squished, fYOffset);
        const IntPoint3 roll(0, angles.y, 0);
        anglesToMatrix(&roll, &r);
        r.transpose();
        const IntPoint3 local[4] = {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}};
        for (int i = 0; i < 4; ++i)
            transformPoint(&local[i], &r, &corners[i]);
    }

    GFXVertex s[4];
    camera->ProjectPoints(4, corners, s);
    const FloatPoint2 uv[4] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    ScreenClippingScope clipping(ri, 1);
    ri->drawTexturedQuad(m, &s[0], &s[1], &s[2], &s[3], &uv[0], &uv[1], &uv[2], &uv[3]);
}

ClassType VXBitmapFramePart::classType() const
{
    return VX_CLASS_BITMAP_FRAME_PART;
}

int VXBitmapFramePart::persistSize() const
{
    return 44;
}

int VXBitmapFramePart::objectSize() const
{
    return static_cast<int>(sizeof(VXBitmapFramePart));
}

void VXBitmapFramePart::read(StreamIO& stream, int flags)
{
    VXPartBase::read(stream, flags);
    if (!(stream.readInt32(&fMat) && stream.readInt32(&fXOffset) && stream.readInt32(&fYOffset) &&
          stream.readInt32(&fScale) && stream.readInt32(&fSquishRotate)))
        fLoadedWhole = false;
}

void VXBitmapFramePart::write(StreamIO& stream, int flags) const
{
    VXPartBase::write(stream, flags);
    std::ignore = stream.writeInt32(fMat) && stream.writeInt32(fXOffset) &&
                  stream.writeInt32(fYOffset) && stream.writeInt32(fScale) &&
                  stream.writeInt32(fSquishRotate);
}

void VXBitmapFramePart::dump(int detail, int indent) const
{
    VXPartBase::dump(detail, indent);
    if (detail == 0)
        return;
    const int inner = indent + 1;
    std::printf("%*cmat: %4d\n", inner, ' ', fMat);
    // The scale is 16.16: printed as the real it stands for.
    std::printf("%*cx-offset: %d, y-offset: %4d, scale: %4.2f\n", inner, ' ', fXOffset, fYOffset,
                static_cast<double>(fScale) / 65536.0);
    std::printf("%*csquish & rotate? %c\n", inner, ' ', fSquishRotate != 0 ? 'y' : 'c');
}

// ---- class-table loaders -------------------------------------------------------------------

ClassItem* loadVXShape(StreamIO& stream, int flags)
{
    return loadPart<VXShape>(stream, flags);
}

ClassItem* loadVXBitmapFramePart(StreamIO& stream, int flags)
{
    return loadPart<VXBitmapFramePart>(stream, flags);
}
