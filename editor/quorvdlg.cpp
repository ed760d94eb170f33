// The main dialog and the About box.
#include "quorvdlg.h"

#include "mlstate.h"
#include "mltrace.h"
#include "mteditte.h"
#include "mtpalclr.h"
#include "mtrgbdia.h"
#include "resource.h"
#include "vx_mat.h"
#include "vx_search.h"

#include <cstdio>

namespace
{

// Lines the spin's detail level shows; the selection must name one of them.
bool isShownLine(int line)
{
    return line >= 0 && line < theMaterialListEdit.getCount();
}

} // namespace

// ---- The main dialog -----------------------------------------------------------------------

CQuorvelDlg::CQuorvelDlg(CWnd* parent)
    : CDialog(IDD_QUORVEL_DIALOG, parent), m_nDetailLevel(0),
      m_hIcon(AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr)
{
}

void CQuorvelDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DETAIL_LEVEL, m_editDetailLevel);
    DDX_Control(dx, IDC_DTL_SPIN, m_spinDetailLevel);
    DDX_Control(dx, IDC_MAT_LIST_BOX, m_listMaterials);
    DDX_Text(dx, IDC_DETAIL_LEVEL, m_nDetailLevel);
    // The range is checked on the value read back from the edit; 0 to 999 is wider than the spin
    // range, which each paint sets from the document's detail count.
    DDV_MinMaxInt(dx, m_nDetailLevel, 0, 999);
}

BOOL CQuorvelDlg::OnCmdMsg(UINT nID, int nCode)
{
    // Button clicks and the two list-box notifications are matched by notification code and
    // control id; a command that is not in the table goes to the base dialog.
    static const CommandEntry<CQuorvelDlg> commands[] = {
        {BN_CLICKED, IDC_BUTTON_MT_EDTEXT, &CQuorvelDlg::OnButtonMtEdtext},
        {BN_CLICKED, IDC_BUTTON_MT_EDRGB, &CQuorvelDlg::OnButtonMtEdrgb},
        {BN_CLICKED, IDC_BUTTON_MT_EDPAL, &CQuorvelDlg::OnButtonMtEdpal},
        {BN_CLICKED, IDC_BUTTON_MT_NULL, &CQuorvelDlg::OnButtonMtNull},
        {BN_CLICKED, IDC_BUTTON_MT_APPEND, &CQuorvelDlg::OnButtonMtAppend},
        {BN_CLICKED, IDC_BUTTON_MT_DELETE, &CQuorvelDlg::OnButtonMtDelete},
        {LBN_SELCHANGE, IDC_MAT_LIST_BOX, &CQuorvelDlg::OnSelchangeMatListBox},
        {LBN_DBLCLK, IDC_MAT_LIST_BOX, &CQuorvelDlg::OnDblclkListMaterial},
    };
    if (dispatchCommand(this, commands, nID, nCode))
        return TRUE;
    return CDialog::OnCmdMsg(nID, nCode);
}

