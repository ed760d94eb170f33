// The Edit Texture dialog.
#include "mteditte.h"

#include "fwfiledlg.h"
#include "g_bitmap.h"
#include "mlstate.h"
#include "mltrace.h"
#include "resource.h"
#include "searchpath.h"
#include "vx_mat.h"
#include "vx_search.h"
#include "win32.h"

#include <cstring>
#include <memory>

namespace
{

// The Open dialog's filter: bitmaps by their two extensions first, then any file.
constexpr const char* TEXTURE_FILTER =
    "Texture Files (*.BMP,*.DIB)|*.BMP; *.DIB|All files (*.*)|*.*||";
// The first line of the box OnOK shows when the chosen file cannot become the texture.
constexpr const char* LOAD_FAILURE = "MaterialListEdit: Error loading bitmap file";
// The reason given when the load fails but the system reports no error code of its own.
constexpr const char* NOT_A_BITMAP = "The file is not a bitmap file, or it is damaged.";

// The texture of the last opening, kept whole: a path cut short could name another file.
std::string sfTextureName;
// Only OnInitDialog (for a Texture material with a name) and OnButtonLoadNew set these two.
// Otherwise the name from the last opening stays on the label while m_bHaveTexture is 0, so
// nothing is previewed or stored until a file is chosen.
std::string sfTexturePath;

// The attribute boxes and their texture flag bits.
struct Attribute
{
    // The dialog control id of the check box.
    int id;
    // The texture flag bit that box stands for.
    int flag;
};
// Both getAttributeFlags and OnInitDialog read this table, so reading the boxes and setting them
// stay in step. The lighting radios are not here because lighting is one mode, not a set of flags.
constexpr Attribute ATTRIBUTES[] = {
    {IDC_TEX_TRANSPARENT, VX_TEX_TRANSPARENT},
    {IDC_TEX_TRANSLUCENT, VX_TEX_TRANSLUCENT},
    {IDC_TEX_PERSPECTIVE, VX_TEX_PERSPECTIVE},
    {IDC_TEX_FLIPX, VX_TEX_FLIPX},
    {IDC_TEX_FLIPY, VX_TEX_FLIPY},
    {IDC_TEX_ROTATE, VX_TEX_ROTATE},
};

// Where a texture of the document lies: beside the list file, or, for a list that was never
// read from a file, in the current folder.
std::string pathInListFolder(const char* name)
{
    // The document's texture folder is the list file's folder. For example, folder "lists" and
    // name "wall.bmp" give "lists\wall.bmp", and an empty folder gives just "wall.bmp".
    const std::string folder = theMaterialListEdit.getTexturePath();
    return folder.empty() ? std::string(name) : folder + "\\" + name;
}

// The folder of a file's path, with its trailing separator; empty for a bare name.
std::string folderOf(const std::string& path)
{
    char drive[_MAX_DRIVE];
    char dir[_MAX_DIR];
    // Only the drive and directory are asked for; the name and extension are dropped.
    _splitpath(path.c_str(), drive, dir, nullptr, nullptr);
    char folder[_MAX_PATH];
    // Rejoining drive and directory gives the folder with its separator. For example,
    // "C:\tex\wall.bmp" gives "C:\tex\", and "wall.bmp" gives "".
    _makepath(folder, drive, dir, nullptr, nullptr);
    return folder;
}

} // namespace

// m_bHaveTexture is 0 until a texture file is known, either from the material or from Load New.
mtEditTexture::mtEditTexture(CWnd* parent) : CDialog(IDD_EDIT_TEXTURE, parent), m_bHaveTexture(0) {}

const std::string& mtEditTexture::getTextureName()
{
    // Static storage, so the name can still be read after the dialog has closed and at its next
    // opening.
    return sfTextureName;
}

const std::string& mtEditTexture::getTexturePath()
{
    return sfTexturePath;
}

void mtEditTexture::forgetTexture()
{
    sfTextureName.clear();
    sfTexturePath.clear();
}

void mtEditTexture::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // Only controls are bound here, no values, so UpdateData has nothing to validate in this
    // dialog.
    DDX_Control(dx, IDC_TEX_FLAT, m_buttonFlat);
    DDX_Control(dx, IDC_TEX_UNLIT, m_buttonUnlit);
    DDX_Control(dx, IDC_TEX_TRANSPARENT, m_buttonTransparent);
    DDX_Control(dx, IDC_TEX_TRANSLUCENT, m_buttonTranslucent);
    DDX_Control(dx, IDC_TEX_ROTATE, m_buttonRotate);
    DDX_Control(dx, IDC_TEX_PERSPECTIVE, m_buttonPerspective);
    DDX_Control(dx, IDC_TEX_FLIPY, m_buttonFlipY);
    DDX_Control(dx, IDC_TEX_FLIPX, m_buttonFlipX);
    DDX_Control(dx, IDC_TEX_SMOOTH, m_buttonSmooth);
}

