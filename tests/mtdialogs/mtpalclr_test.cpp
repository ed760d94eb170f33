// The Select Palette Color dialog and its grid, driven through the script host: the opening
// state for every kind of material, the 16 x 16 cells, clicks and double-clicks, the cells'
// colours read back from the list's framebuffer beside the preview's, and the palette messages.
#include "mtfixture.h"

#include "g_cds.h"
#include "g_functab.h"
#include "g_pal.h"
#include "mcanvs.h"
#include "mtpalclr.h"
#include "resource.h"

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF FRAME = RGB(1, 1, 1);

CListBox& grid(CWnd& d)
{
    return *dynamic_cast<CListBox*>(d.GetDlgItem(IDC_PALETTE_LIST));
}

RECT cell(CWnd& d, int index)
{
    RECT r{};
    EXPECT_NE(grid(d).GetItemRect(index, &r), LB_ERR) << index;
    return r;
}

COLORREF systemColour(int index)
{
    HDC screen = ::GetDC(nullptr);
    PALETTEENTRY e{};
    GetSystemPaletteEntries(screen, static_cast<UINT>(index), 1, &e);
    ::ReleaseDC(nullptr, screen);
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

// An application palette of 236 colours, entry j = (j, 255 - j, 77), none of them a static one.
void makeApplicationPalette()
{
    struct
    {
        WORD version;
        WORD count;
        PALETTEENTRY entries[236];
    } log{0x300, 236, {}};
    for (int j = 0; j < 236; ++j)
        log.entries[j] =
            PALETTEENTRY{static_cast<BYTE>(j), static_cast<BYTE>(255 - j), 77, PC_NOCOLLAPSE};
    theApplicationPalette = std::make_unique<CPalette>();
    ASSERT_TRUE(theApplicationPalette->CreatePalette(reinterpret_cast<LOGPALETTE*>(&log)));
}

// The preview needs the drawing function table and the raster list; the palettes a case loads
// are put back.
class PalClrTest : public MaterialDialogTest
{
protected:
    PalClrTest()
    {
        GFXCDSSurface::setFunctionTable(&gfxFunctionTable);
        EXPECT_TRUE(GFXSurface::createRasterList(3000));
    }
    ~PalClrTest() override
    {
        theEnginePalette.reset();
        theApplicationPalette.reset();
        GFXSurface::deleteRasterList();
    }
};

const std::string SAMPLE_PALETTE =
    (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "samples" /
     "sample.qpl")
        .string();

struct OpeningCase
{
    const char* name;
    MaterialCase material;
    int selected;
    int lightingButton;
    bool defaultTraced;
};

void PrintTo(const OpeningCase& c, std::ostream* out)
{
    *out << c.name;
}

class PalClrOpening : public PalClrTest, public ::testing::WithParamInterface<OpeningCase>
{
};

// The dialog opens on the material's index and lighting; anything but a Palette material opens
// on cell 0 and Flat. Cancel changes nothing.
TEST_P(PalClrOpening, SelectsTheMaterialsCellAndLighting)
{
    const OpeningCase& c = GetParam();
    setMaterial(c.material);
    const std::string before = doc().describeMaterial(0);
    mtPalClr dialog;
    const INT_PTR result =
        host.runModal(dialog,
                      [&](CDialog& d)
                      {
                          EXPECT_EQ(grid(d).GetCount(), 256);
                          EXPECT_EQ(grid(d).GetCurSel(), c.selected);
                          for (int id : {IDC_PAL_SMOOTH, IDC_PAL_FLAT, IDC_PAL_UNLIT})
                              EXPECT_EQ(checked(d, id), id == c.lightingButton) << id;
                          if (c.selected >= 0)
                          {
                              // The selected cell is framed.
                              const RECT r = cell(d, c.selected);
                              EXPECT_EQ(pixelOf(grid(d), r.left, r.top), FRAME);
                              EXPECT_EQ(pixelOf(grid(d), r.right - 1, r.bottom - 1), FRAME);
                          }
                          host.click(d, IDCANCEL);
                      });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(doc().describeMaterial(0), before);
    EXPECT_EQ(doc().isModified(), 0);
    EXPECT_EQ(host.trace().find("mtPalColor::OnDialogInit() default lighting condition\n") !=
                  std::string::npos,
              c.defaultTraced);
}

INSTANTIATE_TEST_SUITE_P(
    Materials, PalClrOpening,
    ::testing::Values(
        OpeningCase{"Null", {VX_MAT_NULL, 0, 0, 0, 0, 0}, 0, IDC_PAL_FLAT, false},
        OpeningCase{"RGB", {VX_MAT_RGB, 2, 0, 255, 0, 0}, 0, IDC_PAL_FLAT, false},
        OpeningCase{"Texture", {VX_MAT_TEXTURE, 0, 0, 0, 0, 0}, 0, IDC_PAL_FLAT, false},
        OpeningCase{
            "Palette200Smooth", {VX_MAT_PALETTE, 2, 200, 0, 0, 0}, 200, IDC_PAL_SMOOTH, false},
        OpeningCase{"Palette37Unlit", {VX_MAT_PALETTE, 0, 37, 0, 0, 0}, 37, IDC_PAL_UNLIT, false},
        OpeningCase{"Palette12Flat", {VX_MAT_PALETTE, 1, 12, 0, 0, 0}, 12, IDC_PAL_FLAT, false},
        OpeningCase{"PaletteLighting5", {VX_MAT_PALETTE, 5, 3, 0, 0, 0}, 3, IDC_PAL_UNLIT, true},
        OpeningCase{"PaletteIndex300", {VX_MAT_PALETTE, 1, 300, 0, 0, 0}, -1, IDC_PAL_FLAT, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PalClrTest, OkOnAnRgbMaterialMakesItPaletteFlatZero)
{
    setMaterial({VX_MAT_RGB, 2, 0, 10, 20, 30});
    mtPalClr dialog;
    EXPECT_EQ(host.runModal(dialog, [&](CDialog& d) { host.click(d, IDOK); }), IDOK);
    EXPECT_STREQ(doc().describeMaterial(0), "0 Palette, Flat (0)");
    EXPECT_EQ(doc().isModified(), 1);
}

// An index outside the palette selects no cell; OK stores it again.
TEST_F(PalClrTest, OkWithoutASelectedCellKeepsTheStoredIndex)
{
    setMaterial({VX_MAT_PALETTE, 1, 300, 0, 0, 0});
    mtPalClr dialog;
    EXPECT_EQ(host.runModal(dialog, [&](CDialog& d) { host.pressEnter(d); }), IDOK);
    EXPECT_EQ(doc().getPaletteIndex(), 300);
    EXPECT_EQ(doc().getLighting(), VX_LIGHT_FLAT);
}

// The list of 175 x 165 dialog units has a 262 x 268 client area: 16 x 16 cells of 16 pixels,
// index i in column i / 16 and row i % 16.
TEST_F(PalClrTest, GridCellsAreSixteenPixelsWithIndex200AtColumn12Row8)
{
    setMaterial({VX_MAT_NULL, 0, 0, 0, 0, 0});
    mtPalClr dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      RECT client;
                      grid(d).GetClientRect(&client);
                      EXPECT_EQ(client.right, 262);
                      EXPECT_EQ(client.bottom, 268);
                      EXPECT_EQ(grid(d).GetItemHeight(0), 16);
                      struct Place
                      {
                          int index;
                          RECT r;
                      };
                      const Place places[] = {{0, {0, 0, 16, 16}},
                                              {15, {0, 240, 16, 256}},
                                              {16, {16, 0, 32, 16}},
                                              {200, {192, 128, 208, 144}},
                                              {255, {240, 240, 256, 256}}};
                      for (const Place& p : places)
                      {
                          const RECT r = cell(d, p.index);
                          EXPECT_EQ(r.left, p.r.left) << p.index;
                          EXPECT_EQ(r.top, p.r.top) << p.index;
                          EXPECT_EQ(r.right, p.r.right) << p.index;
                          EXPECT_EQ(r.bottom, p.r.bottom) << p.index;
                      }
                      host.pressEscape(d);
                  });
    EXPECT_NE(host.trace().find("mtPalClr::OnInitDialog()\n"
                                "--> list box has dimensions (0, 0, 262, 268)\n"),
              std::string::npos);
}

TEST_F(PalClrTest, ClickSelectsACellAndDoubleClickStoresIt)
{
    setMaterial({VX_MAT_PALETTE, 1, 5, 0, 0, 0});
    mtPalClr dialog;
    const INT_PTR result =
        host.runModal(dialog,
                      [&](CDialog& d)
                      {
                          host.selectItem(d, IDC_PALETTE_LIST, 200);
                          EXPECT_EQ(grid(d).GetCurSel(), 200);
                          // The new cell gains the frame, the old one is drawn without it.
                          EXPECT_EQ(pixelOf(grid(d), 192, 128), FRAME);
                          const RECT old = cell(d, 5);
                          EXPECT_EQ(pixelOf(grid(d), old.left, old.top), WHITE);
                          EXPECT_EQ(doc().getPaletteIndex(), 5); // nothing stored yet
                          host.click(d, IDC_PAL_SMOOTH);
                          host.doubleClickItem(d, IDC_PALETTE_LIST, 200);
                      });
    EXPECT_EQ(result, IDOK);
    EXPECT_STREQ(doc().describeMaterial(0), "0 Palette, Smooth (200)");
    EXPECT_EQ(doc().isModified(), 1);
}

TEST_F(PalClrTest, DoubleClickOnCell37StoresItWithTheChosenLighting)
{
    setMaterial({VX_MAT_NULL, 0, 0, 0, 0, 0});
    mtPalClr dialog;
    const INT_PTR result = host.runModal(dialog,
                                         [&](CDialog& d)
                                         {
                                             host.click(d, IDC_PAL_UNLIT);
                                             host.doubleClickItem(d, IDC_PALETTE_LIST, 37);
                                         });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(doc().getType(), VX_MAT_PALETTE);
    EXPECT_EQ(doc().getPaletteIndex(), 37);
    EXPECT_EQ(doc().getLighting(), VX_LIGHT_UNLIT);
}

// The preview of a Palette material of index i over the dialog: the colour of its window.
COLORREF previewColour(CWnd& d, int index)
{
    theMaterialListEdit.setPalette(VX_LIGHT_FLAT, index);
    Canvas canvas;
    EXPECT_TRUE(canvas.create(&d, RECT{300, 200, 330, 220}, 2000));
    canvas.render();
    return pixelOf(canvas, 15, 10);
}

// The colour in the middle of cell i of the grid, as its framebuffer holds it.
COLORREF cellColour(CWnd& d, int index)
{
    const RECT r = cell(d, index);
    return pixelOf(grid(d), r.left + 8, r.top + 8);
}

// Cell i shows what the preview shows for Palette i, with and without a loaded palette, at both
// static ends and across the loaded palette's own entries, whether the grid was drawn before
// the previews changed the display's palette or after.
TEST_F(PalClrTest, CellsShowThePreviewsColourOfTheirIndex)
{
    const int indices[] = {0, 5, 9, 10, 11, 100, 187, 200, 235, 236, 240, 245, 246, 250, 255};
    for (const bool withPalette : {false, true})
    {
        if (withPalette)
        {
            ASSERT_EQ(loadPalette(SAMPLE_PALETTE.c_str()), 1);
        }
        setMaterial({VX_MAT_NULL, 0, 0, 0, 0, 0});
        mtPalClr dialog;
        host.runModal(dialog,
                      [&](CDialog& d)
                      {
                          std::vector<COLORREF> before;
                          for (const int i : indices)
                              before.push_back(cellColour(d, i));
                          grid(d).Invalidate(TRUE);
                          fwDeliverPaints();
                          for (std::size_t n = 0; n < std::size(indices); ++n)
                          {
                              const int i = indices[n];
                              const COLORREF preview = previewColour(d, i);
                              EXPECT_EQ(before[n], preview)
                                  << i << (withPalette ? " with" : " without");
                              EXPECT_EQ(cellColour(d, i), preview)
                                  << i << (withPalette ? " with" : " without") << ", drawn again";
                          }
                          // Cell 200 (192, 128)-(208, 144): its middle is (194, 130)-(205, 141).
                          CListBox& list = grid(d);
                          EXPECT_EQ(pixelOf(list, 192, 128), WHITE);
                          EXPECT_EQ(pixelOf(list, 193, 129), WHITE);
                          EXPECT_EQ(pixelOf(list, 194, 130), cellColour(d, 200));
                          EXPECT_EQ(pixelOf(list, 204, 140), cellColour(d, 200));
                          EXPECT_EQ(pixelOf(list, 205, 141), WHITE);
                          EXPECT_EQ(pixelOf(list, 207, 143), WHITE);
                          host.pressEscape(d);
                      });
    }
    // The sample palette's colour 187, as the engine draws it, and the static ends.
    EXPECT_EQ(RGB(theEnginePalette->palPalEntry[187].peRed,
                  theEnginePalette->palPalEntry[187].peGreen,
                  theEnginePalette->palPalEntry[187].peBlue),
              RGB(72, 36, 114));
    EXPECT_EQ(systemColour(0), RGB(0, 0, 0));
    EXPECT_EQ(systemColour(255), WHITE);
}

// The grid realises the application palette when asked, unless the change came from the grid.
TEST_F(PalClrTest, PaletteMessagesRealiseTheApplicationPalette)
{
    setMaterial({VX_MAT_NULL, 0, 0, 0, 0, 0});
    mtPalClr dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      CListBox& list = grid(d);
                      EXPECT_EQ(list.SendMessage(WM_QUERYNEWPALETTE), FALSE);
                      makeApplicationPalette();
                      host.clearTrace();
                      list.SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(list.m_hWnd));
                      EXPECT_EQ(host.trace(), "");
                      list.SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(d.m_hWnd));
                      EXPECT_EQ(host.trace().rfind("QUERYNEWPALETTE  - The number of colors "
                                                   "realized ",
                                                   0),
                                0u)
                          << host.trace();
                      host.pressEscape(d);
                  });
}

} // namespace
