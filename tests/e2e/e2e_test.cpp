// The real quorvel program on a virtual display of its own: File > New with 3 levels, Append
// twice, Null Entry, Save As into a temporary folder and Exit, driven through the mouse and the
// keyboard; then the saved file is read back and a screenshot of the main window is checked.
// One whole sitting runs twice, on a bare display and under a window manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <FL/Fl.H>
#include <FL/x.H>

#include "classio.h"
#include "fltkhost.h"
#include "filrstrm.h"
#include "fwdefs.h"
#include "fwres.h"
#include "g_pal.h"
#include "resource.h"
#include "tempdir.h"
#include "vx_init.h"
#include "vxclasses.h"
#include "vx_mat.h"

// The test measures the host's font itself: X and FLTK keep caches (fonts, visuals) for the
// process's life; only those are excused.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libX11.so\nleak:libfltk.so\nleak:libfontconfig.so\nleak:libXft.so\n"
           "leak:libxcb.so\nleak:libXrender.so\nleak:libfreetype.so\n";
}

namespace
{

using namespace std::chrono_literals;

const std::string QUORVEL = std::string(QUORVEL_BINARY_DIR) + "/quorvel";
// Beside this file.
const std::string SUPPRESSIONS =
    (std::filesystem::path(__FILE__).parent_path() / "lsan.supp").string();

bool onPath(const char* tool)
{
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Waits up to limit for a child to end; its wait status, or -1 when it did not end.
int waitFor(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(20ms);
    }
}

// A child process that is always ended and reaped, whatever the test did.
class Child
{
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    void start(pid_t pid) { fPid = pid; }
    pid_t pid() const { return fPid; }
    // The exit status once it ended within limit; -1 otherwise (it is then killed).
    int join(std::chrono::milliseconds limit)
    {
        if (fPid <= 0)
            return -1;
        const int status = waitFor(fPid, limit);
        if (status == -1)
            return -1;
        fPid = 0;
        return status;
    }
    void stop()
    {
        if (fPid <= 0)
            return;
        kill(fPid, SIGTERM);
        if (waitFor(fPid, 3s) == -1)
        {
            kill(fPid, SIGKILL);
            waitFor(fPid, 3s);
        }
        fPid = 0;
    }

private:
    pid_t fPid = 0;
};

// Starts Xvfb on a display it picks itself among the free ones; the display name, or empty.
std::string startXvfb(Child& xvfb)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "1024x768x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    xvfb.start(pid);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

struct Picture;

class EditorEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
        {
            if (!onPath(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        if (!std::filesystem::exists(QUORVEL))
            GTEST_SKIP() << "quorvel is not built";
        display = startXvfb(xvfb);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        // The editor lays its dialogs out in the host's font: the same fonts here give the
        // same base units.
        Display* x11 = XOpenDisplay(display.c_str());
        ASSERT_NE(x11, nullptr);
        fl_open_display(x11);
        units = fltkDialogFont(8).units;
    }

    void TearDown() override
    {
        if (fl_display)
            fl_close_display();
    }

    int px(int du) const { return du * units.x / 4; }
    int py(int du) const { return du * units.y / 8; }

    // Runs a command of the X tools on the test's display, bounded in time; its exit code.
    int x(const std::string& command, const std::string& output = "/dev/null")
    {
        const std::string line =
            "DISPLAY=" + display + " timeout 20 " + command + " >" + output + " 2>/dev/null";
        return std::system(line.c_str());
    }
    // The id of the window whose name matches pattern, waiting for it to appear.
    std::string window(const std::string& pattern)
    {
        const std::string out = dir.file("window.id");
        x("xdotool search --sync --onlyvisible --name '" + pattern + "'", out);
        std::ifstream in(out);
        std::string id;
        std::getline(in, id);
        return id;
    }
    void key(const std::string& keys) { ASSERT_EQ(x("xdotool key --delay 60 " + keys), 0) << keys; }
    void type(const std::string& text)
    {
        ASSERT_EQ(x("xdotool type --delay 40 '" + text + "'"), 0) << text;
    }
    // A click at the centre of a control of the main dialog, from its template rectangle.
    void clickControl(const std::string& id, int x0, int y0, int cx, int cy)
    {
        const RECT r = fwTemplateRect(x0, y0, cx, cy, units);
        clickAt(id, (r.left + r.right) / 2, menuHeight + (r.top + r.bottom) / 2);
    }
    void clickAt(const std::string& id, int cx, int cy)
    {
        ASSERT_EQ(x("xdotool mousemove --window " + id + " " + std::to_string(cx) + " " +
                    std::to_string(cy) + " click 1"),
                  0);
        std::this_thread::sleep_for(300ms);
    }
    // A shown window whose name matches pattern (names match ignoring case) and that is none
    // of others, waiting for it to appear; empty when none comes.
    std::string windowExcept(const std::string& pattern, const std::vector<std::string>& others)
    {
        const std::string out = dir.file("windows.id");
        for (int i = 0; i < 100; ++i)
        {
            x("xdotool search --onlyvisible --name '" + pattern + "'", out);
            std::ifstream in(out);
            for (std::string id; std::getline(in, id);)
            {
                if (std::find(others.begin(), others.end(), id) == others.end())
                    return id;
            }
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }
    // True while the window id is shown under a name matching pattern.
    bool shownAs(const std::string& pattern, const std::string& id)
    {
        const std::string out = dir.file("windows.id");
        x("xdotool search --onlyvisible --name '" + pattern + "'", out);
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);)
        {
            if (line == id)
                return true;
        }
        return false;
    }
    bool shown(const std::string& pattern)
    {
        return x("xdotool search --onlyvisible --name '" + pattern + "'") == 0;
    }
    // True when no window of that name is shown.
    bool gone(const std::string& pattern)
    {
        for (int i = 0; i < 50; ++i)
        {
            if (x("xdotool search --onlyvisible --name '" + pattern + "'") != 0)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    void startEditor()
    {
        const pid_t pid = fork();
        if (pid == 0)
        {
            if (chdir(dir.path().c_str()) != 0)
                _exit(126);
            const std::string log = dir.file("quorvel.out");
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            setenv("DISPLAY", display.c_str(), 1);
            // The libraries under the windows keep memory to the end: only their leaks are
            // suppressed, the editor's own still fail the sanitizer build.
            setenv("LSAN_OPTIONS", ("suppressions=" + SUPPRESSIONS).c_str(), 1);
            // The chooser must not wait on a session bus that does not exist here.
            setenv("GTK_USE_PORTAL", "0", 1);
            setenv("NO_AT_BRIDGE", "1", 1);
            execl(QUORVEL.c_str(), "quorvel", static_cast<char*>(nullptr));
            _exit(127);
        }
        editor.start(pid);
    }

    std::string editorOutput() const
    {
        std::ifstream in(dir.file("quorvel.out"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The editor with a new list of one level and one appended material: modified.
    std::string startWithModifiedList()
    {
        startEditor();
        const std::string main = window("^Quorvel$");
        if (main.empty())
            return main;
        x("xdotool windowfocus " + main);
        key("alt+f n");
        if (window("^Create New Material$").empty())
            return {};
        key("Return");
        const std::string untitled = window("^Quorvel - untitled$");
        menuHeight = measureMenuHeight(untitled);
        clickControl(untitled, 195, 10, 49, 14); // Append
        return untitled;
    }
    int measureMenuHeight(const std::string& main);
    // A box's screenshot and the buttons read from it. A box is shown before it has painted,
    // so the shot is taken again until it has as many buttons as wanted.
    std::vector<RECT> shootBox(const std::string& id, size_t wanted, Picture* shot,
                               const char* png);

    TempDir dir{TempDir::Enter::No};
    FwBaseUnits units;
    Child xvfb;
    Child editor;
    std::string display;
    int menuHeight = 0;
};

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool white(int px, int py) const
    {
        const size_t at = (static_cast<size_t>(py) * width + px) * 3;
        return rgb[at] == 255 && rgb[at + 1] == 255 && rgb[at + 2] == 255;
    }
};

// Reads a binary PPM ("P6 width height 255" and the pixels).
bool readPpm(const std::string& path, Picture* picture)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> picture->width >> picture->height >> maxValue;
    in.get();
    if (!in || magic != "P6" || maxValue != 255 || picture->width <= 0 || picture->height <= 0 ||
        picture->width > 4096 || picture->height > 4096)
        return false;
    picture->rgb.resize(static_cast<size_t>(picture->width) * picture->height * 3);
    in.read(reinterpret_cast<char*>(picture->rgb.data()),
            static_cast<std::streamsize>(picture->rgb.size()));
    return static_cast<size_t>(in.gcount()) == picture->rgb.size();
}

TEST_F(EditorEndToEnd, NewListOfNullMaterialsIsSavedAndShown)
{
    startEditor();
    const std::string main = window("^Quorvel$");
    ASSERT_FALSE(main.empty()) << editorOutput();

    // File > New, 3 detail levels.
    x("xdotool windowfocus " + main);
    key("alt+f n");
    const std::string create = window("^Create New Material$");
    ASSERT_FALSE(create.empty()) << editorOutput();
    key("End BackSpace");
    type("3");
    key("Return");
    ASSERT_FALSE(window("^Quorvel - untitled$").empty()) << editorOutput();

    // The menu bar stands above the dialog's client area, which has the template's size.
    Picture shot;
    const std::string ppm = dir.file("main.ppm");
    ASSERT_EQ(x("import -window " + main + " -depth 8 " + ppm), 0);
    ASSERT_TRUE(readPpm(ppm, &shot));
    const int clientWidth = px(QUORVEL_DIALOG_WIDTH);
    const int clientHeight = py(QUORVEL_DIALOG_HEIGHT);
    EXPECT_EQ(shot.width, clientWidth);
    menuHeight = shot.height - clientHeight;
    ASSERT_GT(menuHeight, 0);
    ASSERT_LT(menuHeight, 60);

    clickControl(main, 195, 10, 49, 14);  // Append
    clickControl(main, 195, 10, 49, 14);  // Append
    clickControl(main, 185, 115, 70, 14); // Null Entry, on the selected new line 2

    // The main window with its three lines in the list box.
    ASSERT_EQ(x("import -window " + main + " -depth 8 " + ppm), 0);
    ASSERT_TRUE(readPpm(ppm, &shot));
    x("import -window " + main + " " + std::string(QUORVEL_BINARY_DIR) + "/e2e-main-window.png");
    EXPECT_EQ(shot.width, clientWidth);
    EXPECT_EQ(shot.height, clientHeight + menuHeight);
    const int listLeft = px(10);
    const int listTop = menuHeight + py(20);
    const int rowHeight = units.y;
    for (int row = 0; row < 6; ++row)
    {
        int marked = 0;
        const int centre = listTop + 2 + row * rowHeight + rowHeight / 2;
        for (int py = centre - 3; py <= centre + 3; ++py)
            for (int px = listLeft + 3; px < listLeft + 60; ++px)
                marked += shot.white(px, py) ? 0 : 1;
        if (row < 3)
            EXPECT_GT(marked, 0) << "line " << row << " is empty";
        else
            EXPECT_EQ(marked, 0) << "line " << row << " shows something";
    }

    // File > Save As into the temporary folder.
    key("alt+f a");
    const std::string chooser = window("^Save As$");
    ASSERT_FALSE(chooser.empty()) << editorOutput();
    std::this_thread::sleep_for(500ms);
    x("xdotool windowfocus " + chooser);
    type(dir.file("saved.zml"));
    key("Return");
    ASSERT_FALSE(window("^Quorvel - saved.zml$").empty()) << editorOutput();

    // File > Exit: nothing unsaved, so no question.
    x("xdotool windowfocus " + main);
    key("alt+f x");
    const int status = editor.join(30s);
    ASSERT_NE(status, -1) << "quorvel did not end\n" << editorOutput();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << editorOutput();
    EXPECT_NE(editorOutput().find("CQuorvelApp::InitInstance() -- processing IDCANCEL\n"),
              std::string::npos);

    // The file holds 3 Null materials on each of 3 levels.
    registerVXClassesOnce();
    FileRStream stream(dir.file("saved.zml").c_str());
    ASSERT_EQ(stream.getStatus(), STREAM_OK);
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, 0));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->classType(), VX_CLASS_MATERIAL_LIST);
    auto* list = static_cast<VXMaterialList*>(item.get());
    ASSERT_EQ(list->GetDetailCount(), 3);
    ASSERT_EQ(list->GetMaterialCount(), 3);
    for (int level = 0; level < 3; ++level)
    {
        list->SetDetailLevel(level);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list->GetMaterial(i)->fType, VX_MAT_NULL) << level << ", " << i;
    }
}

