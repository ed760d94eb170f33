// The Edit Texture dialog through the script host: its opening state for each kind of selected
// material, Load New and the preview of the pending choices, OK storing the texture only when
// its file loads, Cancel, and the main dialog's button and double-click that open it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "assertlog.h"
#include "editorstate.h"
#include "fwfiledlg.h"
#include "fwwindow.h"
#include "g_bitmap.h"
#include "g_bitmap_files.h"
#include "g_cds.h"
#include "g_functab.h"
#include "g_surfac.h"
#include "mcanvs.h"
#include "mlstate.h"
#include "mteditte.h"
#include "quorvel.h"
#include "resource.h"
#include "scripthost.h"
#include "tempdir.h"
#include "vx_init.h"
#include "vxclasses.h"
#include "vx_mat.h"

namespace
{

using namespace gfxfiles;

void writeBitmap(const std::string& path, int width, int height)
{
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    const std::vector<std::uint8_t> bytes = bmpFile(spec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Canvas* previewOf(CWnd& dialog)
{
    for (FwWindow* child : fwRecordOf(&dialog)->children)
        if (auto* canvas = dynamic_cast<Canvas*>(child->object))
            return canvas;
    return nullptr;
}

int previewPixel(CWnd& dialog, int x, int y)
{
    GFXCDSSurface* s = previewOf(dialog)->getSurface();
    s->lock();
    const int p = *s->getAddress(x, y);
    s->unlock();
    return p;
}

class EditTextureTest : public ::testing::Test
{
protected:
    EditTextureTest()
    {
        host.setFailureHandler([](const std::string& failure) { ADD_FAILURE() << failure; });
        setTraceEnabled(true);
        AssertLog::initialize();
        GFXCDSSurface::setFunctionTable(&gfxFunctionTable);
        registerVXClassesOnce();
        EXPECT_TRUE(GFXSurface::createRasterList(3000));
        std::filesystem::create_directory(lists);
        writeBitmap((lists / "wall.bmp").string(), 4, 4);
    }
    ~EditTextureTest() override { GFXSurface::deleteRasterList(); }

    // A one-material list read from its own folder, beside wall.bmp; material 0 is made by
    // make before the list is saved and read back.
    void listInItsFolder(const std::function<void()>& make)
    {
        MaterialListEdit& doc = theMaterialListEdit;
        doc.createNew(1);
        make();
        ASSERT_TRUE(doc.setFileName("list.zml", (lists / "list.zml").string().c_str()));
        ASSERT_TRUE(doc.fSaveMaterialList());
        ASSERT_TRUE(doc.fReadMaterialList());
    }
    void wallTexture(int lighting, int flags, const char* name = "wall.bmp")
    {
        std::unique_ptr<GFXBitmap> bitmap =
            GFXBitmap::load((lists / "wall.bmp").string().c_str(), GFX_BMP_READ_PIXELS);
        ASSERT_NE(bitmap, nullptr);
        theMaterialListEdit.setTexture(lighting, flags, name, *bitmap);
    }

    static VXMaterial selected()
    {
        std::unique_ptr<VXMaterial> m(theMaterialListEdit.newCurrentMaterial());
        return *m;
    }
    static std::string text(CWnd& d, int id)
    {
        CString s;
        d.GetDlgItemText(id, s);
        return s.str();
    }
    // The check state of every lighting and attribute control, in template order.
    static std::vector<UINT> checks(CWnd& d)
    {
        std::vector<UINT> out;
        for (int id :
             {IDC_TEX_SMOOTH, IDC_TEX_FLAT, IDC_TEX_UNLIT, IDC_TEX_TRANSPARENT, IDC_TEX_TRANSLUCENT,
              IDC_TEX_PERSPECTIVE, IDC_TEX_FLIPX, IDC_TEX_FLIPY, IDC_TEX_ROTATE})
            out.push_back(d.IsDlgButtonChecked(id));
        return out;
    }

    EditorStateScope editorState;
    TempDir dir;
    const std::filesystem::path lists = dir.file("lists");
    ScriptHost host;
};

using Checks = std::vector<UINT>;

// ---- Opening ---------------------------------------------------------------------------------

TEST_F(EditTextureTest, OpeningOnAPaletteMaterialSetsFlatAndTransparentAndOkChangesNothing)
{
    listInItsFolder([] { theMaterialListEdit.setPalette(VX_LIGHT_SMOOTH, 12); });
    mtEditTexture dialog;
    const INT_PTR result =
        host.runModal(dialog,
                      [&](CDialog& d)
                      {
                          EXPECT_EQ(text(d, IDC_STATIC_BMP_NAME), "");
                          EXPECT_EQ(checks(d), (Checks{0, 1, 0, 1, 0, 0, 0, 0, 0}));
                          EXPECT_EQ(dialog.getLighting(), VX_LIGHT_FLAT);
                          EXPECT_EQ(dialog.getAttributeFlags(), VX_TEX_TRANSPARENT);
                          // The preview shows the selected material.
                          EXPECT_EQ(previewPixel(d, 0, 0), 12);
                          host.click(d, IDOK);
                      });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(selected().fType, VX_MAT_PALETTE);
    EXPECT_NE(host.trace().find("mtEditTexture::OnInitDialog()\n"
                                "--> overriding IDC_STATIC_BMP_NAME with *.bmp\n"),
              std::string::npos);
    EXPECT_EQ(host.trace().find("mtEditTexture::OnOK()"), std::string::npos);
}

TEST_F(EditTextureTest, OpeningOnATextureShowsItsNameLightingAndFlags)
{
    listInItsFolder([&] { wallTexture(VX_LIGHT_SMOOTH, VX_TEX_FLIPX | VX_TEX_ROTATE); });
    mtEditTexture dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      EXPECT_EQ(text(d, IDC_STATIC_BMP_NAME), "wall.bmp");
                      EXPECT_EQ(checks(d), (Checks{1, 0, 0, 0, 0, 0, 1, 0, 1}));
                      EXPECT_EQ(dialog.getLighting(), VX_LIGHT_SMOOTH);
                      EXPECT_EQ(dialog.getAttributeFlags(), 40);
                      host.click(d, IDCANCEL);
                  });
    EXPECT_EQ(mtEditTexture::getTextureName(), "wall.bmp");
    EXPECT_EQ(mtEditTexture::getTexturePath(), lists.string() + "\\wall.bmp");
    EXPECT_NE(host.trace().find("--> overriding IDC_STATIC_BMP_NAME with wall.bmp\n"),
              std::string::npos);
    EXPECT_NE(host.trace().find("mtEditTexture::OnCancel()\n"), std::string::npos);
}

// OK loads the texture from the list's folder, whatever the current folder holds.
TEST_F(EditTextureTest, BadLightingSelectsNoneAndOkStoresUnlitFromTheListsFolder)
{
    listInItsFolder([&] { wallTexture(7, VX_TEX_TRANSPARENT); });
    ASSERT_FALSE(std::filesystem::exists(dir.file("wall.bmp")));
    mtEditTexture dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      EXPECT_EQ(checks(d), (Checks{0, 0, 0, 1, 0, 0, 0, 0, 0}));
                      host.click(d, IDC_TEX_FLIPY);
                      host.click(d, IDOK);
                  });
    EXPECT_NE(host.trace().find("--> current selection has bad lighting type!\n"),
              std::string::npos);
    const VXMaterial m = selected();
    EXPECT_EQ(m.fType, VX_MAT_TEXTURE);
    EXPECT_EQ(m.fLighting, VX_LIGHT_UNLIT);
    EXPECT_EQ(m.fFlags, VX_TEX_TRANSPARENT | VX_TEX_FLIPY);
    EXPECT_STREQ(m.fName, "wall.bmp");
    EXPECT_TRUE(theMaterialListEdit.isModified());
    EXPECT_NE(host.trace().find("mtEditTexture::OnOK()\n"
                                "--> transparent=1 translucent=0 perspective=0 flipx=0 flipy=1 "
                                "rotate=0\n"
                                "--> smooth=0 flat=0 unlit=0\n"),
              std::string::npos)
        << host.trace();
}

