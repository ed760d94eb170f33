// The shape library's drawing path, in pixels per second: a textured quad projected by the
// camera and drawn through the render interface, against the same quad handed straight to
// GFXDrawPoly, for a small and a large quad; and a shape holding one mesh of a grid of lit
// quads, against the same quads projected once and drawn straight through the render
// interface, with the grid facing the camera or tilted through the near plane.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "g_bitmap.h"
#include "g_functab.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "m_fixed.h"
#include "p_draw.h"
#include "vx_camera.h"
#include "vx_light.h"
#include "vx_mat.h"
#include "vx_mesh.h"
#include "vx_rendi.h"
#include "vx_shape.h"
#include "vx_txman.h"

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 200;

constexpr std::size_t kPixelBytes = static_cast<std::size_t>(kWidth) * kHeight;
constexpr std::size_t kPage = 4096;

// An 8-bit surface over plain memory, drawing through the library's table. Its pixels start on
// a page, in every benchmark and every run, wherever the allocator's history would have put
// them, so that the distances between its rows and the texture page modulo the page size stay
// the same; they are written once before any timing.
class MemorySurface : public GFXSurface
{
public:
    MemorySurface()
        : fpBlock(static_cast<std::uint8_t*>(
              std::aligned_alloc(kPage, (kPixelBytes + kPage - 1) / kPage * kPage)))
    {
        if (!fpBlock)
            std::abort();
        clear();
        fWidth = kWidth;
        fHeight = kHeight;
        fClipRect.set(0, 0, kWidth - 1, kHeight - 1);
    }
    void setPalette(GFXPalette* palette, int, int) override { fpPalette = palette; }
    void lockSurface() override
    {
        fpAddress = fpBlock.get();
        fStride = kWidth;
    }
    void unlockSurface() override
    {
        fpAddress = nullptr;
        fStride = 0;
    }
    HDC getDC() override { return nullptr; }
    void releaseDC() override {}
    GFXFunctionTable* getFunctionTable() override { return &gfxFunctionTable; }
    bool flip() override { return false; }
    void drawSurface(GFXSurface*, const IntRect*, const IntPoint2*) override {}

    std::int64_t drawnPixels() const
    {
        std::int64_t n = 0;
        for (std::uint8_t p : pixels())
            n += p != 0;
        return n;
    }
    void clear() { std::memset(fpBlock.get(), 0, kPixelBytes); }
    std::vector<std::uint8_t> pixels() const
    {
        return std::vector<std::uint8_t>(fpBlock.get(), fpBlock.get() + kPixelBytes);
    }

private:
    struct Free
    {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> fpBlock;
};

// A quad of half-width size centred on the surface, the texture and the material to draw it.
struct Scene
{
    MemorySurface surface;
    GFXPalette palette;
    VXMaterial material;
    IntPoint3 corners[4];
    FloatPoint2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};

