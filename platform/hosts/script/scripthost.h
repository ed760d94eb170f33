// The script host: runs dialogs with no display, for tests. A test queues what the user will
// do: a script for each modal dialog that will open (run after the dialog's initialisation and
// first paint), the answers of message boxes and file dialogs. Scripts act through user-level
// actions on control ids; after each action the host delivers paints as an idle loop would.
// Anything unexpected (a dialog or box nobody queued, an action the user could not do, a
// dialog its script left open, queued answers never used) is a failure: recorded, and passed
// to the failure handler (tests make it a test failure). Trace output and message boxes are
// recorded for the test to read.
#pragma once

#include "fwhost.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class ScriptHost : public FwHost
{
public:
    using DialogScript = std::function<void(CDialog& dialog)>;
    using FailureHandler = std::function<void(const std::string& failure)>;

    struct MessageBoxRecord
    {
        std::string text;
        std::string caption;
        UINT type;
        int answer;
    };

    // Becomes the current host and records trace output until destroyed.
    ScriptHost();
    // Reports queued scripts and answers that were never used, then restores the previous
    // host and trace sink.
    ~ScriptHost() override;
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }

    // ---- What the user will do, in order -----------------------------------------------------
    void expectDialog(DialogScript script);
    void answerMessageBox(int answer);
    // Chooses path in the next file dialog. With filterIndex >= 0 the file must be one that
    // filter shows (its name matches the filter's patterns).
    void answerFileDialog(const std::string& path, int filterIndex = -1);
    void cancelFileDialog();

    // Runs dialog modally with script as its user; DoModal's result.
    INT_PTR runModal(CDialog& dialog, DialogScript script);

    // ---- User actions on the controls of a dialog (by id) ------------------------------------
    void click(CWnd& dialog, int id);
    void selectItem(CWnd& dialog, int id, int index);
    void doubleClickItem(CWnd& dialog, int id, int index);
    void type(CWnd& dialog, int id, const char* text);
    void selectText(CWnd& dialog, int id, int start, int end);
    void spinUp(CWnd& dialog, int id);
    void spinDown(CWnd& dialog, int id);
    void scroll(CWnd& dialog, int id, UINT code, int thumbPosition = 0);
    void pressEnter(CDialog& dialog);
    void pressEscape(CDialog& dialog);
    void close(CWnd& window);
    void menuCommand(CWnd& window, UINT id);
    void systemCommand(CWnd& window, UINT id);
    void helpKey(CWnd& window);

    // ---- Records ----------------------------------------------------------------------------
    const std::string& trace() const { return m_trace; }
    void clearTrace() { m_trace.clear(); }
    const std::vector<MessageBoxRecord>& messageBoxes() const { return m_boxes; }
    const std::vector<FwFileRequest>& fileDialogs() const { return m_fileRequests; }
    // Windows in the order their paints were delivered.
    const std::vector<HWND>& paints() const { return m_paints; }
    void clearPaints() { m_paints.clear(); }
    const std::vector<std::string>& failures() const { return m_failures; }

    // ---- FwHost ----------------------------------------------------------------------------
    void runModalLoop(CDialog& dialog) override;
    void showWindow(CWnd& window, bool show) override;
    void windowChanged(CWnd& window) override;
    void windowPainted(CWnd& window) override;
    [[nodiscard]] bool fileDialog(const FwFileRequest& request, std::string& path) override;
    int messageBox(HWND owner, const char* text, const char* caption, UINT type) override;

private:
    struct FileAnswer
    {
        bool cancel;
        std::string path;
        int filterIndex;
    };

    static void recordTrace(const char* text);
    void fail(const std::string& failure);
    CWnd* control(CWnd& dialog, int id);
    void afterAction(bool done, const char* action, int id);

    FwHost* m_previousHost;
    void (*m_previousSink)(const char*);
    FailureHandler m_onFailure;
    std::deque<DialogScript> m_dialogs;
    std::deque<int> m_boxAnswers;
    std::deque<FileAnswer> m_fileAnswers;
    std::string m_trace;
    std::vector<MessageBoxRecord> m_boxes;
    std::vector<FwFileRequest> m_fileRequests;
    std::vector<HWND> m_paints;
    std::vector<std::string> m_failures;
};
