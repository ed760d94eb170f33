// The FLTK host under a private X server: a dialog with every kind of control shown in a real
// window, driven by xdotool, checked by a screenshot; and the same script run through the
// script host and through real input, giving the same notifications.
#include "fltkhost.h"
#include "framework.h"
#include "fwfiledlg.h"
#include "fwhost.h"
#include "fwres.h"
#include "resource.h"
#include "scripthost.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// X and FLTK keep caches (fonts, visuals) for the process's life; only those are excused.
extern "C" const char* __lsan_default_suppressions()
{
    // Each line is a LeakSanitizer suppression that matches leak reports whose stack passes
    // through one of these shared libraries.
    return "leak:libX11.so\nleak:libfltk.so\nleak:libfontconfig.so\nleak:libXft.so\n"
           "leak:libxcb.so\nleak:libXrender.so\n";
}

namespace
{

// Resource IDs for the dialog and its menu; the control IDs show up verbatim in the logged lines,
// for example "command 1001 code 0" for a click on IDC_PUSH.
constexpr UINT DLG_ALL = 700;
constexpr UINT MENU_ALL = 701;
constexpr int IDC_PUSH = 1001;
constexpr int IDC_CHECK = 1002;
constexpr int IDC_RADIO1 = 1003;
constexpr int IDC_RADIO2 = 1004;
constexpr int IDC_EDIT = 1005;
constexpr int IDC_LIST = 1006;
constexpr int IDC_OWNER = 1007;
constexpr int IDC_BAR = 1008;
constexpr int IDC_BUDDY = 1009;
constexpr int IDC_SPIN = 1010;
constexpr int IDC_CANVAS = 1011;
constexpr int IDC_GROUP = 1012;
constexpr int IDC_LABEL = 1013;
constexpr int IDC_SWATCH = 1014;
constexpr UINT ID_MENU_HELLO = 32800;
constexpr double WAIT = 10.0; // seconds any one step may take before the test gives up

// Pure colours, so the screenshot checks can compare pixels exactly rather than approximately.
constexpr COLORREF CANVAS_COLOR = RGB(255, 0, 0);
constexpr COLORREF SWATCH_COLOR = RGB(255, 0, 255);
// Owner-drawn list items take these colours in turn, by item index modulo 3.
const COLORREF OWNER_COLORS[] = {RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};

// ---- Child processes with a deadline ---------------------------------------------------------

pid_t spawn(const std::vector<std::string>& args, int keepFd = -1)
{
    // fork gives the parent the child's pid (or -1, returned as is) and gives the child 0, which
    // carries on below to exec the command.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child's standard streams go to /dev/null so tool output does not mix with the test's.
    // Descriptors 3 to 255 are closed except keepFd, which Xvfb uses to report its display number.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (int fd = 3; fd < 256; ++fd)
    {
        if (fd != keepFd)
            close(fd);
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execvp searches PATH and returns only on failure; the parent then reads exit code 127 as
    // failure. _exit skips the atexit handlers and stream buffers inherited from the test process.
    execvp(argv[0], argv.data());
    _exit(127);
}

// Waits for a child; kills it when it outlives the deadline. Its exit status, -1 if killed.
int finish(pid_t pid, double seconds)
{
    // The child is polled every 10 ms instead of waited on, so a hung tool cannot stall the test
    // beyond its deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            kill(pid, SIGKILL);
            // The killed child is reaped so it leaves no zombie behind.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// True only when the command exits with code 0 within WAIT seconds.
bool run(const std::vector<std::string>& args)
{
    return finish(spawn(args), WAIT) == 0;
}

// ---- The private X server --------------------------------------------------------------------

// Xvfb picks a free display number itself (-displayfd), so parallel tests never collide.
class XServer
{
public:
    // Returns true once Xvfb has written a display number and DISPLAY points at it.
    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        // The pipe's write end is passed as keepFd so it survives the child's descriptor sweep;
        // Xvfb writes its chosen display number there, followed by a newline.
        m_pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                       "-nolisten", "tcp", "-br"},
                      fds[1]);
        // The parent closes its own write end, so read returns 0 when Xvfb exits without writing,
        // which ends the loop.
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // Each poll waits up to WAIT seconds for the next character; a timeout, an error, end of
        // file or the newline stops reading. For example "99\n" yields ":99".
        while (poll(&p, 1, static_cast<int>(WAIT * 1000)) > 0)
        {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        // No digits at all means the server never reported a display.
        if (number.empty())
            return false;
        // DISPLAY is set for the whole process, so FLTK, xdotool and import all reach the same
        // server.
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    void stop()
    {
        if (m_pid <= 0)
            return;
        // The server gets SIGTERM and up to 5 seconds to exit.
        kill(m_pid, SIGTERM);
        if (finish(m_pid, 5.0) < 0)
            kill(m_pid, SIGKILL);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

bool haveXvfb()
{
    // Asks the shell whether Xvfb is on PATH; exit status 0 means it was found.
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

// ---- A screenshot ----------------------------------------------------------------------------

struct Screenshot
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    // Returns the pixel as a COLORREF; outside the image it returns 0xFFFFFFFF, which RGB, built
    // from three bytes, never produces, so such a pixel matches no expected colour.
    COLORREF at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFFFFFFFF;
        // Rows are stored top to bottom at three bytes per pixel; in a 1024-wide shot, pixel (2,
        // 1) starts at (1 * 1024 + 2) * 3 = 3078.
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
    }
};

bool takeScreenshot(Screenshot& shot)
{
    // mkstemp creates the file and fills in the XXXXXX; the descriptor is closed because import
    // writes the file by name.
    char path[] = "/tmp/fltkshotXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    close(fd);
    const bool taken =
        run({"import", "-window", "root", "-depth", "8", std::string("ppm:") + path});
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    in.get();
    shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()),
            static_cast<std::streamsize>(shot.rgb.size()));
    // The shot counts only when import succeeded, the header is P6 with 8-bit samples and the
    // whole raster was read; the temporary file is removed either way.
    const bool ok = taken && magic == "P6" && maxValue == 255 && in.good();
    unlink(path);
    return ok;
}

// ---- The dialog with every kind of control ---------------------------------------------------

class CanvasWnd : public CWnd
{
public:
    // Every paint fills the whole client rectangle with CANVAS_COLOR, giving the screenshot a
    // known pixel to check.
    void OnPaint() override
    {
        PAINTSTRUCT ps;
        CDC* dc = BeginPaint(&ps);
        RECT r;
        GetClientRect(&r);
        CBrush brush(CANVAS_COLOR);
        dc->FillRect(&r, &brush);
        EndPaint(&ps);
    }
};

// A static the program took over and paints in one colour.
class SwatchStatic : public CStatic
{
public:
    // rcPaint is the area to repaint, so only that part is filled with SWATCH_COLOR.
    void OnPaint() override
    {
        CPaintDC dc(this);
        CBrush brush(SWATCH_COLOR);
        dc.FillRect(&dc.m_ps.rcPaint, &brush);
    }
};

class SwatchList : public CListBox
{
public:
    // The item's ID picks its colour, so item 1 is drawn in OWNER_COLORS[1], pure blue.
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        CBrush brush(OWNER_COLORS[item->itemID % 3]);
        ::FillRect(item->hDC, &item->rcItem, brush);
    }
};

