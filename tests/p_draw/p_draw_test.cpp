// Polygon drawing: the dispatch of GFXDrawPoly observed through spy stages, scalers and
// renderers; what it writes into the caller's record and the list header; its refusals; the
// poly entries and the outline; the raster list's life cycle; rejected lists and raster.log.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assertlog.h"
#include "tempdir.h"
#include "win32.h"
#include "g_bitmap.h"
#include "g_cover.h"
#include "g_pal.h"
#include "g_zbuf.h"
#include "guardedsurface.h"
#include "p_draw.h"
#include "polyclip.h"
#include "rasterize.h"
#include "ssemodes.h"

namespace
{

// ---- The trace every spy writes into ----

std::string sfTrace;

void note(const std::string& event)
{
    if (!sfTrace.empty())
        sfTrace += ' ';
    sfTrace += event;
}

int answerIntoTrace(HWND, const char* text, const char*, UINT)
{
    note(std::string("fatal: ") + text);
    return IDRETRY;
}

// The walker index the rasterizers form from the flags they are handed.
int walkerIndexOf(int flags)
{
    if ((flags & GFX_POLY_HAZE) && !(flags & 7))
        flags = (flags & ~GFX_POLY_HAZE) | GFX_POLY_ZBUFFER;
    return (flags & 7) | ((flags & GFX_POLY_ZBUFFER) ? 8 : 0) | ((flags & GFX_POLY_HAZE) ? 16 : 0);
}

// ---- Spy stages ----

struct SpyConfig
{
    int clippedCount = -1;    // vertices the clipper leaves; -1 keeps them
    bool coverageFree = true; // answer of the coverage test
    bool rasterizes = true;   // answer of the rasterizers
    int rows = 4;             // rasters the rasterizers build, one per scanline
    int topY = 2;
    GFXRaster proto{0, 0, 0, 1, 0x4000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, nullptr};
};

SpyConfig sfConfig;
std::vector<std::int32_t> sfSeenShades; // shades of the polygon handed to the rasterizer

GFXPoly sfClipX;
GFXPoly sfClipY;

GFXPoly* spyClip(GFXPoly& out, const GFXPoly* input, const char* name)
{
    note(name);
    out = *input;
    if (sfConfig.clippedCount >= 0)
        out.vertexCount = sfConfig.clippedCount;
    return &out;
}

GFXPoly* spyClipX(const GFXPoly* input, const IntRect*)
{
    return spyClip(sfClipX, input, "clipX");
}
GFXPoly* spyClipY(const GFXPoly* input, const IntRect*)
{
    return spyClip(sfClipY, input, "clipY");
}

bool spyCoverageTest(const GFXPoly*, GFXCoverageBuffer*)
{
    note("covertest");
    return sfConfig.coverageFree;
}

void spyGradients(const GFXPoly*, GFXRasterList* list)
{
    note("gradients");
    list->setSUFloat(1.5f);
    list->setSVFloat(-2.5f);
    list->setSWFloat(0.25f);
    list->ss = 0x100;
}

bool buildRasters(const char* name, GFXPoly* poly, GFXRasterList* list)
{
    note(std::string(name) + "(w" + std::to_string(walkerIndexOf(poly->flags)) + ")");
    sfSeenShades.clear();
    if (poly->shades)
        sfSeenShades.assign(poly->shades, poly->shades + poly->vertexCount);
    if (!sfConfig.rasterizes)
        return false;
    for (int i = 0; i < sfConfig.rows; ++i)
    {
        GFXRaster& r = list->pool[i];
        r = sfConfig.proto;
        if (i > 0)
            r.f |= GFX_RASTER_NEWLINE;
        r.next = i + 1 < sfConfig.rows ? &list->pool[i + 1] : nullptr;
    }
    list->first = list->pool;
    list->topY = sfConfig.topY;
    list->height = sfConfig.rows;
    list->unusedRasters = list->maxRasters - sfConfig.rows - 1;
    list->nextFree = nullptr;
    return true;
}

bool spyTri(GFXPoly* poly, GFXRasterList* list)
{
    return buildRasters("tri", poly, list);
}
bool spyLinear(GFXPoly* poly, GFXRasterList* list)
{
    return buildRasters("linear", poly, list);
}
bool spyPoly(GFXPoly* poly, GFXRasterList* list)
{
    return buildRasters("poly", poly, list);
}
void spyFixed(GFXRasterList*)
{
    note("fixed");
}
void spyCoverage(GFXRasterList*, GFXCoverageBuffer*)
{
    note("coverage");
}
void spyConsume(GFXRasterList*, GFXCoverageBuffer*)
{
    note("consume");
}
void spyZClip(GFXRasterList*, GFXZBuffer*)
{
    note("zclip");
}
void spyZClipLinear(GFXRasterList*, GFXZBuffer*)
{
    note("zclip linear");
}

// No shortcut past the clip spies: every clipped draw shows both stages in the trace.
const GFXPolyStages sfSpyStages = {
    spyClipX, spyClipY,    spyCoverageTest, spyGradients, spyTri,         spyLinear, spyPoly,
    spyFixed, spyCoverage, spyConsume,      spyZClip,     spyZClipLinear, nullptr};

// ---- Spy scalers and renderers, one per table index ----

template <std::size_t F> void spyScaler(GFXRasterList*)
{
    note("scaler " + std::to_string(F));
}

template <std::size_t E> void spyRenderer(std::uint8_t*, std::int32_t, GFXRasterList*)
{
    note("renderer " + std::to_string(E));
}

template <std::size_t... I> GFXScalerTable scalerSpies(std::index_sequence<I...>)
{
    return {&spyScaler<I>...};
}

template <std::size_t... I> GFXRendererTable rendererSpies(std::index_sequence<I...>)
{
    return {&spyRenderer<I>...};
}

void dummyRenderer(std::uint8_t*, std::int32_t, GFXRasterList*) {}
void dummyScaler(GFXRasterList*) {}

// Sets whose every member is filled, so that the tables made from them show which entries
// the library fills.
GFXRendererSet everyRenderer()
{
    const GFXRenderer d = dummyRenderer;
    return {d, d, d, d, d, d, d, d, d, d, d, d, d, d, d,
            d, d, d, d, d, d, d, d, d, d, d, d, d, d, d};
}

GFXScalerSet everyScaler()
{
    const GFXScaler d = dummyScaler;
    return {d, d, d, d, d, d, d, d, d, d, d, d, d, d, d, d, d, d};
}

// Installs the spies in every entry the library fills; the empty ones stay empty.
void installSpyTables()
{
    const GFXRendererTable filled = rendererTableOf(everyRenderer());
    const GFXRendererTable spies = rendererSpies(std::make_index_sequence<GFX_RENDERER_ENTRIES>());
    for (int e = 0; e < GFX_RENDERER_ENTRIES; ++e)
        rendererTable[e] = filled[e] ? spies[e] : nullptr;
    const GFXScalerTable filledScalers = scalerTableOf(everyScaler());
    const GFXScalerTable scalers = scalerSpies(std::make_index_sequence<GFX_SCALER_ENTRIES>());
    for (int f = 0; f < GFX_SCALER_ENTRIES; ++f)
        scalerTable[f] = filledScalers[f] ? scalers[f] : nullptr;
}

// ---- The polygon, palette and texture ----

constexpr int kShadeShift = 4; // 16 shade rows, shadeMax 15
constexpr int kHazeShift = 2;  // 4 haze levels, hazeMax 3

struct Polygon
{
    GFXVertex vertexRecords[8];
    GFXVertex* vertexPointers[8];
    FloatPoint2 texRecords[8];
    FloatPoint2* texPointers[8];
    std::int32_t shades[8];
    std::int32_t hazes[8];
    GFXPoly poly{};

