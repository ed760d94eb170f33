// Modal dialogs: templates, the order of initialisation, paint and input, keys, closing,
// command routing and data exchange.
#include "fwfixture.h"

namespace
{

constexpr UINT DLG_TEST = 200;
constexpr int IDC_APPLY = 1001;
constexpr int IDC_NUMBER = 1002;
constexpr int IDC_LABEL = 1003;
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT MENU_TEST = 129;

// A dialog that writes down what reaches it.
class LoggingDialog : public CDialog
{
public:
    // Defaults to the shared test template, so most tests need no id; the nested-dialog test
    // passes its own id and owner.
    explicit LoggingDialog(UINT id = DLG_TEST, CWnd* parent = nullptr) : CDialog(id, parent) {}

    // Each handler appends its name before calling the base class, so the vector holds the order
    // in which the framework called the overrides, for example init, paint, apply, paint, cancel.
    std::vector<std::string> log;

    BOOL OnInitDialog() override
    {
        log.push_back("init");
        return CDialog::OnInitDialog();
    }
    void OnPaint() override
    {
        log.push_back("paint");
        CDialog::OnPaint();
    }
    BOOL OnCmdMsg(UINT id, int code) override
    {
        // Only BN_CLICKED from IDC_APPLY is handled here; the table is static, so it is built once
        // and shared by all instances.
        static const CommandEntry<LoggingDialog> commands[] = {
            {BN_CLICKED, IDC_APPLY, &LoggingDialog::OnApply},
        };
        if (dispatchCommand(this, commands, id, code))
            return TRUE;
        // Anything the table does not match falls through to CDialog, so IDOK and IDCANCEL still
        // reach OnOK and OnCancel, and menu commands the dialog leaves go on to the application.
        return CDialog::OnCmdMsg(id, code);
    }
    void OnOK() override
    {
        log.push_back("ok");
        // The base OnOK ends the dialog with IDOK; logging first keeps "ok" in the log even though
        // the window goes away.
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        log.push_back("cancel");
        CDialog::OnCancel();
    }
    void OnApply()
    {
        log.push_back("apply");
        // Invalidating with erase queues a paint, which is why "paint" follows "apply" in the log
        // of the first-paint test.
        Invalidate(TRUE);
    }
};

// okStyle lets the Enter test move the default-button flag off IDOK; the item order matters, since
// index 2 is Apply, which that test restyles, and the paint test expects paints in this order.
DialogTemplate standardTemplate(DWORD okStyle = BS_DEFPUSHBUTTON)
{
    return dialogTemplate(
        DLG_TEST, "Test",
        {
            button(IDOK, "OK", okStyle | WS_TABSTOP, 10, 100),
            button(IDCANCEL, "Cancel", WS_TABSTOP, 70, 100),
            button(IDC_APPLY, "Apply", WS_TABSTOP, 130, 100),
            control(FwControl::edit, IDC_NUMBER, WS_TABSTOP | WS_BORDER, 10, 10, 40, 13),
            control(FwControl::staticText, IDC_LABEL, 0, 60, 10, 80, 8, "Label"),
        },
        MENU_TEST);
}

// Registers the standard template and a menu with one File popup holding New, so every test here
// can open DLG_TEST with MENU_TEST attached.
class DialogTest : public FrameworkTest
{
protected:
    DialogTest()
    {
        fwAddDialogTemplate(standardTemplate());
        fwAddMenuTemplate(MenuTemplate{
            MENU_TEST,
            {MenuItemTemplate{
                "&File", 0, MF_POPUP, {MenuItemTemplate{"&New...", ID_FILE_NEW, 0, {}}}}}});
    }
};

TEST_F(DialogTest, TemplateUnitsBecomePixels)
{
    // Each case pairs a size in dialog units with its expected pixel size across (x) and down (y).
    struct Case
    {
        int du;
        int x;
        int y;
    };
    // The values match multiplying by 3/2 across and 13/8 down and dropping any fraction: 175 du
    // gives 262.5 and 284.375, expected as 262 and 284; 3 du gives 4.5 and 4.875, both expected as
    // 4.
    const Case cases[] = {{0, 0, 0},       {4, 6, 6}, {175, 262, 284},
                          {165, 247, 268}, {1, 1, 1}, {3, 4, 4}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(fwDialogUnitsToPixelsX(c.du), c.x) << c.du;
        EXPECT_EQ(fwDialogUnitsToPixelsY(c.du), c.y) << c.du;
    }

    LoggingDialog dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      RECT client;
                      d.GetClientRect(&client);
                      EXPECT_EQ(client.right, 300);  // 200 du
                      EXPECT_EQ(client.bottom, 195); // 120 du
                      CWnd* edit = d.GetDlgItem(IDC_NUMBER);
                      RECT r;
                      edit->GetWindowRect(&r);
                      d.ScreenToClient(&r);
                      // The edit's template rectangle 10,10,40,13 converts to left 15, top 16
                      // (16.25 truncated), width 60 and height 21 (21.125 truncated).
                      EXPECT_EQ(r.left, 15);
                      EXPECT_EQ(r.top, 16);
                      EXPECT_EQ(r.right, 15 + 60);
                      EXPECT_EQ(r.bottom, 16 + 21);
                      RECT mapped{10, 10, 50, 23};
                      // MapDialogRect converts both corners: the bottom is (10+13)*13/8 = 37.375,
                      // truncated to 37, the same as the edit's top plus its height above.
                      d.MapDialogRect(&mapped);
                      EXPECT_EQ(mapped.left, 15);
                      EXPECT_EQ(mapped.bottom, 37);
                      // Ending the dialog inside the script returns control to runModal; a script
                      // that left it open would be reported as a failure.
                      d.EndDialog(IDOK);
                  });
}

