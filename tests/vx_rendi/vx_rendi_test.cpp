// The render interface: face set-ups of the nine draw types seen through a recording function
// table, the fall-backs for flag sets without a renderer, shade colours and the lock protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assertlog.h"
#include "fatals.h"
#include "guardedsurface.h"
#include "tempdir.h"
#include "g_bitmap.h"
#include "g_pal.h"
#include "vx_camera.h"
#include "vx_mat.h"
#include "vx_rendi.h"
#include "vx_txman.h"
#include "vxstate.h"

namespace
{

// ---- A function table that records every call ----------------------------------------------

struct Call
{
    // The label recordingTable gives the table entry that received the call.
    int slot = -1;
    int flags = 0;
    int color = -1; // -1: the slot takes no colour
    std::vector<GFXVertex*> vertices;
    std::vector<int32_t> shades; // empty: no shades array
    std::vector<FloatPoint2> coords;
    GFXBitmap* texture = nullptr;
    int transLevel = 0;
    GFXSurface* surface = nullptr;
    // Endpoints, set only by line calls.
    IntPoint2 from{}, to{};
};

// Cleared in the fixture constructor and again before each face that a test checks.
std::vector<Call> sfCalls;

void recordPoly(int slot, GFXSurface* surface, GFXPoly* poly, int color)
{
    Call c;
    c.slot = slot;
    c.surface = surface;
    // Only vertexCount elements are copied from each array. Texture coordinates are copied by
    // value because the face holds pointers to them.
    c.flags = poly->flags;
    c.color = color;
    for (int i = 0; i < poly->vertexCount; ++i)
        c.vertices.push_back(poly->vertices[i]);
    if (poly->shades != nullptr)
        c.shades.assign(poly->shades, poly->shades + poly->vertexCount);
    if (poly->texCoords != nullptr)
        for (int i = 0; i < poly->vertexCount; ++i)
            c.coords.push_back(*poly->texCoords[i]);
    c.texture = poly->texture;
    c.transLevel = poly->transLevel;
    // No face set up by these draw calls carries haze values.
    EXPECT_EQ(poly->hazes, nullptr);
    sfCalls.push_back(c);
}

GFXFunctionTable recordingTable()
{
    // Value-initialised, so every entry not assigned below stays null. Only line drawing and the
    // nine polygon entries are recorded.
    GFXFunctionTable t{};
    t.drawLine2d = [](GFXSurface* s, const IntPoint2* from, const IntPoint2* to, int color)
    {
        Call c;
        c.slot = 2;
        c.surface = s;
        c.color = color;
        c.from = *from;
        c.to = *to;
        sfCalls.push_back(c);
    };
    // Captureless lambdas convert to plain function pointers, so they can fill the table entries.
    // Each one tags its call with a fixed slot label.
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

// The solid material's colour index.
constexpr int kPaletteIndex = 9;
// 1 << 5 gives 32 shade rows per haze level.
constexpr int kShadeShift = 5;
// Two haze levels make the map 64 rows of 256 colours.
constexpr int kHazeLevels = 2;

// Byte (row, colour) of the fixture's shade map: every row and colour told apart.
uint8_t shadeByte(int row, int color)
{
    // Wraps modulo 256. For example, row 16, colour 9 gives 16 × 7 + 9 × 3 + 1 = 140.
    return static_cast<uint8_t>(row * 7 + color * 3 + 1);
}

class RenderInterfaceTest : public ::testing::Test
{
protected:
    // The face record is saved before anything draws, and the destructor restores it. The members
    // are declared so that surface is built before ri takes its address.
    RenderInterfaceTest() : savedPoly(VXRenderInterface::sfPoly), surface(16, 16), ri(&surface)
    {
        sfCalls.clear();
        AssertLog::setThrowOnFatal(true);
        table = recordingTable();
        // Every draw on this surface goes through the recording table.
        surface.fpTable = &table;

        // rows = 2 << 5 = 64, giving a map of 64 × 256 bytes.
        const int rows = kHazeLevels << kShadeShift;
        shadeMap.resize(static_cast<size_t>(rows) * 256);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 256; ++c)
                shadeMap[static_cast<size_t>(r) * 256 + c] = shadeByte(r, c);
        palette.shadeShift = kShadeShift;
        palette.hazeShift = 1;
        palette.hazeLevel = 0;
        palette.shadeMap = shadeMap.data();
        surface.attachPalette(&palette);

        solid.fType = VX_MAT_PALETTE;
        solid.fPaletteIndex = kPaletteIndex;
        // A palette material, locked without a material list.
        solid.lock(nullptr);

        // A 64 × 32, 8-bit bitmap filled with index 3 and registered as "brick". The texture
        // materials look it up by that name when they are locked.
        std::unique_ptr<GFXBitmap> bitmap = GFXBitmap::create(64, 32, 8);
        std::memset(bitmap->bits, 3, static_cast<size_t>(bitmap->imageSize));
        map = VXTextureManager::registerTexture("brick", bitmap.get());
        lockTexture(textured, 0);

        // Each vertex gets distinct values, so recorded calls can be matched to the fixture's
        // vertices.
        for (int i = 0; i < 4; ++i)
            v[i].set(i * 3, i * 2 + 1, 100 + i, 0.5f + 0.25f * static_cast<float>(i));
    }
    ~RenderInterfaceTest() override
    {
        // Unlocking a leftover lock keeps the next test from hitting the one-locked-interface
        // fatal. It happens in the destructor body, so the surface is still alive.
        if (VXRenderInterface::sfpLocked != nullptr)
            VXRenderInterface::sfpLocked->Unlock();
        // This pointer refers to the fixture's own vector, which is destroyed with the fixture.
        palette.shadeMap = nullptr;
        // The face record is the library's own static: its texture and translucency level stay
        // from one face to the next, so the next case meets it as this one did.
        VXRenderInterface::sfPoly = savedPoly;
    }

    void lockTexture(VXMaterial& m, int32_t flags)
    {
        m.fType = VX_MAT_TEXTURE;
        m.fFlags = flags;
        // The name must match the texture registered in the constructor for the lock to find it.
        std::strcpy(m.fName, "brick");
        m.lock(nullptr);
    }

    // Texel position of (u, v) in the page, as the untransformed texture lies there.
    FloatPoint2 texel(const FloatPoint2& uv) const
    {
        return FloatPoint2(map->getOrigin()[0] + uv.x * map->getExtent()[0],
                           map->getOrigin()[1] + uv.y * map->getExtent()[1]);
    }

    // Draws one face of the draw type with the fixture's vertices, intensities and coordinates.
    void draw(const VXMaterial* m, int drawType, bool quad)
    {
        GFXVertex* a = &v[0];
        GFXVertex* b = &v[1];
        GFXVertex* c = &v[2];
        GFXVertex* d = &v[3];
        const FloatPoint2* t0 = &uv[0];
        const FloatPoint2* t1 = &uv[1];
        const FloatPoint2* t2 = &uv[2];
        const FloatPoint2* t3 = &uv[3];
        const int32_t* s = shades;
        // Each draw type takes two keys: draw type × 2 for the triangle and one more for the quad.
        // Draw type 1 gives keys 2 and 3, up to draw type 9 at keys 18 and 19; any other value
        // fails the test.
        switch (drawType * 2 + (quad ? 1 : 0))
        {
        case 2:
            ri.drawSolidTriangle(m, a, b, c);
            break;
        case 3:
            ri.drawSolidQuad(m, a, b, c, d);
            break;
        case 4:
            ri.drawFlatTriangle(m, a, b, c, kFlat);
            break;
        case 5:
            ri.drawFlatQuad(m, a, b, c, d, kFlat);
            break;
        case 6:
            ri.drawSmoothTriangle(m, a, b, c, s[0], s[1], s[2]);
            break;
        case 7:
            ri.drawSmoothQuad(m, a, b, c, d, s[0], s[1], s[2], s[3]);
            break;
        case 8:
            ri.drawTexturedTriangle(m, a, b, c, t0, t1, t2);
            break;
        case 9:
            ri.drawTexturedQuad(m, a, b, c, d, t0, t1, t2, t3);
            break;
        case 10:
            ri.drawTexturedFlatTriangle(m, a, b, c, kFlat, t0, t1, t2);
            break;
        case 11:
            ri.drawTexturedFlatQuad(m, a, b, c, d, kFlat, t0, t1, t2, t3);
            break;
        case 12:
            ri.drawTexturedSmoothTriangle(m, a, b, c, s[0], s[1], s[2], t0, t1, t2);
            break;
        case 13:
            ri.drawTexturedSmoothQuad(m, a, b, c, d, s[0], s[1], s[2], s[3], t0, t1, t2, t3);
            break;
        case 14:
            ri.drawPerspectiveTriangle(m, a, b, c, t0, t1, t2);
            break;
        case 15:
            ri.drawPerspectiveQuad(m, a, b, c, d, t0, t1, t2, t3);
            break;
        case 16:
            ri.drawPerspectiveFlatTriangle(m, a, b, c, kFlat, t0, t1, t2);
            break;
        case 17:
            ri.drawPerspectiveFlatQuad(m, a, b, c, d, kFlat, t0, t1, t2, t3);
            break;
        case 18:
            ri.drawPerspectiveSmoothTriangle(m, a, b, c, s[0], s[1], s[2], t0, t1, t2);
            break;
        case 19:
            ri.drawPerspectiveSmoothQuad(m, a, b, c, d, s[0], s[1], s[2], s[3], t0, t1, t2, t3);
            break;
        default:
            FAIL() << "draw type " << drawType;
        }
    }

    // 0x8000 is half of 0x10000, and half of the 32 rows per level is row 16.
    static constexpr int32_t kFlat = 0x8000; // shade row 16
    TexturePagesScope pages;
    GFXPoly savedPoly;
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    GFXFunctionTable table;
    GuardedSurface surface;
    GFXPalette palette;
    std::vector<uint8_t> shadeMap;
    VXRenderInterface ri;
    VXMaterial solid;
    VXMaterial textured;
    const MapDef* map = nullptr;
    GFXVertex v[4];
    // The third (1, 1) coordinate and the fourth (0.25, 0.5) make scaling and flips visible on
    // both axes.
    const FloatPoint2 uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.25f, 0.5f}};
    // The mean of the first three is 0x2000; the mean of all four is 0xB000 / 4 = 0x2C00.
    const int32_t shades[4] = {0x1000, 0x2000, 0x3000, 0x5000};
};

