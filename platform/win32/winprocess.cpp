// The process: its current folder, the debugger break and the immediate exit.
#include "win32.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

// Reads the TracerPid field of the kernel's status file for this process; any nonzero pid means a
// tracer is attached, while a missing file or field gives false.
bool debuggerAttached()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof line, status))
    {
        if (std::strncmp(line, "TracerPid:", 10) == 0)
        {
            // atoi skips the tab after the colon, so "TracerPid:\t0" gives 0 and any other pid
            // gives true.
            attached = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return attached;
}

} // namespace

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    std::string folder(256, '\0');
    // getcwd fails with ERANGE while the buffer is too small, so the buffer doubles (256, 512,
    // 1024, ...) until the whole folder fits; any other error ends the call with 0.
    while (!getcwd(folder.data(), folder.size()))
    {
        if (errno != ERANGE)
        {
            SetLastError(win32ErrorFromErrno(errno));
            return 0;
        }
        folder.resize(folder.size() * 2);
    }
    // Cuts the string back to the folder's own length, dropping the unused zero bytes.
    folder.resize(std::strlen(folder.c_str()));
    const auto length = static_cast<DWORD>(folder.size());
    // A null or too small buffer gets the size needed, terminator included: for "/tmp" a
    // bufferLength of 4 returns 5; with 5 the text is copied and 4 is returned.
    if (!buffer || length + 1 > bufferLength)
        return length + 1;
    std::memcpy(buffer, folder.c_str(), length + 1);
    return length;
}

void DebugBreak()
{
    // Without a tracer SIGTRAP would end the process, so the break only happens while one is
    // attached.
    if (debuggerAttached())
        std::raise(SIGTRAP);
}

void ExitProcess(UINT exitCode)
{
    // _exit skips stdio's own flushing, so buffered output is written here first.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(static_cast<int>(exitCode));
}
