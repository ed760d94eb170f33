// The script host's own duties (unexpected boxes and dialogs fail, trace and boxes are
// recorded), message boxes through the kernel call, file dialogs, the application object,
// child windows of registered classes, menus, palettes and device contexts.
#include "fwfixture.h"

#include "fwfiledlg.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

constexpr UINT DLG_PLAIN = 400;
constexpr int IDC_PLACEHOLDER = 1027;

class PlainDialog : public CDialog
{
public:
    // Opens DLG_PLAIN, whose items differ by test: HostTest registers a button and a static
    // placeholder, and the tests without the fixture register their own.
    PlainDialog() : CDialog(DLG_PLAIN) {}
};

class HostTest : public FrameworkTest
{
protected:
    // The placeholder is 60 by 35 du at 110,15, which the preview test converts to pixels.
    HostTest()
    {
        fwAddDialogTemplate(
            dialogTemplate(DLG_PLAIN, "Plain",
                           {button(IDOK, "OK", BS_DEFPUSHBUTTON, 10, 90),
                            control(FwControl::staticText, IDC_PLACEHOLDER, 0, 110, 15, 60, 35)}));
    }
};

// A folder of its own, removed afterwards, with the current folder put back.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the XXXXXX in the array in place and returns it, so path names a new
        // folder with a unique name.
        char name[] = "/tmp/fwtestXXXXXX";
        path = mkdtemp(name);
        // Saved so that tests may change into the folder and still leave the process where it was.
        previous = fs::current_path();
    }
    ~TempFolder()
    {
        // The old folder is restored before the removal, so the process is not left in a folder
        // that no longer exists.
        fs::current_path(previous);
        fs::remove_all(path);
    }
    fs::path touch(const char* name) const
    {
        // The temporary stream is closed at the end of the statement, so the file exists with its
        // one byte before its path is returned.
        std::ofstream(path / name) << "x";
        return path / name;
    }
    fs::path path;
    fs::path previous;
};

TEST(ScriptHostTest, UnexpectedBoxesAndDialogsAreFailures)
{
    // Collected outside the host's scope because the last failure is reported only when the host
    // is destroyed.
    std::vector<std::string> failures;
    {
        ScriptHost host;
        host.setFailureHandler([&](const std::string& f) { failures.push_back(f); });
        // No answer was queued, so the box is a failure and returns IDCANCEL.
        EXPECT_EQ(MessageBoxA(nullptr, "Save these changes ?", "Quorvel", MB_YESNOCANCEL),
                  IDCANCEL);
        // Registered here because this test uses no fixture; it is cleared again before the host
        // goes away.
        fwAddDialogTemplate(dialogTemplate(DLG_PLAIN, "Plain", {}));
        PlainDialog dialog;
        // No script was queued for this dialog, so it is a failure and ends with IDCANCEL.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // A script that returns without ending the dialog is reported as "still open", and DoModal
        // again returns IDCANCEL.
        host.expectDialog([](CDialog&) {}); // leaves the dialog open
        PlainDialog second;
        EXPECT_EQ(second.DoModal(), IDCANCEL);
        // An answer still left when the host is destroyed is reported as "never used".
        host.answerMessageBox(IDYES); // never used
        // The unexpected box is still recorded; the dialogs are not boxes.
        ASSERT_EQ(host.messageBoxes().size(), 1u);
        EXPECT_EQ(host.messageBoxes()[0].text, "Save these changes ?");
        fwClearResources();
    }
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_NE(failures[0].find("unexpected message box"), std::string::npos);
    EXPECT_NE(failures[1].find("unexpected dialog \"Plain\""), std::string::npos);
    EXPECT_NE(failures[2].find("still open"), std::string::npos);
    EXPECT_NE(failures[3].find("never used"), std::string::npos);
    // After its destruction no host is registered.
    EXPECT_EQ(fwGetHost(), nullptr);
}