// None means no shades array. Flat means only element 0 is checked. Vertex means one intensity per
// vertex.
enum class Shades
{
    None,
    Flat,
    Vertex
};
// Perspective coordinates are the affine texel position multiplied by the vertex's w.
enum class Coords
{
    None,
    Affine,
    Perspective
};

// ---- The face set-ups ------------------------------------------------------------------------

TEST_F(RenderInterfaceTest, EachDrawTypeSetsUpItsSlotFlagsColourShadesAndCoordinates)
{
    struct Case
    {
        int drawType;
        int slot;
        Shades shades;
        Coords coords;
    };
    // Solid and solid flat share slot 12 and differ only in the colour passed.
    const Case cases[] = {
        {VX_DRAW_SOLID, 12, Shades::None, Coords::None},
        {VX_DRAW_SOLID_FLAT, 12, Shades::None, Coords::None},
        {VX_DRAW_SOLID_SMOOTH, 13, Shades::Vertex, Coords::None},
        {VX_DRAW_TEXTURE, 14, Shades::None, Coords::Affine},
        {VX_DRAW_TEXTURE_FLAT, 15, Shades::Flat, Coords::Affine},
        {VX_DRAW_TEXTURE_SMOOTH, 16, Shades::Vertex, Coords::Affine},
        {VX_DRAW_PERSPECTIVE, 23, Shades::None, Coords::Perspective},
        {VX_DRAW_PERSPECTIVE_FLAT, 24, Shades::Flat, Coords::Perspective},
        {VX_DRAW_PERSPECTIVE_SMOOTH, 25, Shades::Vertex, Coords::Perspective},
    };
    // One lock serves every case, because each draw fetches the locked interface.
    ri.Lock();
    for (const Case& c : cases)
        for (bool quad : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "draw type " << c.drawType << (quad ? " quad" : ""));
            const int n = quad ? 4 : 3;
            const bool isTextured = c.coords != Coords::None;
            sfCalls.clear();
            // Draw types with coordinates use the texture material, the others the palette
            // material.
            draw(isTextured ? &textured : &solid, c.drawType, quad);
            ASSERT_EQ(sfCalls.size(), 1u);
            const Call& call = sfCalls[0];
            EXPECT_EQ(call.slot, c.slot);
            EXPECT_EQ(call.surface, &surface);
            // Neither fixture material has texture flags, so no poly flags are set.
            EXPECT_EQ(call.flags, 0);
            ASSERT_EQ(call.vertices.size(), static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(call.vertices[i], &v[i]);

            // Solid flat passes shade row 16's byte for colour 9, which is 140. Textured slots
            // take no colour. The other solid types pass palette index 9 unchanged.
            const int expectColor = c.drawType == VX_DRAW_SOLID_FLAT ? shadeByte(16, kPaletteIndex)
                                    : isTextured                     ? -1
                                                                     : kPaletteIndex;
            EXPECT_EQ(call.color, expectColor);
            EXPECT_EQ(call.texture, isTextured ? textured.getTextureBitmap() : nullptr);

            if (c.shades == Shades::Flat)
            {
                ASSERT_FALSE(call.shades.empty());
                EXPECT_EQ(call.shades[0], kFlat); // element 0 alone is read
            }
            else if (c.shades == Shades::Vertex)
                EXPECT_EQ(call.shades, std::vector<int32_t>(shades, shades + n));
            else
                EXPECT_TRUE(call.shades.empty());

            ASSERT_EQ(call.coords.size(), isTextured ? static_cast<size_t>(n) : 0u);
            for (int i = 0; i < static_cast<int>(call.coords.size()); ++i)
            {
                FloatPoint2 expect = texel(uv[i]);
                if (c.coords == Coords::Perspective)
                    expect *= v[i].w;
                EXPECT_FLOAT_EQ(call.coords[i].x, expect.x) << "vertex " << i;
                EXPECT_FLOAT_EQ(call.coords[i].y, expect.y) << "vertex " << i;
            }
        }
}

