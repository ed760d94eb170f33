// Mesh parts: visibility, lighting, transformation and near-plane clipping of a mesh's faces
// through the static buffers, and the mesh body.
#include "vx_mesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "assertlog.h"
#include "vx_camera.h"
#include "vx_init.h"
#include "vx_light.h"
#include "vx_mat.h"
#include "vx_rendi.h"

// Indexed by vertex number and filled only for the vertices that TestVisibility marked; entries
// for unmarked vertices keep whatever an earlier mesh left in them.
VXMesh::TransformedVertex VXMesh::sfaTransformed[VX_MESH_BUFFER_VERTICES];
// Work flags per vertex. Render asserts that every entry is zero before and after a draw, so each
// path through Render must leave all of them cleared.
int32_t VXMesh::sfaStatus[VX_MESH_BUFFER_VERTICES];
// Copies of the faces that passed TestVisibility, in mesh order; sfnVisible counts the entries in
// use.
VXMesh::Face VXMesh::sfaVisible[VX_MESH_BUFFER_FACES];
int32_t VXMesh::sfnVisible = 0;
// The corners of the polygon being handed to the render interface. Unclipped faces fill slots
// 0..3, and clipped faces fill as many slots as their case names.
GFXVertex VXMesh::sfaClipVertices[VX_CLIP_SLOTS];
FloatPoint2 VXMesh::sfaClipCoords[VX_CLIP_SLOTS];
int32_t VXMesh::sfaClipIntensities[VX_CLIP_SLOTS];

namespace
{

constexpr int MESH_FIXED_BODY = VX_PART_BASE_BODY_SIZE + 12; // base and the three counts
// One vertex on disk is two points (position then normal) of three 32-bit integers each: 2 * 3 * 4
// = 24 bytes.
constexpr int VERTEX_BYTES = 24;
// Two 32-bit 16.16 values per texture coordinate.
constexpr int COORD_BYTES = 8;
// Ten 16-bit fields (fV, fT, center, material) make 20 bytes, and the two 32-bit words add 8, for
// 28.
constexpr int FACE_BYTES = 28;
// 16.16 fixed point: a stored 32768 reads as 0.5.
constexpr float COORD_SCALE = 65536.0f;

// ---- The near-plane clip tables ----

// copy(r, k): row r of the face into clip slot k. clip(a, b, k): the crossing of the edge from
// row a to row b into slot k.
struct ClipOp
{
    // True for an edge crossing (a to b into k); false for a plain copy of row a into k, and b is
    // then unused.
    bool crossing;
    int8_t a, b, k;
};

constexpr int CLIP_NONE = -1;  // nothing behind: the face draws unclipped
constexpr int CLIP_SPLIT = -2; // opposite corners of a quad behind: two triangles
constexpr int CLIP_HIDDEN = 0; // every corner behind: nothing to draw

struct ClipCase
{
    int slots; // corners of the clipped polygon, or one of CLIP_NONE, CLIP_SPLIT, CLIP_HIDDEN
    ClipOp ops[VX_CLIP_SLOTS];
};

// A copy op: b is left at 0 because copies ignore it.
constexpr ClipOp P(int r, int k)
{
    return {false, static_cast<int8_t>(r), 0, static_cast<int8_t>(k)};
}
constexpr ClipOp C(int a, int b, int k)
{
    return {true, static_cast<int8_t>(a), static_cast<int8_t>(b), static_cast<int8_t>(k)};
}

// Bit i of the case number: row i lies behind the near plane.
const ClipCase TRIANGLE_CASES[8] = {
    {CLIP_NONE, {}},
    {4, {C(0, 1, 0), P(1, 1), P(2, 2), C(2, 0, 3)}},
    {4, {P(0, 0), C(0, 1, 1), C(1, 2, 2), P(2, 3)}},
    {3, {C(1, 2, 0), P(2, 1), C(2, 0, 2)}},
    {4, {P(0, 0), P(1, 1), C(1, 2, 2), C(2, 0, 3)}},
    {3, {C(0, 1, 0), P(1, 1), C(1, 2, 2)}},
    {3, {P(0, 0), C(0, 1, 1), C(2, 0, 2)}},
    {CLIP_HIDDEN, {}},
};

// Same bit rule as the triangle table, over four rows. For example, case 3 (rows 0 and 1 behind)
// keeps rows 2 and 3 and adds the crossings on edges 1-2 and 3-0: a quad. Cases 5 and 10 have
// opposite corners behind; one cut cannot describe them, so they are marked as a split.
const ClipCase QUAD_CASES[16] = {
    {CLIP_NONE, {}},
    {5, {C(0, 1, 0), P(1, 1), P(2, 2), P(3, 3), C(3, 0, 4)}},
    {5, {P(0, 0), C(0, 1, 1), C(1, 2, 2), P(2, 3), P(3, 4)}},
    {4, {C(1, 2, 0), P(2, 1), P(3, 2), C(3, 0, 3)}},
    {5, {P(0, 0), P(1, 1), C(1, 2, 2), C(2, 3, 3), P(3, 4)}},
    {CLIP_SPLIT, {}},
    {4, {P(0, 0), C(0, 1, 1), C(2, 3, 2), P(3, 3)}},
    {3, {C(2, 3, 0), P(3, 1), C(3, 0, 2)}},
    {5, {P(0, 0), P(1, 1), P(2, 2), C(2, 3, 3), C(3, 0, 4)}},
    {4, {C(0, 1, 0), P(1, 1), P(2, 2), C(2, 3, 3)}},
    {CLIP_SPLIT, {}},
    {3, {C(1, 2, 0), P(2, 1), C(2, 3, 2)}},
    {4, {P(0, 0), P(1, 1), C(1, 2, 2), C(3, 0, 3)}},
    {3, {C(0, 1, 0), P(1, 1), C(1, 2, 2)}},
    {3, {P(0, 0), C(0, 1, 1), C(3, 0, 2)}},
    {CLIP_HIDDEN, {}},
};

// A face whose last two vertex indices match is treated as a triangle. Every table lookup and draw
// call picks its form from this test.
bool isTriangle(const VXMesh::Face& face)
{
    return face.fV[3] == face.fV[2];
}

// The face's case number: bit i set when row i's vertex lies behind the near plane.
int clipCase(const VXMesh::Face& face, VXMesh::FaceForm form)
{
    // A triangle's fourth row repeats its third, so it is not tested. This keeps triangle case
    // numbers within 0..7.
    const int rows = form == VXMesh::FaceForm::Triangle ? 3 : 4;
    int number = 0;
    for (int r = 0; r < rows; ++r)
    {
        if ((VXMesh::sfaStatus[face.fV[r]] & VX_VERTEX_BEHIND) != 0)
            number |= 1 << r;
    }
    return number;
}

// The triangle of rows r0, r1, r2 of face, as a face of its own.
VXMesh::Face subTriangle(const VXMesh::Face& face, int r0, int r1, int r2)
{
    // Starting from a copy keeps center, material and words, so the half draws with the parent's
    // material and flat intensity.
    VXMesh::Face t = face;
    // Repeating r2 in the fourth row makes isTriangle see the result as a triangle.
    const int rows[4] = {r0, r1, r2, r2};
    for (int i = 0; i < 4; ++i)
    {
        t.fV[i] = face.fV[rows[i]];
        t.fT[i] = face.fT[rows[i]];
    }
    return t;
}

// Low byte first, then reinterpreted as two's complement: bytes 0xFE, 0xFF give -2. The value is
// stored even when the read fails, and only the returned flag reports the failure.
[[nodiscard]] bool readInt16(StreamIO& stream, int16_t* value)
{
    uint8_t bytes[2] = {};
    const bool ok = stream.read(2, bytes);
    *value = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
    return ok;
}

// The inverse of readInt16: -2 writes 0xFE then 0xFF.
[[nodiscard]] bool writeInt16(StreamIO& stream, int16_t value)
{
    const auto bits = static_cast<uint16_t>(value);
    const uint8_t bytes[2] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)};
    return stream.write(2, bytes);
}