TEST_F(HostTest, MessageBoxesReachTheHostWithTheirButtonsAndIcon)
{
    // Answers are used in order: IDNO for the first box and IDOK for the second.
    host.answerMessageBox(IDNO);
    host.answerMessageBox(IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Save these changes ?", "Quorvel",
                          MB_YESNOCANCEL | MB_ICONEXCLAMATION),
              IDNO);
    CWinApp app("Quorvel");
    // With no type given, AfxMessageBox uses MB_OK and takes the application's name as its
    // caption.
    EXPECT_EQ(AfxMessageBox("Unable to load Bitmap - a.bmp"), IDOK);
    ASSERT_EQ(host.messageBoxes().size(), 2u);
    EXPECT_EQ(host.messageBoxes()[0].type, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(host.messageBoxes()[1].caption, "Quorvel");
    EXPECT_EQ(host.messageBoxes()[1].type, MB_OK);
}

// While a box or a file dialog is shown it is modal over its owner: the owner is disabled and
// no window takes input; afterwards the owner takes input again with its focus where it was.
TEST(ModalBoxTest, BoxesAndFileDialogsBlockTheirOwnerUntilAnswered)
{
    // Takes a snapshot at each box or file dialog: whether a modal box is shown, whether the
    // dialog is enabled and whether its edit takes input.
    struct Watcher : ScriptHost
    {
        CDialog* dialog = nullptr;
        std::vector<std::string> seen;
        void look()
        {
            // dynamic_cast gives null if the placeholder is not an edit, and then "no input" is
            // recorded.
            auto* edit = dynamic_cast<CEdit*>(dialog->GetDlgItem(IDC_PLACEHOLDER));
            // Selecting text serves as the probe for input: the test expects it to fail while a
            // box is up and to succeed afterwards.
            seen.push_back(std::string(fwModalBoxShown() ? "modal" : "free") +
                           (dialog->IsWindowEnabled() ? " enabled" : " disabled") +
                           (edit && fwSelectText(*edit, 0, -1) ? " input" : " no input"));
        }
        int messageBox(HWND owner, const char* text, const char* caption, UINT type) override
        {
            look();
            // Looking before answering through the base class captures the state while the box is
            // still up.
            return ScriptHost::messageBox(owner, text, caption, type);
        }
        bool fileDialog(const FwFileRequest& request, std::string& path) override
        {
            look();
            return ScriptHost::fileDialog(request, path);
        }
    };
    Watcher host;
    host.setFailureHandler([](const std::string& f) { ADD_FAILURE() << f; });
    fwAddDialogTemplate(dialogTemplate(
        DLG_PLAIN, "Plain",
        {button(IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 90),
         control(FwControl::edit, IDC_PLACEHOLDER, WS_TABSTOP | WS_BORDER, 10, 10, 40, 13)}));
    PlainDialog dialog;
    host.dialog = &dialog;
    // One answer for the box and one cancel for the file dialog, queued in the order in which they
    // appear.
    host.answerMessageBox(IDOK);
    host.cancelFileDialog();
    const INT_PTR result = host.runModal(dialog,
                                         [&](CDialog& d)
                                         {
                                             CWnd* edit = d.GetDlgItem(IDC_PLACEHOLDER);
                                             // The focus is put on the edit so the test can check
                                             // that it is given back after the box and the file
                                             // dialog.
                                             edit->SetFocus();
                                             d.MessageBox("Hello", "Plain", MB_OK);
                                             CFileDialog open(TRUE);
                                             EXPECT_EQ(open.DoModal(), IDCANCEL);
                                             EXPECT_EQ(CWnd::GetFocus(), edit);
                                             // The third snapshot, taken with nothing modal, shows
                                             // the owner enabled and taking input again.
                                             host.look();
                                             host.pressEscape(d);
                                         });
    EXPECT_EQ(result, IDCANCEL);
    const std::vector<std::string> expected = {"modal disabled no input", "modal disabled no input",
                                               "free enabled input"};
    EXPECT_EQ(host.seen, expected);
    // This test uses no fixture, so it clears its template itself.
    fwClearResources();
}

