// The window table and CWnd: records, the tree of windows, rectangles, texts, styles,
// invalidation and painting, messages.
#include "fwwindow.h"

#include "fwapp.h"
#include "fwctrl.h"
#include "fwdlg.h"
#include "fwgdi.h"
#include "fwres.h"
#include "fwwnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace
{

// A registered class's style and background brush, copied into each window created with it.
struct WindowClass
{
    UINT style;
    HBRUSH background;
};

struct Table
{
    // records owns every window record by handle. topLevel lists windows created without a parent
    // link, in creation order. modal holds the running modal dialogs, innermost last. focus is
    // cleared when its record is destroyed.
    std::map<HWND, std::unique_ptr<FwWindow>> records;
    std::vector<FwWindow*> topLevel;
    std::vector<CDialog*> modal;
    std::map<std::string, WindowClass> classes;
    FwWindow* focus = nullptr;
    int boxes = 0; // message boxes and file dialogs being shown
};

Table& table()
{
    static Table t;
    return t;
}

bool isEmpty(const RECT& r)
{
    // A rectangle with no width or height, or with inverted edges, is empty.
    return r.right <= r.left || r.bottom <= r.top;
}

RECT unite(const RECT& a, const RECT& b)
{
    // An empty side is ignored, so a fresh update area is just the new rectangle. Otherwise the
    // result is the bounding box: (0,0,10,10) with (20,20,30,30) gives (0,0,30,30).
    if (isEmpty(a))
        return b;
    if (isEmpty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // No overlap yields the all-zero rectangle, which counts as empty.
    return isEmpty(r) ? RECT{} : r;
}

RECT clientRect(const FwWindow* w)
{
    return RECT{0, 0, w->width(), w->height()};
}

// Marks area (client coordinates of w) for painting, and the children under it.
void invalidate(FwWindow* w, const RECT& area, bool erase)
{
    // The area is clipped to the client first, so marking outside it does nothing.
    const RECT r = intersect(area, clientRect(w));
    if (isEmpty(r))
        return;
    w->update = unite(w->update, r);
    w->updatePending = true;
    // An erase request stays until the paint that consumes it, even if later invalidations ask for
    // none.
    w->erasePending = w->erasePending || erase;
    // WS_CLIPCHILDREN keeps the marking to this window; otherwise each child gets the part it
    // covers.
    if (w->style & WS_CLIPCHILDREN)
        return;
    for (FwWindow* c : w->children)
    {
        // A child's rect is in its parent's client coordinates. Area (10,10,50,50) over a child at
        // (20,0) becomes (-10,10,30,50), which the recursive call clips to the child's client.
        RECT inChild{r.left - c->rect.left, r.top - c->rect.top, r.right - c->rect.left,
                     r.bottom - c->rect.top};
        invalidate(c, inChild, erase);
    }
}

COLORREF backgroundOf(const FwWindow* w)
{
    // Edits and list boxes erase to white; dialogs and other controls use the dialog background.
    switch (w->kind)
    {
    case FwKind::edit:
    case FwKind::listBox:
        return RGB(255, 255, 255);
    default:
        return fwDialogBackground();
    }
}

void setFocusRecord(FwWindow* w)
{
    FwWindow* old = table().focus;
    if (old == w)
        return;
    table().focus = w;
    // Owner-drawn list boxes redraw the focus on both the losing and the gaining list, at the
    // current item, or at item 0 when none is selected.
    if (old && old->kind == FwKind::listBox && (old->style & LBS_OWNERDRAWFIXED))
        fwDrawListItem(old, old->curSel < 0 ? 0 : old->curSel, ODA_FOCUS);
    if (w && w->kind == FwKind::listBox && (w->style & LBS_OWNERDRAWFIXED))
        fwDrawListItem(w, w->curSel < 0 ? 0 : w->curSel, ODA_FOCUS);
}

} // namespace

// ---- Records ---------------------------------------------------------------------------------

FwWindow* fwRecord(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto it = table().records.find(hwnd);
    return it == table().records.end() ? nullptr : it->second.get();
}

FwWindow* fwRecordOf(const CWnd* window)
{
    return window ? fwRecord(window->m_hWnd) : nullptr;
}

FwWindow* fwCreateRecord(FwKind kind, bool child, FwWindow* parent, const RECT& rect, DWORD style,
                         UINT id, const char* text)
{
    // Negative sizes become 0, and the stored rectangle is rebuilt from left and top plus size, so
    // right is never left of left.
    const int width = std::max<LONG>(0, rect.right - rect.left);
    const int height = std::max<LONG>(0, rect.bottom - rect.top);
    HWND hwnd = gdiCreateWindow(width, height);
    // If the drawing surface cannot be created, nothing is registered.
    if (!hwnd)
        return nullptr;
    auto record = std::make_unique<FwWindow>();
    FwWindow* w = record.get();
    w->hwnd = hwnd;
    w->kind = kind;
    w->child = child;
    w->parent = parent;
    w->rect = RECT{rect.left, rect.top, rect.left + width, rect.top + height};
    w->style = style;
    w->id = id;
    w->text = text ? text : "";
    table().records.emplace(hwnd, std::move(record));
    // A child without a parent is listed with the top-level windows. Children are appended in
    // creation order, which sibling searches follow.
    if (child && parent)
        parent->children.push_back(w);
    else
        table().topLevel.push_back(w);
    return w;
}

void fwAttach(FwWindow* record, CWnd* object)
{
    if (record->object == object)
        return;
    // The previous object is detached first, so it no longer reaches this record through its
    // handle.
    if (record->object)
        record->object->m_hWnd = nullptr;
    record->object = object;
    object->m_hWnd = record->hwnd;
    // By the time the framework's own object is deleted, the record already names the new object,
    // so that object's destructor leaves the window alone.
    if (record->ownObject && record->ownObject.get() != object)
        record->ownObject.reset();
}

void fwDestroyRecord(FwWindow* w)
{
    // Children go first, last one first, since each call removes its record from this list.
    while (!w->children.empty())
        fwDestroyRecord(w->children.back());
    // WM_DESTROY is sent while the record is still complete, before any link is cut.
    if (w->object)
        w->object->SendMessage(WM_DESTROY);
    Table& t = table();
    if (t.focus == w)
        t.focus = nullptr;
    // Buddy links to this window and top-level windows pointing at it as parent are cleared, so no
    // record keeps a pointer to the freed one.
    for (auto& [handle, other] : t.records)
    {
        if (other->buddy == w)
            other->buddy = nullptr;
        if (!other->child && other->parent == w)
            other->parent = nullptr;
    }
    if (w->child && w->parent)
    {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    else
        t.topLevel.erase(std::remove(t.topLevel.begin(), t.topLevel.end(), w), t.topLevel.end());
    // The handle is cleared before the record is erased. An object the record owns is destroyed
    // with it, and it then finds no window to destroy again.
    if (w->object)
        w->object->m_hWnd = nullptr;
    if (w->ownDC)
        ::ReleaseDC(w->hwnd, w->ownDC);
    HWND hwnd = w->hwnd;
    gdiDestroyWindow(hwnd);
    t.records.erase(hwnd);
}

const std::vector<FwWindow*>& fwTopLevelWindows()
{
    return table().topLevel;
}

FwWindow* fwTopLevelOf(FwWindow* w)
{
    while (w && w->child)
        w = w->parent;
    return w;
}

bool fwIsShown(const FwWindow* w)
{
    // Every window from this one up to its top-level window must have WS_VISIBLE; a child whose
    // parent is null counts as not shown.
    for (; w; w = w->child ? w->parent : nullptr)
    {
        if (!(w->style & WS_VISIBLE))
            return false;
        if (!w->child)
            return true;
    }
    return false;
}

POINT fwClientOrigin(const FwWindow* w)
{
    POINT p{0, 0};
    // Sums rect origins up to and including the top-level window. A control at (5,5) in a dialog
    // at (100,50) has origin (105,55).
    for (; w; w = w->child ? w->parent : nullptr)
    {
        p.x += w->rect.left;
        p.y += w->rect.top;
        if (!w->child)
            break;
    }
    return p;
}

void fwChanged(FwWindow* w)
{
    FwHost* host = fwGetHost();
    // The host hears only of windows with an object inside a shown top-level window. Null is
    // accepted, as DestroyWindow passes it for a top-level window.
    if (host && w && w->object && fwIsShown(fwTopLevelOf(w)))
        host->windowChanged(*w->object);
}

std::vector<CDialog*>& fwModalStack()
{
    return table().modal;
}

void fwNotifyParent(FwWindow* control, int code)
{
    if (!control->parent || !control->parent->object)
        return;
    // The control id is truncated to the 16-bit low word; the code goes in the high word and the
    // control's handle in lParam.
    control->parent->object->SendMessage(
        WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control->id), static_cast<WORD>(code)),
        reinterpret_cast<LPARAM>(control->hwnd));
}

