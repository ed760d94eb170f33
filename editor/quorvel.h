// The editor's application object: prepares the engine libraries, runs the main dialog as the
// program's only message loop, and handles the commands of its menu (File and Palette).
// Also the program-wide document the whole editor works on.
#pragma once

#include "framework.h"
#include "mledit.h"

class CQuorvelDlg;

class CQuorvelApp : public CWinApp
{
public:
    // No application name: the framework takes the program module's name.
    CQuorvelApp();

    // Runs the main dialog to its end and returns FALSE, so that no loop of the framework's
    // own follows.
    BOOL InitInstance() override;
    // Releases the raster list, then the framework's exit step.
    int ExitInstance() override;

    BOOL OnCmdMsg(UINT nID, int nCode) override;
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileSaveAsText();
    void OnFileExit();
    void OnPaletteOpen();

    // The main dialog while it runs, else null; borrowed from InitInstance.
    CQuorvelDlg* m_pDlg;
};

// The program-wide objects, made in this order and gone in the reverse order at exit.
extern MaterialListEdit theMaterialListEdit;
extern CQuorvelApp theApp;

// The Save As dialog, then the save under the chosen name; nothing without a list or on Cancel.
void saveMaterialListAs();
