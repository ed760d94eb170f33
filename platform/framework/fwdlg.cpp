// Modal dialogs from templates, and dialog data exchange.
#include "fwdlg.h"

#include "fwapp.h"
#include "fwctrl.h"
#include "fwgdi.h"
#include "fwres.h"
#include "fwwindow.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

// What Fail throws to unwind DoDataExchange back to UpdateData.
struct DataExchangeFailure
{
};

// Builds the wrapper object for a record kind. Kinds without a class of their own, the dialog
// among them, get a plain CWnd; the record keeps ownership of it through ownObject.
std::unique_ptr<CWnd> objectFor(FwKind kind)
{
    switch (kind)
    {
    case FwKind::button:
        return std::make_unique<CButton>();
    case FwKind::edit:
        return std::make_unique<CEdit>();
    case FwKind::staticText:
        return std::make_unique<CStatic>();
    case FwKind::listBox:
        return std::make_unique<CListBox>();
    case FwKind::scrollBar:
        return std::make_unique<CScrollBar>();
    case FwKind::upDown:
        return std::make_unique<CSpinButtonCtrl>();
    default:
        return std::make_unique<CWnd>();
    }
}

// A control type outside the listed cases falls back to static text.
FwKind kindOf(FwControl control)
{
    switch (control)
    {
    case FwControl::button:
        return FwKind::button;
    case FwControl::edit:
        return FwKind::edit;
    case FwControl::staticText:
        return FwKind::staticText;
    case FwControl::listBox:
        return FwKind::listBox;
    case FwControl::scrollBar:
        return FwKind::scrollBar;
    case FwControl::upDown:
        return FwKind::upDown;
    }
    return FwKind::staticText;
}

// The dialog's units must already be set, because the item's rectangle is converted with them. An
// up-down with UDS_AUTOBUDDY takes previous, the control created just before it in template order,
// as its buddy; for the first item that is null.
bool createControl(FwWindow* dialog, const DialogItemTemplate& item, FwWindow* previous)
{
    const FwKind kind = kindOf(item.kind);
    const RECT r = fwTemplateRect(item.x, item.y, item.cx, item.cy, dialog->units);
    FwWindow* c = fwCreateRecord(kind, true, dialog, r, item.style | WS_CHILD | WS_VISIBLE,
                                 static_cast<UINT>(item.id), item.text.c_str());
    if (!c)
        return false;
    c->ownObject = objectFor(kind);
    fwAttach(c, c->ownObject.get());
    if (kind == FwKind::upDown && (item.style & UDS_AUTOBUDDY))
        c->buddy = previous;
    return true;
}

// Returns null, with nothing left behind, when the dialog record or any of its controls cannot be
// created. WS_VISIBLE is stripped so that the dialog shows only after WM_INITDIALOG has run.
FwWindow* createDialog(const DialogTemplate& t, FwWindow* owner, CDialog* dialog)
{
    // Dialog units are fractions of the font the host shows the dialog in.
    const FwBaseUnits units = fwGetHost() ? fwGetHost()->dialogBaseUnits(t) : FwBaseUnits{};
    RECT r = fwTemplateRect(t.x, t.y, t.cx, t.cy, units);
    // The template position is relative to the owner's client area.
    if (owner)
    {
        const POINT o = fwClientOrigin(owner);
        r.left += o.x;
        r.right += o.x;
        r.top += o.y;
        r.bottom += o.y;
    }
    FwWindow* w = fwCreateRecord(FwKind::dialog, false, owner, r,
                                 (t.style | WS_POPUP) & ~WS_VISIBLE, 0, t.caption.c_str());
    if (!w)
        return nullptr;
    w->dialogTemplate = &t;
    // Stored before the controls are created, because createControl converts their rectangles with
    // these units.
    w->units = units;
    fwAttach(w, dialog);
    if (t.menuId)
    {
        w->menu = std::make_unique<CMenu>();
        if (!w->menu->LoadMenu(t.menuId))
        {
            w->menu.reset();
            // A missing menu resource is reported, and the dialog goes on without a menu.
            FW_ASSERT(false, "CDialog::DoModal: menu resource not found");
        }
    }
    FwWindow* previous = nullptr;
    for (const DialogItemTemplate& item : t.items)
    {
        if (!createControl(w, item, previous))
        {
            fwDestroyRecord(w);
            return nullptr;
        }
        // This relies on the new control being the last child, so that the next up-down can take
        // it as its buddy.
        previous = w->children.back();
    }
    return w;
}