// The palette and RGB dialogs open from their buttons in the main window; a double-click on a
// cell of the grid and a typed red change the materials, the list lines follow, and the saved
// file holds both.
TEST_F(EditorEndToEnd, PaletteAndRgbDialogsChangeTheMaterialsOfTheirLines)
{
    const std::string main = startWithModifiedList();
    ASSERT_FALSE(main.empty()) << editorOutput();
    ASSERT_GT(menuHeight, 0);
    const int listLeft = px(10);
    const int rowHeight = units.y;
    auto lineCentre = [&](int row)
    { return menuHeight + py(20) + 2 + row * rowHeight + rowHeight / 2; };
    Picture shot;

    // Line 0, then Edit as Palette.
    clickAt(main, listLeft + 20, lineCentre(0));
    clickControl(main, 185, 75, 70, 14);
    const std::string palette = window("^Select Palette Color$");
    ASSERT_FALSE(palette.empty()) << editorOutput();
    std::this_thread::sleep_for(300ms);
    const std::string palettePpm = dir.file("palette.ppm");
    ASSERT_EQ(x("import -window " + palette + " -depth 8 " + palettePpm), 0);
    ASSERT_TRUE(readPpm(palettePpm, &shot));
    x("import -window " + palette + " " + std::string(QUORVEL_BINARY_DIR) +
      "/e2e-palette-dialog.png");
    EXPECT_EQ(shot.width, px(PALETTE_COLOR_WIDTH));
    EXPECT_EQ(shot.height, py(PALETTE_COLOR_HEIGHT));
    // 16 x 16 cells fill the list; index i lies in column i / 16, row i % 16.
    const int cellWidth = px(175) / 16;
    const int cellHeight = py(165) / 16;
    auto cellCentre = [&](int index)
    {
        return POINT{px(5) + (index / 16) * cellWidth + cellWidth / 2,
                     py(5) + (index % 16) * cellHeight + cellHeight / 2};
    };
    auto colourAt = [&](POINT p)
    {
        const size_t at = (static_cast<size_t>(p.y) * shot.width + p.x) * 3;
        return RGB(shot.rgb[at], shot.rgb[at + 1], shot.rgb[at + 2]);
    };
    // The display's static colours: black first, red at 249, white last.
    EXPECT_EQ(colourAt(cellCentre(0)), RGB(0, 0, 0));
    EXPECT_EQ(colourAt(cellCentre(249)), RGB(255, 0, 0));
    EXPECT_EQ(colourAt(cellCentre(255)), RGB(255, 255, 255));
    const POINT cell37 = cellCentre(37);
    ASSERT_EQ(x("xdotool mousemove --window " + palette + " " + std::to_string(cell37.x) + " " +
                std::to_string(cell37.y) + " click --repeat 2 --delay 80 1"),
              0);
    ASSERT_TRUE(gone("^Select Palette Color$")) << editorOutput();

    // Line 1, then Edit as RGB: red 200 typed into its edit.
    clickAt(main, listLeft + 20, lineCentre(1));
    clickControl(main, 185, 55, 70, 14);
    const std::string rgb = window("^Edit RGB$");
    ASSERT_FALSE(rgb.empty()) << editorOutput();
    std::this_thread::sleep_for(300ms);
    const RECT red = fwTemplateRect(125, 9, 20, 13, units);
    clickAt(rgb, (red.left + red.right) / 2, (red.top + red.bottom) / 2);
    key("ctrl+a");
    type("200");
    std::this_thread::sleep_for(300ms);
    const std::string rgbPpm = dir.file("rgb.ppm");
    ASSERT_EQ(x("import -window " + rgb + " -depth 8 " + rgbPpm), 0);
    ASSERT_TRUE(readPpm(rgbPpm, &shot));
    x("import -window " + rgb + " " + std::string(QUORVEL_BINARY_DIR) + "/e2e-rgb-dialog.png");
    EXPECT_EQ(shot.width, px(RGB_DIALOG_WIDTH));
    EXPECT_EQ(colourAt(POINT{px(165 + 22), py(10 + 25)}), RGB(200, 0, 0)) << "the swatch";
    const RECT ok = fwTemplateRect(35, 145, 55, 14, units);
    clickAt(rgb, (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    ASSERT_TRUE(gone("^Edit RGB$")) << editorOutput();

    // A third line takes the selection; the first two show their longer texts unselected.
    clickControl(main, 195, 10, 49, 14); // Append
    const std::string mainPpm = dir.file("main.ppm");
    ASSERT_EQ(x("import -window " + main + " -depth 8 " + mainPpm), 0);
    ASSERT_TRUE(readPpm(mainPpm, &shot));
    x("import -window " + main + " " + std::string(QUORVEL_BINARY_DIR) + "/e2e-edited-lines.png");
    for (int row = 0; row < 2; ++row)
    {
        int marked = 0;
        for (int y = lineCentre(row) - 3; y <= lineCentre(row) + 3; ++y)
            for (int x0 = listLeft + 60; x0 < listLeft + 100; ++x0)
                marked += shot.white(x0, y) ? 0 : 1;
        EXPECT_GT(marked, 0) << "line " << row << " ends where 'Null' would";
    }

    key("alt+f a");
    const std::string chooser = window("^Save As$");
    ASSERT_FALSE(chooser.empty()) << editorOutput();
    std::this_thread::sleep_for(500ms);
    x("xdotool windowfocus " + chooser);
    type(dir.file("edited.zml"));
    key("Return");
    ASSERT_FALSE(window("^Quorvel - edited.zml$").empty()) << editorOutput();
    x("xdotool windowfocus " + main);
    key("alt+f x");
    ASSERT_NE(editor.join(30s), -1) << editorOutput();

    registerVXClassesOnce();
    FileRStream stream(dir.file("edited.zml").c_str());
    ASSERT_EQ(stream.getStatus(), STREAM_OK);
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, 0));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->classType(), VX_CLASS_MATERIAL_LIST);
    auto* list = static_cast<VXMaterialList*>(item.get());
    ASSERT_EQ(list->GetMaterialCount(), 3);
    const VXMaterial* first = list->GetMaterial(0);
    EXPECT_EQ(first->fType, VX_MAT_PALETTE);
    EXPECT_EQ(first->fLighting, VX_LIGHT_FLAT);
    EXPECT_EQ(first->fPaletteIndex, 37);
    const VXMaterial* second = list->GetMaterial(1);
    EXPECT_EQ(second->fType, VX_MAT_RGB);
    EXPECT_EQ(second->fLighting, VX_LIGHT_FLAT);
    EXPECT_EQ(second->fRGB, 200); // red in the lowest byte, green and blue 0
    EXPECT_EQ(list->GetMaterial(2)->fType, VX_MAT_NULL);
}

