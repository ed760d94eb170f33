// The controls' state and owner drawing.
#include "fwctrl.h"

#include "fwgdi.h"
#include "fwwindow.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// The control's record, but only when it is of the wanted kind. A CButton call on an edit
// control's record gets null, and each method then falls back to its default answer.
FwWindow* recordOf(const CWnd* control, FwKind kind)
{
    FwWindow* w = fwRecordOf(control);
    return w && w->kind == kind ? w : nullptr;
}

bool validIndex(const FwWindow* list, int index)
{
    return index >= 0 && index < static_cast<int>(list->items.size());
}

// Whether a plain list shows its horizontal scroll bar: when its extent is wider than the room
// its lines have. A vertical bar, shown when more lines than fit, takes from that room, and the
// horizontal one from the rows, so the choice is made twice.
bool hasSidewaysBar(const FwWindow* list)
{
    if (list->style & LBS_MULTICOLUMN)
        return false;
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const int count = static_cast<int>(list->items.size());
    const int rowHeight = std::max(1, list->itemHeight);
    bool vertical = false, horizontal = false;
    // Example with a bar width of 16: a list 100 high and 200 wide with rows 20 high, 5 items,
    // WS_VSCROLL and extent 210. Pass one: 5 rows fit, so there is no vertical bar, and 210 > 200
    // gives a horizontal bar. Pass two: that bar leaves 84 / 20 = 4 rows, so 5 items need a
    // vertical bar, and 210 > 184 keeps the horizontal one.
    for (int pass = 0; pass < 2; ++pass)
    {
        vertical = (list->style & WS_VSCROLL) &&
                   count > std::max(1, (list->height() - (horizontal ? bar : 0)) / rowHeight);
        horizontal = list->horizontalExtent > list->width() - (vertical ? bar : 0);
    }
    return horizontal;
}

