// Controls as the handlers rely on them: list boxes (plain and owner-drawn), edits, buttons
// and their groups, scroll bars and the up-down control with its buddy.
#include "fwfixture.h"

#include <cstdio>

namespace
{

// The dialog and control IDs show up as decimal numbers in the logged strings the tests compare,
// such as "command 1000 code 1" and "bar 1009". Changing any of them means changing those expected
// strings too.
constexpr UINT DLG_CONTROLS = 300;
constexpr int IDC_LIST = 1000;
constexpr int IDC_EDIT = 1001;
constexpr int IDC_SMOOTH = 1002;
constexpr int IDC_FLAT = 1003;
constexpr int IDC_UNLIT = 1004;
constexpr int IDC_TRANSPARENT = 1005;
constexpr int IDC_FLIPX = 1006;
constexpr int IDC_BUDDY = 1007;
constexpr int IDC_SPIN = 1008;
constexpr int IDC_BAR = 1009;
constexpr int IDC_GRID = 1010;
constexpr int IDC_FRAME = 1011;

DialogTemplate controlsTemplate()
{
    // The order of the controls matters. WS_GROUP on Smooth starts a group that runs through
    // Unlit. WS_GROUP on Transparent starts a second group, and that group holds the Alone radio
    // button. The buddy edit starts a third group and sits just before the up-down control, which
    // is the control that UDS_AUTOBUDDY picks up. The grid's owner-draw styles let a subclassed
    // CListBox draw its cells in columns.
    return dialogTemplate(
        DLG_CONTROLS, "Controls",
        {
            control(FwControl::listBox, IDC_LIST, LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 10, 10, 80,
                    40),
            control(FwControl::edit, IDC_EDIT, ES_AUTOHSCROLL | WS_BORDER, 100, 10, 20, 13),
            control(FwControl::button, IDC_FRAME, BS_GROUPBOX, 100, 30, 90, 40, "Lighting"),
            control(FwControl::button, IDC_SMOOTH, BS_AUTORADIOBUTTON | WS_GROUP, 105, 35, 40, 10,
                    "Smooth"),
            control(FwControl::button, IDC_FLAT, BS_AUTORADIOBUTTON, 105, 45, 40, 10, "Flat"),
            control(FwControl::button, IDC_UNLIT, BS_AUTORADIOBUTTON, 105, 55, 40, 10, "Unlit"),
            control(FwControl::button, IDC_TRANSPARENT, BS_AUTOCHECKBOX | WS_GROUP, 150, 35, 40, 10,
                    "Transparent"),
            control(FwControl::button, IDC_FLIPX, BS_AUTORADIOBUTTON, 150, 45, 40, 10, "Alone"),
            control(FwControl::edit, IDC_BUDDY, WS_BORDER | WS_GROUP, 10, 60, 15, 13),
            control(FwControl::upDown, IDC_SPIN, UDS_ARROWKEYS | UDS_AUTOBUDDY | UDS_SETBUDDYINT,
                    30, 60, 10, 14),
            control(FwControl::scrollBar, IDC_BAR, SBS_HORZ, 10, 80, 85, 11),
            control(FwControl::listBox, IDC_GRID,
                    LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 10,
                    95, 40, 20),
        });
}

// Writes down the notifications of its controls and every owner-draw call.
class ControlsDialog : public CDialog
{
public:
    // Keeps a log of handler calls in the order they arrive, so tests can check the order of
    // notifications, changes and paints.
    ControlsDialog() : CDialog(DLG_CONTROLS) {}

    std::vector<std::string> log;

    // Formats up to three ints into one log line. snprintf cuts the text at 127 characters, and
    // formats that use fewer than three ints simply ignore the extra arguments.
    void note(const char* format, int a = 0, int b = 0, int c = 0)
    {
        char text[128];
        std::snprintf(text, sizeof text, format, a, b, c);
        log.push_back(text);
    }