TEST_F(HostTest, TraceGoesToTheSinkOnlyWhileTheSwitchIsOn)
{
    traceOut("CQuorvelDlg::OnOK()\n");
    TRACE("--> new index is %d\n", 3);
    afxDump << "--> " << 7 << "\n";
    // Before this call, output reaches the sink through traceOut, through TRACE with formatting
    // and through afxDump streaming; "hidden" is dropped.
    setTraceEnabled(false);
    traceOut("hidden\n");
    EXPECT_EQ(host.trace(), "CQuorvelDlg::OnOK()\n--> new index is 3\n--> 7\n");
}

TEST_F(HostTest, FiltersParseAndMatchIgnoringCase)
{
    // The string holds description|patterns pairs ended by "||"; the patterns are split at ";" and
    // the space after it is dropped.
    const auto filters =
        fwParseFilters("Palette Files (*.QPL,*.PAL)|*.QPL; *.PAL|All files (*.*)|*.*||");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, "Palette Files (*.QPL,*.PAL)");
    EXPECT_EQ(filters[0].patterns, (std::vector<std::string>{"*.QPL", "*.PAL"}));
    struct Case
    {
        size_t filter;
        const char* name;
        bool shown;
    };
    // Matching ignores case and covers the whole name, so "game.qpl.bak" fails, while "*.*"
    // accepts names without a dot such as "readme".
    const Case cases[] = {
        {0, "game.qpl", true},  {0, "GAME.QPL", true}, {0, "Game.Pal", true},
        {0, "game.bmp", false}, {0, "qpl", false},     {0, "game.qpl.bak", false},
        {1, "readme", true},    {1, "a.b.c", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filters[c.filter].matches(c.name), c.shown) << c.name;
    EXPECT_TRUE(fwParseFilters("").empty());
    // A description with no patterns after it yields no filter.
    EXPECT_EQ(fwParseFilters("Broken|").size(), 0u);
}

TEST_F(HostTest, ConfirmedFileDialogMakesTheChosenFolderCurrent)
{
    TempFolder temp;
    const fs::path file = temp.touch("list.zml");
    // Queues the path as the answer; the dialog then reports the path's parts and makes the file's
    // folder current.
    host.answerFileDialog(file.string(), 0);
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       "Material List (*.ZML)|*.ZML|All files (*.*)|*.*||");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetFileName(), "list.zml");
    // GetFileTitle drops the extension, and GetFileExt returns it without the dot.
    EXPECT_EQ(dialog.GetPathName(), file.string().c_str());
    EXPECT_EQ(dialog.GetFileTitle(), "list");
    EXPECT_EQ(dialog.GetFileExt(), "zml");
    EXPECT_EQ(fs::current_path(), temp.path);
    ASSERT_EQ(host.fileDialogs().size(), 1u);
    EXPECT_TRUE(host.fileDialogs()[0].open);
    EXPECT_EQ(host.fileDialogs()[0].filters.size(), 2u);

    // A cancelled dialog and one that keeps the folder leave the current folder alone.
    fs::current_path(temp.previous);
    host.cancelFileDialog();
    CFileDialog save(FALSE, nullptr, "*.zml", 0,
                     "Material List (*.ZML)|*.ZML|All files (*.*)|*.*||");
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    // The save dialog is cancelled, yet the host still records the initial name it was shown.
    EXPECT_EQ(host.fileDialogs().back().initialName, "*.zml");
    host.answerFileDialog(file.string());
    // OFN_NOCHANGEDIR leaves the current folder as it was even though the answer is accepted.
    CFileDialog keep(TRUE, nullptr, nullptr, OFN_NOCHANGEDIR, nullptr);
    EXPECT_EQ(keep.DoModal(), IDOK);
    EXPECT_EQ(fs::current_path(), temp.previous);
}

