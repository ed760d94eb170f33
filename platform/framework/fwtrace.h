// The framework's diagnostic output: a trace switch (off at start) and a sink that every trace
// line goes to while the switch is on. The editor's handler traces ("CQuorvelDlg::OnOK()\n")
// and its dump context both write here; the default sink is standard error, and a host or a
// test may install its own to record the lines.
#pragma once

#include "wintypes.h"

// The trace switch, as the editor's start-up sets it; traceOut reads it on every call.
extern BOOL afxTraceEnabled;

void setTraceEnabled(bool on);
bool isTraceEnabled();

// Receives each piece of trace text exactly as it was written (line ends included).
using TraceSink = void (*)(const char* text);
// Installs a sink (null restores standard error); returns the previous one.
TraceSink setTraceSink(TraceSink sink);

// Writes text to the sink while tracing is on; null text writes nothing.
void traceOut(const char* text);
// printf-style traceOut; any length.
void traceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define TRACE(...) traceFormat(__VA_ARGS__)

// The framework's dump context: streamed diagnostics that go through traceOut.
class CDumpContext
{
public:
    CDumpContext& operator<<(const char* text);
    CDumpContext& operator<<(int value);
    CDumpContext& operator<<(unsigned value);
    CDumpContext& operator<<(long value);
    CDumpContext& operator<<(unsigned long value);
    CDumpContext& operator<<(double value);
    CDumpContext& operator<<(const void* pointer);
};

extern CDumpContext afxDump;