int EditorEndToEnd::measureMenuHeight(const std::string& main)
{
    Picture shot;
    const std::string ppm = dir.file("menu.ppm");
    if (main.empty() || x("import -window " + main + " -depth 8 " + ppm) != 0 ||
        !readPpm(ppm, &shot))
        return 0;
    return shot.height - py(QUORVEL_DIALOG_HEIGHT);
}

// A message box's buttons read from its screenshot: from the first row of the lower half where
// long runs of frame pixels (the buttons' top edges) cross the box's background, down to the
// last row with as many runs (their bottom edges).
std::vector<RECT> readButtons(const Picture& box)
{
    auto background = [&](int px, int py)
    {
        const size_t at = (static_cast<size_t>(py) * box.width + px) * 3;
        return box.rgb[at] == box.rgb[3 * (2 * box.width + 2)] &&
               box.rgb[at + 1] == box.rgb[3 * (2 * box.width + 2) + 1] &&
               box.rgb[at + 2] == box.rgb[3 * (2 * box.width + 2) + 2];
    };
    auto runsOf = [&](int py)
    {
        std::vector<RECT> runs;
        int start = -1;
        for (int px = 0; px <= box.width; ++px)
        {
            const bool frame = px < box.width && !background(px, py);
            if (frame && start < 0)
                start = px;
            if (!frame && start >= 0)
            {
                if (px - start >= 60) // a button's width; no run of text is as long
                    runs.push_back(RECT{start, py, px, py});
                start = -1;
            }
        }
        return runs;
    };
    std::vector<RECT> buttons;
    for (int py = box.height / 2; py < box.height; ++py)
    {
        const std::vector<RECT> runs = runsOf(py);
        if (runs.empty() && buttons.empty())
            continue;
        if (buttons.empty())
        {
            buttons = runs;
            continue;
        }
        if (runs.size() == buttons.size())
        {
            for (RECT& b : buttons)
                b.bottom = py + 1;
        }
    }
    return buttons;
}