// ---- Load New, the preview and OK --------------------------------------------------------------

TEST_F(EditTextureTest, LoadNewPreviewsTheFileAndEachClickTheNewChoices)
{
    listInItsFolder([] { theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 12); });
    const std::filesystem::path other = dir.file("other");
    std::filesystem::create_directory(other);
    writeBitmap((other / "stone.bmp").string(), 4, 4);
    mtEditTexture dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      host.answerFileDialog((other / "stone.bmp").string());
                      host.click(d, IDC_BUTTON_LOAD_NEW);
                      ASSERT_EQ(host.fileDialogs().size(), 1u);
                      const FwFileRequest& request = host.fileDialogs()[0];
                      EXPECT_TRUE(request.open);
                      EXPECT_EQ(request.flags, DWORD(OFN_HIDEREADONLY | OFN_FILEMUSTEXIST));
                      ASSERT_EQ(request.filters.size(), 2u);
                      EXPECT_TRUE(request.defaultExtension.empty());
                      EXPECT_TRUE(request.initialName.empty());
                      EXPECT_EQ(text(d, IDC_STATIC_BMP_NAME), "stone.bmp");
                      EXPECT_EQ(previewPixel(d, 0, 0), pixel(0, 0));
                      host.click(d, IDC_TEX_FLIPX);
                      EXPECT_EQ(previewPixel(d, 0, 0), pixel(3, 0));
                      host.click(d, IDC_TEX_SMOOTH);
                      EXPECT_EQ(dialog.getLighting(), VX_LIGHT_SMOOTH);
                      EXPECT_EQ(previewPixel(d, 0, 0), pixel(3, 0));
                      host.click(d, IDOK);
                  });
    const VXMaterial m = selected();
    EXPECT_EQ(m.fType, VX_MAT_TEXTURE);
    EXPECT_EQ(m.fLighting, VX_LIGHT_SMOOTH);
    EXPECT_EQ(m.fFlags, VX_TEX_TRANSPARENT | VX_TEX_FLIPX);
    EXPECT_STREQ(m.fName, "stone.bmp");
    EXPECT_EQ(mtEditTexture::getTexturePath(), (other / "stone.bmp").string());
}

