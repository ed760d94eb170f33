// The application object with the file and palette commands.
#include "quorvel.h"

#include "g_cds.h"
#include "g_functab.h"
#include "g_surfac.h"
#include "mlstate.h"
#include "mltrace.h"
#include "mtcreate.h"
#include "quorvdlg.h"
#include "resource.h"
#include "vx_init.h"

#include <cstdio>
#include <memory>
#include <string>

namespace
{

constexpr int RASTER_LIST_ENTRIES = 3000;
constexpr UINT RECENT_FILES = 4;

constexpr const char* TEXT_FILTER = "Material List Text (*.TXT)|*.TXT|All files (*.*)|*.*||";
constexpr const char* PALETTE_FILTER =
    "Palette Files (*.QPL,*.PAL)|*.QPL; *.PAL|All files (*.*)|*.*||";
constexpr DWORD OPEN_OPTIONS = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;

// The loaded palette's file name, kept between commands.
char sfPaletteName[128] = "";

void repaintMainWindow()
{
    if (CWnd* main = AfxGetMainWnd())
        main->Invalidate(TRUE);
}

} // namespace

// ---- Start and end -------------------------------------------------------------------------

CQuorvelApp::CQuorvelApp() : CWinApp(nullptr), m_pDlg(nullptr)
{
    registerQuorvelResources();
}

BOOL CQuorvelApp::InitInstance()
{
    setTraceEnabled(true);
    TRACE("CQuorvelApp::InitInstance() -- tracing enabled\n");
    Enable3dControls();
    LoadStdProfileSettings(RECENT_FILES);
    SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));

    VXRegisterClasses();
    // A list that cannot be made is a fatal assertion of its own.
    (void)GFXSurface::createRasterList(RASTER_LIST_ENTRIES);
    // Before any surface is made.
    GFXCDSSurface::setFunctionTable(&gfxFunctionTable);

    auto dialog = std::make_unique<CQuorvelDlg>();
    m_pMainWnd = dialog.get();
    m_pDlg = dialog.get();
    createIdentityPalette();

    // The main dialog ends only with Cancel.
    const INT_PTR result = dialog->DoModal();
    if (result == IDOK)
        TRACE("CQuorvelApp::InitInstance() -- processing IDOK\n");
    else if (result == IDCANCEL)
        TRACE("CQuorvelApp::InitInstance() -- processing IDCANCEL\n");

    m_pMainWnd = nullptr;
    m_pDlg = nullptr;
    dialog.reset();
    return FALSE;
}

int CQuorvelApp::ExitInstance()
{
    // Reports how many rasters were used; does nothing once the pool is gone.
    GFXSurface::deleteRasterList();
    return CWinApp::ExitInstance();
}

// ---- Commands ------------------------------------------------------------------------------

BOOL CQuorvelApp::OnCmdMsg(UINT nID, int nCode)
{
    static const CommandEntry<CQuorvelApp> commands[] = {
        {0, ID_FILE_NEW, &CQuorvelApp::OnFileNew},
        {0, ID_FILE_OPEN, &CQuorvelApp::OnFileOpen},
        {0, ID_FILE_SAVE, &CQuorvelApp::OnFileSave},
        {0, ID_FILE_SAVEAS, &CQuorvelApp::OnFileSaveAs},
        {0, ID_FILE_SAVEASTEXT, &CQuorvelApp::OnFileSaveAsText},
        {0, ID_FILE_EXIT, &CQuorvelApp::OnFileExit},
        {0, ID_PALETTE_OPEN, &CQuorvelApp::OnPaletteOpen},
        {0, ID_HELP, &CWinApp::OnHelp},
    };
    if (dispatchCommand(this, commands, nID, nCode))
        return TRUE;
    return CWinApp::OnCmdMsg(nID, nCode);
}

void CQuorvelApp::OnFileNew()
{
    mtCreateDialog create;
    if (create.DoModal() != IDOK)
        return;
    theMaterialListEdit.createNew(create.m_nDetailLevels);
    if (m_pDlg)
        m_pDlg->setTitle(nullptr);
    repaintMainWindow();
}

void CQuorvelApp::OnFileOpen()
{
    CFileDialog open(TRUE, nullptr, nullptr, OPEN_OPTIONS, MATERIAL_LIST_FILTER);
    if (open.DoModal() != IDOK)
        return;
    MaterialListEdit& doc = theMaterialListEdit;
    const std::string previousName = doc.getFileName();
    const std::string previousPath = doc.getPathName();
    doc.setFileName(open.GetFileName(), open.GetPathName());
    if (!doc.fReadMaterialList())
    {
        // The list shown is still the previous one: so are its name and title, or a later Save
        // would overwrite the file that could not be read.
        showFileFailure("open", open.GetPathName(), doc.getFailure());
        doc.setFileName(previousName.c_str(), previousPath.c_str());
    }
    else if (doc.hasFileName() && m_pDlg)
        m_pDlg->setTitle(doc.getFileName());
    repaintMainWindow();
}

void CQuorvelApp::OnFileSave()
{
    MaterialListEdit& doc = theMaterialListEdit;
    if (!doc.isValid())
        return;
    if (doc.hasFileName())
    {
        // A failed save leaves the document modified.
        if (!doc.fSaveMaterialList())
            showFileFailure("save", doc.getPathName(), doc.getFailure());
        return;
    }
    saveMaterialListAs();
    if (doc.hasFileName() && m_pDlg)
        m_pDlg->setTitle(doc.getFileName());
}

void CQuorvelApp::OnFileSaveAs()
{
    if (!theMaterialListEdit.isValid())
        return;
    saveMaterialListAs();
    if (theMaterialListEdit.hasFileName() && m_pDlg)
        m_pDlg->setTitle(theMaterialListEdit.getFileName());
}

void CQuorvelApp::OnFileSaveAsText()
{
    if (!theMaterialListEdit.isValid())
        return;
    CFileDialog save(FALSE, nullptr, "*.txt", 0, TEXT_FILTER);
    if (save.DoModal() != IDOK)
        return;
    // A bare name: the dialog made the chosen file's folder the current folder. The extension
    // is added whatever the user typed.
    char textName[128];
    std::snprintf(textName, sizeof textName, "%s.%s", static_cast<const char*>(save.GetFileName()),
                  "txt");
    theMaterialListEdit.fSaveAsText(textName);
    if (*theMaterialListEdit.getFailure())
        showFileFailure("save", textName, theMaterialListEdit.getFailure());
}

void CQuorvelApp::OnFileExit()
{
    mlTrace("CQuorvelApp::OnFileExit()\n");
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_CLOSE);
}

void CQuorvelApp::OnPaletteOpen()
{
    CFileDialog open(TRUE, nullptr, nullptr, OPEN_OPTIONS, PALETTE_FILTER);
    if (open.DoModal() != IDOK)
        return;
    std::snprintf(sfPaletteName, sizeof sfPaletteName, "%s",
                  static_cast<const char*>(open.GetFileName()));
    if (!m_pDlg)
        return;
    m_pDlg->SetDlgItemText(IDC_PALETTE_NAME, sfPaletteName);
    std::string failure;
    m_pDlg->loadPalette(sfPaletteName, &failure);
    if (!failure.empty())
        showFileFailure("load palette", sfPaletteName, failure.c_str());
    repaintMainWindow();
}
