// A top-level window of the framework in a real window: background from its framebuffer,
// menu bar above the client area, keys of the dialog (Enter, Escape, Tab, the help key) and
// a view for every window inside it.
#include "fltkviews.h"

#include "fltkhost.h"
#include "fltkwm.h"

#include "fwctrl.h"
#include "fwdlg.h"
#include "fwmenu.h"
#include "fwres.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>

namespace
{

constexpr std::uintptr_t SYSTEM_COMMAND = 0x40000000; // marks a system-menu item's data
constexpr int MENU_BAR_HEIGHT = 20;
constexpr int DEFAULT_POINTS = 8;

// Walks depth first: each child is followed by all of its own descendants before the next sibling.
// Null entries from fwChildren are skipped together with anything below them.
void allDescendants(const CWnd& window, std::vector<CWnd*>& out)
{
    for (CWnd* c : fwChildren(window))
    {
        if (!c)
            continue;
        out.push_back(c);
        allDescendants(*c, out);
    }
}

// Menu texts carry their accelerator after a tab; the bar shows the name only.
std::string menuLabel(const CString& text)
{
    // Example: "&Open\tCtrl+O" gives "&Open"; a text without a tab is returned whole.
    std::string s = text.str();
    const size_t tab = s.find('\t');
    return tab == std::string::npos ? s : s.substr(0, tab);
}

// Pixel size of the window's dialog font. DEFAULT_POINTS stands in when the window has no template
// or its template gives no positive size.
int fontPixels(const CWnd& window)
{
    const DialogTemplate* t = fwTemplateOf(window);
    return fltkDialogFont(t && t->fontSize > 0 ? t->fontSize : DEFAULT_POINTS).size;
}

} // namespace

// The 1×1 size is only a placeholder; syncAll at the end sets the real position and size from the
// framework window.
FltkDialogWindow::FltkDialogWindow(CWnd& window)
    : Fl_Double_Window(1, 1), m_hwnd(window.m_hWnd), m_fontSize(fontPixels(window)),
      m_background(window.m_hWnd)
{
    // Closes the group that the window constructor opened, so widgets made later are not added
    // implicitly; the menu bar and the views are added explicitly instead.
    end();
    if (window.GetMenu())
    {
        m_menuHeight = MENU_BAR_HEIGHT;
        m_menuBar = new Fl_Menu_Bar(0, 0, 1, m_menuHeight);
        m_menuBar->textsize(m_fontSize);
        m_menuBar->box(FL_FLAT_BOX);
        add(m_menuBar);
    }
    callback(closeCallback, nullptr);
    // Only the framework's active modal dialog becomes an FLTK modal window.
    if (static_cast<CWnd*>(fwActiveModal()) == &window)
        set_modal();
    syncAll();
}

FltkDialogWindow::~FltkDialogWindow() = default;

void FltkDialogWindow::showAsDialog(unsigned long owner)
{
    m_owner = owner;
    fltkShowDialog(*this, owner);
}

// The framework window's top-left corner in screen coordinates, or 0,0 once the window is
// destroyed. syncView subtracts it to place views relative to this window.
POINT FltkDialogWindow::clientOrigin() const
{
    RECT r{};
    if (CWnd* o = CWnd::FromHandle(m_hwnd))
        o->GetWindowRect(&r);
    return POINT{r.left, r.top};
}

// ---- Keeping in step -------------------------------------------------------------------------

