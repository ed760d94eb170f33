// Test fixture: the message box host that records boxes.
#include "boxrecorder.h"

#include "win32.h"

namespace
{
// Set by the constructor and cleared by the destructor; a second live recorder replaces the first,
// and the first one's destruction then unhooks both.
BoxRecorder* current = nullptr;

int recordBox(HWND, const char* text, const char* caption, UINT type)
{
    // A null text or caption is stored as an empty string.
    current->boxes.push_back(
        RecordedBox{text != nullptr ? text : "", caption != nullptr ? caption : "", type});
    return current->answer;
}
} // namespace

BoxRecorder::BoxRecorder(int inAnswer) : answer(inAnswer)
{
    current = this;
    setMessageBoxHook(recordBox);
}

BoxRecorder::~BoxRecorder()
{
    // The hook is removed before current is cleared, so recordBox is not called with a null
    // recorder.
    setMessageBoxHook(nullptr);
    current = nullptr;
}

std::vector<std::string> BoxRecorder::texts() const
{
    std::vector<std::string> result;
    for (const RecordedBox& box : boxes)
        result.push_back(box.text);
    return result;
}