void fwPrepareStatics()
{
    // Touching each function-local static constructs it now. By the language's reverse-order rule,
    // it is then destroyed after any static constructed later.
    table();
    fwFindString(0);
    fwPrepareTemporaries();
    gdiLiveDCCount();
}

void fwAssertFailed(const char* file, int line, const char* text)
{
    char message[512];
    // snprintf truncates the text to the buffer. The box is shown and the function returns, so
    // execution continues.
    std::snprintf(message, sizeof message, "Framework assertion failed: %s\n%s(%d)", text, file,
                  line);
    MessageBoxA(nullptr, message, "Assertion Failed", MB_OK | MB_ICONHAND);
}

// ---- Host queries ----------------------------------------------------------------------------

FwKind fwKindOf(const CWnd& window)
{
    const FwWindow* w = fwRecordOf(&window);
    return w ? w->kind : FwKind::window;
}

bool fwTakenOver(const CWnd& window)
{
    const FwWindow* w = fwRecordOf(&window);
    // True when the attached object is not the framework's own, as after SubclassDlgItem or Create
    // attached a program object.
    return w && w->object && !w->ownObject;
}

std::vector<CWnd*> fwChildren(const CWnd& window)
{
    std::vector<CWnd*> result;
    if (const FwWindow* w = fwRecordOf(&window))
    {
        for (const FwWindow* c : w->children)
            result.push_back(c->object);
    }
    return result;
}