    // Logs the control ID from the low word and the notification code from the high word, then
    // lets CDialog handle the command as usual.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        note("command %d code %d", LOWORD(wParam), HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    // The table sends only UDN_DELTAPOS from IDC_SPIN to the handler. Because of the ||,
    // CDialog::OnNotify runs only when dispatchNotify reports the notification as unhandled.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        static const NotifyEntry<ControlsDialog> entries[] = {
            {UDN_DELTAPOS, IDC_SPIN, &ControlsDialog::OnDeltaposSpin},
        };
        return dispatchNotify(this, entries, lParam, result) ||
               CDialog::OnNotify(wParam, lParam, result);
    }
    // Runs before the up-down control applies the change. GetPos still gives the old position,
    // while iPos and iDelta describe the step that is coming.
    void OnDeltaposSpin(NMHDR* header, LRESULT* result)
    {
        auto* change = reinterpret_cast<NMUPDOWN*>(header);
        auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN));
        note("deltapos pos %d delta %d now %d", change->iPos, change->iDelta, spin->GetPos());
        // Queues a repaint so that OnPaint later logs the position after the change. This is what
        // puts "paint spin 1" last in the up-down test.
        Invalidate(TRUE);
        *result = refuseSpin ? 1 : 0;
    }
    // Logs the spin position each time the dialog paints, so a test can tell whether a paint came
    // after a change.
    void OnPaint() override
    {
        auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN));
        note("paint spin %d", spin->GetPos());
        CDialog::OnPaint();
    }
    // bar is null when the message comes from a window's own scroll bar rather than a control. In
    // that case the log shows bar 0.
    void OnHScroll(UINT code, UINT position, CScrollBar* bar) override
    {
        note("hscroll code %d pos %d bar %d", static_cast<int>(code), static_cast<int>(position),
             bar ? bar->GetDlgCtrlID() : 0);
    }

    // When set, the delta-pos handler returns 1, and the up-down control must leave its position
    // unchanged.
    bool refuseSpin = false;
};

// An owner-drawn grid that draws each cell in a colour of its own and logs the calls.
class GridList : public CListBox
{
public:
    // Holds a copy of each DRAWITEMSTRUCT, not a pointer, so tests can still read the action,
    // state, item ID and rectangle after the call returns.
    std::vector<DRAWITEMSTRUCT> draws;
    void DrawItem(LPDRAWITEMSTRUCT d) override
    {
        draws.push_back(*d);
        CDC* dc = CDC::FromHandle(d->hDC);
        // Selected cells are filled red and all others blue. The pixel checks in the grid test
        // depend on these two colours.
        CBrush fill(d->itemState & ODS_SELECTED ? RGB(255, 0, 0) : RGB(0, 0, 255));
        dc->FillRect(&d->rcItem, &fill);
    }
};

class ControlsTest : public FrameworkTest
{
protected:
    // Registers the template before each test so that the dialogs built from DLG_CONTROLS can find
    // it.
    ControlsTest() { fwAddDialogTemplate(controlsTemplate()); }

    // Runs the dialog; body gets the dialog after its first paint and ends it afterwards.
    template <class Body> void run(ControlsDialog& dialog, Body body)
    {
        host.runModal(dialog,
                      [&](CDialog& d)
                      {
                          // Clears the log so that notifications from creating the dialog and its
                          // first paint are dropped, and each body sees only what it causes.
                          dialog.log.clear();
                          body(d);
                          d.EndDialog(IDOK);
                      });
    }
};