[[nodiscard]] bool readPoint(StreamIO& stream, IntPoint3* p)
{
    // Short-circuit: a failed coordinate stops the read, so later fields keep their old values.
    return stream.readInt32(&p->x) && stream.readInt32(&p->y) && stream.readInt32(&p->z);
}

[[nodiscard]] bool writePoint(StreamIO& stream, const IntPoint3& p)
{
    return stream.writeInt32(p.x) && stream.writeInt32(p.y) && stream.writeInt32(p.z);
}

} // namespace

// ---- Drawing --------------------------------------------------------------------------------

void VXMesh::Render(int clipState)
{
    // The transform is installed before anything else, so the sphere test, facing tests and
    // projections below all use this mesh's placement.
    UseTransform();
    VXSceneLighting* lighting = VXSceneLighting::GetLocked();
    VXCamera* camera = VXCamera::GetLocked();
    VXRenderInterface* ri = VXRenderInterface::GetLocked();
    if (lighting == nullptr || camera == nullptr || ri == nullptr)
        return;
    // The sphere fed to lighting and to the camera test is large enough to hold every vertex, even
    // when the stored fRadius is smaller.
    const int32_t radius = sphereRadius();
    lighting->Prepare(&fCenter, radius);
    // statusIsClear zeroes any leftover flags as it checks them, so one bad draw triggers the
    // assertion once and does not carry over into this mesh.
    if (!statusIsClear())
        AssertFatal(false, "VXMesh::render: sfaStatus not zeroed before render");
    // A parent's answer of 0 stands; any other makes the mesh test its own sphere.
    if (clipState != VX_CLIP_INSIDE)
        clipState = camera->TestSphere(&fCenter, radius);
    // A sphere wholly outside the view skips every face test and draw; only the statistics change.
    if (clipState == VX_CLIP_OUTSIDE)
    {
        ++vxRenderStats.meshesCulled;
        return;
    }
    ++vxRenderStats.meshesDrawn;
    // Visibility has to run first: it fills sfaVisible and sets the flags that the transform steps
    // below read.
    TestVisibility();
    // The near bit means the sphere crosses the near plane, so some vertices may lie behind the
    // camera. These vertices must be transformed to view space before projection can be trusted.
    if ((clipState & VX_CLIP_NEAR) != 0)
    {
        // A false answer means no marked vertex fell behind. Every vertex was then projected and
        // its flags cleared, so the plain drawing path gives the same result without clip work.
        if (TransformClip())
            DrawFacesClip();
        else
            DrawFacesNoClip();
    }
    else
    {
        // The sphere is in front of the near plane, so lighting and projection can happen in one
        // pass with no depth test.
        EvaluateLighting();
        // Screen clipping is turned on only when the sphere is partly outside the view. The
        // previous setting is saved here and put back after drawing.
        const int wasClipping = ri->setScreenClipping(clipState != VX_CLIP_INSIDE ? 1 : 0);
        DrawFacesNoClip();
        ri->setScreenClipping(wasClipping);
    }
    if (!statusIsClear())
        AssertFatal(false, "VXMesh::render: sfaStatus not zeroed after render");
}