// The owner is the parent's top-level window if there is a parent. Otherwise it is the active
// modal dialog, then the main window's top-level, unless the dialog itself is the main window.
// Failing all of these there is no owner.
FwWindow* ownerFor(CDialog* dialog, CWnd* parent)
{
    if (parent)
        return fwTopLevelOf(fwRecordOf(parent));
    if (CDialog* active = fwActiveModal())
        return fwRecordOf(active);
    CWnd* main = AfxGetMainWnd();
    return main && main != dialog ? fwTopLevelOf(fwRecordOf(main)) : nullptr;
}

// Takes the first child in template order that is a tab stop, enabled and visible. Does nothing if
// no child qualifies.
void focusFirstTabStop(FwWindow* dialog)
{
    for (FwWindow* c : dialog->children)
    {
        if ((c->style & WS_TABSTOP) && !(c->style & WS_DISABLED) && (c->style & WS_VISIBLE))
        {
            c->object->SetFocus();
            return;
        }
    }
}

// Depth-first, each window before its children. The handle is saved and looked up again because a
// handler may destroy the window. The child list is copied because a handler may change it.
void broadcastPaletteChanged(FwWindow* w, HWND changedBy)
{
    const HWND self = w->hwnd;
    if (w->object)
        w->object->SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(changedBy));
    if (FwWindow* still = fwRecord(self))
    {
        const std::vector<FwWindow*> children = still->children;
        for (FwWindow* c : children)
            broadcastPaletteChanged(c, changedBy);
    }
}

// An activated top-level window may realise its palette; when it did, every window hears of it.
void activate(CWnd* window)
{
    // A zero answer means nothing was realised, so no broadcast happens.
    if (!window->SendMessage(WM_QUERYNEWPALETTE))
        return;
    const std::vector<FwWindow*> tops = fwTopLevelWindows();
    for (FwWindow* top : tops)
        broadcastPaletteChanged(top, window->m_hWnd);
}

// Accepts optional blanks and tabs around an optional sign and at least one digit, and rejects
// anything else. The magnitude may reach 2147483648 during the loop so that "-2147483648" parses;
// unsigned "2147483648" is then rejected at the end. Checking on each digit keeps v from
// overflowing. For example, " -12\t" gives -12, while "+", "" and "12a" fail.
bool parseInteger(const std::string& text, int* value)
{
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    bool negative = false;
    if (*s == '-' || *s == '+')
        negative = *s++ == '-';
    if (*s < '0' || *s > '9')
        return false;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
    {
        v = v * 10 + (*s - '0');
        if (v > 2147483648LL)
            return false;
    }
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s != '\0')
        return false;
    v = negative ? -v : v;
    if (v > 2147483647LL)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// The framework's prompt texts take their values in place of %1 and %2.
std::string substitute(const char* text, int first, int second)
{
    std::string out;
    for (const char* p = text; *p; ++p)
    {
        if (p[0] == '%' && (p[1] == '1' || p[1] == '2'))
        {
            out += std::to_string(p[1] == '1' ? first : second);
            ++p;
        }
        else
            out += *p;
    }
    return out;
}

} // namespace

// ---- CDialog ---------------------------------------------------------------------------------

CDialog::CDialog() : m_nIDTemplate(0), m_pParentWnd(nullptr) {}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

