// The script host.
#include "scripthost.h"

#include "fwctrl.h"
#include "fwdlg.h"
#include "fwtrace.h"

#include <cstdio>
#include <filesystem>

namespace
{

// The host that recordTrace feeds. recordTrace is a static function installed as the trace sink,
// so it reaches the instance only through this pointer; the constructor sets it and the destructor
// clears it.
ScriptHost* recording = nullptr;

// The window's text as a std::string, used to name the dialog or window in failure messages.
std::string captionOf(CWnd& window)
{
    CString text;
    window.GetWindowText(text);
    return text.str();
}

} // namespace

ScriptHost::ScriptHost()
{
    // Keeps the previous host and trace sink so that the destructor can put them back.
    m_previousHost = fwSetHost(this);
    m_previousSink = setTraceSink(recordTrace);
    recording = this;
}

ScriptHost::~ScriptHost()
{
    // Leftover queue entries become failures before the previous host and sink come back, so the
    // failure handler still sees them.
    if (!m_dialogs.empty())
        fail(std::to_string(m_dialogs.size()) + " expected dialog(s) never opened");
    if (!m_boxAnswers.empty())
        fail(std::to_string(m_boxAnswers.size()) + " message box answer(s) never used");
    if (!m_fileAnswers.empty())
        fail(std::to_string(m_fileAnswers.size()) + " file dialog answer(s) never used");
    // Cleared only while it still points here, so a host constructed later that took it over keeps
    // it.
    if (recording == this)
        recording = nullptr;
    setTraceSink(m_previousSink);
    fwSetHost(m_previousHost);
}

// Trace text that arrives while no host is recording is dropped.
void ScriptHost::recordTrace(const char* text)
{
    if (recording)
        recording->m_trace += text;
}

// Every failure is kept for failures() and, when a handler is set, passed to it at once; without
// one, fail returns and the caller goes on.
void ScriptHost::fail(const std::string& failure)
{
    m_failures.push_back(failure);
    if (m_onFailure)
        m_onFailure(failure);
}

// ---- Queues ----------------------------------------------------------------------------------

void ScriptHost::expectDialog(DialogScript script)
{
    m_dialogs.push_back(std::move(script));
}

void ScriptHost::answerMessageBox(int answer)
{
    m_boxAnswers.push_back(answer);
}

void ScriptHost::answerFileDialog(const std::string& path, int filterIndex)
{
    m_fileAnswers.push_back(FileAnswer{false, path, filterIndex});
}

void ScriptHost::cancelFileDialog()
{
    m_fileAnswers.push_back(FileAnswer{true, std::string(), -1});
}

// The script goes to the back of the queue: when scripts are already queued, the next dialog to
// run its modal loop gets the oldest of them, and this one waits for a later dialog.
INT_PTR ScriptHost::runModal(CDialog& dialog, DialogScript script)
{
    expectDialog(std::move(script));
    return dialog.DoModal();
}

// ---- Actions ---------------------------------------------------------------------------------

CWnd* ScriptHost::control(CWnd& dialog, int id)
{
    // A missing control is a failure and gives null, which every action below checks before it
    // does anything.
    CWnd* c = dialog.GetDlgItem(id);
    if (!c)
        fail("no control " + std::to_string(id) + " in \"" + captionOf(dialog) + "\"");
    return c;
}

// Every control action ends here. done is false when the control is of the wrong class or the fw
// call refused; either way it becomes a failure naming the action and the id. Paints are delivered
// in every case.
void ScriptHost::afterAction(bool done, const char* action, int id)
{
    if (!done)
        fail(std::string("the user cannot ") + action + " control " + std::to_string(id));
    fwDeliverPaints();
}

void ScriptHost::click(CWnd& dialog, int id)
{
    if (CWnd* c = control(dialog, id))
        afterAction(fwClick(*c), "click", id);
}

void ScriptHost::selectItem(CWnd& dialog, int id, int index)
{
    if (CWnd* c = control(dialog, id))
    {
        // A control of another class gives null from dynamic_cast, so && skips fwSelectItem and
        // the action counts as one the user cannot do.
        auto* list = dynamic_cast<CListBox*>(c);
        afterAction(list && fwSelectItem(*list, index), "select an item of", id);
    }
}

void ScriptHost::doubleClickItem(CWnd& dialog, int id, int index)
{
    if (CWnd* c = control(dialog, id))
    {
        auto* list = dynamic_cast<CListBox*>(c);
        afterAction(list && fwDoubleClickItem(*list, index), "double-click an item of", id);
    }
}

void ScriptHost::type(CWnd& dialog, int id, const char* text)
{
    if (CWnd* c = control(dialog, id))
    {
        auto* edit = dynamic_cast<CEdit*>(c);
        afterAction(edit && fwType(*edit, text), "type into", id);
    }
}

void ScriptHost::selectText(CWnd& dialog, int id, int start, int end)
{
    if (CWnd* c = control(dialog, id))
    {
        auto* edit = dynamic_cast<CEdit*>(c);
        afterAction(edit && fwSelectText(*edit, start, end), "select text of", id);
    }
}

void ScriptHost::spinUp(CWnd& dialog, int id)
{
    if (CWnd* c = control(dialog, id))
    {
        auto* spin = dynamic_cast<CSpinButtonCtrl*>(c);
        // Up passes +1 and spinDown passes -1 to the same call.
        afterAction(spin && fwSpin(*spin, 1), "spin up", id);
    }
}