// After a fatal assertion that the user chose to go on from, the flags are cleared so that the
// next mesh starts clean.
bool VXMesh::statusIsClear()
{
    // Every entry is visited even after a nonzero one is found, so the buffer always ends up fully
    // zeroed.
    bool clear = true;
    for (int32_t& status : sfaStatus)
    {
        if (status != 0)
        {
            clear = false;
            status = 0;
        }
    }
    return clear;
}

int32_t VXMesh::sphereRadius() const
{
    return fRadius > fVertexRadius ? fRadius : fVertexRadius;
}

// Returns null with no assertion when no render interface is locked or it has no list; the list's
// own GetMaterial decides what a bad index returns.
const VXMaterial* VXMesh::faceMaterial(const Face& face)
{
    const VXRenderInterface* ri = VXRenderInterface::GetLocked();
    VXMaterialList* list = ri != nullptr ? ri->GetMaterialList() : nullptr;
    if (list == nullptr)
        return nullptr;
    return list->GetMaterial(face.material);
}

bool VXMesh::isTextured(const VXMaterial* material)
{
    return material->fType == VX_MAT_TEXTURE;
}

bool VXMesh::checkCounts(const char* faces, const char* visible) const
{
    // At most VX_MESH_FACES_MAX faces fit in sfaVisible. Checking the count first stops a visible
    // count from going past the buffer's end.
    if (fnFaces >= VX_MESH_BUFFER_FACES)
    {
        AssertFatal(false, faces);
        return false;
    }
    if (sfnVisible > fnFaces)
    {
        AssertFatal(false, visible);
        return false;
    }
    return true;
}

void VXMesh::TestVisibility()
{
    // The count is reset before the guards, so an oversize mesh leaves nothing visible to draw.
    sfnVisible = 0;
    if (fnFaces >= VX_MESH_BUFFER_FACES)
    {
        AssertFatal(false, "VXMesh::TestVisibility: too many faces");
        return;
    }
    if (fnVertices >= VX_MESH_BUFFER_VERTICES)
    {
        AssertFatal(false, "VXMesh::TestVisibility: too many points");
        return;
    }
    const VXCamera* camera = VXCamera::GetLocked();
    if (camera == nullptr)
        return;
    for (const Face& face : fpFaces)
    {
        // Faces with a bad index, no material, a null material, or a center that the camera does
        // not count as facing are all culled; they are counted but never stored.
        const VXMaterial* material = ValidateFace(face) ? faceMaterial(face) : nullptr;
        if (material == nullptr || material->fType == VX_MAT_NULL ||
            camera->TestFacing(&fpVertices[static_cast<size_t>(face.center)]) != VX_FACING)
        {
            ++vxRenderStats.facesCulled;
            continue;
        }
        sfaVisible[sfnVisible++] = face;
        ++vxRenderStats.facesDrawn;
        // Each corner of a visible face needs a transform. Smooth lighting also lights the
        // corners, while Flat lights only the center vertex, whose intensity drawClipSlots reads
        // as the face's shade. The center is marked for transform too, so its entry in
        // sfaTransformed gets written.
        int32_t corners = VX_VERTEX_TRANSFORM;
        if (material->fLighting == VX_LIGHT_SMOOTH)
            corners |= VX_VERTEX_LIGHT;
        else if (material->fLighting == VX_LIGHT_FLAT)
            sfaStatus[face.center] |= VX_VERTEX_LIGHT | VX_VERTEX_TRANSFORM;
        // Flags are OR-ed in, so a vertex shared by faces with different lighting ends up with the
        // union of their needs.
        for (const int16_t v : face.fV)
            sfaStatus[v] |= corners;
    }
    if (sfnVisible > fnFaces)
        AssertFatal(false, "VXMesh::TestVisibility: invalid number of visible faces");
}

bool VXMesh::ValidateFace(const Face& face) const
{
    static const char* const vertexTexts[4] = {
        "VXMesh::ValidateFace: invalid fV[0] index", "VXMesh::ValidateFace: invalid fV[1] index",
        "VXMesh::ValidateFace: invalid fV[2] index", "VXMesh::ValidateFace: invalid fV[3] index"};
    static const char* const coordTexts[4] = {
        "VXMesh::ValidateFace: invalid fT[0] index", "VXMesh::ValidateFace: invalid fT[1] index",
        "VXMesh::ValidateFace: invalid fT[2] index", "VXMesh::ValidateFace: invalid fT[3] index"};
    // The center is checked because facing tests and flat shading index by it.
    if (face.center < 0 || face.center >= fnVertices)
    {
        AssertFatal(false, "VXMesh::ValidateFace: invalid center index");
        return false;
    }
    for (int i = 0; i < 4; ++i)
    {
        if (face.fV[i] < 0 || face.fV[i] >= fnVertices)
        {
            AssertFatal(false, vertexTexts[i]);
            return false;
        }
    }
    const VXMaterial* material = faceMaterial(face);
    if (material == nullptr)
        return false;
    // Untextured faces may carry any fT values; they are never read, so they are not checked.
    if (!isTextured(material))
        return true;
    for (int i = 0; i < 4; ++i)
    {
        if (face.fT[i] < 0 || face.fT[i] >= fnTextureCoords)
        {
            AssertFatal(false, coordTexts[i]);
            return false;
        }
    }
    return true;
}