FwBaseUnits fwDialogBaseUnits(const CWnd& dialog)
{
    const FwWindow* w = fwRecordOf(&dialog);
    // Windows without a record report the framework's default base units.
    return w ? w->units : FwBaseUnits{};
}

const DialogTemplate* fwTemplateOf(const CWnd& window)
{
    const FwWindow* w = fwRecordOf(&window);
    return w ? w->dialogTemplate : nullptr;
}

UINT fwClassStyleOf(const CWnd& window)
{
    const FwWindow* w = fwRecordOf(&window);
    return w ? w->classStyle : 0;
}

CDialog* fwActiveModal()
{
    auto& stack = table().modal;
    return stack.empty() ? nullptr : stack.back();
}

bool fwModalBoxShown()
{
    return table().boxes > 0;
}

FwModalBoxScope::FwModalBoxScope(HWND owner)
{
    // The window to disable is the owner's top-level window, else the innermost modal dialog, else
    // the main window's top-level window.
    FwWindow* over = fwTopLevelOf(fwRecord(owner));
    if (!over)
        over = fwRecordOf(fwActiveModal());
    if (!over)
        over = fwTopLevelOf(fwRecordOf(AfxGetMainWnd()));
    // Focus is remembered by handle, so a window destroyed while the box is up is simply not
    // refocused.
    if (FwWindow* focus = table().focus)
        m_focus = focus->hwnd;
    // While the count is above zero, no window is reachable for simulated input.
    ++table().boxes;
    // A window that was already disabled is not remembered, so the destructor never enables what
    // this scope did not disable.
    if (over && over->object && !(over->style & WS_DISABLED))
    {
        m_disabled = over->hwnd;
        over->object->EnableWindow(FALSE);
    }
}