TEST_F(HostTest, FileThatMustExistIsRefusedAndAskedAgain)
{
    TempFolder temp;
    const fs::path file = temp.touch("b.qpl");
    // The temp folder becomes current, so the relative answers are looked up there.
    fs::current_path(temp.path);
    // Three answers in order: a missing name, the answer to the "File not found." box, then an
    // existing name.
    host.answerFileDialog("missing.qpl");
    host.answerMessageBox(IDOK);
    host.answerFileDialog("b.qpl"); // relative to the dialog's folder
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), file.string().c_str());
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    // rfind with a start of 0 checks that the box text begins with the name followed by the
    // message.
    EXPECT_EQ(host.messageBoxes()[0].text.rfind("missing.qpl\nFile not found.", 0), 0u);
}

TEST_F(HostTest, SaveDialogAddsTheDefaultExtension)
{
    TempFolder temp;
    host.answerFileDialog((temp.path / "notes").string());
    // "txt" is added to a name without an extension, so "notes" becomes "notes.txt".
    CFileDialog dialog(FALSE, "txt", nullptr, 0, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetFileName(), "notes.txt");
}

TEST_F(HostTest, ProfileReadsTheRecentFileListWhenThereIsOne)
{
    TempFolder temp;
    // The profile has a File1 in another section, which must not be read; in the recent list File2
    // is absent, and File9 lies beyond the 4 entries asked for.
    std::ofstream(temp.path / "Quorvel.ini")
        << "[Settings]\nFile1=wrong\n[Recent File "
           "List]\nFile1=C:\\lists\\a.zml\nFile3=b.zml\nFile9=x\n";
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    // The application reads its profile from XDG_CONFIG_HOME as a file named after itself, here
    // Quorvel.ini in the temp folder.
    setenv("XDG_CONFIG_HOME", temp.path.c_str(), 1);
    CWinApp app("Quorvel");
    app.LoadStdProfileSettings(4);
    ASSERT_NE(app.m_pRecentFileList, nullptr);
    const CRecentFileList& list = *app.m_pRecentFileList;
    // The list has the 4 slots asked for; File2 is absent, so slot 1 is empty.
    EXPECT_EQ(list.GetSize(), 4);
    EXPECT_EQ(list[0], "C:\\lists\\a.zml");
    EXPECT_EQ(list[1], "");
    EXPECT_EQ(list[2], "b.zml");

    // An application with no profile file still gets a list, with empty slots.
    CWinApp other("Nobody");
    other.LoadStdProfileSettings(4);
    EXPECT_EQ((*other.m_pRecentFileList)[0], "");
    // The variable is put back as it was, or unset if it was unset before.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(HostTest, ApplicationRunsInitThenExitAndTakesTheModuleName)
{
    struct App : CWinApp
    {
        std::vector<std::string> steps;
        // Returning FALSE from InitInstance does not skip ExitInstance, whose value becomes the
        // result of the run.
        BOOL InitInstance() override
        {
            steps.push_back("init");
            return FALSE;
        }
        int ExitInstance() override
        {
            steps.push_back("exit");
            return 3;
        }
    } app;
    // Without a name the application takes the module name, here that of the test program.
    EXPECT_STREQ(app.m_pszAppName, "test_framework");
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(fwRunApplication(), 3);
    EXPECT_EQ(app.steps, (std::vector<std::string>{"init", "exit"}));
    host.answerMessageBox(IDOK);
    // The inherited help command shows one message box.
    app.OnHelp();
    EXPECT_EQ(host.messageBoxes().size(), 1u);
}

// A preview-like child window of a registered class over a template control.
class Preview : public CWnd
{
public:
    int paints = 0;
    BOOL create(CWnd* parent, const RECT& rect, UINT id)
    {
        // Registers a class with these styles and, when there is an application object, the arrow
        // cursor.
        const char* cls =
            AfxRegisterWndClass(CS_BYTEALIGNCLIENT | CS_OWNDC | CS_HREDRAW | CS_VREDRAW,
                                AfxGetApp() ? AfxGetApp()->LoadStandardCursor(IDC_ARROW) : nullptr);
        return Create(cls, "Canvas", WS_CHILD | WS_VISIBLE, rect, parent, id);
    }
    void OnPaint() override
    {
        ++paints;
        RECT pending;
        // Checked before CPaintDC, since beginning the paint clears the pending update region.
        EXPECT_TRUE(GetUpdateRect(&pending));
        CPaintDC dc(this);
        CBrush brush(RGB(10, 20, 30));
        RECT all;
        GetClientRect(&all);
        // Fills the whole client area, so the test can read the colour at any point.
        dc.FillRect(&all, &brush);
    }
};

class PreviewDialog : public PlainDialog
{
public:
    Preview preview;
    // The preview is created over the placeholder's rectangle, in the dialog's client coordinates,
    // and with the same id.
    BOOL OnInitDialog() override
    {
        RECT r;
        GetDlgItem(IDC_PLACEHOLDER)->GetWindowRect(&r);
        ScreenToClient(&r);
        EXPECT_TRUE(preview.create(this, r, IDC_PLACEHOLDER));
        CDialog::OnInitDialog();
        // Centring after the base init places the dialog over the middle of the screen; returning
        // TRUE leaves the choice of focus to the system.
        CenterWindow();
        return TRUE;
    }
};

TEST_F(HostTest, ChildWindowOfARegisteredClassTakesThePlaceholderRectangle)
{
    PreviewDialog dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      RECT r;
                      dialog.preview.GetClientRect(&r);
                      // 60 by 35 du become 90 by 56 pixels (35*13/8 = 56.875, truncated), and the
                      // corner 110,15 becomes 165,24.
                      EXPECT_EQ(r.right, 90);
                      EXPECT_EQ(r.bottom, 56);
                      dialog.preview.GetWindowRect(&r);
                      d.ScreenToClient(&r);
                      EXPECT_EQ(r.left, 165);
                      EXPECT_EQ(r.top, 24);
                      EXPECT_EQ(fwClassStyleOf(dialog.preview),
                                CS_BYTEALIGNCLIENT | CS_OWNDC | CS_HREDRAW | CS_VREDRAW);
                      EXPECT_EQ(fwKindOf(dialog.preview), FwKind::window);
                      // One paint has happened by the time the script runs.
                      EXPECT_EQ(dialog.preview.paints, 1);
                      EXPECT_EQ(gdiWindowPixel(dialog.preview.m_hWnd, 3, 3), gdiPixel(10, 20, 30));
                      // Centred on the screen.
                      d.GetWindowRect(&r);
                      EXPECT_EQ(r.left, (FW_SCREEN_WIDTH - 300) / 2);
                      EXPECT_EQ(r.top, (FW_SCREEN_HEIGHT - 195) / 2);
                      d.EndDialog(IDOK);
                  });
    // The child is destroyed along with the dialog.
    EXPECT_EQ(dialog.preview.m_hWnd, nullptr);
}