    Polygon(int n, int flags, GFXBitmap* texture)
    {
        const int xs[8] = {1, 10, 12, 3, 2, 5, 7, 9};
        const int ys[8] = {1, 2, 10, 12, 4, 6, 8, 9};
        for (int i = 0; i < 8; ++i)
        {
            vertexRecords[i].set(xs[i], ys[i], i, 1.0f);
            vertexPointers[i] = &vertexRecords[i];
            texRecords[i] = FloatPoint2(static_cast<float>(i) + 0.75f, -1.5f);
            texPointers[i] = &texRecords[i];
            shades[i] = 0x8000;
            hazes[i] = 0x10000;
        }
        poly.vertices = vertexPointers;
        poly.texCoords = texPointers;
        poly.shades = shades;
        poly.vertexCount = n;
        poly.flags = flags;
        poly.texture = texture;
        poly.color = 7;
        poly.hazes = hazes;
        poly.transLevel = 1;
    }
};

class PolyDraw : public ::testing::Test
{
public:
    PolyDraw() : surface(16, 16)
    {
        sfTrace.clear();
        sfConfig = SpyConfig{};
        gfxPolyStages = sfSpyStages;
        installSpyTables();
        EXPECT_TRUE(GFXSurface::createRasterList(3000));

        shadeRows.assign(std::size_t{4} << (kShadeShift + 8), 0);
        transRows.assign(2 * 65536, 0);
        palette.shadeShift = kShadeShift;
        palette.hazeShift = kHazeShift;
        palette.hazeLevel = 0;
        palette.shadeMap = shadeRows.data();
        palette.transLevels = 4;
        palette.transTable = transRows.data();
        surface.attachPalette(&palette);

        texels.assign(256 * 256, 1);
        texture.width = 256;
        texture.height = 256;
        texture.stride = 256;
        texture.bitDepth = 8;
        texture.bits = texels.data();

        surface.attachCoverage(&coverageStandIn);
        surface.attachZBuffer(&zBufferStandIn);
        surface.lock();
        AssertLog::setThrowOnFatal(false);
        fPreviousHook = setMessageBoxHook(answerIntoTrace);
    }
    ~PolyDraw() override
    {
        setMessageBoxHook(fPreviousHook);
        GFXSurface::deleteRasterList();
        surface.unlock();
        palette.shadeMap = nullptr;
        palette.transTable = nullptr;
        texture.bits = nullptr;
    }

    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    GuardedSurface surface;
    GFXPalette palette;
    std::vector<std::uint8_t> shadeRows;
    std::vector<std::uint8_t> transRows;
    std::vector<std::uint8_t> texels;
    GFXBitmap texture;
    GFXCoverageBuffer coverageStandIn{}; // the clippers are spies: any buffer will do
    GFXZBuffer zBufferStandIn{};

private:
    MessageBoxHook fPreviousHook;
};

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- The dispatch ----

TEST_F(PolyDraw, DispatchesByVertexCountPolyFlagsAndSurfaceFlags)
{
    constexpr int CLIP = GFX_SURF_CLIP;
    constexpr int COVER = GFX_SURF_CLIP | GFX_SURF_COVERAGE;
    constexpr int ZBUF = GFX_SURF_CLIP | GFX_SURF_ZBUFFER;
    constexpr int T = GFX_POLY_TEXTURE;
    struct Case
    {
        const char* name;
        int n;
        int flags;
        int surfaceFlags;
        const char* trace;
        int clippedCount = -1;
    };
    const Case cases[] = {
        {"textured triangle", 3, T, CLIP, "clipX clipY gradients tri(w2) fixed renderer 66"},
        {"textured quad", 4, T, CLIP, "clipX clipY poly(w2) renderer 2"},
        {"plain quad", 4, 0, CLIP, "clipX clipY linear(w0) renderer 64"},
        {"haze-only quad", 4, GFX_POLY_HAZE, CLIP, "clipX clipY poly(w8) renderer 0"},
        {"haze-only triangle, coverage", 3, GFX_POLY_HAZE, COVER,
         "clipX clipY poly(w8) coverage scaler 8 renderer 0"},
        {"texture, transparent, shade quad", 4, T | GFX_POLY_TRANSPARENT | GFX_POLY_SHADE, CLIP,
         "clipX clipY poly(w3) fatal: Invalid flags - no renderer present."},
        {"texture, transparent, shade triangle", 3, T | GFX_POLY_TRANSPARENT | GFX_POLY_SHADE, CLIP,
         "clipX clipY gradients tri(w3) fixed fatal: Invalid flags - no renderer present."},
        {"z-buffered textured triangle, no z buffer", 3, T | GFX_POLY_ZBUFFER, CLIP,
         "clipX clipY gradients tri(w10) fixed renderer 66"},
        {"z-buffered plain quad, no z buffer", 4, GFX_POLY_ZBUFFER, CLIP,
         "clipX clipY gradients linear(w8) renderer 64"},
        {"z-buffered plain quad, z buffer", 4, GFX_POLY_ZBUFFER, ZBUF,
         "clipX clipY poly(w8) zclip scaler 0 renderer 0"},
        {"z-buffered textured triangle, z buffer", 3, T | GFX_POLY_ZBUFFER, ZBUF,
         "clipX clipY gradients tri(w10) fixed zclip linear scaler 18 renderer 66"},
        {"z-buffered perspective quad, z buffer", 4, T | GFX_POLY_PERSPECTIVE | GFX_POLY_ZBUFFER,
         ZBUF, "clipX clipY poly(w14) zclip scaler 6 renderer 6"},
        {"consuming textured triangle", 3, T | GFX_POLY_COVERAGECONSUME, COVER,
         "clipX clipY gradients tri(w2) fixed consume scaler 18 renderer 66"},
        {"perspective triangle", 3, T | GFX_POLY_PERSPECTIVE, CLIP,
         "clipX clipY gradients tri(w6) renderer 70"},
        {"translucent colour quad", 4, GFX_POLY_TRANSLUCENT, CLIP,
         "clipX clipY linear(w0) renderer 96"},
        {"translucent transparent texture quad", 4, T | GFX_POLY_TRANSPARENT | GFX_POLY_TRANSLUCENT,
         CLIP, "clipX clipY poly(w2) renderer 42"},
        {"shaded quad", 4, GFX_POLY_SHADE, CLIP, "clipX clipY poly(w1) renderer 1"},
        {"constant-shade textured triangle", 3, T | GFX_POLY_CONSTSHADE, CLIP,
         "clipX clipY gradients tri(w2) fixed renderer 82"},
        {"hazed textured triangle", 3, T | GFX_POLY_HAZE, CLIP,
         "clipX clipY gradients tri(w18) fixed renderer 66"},
        {"textured triangle, no clipping", 3, T, 0, "gradients tri(w2) fixed renderer 66"},
        {"triangle clipped into a pentagon", 3, T, CLIP,
         "clipX clipY gradients linear(w2) fixed renderer 66", 5},
        {"quad clipped to a line", 4, T, CLIP, "clipX clipY", 2},
        {"perspective without texture, coverage", 4, GFX_POLY_PERSPECTIVE, COVER,
         "clipX clipY poly(w4) coverage fatal: Invalid flags - no scaler present."},
    };
    for (const Case& c : cases)
    {
        sfTrace.clear();
        sfConfig.clippedCount = c.clippedCount;
        surface.setAllFlags(c.surfaceFlags);
        Polygon p(c.n, c.flags, &texture);
        GFXDrawPoly(&surface, &p.poly);
        EXPECT_EQ(sfTrace, c.trace) << c.name;
    }
}

TEST_F(PolyDraw, StopsWhenAStageFindsNothingToDraw)
{
    surface.setAllFlags(GFX_SURF_CLIP);
    Polygon p(4, GFX_POLY_TEXTURE | GFX_POLY_COVERAGETEST, &texture);
    sfConfig.coverageFree = false;
    GFXDrawPoly(&surface, &p.poly);
    EXPECT_EQ(sfTrace, "clipX clipY covertest");

    sfTrace.clear();
    sfConfig.coverageFree = true;
    sfConfig.rasterizes = false;
    GFXDrawPoly(&surface, &p.poly);
    EXPECT_EQ(sfTrace, "clipX clipY covertest poly(w2)");
}

TEST_F(PolyDraw, CoverageTestWithoutACoverageBufferFindsThePolygonFree)
{
    surface.attachCoverage(nullptr);
    Polygon p(4, GFX_POLY_TEXTURE | GFX_POLY_COVERAGETEST, &texture);
    GFXDrawPoly(&surface, &p.poly);
    EXPECT_EQ(sfTrace, "clipX clipY poly(w2) renderer 2");
}

TEST_F(PolyDraw, AnEmptyStageEntryDrawsNothing)
{
    struct Case
    {
        const char* name;
        int n;
        int surfaceFlags;
        void (*empty)(GFXPolyStages&);
        const char* trace;
    };
    const Case cases[] = {
        {"clipper", 3, GFX_SURF_CLIP, [](GFXPolyStages& s) { s.clipPolyY = nullptr; }, ""},
        {"gradients", 3, GFX_SURF_CLIP, [](GFXPolyStages& s) { s.computeGradients = nullptr; },
         "clipX clipY"},
        {"triangle rasterizer", 3, GFX_SURF_CLIP,
         [](GFXPolyStages& s) { s.polyTriRasterize = nullptr; }, "clipX clipY gradients"},
        {"polygon rasterizer", 4, GFX_SURF_CLIP,
         [](GFXPolyStages& s) { s.polyRasterize = nullptr; }, "clipX clipY"},
        {"fixed steps", 3, GFX_SURF_CLIP, [](GFXPolyStages& s) { s.linearStepsToFixed = nullptr; },
         "clipX clipY gradients tri(w2)"},
        {"coverage clipper", 4, GFX_SURF_CLIP | GFX_SURF_COVERAGE,
         [](GFXPolyStages& s) { s.coverageClip = nullptr; }, "clipX clipY poly(w2)"},
    };
    for (const Case& c : cases)
    {
        sfTrace.clear();
        gfxPolyStages = sfSpyStages;
        c.empty(gfxPolyStages);
        surface.setAllFlags(c.surfaceFlags);
        Polygon p(c.n, GFX_POLY_TEXTURE, &texture);
        GFXDrawPoly(&surface, &p.poly);
        EXPECT_EQ(sfTrace, c.trace) << c.name;
    }
}

TEST_F(PolyDraw, OutlineDrawsEdgesOnlyIgnoringEveryOtherFlag)
{
    static std::vector<std::string> lines;
    lines.clear();
    const GFXFunctionTable saved = gfxFunctionTable;
    const GFXFunctionTable savedEc = gfxFunctionTable_ec;
    gfxFunctionTable.drawLine2d = [](GFXSurface*, const IntPoint2* a, const IntPoint2* b, int c)
    {
        lines.push_back(std::to_string(a->x) + "," + std::to_string(a->y) + "-" +
                        std::to_string(b->x) + "," + std::to_string(b->y) + ":" +
                        std::to_string(c));
    };
    gfxFunctionTable_ec.drawLine2d = [](GFXSurface*, const IntPoint2*, const IntPoint2*, int)
    { lines.push_back("ec"); };

    Polygon p(4, GFX_POLY_OUTLINE | GFX_POLY_TEXTURE | GFX_POLY_HAZE | GFX_POLY_SHADE, nullptr);
    GFXDrawPoly(&surface, &p.poly);
    EXPECT_EQ(lines, (std::vector<std::string>{"1,1-10,2:7", "10,2-12,10:7", "12,10-3,12:7",
                                               "3,12-1,1:7"}));
    EXPECT_EQ(sfTrace, ""); // no clipping, no rasterizing
    EXPECT_EQ(p.hazes[0], 0x10000);

    lines.clear();
    GFXDrawPolyOutline(&surface, &p.poly, 9);
    EXPECT_EQ(p.poly.color, 9);
    EXPECT_EQ(lines.front(), "1,1-10,2:9");

    lines.clear();
    surface.setAllFlags(GFX_SURF_CLIP | GFX_SURF_COVERAGE);
    p.poly.vertexCount = 2;
    GFXDrawPolyEdges(&surface, &p.poly);
    EXPECT_EQ(lines, (std::vector<std::string>{"ec", "ec"}));

    lines.clear();
    for (int n : {1, 0, -3})
    {
        p.poly.vertexCount = n;
        GFXDrawPolyEdges(&surface, &p.poly);
    }
    EXPECT_TRUE(lines.empty());

    gfxFunctionTable = saved;
    gfxFunctionTable_ec = savedEc;
}

// ---- What it writes ----

TEST_F(PolyDraw, EntriesAddTheirFlagsToTheCallersRecord)
{
    using Entry = void (*)(GFXSurface*, GFXPoly*);
    struct Case
    {
        const char* name;
        Entry installed;
        Entry coverage;
        int added;
        const char* renderer; // for a quad
    };
    const Case cases[] = {
        {"Texture", GFXDrawPolyTexture, GFXDrawPolyTexture_ec, 0x2, "renderer 2"},
        {"TextureConstShade", GFXDrawPolyTextureConstShade, GFXDrawPolyTextureConstShade_ec, 0x12,
         "renderer 18"},
        {"TextureShade", GFXDrawPolyTextureShade, GFXDrawPolyTextureShade_ec, 0x3, "renderer 3"},
        {"TexturePersp", GFXDrawPolyTexturePersp, GFXDrawPolyTexturePersp_ec, 0x6, "renderer 6"},
        {"TexturePerspConstShade", GFXDrawPolyTexturePerspConstShade,
         GFXDrawPolyTexturePerspConstShade_ec, 0x16, "renderer 22"},
        {"TexturePerspShade", GFXDrawPolyTexturePerspShade, GFXDrawPolyTexturePerspShade_ec, 0x7,
         "renderer 7"},
    };
    for (const Case& c : cases)
        for (Entry entry : {c.installed, c.coverage})
        {
            sfTrace.clear();
            Polygon p(4, GFX_POLY_ZBUFFER, &texture);
            entry(&surface, &p.poly);
            EXPECT_EQ(p.poly.flags, GFX_POLY_ZBUFFER | c.added) << c.name;
            EXPECT_NE(sfTrace.find(c.renderer), std::string::npos) << c.name << ": " << sfTrace;
        }

    using ColorEntry = void (*)(GFXSurface*, GFXPoly*, int);
    struct ColorCase
    {
        ColorEntry entry;
        int added;
        const char* trace;
    };
    const ColorCase colorCases[] = {
        {GFXDrawPolyColor, 0, "clipX clipY linear(w0) renderer 64"},
        {GFXDrawPolyColor_ec, 0, "clipX clipY linear(w0) renderer 64"},
        {GFXDrawPolyColorShade, 0x1, "clipX clipY poly(w1) renderer 1"},
        {GFXDrawPolyColorShade_ec, 0x1, "clipX clipY poly(w1) renderer 1"},
    };
    for (const ColorCase& c : colorCases)
    {
        sfTrace.clear();
        Polygon p(4, 0, &texture);
        c.entry(&surface, &p.poly, 33);
        EXPECT_EQ(p.poly.flags, c.added);
        EXPECT_EQ(p.poly.color, 33);
        EXPECT_EQ(GFXSurface::getRasterList()->color, 33);
        EXPECT_EQ(sfTrace, c.trace);
    }
}

TEST_F(PolyDraw, PolyEntriesAreInBothFunctionTables)
{
    EXPECT_EQ(gfxFunctionTable.drawPolyOutline, GFXDrawPolyOutline);
    EXPECT_EQ(gfxFunctionTable.drawPolyColor, GFXDrawPolyColor);
    EXPECT_EQ(gfxFunctionTable.drawPolyTexture, GFXDrawPolyTexture);
    EXPECT_EQ(gfxFunctionTable.drawPolyTexturePerspShade, GFXDrawPolyTexturePerspShade);
    EXPECT_EQ(gfxFunctionTable_ec.drawPolyOutline, GFXDrawPolyOutline_ec);
    EXPECT_EQ(gfxFunctionTable_ec.drawPolyColorShade, GFXDrawPolyColorShade_ec);
    EXPECT_EQ(gfxFunctionTable_ec.drawPolyTextureShade, GFXDrawPolyTextureShade_ec);
    EXPECT_EQ(gfxFunctionTable_ec.drawPolyTexturePerspConstShade,
              GFXDrawPolyTexturePerspConstShade_ec);

    // Through the surface's wrapper, as the render interface draws.
    Polygon p(4, 0, &texture);
    surface.drawPolyTexture(&p.poly);
    EXPECT_EQ(sfTrace, "clipX clipY poly(w2) renderer 2");
}

TEST_F(PolyDraw, HazesAreClampedInTheCallersArray)
{
    Polygon p(4, GFX_POLY_HAZE, nullptr);
    const std::int32_t given[4] = {0, 40 * 0x10000, 0x18000, 3 * 0x10000 + 0xD001};
    std::copy(given, given + 4, p.hazes);
    GFXDrawPoly(&surface, &p.poly);
    EXPECT_EQ(p.hazes[0], 0x2000);
    EXPECT_EQ(p.hazes[1], 3 * 0x10000 + 0xD000);
    EXPECT_EQ(p.hazes[2], 0x18000);
    EXPECT_EQ(p.hazes[3], 3 * 0x10000 + 0xD000);
    EXPECT_EQ(p.hazes[4], 0x10000); // beyond vertexCount: not touched
    EXPECT_EQ(GFXSurface::getRasterList()->hazeShift, kShadeShift + 8);
}

TEST_F(PolyDraw, ShadesAreScaledInTheClippedPolygonOnly)
{
    Polygon p(4, GFX_POLY_SHADE, nullptr);
    p.shades[1] = 0x10000;
    for (int surfaceFlags : {GFX_SURF_CLIP, 0})
    {
        surface.setAllFlags(surfaceFlags);
        GFXDrawPoly(&surface, &p.poly);
        EXPECT_EQ(sfSeenShades,
                  (std::vector<std::int32_t>{0x8000 * 15, 0x10000 * 15, 0x8000 * 15, 0x8000 * 15}));
        EXPECT_EQ(p.poly.shades, p.shades);
        EXPECT_EQ(p.shades[0], 0x8000);
        EXPECT_EQ(p.shades[1], 0x10000);
    }
    EXPECT_EQ(GFXSurface::getRasterList()->shadeMap, shadeRows.data());
}

TEST_F(PolyDraw, FillsTheHeaderForTheSpanCode)
{
    GFXRasterList* list = GFXSurface::getRasterList();

    palette.hazeLevel = 1;
    Polygon constant(3, GFX_POLY_TEXTURE | GFX_POLY_CONSTSHADE, &texture);
    GFXDrawPoly(&surface, &constant.poly);
    // Row (0x8000 * 15) >> 16 = 7 of haze level 1.
    EXPECT_EQ(list->shadeMap, shadeRows.data() + (std::size_t{1} << (kShadeShift + 8)) + 7 * 256);
    EXPECT_EQ(list->textureBits, texels.data());
    EXPECT_EQ(list->hazeShift, 0);
    // The linear path hands the gradient steps to the walkers and scales the shade step.
    EXPECT_EQ(gfxEdgeState.polySU, 1.5f);
    EXPECT_EQ(gfxEdgeState.polySV, -2.5f);
    EXPECT_EQ(gfxEdgeState.polySW, 0.25f);
    EXPECT_EQ(list->ss, 0x100 * 15);

    Polygon translucent(4, GFX_POLY_TRANSLUCENT, nullptr);
    translucent.poly.transLevel = 2;
    GFXDrawPoly(&surface, &translucent.poly);
    EXPECT_EQ(list->transTable, transRows.data() + 65536);
    EXPECT_EQ(list->color, 7);
}

TEST_F(PolyDraw, ShadeRowsCountTheMapBelowTheSelectedRow)
{
    // 4 haze levels of 16 rows: 64 rows in all. A selection outside the map is held at its
    // nearest row, so the renderers never start outside it.
    struct Case
    {
        const char* name;
        std::int32_t flags, hazeLevel, shade;
        std::int32_t row; // of the selected row in the map
    };
    const Case cases[] = {
        {"shaded", GFX_POLY_SHADE, 0, 0x8000, 0},
        {"constant shade", GFX_POLY_TEXTURE | GFX_POLY_CONSTSHADE, 1, 0x8000, 16 + 7},
        {"hazed, last level", GFX_POLY_HAZE, 3, 0, 48},
        {"hazed, level past the map", GFX_POLY_HAZE, 9, 0, 63},
        {"constant shade past the map", GFX_POLY_TEXTURE | GFX_POLY_CONSTSHADE, 3, 0x30000, 63},
        {"constant shade before the map", GFX_POLY_TEXTURE | GFX_POLY_CONSTSHADE, 0, -0x10000, 0},
    };
    GFXRasterList* list = GFXSurface::getRasterList();
    for (const Case& c : cases)
    {
        palette.hazeLevel = c.hazeLevel;
        Polygon p(3, c.flags, &texture);
        p.shades[0] = c.shade;
        GFXDrawPoly(&surface, &p.poly);
        EXPECT_EQ(list->shadeMap, shadeRows.data() + std::size_t{256} * c.row) << c.name;
        EXPECT_EQ(list->shadeRows, 64 - c.row) << c.name;
    }
}

TEST_F(PolyDraw, RendererGetsTheSurfacesPixelsAndStride)
{
    static std::uint8_t* seenAddress;
    static std::int32_t seenStride;
    rendererTable[66] = [](std::uint8_t* a, std::int32_t s, GFXRasterList*)
    {
        seenAddress = a;
        seenStride = s;
    };
    Polygon p(3, GFX_POLY_TEXTURE, &texture);
    GFXDrawPoly(&surface, &p.poly);
    EXPECT_EQ(seenAddress, surface.getAddress());
    EXPECT_EQ(seenStride, surface.getStride());
}

// ---- Refusals ----

TEST_F(PolyDraw, RefusesPolygonsOfFewerThan3OrMoreThan8Vertices)
{
    for (int n : {0, 2, 9, -1})
    {
        Polygon p(3, GFX_POLY_HAZE, nullptr);
        p.poly.vertexCount = n;
        GFXDrawPoly(&surface, &p.poly);
        EXPECT_TRUE(folder.logged("GFXDrawPoly: a polygon has 3 to 8 vertices, not " +
                                  std::to_string(n) + "."));
        EXPECT_EQ(p.hazes[0], 0x10000);
    }
    EXPECT_EQ(sfTrace, "");
    for (int n : {3, 8})
    {
        sfTrace.clear();
        Polygon p(n, 0, nullptr);
        GFXDrawPoly(&surface, &p.poly);
        EXPECT_NE(sfTrace.find("renderer"), std::string::npos) << n;
    }
}

TEST_F(PolyDraw, RetriedFatalAssertionsReturnWithoutDrawing)
{
    struct Case
    {
        const char* name;
        int n;
        int flags;
        std::function<void(PolyDraw&)> arrange;
        const char* trace;
        bool noTexture = false;
    };
    const Case cases[] = {
        {"shade without palette", 4, GFX_POLY_SHADE,
         [](PolyDraw& t) { t.surface.attachPalette(nullptr); },
         "fatal: GFXDrawPoly: shaded, hazed and translucent polys need a surface palette."},
        {"haze without palette", 4, GFX_POLY_HAZE,
         [](PolyDraw& t) { t.surface.attachPalette(nullptr); },
         "fatal: GFXDrawPoly: shaded, hazed and translucent polys need a surface palette."},
        {"translucency without palette", 4, GFX_POLY_TRANSLUCENT,
         [](PolyDraw& t) { t.surface.attachPalette(nullptr); },
         "fatal: GFXDrawPoly: shaded, hazed and translucent polys need a surface palette."},
        {"constant shade without shade map", 3, GFX_POLY_CONSTSHADE,
         [](PolyDraw& t) { t.palette.shadeMap = nullptr; },
         "clipX clipY fatal: GFXPalette::getShadeMap: You must have a shade/haze table installed "
         "first."},
        {"translucency without tables", 4, GFX_POLY_TRANSLUCENT,
         [](PolyDraw& t) { t.palette.transTable = nullptr; },
         "clipX clipY fatal: GFXPalette::getTransTblAddr: Translucency value out of range."},
        {"translucency on a write-only surface", 4, GFX_POLY_TRANSLUCENT,
         [](PolyDraw& t) { t.surface.setAllFlags(GFX_SURF_CLIP | GFX_SURF_WRITEONLY); },
         "clipX clipY fatal: GFXDrawPoly*: Cannot draw translucent polys to a writeonly surface."},
        {"texture 128 wide", 4, GFX_POLY_TEXTURE, [](PolyDraw& t) { t.texture.width = 128; },
         "fatal: GFXDrawPoly: the texture must be 256 x 256 with a stride of 256."},
        {"texture stride 260", 4, GFX_POLY_TEXTURE, [](PolyDraw& t) { t.texture.stride = 260; },
         "fatal: GFXDrawPoly: the texture must be 256 x 256 with a stride of 256."},
        {"texture without pixels", 4, GFX_POLY_TEXTURE,
         [](PolyDraw& t) { t.texture.bits = nullptr; },
         "fatal: GFXDrawPoly: the texture must be 256 x 256 with a stride of 256."},
        {"no texture", 4, GFX_POLY_TEXTURE, [](PolyDraw&) {},
         "fatal: GFXDrawPoly: the texture must be 256 x 256 with a stride of 256.", true},
        {"unlocked surface", 4, 0, [](PolyDraw& t) { t.surface.unlock(); },
         "fatal: GFXSurface::getAddress: Surface must be locked first."},
    };
    for (const Case& c : cases)
    {
        PolyDraw& t = *this;
        sfTrace.clear();
        surface.setAllFlags(GFX_SURF_CLIP);
        surface.attachPalette(&palette);
        palette.shadeMap = shadeRows.data();
        palette.transTable = transRows.data();
        texture.width = 256;
        texture.stride = 256;
        texture.bits = texels.data();
        c.arrange(t);
        Polygon p(c.n, c.flags, c.noTexture ? nullptr : &texture);
        GFXDrawPoly(&surface, &p.poly);
        EXPECT_EQ(sfTrace, c.trace) << c.name;
        if (!surface.isLocked())
            surface.lock();
    }
    EXPECT_TRUE(surface.pixelsUntouched());
}

// ---- Rejected lists ----

// A renderer that fills its rasters with colour 9, trusting the list as span code does.
void paintingRenderer(std::uint8_t* address, std::int32_t stride, GFXRasterList* list)
{
    std::uint8_t* row = address + static_cast<std::ptrdiff_t>(list->topY) * stride;
    for (const GFXRaster* r = list->first; r; r = r->next)
    {
        if (r->f & GFX_RASTER_NEWLINE)
            row += stride;
        if (!(r->f & GFX_RASTER_EMPTY))
            std::fill(row + r->x, row + r->x + r->cnt + 1, std::uint8_t{9});
    }
}

TEST_F(PolyDraw, AcceptedListIsPainted)
{
    rendererTable[2] = paintingRenderer;
    Polygon p(4, GFX_POLY_TEXTURE, &texture);
    GFXDrawPoly(&surface, &p.poly);
    for (int y = 2; y < 6; ++y)
        for (int x = 1; x <= 3; ++x)
            EXPECT_EQ(surface.at(x, y), 9) << x << "," << y;
    EXPECT_EQ(surface.at(4, 2), GuardedSurface::kBackground);
    EXPECT_TRUE(surface.guardsIntact());
    // Filling a polygon leaves the last-draw rectangle as it was.
    const IntRect* last = surface.getLastRect();
    EXPECT_EQ(last->topLeft.x, 0);
    EXPECT_EQ(last->topLeft.y, 0);
    EXPECT_EQ(last->bottomRight.x, 1);
    EXPECT_EQ(last->bottomRight.y, 1);
}

TEST_F(PolyDraw, ListOffTheSurfaceIsLoggedAndNotDrawn)
{
    rendererTable[0] = paintingRenderer;
    rendererTable[2] = paintingRenderer;
    struct Case
    {
        const char* name;
        int flags;
        int topY;
        int x;
        int cnt;
        int z;
        int sz;
    };
    const Case cases[] = {
        {"left of the surface", GFX_POLY_TEXTURE, 2, -3, 5, 0x4000, 0},
        {"past the right edge", GFX_POLY_TEXTURE, 2, 14, 2, 0x4000, 0},
        {"above the surface", GFX_POLY_TEXTURE, -1, 1, 2, 0x4000, 0},
        {"below the surface", GFX_POLY_TEXTURE, 13, 1, 2, 0x4000, 0},
        {"negative count", GFX_POLY_TEXTURE, 2, 5, -4, 0x4000, 0},
        {"haze below 0 at the span's end", GFX_POLY_HAZE, 2, 1, 2, 0x2000, -0x1001},
    };
    for (const Case& c : cases)
    {
        sfConfig.topY = c.topY;
        sfConfig.proto.x = c.x;
        sfConfig.proto.cnt = c.cnt;
        sfConfig.proto.z = c.z;
        sfConfig.proto.sz = c.sz;
        Polygon p(4, c.flags, &texture);
        GFXDrawPoly(&surface, &p.poly);
        EXPECT_TRUE(surface.guardsIntact()) << c.name;
        EXPECT_TRUE(surface.pixelsUntouched()) << c.name;
    }
    const std::string log = folder.assertLog();
    std::size_t warnings = 0;
    for (std::size_t at = log.find("GFXDrawPoly: invalid raster list - see raster.log.");
         at != std::string::npos; at = log.find("GFXDrawPoly: invalid raster list", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, std::size(cases));

    // The haze check is the haze-only polygon's: a textured polygon's z is not haze.
    Polygon textured(4, GFX_POLY_TEXTURE, &texture);
    sfConfig.topY = 2;
    sfConfig.proto.x = 1;
    sfConfig.proto.cnt = 2;
    GFXDrawPoly(&surface, &textured.poly);
    EXPECT_EQ(surface.at(1, 2), 9);
}

TEST_F(PolyDraw, RejectedListsAreAppendedToRasterLog)
{
    sfConfig.rows = 2;
    sfConfig.topY = 3;
    sfConfig.proto = GFXRaster{0, 0,  0, 14,    0x2000, 0x30, 0x10000, -0x8000,
                               0, -1, 0, 0x800, 0x400,  0,    3,       nullptr};
    // A quad: the polygon path, which leaves the header steps and colour as they were; the
    // list is program-wide, so clear what earlier draws of this process left there.
    GFXRasterList* list = GFXSurface::getRasterList();
    list->setSUInt(0);
    list->setSVInt(0);
    list->setSWInt(0);
    list->ss = 0;
    list->sz = 0;
    list->color = 0;
    Polygon p(4, GFX_POLY_TEXTURE | GFX_POLY_HAZE | GFX_POLY_ZBUFFER, &texture);
    p.hazes[2] = 0;
    GFXDrawPoly(&surface, &p.poly);

    const std::string vertices = "0 - x: 1  y: 1  z: 0  w: 1.000000\n"
                                 "     haze: 00010000\n"
                                 "     u: 0  v: -1\n"
                                 "1 - x: 10  y: 2  z: 1  w: 1.000000\n"
                                 "     haze: 00010000\n"
                                 "     u: 1  v: -1\n"
                                 "2 - x: 12  y: 10  z: 2  w: 1.000000\n"
                                 "     haze: 00002000\n"
                                 "     u: 2  v: -1\n"
                                 "3 - x: 3  y: 12  z: 3  w: 1.000000\n"
                                 "     haze: 00010000\n"
                                 "     u: 3  v: -1\n";
    const std::string raster = "lx: 0  rx: 0  x: 14  z: 2000  s: 30  u: 10000  v: ffff8000  w: 0  "
                               "sz: ffffffff  ss: 0  su: 800  sv: 400  sw: 0  cnt: 3\n";
    const std::string block =
        "input poly: \n"
        "vertexCount: 4  flags: 00000142  color: 7  transLevel: 1\n" +
        vertices +
        "post-clipped poly: \n"
        "vertexCount: 4  flags: 00000142  color: 7  transLevel: 1\n" +
        vertices +
        "raster list: \n"
        "Top y: 3  Height: 2  Max Rasters: 3000  Unused Rasters: 2997\n"
        "su: 00000000  sv: 00000000  sw: 00000000  ss: 00000000  sz: 00000000\n"
        "color: 0  hazeShift: 12\n"
        "\n"
        "Rasters:\n"
        "f: 0  " +
        raster + "f: 20  " + raster;
    EXPECT_EQ(readFile(std::filesystem::path(folder.path()) / "raster.log"), block);

    GFXDrawPoly(&surface, &p.poly);
    EXPECT_EQ(readFile(std::filesystem::path(folder.path()) / "raster.log"), block + block);
    EXPECT_TRUE(surface.guardsIntact());
}

TEST_F(PolyDraw, RasterLogThatCannotBeOpenedIsSkipped)
{
    std::filesystem::create_directory(std::filesystem::path(folder.path()) / "raster.log");
    sfConfig.proto.x = -2;
    Polygon p(4, GFX_POLY_TEXTURE, &texture);
    GFXDrawPoly(&surface, &p.poly);
    EXPECT_TRUE(folder.logged("GFXDrawPoly: invalid raster list - see raster.log."));
    EXPECT_EQ(sfTrace, "clipX clipY poly(w2)");
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(folder.path()) / "raster.log"));
}