TEST_F(EditTextureTest, CancelAfterLoadNewKeepsTheMaterialButRemembersTheTexture)
{
    listInItsFolder([] { theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 12); });
    {
        mtEditTexture dialog;
        host.runModal(dialog,
                      [&](CDialog& d)
                      {
                          host.answerFileDialog((lists / "wall.bmp").string());
                          host.click(d, IDC_BUTTON_LOAD_NEW);
                          host.click(d, IDCANCEL);
                      });
    }
    EXPECT_EQ(selected().fType, VX_MAT_PALETTE);
    mtEditTexture again;
    host.runModal(again,
                  [&](CDialog& d)
                  {
                      EXPECT_EQ(text(d, IDC_STATIC_BMP_NAME), "wall.bmp");
                      // Not a texture of this opening: OK stores nothing.
                      host.click(d, IDOK);
                  });
    EXPECT_EQ(selected().fType, VX_MAT_PALETTE);
    EXPECT_EQ(mtEditTexture::getTexturePath(), (lists / "wall.bmp").string());
}

struct FailureCase
{
    const char* name;
    // What becomes of the chosen file before OK; empty: it is removed.
    int width;
    int height;
    const char* reason;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class OkFailureTest : public EditTextureTest, public ::testing::WithParamInterface<FailureCase>
{
};

// A texture that cannot be had is said, with why; the material stays as it was and the dialog
// stays open with the user's choices.
TEST_P(OkFailureTest, SaysWhyAndLeavesTheMaterialAsItWas)
{
    const FailureCase& c = GetParam();
    listInItsFolder([] { theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 12); });
    writeBitmap(dir.file("chosen.bmp"), 4, 4);
    mtEditTexture dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      host.answerFileDialog(dir.file("chosen.bmp"));
                      host.click(d, IDC_BUTTON_LOAD_NEW);
                      if (c.width == 0)
                          std::filesystem::remove(dir.file("chosen.bmp"));
                      else
                          writeBitmap(dir.file("chosen.bmp"), c.width, c.height);
                      host.answerMessageBox(IDOK);
                      host.click(d, IDOK);
                      ASSERT_EQ(host.messageBoxes().size(), 1u);
                      EXPECT_EQ(host.messageBoxes()[0].text,
                                "MaterialListEdit: Error loading bitmap file\n\n" +
                                    dir.file("chosen.bmp") + "\n\n" + c.reason);
                      EXPECT_FALSE(fwModalEnded(d));
                      EXPECT_EQ(text(d, IDC_STATIC_BMP_NAME), "chosen.bmp");
                      host.click(d, IDCANCEL);
                  });
    EXPECT_EQ(selected().fType, VX_MAT_PALETTE);
    EXPECT_EQ(selected().fPaletteIndex, 12);
}