    explicit Scene(int size)
    {
        static bool created = GFXSurface::createRasterList(3000);
        (void)created;
        surface.setPalette(&palette, 0, 256);
        std::unique_ptr<GFXBitmap> bitmap = GFXBitmap::create(64, 64, 8);
        for (int i = 0; i < bitmap->imageSize; ++i)
            bitmap->bits[i] = static_cast<std::uint8_t>(1 + (i * 2654435761u >> 25));
        VXTextureManager::registerTexture("bench", bitmap.get());
        material.fType = VX_MAT_TEXTURE;
        std::strcpy(material.fName, "bench");
        material.lock(nullptr);
        // Two units deep at a scale of about 1: two units make one pixel.
        const int half = size;
        corners[0].set(-2 * half, 2, 2 * half - 6);
        corners[1].set(2 * half, 2, 2 * half);
        corners[2].set(2 * half - 10, 2, -2 * half);
        corners[3].set(-2 * half, 2, -2 * half + 4);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene of one size, shared by the quad through the camera and the quad drawn
    // straight: both draw into the same surface from the same texture page. Made on first use
    // and kept for the program.
    static Scene& of(int size)
    {
        static std::map<int, std::unique_ptr<Scene>> scenes;
        std::unique_ptr<Scene>& scene = scenes[size];
        if (!scene)
            scene = std::make_unique<Scene>(size);
        return *scene;
    }
};

FixedTransform identity()
{
    FixedTransform t;
    t.set(IntPoint3(0, 0, 0), IntPoint3(0, 0, 0));
    return t;
}

// The whole surface as the viewport, at a scale of about 1: x units at depth y cover x / y pixels.
void setUpCamera(VXCamera& camera)
{
    camera.fViewport.set(0, 0, kWidth - 1, kHeight - 1);
    camera.fWindow.set(-(kWidth - 1) / 2, (kHeight - 1) / 2, (kWidth - 1) / 2, -(kHeight - 1) / 2);
}

void BM_QuadThroughCamera(benchmark::State& state)
{
    Scene& scene = Scene::of(static_cast<int>(state.range(0)));
    scene.surface.clear(); // so that the count below is of this benchmark's pixels
    VXRenderInterface ri(&scene.surface);
    VXCamera camera;
    setUpCamera(camera);
    ri.Lock();
    camera.Lock();
    const FixedTransform object = identity();
    camera.SetObjectTransform(&object);
    GFXVertex s[4];
    for (auto _ : state)
    {
        for (int i = 0; i < 4; ++i)
            camera.TransformProject(&scene.corners[i], &s[i]);
        ri.drawTexturedQuad(&scene.material, &s[0], &s[1], &s[2], &s[3], &scene.uv[0], &scene.uv[1],
                            &scene.uv[2], &scene.uv[3]);
        benchmark::ClobberMemory();
    }
    camera.Unlock();
    ri.Unlock();
    state.SetItemsProcessed(state.iterations() * scene.surface.drawnPixels());
}
BENCHMARK(BM_QuadThroughCamera)->Arg(8)->Arg(64);

void BM_QuadStraight(benchmark::State& state)
{
    Scene& scene = Scene::of(static_cast<int>(state.range(0)));
    scene.surface.clear(); // so that the count below is of this benchmark's pixels
    // The screen vertices and texels the camera and the material give, computed once.
    VXRenderInterface ri(&scene.surface);
    VXCamera camera;
    setUpCamera(camera);
    ri.Lock();
    camera.Lock();
    const FixedTransform object = identity();
    camera.SetObjectTransform(&object);
    GFXVertex v[4];
    FloatPoint2 t[4];
    GFXVertex* vp[4];
    FloatPoint2* tp[4];
    for (int i = 0; i < 4; ++i)
    {
        camera.TransformProject(&scene.corners[i], &v[i]);
        scene.material.transformTexture(scene.uv[i], &t[i]);
        vp[i] = &v[i];
        tp[i] = &t[i];
    }
    camera.Unlock();
    ri.Unlock();
    GFXPoly poly{vp, tp, nullptr, 4, 0, scene.material.getTextureBitmap(), 0, nullptr, 0};
    scene.surface.lock();
    for (auto _ : state)
    {
        poly.flags = GFX_POLY_TEXTURE;
        GFXDrawPoly(&scene.surface, &poly);
        benchmark::ClobberMemory();
    }
    scene.surface.unlock();
    state.SetItemsProcessed(state.iterations() * scene.surface.drawnPixels());
}
BENCHMARK(BM_QuadStraight)->Arg(8)->Arg(64);

// ---- A mesh of a grid of quads ----

constexpr int kGridDepth = 64;                   // object origin's depth facing the camera
constexpr int kGridHalfWidth = 140 * kGridDepth; // 280 of the 320 columns at that depth
constexpr int kGridHalfHeight = 85 * kGridDepth; // and 170 of the 200 rows
constexpr int kShadeRows = 32;
constexpr std::int32_t kSunIntensity = 0xA000;

// n x n quads in the x-z plane facing -y, the camera's side, in two Flat Palette materials laid
// as a checkerboard, so that a face drawn in the wrong place or colour shows in the pixels.
std::unique_ptr<VXMesh> gridMesh(int n)
{
    auto mesh = std::make_unique<VXMesh>();
    for (int row = 0; row <= n; ++row)
        for (int column = 0; column <= n; ++column)
        {
            VXMesh::Vertex v{};
            v.position.set(-kGridHalfWidth + 2 * kGridHalfWidth * column / n, 0,
                           kGridHalfHeight - 2 * kGridHalfHeight * row / n);
            v.normal.set(0, -FIXED_ONE, 0);
            mesh->fpVertices.push_back(v);
        }
    const auto at = [n](int row, int column)
    { return static_cast<std::int16_t>(row * (n + 1) + column); };
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column)
        {
            // Clockwise on the screen from the top left.
            VXMesh::Face face{};
            face.fV[0] = at(row, column);
            face.fV[1] = at(row, column + 1);
            face.fV[2] = at(row + 1, column + 1);
            face.fV[3] = at(row + 1, column);
            face.center = face.fV[0];
            face.material = static_cast<std::int16_t>((row + column) & 1);
            mesh->fpFaces.push_back(face);
        }
    mesh->fnVertices = static_cast<std::int32_t>(mesh->fpVertices.size());
    mesh->fnFaces = static_cast<std::int32_t>(mesh->fpFaces.size());
    mesh->computeBounds();
    return mesh;
}

// A shape of one grid mesh placed by object on the camera, with its material list, one sun
// shining along the view and a shade map whose row r of colour c is c + r. The constructor
// locks everything in the order of a frame, with no transform list; the destructor unlocks in
// reverse.
struct GridScene
{
    MemorySurface surface;
    GFXPalette palette;
    std::vector<std::uint8_t> shades;
    VXMaterialList materials{2, 1};
    VXShape shape;
    VXMesh* mesh; // owned by shape
    VXRenderInterface ri{&surface};
    VXCamera camera;
    VXSunLight sun{kSunIntensity, IntPoint3(0, FIXED_ONE, 0)};
    VXSceneLighting lighting;
    FixedTransform object;

