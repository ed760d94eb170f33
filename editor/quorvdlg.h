// The editor's main window: a modal dialog that lists the materials of one detail level of the
// document's list, chooses the level with a spin control, appends, deletes and blanks materials,
// and asks before unsaved work would be lost; it realises the editor's palettes (mlpalette.h).
// CAboutDlg comes from its system menu.
#pragma once

#include "framework.h"
#include "mcanvs.h"
#include "mlpalette.h"

class CQuorvelDlg : public CDialog
{
public:
    explicit CQuorvelDlg(CWnd* parent = nullptr);

    // The caption "Quorvel - name", or "Quorvel - untitled" for a null name.
    void setTitle(const char* name);
    // The palette loader of mlpalette.h, as the palette command reaches it.
    int loadPalette(const char* name, std::string* failure = nullptr)
    {
        return ::loadPalette(name, failure);
    }

    BOOL OnInitDialog() override;
    void OnSysCommand(UINT nID, LPARAM lParam) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnDeltaposDtlSpin(NMHDR* header, LRESULT* result);
    void OnButtonMtAppend();
    void OnButtonMtDelete();
    void OnButtonMtNull();
    void OnButtonMtEdtext();
    void OnButtonMtEdrgb();
    void OnButtonMtEdpal();
    void OnSelchangeMatListBox();
    void OnDblclkListMaterial();
    void OnClose() override;
    // Enter: only traced, the dialog stays.
    void OnOK() override;
    // Escape: the same question as closing the window.
    void OnCancel() override;
    BOOL OnQueryNewPalette() override;
    void OnPaletteChanged(CWnd* focusWindow) override;

    BOOL OnCmdMsg(UINT nID, int nCode) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    // Ends the dialog unless the document holds unsaved changes the user wants to keep.
    void closeUnlessWorkIsKept();
    // Draws the preview of the selected material anew, after a material dialog changed it.
    void redrawPreview();

    Canvas m_canvas;
    CEdit m_editDetailLevel;
    CSpinButtonCtrl m_spinDetailLevel;
    CListBox m_listMaterials;
    int m_nDetailLevel;
    HICON m_hIcon;
};

class CAboutDlg : public CDialog
{
public:
    CAboutDlg();
    BOOL OnInitDialog() override;
};