void VXMesh::EvaluateLighting()
{
    if (fnVertices >= VX_MESH_BUFFER_VERTICES)
    {
        AssertFatal(false, "VXMesh::EvaluateLighting: too many points");
        return;
    }
    VXSceneLighting* lighting = VXSceneLighting::GetLocked();
    const VXCamera* camera = VXCamera::GetLocked();
    if (lighting == nullptr || camera == nullptr)
        return;
    for (int32_t i = 0; i < fnVertices; ++i)
    {
        // Unmarked vertices are skipped, so a face that is not visible costs no lighting or
        // projection work.
        if ((sfaStatus[i] & VX_VERTEX_TRANSFORM) == 0)
            continue;
        const Vertex& vertex = fpVertices[static_cast<size_t>(i)];
        if ((sfaStatus[i] & VX_VERTEX_LIGHT) != 0)
            sfaTransformed[i].intensity = lighting->CalcIntensity(&vertex);
        camera->TransformProject(&vertex.position, &sfaTransformed[i].screen);
        // Clearing here is what leaves the status buffer zero for Render's closing check on this
        // path.
        sfaStatus[i] = 0;
    }
}

bool VXMesh::TransformClip()
{
    if (fnVertices >= VX_MESH_BUFFER_VERTICES)
    {
        AssertFatal(false, "VXMesh::TransformClip: too many points");
        return false;
    }
    VXSceneLighting* lighting = VXSceneLighting::GetLocked();
    const VXCamera* camera = VXCamera::GetLocked();
    if (lighting == nullptr || camera == nullptr)
        return false;
    // View-space y is taken as depth: a vertex is behind when its y is less than the camera's near
    // distance.
    const int32_t nearPlane = camera->fNear;
    bool behind = false;
    for (int32_t i = 0; i < fnVertices; ++i)
    {
        if ((sfaStatus[i] & VX_VERTEX_TRANSFORM) == 0)
            continue;
        const Vertex& vertex = fpVertices[static_cast<size_t>(i)];
        TransformedVertex& out = sfaTransformed[i];
        if ((sfaStatus[i] & VX_VERTEX_LIGHT) != 0)
            out.intensity = lighting->CalcIntensity(&vertex);
        camera->Transform(&vertex.position, &out.view);
        if (out.view.y < nearPlane)
        {
            // The flag word is overwritten rather than OR-ed. Behind vertices end up with only the
            // behind bit, which clipCase reads, and they get no screen point; DrawFacesClip clears
            // them after drawing.
            sfaStatus[i] = VX_VERTEX_BEHIND;
            behind = true;
        }
        else
        {
            // Only vertices in front are projected, so no division by a depth at or behind the
            // plane takes place.
            camera->ProjectPoint(&out.view, &out.screen);
            sfaStatus[i] = 0;
        }
    }
    return behind;
}

void VXMesh::DrawFacesNoClip()
{
    if (!checkCounts("VXMesh::DrawFacesNoClip: too many faces",
                     "VXMesh::DrawFacesNoClip: invalid number of visible faces"))
        return;
    // Each face takes its triangle or quad form from isTriangle; DrawFaceNoClip validates it again
    // before copying slots.
    for (int32_t i = 0; i < sfnVisible; ++i)
    {
        const Face& face = sfaVisible[i];
        DrawFaceNoClip(face, isTriangle(face) ? FaceForm::Triangle : FaceForm::Quad);
    }
}

void VXMesh::DrawFacesClip()
{
    if (checkCounts("VXMesh::DrawFacesClip: too many faces",
                    "VXMesh::DrawFacesClip: invalid number of visible faces"))
    {
        // A face whose vertices all lie in front gets case 0, which draws through DrawFaceNoClip
        // using screen points that TransformClip already computed.
        for (int32_t i = 0; i < sfnVisible; ++i)
        {
            const Face& face = sfaVisible[i];
            if (!ValidateFace(face))
                continue;
            const FaceForm form = isTriangle(face) ? FaceForm::Triangle : FaceForm::Quad;
            drawClippedCase(face, clipCase(face, form), form);
        }
    }
    // Runs even when checkCounts fails, so behind flags never outlive this mesh. The bound on the
    // buffer size keeps an oversize vertex count inside the array.
    for (int32_t i = 0; i < fnVertices && i < VX_MESH_BUFFER_VERTICES; ++i)
        sfaStatus[i] = 0;
}