void FltkDialogWindow::syncAll()
{
    CWnd* o = CWnd::FromHandle(m_hwnd);
    if (!o)
        return;
    CString caption;
    o->GetWindowText(caption);
    // copy_label gives FLTK its own copy of the caption. It runs only when the text differs, so an
    // unchanged caption costs nothing.
    if (!label() || caption.str() != label())
        copy_label(caption);
    color(fltkColor(fwDialogBackground()));
    labelcolor(fltkColor(fwDialogTextColor()));

    RECT r{};
    o->GetWindowRect(&r);
    // Example: a framework rect of (100,50)-(400,250) with a 20-pixel bar gives an FLTK window at
    // 100,30 of size 300×220, so the framework's area starts just below the bar. Sizes never drop
    // below 1.
    const int width = std::max<int>(1, r.right - r.left);
    const int height = std::max<int>(1, r.bottom - r.top) + m_menuHeight;
    const int left = r.left;
    const int top = r.top - m_menuHeight;
    if (x() != left || y() != top || w() != width || h() != height)
    {
        resize(left, top, width, height);
        // Minimum and maximum are equal, so the user cannot resize the window. A dialog's
        // window-manager hints are redone because they carry the fixed size.
        size_range(width, height, width, height);
        if (m_owner)
            fltkDialogHints(*this, m_owner);
    }
    if (m_menuBar && m_menuBar->w() != width)
        m_menuBar->resize(0, 0, width, m_menuHeight);
    // Iconising or showing is mirrored only once the X window exists; before that, showAsDialog
    // does the first show.
    if (shown())
    {
        if (o->IsIconic() && visible())
            iconize();
        else if (!o->IsIconic() && !visible())
            show();
    }
    syncMenu();
    syncViews(*o);
}

void FltkDialogWindow::syncViews(CWnd& window)
{
    // Works in three passes: make views for new descendants, delete views whose window is gone,
    // then sync every descendant. A window of a kind with no widget still counts as present but
    // gets no view.
    std::vector<CWnd*> inside;
    allDescendants(window, inside);
    std::set<HWND> present;
    for (CWnd* c : inside)
    {
        present.insert(c->m_hWnd);
        if (m_views.count(c->m_hWnd))
            continue;
        FltkView* view = fltkMakeView(*c, m_fontSize);
        if (!view)
            continue;
        add(view->widget());
        m_views[c->m_hWnd] = view;
    }
    for (auto it = m_views.begin(); it != m_views.end();)
    {
        if (present.count(it->first))
        {
            ++it;
            continue;
        }
        Fl_Widget* gone = it->second->widget();
        // Damages the old area before removing the widget, so the background repaints where the
        // widget was. Fl::delete_widget defers the deletion until FLTK is back in its event loop.
        damage(FL_DAMAGE_ALL, gone->x(), gone->y(), gone->w(), gone->h());
        remove(gone);
        Fl::delete_widget(gone);
        it = m_views.erase(it);
    }
    for (CWnd* c : inside)
        syncView(c->m_hWnd);
}

// Example: with the window at (100,50) and a 20-pixel bar, a child at (110,70) sized 80×20 becomes
// a widget at (10,40) with the same size. The old and new areas are both damaged so that no trace
// is left behind.
void FltkDialogWindow::syncView(HWND hwnd)
{
    auto it = m_views.find(hwnd);
    CWnd* o = CWnd::FromHandle(hwnd);
    if (it == m_views.end() || !o)
        return;
    Fl_Widget* w = it->second->widget();
    const POINT origin = clientOrigin();
    RECT r{};
    o->GetWindowRect(&r);
    const int left = r.left - origin.x;
    const int top = r.top - origin.y + m_menuHeight;
    const int width = std::max<int>(1, r.right - r.left);
    const int height = std::max<int>(1, r.bottom - r.top);
    if (w->x() != left || w->y() != top || w->w() != width || w->h() != height)
    {
        damage(FL_DAMAGE_ALL, w->x(), w->y(), w->w(), w->h());
        w->resize(left, top, width, height);
        damage(FL_DAMAGE_ALL, left, top, width, height);
    }
    const bool visible = o->IsWindowVisible() != FALSE;
    if (visible != (w->visible() != 0))
    {
        if (visible)
            w->show();
        else
            w->hide();
        // Damaged both on show and on hide, so the background shows through a hidden widget.
        damage(FL_DAMAGE_ALL, left, top, width, height);
    }
    const bool enabled = o->IsWindowEnabled() != FALSE;
    if (enabled != (w->active() != 0))
    {
        if (enabled)
            w->activate();
        else
            w->deactivate();
    }
    // Kind-specific state comes last, after geometry, visibility and enabling.
    it->second->sync(*o);
}

// The changed box is in framebuffer coordinates; it is shifted down by the menu bar to match the
// window's coordinates.
void FltkDialogWindow::refreshPixels()
{
    RECT r{};
    if (m_background.refresh(&r))
        damage(FL_DAMAGE_ALL, r.left, r.top + m_menuHeight, r.right - r.left, r.bottom - r.top);
    for (auto& [hwnd, view] : m_views)
        view->refreshPixels();
}