BOOL mtEditTexture::OnCmdMsg(UINT nID, int nCode)
{
    // Built once: each click on Load New, a lighting radio or an attribute box maps to its
    // handler. Any command the table does not take goes on to the base dialog.
    static const CommandEntry<mtEditTexture> commands[] = {
        {BN_CLICKED, IDC_BUTTON_LOAD_NEW, &mtEditTexture::OnButtonLoadNew},
        {BN_CLICKED, IDC_TEX_SMOOTH, &mtEditTexture::OnRadioSmooth},
        {BN_CLICKED, IDC_TEX_FLAT, &mtEditTexture::OnRadioFlat},
        {BN_CLICKED, IDC_TEX_UNLIT, &mtEditTexture::OnRadioUnlit},
        {BN_CLICKED, IDC_TEX_TRANSPARENT, &mtEditTexture::OnCheckTransparent},
        {BN_CLICKED, IDC_TEX_TRANSLUCENT, &mtEditTexture::OnCheckTranslucent},
        {BN_CLICKED, IDC_TEX_PERSPECTIVE, &mtEditTexture::OnCheckPerspective},
        {BN_CLICKED, IDC_TEX_FLIPX, &mtEditTexture::OnCheckFlipX},
        {BN_CLICKED, IDC_TEX_FLIPY, &mtEditTexture::OnCheckFlipY},
        {BN_CLICKED, IDC_TEX_ROTATE, &mtEditTexture::OnCheckRotate},
    };
    if (dispatchCommand(this, commands, nID, nCode))
        return TRUE;
    return CDialog::OnCmdMsg(nID, nCode);
}

int mtEditTexture::getLighting() const
{
    // Smooth wins over Flat. With no radio checked, for example after an unknown lighting at
    // opening, the result is Unlit.
    if (m_buttonSmooth.GetCheck() == BST_CHECKED)
        return VX_LIGHT_SMOOTH;
    if (m_buttonFlat.GetCheck() == BST_CHECKED)
        return VX_LIGHT_FLAT;
    return VX_LIGHT_UNLIT;
}

int mtEditTexture::getAttributeFlags() const
{
    // Each ticked box adds its flag. With no box ticked the result is 0.
    int flags = 0;
    for (const Attribute& a : ATTRIBUTES)
        if (IsDlgButtonChecked(a.id) == BST_CHECKED)
            flags += a.flag;
    return flags;
}

// ---- Opening -------------------------------------------------------------------------------

BOOL mtEditTexture::OnInitDialog()
{
    // Reset at every opening: a texture counts only once this opening has found one.
    m_bHaveTexture = 0;
    mlTrace("mtEditTexture::OnInitDialog()\n");
    // As the main dialog's preview: a surface that cannot be made leaves the dialog without one.
    (void)m_canvas.createOver(this, IDC_TEXTURE_PREVIEW);
    // The base opening runs DoDataExchange, which binds the buttons. Every SetCheck below depends
    // on this having happened first.
    CDialog::OnInitDialog();

    MaterialListEdit& doc = theMaterialListEdit;
    const bool texture = doc.getType() == VX_MAT_TEXTURE;
    // Only a Texture material offers a name, and even then it may have none.
    const char* name = texture ? doc.getTextureName() : nullptr;
    if (name != nullptr)
    {
        sfTextureName = name;
        m_bHaveTexture = 1;
        // The path is rebuilt beside the list file, not taken from a file chosen at an earlier
        // opening.
        sfTexturePath = pathInListFolder(name);
    }
    mlTrace("--> overriding IDC_STATIC_BMP_NAME with %s\n", name != nullptr ? name : "*.bmp");
    // At the first opening of a non-texture material this is empty; later it is the kept name.
    SetDlgItemText(IDC_STATIC_BMP_NAME, sfTextureName.c_str());

    // A material that is not a texture starts as Flat.
    if (!texture)
        m_buttonFlat.SetCheck(BST_CHECKED);
    else
    {
        switch (doc.getLighting())
        {
        case VX_LIGHT_UNLIT:
            m_buttonUnlit.SetCheck(BST_CHECKED);
            break;
        case VX_LIGHT_FLAT:
            m_buttonFlat.SetCheck(BST_CHECKED);
            break;
        case VX_LIGHT_SMOOTH:
            m_buttonSmooth.SetCheck(BST_CHECKED);
            break;
        // With no radio checked, getLighting reports Unlit until the user picks one.
        default:
            mlTrace("--> current selection has bad lighting type!\n");
            break;
        }
    }

    // A non-texture material starts with only Transparent ticked and every other attribute
    // cleared.
    const int flags = texture ? doc.getTextureFlags() : VX_TEX_TRANSPARENT;
    for (const Attribute& a : ATTRIBUTES)
        CheckDlgButton(a.id, (flags & a.flag) != 0 ? BST_CHECKED : BST_UNCHECKED);
    // TRUE lets the system give the focus to the dialog's first control.
    return TRUE;
}

