// Materials and material lists: how each face of a 3D shape is coloured, and the
// per-detail-level list of materials that is the root item of a ".zml" file.
// A material is plain data while unlocked; locking fixes its draw type, matches an
// RGB colour to the palette and takes a Texture material's texture page entry.
#ifndef VX_MAT_H
#define VX_MAT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "classio.h"
#include "m_point.h"
#include "vx_init.h"

class GFXBitmap;
class GFXPalette;
class MapDef;
class VXRenderInterface;

enum VXMaterialType : int32_t
{
    VX_MAT_NULL = 0,
    VX_MAT_PALETTE = 1,
    VX_MAT_RGB = 2,
    VX_MAT_TEXTURE = 3,
};

enum VXLightingType : int32_t
{
    VX_LIGHT_UNLIT = 0,
    VX_LIGHT_FLAT = 1,
    VX_LIGHT_SMOOTH = 2,
};

// Texture flags (bit set); locking a material that is not a Texture clears them.
enum VXTextureFlag : int32_t
{
    VX_TEX_TRANSPARENT = 1, // texel 0 is not drawn
    VX_TEX_TRANSLUCENT = 2, // drawn through the palette's translucency table
    VX_TEX_PERSPECTIVE = 4, // perspective-correct texturing
    VX_TEX_FLIPX = 8,
    VX_TEX_FLIPY = 16,
    VX_TEX_ROTATE = 32,
    VX_TEX_ORIENTATION = VX_TEX_FLIPX | VX_TEX_FLIPY | VX_TEX_ROTATE,
};

// Draw types, fixed at lock; the render interface maps them to drawing entries.
enum VXDrawType : int32_t
{
    VX_DRAW_NONE = 0,
    VX_DRAW_SOLID = 1,
    VX_DRAW_SOLID_FLAT = 2,
    VX_DRAW_SOLID_SMOOTH = 3,
    VX_DRAW_TEXTURE = 4,
    VX_DRAW_TEXTURE_FLAT = 5,
    VX_DRAW_TEXTURE_SMOOTH = 6,
    VX_DRAW_PERSPECTIVE = 7,
    VX_DRAW_PERSPECTIVE_FLAT = 8,
    VX_DRAW_PERSPECTIVE_SMOOTH = 9,
};

// Maps count texture coordinates (0..1 across the texture) to pixel coordinates of its page.
using VXTextureTransform = void (*)(const MapDef& map, const FloatPoint2* const* uv,
                                    FloatPoint2* out, int count);

class VXMaterial : public ClassItem
{
public:
    static constexpr int NAME_SIZE = 20; // 19 characters and a terminating zero

    // A Null, Unlit material, unlocked, with every stored field 0 and an empty name.
    VXMaterial();
    // A fresh unlocked material assigned from other.
    VXMaterial(const VXMaterial& other);
    // Undoes one lock; a texture still held after that is a fatal assertion.
    ~VXMaterial() override;
    // The target must be unlocked; its lock state is kept, the stored fields are copied.
    VXMaterial& operator=(const VXMaterial& other);

    // Locks nest; the first one clears the flags of non-textures, matches an RGB colour in
    // palette (or, when null, the locked render interface's palette), takes a Texture
    // material's texture and fixes the draw type.
    void lock(GFXPalette* palette);
    // The last unlock gives back the texture held; unlocking an unlocked material is fatal.
    void unlock();
    // The draw type from type, Perspective and lighting; 0 and a warning outside the table.
    void setDrawType();
    // Valid while locked (fatal otherwise).
    int getDrawType() const;

    // Takes the texture named fName from the texture manager (fatal when it cannot).
    void loadTexture();
    // Gives the held texture back (fatal when none is held).
    void unload();
    // out = uv mapped into the texture's page; uv unchanged when no texture is held.
    void transformTexture(FloatPoint2 uv, FloatPoint2* out) const;
    // out[i] = *uv[i] mapped as transformTexture does it, with one check for all of them.
    void transformTextures(int count, const FloatPoint2* const* uv, FloatPoint2* out) const
    {
        if (fLockCount != 0 && fType == VX_MAT_TEXTURE && fpTexture != nullptr &&
            fpTransform != nullptr)
            fpTransform(*fpTexture, uv, out, count);
        else
            transformEach(count, uv, out);
    }
    // The texture's extent in its page (width - 1, height - 1); null without a texture.
    const float* getTextureMap() const;
    // The page bitmap that holds the texture; null while no texture is held.
    GFXBitmap* getTextureBitmap() const;
    // An RGB material becomes a Palette material of the interface's nearest colour.
    void convertRGBToPalette(VXRenderInterface& ri);

