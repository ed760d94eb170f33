// The framework's own record of a window, shared by the framework's sources only. A record
// owns its framework-made object and its menus; the records themselves are owned by the
// window table (fwwindow.cpp) from creation to destruction.
#pragma once

#include "fwdefs.h"
#include "fwhost.h"
#include "fwmenu.h"

#include <memory>
#include <string>
#include <vector>

class CWnd;
class CDialog;
struct DialogTemplate;

struct FwListItem
{
    std::string text;
    DWORD_PTR data = 0;
};

struct FwWindow
{
    HWND hwnd = nullptr;             // the display window holding the framebuffer
    CWnd* object = nullptr;          // receives the messages
    std::unique_ptr<CWnd> ownObject; // the framework's object, until the program's takes over
    FwWindow* parent = nullptr;      // the parent of a child, the owner of a top-level window
    std::vector<FwWindow*> children; // creation order
    FwKind kind = FwKind::window;
    bool child = false;
    UINT id = 0;
    DWORD style = 0;
    UINT classStyle = 0;
    HBRUSH classBrush = nullptr; // registered classes: their background, or none
    HDC ownDC = nullptr;         // CS_OWNDC
    RECT rect{};                 // parent's client coordinates, or the screen's
    std::string text;

    RECT update{};
    bool updatePending = false;
    bool erasePending = false;

    std::unique_ptr<CMenu> menu;
    std::unique_ptr<CMenu> systemMenu;
    const DialogTemplate* dialogTemplate = nullptr;
    FwBaseUnits units; // a dialog's: those its template was laid out with
    bool modalEnded = false;
    int modalResult = -1;

    // List box.
    std::vector<FwListItem> items;
    int curSel = -1;
    int topIndex = 0;
    int itemHeight = 13;
    int columnWidth = 96;
    int horizontalExtent = 0; // the width the lines need; 0 until it is set
    // Edit.
    int selStart = 0;
    int selEnd = 0;
    int limit = 30000;
    // Buttons.
    int check = BST_UNCHECKED;
    // Scroll bar.
    int scrollMin = 0;
    int scrollMax = 100;
    int scrollPos = 0;
    // Up-down control.
    int spinLower = 0;
    int spinUpper = 100;
    int spinPos = 0;
    FwWindow* buddy = nullptr;

    int width() const { return rect.right - rect.left; }
    int height() const { return rect.bottom - rect.top; }
};

// The record of a window handle; null for none.
FwWindow* fwRecord(HWND hwnd);
FwWindow* fwRecordOf(const CWnd* window);

// Makes a record with a display window of the rectangle's size; null when the display
// cannot. A child is appended to parent's children; a top-level window is owned by parent.
FwWindow* fwCreateRecord(FwKind kind, bool child, FwWindow* parent, const RECT& rect, DWORD style,
                         UINT id, const char* text);
// Attaches an object to a record (replacing the framework's own object).
void fwAttach(FwWindow* record, CWnd* object);
// Destroys a record, its children first.
void fwDestroyRecord(FwWindow* record);

// Top-level windows in creation order.
const std::vector<FwWindow*>& fwTopLevelWindows();
// The record's top-level ancestor (itself for a top-level window).
FwWindow* fwTopLevelOf(FwWindow* record);
// Shown on the screen: visible itself and every ancestor visible.
bool fwIsShown(const FwWindow* record);
// The origin of the record's client area in screen coordinates.
POINT fwClientOrigin(const FwWindow* record);
// Tells the host that a record's state changed (when its top-level window is shown).
void fwChanged(FwWindow* record);

// The running modal dialogs, innermost last.
std::vector<CDialog*>& fwModalStack();

// A message box or file dialog being shown, modal over its owner: the owner's top-level window
// (else the innermost running dialog, else the main window) is disabled and no framework
// window takes input until the scope ends; then the owner is enabled again and the focus
// returns where it was.
class FwModalBoxScope
{
public:
    explicit FwModalBoxScope(HWND owner);
    ~FwModalBoxScope();
    FwModalBoxScope(const FwModalBoxScope&) = delete;
    FwModalBoxScope& operator=(const FwModalBoxScope&) = delete;

private:
    HWND m_disabled = nullptr;
    HWND m_focus = nullptr;
};

// Immediate redraw of owner-drawn list items (selection changes, focus changes).
void fwDrawListItem(FwWindow* list, int index, UINT action);
// Sends a control's notification to its parent (WM_COMMAND).
void fwNotifyParent(FwWindow* control, int code);

// Makes the framework's and the display's program-wide state before the caller's static
// object is complete, so that it is destroyed after that object at exit (statics go in the
// reverse order of their construction).
void fwPrepareStatics();
#define FW_ASSERT(cond, text)                                                                      \
    do                                                                                             \
    {                                                                                              \
        if (!(cond))                                                                               \
            fwAssertFailed(__FILE__, __LINE__, text);                                              \
    } while (0)
