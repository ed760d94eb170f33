// Materials and material lists: locking, texture transforms, the ".zml" item format.
#include "vx_mat.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <tuple>

#include "assertlog.h"
#include "g_pal.h"
#include "streamio.h"
#include "vx_rendi.h"
#include "vx_search.h"
#include "vx_txman.h"

namespace
{

// Indexed by (material type * 2 + Perspective bit) * 3 + lighting type.
constexpr int32_t sfaDrawTypes[24] = {
    VX_DRAW_NONE,
    VX_DRAW_NONE,
    VX_DRAW_NONE, // Null
    VX_DRAW_NONE,
    VX_DRAW_NONE,
    VX_DRAW_NONE, // Null, Perspective
    VX_DRAW_SOLID,
    VX_DRAW_SOLID_FLAT,
    VX_DRAW_SOLID_SMOOTH, // Palette
    VX_DRAW_SOLID,
    VX_DRAW_SOLID_FLAT,
    VX_DRAW_SOLID_SMOOTH, // Palette, Perspective
    VX_DRAW_SOLID,
    VX_DRAW_SOLID_FLAT,
    VX_DRAW_SOLID_SMOOTH, // RGB
    VX_DRAW_SOLID,
    VX_DRAW_SOLID_FLAT,
    VX_DRAW_SOLID_SMOOTH, // RGB, Perspective
    VX_DRAW_TEXTURE,
    VX_DRAW_TEXTURE_FLAT,
    VX_DRAW_TEXTURE_SMOOTH, // Texture
    VX_DRAW_PERSPECTIVE,
    VX_DRAW_PERSPECTIVE_FLAT,
    VX_DRAW_PERSPECTIVE_SMOOTH,
};

constexpr const char* sfaLightingNames[3] = {"Unlit", "Flat", "Smooth"};

// Fixed part of a material body: eight int32 fields.
constexpr int MATERIAL_BODY_FIXED = 32;
// Smallest stored material item: header and the fixed body.
constexpr int64_t MATERIAL_ITEM_MIN = 8 + MATERIAL_BODY_FIXED;
// A list body is an int32 size: 8 bytes of counts and at least 40 bytes per material.
constexpr int64_t LIST_MATERIALS_MAX = (INT32_MAX - 8) / MATERIAL_ITEM_MIN;

// The eight texture transforms, chosen by flags & 0x38, each over a run of coordinates (a
// face's corners take one call). Single precision throughout; a rotation uses each axis' own
// extent, so a non-square texture is stretched, not turned out. Each coordinate is read whole
// before its result is written, so an output may be the input of a later coordinate.
template <bool FlipX, bool FlipY, bool Rotate>
void transformMany(const MapDef& m, const FloatPoint2* const* uv, FloatPoint2* out, int count)
{
    const float ox = m.getOrigin()[0];
    const float oy = m.getOrigin()[1];
    const float ex = m.getExtent()[0];
    const float ey = m.getExtent()[1];
    for (int i = 0; i < count; ++i)
    {
        // x follows u, or v when rotated; y follows v, or 1 - u when rotated.
        const float a = Rotate ? uv[i]->y : uv[i]->x;
        const float b = Rotate ? uv[i]->x : uv[i]->y;
        out[i].x = ox + (FlipX ? 1.0f - a : a) * ex;
        out[i].y = oy + (FlipY != Rotate ? 1.0f - b : b) * ey;
    }
}

constexpr VXTextureTransform sfaTransforms[8] = {
    transformMany<false, false, false>, transformMany<true, false, false>,
    transformMany<false, true, false>,  transformMany<true, true, false>,
    transformMany<false, false, true>,  transformMany<true, false, true>,
    transformMany<false, true, true>,   transformMany<true, true, true>,
};

} // namespace

// ---- VXMaterial ---------------------------------------------------------------------

// Every stored field starts at 0 so that a new material never carries stray bytes into a file.
VXMaterial::VXMaterial()
    : fLockCount(0), fpTexture(nullptr), fDrawType(VX_DRAW_NONE), fpTransform(nullptr),
      fType(VX_MAT_NULL), fReserved1(0), fLighting(VX_LIGHT_UNLIT), fReserved2(0), fPaletteIndex(0),
      fRGB(0), fFlags(0), fName{}, fLoadedWhole(true)
{
}