    GridScene(int n, const IntPoint3& angles, const IntPoint3& translation)
    {
        static bool created = GFXSurface::createRasterList(3000);
        (void)created;
        shades.resize(static_cast<std::size_t>(kShadeRows) * 256);
        for (int r = 0; r < kShadeRows; ++r)
            for (int c = 0; c < 256; ++c)
                shades[static_cast<std::size_t>(r) * 256 + c] = static_cast<std::uint8_t>(c + r);
        palette.shadeShift = 5;
        palette.hazeShift = 0;
        palette.hazeLevel = 0;
        palette.shadeMap = shades.data();
        surface.setPalette(&palette, 0, 256);
        for (int i = 0; i < 2; ++i)
        {
            VXMaterial* m = materials.GetMaterial(i);
            m->fType = VX_MAT_PALETTE;
            m->fLighting = VX_LIGHT_FLAT;
            m->fPaletteIndex = 64 + 96 * i;
        }
        materials.lock(&palette);
        std::unique_ptr<VXMesh> grid = gridMesh(n);
        mesh = grid.get();
        shape.fpParts.push_back(grid.release());
        shape.fnParts = 1;
        shape.fRadius = mesh->fVertexRadius;
        (void)shape.setMaterialList(&materials);
        setUpCamera(camera);
        camera.fNear = 16;
        lighting.fAmbient = 0x2000;
        (void)lighting.InstallLight(&sun);
        object.set(angles, translation);
        ri.Lock();
        camera.Lock();
        lighting.Lock();
        camera.SetObjectTransform(&object);
        VXPartBase::SetTransformList(nullptr, 0);
    }
    ~GridScene()
    {
        lighting.Unlock();
        camera.Unlock();
        ri.Unlock();
        palette.shadeMap = nullptr;
    }
    GridScene(const GridScene&) = delete;
    GridScene& operator=(const GridScene&) = delete;

    void render() { shape.Render(VX_CLIP_UNTESTED); }
};

void BM_MeshGrid(benchmark::State& state)
{
    GridScene scene(static_cast<int>(state.range(0)), IntPoint3(0, 0, 0),
                    IntPoint3(0, kGridDepth, 0));
    for (auto _ : state)
    {
        scene.render();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * scene.surface.drawnPixels());
}
BENCHMARK(BM_MeshGrid)->Arg(8)->Arg(22);

// One quad of the grid as the mesh hands it to the render interface.
struct ScreenQuad
{
    GFXVertex v[4];
    const VXMaterial* material;
    std::int32_t intensity;
};

void BM_MeshGridStraight(benchmark::State& state)
{
    GridScene scene(static_cast<int>(state.range(0)), IntPoint3(0, 0, 0),
                    IntPoint3(0, kGridDepth, 0));
    const VXMesh& mesh = *scene.mesh;
    // The grid's sphere reaches past the near plane, so the mesh transforms each vertex to view
    // space and projects it there: the same here, once.
    scene.lighting.Prepare(&mesh.fCenter, mesh.fVertexRadius);
    std::vector<ScreenQuad> quads;
    for (const VXMesh::Face& face : mesh.fpFaces)
    {
        ScreenQuad q{};
        for (int i = 0; i < 4; ++i)
        {
            IntPoint3 view;
            scene.camera.Transform(&mesh.fpVertices[static_cast<std::size_t>(face.fV[i])].position,
                                   &view);
            scene.camera.ProjectPoint(&view, &q.v[i]);
        }
        q.material = scene.materials.GetMaterial(face.material);
        q.intensity =
            scene.lighting.CalcIntensity(&mesh.fpVertices[static_cast<std::size_t>(face.center)]);
        quads.push_back(q);
    }
    const auto drawQuads = [&]
    {
        for (ScreenQuad& q : quads)
            scene.ri.drawFlatQuad(q.material, &q.v[0], &q.v[1], &q.v[2], &q.v[3], q.intensity);
    };

    scene.render();
    const std::vector<std::uint8_t> throughShape = scene.surface.pixels();
    scene.surface.clear();
    drawQuads();
    if (scene.surface.drawnPixels() == 0 || scene.surface.pixels() != throughShape)
    {
        std::fprintf(
            stderr,
            "BM_MeshGridStraight: the quads drawn straight differ from the mesh's pixels\n");
        std::abort();
    }

    for (auto _ : state)
    {
        drawQuads();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * scene.surface.drawnPixels());
}
BENCHMARK(BM_MeshGridStraight)->Arg(8)->Arg(22);

// The grid turned a sixteenth of a turn about x and moved back, so that its upper rows pass
// behind the near plane: every face it draws goes through the clip tables, and the rows that
// cross the plane are cut there.
void BM_MeshGridNearClip(benchmark::State& state)
{
    GridScene scene(static_cast<int>(state.range(0)), IntPoint3(0x1000, 0, 0),
                    IntPoint3(0, 1024, 0));
    for (auto _ : state)
    {
        scene.render();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * scene.surface.drawnPixels());
}
BENCHMARK(BM_MeshGridNearClip)->Arg(8)->Arg(22);

} // namespace

BENCHMARK_MAIN();
