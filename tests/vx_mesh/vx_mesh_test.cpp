// Mesh parts: the body byte-exact and hostile bodies, visibility and vertex marking, culling,
// the near-plane clip cases of triangles and quads seen through a recording function table,
// repeated renders, and the limits of the static buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assertlog.h"
#include "bytebuilder.h"
#include "fatals.h"
#include "g_bitmap.h"
#include "g_pal.h"
#include "guardedsurface.h"
#include "m_fixed.h"
#include "memstream.h"
#include "tempdir.h"
#include "vx_camera.h"
#include "vx_init.h"
#include "vxclasses.h"
#include "vx_light.h"
#include "vx_mat.h"
#include "vx_mesh.h"
#include "vx_rendi.h"
#include "vx_txman.h"

namespace
{

using Face = VXMesh::Face;
using Vertex = VXMesh::Vertex;

// Wraps the bytes in a stream cut to the first length bytes (SIZE_MAX keeps all of them) and lets
// ClassItem::loadItem pick the class from the item header. The caller owns the result and checks
// its type with dynamic_cast.
std::unique_ptr<ClassItem> load(const std::vector<uint8_t>& bytes, size_t length = SIZE_MAX)
{
    MemoryStream in(bytes, length);
    return std::unique_ptr<ClassItem>(ClassItem::loadItem(in, CLASS_ITEM_NO_FLAGS));
}

// Writes the item, header included, to a fresh stream and returns the bytes, so a round trip can
// be compared with the input it was loaded from.
std::vector<uint8_t> store(const ClassItem& item)
{
    MemoryStream out;
    item.storeItem(out, CLASS_ITEM_NO_FLAGS);
    return out.bytes();
}

// ---- Stored bodies ---------------------------------------------------------------------------

struct StoredFace
{
    // Four 16-bit vertex indices, four coordinate indices, center and material make 10 int16
    // values, then two int32 words: 20 + 8 = 28 bytes per stored face.
    int16_t v[4], t[4], center, material;
    int32_t w0, w1;
};

// A mesh body laid out field by field: base, counts, vertices, 16.16 coordinates, faces.
std::vector<uint8_t> meshBody(const std::vector<std::vector<int32_t>>& vertices,
                              const std::vector<std::pair<int32_t, int32_t>>& coords,
                              const std::vector<StoredFace>& faces, int32_t nv, int32_t nt,
                              int32_t nf)
{
    ByteBuilder b;
    // The base is six int32 fields; the dump reads them back as fTransform -1, fIDnumber 12,
    // fRadius 300 and fCenter (1,2,3). With the three counts that follow, base and counts take 36
    // bytes, the size of an empty mesh.
    b.i32(-1).i32(12).i32(300).i32(1).i32(2).i32(3);
    // The counts are written as given, apart from the arrays that follow, so hostile cases can
    // claim more or fewer entries than the body holds.
    b.i32(nv).i32(nt).i32(nf);
    // Each vertex is six int32 values, position then normal, so each takes 24 bytes.
    for (const std::vector<int32_t>& v : vertices)
        for (int32_t c : v)
            b.i32(c);
    // Coordinates go out as raw 16.16 integers: 32768 reads back as 0.5 and 65536 as 1.0.
    for (const auto& [u, v] : coords)
        b.i32(u).i32(v);
    for (const StoredFace& f : faces)
    {
        for (int16_t v : f.v)
            b.i16(v);
        for (int16_t t : f.t)
            b.i16(t);
        b.i16(f.center).i16(f.material).i32(f.w0).i32(f.w1);
    }
    return b.data();
}

// The third vertex has x at INT32_MAX, so a full-range value has to survive both the round trip
// and the dump's column width.
const std::vector<std::vector<int32_t>> kVertices = {
    {10, 20, 30, 0, -65536, 0}, {-5, 7, 9, 1, 2, 3}, {0x7FFFFFFF, -1, 0, 4, 5, 6}};
const std::vector<std::pair<int32_t, int32_t>> kCoords = {{32768, 65536}, {0x12345, -7}};
// Face 0 repeats fV[2] in fV[3], the form later tests treat as a triangle. Face 1 has material -1.
// The words hold distinct values, so a byte swap or a dropped field would show.
const std::vector<StoredFace> kFaces = {{{0, 1, 2, 2}, {0, 1, 1, 1}, 0, 3, 0x11223344, -2},
                                        {{2, 1, 0, 1}, {1, 0, 1, 0}, 1, -1, 0, 7}};

std::vector<uint8_t> meshItem()
{
    // Puts the body under an item header for VX_CLASS_MESH, so it loads through the class registry
    // like a stored item.
    return ByteBuilder().item(VX_CLASS_MESH, meshBody(kVertices, kCoords, kFaces, 3, 2, 2)).data();
}

TEST(MeshBody, RoundTripsByteExact)
{
    registerVXClassesOnce();
    const std::vector<uint8_t> bytes = meshItem();
    // 8 bytes of header, 36 of base and counts, 3 * 24 of vertices, 2 * 8 of coordinates and 2 *
    // 28 of faces: 188 bytes in all.
    ASSERT_EQ(bytes.size(), 8u + 36 + 3 * 24 + 2 * 8 + 2 * 28);
    std::unique_ptr<ClassItem> item = load(bytes);
    auto* mesh = dynamic_cast<VXMesh*>(item.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->fIDnumber, 12);
    ASSERT_EQ(mesh->fnVertices, 3);
    EXPECT_EQ(mesh->fpVertices[2].position.x, 0x7FFFFFFF);
    EXPECT_EQ(mesh->fpVertices[1].normal.z, 3);
    ASSERT_EQ(mesh->fnTextureCoords, 2);
    // The stored 32768 and 65536 are divided by 65536 on reading, giving 0.5 and 1.0.
    EXPECT_FLOAT_EQ(mesh->fpTextureCoords[0].x, 0.5f);
    EXPECT_FLOAT_EQ(mesh->fpTextureCoords[0].y, 1.0f);
    ASSERT_EQ(mesh->fnFaces, 2);
    EXPECT_EQ(mesh->fpFaces[0].material, 3);
    EXPECT_EQ(mesh->fpFaces[0].words[0], 0x11223344);
    EXPECT_EQ(mesh->fpFaces[1].fV[3], 1);
    EXPECT_EQ(mesh->fpFaces[1].material, -1);
    // persistSize counts only the body, so the header size has to be added to match the whole
    // item.
    EXPECT_EQ(mesh->persistSize() + ITEM_HEADER_SIZE, static_cast<int>(bytes.size()));
    EXPECT_EQ(store(*mesh), bytes);

    // A mesh with no vertices, coordinates or faces still stores its base and three zero counts.
    VXMesh empty;
    EXPECT_EQ(empty.persistSize(), 36);
}

TEST(MeshBody, TextureCoordinatesAreStoredAsTheir1616Truncation)
{
    struct Case
    {
        float value;
        int32_t stored;
    };
    // Storing truncates toward zero. 1/3 * 65536 = 21845.33 becomes 21845, and -1/3 becomes
    // -21845, not -21846 as rounding down would give.
    const Case cases[] = {{0.5f, 32768},
                          {1.0f / 3.0f, 21845},
                          {-0.25f, -16384},
                          {2.0f, 131072},
                          {-1.0f / 3.0f, -21845}};
    for (const Case& c : cases)
    {
        VXMesh mesh;
        mesh.fpTextureCoords = {FloatPoint2(c.value, 0.0f)};
        mesh.fnTextureCoords = 1;
        MemoryStream out;
        mesh.write(out, CLASS_ITEM_NO_FLAGS);
        // 36 bytes of base and counts plus one coordinate pair of 8 bytes. The u value therefore
        // starts at offset 36.
        ASSERT_EQ(out.bytes().size(), 44u);
        int32_t stored = 0;
        // memcpy reads the int32 from a byte buffer without relying on its alignment.
        std::memcpy(&stored, out.bytes().data() + 36, 4);
        EXPECT_EQ(stored, c.stored) << c.value;
    }
}

TEST(MeshBody, DumpListsVerticesAndCoordinatesButNotFaces)
{
    registerVXClassesOnce();
    std::unique_ptr<ClassItem> item = load(meshItem());
    testing::internal::CaptureStdout();
    // Coordinates are printed as their stored 16.16 integers (0x12345 shows as 74565). Faces
    // appear only as a count.
    item->dump(1, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  Class type: 20:40 \"VXMesh\"\n"
              "  fTransform: -1\n  fIDnumber: 12\n  fRadius: 300\n  fCenter: (1,2,3)\n"
              "  fnVertices: 3\n"
              "  V[  0]: (      10,      20,      30) (       0,  -65536,       0)\n"
              "  V[  1]: (      -5,       7,       9) (       1,       2,       3)\n"
              "  V[  2]: (2147483647,      -1,       0) (       4,       5,       6)\n"
              "  fnTextureCoords: 2\n"
              "  T[  0]: (   32768,   65536\n"
              "  T[  1]: (   74565,      -7\n"
              "  fnFaces: 2\n");
}

TEST(MeshBody, HostileBodiesLeaveAnEmptyMesh)
{
    registerVXClassesOnce();
    // Entering a temporary folder with the assert log there lets TempDir::logged check what
    // VXMesh::read reports.
    TempDir folder(TempDir::Enter::Yes, TempDir::AssertLogHere::Yes);
    struct Case
    {
        const char* name;
        int32_t nv, nt, nf;
    };
    // 'One face more' claims three faces where the body holds two, so reading runs off the end.
    // 0x0AAAAAAB * 24 = 0x100000008, which wraps to 8 in 32 bits, so a size worked out in 32 bits
    // would look small enough to fit. 0x80000000 is INT32_MIN.
    const Case cases[] = {
        {"negative vertices", -1, 2, 2},
        {"negative coordinates", 3, -2, 2},
        {"most negative faces", 3, 2, static_cast<int32_t>(0x80000000u)},
        {"one face more than the item holds", 3, 2, 3},
        {"huge vertices", 0x7FFFFFFF, 2, 2},
        {"sizes that wrap in 32 bits", 0x0AAAAAAB, 0, 0},
        {"all huge", 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes =
            ByteBuilder()
                .item(VX_CLASS_MESH, meshBody(kVertices, kCoords, kFaces, c.nv, c.nt, c.nf))
                .data();
        std::unique_ptr<ClassItem> item = load(bytes);
        auto* mesh = dynamic_cast<VXMesh*>(item.get());
        ASSERT_NE(mesh, nullptr) << c.name;
        EXPECT_EQ(mesh->fnVertices, 0) << c.name;
        EXPECT_EQ(mesh->fnFaces, 0) << c.name;
        EXPECT_TRUE(mesh->fpVertices.empty()) << c.name;
        EXPECT_EQ(mesh->persistSize(), 36) << c.name;
    }
    // Only the first case's message is checked; it quotes the counts as read.
    EXPECT_TRUE(TempDir::logged("VXMesh::read: Invalid counts (-1, 2, 2)."));
}

TEST(MeshBody, CountsAFileOnlyClaimsTakeNoMemory)
{
    // The header claims nearly 2 GB and the counts fill the claim, but the file ends after
    // three vertices: the arrays may hold what arrived, not what was claimed.
    registerVXClassesOnce();
    TempDir folder(TempDir::Enter::Yes, TempDir::AssertLogHere::Yes);
    // The length written in the header, just under 2 GB, is what a reader sees before any body
    // bytes arrive.
    constexpr uint32_t claimed = 0x7FFFFF00;
    // Each case sets one count so that its entries would exactly fill this remainder: left / 24
    // vertices, left / 8 coordinates or left / 28 faces.
    constexpr int64_t left = claimed - 36; // behind the base and the counts
    struct Case
    {
        int32_t nv, nt, nf;
    };
    const Case cases[] = {
        {static_cast<int32_t>(left / 24), 0, 0},
        {0, static_cast<int32_t>(left / 8), 0},
        {0, 0, static_cast<int32_t>(left / 28)},
    };
    // 1 MiB is the most any array's capacity may reach, though the counts ask for roughly 2 GB.
    constexpr size_t firstBlockBytes = 1 << 20;
    for (const Case& c : cases)
    {
        // The header is built by hand so it carries the claimed length rather than the real one,
        // which is three vertices past the counts.
        const std::vector<uint8_t> bytes = ByteBuilder()
                                               .u32(VX_CLASS_MESH)
                                               .u32(claimed)
                                               .bytes(meshBody(kVertices, {}, {}, c.nv, c.nt, c.nf))
                                               .data();
        std::unique_ptr<ClassItem> item = load(bytes);
        auto* mesh = dynamic_cast<VXMesh*>(item.get());
        ASSERT_NE(mesh, nullptr) << c.nv << " " << c.nt << " " << c.nf;
        EXPECT_EQ(mesh->fnVertices, 0);
        // Capacity, not size, is checked: a reader that reserved the claimed count up front would
        // fail here even after it gave up.
        EXPECT_LE(mesh->fpVertices.capacity() * sizeof(Vertex), firstBlockBytes) << c.nv;
        EXPECT_LE(mesh->fpTextureCoords.capacity() * sizeof(FloatPoint2), firstBlockBytes) << c.nt;
        EXPECT_LE(mesh->fpFaces.capacity() * sizeof(Face), firstBlockBytes) << c.nf;
    }
}

TEST(MeshBody, EveryCutOfTheBodyLeavesAnEmptyMesh)
{
    registerVXClassesOnce();
    TempDir folder(TempDir::Enter::Yes, TempDir::AssertLogHere::Yes);
    const std::vector<uint8_t> bytes = meshItem();
    // Each prefix from zero bytes up to one byte short is loaded. A cut inside the header may give
    // no mesh at all, so only results that are meshes are checked.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        std::unique_ptr<ClassItem> item = load(bytes, length);
        if (auto* mesh = dynamic_cast<VXMesh*>(item.get()))
        {
            EXPECT_EQ(mesh->fnVertices, 0) << length;
            EXPECT_EQ(mesh->fpVertices.size(), 0u) << length;
            EXPECT_EQ(mesh->fpFaces.size(), 0u) << length;
        }
    }
}

// ---- Drawing fixture -------------------------------------------------------------------------

struct Call
{
    // The table entry number the recording lambda passes in, 12 to 25. The textured entries take
    // no color and record -1.
    int slot;
    int color;
    std::vector<GFXVertex> vertices;
    std::vector<int32_t> shades;
    std::vector<FloatPoint2> coords;
    bool clipping;
};
// The function table holds plain function pointers, which only capture-free lambdas convert to, so
// the record has to live in a global.
std::vector<Call> sfCalls;

void recordPoly(int slot, GFXSurface* surface, GFXPoly* poly, int color)
{
    // Records whether the surface had GFX_SURF_CLIP set at draw time, which shows whether the mesh
    // asked for screen clipping.
    Call c{slot, color, {}, {}, {}, (surface->getFlags() & GFX_SURF_CLIP) != 0};
    // The polygon holds pointers, so each vertex is copied by value and later draws cannot change
    // what was recorded.
    for (int i = 0; i < poly->vertexCount; ++i)
        c.vertices.push_back(*poly->vertices[i]);
    // Shades and coordinates are recorded only when the polygon carries them, so an empty list
    // means that table entry got none.
    if (poly->shades != nullptr)
        c.shades.assign(poly->shades, poly->shades + poly->vertexCount);
    if (poly->texCoords != nullptr)
        for (int i = 0; i < poly->vertexCount; ++i)
            c.coords.push_back(*poly->texCoords[i]);
    sfCalls.push_back(c);
}

GFXFunctionTable recordingTable()
{
    // Value-initialising the table leaves every other entry null. Only these eight entries are
    // expected to be reached.
    GFXFunctionTable t{};
    t.drawPolyColor = [](GFXSurface* s, GFXPoly* p, int color) { recordPoly(12, s, p, color); };
    t.drawPolyColorShade = [](GFXSurface* s, GFXPoly* p, int color)
    { recordPoly(13, s, p, color); };
    t.drawPolyTexture = [](GFXSurface* s, GFXPoly* p) { recordPoly(14, s, p, -1); };
    t.drawPolyTextureConstShade = [](GFXSurface* s, GFXPoly* p) { recordPoly(15, s, p, -1); };
    t.drawPolyTextureShade = [](GFXSurface* s, GFXPoly* p) { recordPoly(16, s, p, -1); };
    t.drawPolyTexturePersp = [](GFXSurface* s, GFXPoly* p) { recordPoly(23, s, p, -1); };
    t.drawPolyTexturePerspConstShade = [](GFXSurface* s, GFXPoly* p) { recordPoly(24, s, p, -1); };
    t.drawPolyTexturePerspShade = [](GFXSurface* s, GFXPoly* p) { recordPoly(25, s, p, -1); };
    return t;
}

// A camera whose sphere test answers what the test sets and remembers the radius asked about.
class ProbeCamera : public VXCamera
{
public:
    // Remembers the radius asked about and counts the calls, then answers fAnswer. The fields are
    // mutable because the override is const.
    int32_t TestSphere(const IntPoint3*, int32_t radius) const override
    {
        fAsked = radius;
        ++fTests;
        return fAnswer;
    }
    // VX_CLIP_NEAR by default, so a render clips against the near plane unless a test chooses
    // another answer.
    int32_t fAnswer = VX_CLIP_NEAR;
    mutable int32_t fAsked = -1;
    mutable int fTests = 0;
};

// A light whose intensity at a vertex is 1000 plus its x: every vertex's value told apart.
class PositionLight : public VXLight
{
public:
    // A vertex at x -40 gets 960 and one at x 40 gets 1040, so every recorded shade shows which
    // vertex or crossing it came from.
    int32_t CalcIntensity(const VXMeshVertex* vertex) override { return 1000 + vertex->position.x; }
};

// Material slots of the fixture's list.
enum Slot
{
    // kNull is never passed to setMaterial, so that slot keeps the list's default material, which
    // the culling test treats as Null.
    kNull,
    kUnlit,
    kSmooth,
    kFlat,
    kTexture,
    kTextureSmooth,
    kSlots
};

// The camera's near distance. View y is depth: the projection divides by y, so kBehind (5) lies in
// front of the camera but behind this plane, and kFront (20) lies beyond it.
constexpr int32_t kNear = 10;
constexpr int32_t kBehind = 5;
constexpr int32_t kFront = 20;
constexpr int32_t kToCamera = -FIXED_ONE; // a normal along -y faces the camera at the origin
// 30000 is larger than any coordinate list built here, so a face that reads these indices fails
// validation.
constexpr int16_t kJunk = 30000;          // coordinate index of faces that draw untextured

Face face(int16_t v0, int16_t v1, int16_t v2, int16_t v3, int16_t center, int16_t material,
          int16_t t = kJunk)
{
    // fT is filled with t in every slot. Passing v3 equal to v2 makes the face a triangle. The
    // words stay zero.
    Face f{};
    f.fV[0] = v0;
    f.fV[1] = v1;
    f.fV[2] = v2;
    f.fV[3] = v3;
    for (int16_t& c : f.fT)
        c = t;
    f.center = center;
    f.material = material;
    return f;
}

Vertex vertex(int32_t x, int32_t y, int32_t z, int32_t ny = kToCamera)
{
    Vertex v{};
    v.position.set(x, y, z);
    // Only the normal's y is set, so ny alone decides whether the face's center counts as facing
    // the camera.
    v.normal.set(0, ny, 0);
    return v;
}

void setGeometry(VXMesh& mesh, std::vector<Vertex> vertices, std::vector<Face> faces,
                 std::vector<FloatPoint2> coords = {FloatPoint2(0.0f, 0.0f)})
{
    // Arrays and counts are set together so the counts always match the sizes. computeBounds then
    // refits the bounds to the new vertices.
    mesh.fpVertices = std::move(vertices);
    mesh.fnVertices = static_cast<int32_t>(mesh.fpVertices.size());
    mesh.fpFaces = std::move(faces);
    mesh.fnFaces = static_cast<int32_t>(mesh.fpFaces.size());
    mesh.fpTextureCoords = std::move(coords);
    mesh.fnTextureCoords = static_cast<int32_t>(mesh.fpTextureCoords.size());
    mesh.computeBounds();
}

class MeshTest : public ::testing::Test
{
protected:
    MeshTest() : surface(64, 64), ri(&surface), materials(kSlots, 1)
    {
        registerVXClassesOnce();
        // Fatal assertions throw instead of ending the run, so fatalText can catch their text and
        // the fixture can still clean up.
        AssertLog::setThrowOnFatal(true);
        sfCalls.clear();
        table = recordingTable();
        surface.fpTable = &table;
        // 2 << 5 = 64 rows of 256 entries, all 7. The rows match the shade shift of 5 set below.
        shadeMap.assign(static_cast<size_t>(2 << 5) * 256, 7);
        palette.shadeShift = 5;
        palette.hazeShift = 1;
        palette.hazeLevel = 0;
        palette.shadeMap = shadeMap.data();
        surface.attachPalette(&palette);

        // A 64 by 32 bitmap of 3s registered as "brick", the name each textured material uses. The
        // map it returns gives the origin and extent that the coordinate checks use.
        std::unique_ptr<GFXBitmap> bitmap = GFXBitmap::create(64, 32, 8);
        std::memset(bitmap->bits, 3, static_cast<size_t>(bitmap->imageSize));
        map = VXTextureManager::registerTexture("brick", bitmap.get());
        setMaterial(kUnlit, VX_MAT_PALETTE, VX_LIGHT_UNLIT);
        setMaterial(kSmooth, VX_MAT_PALETTE, VX_LIGHT_SMOOTH);
        setMaterial(kFlat, VX_MAT_PALETTE, VX_LIGHT_FLAT);
        setMaterial(kTexture, VX_MAT_TEXTURE, VX_LIGHT_UNLIT);
        setMaterial(kTextureSmooth, VX_MAT_TEXTURE, VX_LIGHT_SMOOTH);
        // The materials are filled in before the list is locked and installed on the render
        // interface.
        materials.lock(nullptr);

        // Scale 1, offsets (32, 32): view (x, y, z) lands on (32 + x / y, 32 - z / y).
        camera.fViewport.set(0, 0, 64, 64);
        camera.fWindow.set(-32, 32, 32, -32);
        camera.fNear = kNear;
        // The render interface, camera and lighting are locked here. The destructor unlocks
        // whatever is still locked through each class's sfpLocked, so a fatal thrown mid-render
        // leaves nothing locked for the next test.
        ri.Lock();
        camera.Lock();
        FixedTransform object;
        // Tests project mesh positions directly as view points, so this object transform is taken
        // to leave them unchanged.
        object.set(IntPoint3(0, 0, 0), IntPoint3(0, 0, 0));
        camera.SetObjectTransform(&object);
        lighting.InstallLight(&light);
        lighting.Lock();
        // No transform list, so a part's transform index refers to nothing here.
        VXPartBase::SetTransformList(nullptr, 0);
        ri.setMaterialList(&materials);
    }
    ~MeshTest() override
    {
        if (VXSceneLighting::sfpLocked != nullptr)
            VXSceneLighting::sfpLocked->Unlock();
        if (VXCamera::sfpLocked != nullptr)
            VXCamera::sfpLocked->Unlock();
        if (VXRenderInterface::sfpLocked != nullptr)
            VXRenderInterface::sfpLocked->Unlock();
        materials.unlock();
        // The shade map belongs to the fixture's vector, so the palette lets go of it before the
        // vector is destroyed.
        palette.shadeMap = nullptr;
        VXPartBase::clearTransformList();
    }

