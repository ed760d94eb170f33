#include "mltrace.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "fwtrace.h"

void mlTrace(const char* format, ...)
{
    if (!isTraceEnabled())
        return;
    va_list args;
    va_start(args, format);
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    if (length >= 0)
    {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        traceOut(text.data());
    }
    va_end(args);
}