// A dialog that records each notification it receives as one text line in log; the tests compare
// that log with expected lines or with the log from the other host.
class AllControlsDialog : public CDialog
{
public:
    AllControlsDialog() : CDialog(DLG_ALL) {}

    std::vector<std::string> log;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // SubclassDlgItem attaches the C++ objects to the template's controls so that their paint
        // and draw overrides take effect; a failure is logged.
        if (!m_owner.SubclassDlgItem(IDC_OWNER, this))
            log.push_back("no owner-drawn list");
        if (!m_swatch.SubclassDlgItem(IDC_SWATCH, this))
            log.push_back("no swatch");
        // Three items are added so that DrawItem is asked for item IDs 0 to 2; the value passed is
        // only the index cast to a string pointer.
        for (int i = 0; i < 3; ++i)
            m_owner.AddString(reinterpret_cast<LPCTSTR>(static_cast<std::uintptr_t>(i)));
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST));
        for (const char* s : {"zero", "one", "two", "three"})
            list->AddString(s);
        auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN));
        // Range 0 to 9, starting at 0, so one step up should put 1 into the buddy edit through
        // UDS_SETBUDDYINT.
        spin->SetRange(0, 9);
        spin->SetPos(0);
        static_cast<CScrollBar*>(GetDlgItem(IDC_BAR))->SetScrollRange(0, 10);
        // The canvas takes the label's rectangle in client coordinates, moved 150 to the right and
        // made 20 taller.
        RECT r;
        GetDlgItem(IDC_LABEL)->GetWindowRect(&r);
        ScreenToClient(&r);
        r.left += 150;
        r.right += 150;
        r.bottom += 20;
        if (!m_canvas.Create(AfxRegisterWndClass(CS_OWNDC), "", WS_CHILD | WS_VISIBLE, r, this,
                             IDC_CANVAS))
            log.push_back("no canvas");
        // log starts empty once the dialog is shown, so later comparisons see only what the user's
        // actions produced.
        log.clear();
        return TRUE;
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // LOWORD carries the control ID and HIWORD the notification code; for example a selection
        // change in the plain list logs "command 1006 code 1 sel 1".
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        std::string line = "command " + std::to_string(id) + " code " + std::to_string(code);
        // For the buttons, the check states are appended in the order check, radio 1, radio 2, so
        // the log shows how the auto buttons changed.
        if (id == IDC_CHECK || id == IDC_RADIO1 || id == IDC_RADIO2)
        {
            line += " checks " + std::to_string(IsDlgButtonChecked(IDC_CHECK)) +
                    std::to_string(IsDlgButtonChecked(IDC_RADIO1)) +
                    std::to_string(IsDlgButtonChecked(IDC_RADIO2));
        }
        if (id == IDC_LIST)
            line +=
                " sel " + std::to_string(static_cast<CListBox*>(GetDlgItem(IDC_LIST))->GetCurSel());
        if (id == IDC_EDIT || id == IDC_BUDDY)
        {
            CString text;
            GetDlgItem(id)->GetWindowText(text);
            line += " text " + text.str();
        }
        log.push_back(line);
        // The base handler still runs, so IDOK and IDCANCEL go on to OnOK and the default cancel
        // handling.
        return CDialog::OnCommand(wParam, lParam);
    }

    // lParam is read as an NMUPDOWN for every notification, logging the position and the step; the
    // up-down control is what sends it in this dialog.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
        log.push_back("deltapos " + std::to_string(change->iPos) + " " +
                      std::to_string(change->iDelta));
        *result = 0;
        return TRUE;
    }

    void OnHScroll(UINT code, UINT position, CScrollBar*) override
    {
        log.push_back("hscroll " + std::to_string(code) + " " + std::to_string(position));
    }

    // Enter is logged instead of ending the dialog, which stays open for the Escape that follows
    // in the script.
    void OnOK() override { log.push_back("OnOK"); }