void FltkDialogWindow::syncFocus()
{
    CWnd* self = CWnd::FromHandle(m_hwnd);
    CDialog* active = fwActiveModal();
    // Focusing a widget of another window raises that window: never over a box or chooser.
    if (!self || fwModalBoxShown() || (active && static_cast<CWnd*>(active) != self))
        return;
    // The flag clears only once the X window is viewable and has taken the focus; until then each
    // syncFocus tries again.
    if (m_focusPending && fltkFocusWhenViewable(*this))
        m_focusPending = false;
    CWnd* focus = CWnd::GetFocus();
    auto it = focus ? m_views.find(focus->m_hWnd) : m_views.end();
    if (it == m_views.end())
        return;
    Fl_Widget* w = it->second->widget();
    // take_focus is skipped when the widget already has the focus, or when it or any parent is
    // hidden or inactive.
    if (Fl::focus() != w && w->visible_r() && w->active_r())
        w->take_focus();
}

bool FltkDialogWindow::screenRectOf(HWND hwnd, RECT* rect)
{
    if (!shown())
        return false;
    // For the window itself this is the area below the menu bar; a view's rectangle is its widget
    // offset by the window's screen position.
    if (hwnd == m_hwnd)
    {
        *rect = RECT{x(), y() + m_menuHeight, x() + w(), y() + h()};
        return true;
    }
    auto it = m_views.find(hwnd);
    if (it == m_views.end())
        return false;
    const Fl_Widget* v = it->second->widget();
    *rect = RECT{x() + v->x(), y() + v->y(), x() + v->x() + v->w(), y() + v->y() + v->h()};
    return true;
}

// Gives 0 for a window that is neither this one nor one of its views.
unsigned FltkDialogWindow::framebufferDraws(HWND hwnd) const
{
    if (hwnd == m_hwnd)
        return m_background.draws();
    auto it = m_views.find(hwnd);
    return it == m_views.end() ? 0 : it->second->framebufferDraws();
}

// ---- Menus -----------------------------------------------------------------------------------