    void setMaterial(int slot, int32_t type, int32_t lighting)
    {
        VXMaterial* m = materials.GetMaterial(slot);
        m->fType = type;
        m->fLighting = lighting;
        // Palette index 9 is the color solid draws pass to the table.
        m->fPaletteIndex = 9;
        if (type == VX_MAT_TEXTURE)
            std::strcpy(m->fName, "brick");
    }

    // The screen vertex of a view point, as the camera projects it.
    GFXVertex project(const IntPoint3& view) const
    {
        GFXVertex out;
        camera.ProjectPoint(&view, &out);
        return out;
    }

    // Where the edge from a to b crosses the near plane, worked out in double precision.
    IntPoint3 crossing(const IntPoint3& a, const IntPoint3& b) const
    {
        // Fraction of the way from a to b at which y reaches kNear. For a.y = 20 and b.y = 5, f =
        // (10 - 20) / (5 - 20) = 2/3. For a = (160, 20, -160) and b = (-160, 5, -160), x = 160 +
        // (-320 * 2/3 truncated to -213) = -53.
        const double f = static_cast<double>(kNear - a.y) / static_cast<double>(b.y - a.y);
        return IntPoint3(a.x + static_cast<int32_t>((b.x - a.x) * f), kNear,
                         a.z + static_cast<int32_t>((b.z - a.z) * f));
    }

