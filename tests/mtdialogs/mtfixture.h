// The material dialogs' tests: a document with a one-material list whose material a case sets,
// the identity palette, and the script host as the user.
#pragma once

#include "framework_fixture.h"
#include "editorstate.h"
#include "mlstate.h"
#include "tempdir.h"
#include "vx_init.h"
#include "vxclasses.h"
#include "vx_mat.h"

#include <gtest/gtest.h>

#include <string>

// The selected material before a dialog opens.
struct MaterialCase
{
    int type;
    int lighting;
    int index;    // Palette
    WORD r, g, b; // RGB
};

class MaterialDialogTest : public ScriptHostFixture
{
protected:
    MaterialDialogTest()
    {
        registerVXClassesOnce();
        createIdentityPalette();
        (void)doc().createNew(1);
    }

    static MaterialListEdit& doc() { return theMaterialListEdit; }

    // Makes the material, then saves the list: afterwards the modified flag tells whether a
    // dialog changed it.
    void setMaterial(const MaterialCase& m)
    {
        switch (m.type)
        {
        case VX_MAT_PALETTE:
            doc().setPalette(m.lighting, m.index);
            break;
        case VX_MAT_RGB:
            doc().setRGB(m.lighting, m.r, m.g, m.b);
            break;
        case VX_MAT_TEXTURE:
            doc().setTexture(m.lighting, 0);
            break;
        default:
            doc().setNull();
            break;
        }
        doc().setFileName("list.zml", dir.file("list.zml").c_str());
        ASSERT_EQ(doc().fSaveMaterialList(), 1);
        ASSERT_EQ(doc().isModified(), 0);
    }

    static std::string text(CWnd& d, int id)
    {
        CString s;
        d.GetDlgItemText(id, s);
        return s.str();
    }
    static bool checked(CWnd& d, int id) { return d.IsDlgButtonChecked(id) == BST_CHECKED; }

    EditorStateScope editorState;
    TempDir dir;
};

// A framebuffer pixel of a window as a colour value.
inline COLORREF pixelOf(CWnd& window, int x, int y)
{
    const std::uint32_t p = gdiWindowPixel(window.m_hWnd, x, y);
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}
