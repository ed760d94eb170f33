/*
 * Formats printf-style trace lines and passes them on only while the trace switch is on.
 */
#include "mltrace.h"

#include <cstdarg>

#include "fwtrace.h"
#include "textformat.h"

void mlTrace(const char* format, ...)
{
    if (!isTraceEnabled())
        return;
    va_list args;
    va_start(args, format);
    traceOut(formatTextV(format, args).c_str());
    va_end(args);
}