// ---- The raster list ----

TEST_F(PolyDraw, RasterListLifeCycleReportsTheRastersUsed)
{
    const GFXRasterList* list = GFXSurface::getRasterList();
    EXPECT_EQ(list->maxRasters, 3000);
    EXPECT_EQ(list->unusedRasters, 3000);
    EXPECT_EQ(list->first, nullptr);
    for (int i = 0; i < 3000; ++i)
    {
        ASSERT_EQ(list->pool[i].f, GFX_RASTER_UNUSED) << i;
        ASSERT_EQ(list->pool[i].x, 0) << i;
        ASSERT_EQ(list->pool[i].next, nullptr) << i;
    }

    sfConfig.rows = 10;
    Polygon p(3, 0, nullptr);
    GFXDrawPoly(&surface, &p.poly);
    GFXSurface::deleteRasterList();
    EXPECT_TRUE(folder.logged("10 of 3000 Rasters Used"));
    EXPECT_FALSE(folder.logged("ALL"));
    EXPECT_EQ(list->pool, nullptr);
    EXPECT_EQ(list->maxRasters, 0);

    // Without a pool there is nothing to report.
    const std::string before = folder.assertLog();
    GFXSurface::deleteRasterList();
    EXPECT_EQ(folder.assertLog(), before);
}