std::vector<RECT> EditorEndToEnd::shootBox(const std::string& id, size_t wanted, Picture* shot,
                                           const char* png)
{
    const std::string ppm = dir.file("box.ppm");
    std::vector<RECT> buttons;
    for (int i = 0; i < 50 && buttons.size() != wanted; ++i)
    {
        if (i > 0)
            std::this_thread::sleep_for(100ms);
        if (x("import -window " + id + " -depth 8 " + ppm) == 0 && readPpm(ppm, shot))
            buttons = readButtons(*shot);
    }
    x("import -window " + id + " " + std::string(QUORVEL_BINARY_DIR) + "/" + png);
    return buttons;
}

// Dark pixels of text in the part of a box above its buttons and right of its icon.
int textPixels(const Picture& box, int bottom)
{
    int dark = 0;
    for (int py = 4; py < bottom - 4; ++py)
        for (int px = 50; px < box.width - 4; ++px)
        {
            const size_t at = (static_cast<size_t>(py) * box.width + px) * 3;
            dark += box.rgb[at] < 80 && box.rgb[at + 1] < 80 && box.rgb[at + 2] < 80 ? 1 : 0;
        }
    return dark;
}

enum class Answer
{
    yes,
    no,
    cancel,
};

struct CloseCase
{
    const char* name;
    Answer answer;
};

void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

class CloseQuestion : public EditorEndToEnd, public ::testing::WithParamInterface<CloseCase>
{
protected:
    // The box that asks, read from its screenshot; its window id and its buttons.
    std::vector<RECT> boxButtons(std::string* box)
    {
        *box = window("^quorvel$");
        if (box->empty())
            return {};
        Picture shot;
        const std::vector<RECT> buttons = shootBox(*box, 3, &shot, "e2e-close-box.png");
        if (!buttons.empty())
        {
            EXPECT_GT(textPixels(shot, buttons.front().top), 30) << "the question is not drawn";
        }
        return buttons;
    }
};