VXMaterial::VXMaterial(const VXMaterial& other) : VXMaterial()
{
    *this = other;
}

VXMaterial::~VXMaterial()
{
    if (fLockCount != 0)
        unlock();
    AssertFatal(fpTexture == nullptr, "VXMaterial::~VXMaterial: must unlock first");
}

VXMaterial& VXMaterial::operator=(const VXMaterial& other)
{
    AssertFatal(fLockCount == 0 && fpTexture == nullptr,
                "VXMaterial::operator=: must unlock first");
    fType = other.fType;
    fReserved1 = other.fReserved1;
    fLighting = other.fLighting;
    fReserved2 = other.fReserved2;
    fPaletteIndex = other.fPaletteIndex;
    fRGB = other.fRGB;
    fFlags = other.fFlags;
    std::memcpy(fName, other.fName, sizeof fName);
    fName[NAME_SIZE - 1] = '\0';
    return *this;
}

void VXMaterial::lock(GFXPalette* palette)
{
    if (++fLockCount > 1)
        return; // locks nest; only the first one prepares
    switch (fType)
    {
    case VX_MAT_NULL:
    case VX_MAT_PALETTE:
        fFlags = 0;
        break;
    case VX_MAT_RGB:
        fFlags = 0;
        if (palette != nullptr)
        {
            fPaletteIndex = palette->getNearestColor(fRGB);
        }
        else
        {
            VXRenderInterface* ri = VXRenderInterface::GetLocked();
            if (ri != nullptr)
                fPaletteIndex = ri->getNearestColor(fRGB);
        }
        break;
    case VX_MAT_TEXTURE:
        loadTexture();
        fpTransform =
            fpTexture != nullptr ? sfaTransforms[(fFlags & VX_TEX_ORIENTATION) >> 3] : nullptr;
        break;
    default:
        break;
    }
    setDrawType();
}

void VXMaterial::unlock()
{
    AssertFatal(fLockCount != 0, "VXMaterial::unlock: must call lock first");
    if (fLockCount == 0)
        return;
    if (--fLockCount != 0)
        return;
    // The type may have changed while locked (convertRGBToPalette, direct edits): a held
    // texture goes back whatever the type is now.
    if (fpTexture != nullptr)
        unload();
    fpTransform = nullptr;
}

// Type and lighting can come straight from a file, so values outside the table are bad
// data: draw nothing rather than index past it.
void VXMaterial::setDrawType()
{
    if (fType < VX_MAT_NULL || fType > VX_MAT_TEXTURE)
    {
        AssertWarning(false, "VXMaterial::setDrawType: Unknown material type");
        fDrawType = VX_DRAW_NONE;
        return;
    }
    if (fLighting < VX_LIGHT_UNLIT || fLighting > VX_LIGHT_SMOOTH)
    {
        AssertWarning(false, "VXMaterial::setDrawType: Unknown lighting type");
        fDrawType = VX_DRAW_NONE;
        return;
    }
    const int perspective = (fFlags & VX_TEX_PERSPECTIVE) != 0 ? 1 : 0;
    fDrawType = sfaDrawTypes[(fType * 2 + perspective) * 3 + fLighting];
}

int VXMaterial::getDrawType() const
{
    AssertFatal(fLockCount != 0, "VXMaterial::getDrawType: must call lock first");
    return fDrawType;
}

void VXMaterial::loadTexture()
{
    AssertFatal(fpTexture == nullptr, "VXMaterial::loadTexture: must call unload first");
    if (fpTexture != nullptr)
        return; // loading again would leak the reference already held
    fpTexture = VXTextureManager::loadTexture(fName);
    AssertFatal(fpTexture != nullptr, "VXMaterial::loadTexture: didn't work!");
}

void VXMaterial::unload()
{
    AssertFatal(fpTexture != nullptr, "VXMaterial::unload: must call load first");
    if (fpTexture == nullptr)
        return;
    VXTextureManager::unloadTexture(fpTexture);
    fpTexture = nullptr;
}