TEST_F(ControlsTest, ListSelectionNotifiesOnlyWhenTheUserSelects)
{
    ControlsDialog dialog;
    run(dialog,
        [&](CDialog& d)
        {
            auto* list = static_cast<CListBox*>(d.GetDlgItem(IDC_LIST));
            for (const char* s : {"0 Null", "1 Palette, Flat (3)", "2 RGB (1,2,3)"})
                list->AddString(s);
            // A new list has no selection. SetCurSel returns the index it selects, rejects index 3
            // in a three-item list, and keeps the earlier selection. None of these calls from code
            // produce a notification.
            EXPECT_EQ(list->GetCurSel(), LB_ERR);
            EXPECT_EQ(list->SetCurSel(2), 2);
            EXPECT_EQ(list->SetCurSel(3), LB_ERR);
            EXPECT_EQ(list->GetCurSel(), 2);
            EXPECT_TRUE(dialog.log.empty());

            // Two user actions: selecting item 1 and double-clicking item 0. Their commands are
            // codes 1, 1 and 2, which are the Win32 values LBN_SELCHANGE and LBN_DBLCLK. The
            // double-click is logged after a selection change for the same item.
            host.selectItem(d, IDC_LIST, 1);
            host.doubleClickItem(d, IDC_LIST, 0);
            EXPECT_EQ(list->GetCurSel(), 0);
            CString text;
            list->GetText(1, text);
            EXPECT_EQ(text, "1 Palette, Flat (3)");
            const std::vector<std::string> expected{"command 1000 code 1", "command 1000 code 1",
                                                    "command 1000 code 2"};
            std::vector<std::string> commands;
            // Only command entries are kept, because paints and other handlers may also write to
            // the log.
            for (const std::string& s : dialog.log)
                if (s.rfind("command", 0) == 0)
                    commands.push_back(s);
            EXPECT_EQ(commands, expected);

            // Emptying the list also clears the selection, so GetCurSel goes back to LB_ERR.
            list->ResetContent();
            EXPECT_EQ(list->GetCount(), 0);
            EXPECT_EQ(list->GetCurSel(), LB_ERR);
        });
}

TEST_F(ControlsTest, ListKeepsTheSelectionInViewAndItsTopIndex)
{
    ControlsDialog dialog;
    run(dialog,
        [&](CDialog& d)
        {
            auto* list = static_cast<CListBox*>(d.GetDlgItem(IDC_LIST));
            RECT client;
            list->GetClientRect(&client);
            // The rows that fit in the client area, 65 / 13 = 5, set how far the list scrolls to
            // show the selection.
            const int rows = client.bottom / list->GetItemHeight(0); // 65 / 13
            ASSERT_EQ(rows, 5);
            for (int i = 0; i < 20; ++i)
                list->AddString("item");
            list->SetCurSel(12);
            // Selecting row 12 when it is below the view scrolls only far enough to put it on the
            // bottom row: 12 - 5 + 1 = 8.
            EXPECT_EQ(list->GetTopIndex(), 12 - rows + 1);
            list->SetTopIndex(3);
            EXPECT_EQ(list->GetTopIndex(), 3);
            // Selecting row 1, which is above the top index of 3, makes row 1 the new top index.
            list->SetCurSel(1);
            EXPECT_EQ(list->GetTopIndex(), 1);
        });
}

// A horizontal extent wider than the room the lines have brings the horizontal scroll bar,
// which takes its height from the rows: the selection is kept in view above it. The 120-pixel
// list shows a vertical bar for its 20 lines, which leaves 104 pixels for them.
TEST_F(ControlsTest, ListWiderThanItsLinesKeepsTheSelectionAboveItsHorizontalBar)
{
    struct Case
    {
        int extent;
        int rows;
    };
    // An extent of 0 or 104 fits in the 104 pixels and leaves 5 rows, so selecting 12 gives a top
    // index of 8. An extent of 105 or 400 brings up the horizontal bar and leaves 3 rows, so the
    // top index becomes 12 - 3 + 1 = 10.
    const Case cases[] = {{0, 5}, {104, 5}, {105, 3}, {400, 3}};
    for (const Case& c : cases)
    {
        ControlsDialog dialog;
        run(dialog,
            [&](CDialog& d)
            {
                auto* list = static_cast<CListBox*>(d.GetDlgItem(IDC_LIST));
                RECT client;
                list->GetClientRect(&client);
                ASSERT_EQ(client.right, 120);
                for (int i = 0; i < 20; ++i)
                    list->AddString("item");
                list->SetHorizontalExtent(c.extent);
                EXPECT_EQ(list->GetHorizontalExtent(), c.extent);
                list->SetCurSel(12);
                EXPECT_EQ(list->GetTopIndex(), 12 - c.rows + 1) << "extent " << c.extent;
            });
    }
}