void ScriptHost::spinDown(CWnd& dialog, int id)
{
    if (CWnd* c = control(dialog, id))
    {
        auto* spin = dynamic_cast<CSpinButtonCtrl*>(c);
        afterAction(spin && fwSpin(*spin, -1), "spin down", id);
    }
}

void ScriptHost::scroll(CWnd& dialog, int id, UINT code, int thumbPosition)
{
    if (CWnd* c = control(dialog, id))
    {
        auto* bar = dynamic_cast<CScrollBar*>(c);
        // thumbPosition defaults to 0 and is passed as it is with every code.
        afterAction(bar && fwScroll(*bar, code, thumbPosition), "scroll", id);
    }
}

void ScriptHost::pressEnter(CDialog& dialog)
{
    // Paints are delivered even after a refused key press, as after control actions.
    if (!fwPressEnter(dialog))
        fail("the user cannot press Enter in \"" + captionOf(dialog) + "\"");
    fwDeliverPaints();
}

void ScriptHost::pressEscape(CDialog& dialog)
{
    if (!fwPressEscape(dialog))
        fail("the user cannot press Escape in \"" + captionOf(dialog) + "\"");
    fwDeliverPaints();
}

void ScriptHost::close(CWnd& window)
{
    if (!fwCloseBox(window))
        fail("the user cannot close \"" + captionOf(window) + "\"");
    fwDeliverPaints();
}

void ScriptHost::menuCommand(CWnd& window, UINT id)
{
    if (!fwMenuCommand(window, id))
        fail("no menu command " + std::to_string(id) + " in \"" + captionOf(window) + "\"");
    fwDeliverPaints();
}

void ScriptHost::systemCommand(CWnd& window, UINT id)
{
    if (!fwSystemCommand(window, id))
        fail("no system menu command " + std::to_string(id) + " in \"" + captionOf(window) + "\"");
    fwDeliverPaints();
}

void ScriptHost::helpKey(CWnd& window)
{
    if (!fwHelpKey(window))
        fail("the user cannot press the help key in \"" + captionOf(window) + "\"");
    fwDeliverPaints();
}

// ---- FwHost ----------------------------------------------------------------------------------

void ScriptHost::runModalLoop(CDialog& dialog)
{
    // A dialog with no queued script fails and is ended at once with IDCANCEL, without any script.
    if (m_dialogs.empty())
    {
        fail("unexpected dialog \"" + captionOf(dialog) + "\"");
        dialog.EndDialog(IDCANCEL);
        return;
    }
    // The script leaves the queue before it runs, so a dialog it opens in turn gets the next
    // queued script and not this one.
    DialogScript script = std::move(m_dialogs.front());
    m_dialogs.pop_front();
    // An empty script is allowed; the dialog is then checked straight away and, unless something
    // ended it, counts as left open.
    if (script)
        script(dialog);
    if (!fwModalEnded(dialog))
    {
        fail("dialog \"" + captionOf(dialog) + "\" still open when its script ended");
        dialog.EndDialog(IDCANCEL);
    }
}

// Showing a window and changing it need nothing when there is no display.
void ScriptHost::showWindow(CWnd&, bool) {}

void ScriptHost::windowChanged(CWnd&) {}

void ScriptHost::windowPainted(CWnd& window)
{
    // Handles are recorded in delivery order for paints(); a window painted twice appears twice.
    m_paints.push_back(window.m_hWnd);
}

bool ScriptHost::fileDialog(const FwFileRequest& request, std::string& path)
{
    // Each request is recorded, including one with no queued answer, for fileDialogs().
    m_fileRequests.push_back(request);
    if (m_fileAnswers.empty())
    {
        fail(std::string("unexpected ") + (request.open ? "open" : "save") + " file dialog");
        return false;
    }
    // Copied out before pop_front, which destroys the front element.
    const FileAnswer answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    if (answer.cancel)
        return false;
    // Only the file name, not its folders, must match the chosen filter. For example,
    // answerFileDialog("data/notes.txt", 2) against two filters fails because 2 >= 2, yet path
    // still gets "data/notes.txt" and true is returned.
    if (answer.filterIndex >= 0)
    {
        const std::string name = std::filesystem::path(answer.path).filename().string();
        const size_t index = static_cast<size_t>(answer.filterIndex);
        if (index >= request.filters.size() || !request.filters[index].matches(name.c_str()))
            fail("file dialog filter " + std::to_string(answer.filterIndex) + " does not show " +
                 name);
    }
    path = answer.path;
    return true;
}

int ScriptHost::messageBox(HWND, const char* text, const char* caption, UINT type)
{
    int answer;
    if (m_boxAnswers.empty())
    {
        fail(std::string("unexpected message box \"") + text + "\"");
        // With nothing queued, the box gives what a user dismissing it would give.
        answer = messageBoxDismissAnswer(type);
    }
    else
    {
        answer = m_boxAnswers.front();
        m_boxAnswers.pop_front();
        const MessageBoxButtons& box = messageBoxButtons(type);
        // The queued answer must be one of the box's buttons. For example, IDYES queued for an
        // MB_OKCANCEL box matches no button, so it fails and the dismiss answer is given instead.
        bool offered = false;
        for (int i = 0; i < box.count; ++i)
            offered = offered || box.buttons[i].answer == answer;
        if (!offered)
        {
            fail("message box \"" + std::string(text) + "\" has no button answering " +
                 std::to_string(answer));
            answer = messageBoxDismissAnswer(type);
        }
    }
    // Each box is recorded with the answer actually given, after any substitution.
    m_boxes.push_back(MessageBoxRecord{text, caption, type, answer});
    return answer;
}