// Survives the 0xFFF0 mask in OnSysCommand, because its low four bits are zero.
constexpr UINT IDM_ABOUTBOX = 0x10;

class MenuDialog : public PlainDialog
{
public:
    std::vector<UINT> commands;
    HICON icon = nullptr;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // FALSE asks for the menu itself, to which a separator and the About item are then
        // appended.
        CMenu* menu = GetSystemMenu(FALSE);
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, "&About quorvel...");
        return TRUE;
    }
    void OnSysCommand(UINT id, LPARAM lParam) override
    {
        commands.push_back(id);
        // The low four bits of a system command are masked before comparing; every other command,
        // such as SC_CLOSE, goes on to CDialog.
        if ((id & 0xFFF0) != IDM_ABOUTBOX)
            CDialog::OnSysCommand(id, lParam);
    }
    void OnPaint() override
    {
        // When not minimised the base paint runs; when minimised, the icon is drawn centred in the
        // client area.
        if (!IsIconic())
        {
            CDialog::OnPaint();
            return;
        }
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()));
        RECT r;
        GetClientRect(&r);
        // Adding 1 before halving rounds the centre offset up when the spare room is odd.
        const int x = (r.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (r.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
        dc.DrawIcon(x, y, icon);
    }
    HCURSOR OnQueryDragIcon() override { return icon; }
};