TEST_F(PolyDraw, FullPoolIsWarnedAbout)
{
    GFXRasterList* list = GFXSurface::getRasterList();
    for (int i = 0; i < list->maxRasters; ++i)
        list->pool[i].f = 0;
    GFXSurface::deleteRasterList();
    const std::string log = folder.assertLog();
    const std::size_t warning = log.find("ALL 3000 rasters were used!  Possible memory overflow.");
    const std::size_t advice = log.find("Increase the size of the raster table");
    const std::size_t report = log.find("3000 of 3000 Rasters Used");
    ASSERT_NE(warning, std::string::npos);
    ASSERT_NE(advice, std::string::npos);
    ASSERT_NE(report, std::string::npos);
    EXPECT_LT(warning, advice);
    EXPECT_LT(advice, report);
    EXPECT_NE(log.rfind("WARNING: ", warning), std::string::npos);
}

TEST_F(PolyDraw, RasterListOfNoEntriesIsFatal)
{
    for (int n : {0, -5})
    {
        sfTrace.clear();
        EXPECT_FALSE(GFXSurface::createRasterList(n));
        EXPECT_EQ(sfTrace, "fatal: GFXSurface::createRasterList: Invalid number of entries.");
    }
    // The list that was there stays.
    EXPECT_EQ(GFXSurface::getRasterList()->maxRasters, 3000);
}