// Returns -1 without showing anything if the template or host is missing or the object already has
// a window. Otherwise it returns the EndDialog value, or -1 if the window vanished without one.
// The record is looked up again after each step that runs handler code, since a handler may end or
// destroy the dialog.
INT_PTR CDialog::DoModal()
{
    const DialogTemplate* t = fwFindDialogTemplate(m_nIDTemplate);
    FW_ASSERT(t != nullptr, "CDialog::DoModal: dialog template not found");
    FwHost* host = fwGetHost();
    if (!t || !host || m_hWnd)
        return -1;
    FwWindow* owner = ownerFor(this, m_pParentWnd);
    const HWND ownerHandle = owner ? owner->hwnd : nullptr;
    // Only an owner that was enabled before is disabled here and re-enabled afterwards. An owner
    // already disabled by an outer dialog therefore stays disabled.
    const bool ownerWasEnabled = owner && !(owner->style & WS_DISABLED);
    CWnd* focusBefore = CWnd::GetFocus();
    const HWND focusBeforeHandle = focusBefore ? focusBefore->m_hWnd : nullptr;

    FwWindow* w = createDialog(*t, owner, this);
    if (!w)
        return -1;
    const HWND self = w->hwnd;
    if (t->style & DS_CENTER)
        CenterWindow();
    // The dialog is pushed before WM_INITDIALOG, so that a dialog opened from OnInitDialog gets
    // this one as its owner.
    fwModalStack().push_back(this);
    if (ownerWasEnabled)
        owner->object->EnableWindow(FALSE);

    // A nonzero answer asks for the first tab stop to get the focus; zero keeps whatever focus the
    // handler set.
    const BOOL setFocus = static_cast<BOOL>(SendMessage(WM_INITDIALOG));
    w = fwRecord(self);
    // An EndDialog call inside OnInitDialog skips showing the dialog and the loop entirely.
    if (w && !w->modalEnded)
    {
        // The focus goes first, so that the first paint already draws it.
        if (setFocus)
            focusFirstTabStop(w);
        w->style |= WS_VISIBLE;
        host->showWindow(*this, true);
        Invalidate(TRUE);
        activate(this);
        // The first paint comes before any input.
        fwDeliverPaints();
        if ((w = fwRecord(self)) && !w->modalEnded)
            host->runModalLoop(*this);
        if ((w = fwRecord(self)))
            host->showWindow(*this, false);
    }
    w = fwRecord(self);
    const int result = w ? w->modalResult : -1;

    auto& stack = fwModalStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    if (w)
        DestroyWindow();
    // The owner, the earlier focus and the palette are restored only for windows that still exist.
    if (FwWindow* o = fwRecord(ownerHandle))
    {
        if (ownerWasEnabled)
            o->object->EnableWindow(TRUE);
        if (FwWindow* f = fwRecord(focusBeforeHandle); f && f->object)
            f->object->SetFocus();
        activate(o->object);
    }
    fwReleaseTemporaries();
    return result;
}

// Only marks the dialog as ended; the modal loop and DoModal do the teardown. Has no effect
// without a window.
void CDialog::EndDialog(int result)
{
    FwWindow* w = fwRecord(m_hWnd);
    if (!w)
        return;
    w->modalEnded = true;
    w->modalResult = result;
}

// A dialog without a record also counts as ended, so the loop stops if the window is destroyed.
bool fwModalEnded(const CDialog& dialog)
{
    const FwWindow* w = fwRecordOf(&dialog);
    return !w || w->modalEnded;
}

// Loads the members into the controls, and lets DoModal focus the first tab stop.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed validation keeps the dialog open; Fail has already focused the offending control.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

// Stops at the first Fail. Fields exchanged before it have already been written. Exceptions other
// than DataExchangeFailure pass through.
BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try
    {
        DoDataExchange(&dx);
    }
    catch (const DataExchangeFailure&)
    {
        return FALSE;
    }
    return TRUE;
}

