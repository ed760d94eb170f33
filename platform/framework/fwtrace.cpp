// Trace switch, sink and dump context.
#include "fwtrace.h"

#include <cstdarg>
#include <cstdio>

#include "textformat.h"

BOOL afxTraceEnabled = FALSE;
CDumpContext afxDump;

namespace
{

void writeToStandardError(const char* text)
{
    std::fputs(text, stderr);
}

// Null stands for the default sink, standard error, so setTraceSink(nullptr) restores it.
TraceSink currentSink = nullptr;

} // namespace

void setTraceEnabled(bool on)
{
    afxTraceEnabled = on ? TRUE : FALSE;
}

bool isTraceEnabled()
{
    return afxTraceEnabled != FALSE;
}

TraceSink setTraceSink(TraceSink sink)
{
    // Returning the previous sink lets a caller restore it after recording.
    TraceSink previous = currentSink;
    currentSink = sink;
    return previous;
}

void traceOut(const char* text)
{
    // Text passes through unchanged, and no line end is added.
    if (!afxTraceEnabled || !text)
        return;
    (currentSink ? currentSink : writeToStandardError)(text);
}

void traceFormat(const char* format, ...)
{
    // The switch is tested before formatting, so disabled tracing costs no formatting work.
    if (!afxTraceEnabled)
        return;
    va_list args;
    va_start(args, format);
    traceOut(formatTextV(format, args).c_str());
    va_end(args);
}

CDumpContext& CDumpContext::operator<<(const char* text)
{
    traceOut(text);
    return *this;
}

CDumpContext& CDumpContext::operator<<(int value)
{
    // Numbers go through traceFormat, so with tracing off the dump context neither formats nor
    // writes.
    traceFormat("%d", value);
    return *this;
}

CDumpContext& CDumpContext::operator<<(unsigned value)
{
    traceFormat("%u", value);
    return *this;
}

CDumpContext& CDumpContext::operator<<(long value)
{
    traceFormat("%ld", value);
    return *this;
}

CDumpContext& CDumpContext::operator<<(unsigned long value)
{
    traceFormat("%lu", value);
    return *this;
}

CDumpContext& CDumpContext::operator<<(double value)
{
    traceFormat("%f", value);
    return *this;
}

CDumpContext& CDumpContext::operator<<(const void* pointer)
{
    traceFormat("%p", pointer);
    return *this;
}
