// User input: each action as the real control performs it, with its notifications.
#include "fwctrl.h"
#include "fwdlg.h"
#include "fwhost.h"
#include "fwwindow.h"

#include <algorithm>
#include <utility>

namespace
{

// The user can reach a window: shown, enabled up to its top-level window, and that window is
// the innermost running modal dialog (when one runs).
FwWindow* reachable(const CWnd& window, FwKind kind)
{
    // The record is found from the object's handle. A missing record, a record without an object
    // or of another kind, a hidden window, or any open message box or file dialog makes the window
    // unreachable.
    FwWindow* w = fwRecordOf(&window);
    if (!w || !w->object || w->kind != kind || !fwIsShown(w) || fwModalBoxShown())
        return nullptr;
    // Walks from the window up through its parents to its top-level window, that one included.
    // WS_DISABLED on any of them blocks input, as a disabled dialog blocks its controls.
    for (FwWindow* p = w; p; p = p->child ? p->parent : nullptr)
    {
        if (p->style & WS_DISABLED)
            return nullptr;
        if (!p->child)
            break;
    }
    // While a modal dialog runs, only windows whose top-level window is the innermost dialog can
    // be reached.
    CDialog* active = fwActiveModal();
    if (active && fwRecordOf(active) != fwTopLevelOf(w))
        return nullptr;
    return w;
}

FwWindow* reachableTopLevel(const CWnd& window)
{
    // Only top-level windows qualify. The kind passed on is the record's own, so a top-level
    // window of any kind passes.
    FwWindow* w = fwRecordOf(&window);
    if (!w || w->child)
        return nullptr;
    return reachable(window, w->kind);
}

void setCheck(FwWindow* w, int check)
{
    if (w->check == check)
        return;
    w->check = check;
    fwChanged(w);
}

// Automatic radio buttons share a group from a WS_GROUP control up to the next one.
void checkInGroup(FwWindow* radio)
{
    // Example: siblings A (WS_GROUP), B, C, D (WS_GROUP). For C, first stops at A and last at D,
    // so A, B and C form the group. The radio must be among its parent's children.
    const std::vector<FwWindow*>& siblings = radio->parent->children;
    const auto at = std::find(siblings.begin(), siblings.end(), radio);
    auto first = at;
    while (first != siblings.begin() && !((*first)->style & WS_GROUP))
        --first;
    auto last = at + 1;
    while (last != siblings.end() && !((*last)->style & WS_GROUP))
        ++last;
    for (auto it = first; it != last; ++it)
    {
        FwWindow* s = *it;
        if (s->kind == FwKind::button && (s->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            setCheck(s, s == radio ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Accepts only an optional minus and decimal digits. "42" gives 42 and "-7" gives -7, while "",
// "-", "4a" or a magnitude above 2147483647 set *ok false and return 0.
int parseBuddy(const FwWindow* spin, bool* ok)
{
    const std::string& text = spin->buddy->text;
    const char* s = text.c_str();
    bool negative = false;
    if (*s == '-')
        negative = *s++ == '-';
    long long v = 0;
    const char* digits = s;
    // The loop stops once v passes 2147483647, so long digit strings cannot overflow; the check
    // below then refuses them.
    for (; *s >= '0' && *s <= '9' && v <= 2147483647LL; ++s)
        v = v * 10 + (*s - '0');
    *ok = s != digits && *s == '\0' && v <= 2147483647LL;
    return *ok ? static_cast<int>(negative ? -v : v) : 0;
}

// Backspace deletes the selection or, with none, the character before the caret. Any other
// character replaces the selection. The caret always ends collapsed at the edit point.
void editKeystroke(FwWindow* w, char c)
{
    const std::string before = w->text;
    // Selection ends past the text are clamped to its end.
    size_t start = static_cast<size_t>(std::min<int>(w->selStart, before.size()));
    const size_t end = static_cast<size_t>(std::min<int>(w->selEnd, before.size()));
    std::string after;
    if (c == '\b')
    {
        if (start == end && start > 0)
            --start;
        after = before.substr(0, start) + before.substr(end);
    }
    else
    {
        // The limit counts what remains after the selection is replaced. With limit 5 and "abcde",
        // a keystroke with no selection is dropped; with "bc" selected, kept is 3 and typing x
        // gives "axde".
        const size_t kept = before.size() - (end - start);
        if (static_cast<int>(kept) >= w->limit)
            return;
        after = before.substr(0, start) + c + before.substr(end);
        ++start;
    }
    w->selStart = w->selEnd = static_cast<int>(start);
    w->text = after;
    fwChanged(w);
    // Backspace at position 0 with no selection changes nothing, so no EN_CHANGE goes out.
    if (after != before)
        fwNotifyParent(w, EN_CHANGE);
}

} // namespace

bool fwClick(CWnd& button)
{
    FwWindow* w = reachable(button, FwKind::button);
    // A missing record takes the group-box type, so one test refuses both cases.
    const DWORD type = w ? (w->style & BS_TYPEMASK) : BS_GROUPBOX;
    if (!w || type == BS_GROUPBOX)
        return false;
    // The handle is kept and the record found again after SetFocus, so a button destroyed
    // meanwhile is not touched; the click still counts as delivered.
    const HWND hwnd = w->hwnd;
    w->object->SetFocus();
    if (!(w = fwRecord(hwnd)))
        return true;
    // An automatic check box goes to unchecked only from checked; unchecked and indeterminate both
    // become checked.
    if (type == BS_AUTOCHECKBOX)
        setCheck(w, w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    else if (type == BS_AUTORADIOBUTTON)
        checkInGroup(w);
    fwNotifyParent(w, BN_CLICKED);
    return true;
}

bool fwSelectItem(CListBox& list, int index)
{
    FwWindow* w = reachable(list, FwKind::listBox);
    if (!w || index < 0 || index >= static_cast<int>(w->items.size()))
        return false;
    // SetFocus and SetCurSel run before the notification, so the record is looked up again by
    // handle. Only lists with LBS_NOTIFY hear LBN_SELCHANGE.
    const HWND hwnd = w->hwnd;
    list.SetFocus();
    list.SetCurSel(index);
    if ((w = fwRecord(hwnd)) && (w->style & LBS_NOTIFY))
        fwNotifyParent(w, LBN_SELCHANGE);
    return true;
}

bool fwDoubleClickItem(CListBox& list, int index)
{
    // The handle is taken before selecting because the selection's notification may destroy the
    // list. The double click is reported after LBN_SELCHANGE.
    const HWND hwnd = list.m_hWnd;
    if (!fwSelectItem(list, index))
        return false;
    FwWindow* w = fwRecord(hwnd);
    if (w && (w->style & LBS_NOTIFY))
        fwNotifyParent(w, LBN_DBLCLK);
    return true;
}

bool fwType(CEdit& edit, const char* text)
{
    FwWindow* w = reachable(edit, FwKind::edit);
    if (!w || (w->style & ES_READONLY) || !text)
        return false;
    const HWND hwnd = w->hwnd;
    edit.SetFocus();
    // Each character is a separate keystroke with its own EN_CHANGE, and typing stops if a handler
    // destroys the edit. Empty text still focuses the edit and returns true.
    for (const char* p = text; *p && (w = fwRecord(hwnd)); ++p)
        editKeystroke(w, *p);
    return true;
}

bool fwSelectText(CEdit& edit, int start, int end)
{
    if (!reachable(edit, FwKind::edit))
        return false;
    edit.SetFocus();
    edit.SetSel(start, end);
    return true;
}

bool fwSpin(CSpinButtonCtrl& spin, int delta)
{
    FwWindow* w = reachable(spin, FwKind::upDown);
    // UDN_DELTAPOS goes to the parent, so a spin without a parent object is refused.
    if (!w || !w->parent || !w->parent->object)
        return false;
    const HWND hwnd = w->hwnd;
    // The buddy's text is read back first, so a value typed into the buddy is where the step
    // starts. Text that does not parse keeps the stored position.
    if ((w->style & UDS_SETBUDDYINT) && w->buddy)
    {
        bool ok = false;
        const int value = parseBuddy(w, &ok);
        if (ok)
            w->spinPos = value;
    }
    // The up arrow moves towards the upper end of the range, whichever way round it is.
    NMUPDOWN change{};
    change.hdr.hwndFrom = hwnd;
    change.hdr.idFrom = w->id;
    change.hdr.code = UDN_DELTAPOS;
    change.iPos = w->spinPos;
    change.iDelta = w->spinUpper < w->spinLower ? -delta : delta;
    // A nonzero reply refuses the step. The handler gets the structure by address, and the
    // position and delta it leaves there are what the step uses.
    const LRESULT refused =
        w->parent->object->SendMessage(WM_NOTIFY, w->id, reinterpret_cast<LPARAM>(&change));
    if (refused || !(w = fwRecord(hwnd)))
        return true;
    const int low = std::min(w->spinLower, w->spinUpper);
    const int high = std::max(w->spinLower, w->spinUpper);
    // Example: range 0 to 10 at 9 with delta 3 gives 12. UDS_WRAP moves it to the opposite end, 0;
    // without it, the value clamps to 10.
    long long next = static_cast<long long>(change.iPos) + change.iDelta;
    if (w->style & UDS_WRAP)
        next = next > high ? low : next < low ? high : next;
    else
        next = std::clamp<long long>(next, low, high);
    if (next != w->spinPos)
        spin.SetPos(static_cast<int>(next));
    return true;
}

FwSpinPress::FwSpinPress(Clock clock) : m_clock(std::move(clock)) {}

// step measures from this stamp, so start must come before the first step.
void FwSpinPress::start(int direction)
{
    m_start = m_clock();
    m_direction = direction;
}

bool FwSpinPress::step(CSpinButtonCtrl& spin)
{
    return fwSpin(spin, m_direction * stepAfter(m_clock() - m_start));
}

int FwSpinPress::stepAfter(double heldSeconds)
{
    // The control's default acceleration: seconds held, then the step from then on.
    struct Acceleration
    {
        double after;
        int step;
    };
    static constexpr Acceleration table[] = {{5.0, 20}, {2.0, 5}};
    // Entries are tried longest hold first, so the table must stay in descending order. 6 seconds
    // gives 20, 3 gives 5, and under 2 the result is 1.
    for (const Acceleration& a : table)
    {
        if (heldSeconds >= a.after)
            return a.step;
    }
    return 1;
}

bool fwScroll(CScrollBar& bar, UINT code, int thumbPosition)
{
    FwWindow* w = reachable(bar, FwKind::scrollBar);
    if (!w || !w->parent || !w->parent->object)
        return false;
    const UINT message = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    const bool thumb = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
    // Only the thumb codes carry a position, truncated to the 16 bits of the high word; other
    // codes send 0.
    const WORD position = static_cast<WORD>(thumb ? thumbPosition : 0);
    w->parent->object->SendMessage(message, MAKEWPARAM(static_cast<WORD>(code), position),
                                   reinterpret_cast<LPARAM>(w->hwnd));
    return true;
}

bool fwPressEnter(CDialog& dialog)
{
    FwWindow* d = reachable(dialog, FwKind::dialog);
    if (!d)
        return false;
    // A push button with the focus is the default while it has it, as the dialog manager
    // makes it.
    int id = LOWORD(dialog.GetDefID());
    if (FwWindow* f = fwRecordOf(CWnd::GetFocus());
        f && f->parent == d && f->kind == FwKind::button &&
        ((f->style & BS_TYPEMASK) == BS_PUSHBUTTON || (f->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON))
        id = static_cast<int>(f->id);
    // Only a disabled button stops Enter. An id with no control object still sends the command,
    // with a null handle.
    CWnd* button = dialog.GetDlgItem(id);
    if (button && !button->IsWindowEnabled())
        return false;
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
    return true;
}

bool fwPressEscape(CDialog& dialog)
{
    if (!reachable(dialog, FwKind::dialog))
        return false;
    // IDCANCEL is sent whether or not such a button exists or is enabled.
    CWnd* button = dialog.GetDlgItem(IDCANCEL);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
    return true;
}

bool fwCloseBox(CWnd& window)
{
    FwWindow* w = reachableTopLevel(window);
    if (!w || !(w->style & WS_SYSMENU))
        return false;
    window.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    return true;
}

bool fwMenuCommand(CWnd& window, UINT id)
{
    FwWindow* w = reachableTopLevel(window);
    // The id must be an enabled item of the menu bar, searched through its popups. The command
    // carries code 0 and no control handle.
    if (!w || !w->menu || !w->menu->hasEnabledCommand(id))
        return false;
    window.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    return true;
}

bool fwSystemCommand(CWnd& window, UINT id)
{
    FwWindow* w = reachableTopLevel(window);
    CMenu* menu = w ? window.GetSystemMenu(FALSE) : nullptr;
    if (!menu || !menu->hasEnabledCommand(id))
        return false;
    window.SendMessage(WM_SYSCOMMAND, id);
    return true;
}

bool fwHelpKey(CWnd& window)
{
    if (!reachableTopLevel(window))
        return false;
    window.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_HELP), 0), 0);
    return true;
}