private:
    CanvasWnd m_canvas;
    SwatchList m_owner;
    SwatchStatic m_swatch;
};

// Builds one template item with its arguments in DialogItemTemplate's field order.
DialogItemTemplate item(FwControl kind, int id, const char* text, DWORD style, int x, int y, int cx,
                        int cy)
{
    return DialogItemTemplate{kind, id, text, style, x, y, cx, cy};
}

void registerResources()
{
    // One File popup holding Hello; the dialog template below refers to this menu by MENU_ALL.
    fwAddMenuTemplate(MenuTemplate{
        MENU_ALL, {MenuItemTemplate{"&File", 0, MF_POPUP, {{"&Hello", ID_MENU_HELLO, 0, {}}}}}});
    // The dialog is 260 by 150 template units, and every item position is in the same units; the
    // host turns them into pixels with the dialog's base units.
    fwAddDialogTemplate(DialogTemplate{
        DLG_ALL,
        "All Controls",
        "MS Sans Serif",
        8,
        WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
        0,
        0,
        260,
        150,
        MENU_ALL,
        {
            item(FwControl::button, IDC_PUSH, "Push", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 50, 14),
            item(FwControl::button, IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 30, 50, 14),
            item(FwControl::button, IDC_CHECK, "Check", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 50, 50,
                 12),
            item(FwControl::button, IDC_GROUP, "Group", BS_GROUPBOX, 70, 5, 60, 50),
            item(FwControl::button, IDC_RADIO1, "One", BS_AUTORADIOBUTTON | WS_GROUP, 75, 15, 50,
                 12),
            item(FwControl::button, IDC_RADIO2, "Two", BS_AUTORADIOBUTTON, 75, 30, 50, 12),
            item(FwControl::edit, IDC_EDIT, "", WS_BORDER | WS_TABSTOP, 10, 70, 50, 13),
            item(FwControl::listBox, IDC_LIST, "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 140, 10, 60,
                 40),
            item(FwControl::listBox, IDC_OWNER, "", LBS_OWNERDRAWFIXED | LBS_NOTIFY, 210, 10, 40,
                 30),
            item(FwControl::scrollBar, IDC_BAR, "", SBS_HORZ, 10, 95, 100, 11),
            item(FwControl::edit, IDC_BUDDY, "", ES_READONLY | WS_BORDER, 140, 60, 20, 13),
            item(FwControl::upDown, IDC_SPIN, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS,
                 162, 60, 10, 14),
            item(FwControl::staticText, IDC_LABEL, "Label", SS_LEFT, 10, 115, 40, 8),
            item(FwControl::staticText, IDC_SWATCH, "", SS_LEFT, 70, 115, 30, 20),
        }});
}

// ---- Drivers: one script, two hosts ----------------------------------------------------------