    // Checks a drawn polygon against tokens "Pr" (row r's vertex) and "Cab" (the crossing of
    // the edge between rows a and b), one per corner.
    void expectPolygon(const Call& call, const std::string& tokens, const VXMesh& mesh,
                       const Face& f, const std::string& what) const
    {
        // Tokens are split on spaces, one per drawn corner, in the order the polygon lists them.
        std::istringstream in(tokens);
        std::vector<std::string> corners;
        for (std::string token; in >> token;)
            corners.push_back(token);
        ASSERT_EQ(call.vertices.size(), corners.size()) << what << ": " << tokens;
        for (size_t i = 0; i < corners.size(); ++i)
        {
            const std::string& t = corners[i];
            // The digit after the letter is a row of the face, mapped through fV to a mesh vertex.
            const IntPoint3& a = mesh.fpVertices[static_cast<size_t>(f.fV[t[1] - '0'])].position;
            GFXVertex expected;
            if (t[0] == 'P')
            {
                expected = project(a);
            }
            else
            {
                const IntPoint3& b =
                    mesh.fpVertices[static_cast<size_t>(f.fV[t[2] - '0'])].position;
                // Either end may be the one behind: start from the one in front.
                expected = project(a.y < kNear ? crossing(b, a) : crossing(a, b));
            }
            const GFXVertex& got = call.vertices[i];
            // Screen x and y may differ by 1 because the mesh interpolates in integers and this
            // check uses doubles. Depth has to match exactly.
            EXPECT_NEAR(got.x, expected.x, 1) << what << ": corner " << t;
            EXPECT_NEAR(got.y, expected.y, 1) << what << ": corner " << t;
            EXPECT_EQ(got.z, expected.z) << what << ": corner " << t << " depth";
        }
    }

    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    GFXFunctionTable table;
    GuardedSurface surface;
    GFXPalette palette;
    std::vector<uint8_t> shadeMap;
    VXRenderInterface ri;
    ProbeCamera camera;
    PositionLight light;
    VXSceneLighting lighting;
    VXMaterialList materials;
    const MapDef* map = nullptr;
};

// ---- Near-plane clipping ---------------------------------------------------------------------

struct ClipRow
{
    int behind;                        // bit r: row r lies behind the near plane
    std::vector<std::string> polygons; // what is drawn, in order
};

TEST_F(MeshTest, TriangleClipCases)
{
    // Bit r of behind marks row r behind the plane. With row 0 behind, edges 0-1 and 2-0 cross the
    // plane, so the triangle becomes the quad C01 P1 P2 C20. With all three behind, nothing is
    // drawn.
    const ClipRow rows[] = {
        {0, {"P0 P1 P2"}},      {1, {"C01 P1 P2 C20"}}, {2, {"P0 C01 C12 P2"}}, {3, {"C12 P2 C20"}},
        {4, {"P0 P1 C12 C20"}}, {5, {"C01 P1 C12"}},    {6, {"P0 C01 C20"}},    {7, {}},
    };
    for (const ClipRow& row : rows)
    {
        // Corners far to either side and above and below the view, so every crossing lands at a
        // distinct screen point.
        const int32_t x[3] = {-160, 160, 0};
        const int32_t z[3] = {-160, -160, 160};
        std::vector<Vertex> vertices;
        for (int r = 0; r < 3; ++r)
            vertices.push_back(vertex(x[r], (row.behind >> r) & 1 ? kBehind : kFront, z[r]));
        VXMesh mesh;
        setGeometry(mesh, vertices, {face(0, 1, 2, 2, 0, kUnlit)});
        sfCalls.clear();
        mesh.Render(VX_CLIP_UNTESTED);
        const std::string what = "triangle case " + std::to_string(row.behind);
        ASSERT_EQ(sfCalls.size(), row.polygons.size()) << what;
        for (size_t i = 0; i < sfCalls.size(); ++i)
        {
            // Unlit palette faces go through drawPolyColor, recorded as slot 12.
            EXPECT_EQ(sfCalls[i].slot, 12) << what;
            expectPolygon(sfCalls[i], row.polygons[i], mesh, mesh.fpFaces[0], what);
        }
        // After every render the vertex status marks must be back at zero, since Render fatals
        // when it finds them set.
        for (int32_t s : VXMesh::sfaStatus)
            ASSERT_EQ(s, 0) << what;
    }
}

TEST_F(MeshTest, QuadClipCasesIncludingOppositeCornersBehind)
{
    // A pentagon draws as its first four corners, then corners 0, 3 and 4; opposite corners
    // behind (cases 5 and 10) draw as the triangles either side of the diagonal 0-2.
    const ClipRow rows[] = {
        {0, {"P0 P1 P2 P3"}},
        {1, {"C01 P1 P2 P3", "C01 P3 C30"}},
        {2, {"P0 C01 C12 P2", "P0 P2 P3"}},
        {3, {"C12 P2 P3 C30"}},
        {4, {"P0 P1 C12 C23", "P0 C23 P3"}},
        {5, {"C01 P1 C12", "C23 P3 C30"}},
        {6, {"P0 C01 C23 P3"}},
        {7, {"C23 P3 C30"}},
        {8, {"P0 P1 P2 C23", "P0 C23 C30"}},
        {9, {"C01 P1 P2 C23"}},
        {10, {"P0 C01 C12 P2", "P0 P2 C23 C30"}},
        {11, {"C12 P2 C23"}},
        {12, {"P0 P1 C12 C30"}},
        {13, {"C01 P1 C12"}},
        {14, {"P0 C01 C30"}},
        {15, {}},
    };
    for (const ClipRow& row : rows)
    {
        // An irregular quad, so no two crossings coincide and any mix-up of edges would show.
        const int32_t x[4] = {-160, 160, 120, -80};
        const int32_t z[4] = {-160, -120, 160, 140};
        std::vector<Vertex> vertices;
        for (int r = 0; r < 4; ++r)
            vertices.push_back(vertex(x[r], (row.behind >> r) & 1 ? kBehind : kFront, z[r]));
        VXMesh mesh;
        setGeometry(mesh, vertices, {face(0, 1, 2, 3, 0, kUnlit)});
        sfCalls.clear();
        mesh.Render(VX_CLIP_UNTESTED);
        const std::string what = "quad case " + std::to_string(row.behind);
        ASSERT_EQ(sfCalls.size(), row.polygons.size()) << what;
        for (size_t i = 0; i < sfCalls.size(); ++i)
            expectPolygon(sfCalls[i], row.polygons[i], mesh, mesh.fpFaces[0], what);
        for (int32_t s : VXMesh::sfaStatus)
            ASSERT_EQ(s, 0) << what;
    }
}

TEST_F(MeshTest, CrossingsInterpolateCoordinatesAndSmoothIntensities)
{
    // Vertex 0 behind, so slot 0 is the crossing of edge 0-1 at f along it.
    const double f = static_cast<double>(kNear - kBehind) / (kFront - kBehind);
    VXMesh mesh;
    setGeometry(mesh, {vertex(-40, kBehind, -40), vertex(40, kFront, -40), vertex(0, kFront, 40)},
                {face(0, 1, 2, 2, 0, kTextureSmooth, 0)},
                {FloatPoint2(0.0f, 0.0f), FloatPoint2(0.75f, 0.5f)});
    // Every fT is 0 except fT[1], so row 1 uses (0.75, 0.5) and rows 0 and 2 use (0, 0).
    mesh.fpFaces[0].fT[1] = 1;
    mesh.Render(VX_CLIP_UNTESTED);
    ASSERT_EQ(sfCalls.size(), 1u);
    const Call& call = sfCalls[0];
    EXPECT_EQ(call.slot, 16);
    ASSERT_EQ(call.shades.size(), 4u);
    // Intensities 1000 + x: 960 behind, 1040 in front.
    EXPECT_EQ(call.shades[0], 960 + static_cast<int32_t>(80.0 * f));
    EXPECT_EQ(call.shades[1], 1040);
    EXPECT_EQ(call.shades[2], 1000);
    ASSERT_EQ(call.coords.size(), 4u);
    // The crossing's coordinate lies a third of the way from (0, 0) to (0.75, 0.5), at (0.25,
    // 0.1667), then maps into the texture as origin plus coordinate times extent.
    const FloatPoint2 expected(
        map->getOrigin()[0] + static_cast<float>(0.75 * f) * map->getExtent()[0],
        map->getOrigin()[1] + static_cast<float>(0.5 * f) * map->getExtent()[1]);
    EXPECT_NEAR(call.coords[0].x, expected.x, 0.01f);
    EXPECT_NEAR(call.coords[0].y, expected.y, 0.01f);
    // The rows in front keep their own coordinates: row 1 its (0.75, 0.5), row 2 its (0, 0).
    EXPECT_NEAR(call.coords[1].x, map->getOrigin()[0] + 0.75f * map->getExtent()[0], 0.01f);
    EXPECT_NEAR(call.coords[2].x, map->getOrigin()[0], 0.01f);
}

TEST_F(MeshTest, TwoRendersInARowDrawTheSame)
{
    VXMesh mesh;
    // Two vertices are behind the plane. Quads and triangles with smooth, flat and unlit materials
    // exercise the static buffers, so anything left over from one render would change the second.
    setGeometry(mesh,
                {vertex(-40, kBehind, -40), vertex(40, kFront, -40), vertex(30, kFront, 40),
                 vertex(-20, kBehind, 35), vertex(0, 50, 0)},
                {face(0, 1, 2, 3, 0, kSmooth), face(1, 2, 4, 4, 4, kFlat),
                 face(3, 0, 4, 4, 3, kUnlit), face(0, 2, 4, 1, 4, kSmooth)});
    // Both an untested parent and an inside parent. Either way the camera answers near, so
    // clipping happens each time.
    for (const int state : {int{VX_CLIP_UNTESTED}, int{VX_CLIP_INSIDE}})
    {
        camera.fAnswer = VX_CLIP_NEAR;
        sfCalls.clear();
        mesh.Render(state);
        const std::vector<Call> first = sfCalls;
        sfCalls.clear();
        mesh.Render(state);
        ASSERT_EQ(sfCalls.size(), first.size()) << state;
        ASSERT_FALSE(first.empty());
        for (size_t i = 0; i < first.size(); ++i)
        {
            ASSERT_EQ(sfCalls[i].vertices.size(), first[i].vertices.size()) << state << " " << i;
            for (size_t k = 0; k < first[i].vertices.size(); ++k)
            {
                EXPECT_EQ(sfCalls[i].vertices[k].x, first[i].vertices[k].x);
                EXPECT_EQ(sfCalls[i].vertices[k].y, first[i].vertices[k].y);
                EXPECT_EQ(sfCalls[i].vertices[k].z, first[i].vertices[k].z);
            }
            EXPECT_EQ(sfCalls[i].shades, first[i].shades) << state << " " << i;
            EXPECT_EQ(sfCalls[i].color, first[i].color) << state << " " << i;
        }
    }
}

TEST_F(MeshTest, EachDrawTypeReachesItsSetUpWithTheRightShades)
{
    struct Case
    {
        int32_t type, lighting, flags;
        int drawType, slot;
    };
    const Case cases[] = {
        {VX_MAT_PALETTE, VX_LIGHT_UNLIT, 0, VX_DRAW_SOLID, 12},
        {VX_MAT_PALETTE, VX_LIGHT_FLAT, 0, VX_DRAW_SOLID_FLAT, 12},
        {VX_MAT_PALETTE, VX_LIGHT_SMOOTH, 0, VX_DRAW_SOLID_SMOOTH, 13},
        {VX_MAT_TEXTURE, VX_LIGHT_UNLIT, 0, VX_DRAW_TEXTURE, 14},
        {VX_MAT_TEXTURE, VX_LIGHT_FLAT, 0, VX_DRAW_TEXTURE_FLAT, 15},
        {VX_MAT_TEXTURE, VX_LIGHT_SMOOTH, 0, VX_DRAW_TEXTURE_SMOOTH, 16},
        {VX_MAT_TEXTURE, VX_LIGHT_UNLIT, VX_TEX_PERSPECTIVE, VX_DRAW_PERSPECTIVE, 23},
        {VX_MAT_TEXTURE, VX_LIGHT_FLAT, VX_TEX_PERSPECTIVE, VX_DRAW_PERSPECTIVE_FLAT, 24},
        {VX_MAT_TEXTURE, VX_LIGHT_SMOOTH, VX_TEX_PERSPECTIVE, VX_DRAW_PERSPECTIVE_SMOOTH, 25},
    };
    // Corners at x -40, 40, 30 (intensities 960, 1040, 1030) and a center off the face at x 7.
    const std::vector<Vertex> vertices = {vertex(-40, kFront, -40), vertex(40, kFront, -40),
                                          vertex(30, kFront, 40), vertex(-20, kFront, 35),
                                          vertex(7, kFront, 0)};
    for (const Case& c : cases)
    {
        // A one-material list replaces the fixture's. setMaterialList returns the previous list,
        // which is put back after each case.
        VXMaterialList one(1, 1);
        VXMaterial* m = one.GetMaterial(0);
        m->fType = c.type;
        m->fLighting = c.lighting;
        m->fFlags = c.flags;
        m->fPaletteIndex = 9;
        std::strcpy(m->fName, "brick");
        one.lock(nullptr);
        // Checks the material's own choice of draw type before the mesh draws with it, so a
        // failure tells the material apart from the mesh.
        ASSERT_EQ(m->getDrawType(), c.drawType);
        VXMaterialList* installed = ri.setMaterialList(&one);
        for (const bool quad : {false, true})
        {
            VXMesh mesh;
            // Material 0 and coordinate 0. The quad adds vertex 3 as its fourth corner, while the
            // center, vertex 4, is never a corner.
            setGeometry(mesh, vertices, {face(0, 1, 2, quad ? 3 : 2, 4, 0, 0)},
                        {FloatPoint2(0.25f, 0.75f)});
            // An inside answer means no near clipping, so each face draws exactly once with its
            // own corners.
            camera.fAnswer = VX_CLIP_INSIDE;
            sfCalls.clear();
            mesh.Render(VX_CLIP_UNTESTED);
            const std::string what = std::to_string(c.drawType) + (quad ? " quad" : " triangle");
            ASSERT_EQ(sfCalls.size(), 1u) << what;
            const Call& call = sfCalls[0];
            EXPECT_EQ(call.slot, c.slot) << what;
            EXPECT_EQ(call.vertices.size(), quad ? 4u : 3u) << what;
            if (c.lighting == VX_LIGHT_SMOOTH)
            {
                ASSERT_GE(call.shades.size(), 3u) << what;
                EXPECT_EQ(call.shades[0], 960) << what;
                EXPECT_EQ(call.shades[1], 1040) << what;
                EXPECT_EQ(call.shades[2], 1030) << what;
            }
            else if (c.lighting == VX_LIGHT_FLAT && c.type == VX_MAT_TEXTURE)
            {
                ASSERT_FALSE(call.shades.empty()) << what;
                // Flat texture shading uses the intensity at the face's center, vertex 4 at x 7:
                // 1000 + 7.
                EXPECT_EQ(call.shades[0], 1007) << what << ": the center's intensity";
            }
            // Coordinates reach the table only for texture materials.
            EXPECT_EQ(call.coords.empty(), c.type != VX_MAT_TEXTURE) << what;
        }
        ri.setMaterialList(installed);
        one.unlock();
    }
}

// ---- Visibility and culling ------------------------------------------------------------------

TEST_F(MeshTest, NullMaterialsAndBackFacesAreCulledAndMarkNothing)
{
    VXMesh mesh;
    // Vertices 0-3 form a square at depth 40. Vertex 4 has a normal pointing away from the camera.
    // Vertices 5-7 lie at depth 60. Vertex 8, at depth 30, is used only as a center.
    setGeometry(mesh,
                {vertex(-10, 40, -10), vertex(10, 40, -10), vertex(10, 40, 10), vertex(-10, 40, 10),
                 vertex(0, 40, 0, FIXED_ONE), vertex(5, 60, 5), vertex(6, 60, 5), vertex(6, 60, 6),
                 vertex(0, 30, 0)},
                {
                    face(0, 1, 2, 3, 0, kUnlit),  // drawn
                    face(5, 6, 7, 7, 5, kNull),   // Null material
                    face(5, 6, 7, 7, 4, kSmooth), // its center faces away
                    face(0, 1, 2, 2, 8, kFlat),   // Flat, lit at a center that is no corner
                    face(5, 6, 7, 5, 5, kSmooth), // Smooth
                });
    const VXRenderStats before = vxRenderStats;
    mesh.TestVisibility();
    EXPECT_EQ(VXMesh::sfnVisible, 3);
    EXPECT_EQ(vxRenderStats.facesCulled - before.facesCulled, 2);
    EXPECT_EQ(vxRenderStats.facesDrawn - before.facesDrawn, 3);
    // Every corner of a drawn face is marked 2. Where an intensity is also needed, 3: the smooth
    // face's corners and the flat face's center, vertex 8. Culled faces mark nothing, so vertex 4,
    // used only as the back face's center, stays 0.
    const int32_t expected[9] = {2, 2, 2, 2, 0, 3, 3, 3, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(VXMesh::sfaStatus[i], expected[i]) << "vertex " << i;
    // TestVisibility leaves its marks in place, and Render fatals on marks it did not clear, so
    // they are zeroed by hand.
    std::fill(std::begin(VXMesh::sfaStatus), std::end(VXMesh::sfaStatus), 0);

    camera.fAnswer = VX_CLIP_INSIDE;
    mesh.Render(VX_CLIP_UNTESTED);
    // The unlit quad and flat triangle both draw through slot 12. The smooth face draws through
    // 13.
    ASSERT_EQ(sfCalls.size(), 3u);
    EXPECT_EQ(sfCalls[0].slot, 12);
    EXPECT_EQ(sfCalls[0].vertices.size(), 4u);
    EXPECT_EQ(sfCalls[1].vertices.size(), 3u) << "fV[3] equal to fV[2] is a triangle";
    EXPECT_EQ(sfCalls[2].slot, 13);
}

TEST_F(MeshTest, SphereAnswersDecideCullingScreenClippingAndTheRadius)
{
    VXMesh mesh;
    setGeometry(mesh, {vertex(-10, 40, -10), vertex(10, 40, -10), vertex(0, 40, 10)},
                {face(0, 1, 2, 2, 0, kUnlit)});
    mesh.fCenter.set(0, 0, 0);
    // computeBounds is called after the radius is set, and the radius asked about later still
    // covers every vertex.
    mesh.fRadius = 1; // smaller than the vertices need
    mesh.computeBounds();
    // Screen clipping starts on, so the check that it is put back after each render means
    // something.
    surface.setClipping(true);

    struct Case
    {
        int clipState, answer;
        int draws;
        bool tested, clipping;
    };
    // An outside answer culls the mesh. An inside answer draws without screen clipping. An edge
    // answer draws with it. A parent at the edge still tests.
    const Case cases[] = {
        {VX_CLIP_UNTESTED, VX_CLIP_OUTSIDE, 0, true, true},
        {VX_CLIP_UNTESTED, VX_CLIP_INSIDE, 1, true, false},
        {VX_CLIP_UNTESTED, VX_CLIP_EDGE, 1, true, true},
        {VX_CLIP_EDGE, VX_CLIP_INSIDE, 1, true, false},
        // A parent's answer of 0 stands: no test, and no screen clipping.
        {VX_CLIP_INSIDE, VX_CLIP_OUTSIDE, 1, false, false},
    };
    for (const Case& c : cases)
    {
        camera.fAnswer = c.answer;
        camera.fTests = 0;
        sfCalls.clear();
        const VXRenderStats before = vxRenderStats;
        mesh.Render(c.clipState);
        EXPECT_EQ(static_cast<int>(sfCalls.size()), c.draws) << c.clipState << "/" << c.answer;
        EXPECT_EQ(camera.fTests, c.tested ? 1 : 0);
        EXPECT_EQ(vxRenderStats.meshesCulled - before.meshesCulled, c.draws == 0 ? 1 : 0);
        EXPECT_EQ(vxRenderStats.meshesDrawn - before.meshesDrawn, c.draws);
        if (c.draws > 0)
        {
            EXPECT_EQ(sfCalls[0].clipping, c.clipping) << c.clipState << "/" << c.answer;
        }
        // Whatever the mesh did to the clip flag while drawing, the surface ends with it set as
        // before.
        EXPECT_TRUE((surface.getFlags() & GFX_SURF_CLIP) != 0) << "clipping is put back";
    }
    // The sphere asked about holds every vertex (the farthest lies 40 * sqrt(1.125) away).
    EXPECT_GE(camera.fAsked, 43);
    mesh.fRadius = 500;
    camera.fAnswer = VX_CLIP_INSIDE;
    mesh.Render(VX_CLIP_UNTESTED);
    // A stored radius bigger than the vertices need is passed to the camera as it is.
    EXPECT_EQ(camera.fAsked, 500);
}

// ---- Limits and checks -----------------------------------------------------------------------

TEST_F(MeshTest, LargestMeshDrawsAndOneMoreVertexOrFaceIsFatal)
{
    struct Case
    {
        int vertices, faces;
        const char* text;
    };
    // 1999 vertices and 999 faces draw. One more vertex, or one more face, is fatal.
    const Case cases[] = {
        {1999, 999, ""},
        {2000, 10, "VXMesh::TestVisibility: too many points"},
        {10, 1000, "VXMesh::TestVisibility: too many faces"},
    };
    camera.fAnswer = VX_CLIP_INSIDE;
    for (const Case& c : cases)
    {
        std::vector<Vertex> vertices;
        // Vertices spread over a 20 by 17 grid at depth 40. Starting faces at i mod (count - 3)
        // keeps v + 2 within range.
        for (int i = 0; i < c.vertices; ++i)
            vertices.push_back(vertex(i % 20 - 10, 40, i % 17 - 8));
        std::vector<Face> faces;
        for (int i = 0; i < c.faces; ++i)
        {
            const auto v = static_cast<int16_t>(i % (c.vertices - 3));
            faces.push_back(face(v, static_cast<int16_t>(v + 1), static_cast<int16_t>(v + 2),
                                 static_cast<int16_t>(v + 2), v, kUnlit));
        }
        VXMesh mesh;
        setGeometry(mesh, vertices, faces);
        sfCalls.clear();
        // fatalText gives an empty string when no fatal assertion fired.
        EXPECT_EQ(fatalText([&] { mesh.Render(VX_CLIP_UNTESTED); }), c.text) << c.vertices;
        if (c.text[0] == '\0')
        {
            EXPECT_EQ(static_cast<int>(sfCalls.size()), c.faces);
        }
        // A fatal thrown inside the render can leave vertex marks set, which would make the next
        // case fail for a different reason.
        std::fill(std::begin(VXMesh::sfaStatus), std::end(VXMesh::sfaStatus), 0);
    }
}

TEST_F(MeshTest, FaceIndicesOutOfRangeAreFatal)
{
    VXMesh mesh;
    setGeometry(mesh, {vertex(0, 40, 0), vertex(1, 40, 0), vertex(0, 40, 1)}, {},
                {FloatPoint2(0, 0), FloatPoint2(1, 1)});
    struct Case
    {
        Face f;
        const char* text;
    };
    // Positions 0-3 change fV, 4-7 change fT, and 8 changes the center.
    auto with = [](Face f, int which, int16_t value)
    {
        if (which < 4)
            f.fV[which] = value;
        else if (which < 8)
            f.fT[which - 4] = value;
        else
            f.center = value;
        return f;
    };
    // A textured face whose coordinate index 1 is the last valid one, given two coordinates. With
    // three vertices, 3 is the first invalid vertex index.
    const Face good = face(0, 1, 2, 2, 0, kTexture, 1);
    const Case cases[] = {
        {good, ""},
        {with(good, 8, 3), "VXMesh::ValidateFace: invalid center index"},
        {with(good, 8, -1), "VXMesh::ValidateFace: invalid center index"},
        {with(good, 0, 3), "VXMesh::ValidateFace: invalid fV[0] index"},
        {with(good, 1, -1), "VXMesh::ValidateFace: invalid fV[1] index"},
        {with(good, 2, 3), "VXMesh::ValidateFace: invalid fV[2] index"},
        {with(good, 3, 3), "VXMesh::ValidateFace: invalid fV[3] index"},
        {with(good, 4, 2), "VXMesh::ValidateFace: invalid fT[0] index"},
        {with(good, 5, -1), "VXMesh::ValidateFace: invalid fT[1] index"},
        {with(good, 6, 2), "VXMesh::ValidateFace: invalid fT[2] index"},
        {with(good, 7, 2), "VXMesh::ValidateFace: invalid fT[3] index"},
        // Coordinate indices of an untextured face are not looked at.
        {face(0, 1, 2, 2, 0, kUnlit, -5), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fatalText([&] { EXPECT_EQ(mesh.ValidateFace(c.f), c.text[0] == '\0'); }), c.text);
}

TEST_F(MeshTest, DrawStepFatalAssertions)
{
    VXMesh mesh;
    setGeometry(mesh, {vertex(0, 40, 0), vertex(1, 40, 0), vertex(0, 40, 1)},
                {face(0, 1, 2, 2, 0, kNull)});
    // A Null material reaching the draw step is fatal, although visibility tests cull such faces
    // first.
    EXPECT_EQ(fatalText([&] { mesh.DrawFaceNoClip(mesh.fpFaces[0], VXMesh::FaceForm::Triangle); }),
              "VXMesh::DrawFaceNoClip: invalid material");
    const Face f = face(0, 1, 2, 2, 0, kUnlit);
    // Arguments of 4 and -1 are each rejected before any vertex is read.
    EXPECT_EQ(fatalText([&] { mesh.clipEdge(f, 4, 0, 0); }),
              "VXMesh::clipEdge: vertex index(es) out of range.");
    EXPECT_EQ(fatalText([&] { mesh.clipEdge(f, 0, 1, -1); }),
              "VXMesh::clipEdge: vertex index(es) out of range.");
    // A mark left by hand stands for a render that did not clean up.
    VXMesh::sfaStatus[1] = VX_VERTEX_TRANSFORM;
    EXPECT_EQ(fatalText([&] { mesh.Render(VX_CLIP_UNTESTED); }),
              "VXMesh::render: sfaStatus not zeroed before render");
    // The flags were cleared on the way, so the next render starts clean.
    EXPECT_EQ(fatalText([&] { mesh.Render(VX_CLIP_UNTESTED); }), "");
}

TEST_F(MeshTest, RemapAndBoundsFollowTheFaces)
{
    VXMesh mesh;
    setGeometry(mesh, {vertex(-3, 40, 7), vertex(9, -2, 1), vertex(0, 5, -6)},
                {face(0, 1, 2, 2, 0, 2), face(0, 1, 2, 2, 0, 0)});
    // Each face's material is replaced by the table entry it indexes: material 2 becomes table[2]
    // = 1, and material 0 becomes 5.
    const int32_t table[3] = {5, 4, 1};
    mesh.remapMaterials(table);
    EXPECT_EQ(mesh.fpFaces[0].material, 1);
    EXPECT_EQ(mesh.fpFaces[1].material, 5);
    mesh.fCenter.set(0, 0, 0);
    // The bounds are the per-axis minimum and maximum over the vertex positions: x from -3 to 9, y
    // from -2 to 40, z from -6 to 7.
    mesh.computeBounds();
    EXPECT_EQ(mesh.fBounds.min.x, -3);
    EXPECT_EQ(mesh.fBounds.min.y, -2);
    EXPECT_EQ(mesh.fBounds.min.z, -6);
    EXPECT_EQ(mesh.fBounds.max.x, 9);
    EXPECT_EQ(mesh.fBounds.max.y, 40);
    EXPECT_EQ(mesh.fBounds.max.z, 7);
}

} // namespace