// Escape with unsaved changes asks; each answer is a click on its button, found on screen.
TEST_P(CloseQuestion, IsAnsweredByAClickOnItsButton)
{
    const std::string main = startWithModifiedList();
    ASSERT_FALSE(main.empty()) << editorOutput();
    ASSERT_GT(menuHeight, 0);
    key("Escape");
    std::string box;
    const std::vector<RECT> buttons = boxButtons(&box);
    ASSERT_EQ(buttons.size(), 3u) << "Yes, No and Cancel";
    // The box is modal: the main window takes no clicks while it asks.
    clickControl(main, 195, 10, 49, 14);
    EXPECT_TRUE(shown("^quorvel$"));
    const RECT& b = buttons[static_cast<size_t>(GetParam().answer)];
    clickAt(box, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    switch (GetParam().answer)
    {
    case Answer::yes:
    {
        const std::string chooser = window("^Save As$");
        ASSERT_FALSE(chooser.empty()) << editorOutput();
        type(dir.file("kept"));
        key("Return");
        ASSERT_TRUE(gone("^Save As$"));
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(std::filesystem::exists(dir.file("kept.zml"))) << editorOutput();
        // Saved: the next Escape ends the editor without asking.
        x("xdotool windowfocus " + main);
        key("Escape");
        break;
    }
    case Answer::no:
        break;
    case Answer::cancel:
    {
        ASSERT_TRUE(gone("^quorvel$"));
        EXPECT_EQ(editor.join(1s), -1) << "the editor ended";
        // Still modified: asked again, and this time No.
        x("xdotool windowfocus " + main);
        key("Escape");
        std::string again;
        const std::vector<RECT> second = boxButtons(&again);
        ASSERT_EQ(second.size(), 3u);
        clickAt(again, (second[1].left + second[1].right) / 2,
                (second[1].top + second[1].bottom) / 2);
        break;
    }
    }
    const int status = editor.join(30s);
    ASSERT_NE(status, -1) << "quorvel did not end\n" << editorOutput();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << editorOutput();
    int lists = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        lists += entry.path().extension() == ".zml" ? 1 : 0;
    EXPECT_EQ(lists, GetParam().answer == Answer::yes ? 1 : 0);
    // Only the editor's own traces: no warnings of libraries under the windows.
    EXPECT_EQ(editorOutput().find("Gtk"), std::string::npos) << editorOutput();
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestion,
                         ::testing::Values(CloseCase{"Yes", Answer::yes},
                                           CloseCase{"No", Answer::no},
                                           CloseCase{"Cancel", Answer::cancel}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorEndToEnd, RangeMessageOfTheNewDialogIsShownAndDismissed)
{
    startEditor();
    const std::string main = window("^Quorvel$");
    ASSERT_FALSE(main.empty()) << editorOutput();
    x("xdotool windowfocus " + main);
    key("alt+f n");
    const std::string create = window("^Create New Material$");
    ASSERT_FALSE(create.empty()) << editorOutput();
    key("End BackSpace");
    type("0");
    key("Return");
    const std::string box = windowExcept("^quorvel$", {main});
    ASSERT_FALSE(box.empty()) << editorOutput();
    Picture shot;
    const std::vector<RECT> ok = shootBox(box, 1, &shot, "e2e-range-box.png");
    ASSERT_EQ(ok.size(), 1u) << "not the box: " << shot.width << " x " << shot.height;
    EXPECT_GT(textPixels(shot, ok[0].top), 100) << "the range message is not drawn";
    clickAt(box, (ok[0].left + ok[0].right) / 2, (ok[0].top + ok[0].bottom) / 2);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(shownAs("^quorvel$", box)) << "the box is still there";
    // The dialog stays open for a better number.
    EXPECT_FALSE(window("^Create New Material$").empty());
    key("Escape");
    ASSERT_TRUE(gone("^Create New Material$"));
    key("Escape");
    ASSERT_NE(editor.join(30s), -1) << editorOutput();
}

TEST_F(EditorEndToEnd, OpenOfAMissingNameShowsAVisibleBox)
{
    startEditor();
    const std::string main = window("^Quorvel$");
    ASSERT_FALSE(main.empty()) << editorOutput();
    x("xdotool windowfocus " + main);
    key("alt+f o");
    const std::string chooser = window("^Open$");
    ASSERT_FALSE(chooser.empty()) << editorOutput();
    std::this_thread::sleep_for(300ms);
    type("missing.zml");
    key("Return");
    // The box has the chooser's caption.
    const std::string box = windowExcept("^Open$", {chooser});
    ASSERT_FALSE(box.empty());
    Picture shot;
    const std::vector<RECT> ok = shootBox(box, 1, &shot, "e2e-missing-box.png");
    ASSERT_EQ(ok.size(), 1u) << "not the box: " << shot.width << " x " << shot.height;
    EXPECT_GT(textPixels(shot, ok[0].top), 100) << "the box says nothing";
    clickAt(box, (ok[0].left + ok[0].right) / 2, (ok[0].top + ok[0].bottom) / 2);
    // The chooser asks again; Escape gives up.
    std::this_thread::sleep_for(500ms);
    ASSERT_FALSE(window("^Open$").empty());
    EXPECT_FALSE(shownAs("^Open$", box)) << "the box is still there";
    key("Escape");
    ASSERT_TRUE(gone("^Open$"));
    key("Escape");
    ASSERT_NE(editor.join(30s), -1) << editorOutput();
    EXPECT_NE(editorOutput().find("processing IDCANCEL"), std::string::npos);
}

// The preview of a window, read from its screenshot: how many of its pixels are not the colour.
int previewPixelsOtherThan(const Picture& shot, const RECT& preview, const PALETTEENTRY& colour)
{
    int other = 0;
    for (int py = preview.top; py < preview.bottom; ++py)
        for (int px = preview.left; px < preview.right; ++px)
        {
            const size_t at = (static_cast<size_t>(py) * shot.width + px) * 3;
            other += shot.rgb[at] == colour.peRed && shot.rgb[at + 1] == colour.peGreen &&
                             shot.rgb[at + 2] == colour.peBlue
                         ? 0
                         : 1;
        }
    return other;
}

// How many pixels of the preview differ between two screenshots of the same window.
int previewPixelsChanged(const Picture& before, const Picture& after, const RECT& preview)
{
    int changed = 0;
    for (int py = preview.top; py < preview.bottom; ++py)
        for (int px = preview.left; px < preview.right; ++px)
        {
            const size_t at = (static_cast<size_t>(py) * before.width + px) * 3;
            changed += std::equal(&before.rgb[at], &before.rgb[at] + 3, &after.rgb[at]) ? 0 : 1;
        }
    return changed;
}

class PreviewEndToEnd : public EditorEndToEnd
{
protected:
    const std::filesystem::path samples =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "samples";

    // The editor's main window with samples/sample.zml open; empty when it did not get there.
    std::string startWithSample()
    {
        startEditor();
        const std::string main = window("^Quorvel$");
        if (main.empty())
            return {};
        x("xdotool windowfocus " + main);
        menuHeight = measureMenuHeight(main);
        if (!choose(main, "alt+f o", samples / "sample.zml"))
            return {};
        return window("^Quorvel - sample.zml$").empty() ? std::string() : main;
    }
    // Opens the chooser with keys (or a click already made, for empty keys) and picks file.
    bool choose(const std::string& owner, const std::string& keys,
                const std::filesystem::path& file)
    {
        if (!keys.empty())
            key(keys);
        const std::string chooser = window("^Open$");
        if (chooser.empty())
            return false;
        std::this_thread::sleep_for(300ms);
        x("xdotool windowfocus " + chooser);
        type(file.string());
        key("Return");
        if (!gone("^Open$"))
            return false;
        x("xdotool windowfocus " + owner);
        std::this_thread::sleep_for(300ms);
        return true;
    }
    Picture shoot(const std::string& id, const char* png)
    {
        Picture shot;
        const std::string ppm = dir.file("shot.ppm");
        EXPECT_EQ(x("import -window " + id + " -depth 8 " + ppm), 0);
        EXPECT_TRUE(readPpm(ppm, &shot));
        x("import -window " + id + " " + std::string(QUORVEL_BINARY_DIR) + "/" + png);
        return shot;
    }
    void clickLine(const std::string& main, int line)
    {
        clickAt(main, px(10) + 20, menuHeight + py(20) + 2 + line * units.y + units.y / 2);
    }
    // A control of a dialog without a menu bar, from its template rectangle.
    void clickDialogControl(const std::string& id, int x0, int y0, int cx, int cy)
    {
        const RECT r = fwTemplateRect(x0, y0, cx, cy, units);
        clickAt(id, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    RECT mainPreview() const
    {
        RECT r = fwTemplateRect(110, 15, 60, 35, units);
        r.top += menuHeight;
        r.bottom += menuHeight;
        return r;
    }
    int area(const RECT& r) const { return (r.right - r.left) * (r.bottom - r.top); }
};

// samples/sample.zml opened, samples/sample.qpl loaded as the palette: the preview shows the
// selected line's colour as the palette gives it, and follows the selection in the list.
TEST_F(PreviewEndToEnd, ShowsTheSelectedMaterialInThePalettesColour)
{
    GFXPalette palette;
    ASSERT_TRUE(palette.read((samples / "sample.qpl").string().c_str(), GFX_PAL_READ_DEFAULT));
    const PALETTEENTRY white{255, 255, 255, 0};
    const PALETTEENTRY palette187 = palette.palPalEntry[187];
    // Line 2 is RGB (255, 128, 0): the palette's nearest colour.
    const PALETTEENTRY orange = palette.palPalEntry[palette.getNearestColor(0x0080FF)];
    ASSERT_FALSE(orange.peRed == palette187.peRed && orange.peGreen == palette187.peGreen &&
                 orange.peBlue == palette187.peBlue)
        << "the sample's two colours must differ for the test to see a change";

    const std::string main = startWithSample();
    ASSERT_FALSE(main.empty()) << editorOutput();
    ASSERT_TRUE(choose(main, "alt+p o", samples / "sample.qpl")) << editorOutput();
    const RECT preview = mainPreview();
    ASSERT_GT(area(preview), 0);

    // Line 0, a Null material, is selected after the open.
    Picture shot = shoot(main, "e2e-preview-null.png");
    ASSERT_GE(shot.height, preview.bottom);
    EXPECT_EQ(previewPixelsOtherThan(shot, preview, white), 0);

    clickLine(main, 1);
    shot = shoot(main, "e2e-preview-palette.png");
    EXPECT_EQ(previewPixelsOtherThan(shot, preview, palette187), 0) << editorOutput();

    clickLine(main, 2);
    shot = shoot(main, "e2e-preview-rgb.png");
    EXPECT_EQ(previewPixelsOtherThan(shot, preview, orange), 0) << editorOutput();
    EXPECT_EQ(previewPixelsOtherThan(shot, preview, palette187), area(preview));

    // Line 3 is brick.bmp: a picture that failed to load would leave the orange in place.
    clickLine(main, 3);
    shot = shoot(main, "e2e-preview-texture.png");
    EXPECT_GT(previewPixelsOtherThan(shot, preview, orange), area(preview) / 2) << editorOutput();

    // Only selections were made: nothing to save, Escape ends the editor.
    key("Escape");
    const int status = editor.join(30s);
    ASSERT_NE(status, -1) << "quorvel did not end\n" << editorOutput();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << editorOutput();
}

// Edit as Texture on the Null line: Load New picks brick.bmp, FlipX mirrors the dialog's preview,
// OK makes the line a texture, which the main preview shows and the saved file holds.
TEST_F(PreviewEndToEnd, TextureDialogPreviewsTheFileAndStoresItInTheMaterial)
{
    const std::string main = startWithSample();
    ASSERT_FALSE(main.empty()) << editorOutput();
    // Without a palette the texture's colours would be the display's free entries, all black.
    ASSERT_TRUE(choose(main, "alt+p o", samples / "sample.qpl")) << editorOutput();
    const RECT preview = mainPreview();
    const PALETTEENTRY white{255, 255, 255, 0};
    Picture shot = shoot(main, "e2e-texture-before.png");
    ASSERT_EQ(previewPixelsOtherThan(shot, preview, white), 0);

    clickControl(main, 185, 95, 70, 14); // Edit as Texture...
    const std::string edit = window("^Edit Texture$");
    ASSERT_FALSE(edit.empty()) << editorOutput();
    std::this_thread::sleep_for(300ms);
    const RECT dialogPreview = fwTemplateRect(15, 15, 70, 45, units);
    clickDialogControl(edit, 10, 75, 49, 14); // Load New...
    ASSERT_TRUE(choose(edit, "", samples / "brick.bmp")) << editorOutput();
    const Picture loaded = shoot(edit, "e2e-texture-dialog.png");
    EXPECT_GT(previewPixelsOtherThan(loaded, dialogPreview, white), area(dialogPreview) / 2);
    clickDialogControl(edit, 195, 55, 40, 10); // FlipX
    const Picture flipped = shoot(edit, "e2e-texture-dialog-flipx.png");
    EXPECT_GT(previewPixelsChanged(loaded, flipped, dialogPreview), 0);
    clickDialogControl(edit, 40, 110, 65, 14); // OK
    ASSERT_TRUE(gone("^Edit Texture$")) << editorOutput();

    shot = shoot(main, "e2e-texture-after.png");
    EXPECT_GT(previewPixelsOtherThan(shot, preview, white), area(preview) / 2) << editorOutput();

    // File > Save As, then the file read back.
    x("xdotool windowfocus " + main);
    key("alt+f a");
    const std::string chooser = window("^Save As$");
    ASSERT_FALSE(chooser.empty()) << editorOutput();
    std::this_thread::sleep_for(500ms);
    x("xdotool windowfocus " + chooser);
    type(dir.file("textured.zml"));
    key("Return");
    ASSERT_FALSE(window("^Quorvel - textured.zml$").empty()) << editorOutput();
    x("xdotool windowfocus " + main);
    key("Escape");
    ASSERT_NE(editor.join(30s), -1) << editorOutput();

    registerVXClassesOnce();
    FileRStream stream(dir.file("textured.zml").c_str());
    ASSERT_EQ(stream.getStatus(), STREAM_OK);
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, 0));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->classType(), VX_CLASS_MATERIAL_LIST);
    const VXMaterial* m = static_cast<VXMaterialList*>(item.get())->GetMaterial(0);
    EXPECT_EQ(m->fType, VX_MAT_TEXTURE);
    EXPECT_STREQ(m->fName, "brick.bmp");
    EXPECT_EQ(m->fLighting, VX_LIGHT_FLAT);
    EXPECT_EQ(m->fFlags, VX_TEX_TRANSPARENT | VX_TEX_FLIPX);
}

} // namespace

