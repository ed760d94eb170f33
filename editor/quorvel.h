// The editor's application object: prepares the engine libraries, runs the main dialog as the
// program's only message loop, and handles the commands of its menu (File and Palette).
#pragma once

#include "framework.h"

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