void VXMesh::drawClippedCase(const Face& face, int caseNumber, FaceForm form)
{
    // The mask keeps the index inside the table even if the case number has stray high bits.
    const ClipCase& c =
        form == FaceForm::Triangle ? TRIANGLE_CASES[caseNumber & 7] : QUAD_CASES[caseNumber & 15];
    switch (c.slots)
    {
    case CLIP_NONE:
        DrawFaceNoClip(face, form);
        return;
    case CLIP_HIDDEN:
        return;
    case CLIP_SPLIT:
        // Two opposite corners behind: the halves either side of the diagonal 0-2 clip as
        // triangles, which the tables cover.
        for (const Face& half : {subTriangle(face, 0, 1, 2), subTriangle(face, 0, 2, 3)})
            drawClippedCase(half, clipCase(half, FaceForm::Triangle), FaceForm::Triangle);
        return;
    default:
        break;
    }
    // Ops fill slots in the polygon's corner order, so the clip slots trace the clipped outline
    // directly. Example, triangle case 1: crossing 0-1, row 1, row 2, crossing 2-0 gives a
    // four-corner quad.
    for (int i = 0; i < c.slots; ++i)
    {
        const ClipOp& op = c.ops[i];
        if (op.crossing)
            clipEdge(face, op.a, op.b, op.k);
        else
            copyClipVertex(face, op.a, op.k);
    }
    // Five slots cannot be drawn with one call, so any count other than 3 or 4 goes to the
    // pentagon path; the tables produce only 3, 4 or 5.
    if (c.slots == 3)
        drawClippedTriangle(face);
    else if (c.slots == 4)
        drawClippedQuad(face);
    else
        drawClippedPentagon(face);
}

void VXMesh::copyClipVertex(const Face& face, int r, int k)
{
    // Only rows that are in front are copied, so the screen point read here is one that
    // TransformClip projected.
    const TransformedVertex& from = sfaTransformed[face.fV[r]];
    sfaClipVertices[k] = from.screen;
    sfaClipIntensities[k] = from.intensity;
    // Only a textured face's coordinate indices were validated; the others may hold anything.
    const VXMaterial* material = faceMaterial(face);
    if (material != nullptr && isTextured(material))
        sfaClipCoords[k] = fpTextureCoords[static_cast<size_t>(face.fT[r])];
}

void VXMesh::clipEdge(const Face& face, int a, int b, int k)
{
    // The range check guards the sfaClipVertices write and the four-entry face arrays.
    if (a < 0 || a > 3 || b < 0 || b > 3 || k < 0 || k >= VX_CLIP_SLOTS)
    {
        AssertFatal(false, "VXMesh::clipEdge: vertex index(es) out of range.");
        return;
    }
    const VXCamera* camera = VXCamera::GetLocked();
    if (camera == nullptr)
        return;
    const int32_t nearPlane = camera->fNear;
    const TransformedVertex& from = sfaTransformed[face.fV[a]];
    const TransformedVertex& to = sfaTransformed[face.fV[b]];
    const IntPoint3& A = from.view;
    const IntPoint3& B = to.view;
    // One end lies behind the plane and the other not, so the depths differ.
    const float f = static_cast<float>(static_cast<double>(int64_t{nearPlane} - A.y) /
                                       static_cast<double>(int64_t{B.y} - A.y));
    // f is the fraction along edge a to b at which depth reaches the plane. With A.y = -10, B.y =
    // 30 and a near distance of 10, f = 20 / 40 = 0.5, so the crossing is the edge's midpoint. The
    // int64 differences keep the subtraction from overflowing.
    const double fd = f;
    // y is set to the near distance itself, not interpolated, so the point projects exactly on the
    // plane.
    const IntPoint3 crossing(
        wrapAdd32(A.x, truncToInt32(static_cast<double>(int64_t{B.x} - A.x) * fd)), nearPlane,
        wrapAdd32(A.z, truncToInt32(static_cast<double>(int64_t{B.z} - A.z) * fd)));
    camera->ProjectPoint(&crossing, &sfaClipVertices[k]);

    const VXMaterial* material = faceMaterial(face);
    if (material == nullptr)
        return;
    if (isTextured(material))
    {
        const FloatPoint2& ta = fpTextureCoords[static_cast<size_t>(face.fT[a])];
        const FloatPoint2& tb = fpTextureCoords[static_cast<size_t>(face.fT[b])];
        // Texture coordinates use the same fraction, so the crossing's texel matches its position
        // along the edge.
        sfaClipCoords[k] = FloatPoint2(ta.x + (tb.x - ta.x) * f, ta.y + (tb.y - ta.y) * f);
    }
    // Intensity is interpolated only for Smooth. Flat faces read the center's intensity, and unlit
    // draw types read no intensity at all.
    if (material->fLighting == VX_LIGHT_SMOOTH)
    {
        sfaClipIntensities[k] = wrapAdd32(
            from.intensity,
            truncToInt32(static_cast<double>(int64_t{to.intensity} - from.intensity) * fd));
    }
}

void VXMesh::DrawFaceNoClip(const Face& face, FaceForm form)
{
    if (!ValidateFace(face))
        return;
    // All four rows are copied even for a triangle; its fourth slot repeats the third and the
    // triangle draw calls ignore it.
    for (int i = 0; i < 4; ++i)
    {
        const TransformedVertex& v = sfaTransformed[face.fV[i]];
        sfaClipVertices[i] = v.screen;
        sfaClipIntensities[i] = v.intensity;
    }
    const VXMaterial* material = faceMaterial(face);
    if (material != nullptr && isTextured(material))
    {
        // Texture coordinates are copied only for textured materials, because only those had their
        // fT indices checked by ValidateFace.
        for (int i = 0; i < 4; ++i)
            sfaClipCoords[i] = fpTextureCoords[static_cast<size_t>(face.fT[i])];
    }
    drawClipSlots(face, form);
}

