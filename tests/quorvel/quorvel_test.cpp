// The editor's application object, file commands and main dialog, driven through the script
// host as a user would: menus, buttons, the spin, the list, keys and the close box.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "assertlog.h"
#include "editorstate.h"
#include "fwfiledlg.h"
#include "g_bitmap.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "p_raster.h"
#include "mlstate.h"
#include "mtcreate.h"
#include "quorvdlg.h"
#include "quorvel.h"
#include "resource.h"
#include "scripthost.h"
#include "tempdir.h"

namespace
{

// Reads the whole file in binary mode, so the CRLF line ends that the text-save check compares
// come back unchanged; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts matches that may overlap, because each search restarts one character past the last match:
// "aa" occurs twice in "aaa".
int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Each case gets a fresh fixture, and its members are built in declaration order (editorState,
// dir, host) before the constructor body runs; they are destroyed in reverse order.
class QuorvelTest : public ::testing::Test
{
protected:
    QuorvelTest()
    {
        // Problems the host reports, such as a dialog that no script expects, become non-fatal
        // gtest failures, so the case still runs to its end and closes its dialogs.
        host.setFailureHandler([](const std::string& failure) { ADD_FAILURE() << failure; });
        // The log goes into the test's own folder.
        AssertLog::initialize();
        // Every case starts as the program does, whatever the case before it left: no list
        // (deleting the only material of a new one leaves none shown) and no palette.
        (void)theMaterialListEdit.createNew(1);
        (void)theMaterialListEdit.deleteMaterial(0);
        // Both palettes are cleared, so that no palette from an earlier case is shown when the
        // start test reads the palette name.
        theEnginePalette.reset();
        theApplicationPalette.reset();
    }

    // Runs the application's start-up with script as the user of the main dialog.
    void runApp(ScriptHost::DialogScript script)
    {
        // The script is queued before start-up, so it is waiting when the main dialog opens and
        // runs as that dialog's user.
        host.expectDialog(std::move(script));
        // Under the MFC convention, an InitInstance that returns FALSE ends the application
        // instead of entering a message loop; here that happens once the modal main dialog has
        // been closed.
        EXPECT_FALSE(theApp.InitInstance());
    }

    // File > New, typing levels into the Create New Material dialog.
    void newList(CDialog& d, const char* levels)
    {
        // This script is queued before the menu command, so it drives the Create New Material
        // dialog that File > New opens.
        host.expectDialog(
            [this, levels](CDialog& create)
            {
                // Selects the whole text (0 to -1), so that the typed levels replace the default
                // "1" rather than being added to it.
                host.selectText(create, IDC_EDIT_DETAIL_LEVELS, 0, -1);
                host.type(create, IDC_EDIT_DETAIL_LEVELS, levels);
                host.click(create, IDOK);
            });
        host.menuCommand(d, ID_FILE_NEW);
    }

    void saveAs(CDialog& d, const std::string& path)
    {
        // The file dialog's answer has to be queued before the command that opens the dialog.
        host.answerFileDialog(path);
        host.menuCommand(d, ID_FILE_SAVEAS);
    }

    // Ends the main dialog without saving.
    void quit(CDialog& d)
    {
        // The close tests show that the save prompt comes only while the list is modified, so an
        // answer of No is queued only then, and closing ends without writing anything.
        if (theMaterialListEdit.isModified())
            host.answerMessageBox(IDNO);
        host.close(d);
    }

    // Reads a control's text by its id, for comparison with the strings the dialog should show.
    static std::string text(CWnd& d, int id)
    {
        CString s;
        d.GetDlgItemText(id, s);
        return s.str();
    }
    // Reads the window caption, which carries the list's file name once the list has one.
    static std::string title(CWnd& d)
    {
        CString s;
        d.GetWindowText(s);
        return s.str();
    }
    // Assumes the control with this id is a list box.
    static CListBox& list(CWnd& d)
    {
        return *dynamic_cast<CListBox*>(d.GetDlgItem(IDC_MAT_LIST_BOX));
    }
    // Copies every line of the material list box in display order, so that a whole level can be
    // compared with one Lines value.
    static std::vector<std::string> lines(CWnd& d)
    {
        std::vector<std::string> out;
        CListBox& box = list(d);
        for (int i = 0; i < box.GetCount(); ++i)
        {
            CString line;
            box.GetText(i, line);
            out.push_back(line.str());
        }
        return out;
    }

    // Declared first, so it is constructed before the temp folder and the host and destroyed after
    // both.
    EditorStateScope editorState;
    // The folder that the saved and opened files of each case go into.
    TempDir dir;
    ScriptHost host;
};

using Lines = std::vector<std::string>;

// ---- Start and end ---------------------------------------------------------------------------

TEST_F(QuorvelTest, StartShowsNoListSystemPaletteAndLevelZero)
{
    // The main dialog's script checks the start-up state and then closes the box, which ends
    // start-up.
    runApp(
        [&](CDialog& d)
        {
            // A caption with no file part shows that no list is open.
            EXPECT_EQ(title(d), "Quorvel");
            EXPECT_TRUE(lines(d).empty());
            EXPECT_EQ(text(d, IDC_PALETTE_NAME), "system default");
            EXPECT_EQ(text(d, IDC_LEVELS_TOTAL), "0");
            EXPECT_EQ(text(d, IDC_DETAIL_LEVEL), "0");
            EXPECT_TRUE(d.GetDlgItem(IDC_DETAIL_LEVEL)->GetStyle() & ES_READONLY);
            // The main window is the dialog only while it runs; it is null again after the run
            // ends.
            EXPECT_EQ(AfxGetMainWnd(), &d);
            RECT client;
            d.GetClientRect(&client);
            // The client area is the dialog's size in dialog units, converted to pixels on each
            // axis.
            EXPECT_EQ(client.right, fwDialogUnitsToPixelsX(QUORVEL_DIALOG_WIDTH));
            EXPECT_EQ(client.bottom, fwDialogUnitsToPixelsY(QUORVEL_DIALOG_HEIGHT));
            host.close(d);
        });
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // rfind with position 0 tests for a prefix, so the trace must begin with this line.
    EXPECT_EQ(host.trace().rfind("CQuorvelApp::InitInstance() -- tracing enabled\n", 0), 0u);
    EXPECT_NE(host.trace().find("QUORVDLG ON_PAINT colors realized 0\n"), std::string::npos);
    EXPECT_NE(host.trace().find("CQuorvelApp::InitInstance() -- processing IDCANCEL\n"),
              std::string::npos);
    // The identity palette ends up with a full 256 entries.
    EXPECT_EQ(theIdentityPalette.GetEntryCount(), 256u);
}

TEST_F(QuorvelTest, RasterListIsReleasedOnceAtExit)
{
    // Runs the whole application, exit step included, rather than InitInstance alone, so the
    // raster pool is released on the way out.
    host.expectDialog([&](CDialog& d) { host.close(d); });
    EXPECT_EQ(fwRunApplication(), 0);
    // The pool pointer is cleared after the exit step, so any later exit step finds nothing to
    // release.
    EXPECT_EQ(GFXSurface::getRasterList()->pool, nullptr);
    // A second exit step finds no pool and reports nothing.
    theApp.ExitInstance();
    const std::string log = readFile(dir.file("assert.log"));
    // Exactly one "Rasters Used" report, written by the first exit step.
    EXPECT_EQ(occurrences(log, "Rasters Used"), 1) << log;
    // The report states that none of the 3000 rasters were in use at exit.
    EXPECT_NE(log.find("0 of 3000 Rasters Used"), std::string::npos) << log;
}

TEST_F(QuorvelTest, AboutBoxComesFromTheSystemMenu)
{
    runApp(
        [&](CDialog& d)
        {
            // The About box's script is queued before the system command that opens it.
            host.expectDialog(
                [&](CDialog& about)
                {
                    EXPECT_EQ(title(about), "About quorvel");
                    host.click(about, IDOK);
                });
            // The About box is reached through the window's system menu, not through a menu bar
            // command.
            host.systemCommand(d, IDM_ABOUTBOX);
            host.close(d);
        });
}

TEST_F(QuorvelTest, EnterOnlyTraces)
{
    runApp(
        [&](CDialog& d)
        {
            // A list is made first, so that Enter is pressed with a list shown.
            newList(d, "1");
            // Clearing the trace leaves only what Enter produces, which the exact comparison below
            // needs.
            host.clearTrace();
            host.pressEnter(d);
            EXPECT_EQ(host.trace(), "CQuorvelDlg::OnOK()\n");
            // Enter does not end the modal dialog; it only writes the trace line.
            EXPECT_FALSE(fwModalEnded(d));
            quit(d);
        });
}

// ---- New, the spin and the buttons ------------------------------------------------------------

TEST_F(QuorvelTest, NewListWithThreeLevelsSpinsAcrossTheLevels)
{
    runApp(
        [&](CDialog& d)
        {
            // Three detail levels with one material: a single "0 Null" line and a total of 3.
            newList(d, "3");
            EXPECT_EQ(title(d), "Quorvel - untitled");
            EXPECT_EQ(lines(d), Lines{"0 Null"});
            EXPECT_EQ(text(d, IDC_LEVELS_TOTAL), "3");
            // Two appends add "1 Null" and "2 Null", and the selection moves to the newest line,
            // index 2.
            host.click(d, IDC_BUTTON_MT_APPEND);
            host.click(d, IDC_BUTTON_MT_APPEND);
            EXPECT_EQ(lines(d), (Lines{"0 Null", "1 Null", "2 Null"}));
            EXPECT_EQ(list(d).GetCurSel(), 2);

            // Level 1 gets a material of its own, so that each level's lines can be told apart.
            host.spinUp(d, IDC_DTL_SPIN);
            // The edit and the editor both follow the spin; three levels give the range 0 to 2.
            EXPECT_EQ(text(d, IDC_DETAIL_LEVEL), "1");
            EXPECT_EQ(theMaterialListEdit.getDetailLevel(), 1);
            // The material is set on the editor directly, not through a dialog, so the list box
            // only shows it after a repaint.
            theMaterialListEdit.setCurrent(0);
            theMaterialListEdit.setPalette(1, 187);
            // Invalidating the dialog and delivering the pending paints rebuilds the lines from
            // the editor's current level.
            d.Invalidate(TRUE);
            fwDeliverPaints();
            EXPECT_EQ(lines(d), (Lines{"0 Palette, Flat (187)", "1 Null", "2 Null"}));

            host.spinUp(d, IDC_DTL_SPIN);
            // A second step up at level 2 stays at 2, because the spin stops at the top of the
            // range.
            host.spinUp(d, IDC_DTL_SPIN); // the top of the range
            EXPECT_EQ(text(d, IDC_DETAIL_LEVEL), "2");
            EXPECT_EQ(theMaterialListEdit.getDetailLevel(), 2);
            // Level 2 still shows only Null lines, because materials are kept per level.
            EXPECT_EQ(lines(d), (Lines{"0 Null", "1 Null", "2 Null"}));

            host.spinDown(d, IDC_DTL_SPIN);
            EXPECT_EQ(lines(d)[0], "0 Palette, Flat (187)");
            host.spinDown(d, IDC_DTL_SPIN);
            // A step down at level 0 stays at 0.
            host.spinDown(d, IDC_DTL_SPIN); // the bottom of the range
            EXPECT_EQ(text(d, IDC_DETAIL_LEVEL), "0");
            EXPECT_EQ(lines(d)[0], "0 Null");
            quit(d);
        });
    // The spin's handler is traced on each change.
    EXPECT_NE(host.trace().find("CQuorvelDlg::OnDeltaposDtlSpin()\n"), std::string::npos);
}

TEST_F(QuorvelTest, DeleteWithoutSelectionTracesMinusOne)
{
    runApp(
        [&](CDialog& d)
        {
            newList(d, "1");
            host.click(d, IDC_BUTTON_MT_APPEND);
            // Clearing the selection directly leaves GetCurSel at -1, which the delete handler
            // must turn away.
            list(d).SetCurSel(-1);
            host.clearTrace();
            host.click(d, IDC_BUTTON_MT_DELETE);
            // Exact match: a delete with nothing selected traces the rejected offset and removes
            // nothing.
            EXPECT_EQ(host.trace(),
                      "CQuorvelDlg::OnButtonMtDelete()\n"
                      "CQuorvelDlg::OnButtonMtDelete() -- offset -1 is out of range\n");
            // Both materials remain after the rejected delete.
            EXPECT_EQ(theMaterialListEdit.getCount(), 2);

            host.selectItem(d, IDC_MAT_LIST_BOX, 0);
            host.click(d, IDC_BUTTON_MT_DELETE);
            EXPECT_EQ(lines(d), Lines{"0 Null"});
            quit(d);
        });
}

TEST_F(QuorvelTest, NullEntryBlanksLineTwoOfTheCurrentLevelOnly)
{
    runApp(
        [&](CDialog& d)
        {
            newList(d, "2");
            host.click(d, IDC_BUTTON_MT_APPEND);
            host.click(d, IDC_BUTTON_MT_APPEND);
            // Gives entry 2 the same material on both levels, so that the Null Entry button can be
            // shown to change only one of them.
            for (int level = 0; level < 2; ++level)
            {
                theMaterialListEdit.setDetailLevel(level);
                theMaterialListEdit.setCurrent(2);
                theMaterialListEdit.setPalette(2, 9);
            }
            // Saved, so that the flag shows what Null Entry does.
            saveAs(d, dir.file("two.zml"));
            ASSERT_FALSE(theMaterialListEdit.isModified());
            d.Invalidate(TRUE);
            fwDeliverPaints();
            // The level is still 0, the spin's value, even though the loop above last set level 1
            // on the editor.
            EXPECT_EQ(lines(d)[2], "2 Palette, Smooth (9)"); // level 0, from the spin

            host.selectItem(d, IDC_MAT_LIST_BOX, 2);
            host.clearTrace();
            host.click(d, IDC_BUTTON_MT_NULL);
            // The trace must begin with the handler line and the selection it works on.
            EXPECT_EQ(host.trace().rfind("CQuorvelDlg::OnButtonMtNull()\n"
                                         "--> current selection = 2\n",
                                         0),
                      0u);
            EXPECT_EQ(lines(d), (Lines{"0 Null", "1 Null", "2 Null"}));
            EXPECT_TRUE(theMaterialListEdit.isModified());
            host.spinUp(d, IDC_DTL_SPIN);
            // Level 1 keeps its material, so Null Entry touched the current level only.
            EXPECT_EQ(lines(d)[2], "2 Palette, Smooth (9)");

            // A Null line opens nothing on a double-click (an unexpected dialog fails the test).
            host.clearTrace();
            host.spinDown(d, IDC_DTL_SPIN);
            // No dialog is queued for this double-click, so if one opened the failure handler
            // would report it; the trace still records the click.
            host.doubleClickItem(d, IDC_MAT_LIST_BOX, 2);
            EXPECT_NE(host.trace().find("--> user has double clicked on a valid item. Edit!\n"),
                      std::string::npos);
            quit(d);
        });
}

TEST_F(QuorvelTest, ButtonsDoNothingWithoutAList)
{
    runApp(
        [&](CDialog& d)
        {
            // The material dialogs open only on a list: an unexpected dialog fails the test.
            for (int id : {IDC_BUTTON_MT_APPEND, IDC_BUTTON_MT_DELETE, IDC_BUTTON_MT_NULL,
                           IDC_BUTTON_MT_EDRGB, IDC_BUTTON_MT_EDPAL})
                host.click(d, id);
            EXPECT_TRUE(lines(d).empty());
            // No valid list is made by any of the clicks.
            EXPECT_FALSE(theMaterialListEdit.isValid());
            host.close(d);
        });
}

// ---- The material dialogs ------------------------------------------------------------------

// Each Edit button opens its dialog on the selected line; a double-click on a line opens the
// dialog of the line's type. The line shows the stored material afterwards.
TEST_F(QuorvelTest, MaterialDialogsOpenFromTheirButtonsAndDoubleClicksAndTheLineFollows)
{
    runApp(
        [&](CDialog& d)
        {
            newList(d, "1");
            host.click(d, IDC_BUTTON_MT_APPEND);
            host.selectItem(d, IDC_MAT_LIST_BOX, 0);

            // Double-clicking cell 37 in the palette grid picks it; the line that follows shows
            // that the dialog ends and stores it.
            host.expectDialog([&](CDialog& palette)
                              { host.doubleClickItem(palette, IDC_PALETTE_LIST, 37); });
            host.click(d, IDC_BUTTON_MT_EDPAL);
            EXPECT_EQ(lines(d), (Lines{"0 Palette, Flat (37)", "1 Null"}));

            // The double-click opens the palette dialog on the stored cell.
            host.expectDialog(
                [&](CDialog& palette)
                {
                    // The palette dialog opens with the stored cell already selected.
                    auto* grid = dynamic_cast<CListBox*>(palette.GetDlgItem(IDC_PALETTE_LIST));
                    EXPECT_EQ(grid->GetCurSel(), 37);
                    host.pressEscape(palette);
                });
            host.doubleClickItem(d, IDC_MAT_LIST_BOX, 0);

            host.selectItem(d, IDC_MAT_LIST_BOX, 1);
            host.clearTrace();
            host.expectDialog(
                [&](CDialog& rgb)
                {
                    // Dragging the red scroll bar's thumb to 200 sets the red part; green and blue
                    // stay at 0.
                    host.scroll(rgb, IDC_SCROLL_RED, SB_THUMBTRACK, 200);
                    host.click(rgb, IDC_RGB_OK);
                });
            host.click(d, IDC_BUTTON_MT_EDRGB);
            // The second line now shows the RGB material that the dialog stored.
            EXPECT_EQ(lines(d), (Lines{"0 Palette, Flat (37)", "1 RGB (200,0,0)"}));
            EXPECT_NE(host.trace().find("CQuorvelDlg::OnButtonMtEdrgb()\n"), std::string::npos);
            EXPECT_NE(host.trace().find("--> user clicked OK\n"), std::string::npos);

            host.expectDialog(
                [&](CDialog& rgb)
                {
                    CString red;
                    rgb.GetDlgItemText(IDC_EDIT_RED, red);
                    // The RGB dialog opens with the stored red value in its edit box.
                    EXPECT_EQ(red.str(), "200");
                    host.pressEscape(rgb);
                });
            host.doubleClickItem(d, IDC_MAT_LIST_BOX, 1);
            // The cancel is traced, and the line below shows the material is unchanged.
            EXPECT_NE(host.trace().find("--> user clicked CANCEL\n"), std::string::npos);
            EXPECT_EQ(lines(d), (Lines{"0 Palette, Flat (37)", "1 RGB (200,0,0)"}));
            quit(d);
        });
}

// ---- Closing ---------------------------------------------------------------------------------

enum class CloseBy
{
    // The three user actions that ask the main dialog to close.
    closeBox,
    escape,
    fileExit,
};

struct CloseCase
{
    // The case's printed name and its test name suffix.
    const char* name;
    CloseBy by;
    // Whether the list is still unsaved when the close is requested.
    bool modified;
    // Queued before the request; a nonzero value also means exactly one box must appear.
    int answer;        // the answer to "Save these changes ?"; 0 when no box may come
    // Yes on an untitled list leads to a file dialog, and this flag cancels it.
    bool cancelSaveAs; // Yes leads to the Save As dialog, which the user cancels
    // Whether the first request alone ends the modal dialog.
    bool endsAtOnce;
};

// Found by gtest through argument-dependent lookup, so a failing case prints its name instead of
// raw bytes.
void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

// Combines the shared fixture with a CloseCase parameter.
class CloseTest : public QuorvelTest, public ::testing::WithParamInterface<CloseCase>
{
protected:
    // Sends the close request by the route that the case names.
    void request(CDialog& d, CloseBy by)
    {
        switch (by)
        {
        case CloseBy::closeBox:
            host.close(d);
            break;
        case CloseBy::escape:
            host.pressEscape(d);
            break;
        case CloseBy::fileExit:
            host.menuCommand(d, ID_FILE_EXIT);
            break;
        }
    }
};

TEST_P(CloseTest, AsksOnceWhileModified)
{
    const CloseCase& c = GetParam();
    runApp(
        [&](CDialog& d)
        {
            newList(d, "1");
            // Unmodified cases save first, so that the modified flag is clear.
            if (!c.modified)
                saveAs(d, dir.file("saved.zml"));
            // Compares as a bool, because isModified is checked here only as zero or nonzero.
            ASSERT_EQ(theMaterialListEdit.isModified() != 0, c.modified);
            // The answers are queued before the request that brings up the box and the file
            // dialog.
            if (c.answer)
                host.answerMessageBox(c.answer);
            if (c.cancelSaveAs)
                host.cancelFileDialog();
            request(d, c.by);

            // One prompt when an answer was given, none when the list was unmodified.
            EXPECT_EQ(host.messageBoxes().size(), c.answer ? 1u : 0u);
            if (c.answer)
            {
                EXPECT_EQ(host.messageBoxes()[0].text, "Save these changes ?");
                // The prompt's caption is the application's name.
                EXPECT_EQ(host.messageBoxes()[0].caption, AfxGetApp()->m_pszAppName);
                EXPECT_EQ(host.messageBoxes()[0].type, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
            }
            EXPECT_EQ(fwModalEnded(d), c.endsAtOnce);
            // A dialog still open must still hold unsaved changes; quit then answers No and closes
            // it.
            if (!fwModalEnded(d))
            {
                EXPECT_TRUE(theMaterialListEdit.isModified());
                quit(d);
            }
        });
    // Each route, whether it ends at once or later through quit, ends in IDCANCEL processing at
    // the application level.
    EXPECT_NE(host.trace().find("-- processing IDCANCEL\n"), std::string::npos);
    if (c.by == CloseBy::fileExit)
    {
        // File Exit also passes through the application's own exit handler.
        EXPECT_NE(host.trace().find("CQuorvelApp::OnFileExit()\n"), std::string::npos);
    }
}

// Each row reads: route, modified, answer, cancel the Save As, ends at once. In "CancelStays", for
// example, Cancel keeps the dialog open, so the test then quits with No.
const CloseCase closeCases[] = {
    {"YesThenCancelledSaveAsStaysOpen", CloseBy::closeBox, true, IDYES, true, false},
    {"NoEnds", CloseBy::closeBox, true, IDNO, false, true},
    {"CancelStays", CloseBy::closeBox, true, IDCANCEL, false, false},
    {"UnmodifiedEndsWithoutAsking", CloseBy::closeBox, false, 0, false, true},
    {"EscapeAsksToo", CloseBy::escape, true, IDNO, false, true},
    {"EscapeCancelStays", CloseBy::escape, true, IDCANCEL, false, false},
    {"EscapeUnmodifiedEnds", CloseBy::escape, false, 0, false, true},
    {"ExitAsks", CloseBy::fileExit, true, IDNO, false, true},
    {"ExitUnmodifiedEnds", CloseBy::fileExit, false, 0, false, true},
};

// gtest needs each test name to be unique and made only of letters, digits and underscores, which
// each name field here meets.
INSTANTIATE_TEST_SUITE_P(Close, CloseTest, ::testing::ValuesIn(closeCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info)
                         { return std::string(info.param.name); });

// Yes together with a file answer saves on the first close; that close does not end the dialog,
// but the list is now unmodified, so the second close ends it.
TEST_F(QuorvelTest, YesWithASuccessfulSaveLetsTheNextCloseEnd)
{
    runApp(
        [&](CDialog& d)
        {
            newList(d, "1");
            host.answerMessageBox(IDYES);
            host.answerFileDialog(dir.file("kept.zml"));
            host.close(d);
            EXPECT_FALSE(fwModalEnded(d));
            EXPECT_FALSE(theMaterialListEdit.isModified());
            host.close(d);
            EXPECT_TRUE(fwModalEnded(d));
        });
    // The save made through the prompt wrote the file.
    EXPECT_TRUE(std::filesystem::exists(dir.file("kept.zml")));
}

// ---- File commands ---------------------------------------------------------------------------

TEST_F(QuorvelTest, OpenOfAFileThatIsNoListKeepsNameTitleAndList)
{
    {
        // A file that is not a material list, written before the run so that Open meets it.
        std::ofstream notList(dir.file("other.zml"), std::ios::binary);
        notList << "this is no material list";
    }
    // Its bytes are kept, so the end of the test can check that nothing wrote over it.
    const std::string before = readFile(dir.file("other.zml"));
    runApp(
        [&](CDialog& d)
        {
            newList(d, "2");
            saveAs(d, dir.file("first.zml"));
            host.click(d, IDC_BUTTON_MT_APPEND);
            ASSERT_TRUE(theMaterialListEdit.isModified());

            // Both answers are queued: the file to open, then OK for the failure box.
            host.answerFileDialog(dir.file("other.zml"));
            host.answerMessageBox(IDOK);
            host.menuCommand(d, ID_FILE_OPEN);
            // The record of the last file dialog shows how Open asked: no initial name, an
            // existing file required, two filters.
            const FwFileRequest& open = host.fileDialogs().back();
            EXPECT_TRUE(open.open);
            EXPECT_EQ(open.initialName, "");
            EXPECT_EQ(open.flags, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
            ASSERT_EQ(open.filters.size(), 2u);
            EXPECT_EQ(open.filters[0].description, "Material List (*.ZML)");
            EXPECT_EQ(open.filters[1].description, "All files (*.*)");

            // The failed load is traced, while title, name, path, lines and flag all stay as they
            // were before the open.
            EXPECT_NE(host.trace().find("--> couldn't load file\n"), std::string::npos);
            EXPECT_EQ(title(d), "Quorvel - first.zml");
            EXPECT_STREQ(theMaterialListEdit.getFileName(), "first.zml");
            EXPECT_EQ(theMaterialListEdit.getPathName(), dir.file("first.zml"));
            EXPECT_EQ(lines(d), (Lines{"0 Null", "1 Null"}));
            EXPECT_TRUE(theMaterialListEdit.isModified());

            // Save writes the list shown to its own file, never over the one that failed.
            host.menuCommand(d, ID_FILE_SAVE);
            EXPECT_FALSE(theMaterialListEdit.isModified());
            host.close(d);
        });
    EXPECT_EQ(readFile(dir.file("other.zml")), before);
}

TEST_F(QuorvelTest, OpenOfAListShowsItsNameAndMaterials)
{
    runApp(
        [&](CDialog& d)
        {
            newList(d, "2");
            host.click(d, IDC_BUTTON_MT_APPEND);
            saveAs(d, dir.file("pair.zml"));
            // A new one-level list replaces the saved pair; it had been saved, so no prompt comes.
            newList(d, "1");
            host.answerFileDialog(dir.file("pair.zml"));
            host.menuCommand(d, ID_FILE_OPEN);
            EXPECT_EQ(title(d), "Quorvel - pair.zml");
            // Opening the file restores both materials and the level total of 2.
            EXPECT_EQ(lines(d), (Lines{"0 Null", "1 Null"}));
            EXPECT_EQ(text(d, IDC_LEVELS_TOTAL), "2");
            EXPECT_FALSE(theMaterialListEdit.isModified());
            host.close(d);
        });
}

TEST_F(QuorvelTest, SaveRightAfterNewAsksForAName)
{
    runApp(
        [&](CDialog& d)
        {
            newList(d, "3");
            host.answerFileDialog(dir.file("list.zml"));
            // Save on an untitled list falls back to a file dialog, which starts with the pattern
            // "*.zml" as its name.
            host.menuCommand(d, ID_FILE_SAVE);
            ASSERT_EQ(host.fileDialogs().size(), 1u);
            const FwFileRequest& save = host.fileDialogs()[0];
            EXPECT_FALSE(save.open);
            EXPECT_EQ(save.initialName, "*.zml");
            EXPECT_EQ(save.flags, 0u);
            // A name typed without the extension gets it once.
            EXPECT_EQ(save.defaultExtension, "zml");
            EXPECT_EQ(save.filters[0].patterns, std::vector<std::string>{"*.ZML"});
            EXPECT_EQ(title(d), "Quorvel - list.zml");
            EXPECT_FALSE(theMaterialListEdit.isModified());

            // Save As then offers the list's own name.
            host.cancelFileDialog();
            host.menuCommand(d, ID_FILE_SAVEAS);
            // Once the list has a name, Save As starts from it.
            EXPECT_EQ(host.fileDialogs()[1].initialName, "list.zml");
            host.close(d);
        });
    EXPECT_TRUE(std::filesystem::exists(dir.file("list.zml")));
}

TEST_F(QuorvelTest, OpeningAListWithFewerLevelsShowsLevelZeroInTheEdit)
{
    runApp(
        [&](CDialog& d)
        {
            newList(d, "1");
            saveAs(d, dir.file("one.zml"));
            newList(d, "3");
            // Two steps up reach level 2 of 3.
            host.spinUp(d, IDC_DTL_SPIN);
            host.spinUp(d, IDC_DTL_SPIN);
            EXPECT_EQ(text(d, IDC_DETAIL_LEVEL), "2");
            host.answerFileDialog(dir.file("one.zml"));
            host.menuCommand(d, ID_FILE_OPEN);
            // The opened list has one level, so level 2 no longer exists, and both the editor and
            // the edit box return to 0.
            EXPECT_EQ(theMaterialListEdit.getDetailLevel(), 0);
            EXPECT_EQ(text(d, IDC_DETAIL_LEVEL), "0");
            quit(d);
        });
}

TEST_F(QuorvelTest, SaveAsTakesTheTypedNameAndAddsAMissingExtensionOnce)
{
    struct Case
    {
        const char* typed;
        const char* saved;
    };
    // Each pair is what is typed and the file that results: "y" gains ".zml", while "x.zml" and
    // "z.ZML" stay as typed.
    const Case cases[] = {{"x.zml", "x.zml"}, {"y", "y.zml"}, {"z.ZML", "z.ZML"}};
    runApp(
        [&](CDialog& d)
        {
            newList(d, "1");
            for (const Case& c : cases)
            {
                saveAs(d, dir.file(c.typed));
                EXPECT_TRUE(std::filesystem::exists(dir.file(c.saved))) << c.typed;
                EXPECT_EQ(title(d), std::string("Quorvel - ") + c.saved);
            }
            // "x.zml" did not get a second extension.
            EXPECT_FALSE(std::filesystem::exists(dir.file("x.zml.zml")));
            host.close(d);
        });
}

TEST_F(QuorvelTest, CancelledSaveAsChangesNothing)
{
    runApp(
        [&](CDialog& d)
        {
            newList(d, "1");
            saveAs(d, dir.file("named.zml"));
            host.click(d, IDC_BUTTON_MT_APPEND);
            // Cancelling the file dialog leaves name, title, lines and the modified flag just as
            // they were.
            host.cancelFileDialog();
            host.menuCommand(d, ID_FILE_SAVEAS);
            EXPECT_EQ(title(d), "Quorvel - named.zml");
            EXPECT_STREQ(theMaterialListEdit.getFileName(), "named.zml");
            EXPECT_EQ(lines(d), (Lines{"0 Null", "1 Null"}));
            EXPECT_TRUE(theMaterialListEdit.isModified());
            quit(d);
        });
}

TEST_F(QuorvelTest, SaveCommandsWithoutAListShowNoDialog)
{
    runApp(
        [&](CDialog& d)
        {
            // With no list open, none of the three save commands reaches a file dialog.
            for (UINT id : {ID_FILE_SAVE, ID_FILE_SAVEAS, ID_FILE_SAVEASTEXT})
                host.menuCommand(d, id);
            EXPECT_TRUE(host.fileDialogs().empty());
            host.close(d);
        });
}

TEST_F(QuorvelTest, SaveAsTextAddsTheExtensionToTheChosenName)
{
    runApp(
        [&](CDialog& d)
        {
            newList(d, "2");
            saveAs(d, dir.file("shown.zml"));
            // Typed without an extension, the text file is written as notes.txt.
            host.answerFileDialog(dir.file("notes"));
            host.menuCommand(d, ID_FILE_SAVEASTEXT);
            const FwFileRequest& save = host.fileDialogs().back();
            EXPECT_FALSE(save.open);
            EXPECT_EQ(save.initialName, "*.txt");
            EXPECT_EQ(save.filters[0].description, "Material List Text (*.TXT)");
            host.close(d);
        });
    // Exact bytes: a header naming the list, then one CRLF-ended line for each entry the two
    // levels hold.
    EXPECT_EQ(readFile(dir.file("notes.txt")), "# Contents of material list \"shown.zml\"\r\n"
                                               "0, 0\tNull\r\n"
                                               "1, 0\tNull\r\n");
}

TEST_F(QuorvelTest, CreateDialogRefusesLevelsOutsideOneToAThousand)
{
    runApp(
        [&](CDialog& d)
        {
            host.expectDialog(
                [&](CDialog& create)
                {
                    // The create dialog opens with a default of one level.
                    EXPECT_EQ(title(create), "Create New Material");
                    EXPECT_EQ(text(create, IDC_EDIT_DETAIL_LEVELS), "1");
                    // "0" and "1001" fall outside 1 to 1000 and get the range message; "abc" gets
                    // the integer message; the dialog stays open after each.
                    for (const char* refused : {"0", "1001", "abc"})
                    {
                        // One OK is queued for each refusal box, in the order the refusals come.
                        host.answerMessageBox(IDOK);
                        host.selectText(create, IDC_EDIT_DETAIL_LEVELS, 0, -1);
                        host.type(create, IDC_EDIT_DETAIL_LEVELS, refused);
                        host.click(create, IDOK);
                        EXPECT_FALSE(fwModalEnded(create)) << refused;
                    }
                    host.selectText(create, IDC_EDIT_DETAIL_LEVELS, 0, -1);
                    // 1000 is the top of the range and is accepted, which ends the dialog.
                    host.type(create, IDC_EDIT_DETAIL_LEVELS, "1000");
                    host.click(create, IDOK);
                    EXPECT_TRUE(fwModalEnded(create));
                });
            host.menuCommand(d, ID_FILE_NEW);
            // Three boxes in all, one for each refused entry, in order.
            ASSERT_EQ(host.messageBoxes().size(), 3u);
            EXPECT_EQ(host.messageBoxes()[0].text, "Please enter an integer between 1 and 1000.");
            EXPECT_EQ(host.messageBoxes()[1].text, "Please enter an integer between 1 and 1000.");
            EXPECT_EQ(host.messageBoxes()[2].text, "Please enter an integer.");
            EXPECT_EQ(theMaterialListEdit.getDetailCount(), 1000);
            EXPECT_EQ(text(d, IDC_LEVELS_TOTAL), "1000");
            quit(d);
        });
}

TEST_F(QuorvelTest, CancelledNewKeepsTheList)
{
    runApp(
        [&](CDialog& d)
        {
            newList(d, "2");
            host.click(d, IDC_BUTTON_MT_APPEND);
            // Escape cancels the create dialog, and the two-line list stays open.
            host.expectDialog([&](CDialog& create) { host.pressEscape(create); });
            host.menuCommand(d, ID_FILE_NEW);
            EXPECT_EQ(lines(d).size(), 2u);
            quit(d);
        });
}

TEST_F(QuorvelTest, UnreadablePaletteFileStillShowsItsName)
{
    {
        // A zero-byte palette file, created before the run.
        std::ofstream empty(dir.file("bad.pal"), std::ios::binary);
    }
    runApp(
        [&](CDialog& d)
        {
            host.answerFileDialog(dir.file("bad.pal"));
            host.answerMessageBox(IDOK);
            host.menuCommand(d, ID_PALETTE_OPEN);
            const FwFileRequest& open = host.fileDialogs().back();
            EXPECT_EQ(open.flags, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
            EXPECT_EQ(open.filters[0].patterns, (std::vector<std::string>{"*.QPL", "*.PAL"}));
            // The name shows even though nothing could be read from the file.
            EXPECT_EQ(text(d, IDC_PALETTE_NAME), "bad.pal");
            ASSERT_NE(theEnginePalette, nullptr);
            // The engine palette still exists after the failure, with entry 100's red at 0.
            EXPECT_EQ(theEnginePalette->palPalEntry[100].peRed, 0);
            ASSERT_NE(theApplicationPalette, nullptr);
            // The application palette holds 236 entries after this failed load.
            EXPECT_EQ(theApplicationPalette->GetEntryCount(), 236u);
            host.close(d);
        });
}

// ---- The samples ----------------------------------------------------------------------------

// What samples/ holds opens without a failure: the list with every material type on two
// levels, its texture, and both palettes.
TEST_F(QuorvelTest, SamplesOpenWithoutAFailure)
{
    // Three parents up from this source file is the folder that holds samples.
    const std::filesystem::path samples =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "samples";
    runApp(
        [&](CDialog& d)
        {
            host.answerFileDialog((samples / "sample.zml").string());
            host.menuCommand(d, ID_FILE_OPEN);
            // The sample list's four materials on level 0, one of each type.
            EXPECT_EQ(lines(d), (Lines{"0 Null", "1 Palette, Flat (187)", "2 RGB (255,128,0)",
                                       "3 Texture, (brick.bmp)"}));
            EXPECT_EQ(text(d, IDC_LEVELS_TOTAL), "2");
            // The texture the list names loads as a 64 by 64 bitmap.
            const std::unique_ptr<GFXBitmap> brick =
                GFXBitmap::load((samples / "brick.bmp").string().c_str(), 0);
            ASSERT_NE(brick, nullptr);
            EXPECT_EQ(brick->getWidth(), 64);
            EXPECT_EQ(brick->getHeight(), 64);
            host.answerFileDialog((samples / "sample.qpl").string());
            host.menuCommand(d, ID_PALETTE_OPEN);
            ASSERT_NE(theEnginePalette, nullptr);
            // The .qpl palette provides a shade map and a translucency table.
            EXPECT_NE(theEnginePalette->shadeMap, nullptr);
            EXPECT_NE(theEnginePalette->transTable, nullptr);
            host.answerFileDialog((samples / "sample.pal").string());
            host.menuCommand(d, ID_PALETTE_OPEN);
            // The .pal palette opens and its name is shown.
            EXPECT_EQ(text(d, IDC_PALETTE_NAME), "sample.pal");
            host.close(d);
        });
    // No message box came at any point in the run.
    EXPECT_TRUE(host.messageBoxes().empty());
}

// ---- Failures are said ----------------------------------------------------------------------

struct FailureCase
{
    // The case's printed name and its test name suffix.
    const char* name;
    // Makes what the command will meet in the folder; false when the system cannot refuse it
    // here (a user that may read and write everything).
    std::function<bool(const TempDir& dir)> prepare;
    // The menu command that meets the prepared file.
    UINT command;
    // A path relative to the temp folder.
    const char* chosen; // the file dialog's answer, in the folder
    // Checked exactly after each % is replaced by the folder's path.
    std::string box;    // the box's text, with the folder written as %
};

// Prints only the case's name for gtest's messages.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// Replaces each '%' with the folder: with folder "/t", "%/cut.zml" becomes "/t/cut.zml".
std::string inFolder(const std::string& text, const std::string& folder)
{
    std::string out;
    for (char c : text)
        out += c == '%' ? folder : std::string(1, c);
    return out;
}

// access() returns nonzero when the check is refused, so true means the system will in fact block
// this user.
bool refusedHere(const std::string& path, int mode)
{
    return access(path.c_str(), mode) != 0;
}

// Combines the shared fixture with a FailureCase parameter.
class FailureTest : public QuorvelTest, public ::testing::WithParamInterface<FailureCase>
{
};

// Each failure shows one box naming the file and the reason; the list shown keeps its name,
// path and title, and stays modified.
TEST_P(FailureTest, BoxNamesFileAndReasonAndTheListKeepsItsName)
{
    const FailureCase& c = GetParam();
    // A user whom no permission stops cannot see this failure, so the case is skipped rather than
    // failed.
    if (!c.prepare(dir))
        GTEST_SKIP() << "this user is never refused";
    runApp(
        [&](CDialog& d)
        {
            // A saved list that is then modified, so the checks after the failure can show that
            // name, path and flag survive.
            newList(d, "2");
            saveAs(d, dir.file("kept.zml"));
            host.click(d, IDC_BUTTON_MT_APPEND);
            const std::string titleBefore = title(d);
            host.answerFileDialog(dir.file(c.chosen));
            host.answerMessageBox(IDOK);
            // Counting boxes first proves the command added exactly one box of its own.
            const size_t boxes = host.messageBoxes().size();
            host.menuCommand(d, c.command);
            ASSERT_EQ(host.messageBoxes().size(), boxes + 1);
            const ScriptHost::MessageBoxRecord& box = host.messageBoxes().back();
            // The open and Save As cases name the full path, while the text-save and palette cases
            // name only the file.
            EXPECT_EQ(box.text, inFolder(c.box, dir.path()));
            EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
            EXPECT_EQ(title(d), titleBefore);
            EXPECT_STREQ(theMaterialListEdit.getFileName(), "kept.zml");
            EXPECT_EQ(theMaterialListEdit.getPathName(), dir.file("kept.zml"));
            EXPECT_EQ(lines(d), (Lines{"0 Null", "1 Null"}));
            EXPECT_TRUE(theMaterialListEdit.isModified());
            quit(d);
        });
}

bool writeBytes(const std::string& path, const std::string& bytes)
{
    // Writes the bytes unchanged through a binary stream.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Always true, so cases built only on this helper are never skipped.
    return true;
}

// Each row gives the name, the preparation, the command, the file chosen and the expected box
// text.
const FailureCase failureCases[] = {
    {"OpenNoList",
     [](const TempDir& dir) { return writeBytes(dir.file("words.zml"), "no material list"); },
     ID_FILE_OPEN, "words.zml",
     "Unable to open %/words.zml\n\nThe file is not a material list, or it is damaged."},
    {"OpenTruncatedList",
     [](const TempDir& dir)
     {
         // The header of a list item that promises more than the file holds.
         return writeBytes(dir.file("cut.zml"), std::string("\x1e\0\x14\0\xff\0\0\0", 8));
     },
     ID_FILE_OPEN, "cut.zml",
     "Unable to open %/cut.zml\n\nThe file is not a material list, or it is damaged."},
    {"OpenUnreadable",
     [](const TempDir& dir)
     {
         // The file is made first, then every permission bit is cleared.
         writeBytes(dir.file("locked.zml"), "x");
         chmod(dir.file("locked.zml").c_str(), 0);
         // Skips the case when the read is still allowed.
         return refusedHere(dir.file("locked.zml"), R_OK);
     },
     ID_FILE_OPEN, "locked.zml", "Unable to open %/locked.zml\n\nAccess is denied."},
    {"SaveAsIntoReadOnlyFolder",
     [](const TempDir& dir)
     {
         // The folder may be read and entered but not written, so no file can be created in it.
         std::filesystem::create_directory(dir.file("shut"));
         chmod(dir.file("shut").c_str(), 0555);
         return refusedHere(dir.file("shut"), W_OK);
     },
     ID_FILE_SAVEAS, "shut/new.zml", "Unable to save %/shut/new.zml\n\nAccess is denied."},
    {"SaveAsOntoAFolder",
     [](const TempDir& dir) { return std::filesystem::create_directory(dir.file("taken.zml")); },
     ID_FILE_SAVEAS, "taken.zml", "Unable to save %/taken.zml\n\nAccess is denied."},
    {"SaveAsBelowAFile", [](const TempDir& dir) { return writeBytes(dir.file("plain"), "x"); },
     ID_FILE_SAVEAS, "plain/new.zml",
     "Unable to save %/plain/new.zml\n\nThe system cannot find the path specified."},
    {"SaveAsTextOntoAFolder",
     [](const TempDir& dir) { return std::filesystem::create_directory(dir.file("notes.txt")); },
     ID_FILE_SAVEASTEXT, "notes", "Unable to save notes.txt\n\nAccess is denied."},
    {"PaletteNoPalette",
     [](const TempDir& dir) { return writeBytes(dir.file("words.pal"), "no palette at all"); },
     ID_PALETTE_OPEN, "words.pal",
     "Unable to load palette words.pal\n\nThe file is not a palette file, or it is damaged."},
};

// Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Commands, FailureTest, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