TEST_F(RenderInterfaceTest, TextureCoordinatesPassThroughTheMaterialsOrientation)
{
    VXMaterial flipped;
    // With VX_TEX_FLIPX, each u becomes 1 − u. For example, uv (0.25, 0.5) is looked up as (0.75,
    // 0.5).
    lockTexture(flipped, VX_TEX_FLIPX);
    ri.Lock();
    draw(&flipped, VX_DRAW_TEXTURE, true);
    ASSERT_EQ(sfCalls.size(), 1u);
    for (int i = 0; i < 4; ++i)
    {
        const FloatPoint2 expect = texel(FloatPoint2(1.0f - uv[i].x, uv[i].y));
        EXPECT_FLOAT_EQ(sfCalls[0].coords[i].x, expect.x);
        EXPECT_FLOAT_EQ(sfCalls[0].coords[i].y, expect.y);
    }
}

TEST_F(RenderInterfaceTest, TextureFlagsBecomePolyFlagsAndTranslucencyKeepsLevelOne)
{
    VXMaterial transparent;
    VXMaterial translucent;
    VXMaterial both;
    lockTexture(transparent, VX_TEX_TRANSPARENT);
    lockTexture(translucent, VX_TEX_TRANSLUCENT);
    lockTexture(both, VX_TEX_TRANSPARENT | VX_TEX_TRANSLUCENT);
    // Starts from level 0, so the only thing that can set level 1 is the translucent face.
    VXRenderInterface::sfPoly.transLevel = 0;
    ri.Lock();

    // The order matters: the translucent face comes second, and the unflagged textured and solid
    // faces after it show whether level 1 persists.
    draw(&transparent, VX_DRAW_TEXTURE, false);
    draw(&translucent, VX_DRAW_PERSPECTIVE, true);
    draw(&both, VX_DRAW_TEXTURE, true);
    draw(&textured, VX_DRAW_TEXTURE, false);
    draw(&solid, VX_DRAW_SOLID, true);
    ASSERT_EQ(sfCalls.size(), 5u);
    EXPECT_EQ(sfCalls[0].flags, GFX_POLY_TRANSPARENT);
    // Transparency alone leaves the level at 0.
    EXPECT_EQ(sfCalls[0].transLevel, 0);
    EXPECT_EQ(sfCalls[1].flags, GFX_POLY_TRANSLUCENT);
    EXPECT_EQ(sfCalls[1].transLevel, 1);
    EXPECT_EQ(sfCalls[2].flags, GFX_POLY_TRANSPARENT | GFX_POLY_TRANSLUCENT);
    // Later faces keep level 1; without the flag it has no effect.
    EXPECT_EQ(sfCalls[3].flags, 0);
    EXPECT_EQ(sfCalls[3].transLevel, 1);
    EXPECT_EQ(sfCalls[4].flags, 0);
    EXPECT_EQ(sfCalls[4].transLevel, 1);
}