void VXMesh::drawClippedTriangle(const Face& face)
{
    if (ValidateFace(face))
        drawClipSlots(face, FaceForm::Triangle);
}

void VXMesh::drawClippedQuad(const Face& face)
{
    if (ValidateFace(face))
        drawClipSlots(face, FaceForm::Quad);
}

void VXMesh::drawClippedPentagon(const Face& face)
{
    if (!ValidateFace(face))
        return;
    // The pentagon is drawn as a fan: quad 0,1,2,3 first, then slots 3 and 4 move into 1 and 2 so
    // the triangle 0,3,4 finishes it. The quad must be drawn before the moves overwrite its
    // corners.
    drawClipSlots(face, FaceForm::Quad);
    sfaClipVertices[1] = sfaClipVertices[3];
    sfaClipIntensities[1] = sfaClipIntensities[3];
    sfaClipCoords[1] = sfaClipCoords[3];
    sfaClipVertices[2] = sfaClipVertices[4];
    sfaClipIntensities[2] = sfaClipIntensities[4];
    sfaClipCoords[2] = sfaClipCoords[4];
    drawClipSlots(face, FaceForm::Triangle);
}

// The render interface's set-up for the material's draw type, with clip slots 0.. as the
// corners; the unclipped forms fill the slots from the transformed vertices first.
void VXMesh::drawClipSlots(const Face& face, FaceForm form)
{
    const VXMaterial* material = faceMaterial(face);
    if (material == nullptr)
        return;
    VXRenderInterface* ri = VXRenderInterface::GetLocked();
    if (ri == nullptr)
        return;
    GFXVertex* v = sfaClipVertices;
    const int32_t* s = sfaClipIntensities;
    const FloatPoint2* t = sfaClipCoords;
    // The face's flat shade is the center vertex's intensity. TestVisibility lights the center
    // only for Flat materials.
    const int32_t flat = sfaTransformed[face.center].intensity;
    const int drawType = material->getDrawType();
    // The texture draw types are taken as the values from VX_DRAW_TEXTURE through
    // VX_DRAW_PERSPECTIVE_SMOOTH. Any of them on an untextured material would read coordinate
    // slots that were never filled for this face.
    if (drawType >= VX_DRAW_TEXTURE && drawType <= VX_DRAW_PERSPECTIVE_SMOOTH &&
        !isTextured(material))
    {
        // Texture draw types read coordinates that only a Texture material's face validated.
        AssertFatal(false, "VXMesh::DrawFaceNoClip: invalid material");
        return;
    }
    // Triangle calls read slots 0..2 and quad calls read 0..3; slot 4 reaches the interface only
    // through the pentagon path's moves.
    const bool tri = form == FaceForm::Triangle;
    switch (drawType)
    {
    case VX_DRAW_SOLID:
        tri ? ri->drawSolidTriangle(material, &v[0], &v[1], &v[2])
            : ri->drawSolidQuad(material, &v[0], &v[1], &v[2], &v[3]);
        break;
    case VX_DRAW_SOLID_FLAT:
        tri ? ri->drawFlatTriangle(material, &v[0], &v[1], &v[2], flat)
            : ri->drawFlatQuad(material, &v[0], &v[1], &v[2], &v[3], flat);
        break;
    case VX_DRAW_SOLID_SMOOTH:
        tri ? ri->drawSmoothTriangle(material, &v[0], &v[1], &v[2], s[0], s[1], s[2])
            : ri->drawSmoothQuad(material, &v[0], &v[1], &v[2], &v[3], s[0], s[1], s[2], s[3]);
        break;
    case VX_DRAW_TEXTURE:
        tri ? ri->drawTexturedTriangle(material, &v[0], &v[1], &v[2], &t[0], &t[1], &t[2])
            : ri->drawTexturedQuad(material, &v[0], &v[1], &v[2], &v[3], &t[0], &t[1], &t[2],
                                   &t[3]);
        break;
    case VX_DRAW_TEXTURE_FLAT:
        tri ? ri->drawTexturedFlatTriangle(material, &v[0], &v[1], &v[2], flat, &t[0], &t[1], &t[2])
            : ri->drawTexturedFlatQuad(material, &v[0], &v[1], &v[2], &v[3], flat, &t[0], &t[1],
                                       &t[2], &t[3]);
        break;
    case VX_DRAW_TEXTURE_SMOOTH:
        tri ? ri->drawTexturedSmoothTriangle(material, &v[0], &v[1], &v[2], s[0], s[1], s[2], &t[0],
                                             &t[1], &t[2])
            : ri->drawTexturedSmoothQuad(material, &v[0], &v[1], &v[2], &v[3], s[0], s[1], s[2],
                                         s[3], &t[0], &t[1], &t[2], &t[3]);
        break;
    case VX_DRAW_PERSPECTIVE:
        tri ? ri->drawPerspectiveTriangle(material, &v[0], &v[1], &v[2], &t[0], &t[1], &t[2])
            : ri->drawPerspectiveQuad(material, &v[0], &v[1], &v[2], &v[3], &t[0], &t[1], &t[2],
                                      &t[3]);
        break;
    case VX_DRAW_PERSPECTIVE_FLAT:
        tri ? ri->drawPerspectiveFlatTriangle(material, &v[0], &v[1], &v[2], flat, &t[0], &t[1],
                                              &t[2])
            : ri->drawPerspectiveFlatQuad(material, &v[0], &v[1], &v[2], &v[3], flat, &t[0], &t[1],
                                          &t[2], &t[3]);
        break;
    case VX_DRAW_PERSPECTIVE_SMOOTH:
        tri ? ri->drawPerspectiveSmoothTriangle(material, &v[0], &v[1], &v[2], s[0], s[1], s[2],
                                                &t[0], &t[1], &t[2])
            : ri->drawPerspectiveSmoothQuad(material, &v[0], &v[1], &v[2], &v[3], s[0], s[1], s[2],
                                            s[3], &t[0], &t[1], &t[2], &t[3]);
        break;
    default:
        AssertFatal(false, "VXMesh::DrawFaceNoClip: invalid material");
        break;
    }
}