namespace
{

enum class Desktop
{
    bare,    // no window manager
    openbox, // the small manager scripts/setup installs
};

// The same sitting on a bare display and under a window manager: a file that is no material
// list, the sample and its palette, the palette grid beside the preview, the question at exit
// and the summary of what the libraries logged.
class DesktopEndToEnd : public PreviewEndToEnd, public ::testing::WithParamInterface<Desktop>
{
protected:
    void SetUp() override
    {
        PreviewEndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure() || GetParam() != Desktop::openbox)
            return;
        if (!onPath("openbox") || !onPath("xprop"))
            GTEST_SKIP() << "openbox or xprop is not installed";
        const pid_t pid = fork();
        if (pid == 0)
        {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            setenv("DISPLAY", display.c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        manager.start(pid);
        // It manages windows once it names its check window on the root.
        auto managed = [&]
        { return property("-root", "_NET_SUPPORTING_WM_CHECK").find("0x") != std::string::npos; };
        for (int i = 0; i < 100 && !managed(); ++i)
            std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(managed()) << "openbox does not manage the display";
    }

    // What xprop says of a window (an id, or -root) and a property: "" when it has none.
    std::string property(const std::string& id, const std::string& name)
    {
        const std::string out = dir.file("xprop.out");
        x("xprop " + (id == "-root" ? id : "-id " + id) + " " + name, out);
        std::ifstream in(out);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        return text.find("not found") == std::string::npos &&
                       text.find("no such atom") == std::string::npos
                   ? text
                   : std::string();
    }
    // The window that has the keyboard focus, as a decimal id; waits for want to get it.
    bool focusComesTo(const std::string& want)
    {
        const std::string out = dir.file("focus.id");
        for (int i = 0; i < 30; ++i)
        {
            x("xdotool getwindowfocus", out);
            std::ifstream in(out);
            std::string id;
            std::getline(in, id);
            if (id == want)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // A box or dialog of owner: transient for it, of the dialog type, of a fixed size, offered
    // to the manager without Minimize and Maximize, and with the keyboard focus although the
    // pointer stands over the owner.
    void expectDialogOf(const std::string& id, const std::string& owner, const char* what)
    {
        SCOPED_TRACE(what);
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(owner));
        EXPECT_NE(property(id, "WM_TRANSIENT_FOR").find(std::string("window id # ") + hex),
                  std::string::npos);
        EXPECT_NE(property(id, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"),
                  std::string::npos);
        // Functions: move and close only; decorations: border, title and menu only.
        EXPECT_NE(property(id, "_MOTIF_WM_HINTS").find("0x3, 0x24, 0x1a"), std::string::npos)
            << property(id, "_MOTIF_WM_HINTS");
        const std::string size = property(id, "WM_NORMAL_HINTS");
        const size_t min = size.find("minimum size: ");
        const size_t max = size.find("maximum size: ");
        ASSERT_NE(min, std::string::npos) << size;
        ASSERT_NE(max, std::string::npos) << size;
        EXPECT_EQ(size.substr(min + 14, size.find('\n', min) - min - 14),
                  size.substr(max + 14, size.find('\n', max) - max - 14));
        if (GetParam() == Desktop::openbox)
        {
            const std::string actions = property(id, "_NET_WM_ALLOWED_ACTIONS");
            EXPECT_EQ(actions.find("MAXIMIZE"), std::string::npos) << actions;
            EXPECT_EQ(actions.find("RESIZE"), std::string::npos) << actions;
        }
        EXPECT_TRUE(focusComesTo(id)) << "the focus stays elsewhere";
    }
    // True when the manager stacks window upper above lower.
    bool stackedAbove(const std::string& upper, const std::string& lower)
    {
        std::string list = property("-root", "_NET_CLIENT_LIST_STACKING");
        std::replace(list.begin(), list.end(), '\n', ',');
        char up[32], low[32];
        std::snprintf(up, sizeof up, " 0x%lx,", std::stoul(upper));
        std::snprintf(low, sizeof low, " 0x%lx,", std::stoul(lower));
        const size_t u = list.find(up), l = list.find(low);
        return u != std::string::npos && l != std::string::npos && u > l;
    }
    bool iconic(const std::string& id)
    {
        return property(id, "WM_STATE").find("Iconic") != std::string::npos;
    }
    void shootScreen(const std::string& name)
    {
        x("import -window root " + std::string(QUORVEL_BINARY_DIR) + "/" + name + "-" +
          (GetParam() == Desktop::openbox ? "openbox" : "bare") + ".png");
    }

    Child manager;
};

COLORREF colourOf(const Picture& shot, POINT p)
{
    const size_t at = (static_cast<size_t>(p.y) * shot.width + p.x) * 3;
    return RGB(shot.rgb[at], shot.rgb[at + 1], shot.rgb[at + 2]);
}

COLORREF colourOf(const PALETTEENTRY& e)
{
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

TEST_P(DesktopEndToEnd, GridPreviewBoxesAndSummaryOnTheDesktop)
{
    GFXPalette palette;
    ASSERT_TRUE(palette.read((samples / "sample.qpl").string().c_str(), GFX_PAL_READ_DEFAULT));
    const std::string main = startWithSample();
    ASSERT_FALSE(main.empty()) << editorOutput();
    // A palette file is no material list: the libraries log a warning, a box says so, the
    // sample stays.
    key("alt+f o");
    ASSERT_FALSE(window("^Open$").empty()) << editorOutput();
    std::this_thread::sleep_for(300ms);
    type((samples / "sample.qpl").string());
    key("Return");
    ASSERT_TRUE(gone("^Open$"));
    const std::string failure = windowExcept("^quorvel$", {main});
    ASSERT_FALSE(failure.empty()) << editorOutput();
    std::this_thread::sleep_for(300ms);
    expectDialogOf(failure, main, "the failure box");
    key("Return");
    ASSERT_TRUE(gone("^quorvel$"));
    ASSERT_TRUE(choose(main, "alt+p o", samples / "sample.qpl")) << editorOutput();

    // Line 1 is Palette 187: the preview shows the palette's colour 187.
    clickLine(main, 1);
    const RECT preview = mainPreview();
    const POINT previewCentre{(preview.left + preview.right) / 2,
                              (preview.top + preview.bottom) / 2};
    Picture shot = shoot(main, "e2e-desktop-preview.png");
    const COLORREF preview187 = colourOf(shot, previewCentre);
    EXPECT_EQ(preview187, colourOf(palette.palPalEntry[187]));

    // Edit as Palette, the pointer left over the main window.
    clickControl(main, 185, 75, 70, 14);
    const std::string grid = window("^Select Palette Color$");
    ASSERT_FALSE(grid.empty()) << editorOutput();
    std::this_thread::sleep_for(300ms);
    expectDialogOf(grid, main, "the palette grid");
    shootScreen("e2e-grid-beside-preview");
    shot = shoot(grid, "e2e-desktop-grid.png");
    const int cellWidth = px(175) / 16;
    const int cellHeight = py(165) / 16;
    auto cellCentre = [&](int index)
    {
        return POINT{px(5) + (index / 16) * cellWidth + cellWidth / 2,
                     py(5) + (index % 16) * cellHeight + cellHeight / 2};
    };
    // Cell i shows the loaded palette's colour i, the one the preview shows for Palette i.
    EXPECT_EQ(colourOf(shot, cellCentre(187)), preview187);
    for (int i : {10, 37, 100, 200, 245})
        EXPECT_EQ(colourOf(shot, cellCentre(i)), colourOf(palette.palPalEntry[i])) << "cell " << i;
    const COLORREF cell37 = colourOf(shot, cellCentre(37));
    const POINT at37 = cellCentre(37);
    ASSERT_EQ(x("xdotool mousemove --window " + grid + " " + std::to_string(at37.x) + " " +
                std::to_string(at37.y) + " click --repeat 2 --delay 80 1"),
              0);
    ASSERT_TRUE(gone("^Select Palette Color$")) << editorOutput();
    std::this_thread::sleep_for(300ms);
    shot = shoot(main, "e2e-desktop-preview37.png");
    EXPECT_EQ(colourOf(shot, previewCentre), cell37) << "the preview of Palette 37";

    // File > Exit with the change unsaved: the question, over the main window.
    x("xdotool mousemove --window " + main + " 20 " + std::to_string(menuHeight + py(60)));
    key("alt+f x");
    const std::string box = windowExcept("^quorvel$", {});
    ASSERT_FALSE(box.empty()) << editorOutput();
    std::this_thread::sleep_for(300ms);
    expectDialogOf(box, main, "the question");
    shootScreen("e2e-question");
    if (GetParam() == Desktop::openbox)
    {
        // Minimising either window takes both away, and activating the owner brings both back.
        const auto minimiseAndRestore = [&](const std::string& which)
        {
            x("xdotool windowminimize " + which);
            for (int i = 0; i < 30 && !(iconic(main) && iconic(box)); ++i)
                std::this_thread::sleep_for(100ms);
            EXPECT_TRUE(iconic(main) && iconic(box)) << "minimising " << which;
            x("xdotool windowactivate " + main);
            for (int i = 0; i < 30 && (iconic(main) || iconic(box)); ++i)
                std::this_thread::sleep_for(100ms);
            EXPECT_FALSE(iconic(main) || iconic(box)) << "restoring after " << which;
        };
        // The main window may be minimised: the question goes with it and comes back with it.
        minimiseAndRestore(main);
        EXPECT_TRUE(focusComesTo(box));
        // Minimising the box minimises its owner with it: neither stays behind alone.
        minimiseAndRestore(box);
        // Raising the owner leaves the box above it.
        x("xdotool windowraise " + main);
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(stackedAbove(box, main));
        EXPECT_TRUE(focusComesTo(box));
    }
    // Typed, not clicked: the box has the keyboard although the pointer is over its owner.
    key("n");

    // The summary of what was logged, on screen after the windows went.
    const std::string summary = window("^Assertions Logged$");
    ASSERT_FALSE(summary.empty()) << editorOutput();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(focusComesTo(summary));
    shootScreen("e2e-summary");
    const Picture summaryShot = shoot(summary, "e2e-desktop-summary.png");
    const std::vector<RECT> ok = readButtons(summaryShot);
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_GT(textPixels(summaryShot, ok[0].top), 200) << "the summary says nothing";
    std::ifstream logged(dir.file("assert.log"));
    const std::string log((std::istreambuf_iterator<char>(logged)),
                          std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("WARNING: "), std::string::npos) << log;
    key("Return");
    const int status = editor.join(30s);
    ASSERT_NE(status, -1) << "quorvel did not end\n" << editorOutput();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << editorOutput();
    EXPECT_EQ(editorOutput().find("X error"), std::string::npos) << editorOutput();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopEndToEnd,
                         ::testing::Values(Desktop::bare, Desktop::openbox),
                         [](const auto& info)
                         { return info.param == Desktop::openbox ? "Openbox" : "Bare"; });

} // namespace
