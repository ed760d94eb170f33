// Part lists that choose which children draw and in which order: a BSP part orders them back to
// front by planes walked against the camera position, a detail part draws the one level of
// detail that fits the projected size, a cell-animation part the cell of the current frame of
// an animation sequence, read from the program-wide cell state.
#ifndef VX_BSP_H
#define VX_BSP_H

#include <cstdint>
#include <vector>

#include "vx_plist.h"

class VXBSPPart : public VXPartList
{
public:
    // A reference of a node: negative is empty, this bit names a child (its index in the low 30
    // bits), anything else is the index of a further node.
    static constexpr int32_t PART_REFERENCE = 0x40000000;
    static constexpr int32_t PART_INDEX_MASK = 0x3FFFFFFF;

    struct Node
    {
        IntPoint3 normal;
        int32_t coeff; // the plane's offset along the normal
        int32_t front;
        int32_t back;
    };

    VXBSPPart() = default;

    // Draws the children back to front, walking the nodes from node 0. A node reached a second
    // time in one walk (a cycle in a corrupt file) ends the walk; a null child is passed over.
    void Render(int clipState) override;

    ClassType classType() const override;
    int persistSize() const override;
    int objectSize() const override;
    void read(StreamIO& stream, int flags) override;
    void write(StreamIO& stream, int flags) const override;
    void dump(int detail, int indent) const override;

    int32_t nodeCount = 0;
    std::vector<Node> nodes;
    std::vector<int32_t> nodeTransforms; // per node: transform list index, -1 = none

private:
    // Draws one reference; a node reference is left for the walk. False for a bad child index.
    bool drawPart(int clipState, int32_t reference);
    int32_t sideOf(const Node& node, int32_t index) const;

    // Walk state kept with the part, so drawing allocates nothing: the references still to be
    // drawn, and per node the walk that last reached it.
    std::vector<int32_t> fPending;
    std::vector<uint32_t> fWalkMarks;
    uint32_t fWalk = 0;
};

class VXDetailPart : public VXPartList
{
public:
    // The number of details at the end of each list that are never chosen (0 at start).
    static int32_t sfSizeLimit;
    // 16.16 factor applied to the projected size (1.0 at start).
    static int32_t sfSizeScale;

    VXDetailPart() = default;

    // Draws the first child whose threshold is at least the scaled projected size; a part
    // without children draws nothing.
    void Render(int clipState) override;
    // The first child's traversal; fatal without children.
    int32_t getTraversalOrder(TraversalOrder& order) override;
    // The index of the child Render draws; -1 when there are no children.
    int32_t chooseDetail();

    ClassType classType() const override;
    int persistSize() const override;
    int objectSize() const override;
    void read(StreamIO& stream, int flags) override;
    void write(StreamIO& stream, int flags) const override;
    void dump(int detail, int indent) const override;

    std::vector<int32_t> fpSizeList; // one projected-size threshold per child
};

// The animation state cell parts read: per sequence its length in frames and its current
// frame. Owned outside the library, which only reads it through the program-wide pointer.
struct VXCellState
{
    int32_t fnSequences = 0;
    const int32_t* fpSequenceLengths = nullptr;
    const int32_t* fpCurrentFrames = nullptr;

    // The current frame of sequence; -1 after a fatal assertion for a missing or empty
    // sequence list, a sequence out of range or a frame outside its sequence.
    int32_t GetFrame(int32_t sequence) const;

    // The state cell parts read (borrowed; null at start, and again to detach).
    static void SetCurrent(const VXCellState* state);
    static const VXCellState* GetCurrent();
};

class VXCellAnimPart : public VXPartList
{
public:
    VXCellAnimPart() = default;

    // Draws the child of the current frame; nothing when GetFrame fails.
    void Render(int clipState) override;
    int32_t getTraversalOrder(TraversalOrder& order) override;
    // The child index for the current frame of AnimSequence; -1 after a fatal assertion.
    int32_t GetFrame() const;
    // Replaces the cell table with a copy of count entries, each a child index.
    void setCells(int32_t count, const int32_t* cells);

    ClassType classType() const override;
    int persistSize() const override;
    int objectSize() const override;
    void read(StreamIO& stream, int flags) override;
    void write(StreamIO& stream, int flags) const override;
    void dump(int detail, int indent) const override;

    int32_t AnimSequence = 0;
    std::vector<int32_t> cells; // the child index of each frame
};

#endif