// Returns the id of the first child button with BS_DEFPUSHBUTTON in the low word and DC_HASDEFID
// in the high word, falling back to IDOK. For example, id 1001 gives 0x534B03E9.
DWORD CDialog::GetDefID() const
{
    if (const FwWindow* w = fwRecord(m_hWnd))
    {
        for (const FwWindow* c : w->children)
        {
            if (c->kind == FwKind::button && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                return static_cast<DWORD>(MAKELONG(static_cast<WORD>(c->id), DC_HASDEFID));
        }
    }
    return static_cast<DWORD>(MAKELONG(IDOK, DC_HASDEFID));
}

// For example, with the default units 6 and 13, a left of 10 becomes 10*6/4 = 15 and a top of 8
// becomes 8*13/8 = 13.
void CDialog::MapDialogRect(LPRECT rect) const
{
    const FwBaseUnits units = fwDialogBaseUnits(*this);
    rect->left = rect->left * units.x / 4;
    rect->right = rect->right * units.x / 4;
    rect->top = rect->top * units.y / 8;
    rect->bottom = rect->bottom * units.y / 8;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode)
{
    if (nCode == BN_CLICKED && nID == IDOK)
    {
        OnOK();
        return TRUE;
    }
    if (nCode == BN_CLICKED && nID == IDCANCEL)
    {
        OnCancel();
        return TRUE;
    }
    // Menu commands the dialog does not handle go on to the application object.
    if (nCode == 0)
    {
        if (CWinApp* app = AfxGetApp())
            return app->OnCmdMsg(nID, nCode);
    }
    return FALSE;
}

// A disabled Cancel button refuses the close. Otherwise closing acts as a click on Cancel, with
// the button's handle, or null, as lParam.
void CDialog::OnClose()
{
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (cancel && !cancel->IsWindowEnabled())
        return;
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- Data exchange ---------------------------------------------------------------------------

CDataExchange::CDataExchange(CDialog* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

// The control is remembered so that Fail can focus it. An unknown id asserts and yields null,
// which the DDX functions then skip.
HWND CDataExchange::PrepareCtrl(int id)
{
    CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    FW_ASSERT(control != nullptr, "CDataExchange: no control with that id");
    m_lastControl = control ? control->m_hWnd : nullptr;
    m_lastWasEdit = false;
    return m_lastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND hwnd = PrepareCtrl(id);
    m_lastWasEdit = true;
    return hwnd;
}

// Never returns: the throw is caught in UpdateData. Text is selected only when the last control
// was prepared as an edit.
void CDataExchange::Fail()
{
    if (CWnd* control = CWnd::FromHandle(m_lastControl))
    {
        control->SetFocus();
        if (auto* edit = dynamic_cast<CEdit*>(control); edit && m_lastWasEdit)
            edit->SetSel(0, -1);
    }
    throw DataExchangeFailure{};
}

// Subclasses only on the first exchange; a control that already has a window is left alone.
void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.m_hWnd)
        return;
    const BOOL done = control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
    FW_ASSERT(done, "DDX_Control: the control cannot be subclassed");
}

// On load the value is written in decimal; 16 characters hold "-2147483648" with its terminator.
// On save, text that fails to parse prompts and calls Fail, which throws, so value is left
// unchanged.
void DDX_Text(CDataExchange* dx, int id, int& value)
{
    CWnd* control = CWnd::FromHandle(dx->PrepareEditCtrl(id));
    if (!control)
        return;
    if (!dx->m_bSaveAndValidate)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        control->SetWindowText(text);
        return;
    }
    CString text;
    control->GetWindowText(text);
    int parsed = 0;
    if (!parseInteger(text.str(), &parsed))
    {
        AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
        dx->Fail();
    }
    value = parsed;
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    CWnd* control = CWnd::FromHandle(dx->PrepareEditCtrl(id));
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        control->GetWindowText(value);
    else
        control->SetWindowText(value);
}

// Checks only on save and includes both bounds. It belongs right after the DDX of the same
// control, since Fail focuses the control prepared last. For example, 0 against 1 and 10 prompts
// "Please enter an integer between 1 and 10."
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue)
{
    if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue))
        return;
    const std::string prompt =
        substitute("Please enter an integer between %1 and %2.", minValue, maxValue);
    AfxMessageBox(prompt.c_str(), MB_ICONEXCLAMATION);
    dx->Fail();
}