void VXMaterial::transformTexture(FloatPoint2 uv, FloatPoint2* out) const
{
    AssertFatal(fLockCount != 0 && fType == VX_MAT_TEXTURE,
                "VXMaterial::transformTexture: must call lock first");
    if (fpTexture == nullptr || fpTransform == nullptr)
    {
        *out = uv;
        return;
    }
    const FloatPoint2* in = &uv;
    fpTransform(*fpTexture, &in, out, 1);
}

void VXMaterial::transformEach(int count, const FloatPoint2* const* uv, FloatPoint2* out) const
{
    for (int i = 0; i < count; ++i)
        transformTexture(*uv[i], &out[i]);
}

const float* VXMaterial::getTextureMap() const
{
    AssertFatal(fLockCount != 0, "VXMaterial::getTextureMap: must call lock first");
    if (fpTexture == nullptr || fpTexture->getSheetBitmap() == nullptr)
    {
        AssertFatal(false, "VXMaterial::getTextureMap: no bitmap!");
        return nullptr;
    }
    return fpTexture->getExtent();
}

GFXBitmap* VXMaterial::getTextureBitmap() const
{
    return fpTexture != nullptr ? fpTexture->getSheetBitmap() : nullptr;
}

void VXMaterial::convertRGBToPalette(VXRenderInterface& ri)
{
    if (fType != VX_MAT_RGB)
        return;
    fType = VX_MAT_PALETTE;
    fPaletteIndex = ri.getNearestColor(fRGB);
}

ClassType VXMaterial::classType() const
{
    return VX_CLASS_MATERIAL;
}

// Bounded, so that a name that lost its terminator can never be read past the field.
int VXMaterial::nameLength() const
{
    return static_cast<int>(strnlen(fName, NAME_SIZE - 1));
}

int VXMaterial::persistSize() const
{
    const int length = nameLength();
    return length == 0 ? MATERIAL_BODY_FIXED : MATERIAL_BODY_FIXED + length + 1;
}

int VXMaterial::objectSize() const
{
    return static_cast<int>(sizeof(VXMaterial));
}

void VXMaterial::read(StreamIO& stream, int)
{
    int32_t nameBytes = 0;
    fLoadedWhole = true;
    fName[0] = '\0';
    if (!stream.readInt32(&fType) || !stream.readInt32(&fReserved1) ||
        !stream.readInt32(&fLighting) || !stream.readInt32(&fReserved2) ||
        !stream.readInt32(&fPaletteIndex) || !stream.readInt32(&fRGB) ||
        !stream.readInt32(&fFlags) || !stream.readInt32(&nameBytes))
    {
        fLoadedWhole = false;
        return;
    }
    fLoadedWhole = readName(stream, nameBytes);
}

// The stored length counts the terminating zero. The field keeps at most 19 characters;
// whatever of a longer name is left unread lies inside the item, which loadItem skips
// to its end, so the stream stays in step with the items that follow.
bool VXMaterial::readName(StreamIO& stream, int32_t length)
{
    if (length == 0)
        return true;
    if (length < 0)
    {
        AssertWarning(false, "VXMaterial::read: Invalid name length.");
        return false;
    }
    const int kept = length > NAME_SIZE ? NAME_SIZE - 1 : length;
    if (!stream.readBytes(kept, fName))
    {
        fName[0] = '\0';
        return false;
    }
    if (length > NAME_SIZE)
    {
        fName[NAME_SIZE - 1] = '\0';
        AssertWarning(false, "VXMaterial::read: Name too long.");
        return false;
    }
    if (fName[length - 1] != '\0')
    {
        fName[length == NAME_SIZE ? NAME_SIZE - 1 : length] = '\0';
        AssertWarning(false, "VXMaterial::read: Name not terminated.");
        return false;
    }
    return true;
}

// The name is stored with its terminating zero, or not at all when it is empty. A failed
// write stays in the stream's status, which the caller of storeItem reads; the writes
// behind it are not attempted.
void VXMaterial::write(StreamIO& stream, int) const
{
    const int length = nameLength();
    const int nameBytes = length == 0 ? 0 : length + 1;
    char stored[NAME_SIZE] = {};
    std::memcpy(stored, fName, static_cast<size_t>(length));
    std::ignore = stream.writeInt32(fType) && stream.writeInt32(fReserved1) &&
                  stream.writeInt32(fLighting) && stream.writeInt32(fReserved2) &&
                  stream.writeInt32(fPaletteIndex) && stream.writeInt32(fRGB) &&
                  stream.writeInt32(fFlags) && stream.writeInt32(nameBytes) &&
                  (nameBytes == 0 || stream.writeBytes(nameBytes, stored));
}