TEST_F(PolyDraw, RasterListMadeAgainReplacesThePool)
{
    GFXRasterList* list = GFXSurface::getRasterList();
    list->pool[0].f = 0;
    ASSERT_TRUE(GFXSurface::createRasterList(20));
    EXPECT_EQ(list->maxRasters, 20);
    EXPECT_EQ(list->unusedRasters, 20);
    EXPECT_EQ(list->pool[0].f, GFX_RASTER_UNUSED);
    EXPECT_FALSE(folder.logged("Rasters Used"));
    GFXSurface::deleteRasterList();
    EXPECT_TRUE(folder.logged("0 of 20 Rasters Used"));
}

// ---- The tables ----

TEST(PolyTables, RendererTableHoldsEachRendererAtItsIndices)
{
    // One distinct renderer per member, in member order.
    const GFXRendererTable spies = rendererSpies(std::make_index_sequence<GFX_RENDERER_ENTRIES>());
    const GFXRendererSet set = {spies[0],  spies[1],  spies[2],  spies[3],  spies[4],  spies[5],
                                spies[6],  spies[7],  spies[8],  spies[9],  spies[10], spies[11],
                                spies[12], spies[13], spies[14], spies[15], spies[16], spies[17],
                                spies[18], spies[19], spies[20], spies[21], spies[22], spies[23],
                                spies[24], spies[25], spies[26], spies[27], spies[28], spies[29]};
    // The member each index names, from the meaning of its bits alone: 1 shade, 2 texture,
    // 4 perspective, 8 transparent, 16 constant shade, 32 translucent, 64 linear path.
    struct Named
    {
        const char* name;
        GFXRenderer renderer;
    };
    const Named members[] = {
        {"Solid", set.renderSolid},
        {"Shade", set.renderShade},
        {"Texture", set.renderTexture},
        {"TextureShade", set.renderTextureShade},
        {"Persp", set.renderPersp},
        {"PerspShade", set.renderPerspShade},
        {"TextureTransparent", set.renderTextureTransparent},
        {"PerspTransparent", set.renderPerspTransparent},
        {"PerspTransparentShade", set.renderPerspTransparentShade},
        {"TextureConstShade", set.renderTextureConstShade},
        {"PerspConstShade", set.renderPerspConstShade},
        {"TextureTransparentConstShade", set.renderTextureTransparentConstShade},
        {"PerspTransparentConstShade", set.renderPerspTransparentConstShade},
        {"Translucent", set.renderTranslucent},
        {"TextureTranslucent", set.renderTextureTranslucent},
        {"PerspTranslucent", set.renderPerspTranslucent},
        {"LinearShade", set.renderLinearShade},
        {"LinearTexture", set.renderLinearTexture},
        {"LinearTextureShade", set.renderLinearTextureShade},
        {"LinearPersp", set.renderLinearPersp},
        {"LinearPerspShade", set.renderLinearPerspShade},
        {"LinearTextureTransparent", set.renderLinearTextureTransparent},
        {"LinearPerspTransparent", set.renderLinearPerspTransparent},
        {"LinearPerspTransparentShade", set.renderLinearPerspTransparentShade},
        {"LinearTextureConstShade", set.renderLinearTextureConstShade},
        {"LinearPerspConstShade", set.renderLinearPerspConstShade},
        {"LinearTextureTransparentConstShade", set.renderLinearTextureTransparentConstShade},
        {"LinearPerspTransparentConstShade", set.renderLinearPerspTransparentConstShade},
        {"LinearTextureTranslucent", set.renderLinearTextureTranslucent},
        {"LinearPerspTranslucent", set.renderLinearPerspTranslucent},
    };
    const auto nameOf = [](int e) -> std::string
    {
        const bool shade = e & 1, texture = e & 2, persp = e & 4, transparent = e & 8;
        const bool constShade = e & 16, translucent = e & 32, linear = e & 64;
        if ((persp && !texture) || (transparent && !texture) || (shade && constShade) ||
            (translucent && (shade || constShade)))
            return "";
        std::string n;
        if (!texture)
        {
            // Plain, constant-shade and translucent colour are one routine on both paths.
            if (translucent)
                return "Translucent";
            if (!shade)
                return "Solid";
            n = "Shade";
        }
        else
        {
            n = persp ? "Persp" : "Texture";
            if (translucent)
                n += "Translucent"; // texel 0 is looked up, transparent or not
            else
            {
                if (transparent && shade && !persp)
                    return ""; // no affine transparent Gouraud renderer
                if (transparent)
                    n += "Transparent";
                if (shade)
                    n += "Shade";
                if (constShade)
                    n += "ConstShade";
            }
        }
        return linear ? "Linear" + n : n;
    };
    GFXRendererTable expected{};
    for (int e = 0; e < GFX_RENDERER_ENTRIES; ++e)
    {
        const std::string name = nameOf(e);
        for (const Named& m : members)
            if (name == m.name)
                expected[e] = m.renderer;
        EXPECT_TRUE(name.empty() || expected[e]) << "no member named " << name;
    }
    const GFXRendererTable table = rendererTableOf(set);
    int empty = 0;
    for (int e = 0; e < GFX_RENDERER_ENTRIES; ++e)
    {
        EXPECT_EQ(table[e], expected[e]) << e;
        empty += table[e] == nullptr;
    }
    EXPECT_EQ(empty, 90);
    EXPECT_EQ(table[11], nullptr); // texture, transparent, Gouraud shade
    EXPECT_EQ(table[75], nullptr);
}