FwModalBoxScope::~FwModalBoxScope()
{
    --table().boxes;
    if (FwWindow* w = fwRecord(m_disabled); w && w->object)
        w->object->EnableWindow(TRUE);
    if (FwWindow* f = fwRecord(m_focus); f && f->object)
        f->object->SetFocus();
}

// ---- Paint delivery --------------------------------------------------------------------------

namespace
{

void collectPending(FwWindow* w, std::vector<HWND>& out)
{
    // A hidden window's whole subtree is skipped; otherwise parents are listed before their
    // children.
    if (!(w->style & WS_VISIBLE))
        return;
    if (w->updatePending)
        out.push_back(w->hwnd);
    for (FwWindow* c : w->children)
        collectPending(c, out);
}

void paintOne(HWND hwnd)
{
    FwWindow* w = fwRecord(hwnd);
    // Earlier paints in the same round may have destroyed, hidden or validated this window, so
    // everything is checked again by handle.
    if (!w || !w->updatePending || !fwIsShown(w) || !w->object)
        return;
    CWnd* object = w->object;
    object->SendMessage(WM_PAINT);
    // A handler that never began painting must not be called forever.
    if ((w = fwRecord(hwnd)) != nullptr)
    {
        w->updatePending = false;
        w->erasePending = false;
        w->update = RECT{};
    }
    // object was saved before painting because the record may be gone; the host is told only if
    // the window still exists.
    if (FwHost* host = fwGetHost(); host && fwRecord(hwnd))
        host->windowPainted(*object);
}

} // namespace

void fwDeliverPaints()
{
    // Painting may invalidate again (a handler writing a control); a few rounds settle it, and
    // the cap keeps a handler that invalidates itself on every paint from hanging the loop.
    for (int round = 0; round < 64; ++round)
    {
        std::vector<HWND> pending;
        // Copying the top-level list and collecting handles rather than pointers let paint
        // handlers create or destroy windows during a round.
        const std::vector<FwWindow*> tops = table().topLevel;
        for (FwWindow* top : tops)
            collectPending(top, pending);
        if (pending.empty())
            break;
        for (HWND hwnd : pending)
            paintOne(hwnd);
    }
    fwReleaseTemporaries();
}

// ---- Window classes --------------------------------------------------------------------------

const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    char name[128];
    // The name encodes every parameter, so identical registrations share one class. try_emplace
    // keeps the first entry, and the returned pointer is the map key, valid while the table lives.
    std::snprintf(name, sizeof name, "FwWnd:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    auto [it, inserted] = table().classes.try_emplace(name, WindowClass{classStyle, background});
    return it->first.c_str();
}

// ---- CCmdTarget and CWnd ---------------------------------------------------------------------

BOOL CCmdTarget::OnCmdMsg(UINT, int)
{
    return FALSE;
}

CWnd::CWnd() : m_hWnd(nullptr) {}

CWnd::~CWnd()
{
    // Only a record still attached to this object is destroyed. The object field is cleared first,
    // so fwDestroyRecord sends no WM_DESTROY to an object whose derived part is already gone.
    if (FwWindow* w = fwRecord(m_hWnd); w && w->object == this)
    {
        if (w->ownObject.get() == this)
            (void)w->ownObject.release(); // being deleted by its owner already
        w->object = nullptr;
        fwDestroyRecord(w);
    }
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    FwWindow* w = fwRecord(hwnd);
    return w ? w->object : nullptr;
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id)
{
    FwWindow* p = fwRecordOf(parent);
    // Create makes only child windows. It needs an object not yet attached, a registered class
    // name and a parent with a record.
    if (m_hWnd || !className || !p)
        return FALSE;
    auto cls = table().classes.find(className);
    if (cls == table().classes.end())
        return FALSE;
    FwWindow* w = fwCreateRecord(FwKind::window, true, p, rect, style | WS_CHILD, id, windowName);
    if (!w)
        return FALSE;
    w->classStyle = cls->second.style;
    w->classBrush = cls->second.background;
    // With CS_OWNDC the window takes one DC now and keeps it until destroyed; GetDC, BeginPaint
    // and ReleaseDC reuse it.
    if (w->classStyle & CS_OWNDC)
        w->ownDC = ::GetDC(w->hwnd);
    fwAttach(w, this);
    if (style & WS_VISIBLE)
        Invalidate(TRUE);
    fwChanged(p);
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w)
        return FALSE;
    // The parent is taken before the record goes. For a top-level window it is null, and fwChanged
    // ignores it.
    FwWindow* parent = w->child ? w->parent : nullptr;
    fwDestroyRecord(w);
    fwChanged(parent);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    FwWindow* p = fwRecordOf(parent);
    if (m_hWnd || !p)
        return FALSE;
    for (FwWindow* c : p->children)
    {
        if (c->id != id)
            continue;
        // Only a control still holding the framework's own object can be taken over, and the first
        // child with the id decides.
        if (c->object != c->ownObject.get())
            return FALSE;
        fwAttach(c, this);
        return TRUE;
    }
    return FALSE;
}