TEST_F(RenderInterfaceTest, FlagSetsWithoutARendererFallBackToTheNearestThatHasOne)
{
    struct Case
    {
        int32_t textureFlags;
        int drawType;
        int slot;
        int flags;
        Shades shades;
    };
    // For each flag set with no renderer of its own, the expected entry is the nearest one that
    // exists, and the flags carry through unchanged.
    const Case cases[] = {
        // Translucent texels are never shaded: the unshaded slot, no shades.
        {VX_TEX_TRANSLUCENT, VX_DRAW_TEXTURE_FLAT, 14, GFX_POLY_TRANSLUCENT, Shades::None},
        {VX_TEX_TRANSLUCENT, VX_DRAW_TEXTURE_SMOOTH, 14, GFX_POLY_TRANSLUCENT, Shades::None},
        {VX_TEX_TRANSLUCENT, VX_DRAW_PERSPECTIVE_FLAT, 23, GFX_POLY_TRANSLUCENT, Shades::None},
        {VX_TEX_TRANSLUCENT | VX_TEX_TRANSPARENT, VX_DRAW_PERSPECTIVE_SMOOTH, 23,
         GFX_POLY_TRANSLUCENT | GFX_POLY_TRANSPARENT, Shades::None},
        // Transparent affine texels have no Gouraud renderer: the mean as a constant shade.
        {VX_TEX_TRANSPARENT, VX_DRAW_TEXTURE_SMOOTH, 15, GFX_POLY_TRANSPARENT, Shades::Flat},
        // Sets that have renderers stay as they are.
        {VX_TEX_TRANSPARENT, VX_DRAW_PERSPECTIVE_SMOOTH, 25, GFX_POLY_TRANSPARENT, Shades::Vertex},
        {VX_TEX_TRANSPARENT, VX_DRAW_TEXTURE_FLAT, 15, GFX_POLY_TRANSPARENT, Shades::Flat},
    };
    ri.Lock();
    for (const Case& c : cases)
        for (bool quad : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "draw type " << c.drawType << " flags "
                                            << c.textureFlags << (quad ? " quad" : ""));
            const int n = quad ? 4 : 3;
            VXMaterial m;
            lockTexture(m, c.textureFlags);
            sfCalls.clear();
            draw(&m, c.drawType, quad);
            ASSERT_EQ(sfCalls.size(), 1u);
            EXPECT_EQ(sfCalls[0].slot, c.slot);
            EXPECT_EQ(sfCalls[0].flags, c.flags);
            if (c.shades == Shades::None)
                EXPECT_TRUE(sfCalls[0].shades.empty());
            else if (c.shades == Shades::Vertex)
                EXPECT_EQ(sfCalls[0].shades, std::vector<int32_t>(shades, shades + n));
            else
            {
                const bool flat = c.drawType == VX_DRAW_TEXTURE_FLAT;
                int64_t sum = 0;
                for (int i = 0; i < n; ++i)
                    sum += shades[i];
                ASSERT_FALSE(sfCalls[0].shades.empty());
                // Smooth falls back to the integer mean: 0x2000 for a triangle, 0x2C00 for a quad.
                // A flat draw keeps kFlat.
                EXPECT_EQ(sfCalls[0].shades[0], flat ? kFlat : static_cast<int32_t>(sum / n));
            }
        }
}

