// Message boxes: shown by the installed host, or written to standard error and answered
// with a default when there is none (tests and programs without a display never block).
#include "win32.h"

#include <cstdio>

namespace
{

MessageBoxHook currentHook = nullptr;
int defaultAnswer = 0;

const char* buttonsOf(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return "OK/Cancel";
    case MB_ABORTRETRYIGNORE:
        return "Abort/Retry/Ignore";
    case MB_YESNOCANCEL:
        return "Yes/No/Cancel";
    case MB_YESNO:
        return "Yes/No";
    case MB_RETRYCANCEL:
        return "Retry/Cancel";
    case MB_CANCELTRYCONTINUE:
        return "Cancel/Try Again/Continue";
    default:
        return "OK";
    }
}

// The answer a user gives by closing the box without choosing.
int closingAnswer(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE:
        return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

} // namespace

MessageBoxHook setMessageBoxHook(MessageBoxHook hook)
{
    MessageBoxHook previous = currentHook;
    currentHook = hook;
    return previous;
}

void setMessageBoxDefault(int answer)
{
    defaultAnswer = answer;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (!text)
        text = "";
    if (!caption)
        caption = "Error"; // the original's caption for a box without one
    if (currentHook)
        return currentHook(owner, text, caption, type);
    const int answer = defaultAnswer != 0 ? defaultAnswer : closingAnswer(type);
    std::fprintf(stderr, "[message box] %s\n%s\n[%s] answered %d\n", caption, text, buttonsOf(type),
                 answer);
    std::fflush(stderr);
    return answer;
}