int CWnd::GetDlgCtrlID() const
{
    const FwWindow* w = fwRecord(m_hWnd);
    return w ? static_cast<int>(w->id) : 0;
}

CWnd* CWnd::GetParent() const
{
    const FwWindow* w = fwRecord(m_hWnd);
    return w && w->parent ? w->parent->object : nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    const FwWindow* w = fwRecord(m_hWnd);
    if (!w)
        return nullptr;
    for (const FwWindow* c : w->children)
    {
        // Only direct children are searched, and the first with the id wins.
        if (static_cast<int>(c->id) == id)
            return c->object;
    }
    return nullptr;
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    const FwWindow* w = fwRecord(m_hWnd);
    if (!w)
    {
        *rect = RECT{};
        return;
    }
    const POINT origin = fwClientOrigin(w);
    *rect = RECT{origin.x, origin.y, origin.x + w->width(), origin.y + w->height()};
}

void CWnd::GetClientRect(LPRECT rect) const
{
    const FwWindow* w = fwRecord(m_hWnd);
    *rect = w ? clientRect(w) : RECT{};
}

void CWnd::ScreenToClient(LPPOINT point) const
{
    // Without a record the origin is (0,0), and the point is left as it was.
    const POINT origin = fwClientOrigin(fwRecord(m_hWnd));
    point->x -= origin.x;
    point->y -= origin.y;
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    const POINT origin = fwClientOrigin(fwRecord(m_hWnd));
    rect->left -= origin.x;
    rect->right -= origin.x;
    rect->top -= origin.y;
    rect->bottom -= origin.y;
}

void CWnd::ClientToScreen(LPPOINT point) const
{
    const POINT origin = fwClientOrigin(fwRecord(m_hWnd));
    point->x += origin.x;
    point->y += origin.y;
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    const POINT origin = fwClientOrigin(fwRecord(m_hWnd));
    rect->left += origin.x;
    rect->right += origin.x;
    rect->top += origin.y;
    rect->bottom += origin.y;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w || width < 0 || height < 0)
        return;
    // The surface is resized only when the size changes, and if that fails the window keeps its
    // old rectangle. Coordinates are in the parent's client area for a child and on the screen for
    // a top-level window.
    if ((width != w->width() || height != w->height()) && !gdiResizeWindow(w->hwnd, width, height))
        return;
    w->rect = RECT{x, y, x + width, y + height};
    if (repaint)
        Invalidate(TRUE);
    fwChanged(w);
}

void CWnd::SetWindowText(LPCTSTR text)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w)
        return;
    w->text = text ? text : "";
    // Setting an edit's text puts the caret at 0 and always sends EN_CHANGE, even for the same
    // text.
    if (w->kind == FwKind::edit)
    {
        w->selStart = 0;
        w->selEnd = 0;
    }
    fwChanged(w);
    if (w->kind == FwKind::edit)
        fwNotifyParent(w, EN_CHANGE);
}