void FltkDialogWindow::addMenuEntries(const CMenu& menu, int level, bool system,
                                      std::vector<MenuEntry>& out) const
{
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
    {
        CString text;
        menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        const UINT state = menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
        const UINT id = menu.GetMenuItemID(i);
        // A separator becomes no entry of its own. It sets the divider on the previous entry only
        // when that entry is at the same level, so a leading separator, or one right after a popup
        // opens or closes, is dropped.
        if (state & MF_SEPARATOR)
        {
            if (!out.empty() && out.back().level == level)
                out.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        int flags = 0;
        if (state & (MF_GRAYED | MF_DISABLED))
            flags |= FL_MENU_INACTIVE;
        // Checked items show as toggles that are on.
        if (state & MF_CHECKED)
            flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
        if (CMenu* popup = menu.GetSubMenu(i))
        {
            // Popup entries carry data 0 and are followed by their items one level deeper and then
            // a level -1 end marker.
            out.push_back(MenuEntry{menuLabel(text), 0, flags | FL_SUBMENU, level});
            addMenuEntries(*popup, level + 1, system, out);
            out.push_back(MenuEntry{std::string(), 0, 0, -1}); // the popup's end
            continue;
        }
        // System-menu ids get SYSTEM_COMMAND ORed in; menuCallback strips it again to choose
        // fwSystemCommand over fwMenuCommand.
        out.push_back(MenuEntry{menuLabel(text), id | (system ? SYSTEM_COMMAND : 0), flags, level});
    }
}

namespace
{

// An FLTK menu array of entries; labels point into the entries, which must outlive it.
std::vector<Fl_Menu_Item> menuItems(const std::vector<FltkDialogWindow::MenuEntry>& entries,
                                    Fl_Callback* callback)
{
    // Builds one item per entry. Level -1 entries become all-zero items, which FLTK reads as the
    // end of a submenu, and a final zero item ends the whole array.
    std::vector<Fl_Menu_Item> items;
    for (const auto& e : entries)
    {
        Fl_Menu_Item item;
        std::memset(&item, 0, sizeof item);
        if (e.level >= 0)
        {
            item.text = e.label.c_str();
            item.flags = e.flags;
            // Only leaf items get the callback and the command as user data; submenu titles open
            // their popup instead.
            if (!(e.flags & FL_SUBMENU))
            {
                item.callback_ = callback;
                item.user_data_ = reinterpret_cast<void*>(e.data);
            }
        }
        items.push_back(item);
    }
    Fl_Menu_Item end;
    std::memset(&end, 0, sizeof end);
    items.push_back(end);
    return items;
}

} // namespace

void FltkDialogWindow::syncMenu()
{
    CWnd* o = CWnd::FromHandle(m_hwnd);
    if (!m_menuBar || !o)
        return;
    // The system menu appears as a "System" popup at level 0 with its items at level 1, ahead of
    // the window's own menu.
    std::vector<MenuEntry> entries;
    // The system menu comes first, as the window's own menu does at the caption's left.
    if (CMenu* system = o->GetSystemMenu(FALSE))
    {
        entries.push_back(MenuEntry{"System", 0, FL_SUBMENU, 0});
        addMenuEntries(*system, 1, true, entries);
        entries.push_back(MenuEntry{std::string(), 0, 0, -1});
    }
    if (CMenu* menu = o->GetMenu())
        addMenuEntries(*menu, 0, false, entries);
    // An unchanged menu keeps its array and skips the redraw. The empty check still forces the
    // first build, even for a window whose menus have no items.
    if (entries == m_menuShown && !m_menuItems.empty())
        return;
    // Labels point into m_menuShown's strings, so the entries are stored before the array is
    // built, and both are replaced together.
    m_menuShown = std::move(entries);
    m_menuItems = menuItems(m_menuShown, menuCallback);
    m_menuBar->menu(m_menuItems.data());
    m_menuBar->redraw();
}

void FltkDialogWindow::popupSystemMenu()
{
    CWnd* o = CWnd::FromHandle(m_hwnd);
    CMenu* system = o ? o->GetSystemMenu(FALSE) : nullptr;
    if (!system)
        return;
    std::vector<MenuEntry> entries;
    // The system items sit at level 0 here, so they form the popup's top level directly.
    addMenuEntries(*system, 0, true, entries);
    const std::vector<Fl_Menu_Item> items = menuItems(entries, menuCallback);
    // In the menu bar's font, as the bar's own System entry shows it.
    Fl_Group* current = Fl_Group::current();
    // With no current group, the temporary bar joins no open group. It only lends its font size
    // and style to the popup when the window has no menu bar.
    Fl_Group::current(nullptr);
    Fl_Menu_Bar font(0, 0, 0, 0);
    Fl_Group::current(current);
    font.textsize(m_fontSize);
    // The popup opens at the click. The picked pointer points into the local items, so its
    // callback runs before items is destroyed.
    const Fl_Menu_Item* picked = items.front().popup(Fl::event_x(), Fl::event_y(), nullptr, nullptr,
                                                     m_menuBar ? m_menuBar : &font);
    // Passing this as the widget lets menuCallback find the window through as_window.
    if (picked && picked->callback_)
        picked->callback_(this, picked->user_data_);
}

void FltkDialogWindow::menuCallback(Fl_Widget* widget, void* data)
{
    // Called either from the menu bar, whose window() is the dialog, or from popupSystemMenu with
    // the dialog itself.
    Fl_Window* window = widget->as_window() ? widget->as_window() : widget->window();
    auto* self = dynamic_cast<FltkDialogWindow*>(window);
    CWnd* o = self ? CWnd::FromHandle(self->m_hwnd) : nullptr;
    if (!o)
        return;
    const auto value = reinterpret_cast<std::uintptr_t>(data);
    const UINT id = static_cast<UINT>(value & ~SYSTEM_COMMAND);
    if (value & SYSTEM_COMMAND)
        (void)fwSystemCommand(*o, id);
    else
        (void)fwMenuCommand(*o, id);
}

// ---- Input -----------------------------------------------------------------------------------

void FltkDialogWindow::closeCallback(Fl_Widget* widget, void*)
{
    // Replaces FLTK's window callback, so a close request goes to the framework's fwCloseBox
    // instead of FLTK hiding the window itself.
    auto* self = static_cast<FltkDialogWindow*>(widget);
    if (CWnd* o = CWnd::FromHandle(self->m_hwnd))
        (void)fwCloseBox(*o);
}

void FltkDialogWindow::tabFocus(bool backwards)
{
    CWnd* o = CWnd::FromHandle(m_hwnd);
    if (!o)
        return;
    std::vector<CWnd*> stops;
    // Tab stops are direct children only, and only those that are visible, enabled, carry
    // WS_TABSTOP and have a view.
    for (CWnd* c : fwChildren(*o))
    {
        if (c && (c->GetStyle() & WS_TABSTOP) && c->IsWindowVisible() && c->IsWindowEnabled() &&
            m_views.count(c->m_hWnd))
            stops.push_back(c);
    }
    if (stops.empty())
        return;
    const auto at = std::find(stops.begin(), stops.end(), CWnd::GetFocus());
    const int n = static_cast<int>(stops.size());
    // Example with n=3: forward from index 2 gives 3, and (3+3)%3 wraps it to 0; backward from 0
    // gives -1, which wraps to 2. With the focus outside the stops, forward picks the first stop
    // and backward the last.
    int index = at == stops.end() ? (backwards ? n - 1 : 0)
                                  : static_cast<int>(at - stops.begin()) + (backwards ? -1 : 1);
    index = (index + n) % n;
    CWnd* next = stops[static_cast<size_t>(index)];
    next->SetFocus();
    // A tab into an edit selects its text, as the dialog manager does.
    if (auto* edit = dynamic_cast<CEdit*>(next))
        (void)fwSelectText(*edit, 0, -1);
    // syncView shows the new selection, and syncFocus moves FLTK's focus to the widget of the new
    // focus window.
    syncView(next->m_hWnd);
    syncFocus();
}

int FltkDialogWindow::handle(int event)
{
    CWnd* o = CWnd::FromHandle(m_hwnd);
    auto* dialog = dynamic_cast<CDialog*>(o);
    // Dialog keys are taken before FLTK's own handling; FL_SHORTCUT is included for keys the
    // focused widget passed on. Escape and Enter act only on a CDialog, while Tab and the help key
    // are consumed for any window.
    if (event == FL_KEYBOARD || event == FL_SHORTCUT)
    {
        const int key = Fl::event_key();
        if (key == FL_Escape && dialog)
            return (void)fwPressEscape(*dialog), 1;
        if ((key == FL_Enter || key == FL_KP_Enter) && dialog)
            return (void)fwPressEnter(*dialog), 1;
        if (key == FL_Tab)
            return tabFocus((Fl::event_state() & FL_SHIFT) != 0), 1;
        if (key == FL_F + 1 && o)
            return (void)fwHelpKey(*o), 1;
        // Up and Down are always consumed here. When an up-down control with UDS_ARROWKEYS has the
        // focused window as its buddy, Up spins it by +1 and Down by -1.
        if ((key == FL_Up || key == FL_Down) && event == FL_KEYBOARD)
        {
            CWnd* focus = CWnd::GetFocus();
            for (auto& [hwnd, view] : m_views)
            {
                auto* spin = dynamic_cast<CSpinButtonCtrl*>(CWnd::FromHandle(hwnd));
                if (spin && focus && spin->GetBuddy() == focus &&
                    (spin->GetStyle() & UDS_ARROWKEYS))
                    return fltkSpinBuddy(view, key == FL_Up ? 1 : -1), 1;
            }
            return 1;
        }
    }
    // Rebuilds the menu just before FLTK handles a shortcut or a click on the bar, so items show
    // the framework's state at that moment.
    if (event == FL_SHORTCUT || (event == FL_PUSH && m_menuBar && Fl::event_inside(m_menuBar)))
        syncMenu();
    const int handled = Fl_Double_Window::handle(event);
    // A right click that no child took opens the system menu at the pointer.
    if (!handled && event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE)
    {
        popupSystemMenu();
        return 1;
    }
    return handled;
}

void FltkDialogWindow::draw()
{
    // Damage beyond children alone repaints the background colour and then the framebuffer below
    // the menu bar; children are drawn on every call.
    if (damage() & ~FL_DAMAGE_CHILD)
    {
        fl_color(color());
        fl_rectf(0, 0, w(), h());
        m_background.draw(0, m_menuHeight);
    }
    draw_children();
}