class Driver
{
public:
    // The actions commonScript needs, so the same sequence can be played through the script host
    // or through real X input.
    virtual ~Driver() = default;
    virtual void click(CDialog& d, int id) = 0;
    virtual void selectItem(CDialog& d, int id, int index) = 0;
    virtual void doubleClickItem(CDialog& d, int id, int index) = 0;
    virtual void type(CDialog& d, int id, const char* text) = 0;
    virtual void spinUp(CDialog& d, int id) = 0;
    virtual void scrollRightArrow(CDialog& d, int id) = 0;
    virtual void pressEnter(CDialog& d) = 0;
    virtual void pressEscape(CDialog& d) = 0;
};

class ScriptDriver : public Driver
{
public:
    explicit ScriptDriver(ScriptHost& host) : m_host(host) {}
    void click(CDialog& d, int id) override { m_host.click(d, id); }
    void selectItem(CDialog& d, int id, int i) override { m_host.selectItem(d, id, i); }
    void doubleClickItem(CDialog& d, int id, int i) override { m_host.doubleClickItem(d, id, i); }
    void type(CDialog& d, int id, const char* t) override { m_host.type(d, id, t); }
    void spinUp(CDialog& d, int id) override { m_host.spinUp(d, id); }
    // A real click on the arrow gives a line step followed by an end-of-scroll, so the script host
    // sends both to produce the same log.
    void scrollRightArrow(CDialog& d, int id) override
    {
        m_host.scroll(d, id, SB_LINERIGHT);
        m_host.scroll(d, id, SB_ENDSCROLL);
    }
    void pressEnter(CDialog& d) override { m_host.pressEnter(d); }
    void pressEscape(CDialog& d) override { m_host.pressEscape(d); }

private:
    ScriptHost& m_host;
};

// The FLTK host with a script run once its dialog is shown, before its loop.
class DrivenHost : public FltkHost
{
public:
    // Set before DoModal and consumed by the first modal loop that runs.
    std::function<void(CDialog&)> script;

    void runModalLoop(CDialog& dialog) override
    {
        // The script is moved out and cleared before it runs, so a modal loop it starts, such as a
        // message box, does not run it again.
        if (auto s = std::move(script))
        {
            script = nullptr;
            s(dialog);
        }
        // A script must end with the dialog closed; otherwise the test fails and the dialog is
        // ended with IDCANCEL so the base loop does not wait forever.
        if (!fwModalEnded(dialog))
        {
            ADD_FAILURE() << "the dialog is still open after its script";
            dialog.EndDialog(IDCANCEL);
        }
        FltkHost::runModalLoop(dialog);
    }

    // Waits for the drawing to reach the X server.
    void flush()
    {
        // Pumps events for 50 ms under a condition that never holds, letting pending redraws run,
        // then pushes the drawing to the X server.
        pumpUntil([] { return false; }, 0.05);
        flushToScreen();
    }
};

// Real input through xdotool; each action waits until the dialog has heard of it.
class XDriver : public Driver
{
public:
    // m_log refers to the dialog's log, so its growth after an action shows the action reached the
    // dialog.
    XDriver(DrivenHost& host, const std::vector<std::string>& log) : m_host(host), m_log(log) {}

    void click(CDialog& d, int id) override { clickAt(d, id, 0.5, 0.5, 1); }
    void selectItem(CDialog& d, int id, int index) override { clickItem(d, id, index, 1); }
    void doubleClickItem(CDialog& d, int id, int index) override { clickItem(d, id, index, 2); }
    void type(CDialog& d, int id, const char* text) override
    {
        // Clicking at 90% of the width focuses the edit without a logged notification, so notifies
        // is false.
        clickAt(d, id, 0.9, 0.5, 1, false); // the click into the edit notifies nothing
        const size_t before = m_log.size();
        ASSERT_TRUE(run({"xdotool", "type", "--delay", "50", text}));
        // One log line is expected per typed character, so waiting for that many lines means every
        // keystroke arrived.
        settleUntil([&] { return m_log.size() >= before + std::string(text).size(); });
    }
    // The upper quarter of the spin control hits its up arrow.
    void spinUp(CDialog& d, int id) override { clickAt(d, id, 0.5, 0.25, 1); }
    // At 97% of a horizontal scroll bar's width lies its right arrow.
    void scrollRightArrow(CDialog& d, int id) override { clickAt(d, id, 0.97, 0.5, 1); }
    void pressEnter(CDialog&) override { key("Return"); }
    void pressEscape(CDialog& d) override
    {
        ASSERT_TRUE(run({"xdotool", "key", "Escape"}));
        // Escape ends the dialog, so the wait is for the modal end rather than for a log line.
        EXPECT_TRUE(m_host.pumpUntil([&] { return fwModalEnded(d); }, WAIT));
    }