TEST_F(RenderInterfaceTest, DrawLineGoesThroughSlot2)
{
    ri.Lock();
    const IntPoint2 from(1, 2);
    const IntPoint2 to(7, 11);
    // The colour comes first, and the endpoints are passed by pointer and copied by the recorder.
    ri.drawLine(5, &from, &to);
    ASSERT_EQ(sfCalls.size(), 1u);
    EXPECT_EQ(sfCalls[0].slot, 2);
    EXPECT_EQ(sfCalls[0].color, 5);
    EXPECT_EQ(sfCalls[0].from.x, 1);
    EXPECT_EQ(sfCalls[0].from.y, 2);
    EXPECT_EQ(sfCalls[0].to.x, 7);
    EXPECT_EQ(sfCalls[0].to.y, 11);
}

TEST_F(RenderInterfaceTest, FacesAreDrawnOnTheLockedInterfacesSurface)
{
    // The other surface uses the same recording table, so the recorded surface pointer shows which
    // surface the face really went to.
    GuardedSurface other(8, 8);
    other.fpTable = &table;
    VXRenderInterface unlocked(&other);
    ri.Lock();
    unlocked.drawSolidTriangle(&solid, &v[0], &v[1], &v[2]);
    ASSERT_EQ(sfCalls.size(), 1u);
    EXPECT_EQ(sfCalls[0].surface, &surface);
}

