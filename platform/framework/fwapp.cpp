// The application object and its profile settings.
#include "fwapp.h"

#include "fwdlg.h"
#include "fwres.h"
#include "fwwindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace
{

// Set by the CWinApp constructor. The destructor clears it only while it still points at that
// object.
CWinApp* theApp = nullptr;
// Shared dialog colours: SetDialogBkColor writes them, and fwDialogBackground and
// fwDialogTextColor read them.
COLORREF dialogBackground = RGB(192, 192, 192);
COLORREF dialogText = RGB(0, 0, 0);
bool threeDimensional = false;

// readlink does not terminate its result, so one byte is kept free for the terminator at n.
// "/usr/bin/editor.bin" gives "editor". A name whose only dot is its first character keeps that
// dot, and a failed readlink gives "app".
std::string moduleName()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "app";
    path[n] = '\0';
    std::string name = path;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    return name;
}

// Empty when neither variable is set. LoadStdProfileSettings then passes "" as the path, fopen
// fails, and the list stays all empty.
std::string configFolder()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config";
    return std::string();
}

std::string trim(const std::string& s)
{
    // A string of only blanks, tabs and line ends gives an empty string.
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

bool equalNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

} // namespace

// ---- Recent files ----------------------------------------------------------------------------

const CString& CRecentFileList::operator[](int index) const
{
    // Any index outside the list gets one shared empty string, not an error.
    static const CString empty;
    if (index < 0 || index >= static_cast<int>(m_names.size()))
        return empty;
    return m_names[static_cast<size_t>(index)];
}

void CRecentFileList::ReadList(const char* profilePath)
{
    // Resets the list to maxSize empty entries before opening the file. A missing profile
    // therefore still leaves GetSize entries, all of them empty.
    m_names.assign(static_cast<size_t>(m_maxSize), CString());
    FILE* file = std::fopen(profilePath, "r");
    if (!file)
        return;
    // The profile is an ini file: "[Recent File List]" with entries File1 to FileN.
    bool inSection = false;
    char line[1024];
    // A line longer than the buffer comes back in pieces, and each piece is parsed as a line of
    // its own.
    while (std::fgets(line, sizeof line, file))
    {
        const std::string text = trim(line);
        if (!text.empty() && text.front() == '[')
        {
            // A header with any other name ends the recent-file section.
            inSection = equalNoCase(text, "[Recent File List]");
            continue;
        }
        const size_t eq = text.find('=');
        if (!inSection || eq == std::string::npos)
            continue;
        const std::string key = trim(text.substr(0, eq));
        // "File3" fills slot 2. "File", "File0", "Filex" and numbers above m_maxSize are skipped.
        // A repeated key overwrites the earlier value.
        if (key.size() < 5 || strncasecmp(key.c_str(), "File", 4) != 0)
            continue;
        char* end = nullptr;
        const long number = std::strtol(key.c_str() + 4, &end, 10);
        if (!end || *end != '\0' || number < 1 || number > m_maxSize)
            continue;
        m_names[static_cast<size_t>(number - 1)] = trim(text.substr(eq + 1)).c_str();
    }
    std::fclose(file);
}

// ---- CWinApp ---------------------------------------------------------------------------------

CWinApp::CWinApp(LPCTSTR appName)
    : m_pszAppName(nullptr), m_pMainWnd(nullptr), m_pRecentFileList(nullptr)
{
    // The application object is a static: the state it uses must outlive it.
    fwPrepareStatics();
    // m_pszAppName points into m_appName, so it stays valid only while that string is left
    // unchanged.
    m_appName = appName ? appName : moduleName();
    m_pszAppName = m_appName.c_str();
    theApp = this;
}

CWinApp::~CWinApp()
{
    // The application owns the recent list and every icon that LoadIcon made.
    delete m_pRecentFileList;
    for (auto& [id, icon] : m_icons)
        DestroyIcon(icon);
    if (theApp == this)
        theApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::OnHelp()
{
    AfxMessageBox("Help is not available.", MB_OK | MB_ICONINFORMATION);
}

BOOL CWinApp::Enable3dControls()
{
    threeDimensional = true;
    return TRUE;
}

void CWinApp::LoadStdProfileSettings(UINT maxRecentFiles)
{
    // A second call replaces the list. Passing 0 leaves no list at all.
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (maxRecentFiles == 0)
        return;
    // Capped at 16 entries: asking for 20 gives 16.
    m_pRecentFileList = new CRecentFileList(static_cast<int>(std::min(maxRecentFiles, 16u)));
    const std::string folder = configFolder();
    const std::string path = folder + "/" + m_appName + ".ini";
    m_pRecentFileList->ReadList(folder.empty() ? "" : path.c_str());
}

void CWinApp::SetDialogBkColor(COLORREF background, COLORREF text)
{
    dialogBackground = background;
    dialogText = text;
}

// Icons are cached by id with a linear search. A failed lookup is not cached, so a missing id is
// searched again on every call.
HICON CWinApp::LoadIcon(UINT id)
{
    for (auto& [known, icon] : m_icons)
    {
        if (known == id)
            return icon;
    }
    COLORREF color = 0;
    if (!fwFindIcon(id, &color))
        return nullptr;
    HICON icon = gdiCreateIcon(color);
    if (icon)
        m_icons.emplace_back(id, icon);
    return icon;
}

HCURSOR CWinApp::LoadStandardCursor(UINT) const
{
    // The hosts draw their own pointer; a class's cursor is only a name here.
    return nullptr;
}

CWinApp* AfxGetApp()
{
    return theApp;
}

CWnd* AfxGetMainWnd()
{
    return theApp ? theApp->m_pMainWnd : nullptr;
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT)
{
    // The box belongs to the active modal dialog when there is one, otherwise it has no owner.
    // Without an application object the caption is empty.
    CDialog* active = fwActiveModal();
    const char* caption = theApp ? theApp->m_pszAppName : "";
    return MessageBoxA(active ? active->m_hWnd : nullptr, text, caption, type);
}

int fwRunApplication()
{
    // Without an application object the exit code is -1. InitInstance's return value is ignored,
    // and the code always comes from ExitInstance.
    if (!theApp)
        return -1;
    theApp->InitInstance();
    return theApp->ExitInstance();
}

COLORREF fwDialogBackground()
{
    return dialogBackground;
}

COLORREF fwDialogTextColor()
{
    return dialogText;
}

bool fwThreeDimensionalControls()
{
    return threeDimensional;
}
