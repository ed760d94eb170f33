// Graphics files opened by name, and the library's warning.
#include "g_file.h"

#include "assertlog.h"
#include "filrstrm.h"
#include "filwstrm.h"
#include "win32.h"

void gfxWarn(const char* in_file, int in_line, const char* in_text)
{
    AssertLog::log(ASSERT_WARNING, in_file, in_line, in_text);
}

bool gfxReadFile(const char* in_file, int in_line, const char* in_fileName,
                 const GFXStreamStep& in_read, const char* in_openWarning,
                 const char* in_readWarning)
{
    // Only an existing file opens, and other readers may open it too; a missing file is logged
    // with the open warning and in_read is never called.
    HANDLE handle = CreateFileA(in_fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        gfxWarn(in_file, in_line, formatMessage(in_openWarning, in_fileName));
        return false;
    }
    FileRStream stream(handle);
    // The format's reader does all the parsing, and its result alone decides what this returns.
    const bool ok = in_read(stream);
    if (!ok)
        gfxWarn(in_file, in_line, formatMessage(in_readWarning, in_fileName));
    // The stream is closed before the handle it was built on is released.
    stream.close();
    CloseHandle(handle);
    return ok;
}

bool gfxWriteFile(const char* in_file, int in_line, const char* in_fileName,
                  const GFXStreamStep& in_write, const char* in_openWarning,
                  const char* in_writeWarning)
{
    // CREATE_ALWAYS empties an existing file, and share mode 0 keeps every other opener out until
    // CloseHandle.
    HANDLE handle = CreateFileA(in_fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        gfxWarn(in_file, in_line, formatMessage(in_openWarning, in_fileName));
        return false;
    }
    FileWStream stream(handle);
    // Not const: a failed close below can still turn it false.
    bool ok = in_write(stream);
    stream.close();
    // The system's close is the last chance to hear of a write that did not reach the file.
    ok = CloseHandle(handle) && ok;
    // A null in_writeWarning silences only this warning; the open warning above is always logged.
    if (!ok && in_writeWarning)
        gfxWarn(in_file, in_line, formatMessage(in_writeWarning, in_fileName));
    return ok;
}
