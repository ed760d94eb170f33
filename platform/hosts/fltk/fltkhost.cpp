// The FLTK host: the windows it shows, the modal loop, and what an idle loop does between
// batches of events (paints, keeping widgets in step, new framebuffer pixels, focus).
#include "fltkhost.h"

#include "fltkdialogs.h"
#include "fltkviews.h"
#include "fltkwm.h"
#include "fwdlg.h"
#include "fwres.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>

namespace
{

constexpr double IDLE_WAIT = 0.25; // seconds a loop sleeps at most between looks at its end

// The program's host stands to the end of the process: the exit handlers that run after main
// returns (the assertion logger's summary among them) still show their boxes through it.
FltkHost*& installed()
{
    static FltkHost* host = nullptr;
    return host;
}

} // namespace

FltkHost::FltkHost() = default;

FltkHost::~FltkHost()
{
    for (auto& [hwnd, window] : m_windows)
    {
        window->hide();
        Fl::delete_widget(window);
    }
    if (fwGetHost() == this)
        fwSetHost(nullptr);
}

bool FltkHost::openDisplay()
{
    if (m_open)
        return true;
    fltkHandleXErrors();
    // FLTK keeps one display, with its fonts and graphics contexts, for the process: a later
    // host shows its windows on the same connection.
    if (fl_display)
        return m_open = true;
    // Opened here, so that a missing display is an answer rather than FLTK's fatal exit.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    fl_open_display(display);
    m_open = true;
    return true;
}

FltkDialogWindow* FltkHost::windowOf(HWND hwnd)
{
    auto it = m_windows.find(hwnd);
    return it == m_windows.end() ? nullptr : it->second;
}

FltkDialogWindow* FltkHost::windowHolding(HWND hwnd)
{
    for (auto& [top, window] : m_windows)
    {
        if (window->holds(hwnd))
            return window;
    }
    return nullptr;
}

// ---- The loop --------------------------------------------------------------------------------

void FltkHost::settle()
{
    // A paint handler that shows a box runs this again inside the delivery; that inner run
    // leaves the delivery to the outer one.
    if (!m_settling)
    {
        m_settling = true;
        fwDeliverPaints();
        m_settling = false;
    }
    const std::set<HWND> dirty = std::move(m_dirty);
    m_dirty.clear();
    for (HWND hwnd : dirty)
    {
        if (FltkDialogWindow* window = windowOf(hwnd))
            window->syncAll();
        else if (FltkDialogWindow* holder = windowHolding(hwnd))
            holder->syncView(hwnd);
    }
    for (auto& [hwnd, window] : m_windows)
    {
        window->refreshPixels();
        window->syncFocus();
    }
}

bool FltkHost::pumpUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    settle();
    while (!done())
    {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        Fl::wait(std::min(left, IDLE_WAIT));
        settle();
    }
    return true;
}

void FltkHost::flushToScreen()
{
    if (!m_open)
        return;
    Fl::flush();
    XSync(fl_display, False);
}

void FltkHost::runModalLoop(CDialog& dialog)
{
    settle();
    while (!fwModalEnded(dialog))
    {
        Fl::wait(IDLE_WAIT);
        settle();
    }
}

// ---- Windows ---------------------------------------------------------------------------------

void FltkHost::showWindow(CWnd& window, bool show)
{
    const HWND hwnd = window.m_hWnd;
    FltkDialogWindow* shown = windowOf(hwnd);
    if (show)
    {
        if (shown || !openDisplay())
            return;
        // The first window is the program's own; every later one belongs to the window below it.
        const unsigned long owner =
            ownerWindow(window.GetParent() ? window.GetParent()->m_hWnd : nullptr);
        auto* made = new FltkDialogWindow(window);
        m_windows[hwnd] = made;
        m_shownOrder.push_back(hwnd);
        if (owner)
            made->showAsDialog(owner);
        else
            made->show();
        return;
    }
    if (!shown)
        return;
    m_windows.erase(hwnd);
    m_shownOrder.erase(std::remove(m_shownOrder.begin(), m_shownOrder.end(), hwnd),
                       m_shownOrder.end());
    focusInnermost();
    m_dirty.erase(hwnd);
    shown->hide();
    // Deleted once the event that ended the dialog is over: its widget may be running now.
    Fl::delete_widget(shown);
}

void FltkHost::focusInnermost()
{
    if (FltkDialogWindow* window = m_shownOrder.empty() ? nullptr : windowOf(m_shownOrder.back()))
        window->refocus();
}

void FltkHost::windowChanged(CWnd& window)
{
    m_dirty.insert(window.m_hWnd);
}

void FltkHost::windowPainted(CWnd&)
{
    // Framebuffers are compared after each batch of events (settle): a paint that left the
    // pixels as they were redraws nothing.
}

bool FltkHost::screenRect(const CWnd& window, RECT* rect)
{
    settle();
    FltkDialogWindow* holder = windowHolding(window.m_hWnd);
    return holder && holder->screenRectOf(window.m_hWnd, rect);
}

unsigned FltkHost::framebufferDraws(const CWnd& window)
{
    FltkDialogWindow* holder = windowHolding(window.m_hWnd);
    return holder ? holder->framebufferDraws(window.m_hWnd) : 0;
}

// ---- Common dialogs --------------------------------------------------------------------------

bool FltkHost::fileDialog(const FwFileRequest& request, std::string& path)
{
    if (!openDisplay())
        return false;
    return fltkFileDialog(*this, request, ownerArea(nullptr), ownerWindow(nullptr), path);
}

int FltkHost::messageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    if (!openDisplay())
        return messageBoxDismissAnswer(type);
    return fltkMessageBox(*this, text, caption, type, ownerArea(owner), ownerWindow(owner));
}

unsigned long FltkHost::ownerWindow(HWND owner)
{
    CWnd* o = CWnd::FromHandle(owner);
    while (o && o->GetParent() && (o->GetStyle() & WS_CHILD))
        o = o->GetParent();
    FltkDialogWindow* window = o ? windowOf(o->m_hWnd) : nullptr;
    // Without an owner of its own, a box belongs to the window shown last (the innermost
    // running dialog).
    if (!window && !m_shownOrder.empty())
        window = windowOf(m_shownOrder.back());
    return window && window->shown() ? fl_xid(window) : 0;
}

RECT FltkHost::ownerArea(HWND owner)
{
    RECT over = screenArea();
    CWnd* o = CWnd::FromHandle(owner);
    while (o && o->GetParent() && (o->GetStyle() & WS_CHILD))
        o = o->GetParent();
    if (!(o && screenRect(*o, &over)))
    {
        if (CDialog* active = fwActiveModal())
            (void)screenRect(*active, &over);
    }
    return over;
}

FwBaseUnits FltkHost::dialogBaseUnits(const DialogTemplate& dialog)
{
    if (!openDisplay())
        return FwHost::dialogBaseUnits(dialog);
    return fltkDialogFont(dialog.fontSize).units;
}

RECT FltkHost::screenArea()
{
    if (!openDisplay())
        return FwHost::screenArea();
    int x = 0, y = 0, w = 0, h = 0;
    Fl::screen_xywh(x, y, w, h, 0);
    return RECT{x, y, x + w, y + h};
}

// ---- Installing ------------------------------------------------------------------------------

bool installFltkHost()
{
    FltkHost*& host = installed();
    if (!host)
        host = new FltkHost;
    if (!host->openDisplay())
        return false;
    fwSetHost(host);
    return true;
}

FltkHost* fltkHost()
{
    return installed();
}