    void clickAt(CDialog& d, int id, double fx, double fy, int clicks, bool notifies = true)
    {
        RECT r{};
        ASSERT_TRUE(m_host.screenRect(*d.GetDlgItem(id), &r)) << "control " << id;
        // fx and fy are fractions of the control's screen rectangle; a 100 by 14 rectangle at
        // (200, 300) with 0.5 and 0.5 gives (250, 307).
        point(r.left + static_cast<int>((r.right - r.left) * fx),
              r.top + static_cast<int>((r.bottom - r.top) * fy), clicks, notifies);
    }

private:
    void clickItem(CDialog& d, int id, int index, int clicks)
    {
        RECT r{}, itemRect{};
        auto* list = dynamic_cast<CListBox*>(d.GetDlgItem(id));
        ASSERT_TRUE(list && m_host.screenRect(*list, &r));
        ASSERT_NE(list->GetItemRect(index, &itemRect), LB_ERR);
        // The item rectangle is in the list's client coordinates, so the list's screen origin is
        // added; the aim is a quarter of the item's width left of its centre, at its vertical
        // middle.
        point(r.left + (itemRect.left + itemRect.right) / 2 - (itemRect.right - itemRect.left) / 4,
              r.top + (itemRect.top + itemRect.bottom) / 2, clicks);
    }

    void point(int x, int y, int clicks, bool notifies = true)
    {
        const size_t before = m_log.size();
        // Button 1 is clicked `clicks` times 80 ms apart, so 2 makes a double click.
        ASSERT_TRUE(run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click",
                         "--repeat", std::to_string(clicks), "--delay", "80", "1"}));
        settleUntil([&] { return !notifies || m_log.size() > before; });
    }

    void key(const char* name)
    {
        const size_t before = m_log.size();
        ASSERT_TRUE(run({"xdotool", "key", name}));
        settleUntil([&] { return m_log.size() > before; });
    }

    // Waits until the dialog logged something, then a little longer for the rest of the
    // action's notifications (a release, a second keystroke).
    void settleUntil(const std::function<bool()>& done)
    {
        // pumpUntil returns false when done did not hold within WAIT seconds.
        EXPECT_TRUE(m_host.pumpUntil(done, WAIT)) << "no notification arrived";
        // Then 0.3 s more, so that the action's later notifications land before the next action
        // starts.
        m_host.pumpUntil([] { return false; }, 0.3);
    }

    DrivenHost& m_host;
    const std::vector<std::string>& m_log;
};

// The actions that both hosts can perform, in order.
void commonScript(Driver& user, CDialog& d)
{
    // The order matters because the two hosts' logs are compared line by line; Escape comes last
    // since it closes the dialog.
    user.click(d, IDC_PUSH);
    user.click(d, IDC_CHECK);
    user.click(d, IDC_RADIO2);
    user.click(d, IDC_RADIO1);
    user.selectItem(d, IDC_LIST, 2);
    user.doubleClickItem(d, IDC_LIST, 1);
    user.selectItem(d, IDC_OWNER, 1);
    user.spinUp(d, IDC_SPIN);
    user.type(d, IDC_EDIT, "42");
    user.scrollRightArrow(d, IDC_BAR);
    user.pressEnter(d);
    user.pressEscape(d);
}

class FltkHostTest : public ::testing::Test
{
protected:
    // One server for the whole process: the host's display connection, once open, stays open
    // with it, so a server started again for a repeated run would be one the host never knew.
    static void SetUpTestSuite()
    {
        // The server is created once per process and stopped at exit; started records whether it
        // came up, for SetUp to check.
        if (server || !haveXvfb())
            return;
        server = new XServer;
        started = server->start();
        std::atexit(
            []
            {
                server->stop();
                delete server;
                server = nullptr;
            });
    }

    void SetUp() override
    {
        // Skipped rather than failed where Xvfb is not installed.
        if (!haveXvfb())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(started) << "Xvfb did not start";
        ASSERT_TRUE(host.openDisplay());
        registerResources();
        // The FLTK host becomes the framework's host, and the previous one is kept so TearDown can
        // restore it.
        previous = fwSetHost(&host);
    }
    void TearDown() override
    {
        // The host is restored only when one was replaced or this test's host is still installed,
        // since a test may switch hosts itself.
        if (previous || fwGetHost() == &host)
            fwSetHost(previous);
        fwClearResources();
    }

    static XServer* server;
    static bool started;
    DrivenHost host;
    FwHost* previous = nullptr;
};

XServer* FltkHostTest::server = nullptr;
bool FltkHostTest::started = false;

// Each channel may differ by up to 8; for example (200, 200, 200) is near (192, 205, 200).
bool near(COLORREF a, COLORREF b)
{
    auto close = [](int x, int y) { return std::abs(x - y) <= 8; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) &&
           close(GetBValue(a), GetBValue(b));
}

