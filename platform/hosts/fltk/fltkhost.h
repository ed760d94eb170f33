// The FLTK host: shows the framework's dialogs as real windows on X11. Each control of a
// dialog is an FLTK widget at its template rectangle, kept in step with the framework's state;
// mouse and keyboard become the framework's user actions (fwhost.h). Owner-drawn lists and
// canvases show the framebuffers their GDI drawing produced, redrawn only when those pixels
// change. Menus are a menu bar (with the system menu as its first entry), file dialogs the
// host's own chooser, message boxes modal FLTK windows; both are centred over the window they
// belong to.
//
// The editor's main installs the host once, before the application runs:
//     if (!installFltkHost()) return 1;
//     return fwRunApplication();
#pragma once

#include "fwhost.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct DialogItemTemplate;

class FltkDialogWindow;

class FltkHost : public FwHost
{
public:
    FltkHost();
    ~FltkHost() override;
    FltkHost(const FltkHost&) = delete;
    FltkHost& operator=(const FltkHost&) = delete;

    // Opens the X display named by $DISPLAY; false when there is none.
    [[nodiscard]] bool openDisplay();

    // Runs the event loop, delivering paints and keeping the windows in step, until done()
    // answers true (true) or timeoutSeconds pass (false). For programs and tests that drive
    // the windows from outside.
    bool pumpUntil(const std::function<bool()>& done, double timeoutSeconds);
    // Draws what is pending and waits until the X server has it all (before a screenshot).
    void flushToScreen();
    // Where a shown window (a dialog's client area or a control) lies on the X screen; false
    // when it is not shown by this host.
    [[nodiscard]] bool screenRect(const CWnd& window, RECT* rect);
    // How many times a window's framebuffer was drawn to the screen (canvases, owner-drawn
    // lists and dialog backgrounds); 0 when it is not shown by this host.
    unsigned framebufferDraws(const CWnd& window);

    // ---- FwHost ----------------------------------------------------------------------------
    void runModalLoop(CDialog& dialog) override;
    void showWindow(CWnd& window, bool show) override;
    void windowChanged(CWnd& window) override;
    void windowPainted(CWnd& window) override;
    [[nodiscard]] bool fileDialog(const FwFileRequest& request, std::string& path) override;
    int messageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    FwBaseUnits dialogBaseUnits(const DialogTemplate& dialog) override;
    RECT screenArea() override;

    // The window shown last takes the keyboard focus again: a box or chooser above it went.
    void focusInnermost();

    // Delivers pending paints and brings every shown window in step with the framework: what
    // an idle loop does after each batch of events.
    void settle();

private:
    // Where a box or chooser of an owner is centred: over the owner's window, else over the
    // innermost running dialog, else the screen.
    RECT ownerArea(HWND owner);
    // The X window a box, chooser or dialog of owner belongs to; 0 when no window is shown.
    unsigned long ownerWindow(HWND owner);
    FltkDialogWindow* windowOf(HWND hwnd);
    FltkDialogWindow* windowHolding(HWND hwnd);

    bool m_open = false;
    bool m_settling = false;
    // The shown top-level windows; FLTK deletes them (Fl::delete_widget) when they go.
    std::map<HWND, FltkDialogWindow*> m_windows;
    std::vector<HWND> m_shownOrder; // the shown windows, first shown first
    std::set<HWND> m_dirty;
};

// ---- The dialog font -------------------------------------------------------------------------
// Dialogs show their texts in FLTK's sans face. Its size is the largest, from the template's
// point size at 96 dpi down, at which every static, button and group text of every registered
// template with that point size fits its rectangle; the dialog's base units are that font's.
// The display must be open.

struct FltkDialogFont
{
    int face;          // an Fl_Font
    int size;          // pixels
    FwBaseUnits units; // average character width and height
};
FltkDialogFont fltkDialogFont(int points);
// The base units of a face at a size, as the platform derives them from a font: the width of
// the 52 letters A-Z a-z over 26, halved and rounded; the height of a line.
FwBaseUnits fltkBaseUnits(int face, int size);

// What a template control's text needs of its rectangle, in pixels, drawn with a font.
struct FltkTextRoom
{
    int needWidth = 0;
    int roomWidth = 0;
    int needHeight = 0;
    int roomHeight = 0;
    bool fits() const { return needWidth <= roomWidth && needHeight <= roomHeight; }
};
FltkTextRoom fltkTextRoom(const DialogItemTemplate& item, const FltkDialogFont& font);
// A control's text as a host shows it: without the '&' marks of mnemonics and without the
// trailing blanks that a line break would drop.
std::string fltkShownText(const std::string& text);

// The names the host's file chooser lists in a folder under a filter (null: every file):
// subfolders first, each with a trailing '/', then the files whose names the filter's patterns
// match ignoring case; each group in name order ignoring case; names beginning with '.' are
// left out.
std::vector<std::string> fltkChooserListing(const std::string& folder, const FwFileFilter* filter);

// Opens the display and makes one FLTK host, kept for the program's lifetime, the framework's
// host. False (and no host installed) when the X display cannot be opened.
[[nodiscard]] bool installFltkHost();
// The host installFltkHost made; null before.
FltkHost* fltkHost();
// How many X errors the host logged and survived since the program started. Each is a line
// "X error: <text> (request <major>.<minor>, resource 0x<id>), ignored" on standard error.
unsigned fltkXErrorsLogged();
