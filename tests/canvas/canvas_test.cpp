// The preview canvas over a dialog of the script host: the fills of untextured materials, the
// textured quad with the texture's transform, texture files that cannot be shown, and the main
// dialog's preview following the selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "assertlog.h"
#include "editorstate.h"
#include "fatals.h"
#include "fwwindow.h"
#include "g_bitmap_files.h"
#include "g_bitmap.h"
#include "g_cds.h"
#include "g_functab.h"
#include "g_pal.h"
#include "gdi.h"
#include "mcanvs.h"
#include "mlstate.h"
#include "p_raster.h"
#include "quorvdlg.h"
#include "quorvel.h"
#include "resource.h"
#include "scripthost.h"
#include "tempdir.h"
#include "vx_init.h"
#include "vxclasses.h"
#include "vx_mat.h"
#include "vx_search.h"
#include "vx_txman.h"

namespace
{

using namespace gfxfiles;

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Binary mode, so the bytes reach the file without any newline translation.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// An 8-bit BMP whose pixel (x, y) is gfxfiles::pixel(x, y).
void writeBitmap(const std::string& path, int width, int height)
{
    // Only the size is set; every other field keeps BmpSpec's default, which gives the pattern of
    // gfxfiles::pixel.
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    writeFile(path, bmpFile(spec));
}

class CanvasTest : public ::testing::Test
{
protected:
    // Each failure the host reports becomes a test failure; the assert log starts a new run,
    // surfaces get their function table before any is made, and a raster list of 3000 lives until
    // the destructor.
    CanvasTest()
    {
        host.setFailureHandler([](const std::string& failure) { ADD_FAILURE() << failure; });
        AssertLog::initialize();
        GFXCDSSurface::setFunctionTable(&gfxFunctionTable);
        registerVXClassesOnce();
        EXPECT_TRUE(GFXSurface::createRasterList(3000));
    }
    ~CanvasTest() override { GFXSurface::deleteRasterList(); }

    // Runs body with a canvas of width x height over a dialog; the canvas goes before the
    // dialog ends.
    void withCanvas(int width, int height, const std::function<void(Canvas&)>& body)
    {
        // The body runs inside the modal loop; the canvas lies at (4, 6) with id 2000, its pending
        // paints are delivered first, and it is destroyed before Escape ends the dialog.
        CDialog dialog(IDD_QUORVEL_DIALOG);
        host.runModal(
            dialog,
            [&](CDialog& d)
            {
                {
                    Canvas canvas;
                    ASSERT_TRUE(canvas.create(&d, RECT{4, 6, 4 + width, 6 + height}, 2000));
                    fwDeliverPaints();
                    body(canvas);
                }
                host.pressEscape(d);
            });
    }

    // The surface's pixels, row by row.
    static std::vector<std::vector<int>> pixels(Canvas& canvas)
    {
        // Pixels are read only between lock and unlock; the result is indexed as [y][x].
        GFXCDSSurface* s = canvas.getSurface();
        s->lock();
        std::vector<std::vector<int>> rows(s->getHeight(), std::vector<int>(s->getWidth()));
        for (int y = 0; y < s->getHeight(); ++y)
            for (int x = 0; x < s->getWidth(); ++x)
                rows[y][x] = *s->getAddress(x, y);
        s->unlock();
        return rows;
    }
    static std::vector<std::vector<int>> filled(int width, int height, int color)
    {
        return std::vector<std::vector<int>>(height, std::vector<int>(width, color));
    }

    // A one-level list whose material 0 is a Texture of the named file (which must exist now).
    static void textureList(const char* name, int flags)
    {
        // A texture material is set with the given flags before its name.
        theMaterialListEdit.createNew(1);
        theMaterialListEdit.setTexture(VX_LIGHT_UNLIT, flags);
        theMaterialListEdit.setTextureName(name);
    }

