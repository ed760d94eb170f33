// CString's formatting and string-table access.
#include "fwstring.h"

#include "fwres.h"
#include "textformat.h"

#include <cstdarg>

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_text = formatTextV(format, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id)
{
    // A missing string empties the text rather than keeping the old one, and the result reports
    // the miss.
    const char* text = fwFindString(id);
    m_text = text ? text : "";
    return text != nullptr;
}