TEST(PolyTables, ScalerTableHoldsEachScalerAtItsIndices)
{
    const GFXScalerTable spies = scalerSpies(std::make_index_sequence<GFX_SCALER_ENTRIES>());
    const GFXScalerSet s = {spies[0],  spies[1],  spies[2],  spies[3],  spies[4],  spies[5],
                            spies[6],  spies[7],  spies[8],  spies[9],  spies[10], spies[11],
                            spies[12], spies[13], spies[14], spies[15], spies[16], spies[17]};
    const GFXScalerTable table = scalerTableOf(s);
    struct Row
    {
        int f;
        GFXScaler scaler;
    };
    // The indices GFXDrawPoly forms: 0-8 on the polygon path, 16-24 on the linear path.
    const Row formed[] = {
        {0, s.scalePlain},
        {1, s.scaleShade},
        {2, s.scaleTexture},
        {3, s.scaleTextureShade},
        {6, s.scalePersp},
        {7, s.scalePerspShade},
        {8, s.scaleHaze},
        {16, s.scalePlain},
        {17, s.scaleLinearShade},
        {18, s.scaleLinearTexture},
        {19, s.scaleLinearTextureShade},
        {22, s.scaleLinearPersp},
        {23, s.scaleLinearPerspShade},
        {24, s.scaleLinearHaze},
    };
    for (const Row& r : formed)
        EXPECT_EQ(table[r.f], r.scaler) << r.f;
    const Row hazed[] = {{9, s.scaleHazeShade},
                         {10, s.scaleHazeTexture},
                         {11, s.scaleHazeTextureShade},
                         {14, s.scaleHazePersp},
                         {15, s.scaleHazePerspShade}};
    for (const Row& r : hazed)
        EXPECT_EQ(table[r.f], r.scaler) << r.f;
    for (int f : {25, 26, 27, 30, 31})
        EXPECT_EQ(table[f], table[f - 8]) << f;
    // Perspective without texture has no scaler.
    for (int f : {4, 5, 12, 13, 20, 21, 28, 29})
        EXPECT_EQ(table[f], nullptr) << f;
}

// ---- The library's own stages: the shortcut past the clip stages ----

// GFXDrawPoly with the library's stages, renderers and scalers on a guarded surface whose
// clip rectangle lies inside it, with a shade map and a texture whose bytes all differ.
class PolyDrawLibrary : public ::testing::Test
{
public:
    static constexpr int kWidth = 40, kHeight = 34;