TEST_F(RenderInterfaceTest, NullVertexIsFatalAndDrawsNothing)
{
    ri.Lock();
    // With fatals thrown, a null corner is reported whichever position it holds.
    EXPECT_EQ(fatalText([&] { ri.drawSolidQuad(&solid, &v[0], &v[1], nullptr, &v[3]); }),
              "SetPoints: null pointer");
    EXPECT_EQ(
        fatalText(
            [&]
            { ri.drawTexturedTriangle(&textured, nullptr, &v[1], &v[2], &uv[0], &uv[1], &uv[2]); }),
        "SetPoints: null pointer");
    // With RetryFatals in scope, the call returns after the fatal, and the test checks that no
    // face reached the table.
    RetryFatals retry;
    ri.drawSmoothTriangle(&solid, &v[0], nullptr, &v[2], 1, 2, 3);
    EXPECT_TRUE(sfCalls.empty());
}

// ---- Colours -------------------------------------------------------------------------------

TEST_F(RenderInterfaceTest, ShadeColourRowsAndClamping)
{
    struct Case
    {
        int32_t intensity;
        int hazeLevel;
        int row; // of the whole map
    };
    // The row is intensity × 32 / 0x10000, clamped to 0..31, plus 32 per haze level, with the
    // level clamped to the last one. For example, 0x0800 gives row 1, and 0x8000 at level 1 gives
    // 32 + 16 = 48. At level 7, 0xFFFF gives 32 + 31 = 63.
    const Case cases[] = {
        {0, 0, 0},           {0x8000, 0, 16}, {0xFFFF, 0, 31}, {0x0800, 0, 1}, {0x8000, 1, 32 + 16},
        {0x10000, 0, 31},    // past 1.0: the level's last row, not the next level's first
        {0x7FFFFFFF, 0, 31}, // no overflow on the way
        {-0x8000, 0, 0},     // below 0: row 0
        {0xFFFF, 7, 63},     // a haze level past the map: its last row
    };
    for (const Case& c : cases)
    {
        // The palette's haze level selects which 32-row block the row falls in.
        palette.hazeLevel = c.hazeLevel;
        EXPECT_EQ(ri.getShadeColor(&solid, c.intensity), shadeByte(c.row, kPaletteIndex))
            << "intensity " << c.intensity << " haze " << c.hazeLevel;
    }
}