TEST_F(HostTest, SystemMenuCarriesAppendedItemsAndMinimises)
{
    CWinApp app("Quorvel");
    fwAddIcon(128, RGB(0, 128, 0));
    MenuDialog dialog;
    // LoadIcon returns the icon registered under 128, and a second call returns the same handle.
    dialog.icon = app.LoadIcon(128);
    ASSERT_NE(dialog.icon, nullptr);
    EXPECT_EQ(app.LoadIcon(128), dialog.icon);
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      host.systemCommand(d, IDM_ABOUTBOX);
                      EXPECT_EQ(dialog.commands, std::vector<UINT>{IDM_ABOUTBOX});
                      // Without WS_MINIMIZEBOX the system menu offers no Minimize.
                      EXPECT_FALSE(fwSystemCommand(d, SC_MINIMIZE));
                      host.systemCommand(d, SC_RESTORE);
                      EXPECT_FALSE(d.IsIconic());
                      // Sending WM_SYSCOMMAND directly bypasses the menu, so the dialog minimises
                      // anyway and becomes iconic.
                      d.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
                      EXPECT_TRUE(d.IsIconic());
                      // This paint takes the iconic branch of OnPaint.
                      fwDeliverPaints();
                      EXPECT_EQ(reinterpret_cast<HICON>(d.SendMessage(WM_QUERYDRAGICON)),
                                dialog.icon);
                      // The close box sends SC_CLOSE through OnSysCommand, which is why SC_CLOSE
                      // ends the command list.
                      host.close(d);
                  });
    EXPECT_EQ(dialog.commands.back(), SC_CLOSE);
}

class PaletteDialog : public PlainDialog
{
public:
    CPalette identity;
    std::vector<std::string> log;
    // Realises the identity palette in a client DC, puts the previous palette back as a background
    // palette, and reports whether any entries were mapped.
    BOOL OnQueryNewPalette() override
    {
        log.push_back("query");
        CClientDC dc(this);
        CPalette* old = dc.SelectPalette(&identity, FALSE);
        const UINT n = dc.RealizePalette();
        // SelectPalette can return null, and then there is nothing to restore.
        if (old)
            dc.SelectPalette(old, TRUE);
        return n > 0;
    }
    void OnPaletteChanged(CWnd* focus) override
    {
        // Records whether the palette change came from this window.
        log.push_back(focus == this ? "changed by me" : "changed by other");
    }
    void OnPaint() override
    {
        CPaintDC dc(this);
        dc.SelectPalette(&identity, FALSE);
        dc.RealizePalette();
        // A brush for palette index 250 of the selected palette fills a 10 by 10 square, which is
        // then framed with a near-black outline.
        CBrush cell(PALETTEINDEX(250));
        RECT r{0, 0, 10, 10};
        dc.FillRect(&r, &cell);
        CBrush frame(RGB(1, 1, 1));
        dc.FrameRect(&r, &frame);
    }
};

