// Message boxes: shown by the installed host, or written to standard error and answered
// with a default when there is none (tests and programs without a display never block).
// The table of buttons and their answers is the one every host uses.
#include "win32.h"

#include <cstdio>
#include <string>

namespace
{

MessageBoxHook currentHook = nullptr;
int defaultAnswer = 0;

// As the platform's boxes: Escape and the close box answer Cancel where there is one and OK
// for a lone OK; Yes/No and Abort/Retry/Ignore close only through a button.
const MessageBoxButtons BOX_TYPES[] = {
    // MB_OK
    {{{"OK", IDOK}}, 1, IDOK},
    // MB_OKCANCEL
    {{{"OK", IDOK}, {"Cancel", IDCANCEL}}, 2, IDCANCEL},
    // MB_ABORTRETRYIGNORE
    {{{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}}, 3, 0},
    // MB_YESNOCANCEL
    {{{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}}, 3, IDCANCEL},
    // MB_YESNO
    {{{"&Yes", IDYES}, {"&No", IDNO}}, 2, 0},
    // MB_RETRYCANCEL
    {{{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}}, 2, IDCANCEL},
    // MB_CANCELTRYCONTINUE
    {{{"Cancel", IDCANCEL}, {"&Try Again", IDTRYAGAIN}, {"&Continue", IDCONTINUE}}, 3, IDCANCEL},
};

std::string buttonsText(const MessageBoxButtons& box)
{
    std::string text;
    for (int i = 0; i < box.count; ++i)
    {
        if (i)
            text += '/';
        for (const char* p = box.buttons[i].label; *p; ++p)
        {
            if (*p != '&')
                text += *p;
        }
    }
    return text;
}

} // namespace

const MessageBoxButtons& messageBoxButtons(UINT type)
{
    const UINT kind = type & MB_TYPEMASK;
    return kind < sizeof BOX_TYPES / sizeof BOX_TYPES[0] ? BOX_TYPES[kind] : BOX_TYPES[0];
}

int messageBoxDefaultButton(UINT type)
{
    const int index = static_cast<int>((type & MB_DEFMASK) >> 8);
    return index < messageBoxButtons(type).count ? index : 0;
}

int messageBoxEnterAnswer(UINT type)
{
    return messageBoxButtons(type).buttons[messageBoxDefaultButton(type)].answer;
}

int messageBoxDismissAnswer(UINT type)
{
    const int escape = messageBoxButtons(type).escapeAnswer;
    return escape ? escape : messageBoxEnterAnswer(type);
}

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
    const int answer = defaultAnswer != 0 ? defaultAnswer : messageBoxDismissAnswer(type);
    std::fprintf(stderr, "[message box] %s\n%s\n[%s] answered %d\n", caption, text,
                 buttonsText(messageBoxButtons(type)).c_str(), answer);
    std::fflush(stderr);
    return answer;
}
