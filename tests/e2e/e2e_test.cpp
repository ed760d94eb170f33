// The real quorvel program on a virtual display of its own: File > New with 3 levels, Append
// twice, Null Entry, Save As into a temporary folder and Exit, driven through the mouse and the
// keyboard; then the saved file is read back and a screenshot of the main window is checked.
#include <gtest/gtest.h>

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

#include "classio.h"
#include "filrstrm.h"
#include "fwdefs.h"
#include "resource.h"
#include "tempdir.h"
#include "vx_init.h"
#include "vx_mat.h"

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
    }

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
        const int px = fwDialogUnitsToPixelsX(x0) + fwDialogUnitsToPixelsX(cx) / 2;
        const int py = menuHeight + fwDialogUnitsToPixelsY(y0) + fwDialogUnitsToPixelsY(cy) / 2;
        ASSERT_EQ(x("xdotool mousemove --window " + id + " " + std::to_string(px) + " " +
                    std::to_string(py) + " click 1"),
                  0);
        std::this_thread::sleep_for(300ms);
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

    TempDir dir{TempDir::Enter::No};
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
    const int clientWidth = fwDialogUnitsToPixelsX(QUORVEL_DIALOG_WIDTH);
    const int clientHeight = fwDialogUnitsToPixelsY(QUORVEL_DIALOG_HEIGHT);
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
    const int listLeft = fwDialogUnitsToPixelsX(10);
    const int listTop = menuHeight + fwDialogUnitsToPixelsY(20);
    const int rowHeight = 13;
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
    VXRegisterClasses();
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

} // namespace
