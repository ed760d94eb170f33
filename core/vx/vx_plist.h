// Part lists and null parts. A part list is the inner node of a shape's part tree: it owns an
// ordered list of child parts, draws them in order, forwards searches, bounds and traversal to
// them and stores them as nested items inside its own. A null part is the leaf that draws
// nothing and carries only the part base fields.
#ifndef VX_PLIST_H
#define VX_PLIST_H

#include <cstdint>
#include <vector>

#include "vx_part.h"

// The most lists a part tree nests on loading; a deeper list loads without children, so a
// hostile file cannot run the reader (and every walk of the tree) out of stack.
constexpr int VX_PART_NESTING_MAX = 64;

class VXNullPart : public VXPartBase
{
public:
    void Render(int clipState) override;
    void remapMaterials(const int32_t* table) override;

    ClassType classType() const override;
    int objectSize() const override;
    void read(StreamIO& stream, int flags) override;
    void write(StreamIO& stream, int flags) const override;
    // The class line alone.
    void dump(int detail, int indent) const override;
};

class VXPartList : public VXPartBase
{
public:
    VXPartList() = default;
    // Destroys every child.
    ~VXPartList() override;
    VXPartList(const VXPartList&) = delete;
    VXPartList& operator=(const VXPartList&) = delete;

    // UseTransform, then every child with the same clip state, in order.
    void Render(int clipState) override;
    void remapMaterials(const int32_t* table) override;
    // This list when its number is id, else the first child's answer, in order.
    VXPartBase* findPart(int32_t id) override;
    // The entry of fpParts holding the first child numbered id, searched depth first; never
    // the list itself.
    VXPartBase** findPartSlot(int32_t id) override;
    // fCenter grown by every child's own bounds, in the child's coordinates.
    void computeBounds() override;
    // The children's traversals; the list itself is not appended.
    int32_t getTraversalOrder(TraversalOrder& order) override;

    ClassType classType() const override;
    // 0 when a child's size is not known in advance.
    int persistSize() const override;
    int objectSize() const override;
    void read(StreamIO& stream, int flags) override;
    // A missing child is written as a null part, so fnParts items always follow.
    void write(StreamIO& stream, int flags) const override;
    void dump(int detail, int indent) const override;

    // Child i, null when its item failed to load or was not a part.
    VXPartBase* getPart(int32_t i) const { return fpParts[static_cast<std::size_t>(i)]; }

    int32_t fnParts = 0;
    // Owned; fnParts entries in drawing order. Entries stay where the file put them, null or
    // not, because subclasses and callers address children by index.
    std::vector<VXPartBase*> fpParts;

protected:
    // The part base, fnParts and the children. False when the body was not read whole (a
    // stream failure, a bad count or nesting too deep): a subclass then reads none of its own
    // fields.
    [[nodiscard]] bool readList(StreamIO& stream, int flags);
    // The part base, fnParts and the children, as write; subclasses append their fields.
    void writeList(StreamIO& stream, int flags) const;

private:
    void destroyParts();
    [[nodiscard]] bool readParts(StreamIO& stream, int flags);

    static int sfNesting; // lists being read, outermost included
};

// The class types whose items a part list keeps as children.
bool VXIsPartClass(ClassType type);

#endif