// Rows of one column of a multi-column list, visible rows of a plain one.
int rowsOf(const FwWindow* list)
{
    const int height = list->height() - (hasSidewaysBar(list) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    // Never below 1, so the divisions and remainders by rows in itemRect and scrollIntoView cannot
    // divide by zero.
    return std::max(1, height / std::max(1, list->itemHeight));
}

bool isOwnerDrawn(const FwWindow* list)
{
    return (list->style & LBS_OWNERDRAWFIXED) != 0;
}

bool hasStrings(const FwWindow* list)
{
    // An owner-drawn list without LBS_HASSTRINGS stores the pointer value it is given as item data
    // instead of text.
    return !isOwnerDrawn(list) || (list->style & LBS_HASSTRINGS);
}

RECT itemRect(const FwWindow* list, int index)
{
    const int h = list->itemHeight;
    if (list->style & LBS_MULTICOLUMN)
    {
        const int rows = rowsOf(list);
        // Columns count from the first one shown. With 5 rows, topIndex 10 and index 17: column 3
        // - 2 = 1, row 2, so x runs from columnWidth to 2 * columnWidth and y from 2h to 3h. In a
        // plain list, rows above the top come out negative.
        const int column = index / rows - list->topIndex / rows;
        const int row = index % rows;
        return RECT{column * list->columnWidth, row * h, (column + 1) * list->columnWidth,
                    (row + 1) * h};
    }
    const int row = index - list->topIndex;
    return RECT{0, row * h, list->width(), (row + 1) * h};
}

bool itemVisible(const FwWindow* list, int index)
{
    const RECT r = itemRect(list, index);
    // Visible means the rectangle overlaps the client area at least partly.
    return r.right > 0 && r.bottom > 0 && r.left < list->width() && r.top < list->height();
}

// Keeps index within view by moving the top index.
void scrollIntoView(FwWindow* list, int index)
{
    // Plain list: with 5 rows, topIndex 0 and index 7, the top becomes 3 so that 7 is the last row
    // shown. Multi-column: the top always moves by whole columns.
    const int rows = rowsOf(list);
    if (list->style & LBS_MULTICOLUMN)
    {
        const int columns = std::max(1, list->width() / std::max(1, list->columnWidth));
        const int column = index / rows;
        const int top = list->topIndex / rows;
        if (column < top)
            list->topIndex = column * rows;
        else if (column >= top + columns)
            list->topIndex = (column - columns + 1) * rows;
        return;
    }
    if (index < list->topIndex)
        list->topIndex = index;
    else if (index >= list->topIndex + rows)
        list->topIndex = index - rows + 1;
}

void contentsChanged(FwWindow* w)
{
    // Repaints the whole window when there is an object, then reports the state change through
    // fwChanged.
    if (w->object)
        w->object->Invalidate(TRUE);
    fwChanged(w);
}

void drawItemWith(FwWindow* list, HDC hdc, int index, UINT action)
{
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = list->id;
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = action;
    if (index == list->curSel)
        dis.itemState |= ODS_SELECTED;
    // With no selection (curSel -1), item 0 is the one given the focus flag.
    if (CWnd::GetFocus() == list->object && index == std::max(0, list->curSel))
        dis.itemState |= ODS_FOCUS;
    dis.hwndItem = list->hwnd;
    dis.hDC = hdc;
    dis.rcItem = itemRect(list, index);
    dis.itemData = list->items[static_cast<size_t>(index)].data;
    // The structure lives on this stack frame only for the call, so the parent must handle
    // WM_DRAWITEM before SendMessage returns. Without a parent object nothing is drawn.
    CWnd* receiver = list->parent ? list->parent->object : nullptr;
    if (receiver)
        receiver->SendMessage(WM_DRAWITEM, list->id, reinterpret_cast<LPARAM>(&dis));
}

// Spaces are allowed before and after the digits, nothing else is. "12 " parses, while "1 2", ""
// and tabs fail. Values outside the int range fail too, since long can be wider than int.
int parseDecimal(const std::string& text, bool* ok)
{
    const char* s = text.c_str();
    while (*s == ' ')
        ++s;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(s, &end, 10);
    while (end && *end == ' ')
        ++end;
    *ok = end != s && end && *end == '\0' && errno == 0 && value >= -2147483647L - 1 &&
          value <= 2147483647L;
    return *ok ? static_cast<int>(value) : 0;
}

} // namespace

// ---- Owner drawing ---------------------------------------------------------------------------

void fwDrawListItem(FwWindow* list, int index, UINT action)
{
    // Silently does nothing for lists that are not owner-drawn, for a bad index such as -1 from an
    // empty selection, and for a list that is hidden or has the item scrolled out.
    if (!isOwnerDrawn(list) || !validIndex(list, index) || !fwIsShown(list) ||
        !itemVisible(list, index))
        return;
    // Uses the list's own DC when it has one, otherwise borrows one and gives it back after the
    // draw.
    HDC hdc = list->ownDC ? list->ownDC : ::GetDC(list->hwnd);
    if (!hdc)
        return;
    drawItemWith(list, hdc, index, action);
    if (hdc != list->ownDC)
        ::ReleaseDC(list->hwnd, hdc);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}

void CListBox::OnPaint()
{
    FwWindow* w = recordOf(this, FwKind::listBox);
    if (!w || !isOwnerDrawn(w))
    {
        CWnd::OnPaint();
        return;
    }
    PAINTSTRUCT ps;
    BeginPaint(&ps);
    // The record is fetched again by handle before each item, so the loop stops when the record is
    // gone after a draw handler has run.
    for (int i = 0; i < static_cast<int>(w->items.size()) && (w = fwRecord(m_hWnd)); ++i)
    {
        if (itemVisible(w, i))
            drawItemWith(w, ps.hdc, i, ODA_DRAWENTIRE);
    }
    EndPaint(&ps);
}

// ---- Buttons ---------------------------------------------------------------------------------