TEST_F(RenderInterfaceTest, ShadeRowIgnoresTheShadeShift)
{
    // 64 rows per level: intensity still picks rows 0 to 31.
    palette.shadeShift = 6;
    palette.hazeShift = 0;
    EXPECT_EQ(ri.getShadeColor(&solid, 0xFFFF), shadeByte(31, kPaletteIndex));
    EXPECT_EQ(ri.getShadeColor(&solid, 0x8000), shadeByte(16, kPaletteIndex));
}

TEST_F(RenderInterfaceTest, ColourLookupsWithoutPaletteOrShadeMapAreFatal)
{
    // With no shade map, the palette raises the fatal. Once the palette is detached as well, the
    // interface raises its own fatal.
    palette.shadeMap = nullptr;
    EXPECT_EQ(fatalText([&] { (void)ri.getShadeColor(&solid, 0x8000); }),
              "GFXPalette::getShadeMap: You must have a shade/haze table installed first.");
    surface.attachPalette(nullptr);
    EXPECT_EQ(fatalText([&] { (void)ri.getShadeColor(&solid, 0x8000); }),
              "VXRenderInterface::getShadeColor: no palette installed");
    EXPECT_EQ(fatalText([&] { (void)ri.getNearestColor(0x102030); }),
              "VXRenderInterface::getNearestColor: no palette installed");
    RetryFatals retry;
    // When the fatal returns, the colour is 0.
    EXPECT_EQ(ri.getShadeColor(&solid, 0x8000), 0);
}

// ---- Lock protocol, list and clipping ------------------------------------------------------

TEST_F(RenderInterfaceTest, LockLocksTheSurfaceAndMakesTheInterfaceTheLockedOne)
{
    EXPECT_FALSE(ri.isLocked());
    ri.Lock();
    EXPECT_TRUE(ri.isLocked());
    EXPECT_TRUE(surface.isLocked());
    // Lock records the interface in the static sfpLocked, and Unlock clears it.
    EXPECT_EQ(VXRenderInterface::GetLocked(), &ri);
    ri.Unlock();
    EXPECT_FALSE(ri.isLocked());
    EXPECT_FALSE(surface.isLocked());
    EXPECT_EQ(VXRenderInterface::sfpLocked, nullptr);
}