    // The constructor body runs after all three members exist, so the host is ready for its
    // failure handler; the destructor body runs before any of them is destroyed.
    EditorStateScope editorState;
    TempDir dir;
    ScriptHost host;
};

using Picture = std::vector<std::vector<int>>;

// ---- Untextured materials --------------------------------------------------------------------

struct FillCase
{
    const char* name;
    std::function<void()> setUp;
    int color;
};

// Lets gtest print a case by its name.
void PrintTo(const FillCase& c, std::ostream* out)
{
    *out << c.name;
}

class FillTest : public CanvasTest, public ::testing::WithParamInterface<FillCase>
{
};

TEST_P(FillTest, FillsTheWholeWindowWithOneColour)
{
    GetParam().setUp();
    withCanvas(60, 35,
               [&](Canvas& canvas)
               {
                   canvas.render();
                   EXPECT_EQ(pixels(canvas), filled(60, 35, GetParam().color));
                   // The last rectangle drawn covers 0..59 by 0..34, both ends inclusive: the
                   // whole 60 x 35 window.
                   const IntRect* last = canvas.getSurface()->getLastRect();
                   EXPECT_EQ(last->topLeft.x, 0);
                   EXPECT_EQ(last->topLeft.y, 0);
                   EXPECT_EQ(last->bottomRight.x, 59);
                   EXPECT_EQ(last->bottomRight.y, 34);
               });
}

// A palette whose entry 77 is the only one near orange.
void orangePalette()
{
    // Replaces the engine's palette: every entry black, only 77 orange.
    theEnginePalette = std::make_unique<GFXPalette>();
    for (PALETTEENTRY& e : theEnginePalette->palPalEntry)
        e = PALETTEENTRY{0, 0, 0, 0};
    theEnginePalette->palPalEntry[77] = PALETTEENTRY{250, 130, 10, 0};
}

// With no list, a null material or an RGB material without a palette the fill is 255; Palette12
// fills 12; with the orange palette RGB (255, 128, 0) takes entry 77.
const FillCase fillCases[] = {
    {"NoList", [] {}, 255},
    {"Null", [] { theMaterialListEdit.createNew(1); }, 255},
    {"Palette12",
     []
     {
         theMaterialListEdit.createNew(1);
         theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 12);
     },
     12},
    // The index stored with an RGB material is not its colour.
    {"RgbWithoutPalette",
     []
     {
         theMaterialListEdit.createNew(1);
         theMaterialListEdit.setRGB(VX_LIGHT_FLAT, 255, 128, 0);
     },
     255},
    {"RgbTakesTheNearestPaletteColour",
     []
     {
         orangePalette();
         theMaterialListEdit.createNew(1);
         theMaterialListEdit.setRGB(VX_LIGHT_FLAT, 255, 128, 0);
     },
     77},
};

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Materials, FillTest, ::testing::ValuesIn(fillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, FillReachesTheWindowInThePaletteColour)
{
    orangePalette();
    theMaterialListEdit.createNew(1);
    theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 77);
    withCanvas(60, 35,
               [&](Canvas& canvas)
               {
                   canvas.render();
                   // The window's pixels come through the palette: index 77 reaches both corners
                   // as (250, 130, 10).
                   EXPECT_EQ(gdiWindowPixel(canvas.m_hWnd, 0, 0), gdiPixel(250, 130, 10));
                   EXPECT_EQ(gdiWindowPixel(canvas.m_hWnd, 59, 34), gdiPixel(250, 130, 10));
                   // The surface holds the engine's palette object itself.
                   EXPECT_EQ(canvas.getSurface()->getPalette(), theEnginePalette.get());
               });
}

// ---- Textures --------------------------------------------------------------------------------

TEST_F(CanvasTest, QuadOfA60By35WindowReachesOnePixelPastTheFill)
{
    writeBitmap(dir.file("tex.bmp"), 4, 4);
    textureList("tex.bmp", 0);
    withCanvas(60, 35,
               [&](Canvas& canvas)
               {
                   canvas.render();
                   const GFXVertex* v = canvasQuadVertices();
                   // The corners lie on 60 and 35, one past the last pixel (59, 34), so no column
                   // or row of the window is left out.
                   const int expected[4][2] = {{0, 0}, {60, 0}, {60, 35}, {0, 35}};
                   for (int i = 0; i < 4; ++i)
                   {
                       EXPECT_EQ(v[i].x, expected[i][0]) << i;
                       EXPECT_EQ(v[i].y, expected[i][1]) << i;
                       EXPECT_EQ(v[i].z, 0) << i;
                       EXPECT_EQ(v[i].w, 0.0f) << i;
                   }
                   const FloatPoint2* uv = canvasQuadTexCoords();
                   EXPECT_EQ(uv[2].x, 1.0f);
                   EXPECT_EQ(uv[2].y, 1.0f);
                   // Every pixel is a texel: the quad leaves no column or row of the window.
                   for (const std::vector<int>& row : pixels(canvas))
                       for (int p : row)
                           EXPECT_TRUE(p >= 1 && p <= 52 && p != 255) << p;
               });
}