// A nested dialog stands at its template position in its owner's client area, or over the
// middle of that area with DS_CENTER.
TEST_F(DialogTest, CentredDialogStandsOverTheMiddleOfItsOwner)
{
    constexpr UINT DLG_NESTED = 201;
    // Runs once without and once with DS_CENTER; the template is registered again on each pass
    // under the same id.
    for (const DWORD centre : {DWORD{0}, DS_CENTER})
    {
        DialogTemplate nested =
            dialogTemplate(DLG_NESTED, "Nested", {button(IDOK, "OK", BS_DEFPUSHBUTTON, 10, 10)});
        nested.style |= centre;
        // 100 by 60 du become 150 by 97 pixels (60*13/8 = 97.5, truncated).
        nested.cx = 100;
        nested.cy = 60;
        fwAddDialogTemplate(nested);
        LoggingDialog outer;
        host.runModal(outer,
                      [&](CDialog& d)
                      {
                          RECT owner;
                          d.GetClientRect(&owner);
                          // The owner's client area in screen coordinates is the reference:
                          // without DS_CENTER the nested window's top-left corner sits at its
                          // template position 0,0 there.
                          d.ClientToScreen(&owner);
                          LoggingDialog inner(DLG_NESTED, &d);
                          // The script must be queued before DoModal, which blocks until the
                          // nested dialog ends; the script runs inside that call.
                          host.expectDialog(
                              [&](CDialog& n)
                              {
                                  RECT r;
                                  n.GetWindowRect(&r);
                                  // The centring offsets are half the spare room: (300-150)/2 = 75
                                  // across and (195-97)/2 = 49 down.
                                  const LONG x = centre ? (300 - 150) / 2 : 0;
                                  const LONG y = centre ? (195 - 97) / 2 : 0;
                                  EXPECT_EQ(r.left, owner.left + x) << centre;
                                  EXPECT_EQ(r.top, owner.top + y) << centre;
                                  EXPECT_EQ(r.right - r.left, 150);
                                  n.EndDialog(IDOK);
                              });
                          EXPECT_EQ(inner.DoModal(), IDOK);
                          d.EndDialog(IDOK);
                      });
    }
}

TEST_F(DialogTest, FirstPaintComesAfterInitialisationAndBeforeInput)
{
    LoggingDialog dialog;
    const INT_PTR result =
        host.runModal(dialog,
                      [&](CDialog& d)
                      {
                          // By the time the script starts, OnInitDialog and the first paint have
                          // both happened and no input has arrived yet.
                          EXPECT_EQ(dialog.log, (std::vector<std::string>{"init", "paint"}));
                          host.click(d, IDC_APPLY);
                          host.click(d, IDCANCEL);
                      });
    EXPECT_EQ(result, IDCANCEL);
    // Apply does not end the dialog, so its invalidation is painted before Cancel; Cancel then
    // ends it with IDCANCEL and the handle is released, leaving m_hWnd null.
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"init", "paint", "apply", "paint", "cancel"}));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(DialogTest, InvalidationIsDeferredAndPaintsParentBeforeChildren)
{
    LoggingDialog dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      host.clearPaints();
                      // Two invalidations in a row produce no immediate paint; they only mark an
                      // update region, which covers the whole 300-pixel client width.
                      d.Invalidate(TRUE);
                      d.Invalidate(TRUE);
                      EXPECT_TRUE(host.paints().empty());
                      RECT pending;
                      EXPECT_TRUE(d.GetUpdateRect(&pending));
                      EXPECT_EQ(pending.right, 300);
                      // Delivering the pending paints empties the update region, so GetUpdateRect
                      // reports nothing afterwards.
                      fwDeliverPaints();
                      // One paint for the dialog, then one for each control under it, in template
                      // order.
                      ASSERT_EQ(host.paints().size(), 6u);
                      EXPECT_EQ(host.paints()[0], d.m_hWnd);
                      EXPECT_EQ(host.paints()[1], d.GetDlgItem(IDOK)->m_hWnd);
                      EXPECT_EQ(host.paints()[5], d.GetDlgItem(IDC_LABEL)->m_hWnd);
                      EXPECT_FALSE(d.GetUpdateRect(&pending));
                      d.EndDialog(IDOK);
                  });
}