// ---- The mesh's own operations --------------------------------------------------------------

void VXMesh::remapMaterials(const int32_t* table)
{
    for (Face& face : fpFaces)
    {
        if (face.material >= 0) // a negative index names no entry of any table
            face.material = static_cast<int16_t>(table[face.material]);
    }
}

void VXMesh::computeBounds()
{
    // The base bounds come first, and the vertex positions then widen the min and max corners.
    VXPartBase::computeBounds();
    for (const Vertex& vertex : fpVertices)
    {
        fBounds.min.setMin(vertex.position);
        fBounds.max.setMax(vertex.position);
    }
    // The radius is refreshed here because Render's sphere test takes the larger of it and
    // fRadius.
    updateVertexRadius();
}

// The exact distance, rounded up: the length estimate can fall short of it.
void VXMesh::updateVertexRadius()
{
    double largest = 0.0;
    for (const Vertex& vertex : fpVertices)
    {
        // The differences are taken in 64 bits, so coordinates near the int32 limits cannot
        // overflow before the conversion to double.
        const double dx = static_cast<double>(int64_t{vertex.position.x} - fCenter.x);
        const double dy = static_cast<double>(int64_t{vertex.position.y} - fCenter.y);
        const double dz = static_cast<double>(int64_t{vertex.position.z} - fCenter.z);
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d > largest)
            largest = d;
    }
    // Rounding up and adding one leaves room for every vertex: a farthest distance of 5 (vertex
    // (3,4,0) from the center) gives a radius of 6.
    const double radius = std::ceil(largest) + 1.0;
    // An empty mesh gets 0. A result at or above the int32 maximum is clamped instead of
    // converted, since that conversion would not be defined.
    fVertexRadius = fpVertices.empty()       ? 0
                    : radius >= 2147483647.0 ? INT32_MAX
                                             : static_cast<int32_t>(radius);
}

// ---- Persistence ----------------------------------------------------------------------------

ClassType VXMesh::classType() const
{
    return VX_CLASS_MESH;
}

int VXMesh::persistSize() const
{
    // The sum is done in 64 bits, then narrowed to int. Example: 10 vertices, no coordinates and 4
    // faces give the fixed body plus 240 + 112 bytes.
    const int64_t size = MESH_FIXED_BODY + int64_t{VERTEX_BYTES} * fnVertices +
                         int64_t{COORD_BYTES} * fnTextureCoords + int64_t{FACE_BYTES} * fnFaces;
    return static_cast<int>(size);
}

int VXMesh::objectSize() const
{
    // In-memory size: the object plus one element of each array per counted entry.
    const int64_t size = static_cast<int64_t>(sizeof(VXMesh)) +
                         static_cast<int64_t>(sizeof(Vertex)) * fnVertices +
                         static_cast<int64_t>(sizeof(FloatPoint2)) * fnTextureCoords +
                         static_cast<int64_t>(sizeof(Face)) * fnFaces;
    return static_cast<int>(size);
}

void VXMesh::clear()
{
    fpVertices.clear();
    fpTextureCoords.clear();
    fpFaces.clear();
    fnVertices = fnTextureCoords = fnFaces = 0;
    fVertexRadius = 0;
}

void VXMesh::read(StreamIO& stream, int flags)
{
    // Clearing first means every failure return below leaves an empty mesh with zero counts.
    clear();
    VXPartBase::read(stream, flags);
    int32_t vertices = 0;
    int32_t coords = 0;
    int32_t faces = 0;
    if (!stream.readInt32(&vertices) || !stream.readInt32(&coords) || !stream.readInt32(&faces))
    {
        AssertWarning(false, "VXMesh::read: error reading stream.");
        fLoadedWhole = false;
        return;
    }
    // The arrays' byte total is computed in 64 bits, so large counts cannot wrap to a small value
    // that would pass the check.
    const int64_t need = int64_t{VERTEX_BYTES} * vertices + int64_t{COORD_BYTES} * coords +
                         int64_t{FACE_BYTES} * faces;
    // A negative answer means the stream is not inside a sized item; the size check is then
    // skipped and only the sign test applies.
    const int64_t left = ClassItem::itemBytesLeft(stream);
    if (vertices < 0 || coords < 0 || faces < 0 || (left >= 0 && need > left))
    {
        AssertWarning(false, formatMessage("VXMesh::read: Invalid counts (%d, %d, %d).", vertices,
                                           coords, faces));
        fLoadedWhole = false;
        return;
    }
    // Counts are stored only after the checks pass, because readArrays loops on these fields.
    fnVertices = vertices;
    fnTextureCoords = coords;
    fnFaces = faces;
    if (!readArrays(stream))
    {
        AssertWarning(false, "VXMesh::read: error reading stream.");
        // A failure partway through would leave partly filled arrays next to full counts; clear
        // resets both.
        clear();
        fLoadedWhole = false;
        return;
    }
    // Bounds are not recomputed on load, but the vertex radius is, so a stored fRadius that is too
    // small is still covered.
    updateVertexRadius();
}