BOOL CQuorvelDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Spin changes arrive as notifications rather than commands, so they are matched here against
    // the notify header.
    static const NotifyEntry<CQuorvelDlg> notifications[] = {
        {UDN_DELTAPOS, IDC_DTL_SPIN, &CQuorvelDlg::OnDeltaposDtlSpin},
    };
    if (dispatchNotify(this, notifications, lParam, result))
        return TRUE;
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CQuorvelDlg::OnInitDialog()
{
    // Control 1027 keeps the place of the preview window, which takes its rectangle and id.
    // A surface that cannot be made is the graphics library's warning; the dialog works on
    // without a preview.
    (void)m_canvas.createOver(this, IDC_PREVIEW);
    CDialog::OnInitDialog();
    CenterWindow();

    CString about;
    about.LoadString(IDS_ABOUTBOX);
    // When the string resource is empty or missing, the system menu gets neither the separator nor
    // the About entry.
    if (!about.IsEmpty())
    {
        if (CMenu* menu = GetSystemMenu(FALSE))
        {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }

    // The palette command later replaces this label with the name of the palette file it loaded.
    SetDlgItemText(IDC_PALETTE_NAME, "system default");
    // The range 0 to 1 lasts only until the first paint with a valid document, which resets it
    // from the document's detail count.
    m_spinDetailLevel.SetRange(0, 1);
    m_spinDetailLevel.SetPos(0);
    // The level changes only through the spin, never by typing.
    m_editDetailLevel.SetReadOnly(TRUE);
    return TRUE;
}

void CQuorvelDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The system uses the low four bits of a system command id, so they are masked off before the
    // comparison.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX)
    {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void CQuorvelDlg::OnPaint()
{
    if (IsIconic())
    {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        RECT client;
        GetClientRect(&client);
        // The icon is centred; the +1 rounds an odd remainder up, e.g. a 33-pixel client and a
        // 32-pixel icon give x = (33 - 32 + 1) / 2 = 1.
        const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
        return;
    }

    {
        CPaintDC dc(this);
        // Without an application palette the selection fails and nothing is realised.
        dc.SelectPalette(theApplicationPalette.get(), FALSE);
        // realized is the number of application palette entries that were mapped; it is only
        // traced.
        const UINT realized = dc.RealizePalette();
        // The identity palette is selected and realised after the application palette, so it stays
        // in the device context for the rest of this paint.
        dc.SelectPalette(&theIdentityPalette, FALSE);
        dc.RealizePalette();
        TRACE("QUORVDLG ON_PAINT colors realized %u\n", realized);

        MaterialListEdit& doc = theMaterialListEdit;
        // The top index is read before the reset empties the list, so refilling the list keeps the
        // scroll position.
        const int top = m_listMaterials.GetTopIndex();
        // The list is emptied even when the document is invalid, and then it shows no lines.
        m_listMaterials.ResetContent();
        if (doc.isValid())
        {
            // The spin's position is the document's detail level, applied at every paint.
            m_spinDetailLevel.SetRange(0, doc.getDetailCount() - 1);
            // A spin position outside the document's levels, e.g. one left over from a longer
            // list, is not applied; instead the spin moves back to the current level.
            const int level = m_spinDetailLevel.GetPos();
            if (doc.isValidDetail(level))
                doc.setDetailLevel(level);
            else
                m_spinDetailLevel.SetPos(doc.getDetailLevel()); // the edit shows the level shown
            for (int i = 0; i < doc.getCount(); ++i)
                m_listMaterials.AddString(doc.describeMaterial(i));
            m_listMaterials.SetTopIndex(top);
            m_listMaterials.SetCurSel(doc.getCurrent());
        }
        char levels[16];
        // The total number of levels is written even when the document is invalid.
        std::snprintf(levels, sizeof levels, "%d", doc.getDetailCount());
        SetDlgItemText(IDC_LEVELS_TOTAL, levels);
    }
    // The braces end the paint DC before the base dialog's own paint runs.
    CDialog::OnPaint();
}

HCURSOR CQuorvelDlg::OnQueryDragIcon()
{
    // The same icon is shown while the minimised window is dragged.
    return m_hIcon;
}

void CQuorvelDlg::OnDeltaposDtlSpin(NMHDR*, LRESULT* result)
{
    mlTrace("CQuorvelDlg::OnDeltaposDtlSpin()\n");
    // The paint that follows reads the spin's new position.
    Invalidate(TRUE);
    *result = 0;
}

void CQuorvelDlg::OnButtonMtAppend()
{
    mlTrace("CQuorvelDlg::OnButtonMtAppend()\n");
    // Every list-editing button does nothing while the document is invalid.
    if (!theMaterialListEdit.isValid())
        return;
    theMaterialListEdit.appendMaterial();
    // After the append, the highlighted line follows the document's current index; the repaint
    // then refills the list around it.
    m_listMaterials.SetCurSel(theMaterialListEdit.getCurrent());
    Invalidate(TRUE);
}

void CQuorvelDlg::OnButtonMtDelete()
{
    mlTrace("CQuorvelDlg::OnButtonMtDelete()\n");
    if (!theMaterialListEdit.isValid())
        return;
    const int line = m_listMaterials.GetCurSel();
    // A missing selection, or a line the document no longer has, is refused with a trace.
    if (!isShownLine(line))
    {
        mlTrace("CQuorvelDlg::OnButtonMtDelete() -- offset %d is out of range\n", line);
        return;
    }
    // Only a result of 1 counts as a deletion; any other result leaves the selection and the
    // window as they were.
    if (theMaterialListEdit.deleteMaterial(line) == 1)
    {
        m_listMaterials.SetCurSel(theMaterialListEdit.getCurrent());
        Invalidate(TRUE);
    }
}

void CQuorvelDlg::OnButtonMtNull()
{
    mlTrace("CQuorvelDlg::OnButtonMtNull()\n");
    if (!theMaterialListEdit.isValid())
        return;
    const int line = m_listMaterials.GetCurSel();
    mlTrace("--> current selection = %d\n", line);
    if (!isShownLine(line))
    {
        mlTrace("CQuorvelDlg::OnButtonMtNull() -- offset %d is out of range\n", line);
        return;
    }
    // setNull takes no index, so the selected line is made current before the call.
    theMaterialListEdit.setCurrent(line);
    theMaterialListEdit.setNull();
    Invalidate(TRUE);
}

void CQuorvelDlg::OnButtonMtEdtext()
{
    mlTrace("CQuorvelDlg::OnButtonMtEdtext()\n");
    if (!theMaterialListEdit.isValid())
        return;
    mtEditTexture dialog(this);
    // Nothing else repaints the window the dialog covered: the line and the preview of the
    // changed material are drawn anew.
    if (dialog.DoModal() == IDOK)
        Invalidate(TRUE);
}

void CQuorvelDlg::OnButtonMtEdrgb()
{
    mlTrace("CQuorvelDlg::OnButtonMtEdrgb()\n");
    if (!theMaterialListEdit.isValid())
        return;
    mtRGBDialog dialog(this);
    if (dialog.DoModal() == IDOK)
    {
        mlTrace("--> user clicked OK\n");
        // The preview is rendered before the invalidate so that it shows the new colour at once.
        redrawPreview();
        // The line of the material shows its new colour.
        Invalidate(TRUE);
    }
    else
        mlTrace("--> user clicked CANCEL\n");
}

void CQuorvelDlg::OnButtonMtEdpal()
{
    if (!theMaterialListEdit.isValid())
        return;
    mtPalClr dialog(this);
    // Unlike the texture and RGB buttons, the palette button repaints whatever result the dialog
    // ends with.
    dialog.DoModal();
    Invalidate(TRUE);
}

void CQuorvelDlg::redrawPreview()
{
    // Texture names of the list resolve in the list file's folder.
    VXSetSearchPath(theMaterialListEdit.getTexturePath());
    m_canvas.render();
}

void CQuorvelDlg::OnSelchangeMatListBox()
{
    const int line = m_listMaterials.GetCurSel();
    // LB_ERR means that no line is selected; the current material stays unchanged and the preview
    // is still rendered below.
    if (line == LB_ERR)
        mlTrace("CQuorvelDlg::OnSelchangeMatListBox() -- new selection is invalid!?\n");
    else
    {
        theMaterialListEdit.setCurrent(line);
        mlTrace("CQuorvelDlg::OnSelchangeMatListBox() -- new index is %d\n", line);
    }
    // Texture names of the list resolve in the list file's folder.
    VXSetSearchPath(theMaterialListEdit.getTexturePath());
    m_canvas.render();
}

void CQuorvelDlg::OnDblclkListMaterial()
{
    const int line = m_listMaterials.GetCurSel();
    // Unlike a selection change, a double click with no line selected stops here without
    // rendering.
    if (line == LB_ERR)
    {
        mlTrace("CQuorvelDlg::OnDblclkListMaterial() -- new selection is invalid!?\n");
        return;
    }
    theMaterialListEdit.setCurrent(line);
    mlTrace("CQuorvelDlg::OnDblclkListMaterial() -- new index is %d\n", line);
    mlTrace("--> user has double clicked on a valid item. Edit!\n");
    // The editor that opens matches the current material's type; any other type opens nothing, and
    // each handler checks the document's validity again.
    switch (theMaterialListEdit.getType())
    {
    case VX_MAT_PALETTE:
        OnButtonMtEdpal();
        break;
    case VX_MAT_RGB:
        OnButtonMtEdrgb();
        break;
    case VX_MAT_TEXTURE:
        OnButtonMtEdtext();
        break;
    default:
        break;
    }
}

void CQuorvelDlg::OnClose()
{
    // Not the framework's close, which would come back through OnCancel and ask a second time.
    closeUnlessWorkIsKept();
}

void CQuorvelDlg::OnOK()
{
    // Enter never ends the main dialog; only closeUnlessWorkIsKept ends it.
    mlTrace("CQuorvelDlg::OnOK()\n");
}

void CQuorvelDlg::OnCancel()
{
    // One keypress must not throw away unsaved work: Escape asks as closing does.
    closeUnlessWorkIsKept();
}

void CQuorvelDlg::closeUnlessWorkIsKept()
{
    // An unmodified document ends the dialog at once; the main dialog always ends with IDCANCEL.
    if (!theMaterialListEdit.isModified())
    {
        EndDialog(IDCANCEL);
        return;
    }
    const char* caption = AfxGetApp() ? AfxGetApp()->m_pszAppName : nullptr;
    // Cancel, or closing the message box, falls to the default case and keeps the dialog open.
    switch (MessageBox("Save these changes ?", caption, MB_YESNOCANCEL | MB_ICONEXCLAMATION))
    {
    case IDYES:
        // The dialog stays; the next close ends it without asking once the save succeeded.
        saveMaterialListAs();
        break;
    case IDNO:
        EndDialog(IDCANCEL);
        break;
    default:
        break;
    }
}

BOOL CQuorvelDlg::OnQueryNewPalette()
{
    CClientDC dc(this);
    // The application palette is realised in a client DC whenever this window is asked to take its
    // palette.
    return realizeApplicationPalette(&dc);
}

void CQuorvelDlg::OnPaletteChanged(CWnd* focusWindow)
{
    // A palette change caused by this window or one of its children is ignored, so realising it
    // here cannot start a loop.
    for (CWnd* w = focusWindow; w; w = w->GetParent())
    {
        if (w == this)
            return;
    }
    OnQueryNewPalette();
}

void CQuorvelDlg::setTitle(const char* name)
{
    // A name too long for the 160-byte buffer after the prefix is cut short by snprintf.
    static char title[160];
    if (name)
        std::snprintf(title, sizeof title, "Quorvel - %s", name);
    else
        std::snprintf(title, sizeof title, "Quorvel - untitled");
    SetWindowText(title);
}

// ---- The About box -------------------------------------------------------------------------

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The About box is centred over its parent after the base initialisation has run.
    CenterWindow();
    return TRUE;
}
