// Mesh parts: a vertex list with normals, texture coordinates and triangle and quad faces, each
// drawn with one material of the render interface's installed list. Drawing collects the visible
// faces, lights and transforms only the vertices they use, clips faces that cross the near plane
// into triangles, quads or pentagons, and hands each face to the render interface. All working
// buffers are static, sized for the largest mesh, so drawing allocates nothing and one mesh is
// drawn at a time.
#ifndef VX_MESH_H
#define VX_MESH_H

#include <cstdint>
#include <vector>

#include "m_point.h"
#include "p_raster.h"
#include "vx_part.h"
#include "vx_vertex.h"

class VXMaterial;

constexpr int VX_MESH_VERTICES_MAX = 1999; // a mesh draws with at most this many vertices
constexpr int VX_MESH_FACES_MAX = 999;     // and this many faces
constexpr int VX_MESH_BUFFER_VERTICES = VX_MESH_VERTICES_MAX + 1;
constexpr int VX_MESH_BUFFER_FACES = VX_MESH_FACES_MAX + 1;
constexpr int VX_CLIP_SLOTS = 5; // a triangle or quad cut by one plane has at most five corners

// Work flags of a vertex while a mesh draws.
constexpr int32_t VX_VERTEX_LIGHT = 1;
constexpr int32_t VX_VERTEX_TRANSFORM = 2;
constexpr int32_t VX_VERTEX_BEHIND = 4;

class VXMesh : public VXPartBase
{
public:
    using Vertex = VXMeshVertex;

    struct Face
    {
        int16_t fV[4];    // vertex indices; fV[3] equal to fV[2] marks a triangle
        int16_t fT[4];    // texture coordinate indices, read for Texture materials only
        int16_t center;   // the vertex that stands for the face: facing and Flat lighting
        int16_t material; // index into the installed material list
        int32_t words[2]; // stored with the face, not used in drawing
    };

    // A vertex of the mesh being drawn, as transformed.
    struct TransformedVertex
    {
        IntPoint3 view;    // view space, for near-plane clipping
        GFXVertex screen;  // projected
        int32_t intensity; // 0..0xFFFF
    };

    // Which form of a face to draw.
    enum class FaceForm
    {
        Triangle,
        Quad
    };

    VXMesh() = default;
    ~VXMesh() override = default;
    VXMesh(const VXMesh&) = delete;
    VXMesh& operator=(const VXMesh&) = delete;

    // Draws the mesh on the locked render interface, camera and scene lighting.
    void Render(int clipState) override;
    // Every face's material index m becomes table[m].
    void remapMaterials(const int32_t* table) override;
    // fCenter grown by every vertex position; also refreshes the radius the sphere test uses.
    void computeBounds() override;

    // ---- The steps of Render ----
    // Collects the faces that face the camera and have a material that draws into the visible
    // faces, and marks their vertices' work flags.
    void TestVisibility();
    // False (after a fatal assertion naming the index) when an index of face is out of range.
    bool ValidateFace(const Face& face) const;
    // Lights and projects the marked vertices in one camera call each; clears their flags.
    void EvaluateLighting();
    // Lights and transforms the marked vertices; those behind the near plane keep flag 4 and
    // make the answer true, the others are projected and cleared.
    bool TransformClip();
    void DrawFacesNoClip();
    // Clips each visible face against the near plane by the case of its vertices behind it,
    // then clears every work flag.
    void DrawFacesClip();
    void DrawFaceNoClip(const Face& face, FaceForm form);
    // Draw clip slots 0..2, 0..3, or 0..4 (as a quad and a triangle).
    void drawClippedTriangle(const Face& face);
    void drawClippedQuad(const Face& face);
    void drawClippedPentagon(const Face& face);
    // Clip slot k = the crossing of the edge from row a to row b of face with the near plane.
    void clipEdge(const Face& face, int a, int b, int k);
    // Clip slot k = row r of face.
    void copyClipVertex(const Face& face, int r, int k);

    // ---- ClassItem operations ----
    ClassType classType() const override;
    int persistSize() const override;
    int objectSize() const override;
    // The base body, the three counts and the arrays. Counts that are negative or that the item
    // cannot hold, and a stream failure, leave the mesh empty.
    void read(StreamIO& stream, int flags) override;
    void write(StreamIO& stream, int flags) const override;
    void dump(int detail, int indent) const override;

    std::vector<Vertex> fpVertices; // owned
    int32_t fnVertices = 0;
    std::vector<FloatPoint2> fpTextureCoords; // u, v: 0..1 across the texture
    int32_t fnTextureCoords = 0;
    std::vector<Face> fpFaces;
    int32_t fnFaces = 0;
    // The radius about fCenter that holds every vertex; set by read and computeBounds.
    int32_t fVertexRadius = 0;

    // ---- Static buffers, shared by all meshes ----
    static TransformedVertex sfaTransformed[VX_MESH_BUFFER_VERTICES];
    static int32_t sfaStatus[VX_MESH_BUFFER_VERTICES];
    static Face sfaVisible[VX_MESH_BUFFER_FACES];
    static int32_t sfnVisible;
    static GFXVertex sfaClipVertices[VX_CLIP_SLOTS];
    static FloatPoint2 sfaClipCoords[VX_CLIP_SLOTS];
    static int32_t sfaClipIntensities[VX_CLIP_SLOTS];

private:
    // The larger of fRadius and fVertexRadius: a stored radius too small for the vertices would
    // let the camera wave faces through unclipped.
    int32_t sphereRadius() const;
    void updateVertexRadius();
    void clear();
    [[nodiscard]] bool readArrays(StreamIO& stream);
    // The face's material in the installed list; null (after a fatal assertion) when it has none.
    static const VXMaterial* faceMaterial(const Face& face);
    static bool isTextured(const VXMaterial* material);
    // Draws the clip slots 0..count-1 with face's material.
    void drawClipSlots(const Face& face, FaceForm form);
    void drawClippedCase(const Face& face, int caseNumber, FaceForm form);
    bool checkCounts(const char* faces, const char* visible) const;
    static bool statusIsClear();
};

#endif
