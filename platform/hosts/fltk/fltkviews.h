// The FLTK host's widgets, shared by its sources only. A view is the widget standing for one
// framework window; it keeps the window's handle, never its object, because the framework may
// destroy the object while FLTK still holds the widget. Views read their state from the
// framework (sync) and turn the user's input into the framework's user actions.
#pragma once

#include "fwhost.h"
#include "fwwnd.h"

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Widget.H>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

class FltkHost;

// Pixels of a template font size in points, as a 96-dpi screen shows them.
int fltkPixelsOfPoints(int points);
// An FLTK colour of a framework colour.
Fl_Color fltkColor(COLORREF color);

// What a framebuffer window last showed on the screen. Pixels are taken anew only when the
// display layer counted a change and they really differ from those shown.
class FltkFramebuffer
{
public:
    explicit FltkFramebuffer(HWND hwnd) : m_hwnd(hwnd) {}

    // Takes the window's pixels when they changed since last shown: true with the bounding
    // box of the change (framebuffer coordinates).
    bool refresh(RECT* changed);
    // Draws the pixels taken with their top-left corner at x, y (the clip limits it).
    void draw(int x, int y);
    unsigned draws() const { return m_draws; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    static void drawLine(void* self, int x, int y, int w, unsigned char* out);

    HWND m_hwnd;
    unsigned m_version = 0;
    bool m_taken = false;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_shown;
    unsigned m_draws = 0;
};

class FltkView
{
public:
    explicit FltkView(HWND hwnd) : m_hwnd(hwnd) {}
    virtual ~FltkView() = default;

    HWND hwnd() const { return m_hwnd; }
    // The window's object; null once the framework destroyed the window.
    CWnd* object() const { return CWnd::FromHandle(m_hwnd); }

    virtual Fl_Widget* widget() = 0;
    // Reads the window's state into the widget (text, check, items, range, enabled ...).
    virtual void sync(CWnd& window) = 0;
    // Framebuffer views take new pixels and redraw what changed; others do nothing.
    virtual void refreshPixels() {}
    virtual unsigned framebufferDraws() const { return 0; }

private:
    HWND m_hwnd;
};

// The widget for a control or child window of a kind; null for a kind no widget shows. The
// caller adds it to a window, which owns it.
FltkView* fltkMakeView(CWnd& window, int fontSize);
// Spins an up-down control's view by delta (the arrow keys in its buddy); false when the view
// is no up-down control or the user cannot spin it.
bool fltkSpinBuddy(FltkView* view, int delta);

// A dialog (or any top-level window) in a real window: its framebuffer as the background,
// the menu bar above the client area, every descendant window as a view.
class FltkDialogWindow : public Fl_Double_Window
{
public:
    explicit FltkDialogWindow(CWnd& window);
    ~FltkDialogWindow() override;

    HWND hwnd() const { return m_hwnd; }
    // Shows the window as a dialog of the X window owner (fltkwm.h).
    void showAsDialog(unsigned long owner);
    bool holds(HWND hwnd) const { return hwnd == m_hwnd || m_views.count(hwnd) != 0; }
    // Caption, position, menu, the set of views and each view's state.
    void syncAll();
    void syncView(HWND hwnd);
    // Framebuffers: the background's and every view's.
    void refreshPixels();
    // Gives the FLTK focus to the view of the framework's focus window, and the window the
    // keyboard focus once it is first on the screen.
    void syncFocus();
    // Takes the keyboard focus again at the next syncFocus (a window above it went).
    void refocus() { m_focusPending = true; }
    // The rectangle of a window shown here, in screen coordinates; false when none.
    bool screenRectOf(HWND hwnd, RECT* rect);
    unsigned framebufferDraws(HWND hwnd) const;

    // Moves the framework's focus to the next (or previous) tab stop.
    void tabFocus(bool backwards);

    int handle(int event) override;
    void draw() override;

    // One item of a menu as the bar shows it; level -1 closes a popup.
    struct MenuEntry
    {
        std::string label;
        std::uintptr_t data; // command id, marked when it belongs to the system menu
        int flags;
        int level; // 0 the bar's own entries, 1 the items of their popups ...
        bool operator==(const MenuEntry&) const = default;
    };

private:
    void addMenuEntries(const CMenu& menu, int level, bool system,
                        std::vector<MenuEntry>& out) const;
    void syncMenu();
    void popupSystemMenu();
    void syncViews(CWnd& window);
    POINT clientOrigin() const;
    static void closeCallback(Fl_Widget* widget, void* data);
    static void menuCallback(Fl_Widget* widget, void* data);

    HWND m_hwnd;
    unsigned long m_owner = 0; // the X window it is a dialog of; 0 for none
    bool m_focusPending = true;
    int m_fontSize;
    int m_menuHeight = 0;
    Fl_Menu_Bar* m_menuBar = nullptr;
    std::vector<MenuEntry> m_menuShown;
    std::vector<Fl_Menu_Item> m_menuItems;
    FltkFramebuffer m_background;
    std::map<HWND, FltkView*> m_views; // the widgets themselves belong to this window
};
