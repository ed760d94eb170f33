// The editor's diagnostic trace: every trace line of the editor passes through here on its way
// to the framework's trace output, which prints it only while the trace switch is on.
#pragma once

void mlTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
