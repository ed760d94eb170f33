// Modal dialogs built from templates, and dialog data exchange. DoModal builds the dialog and
// its controls from the template, calls OnInitDialog, shows the dialog, delivers its first
// paint and only then runs the host's modal loop until EndDialog. Enter sends the default id,
// Escape and the close box IDCANCEL; OnOK validates the data and ends with IDOK.
#pragma once

#include "fwwnd.h"

class CDialog;

// One exchange between a dialog's controls and its members: to the controls at start
// (m_bSaveAndValidate FALSE), back with validation on OK (TRUE).
class CDataExchange
{
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The control with that id; a missing control is a framework assertion (null then).
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Ends the exchange as failed: the last edit prepared gets the focus with its text
    // selected. Never returns.
    [[noreturn]] void Fail();

private:
    HWND m_lastControl = nullptr;
    bool m_lastWasEdit = false;
};

// Binds a control of the template to a member object of the program's class.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// An integer in an edit; on saving, text that is no integer shows "Please enter an integer."
// and fails.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
// On saving, a value outside min to max shows "Please enter an integer between %1 and %2."
// with the limits and fails.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);

class CDialog : public CWnd
{
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Runs the dialog; its EndDialog result, or -1 when it cannot run (no template, no host,
    // no display window).
    virtual INT_PTR DoModal();
    // Ends the modal loop with result once the current message is handled.
    void EndDialog(int result);

    // Default: exchanges data to the controls; TRUE lets the framework set the focus.
    virtual BOOL OnInitDialog();
    // Default: validates and exchanges data back, then ends with IDOK; a failed validation
    // keeps the dialog open.
    virtual void OnOK();
    // Default: ends with IDCANCEL.
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);
    // FALSE when validation failed (its box was shown).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // The id Enter sends: MAKELONG(id, DC_HASDEFID) of the default push button, else IDOK.
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT rect) const;

    // IDOK and IDCANCEL reach OnOK and OnCancel; other commands go on to the application.
    BOOL OnCmdMsg(UINT nID, int nCode) override;
    // Sends IDCANCEL, as the close box of a dialog does.
    void OnClose() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
};
