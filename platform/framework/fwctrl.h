// The controls of dialog templates. Their state lives in the framework; these classes read and
// write it. Programmatic changes send no notifications, except that an edit reports EN_CHANGE
// after SetWindowText and ReplaceSel, as the handlers expect; user actions (fwhost.h) notify.
#pragma once

#include "fwwnd.h"

// Push and default buttons, check boxes, radio buttons and group boxes.
class CButton : public CWnd
{
public:
    int GetCheck() const;
    // Sets the check of this button only: radio buttons of its group keep theirs.
    void SetCheck(int check);
    UINT GetButtonStyle() const;
};

class CStatic : public CWnd
{
};

// A single-line edit.
class CEdit : public CWnd
{
public:
    // Selects start to end (end -1: to the end; start -1: no selection, caret kept).
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    // Replaces the selection with text, cut to what the text limit leaves room for; EN_CHANGE
    // when the text changed. The caret ends after the inserted text.
    void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
    // The most characters the edit holds; 0 sets the largest limit.
    void SetLimitText(UINT maxChars);
    void LimitText(int maxChars = 0) { SetLimitText(static_cast<UINT>(maxChars)); }
    UINT GetLimitText() const;
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    // Copies at most maxLength characters of line index into buffer, without a terminator;
    // returns the number copied.
    int GetLine(int index, LPTSTR buffer, int maxLength) const;
    int GetLineCount() const;
    int LineLength(int line = -1) const;
};

// A list box, plain or owner-drawn (LBS_OWNERDRAWFIXED, with LBS_MULTICOLUMN for a grid).
class CListBox : public CWnd
{
public:
    // Appends an item; its index. Owner-drawn lists without LBS_HASSTRINGS keep the pointer
    // value as the item's data.
    int AddString(LPCTSTR text);
    int InsertString(int index, LPCTSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetText(int index, LPTSTR buffer) const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    // Selects index (-1 clears, and answers LB_ERR as the original does) and scrolls it into
    // view; LB_ERR for an index outside the list. Sends no notification.
    int SetCurSel(int index);
    int GetCurSel() const;
    int SetTopIndex(int index);
    int GetTopIndex() const;
    int SetItemHeight(int index, UINT height);
    int GetItemHeight(int index) const;
    void SetColumnWidth(int width);
    // The width in pixels that the lines need. A plain list whose extent is wider than the room
    // its lines have shows a horizontal scroll bar, which takes its height from the rows.
    void SetHorizontalExtent(int extent);
    int GetHorizontalExtent() const;
    // The item's rectangle in client coordinates (rows, then columns of a multi-column list).
    int GetItemRect(int index, LPRECT rect) const;

    // Draws one item of an owner-drawn list; the default draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    // Owner-drawn lists erase and draw every visible item.
    void OnPaint() override;
};

class CScrollBar : public CWnd
{
public:
    int GetScrollPos() const;
    // Sets the position, kept within the range; the previous position.
    int SetScrollPos(int position, BOOL redraw = TRUE);
    void GetScrollRange(int* minPosition, int* maxPosition) const;
    void SetScrollRange(int minPosition, int maxPosition, BOOL redraw = TRUE);
};

// The up-down control with its buddy window.
class CSpinButtonCtrl : public CWnd
{
public:
    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Sets the position, kept within the range, and writes it into the buddy (UDS_SETBUDDYINT);
    // the previous position.
    int SetPos(int position);
    // The position; with UDS_SETBUDDYINT read from the buddy's text. A text that is no number
    // within the range gives the last position with bit 16 set, as the original does.
    int GetPos() const;
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
};