TEST_F(RenderInterfaceTest, LockProtocolFatalAssertions)
{
    GuardedSurface otherSurface(4, 4);
    VXRenderInterface other(&otherSurface);
    // With nothing locked, drawing fails with GetLocked's message, because every draw first
    // fetches the locked interface.
    EXPECT_EQ(fatalText([&] { (void)VXRenderInterface::GetLocked(); }),
              "VXRenderInterface::GetLocked: must call lock() first");
    EXPECT_EQ(fatalText([&] { ri.Unlock(); }), "VXRenderInterface::Unlock: must call lock() first");
    EXPECT_EQ(fatalText([&] { ri.drawSolidTriangle(&solid, &v[0], &v[1], &v[2]); }),
              "VXRenderInterface::GetLocked: must call lock() first");
    ri.Lock();
    EXPECT_EQ(fatalText([&] { ri.Lock(); }), "VXRenderInterface::Lock: must call unlock() first");
    // A second interface cannot lock while ri holds the lock, and its surface stays unlocked.
    EXPECT_EQ(fatalText([&] { other.Lock(); }),
              "VXRenderInterface::Lock: only one render interface may be locked");
    EXPECT_EQ(fatalText([&] { other.Unlock(); }),
              "VXRenderInterface::Unlock: must call lock() first");
    EXPECT_FALSE(otherSurface.isLocked());
    EXPECT_EQ(VXRenderInterface::GetLocked(), &ri);
    // This holds while locked, because no material list was ever set.
    EXPECT_EQ(fatalText([&] { (void)ri.GetMaterialList(); }),
              "VXRenderInterface::GetMaterialList: no material list installed");
}

TEST_F(RenderInterfaceTest, UnlockWaitsForTheCamera)
{
    VXCamera camera;
    camera.fViewport.set(0, 0, 15, 15);
    camera.fWindow.set(-1, 1, 1, -1);
    ri.Lock();
    camera.Lock();
    // The camera was locked after the interface, so it must be unlocked first. The refused Unlock
    // leaves both the interface and its surface locked.
    EXPECT_EQ(fatalText([&] { ri.Unlock(); }),
              "VXRenderInterface::Unlock: must unlock camera first");
    EXPECT_TRUE(ri.isLocked());
    EXPECT_TRUE(surface.isLocked());
    camera.Unlock();
    ri.Unlock();
    EXPECT_FALSE(ri.isLocked());
    EXPECT_FALSE(surface.isLocked());
}

TEST_F(RenderInterfaceTest, MaterialListIsSwappedAndClippingSwitched)
{
    VXMaterialList first(1, 1);
    VXMaterialList second(1, 1);
    // Each setMaterialList answers the list it replaces; the first answers null.
    EXPECT_EQ(ri.setMaterialList(&first), nullptr);
    EXPECT_EQ(ri.GetMaterialList(), &first);
    EXPECT_EQ(ri.setMaterialList(&second), &first);
    EXPECT_EQ(ri.GetMaterialList(), &second);

    // setScreenClipping answers the previous state as 0 or 1, and clipping starts on. Any nonzero
    // argument turns it on, as 5 does here, and the surface's GFX_SURF_CLIP flag follows the
    // setting.
    EXPECT_EQ(ri.setScreenClipping(0), 1);
    EXPECT_EQ(surface.getFlags() & GFX_SURF_CLIP, 0);
    EXPECT_EQ(ri.setScreenClipping(0), 0);
    EXPECT_EQ(ri.setScreenClipping(5), 0);
    EXPECT_EQ(surface.getFlags() & GFX_SURF_CLIP, GFX_SURF_CLIP);
    EXPECT_EQ(ri.setScreenClipping(1), 1);

    // The rectangle reads back with top-left (2, 3) and bottom-right (9, 12) unchanged.
    const IntRect rect(2, 3, 9, 12);
    ri.setClipRect(&rect);
    IntRect out;
    ri.getClipRect(&out);
    EXPECT_EQ(out.topLeft.x, 2);
    EXPECT_EQ(out.topLeft.y, 3);
    EXPECT_EQ(out.bottomRight.x, 9);
    EXPECT_EQ(out.bottomRight.y, 12);
}

} // namespace
