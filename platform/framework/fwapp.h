// The application object: one per program, made as a static object. fwRunApplication calls
// its InitInstance and then ExitInstance; a dialog-based program runs its main dialog modally
// inside InitInstance and returns FALSE. Commands that no dialog handles reach the
// application object's OnCmdMsg.
#pragma once

#include "fwwnd.h"

#include <string>
#include <vector>

// The recent-file list of the profile settings: most recent first.
class CRecentFileList
{
public:
    explicit CRecentFileList(int maxSize) : m_maxSize(maxSize) {}
    int GetSize() const { return m_maxSize; }
    // Entry index; empty for an unused entry.
    const CString& operator[](int index) const;
    void ReadList(const char* profilePath);

private:
    int m_maxSize;
    std::vector<CString> m_names;
};

class CWinApp : public CCmdTarget
{
public:
    // appName null: the program module's name (its file name without folder or extension).
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // Default: answers 0, the program's exit code.
    virtual int ExitInstance();

    // The help command (ID_HELP): this display has no help files, so it says so in a box.
    void OnHelp();

    // Three-dimensional dialog controls; TRUE.
    BOOL Enable3dControls();
    // The profile settings: reads up to maxRecentFiles names of the recent-file list from
    // "<application name>.ini" in the user's configuration folder ($XDG_CONFIG_HOME, else
    // ~/.config) when that file is there. Nothing writes the file.
    void LoadStdProfileSettings(UINT maxRecentFiles = 4);
    // Colours of dialogs and their labels.
    void SetDialogBkColor(COLORREF background = RGB(192, 192, 192), COLORREF text = RGB(0, 0, 0));

    // An icon resource (fwres.h), made once and kept until the application object goes;
    // null when there is none.
    HICON LoadIcon(UINT id);
    HCURSOR LoadStandardCursor(UINT id) const;

    LPCTSTR m_pszAppName;
    CWnd* m_pMainWnd;
    CRecentFileList* m_pRecentFileList;

private:
    std::string m_appName;
    std::vector<std::pair<UINT, HICON>> m_icons;
};

// The application object; null before it is constructed and after it is destroyed.
CWinApp* AfxGetApp();
// A message box with the application's name as caption, owned by the active dialog.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
// Runs the application object: InitInstance, then ExitInstance; the exit code.
int fwRunApplication();