    // False after a read that met bad data (a bad name); the stored fields are then
    // not what the file holds, so a list holding this material is not loaded whole.
    bool isLoadedWhole() const { return fLoadedWhole; }

    ClassType classType() const override;
    int persistSize() const override;
    int objectSize() const override;
    void read(StreamIO& stream, int flags) override;
    void write(StreamIO& stream, int flags) const override;
    void dump(int detail, int indent) const override;

    // Lock state.
    int32_t fLockCount;
    MapDef* fpTexture; // borrowed reference on a texture page entry while locked
    int32_t fDrawType;
    VXTextureTransform fpTransform;

    // Stored fields, in file order.
    int32_t fType;
    int32_t fReserved1;
    int32_t fLighting;
    int32_t fReserved2;
    int32_t fPaletteIndex;
    int32_t fRGB; // red in the lowest byte, then green, then blue
    int32_t fFlags;
    char fName[NAME_SIZE];

private:
    friend class VXMaterialList; // marks the stand-in for an item that was not a material

    int nameLength() const;
    bool readName(StreamIO& stream, int32_t length);
    // transformTexture of each coordinate in turn, with its report or fallback.
    void transformEach(int count, const FloatPoint2* const* uv, FloatPoint2* out) const;

    bool fLoadedWhole;
};

class VXMaterialList : public ClassItem
{
public:
    // No materials, one detail level.
    VXMaterialList();
    // count (above 0) default materials on each of detailCount (0 or more) levels.
    VXMaterialList(int count, int detailCount);
    // The same counts, every slot assigned from other's; level 0 selected.
    VXMaterialList(const VXMaterialList& other);
    VXMaterialList& operator=(const VXMaterialList&) = delete;
    ~VXMaterialList() override;

    // Material i of the current detail level; null after a fatal assertion when the list
    // has no materials or i is out of range.
    VXMaterial* GetMaterial(int i) const;
    VXMaterial* operator[](int i) const { return GetMaterial(i); }
    void SetDetailLevel(int level);
    int GetMaterialCount() const { return fnMaterials; }
    int GetDetailCount() const { return fnDetails; }
    int GetDetailLevel() const { return fDetailLevel; }

    // Each of these acts on every material of every level, in slot order.
    void lock(GFXPalette* palette);
    void unlock();
    void convertRGBToPalette(VXRenderInterface& ri);
    template <typename F> void forEach(F&& function)
    {
        for (std::unique_ptr<VXMaterial>& material : fpMaterials)
            function(material.get());
    }

    // Loads a ".zml" through the search path and locks it; null when the file cannot
    // be opened or does not hold a whole material list.
    [[nodiscard]] static VXMaterialList* load(const char* name, GFXPalette* palette);

    // False when the last read met a stream error, bad counts, a nested item that is
    // not a material or a material with bad data: such a list is a failed load.
    bool isLoadedWhole() const { return fLoadedWhole; }

    ClassType classType() const override;
    int persistSize() const override;
    int objectSize() const override;
    void read(StreamIO& stream, int flags) override;
    void write(StreamIO& stream, int flags) const override;
    void dump(int detail, int indent) const override;

private:
    bool readCounts(StreamIO& stream);
    bool readMaterials(StreamIO& stream);
    bool readMaterial(StreamIO& stream);
    void keepWholeLevels();
    bool levelIsWhole(std::size_t first) const;

    int32_t fnMaterials; // materials per detail level
    int32_t fnDetails;   // detail levels
    // Owned, level-major: material i of level l is at l * fnMaterials + i.
    std::vector<std::unique_ptr<VXMaterial>> fpMaterials;
    int32_t fDetailLevel;
    int32_t fLevelOffset; // fnMaterials * fDetailLevel
    bool fLoadedWhole;
};

// loadVXMaterial and loadVXMaterialList, the class-table loaders, are declared with the table.

#endif