// Read element by element, the arrays growing as the data arrives; inside an item they start
// with room for a first block.
bool VXMesh::readArrays(StreamIO& stream)
{
    // Arrays are reserved ahead only when the item's byte limit has already bounded the counts.
    const bool bounded = ClassItem::itemBytesLeft(stream) >= 0;
    if (bounded)
    {
        reserveForRead(fpVertices, fnVertices);
        reserveForRead(fpTextureCoords, fnTextureCoords);
        reserveForRead(fpFaces, fnFaces);
    }
    for (int32_t i = 0; i < fnVertices; ++i)
    {
        // Each element is read into a local and appended only if the whole element arrives, so the
        // arrays hold only complete records.
        Vertex v{};
        if (!readPoint(stream, &v.position) || !readPoint(stream, &v.normal))
            return false;
        fpVertices.push_back(v);
    }
    for (int32_t i = 0; i < fnTextureCoords; ++i)
    {
        int32_t u = 0;
        int32_t w = 0;
        if (!stream.readInt32(&u) || !stream.readInt32(&w))
            return false;
        // 16.16 in the file, texture units in memory.
        fpTextureCoords.emplace_back(static_cast<float>(u) * (1.0f / COORD_SCALE),
                                     static_cast<float>(w) * (1.0f / COORD_SCALE));
    }
    for (int32_t i = 0; i < fnFaces; ++i)
    {
        Face face{};
        bool ok = true;
        for (int16_t& v : face.fV)
            ok = ok && readInt16(stream, &v);
        for (int16_t& t : face.fT)
            ok = ok && readInt16(stream, &t);
        // Field order on disk: four vertex indices, four coordinate indices, center, material,
        // then the two words; write uses the same order.
        ok = ok && readInt16(stream, &face.center) && readInt16(stream, &face.material) &&
             stream.readInt32(&face.words[0]) && stream.readInt32(&face.words[1]);
        if (!ok)
            return false;
        fpFaces.push_back(face);
    }
    return true;
}

void VXMesh::write(StreamIO& stream, int flags) const
{
    VXPartBase::write(stream, flags);
    // The order matches read: the base body, three counts, then vertices, coordinates and faces.
    bool ok = stream.writeInt32(fnVertices) && stream.writeInt32(fnTextureCoords) &&
              stream.writeInt32(fnFaces);
    for (const Vertex& v : fpVertices)
        ok = ok && writePoint(stream, v.position) && writePoint(stream, v.normal);
    for (const FloatPoint2& t : fpTextureCoords)
    {
        // Coordinates go back to 16.16 with truncation toward zero: 0.5 writes as 32768.
        ok = ok && stream.writeInt32(truncToInt32(static_cast<double>(t.x) * COORD_SCALE)) &&
             stream.writeInt32(truncToInt32(static_cast<double>(t.y) * COORD_SCALE));
    }
    for (const Face& face : fpFaces)
    {
        for (const int16_t v : face.fV)
            ok = ok && writeInt16(stream, v);
        for (const int16_t t : face.fT)
            ok = ok && writeInt16(stream, t);
        ok = ok && writeInt16(stream, face.center) && writeInt16(stream, face.material) &&
             stream.writeInt32(face.words[0]) && stream.writeInt32(face.words[1]);
    }
}

// Texture coordinates print as their stored 16.16 values, the integers the line's conversions
// take.
void VXMesh::dump(int detail, int indent) const
{
    VXPartBase::dump(detail, indent);
    // Detail 0 prints only the base part's fields.
    if (detail == 0)
        return;
    std::printf("%*cfnVertices: %d\n", indent, ' ', fnVertices);
    for (size_t i = 0; i < fpVertices.size(); ++i)
    {
        const Vertex& v = fpVertices[i];
        std::printf("%*cV[%3d]: (%8d,%8d,%8d) (%8d,%8d,%8d)\n", indent, ' ', static_cast<int>(i),
                    v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z);
    }
    std::printf("%*cfnTextureCoords: %d\n", indent, ' ', fnTextureCoords);
    for (size_t i = 0; i < fpTextureCoords.size(); ++i)
    {
        const FloatPoint2& t = fpTextureCoords[i];
        std::printf("%*cT[%3d]: (%8d,%8d\n", indent, ' ', static_cast<int>(i),
                    truncToInt32(static_cast<double>(t.x) * COORD_SCALE),
                    truncToInt32(static_cast<double>(t.y) * COORD_SCALE));
    }
    // Only the face count is printed; no face rows are printed.
    std::printf("%*cfnFaces: %d\n", indent, ' ', fnFaces);
}

ClassItem* loadVXMesh(StreamIO& stream, int flags)
{
    // Mesh items load through the shared loadPart template, which calls read above.
    return loadPart<VXMesh>(stream, flags);
}