struct TexelCase
{
    const char* name;
    int flags;
    // The texture coordinate (0..1 on both axes) that shows at a point of the window's
    // coordinates (0..1 on both axes).
    std::function<FloatPoint2(float sx, float sy)> map;
};

void PrintTo(const TexelCase& c, std::ostream* out)
{
    *out << c.name;
}

class TexelTest : public CanvasTest, public ::testing::WithParamInterface<TexelCase>
{
};

// A 4 x 4 texture over a 64 x 64 window: with power-of-two sizes every step is exact, so each
// pixel shows the texel under its top-left corner, the texture's last column and row only at
// the far edge (its coordinates run from 0 to width - 1).
TEST_P(TexelTest, ShowsTheTextureThroughItsTransform)
{
    constexpr int SIZE = 64;
    writeBitmap(dir.file("tex.bmp"), 4, 4);
    textureList("tex.bmp", GetParam().flags);
    withCanvas(SIZE, SIZE,
               [&](Canvas& canvas)
               {
                   canvas.render();
                   Picture expected = filled(SIZE, SIZE, 0);
                   for (int y = 0; y < SIZE; ++y)
                       for (int x = 0; x < SIZE; ++x)
                       {
                           // The window fraction goes through the case's map and is scaled by 3,
                           // the last texel index, then truncated: under Plain x = 48 gives 0.75 *
                           // 3 = 2.25, column 2; under FlipX x = 0 gives 1.0 * 3, column 3.
                           const FloatPoint2 t = GetParam().map(x / float(SIZE), y / float(SIZE));
                           expected[y][x] =
                               pixel(static_cast<int>(t.x * 3.0f), static_cast<int>(t.y * 3.0f));
                       }
                   EXPECT_EQ(pixels(canvas), expected);
               });
}

// FlipX and FlipY mirror one axis each; Rotate takes the window's y as the texture's x and 1 - x
// as its y.
const TexelCase texelCases[] = {
    {"Plain", 0, [](float sx, float sy) { return FloatPoint2(sx, sy); }},
    {"FlipXMirrorsTheColumns", VX_TEX_FLIPX,
     [](float sx, float sy) { return FloatPoint2(1.0f - sx, sy); }},
    {"FlipYMirrorsTheRows", VX_TEX_FLIPY,
     [](float sx, float sy) { return FloatPoint2(sx, 1.0f - sy); }},
    {"RotateSwapsTheAxes", VX_TEX_ROTATE,
     [](float sx, float sy) { return FloatPoint2(sy, 1.0f - sx); }},
};

INSTANTIATE_TEST_SUITE_P(Transforms, TexelTest, ::testing::ValuesIn(texelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, TextureIsHeldUntilTheNextPreviewAndReloadedOnEveryRender)
{
    writeBitmap(dir.file("tex.bmp"), 4, 4);
    textureList("tex.bmp", 0);
    withCanvas(16, 16,
               [&](Canvas& canvas)
               {
                   canvas.render();
                   // After the first render the texture sits on one sheet whose map defs are
                   // locked once.
                   Sheet* page = VXTextureManager::getSheetList();
                   ASSERT_NE(page, nullptr);
                   ASSERT_NE(page->getMapDefs(), nullptr);
                   EXPECT_EQ(page->getMapDefs()->getLockCount(), 1);
                   canvas.render();
                   // The second render reloads the texture, yet there is still one sheet and the
                   // lock count stays 1.
                   EXPECT_EQ(VXTextureManager::getSheetCount(), 1);
                   ASSERT_NE(page->getMapDefs(), nullptr);
                   EXPECT_EQ(page->getMapDefs()->getLockCount(), 1);
                   // A Palette preview replaces the copy: the texture leaves its page.
                   theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 12);
                   canvas.render();
                   EXPECT_TRUE(page->isEmpty());
               });
}