TEST_F(HostTest, PaletteMessagesArriveOnActivationAndIndexColoursPaint)
{
    PaletteDialog dialog;
    // LOGPALETTE already holds one entry, so 255 more make room for 256.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
    log->palVersion = 0x300;
    log->palNumEntries = 256;
    // With PC_EXPLICIT each entry names a system palette index, here the entry's own number, so
    // the palette maps straight onto the system palette.
    for (int i = 0; i < 256; ++i)
        log->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i), 0, 0, PC_EXPLICIT};
    ASSERT_TRUE(dialog.identity.CreatePalette(log));
    EXPECT_EQ(dialog.identity.GetEntryCount(), 256u);
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      // Activation sends the new-palette query before the script starts.
                      ASSERT_GE(dialog.log.size(), 1u);
                      EXPECT_EQ(dialog.log[0], "query");
                      PALETTEENTRY system[256];
                      CClientDC dc(&d);
                      ASSERT_EQ(GetSystemPaletteEntries(dc.GetSafeHdc(), 0, 256, system), 256u);
                      // Index 250 is a static entry of the system palette; the frame is near-black.
                      EXPECT_EQ(
                          gdiWindowPixel(d.m_hWnd, 5, 5),
                          gdiPixel(system[250].peRed, system[250].peGreen, system[250].peBlue));
                      EXPECT_EQ(gdiWindowPixel(d.m_hWnd, 0, 0), gdiPixel(1, 1, 1));
                      // The client DC reports the window it was made for.
                      EXPECT_EQ(dc.GetWindow(), &d);
                      // Selecting again hands back the program's own palette object, not a
                      // stand-in.
                      CPalette other;
                      LOGPALETTE one{0x300, 1, {{1, 2, 3, 0}}};
                      ASSERT_TRUE(other.CreatePalette(&one));
                      // Each SelectPalette returns the palette it replaced, as the program's own
                      // CPalette object.
                      dc.SelectPalette(&dialog.identity, FALSE);
                      EXPECT_EQ(dc.SelectPalette(&other, FALSE), &dialog.identity);
                      EXPECT_EQ(dc.SelectPalette(&dialog.identity, TRUE), &other);
                      d.EndDialog(IDOK);
                  });
}

} // namespace

namespace
{

// A host that writes down what the framework asks it to mirror, as a real host would show it.
class MirroringHost : public ScriptHost
{
public:
    // One string per notice, in the order in which the host is told.
    std::vector<std::string> events;
    void showWindow(CWnd& window, bool show) override
    {
        CString caption;
        window.GetWindowText(caption);
        // The caption and the child count are read at the time of the call, so the final hide
        // shows the changed caption.
        events.push_back(std::string(show ? "show " : "hide ") + caption.str() + " with " +
                         std::to_string(fwChildren(window).size()) + " children");
    }
    // Each change to a control's or window's state reports its control id; the dialog itself
    // reports 0.
    void windowChanged(CWnd& window) override
    {
        events.push_back("changed " + std::to_string(window.GetDlgCtrlID()));
    }
};

TEST(HostMirrorTest, HostHearsOfShownWindowsAndEveryStateChange)
{
    fwAddDialogTemplate(
        dialogTemplate(DLG_PLAIN, "Mirror",
                       {button(IDOK, "OK", BS_DEFPUSHBUTTON, 10, 90),
                        control(FwControl::staticText, IDC_PLACEHOLDER, 0, 110, 15, 60, 35)}));
    MirroringHost host;
    host.setFailureHandler([](const std::string& f) { ADD_FAILURE() << f; });
    PlainDialog dialog;
    host.runModal(
        dialog,
        [&](CDialog& d)
        {
            // The dialog is shown once, with its two items as children, before the script runs.
            EXPECT_EQ(host.events, std::vector<std::string>{"show Mirror with 2 children"});
            host.events.clear();
            // The text, enabling and caption changes each produce one event, in this order: 1027,
            // 1 (IDOK), then 0 (the dialog).
            d.SetDlgItemText(IDC_PLACEHOLDER, "system default");
            d.GetDlgItem(IDOK)->EnableWindow(FALSE);
            d.GetDlgItem(IDOK)->EnableWindow(FALSE); // no change, nothing to mirror
            d.SetWindowText("Quorvel - untitled");
            EXPECT_EQ(host.events,
                      (std::vector<std::string>{"changed 1027", "changed 1", "changed 0"}));
            d.EndDialog(IDOK);
        });
    // Ending the dialog hides it, still with its two children and with the new caption.
    EXPECT_EQ(host.events.back(), "hide Quorvel - untitled with 2 children");
    // Clears the template itself, since this test uses no fixture.
    fwClearResources();
}

} // namespace