int CButton::GetCheck() const
{
    const FwWindow* w = recordOf(this, FwKind::button);
    return w ? w->check : BST_UNCHECKED;
}

void CButton::SetCheck(int check)
{
    FwWindow* w = recordOf(this, FwKind::button);
    // Setting the state it already has sends no change.
    if (!w || w->check == check)
        return;
    w->check = check;
    fwChanged(w);
}

UINT CButton::GetButtonStyle() const
{
    const FwWindow* w = recordOf(this, FwKind::button);
    return w ? (w->style & BS_TYPEMASK) : 0;
}

// ---- Edit ------------------------------------------------------------------------------------

void CEdit::SetSel(int start, int end, BOOL)
{
    FwWindow* w = recordOf(this, FwKind::edit);
    if (!w)
        return;
    const int length = static_cast<int>(w->text.size());
    // A negative start drops the selection and leaves the caret at its end. An end that is
    // negative or past the text becomes the length, so SetSel(0, -1) selects all. A reversed pair
    // is swapped.
    if (start < 0)
    {
        w->selStart = w->selEnd;
        fwChanged(w);
        return;
    }
    if (end < 0 || end > length)
        end = length;
    start = std::min(start, length);
    w->selStart = std::min(start, end);
    w->selEnd = std::max(start, end);
    fwChanged(w);
}

void CEdit::GetSel(int& start, int& end) const
{
    const FwWindow* w = recordOf(this, FwKind::edit);
    start = w ? w->selStart : 0;
    end = w ? w->selEnd : 0;
}

void CEdit::ReplaceSel(LPCTSTR text, BOOL)
{
    FwWindow* w = recordOf(this, FwKind::edit);
    if (!w)
        return;
    const std::string before = w->text;
    const size_t start = static_cast<size_t>(std::min<int>(w->selStart, before.size()));
    const size_t end = static_cast<size_t>(std::min<int>(w->selEnd, before.size()));
    // The limit counts what stays outside the selection. With limit 10, "abcdefgh" and selection
    // 2..4, six characters are kept and room is 4. Inserting "XYZWV" gives "abXYZWefgh" with the
    // caret at 6. When nothing is left over, the selection is only deleted.
    const size_t kept = before.size() - (end - start);
    const size_t room =
        w->limit > static_cast<int>(kept) ? static_cast<size_t>(w->limit) - kept : 0;
    const std::string inserted = std::string(text ? text : "").substr(0, room);
    w->text = before.substr(0, start) + inserted + before.substr(end);
    w->selStart = w->selEnd = static_cast<int>(start + inserted.size());
    fwChanged(w);
    // EN_CHANGE is sent only when the text really differs: putting "cd" over "cd" sends none.
    if (w->text != before)
        fwNotifyParent(w, EN_CHANGE);
}

void CEdit::SetLimitText(UINT maxChars)
{
    FwWindow* w = recordOf(this, FwKind::edit);
    if (w)
        w->limit =
            maxChars == 0 || maxChars > 0x7FFFFFFEu ? 0x7FFFFFFE : static_cast<int>(maxChars);
}

UINT CEdit::GetLimitText() const
{
    const FwWindow* w = recordOf(this, FwKind::edit);
    return w ? static_cast<UINT>(w->limit) : 0;
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    if (!recordOf(this, FwKind::edit))
        return FALSE;
    // Returns FALSE only for a control that is not an edit. The read-only state itself lives in
    // the style bits.
    ModifyStyle(readOnly ? 0 : ES_READONLY, readOnly ? ES_READONLY : 0);
    return TRUE;
}

int CEdit::GetLine(int index, LPTSTR buffer, int maxLength) const
{
    const FwWindow* w = recordOf(this, FwKind::edit);
    if (!w || !buffer || maxLength <= 0 || index != 0)
        return 0;
    const size_t n = std::min(w->text.size(), static_cast<size_t>(maxLength));
    std::memcpy(buffer, w->text.data(), n);
    return static_cast<int>(n);
}