TEST_F(ControlsTest, EditNotifiesAfterTypingSetTextAndReplaceSelection)
{
    ControlsDialog dialog;
    run(dialog,
        [&](CDialog& d)
        {
            auto* edit = static_cast<CEdit*>(d.GetDlgItem(IDC_EDIT));
            // With room for only three characters, the first ReplaceSel fills the edit and sends
            // one change notification, code 768, which is EN_CHANGE.
            edit->SetLimitText(3);
            edit->ReplaceSel("000");
            edit->ReplaceSel("120"); // full: takes nothing, so no notification
            CString text;
            edit->GetWindowText(text);
            EXPECT_EQ(text, "000");
            EXPECT_EQ(dialog.log, std::vector<std::string>{"command 1001 code 768"});

            dialog.log.clear();
            std::vector<std::string> seen;
            // Passing -1 as the end selects the whole text, which GetSel shows as ending at 3. The
            // first key then replaces "000" with "2".
            host.selectText(d, IDC_EDIT, 0, -1);
            int start = 0, end = 0;
            edit->GetSel(start, end);
            EXPECT_EQ(end, 3);
            for (const char* key : {"2", "0", "0", "7"})
            {
                host.type(d, IDC_EDIT, key);
                edit->GetWindowText(text);
                seen.push_back(text.str());
            }
            EXPECT_EQ(seen, (std::vector<std::string>{"2", "20", "200", "200"}));
            // Each key that changes the text gives one change notification. The "7" is dropped at
            // the limit, so there are three.
            EXPECT_EQ(dialog.log.size(), 3u); // the fourth key did not fit

            dialog.log.clear();
            // Setting the text from code also sends EN_CHANGE.
            edit->SetWindowText("5");
            EXPECT_EQ(dialog.log, std::vector<std::string>{"command 1001 code 768"});
            char line[8] = {};
            // GetLine copies at most 3 characters and returns 1 for "5". The buffer was
            // zero-filled, so the character after the copy ends the string.
            EXPECT_EQ(edit->GetLine(0, line, 3), 1);
            EXPECT_STREQ(line, "5");

            // A backspace with the caret at position 0 has nothing to delete, so the text stays
            // "5".
            host.type(d, IDC_EDIT, "\b");
            edit->GetWindowText(text);
            EXPECT_EQ(text, "5"); // the caret stood at the start after SetWindowText
        });
}

TEST_F(ControlsTest, ReadOnlyEditRefusesTyping)
{
    std::vector<std::string> failures;
    // The host reports a failed user action through this handler rather than throwing, so the test
    // can count failures after the dialog closes.
    host.setFailureHandler([&](const std::string& f) { failures.push_back(f); });
    ControlsDialog dialog;
    run(dialog,
        [&](CDialog& d)
        {
            auto* edit = static_cast<CEdit*>(d.GetDlgItem(IDC_EDIT));
            edit->SetReadOnly(TRUE);
            host.type(d, IDC_EDIT, "1");
            CString text;
            edit->GetWindowText(text);
            EXPECT_EQ(text, "");
        });
    // Typing into a read-only edit counts as one failed action, and the text stays empty.
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(ControlsTest, AutomaticRadioButtonsUncheckTheirGroupOnlyWhenClicked)
{
    ControlsDialog dialog;
    run(dialog,
        [&](CDialog& d)
        {
            auto check = [&](int id)
            { return static_cast<CButton*>(d.GetDlgItem(id))->GetCheck(); };
            // Checking two radio buttons from code leaves both checked. Only a user click clears
            // the rest of the group.
            static_cast<CButton*>(d.GetDlgItem(IDC_SMOOTH))->SetCheck(BST_CHECKED);
            static_cast<CButton*>(d.GetDlgItem(IDC_FLAT))->SetCheck(BST_CHECKED);
            EXPECT_EQ(check(IDC_SMOOTH), 1); // a programmatic check leaves the others
            EXPECT_EQ(check(IDC_FLAT), 1);

            // Alone belongs to the group that Transparent starts, so clicking it leaves the
            // Smooth, Flat and Unlit group alone.
            host.click(d, IDC_FLIPX); // in the next group
            EXPECT_EQ(check(IDC_FLIPX), 1);
            EXPECT_EQ(check(IDC_SMOOTH), 1);

            // Clicking Unlit clears both Smooth and Flat in its own group, and Alone stays
            // checked.
            host.click(d, IDC_UNLIT);
            EXPECT_EQ(check(IDC_SMOOTH), 0);
            EXPECT_EQ(check(IDC_FLAT), 0);
            EXPECT_EQ(check(IDC_UNLIT), 1);
            EXPECT_EQ(check(IDC_FLIPX), 1);
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_UNLIT), 1u);

            // An auto check box toggles on each click. The second click logs code 0, BN_CLICKED,
            // from ID 1005.
            host.click(d, IDC_TRANSPARENT);
            EXPECT_EQ(check(IDC_TRANSPARENT), 1);
            host.click(d, IDC_TRANSPARENT);
            EXPECT_EQ(check(IDC_TRANSPARENT), 0);
            EXPECT_EQ(dialog.log.back(), "command 1005 code 0");
        });
}

