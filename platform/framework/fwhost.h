// The framework's interface to its host: what shows the windows and runs the modal loops.
// The framework calls the host (FwHost) to run a dialog's loop, show and hide windows, mirror
// a control's state, ask for a file and show a message box. The host calls the framework back
// (the fw* functions below) with the user's input and to deliver the paints an idle loop
// delivers. The FLTK host shows real windows; the script host drives dialogs from tests.
//
// Sections: the host; installing it; what a host may read; user input; paint delivery.
#pragma once

#include "fwdefs.h"

#include <functional>
#include <string>
#include <vector>

class CWnd;
class CDialog;
class CButton;
class CEdit;
class CListBox;
class CScrollBar;
class CSpinButtonCtrl;
struct DialogTemplate;

// ---- The host --------------------------------------------------------------------------------

// One filter of a file dialog: "Material List (*.ZML)" with its patterns ("*.ZML").
struct FwFileFilter
{
    std::string description;
    std::vector<std::string> patterns;

    // True when a file name (no folder) matches one of the patterns, ignoring case ('*' and '?'
    // wildcards; "*.*" matches every name).
    bool matches(const char* fileName) const;
};

// What a common open or save dialog asks the host for.
struct FwFileRequest
{
    bool open = true;        // open dialog, else save dialog
    std::string initialName; // the name field's first text; may be empty or "*.zml"
    std::string folder;      // the folder the dialog starts in (the current folder)
    DWORD flags = 0;         // OFN_* options (fwfiledlg.h)
    std::vector<FwFileFilter> filters;
    std::string defaultExtension; // without the dot; empty for none
};

class FwHost
{
public:
    virtual ~FwHost() = default;

    // Runs the modal loop of a shown dialog until fwModalEnded(dialog) is true: waits for the
    // user's input, feeds it to the fw* input calls and calls fwDeliverPaints when idle. The
    // dialog's first paint has already been delivered when this is called.
    virtual void runModalLoop(CDialog& dialog) = 0;
    // A top-level window appears (show) or goes (hide, just before it is destroyed). When it
    // appears, its children exist and may be read through fwChildren.
    virtual void showWindow(CWnd& window, bool show) = 0;
    // A window's state changed: text, check, items, selection, range, position, style,
    // enabled or visible state, rectangle, or its children (one was made or destroyed).
    // Called only while its top-level window is shown.
    virtual void windowChanged(CWnd& window) = 0;
    // A window received its paint; its framebuffer may hold new pixels.
    virtual void windowPainted(CWnd& window) = 0;
    // The common file dialog: true with the chosen file's path (absolute or relative to the
    // request's folder) when the user confirms, false when they cancel.
    [[nodiscard]] virtual bool fileDialog(const FwFileRequest& request, std::string& path) = 0;
    // A message box: returns the answer (IDOK, IDCANCEL, IDYES, IDNO, ...).
    virtual int messageBox(HWND owner, const char* text, const char* caption, UINT type) = 0;
    // The base units of the font the host shows a dialog's texts in (its average character
    // width and height). Default: the framework's 6 x 13.
    virtual FwBaseUnits dialogBaseUnits(const DialogTemplate& dialog);
    // The screen top-level windows are centred on, in screen coordinates. Default: the
    // framework's 1024 x 768.
    virtual RECT screenArea();
};

// ---- Installing the host ---------------------------------------------------------------------

// Makes host the current host (null for none) and routes MessageBoxA to it; returns the
// previous host. Without a host, dialogs do not run (DoModal answers -1) and message boxes
// take the kernel layer's default.
FwHost* fwSetHost(FwHost* host);
FwHost* fwGetHost();

// ---- What a host may read --------------------------------------------------------------------

enum class FwKind
{
    window, // a window of a registered class (a preview canvas)
    dialog,
    button,
    edit,
    staticText,
    listBox,
    scrollBar,
    upDown,
};