    PolyDrawLibrary() : surface(kWidth, kHeight)
    {
        savedStages = gfxPolyStages;
        savedRenderers = rendererTable;
        savedScalers = scalerTable;
        gfxPolyStages = libraryStages();
        rendererTable = rendererTableOf(mergeSets(gfxAffineRenderers, gfxPerspRenderers));
        scalerTable = scalerTableOf(gfxScalers);
        EXPECT_TRUE(GFXSurface::createRasterList(3000));
        shadeRows.resize(std::size_t{4} << (kShadeShift + 8));
        for (std::size_t i = 0; i < shadeRows.size(); ++i)
            shadeRows[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 13 + 1);
        palette.shadeShift = kShadeShift;
        palette.hazeShift = kHazeShift;
        palette.shadeMap = shadeRows.data();
        surface.attachPalette(&palette);
        texels.resize(256 * 256);
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u)
                texels[v * 256 + u] = (u + v) % 5 == 0 ? 0 : std::uint8_t(u * 3 + v * 5 + 1);
        texture.width = 256;
        texture.height = 256;
        texture.stride = 256;
        texture.bitDepth = 8;
        texture.bits = texels.data();
        surface.setClipRect(&kClip);
        surface.lock();
    }
    ~PolyDrawLibrary() override
    {
        surface.unlock();
        GFXSurface::deleteRasterList();
        palette.shadeMap = nullptr;
        texture.bits = nullptr;
        gfxPolyStages = savedStages;
        rendererTable = savedRenderers;
        scalerTable = savedScalers;
    }

    static GFXPolyStages libraryStages()
    {
        return mergeStages(mergeStages(gfxClipStages, gfxRasterizerStages),
                           mergeStages(gfxLinearWalkStages, gfxDepthClipStages));
    }

    // The surface's bytes, guards included, after drawing the polygon on a cleared surface.
    std::vector<std::uint8_t> drawn(Polygon& p, int flags)
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                *surface.getAddress(x, y) = std::uint8_t(x + y * kWidth);
        p.poly.flags = flags;
        GFXDrawPoly(&surface, &p.poly);
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < surface.getStride(); ++x)
                bytes.push_back(surface.at(x, y));
        return bytes;
    }

    static inline const IntRect kClip{6, 5, 33, 28};
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    GuardedSurface surface;
    GFXPalette palette;
    std::vector<std::uint8_t> shadeRows;
    std::vector<std::uint8_t> texels;
    GFXBitmap texture;

private:
    GFXPolyStages savedStages;
    GFXRendererTable savedRenderers;
    GFXScalerTable savedScalers;
};

// A polygon with one vertex just inside, on, or just across an edge of the clip rectangle
// (or a corner) gives the same bytes with the shortcut as through both clip stages, and takes
// the shortcut only when every vertex lies strictly inside.
TEST_F(PolyDrawLibrary, ShortcutPastTheClipStagesGivesTheStagesBytes)
{
    enum Edge
    {
        LEFT,
        RIGHT,
        TOP,
        BOTTOM
    };
    const int x0 = kClip.topLeft.x, y0 = kClip.topLeft.y;
    const int x1 = kClip.bottomRight.x, y1 = kClip.bottomRight.y;
    struct Shape
    {
        const char* name;
        std::vector<std::pair<int, int>> at;
        int moved[4]; // the vertex that moves to each edge
    };
    const Shape shapes[] = {
        {"triangle", {{20, 8}, {30, 20}, {10, 24}}, {2, 1, 0, 2}},
        {"quad", {{12, 8}, {28, 10}, {30, 24}, {10, 22}}, {3, 2, 0, 2}},
    };
    struct Place
    {
        const char* name;
        int step; // from inside to across, in the edge's own direction
        bool inside;
    };
    const Place places[] = {{"just inside", 0, true}, {"on", 1, false}, {"just across", 2, false}};
    const int flagSets[] = {0,
                            GFX_POLY_SHADE,
                            GFX_POLY_TEXTURE,
                            GFX_POLY_TEXTURE | GFX_POLY_SHADE,
                            GFX_POLY_TEXTURE | GFX_POLY_CONSTSHADE,
                            GFX_POLY_TEXTURE | GFX_POLY_TRANSPARENT,
                            GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE,
                            GFX_POLY_HAZE};
    for (const Shape& shape : shapes)
        for (int edge = LEFT; edge <= BOTTOM + 1; ++edge) // BOTTOM + 1: the top-left corner
            for (const Place& place : places)
                for (int flags : flagSets)
                {
                    Polygon p(static_cast<int>(shape.at.size()), flags, &texture);
                    for (std::size_t i = 0; i < shape.at.size(); ++i)
                    {
                        p.vertexRecords[i].x = shape.at[i].first;
                        p.vertexRecords[i].y = shape.at[i].second;
                        p.texRecords[i] = FloatPoint2(float(i * 40 + 3), float(i * 17 + 60));
                        p.shades[i] = std::int32_t(i) * 0x5000 + 0x1000;
                        p.hazes[i] = std::int32_t(i) * 0x9000 + 0x4000;
                    }
                    GFXVertex& v = p.vertexRecords[shape.moved[edge % 4]];
                    switch (edge)
                    {
                    case LEFT:
                        v.x = x0 + 1 - place.step;
                        break;
                    case RIGHT:
                        v.x = x1 + place.step;
                        break;
                    case TOP:
                        v.y = y0 + 1 - place.step;
                        break;
                    case BOTTOM:
                        v.y = y1 + place.step;
                        break;
                    default: // the top vertex into the corner
                    {
                        GFXVertex& corner = p.vertexRecords[shape.moved[TOP]];
                        corner.x = x0 + 1 - place.step;
                        corner.y = y0 + 1 - place.step;
                    }
                    }
                    const std::string what = std::string(shape.name) + " edge " +
                                             std::to_string(edge) + " " + place.name + " flags " +
                                             std::to_string(flags);
                    p.poly.flags = flags;
                    EXPECT_EQ(clipPolyInside(&p.poly, &kClip) != nullptr, place.inside) << what;

                    const std::vector<std::uint8_t> shortcut = drawn(p, flags);
                    gfxPolyStages.clipPolyInside = nullptr;
                    const std::vector<std::uint8_t> staged = drawn(p, flags);
                    gfxPolyStages = libraryStages();
                    ASSERT_TRUE(surface.guardsIntact()) << what;
                    ASSERT_EQ(shortcut, staged) << what;
                }
    EXPECT_EQ(folder.assertLog().find("invalid raster list"), std::string::npos);
}

// Only a clip rectangle on the surface vouches for the list: with one that reaches past the
// surface the finished list is still checked, and refused.
TEST_F(PolyDrawLibrary, ClipRectangleBeyondTheSurfaceLeavesTheListChecked)
{
    const IntRect wide(0, 0, kWidth + 20, kHeight - 1);
    surface.setClipRect(&wide);
    Polygon p(3, GFX_POLY_TEXTURE, &texture);
    p.vertexRecords[0].set(30, 4, 0, 1.0f);
    p.vertexRecords[1].set(kWidth + 10, 20, 0, 1.0f);
    p.vertexRecords[2].set(20, 24, 0, 1.0f);
    drawn(p, GFX_POLY_TEXTURE);
    EXPECT_TRUE(surface.guardsIntact());
    EXPECT_NE(folder.assertLog().find("GFXDrawPoly: invalid raster list - see raster.log."),
              std::string::npos);
}

// The general path's own rasterizer under another name: with it in the stages GFXDrawPoly
// draws every polygon the general way, through the same work.
bool generalTriRasterize(GFXPoly* poly, GFXRasterList* list)
{
    return polyTriRasterize(poly, list);
}

// What one draw leaves: the surface with its guards, the list header and its first rasters,
// the edge state, and what the assertion log and "raster.log" gained.
struct DrawResult
{
    std::vector<std::uint8_t> bytes;
    std::vector<std::intptr_t> header;
    std::vector<std::uint8_t> rasters;
    std::vector<std::uint8_t> edgeState;
    std::string log;
    std::string rasterLog;
    std::string trace;
    bool operator==(const DrawResult&) const = default;
};