int CWnd::GetWindowText(LPTSTR buffer, int maxCount) const
{
    const FwWindow* w = fwRecord(m_hWnd);
    if (!buffer || maxCount <= 0)
        return 0;
    const std::string text = w ? w->text : std::string();
    // At most maxCount - 1 characters fit before the terminator: "Hello" with maxCount 4 gives
    // "Hel" and returns 3.
    const size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

void CWnd::GetWindowText(CString& text) const
{
    const FwWindow* w = fwRecord(m_hWnd);
    text = w ? w->text.c_str() : "";
}

int CWnd::GetWindowTextLength() const
{
    const FwWindow* w = fwRecord(m_hWnd);
    return w ? static_cast<int>(w->text.size()) : 0;
}

void CWnd::SetDlgItemText(int id, LPCTSTR text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    text.Empty();
    if (CWnd* item = GetDlgItem(id))
        item->GetWindowText(text);
    return text.GetLength();
}

DWORD CWnd::GetStyle() const
{
    const FwWindow* w = fwRecord(m_hWnd);
    return w ? w->style : 0;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w)
        return FALSE;
    const DWORD style = (w->style & ~remove) | add;
    // FALSE means nothing changed; a style change repaints nothing by itself.
    if (style == w->style)
        return FALSE;
    w->style = style;
    fwChanged(w);
    return TRUE;
}

BOOL CWnd::ShowWindow(int command)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w)
        return FALSE;
    const BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE)
        w->style &= ~WS_VISIBLE;
    else
        w->style |= WS_VISIBLE;
    // SW_SHOWMINIMIZED also shows the window. SW_RESTORE and SW_SHOWNORMAL clear the minimized
    // state; other show commands keep it.
    if (command == SW_SHOWMINIMIZED)
        w->style |= WS_MINIMIZE;
    else if (command == SW_RESTORE || command == SW_SHOWNORMAL)
        w->style &= ~WS_MINIMIZE;
    if (w->style & WS_VISIBLE)
        Invalidate(TRUE);
    else if (w->child && w->parent && w->parent->object)
    {
        // What the hidden window covered shows its parent again.
        RECT area = w->rect;
        w->parent->object->InvalidateRect(&area, TRUE);
    }
    fwChanged(w);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return fwIsShown(fwRecord(m_hWnd));
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w)
        return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // The host hears only of a real change: wasDisabled 0 with enable FALSE, or 1 with enable
    // TRUE.
    if (wasDisabled != !enable)
        fwChanged(w);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    const FwWindow* w = fwRecord(m_hWnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL CWnd::IsIconic() const
{
    const FwWindow* w = fwRecord(m_hWnd);
    return w && (w->style & WS_MINIMIZE);
}

void CWnd::Invalidate(BOOL erase)
{
    if (FwWindow* w = fwRecord(m_hWnd))
        invalidate(w, clientRect(w), erase != FALSE);
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w)
        return;
    invalidate(w, rect ? *rect : clientRect(w), erase != FALSE);
}

void CWnd::ValidateRect(LPCRECT rect)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w)
        return;
    // The pending area is kept as one box: validating part of it keeps the box.
    if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top &&
                  rect->right >= w->update.right && rect->bottom >= w->update.bottom))
    {
        w->update = RECT{};
        w->updatePending = false;
        w->erasePending = false;
    }
}

void CWnd::UpdateWindow()
{
    FwWindow* w = fwRecord(m_hWnd);
    // Paints at once, outside the paint rounds, and only when something is pending on a shown
    // window.
    if (w && w->updatePending && fwIsShown(w))
        SendMessage(WM_PAINT);
}

BOOL CWnd::GetUpdateRect(LPRECT rect, BOOL erase)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w || !w->updatePending)
    {
        if (rect)
            *rect = RECT{};
        return FALSE;
    }
    if (rect)
        *rect = w->update;
    // With erase, the background is erased now; the erase stays pending if the handler returns 0.
    if (erase && w->erasePending)
    {
        CClientDC dc(this);
        w->erasePending = !SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()));
    }
    return TRUE;
}

CDC* CWnd::BeginPaint(PAINTSTRUCT* ps)
{
    FwWindow* w = fwRecord(m_hWnd);
    *ps = PAINTSTRUCT{};
    if (!w)
        return nullptr;
    ps->hdc = w->ownDC ? w->ownDC : ::GetDC(w->hwnd);
    ps->rcPaint = w->updatePending ? w->update : RECT{};
    const bool erase = w->erasePending;
    // Pending state is cleared before WM_ERASEBKGND, so invalidations from here on count for the
    // next paint. fErase stays true only when the erase handler returned 0.
    w->updatePending = false;
    w->erasePending = false;
    w->update = RECT{};
    ps->fErase = erase;
    if (erase && ps->hdc)
        ps->fErase = !SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc));
    return CDC::FromHandle(ps->hdc);
}

