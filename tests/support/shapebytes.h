// Hand-built shape items and files: each part body is appended field by field in its stored
// order, so a test shows exactly which bytes make the shape it draws.
#pragma once

#include <cstdint>
#include <vector>

#include "bytebuilder.h"

namespace shapebytes
{

using Bytes = std::vector<std::uint8_t>;

// The type words that the builders below pass to ByteBuilder::item for each part or material item.
constexpr std::uint32_t kPartList = 0x14003C;
constexpr std::uint32_t kShape = 0x140064;
constexpr std::uint32_t kCellAnim = 0x140051;
constexpr std::uint32_t kDetail = 0x14005A;
constexpr std::uint32_t kBsp = 0x140046;
constexpr std::uint32_t kMaterialList = 0x14001E;
constexpr std::uint32_t kMaterial = 0x14001F;
constexpr std::uint32_t kMesh = 0x140028;
constexpr std::uint32_t kBitmapFrame = 0x14006E;
constexpr std::uint32_t kNullPart = 0x140078;

// The part base body: fTransform, fIDnumber, fRadius, fCenter.
struct Base
{
    std::int32_t transform = -1;
    std::int32_t id = 0;
    std::int32_t radius = 0;
    std::int32_t cx = 0, cy = 0, cz = 0;
};

// Writes six i32 fields in member order, 24 bytes, at the front of every part body.
inline ByteBuilder& base(ByteBuilder& b, const Base& p)
{
    return b.i32(p.transform).i32(p.id).i32(p.radius).i32(p.cx).i32(p.cy).i32(p.cz);
}

// Wraps a finished body in an item of the given type, using ByteBuilder::item.
inline Bytes item(std::uint32_t type, const Bytes& body)
{
    return ByteBuilder().item(type, body).data();
}

// A null part's body is only the base.
inline Bytes nullPart(const Base& p)
{
    ByteBuilder b;
    return item(kNullPart, base(b, p).data());
}

struct Vertex
{
    std::int32_t x, y, z, nx, ny, nz;
};
struct Coord
{
    std::int32_t u, v; // 16.16
};
struct Face
{
    std::int16_t v[4];
    std::int16_t t[4];
    std::int16_t center;
    std::int16_t material;
};

// Body layout: the base, three counts, then every vertex, every coord and every face. One vertex,
// one coord and one face give 24 + 12 + 24 + 8 + 28 = 96 bytes.
inline Bytes mesh(const Base& p, const std::vector<Vertex>& vertices,
                  const std::vector<Coord>& coords, const std::vector<Face>& faces)
{
    ByteBuilder b;
    base(b, p);
    b.i32(static_cast<std::int32_t>(vertices.size()));
    b.i32(static_cast<std::int32_t>(coords.size()));
    b.i32(static_cast<std::int32_t>(faces.size()));
    for (const Vertex& v : vertices)
        b.i32(v.x).i32(v.y).i32(v.z).i32(v.nx).i32(v.ny).i32(v.nz);
    for (const Coord& c : coords)
        b.i32(c.u).i32(c.v);
    for (const Face& f : faces)
    {
        for (std::int16_t i : f.v)
            b.i16(i);
        for (std::int16_t i : f.t)
            b.i16(i);
        // Each face is ten i16 fields followed by two zero i32 fields, 28 bytes in all.
        b.i16(f.center).i16(f.material).i32(0).i32(0);
    }
    return item(kMesh, b.data());
}

// The part list body (base, fnParts, the nested items) and whatever the class appends.
inline Bytes list(std::uint32_t type, const Base& p, const std::vector<Bytes>& children,
                  const Bytes& tail = {})
{
    ByteBuilder b;
    base(b, p);
    // The count is the number of children given. Each child is already a whole item and is
    // appended unchanged.
    b.i32(static_cast<std::int32_t>(children.size()));
    for (const Bytes& child : children)
        b.bytes(child);
    b.bytes(tail);
    return item(type, b.data());
}

inline Bytes shape(const Base& p, const std::vector<Bytes>& children,
                   const std::vector<std::int32_t>& sequences = {})
{
    ByteBuilder tail;
    // The shape tail is the sequence count followed by one i32 for each sequence.
    tail.i32(static_cast<std::int32_t>(sequences.size()));
    for (std::int32_t s : sequences)
        tail.i32(s);
    return list(kShape, p, children, tail.data());
}

// Stored order: mat, x-offset, y-offset, scale, squish & rotate.
inline Bytes bitmapFrame(const Base& p, std::int32_t mat, std::int32_t xOffset,
                         std::int32_t yOffset, std::int32_t scale, std::int32_t squish)
{
    ByteBuilder b;
    base(b, p);
    b.i32(mat).i32(xOffset).i32(yOffset).i32(scale).i32(squish);
    return item(kBitmapFrame, b.data());
}

struct Node
{
    std::int32_t nx, ny, nz, coeff, front, back, transform;
};

inline Bytes bsp(const Base& p, const std::vector<Bytes>& children, const std::vector<Node>& nodes)
{
    ByteBuilder tail;
    tail.i32(static_cast<std::int32_t>(nodes.size()));
    // Nodes are written in two passes: first the six plane and child fields of every node, then
    // every transform. Two nodes give a count, 12 i32 fields and 2 i32 fields, 60 bytes.
    for (const Node& n : nodes)
        tail.i32(n.nx).i32(n.ny).i32(n.nz).i32(n.coeff).i32(n.front).i32(n.back);
    for (const Node& n : nodes)
        tail.i32(n.transform);
    return list(kBsp, p, children, tail.data());
}

inline Bytes detail(const Base& p, const std::vector<Bytes>& children,
                    const std::vector<std::int32_t>& sizes)
{
    ByteBuilder tail;
    // No count comes before the sizes; only the i32 values are appended.
    for (std::int32_t s : sizes)
        tail.i32(s);
    return list(kDetail, p, children, tail.data());
}

inline Bytes cellAnim(const Base& p, const std::vector<Bytes>& children, std::int32_t sequence,
                      const std::vector<std::int32_t>& cells)
{
    ByteBuilder tail;
    // The tail is the sequence, then the cell count, then each cell.
    tail.i32(sequence).i32(static_cast<std::int32_t>(cells.size()));
    for (std::int32_t c : cells)
        tail.i32(c);
    return list(kCellAnim, p, children, tail.data());
}

// A material body: type, reserved, lighting, reserved, palette index, RGB, flags, name length
// and the name with its terminator (none for an empty name).
struct Material
{
    std::int32_t type = 0;
    std::int32_t lighting = 0;
    std::int32_t paletteIndex = 0;
    std::int32_t flags = 0;
    const char* name = "";
};

inline Bytes materialList(const std::vector<Material>& materials)
{
    ByteBuilder b;
    // The list body starts with the material count and an i32 of 1, then holds each material as
    // its own kMaterial item.
    b.i32(static_cast<std::int32_t>(materials.size())).i32(1);
    for (const Material& m : materials)
    {
        ByteBuilder body;
        // The zero fields fill the two reserved slots and the RGB slot, in the order the comment
        // above the struct gives.
        body.i32(m.type).i32(0).i32(m.lighting).i32(0).i32(m.paletteIndex).i32(0).i32(m.flags);
        const std::string name = m.name;
        // The length counts the terminator, so "rock" stores 5. An empty name stores 0 and writes
        // no name bytes.
        body.i32(name.empty() ? 0 : static_cast<std::int32_t>(name.size() + 1));
        if (!name.empty())
            body.cstr(name);
        b.item(kMaterial, body.data());
    }
    return item(kMaterialList, b.data());
}

} // namespace shapebytes