void VXMaterial::dump(int detail, int indent) const
{
    ClassItem::dump(detail, indent);
    if (detail == 0)
        return;
    switch (fType)
    {
    case VX_MAT_NULL:
        std::printf("%*cNull\n", indent, ' ');
        return;
    case VX_MAT_PALETTE:
        std::printf("%*cPalette: #%d, ", indent, ' ', fPaletteIndex);
        break;
    case VX_MAT_RGB:
        std::printf("%*cRGB: (%d,%d,%d) ", indent, ' ', fRGB & 0xFF, (fRGB >> 8) & 0xFF,
                    (fRGB >> 16) & 0xFF);
        break;
    case VX_MAT_TEXTURE:
        std::printf("%*cTexture: %.*s, ", indent, ' ', nameLength(), fName);
        if (fFlags & VX_TEX_TRANSPARENT)
            std::printf("Transparent, ");
        if (fFlags & VX_TEX_TRANSLUCENT)
            std::printf("Translucent, ");
        if (fFlags & VX_TEX_PERSPECTIVE)
            std::printf("Perspective, ");
        break;
    default:
        std::printf("%*cGarbage material type\n", indent, ' ');
        return;
    }
    if (fLighting >= VX_LIGHT_UNLIT && fLighting <= VX_LIGHT_SMOOTH)
        std::printf("%s\n", sfaLightingNames[fLighting]);
}

// ---- VXMaterialList -----------------------------------------------------------------

VXMaterialList::VXMaterialList()
    : fnMaterials(0), fnDetails(1), fDetailLevel(0), fLevelOffset(0), fLoadedWhole(true)
{
}

VXMaterialList::VXMaterialList(int count, int detailCount) : VXMaterialList()
{
    AssertFatal(count > 0, "VXMaterialList::VXMaterialList: Invalid count.");
    AssertFatal(detailCount >= 0, "VXMaterialList::VXMaterialList: Invalid detail count.");
    if (count <= 0 || detailCount < 0)
        return;
    const int64_t slots = static_cast<int64_t>(count) * detailCount;
    try
    {
        fpMaterials.reserve(static_cast<size_t>(slots));
        for (int64_t i = 0; i < slots; i++)
            fpMaterials.push_back(std::make_unique<VXMaterial>());
    }
    catch (const std::bad_alloc&)
    {
        fpMaterials.clear();
        AssertFatal(false, "VXMaterialList::VXMaterialList: allocation failure");
        return;
    }
    catch (const std::length_error&)
    {
        AssertFatal(false, "VXMaterialList::VXMaterialList: allocation failure");
        return;
    }
    fnMaterials = count;
    fnDetails = detailCount;
}

VXMaterialList::VXMaterialList(const VXMaterialList& other) : VXMaterialList()
{
    try
    {
        fpMaterials.reserve(other.fpMaterials.size());
        for (const std::unique_ptr<VXMaterial>& material : other.fpMaterials)
        {
            fpMaterials.push_back(std::make_unique<VXMaterial>());
            *fpMaterials.back() = *material;
        }
    }
    catch (const std::bad_alloc&)
    {
        fpMaterials.clear();
        AssertFatal(false, "VXMaterialList::VXMaterialList: allocation failure");
        return;
    }
    fnMaterials = other.fnMaterials;
    fnDetails = other.fnDetails;
}

VXMaterialList::~VXMaterialList() = default;

VXMaterial* VXMaterialList::GetMaterial(int i) const
{
    if (fpMaterials.empty() || fnMaterials <= 0 || fnDetails <= 0)
    {
        AssertFatal(false, "VXMaterialList::GetMaterial: Invalid materials list.");
        return nullptr;
    }
    if (i < 0 || i >= fnMaterials)
    {
        AssertFatal(false, "VXMaterialList::GetMaterial: Material index out of range.");
        return nullptr;
    }
    return fpMaterials[static_cast<size_t>(fLevelOffset + i)].get();
}