struct FolderCase
{
    const char* name;
    bool inListFolder; // else in a folder of its own, which the search path names
};

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextureFolderTest : public CanvasTest, public ::testing::WithParamInterface<FolderCase>
{
};

// The list was saved and read in a folder of its own; the current folder holds no texture any
// more (a file dialog has moved it elsewhere since).
TEST_P(TextureFolderTest, NameIsFoundOutsideTheCurrentFolder)
{
    const std::filesystem::path lists = dir.file("lists");
    const std::filesystem::path textures = dir.file("textures");
    std::filesystem::create_directory(lists);
    std::filesystem::create_directory(textures);
    writeBitmap(dir.file("tex.bmp"), 4, 4);
    textureList("tex.bmp", 0);
    // The file moves after the name is set and before the list is saved, so the current folder no
    // longer holds it.
    std::filesystem::rename(dir.file("tex.bmp"),
                            (GetParam().inListFolder ? lists : textures) / "tex.bmp");
    ASSERT_TRUE(theMaterialListEdit.setFileName("tex.zml", (lists / "tex.zml").string().c_str()));
    ASSERT_TRUE(theMaterialListEdit.fSaveMaterialList());
    ASSERT_TRUE(theMaterialListEdit.fReadMaterialList());
    // Reading the list stores the list's folder as the texture path.
    ASSERT_STREQ(theMaterialListEdit.getTexturePath(), lists.string().c_str());
    // The texture dialog leaves a file's path as the search path.
    VXSetSearchPath(GetParam().inListFolder ? (lists / "tex.zml").string().c_str()
                                            : textures.string().c_str());
    withCanvas(8, 8,
               [&](Canvas& canvas)
               {
                   canvas.render();
                   // No box means the file was found; the top-left pixel shows texel (0, 0).
                   EXPECT_TRUE(host.messageBoxes().empty());
                   EXPECT_EQ(pixels(canvas)[0][0], pixel(0, 0));
               });
}

const FolderCase folderCases[] = {
    {"ListFolder", true},
    {"SearchPath", false},
};

INSTANTIATE_TEST_SUITE_P(Folders, TextureFolderTest, ::testing::ValuesIn(folderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, MissingFileIsReportedOncePerSelectionAndKeepsThePicture)
{
    // The file exists while its name is set and is gone before the first render; material 1,
    // Palette 12, is the one selected.
    writeBitmap(dir.file("gone.bmp"), 4, 4);
    textureList("gone.bmp", 0);
    theMaterialListEdit.appendMaterial();
    theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 12);
    std::filesystem::remove(dir.file("gone.bmp"));
    withCanvas(20, 10,
               [&](Canvas& canvas)
               {
                   canvas.render(); // material 1: Palette 12
                   theMaterialListEdit.setCurrent(0);
                   // The answer is queued for the next box.
                   host.answerMessageBox(IDOK);
                   canvas.render();
                   ASSERT_EQ(host.messageBoxes().size(), 1u);
                   EXPECT_EQ(host.messageBoxes()[0].text, "Unable to load Bitmap - gone.bmp");
                   EXPECT_EQ(host.messageBoxes()[0].type & 0xF, unsigned(MB_OK));
                   // Repaints of the same selection say nothing more.
                   canvas.render();
                   canvas.Invalidate(TRUE);
                   fwDeliverPaints();
                   EXPECT_EQ(host.messageBoxes().size(), 1u);
                   // The failed load keeps material 1's picture of 12.
                   EXPECT_EQ(pixels(canvas), filled(20, 10, 12));
                   // Selected again after another line: told again.
                   theMaterialListEdit.setCurrent(1);
                   canvas.render();
                   theMaterialListEdit.setCurrent(0);
                   host.answerMessageBox(IDOK);
                   canvas.render();
                   // Selecting material 0 again after material 1 shows the box a second time.
                   EXPECT_EQ(host.messageBoxes().size(), 2u);
               });
}

TEST_F(CanvasTest, TextureWithAnEmptyNameDrawsNothingAndSaysNothing)
{
    theMaterialListEdit.createNew(1);
    theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 12);
    withCanvas(10, 10,
               [&](Canvas& canvas)
               {
                   canvas.render();
                   // A texture without a name draws nothing new and shows no box.
                   theMaterialListEdit.setTexture(VX_LIGHT_FLAT, 0);
                   canvas.render();
                   EXPECT_EQ(pixels(canvas), filled(10, 10, 12));
                   EXPECT_TRUE(host.messageBoxes().empty());
               });
}

