// The editor's main window: a modal dialog that lists the materials of one detail level of the
// document's list, chooses the level with a spin control, appends, deletes and blanks materials,
// and asks before unsaved work would be lost. It also owns the editor's palettes: the
// application palette built from a loaded engine palette file, and the identity palette through
// which palette indices name system palette entries. CAboutDlg comes from its system menu.
#pragma once

#include "framework.h"

class GFXPalette;

// The identity palette: entry i names system palette entry i. Filled once at start-up.
extern CPalette theIdentityPalette;
// The application palette (236 no-collapse entries of the engine palette) and the engine palette
// the preview draws with; both null until a palette file is loaded, then replaced by every load
// and kept to the end of the program.
extern CPalette* theApplicationPalette;
extern GFXPalette* theEnginePalette;

// Fills the identity palette.
void createIdentityPalette();
// Realises the application palette in dc and repaints dc's window; 1 when it realised colours.
int realizeApplicationPalette(CDC* dc);

class CQuorvelDlg : public CDialog
{
public:
    explicit CQuorvelDlg(CWnd* parent = nullptr);

    // The caption "Quorvel - name", or "Quorvel - untitled" for a null name.
    void setTitle(const char* name);
    // Reads an engine or RIFF palette file into a new engine palette and rebuilds the
    // application palette from it; 1 on success, 0 when the palette could not be created.
    int loadPalette(const char* name);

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
