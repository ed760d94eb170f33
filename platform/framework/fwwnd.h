// Command targets and windows. A window's state (id, rectangle, text, styles, children,
// pending paint, a control's contents) lives in the framework's record of the window; a CWnd
// object is attached to a record through m_hWnd and receives its messages. Template controls
// get a framework object of their class until an object of the program takes them over
// (SubclassDlgItem, DDX_Control).
//
// Message handling: SendMessage calls WindowProc, which calls the virtual On* handler of the
// message. Commands (WM_COMMAND) reach OnCmdMsg, notifications (WM_NOTIFY) OnNotify; a class
// lists its handlers in a table and dispatches with dispatchCommand / dispatchNotify.
#pragma once

#include "fwdefs.h"
#include "fwstring.h"

#include <cstddef>

class CDC;
class CMenu;
class CScrollBar;

class CCmdTarget
{
public:
    virtual ~CCmdTarget() = default;
    // Handles command nID with notification code nCode (0 for menu commands and button
    // clicks); TRUE when a handler took it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);
};

// A command handler of class T: notification code, control or command id, member.
template <class T> struct CommandEntry
{
    int code;
    UINT id;
    void (T::*handler)();
};

// A notification handler of class T (WM_NOTIFY): code, control id, member.
template <class T> struct NotifyEntry
{
    UINT code;
    UINT id;
    void (T::*handler)(NMHDR* header, LRESULT* result);
};

// Calls the first entry matching id and code; TRUE when one did.
template <class T, std::size_t N>
BOOL dispatchCommand(T* target, const CommandEntry<T> (&entries)[N], UINT id, int code)
{
    for (const CommandEntry<T>& e : entries)
    {
        if (e.id == id && e.code == code)
        {
            (target->*e.handler)();
            return TRUE;
        }
    }
    return FALSE;
}

// Calls the first entry matching the notification's code and sender id; TRUE when one did.
template <class T, std::size_t N>
BOOL dispatchNotify(T* target, const NotifyEntry<T> (&entries)[N], LPARAM lParam, LRESULT* result)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return FALSE;
    for (const NotifyEntry<T>& e : entries)
    {
        if (e.code == header->code && e.id == header->idFrom)
        {
            (target->*e.handler)(header, result);
            return TRUE;
        }
    }
    return FALSE;
}

// Registers a window class and returns its name (kept by the framework for the program's
// lifetime); the same styles give the same name.
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr,
                                HBRUSH background = nullptr, HICON icon = nullptr);

class CWnd : public CCmdTarget
{
public:
    CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    // Destroys the window while this object is attached to it.
    ~CWnd() override;

    HWND m_hWnd;
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object attached to a window; null for none.
    static CWnd* FromHandle(HWND hwnd);

    // Creates a child window of a class from AfxRegisterWndClass over rect (parent's client
    // coordinates). FALSE for an unknown class, no parent, or a failed creation.
    [[nodiscard]] BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                              CWnd* parent, UINT id);
    // Destroys the window and its children; FALSE when there is none.
    BOOL DestroyWindow();
    // Takes over control id of parent's template: this object receives its messages from now
    // on. FALSE when there is no such control, this object has a window already, or another
    // object of the program holds the control.
    [[nodiscard]] BOOL SubclassDlgItem(UINT id, CWnd* parent);

    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    CWnd* GetDlgItem(int id) const;

    // Rectangles: the window's in screen coordinates, the client area's from (0, 0).
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ScreenToClient(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    // Moves a window (parent's client coordinates for a child, the screen for a top-level).
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);

    void SetWindowText(LPCTSTR text);
    int GetWindowText(LPTSTR buffer, int maxCount) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, LPCTSTR text);
    int GetDlgItemText(int id, CString& text) const;

    DWORD GetStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add);
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;

    // Invalidation is deferred: the paint comes when the loop is idle (fwDeliverPaints).
    // Children under the invalid area are invalidated too unless WS_CLIPCHILDREN is set.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    // Delivers this window's pending paint now.
    void UpdateWindow();
    // The bounding box of the pending paint; FALSE (and an empty rectangle) when none.
    BOOL GetUpdateRect(LPRECT rect, BOOL erase = FALSE);
    // Begins painting: the DC of the client area, the pending area in ps->rcPaint, the
    // background erased first (WM_ERASEBKGND) when the invalidation asked for it; the pending
    // paint is cleared. Every BeginPaint needs its EndPaint.
    CDC* BeginPaint(PAINTSTRUCT* ps);
    void EndPaint(const PAINTSTRUCT* ps);
    // A DC of the client area (the window's own DC for a CS_OWNDC class); ReleaseDC it.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    // Centres a top-level window over alternate, else its owner, else the screen; a child
    // within its parent.
    void CenterWindow(CWnd* alternate = nullptr);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The window's menu bar and its system menu (null when it has none); the framework owns
    // them. bRevert TRUE restores the standard system menu and returns null.
    CMenu* GetMenu() const;
    CMenu* GetSystemMenu(BOOL bRevert) const;
    // A message box owned by this window; a null caption shows "Error".
    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

    CWnd* SetFocus();
    static CWnd* GetFocus();

    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    // Checks button check among first to last and unchecks the others.
    void CheckRadioButton(int first, int last, int check);

    // Calls the handler of a message; the default of every handler below is the window's
    // default behaviour for that message.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND: wParam holds id (low word) and code (high word), lParam the control.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY: lParam points at the NMHDR; *result is the message's answer.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Default: begins and ends painting (the host draws standard controls).
    virtual void OnPaint();
    // Default: fills the client area with the class background (a dialog's and its labels':
    // the dialog colour; edits' and lists': white; registered classes: their brush, or
    // nothing). TRUE when it erased.
    virtual BOOL OnEraseBkgnd(CDC* dc);
    // Default: destroys the window (a dialog sends itself IDCANCEL instead).
    virtual void OnClose();
    // Default: SC_CLOSE closes, SC_MINIMIZE and SC_RESTORE minimise and restore.
    virtual void OnSysCommand(UINT nID, LPARAM lParam);
    virtual HCURSOR OnQueryDragIcon();
    virtual BOOL OnQueryNewPalette();
    virtual void OnPaletteChanged(CWnd* focusWindow);
    virtual void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    virtual void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    // Default: hands the record to the owner-drawn control's DrawItem.
    virtual void OnDrawItem(int idControl, LPDRAWITEMSTRUCT drawItem);
    virtual void OnDestroy();
};

// The main window of the application (CWinApp::m_pMainWnd); null for none.
CWnd* AfxGetMainWnd();