struct LargeCase
{
    const char* name;
    int width;
    int height;
    const char* text;
};

void PrintTo(const LargeCase& c, std::ostream* out)
{
    *out << c.name;
}

class LargeBitmapTest : public CanvasTest, public ::testing::WithParamInterface<LargeCase>
{
};

// Refused before the texture manager, which could not place it: no page is opened, nothing is
// locked (a lock would look for a texture no page holds) and the picture stays.
TEST_P(LargeBitmapTest, IsRefusedOnceWithoutReachingTheTextureManager)
{
    const LargeCase& c = GetParam();
    writeBitmap(dir.file("big.bmp"), c.width, c.height);
    theMaterialListEdit.createNew(1);
    theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 12);
    withCanvas(10, 10,
               [&](Canvas& canvas)
               {
                   // The texture is chosen inside the body, after the first paint, so only the
                   // renders below try it.
                   theMaterialListEdit.setTexture(VX_LIGHT_UNLIT, 0);
                   theMaterialListEdit.setTextureName("big.bmp");
                   ASSERT_EQ(VXTextureManager::getSheetCount(), 0);
                   host.answerMessageBox(IDOK);
                   // "" from fatalText means the render raised no fatal assertion.
                   EXPECT_EQ(fatalText([&] { canvas.render(); }), "");
                   // The second render adds no box: the refusal is reported once for the
                   // selection.
                   canvas.render();
                   ASSERT_EQ(host.messageBoxes().size(), 1u);
                   EXPECT_EQ(host.messageBoxes()[0].text, c.text);
                   EXPECT_EQ(VXTextureManager::getSheetCount(), 0);
                   EXPECT_EQ(pixels(canvas), filled(10, 10, 12));
               });
}

// One side of 257 with the other side 4; each gives its own refusal text.
const LargeCase largeCases[] = {
    {"Wide", 257, 4, "Bitmap too wide"},
    {"Tall", 4, 257, "Bitmap too tall"},
};