void VXMaterialList::SetDetailLevel(int level)
{
    if (level < 0 || level >= fnDetails)
    {
        AssertFatal(false, "VXMaterialList::SetDetailLevel: Detail level out of range.");
        return;
    }
    fDetailLevel = level;
    fLevelOffset = fnMaterials * level;
}

void VXMaterialList::lock(GFXPalette* palette)
{
    forEach([palette](VXMaterial* material) { material->lock(palette); });
}

void VXMaterialList::unlock()
{
    forEach([](VXMaterial* material) { material->unlock(); });
}

void VXMaterialList::convertRGBToPalette(VXRenderInterface& ri)
{
    forEach([&ri](VXMaterial* material) { material->convertRGBToPalette(ri); });
}

ClassType VXMaterialList::classType() const
{
    return VX_CLASS_MATERIAL_LIST;
}

int VXMaterialList::persistSize() const
{
    int size = 8;
    for (const std::unique_ptr<VXMaterial>& material : fpMaterials)
        size += material->getItemLength();
    return size;
}

int VXMaterialList::objectSize() const
{
    size_t size = sizeof(VXMaterialList) + fpMaterials.size() * sizeof(VXMaterial*);
    for (const std::unique_ptr<VXMaterial>& material : fpMaterials)
        size += static_cast<size_t>(material->objectSize());
    return static_cast<int>(size);
}

void VXMaterialList::write(StreamIO& stream, int) const
{
    if (!stream.writeInt32(fnMaterials) || !stream.writeInt32(fnDetails))
        return;
    for (const std::unique_ptr<VXMaterial>& material : fpMaterials)
        material->storeItem(stream, CLASS_ITEM_NO_FLAGS);
}

// Reads by content: the two counts, then that many nested items. Slots are filled as
// items arrive and the read stops at the first stream error, so a count from a hostile
// file never makes us allocate more than the file delivers.
void VXMaterialList::read(StreamIO& stream, int)
{
    fpMaterials.clear();
    fnMaterials = 0;
    fnDetails = 1;
    fLoadedWhole = readCounts(stream) && readMaterials(stream);
    if (fDetailLevel >= fnDetails)
        fDetailLevel = 0;
    fLevelOffset = fnMaterials * fDetailLevel;
}

bool VXMaterialList::readCounts(StreamIO& stream)
{
    int32_t count = 0;
    int32_t details = 0;
    if (!stream.readInt32(&count) || !stream.readInt32(&details))
    {
        AssertWarning(false, "VXMaterialList::read: error reading stream.");
        return false;
    }
    if (count < 1)
    {
        AssertWarning(false, formatMessage("VXMaterialList::read: Invalid count %d.", count));
        return false;
    }
    if (details < 1)
    {
        AssertWarning(false,
                      formatMessage("VXMaterialList::read: Invalid detail count %d.", details));
        return false;
    }
    if (static_cast<int64_t>(count) * details > LIST_MATERIALS_MAX)
    {
        AssertWarning(false, formatMessage("VXMaterialList::read: Too many materials (%d x %d).",
                                           count, details));
        return false;
    }
    fnMaterials = count;
    fnDetails = details;
    return true;
}

// True when every material arrived and each was read whole.
bool VXMaterialList::readMaterials(StreamIO& stream)
{
    const int64_t slots = static_cast<int64_t>(fnMaterials) * fnDetails;
    bool whole = true;
    for (int64_t i = 0; i < slots; i++)
    {
        if (!readMaterial(stream))
        {
            AssertWarning(false, "VXMaterialList::read: error reading stream.");
            keepWholeLevels();
            return false;
        }
        whole = whole && fpMaterials.back()->isLoadedWhole();
    }
    return whole;
}