// ---- Choosing ------------------------------------------------------------------------------

void mtEditTexture::OnButtonLoadNew()
{
    // OFN_FILEMUSTEXIST keeps the user from confirming a name that does not exist; the read-only
    // box is hidden.
    CFileDialog open(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TEXTURE_FILTER,
                     this);
    if (open.DoModal() != IDOK)
        return;
    // The bare file name goes on the label and to the document, and the full path is used to load.
    sfTextureName = open.GetFileName().str();
    m_bHaveTexture = 1;
    sfTexturePath = open.GetPathName().str();
    SetDlgItemText(IDC_STATIC_BMP_NAME, sfTextureName.c_str());
    // The new file is shown at once with the lighting and attributes currently chosen.
    previewChoices();
}

void mtEditTexture::previewChoices()
{
    // Before any file is known there is nothing to draw, so the choices are only recorded by the
    // buttons.
    if (m_bHaveTexture != 1)
        return;
    // The preview gets both name and path, with the same lighting and flags that OnOK would store.
    m_canvas.showTexture(sfTextureName.c_str(), sfTexturePath.c_str(), getLighting(),
                         getAttributeFlags());
}

// The buttons are automatic: each has changed its own state before its handler runs.
void mtEditTexture::OnRadioSmooth()
{
    previewChoices();
}
void mtEditTexture::OnRadioFlat()
{
    previewChoices();
}
void mtEditTexture::OnRadioUnlit()
{
    previewChoices();
}
void mtEditTexture::OnCheckTransparent()
{
    previewChoices();
}
void mtEditTexture::OnCheckTranslucent()
{
    previewChoices();
}
void mtEditTexture::OnCheckPerspective()
{
    previewChoices();
}
void mtEditTexture::OnCheckFlipX()
{
    previewChoices();
}
void mtEditTexture::OnCheckFlipY()
{
    previewChoices();
}
void mtEditTexture::OnCheckRotate()
{
    previewChoices();
}

// ---- Ending --------------------------------------------------------------------------------

void mtEditTexture::OnOK()
{
    // Without a texture, OK just closes the dialog and the document is unchanged.
    if (m_bHaveTexture == 1)
    {
        // The bitmap comes from the file the user chose, not from whatever file of its name
        // the current folder holds; the material changes only when it loads, all at once.
        SetLastError(NO_ERROR);
        std::unique_ptr<GFXBitmap> bitmap =
            GFXBitmap::load(sfTexturePath.c_str(), GFX_BMP_READ_PIXELS);
        // Read at once, before any other call can overwrite it.
        const DWORD code = GetLastError();
        // A bitmap that loads but is too large for a page is refused the same way as one that does
        // not load.
        const char* tooLarge = bitmap ? textureTooLargeForPage(*bitmap) : nullptr;
        if (!bitmap || tooLarge)
        {
            // The reason is chosen in order: the size message, else the system's text for the
            // code, else NOT_A_BITMAP.
            const std::string reason =
                tooLarge ? tooLarge : (code != NO_ERROR ? win32ErrorText(code) : NOT_A_BITMAP);
            const std::string text =
                std::string(LOAD_FAILURE) + "\n\n" + sfTexturePath + "\n\n" + reason;
            AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
            // The dialog stays open and the document is untouched, so the user can pick another
            // file or cancel.
            return;
        }
        const int lighting = getLighting();
        const int flags = getAttributeFlags();
        // The document gets the bare name, not the path, along with the loaded pixels.
        theMaterialListEdit.setTexture(lighting, flags, sfTextureName.c_str(), *bitmap);
        bitmap.reset();
        // The texture's folder, where the shape library looks names up.
        const std::string folder = folderOf(sfTexturePath);
        // A bare name (empty folder) or a folder longer than VX_SEARCH_PATH_MAX leaves the search
        // path as it was.
        if (!folder.empty() && folder.size() <= static_cast<size_t>(VX_SEARCH_PATH_MAX))
            VXSetSearchPath(folder.c_str());

        mlTrace("mtEditTexture::OnOK()\n");
        // Traced after storing, from the bound buttons' current states.
        mlTrace("--> transparent=%d translucent=%d perspective=%d flipx=%d flipy=%d rotate=%d\n",
                m_buttonTransparent.GetCheck(), m_buttonTranslucent.GetCheck(),
                m_buttonPerspective.GetCheck(), m_buttonFlipX.GetCheck(), m_buttonFlipY.GetCheck(),
                m_buttonRotate.GetCheck());
        mlTrace("--> smooth=%d flat=%d unlit=%d\n", m_buttonSmooth.GetCheck(),
                m_buttonFlat.GetCheck(), m_buttonUnlit.GetCheck());
    }
    CDialog::OnOK();
}

void mtEditTexture::OnCancel()
{
    // Cancel leaves the document alone, but a file picked with Load New stays in the kept name and
    // path.
    mlTrace("mtEditTexture::OnCancel()\n");
    CDialog::OnCancel();
}