INSTANTIATE_TEST_SUITE_P(Pages, LargeBitmapTest, ::testing::ValuesIn(largeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- showTexture -----------------------------------------------------------------------------

TEST_F(CanvasTest, ShowTextureDrawsAFileWithoutTouchingTheDocument)
{
    writeBitmap(dir.file("file.bmp"), 4, 4);
    withCanvas(64, 64,
               [&](Canvas& canvas)
               {
                   // Flipped on x, the top-left shows column 3; at (63, 63) column 0 and row 2,
                   // since 63/64 * 3 truncates to 2.
                   canvas.showTexture("file.bmp", dir.file("file.bmp").c_str(), VX_LIGHT_FLAT,
                                      VX_TEX_FLIPX);
                   const Picture shown = pixels(canvas);
                   EXPECT_EQ(shown[0][0], pixel(3, 0));
                   EXPECT_EQ(shown[63][63], pixel(0, 2));
                   // No material list is made: the document stays invalid.
                   EXPECT_EQ(theMaterialListEdit.isValid(), 0);
                   // The local material is gone, and its texture with it.
                   EXPECT_TRUE(VXTextureManager::getSheetList()->isEmpty());

                   host.answerMessageBox(IDOK);
                   canvas.showTexture("missing.bmp", dir.file("missing.bmp").c_str(), 0, 0);
                   ASSERT_EQ(host.messageBoxes().size(), 1u);
                   // The box names the path given, not the name.
                   EXPECT_EQ(host.messageBoxes()[0].text,
                             "Unable to load Bitmap - " + dir.file("missing.bmp"));
                   EXPECT_EQ(pixels(canvas), shown);
                   // An empty name shows no box.
                   canvas.showTexture("", dir.file("file.bmp").c_str(), 0, 0);
                   EXPECT_EQ(host.messageBoxes().size(), 1u);
               });
}

// A page that holds the cut name already keeps its pixels: what is drawn shows the name used.
TEST_F(CanvasTest, ShowTextureRegistersALongNameUnderItsFirstNineteenCharacters)
{
    writeBitmap(dir.file("file.bmp"), 4, 4);
    std::unique_ptr<GFXBitmap> held = GFXBitmap::create(4, 4, 8);
    std::fill(held->bits, held->bits + held->imageSize, std::uint8_t{200});
    // The name used by showTexture, cut to its first 19 characters, is registered here with a
    // bitmap of all 200.
    ASSERT_NE(VXTextureManager::registerTexture("a-name-of-25-charac", held.get()), nullptr);
    withCanvas(8, 8,
               [&](Canvas& canvas)
               {
                   canvas.showTexture("a-name-of-25-characters.x", dir.file("file.bmp").c_str(),
                                      VX_LIGHT_UNLIT, 0);
                   // The page already holding the cut name keeps its pixels, so 200 is drawn
                   // instead of the file's pattern.
                   EXPECT_EQ(pixels(canvas), filled(8, 8, 200));
               });
}

// ---- The main dialog -------------------------------------------------------------------------

Canvas* previewOf(CWnd& dialog)
{
    // Finds the dialog's first child window whose object is a Canvas.
    for (FwWindow* child : fwRecordOf(&dialog)->children)
        if (auto* canvas = dynamic_cast<Canvas*>(child->object))
            return canvas;
    return nullptr;
}

TEST_F(CanvasTest, MainDialogPreviewLiesOverItsPlaceholderAndFollowsTheSelection)
{
    theMaterialListEdit.createNew(1);
    theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 12);
    theMaterialListEdit.appendMaterial();
    theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 40);
    host.expectDialog(
        [&](CDialog& d)
        {
            Canvas* canvas = previewOf(d);
            ASSERT_NE(canvas, nullptr);
            // The preview takes the placeholder's control id and exactly its rectangle.
            EXPECT_EQ(canvas->GetDlgCtrlID(), IDC_PREVIEW);
            RECT placeholder;
            RECT preview;
            d.GetDlgItem(IDC_PREVIEW)->GetWindowRect(&placeholder);
            canvas->GetWindowRect(&preview);
            EXPECT_EQ(preview.left, placeholder.left);
            EXPECT_EQ(preview.top, placeholder.top);
            EXPECT_EQ(preview.right, placeholder.right);
            EXPECT_EQ(preview.bottom, placeholder.bottom);
            const int w = placeholder.right - placeholder.left;
            const int h = placeholder.bottom - placeholder.top;
            EXPECT_EQ(canvas->getSurface()->getWidth(), w);
            EXPECT_EQ(canvas->getSurface()->getHeight(), h);

            // The first paint shows the selected material, the last appended one.
            EXPECT_EQ(pixels(*canvas), filled(w, h, 40));
            host.selectItem(d, IDC_MAT_LIST_BOX, 0);
            EXPECT_EQ(pixels(*canvas), filled(w, h, 12));
            // Null Entry repaints the dialog, and with it the preview.
            host.click(d, IDC_BUTTON_MT_NULL);
            // Null Entry draws 255, as a null material does.
            EXPECT_EQ(pixels(*canvas), filled(w, h, 255));
            // IDNO is queued for the box that comes up while the dialog closes.
            host.answerMessageBox(IDNO);
            host.close(d);
        });
    // InitInstance returns FALSE once the modal dialog has ended.
    EXPECT_FALSE(theApp.InitInstance());
}

TEST_F(CanvasTest, MainDialogPreviewTakesANewPalette)
{
    theMaterialListEdit.createNew(1);
    theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 77);
    host.expectDialog(
        [&](CDialog& d)
        {
            Canvas* canvas = previewOf(d);
            ASSERT_NE(canvas, nullptr);
            GFXPalette orange;
            orange.palPalEntry[77] = PALETTEENTRY{250, 130, 10, 0};
            // The palette is written to a file, and the file dialog is answered with its path
            // before Palette Open is chosen.
            ASSERT_TRUE(orange.write(dir.file("orange.qpl").c_str(), 0));
            host.answerFileDialog(dir.file("orange.qpl"));
            host.menuCommand(d, ID_PALETTE_OPEN);
            // The window then shows index 77 through the new palette as (250, 130, 10).
            EXPECT_EQ(gdiWindowPixel(canvas->m_hWnd, 1, 1), gdiPixel(250, 130, 10));
            host.answerMessageBox(IDNO);
            host.close(d);
        });
    EXPECT_FALSE(theApp.InitInstance());
}

} // namespace