TEST_F(ControlsTest, GroupBoxCannotBeClicked)
{
    std::vector<std::string> failures;
    host.setFailureHandler([&](const std::string& f) { failures.push_back(f); });
    ControlsDialog dialog;
    // A group box takes no clicks, so the host reports exactly one failure.
    run(dialog, [&](CDialog& d) { host.click(d, IDC_FRAME); });
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(ControlsTest, UpDownNotifiesThenChangesThenPaints)
{
    ControlsDialog dialog;
    run(dialog,
        [&](CDialog& d)
        {
            auto* spin = static_cast<CSpinButtonCtrl*>(d.GetDlgItem(IDC_SPIN));
            // UDS_AUTOBUDDY takes the control just before the spin in the template, which is the
            // IDC_BUDDY edit.
            EXPECT_EQ(spin->GetBuddy(), d.GetDlgItem(IDC_BUDDY));
            spin->SetRange(0, 2);
            spin->SetPos(0);
            // Delivers paints that are still pending so that only the spin's own sequence reaches
            // the log after it is cleared.
            fwDeliverPaints();
            dialog.log.clear();

            // The order is: the notification with position 0 and delta 1 while GetPos still reads
            // 0, then the buddy's EN_CHANGE from UDS_SETBUDDYINT, then the paint that the handler
            // queued, which sees 1.
            host.spinUp(d, IDC_SPIN);
            EXPECT_EQ(dialog.log,
                      (std::vector<std::string>{"deltapos pos 0 delta 1 now 0",
                                                "command 1007 code 768", "paint spin 1"}));
            CString text;
            d.GetDlgItem(IDC_BUDDY)->GetWindowText(text);
            EXPECT_EQ(text, "1");

            host.spinUp(d, IDC_SPIN);
            // The third step up would pass 2. The handler is still notified, but the position
            // stays at the top of the range.
            host.spinUp(d, IDC_SPIN); // at the top: notified, no change
            EXPECT_EQ(spin->GetPos(), 2);

            dialog.refuseSpin = true;
            // The handler returns 1, so the step down is refused and the position stays 2.
            host.spinDown(d, IDC_SPIN);
            EXPECT_EQ(spin->GetPos(), 2);
        });
}

// An arrow held down steps by 1, by 5 after 2 seconds and by 20 after 5, on a clock the test
// moves: the position after each repeat, and the handler told each step's size.
TEST_F(ControlsTest, UpDownHeldDownAcceleratesAndStopsAtItsEnd)
{
    ControlsDialog dialog;
    run(dialog,
        [&](CDialog& d)
        {
            auto* spin = static_cast<CSpinButtonCtrl*>(d.GetDlgItem(IDC_SPIN));
            spin->SetRange(0, 999);
            spin->SetPos(0);
            double now = 100.0;
            FwSpinPress press([&now] { return now; });
            struct Step
            {
                double held; // seconds since the arrow went down
                int position;
            };
            // Held under 2 s the step is 1 (0 to 1 to 2). From 2 s it is 5 (7, then 12 at 4.99 s).
            // From 5 s it is 20 (32, 52, 72), with no further speed-up even at 60 s.
            const Step up[] = {{0.0, 1},  {1.99, 2}, {2.0, 7},  {4.99, 12},
                               {5.0, 32}, {9.0, 52}, {60.0, 72}};
            press.start(1);
            for (const Step& s : up)
            {
                now = 100.0 + s.held;
                dialog.log.clear();
                ASSERT_TRUE(press.step(*spin));
                EXPECT_EQ(spin->GetPos(), s.position) << "held " << s.held;
                ASSERT_FALSE(dialog.log.empty());
                // Each repeat must notify first, so the handler sees every step before the
                // position changes.
                EXPECT_EQ(dialog.log[0].rfind("deltapos", 0), 0u) << dialog.log[0];
            }
            // A new press starts slowly again, downwards; a long step stops at the range's end.
            now = 200.0;
            // start resets the held time. Going down from 72, the first step is 1, which gives 71.
            press.start(-1);
            ASSERT_TRUE(press.step(*spin));
            EXPECT_EQ(spin->GetPos(), 71);
            // After 6 s each step is 20: 71, 51, 31, 11, then 0 because it stops at the low end.
            // The fifth step still returns true.
            now = 206.0;
            for (int i = 0; i < 5; ++i)
                ASSERT_TRUE(press.step(*spin));
            EXPECT_EQ(spin->GetPos(), 0);
            spin->SetPos(990);
            press.start(1);
            now = 300.0;
            // From 990, one slow step gives 991. After 5 s a step of 20 would reach 1011 but stops
            // at the high end, 999.
            ASSERT_TRUE(press.step(*spin));
            now = 305.0;
            ASSERT_TRUE(press.step(*spin));
            EXPECT_EQ(spin->GetPos(), 999);
        });
}

// Held as the host repeats it (the first repeat after 0.4 s, then every 0.08 s), the arrow
// takes the last of 1000 levels in well under ten seconds rather than eighty.
TEST(UpDownAccelerationTest, LastOfAThousandLevelsComesWithinTenSeconds)
{
    EXPECT_EQ(FwSpinPress::stepAfter(0.0), 1);
    EXPECT_EQ(FwSpinPress::stepAfter(2.0), 5);
    EXPECT_EQ(FwSpinPress::stepAfter(5.0), 20);
    int position = 0;
    double held = 0.0;
    // The first step happens at 0 s. After that, steps fall at 0.4 s and every 0.08 s. There are
    // about 20 steps of 1 before 2 s, then about 37 steps of 5 up to 5 s, and then steps of 20, so
    // 999 is reached at about 8 s. With steps of 1 only, 999 steps at 0.08 s would take about 80
    // s.
    for (position += FwSpinPress::stepAfter(held), held = 0.4; position < 999; held += 0.08)
        position += FwSpinPress::stepAfter(held);
    EXPECT_LT(held, 10.0);
}

TEST_F(ControlsTest, UpDownReadsItsPositionFromTheBuddy)
{
    ControlsDialog dialog;
    run(dialog,
        [&](CDialog& d)
        {
            auto* spin = static_cast<CSpinButtonCtrl*>(d.GetDlgItem(IDC_SPIN));
            spin->SetRange(0, 10);
            // With UDS_SETBUDDYINT the up-down control reads its position from the buddy's text,
            // so "7" gives 7.
            d.GetDlgItem(IDC_BUDDY)->SetWindowText("7");
            EXPECT_EQ(spin->GetPos(), 7);
            d.GetDlgItem(IDC_BUDDY)->SetWindowText("x");
            // Text that is not a number, or a number outside 0..10, makes GetPos set the 0x10000
            // error bit. The low word keeps the last valid position, 7.
            EXPECT_EQ(spin->GetPos(), 7 | 0x10000);
            d.GetDlgItem(IDC_BUDDY)->SetWindowText("11");
            EXPECT_EQ(spin->GetPos(), 7 | 0x10000);
        });
}

TEST_F(ControlsTest, ScrollBarReportsCodesAndNeverMovesItself)
{
    struct Case
    {
        UINT code;
        int thumb;
        std::string expected;
    };
    // Only the thumb codes pass the thumb position to the handler; the other codes report 0. Codes
    // 0, 1, 2, 3, 4, 5 and 8 are the Win32 values of the named constants.
    const Case cases[] = {
        {SB_LINELEFT, 50, "hscroll code 0 pos 0 bar 1009"},
        {SB_LINERIGHT, 50, "hscroll code 1 pos 0 bar 1009"},
        {SB_PAGELEFT, 50, "hscroll code 2 pos 0 bar 1009"},
        {SB_PAGERIGHT, 50, "hscroll code 3 pos 0 bar 1009"},
        {SB_THUMBPOSITION, 77, "hscroll code 4 pos 77 bar 1009"},
        {SB_THUMBTRACK, 240, "hscroll code 5 pos 240 bar 1009"},
        {SB_ENDSCROLL, 50, "hscroll code 8 pos 0 bar 1009"},
    };
    ControlsDialog dialog;
    run(dialog,
        [&](CDialog& d)
        {
            auto* bar = static_cast<CScrollBar*>(d.GetDlgItem(IDC_BAR));
            bar->SetScrollRange(0, 240);
            bar->SetScrollPos(100);
            for (const Case& c : cases)
            {
                dialog.log.clear();
                host.scroll(d, IDC_BAR, c.code, c.thumb);
                EXPECT_EQ(dialog.log, std::vector<std::string>{c.expected});
                // Scrolling only notifies the dialog, and the position stays at 100 unless a
                // handler moves it.
                EXPECT_EQ(bar->GetScrollPos(), 100);
            }
            // SetScrollPos returns the old position, 100. A request past the range is clamped to
            // its top, 240.
            EXPECT_EQ(bar->SetScrollPos(300), 100);
            EXPECT_EQ(bar->GetScrollPos(), 240);
            int low = -1, high = -1;
            bar->GetScrollRange(&low, &high);
            EXPECT_EQ(low, 0);
            EXPECT_EQ(high, 240);
        });
}

class GridDialog : public ControlsDialog
{
public:
    GridList grid;
    BOOL OnInitDialog() override
    {
        // Subclassing before CDialog::OnInitDialog attaches the grid before the dialog's own
        // setup, so every owner-draw call for the control reaches GridList::DrawItem.
        EXPECT_TRUE(grid.SubclassDlgItem(IDC_GRID, this));
        CDialog::OnInitDialog();
        RECT client;
        grid.GetClientRect(&client);
        // A quarter of the client height for each row and a quarter of the width for each column
        // gives a 4 x 4 grid that fits all 16 items.
        grid.SetItemHeight(0, static_cast<UINT>(client.bottom / 4));
        grid.SetColumnWidth(client.right / 4);
        for (int i = 0; i < 16; ++i)
            grid.SetItemData(grid.AddString(""), static_cast<DWORD_PTR>(100 + i));
        // The selection is set before the first paint, so cell 5 is drawn selected the first time.
        grid.SetCurSel(5);
        return TRUE;
    }
};

TEST_F(ControlsTest, OwnerDrawnGridDrawsItemsWithActionAndState)
{
    GridDialog dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      EXPECT_EQ(d.GetDlgItem(IDC_GRID), &dialog.grid);
                      // The first paint draws every cell whole; cell 5 is the selected one.
                      ASSERT_EQ(dialog.grid.draws.size(), 16u);
                      const DRAWITEMSTRUCT& five = dialog.grid.draws[5];
                      EXPECT_EQ(five.itemAction, ODA_DRAWENTIRE);
                      EXPECT_TRUE(five.itemState & ODS_SELECTED);
                      EXPECT_EQ(five.itemData, 105u);
                      EXPECT_EQ(five.CtlType, ODT_LISTBOX);
                      // 60 x 32 pixels in 4 x 4 cells of 15 x 8: cell 5 is column 1, row 1.
                      EXPECT_EQ(five.rcItem.left, 15);
                      EXPECT_EQ(five.rcItem.top, 8);
                      EXPECT_EQ(five.rcItem.right, 30);
                      EXPECT_EQ(five.rcItem.bottom, 16);
                      EXPECT_FALSE(dialog.grid.draws[4].itemState & ODS_SELECTED);
                      // The point (20, 10) is inside cell 5, which is selected and red. The point
                      // (5, 10) is inside cell 1, which is blue.
                      EXPECT_EQ(gdiWindowPixel(dialog.grid.m_hWnd, 20, 10), gdiPixel(255, 0, 0));
                      EXPECT_EQ(gdiWindowPixel(dialog.grid.m_hWnd, 5, 10), gdiPixel(0, 0, 255));

                      // A selection change redraws the two cells at once, without a paint.
                      dialog.grid.draws.clear();
                      // The old cell 5 and the new cell 9 are each drawn once with ODA_SELECT, the
                      // old one without ODS_SELECTED and the new one with it. Cell 5 then reads
                      // blue at (20, 10).
                      dialog.grid.SetCurSel(9);
                      ASSERT_EQ(dialog.grid.draws.size(), 2u);
                      EXPECT_EQ(dialog.grid.draws[0].itemID, 5u);
                      EXPECT_EQ(dialog.grid.draws[0].itemAction, ODA_SELECT);
                      EXPECT_FALSE(dialog.grid.draws[0].itemState & ODS_SELECTED);
                      EXPECT_EQ(dialog.grid.draws[1].itemID, 9u);
                      EXPECT_EQ(dialog.grid.draws[1].itemAction, ODA_SELECT);
                      EXPECT_TRUE(dialog.grid.draws[1].itemState & ODS_SELECTED);
                      EXPECT_EQ(gdiWindowPixel(dialog.grid.m_hWnd, 20, 10), gdiPixel(0, 0, 255));

                      // Clicking a cell gives the grid the focus: a focus draw, then the selection.
                      dialog.grid.draws.clear();
                      host.selectItem(d, IDC_GRID, 3);
                      ASSERT_GE(dialog.grid.draws.size(), 3u);
                      EXPECT_EQ(dialog.grid.draws[0].itemAction, ODA_FOCUS);
                      EXPECT_TRUE(dialog.grid.draws.back().itemState & ODS_SELECTED);
                      EXPECT_EQ(dialog.grid.draws.back().itemID, 3u);
                      d.EndDialog(IDOK);
                  });
    // Once the dialog has closed, the grid no longer holds a window handle.
    EXPECT_EQ(dialog.grid.m_hWnd, nullptr);
}

TEST_F(ControlsTest, SubclassingFailsForMissingOrTakenControls)
{
    ControlsDialog dialog;
    run(dialog,
        [&](CDialog& d)
        {
            GridList first;
            GridList second;
            // ID 4242 is not in the template, so subclassing fails and first stays unattached.
            EXPECT_FALSE(first.SubclassDlgItem(4242, &d));
            EXPECT_FALSE(fwTakenOver(*d.GetDlgItem(IDC_LIST)));
            EXPECT_TRUE(first.SubclassDlgItem(IDC_LIST, &d));
            EXPECT_TRUE(fwTakenOver(first));
            // A control that is already taken over cannot be subclassed by a second object. An
            // object that is already attached cannot take another control.
            EXPECT_FALSE(second.SubclassDlgItem(IDC_LIST, &d));
            EXPECT_FALSE(first.SubclassDlgItem(IDC_GRID, &d));
            // first now drives the same window that GetDlgItem returns, so the dialog's list shows
            // the added item.
            first.AddString("kept");
            EXPECT_EQ(static_cast<CListBox*>(d.GetDlgItem(IDC_LIST))->GetCount(), 1);
        });
}

} // namespace
