// The current host, and the routing of message boxes to it.
#include "fwhost.h"

#include "fwwindow.h"

#include <cctype>

namespace
{

FwHost* currentHost = nullptr;

int hostMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    if (!currentHost)
        return messageBoxDismissAnswer(type);
    // The box is modal over its owner: the owner takes no input until it is answered.
    FwModalBoxScope modal(owner);
    return currentHost->messageBox(owner, text ? text : "", caption ? caption : "", type);
}

// '*' any run, '?' one character; letters compare without case.
bool matchWildcard(const char* pattern, const char* name)
{
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*')
        return matchWildcard(pattern + 1, name) || (*name && matchWildcard(pattern, name + 1));
    if (*name == '\0')
        return false;
    if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) !=
                               std::tolower(static_cast<unsigned char>(*name)))
        return false;
    return matchWildcard(pattern + 1, name + 1);
}

} // namespace

FwHost* fwSetHost(FwHost* host)
{
    FwHost* previous = currentHost;
    currentHost = host;
    setMessageBoxHook(host ? hostMessageBox : nullptr);
    return previous;
}

FwHost* fwGetHost()
{
    return currentHost;
}

FwBaseUnits FwHost::dialogBaseUnits(const DialogTemplate&)
{
    return FwBaseUnits{};
}

RECT FwHost::screenArea()
{
    return RECT{0, 0, FW_SCREEN_WIDTH, FW_SCREEN_HEIGHT};
}

RECT fwScreenArea()
{
    return currentHost ? currentHost->screenArea() : RECT{0, 0, FW_SCREEN_WIDTH, FW_SCREEN_HEIGHT};
}

bool FwFileFilter::matches(const char* fileName) const
{
    if (!fileName)
        return false;
    for (const std::string& pattern : patterns)
    {
        // "*.*" names every file, also those without an extension.
        if (pattern == "*.*" || pattern == "*" || matchWildcard(pattern.c_str(), fileName))
            return true;
    }
    return false;
}