TEST_F(DialogTest, EraseFillsTheDialogColour)
{
    LoggingDialog dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      // The dialog background is erased to grey 192,192,192, while the edit's
                      // client area is white.
                      EXPECT_EQ(gdiWindowPixel(d.m_hWnd, 5, 5), gdiPixel(192, 192, 192));
                      EXPECT_EQ(gdiWindowPixel(d.GetDlgItem(IDC_NUMBER)->m_hWnd, 1, 1),
                                gdiPixel(255, 255, 255));
                      d.EndDialog(IDOK);
                  });
}

TEST_F(DialogTest, EnterSendsTheFocusedOrDefaultButtonAndEscapeCancels)
{
    struct Case
    {
        DWORD okStyle;
        DWORD applyStyle;
        int focus; // the control the user clicked into before Enter
        std::string expected;
    };
    // Enter goes to the focused push button if there is one, otherwise to the default push button,
    // otherwise to IDOK; in these cases the focus is on either the edit or a push button.
    const Case cases[] = {
        {BS_DEFPUSHBUTTON, BS_PUSHBUTTON, IDC_NUMBER, "ok"},
        {BS_PUSHBUTTON, BS_DEFPUSHBUTTON, IDC_NUMBER, "apply"},
        {BS_PUSHBUTTON, BS_PUSHBUTTON, IDC_NUMBER, "ok"}, // no default button: IDOK
        // A focused push button is the default while it has the focus.
        {BS_DEFPUSHBUTTON, BS_PUSHBUTTON, IDC_APPLY, "apply"},
        {BS_PUSHBUTTON, BS_DEFPUSHBUTTON, IDOK, "ok"},
    };
    for (const Case& c : cases)
    {
        // Each case registers a fresh copy of the standard template; items[2] is Apply, whose
        // style is swapped while keeping WS_TABSTOP.
        DialogTemplate t = standardTemplate(c.okStyle);
        t.items[2].style = c.applyStyle | WS_TABSTOP;
        fwAddDialogTemplate(t);
        LoggingDialog dialog;
        const INT_PTR result = host.runModal(dialog,
                                             [&](CDialog& d)
                                             {
                                                 d.GetDlgItem(c.focus)->SetFocus();
                                                 host.pressEnter(d);
                                                 // If Enter reached Apply the dialog is still
                                                 // running, so Escape ends it with IDCANCEL; this is
                                                 // why only the "ok" cases return IDOK.
                                                 if (!fwModalEnded(d))
                                                     host.pressEscape(d);
                                             });
        // log[0] and log[1] are init and paint, so index 2 holds whatever Enter reached.
        EXPECT_EQ(dialog.log[2], c.expected) << c.focus;
        EXPECT_EQ(result, c.expected == "ok" ? IDOK : IDCANCEL) << c.focus;
    }
}

TEST_F(DialogTest, CloseBoxEndsWithCancelThroughOnCancel)
{
    LoggingDialog dialog;
    // The close box goes through OnCancel, so the log ends with "cancel" and the result is
    // IDCANCEL.
    const INT_PTR result = host.runModal(dialog, [&](CDialog& d) { host.close(d); });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.log.back(), "cancel");
}

class CommandApp : public CWinApp
{
public:
    // The name passed here becomes the caption of the application's message boxes, which is
    // checked below for the help box.
    CommandApp() : CWinApp("Quorvel") {}
    std::vector<UINT> commands;
    // Only ID_FILE_NEW and ID_HELP are handled; the result tells the caller whether the command
    // was taken, and unmatched commands return false.
    BOOL OnCmdMsg(UINT id, int code) override
    {
        // ID_HELP maps to the inherited CWinApp::OnHelp, which shows a message box; CommandApp
        // records only ID_FILE_NEW.
        static const CommandEntry<CommandApp> entries[] = {
            {0, ID_FILE_NEW, &CommandApp::OnFileNew},
            {0, ID_HELP, &CommandApp::OnHelp},
        };
        return dispatchCommand(this, entries, id, code);
    }
    void OnFileNew() { commands.push_back(ID_FILE_NEW); }
};

TEST_F(DialogTest, MenuCommandsTheDialogLeavesReachTheApplication)
{
    CommandApp app;
    LoggingDialog dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      // The dialog's own table has no entry for ID_FILE_NEW, so routing passes it
                      // on to the application object made above.
                      host.menuCommand(d, ID_FILE_NEW);
                      EXPECT_EQ(app.commands, std::vector<UINT>{ID_FILE_NEW});
                      // A button handled by the dialog never reaches the application.
                      host.click(d, IDC_APPLY);
                      EXPECT_EQ(app.commands.size(), 1u);
                      // The help key reaches the application's help command.
                      host.answerMessageBox(IDOK);
                      host.helpKey(d);
                      ASSERT_EQ(host.messageBoxes().size(), 1u);
                      EXPECT_EQ(host.messageBoxes()[0].caption, "Quorvel");
                      d.EndDialog(IDOK);
                  });
}

} // namespace
