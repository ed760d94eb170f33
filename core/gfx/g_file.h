// Graphics files opened by name: the read and write wrappers that every file format of the
// library shares around its stream reader and writer, and the warning they log.
#pragma once

#include <functional>

#include "streamio.h"

// Logs a warning of the graphics library, naming the source place it comes from.
void gfxWarn(const char* in_file, int in_line, const char* in_text);

// A format's stream reader or writer, called with the open file.
using GFXStreamStep = std::function<bool(StreamIO&)>;

// Opens in_fileName for reading and hands it to in_read. The warnings are formats with one %s,
// the file name: in_openWarning when the file does not open, in_readWarning when in_read
// fails. in_file and in_line name the caller in the log. True when in_read succeeded.
[[nodiscard]] bool gfxReadFile(const char* in_file, int in_line, const char* in_fileName,
                               const GFXStreamStep& in_read, const char* in_openWarning,
                               const char* in_readWarning);
// Creates in_fileName anew (a shorter file written over a longer one leaves no tail) and hands
// it to in_write; in_writeWarning, when not null, is logged when the write or the close fails.
// True when both succeeded.
[[nodiscard]] bool gfxWriteFile(const char* in_file, int in_line, const char* in_fileName,
                                const GFXStreamStep& in_write, const char* in_openWarning,
                                const char* in_writeWarning);