void CWnd::EndPaint(const PAINTSTRUCT* ps)
{
    FwWindow* w = fwRecord(m_hWnd);
    // A window's own DC is kept; any other DC from BeginPaint is released.
    if (ps->hdc && !(w && ps->hdc == w->ownDC))
        ::ReleaseDC(nullptr, ps->hdc);
}

CDC* CWnd::GetDC()
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w)
        return nullptr;
    // Without an own DC, each call hands out a DC that ReleaseDC must give back.
    return CDC::FromHandle(w->ownDC ? w->ownDC : ::GetDC(w->hwnd));
}

int CWnd::ReleaseDC(CDC* dc)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!dc || !dc->m_hDC)
        return 0;
    // An own DC is reported as released but kept.
    if (w && dc->m_hDC == w->ownDC)
        return 1;
    return ::ReleaseDC(nullptr, dc->m_hDC);
}

void CWnd::CenterWindow(CWnd* alternate)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w)
        return;
    RECT area = fwScreenArea();
    // A child centres in its parent's client area. A top-level window centres over the alternate
    // window, or its parent, when that is shown and not minimized; otherwise it centres on the
    // screen.
    if (w->child)
        area = clientRect(w->parent);
    else
    {
        FwWindow* over = alternate ? fwRecordOf(alternate) : w->parent;
        if (over && fwIsShown(over) && !(over->style & WS_MINIMIZE))
        {
            const POINT o = fwClientOrigin(over);
            area = RECT{o.x, o.y, o.x + over->width(), o.y + over->height()};
        }
    }
    // Example: an area 1024 wide and a window 300 wide give x = (1024 - 300) / 2 = 362.
    const LONG x = area.left + (area.right - area.left - w->width()) / 2;
    const LONG y = area.top + (area.bottom - area.top - w->height()) / 2;
    w->rect = RECT{x, y, x + w->width(), y + w->height()};
    fwChanged(w);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a handle, no handler runs and 0 is returned.
    if (!m_hWnd)
        return 0;
    return WindowProc(message, wParam, lParam);
}

CMenu* CWnd::GetMenu() const
{
    const FwWindow* w = fwRecord(m_hWnd);
    return w ? w->menu.get() : nullptr;
}

namespace
{

void buildSystemMenu(FwWindow* w)
{
    // Rebuilding discards items the program appended, and Minimize appears only with
    // WS_MINIMIZEBOX.
    w->systemMenu = std::make_unique<CMenu>();
    w->systemMenu->AppendMenu(MF_STRING, SC_RESTORE, "&Restore");
    w->systemMenu->AppendMenu(MF_STRING, SC_MOVE, "&Move");
    if (w->style & WS_MINIMIZEBOX)
        w->systemMenu->AppendMenu(MF_STRING, SC_MINIMIZE, "Mi&nimize");
    w->systemMenu->AppendMenu(MF_SEPARATOR);
    w->systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "&Close");
}

} // namespace

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w || w->child || !(w->style & WS_SYSMENU))
        return nullptr;
    // bRevert rebuilds the default menu and returns null. Otherwise the menu is built once, then
    // returned with any appended items.
    if (bRevert || !w->systemMenu)
        buildSystemMenu(w);
    return bRevert ? nullptr : w->systemMenu.get();
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type)
{
    return MessageBoxA(m_hWnd, text, caption ? caption : "Error", type);
}

CWnd* CWnd::SetFocus()
{
    FwWindow* old = table().focus;
    // An unknown handle leaves the focus as it is, but the previous focus is still returned.
    if (FwWindow* w = fwRecord(m_hWnd))
        setFocusRecord(w);
    return old ? old->object : nullptr;
}

