// printf-style formatting into a std::string of any length: the one formatter behind the
// assertion logger's texts, CString::Format and the framework's and the editor's traces.
#pragma once

#include <cstdarg>
#include <string>

// The formatted text; empty when the format cannot be formatted.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a caller's own variable arguments; args is left for the caller to end.
std::string formatTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