// One nested item into the next slot; false when the stream failed before it or inside
// its content.
// The header is looked at first where the stream can seek back: the end of the stream
// then stops the read quietly, and an item that is not a material is skipped unread
// instead of reaching the loader of another class (or a retired one).
bool VXMaterialList::readMaterial(StreamIO& stream)
{
    if (stream.getCapabilities(STREAM_CAP_SEEK) == 1)
    {
        ItemHeader header{};
        if (!ClassItem::peekItemHeader(stream, &header))
            return false;
        if (header.classType != VX_CLASS_MATERIAL)
        {
            AssertWarning(false, "VXMaterialList::read: item is not a material.");
            if (!ClassItem::skipItem(stream))
                return false;
            fpMaterials.push_back(std::make_unique<VXMaterial>());
            fpMaterials.back()->fLoadedWhole = false;
            return true;
        }
    }
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, CLASS_ITEM_NO_FLAGS));
    auto* material = dynamic_cast<VXMaterial*>(item.get());
    if (stream.getStatus() != STREAM_OK)
    {
        // A material read whole by its content, where only the pad byte (or the rest of an
        // overstated size) was missing at the end of the file, still fills its slot.
        if (stream.getStatus() != STREAM_EOS || material == nullptr || !material->isLoadedWhole())
            return false;
        item.release();
        fpMaterials.emplace_back(material);
        return true;
    }
    if (material == nullptr)
    {
        AssertWarning(false, "VXMaterialList::read: item is not a material.");
        fpMaterials.push_back(std::make_unique<VXMaterial>());
        fpMaterials.back()->fLoadedWhole = false;
        return true;
    }
    item.release();
    fpMaterials.emplace_back(material);
    return true;
}

// After a stream error: keep the leading levels that are whole, all their materials read
// whole, so that every slot of every level stays a material the file holds. Levels are not
// renumbered, so the first broken level ends the list.
void VXMaterialList::keepWholeLevels()
{
    const size_t perLevel = static_cast<size_t>(fnMaterials);
    size_t whole = 0;
    while (whole + perLevel <= fpMaterials.size() && levelIsWhole(whole))
        whole += perLevel;
    fpMaterials.resize(whole);
    fnDetails = static_cast<int32_t>(whole / perLevel);
    if (fnDetails == 0)
    {
        // No level left: the empty list, whose stored counts a reader takes back as they are.
        fnMaterials = 0;
        fnDetails = 1;
    }
    fDetailLevel = 0;
    fLevelOffset = 0;
}

bool VXMaterialList::levelIsWhole(size_t first) const
{
    for (size_t i = first; i < first + static_cast<size_t>(fnMaterials); i++)
    {
        if (!fpMaterials[i]->isLoadedWhole())
            return false;
    }
    return true;
}

void VXMaterialList::dump(int detail, int indent) const
{
    ClassItem::dump(detail, indent);
    if (detail == 0)
        return;
    std::printf("%*cfnMaterials: %d\n", indent, ' ', fnMaterials);
    for (const std::unique_ptr<VXMaterial>& material : fpMaterials)
        material->dump(detail - 1, indent + 1);
}

VXMaterialList* VXMaterialList::load(const char* name, GFXPalette* palette)
{
    VXSearchPathScope scope(name); // restores the search path on every way out
    std::unique_ptr<StreamIO, void (*)(StreamIO*)> stream(VXOpenReadStream(scope.fileName()),
                                                          VXCloseReadStream);
    if (stream == nullptr)
        return nullptr; // not found: the caller reports it
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(*stream, CLASS_ITEM_NO_FLAGS));
    stream.reset();
    if (item == nullptr)
    {
        AssertFatal(false, "VXMaterialList::load: error reading stream.");
        return nullptr;
    }
    if (item->classType() != VX_CLASS_MATERIAL_LIST)
    {
        AssertFatal(false, "VXMaterialList::load: error - not a material list.");
        return nullptr;
    }
    auto* list = static_cast<VXMaterialList*>(item.get());
    if (!list->isLoadedWhole())
    {
        AssertWarning(false, "VXMaterialList::load: error reading stream.");
        return nullptr;
    }
    item.release();
    list->lock(palette);
    return list;
}

// ---- class-table loaders ------------------------------------------------------------

ClassItem* loadVXMaterial(StreamIO& stream, int flags)
{
    auto* material = new VXMaterial;
    material->read(stream, flags);
    return material;
}

ClassItem* loadVXMaterialList(StreamIO& stream, int flags)
{
    auto* list = new VXMaterialList;
    list->read(stream, flags);
    return list;
}