CWnd* CWnd::GetFocus()
{
    FwWindow* w = table().focus;
    return w ? w->object : nullptr;
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id)))
        button->SetCheck(static_cast<int>(check));
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    auto* button = dynamic_cast<CButton*>(GetDlgItem(id));
    return button ? static_cast<UINT>(button->GetCheck()) : 0;
}

void CWnd::CheckRadioButton(int first, int last, int check)
{
    // Every id from first to last inclusive is set; ids without a CButton are skipped.
    for (int id = first; id <= last; ++id)
        CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
}

// ---- Messages --------------------------------------------------------------------------------

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    case WM_ICONERASEBKGND:
        return OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(OnQueryDragIcon());
    case WM_QUERYNEWPALETTE:
        return OnQueryNewPalette();
    case WM_PALETTECHANGED:
        OnPaletteChanged(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_NOTIFY:
    {
        LRESULT result = 0;
        OnNotify(wParam, lParam, &result);
        return result;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    {
        auto* bar = dynamic_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam)));
        const UINT code = LOWORD(wParam);
        const UINT position = HIWORD(wParam);
        if (message == WM_HSCROLL)
            OnHScroll(code, position, bar);
        else
            OnVScroll(code, position, bar);
        return 0;
    }
    // WM_DRAWITEM answers TRUE to the sender.
    case WM_DRAWITEM:
        OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    // Messages without a case get 0 and reach no handler.
    default:
        return 0;
    }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // The command id is the low word and the notification code the high word.
    return OnCmdMsg(LOWORD(wParam), static_cast<int>(HIWORD(wParam)));
}

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

void CWnd::OnPaint()
{
    PAINTSTRUCT ps;
    BeginPaint(&ps);
    EndPaint(&ps);
}

BOOL CWnd::OnEraseBkgnd(CDC* dc)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w || !dc || !dc->m_hDC)
        return FALSE;
    const RECT r = clientRect(w);
    // Plain windows erase with their class brush, and report FALSE without one so the erase stays
    // wanted. Other kinds fill with a temporary solid brush that is deleted afterwards.
    if (w->kind == FwKind::window)
    {
        if (!w->classBrush)
            return FALSE;
        ::FillRect(dc->m_hDC, &r, w->classBrush);
        return TRUE;
    }
    HBRUSH brush = ::CreateSolidBrush(backgroundOf(w));
    if (!brush)
        return FALSE;
    ::FillRect(dc->m_hDC, &r, brush);
    ::DeleteObject(brush);
    return TRUE;
}

void CWnd::OnClose()
{
    DestroyWindow();
}

void CWnd::OnSysCommand(UINT nID, LPARAM)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w)
        return;
    // The low four bits of a system command are masked off before matching, and SC_MOVE and other
    // commands do nothing.
    switch (nID & 0xFFF0)
    {
    case SC_CLOSE:
        SendMessage(WM_CLOSE);
        break;
    case SC_MINIMIZE:
        ShowWindow(SW_SHOWMINIMIZED);
        break;
    case SC_RESTORE:
        ShowWindow(SW_RESTORE);
        break;
    default:
        break;
    }
}

HCURSOR CWnd::OnQueryDragIcon()
{
    return nullptr;
}

BOOL CWnd::OnQueryNewPalette()
{
    return FALSE;
}

void CWnd::OnPaletteChanged(CWnd*) {}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {}

void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT drawItem)
{
    if (!drawItem)
        return;
    // Only list boxes are drawn; items of other controls are ignored.
    if (auto* list = dynamic_cast<CListBox*>(FromHandle(drawItem->hwndItem)))
        list->DrawItem(drawItem);
}

void CWnd::OnDestroy() {}

int GetSystemMetrics(int index)
{
    switch (index)
    {
    case SM_CXSCREEN:
        return fwScreenArea().right - fwScreenArea().left;
    case SM_CYSCREEN:
        return fwScreenArea().bottom - fwScreenArea().top;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return FW_SCROLL_BAR_SIZE;
    case SM_CXICON:
    case SM_CYICON:
        return GDI_ICON_SIZE;
    default:
        // Unlisted metrics return 0.
        return 0;
    }
}
