// Dialog data exchange and validation, and nested modal dialogs answered by the script.
#include "fwfixture.h"

namespace
{

constexpr UINT DLG_CREATE = 131;
constexpr UINT DLG_OUTER = 132;
constexpr int IDC_LEVELS = 1017;
constexpr int IDC_OPEN_INNER = 1018;

// Asks for a number of detail levels, 1 to 1000.
class CreateDialog : public CDialog
{
public:
    // The owner is the outer dialog when this dialog is opened from OuterDialog::OnOpenInner.
    explicit CreateDialog(CWnd* parent = nullptr) : CDialog(DLG_CREATE, parent) {}
    // Starts at 1, the lowest value the range check accepts; after a failed exchange it holds
    // whatever was stored before the check.
    int levels = 1;
    // Bound to the IDC_LEVELS edit by DDX_Control, so it becomes the edit's window object while
    // the dialog runs and has no handle once the dialog ends.
    CEdit levelsEdit;

    // The order matters: the edit is bound first, then its text is converted into levels, then the
    // range is checked; a text that is not an integer stops the exchange before DDV_MinMaxInt, so
    // levels keeps its old value.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_LEVELS, levelsEdit);
        DDX_Text(dx, IDC_LEVELS, levels);
        DDV_MinMaxInt(dx, levels, 1, 1000);
    }
};

class OuterDialog : public CDialog
{
public:
    OuterDialog() : CDialog(DLG_OUTER) {}
    // Set only when the inner dialog ends; the nested test expects IDOK and 3 after the inner
    // script presses Enter.
    INT_PTR innerResult = 0;
    int innerLevels = 0;
    std::vector<std::string> log;

    BOOL OnCmdMsg(UINT id, int code) override
    {
        static const CommandEntry<OuterDialog> entries[] = {
            {BN_CLICKED, IDC_OPEN_INNER, &OuterDialog::OnOpenInner},
        };
        // The || tries the dialog's own table first and asks CDialog only when the table matched
        // nothing.
        return dispatchCommand(this, entries, id, code) || CDialog::OnCmdMsg(id, code);
    }
    void OnOpenInner()
    {
        // DoModal blocks here while the inner dialog runs; levels is read after it returns, so it
        // holds the value exchanged on OK.
        CreateDialog inner(this);
        innerResult = inner.DoModal();
        innerLevels = inner.levels;
    }
    void OnPaint() override
    {
        // Logged so the nested test can see that the outer dialog still gets paints while it is
        // blocked.
        log.push_back("outer paint");
        CDialog::OnPaint();
    }
};

class ExchangeTest : public FrameworkTest
{
protected:
    ExchangeTest()
    {
        // Registers both templates for every test; the inner dialog's edit IDC_LEVELS is the only
        // field the exchange touches.
        fwAddDialogTemplate(dialogTemplate(
            DLG_CREATE, "Create New Material",
            {
                button(IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 40),
                button(IDCANCEL, "Cancel", WS_TABSTOP, 70, 40),
                control(FwControl::staticText, -1, 0, 10, 10, 80, 8, "Number of Detail Levels:  "),
                control(FwControl::edit, IDC_LEVELS, WS_BORDER | WS_TABSTOP, 100, 10, 30, 13),
            }));
        fwAddDialogTemplate(dialogTemplate(DLG_OUTER, "Outer",
                                           {button(IDC_OPEN_INNER, "Open", WS_TABSTOP, 10, 10)}));
        // Message boxes raised by validation take this application's name as their caption,
        // checked below as "Quorvel".
        app = std::make_unique<CWinApp>("Quorvel");
    }
    std::unique_ptr<CWinApp> app;
};

TEST_F(ExchangeTest, InitialExchangeWritesTheMemberIntoTheEdit)
{
    CreateDialog dialog;
    // Set before DoModal, so the initial exchange writes 42 into the edit before the script runs.
    dialog.levels = 42;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      CString text;
                      d.GetDlgItem(IDC_LEVELS)->GetWindowText(text);
                      EXPECT_EQ(text, "42");
                      // DDX_Control makes the member the very object that GetDlgItem returns, not
                      // a separate wrapper.
                      EXPECT_EQ(d.GetDlgItem(IDC_LEVELS), &dialog.levelsEdit);
                      host.pressEscape(d);
                  });
    // Escape cancels, and a cancelled dialog does not read the edit back, so levels stays 42.
    EXPECT_EQ(dialog.levels, 42);
    EXPECT_EQ(dialog.levelsEdit.m_hWnd, nullptr);
}