int CEdit::GetLineCount() const
{
    return 1;
}

int CEdit::LineLength(int) const
{
    const FwWindow* w = recordOf(this, FwKind::edit);
    return w ? static_cast<int>(w->text.size()) : 0;
}

// ---- List box --------------------------------------------------------------------------------

int CListBox::AddString(LPCTSTR text)
{
    FwWindow* w = recordOf(this, FwKind::listBox);
    if (!w)
        return LB_ERR;
    return InsertString(static_cast<int>(w->items.size()), text);
}

int CListBox::InsertString(int index, LPCTSTR text)
{
    FwWindow* w = recordOf(this, FwKind::listBox);
    if (!w)
        return LB_ERR;
    const int count = static_cast<int>(w->items.size());
    // An out-of-range index, including -1, appends at the end.
    if (index < 0 || index > count)
        index = count;
    FwListItem item;
    if (hasStrings(w))
        item.text = text ? text : "";
    else
        item.data = reinterpret_cast<DWORD_PTR>(text);
    w->items.insert(w->items.begin() + index, std::move(item));
    // A selection at or after the insert point moves down one, so it stays on the same item.
    if (w->curSel >= index)
        ++w->curSel;
    contentsChanged(w);
    return index;
}

int CListBox::DeleteString(UINT index)
{
    FwWindow* w = recordOf(this, FwKind::listBox);
    if (!w || !validIndex(w, static_cast<int>(index)))
        return LB_ERR;
    w->items.erase(w->items.begin() + index);
    // Deleting the selected item clears the selection, and a later selection moves up one. The top
    // is kept on an existing item. With 3 items and curSel 2, deleting item 0 gives curSel 1 and
    // returns 2, the number left.
    if (w->curSel == static_cast<int>(index))
        w->curSel = -1;
    else if (w->curSel > static_cast<int>(index))
        --w->curSel;
    w->topIndex = std::min(w->topIndex, std::max(0, static_cast<int>(w->items.size()) - 1));
    contentsChanged(w);
    return static_cast<int>(w->items.size());
}

void CListBox::ResetContent()
{
    FwWindow* w = recordOf(this, FwKind::listBox);
    if (!w)
        return;
    w->items.clear();
    w->curSel = -1;
    w->topIndex = 0;
    contentsChanged(w);
}

int CListBox::GetCount() const
{
    const FwWindow* w = recordOf(this, FwKind::listBox);
    return w ? static_cast<int>(w->items.size()) : LB_ERR;
}