const FailureCase failureCases[] = {
    {"Removed", 0, 0, "The system cannot find the file specified."},
    {"TooWide", 300, 2, "Bitmap too wide"},
};

INSTANTIATE_TEST_SUITE_P(Files, OkFailureTest, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditTextureTest, TextureWithAnEmptyNameCannotBeStoredWithoutLoadNew)
{
    listInItsFolder([] { theMaterialListEdit.setTexture(VX_LIGHT_FLAT, VX_TEX_FLIPY); });
    mtEditTexture dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      EXPECT_EQ(text(d, IDC_STATIC_BMP_NAME), "");
                      EXPECT_EQ(checks(d), (Checks{0, 1, 0, 0, 0, 0, 0, 1, 0}));
                      host.click(d, IDC_TEX_ROTATE);
                      host.answerMessageBox(IDOK);
                      host.click(d, IDOK);
                      ASSERT_EQ(host.messageBoxes().size(), 1u);
                      EXPECT_EQ(host.messageBoxes()[0].text.rfind(
                                    "MaterialListEdit: Error loading bitmap file\n\n", 0),
                                0u);
                      host.click(d, IDCANCEL);
                  });
    const VXMaterial m = selected();
    EXPECT_EQ(m.fType, VX_MAT_TEXTURE);
    EXPECT_EQ(m.fFlags, VX_TEX_FLIPY);
    EXPECT_STREQ(m.fName, "");
}

// ---- From the main dialog --------------------------------------------------------------------

TEST_F(EditTextureTest, MainDialogOpensItFromTheButtonAndTheDoubleClickAndShowsTheResult)
{
    listInItsFolder([] { theMaterialListEdit.setPalette(VX_LIGHT_FLAT, 12); });
    host.expectDialog(
        [&](CDialog& main)
        {
            host.expectDialog(
                [&](CDialog& edit)
                {
                    CString title;
                    edit.GetWindowText(title);
                    EXPECT_EQ(title.str(), "Edit Texture");
                    host.answerFileDialog((lists / "wall.bmp").string());
                    host.click(edit, IDC_BUTTON_LOAD_NEW);
                    host.click(edit, IDOK);
                });
            host.click(main, IDC_BUTTON_MT_EDTEXT);
            CListBox& list = *dynamic_cast<CListBox*>(main.GetDlgItem(IDC_MAT_LIST_BOX));
            CString line;
            list.GetText(0, line);
            EXPECT_EQ(line.str(), "0 Texture, (wall.bmp)");
            EXPECT_EQ(previewPixel(main, 0, 0), pixel(0, 0));

            // A double-click on the Texture line opens it again.
            host.expectDialog(
                [&](CDialog& edit)
                {
                    EXPECT_EQ(checks(edit), (Checks{0, 1, 0, 1, 0, 0, 0, 0, 0}));
                    host.click(edit, IDCANCEL);
                });
            host.doubleClickItem(main, IDC_MAT_LIST_BOX, 0);
            host.answerMessageBox(IDNO);
            host.close(main);
        });
    EXPECT_FALSE(theApp.InitInstance());
}

TEST_F(EditTextureTest, MainDialogButtonOpensNothingWithoutAList)
{
    host.expectDialog(
        [&](CDialog& main)
        {
            host.click(main, IDC_BUTTON_MT_EDTEXT);
            host.close(main);
        });
    EXPECT_FALSE(theApp.InitInstance());
}

} // namespace