TEST_F(FltkHostTest, ControlsShowAtTheirRectanglesAndClicksArrive)
{
    AllControlsDialog dialog;
    host.script = [&](CDialog& d)
    {
        XDriver user(host, dialog.log);
        // Clicks start only after the dialog has been drawn into the framebuffer at least once.
        host.pumpUntil([&] { return host.framebufferDraws(d) > 0; }, WAIT);
        user.click(d, IDC_PUSH);
        user.selectItem(d, IDC_LIST, 1);
        host.flush();

        Screenshot shot;
        ASSERT_TRUE(takeScreenshot(shot));
        RECT client{}, canvas{}, owner{}, list{}, edit{}, swatch{}, label{};
        ASSERT_TRUE(host.screenRect(d, &client));
        ASSERT_TRUE(host.screenRect(*d.GetDlgItem(IDC_CANVAS), &canvas));
        ASSERT_TRUE(host.screenRect(*d.GetDlgItem(IDC_OWNER), &owner));
        ASSERT_TRUE(host.screenRect(*d.GetDlgItem(IDC_LIST), &list));
        ASSERT_TRUE(host.screenRect(*d.GetDlgItem(IDC_EDIT), &edit));
        ASSERT_TRUE(host.screenRect(*d.GetDlgItem(IDC_SWATCH), &swatch));
        ASSERT_TRUE(host.screenRect(*d.GetDlgItem(IDC_LABEL), &label));
        // The client area has the template's size: dialog grey inside its last pixel, the
        // black root just beyond it.
        const RECT size = fwTemplateRect(0, 0, 260, 150, fwDialogBaseUnits(d));
        // fwTemplateRect turns the 260 by 150 template size into pixels with the dialog's base
        // units, so its right and bottom are the expected width and height.
        EXPECT_EQ(client.right - client.left, size.right);
        EXPECT_EQ(client.bottom - client.top, size.bottom);
        EXPECT_TRUE(near(shot.at(client.right - 2, client.bottom - 2), fwDialogBackground()));
        // Xvfb was started with -br, so the root window just past the dialog is black.
        EXPECT_EQ(shot.at(client.right + 1, client.bottom + 1), RGB(0, 0, 0));
        // The canvas and the owner-drawn items show what their GDI drawing made.
        EXPECT_EQ(shot.at((canvas.left + canvas.right) / 2, (canvas.top + canvas.bottom) / 2),
                  CANVAS_COLOR);
        // Two pixels outside the canvas must show something other than its colour, so the canvas
        // does not spill over its rectangle.
        EXPECT_NE(shot.at(canvas.left - 2, canvas.top + 2), CANVAS_COLOR);
        // A static the program paints shows its pixels; a plain label shows the dialog.
        EXPECT_EQ(shot.at((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2),
                  SWATCH_COLOR);
        EXPECT_TRUE(near(shot.at(label.right - 2, label.bottom - 2), fwDialogBackground()));
        RECT item0{};
        static_cast<CListBox*>(d.GetDlgItem(IDC_OWNER))->GetItemRect(0, &item0);
        // Five pixels into item 0 is its colour, and five pixels below item 0's bottom lies in
        // item 1.
        EXPECT_EQ(shot.at(owner.left + 5, owner.top + item0.top + 5), OWNER_COLORS[0]);
        EXPECT_EQ(shot.at(owner.left + 5, owner.top + item0.bottom + 5), OWNER_COLORS[1]);
        // The selected line of the plain list is highlighted; the edit is white inside.
        RECT item1{};
        static_cast<CListBox*>(d.GetDlgItem(IDC_LIST))->GetItemRect(1, &item1);
        const COLORREF selected = shot.at(list.right - 20, list.top + item1.top + 6);
        // The highlight is mainly blue: blue exceeds red by more than 60.
        EXPECT_GT(GetBValue(selected), GetRValue(selected) + 60);
        // The list has the focus: a dotted frame on its selected line.
        int cue = 0;
        // Counts white pixels along the top row of the selected item over 36 columns; a dotted cue
        // gives some of them but not all.
        for (int x = list.left + 4; x < list.left + 40; ++x)
            cue += shot.at(x, list.top + item1.top) == RGB(255, 255, 255) ? 1 : 0;
        EXPECT_GT(cue, 5) << "no focus cue";
        EXPECT_LT(cue, 36) << "a solid line, not a dotted cue";
        // Its four lines fit: no scroll bar beside them, white to the list's inner edge.
        EXPECT_EQ(shot.at(list.right - 4, list.bottom - 4), RGB(255, 255, 255));
        EXPECT_EQ(shot.at(edit.right - 4, edit.bottom - 4), RGB(255, 255, 255));

        user.pressEscape(d);
    };
    // The Escape at the end of the script makes DoModal return IDCANCEL.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The push button, the list selection with code 1 and index 1, then IDCANCEL (2) from Escape.
    const std::vector<std::string> expected = {
        "command 1001 code 0",
        "command 1006 code 1 sel 1",
        "command 2 code 0",
    };
    EXPECT_EQ(dialog.log, expected);
}

TEST_F(FltkHostTest, ASecondFramebufferDrawComesOnlyWithNewPixels)
{
    AllControlsDialog dialog;
    host.script = [&](CDialog& d)
    {
        XDriver user(host, dialog.log);
        CWnd& canvas = *d.GetDlgItem(IDC_CANVAS);
        host.pumpUntil([&] { return host.framebufferDraws(canvas) > 0; }, WAIT);
        host.flush();
        // The draw count is taken once the first drawing has settled.
        const unsigned before = host.framebufferDraws(canvas);
        // A repaint with the same pixels, then a click elsewhere: nothing new to show.
        canvas.Invalidate(TRUE);
        user.click(d, IDC_PUSH);
        host.flush();
        EXPECT_EQ(host.framebufferDraws(canvas), before);
        user.pressEscape(d);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(FltkHostTest, RealInputGivesTheScriptHostsNotifications)
{
    std::vector<std::string> scripted;
    {
        // With no host installed, the script host runs the dialog without FLTK to produce the
        // reference log.
        fwSetHost(nullptr);
        ScriptHost script;
        script.setFailureHandler([](const std::string& f) { ADD_FAILURE() << f; });
        ScriptDriver user(script);
        AllControlsDialog dialog;
        EXPECT_EQ(script.runModal(dialog, [&](CDialog& d) { commonScript(user, d); }), IDCANCEL);
        scripted = dialog.log;
    }
    fwSetHost(&host);
    AllControlsDialog dialog;
    host.script = [&](CDialog& d)
    {
        XDriver user(host, dialog.log);
        host.pumpUntil([&] { return host.framebufferDraws(d) > 0; }, WAIT);
        commonScript(user, d);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The real input must give the script host's log line for line.
    EXPECT_EQ(dialog.log, scripted);
    // More than ten lines keeps the comparison from passing on two empty or truncated logs.
    EXPECT_GT(scripted.size(), 10u);
}

// Every static, button and group text of every dialog of the editor fits its rectangle in the
// font the host shows it in, laid out in that font's base units.
TEST_F(FltkHostTest, EveryEditorTemplateTextFitsInTheHostsFont)
{
    // Only the editor's resources are registered, so fwDialogTemplates returns exactly its six
    // dialogs.
    fwClearResources();
    registerQuorvelResources();
    const std::vector<const DialogTemplate*> templates = fwDialogTemplates();
    for (UINT id : {IDD_ABOUTBOX, IDD_QUORVEL_DIALOG, IDD_EDIT_TEXTURE, IDD_CREATE_DIALOG,
                    IDD_PALETTE_COLOR, IDD_RGB_DIALOG})
        EXPECT_NE(fwFindDialogTemplate(id), nullptr) << id;
    ASSERT_EQ(templates.size(), 6u);
    for (const DialogTemplate* t : templates)
    {
        const FltkDialogFont font = fltkDialogFont(t->fontSize);
        // No text of any dialog makes the host shrink the font below the template's size.
        EXPECT_EQ(font.size, (t->fontSize * 96 + 36) / 72) << t->caption; // points at 96 dpi
        EXPECT_EQ(host.dialogBaseUnits(*t), font.units);
        EXPECT_EQ(font.units, fltkBaseUnits(font.face, font.size));
        for (const DialogItemTemplate& item : t->items)
        {
            // Only static and button texts are measured.
            if (item.kind != FwControl::staticText && item.kind != FwControl::button)
                continue;
            const FltkTextRoom room = fltkTextRoom(item, font);
            EXPECT_TRUE(room.fits())
                << t->caption << ": \"" << item.text << "\" needs " << room.needWidth << " x "
                << room.needHeight << " in " << room.roomWidth << " x " << room.roomHeight << " at "
                << font.size << " pixels";
        }
    }
}

// A short text stands on one line of its box: the words' widget leaves its text, after the
// inset a left-aligned label is drawn with (3 pixels on either side), room for one line.
struct WordsRoom
{
    const char* text;
    int lines = 0;
};

// A timer callback that runs inside the message box's loop and finds the box by the caption
// "quorvel" passed to messageBox.
void measureTheWords(void* data)
{
    auto* room = static_cast<WordsRoom*>(data);
    Fl_Window* box = Fl::first_window();
    while (box && !(box->label() && std::string(box->label()) == "quorvel"))
        box = Fl::next_window(box);
    if (!box)
    {
        // The box is not shown yet, so the search is retried 0.1 s later.
        Fl::repeat_timeout(0.1, measureTheWords, data);
        return;
    }
    for (int i = 0; i < box->children(); ++i)
    {
        Fl_Widget* words = box->child(i);
        if (words->label() && std::string(words->label()) == room->text)
        {
            fl_font(words->labelfont(), words->labelsize());
            // The width minus the 3-pixel inset on each side; fl_measure wraps the text at that
            // width and returns the total height.
            int width = words->w() - 6, height = 0;
            fl_measure(room->text, width, height, 0);
            // The line count is the measured height divided by one line's height.
            room->lines = height / fl_height();
        }
    }
    // Calling the window's callback closes it as the close box would, which for a box with only OK
    // answers IDOK.
    box->do_callback(); // the close box: OK for a lone OK
}

TEST_F(FltkHostTest, ShortMessageBoxTextIsNotWrapped)
{
    for (const char* text : {"Please enter an integer.", "Save these changes ?",
                             "Please enter an integer between 1 and 1000."})
    {
        WordsRoom room{text};
        // The timer is set before messageBox, which blocks until the box is answered.
        Fl::add_timeout(0.1, measureTheWords, &room);
        EXPECT_EQ(host.messageBox(nullptr, text, "quorvel", MB_OK | MB_ICONEXCLAMATION), IDOK);
        EXPECT_EQ(room.lines, 1) << text;
    }
}

// A request about a window of another client that has gone (a window manager's, as the manager
// exits) fails with BadWindow: the host logs it and goes on, where Xlib's own handler would end
// the process.
TEST_F(FltkHostTest, AnXErrorAboutAWindowOfAnotherClientIsLoggedAndSurvived)
{
    // A second connection creates and destroys a window, so gone names a window of another client
    // that no longer exists.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(other, gone);
    XSync(other, False);
    XCloseDisplay(other);

    const unsigned before = fltkXErrorsLogged();
    testing::internal::CaptureStderr();
    unsigned char* data = nullptr;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    (void)XGetWindowProperty(fl_display, gone, XA_WM_NAME, 0, 16, False, AnyPropertyType, &type,
                             &format, &count, &after, &data);
    XMapWindow(fl_display, gone);
    // XSync makes both errors arrive and be handled before the stderr capture ends.
    XSync(fl_display, False);
    const std::string logged = testing::internal::GetCapturedStderr();
    if (data)
        XFree(data);
    EXPECT_EQ(fltkXErrorsLogged(), before + 2);
    EXPECT_NE(logged.find("X error: BadWindow"), std::string::npos) << logged;
    EXPECT_NE(logged.find("ignored"), std::string::npos) << logged;
    // The connection still works.
    XWindowAttributes root{};
    // A nonzero result means the request succeeded after the errors.
    EXPECT_NE(XGetWindowAttributes(fl_display, DefaultRootWindow(fl_display), &root), 0);
}

TEST(FltkChooserTest, FiltersListWhatTheirPatternsMatchIgnoringCase)
{
    char name[] = "/tmp/fltkchooserXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::filesystem::path folder(name);
    // Mixed-case names test matching that ignores case; the hidden file must never be listed.
    for (const char* file : {"a.qpl", "B.PAL", "c.Pal", "d.bmp", "e.zml", "F.ZML", ".hidden.qpl"})
        std::ofstream(folder / file) << "x";
    std::filesystem::create_directory(folder / "sub");
    struct Case
    {
        const char* filter;
        size_t index;
        std::vector<std::string> listed;
    };
    // Index 1 of the palette filter is "*.*", which lists every file that is not hidden; the TXT
    // pattern matches none of them, leaving only the directory, which is listed first in every
    // case.
    const Case cases[] = {
        {"Palette Files (*.QPL,*.PAL)|*.QPL; *.PAL|All files (*.*)|*.*||",
         0,
         {"sub/", "a.qpl", "B.PAL", "c.Pal"}},
        {"Palette Files (*.QPL,*.PAL)|*.QPL; *.PAL|All files (*.*)|*.*||",
         1,
         {"sub/", "a.qpl", "B.PAL", "c.Pal", "d.bmp", "e.zml", "F.ZML"}},
        {"Material List (*.ZML)|*.ZML|All files (*.*)|*.*||", 0, {"sub/", "e.zml", "F.ZML"}},
        {"Material List Text (*.TXT)|*.TXT|All files (*.*)|*.*||", 0, {"sub/"}},
    };
    for (const Case& c : cases)
    {
        // The filter string alternates descriptions and patterns separated by "|"; c.index picks
        // one parsed entry.
        const std::vector<FwFileFilter> filters = fwParseFilters(c.filter);
        ASSERT_GT(filters.size(), c.index) << c.filter;
        EXPECT_EQ(fltkChooserListing(folder.string(), &filters[c.index]), c.listed)
            << filters[c.index].description;
    }
    // The temporary folder and its files are removed.
    std::filesystem::remove_all(folder);
}

} // namespace
