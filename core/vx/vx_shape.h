// Shapes and bitmap frames. A shape is the root part of a shape file (".zv2" or ".zvx"): a part
// list with the shape's animation sequence lengths, drawn with the material list of the ".zml"
// file beside it installed. A bitmap frame is a leaf drawn as one textured quad that faces the
// camera (a sprite), optionally squished as the camera pitches and turned with its roll.
#ifndef VX_SHAPE_H
#define VX_SHAPE_H

#include <cstdint>
#include <vector>

#include "vx_plist.h"

class GFXPalette;
class VXMaterialList;

class VXShape : public VXPartList
{
public:
    // Room for the file part of a name and the extension the load appends.
    static constexpr int NAME_SIZE = 516;

    VXShape() = default;
    // The attached material list is not released: whoever attached it takes it back.
    ~VXShape() override = default;

    // Loads the shape file of name (".zv2", then ".zvx" when name has no extension) along the
    // search path, switched to name's folder while it loads, and attaches the locked material
    // list of the ".zml" file of the same name when there is one. Null after a fatal assertion
    // when the file cannot be opened or does not hold a whole shape; the caller owns the shape
    // and its material list.
    [[nodiscard]] static VXShape* load(const char* name, GFXPalette* palette);
    // Attaches list (borrowed; null detaches) and returns the list attached before.
    VXMaterialList* setMaterialList(VXMaterialList* list);
    VXMaterialList* getMaterialList() const { return fpMaterialList; }

    void Render(int clipState) override;
    int renderBounds(int clipState) override;
    int32_t getTraversalOrder(TraversalOrder& order) override;

    ClassType classType() const override;
    int persistSize() const override;
    int objectSize() const override;
    void read(StreamIO& stream, int flags) override;
    void write(StreamIO& stream, int flags) const override;
    void dump(int detail, int indent) const override;

    int32_t fnSequences = 0;
    std::vector<int32_t> fpSequenceLengths; // frames per sequence, fnSequences of them

private:
    VXMaterialList* fpMaterialList = nullptr; // borrowed; not persisted
};

class VXBitmapFramePart : public VXPartBase
{
public:
    VXBitmapFramePart() = default;

    // Draws material fMat of the installed material list as a quad facing the camera; nothing
    // for a material that is not a Texture or a frame at or behind the near plane. The quad is
    // clipped to the screen whatever the clip state says: it may reach past the bounding sphere.
    void Render(int clipState) override;

    ClassType classType() const override;
    int persistSize() const override;
    int objectSize() const override;
    // The stored order is mat, x-offset, y-offset, scale, squish & rotate.
    void read(StreamIO& stream, int flags) override;
    void write(StreamIO& stream, int flags) const override;
    void dump(int detail, int indent) const override;

    int32_t fMat = 0;          // index into the installed material list
    int32_t fScale = 0;        // 16.16 object units per texel
    int32_t fXOffset = 0;      // texel at the part's origin, from the left
    int32_t fYOffset = 0;      // and from the top
    int32_t fSquishRotate = 0; // not 0: squish with the camera's pitch, turn with its roll
};

#endif
