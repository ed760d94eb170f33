// The FLTK host: shows the framework's dialogs as real windows on X11. Each control of a
// dialog is an FLTK widget at its template rectangle, kept in step with the framework's state;
// mouse and keyboard become the framework's user actions (fwhost.h). Owner-drawn lists and
// canvases show the framebuffers their GDI drawing produced, redrawn only when those pixels
// change. Menus are a menu bar (with the system menu as its first entry), file dialogs FLTK's
// native chooser, message boxes modal FLTK windows.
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

    // Delivers pending paints and brings every shown window in step with the framework: what
    // an idle loop does after each batch of events.
    void settle();

private:
    FltkDialogWindow* windowOf(HWND hwnd);
    FltkDialogWindow* windowHolding(HWND hwnd);

    bool m_open = false;
    bool m_settling = false;
    // The shown top-level windows; FLTK deletes them (Fl::delete_widget) when they go.
    std::map<HWND, FltkDialogWindow*> m_windows;
    std::set<HWND> m_dirty;
};

// Opens the display and makes one FLTK host, kept for the program's lifetime, the framework's
// host. False (and no host installed) when the X display cannot be opened.
[[nodiscard]] bool installFltkHost();
// The host installFltkHost made; null before.
FltkHost* fltkHost();