int CListBox::GetText(int index, LPTSTR buffer) const
{
    const FwWindow* w = recordOf(this, FwKind::listBox);
    if (!w || !validIndex(w, index) || !buffer)
        return LB_ERR;
    const std::string& text = w->items[static_cast<size_t>(index)].text;
    // Copies the text with its terminator, so the buffer must hold GetTextLen + 1 bytes.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

void CListBox::GetText(int index, CString& text) const
{
    const FwWindow* w = recordOf(this, FwKind::listBox);
    text = w && validIndex(w, index) ? w->items[static_cast<size_t>(index)].text.c_str() : "";
}

int CListBox::GetTextLen(int index) const
{
    const FwWindow* w = recordOf(this, FwKind::listBox);
    if (!w || !validIndex(w, index))
        return LB_ERR;
    return static_cast<int>(w->items[static_cast<size_t>(index)].text.size());
}

int CListBox::SetItemData(int index, DWORD_PTR data)
{
    FwWindow* w = recordOf(this, FwKind::listBox);
    if (!w || !validIndex(w, index))
        return LB_ERR;
    w->items[static_cast<size_t>(index)].data = data;
    // Only owner-drawn items show their data, so only those are repainted.
    if (isOwnerDrawn(w))
        contentsChanged(w);
    return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const
{
    const FwWindow* w = recordOf(this, FwKind::listBox);
    if (!w || !validIndex(w, index))
        return static_cast<DWORD_PTR>(LB_ERR);
    return w->items[static_cast<size_t>(index)].data;
}

int CListBox::SetCurSel(int index)
{
    FwWindow* w = recordOf(this, FwKind::listBox);
    if (!w)
        return LB_ERR;
    if (index != -1 && !validIndex(w, index))
        return LB_ERR;
    // Choosing the current item again changes nothing and redraws nothing. Choosing -1 clears the
    // selection, yet the call still answers LB_ERR.
    const int old = w->curSel;
    if (old == index)
        return index == -1 ? LB_ERR : index;
    w->curSel = index;
    const int oldTop = w->topIndex;
    if (index >= 0)
        scrollIntoView(w, index);
    fwChanged(w);
    // If the top had to move, the whole list is repainted. Otherwise only the old and new items
    // are redrawn, with the record fetched again between the two draws.
    if (w->topIndex != oldTop)
        Invalidate(TRUE);
    else
    {
        // The original redraws the two items at once, before the call returns.
        fwDrawListItem(w, old, ODA_SELECT);
        if ((w = fwRecord(m_hWnd)))
            fwDrawListItem(w, index, ODA_SELECT);
    }
    return index == -1 ? LB_ERR : index;
}

int CListBox::GetCurSel() const
{
    const FwWindow* w = recordOf(this, FwKind::listBox);
    return w ? w->curSel : LB_ERR;
}

int CListBox::SetTopIndex(int index)
{
    FwWindow* w = recordOf(this, FwKind::listBox);
    // Only an existing index is accepted, or 0 when the list is empty.
    if (!w || (!validIndex(w, index) && !(index == 0 && w->items.empty())))
        return LB_ERR;
    if (w->style & LBS_MULTICOLUMN)
        index -= index % rowsOf(w);
    if (w->topIndex != index)
    {
        w->topIndex = index;
        contentsChanged(w);
    }
    return 0;
}

int CListBox::GetTopIndex() const
{
    const FwWindow* w = recordOf(this, FwKind::listBox);
    return w ? w->topIndex : LB_ERR;
}

int CListBox::SetItemHeight(int, UINT height)
{
    FwWindow* w = recordOf(this, FwKind::listBox);
    // Heights from 1 to 255 are accepted; anything else answers LB_ERR.
    if (!w || height == 0 || height > 255)
        return LB_ERR;
    w->itemHeight = static_cast<int>(height);
    contentsChanged(w);
    return 0;
}

int CListBox::GetItemHeight(int) const
{
    const FwWindow* w = recordOf(this, FwKind::listBox);
    return w ? w->itemHeight : LB_ERR;
}

void CListBox::SetColumnWidth(int width)
{
    FwWindow* w = recordOf(this, FwKind::listBox);
    if (!w || width <= 0)
        return;
    w->columnWidth = width;
    contentsChanged(w);
}

void CListBox::SetHorizontalExtent(int extent)
{
    FwWindow* w = recordOf(this, FwKind::listBox);
    if (!w || extent == w->horizontalExtent)
        return;
    // A negative extent is stored as 0.
    w->horizontalExtent = std::max(0, extent);
    fwChanged(w);
}

int CListBox::GetHorizontalExtent() const
{
    const FwWindow* w = recordOf(this, FwKind::listBox);
    return w ? w->horizontalExtent : 0;
}

int CListBox::GetItemRect(int index, LPRECT rect) const
{
    const FwWindow* w = recordOf(this, FwKind::listBox);
    // Index 0 is accepted even in an empty list and gives the first row's rectangle.
    if (!w || !rect || (!validIndex(w, index) && index != 0))
        return LB_ERR;
    *rect = itemRect(w, index);
    return 0;
}

// ---- Scroll bar ------------------------------------------------------------------------------

int CScrollBar::GetScrollPos() const
{
    const FwWindow* w = recordOf(this, FwKind::scrollBar);
    return w ? w->scrollPos : 0;
}

int CScrollBar::SetScrollPos(int position, BOOL)
{
    FwWindow* w = recordOf(this, FwKind::scrollBar);
    if (!w)
        return 0;
    const int old = w->scrollPos;
    // If the range has max below min, the position is pinned to min. The answer is the old
    // position.
    w->scrollPos = std::clamp(position, w->scrollMin, std::max(w->scrollMin, w->scrollMax));
    if (w->scrollPos != old)
        fwChanged(w);
    return old;
}

void CScrollBar::GetScrollRange(int* minPosition, int* maxPosition) const
{
    const FwWindow* w = recordOf(this, FwKind::scrollBar);
    if (minPosition)
        *minPosition = w ? w->scrollMin : 0;
    if (maxPosition)
        *maxPosition = w ? w->scrollMax : 0;
}

void CScrollBar::SetScrollRange(int minPosition, int maxPosition, BOOL)
{
    FwWindow* w = recordOf(this, FwKind::scrollBar);
    // A reversed range is refused and leaves everything as it was.
    if (!w || minPosition > maxPosition)
        return;
    w->scrollMin = minPosition;
    w->scrollMax = maxPosition;
    w->scrollPos = std::clamp(w->scrollPos, minPosition, maxPosition);
    fwChanged(w);
}

// ---- Up-down control -------------------------------------------------------------------------

void CSpinButtonCtrl::SetRange(int lower, int upper)
{
    FwWindow* w = recordOf(this, FwKind::upDown);
    if (!w)
        return;
    w->spinLower = lower;
    w->spinUpper = upper;
    // The range may be given reversed, and the position is kept between the smaller and the larger
    // bound: SetRange(100, 0) moves 150 to 100.
    w->spinPos = std::clamp(w->spinPos, std::min(lower, upper), std::max(lower, upper));
    fwChanged(w);
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const
{
    const FwWindow* w = recordOf(this, FwKind::upDown);
    lower = w ? w->spinLower : 0;
    upper = w ? w->spinUpper : 0;
}

int CSpinButtonCtrl::SetPos(int position)
{
    FwWindow* w = recordOf(this, FwKind::upDown);
    if (!w)
        return 0;
    const int old = w->spinPos;
    w->spinPos = std::clamp(position, std::min(w->spinLower, w->spinUpper),
                            std::max(w->spinLower, w->spinUpper));
    fwChanged(w);
    // With UDS_SETBUDDYINT the buddy's text is rewritten to the clamped position.
    if ((w->style & UDS_SETBUDDYINT) && w->buddy && w->buddy->object)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%d", w->spinPos);
        w->buddy->object->SetWindowText(text);
    }
    return old;
}

int CSpinButtonCtrl::GetPos() const
{
    FwWindow* w = recordOf(this, FwKind::upDown);
    if (!w)
        return 0;
    // The buddy's text is the source of truth. A valid in-range number is stored and returned.
    // Otherwise the stored position comes back with 0x10000 or-ed in: with range 0..10, position 5
    // and text "12", the answer is 0x10005.
    if ((w->style & UDS_SETBUDDYINT) && w->buddy)
    {
        bool ok = false;
        const int value = parseDecimal(w->buddy->text, &ok);
        if (!ok || value < std::min(w->spinLower, w->spinUpper) ||
            value > std::max(w->spinLower, w->spinUpper))
            return w->spinPos | 0x10000;
        w->spinPos = value;
    }
    return w->spinPos;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    FwWindow* w = recordOf(this, FwKind::upDown);
    if (!w)
        return nullptr;
    CWnd* old = w->buddy ? w->buddy->object : nullptr;
    // A window that has no record clears the buddy. The answer is the previous buddy's object.
    w->buddy = fwRecordOf(buddy);
    return old;
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    const FwWindow* w = recordOf(this, FwKind::upDown);
    return w && w->buddy ? w->buddy->object : nullptr;
}
