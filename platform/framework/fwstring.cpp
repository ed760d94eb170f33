// CString's formatting and string-table access.
#include "fwstring.h"

#include "fwres.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0)
    {
        va_end(again);
        m_text.clear();
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    va_end(again);
    m_text.assign(buffer.data(), static_cast<size_t>(length));
}

BOOL CString::LoadString(UINT id)
{
    const char* text = fwFindString(id);
    m_text = text ? text : "";
    return text != nullptr;
}