FwKind fwKindOf(const CWnd& window);
// Children in creation order (a dialog's controls in template order).
std::vector<CWnd*> fwChildren(const CWnd& window);
// The base units a dialog's template was laid out with; the framework's for other windows.
FwBaseUnits fwDialogBaseUnits(const CWnd& dialog);
// The current host's screen (the framework's 1024 x 768 without a host).
RECT fwScreenArea();
// The template a dialog was built from; null for other windows.
const DialogTemplate* fwTemplateOf(const CWnd& window);
// The class style of a window (CS_OWNDC, CS_HREDRAW, ...); 0 for template controls.
UINT fwClassStyleOf(const CWnd& window);
// True when an object of the program receives the window's messages: a template control taken
// over (SubclassDlgItem, DDX_Control) or a window the program made. Its paint may draw pixels
// of its own into the framebuffer, which a host then shows.
bool fwTakenOver(const CWnd& window);
// True once EndDialog ended the dialog's modal loop.
bool fwModalEnded(const CDialog& dialog);
// The dialog whose modal loop runs innermost; null when none runs.
CDialog* fwActiveModal();
// True while a message box or a file dialog is shown: it is the innermost modal window, its
// owner is disabled, and no window of the framework takes the user's input.
bool fwModalBoxShown();
// The application's dialog colours and three-dimensional controls switch.
COLORREF fwDialogBackground();
COLORREF fwDialogTextColor();
bool fwThreeDimensionalControls();

// ---- User input ------------------------------------------------------------------------------
// Each call performs one user action as the real control would and sends the notifications
// the control sends. It does nothing and answers false when the user could not do it: the
// window is hidden or disabled, it lies in a window that a modal dialog blocks, or the action
// does not fit the control (typing into a read-only edit, clicking a group box).
// Paints are not delivered by these calls: call fwDeliverPaints afterwards.

// A click on a push button, check box or radio button (BN_CLICKED; automatic buttons change
// their own check first).
[[nodiscard]] bool fwClick(CWnd& button);
// A click on item index of a list box: selects it, then LBN_SELCHANGE (LBS_NOTIFY).
[[nodiscard]] bool fwSelectItem(CListBox& list, int index);
// A double-click on item index: the click above, then LBN_DBLCLK (LBS_NOTIFY).
[[nodiscard]] bool fwDoubleClickItem(CListBox& list, int index);
// Keystrokes into an edit: each character replaces the selection ('\b' deletes the selection
// or the character before the caret), obeying the text limit; EN_CHANGE after each keystroke
// that changed the text.
[[nodiscard]] bool fwType(CEdit& edit, const char* text);
// Selects text of an edit with the mouse (end -1: to the end). Sends nothing.
[[nodiscard]] bool fwSelectText(CEdit& edit, int start, int end);
// A click on the up (delta +1) or down (delta -1) arrow of an up-down control:
// UDN_DELTAPOS first, then, unless the handler refused, the new position and the buddy's text.
[[nodiscard]] bool fwSpin(CSpinButtonCtrl& spin, int delta);
// An arrow of an up-down control held down: each step spins as fwSpin does, by one at first,
// by 5 once the arrow has been held 2 seconds and by 20 after 5, as the control accelerates by
// default. The clock gives seconds; the host's is a steady one, tests give their own.
class FwSpinPress
{
public:
    using Clock = std::function<double()>;
    explicit FwSpinPress(Clock clock);

    // The arrow goes down: direction +1 is the up arrow, -1 the down arrow.
    void start(int direction);
    // One step of the press, sized by how long it has been held; false as fwSpin.
    [[nodiscard]] bool step(CSpinButtonCtrl& spin);
    int direction() const { return m_direction; }
    // How far one step moves after the arrow has been held that long.
    static int stepAfter(double heldSeconds);

private:
    Clock m_clock;
    double m_start = 0;
    int m_direction = 0;
};
// A scroll bar action: WM_HSCROLL (or WM_VSCROLL for a vertical bar) to the parent with the
// code and, for SB_THUMBTRACK and SB_THUMBPOSITION, the thumb position. The bar itself does
// not move; the handler moves it.
[[nodiscard]] bool fwScroll(CScrollBar& bar, UINT code, int thumbPosition = 0);
// The Enter key in a dialog: WM_COMMAND with the id of the push button that has the focus,
// else the default id (the default push button, else IDOK). The Escape key: WM_COMMAND with
// IDCANCEL.
[[nodiscard]] bool fwPressEnter(CDialog& dialog);
[[nodiscard]] bool fwPressEscape(CDialog& dialog);
// The close box of a top-level window: the system command SC_CLOSE.
[[nodiscard]] bool fwCloseBox(CWnd& window);
// A command of the window's menu (searched through its popups) or of its system menu;
// false when the menu has no enabled item with that id.
[[nodiscard]] bool fwMenuCommand(CWnd& window, UINT id);
[[nodiscard]] bool fwSystemCommand(CWnd& window, UINT id);
// The help key: WM_COMMAND with ID_HELP.
[[nodiscard]] bool fwHelpKey(CWnd& window);

// ---- Paint delivery --------------------------------------------------------------------------

// Delivers every pending paint of the shown windows, as an idle loop does: parents before
// their children, top-level windows in the order they were made, again until none is left.
void fwDeliverPaints();