// Textured triangles of every kind that the short path takes, and of the kinds next to it that
// it leaves alone, inside, on and across the clip rectangle, with refused textures and a clip
// rectangle past the surface: each leaves what the general path leaves, byte for byte.
TEST_F(PolyDrawLibrary, CommonTrianglePathLeavesWhatTheGeneralPathLeaves)
{
    const GFXEdgeState savedEdgeState = gfxEdgeState;
    AssertLog::setThrowOnFatal(false);
    const MessageBoxHook previousHook = setMessageBoxHook(answerIntoTrace);
    const IntRect pastSurface(0, 0, kWidth + 20, kHeight - 1);
    struct Shape
    {
        const char* name;
        int at[3][2];
        float uv[3][2];
        const IntRect* clip;
    };
    const Shape shapes[] = {
        {"flat top", {{8, 7}, {16, 7}, {8, 15}}, {{0, 0}, {7, 0}, {0, 7}}, &kClip},
        {"two stretches",
         {{20, 8}, {30, 20}, {10, 24}},
         {{3.25f, 60}, {43, 77.5f}, {83, 94}},
         &kClip},
        {"flat bottom",
         {{18, 6}, {31, 27}, {7, 27}},
         {{250.5f, -3}, {-20, 40.75f}, {9, 300}},
         &kClip},
        {"thin", {{10, 9}, {11, 26}, {12, 10}}, {{1, 2}, {200, 3}, {5, 190}}, &kClip},
        {"collinear", {{10, 10}, {20, 15}, {30, 20}}, {{0, 0}, {9, 9}, {18, 18}}, &kClip},
        {"one row", {{10, 12}, {25, 12}, {30, 12}}, {{0, 0}, {9, 9}, {18, 18}}, &kClip},
        {"on the left edge", {{6, 9}, {20, 12}, {12, 22}}, {{0, 0}, {30, 5}, {9, 40}}, &kClip},
        {"across the bottom", {{12, 20}, {28, 22}, {18, 31}}, {{0, 0}, {30, 5}, {9, 40}}, &kClip},
        {"past the surface",
         {{30, 4}, {kWidth + 10, 20}, {20, 24}},
         {{0, 0}, {30, 5}, {9, 40}},
         &pastSurface},
    };
    const int flagSets[] = {GFX_POLY_TEXTURE,
                            GFX_POLY_TEXTURE | GFX_POLY_TRANSPARENT,
                            GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE,
                            GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE | GFX_POLY_TRANSPARENT,
                            GFX_POLY_TEXTURE | GFX_POLY_CONSTSHADE,
                            GFX_POLY_TEXTURE | GFX_POLY_SHADE,
                            GFX_POLY_TEXTURE | GFX_POLY_ZBUFFER,
                            GFX_POLY_TEXTURE | GFX_POLY_HAZE,
                            GFX_POLY_TEXTURE | GFX_POLY_TRANSPARENT | GFX_POLY_SHADE,
                            GFX_POLY_PERSPECTIVE | GFX_POLY_TRANSPARENT};
    struct Texture
    {
        const char* name;
        bool bits;
        int width;
    };
    const Texture textures[] = {
        {"texture", true, 256}, {"no texels", false, 256}, {"narrow", true, 128}};

    int refusedTextures = 0;
    GFXRasterList* list = GFXSurface::getRasterList();
    const auto draw = [&](Polygon& p, int flags)
    {
        std::memset(list->pool, 0x5A, sizeof(GFXRaster) * 64);
        list->topY = list->height = list->unusedRasters = -7;
        list->nextFree = list->first = list->pool + 9;
        list->setSUInt(0x7171);
        list->setSVInt(0x7272);
        list->setSWInt(0x7373);
        list->ss = 0x1234;
        list->sz = 0x4321;
        list->color = 77;
        list->textureBits = nullptr;
        list->shadeMap = list->transTable = nullptr;
        list->hazeShift = list->shadeRows = 99;
        std::memset(&gfxEdgeState, 0x3C, sizeof gfxEdgeState);
        const std::string logBefore = folder.assertLog();
        const std::string rasterLogBefore = readFile("raster.log");
        sfTrace.clear();

        DrawResult r;
        r.bytes = drawn(p, flags);
        r.header = {list->topY,
                    list->height,
                    list->maxRasters,
                    list->unusedRasters,
                    reinterpret_cast<std::intptr_t>(list->nextFree),
                    reinterpret_cast<std::intptr_t>(list->first),
                    list->suInt(),
                    list->svInt(),
                    list->swInt(),
                    list->ss,
                    list->sz,
                    list->color,
                    reinterpret_cast<std::intptr_t>(list->textureBits),
                    reinterpret_cast<std::intptr_t>(list->shadeMap),
                    reinterpret_cast<std::intptr_t>(list->transTable),
                    list->hazeShift,
                    list->shadeRows};
        const auto* pool = reinterpret_cast<const std::uint8_t*>(list->pool);
        r.rasters.assign(pool, pool + sizeof(GFXRaster) * 64);
        const auto* edges = reinterpret_cast<const std::uint8_t*>(&gfxEdgeState);
        r.edgeState.assign(edges, edges + sizeof gfxEdgeState);
        r.log = folder.assertLog().substr(logBefore.size());
        r.rasterLog = readFile("raster.log").substr(rasterLogBefore.size());
        r.trace = sfTrace;
        // The log's session line comes with its first entry, whichever draw that is.
        if (const std::size_t line = r.log.find("=====\r\n"); line != std::string::npos)
            r.log.erase(0, r.log.find('\n', line) + 1);
        return r;
    };

    for (const Shape& shape : shapes)
        for (int flags : flagSets)
            for (const Texture& t : textures)
            {
                Polygon p(3, flags, &texture);
                for (int i = 0; i < 3; ++i)
                {
                    p.vertexRecords[i].set(shape.at[i][0], shape.at[i][1], i * 5 + 2,
                                           1.0f / float(i + 2));
                    p.texRecords[i] = FloatPoint2(shape.uv[i][0], shape.uv[i][1]);
                    p.shades[i] = i * 0x5000 + 0x1000;
                    p.hazes[i] = i * 0x9000 + 0x4000;
                }
                texture.bits = t.bits ? texels.data() : nullptr;
                texture.width = t.width;
                surface.setClipRect(shape.clip);
                const std::string what =
                    std::string(shape.name) + " flags " + std::to_string(flags) + " " + t.name;

                const DrawResult common = draw(p, flags);
                gfxPolyStages.polyTriRasterize = generalTriRasterize;
                const DrawResult general = draw(p, flags);
                gfxPolyStages = libraryStages();
                ASSERT_TRUE(surface.guardsIntact()) << what;
                EXPECT_EQ(common.bytes, general.bytes) << what;
                EXPECT_EQ(common.header, general.header) << what;
                EXPECT_EQ(common.rasters, general.rasters) << what;
                EXPECT_EQ(common.edgeState, general.edgeState) << what;
                EXPECT_EQ(common.log, general.log) << what;
                EXPECT_EQ(common.rasterLog, general.rasterLog) << what;
                EXPECT_EQ(common.trace, general.trace) << what;
                if (common.trace.find("the texture must be 256 x 256") != std::string::npos)
                    ++refusedTextures;
            }
    // The cases reach the refusals they were built for.
    EXPECT_EQ(refusedTextures, 2 * 9 * 9); // the untextured set checks no texture
    EXPECT_NE(folder.assertLog().find("invalid raster list"), std::string::npos);
    texture.bits = texels.data();
    texture.width = 256;
    setMessageBoxHook(previousHook);
    gfxEdgeState = savedEdgeState;
}

// The common path turns the texture steps into 16.16 by the SSE unit only while it rounds to
// nearest: in every other SSE mode its steps and pixels are still the general path's.
TEST_F(PolyDrawLibrary, CommonTriangleStepsIgnoreTheSSERoundingMode)
{
    const unsigned savedCsr = _mm_getcsr();
    struct Shape
    {
        int at[3][2];
        float uv[3][2];
    };
    // Steps with fractions above, below and at one half of 1/65536 texel, and a long one.
    const Shape shapes[] = {
        {{{20, 8}, {30, 20}, {10, 24}}, {{3.25f, 60}, {43, 77.5f}, {83, 94}}},
        {{{18, 6}, {31, 27}, {7, 27}}, {{250.5f, -3}, {-20, 40.75f}, {9, 300}}},
        {{{8, 7}, {16, 7}, {8, 15}},
         {{0, 0}, {0.5f / 65536.0f * 8.0f, 0}, {0, -1.5f / 65536.0f * 8.0f}}},
        {{{10, 9}, {12, 9}, {10, 26}}, {{0, 0}, {70000.0f, 0}, {0, 5}}},
    };
    GFXRasterList* list = GFXSurface::getRasterList();
    for (const testsse::Mode& mode : testsse::kModes)
        for (const Shape& shape : shapes)
        {
            Polygon p(3, GFX_POLY_TEXTURE, &texture);
            for (int i = 0; i < 3; ++i)
            {
                p.vertexRecords[i].set(shape.at[i][0], shape.at[i][1], 0, 1.0f);
                p.texRecords[i] = FloatPoint2(shape.uv[i][0], shape.uv[i][1]);
            }
            const std::string what = mode.name;
            _mm_setcsr(mode.csr);
            const std::vector<std::uint8_t> common = drawn(p, GFX_POLY_TEXTURE);
            const std::int32_t commonSU = list->suInt();
            const std::int32_t commonSV = list->svInt();
            gfxPolyStages.polyTriRasterize = generalTriRasterize;
            const std::vector<std::uint8_t> general = drawn(p, GFX_POLY_TEXTURE);
            gfxPolyStages = libraryStages();
            _mm_setcsr(savedCsr);
            ASSERT_TRUE(surface.guardsIntact()) << what;
            EXPECT_EQ(commonSU, list->suInt()) << what;
            EXPECT_EQ(commonSV, list->svInt()) << what;
            EXPECT_EQ(common, general) << what;
        }
}

} // namespace