TEST_F(ExchangeTest, InvalidInputShowsTheFrameworkMessageAndKeepsTheDialogOpen)
{
    struct Case
    {
        const char* typed;
        const char* message; // null: accepted
        int levels; // the member afterwards: an integer is stored before its range is checked
    };
    const Case cases[] = {
        {"abc", "Please enter an integer.", 1},
        {"12x", "Please enter an integer.", 1},
        {"", "Please enter an integer.", 1},
        {"99999999999", "Please enter an integer.", 1},
        {"0", "Please enter an integer between 1 and 1000.", 0},
        {"1001", "Please enter an integer between 1 and 1000.", 1001},
        {"-5", "Please enter an integer between 1 and 1000.", -5},
        {"1000", nullptr, 1000},
        {" 7 ", nullptr, 7},
        {"1", nullptr, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CreateDialog dialog;
        // The error box opens inside the click on OK, so its answer must be queued before the run
        // starts.
        if (c.message)
            host.answerMessageBox(IDOK);
        // The host keeps the boxes from earlier cases, so the count taken before the run is the
        // baseline for the check below.
        const size_t boxes = host.messageBoxes().size();
        const INT_PTR result =
            host.runModal(dialog,
                          [&](CDialog& d)
                          {
                              host.selectText(d, IDC_LEVELS, 0, -1);
                              // An empty case types a backspace over the selected text, so the
                              // edit ends up empty.
                              host.type(d, IDC_LEVELS, c.typed[0] ? c.typed : "\b");
                              host.click(d, IDOK);
                              // An accepted value ends the dialog with IDOK, leaving nothing more
                              // to check in the script.
                              if (!c.message)
                                  return;
                              EXPECT_FALSE(fwModalEnded(d));
                              // The edit has the focus with its text selected, ready to be typed
                              // over.
                              EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(IDC_LEVELS));
                              int start = -1, end = -1;
                              // After the failed check the whole text is selected, from 0 to its
                              // length.
                              dialog.levelsEdit.GetSel(start, end);
                              EXPECT_EQ(start, 0);
                              EXPECT_EQ(end, dialog.levelsEdit.GetWindowTextLength());
                              // Escape ends the dialog that validation kept open, so these cases
                              // return IDCANCEL.
                              host.pressEscape(d);
                          });
        EXPECT_EQ(result, c.message ? IDCANCEL : IDOK);
        if (c.message)
        {
            ASSERT_EQ(host.messageBoxes().size(), boxes + 1);
            const auto& box = host.messageBoxes().back();
            EXPECT_EQ(box.text, c.message);
            EXPECT_EQ(box.caption, "Quorvel");
            // Among the icon flags, validation boxes carry only the exclamation icon.
            EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONEXCLAMATION);
        }
        EXPECT_EQ(dialog.levels, c.levels);
    }
}

TEST_F(ExchangeTest, NestedDialogRunsItsOwnScriptWhileTheOuterWaits)
{
    OuterDialog outer;
    const INT_PTR result = host.runModal(
        outer,
        [&](CDialog& d)
        {
            // Queued before the click that opens the inner dialog; it runs while OnOpenInner is
            // blocked in DoModal.
            host.expectDialog(
                [&](CDialog& inner)
                {
                    // The inner dialog had its first paint; the outer one is blocked.
                    EXPECT_FALSE(d.IsWindowEnabled());
                    std::vector<std::string> failures;
                    // Clicking the disabled outer dialog is reported as a host failure; it is
                    // caught here to be counted, then the normal handler is put back.
                    host.setFailureHandler([&](const std::string& f) { failures.push_back(f); });
                    host.click(d, IDC_OPEN_INNER);
                    host.setFailureHandler([](const std::string& f) { ADD_FAILURE() << f; });
                    EXPECT_EQ(failures.size(), 1u);

                    // Selecting everything first makes "3" replace the initial "1" instead of
                    // being added to it.
                    host.selectText(inner, IDC_LEVELS, 0, -1);
                    host.type(inner, IDC_LEVELS, "3");
                    // Paints of the outer dialog still arrive while the inner one runs.
                    outer.log.clear();
                    d.Invalidate(TRUE);
                    // The outer dialog repaints even though it is disabled behind the inner one.
                    fwDeliverPaints();
                    EXPECT_EQ(outer.log, std::vector<std::string>{"outer paint"});
                    // Enter reaches the inner OK, validation accepts 3, and the inner DoModal
                    // returns IDOK to OnOpenInner.
                    host.pressEnter(inner);
                });
            host.click(d, IDC_OPEN_INNER);
            // Once the inner dialog ends, its owner is enabled again.
            EXPECT_TRUE(d.IsWindowEnabled());
            host.pressEscape(d);
        });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(outer.innerResult, IDOK);
    EXPECT_EQ(outer.innerLevels, 3);
}

} // namespace
